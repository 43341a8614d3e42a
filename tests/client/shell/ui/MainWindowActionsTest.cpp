// The main window's command vocabulary, its menus and tool bars, and the rules' states applied
// to them, over a stand-in of the window's empty menus and tool bars.

#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QWidget>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "client/core/UnitQuarnelDataFiles.h"
#include "client/shell/ui/UnitTarvixBrowserActions.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitMenus.h"

namespace {

// What the main window has before the commands are built: the action lists, the six empty
// submenus of the main menu and the tool bars with their labels and the language drop-down.
class MainWindowActionsTest : public ::testing::Test {
protected:
  // The menus and bars are created under the names by which they are later looked up on the form,
  // so a changed name here would leave a target unfound. The language drop-down is put on its bar
  // before any command item, as the tool bar test relies on. Only the actions are created here;
  // menus are left to Build, so that each test can choose the developer switch.
  MainWindowActionsTest() : List(&Form, "ActionList"), WebList(&Form, "ActionListWebBrowser") {
    Toolbar = new TToolBar(&Form, "Toolbar", "Toolbar");
    Toolbar->addWidget(new TComboBox(Toolbar, "ComboBoxLanguage"));
    auto* project = new TToolBar(&Form, "ToolbarEvent", "Project");
    project->addWidget(new QLabel("Project:", project));
    auto* live = new TToolBar(&Form, "ToolbarLiveEvent", "Live Event");
    live->addWidget(new QLabel("Live Event:", live));
    auto* mainMenu = new TToolBar(&Form, "ToolbarMainMenu", "Main Menu");
    for (const char* name : {"MainMenuItemFile", "MainMenuItemAdministration", "MainMenuItemAction",
                             "MainMenuItemView", "MainMenuItemUser", "MainMenuItemHelp"})
      mainMenu->AddItem(new TMenuItem(&Form, name, name));
    CreateMainWindowActions(List, WebList, &Images);
  }
  // The switch is global; without this reset a test that turned it on would change the menus of
  // the tests after it.
  ~MainWindowActionsTest() override { GDebugXml = false; }

  // The switch has to be set before the menus are built, because the visibility of the developer
  // items is settled by the time the build returns.
  TMainWindowMenus Build(bool debugXml = false) {
    GDebugXml = debugXml;
    return BuildMainWindowMenus(FindMainWindowMenuTargets(&Form), List, &Form);
  }
  // Looks in the main list first and then in the link list, so tests need not know where an action
  // lives. An unknown name is reported with its text but still returns null, as a fatal assertion
  // cannot be used in a function with a return value.
  TAction* A(const std::string& name) {
    TAction* action = List.FindAction(name, true);
    if (!action) action = WebList.FindAction(name, true);
    EXPECT_NE(action, nullptr) << name;
    return action;
  }
  // The names of the actions behind a menu's entries (item names for items without one).
  static std::vector<std::string> Entries(const QList<QAction*>& actions) {
    std::vector<std::string> names;
    // Separators and the entries of plain widgets, such as labels and the drop-down, are passed
    // over, so expected lists hold commands only. Visibility is not looked at: a hidden item is
    // listed too.
    for (QAction* entry : actions) {
      if (entry->isSeparator()) continue;
      auto* item = qobject_cast<TMenuItem*>(entry);
      if (!item) continue;
      // An item without an action is listed under its own name, which is how
      // "MenuItemActionDownloadMultipleAttachments" gets into the expected action menu.
      names.push_back(item->Action() ? item->Action()->Name() : item->Name());
    }
    return names;
  }

  // Declared before the lists that take it as their owner: members are destroyed in reverse order,
  // so the lists are gone before the form is.
  QWidget Form;
  TImageList Images;
  TActionList List;
  TActionList WebList;
  TToolBar* Toolbar = nullptr;
};

// Returns the text of the error that the call raises, or an empty string when it raises none.
// Exceptions of other types pass through and fail the test.
std::string MessageOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const EQuarnelError& error) {
    return error.Message();
  }
  return {};
}

// ---- The vocabulary -------------------------------------------------------------------------------

