/*
 * Builds the shell's actions, menus and tool bars from one command table and keeps their states in
 * step with the command rules. CreateMainWindowActions must run before BuildMainWindowMenus,
 * because the menu builder looks actions up by name and throws when one is missing.
 * InstallCommandUpdateHandlers then lets idle updates compute rule states and pass them through
 * ApplyCommandStates. Two dynamic properties tie the parts together: one holds the reason why an
 * action is unavailable, the other marks menu items that must stay hidden. Code that enables an
 * action or shows an item here checks them first, so a rule cannot switch such a command on by
 * accident; MakeCommandAvailable lifts the first mark.
 */
#include "client/shell/ui/UnitTarvixBrowserActions.h"

#include <cstdint>
#include <memory>

#include <QAction>
#include <QToolButton>
#include <QVariant>
#include <QWidget>

#include "GLOBAL/UnitMSXMLCache.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitMenus.h"

namespace {

using H = TCommandHandler;
// Short names keep the table's rows readable. CreateMainWindowActions singles out chUnavailable
// only; the other three kinds get their plain hint and no OnExecute there, so a handler has to be
// attached separately.
constexpr H W = H::chWindow;
// Used for the actions that head a submenu, such as ActionDocuments and ActionExport.
constexpr H C = H::chCarrier;
constexpr H N = H::chNone;
// Such a command starts disabled, with a handler that throws its reason, until
// MakeCommandAvailable gives it a real one.
constexpr H U = H::chUnavailable;

// The dynamic properties the shell marks its objects with.
constexpr const char* PropUnavailable = "quarnelUnavailable";  // action: the reason text
// SetVisible(false) alone would not last: rule states and the popup handler both set visibility
// again. They test this mark before showing an item.
constexpr const char* PropNeverShown = "quarnelNeverShown";    // menu item

// Category names passed to SetCategory. Rows that belong together share a constant, so their
// spelling cannot drift apart.
const char* const CatAdministration = "Administration";
const char* const CatWebBrowser = "WebBrowser";
const char* const CatUser = "User";
const char* const CatSurveys = "Surveys";
const char* const CatCustomReports = "Custom Reports";
const char* const CatCompanyProfiles = "CompanyProfiles";
const char* const CatAward = "Award";

// An empty caption means the action's name.
const std::vector<TCommandDefinition> Commands = {
    // Connections, tree and page.
    {"ActionCreateConnection", "&Create New Server Connection...", "Create New Server Connection", "Ctrl+Insert", "", false, W},
    {"ActionDeleteConnection", "&Delete Server Connection", "Delete the selected Server Connection", "Ctrl+Delete", "", false, W},
    {"ActionProperties", "Edit &Properties...", "Edit the properties for the currently selected item", "Alt+Enter", "", false, W},
    {"ActionRefresh", "&Refresh", "Refresh the data of the selected item", "F5", "", false, W},
    {"ActionExpandTreeNode", "", "", "", "", false, W},
    {"ActionNavigateTreeNodeParent", "", "", "", "", false, W},
    {"ActionLoadEvent", "", "", "", CatWebBrowser, true, W},
    {"ActionPrint", "&Print...", "Print the current page", "Ctrl+P", "", false, W},
    {"ActionPrintPreview", "Print Pre&view...", "Preview the document before printing it", "", "", false, W},
    {"ActionCopy", "&Copy", "Copy the selection to the clipboard", "", "", false, W},
    {"ActionSave", "&Save As...", "", "Ctrl+S", "", false, W},
    {"ActionShowConnectionsAndEvents", "&Connections and Projects", "Display / hide the Connections and Projects tree window", "", "", false, W},
    {"ActionShowNavigation", "&Navigation", "Display / hide the navigation display window", "", "", false, W},
    {"ActionShowEventSearch", "&Search", "Display the Project Search window", "Ctrl+F", "", false, W},
    {"ActionExit", "E&xit", "Quit the application", "Alt+F4", "", false, W},
    {"ActionAbout", "&About...", "", "", "", false, W},
    {"ActionUserSettings", "&User Settings...", "Make changes to your user settings", "", CatUser, false, W},
    {"ActionLogOn", "&Log On as a Different User...", "Log off the current user and sign on under a different user", "", CatUser, false, W},
    // Projects.
    {"ActionAdministration", "A&dministration", "", "", "", false, C},
    {"ActionNewEvent", "&Create Project...", "Create a new project on this server", "Ctrl+N", "", false, U},
    {"ActionEditEventProperties", "&Edit Project", "Modify all settings of the project", "", "", false, U},
    {"ActionProjectFields", "Pro&ject Fields...", "", "", "", false, U},
    {"ActionLotsAndItems", "&Lots and Items...", "Manage the lots and items in the selected project", "", "", false, U},
    {"ActionEditAttendees", "Project &Attendees...", "Manage the users who are invited to the project", "", "", false, U},
    {"ActionEditTimeline", "Edit Project &Timeline...", "Edit the time line of the currently selected project", "", "", false, U},
    {"ActionDeleteEvent", "&Delete Project", "Delete the selected project", "", "", false, U},
    {"ActionCloneEvent", "Clone Project...", "Create an exact copy of the currently selected project", "", "", false, U},
    {"ActionEventBids", "&Bid Management...", "View and edit the bids for the selected project", "", "", false, U},
    {"ActionEventMessages", "Project &Messages...", "Add and edit administrative messages for the live event", "", "", false, U},
    {"ActionEditSelectedAttendee", "E&dit Selected Attendee...", "Edit the selected attendee's properties", "", "", false, U},
    {"ActionEditSelectedUser", "Edit Selected Attendee's User... ", "Edit the currently selected attendee's user information", "", "", false, U},
    {"ActionEditSelectedCompany", "Edit Selected Attendee's Company...", "Edit the currently selected attendee's company information", "", "", false, U},
    {"ActionSubmitExcelBid", "", "", "", "", false, U},
    // Documents and attachments.
    {"ActionDocuments", "&Documents", "", "", "", false, C},
    {"ActionCreateNewDocument", "&New Document...", "Create a new document using the Document Editor", "", "", false, U},
    {"ActionEditDocument", "&Edit Selected Document...", "Edit the currently selected document", "", "", false, U},
    {"ActionEditEventDocument", "Edit Project Documen&t", "Edit one of the documents within this project", "", "", false, U},
    {"ActionDeleteDocument", "&Delete Document", "Delete the currently selected document", "", "", false, U},
    {"ActionAttachments", "A&ttachments", "Edit the attachments for the selected project", "", "", false, C},
    {"ActionAddAttachment", "&Add Attachment...", "Attach a file to the project", "", "", false, U},
    {"ActionEditAttachment", "&Edit Selected Attachment...", "Edit the currently selected attachment", "", "", false, U},
    {"ActionEditEventAttachment", "Edit Project A&ttachment", "Edit an attachment with the project", "", "", false, U},
    {"ActionDownloadMultipleAttachments", "Download Multiple Attachments", "", "", "", false, U},
    {"ActionPublishAttachments", "Publish / Unpublish Attachments...", "", "", "", false, U},
    {"ActionDeleteAttachment", "&Delete Attachment", "Delete the currently selected attachment", "", "", false, U},
    // Forum and messages.
    {"ActionForum", "", "", "", "", false, N},
    {"ActionSubmitForumQuestion", "Submit Forum &Question", "Submit a question to the project forum", "", "", false, U},
    {"ActionForumQuestions", "&Forum Questions...", "Administer the project forum", "", "", false, U},
    {"ActionEditForumQuestion", "", "", "", "", false, U},
    {"ActionViewForumQuestionAttachment", "", "", "", "", false, W},
    {"ActionDownloadForumQuestionAttachment", "", "", "", "", false, W},
    {"ActionSendMessage", "Send &Message...", "Broadcast a message to the attendees of this project", "", "", false, U},
    {"ActionSendInstantMessage", "Send &Instant Message...", "Send a private instant message", "Ctrl+I", "", false, U},
    // Live event.
    {"ActionPauseEvent", "&Pause Event", "Temporarily pause the currently selected event", "", "", false, U},
    {"ActionSubmitProxyBid", "Submit &Proxy Bid...", "Administratively submit a bid for a qualified bidder", "", "", false, U},
    {"ActionGraphSettings", "&Graph Settings...", "Modify the settings of the bid graph", "Ctrl+G", "", false, U},
    {"ActionShowPulseView", "&Heartbeat View", "Displays the status of each registered bidder's connection", "", "", false, U},
    {"ActionHidePulseView", "", "", "", "", false, U},
    {"ActionShowItemBidView", "&ItemBids", "Display the ItemBid window during the live event", "", "", false, U},
    {"ActionActivateItemBidView", "", "", "", "", false, U},
    // Exports and reports.
    {"ActionExport", "&Export", "Export the project's data for further analysis", "", "", false, C},
    {"ActionExportToXML", "Export to &XML", "Export the project's complete data to XML", "", "", false, U},
    {"ActionExportToCSV", "Export to &CSV", "Export the attendee's best bids as CSV to import into Excel", "", "", false, U},
    {"ActionExportToWord", "Export Page to &Word", "Export the current document to Microsoft Word", "", "", false, U},
    {"ActionExportToExcel", "Export Page to &Excel", "Export the current document into Excel", "", "", false, U},
    {"ActionExportDataToExcel", "Export &Data to Excel...", "Export project and bid information into Excel spreadsheets", "", "", false, U},
    {"ActionCustomReports", "Custom Reports", "Add, edit and/or run a custom report", "", CatCustomReports, false, C},
    {"ActionRunReport", "View Project Report", "", "", CatCustomReports, false, U},
    {"ActionExportCustomReportDatabase", "Export Project", "", "", CatCustomReports, false, U},
    // Modules and administration.
    {"ActionCompaniesAndUsers", "&Companies and Users...", "Manage the companies and users in the database", "", CatAdministration, false, U},
    {"ActionLibraryDocuments", "Document &Library...", "View documents and templates in the Document Library", "", CatAdministration, false, W},
    {"ActionContractManagement", "&Contract Management...", "Contract Management", "", "", false, U},
    {"ActionWebBrowserContractManagement", "", "", "", CatWebBrowser, true, U},
    {"ActionWebBrowserContractSearch", "", "", "", CatWebBrowser, true, U},
    {"ActionSupplierPerformanceManagement", "Supplier Performance Management...", "", "", "", false, U},
    {"ActionSupplierManagement", "", "", "", "", false, N},
    {"ActionLumivax", "&Lumivax", "Lumivax", "", "", false, W},
    {"ActionSubdomainOptions", "Subdomain Options...", "", "", CatAdministration, false, U},
    {"ActionPermissionsAndRoles", "&Permissions and Roles...", "", "", CatAdministration, false, U},
    {"ActionReportManager", "Report Manager...", "View summary reports of your projects", "", CatAdministration, false, U},
    {"ActionAuditLogSearch", "Audit Log Search...", "", "", CatAdministration, false, U},
    {"ActionWebBrowserAuditLogSearch", "", "", "", CatWebBrowser, true, U},
    {"ActionViewAuditLog", "View &Audit Log...", "", "", CatAdministration, false, U},
    {"ActionWorkflowManagement", "Project Management...", "View the project's timeline and milestones.", "", "", false, U},
    {"ActionEventTriggers", "Project Triggers...", "Manage the triggers for the project", "", "", false, U},
    {"ActionEditActivityResponse", "ActionEditActivityResponse", "", "", "", false, U},
    {"ActionDecisionAnalysis", "Optimization...", "", "", "", false, U},
    {"ActionAwardManagement", "Award Management...", "Award Management", "", CatAward, false, U},
    {"ActionGetEventAwardDocument", "", "", "", CatWebBrowser, true, U},
    {"ActionSendEmail", "&Send E-mail", "Send an e-mail to the project attendees", "", "", false, U},
    {"ActionEmailAttendeeWebBrowser", "", "", "", "", false, U},
    {"ActionReviewProfile", "Review Profile...", "", "", CatWebBrowser, true, U},
    {"ActionEditCompanyProfile", "", "", "", CatCompanyProfiles, false, U},
    {"ActionResetPassword", "", "", "", "", false, U},
    {"ActionSkellanManagement", "&Surveys...", "View and edit the surveys of the project, and view the bidders' responses", "", CatSurveys, false, U},
    {"ActionQuestionnaireProperties", "Survey Properties...", "", "", CatSurveys, false, U},
    {"ActionEditQuestionnaire", "Edit Questionnaire", "", "", CatSurveys, false, U},
    {"ActionEvaluateQuestionnaire", "Evaluate", "", "", CatSurveys, false, U},
    {"ActionViewQuestionnaireResponses", "View Responses", "", "", CatSurveys, false, U},
    {"ActionEditQuestionnaireDueDate", "", "", "", CatSurveys, false, U},
    {"ActionPreviewQuestionnaire", "", "", "", CatSurveys, false, U},
    {"ActionRespondToQuestionnaire", "", "", "", CatSurveys, false, U},
    // Portal, help, updates and language.
    {"ActionResourceLibrary", "&Resource Library", "View the Resource Library", "", "", false, W},
    {"ActionHelpContents", "&Help Contents", "Display the Help Contents", "F1", "", false, W},
    {"ActionWebBrowserHelp", "", "", "", CatWebBrowser, true, W},
    {"ActionExecuteTrainingFile", "", "", "", "", false, W},
    {"ActionCheckForUpdates", "Check for Software &Updates", "", "", "", false, W},
    {"ActionSelectLanguage", "&Language", "", "", "", false, C},
    {"ActionChangeLanguage", "", "", "", "", false, W},
};

// Drops single ampersands and turns a doubled one into a literal one: "&Save && E&xit" becomes
// "Save & Exit". A lone ampersand at the very end is dropped too, since the bounds check comes
// before the look at the next character.
std::string WithoutAccelerators(const std::string& caption) {
  std::string out;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] != '&') out += caption[i];
    else if (i + 1 < caption.size() && caption[i + 1] == '&') out += caption[++i];
  }
  return out;
}

