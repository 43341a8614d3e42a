#pragma once
// The main window's side of the project messages and project cloning commands: the request,
// the dialog, the update and, for a clone, its place in the navigation tree. The dialogs come
// in through small interfaces so that the commands run without widgets.

#include <exception>
#include <functional>
#include <string>

#include "platform/xml/XmlDom.h"

class TNavigationNode;
class TQuarnelNavigationTree;
class TQuarnelServer;

class IEventMessagesDialog {
public:
  virtual ~IEventMessagesDialog() = default;
  // Shows the messages of the qn:messages text; true when finished with OK.
  virtual bool Execute(const std::string& xml) = 0;
  // Shows the list again as the user left it, edits kept; true when finished with OK.
  virtual bool ExecuteAgain() = 0;
  virtual std::string GetXML() = 0;
};

class ICloneEventDialog {
public:
  virtual ~ICloneEventDialog() = default;
  virtual bool Execute(const std::string& projectXml) = 0;
  virtual std::string GetCloneXML() = 0;
};

// The messages request of a project, its value XML-escaped.
std::string EventMessagesRequest(const std::string& internalEventId);

// Asks for the project's messages, shows them and sends the edited list as an update. A failed
// update loses nothing: showError gets the failure and the dialog opens again on the edited
// list. True when an update was stored; false when the user cancelled.
bool EditProjectMessages(TQuarnelServer& session, const std::string& internalEventId, IEventMessagesDialog& dialog,
                         const std::function<void(const std::exception& error)>& showError);

// Refuses a Dutch auction, shows the clone dialog on the project and sends its request as an
// update; the new project's element of the answer, or nothing when the user cancelled.
TXMLNode CloneProject(TQuarnelServer& session, const TXMLNode& project, ICloneEventDialog& dialog);

// The clone's element appended to the XML of the project node's parent, the parent refreshed
// (which adds the clone's node) and the clone selected by its id.
void AddClonedProjectToTree(TQuarnelNavigationTree& tree, TNavigationNode& projectNode, const TXMLNode& clone);