TEST_F(MainWindowActionsTest, ListsHoldEveryCommandOnceWithTheLinkActionsApart) {
  // Exact totals, so adding or removing a command means changing the number here as well.
  EXPECT_EQ(List.ActionCount(), 102);
  EXPECT_EQ(WebList.ActionCount(), 7);
  std::set<std::string> names;
  // One set serves both lists, and insert reports false for a name it already holds, so a name
  // repeated within a list or shared between the two fails.
  for (const TActionList* list : {&List, &WebList})
    for (TAction* action : list->AllActions()) EXPECT_TRUE(names.insert(action->Name()).second) << action->Name();
  std::set<std::string> web;
  for (TAction* action : WebList.AllActions()) web.insert(action->Name());
  EXPECT_EQ(web, (std::set<std::string>{"ActionGetEventAwardDocument", "ActionLoadEvent",
                                        "ActionWebBrowserAuditLogSearch", "ActionReviewProfile",
                                        "ActionWebBrowserContractSearch", "ActionWebBrowserContractManagement",
                                        "ActionWebBrowserHelp"}));
  EXPECT_EQ(List.Images(), &Images);
}

// Alt+Enter is the properties command alone (one key, one command); on a project it edits the
// project, which the project's own edit command shows without a key.
TEST_F(MainWindowActionsTest, ShortcutsAreTheStoredOnesAndAltEnterIsThePropertiesCommand) {
  const std::map<std::string, std::string> expected = {
      {"ActionCreateConnection", "Ctrl+Ins"}, {"ActionExit", "Alt+F4"},          {"ActionProperties", "Alt+Return"},
      {"ActionDeleteConnection", "Ctrl+Del"},
      {"ActionRefresh", "F5"},                {"ActionHelpContents", "F1"},      {"ActionPrint", "Ctrl+P"},
      {"ActionGraphSettings", "Ctrl+G"},      {"ActionNewEvent", "Ctrl+N"},      {"ActionSendInstantMessage", "Ctrl+I"},
      {"ActionSave", "Ctrl+S"},               {"ActionShowEventSearch", "Ctrl+F"}};
  // Actions without an entry in the map must have an empty key. A shortcut given to one more
  // command therefore fails here until it is entered above, and one key cannot slip onto a second
  // command unseen.
  for (const TActionList* list : {&List, &WebList}) {
    for (TAction* action : list->AllActions()) {
      const auto it = expected.find(action->Name());
      // The portable form spells keys the same on each platform and ignores the interface
      // language; in it the Enter key reads "Return".
      const std::string key = action->shortcut().toString(QKeySequence::PortableText).toStdString();
      EXPECT_EQ(key, it == expected.end() ? std::string() : it->second) << action->Name();
    }
  }
}

TEST_F(MainWindowActionsTest, InitialStatesCaptionsAndCategoriesAsStored) {
  // No rules have been applied yet, so these are the states the actions are created with.
  EXPECT_FALSE(A("ActionLogOn")->Enabled());
  EXPECT_FALSE(A("ActionLogOn")->Visible());
  for (const char* name : {"ActionPauseEvent", "ActionSendMessage", "ActionSubmitProxyBid"})
    EXPECT_FALSE(A(name)->Enabled()) << name;
  EXPECT_TRUE(A("ActionShowConnectionsAndEvents")->Checked());
  EXPECT_TRUE(A("ActionShowNavigation")->Checked());
  EXPECT_FALSE(A("ActionShowEventSearch")->Checked());
  EXPECT_FALSE(A("ActionSelectLanguage")->Visible());
  EXPECT_TRUE(A("ActionRefresh")->Enabled());
  EXPECT_EQ(A("ActionPauseEvent")->ImageIndex(), PauseImageIndex);

  // The three dots and the trailing space belong to the stored caption; the reason text for an
  // unavailable command drops them, as the next test shows.
  EXPECT_EQ(A("ActionEditSelectedUser")->Caption(), "Edit Selected Attendee's User... ");
  // This action has no caption of its own and shows its name until the rules let it take over
  // another command's texts.
  EXPECT_EQ(A("ActionForum")->Caption(), "ActionForum");
  EXPECT_EQ(A("ActionRefresh")->Hint(), "Refresh the data of the selected item");
  EXPECT_EQ(A("ActionLogOn")->Category(), "User");
  EXPECT_EQ(A("ActionWebBrowserHelp")->Category(), "WebBrowser");
  EXPECT_EQ(A("ActionRunReport")->Category(), "Custom Reports");
  EXPECT_EQ(A("ActionRefresh")->Category(), "");
}

