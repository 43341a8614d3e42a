#pragma once
// The main window's commands: its two action lists filled from one table, the menus, the tree's
// pop-up menu and the tool bars that hold them, and the application of the enabling rules
// (client/shell/UnitQuarnelCommandRules.h) to actions, items and tool bars.
//
// Handlers. The table knows four kinds of action:
// - window commands: OnExecute is left unset and the main window binds it:
//     ActionCreateConnection, ActionDeleteConnection, ActionProperties, ActionRefresh,
//     ActionExpandTreeNode, ActionNavigateTreeNodeParent, ActionLoadEvent (link list),
//     ActionPrint, ActionPrintPreview, ActionCopy, ActionSave, ActionShowConnectionsAndEvents,
//     ActionShowNavigation, ActionShowEventSearch, ActionExit, ActionAbout, ActionUserSettings,
//     ActionLogOn, ActionViewForumQuestionAttachment, ActionDownloadForumQuestionAttachment,
//     ActionResourceLibrary, ActionHelpContents, ActionWebBrowserHelp (link list),
//     ActionExecuteTrainingFile, ActionCheckForUpdates, ActionChangeLanguage, ActionLumivax,
//     ActionLibraryDocuments;
// - carriers of a submenu, which do nothing when executed: ActionAdministration,
//   ActionDocuments, ActionAttachments, ActionExport, ActionCustomReports, ActionSelectLanguage;
// - actions without a handler: ActionSupplierManagement (its enabled rule decides the supplier
//   tab) and ActionForum (takes over the forum action the rules name);
// - commands not in this version: every other action. Their handler raises
//   "<caption>: this command is not available in this version." and they stay disabled, with
//   that text after their hint, whatever the rules say (IsUnavailableCommand).
//
// The window's module tabs follow the rules' states (TCommandStates), not these actions, so a
// tab shows while the rules enable its command even when the command is not available here.

#include <functional>
#include <string>
#include <vector>

#include "client/shell/UnitQuarnelCommandRules.h"

class QAction;
class QWidget;
class TAction;
class TActionList;
class TImageList;
class TMenuItem;
class TPopupMenu;
class TToolBar;

inline constexpr const char* SErrorCommandNotAvailable = "%s: this command is not available in this version.";

// One row of the command vocabulary.
enum class TCommandHandler { chWindow, chCarrier, chNone, chUnavailable };
struct TCommandDefinition {
  const char* Name;
  const char* Caption;
  const char* Hint;
  const char* ShortCut;
  const char* Category;
  bool WebBrowserList;  // ActionListWebBrowser instead of ActionList
  TCommandHandler Handler;
};
const std::vector<TCommandDefinition>& MainWindowCommands();

// Fills the lists (102 actions in ActionList, 7 in ActionListWebBrowser) with names, captions,
// hints, shortcuts, categories and initial states; images become the main list's images.
void CreateMainWindowActions(TActionList& list, TActionList& webBrowserList, TImageList* images);
// Whether the action is one of the commands this version does not have.
bool IsUnavailableCommand(const TAction* action);
// A command of a module that is linked in: its own hint again, the handler, and enabled; the
// enabling rules that name it decide its state from now on.
void MakeCommandAvailable(TAction* action, std::function<void(TAction*)> handler);
// "<caption without & and trailing dots>: this command is not available in this version."
std::string UnavailableCommandText(const std::string& caption);
// A window's own action shown disabled, its tips saying that the command is not available.
void MarkActionUnavailable(QAction& action, const std::string& caption);

// What the menus are built into (the window's empty submenus and tool bars).
struct TMainWindowMenuTargets {
  TMenuItem* File = nullptr;
  TMenuItem* Administration = nullptr;
  TMenuItem* Action = nullptr;
  TMenuItem* View = nullptr;
  TMenuItem* User = nullptr;
  TMenuItem* Help = nullptr;
  TToolBar* Toolbar = nullptr;
  TToolBar* Project = nullptr;
  TToolBar* LiveEvent = nullptr;
};
// The targets found below form by the window's names (MainMenuItemFile ... MainMenuItemHelp,
// Toolbar, ToolbarEvent, ToolbarLiveEvent).
TMainWindowMenuTargets FindMainWindowMenuTargets(QWidget* form);

// What BuildMainWindowMenus made.
struct TMainWindowMenus {
  TMainWindowMenuTargets Targets;
  TPopupMenu* PopupMenuTreeView = nullptr;  // the items of "&Action", shown when it opens
  TMenuItem* GroupProjectSetup = nullptr;
  TMenuItem* GroupGeneralAdministration = nullptr;
  TMenuItem* GroupLiveEvent = nullptr;
  TMenuItem* LanguageMenu = nullptr;               // "&Language", filled by the window
  TMenuItem* EditEventDocumentMenu = nullptr;      // filled when opened
  TMenuItem* EditEventAttachmentMenu = nullptr;    // filled when opened
  std::vector<TMenuItem*> DeveloperItems;          // shown under GDebugXml
  std::vector<TMenuItem*> HiddenItems;             // never shown
  // Every item made, by name.
  TMenuItem* FindItem(const std::string& name) const;
  std::vector<TMenuItem*> Items;
};

// Builds the submenus, the tree's pop-up menu (owned by owner) and the three tool bars from the
// actions of list. The developer items show only under GDebugXml.
TMainWindowMenus BuildMainWindowMenus(const TMainWindowMenuTargets& targets, TActionList& list, QWidget* owner);

// What the window must do after states were applied.
struct TAppliedCommandStates {
  bool PulseViewCheckedChanged = false;  // tell the poller whether the heartbeat view shows
  bool PulseViewChecked = false;
  bool HideItemBidPanel = false;
};

// Sets every decided field on the actions of the lists (unavailable commands stay disabled),
// the items' visibility and the two tool bars' visibility.
TAppliedCommandStates ApplyCommandStates(TActionList& list, const TCommandStates& states,
                                         const TMainWindowMenus* menus = nullptr,
                                         TActionList* webBrowserList = nullptr);

// The update handlers of the actions the idle pass decides: each asks context for the present
// situation and applies its own state; applied (when set) sees what must follow. list and menus
// must outlive the handlers.
void InstallCommandUpdateHandlers(TActionList& list, std::function<TCommandContext()> context,
                                  const TMainWindowMenus* menus = nullptr,
                                  std::function<void(const TAppliedCommandStates&)> applied = {});

// Every item below item (and item itself) visible exactly when it is enabled; items that are
// never shown stay hidden.
void ShowEnabledSubitemsOnly(TMenuItem* item);
// Opening "&Action" (and the tree's pop-up menu).
void MenuItemActionClick(TMenuItem* sender);