// Gives an empty string when the action carries no mark, so callers need no check of their own.
std::string UnavailableReason(const TAction* action) {
  const QVariant reason = action->property(PropUnavailable);
  return reason.isValid() ? reason.toString().toStdString() : std::string();
}

// Appends the reason in parentheses to a normal hint, or shows the reason alone when the hint is
// empty. The reason is read from the action's property, so MakeUnavailable has to run first.
void SetUnavailableHint(TAction* action, const std::string& hint) {
  const std::string reason = UnavailableReason(action);
  action->SetHint(hint.empty() ? reason : hint + " (" + reason + ")");
}

// Disabling stops the user interface from triggering the action, while the throwing handler covers
// code that runs OnExecute directly. The reason is captured by value, so the handler does not
// depend on the property staying set.
void MakeUnavailable(TAction* action, const std::string& reason) {
  action->setProperty(PropUnavailable, QString::fromStdString(reason));
  action->OnExecute = [reason](TAction*) { throw EQuarnelError(reason); };
  action->SetEnabled(false);
}

// The main list wins when both lists hold the name. The browser list is optional; null is returned
// when neither has the action.
TAction* FindIn(TActionList& list, TActionList* webBrowserList, const std::string& name) {
  if (TAction* action = list.FindAction(name, true)) return action;
  return webBrowserList ? webBrowserList->FindAction(name, true) : nullptr;
}