TEST_F(MainWindowActionsTest, CommandsOfLaterVersionsSayWhyAndStayDisabled) {
  TAction* newEvent = A("ActionNewEvent");
  EXPECT_TRUE(IsUnavailableCommand(newEvent));
  EXPECT_FALSE(newEvent->Enabled());
  const std::string reason = "Create Project: this command is not available in this version.";
  // The hint of an unavailable command is its own hint, a space and the reason in parentheses; the
  // reason is the caption followed by a fixed sentence.
  EXPECT_EQ(newEvent->Hint(), "Create a new project on this server (" + reason + ")");
  // Calling the handler directly goes around the enabled check that Execute makes, so the error
  // itself can be seen.
  EXPECT_EQ(MessageOf([&] { newEvent->OnExecute(newEvent); }), reason);
  // The search gives the position of the opening parenthesis, which must equal the length of the
  // command's own hint plus one space. It also proves that the caption's dots and end space are
  // left out of the reason.
  EXPECT_EQ(A("ActionEditSelectedUser")->Hint().find("(Edit Selected Attendee's User: this command"),
            std::string("Edit the currently selected attendee's user information ").size());
  // With no hint of its own the command shows the bare reason, without parentheses, and its name
  // takes the place of the caption.
  EXPECT_EQ(A("ActionSubmitExcelBid")->Hint(), "ActionSubmitExcelBid: this command is not available in this version.");

  // The rules may enable it; it stays off and its execution is refused.
  TCommandStates states;
  states["ActionNewEvent"].Enabled = true;
  // An ordinary command goes through the same pass, to show that the states were applied and that
  // only the unavailable one resisted them.
  states["ActionRefresh"].Enabled = false;
  ApplyCommandStates(List, states);
  EXPECT_FALSE(newEvent->Enabled());
  EXPECT_FALSE(newEvent->Execute());
  EXPECT_FALSE(A("ActionRefresh")->Enabled());

  // Window commands, carriers and the handler-less ones are not stand-ins and have no handler.
  for (const char* name : {"ActionRefresh", "ActionExit", "ActionHelpContents", "ActionLoadEvent", "ActionAdministration",
                           "ActionSelectLanguage", "ActionSupplierManagement", "ActionForum", "ActionLibraryDocuments"}) {
    EXPECT_FALSE(IsUnavailableCommand(A(name))) << name;
    EXPECT_FALSE(A(name)->OnExecute) << name;
  }
}

TEST_F(MainWindowActionsTest, AModuleThatIsLinkedInMakesItsCommandAvailable) {
  TAction* clone = A("ActionCloneEvent");
  // The rest of the test means nothing unless the command starts out unavailable, so it stops here
  // if that changes.
  ASSERT_TRUE(IsUnavailableCommand(clone));
  int runs = 0;
  // Swaps the refusing handler for a real one and lifts the mark that kept the rules from enabling
  // the command.
  MakeCommandAvailable(clone, [&](TAction*) { ++runs; });
  EXPECT_FALSE(IsUnavailableCommand(clone));
  EXPECT_EQ(clone->Hint(), "Create an exact copy of the currently selected project") << "its own hint again";
  // From now on the rules decide its state.
  TCommandStates states;
  states["ActionCloneEvent"].Enabled = true;
  ApplyCommandStates(List, states);
  EXPECT_TRUE(clone->Enabled());
  EXPECT_TRUE(clone->Execute());
  EXPECT_EQ(runs, 1);
  // Switching it off again shows that the command follows the rules both ways once it is
  // available.
  states["ActionCloneEvent"].Enabled = false;
  ApplyCommandStates(List, states);
  EXPECT_FALSE(clone->Enabled());
}

// ---- Menus and tool bars ---------------------------------------------------------------------------

