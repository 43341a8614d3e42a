#pragma once
// The rules by which the scorecard objects meet the service: what deleting means on the client,
// and fetching objects the service sent without their children before those are used.

#include "client/core/UnitQVDataObjectList.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/performance/UnitQVScorecard.h"
#include "client/performance/UnitQVScorecardDashboard.h"

// A known object is flagged isdeleted and stays in its list, so that the next update tells the
// service; a new one (a temporary key) leaves the list at once.
void DeleteScorecardObject(TQVDataObjectList& list, TQVDataObject& item);

// Requests the object whole when it is not new and its received flag is not set; true when it
// asked. The object's cached children are dropped with its old element.
bool EnsureScorecardReceived(TQuarnelServer& server, TQVScorecard& scorecard);
bool EnsureScorecardReceived(TQuarnelServer& server, TQVScorecardSession& session);
bool EnsureScorecardReceived(TQuarnelServer& server, TQVMyScorecards& list);
bool EnsureScorecardReceived(TQuarnelServer& server, TQVAllScorecards& list);