// Builds the items; every item is recorded by name.
class TMenuBuilder {
public:
  // The list and the menus are held by reference, so the builder must not outlive either.
  // BuildMainWindowMenus uses it as a local only.
  TMenuBuilder(TActionList& list, TMainWindowMenus& menus, QWidget* owner) : FList(list), FMenus(menus), FOwner(owner) {}

  // Searches the main list only, so commands whose table row has WebBrowserList set cannot be used
  // for menu items. Throwing here turns a misspelt name into a clear error at start-up instead of
  // a null pointer later.
  TAction* A(const std::string& name) const {
    TAction* action = FList.FindAction(name, true);
    if (!action) throw EQuarnelError("The action " + name + " is missing.");
    return action;
  }
  // Cuts the six letters of "Action": "ActionExit" gives "Exit", and with the main menu prefix the
  // item becomes "MainMenuItemExit". The name must have at least six characters, or substr throws.
  static std::string Suffix(const std::string& actionName) { return actionName.substr(6); }

  // FindItem searches this list, so an item created without passing through here cannot be reached
  // by the rules' item states.
  TMenuItem* Record(TMenuItem* item) {
    FMenus.Items.push_back(item);
    return item;
  }
  // An item of parent bound to the action; prefix + the action's name without "Action".
  TMenuItem* Add(TMenuItem* parent, const std::string& prefix, const std::string& actionName) {
    // The caption is left empty because the bound action supplies it. The prefix keeps two items
    // for one action apart: ActionEditDocument becomes both MainMenuItemEditDocument and
    // MenuItemActionEditDocument.
    return Record(parent->AddNew(prefix + Suffix(actionName), {}, A(actionName)));
  }
  // An item with a caption and hint of its own that executes the action and follows its states
  // (an item bound to the action would show the action's texts).
  TMenuItem* AddOwnTexts(TMenuItem* parent, const std::string& name, const std::string& actionName,
                         const std::string& caption, const std::string& hint) {
    // The item is not bound to the action, so state and execution are wired by hand below. The raw
    // action pointer is kept in the click handler, so the action must live as long as the item can
    // be clicked.
    TAction* action = A(actionName);
    TMenuItem* item = Record(parent->AddNew(name, caption));
    item->setToolTip(QString::fromStdString(hint));
    item->setStatusTip(QString::fromStdString(hint));
    // Copies the enabled state as it is, while the item shows only if both it and its action are
    // visible. Texts are deliberately not copied.
    const auto sync = [item, action] {
      item->SetEnabled(action->Enabled());
      item->setVisible(item->Visible() && action->Visible());
    };
    // Passing the item as context object makes Qt drop the connection when the item is destroyed,
    // so the lambda never runs on a dead item.
    QObject::connect(action, &QAction::changed, item, sync);
    // The signal reports later changes only; this call takes over the state the action already
    // has.
    sync();
    item->OnClick = [action](TMenuItem*) { action->Execute(); };
    return item;
  }
  // For items without an action: the caller sets the click handler and the visibility.
  TMenuItem* Plain(TMenuItem* parent, const std::string& name, const std::string& caption) {
    return Record(parent->AddNew(name, caption));
  }
  // A group has the owner widget instead of a parent item, because it is linked into the
  // Administration menu and a tool bar rather than belonging to one of them.
  TMenuItem* Group(const std::string& name) { return Record(new TMenuItem(FOwner, name)); }
  // Inserts the button in front of an existing tool bar entry, or appends it when before is null.
  // The returned item is recorded under "ToolbarButton" plus the action's suffix, for example
  // ToolbarButtonRefresh.
  TMenuItem* Button(TToolBar* toolBar, QAction* before, const std::string& actionName) {
    auto* item = new TMenuItem(toolBar, "ToolbarButton" + Suffix(actionName));
    item->SetAction(A(actionName));
    if (before) {
      toolBar->insertAction(before, item);
      // Qt creates the button widget on insertion, so it can be looked up only now. Without an
      // icon the button would otherwise have nothing to show in an icon-only style.
      if (auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(item)))
        if (item->icon().isNull()) button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    } else {
      toolBar->AddItem(item);
    }
    return Record(item);
  }