TEST_F(MainWindowActionsTest, MenusHoldTheirCommandsInOrder) {
  const TMainWindowMenus menus = Build();
  // The language command is listed although its action starts invisible, because Entries does not
  // filter by visibility. Separators are left out, so grouping is not checked here.
  EXPECT_EQ(Entries(menus.Targets.File->SubMenu()->actions()),
            (std::vector<std::string>{"ActionSelectLanguage", "ActionPrintPreview", "ActionPrint",
                                      "ActionCheckForUpdates", "ActionExit"}));
  EXPECT_EQ(menus.Targets.Administration->Action(), A("ActionAdministration"));
  EXPECT_EQ(Entries(menus.Targets.Administration->SubMenu()->actions()),
            (std::vector<std::string>{
                "ActionNewEvent", "ActionDeleteEvent", "ActionEditEventProperties", "ActionSkellanManagement",
                "ActionExport", "ActionWorkflowManagement", "ActionDecisionAnalysis", "ActionSendEmail",
                "ActionCompaniesAndUsers", "ActionSupplierPerformanceManagement", "ActionLibraryDocuments",
                "ActionContractManagement", "ActionLumivax", "ActionGraphSettings", "ActionSubmitProxyBid",
                "ActionSendMessage", "ActionSendInstantMessage", "ActionPauseEvent", "ActionShowPulseView",
                "ActionSubdomainOptions", "ActionPermissionsAndRoles", "ActionReportManager", "ActionAuditLogSearch"}));
  // This entry carries a command and also opens a submenu, so it is found by its item name and not
  // by the name of its action.
  TMenuItem* editProject = menus.FindItem("MainMenuItemEditEventProperties");
  ASSERT_NE(editProject, nullptr);
  EXPECT_EQ(Entries(editProject->SubMenu()->actions()),
            (std::vector<std::string>{"ActionProjectFields", "ActionLotsAndItems", "ActionEditAttendees",
                                      "ActionEditTimeline", "ActionEventTriggers", "ActionEventMessages",
                                      "ActionEventBids", "ActionAwardManagement", "ActionDocuments",
                                      "ActionAttachments", "ActionCustomReports"}));
  // The attachments' download item keeps its own caption and hint.
  TMenuItem* download = menus.FindItem("MainMenuItemDownloadMultipleAttachments");
  ASSERT_NE(download, nullptr);
  EXPECT_EQ(download->Caption(), "Download Multiple Attachments...");
  EXPECT_EQ(download->toolTip().toStdString(), "Download Multiple Attachments");
  // The download command appears on two menus as two separate items, and their hints differ in
  // capitals: "Download Multiple Attachments" above, "Download multiple attachments" here.
  EXPECT_EQ(menus.FindItem("MenuItemActionDownloadMultipleAttachments")->toolTip().toStdString(),
            "Download multiple attachments");
  EXPECT_EQ(Entries(menus.FindItem("MainMenuItemExport")->SubMenu()->actions()),
            (std::vector<std::string>{"ActionExportDataToExcel", "ActionExportToWord", "ActionExportToExcel",
                                      "ActionExportToCSV", "ActionExportToXML"}));

  const std::vector<std::string> action = Entries(menus.Targets.Action->SubMenu()->actions());
  // The whole length is checked first, since the positions read below need it. An entry added or
  // removed before position 8, 24 or 28 moves what is found there, so these few probes still
  // notice a change in the order.
  ASSERT_EQ(action.size(), 36u);
  EXPECT_EQ(action.front(), "ActionEditSelectedAttendee");
  EXPECT_EQ(action[8], "MenuItemActionDownloadMultipleAttachments");
  EXPECT_EQ(action[24], "ActionContractManagement");
  EXPECT_EQ(action[28], "ActionForum");
  EXPECT_EQ(action.back(), "ActionProperties");
  EXPECT_EQ(Entries(menus.Targets.View->SubMenu()->actions()),
            (std::vector<std::string>{"ActionShowConnectionsAndEvents", "ActionShowNavigation",
                                      "ActionShowEventSearch", "ActionShowItemBidView"}));
  EXPECT_EQ(Entries(menus.Targets.User->SubMenu()->actions()),
            (std::vector<std::string>{"ActionUserSettings", "ActionLogOn"}));
}

