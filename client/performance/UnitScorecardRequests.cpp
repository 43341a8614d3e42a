/*
 * Deletes scorecard objects on the client and fetches those whose content has not arrived. The
 * four fetching overloads pass through one template, which reads the new and received states
 * before it sends a request.
 */
#include "client/performance/UnitScorecardRequests.h"

#include "client/core/UnitQVDataObjectRequests.h"

namespace {

template <class T>
bool RequestWhenNotReceived(TQuarnelServer& server, T& object) {
  // A new object has just a temporary key, which the service could not look up.
  if (object.IsNew() || object.GetReceived().GetAsBoolean()) return false;
  RequestDataObject(server, object);
  return true;
}

}  // namespace

void DeleteScorecardObject(TQVDataObjectList& list, TQVDataObject& item) {
  if (item.IsNew()) {
    list.Remove(item);
    return;
  }
  item.GetPropertyNoDefault<TQVBooleanProperty>("isdeleted").SetAsBoolean(true);
}

bool EnsureScorecardReceived(TQuarnelServer& server, TQVScorecard& scorecard) {
  return RequestWhenNotReceived(server, scorecard);
}

bool EnsureScorecardReceived(TQuarnelServer& server, TQVScorecardSession& session) {
  return RequestWhenNotReceived(server, session);
}

bool EnsureScorecardReceived(TQuarnelServer& server, TQVMyScorecards& list) { return RequestWhenNotReceived(server, list); }

bool EnsureScorecardReceived(TQuarnelServer& server, TQVAllScorecards& list) {
  return RequestWhenNotReceived(server, list);
}
