#pragma once
// What the main window's module and developer commands need below the windows: the audit-log
// object of a tree node, the node a password-reset page action names, identifiers read from a
// page, the node-XML file and the file sent as an update; and the entry points the modules
// above the shell put in place at start for the windows these commands open.

#include <functional>
#include <optional>
#include <string>

#include "platform/xml/XmlDom.h"

class QWidget;
class TNavigationNode;
class TQuarnelNavigationTree;
class TQuarnelServer;

// What the audit-log window is opened on. Without an object the search is not bound; a node
// whose element has no audit log binds the search to an object without type or id.
struct TAuditLogRequest {
  bool Bound = false;
  std::optional<int> ObjectType;
  std::optional<int> ObjectId;
  std::string ExternalId;  // empty: left unset
  std::optional<int> UserId;  // what one user did
};

// The search for the node's element (nullptr: no object).
TAuditLogRequest AuditLogRequestOf(const TXMLNode* element);

// An identifier a page hands over (an action's tag or a link parameter): a whole number, or
// nothing for any other text.
std::optional<int> PageIdentifier(const std::string& text);

// The node at the absolute index of the tree (tree order, the root first); nullptr past the end.
TNavigationNode* NodeAtAbsoluteIndex(const TQuarnelNavigationTree& tree, int index);
// The node a password-reset page action names: for a negative tag the connection node of the
// selection, otherwise the node at that absolute index (nullptr when there is none).
TNavigationNode* ResetPasswordNode(const TQuarnelNavigationTree& tree, TNavigationNode* selected, int tag);

// Writes the element's XML, one element per line, to "event.xml" in a new private temporary
// folder; the text written.
std::string WriteNodeXmlFile(const TXMLNode& element, std::string* path = nullptr);
// Sends the file's text unchanged as an update; the raw answer. EInOutError when unreadable.
std::string SendFileAsUpdate(TQuarnelServer& server, const std::string& fileName);

// ---- Entry points of the modules ---------------------------------------------------------------

inline constexpr const char* SErrorAwardAttachmentNotFound =
    "_CErrorEventAwardDocumentNotFound|The specified event award attachment was not found.";
inline constexpr const char* SErrorNoEventSelected = "no event is selected yet";
inline constexpr const char* SErrorCannotAccessOptimizationWhileSealed =
    "_CErrorCannotAccessOptimizationWhileSealed|Optimization is unavailable while the project is sealed.  Please try "
    "again once the project has been unsealed.";

struct TModuleCommandEntryPoints {
  // The audit-log window, owned by the main window and not modal.
  std::function<void(const TAuditLogRequest& request, QWidget* owner)> ShowAuditLog;
  // The subdomain options dialog; on OK it saves, caches the answer and calls dropProjectSchema.
  std::function<bool(const std::function<void()>& dropProjectSchema)> SubdomainOptions;
  // Award management on the project node's element; true when the project was sent.
  std::function<bool(const TXMLNode& projectElement)> AwardManagement;
  // Opens the award document of that id in the award node's element; raises
  // the award module's not-found error when it has none.
  std::function<void(const TXMLNode& awardElement, int documentId, bool viewOnly)> OpenAwardDocument;
  // The project's workflow window ("Project Management...") on the project node's element.
  std::function<void(const TXMLNode& projectElement)> WorkflowManagement;
  // The same window showing the project's triggers only ("Project Triggers...").
  std::function<void(const TXMLNode& projectElement)> EventTriggers;
  // The signed-in attendee's answer to one activity of the project's workflow, put into the
  // project element; true when the service took it.
  std::function<bool(const TXMLNode& projectElement, const std::string& workflowActivityId)> EditActivityResponse;
  // The optimisation analysis window on a shallow copy of the project element; modal. Inside a
  // subdomain node of the tree its rights are the subdomain's.
  std::function<void(const TXMLNode& projectElement, bool insideSubdomain)> DecisionAnalysis;
};

// Each module sets only its own fields; the others stay as they are.
void UpdateModuleCommandEntryPoints(const std::function<void(TModuleCommandEntryPoints&)>& change);
TModuleCommandEntryPoints GetModuleCommandEntryPoints();