TEST_F(MainWindowActionsTest, ToolBarsShowTheGroupsAndKeepTheLanguageDropDownLast) {
  const TMainWindowMenus menus = Build();
  const QList<QAction*> toolbar = menus.Targets.Toolbar->actions();
  EXPECT_EQ(Entries(toolbar), (std::vector<std::string>{"ActionRefresh", "ActionPrintPreview", "ActionPrint",
                                                        "ActionSendInstantMessage", "ActionForum",
                                                        "ActionShowEventSearch", "ActionShowItemBidView",
                                                        "ActionResourceLibrary", "ActionHelpContents"}));
  // The drop-down was on the bar before the menus were built, so it stays last only if the build
  // puts the command items in front of it. Its entry is no menu item and Entries skips it, which
  // is why it is looked up through the widget of the bar's last action.
  EXPECT_EQ(menus.Targets.Toolbar->widgetForAction(toolbar.back())->objectName(), "ComboBoxLanguage");

  std::vector<std::string> project = Entries(menus.Targets.Project->actions());
  // Twelve in all. The length is asserted because the next lines index into the list.
  ASSERT_EQ(project.size(), 1u + 6u + 5u);
  EXPECT_EQ(project.front(), "ActionNewEvent");
  EXPECT_EQ(project[1], "ActionEditEventProperties");
  EXPECT_EQ(project.back(), "ActionLumivax");
  EXPECT_EQ(Entries(menus.Targets.LiveEvent->actions()),
            (std::vector<std::string>{"ActionGraphSettings", "ActionSubmitProxyBid", "ActionSendMessage",
                                      "ActionSendInstantMessage", "ActionPauseEvent", "ActionShowPulseView"}));
  // A group is the same items on the menu and on the tool bar.
  EXPECT_TRUE(menus.Targets.LiveEvent->actions().contains(menus.FindItem(CommandItems::GraphSettings)));
  // Both places hold the very same item object, so a state or visibility given to it shows in the
  // menu and on the tool bar alike.
  EXPECT_TRUE(menus.Targets.Administration->SubMenu()->actions().contains(menus.FindItem(CommandItems::GraphSettings)));
}

TEST_F(MainWindowActionsTest, DeveloperItemsOnlyUnderTheDeveloperSwitch) {
  const std::vector<std::string> developer = {"MainMenuItemShowNodeXML", "MainMenuItemClearXSLCache",
                                              "MainMenuItemSendFile", "MenuItemObjectTest", "MenuItemDunit"};
  const std::vector<std::string> never = {"MenuItemCreateBidOptimizationEvent", "MenuItemEditBidOptimizationEvent",
                                          "MenuItemImportItemsAndBids", "MenuItemTestExcelBids",
                                          "MenuItemExportBidsToExcel", "MenuItemContractManagement"};
  // Each pass uses a form of its own with just two of the menus and no tool bars, so it also shows
  // that the build copes when the other targets are not found.
  for (bool debugXml : {false, true}) {
    SCOPED_TRACE(debugXml);
    QWidget form;
    TActionList list(&form), web(&form);
    CreateMainWindowActions(list, web, nullptr);
    // The two menus must exist before the targets are looked up two lines below, as the lookup
    // searches the form by name.
    auto* help = new TMenuItem(&form, "MainMenuItemHelp", "&Help");
    auto* administration = new TMenuItem(&form, "MainMenuItemAdministration", "Administration");
    GDebugXml = debugXml;
    const TMainWindowMenus menus = BuildMainWindowMenus(FindMainWindowMenuTargets(&form), list, &form);
    for (const std::string& name : developer) EXPECT_EQ(menus.FindItem(name)->isVisible(), debugXml) << name;
    for (const std::string& name : never) EXPECT_FALSE(menus.FindItem(name)->isVisible()) << name;
    // 3 + 5 + 6 - 1 = 13 entries, one less because one of the items that are not shown lies
    // outside the help menu. Hidden items count as well, so the total is the same with the switch
    // on and off.
    EXPECT_EQ(Entries(help->SubMenu()->actions()).size(), 3u + developer.size() + never.size() - 1);
    // Applying states keeps the never-shown items hidden.
    TCommandStates states;
    // The rules ask for this item to be shown, and the request must lose against its being
    // permanently hidden.
    states.ItemVisible[CommandItems::ContractManagement] = true;
    ApplyCommandStates(list, states, &menus);
    EXPECT_FALSE(menus.FindItem(CommandItems::ContractManagement)->isVisible());
    (void)administration;
  }
  // Developer items of later versions say so.
  const TMainWindowMenus menus = Build(true);
  EXPECT_EQ(MessageOf([&] { menus.FindItem("MainMenuItemShowNodeXML")->Click(); }),
            "Show Node XML: this command is not available in this version.");
  // The empty text means that the click raised no error: unlike the developer item above, this one
  // does not announce itself as unavailable.
  EXPECT_EQ(MessageOf([&] { menus.FindItem("MenuItemCreateBidOptimizationEvent")->Click(); }), "");
}

// ---- Applying the rules ----------------------------------------------------------------------------

