// The main window's commands and the selection's views: the window commands bound to the
// routines and services, the enabling rules kept in step with the selection, the selected node's
// page, the navigation and project search panels, and the window as the host of the node
// display, the routines, the services and the search panel.

#include <memory>
#include <optional>
#include <string>

#include "client/core/UnitModuleEntryPoints.h"
#include "client/core/UnitCompanyPickerEntryPoint.h"
#include "client/core/UnitEmailEntryPoints.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/shell/UnitAdminCommandEntryPoints.h"
#include "client/shell/UnitLiveEventViewEntryPoint.h"
#include "client/shell/UnitForumCommands.h"
#include "client/shell/UnitLiveEventCommandEntryPoints.h"
#include "client/shell/UnitQuarnelWindowRoutines.h"
#include "client/shell/UnitProjectCommandEntryPoints.h"
#include "client/shell/UnitQuestionnaireCommandEntryPoints.h"
#include "client/shell/UnitWebBrowserLinkExecutor.h"
#include "client/shell/ui/UnitFormAbout.h"
#include "client/shell/ui/UnitFormNavigation.h"
#include "client/shell/ui/UnitFormPulseView.h"
#include "client/shell/ui/UnitFormQVContractManagement.h"
#include "client/shell/ui/UnitFormQVSupplierPerformanceManagement.h"
#include "client/shell/ui/UnitModuleFrames.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "client/shell/ui/UnitTarvixBrowserProjectCommands.h"
#include "client/shell/ui/UnitTarvixBrowserModuleCommands.h"
#include "platform/browser/qt/QtWebEngineBrowser.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// Descriptions and patterns alternate between the bars, and semicolons separate several patterns
// of one entry. The first pair therefore offers both .htm and .html files, the second any file.
const char* const SSaveAsFilter = "Web Page, HTML only (*.htm;*.html)|*.htm;*.html|All Files (*.*)|*.*";

// CommandStatus returns a set of bits, so only the enabled bit is tested. Comparing the whole
// value would fail as soon as another status bit is set along with it.
bool CanRunBrowserCommand(IWebBrowser& browser, TBrowserCommand command) {
  return (browser.CommandStatus(command) & BrowserCommandEnabled) != 0;
}

// The parameter of the link action being run; empty without a link executor or parameter.
std::string LinkParameter(const TWebBrowserLinkExecutor* executor, const std::string& name) {
  return executor ? executor->Params().Values(name) : std::string();
}

}  // namespace

// ---- Window commands --------------------------------------------------------------------------