private:
  // References to the caller's objects; Record writes straight into FMenus.Items.
  TActionList& FList;
  TMainWindowMenus& FMenus;
  QWidget* FOwner;
};

// The message is built from the caption at the time of the click, so it follows a caption changed
// after the menu was built.
void NotAvailableClick(TMenuItem* item) { throw EQuarnelError(UnavailableCommandText(item->Caption())); }

// Qt searches all descendants by object name and type. A missing form or child gives null, which
// BuildMainWindowMenus takes as "leave this part out".
TMenuItem* FindTarget(QWidget* form, const char* name) { return form ? form->findChild<TMenuItem*>(name) : nullptr; }
TToolBar* FindToolBar(QWidget* form, const char* name) { return form ? form->findChild<TToolBar*>(name) : nullptr; }

}  // namespace

// The table is a namespace-scope object built during static initialisation, so initialisers in
// other source files must not rely on it. Afterwards the reference stays valid for the life of the
// process.
const std::vector<TCommandDefinition>& MainWindowCommands() { return Commands; }

// Makes a caption fit for a sentence: "Print Pre&view..." is reported as "Print Preview".
std::string UnavailableCommandText(const std::string& caption) {
  // Trimming comes first because a trailing blank would hide the dots from the loop, as in "Edit
  // Selected Attendee's User... ". The loop trims again after each cut, so repeated dots and
  // blanks before them go as well.
  std::string text = Trim(WithoutAccelerators(caption));
  while (text.size() >= 3 && text.compare(text.size() - 3, 3, "...") == 0) text = Trim(text.substr(0, text.size() - 3));
  return Format(SErrorCommandNotAvailable, {text});
}

// For plain Qt actions outside the command table. It sets texts and the disabled state only, not
// the property, so IsUnavailableCommand does not report such an action and later code can enable
// it again.
void MarkActionUnavailable(QAction& action, const std::string& caption) {
  const QString reason = QString::fromStdString(UnavailableCommandText(caption));
  action.setToolTip(reason);
  action.setStatusTip(reason);
  action.setEnabled(false);
}

// Tests whether the property exists, not its text, so an empty reason would still count as
// unavailable. A null action gives false.
bool IsUnavailableCommand(const TAction* action) { return action && action->property(PropUnavailable).isValid(); }

// Undoes MakeUnavailable once a real handler exists. A null action is ignored, so the result of a
// failed lookup can be passed directly.
void MakeCommandAvailable(TAction* action, TAction::TNotifyEvent handler) {
  if (!action) return;
  // In Qt, setting a dynamic property to an invalid QVariant removes it. Until it is gone,
  // ApplyCommandStates keeps the action disabled whatever the rules say.
  action->setProperty(PropUnavailable, QVariant());
  // Puts back the table's hint, which drops the reason in parentheses. An action that is not in
  // the table keeps the hint it has.
  for (const TCommandDefinition& command : Commands)
    if (action->Name() == command.Name) action->SetHint(command.Hint);
  // The handler replaces the one that throws the reason, so direct execution works from here on
  // too.
  action->OnExecute = std::move(handler);
  // Enabled from now on unless an enabling rule says otherwise.
  action->SetEnabled(true);
}