TEST_F(MainWindowActionsTest, ActionMenuShowsOnlyEnabledItemsRecursively) {
  const TMainWindowMenus menus = Build();
  TCommandStates states;
  states["ActionRefresh"].Enabled = true;
  states["ActionDeleteConnection"].Enabled = false;
  states["ActionContractManagement"].Enabled = true;
  ApplyCommandStates(List, states, &menus);
  // Applying the states only enables or disables; items are hidden or shown when the menu opens.
  // This calls the opening routine directly, while the second opening below goes through the
  // menu's popup handler, so both ways are covered.
  MenuItemActionClick(menus.Targets.Action);
  EXPECT_TRUE(menus.FindItem("MenuItemActionRefresh")->isVisible());
  EXPECT_FALSE(menus.FindItem("MenuItemActionDeleteConnection")->isVisible());
  EXPECT_FALSE(menus.FindItem("MenuItemActionNewEvent")->isVisible());  // a command not in this version
  // Hidden even though the states above enable the command of that name.
  EXPECT_FALSE(menus.FindItem(CommandItems::ActionContractManagement)->isVisible());
  // The states do not name this command, so it keeps the enabled state it was created with and its
  // item is shown.
  EXPECT_TRUE(menus.FindItem("MenuItemActionCreateConnection")->isVisible());
  // Enabled again, shown again at the next opening.
  states["ActionDeleteConnection"].Enabled = true;
  ApplyCommandStates(List, states, &menus);
  menus.Targets.Action->OnPopup(menus.Targets.Action);
  EXPECT_TRUE(menus.FindItem("MenuItemActionDeleteConnection")->isVisible());

  // Submenus at any depth.
  QWidget owner;
  TMenuItem root(&owner, "Root");
  TMenuItem* sub = root.AddNew("Sub", "Sub");
  TMenuItem* on = sub->AddNew("On", "On");
  TMenuItem* off = sub->AddNew("Off", "Off");
  off->SetEnabled(false);
  TMenuItem* offParent = root.AddNew("OffParent", "OffParent");
  offParent->SetEnabled(false);
  TMenuItem* below = offParent->AddNew("Below", "Below");
  // Visibility follows each item's own enabled state, from the root down.
  ShowEnabledSubitemsOnly(&root);
  EXPECT_TRUE(sub->Visible());
  EXPECT_TRUE(on->Visible());
  EXPECT_FALSE(off->Visible());
  EXPECT_FALSE(offParent->Visible());
  // The item is enabled, so its own flag stays set; it is out of reach only because the parent
  // above it is hidden.
  EXPECT_TRUE(below->Visible());
}

TEST_F(MainWindowActionsTest, StatesReachActionsItemsAndToolBars) {
  const TMainWindowMenus menus = Build();
  TCommandStates states;
  // The forum action takes caption, hint and availability from the question command. As that one
  // is unavailable, the request to enable on the next line has no effect, which the checks below
  // confirm.
  states["ActionForum"].TakeOverFrom = "ActionSubmitForumQuestion";
  states["ActionForum"].Enabled = true;
  states["ActionPauseEvent"].Caption = SCaptionResume;
  states["ActionPauseEvent"].Hint = SHintResume;
  states["ActionPauseEvent"].ImageIndex = ResumeImageIndex;
  states["ActionPauseEvent"].Tag = 1;
  states["ActionShowPulseView"].Checked = true;
  states["ActionCopy"].Enabled = true;
  states["ActionAuditLogSearch"].Visible = false;
  // This action lives in the link list, so the state reaches it only because that list is passed
  // as the last argument.
  states["ActionWebBrowserHelp"].Enabled = false;
  states.ItemVisible[CommandItems::ButtonForum] = false;
  states.ProjectToolbarVisible = false;
  states.LiveEventToolbarVisible = true;
  states.HideItemBidPanel = true;
  const TAppliedCommandStates applied = ApplyCommandStates(List, states, &menus, &WebList);

  TAction* forum = A("ActionForum");
  EXPECT_EQ(forum->Caption(), "Submit Forum &Question");
  EXPECT_FALSE(forum->Enabled());  // it stands for a command not in this version
  EXPECT_NE(forum->Hint().find("Submit a question to the project forum"), std::string::npos);
  // The caption contains an ampersand that marks the access key; the message leaves it out.
  EXPECT_EQ(MessageOf([&] { forum->OnExecute(forum); }),
            "Submit Forum Question: this command is not available in this version.");

  TAction* pause = A("ActionPauseEvent");
  EXPECT_EQ(pause->Caption(), "Resume Event");
  // The rules replace only the command's own hint. The reason in parentheses is kept and still
  // says "Pause Event", although the caption now reads "Resume Event".
  EXPECT_EQ(pause->Hint(), "Resume the currently selected event (Pause Event: this command is not available in this version.)");
  EXPECT_EQ(pause->ImageIndex(), ResumeImageIndex);
  EXPECT_EQ(pause->Tag(), 1);

  EXPECT_TRUE(A("ActionShowPulseView")->Checked());
  // The action started unchecked, so this first application counts as a change; the flag tells
  // that apart from a state that merely stays checked.
  EXPECT_TRUE(applied.PulseViewCheckedChanged);
  EXPECT_TRUE(applied.PulseViewChecked);
  EXPECT_TRUE(applied.HideItemBidPanel);
  EXPECT_TRUE(A("ActionCopy")->Enabled());
  EXPECT_FALSE(A("ActionAuditLogSearch")->Visible());
  EXPECT_FALSE(A("ActionWebBrowserHelp")->Enabled());
  EXPECT_FALSE(menus.FindItem(CommandItems::ButtonForum)->isVisible());
  // The form is not shown in this test, so isVisible would be false for both bars; isHidden
  // reports what was set on each bar itself.
  EXPECT_TRUE(menus.Targets.Project->isHidden());
  EXPECT_FALSE(menus.Targets.LiveEvent->isHidden());

  // The same checked state again is no change.
  EXPECT_FALSE(ApplyCommandStates(List, states, &menus, &WebList).PulseViewCheckedChanged);
}