void TFormTarvixBrowser::BindWindowCommands() {
  // Looks a name up in ActionList first and in ActionListWebBrowser only when it is not found
  // there, so a name present in both lists gets its handler in the first alone. A name found in
  // neither is skipped without an error.
  const auto bind = [this](const char* name, TAction::TNotifyEvent handler) {
    TAction* action = ActionList->FindAction(name, true);
    if (!action) action = ActionListWebBrowser->FindAction(name, true);
    if (action) action->OnExecute = std::move(handler);
  };
  // NavigationTree() dereferences FrameQuarnelTreeView, so the tree frame must exist before the
  // commands are bound. Many handlers below keep this reference instead of asking again, so the
  // same tree object must stay in place for as long as they can run.
  TQuarnelNavigationTree& tree = NavigationTree();
  bind("ActionCreateConnection", [this](TAction*) { ActionCreateConnectionExecute(*this); });
  bind("ActionDeleteConnection", [this, &tree](TAction*) { ActionDeleteConnectionExecute(tree, *this); });
  bind("ActionProperties", [this, &tree](TAction*) { ActionPropertiesExecute(tree, *this); });
  bind("ActionRefresh", [this, &tree](TAction* action) {
    // The refresh routine gets a switch for its own action, so it can turn the command off and on
    // again without knowing anything about actions.
    ActionRefreshExecute(tree, *this, [action](bool on) { action->SetEnabled(on); });
  });
  bind("ActionExpandTreeNode", [&tree](TAction*) { ActionExpandTreeNodeExecute(tree); });
  bind("ActionNavigateTreeNodeParent",
       [&tree](TAction* action) { ActionNavigateTreeNodeParentExecute(tree, action->Tag()); });
  // The link parameter is read when the command runs, not when it is bound. Started from a menu
  // with no link executor present, the routine therefore receives an empty id.
  bind("ActionLoadEvent", [this, &tree](TAction*) {
    ActionLoadEventExecute(tree, LinkParameter(FLinkExecutor.get(), "internaleventid"));
  });
  bind("ActionPrint", [this](TAction*) { ActionPrintExecute(CentralBrowser()); });
  bind("ActionPrintPreview", [this](TAction*) { ActionPrintPreviewExecute(CentralBrowser()); });
  bind("ActionCopy", [this](TAction*) { ActionCopyExecute(CentralBrowser()); });
  bind("ActionSave", [this](TAction*) {
    // The dialog is passed in as a callback that returns the chosen file name. An empty string
    // means that the user cancelled.
    ActionSaveExecute(CentralBrowser(), [] {
      TFileDialogRequest request;
      request.Save = true;
      request.Filter = SSaveAsFilter;
      request.DefaultExt = "htm";
      request.OverwritePrompt = true;
      return QuarnelPrompt().PromptForFileName(request) ? request.FileName : std::string();
    });
  });
  bind("ActionShowConnectionsAndEvents", [this](TAction* action) { ActionShowConnectionsAndEventsExecute(action); });
  bind("ActionShowNavigation", [this](TAction* action) { ActionShowNavigationExecute(action); });
  bind("ActionShowEventSearch", [this](TAction* action) { ActionShowEventSearchExecute(action); });
  MakeCommandAvailable(ActionList->FindAction("ActionShowPulseView", true),
                       [this](TAction* action) { ActionShowPulseViewExecute(action); });
  MakeCommandAvailable(ActionList->FindAction("ActionHidePulseView", true),
                       [this](TAction*) { ActionHidePulseViewExecute(); });
  // Closing the panel through its own close event does not run the show command's toggle, so the
  // page is emptied from here as well.
  PanelPulseView->OnClose = [this](TDockablePanel*) { ActionHidePulseViewExecute(); };
  bind("ActionExit", [this](TAction*) { ActionExitExecute(); });
  // The module's frame in a window of its own, once the program has put the module in place.
  if (HasSupplierPerformanceFrame())
    MakeCommandAvailable(ActionList->FindAction("ActionSupplierPerformanceManagement", true), [](TAction*) {
      auto form = CreateForm<TFormQVSupplierPerformanceManagement>();
      form->Execute();
    });
  // The contract module in its own window: the dashboard, or from a page link a saved search's
  // contract list.
  if (HasContractManagementFrame()) {
    // Searches the two lists in the same order as bind, but returns the action itself, because
    // MakeCommandAvailable takes an action and not a name. The result is nullptr when neither list
    // has it.
    const auto find = [this](const char* name) {
      TAction* action = ActionList->FindAction(name, true);
      return action ? action : ActionListWebBrowser->FindAction(name, true);
    };
    const auto dashboard = [](TAction*) {
      auto form = CreateForm<TFormQVContractManagement>();
      form->Execute();
    };
    MakeCommandAvailable(find("ActionContractManagement"), dashboard);
    MakeCommandAvailable(find("ActionWebBrowserContractManagement"), dashboard);
    // The saved search id is read from the link on each run, so one binding serves every link. The
    // two commands above open the same form without an id.
    MakeCommandAvailable(find("ActionWebBrowserContractSearch"), [this](TAction*) {
      const std::string savedSearchId = LinkParameter(FLinkExecutor.get(), "contractsavedsearchid");
      auto form = CreateForm<TFormQVContractManagement>();
      form->ExecuteForContract(savedSearchId);
    });
  }
  bind("ActionAbout", [this](TAction*) { ActionAboutExecute(); });
  bind("ActionUserSettings", [this](TAction*) { ActionUserSettingsExecute(); });
  bind("ActionLogOn", [this](TAction*) { ActionLogOnExecute(); });
  // The attachment's id travels in the action's tag, and the last argument is all that tells this
  // command from the download below. FNodeDisplay, like FServices in the next handlers, is
  // dereferenced when the command runs, so it has to exist by then.
  bind("ActionViewForumQuestionAttachment",
       [this](TAction* action) { FNodeDisplay->OpenForumAttachment(action->Tag(), true); });
  bind("ActionDownloadForumQuestionAttachment",
       [this](TAction* action) { FNodeDisplay->OpenForumAttachment(action->Tag(), false); });
  bind("ActionResourceLibrary", [this](TAction*) { FServices->ActionResourceLibraryExecute(); });
  bind("ActionLumivax", [this](TAction*) { FServices->ActionLumivaxExecute(); });
  bind("ActionLibraryDocuments", [](TAction*) { ShowDocumentLibrary(); });
  bind("ActionHelpContents", [this](TAction*) { FServices->ActionHelpContentsExecute(); });
  bind("ActionWebBrowserHelp", [this](TAction*) {
    FServices->ActionWebBrowserHelpExecute(LinkParameter(FLinkExecutor.get(), "helpcontextid"));
  });
  bind("ActionExecuteTrainingFile",
       [this](TAction* action) { FServices->ActionExecuteTrainingFileExecute(action->Tag()); });
  bind("ActionCheckForUpdates", [this](TAction*) { FServices->ActionCheckForUpdatesExecute(); });
  // The language items change the language themselves; the action only carries them.
  bind("ActionChangeLanguage", [this](TAction*) { FServices->ActionChangeLanguageExecute(nullptr); });

  // The projects module's commands, when the program has put them in place.
  const TProjectCommandEntryPoints projects = GetProjectCommandEntryPoints();
  // Binds a command that works on the project owning the selected node. An empty command leaves
  // the action as it was. The command is captured by copy because the caller's object may be gone
  // when the action runs, and the project is looked up on each run because the selection changes.
  const auto bindProject = [this, &tree](const char* name, const TProjectNodeCommand& command) {
    if (!command) return;
    MakeCommandAvailable(ActionList->FindAction(name, true), [this, &tree, command](TAction*) {
      // Without a project node nothing happens.
      if (TNavigationNode* project = TQuarnelNavigationTree::OwnerProjectNode(SelectedNode())) command(tree, *project);
    });
  };
  bindProject("ActionEventMessages", projects.EventMessages);
  // A page's "Edit Questionnaire" with the survey's id as its tag, and a survey node's properties
  // in the first mode the user holds, once the survey editor is there.
  if (HasSurveyEditorEntryPoint()) {
    // The page puts the survey's id in the tag, and the project comes from the current selection.
    // The other survey commands below follow the same pattern and differ in the mode, or in the
    // flag that asks for the properties. All of them hand over the same QuestionnaireDialogRunning
    // flag.
    MakeCommandAvailable(ActionList->FindAction("ActionEditQuestionnaire", true), [this, &tree](TAction* action) {
      if (TNavigationNode* project = TQuarnelNavigationTree::OwnerProjectNode(SelectedNode()))
        OpenQuestionnaire(tree, *project, action->Tag(), QuestionnaireModeEdit, false,
                          FDisplayFlags.QuestionnaireDialogRunning);
    });
    MakeCommandAvailable(ActionList->FindAction("ActionQuestionnaireProperties", true), [this, &tree](TAction*) {
      TNavigationNode* node = SelectedNode();
      // OwnerProjectNode is called before the node is tested, here and in the other handlers that
      // pass SelectedNode() straight in, so it has to accept nullptr. Keep that in mind when
      // changing it.
      TNavigationNode* project = TQuarnelNavigationTree::OwnerProjectNode(node);
      if (!project || !node || node->Kind() != nkQuestionnaire) return;
      // The id comes from the node's XML here, since this command has no tag to rely on. An
      // attribute of "57" gives 57; an empty or non-numeric one gives -1, and that value then goes
      // to both FirstSurveyMode and OpenQuestionnaire.
      const int id = StrToIntDef(node->Element().GetAttribute("eventquestionnaireid"), -1);
      OpenQuestionnaire(tree, *project, id, FirstSurveyMode(id), false, FDisplayFlags.QuestionnaireDialogRunning);
    });
  }
  // A page's due-date command opens the survey's properties.
  if (HasSurveyPropertiesEntryPoint())
    MakeCommandAvailable(ActionList->FindAction("ActionEditQuestionnaireDueDate", true), [this, &tree](TAction* action) {
      // The true passed here is what sets this command apart from "ActionEditQuestionnaire", which
      // uses the same mode with false.
      if (TNavigationNode* project = TQuarnelNavigationTree::OwnerProjectNode(SelectedNode()))
        OpenQuestionnaire(tree, *project, action->Tag(), QuestionnaireModeEdit, true,
                          FDisplayFlags.QuestionnaireDialogRunning);
    });
  if (HasSurveyManagementEntryPoint())
    bindProject("ActionSkellanManagement",
                [](TQuarnelNavigationTree& t, TNavigationNode& project) { OpenSurveyManagement(t, project); });
  // A page's command to answer the survey, once the response editor is there.
  if (HasSurveyResponseEditorEntryPoint())
    MakeCommandAvailable(ActionList->FindAction("ActionRespondToQuestionnaire", true), [this, &tree](TAction* action) {
      if (TNavigationNode* project = TQuarnelNavigationTree::OwnerProjectNode(SelectedNode()))
        OpenQuestionnaire(tree, *project, action->Tag(), QuestionnaireModeRespond, false,
                          FDisplayFlags.QuestionnaireDialogRunning);
    });
  if (HasSurveyPreviewEntryPoint())
    MakeCommandAvailable(ActionList->FindAction("ActionPreviewQuestionnaire", true), [this, &tree](TAction* action) {
      if (TNavigationNode* project = TQuarnelNavigationTree::OwnerProjectNode(SelectedNode()))
        OpenQuestionnaire(tree, *project, action->Tag(), QuestionnaireModePreview, false,
                          FDisplayFlags.QuestionnaireDialogRunning);
    });
  // A page's commands to evaluate a survey and to manage its responses, once their windows are there.
  if (HasSurveyEvaluatorEntryPoint())
    MakeCommandAvailable(ActionList->FindAction("ActionEvaluateQuestionnaire", true), [this, &tree](TAction* action) {
      if (TNavigationNode* project = TQuarnelNavigationTree::OwnerProjectNode(SelectedNode()))
        OpenQuestionnaire(tree, *project, action->Tag(), QuestionnaireModeEvaluate, false,
                          FDisplayFlags.QuestionnaireDialogRunning);
    });
  if (HasSurveyResponseManagementEntryPoint())
    MakeCommandAvailable(ActionList->FindAction("ActionViewQuestionnaireResponses", true), [this, &tree](TAction* action) {
      if (TNavigationNode* project = TQuarnelNavigationTree::OwnerProjectNode(SelectedNode()))
        OpenQuestionnaire(tree, *project, action->Tag(), QuestionnaireModeManageResponses, false,
                          FDisplayFlags.QuestionnaireDialogRunning);
    });
  bindProject("ActionCloneEvent", projects.CloneEvent);
  // Bid management: a Dutch project's live-event bids, the bid list of any other.
  const TLiveEventCommandEntryPoints live = GetLiveEventCommandEntryPoints();
  // One of the two routines is enough to make the command available, so the handler must cope with
  // the other being empty. Both are copied into it, because the structures they come from are
  // locals of this method.
  if (projects.EventBids || live.LiveEventBids)
    bindProject("ActionEventBids", [run = projects.EventBids, dutch = live.LiveEventBids](TQuarnelNavigationTree& t,
                                                                                          TNavigationNode& project) {
      // The project type is tested before the routines. An eventtype of "9" never falls back to
      // the ordinary bid list: without the Dutch routine it raises the unavailable message. Any
      // other type, such as "2", runs the bid list, and does nothing when that routine is empty.
      if (project.Element().GetAttribute("eventtype") == "9") {
        if (!dutch) throw EQuarnelError(UnavailableCommandText("Bid Management"));
        dutch(LiveEventIdOfNode(GlobalSession(), project.Element()));
      } else if (run) {
        run(t, project);
      }
    });
  if (live.InstallConnectionFailurePrompts)
    live.InstallConnectionFailurePrompts({[this] {
                                            // The action is looked up when the prompt asks for a
                                            // refresh, and run through Execute, so it takes the
                                            // same path as the user's own command.
                                            if (TAction* refresh = ActionList->FindAction("ActionRefresh", true))
                                              refresh->Execute();
                                          },
                                          [this] {
                                            TNavigationNode* node = SelectedNode();
                                            // The mark must be on the node's XML before
                                            // ShowSelectedNode runs, so that the display drawn by
                                            // that call can take it into account. With no
                                            // selection there is nothing to mark.
                                            if (node && node->Element())
                                              node->Element().SetAttribute("connectionerror", "true");
                                            ShowSelectedNode();
                                          },
                                          this});
  if (live.PauseLiveEvent)
    MakeCommandAvailable(ActionList->FindAction("ActionPauseEvent", true),
                         [this](TAction* action) { ActionPauseEventExecute(action); });
  // A proxy bid: a live-event page's Dutch proxy bid, a spreadsheet bid where the node allows
  // one, else the bid-properties window.
  if (projects.SubmitSpreadsheetBid || live.DutchProxyBid || projects.ProxyBidProperties)
    if (TAction* proxyBid = ActionList->FindAction("ActionSubmitProxyBid", true)) {
      // The message is built once from the caption as it stands at binding time and copied into
      // the handler, which can then raise it without keeping the action.
      const std::string unavailable = UnavailableCommandText(proxyBid->Caption());
      MakeCommandAvailable(proxyBid, [this, run = projects.SubmitSpreadsheetBid, dutch = live.DutchProxyBid,
                                      properties = projects.ProxyBidProperties, unavailable](TAction*) {
        TNavigationNode* node = SelectedNode();
        if (!node || !node->Element()) return;
        // The kind is tested first, so a live-event node goes to the Dutch proxy bid whatever its
        // allowexcelbids attribute says. The return keeps it from reaching the choices below.
        if (node->Kind() == nkLiveEvent2) {
          if (!dutch) throw EQuarnelError(unavailable);
          dutch(LiveEventIdOfNode(GlobalSession(), node->Element()));
          return;
        }
        // Only the exact value "1" leads to the spreadsheet bid; "0" or any other text opens the
        // properties window. Each route checks its own routine just before the call, because the
        // command is bound when any one of the three is there.
        if (node->Element().GetAttribute("allowexcelbids") != "1") {
          if (!properties) throw EQuarnelError(unavailable);
          properties(*node);
          return;
        }
        if (!run) throw EQuarnelError(unavailable);
        // The last workbook chosen is offered again for the rest of the run.
        static std::string lastBidFile;
        run(*node, lastBidFile);
      });
    }
  // Exports, custom reports and deleting a project.
  BindProjectExportCommands(*this);
  // The project wizard's commands.
  if (projects.NewEvent)
    MakeCommandAvailable(ActionList->FindAction("ActionNewEvent", true),
                         [&tree, run = projects.NewEvent](TAction*) { run(tree); });
  // One routine serves five commands, told apart by the number: "ActionEditTimeline" calls it with
  // 4, for example. The mode is copied into the lambda by an initializer because a structured
  // binding cannot be captured by its plain name before C++20.
  if (projects.EditEvent)
    for (const auto& [name, mode] : {std::pair<const char*, int>{"ActionEditEventProperties", 1},
                                     {"ActionEditAttendees", 2}, {"ActionLotsAndItems", 3},
                                     {"ActionEditTimeline", 4}, {"ActionProjectFields", 5}})
      bindProject(name, [run = projects.EditEvent, mode = mode](TQuarnelNavigationTree& t, TNavigationNode& node) {
        run(t, node, mode);
      });
  // The selected attendee (kind 14): its attendee dialog, and the user editor on a copy of it.
  const auto selectedAttendee = [this]() -> TNavigationNode* {
    // Returns nullptr both for no selection and for a node of another kind, so the callers need a
    // single test.
    TNavigationNode* node = SelectedNode();
    return node && node->Kind() == nkAttendee ? node : nullptr;
  };
  if (projects.EditSelectedAttendee)
    MakeCommandAvailable(ActionList->FindAction("ActionEditSelectedAttendee", true),
                         [&tree, selectedAttendee, run = projects.EditSelectedAttendee](TAction*) {
                           TNavigationNode* attendee = selectedAttendee();
                           TNavigationNode* project = TQuarnelNavigationTree::OwnerProjectNode(attendee);
                           if (attendee && project) run(tree, *project, *attendee);
                         });
  MakeCommandAvailable(ActionList->FindAction("ActionEditSelectedUser", true), [selectedAttendee](TAction*) {
    // The deep clone cuts the XML loose from the tree, so whatever the editor changes in it does
    // not alter the selected node. The company command below does the same.
    if (TNavigationNode* attendee = selectedAttendee()) GetAuthorizedUserCopy(attendee->Element().CloneNode(true));
  });
  // The attendee's company in "Company Properties", when supplier management has put it in place.
  if (HasCompanyPropertiesEditor())
    MakeCommandAvailable(ActionList->FindAction("ActionEditSelectedCompany", true), [selectedAttendee](TAction*) {
      if (TNavigationNode* attendee = selectedAttendee()) GetAuthorizedCompanyCopy(attendee->Element().CloneNode(true));
    });

  // The forum and the project's attachments, when the projects module has put its dialogs in place.
  if (GetForumDialogEntryPoints().SubmitQuestion) {
    const auto inform = [](const std::string& text) { QuarnelPrompt().ShowMessage(text); };
    // Binds a command that needs both the server and a project. Testing GQuarnelServer here is
    // what lets the handlers bound through it dereference the pointer without a test of their own.
    // A handler that uses *GQuarnelServer but is bound another way must make that test itself.
    const auto bindForum = [this](const char* name, std::function<void(TNavigationNode& project, TAction* action)> run) {
      MakeCommandAvailable(ActionList->FindAction(name, true), [this, run](TAction* action) {
        if (!GQuarnelServer) return;
        if (TNavigationNode* project = TQuarnelNavigationTree::OwnerProjectNode(SelectedNode())) run(*project, action);
      });
    };
    bindForum("ActionSubmitForumQuestion", [&tree, inform](TNavigationNode& project, TAction*) {
      SubmitForumQuestion(tree, project, *GQuarnelServer, inform);
    });
    bindForum("ActionForumQuestions",
              [&tree](TNavigationNode& project, TAction*) { AdministerForum(tree, project, *GQuarnelServer); });
    bindForum("ActionEditForumQuestion", [&tree](TNavigationNode& project, TAction* action) {
      EditForumQuestionById(tree, project, *GQuarnelServer, std::to_string(action->Tag()));
    });
    bindForum("ActionPublishAttachments", [this, &tree, inform](TNavigationNode& project, TAction*) {
      // The callback keeps a reference to the project node, not a copy, so the node must still
      // exist when the answer comes in. Only after the attachments are replaced is the selected
      // node shown again.
      PublishProjectAttachments(tree, project, *GQuarnelServer, inform, [this, &tree, &project](const TXMLNode& answer) {
        ReplaceAttachmentsNode(tree, project, answer, [this] { ShowSelectedNode(); });
      });
    });
    // Builds the callback used by adding, editing and deleting an attachment: it puts the server's
    // answer in place of the project's attachments and then redraws. The node is held by reference
    // here too.
    const auto replacer = [this, &tree](TNavigationNode& project) {
      return [this, &tree, &project](const TXMLNode& answer) {
        ReplaceAttachmentsNode(tree, project, answer, [this] { ShowSelectedNode(); });
      };
    };
    // Only the OK button counts as consent. Cancelling, or any other result of the dialog, gives
    // false.
    const auto confirm = [](const std::string& question) {
      return QuarnelPrompt().MessageDlg(question, TMsgDlgType::mtConfirmation,
                                        TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) == mrOk;
    };
    // Gives an empty node when nothing is selected. The edit commands test the result before using
    // it, and so do nothing in that case.
    const auto selectedXml = [this]() { return SelectedNode() ? SelectedNode()->Element() : TXMLNode(); };
    bindForum("ActionAddAttachment", [replacer](TNavigationNode& project, TAction*) {
      AddProjectAttachments(project, *GQuarnelServer, QuarnelPrompt(), replacer(project));
    });
    bindForum("ActionEditAttachment", [replacer, selectedXml](TNavigationNode& project, TAction*) {
      if (const TXMLNode attachment = selectedXml())
        EditProjectAttachment(project, *GQuarnelServer, attachment.Xml(), replacer(project));
    });
    bindForum("ActionDeleteAttachment", [replacer, selectedXml, confirm](TNavigationNode& project, TAction*) {
      DeleteProjectAttachment(project, *GQuarnelServer, selectedXml(), confirm, replacer(project));
    });
    bindForum("ActionCreateNewDocument", [this, &tree](TNavigationNode& project, TAction*) {
      // An empty text in place of a document's XML is how this call differs from
      // "ActionEditDocument", which passes the selected node's XML to the same routine.
      EditProjectDocument(tree, project, "", [this] { ShowSelectedNode(); });
    });
    bindForum("ActionEditDocument", [this, &tree, selectedXml](TNavigationNode& project, TAction*) {
      if (const TXMLNode document = selectedXml())
        EditProjectDocument(tree, project, document.Xml(), [this] { ShowSelectedNode(); });
    });
    bindForum("ActionDeleteDocument", [this, &tree, selectedXml, confirm](TNavigationNode& project, TAction*) {
      DeleteProjectDocument(tree, project, *GQuarnelServer, selectedXml(), confirm, [this] { ShowSelectedNode(); });
    });
    // The two "Edit Project ..." submenus are filled as they open; an item edits what it names.
    const auto bindFileMenu = [this, &tree](TMenuItem* menu, const char* actionName, bool attachments,
                                            std::function<void(TNavigationNode& project, const TXMLNode& file)> edit) {
      // A missing submenu ends the binding here, so its action is not made available either.
      if (!menu) return;
      // The action only carries the submenu.
      MakeCommandAvailable(ActionList->FindAction(actionName, true), [](TAction*) {});
      // The submenu is filled anew on each opening, as the selection or the project's files may
      // have changed since the last one. Clear must come first, or the entries would pile up with
      // every opening.
      menu->OnPopup = [this, &tree, attachments, edit](TMenuItem* sender) {
        sender->Clear();
        SafeCall(this, [&] {
          TNavigationNode* project =
              GQuarnelServer ? TQuarnelNavigationTree::OwnerProjectNode(SelectedNode()) : nullptr;
          // Without a server or an owning project the submenu stays empty, since it has already
          // been cleared.
          if (!project) return;
          TImageList* images = ActionList->Images();
          for (const TProjectFileMenuItem& entry : attachments ? ProjectAttachmentMenuItems(tree, *project)
                                                               : ProjectDocumentMenuItems(tree, *project)) {
            TMenuItem* item = sender->AddNew({}, entry.Caption);
            // The tag is the only link from an item to its file: the click handler uses it to look
            // the file up again.
            item->SetTag(entry.Tag);
            item->SetEnabled(entry.Enabled);
            // A negative image index means that the entry has no icon.
            if (images && entry.ImageIndex >= 0) item->setIcon(images->Icon(entry.ImageIndex));
            item->OnClick = [this, attachments, edit](TMenuItem* clicked) {
              SafeCall(this, [&] {
                // Server and project are asked for again at the click instead of being captured
                // while the submenu is filled. The item thus holds no pointer to a node that could
                // have been replaced in the meantime, and a click without a project does nothing.
                TNavigationNode* owner =
                    GQuarnelServer ? TQuarnelNavigationTree::OwnerProjectNode(SelectedNode()) : nullptr;
                if (!owner) return;
                // The flag that chose the list must also choose the lookup, because the tags of
                // attachments and of documents are resolved by different routines.
                const TXMLNode file = attachments ? ProjectAttachmentOfItem(*owner, clicked->Tag())
                                                  : ProjectDocumentOfItem(*owner, clicked->Tag());
                if (file) edit(*owner, file);
              });
            };
          }
        });
      };
    };
    bindFileMenu(Menus.EditEventAttachmentMenu, "ActionEditEventAttachment", true,
                 [replacer](TNavigationNode& project, const TXMLNode& attachment) {
                   EditProjectAttachment(project, *GQuarnelServer, attachment.Xml(), replacer(project));
                 });
    bindFileMenu(Menus.EditEventDocumentMenu, "ActionEditEventDocument", false,
                 [this, &tree](TNavigationNode& project, const TXMLNode& document) {
                   EditProjectDocument(tree, project, document.Xml(), [this] { ShowSelectedNode(); });
                 });
    bindForum("ActionDownloadMultipleAttachments", [&tree](TNavigationNode& project, TAction*) {
      DownloadMultipleAttachments(
          tree, project, *GQuarnelServer,
          [](std::string& fileName) {
            TFileDialogRequest request;
            request.Save = true;
            request.Filter = TranslateGlobal(SShellZipFilter);
            request.DefaultExt = "zip";
            request.FileName = "MultipleAttachments";
            request.OverwritePrompt = true;
            // Returning false tells the download that the user cancelled; fileName is then left
            // untouched.
            if (!QuarnelPrompt().PromptForFileName(request)) return false;
            fileName = request.FileName;
            return true;
          },
          [](const std::string& fileName) {
            if (QuarnelPrompt().MessageDlg(TranslateGlobal(SPromptLaunchZipFile), TMsgDlgType::mtConfirmation,
                                           TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) == mrYes)
              ShellOpen(fileName);
          },
          [hourglass = std::make_shared<std::optional<THourglass>>()](bool on) {
            // The hourglass lasts from the call with true to the call with false. The optional
            // creates and destroys it on demand, and the shared pointer lets the lambda be copied,
            // as std::function requires, with all copies working on one hourglass. If the callback
            // is dropped while it is on, the hourglass ends with the last copy.
            if (on)
              hourglass->emplace();
            else
              hourglass->reset();
          });
    });
  }

  // The administration module's permission roles, when the program has put them in place. Saved
  // roles make every later permission check ask the service again. (The audit log's commands are
  // bound with the module commands below.)
  const TAdminCommandEntryPoints admin = GetAdminCommandEntryPoints();
  if (admin.EditPermissionRoles)
    MakeCommandAvailable(ActionList->FindAction("ActionPermissionsAndRoles", true), [admin](TAction*) {
      // A false result leaves the cached permissions as they are, so closing the editor without
      // saving costs no new requests.
      if (!admin.EditPermissionRoles()) return;
      // Permissions are held in two separate caches, and both have to be emptied, or one could go
      // on answering from the old roles. Either may be absent, and the second may have no cache
      // for the current subdomain, hence the tests.
      if (GQuarnelPermissions) GQuarnelPermissions->GetConnectionPermissions().Clear();
      if (GQVPermissionsCache)
        if (TQVConnectionPermissionsCache* cache = GQVPermissionsCache->GetSubdomainCache()) cache->ClearCache();
    });
  // The supplier module's workspace, browsed in the picker's window.
  if (HasCompanyPicker())
    MakeCommandAvailable(ActionList->FindAction("ActionCompaniesAndUsers", true), [](TAction*) {
      // The picker's call needs a text variable. Browsing has no use for what it may hold
      // afterwards.
      std::string text;
      CreateCompanyPicker()->SelectCompaniesOrUsers(cpmBrowse, text);
    });
  // The e-mail composer of the documents module, when the program has put it in place: to the
  // project's attendees, or (a page action) to the attendee whose id is the action's tag.
  if (HasEmailEntryPoints()) {
    MakeCommandAvailable(ActionList->FindAction("ActionSendEmail", true), [this](TAction*) {
      // The empty node stands where the command below passes a prepared e-mail, so no recipient is
      // set from here.
      if (TNavigationNode* project = TQuarnelNavigationTree::OwnerProjectNode(SelectedNode()))
        ShowSendEmailForm(project->Element(), TXMLNode(), 10);
    });
    MakeCommandAvailable(ActionList->FindAction("ActionEmailAttendeeWebBrowser", true), [this](TAction* action) {
      TNavigationNode* project = TQuarnelNavigationTree::OwnerProjectNode(SelectedNode());
      if (!project || !project->Element()) return;
      const TXMLNode context = project->Element();
      // Comes before the query because the XPath below uses the qn prefix, which must be known to
      // the document for the expression to work.
      EnsureQnSelection(context);
      const TXMLNode attendee = context.SelectSingleNode(
          "qn:attendees/qn:attendee[@eventattendeeid = \"" + std::to_string(action->Tag()) + "\"]");
      // Builds a small e-mail document with recipients inside the e-mail and one recipient inside
      // that. With a tag of 812 the recipient gets type "to" and eventattendeeid "812", and its
      // address is taken from the email attribute of the attendee found by the same number.
      const TXMLNode email = LoadXML("<qn:email xmlns:qn=\"quarnel-node-2.2\" emailtemplatetypeid=\"0\" />");
      EnsureQnSelection(email);
      const TXMLNode recipients =
          email.OwnerDocument().AppendNewElement(email, "qn:recipients", QuarnelNodeNamespaceURI);
      const TXMLNode recipient =
          email.OwnerDocument().AppendNewElement(recipients, "qn:recipient", QuarnelNodeNamespaceURI);
      recipient.SetAttribute("type", "to");
      recipient.SetAttribute("eventattendeeid", std::to_string(action->Tag()));
      SetAttribute(recipient, "address", GetAttribute(attendee, "email"));
      ShowSendEmailForm(context, email, 10);
    });
  }
  // The module, administration and developer commands.
  BindModuleCommands({ActionList, ActionListWebBrowser, &Menus, &tree, this, [this] { return SelectedNode(); },
                      [this](const std::string& name) { return LinkParameter(FLinkExecutor.get(), name); },
                      [this] { ClearProjectSchemaCache(); },
                      [&tree](TNavigationNode& node) { tree.RefreshNode(&node, true, false); },
                      [this] { ShowSelectedNode(); }, [this] { StopLiveEvent(); },
                      [this] {
                        // The selection is read when the view is to be started, and only a
                        // live-event node starts one.
                        if (TNavigationNode* node = SelectedNode(); node && node->Kind() == nkLiveEvent2)
                          StartLiveEventView(*node);
                      }});
}