// Creates one action for each table row, in table order, then sets the few start states that
// differ from the default. Calling it twice for the same lists would create a second set under the
// same names.
void CreateMainWindowActions(TActionList& list, TActionList& webBrowserList, TImageList* images) {
  // Set before the actions are created, so that the image index given below refers to a list that
  // is already in place.
  list.SetImages(images);
  for (const TCommandDefinition& command : Commands) {
    // ActionForum, for example, has no caption in the table and so gets "ActionForum".
    const std::string caption = *command.Caption ? command.Caption : command.Name;
    TAction* action = new TAction(command.WebBrowserList ? &webBrowserList : &list, command.Name, caption);
    action->SetShortCut(command.ShortCut);
    action->SetCategory(command.Category);
    // The order matters: MakeUnavailable stores the reason, and SetUnavailableHint then reads it.
    // For ActionNewEvent the hint starts with "Create a new project on this server" and ends with
    // the reason naming "Create Project" in parentheses.
    if (command.Handler == H::chUnavailable) {
      MakeUnavailable(action, UnavailableCommandText(caption));
      SetUnavailableHint(action, command.Hint);
    } else {
      action->SetHint(command.Hint);
    }
  }
  // Looks in the main list only and skips a name it does not find, so removing a row from the
  // table does not break the start states.
  const auto set = [&list](const char* name, auto&& change) {
    if (TAction* action = list.FindAction(name, true)) change(action);
  };
  set("ActionLogOn", [](TAction* a) { a->SetEnabled(false); a->SetVisible(false); });
  set("ActionPauseEvent", [](TAction* a) { a->SetEnabled(false); a->SetImageIndex(PauseImageIndex); });
  set("ActionSendMessage", [](TAction* a) { a->SetEnabled(false); });
  set("ActionSubmitProxyBid", [](TAction* a) { a->SetEnabled(false); });
  set("ActionShowConnectionsAndEvents", [](TAction* a) { a->SetChecked(true); });
  set("ActionShowNavigation", [](TAction* a) { a->SetChecked(true); });
  set("ActionSelectLanguage", [](TAction* a) { a->SetVisible(false); });
}

// The names must match the object names given where the window is built. A target that is not
// found stays null.
TMainWindowMenuTargets FindMainWindowMenuTargets(QWidget* form) {
  TMainWindowMenuTargets targets;
  targets.File = FindTarget(form, "MainMenuItemFile");
  targets.Administration = FindTarget(form, "MainMenuItemAdministration");
  targets.Action = FindTarget(form, "MainMenuItemAction");
  targets.View = FindTarget(form, "MainMenuItemView");
  targets.User = FindTarget(form, "MainMenuItemUser");
  targets.Help = FindTarget(form, "MainMenuItemHelp");
  targets.Toolbar = FindToolBar(form, "Toolbar");
  targets.Project = FindToolBar(form, "ToolbarEvent");
  targets.LiveEvent = FindToolBar(form, "ToolbarLiveEvent");
  return targets;
}

// A linear search that returns the first match in the order of creation, or null. Item names
// therefore have to be unique for the rules to reach the right item.
TMenuItem* TMainWindowMenus::FindItem(const std::string& name) const {
  for (TMenuItem* item : Items)
    if (item->Name() == name) return item;
  return nullptr;
}