TEST_F(MainWindowActionsTest, UpdateHandlersAskTheWindowForTheSituation) {
  // The handler below reads this variable by reference and returns a copy, so changing a field
  // here is all it takes to put the window in a new situation.
  TCommandContext context;
  std::vector<TAppliedCommandStates> reported;
  InstallCommandUpdateHandlers(List, [&context] { return context; }, nullptr,
                               [&reported](const TAppliedCommandStates& applied) { reported.push_back(applied); });
  bool refreshed = false;
  A("ActionRefresh")->OnExecute = [&refreshed](TAction*) { refreshed = true; };
  context.TreeBusy = true;
  // Execute brings the action up to date first. With the tree busy that disables it, so the call
  // returns false and the handler does not run.
  EXPECT_FALSE(A("ActionRefresh")->Execute());
  EXPECT_FALSE(refreshed);
  context.TreeBusy = false;
  EXPECT_TRUE(A("ActionRefresh")->Execute());
  EXPECT_TRUE(refreshed);

  context.PulseViewPanelVisible = true;
  List.UpdateActions();
  EXPECT_TRUE(A("ActionShowPulseView")->Checked());
  // The panel's visibility sets only the check mark; whether the command may be used is decided
  // separately, and the otherwise default situation does not allow it.
  EXPECT_FALSE(A("ActionShowPulseView")->Enabled());
  // The two executions above also worked out states but reported nothing. The one entry comes from
  // this round, in which the check mark changed.
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_TRUE(reported[0].PulseViewChecked);
}

TEST_F(MainWindowActionsTest, OneRoundOfUpdatesWorksTheRulesOutOnceForEveryAction) {
  TCommandContext context;
  // Counts how often the situation is asked for. It is not reset, so the expected values 1, 2 and
  // 3 add up over the test.
  int asked = 0;
  InstallCommandUpdateHandlers(List, [&] { ++asked; return context; }, nullptr, {});
  List.UpdateActions();
  // With 102 actions in the list, a result kept per action would ask far more often than once.
  EXPECT_EQ(asked, 1) << "every idle action takes its state from the same pass";
  context.TreeBusy = true;
  List.UpdateActions();
  EXPECT_EQ(asked, 2);
  // The result shared within a round must not live on into the next one, or the action would still
  // be enabled from before the tree became busy.
  EXPECT_FALSE(A("ActionRefresh")->Enabled()) << "a new round sees the new situation";
  context.TreeBusy = false;
  // The situation changes between rounds and no full round follows, so only a fresh question can
  // find the action enabled again.
  EXPECT_TRUE(A("ActionRefresh")->Update());
  EXPECT_EQ(asked, 3) << "a single update, before its action runs, asks afresh";
  EXPECT_TRUE(A("ActionRefresh")->Enabled());
}

}  // namespace
