/*
 * Runs two commands that each take the user's input from a dialog and send it to the service as an
 * update. EditProjectMessages goes on until an update is accepted or the user cancels;
 * CloneProject makes one attempt and lets errors reach its caller. A clone that comes back
 * non-empty can go on to AddClonedProjectToTree, which shows it in the folder of its original.
 */
#include "client/projects/UnitProjectCommands.h"

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/projects/UnitCloneEvent.h"
#include "client/shell/UnitQuarnelNavigation.h"
#include "client/shell/UnitQuarnelWindowRoutines.h"
#include "platform/rtl/Exceptions.h"

std::string EventMessagesRequest(const std::string& internalEventId) {
  const TXMLNode request = LoadXML("<qn:messages xmlns:qn=\"quarnel-node-2.2\"/>");
  request.SetAttribute("internaleventid", internalEventId);
  return request.Xml();
}

bool EditProjectMessages(TQuarnelServer& session, const std::string& internalEventId, IEventMessagesDialog& dialog,
                         const std::function<void(const std::exception& error)>& showError) {
  const TXMLNode messages = session.ParseReply(session.SendRequest(EventMessagesRequest(internalEventId)));
  if (!messages) throw EQuarnelError("The service returned no messages for the project.");
  bool confirmed = dialog.Execute(messages.Xml());
  while (confirmed) {
    try {
      std::string reply;
      session.SendUpdate(dialog.GetXML(), reply);
      // Parsed inside the try, so that a failure raised from the reply reopens the dialog just as
      // a failed send does.
      session.ParseReply(reply, true);
      return true;
    } catch (const EAbort&) {
      // A cancelled password prompt: nothing to tell, the edits stay.
    } catch (const std::exception& error) {
      if (showError) showError(error);
    }
    confirmed = dialog.ExecuteAgain();
  }
  return false;
}

TXMLNode CloneProject(TQuarnelServer& session, const TXMLNode& project, ICloneEventDialog& dialog) {
  if (GetAttribute(project, "eventtype") == "9")
    throw ECloneEventError(Translate("TFormTarvixBrowser", SNodeDutchAuctionClone));
  if (!dialog.Execute(project.Xml())) return {};
  std::string reply;
  session.SendUpdate(dialog.GetCloneXML(), reply);
  const TXMLNode clone = session.ParseReply(reply);
  if (!clone || clone.NodeName() != "qn:event") throw EQuarnelError("The service did not return the cloned project.");
  return clone;
}

void AddClonedProjectToTree(TQuarnelNavigationTree& tree, TNavigationNode& projectNode, const TXMLNode& clone) {
  TNavigationNode* folder = projectNode.Parent();
  // Without a parent that has an element there is nowhere to put the clone; nothing is added or
  // selected.
  if (!folder || !folder->Element()) return;
  // The order matters: the refresh makes nodes from the XML, so the element must be there first,
  // and the selection needs the node the refresh made.
  AppendNodeCopy(clone, folder->Element());
  tree.RefreshNode(folder, false, false);
  SelectProjectById(tree, clone.GetAttribute("internaleventid"), true);
}