// Null targets are skipped, but the three shared groups are built regardless, so the pointers to
// them are set in every result. Since b.A throws for a missing action, all actions must exist
// before this runs.
TMainWindowMenus BuildMainWindowMenus(const TMainWindowMenuTargets& targets, TActionList& list, QWidget* owner) {
  TMainWindowMenus menus;
  menus.Targets = targets;
  TMenuBuilder b(list, menus, owner);
  const std::string mm = "MainMenuItem";
  const std::string am = "MenuItemAction";

  if (TMenuItem* file = targets.File) {
    // No languages are added here; LanguageMenu keeps the item at hand for filling its submenu.
    menus.LanguageMenu = b.Add(file, mm, "ActionSelectLanguage");
    menus.LanguageMenu->SubMenu();
    for (const char* name : {"ActionPrintPreview", "ActionPrint", "ActionCheckForUpdates"}) b.Add(file, mm, name);
    file->AddSeparator();
    b.Add(file, mm, "ActionExit");
  }

  // The groups a tool bar shows again.
  TMenuItem* setup = menus.GroupProjectSetup = b.Group("GroupProjectSetup");
  // This item has two roles: it is bound to its own action and is also the parent of the project
  // entries below.
  TMenuItem* editProject = b.Add(setup, mm, "ActionEditEventProperties");
  for (const char* name : {"ActionProjectFields", "ActionLotsAndItems", "ActionEditAttendees", "ActionEditTimeline",
                           "ActionEventTriggers", "ActionEventMessages", "ActionEventBids", "ActionAwardManagement"})
    b.Add(editProject, mm, name);
  TMenuItem* documents = b.Add(editProject, mm, "ActionDocuments");
  b.Add(documents, mm, "ActionCreateNewDocument");
  // The submenu starts empty here. The pointer is kept so that its entries can be supplied for the
  // project at hand.
  menus.EditEventDocumentMenu = b.Add(documents, mm, "ActionEditEventDocument");
  menus.EditEventDocumentMenu->SubMenu();
  b.Add(documents, mm, "ActionEditDocument");
  b.Add(documents, mm, "ActionDeleteDocument");
  TMenuItem* attachments = b.Add(editProject, mm, "ActionAttachments");
  b.Add(attachments, mm, "ActionAddAttachment");
  menus.EditEventAttachmentMenu = b.Add(attachments, mm, "ActionEditEventAttachment");
  menus.EditEventAttachmentMenu->SubMenu();
  b.Add(attachments, mm, "ActionEditAttachment");
  // The item's caption ends in dots and the action's does not, so the texts are given here instead
  // of binding the action.
  b.AddOwnTexts(attachments, mm + "DownloadMultipleAttachments", "ActionDownloadMultipleAttachments",
                "Download Multiple Attachments...", "Download Multiple Attachments");
  b.Add(attachments, mm, "ActionPublishAttachments");
  b.Add(attachments, mm, "ActionDeleteAttachment");
  TMenuItem* reports = b.Add(editProject, mm, "ActionCustomReports");
  b.Add(reports, mm, "ActionRunReport");
  b.Add(reports, mm, "ActionExportCustomReportDatabase");
  b.Add(setup, mm, "ActionSkellanManagement");
  TMenuItem* exports = b.Add(setup, mm, "ActionExport");
  for (const char* name : {"ActionExportDataToExcel", "ActionExportToWord", "ActionExportToExcel", "ActionExportToCSV",
                           "ActionExportToXML"})
    b.Add(exports, mm, name);
  for (const char* name : {"ActionWorkflowManagement", "ActionDecisionAnalysis", "ActionSendEmail"}) b.Add(setup, mm, name);

  TMenuItem* general = menus.GroupGeneralAdministration = b.Group("GroupGeneralAdministration");
  b.Add(general, mm, "ActionCompaniesAndUsers");
  b.Add(general, mm, "ActionSupplierPerformanceManagement");
  b.Add(general, mm, "ActionLibraryDocuments");
  // The name comes from a shared constant instead of Add's prefix rule, so the item is recorded by
  // hand; otherwise FindItem could not find it. It is hidden for good further down.
  TMenuItem* contracts = b.Record(general->AddNew(CommandItems::ContractManagement, {}, b.A("ActionContractManagement")));
  b.Add(general, mm, "ActionLumivax");

  TMenuItem* live = menus.GroupLiveEvent = b.Group("GroupLiveEvent");
  for (const char* name : {"ActionGraphSettings", "ActionSubmitProxyBid", "ActionSendMessage",
                           "ActionSendInstantMessage", "ActionPauseEvent", "ActionShowPulseView"})
    b.Add(live, mm, name);

  if (TMenuItem* admin = targets.Administration) {
    // Ties the menu item that already exists in the window to the action, so that state changes to
    // ActionAdministration reach the top-level menu.
    admin->SetAction(b.A("ActionAdministration"));
    b.Add(admin, mm, "ActionNewEvent");
    b.Add(admin, mm, "ActionDeleteEvent");
    // Links the same group objects that the tool bars use, so a state change on a group's item
    // applies in both places.
    for (TMenuItem* group : {setup, general, live}) {
      admin->AddSeparator();
      AddLink(admin->SubMenu(), group);
    }
    admin->AddSeparator();
    for (const char* name : {"ActionSubdomainOptions", "ActionPermissionsAndRoles", "ActionReportManager",
                             "ActionAuditLogSearch"})
      b.Add(admin, mm, name);
  }

  if (TMenuItem* action = targets.Action) {
    // Each inner list is a block between separators. The empty name in the attachments block is a
    // placeholder for the download item, which needs its own texts and cannot go through Add.
    const std::vector<std::vector<const char*>> runs = {
        {"ActionEditSelectedAttendee", "ActionEditSelectedUser", "ActionEditSelectedCompany"},
        {"ActionCreateNewDocument", "ActionEditDocument", "ActionDeleteDocument"},
        {"ActionAddAttachment", "ActionEditAttachment", "", "ActionDeleteAttachment", "ActionPublishAttachments"},
        {"ActionNewEvent", "ActionEditEventProperties", "ActionProjectFields", "ActionLotsAndItems",
         "ActionEditAttendees", "ActionEditTimeline", "ActionWorkflowManagement", "ActionEventTriggers",
         "ActionEventBids", "ActionSkellanManagement", "ActionDecisionAnalysis", "ActionAwardManagement",
         "ActionSendEmail", "ActionContractManagement", "ActionCloneEvent", "ActionEventMessages"},
        {"ActionCompaniesAndUsers"},
        {"ActionForum"},
        {"ActionViewAuditLog"},
        {"ActionCreateConnection", "ActionDeleteConnection"},
        {"ActionRefresh", "ActionGraphSettings", "ActionSendInstantMessage", "ActionProperties"}};
    for (size_t run = 0; run < runs.size(); ++run) {
      // Separators go between blocks only, so nine blocks get eight and the menu neither starts
      // nor ends with one.
      if (run > 0) action->AddSeparator();
      for (const char* name : runs[run]) {
        if (!*name) {
          b.AddOwnTexts(action, am + "DownloadMultipleAttachments", "ActionDownloadMultipleAttachments",
                        "Download Multiple Attachments...", "Download multiple attachments");
          continue;
        }
        TMenuItem* item = b.Add(action, am, name);
        // The mark is needed as well as hiding: MenuItemActionClick shows enabled items on every
        // popup and would bring this one back once its action is enabled.
        if (item->Name() == CommandItems::ActionContractManagement) {
          item->setProperty(PropNeverShown, true);
          item->SetVisible(false);
        }
      }
    }
    // Runs each time the menu opens, so the visible entries reflect the enabled states at that
    // moment.
    action->OnPopup = MenuItemActionClick;
    menus.PopupMenuTreeView = new TPopupMenu(owner, "PopupMenuTreeView");
    // The tree's context menu takes its entries from the Action menu instead of having a second
    // set to maintain.
    menus.PopupMenuTreeView->SetLinkSubitems(action);
  }

  if (TMenuItem* view = targets.View)
    for (const char* name : {"ActionShowConnectionsAndEvents", "ActionShowNavigation", "ActionShowEventSearch",
                             "ActionShowItemBidView"})
      b.Add(view, mm, name);
  if (TMenuItem* user = targets.User)
    for (const char* name : {"ActionUserSettings", "ActionLogOn"}) b.Add(user, mm, name);

  if (TMenuItem* help = targets.Help) {
    for (const char* name : {"ActionHelpContents", "ActionResourceLibrary", "ActionAbout"}) b.Add(help, mm, name);
    help->AddSeparator();
    // Local to this menu: these entries have captions and click handlers of their own and no row
    // in the command table.
    struct TDeveloperItem {
      const char* Name;
      const char* Caption;
      bool Developer;  // shown under the developer switch; never otherwise
      std::function<void(TMenuItem*)> Click;
    };
    const std::vector<TDeveloperItem> developer = {
        {"MainMenuItemShowNodeXML", "&Show Node XML", true, NotAvailableClick},
        {"MainMenuItemClearXSLCache", "Clear XSL Cache", true,
         [](TMenuItem*) {
           // The cache pointer may be null, in which case the click does nothing.
           if (GMSXMLCache) GMSXMLCache->ClearTemplates();
         }},
        {"MainMenuItemSendFile", "Send File To Server...", true, NotAvailableClick},
        {"MenuItemObjectTest", "Object Oriented Test", true, NotAvailableClick},
        {"MenuItemDunit", "Run DUnit", true, NotAvailableClick},
        {"MenuItemCreateBidOptimizationEvent", "Create Ruroredi Vivevirivora Project", false, [](TMenuItem*) {}},
        {"MenuItemEditBidOptimizationEvent", "Edit Ruroredi Vivevirivora Project", false, [](TMenuItem*) {}},
        {"MenuItemImportItemsAndBids", "Import Items and Bids", false, NotAvailableClick},
        {"MenuItemTestExcelBids", "Test Excel Bids", false, NotAvailableClick},
        {"MenuItemExportBidsToExcel", "Test Export Bids To Excel", false, {}},
    };
    for (const TDeveloperItem& entry : developer) {
      TMenuItem* item = b.Plain(help, entry.Name, entry.Caption);
      item->OnClick = entry.Click;
      if (entry.Developer) {
        // The switch is read once, while building. DeveloperItems keeps these items so that their
        // visibility can be updated when the switch changes.
        item->SetVisible(GDebugXml);
        menus.DeveloperItems.push_back(item);
      } else {
        // Marked as well as hidden, so that a rule naming this item cannot show it.
        item->setProperty(PropNeverShown, true);
        item->SetVisible(false);
        menus.HiddenItems.push_back(item);
      }
    }
  }
  // Marked here for the same reason as its counterpart in the Action menu: visibility rules are
  // applied by item name and would otherwise be able to show it.
  contracts->setProperty(PropNeverShown, true);
  contracts->SetVisible(false);
  menus.HiddenItems.push_back(contracts);

  if (TToolBar* toolBar = targets.Toolbar) {
    // The language drop-down the window put there stays last.
    QAction* before = toolBar->actions().isEmpty() ? nullptr : toolBar->actions().front();
    // Everything is inserted in front of the same existing entry, so the buttons keep the order of
    // this list. On an empty tool bar they are appended instead.
    const std::vector<std::vector<const char*>> runs = {{"ActionRefresh"},
                                                        {"ActionPrintPreview", "ActionPrint"},
                                                        {"ActionSendInstantMessage", "ActionForum"},
                                                        {"ActionShowEventSearch", "ActionShowItemBidView"},
                                                        {"ActionResourceLibrary", "ActionHelpContents"}};
    for (size_t run = 0; run < runs.size(); ++run) {
      if (run > 0) before ? toolBar->insertSeparator(before) : toolBar->addSeparator();
      for (const char* name : runs[run]) b.Button(toolBar, before, name);
    }
    // Divides the new buttons from what the tool bar already held; an empty tool bar needs no
    // closing separator.
    if (before) toolBar->insertSeparator(before);
  }
  if (TToolBar* project = targets.Project) {
    // Null means append, so the button and the linked groups follow in the order of these calls.
    b.Button(project, nullptr, "ActionNewEvent");
    project->addSeparator();
    project->AddLink(setup);
    project->addSeparator();
    project->AddLink(general);
  }
  // The live group is the one also linked in the Administration menu, so no second set of items
  // has to be kept up to date.
  if (TToolBar* liveEvent = targets.LiveEvent) liveEvent->AddLink(live);
  return menus;
}

