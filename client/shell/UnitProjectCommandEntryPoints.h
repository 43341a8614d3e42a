#pragma once
// What the main window's project commands call in the projects module. The module sits above
// the shell, so it puts its commands in place when the program links it in; until then the
// commands stay unavailable.

#include <functional>
#include <string>

class TNavigationNode;
class TQuarnelNavigationTree;

// A command on the project node of the selection (the nearest node of kind 6 or 35).
using TProjectNodeCommand = std::function<void(TQuarnelNavigationTree& tree, TNavigationNode& projectNode)>;

struct TProjectCommandEntryPoints {
  TProjectNodeCommand EventMessages;  // ActionEventMessages
  TProjectNodeCommand CloneEvent;     // ActionCloneEvent
  // The project wizard: a new project (ActionNewEvent), and editing one aspect of the project
  // by mode: 1 ActionEditEventProperties, 2 ActionEditAttendees, 3 ActionLotsAndItems,
  // 4 ActionEditTimeline, 5 ActionProjectFields.
  std::function<void(TQuarnelNavigationTree& tree)> NewEvent;
  std::function<void(TQuarnelNavigationTree& tree, TNavigationNode& projectNode, int mode)> EditEvent;
  TProjectNodeCommand EventBids;           // ActionEventBids: the bid list of the project
  TProjectNodeCommand ImportItemsAndBids;  // hidden developer item "Import Items and Bids"
  TProjectNodeCommand TestExcelBids;       // hidden developer item "Test Excel Bids"
  TProjectNodeCommand DataObjectTest;      // developer item "Object Oriented Test"
  // ActionSubmitProxyBid on a node whose allowexcelbids is "1": a bidder's workbook picked in the
  // import dialog (starting at lastBidFile, which keeps the file chosen), confirmed and uploaded
  // as the bidder's spreadsheet bid.
  std::function<void(TNavigationNode& node, std::string& lastBidFile)> SubmitSpreadsheetBid;
  // ActionSubmitProxyBid on any other node: the run's bid-properties window, modeless and on top,
  // on the node's XML; the bid it submits is confirmed and sent.
  std::function<void(TNavigationNode& node)> ProxyBidProperties;
  // ActionEditSelectedAttendee: the attendee dialog on the selected attendee node (kind 14).
  std::function<void(TQuarnelNavigationTree& tree, TNavigationNode& projectNode, TNavigationNode& attendeeNode)>
      EditSelectedAttendee;
};

void SetProjectCommandEntryPoints(TProjectCommandEntryPoints points);
TProjectCommandEntryPoints GetProjectCommandEntryPoints();