void TFormTarvixBrowser::ActionShowConnectionsAndEventsExecute(TAction* sender) {
  // The new state follows from the action's check mark, not from the panel, so the mark must be
  // kept in step with the panel for the command to do what the user sees. The command states
  // record the panel's visibility for that.
  PanelTreeView->setVisible(PanelVisibleAfterToggle(sender->Checked()));
}

void TFormTarvixBrowser::ActionShowNavigationExecute(TAction* sender) {
  PanelNavigation->setVisible(PanelVisibleAfterToggle(sender->Checked()));
  // The content is refreshed only when the panel is shown. isHidden is used because it tells
  // whether the panel itself was hidden, whereas isVisible would also be false while a parent
  // window is not on screen.
  if (!PanelNavigation->isHidden()) UpdateNavigation();
}

void TFormTarvixBrowser::ActionShowEventSearchExecute(TAction* sender) {
  PanelEventSearch->setVisible(PanelVisibleAfterToggle(sender->Checked()));
  if (!PanelEventSearch->isHidden()) SetupEventSearchPanel();
}

void TFormTarvixBrowser::ActionPauseEventExecute(TAction* sender) {
  TNavigationNode* node = SelectedNode();
  if (!node || !node->Element()) return;
  // The action's current picture decides the direction: with the pause image it pauses, with any
  // other it resumes. Code that changes the image therefore also changes what the next click does.
  const bool pause = sender->ImageIndex() == PauseImageIndex;
  if (QuarnelPrompt().MessageDlg(TranslatedText(pause ? SPromptPauseEvent : SPromptResumeEvent),
                                 TMsgDlgType::mtInformation,
                                 TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
    return;
  TQuarnelServer& session = GlobalSession();
  if (node->Kind() == nkLiveEvent2) {
    // The routine is called without a test because BindWindowCommands binds this handler only when
    // PauseLiveEvent is set. Another caller would have to check it first.
    GetLiveEventCommandEntryPoints().PauseLiveEvent(LiveEventIdOfNode(session, node->Element()), pause);
    return;
  }
  // A polled project: the request names the project the poller follows.
  TNavigationNode* project = TQuarnelNavigationTree::OwnerProjectNode(node);
  int eventId = 0;
  // A project without a numeric internaleventid is left alone, so no request goes out with the
  // initial 0 as its id.
  if (!project || !TryStrToInt(project->Element().GetAttribute("internaleventid"), eventId)) return;
  std::string reply;
  session.SendUpdate(PauseEventRequest(pause, eventId), reply);
  session.ParseReply(reply);
}

void TFormTarvixBrowser::AskLiveEventPauseState() {
  const TDateTime now = Now();
  // A TDateTime counts days, so 1.0 / 86400 is one second. After a query at 10:00:00.0, a call at
  // 10:00:00.4 returns here and one at 10:00:01.2 asks again. The callers can thus come as often
  // as they like.
  if (now - FLastPauseQuery < 1.0 / 86400) return;
  FLastPauseQuery = now;
  // Timers, idle passes and update handlers come here: they may not wait on the page.
  FLivePageReads.Ask(CentralBrowser());
}

void TFormTarvixBrowser::ActionShowPulseViewExecute(TAction* sender) {
  PanelPulseView->setVisible(PanelVisibleAfterToggle(sender->Checked()));
  // The toggle can go either way, so the new state decides: a hidden panel has its page emptied, a
  // shown one is filled from the selected node. With no selection, the shown panel keeps what it
  // has.
  if (PanelPulseView->isHidden()) {
    ActionHidePulseViewExecute();
  } else if (TNavigationNode* node = SelectedNode(); node && node->Element() && FramePulseView) {
    FramePulseView->Update(node->Element());
  }
}

void TFormTarvixBrowser::ActionHidePulseViewExecute() {
  // Going to a blank page unloads the one on display, so it does not keep running out of sight.
  // The frame and its browser may both be missing, so each is tested.
  if (FramePulseView && FramePulseView->WebBrowser) FramePulseView->WebBrowser->Navigate("about:blank");
}

void TFormTarvixBrowser::ActionExitExecute() { Close(); }

void TFormTarvixBrowser::ActionAboutExecute() { CreateForm<TFormAbout>(this)->Execute(); }

void TFormTarvixBrowser::ActionUserSettingsExecute() { ChangeLocalPassword(); }

void TFormTarvixBrowser::ActionLogOnExecute() {
  // The view is built again only after a successful logon; a cancelled one leaves everything as it
  // was.
  if (ShowLocalLogin()) InitializeView();
}

void TFormTarvixBrowser::ExecuteAction(const std::string& name) {
  if (TAction* action = ActionList->FindAction(name, false)) action->Execute();
}

// ---- Command states ---------------------------------------------------------------------------

bool TFormTarvixBrowser::ProjectSchemaHasVisibleFields() const {
  // Only a sponsor inside a project may edit its fields; nobody else needs the schema fetched.
  const TNavigationNode* project = nullptr;
  // Walks from the selected node up through its parents and stops at the nearest project, which
  // may be the selected node itself. A node deep inside a project is found this way as well.
  for (const TNavigationNode* node = SelectedNode(); node && !project; node = node->Parent())
    if (node->Kind() == nkEvent || node->Kind() == nkRfi) project = node;
  // These cheap tests come before the cache, which may have to fetch the schema.
  // GPermissionUserType must already match the selection, which is why UpdateCommandStates sets it
  // before it builds the context.
  if (!project || GPermissionUserType != putSponsor) return false;
  try {
    const TQVDataObject* schema = FProjectSchemaCache.GetProjectSchema();
    return schema && SchemaHasVisibleFields(*schema);
  } catch (const std::exception&) {
    // The command stays disabled; the cache asks again next time.
    return false;
  }
}

// Collects in one object what the enabling rules need to know, so that they need not reach into
// the window. Passing false skips the schema question and any fetch it could cause, and the field
// then stays false.
TCommandContext TFormTarvixBrowser::CommandContext(bool withProjectSchema) const {
  TCommandContext context;
  TNavigationNode* selected = SelectedNode();
  context.Path = CommandPathOf(selected);
  if (GQuarnelServer) {
    context.UserId = GQuarnelServer->UserId();
    context.AccessFlags = static_cast<int>(GQuarnelServer->AccessFlags().to_ulong());
  }
  context.TreeFrameExists = FrameQuarnelTreeView != nullptr;
  // The method copes with a missing tree frame: the busy and dashboard fields then keep their
  // defaults.
  if (FrameQuarnelTreeView) {
    context.TreeBusy = FrameQuarnelTreeView->IsBusy();
    context.SelectedShowsDashboard = selected && FrameQuarnelTreeView->Tree().ShowsDashboard(selected);
  }
  context.ProjectSchemaHasVisibleFields = withProjectSchema && ProjectSchemaHasVisibleFields();
  context.TreePanelVisible = !PanelTreeView->isHidden();
  context.NavigationPanelVisible = !PanelNavigation->isHidden();
  context.EventSearchPanelVisible = !PanelEventSearch->isHidden();
  context.PulseViewPanelVisible = !PanelPulseView->isHidden();
  context.ItemBidPanelVisible = !PanelItemBidView->isHidden();
  context.BrowserCanCopy = CanRunBrowserCommand(*WebBrowser, TBrowserCommand::bcCopy);
  context.BrowserCanPrint = CanRunBrowserCommand(*WebBrowser, TBrowserCommand::bcPrint);
  context.BrowserCanPrintPreview = CanRunBrowserCommand(*WebBrowser, TBrowserCommand::bcPrintPreview);
  context.Closing = FClosing;
  context.LivePagePauseState = FLivePagePauseState;
  // Without a live-event view the context keeps the default poller information.
  if (FLiveEventView) context.LiveEvent = FLiveEventView->PollerInfo();
  UseGlobalPermissions(context);
  return context;
}

void TFormTarvixBrowser::UpdateCommandStates() {
  // The permission tests of the rules read the selection globals: set them first.
  const std::vector<TCommandNode> path = CommandPathOf(SelectedNode());
  // The user type, permission type, administrator view and subdomain flag are derived from one
  // path and set together, so the rules never see a mix of an old and a new selection.
  const TSelectionView view = ComputeSelectionView(path);
  GUserType = view.UserType;
  GPermissionUserType = view.PermissionUserType;
  GAdministratorView = view.AdministratorView;
  GWithinListedSubdomain = view.WithinListedSubdomain;
  // The question does not wait for the page, so the states computed next use the pause state
  // already held in FLivePagePauseState. A newer answer can only count in a later pass.
  if (!path.empty() && path.front().Kind == nkLiveEvent2) AskLiveEventPauseState();
  FCommandStates = ComputeCommandStates(CommandContext(true));
  // The states are applied to both action lists and the menus first; what that step reports back,
  // such as a panel to hide, is carried out afterwards.
  ApplyFollowUps(ApplyCommandStates(*ActionList, FCommandStates, &Menus, ActionListWebBrowser));
  ActionList->UpdateActions();
}

void TFormTarvixBrowser::ApplyFollowUps(const TAppliedCommandStates& applied) {
  // The heartbeat's poller belongs to the live-event view, which tells itself what it shows.
  if (applied.HideItemBidPanel) PanelItemBidView->hide();
}

// ---- Views of the selection -------------------------------------------------------------------

void TFormTarvixBrowser::ShowSelectedNode() {
  // The display may not exist yet, and the call then does nothing, so callers need no test of
  // their own.
  if (FNodeDisplay) FNodeDisplay->ShowSelectedNode();
}

void TFormTarvixBrowser::UpdateNavigation() {
  // Uses the permission type last set by UpdateCommandStates, so after a change of selection that
  // method has to run first for the panel to suit the new node.
  if (FrameNavigation) FrameNavigation->Refresh(SelectedNodeXml(), GPermissionUserType);
}

void TFormTarvixBrowser::SetupEventSearchPanel() {
  // The leading :: selects the free function; without it the name would resolve to this method.
  // The server is passed as a plain pointer that may be null, so the panel can be set up without a
  // connection.
  if (FrameEventSearch) ::SetupEventSearchPanel(*FrameEventSearch, SelectedNode(), GQuarnelServer.get());
}

// Only forwards to the free function of the same name, again reached through ::, and adds the
// window's tree.
void TFormTarvixBrowser::SelectProjectById(const std::string& internalEventId, bool expand) {
  ::SelectProjectById(NavigationTree(), internalEventId, expand);
}

// ---- Hosts ------------------------------------------------------------------------------------

TQuarnelNavigationTree& TFormTarvixBrowser::NavigationTree() { return FrameQuarnelTreeView->Tree(); }

// Returns a reference, so the browser must have been created before anyone asks for it.
IWebBrowser& TFormTarvixBrowser::CentralBrowser() { return *WebBrowser; }

std::string TFormTarvixBrowser::GetFusionChartsInfoXml() { return FFusionChartsInfo.Get().GetXML(); }

bool TFormTarvixBrowser::PulseViewVisible() { return FramePulseView && !PanelPulseView->isHidden(); }

void TFormTarvixBrowser::RefreshPulseView(const TXMLNode& nodeXml) {
  // Updates the frame whether or not its panel is shown; PulseViewVisible answers that question
  // separately.
  if (FramePulseView) FramePulseView->Update(nodeXml);
}

void TFormTarvixBrowser::StopLiveEvent() {
  // The window's own view is stopped before the hook runs, so the hook finds it already stopped.
  if (FLiveEventView) FLiveEventView->Stop();
  Call(Hooks.StopLiveEvent);
}

void TFormTarvixBrowser::SubmitProfile(TNavigationNode* node) { NavigationTree().SubmitProfile(node); }

bool TFormTarvixBrowser::SelectedIsTreeRoot() {
  TNavigationNode* selected = SelectedNode();
  // The test for a selection matters in an empty tree: with no selected node and no root, two null
  // pointers would compare equal and count as the root being selected.
  return selected && selected == FrameQuarnelTreeView->Root();
}

// Passed on unchanged, so GVersion itself must hold the four dotted numbers that the host
// interface promises.
std::string TFormTarvixBrowser::ProgramFileVersion() { return GVersion; }