// Applies only what a state sets: an unset field leaves the action's property as it is. Effects
// outside actions, items and tool bars are returned for the caller to carry out. Both menus and
// webBrowserList may be null.
TAppliedCommandStates ApplyCommandStates(TActionList& list, const TCommandStates& states, const TMainWindowMenus* menus,
                                         TActionList* webBrowserList) {
  TAppliedCommandStates applied;
  for (const auto& [name, state] : states.Actions) {
    // A state for an action that neither list holds is skipped, so rules may name commands the
    // window does not have.
    TAction* action = FindIn(list, webBrowserList, name);
    if (!action) continue;
    // Comes before the fields below, so that a caption or hint set by the state itself overrides
    // the one taken from the source. An unknown source leaves the action unchanged.
    if (!state.TakeOverFrom.empty()) {
      if (TAction* source = FindIn(list, webBrowserList, state.TakeOverFrom)) {
        action->SetCaption(source->Caption());
        action->SetHint(source->Hint());
        action->SetImageIndex(source->ImageIndex());
        action->OnExecute = source->OnExecute;
        action->OnUpdate = source->OnUpdate;
        // What the source cannot do, the action that stands for it cannot either.
        action->setProperty(PropUnavailable, source->property(PropUnavailable));
      }
    }
    if (state.Caption) action->SetCaption(Translate(CommandRulesTextNamespace, *state.Caption));
    if (state.Hint) {
      const std::string hint = Translate(CommandRulesTextNamespace, *state.Hint);
      // An unavailable action keeps its reason behind the new hint. After a takeover this is the
      // source's reason, because the property was copied above.
      IsUnavailableCommand(action) ? SetUnavailableHint(action, hint) : action->SetHint(hint);
    }
    if (state.ImageIndex) action->SetImageIndex(*state.ImageIndex);
    if (state.Tag) action->SetTag(*state.Tag);
    if (state.Visible) action->SetVisible(*state.Visible);
    // The rules can disable an unavailable command but never enable it. The second branch covers a
    // state without an Enabled value, such as one that has just taken over an unavailable source.
    if (state.Enabled) action->SetEnabled(*state.Enabled && !IsUnavailableCommand(action));
    else if (IsUnavailableCommand(action)) action->SetEnabled(false);
    if (state.Checked) {
      // The comparison needs the old check state, so it must come before SetChecked. Only a real
      // change is reported: a rule repeating "checked" on a checked action leaves the flag false.
      if (name == "ActionShowPulseView" && action->Checked() != *state.Checked) {
        applied.PulseViewCheckedChanged = true;
        applied.PulseViewChecked = *state.Checked;
      }
      action->SetChecked(*state.Checked);
    }
  }
  // Passed through unchanged; hiding the panel is left to the caller.
  applied.HideItemBidPanel = states.HideItemBidPanel;
  if (menus) {
    // Matching is by item name, and unknown names are skipped. An item marked as never shown stays
    // hidden even when the rule says visible.
    for (const auto& [name, visible] : states.ItemVisible)
      if (TMenuItem* item = menus->FindItem(name)) item->SetVisible(visible && !item->property(PropNeverShown).toBool());
    // Unset means the rules have no opinion, and the tool bar keeps its present visibility.
    if (states.ProjectToolbarVisible && menus->Targets.Project)
      menus->Targets.Project->setVisible(*states.ProjectToolbarVisible);
    if (states.LiveEventToolbarVisible && menus->Targets.LiveEvent)
      menus->Targets.LiveEvent->setVisible(*states.LiveEventToolbarVisible);
  }
  return applied;
}

// Gives each idle action that exists an OnUpdate handler. The handlers keep a reference to the
// list and the raw menus pointer, so both must outlive them; the callbacks are copied. An empty
// context makes the handlers do nothing, and an empty applied callback is skipped.
void InstallCommandUpdateHandlers(TActionList& list, std::function<TCommandContext()> context,
                                  const TMainWindowMenus* menus,
                                  std::function<void(const TAppliedCommandStates&)> applied) {
  // The rules run once per round of updates; every idle action takes its own state from that.
  struct TShared {
    // Starts at 0, a value the handlers never accept as cached, so the first update always
    // computes.
    uint64_t Round = 0;
    TCommandStates States;
  };
  // Shared ownership lets every handler use one cache, which lives until the last handler is gone.
  auto shared = std::make_shared<TShared>();
  for (const std::string& name : IdleCommandNames()) {
    TAction* action = list.FindAction(name, true);
    if (!action) continue;
    // The handler may run for many actions in one round. The first computes the states for all of
    // them, and the others only pick out their own.
    action->OnUpdate = [name, context, menus, applied, shared, &list](TAction*) {
      if (!context) return;
      const uint64_t round = TActionList::CurrentUpdateRound();
      // In round 7 the first action finds a different number stored, computes and stores 7; the
      // next finds 7 and reuses the states. Round 0 is never treated as cached, so an update in it
      // computes afresh.
      if (round == 0 || shared->Round != round) {
        shared->States = TCommandStates();
        ComputeIdleCommandStates(context(), shared->States);
        // Stored last: if building the context or running the rules throws, the round does not
        // count as done and the next action tries again.
        shared->Round = round;
      }
      const TCommandStates& all = shared->States;
      TCommandStates own;
      own.View = all.View;
      // An action for which the rules produced no state gets an empty set, which changes nothing
      // on it.
      if (const TCommandState* state = all.Find(name)) own.Actions[name] = *state;
      // The item-bids button and panel follow their action's update only.
      if (name == "ActionShowItemBidView") {
        // Copying these for every action would apply the same item states and report the panel
        // again with each update in the round.
        own.ItemVisible = all.ItemVisible;
        own.HideItemBidPanel = all.HideItemBidPanel;
      }
      // Without the browser list, a takeover source is looked up in the main list only. Tool bar
      // visibility is not copied into own, so idle updates do not pass it on.
      const TAppliedCommandStates result = ApplyCommandStates(list, own, menus);
      // The callback runs only when there is something for the window to do, not on every idle
      // update.
      if (applied && (result.PulseViewCheckedChanged || result.HideItemBidPanel)) applied(result);
    };
  }
}

// Works down the whole submenu tree, starting with the item itself, so a disabled top item is
// hidden too. Null is ignored.
void ShowEnabledSubitemsOnly(TMenuItem* item) {
  if (!item) return;
  // A hidden item reads as disabled; shown, it reports its own (or its action's) state again.
  item->SetVisible(true);
  // This must follow the line above: testing an item that is still hidden would read as disabled,
  // and it would never come back after its action was enabled again.
  item->SetVisible(item->Enabled() && !item->property(PropNeverShown).toBool());
  // Runs for hidden parents too, so their entries are already right when the parent is shown
  // again.
  for (TMenuItem* sub : item->SubItems()) ShowEnabledSubitemsOnly(sub);
}

// Has the signature of a popup handler, so it can be assigned to OnPopup; the sender is the menu
// that is about to open.
void MenuItemActionClick(TMenuItem* sender) {
  ShowEnabledSubitemsOnly(sender);
}
