/*
 * Puts handlers on the main window's actions and menu items. BindModuleCommands reads the module
 * entry points once and hands them to one binder per area, and a binder skips a command whose
 * entry point is empty. Each handler keeps its own copy of the host and of the entry points it
 * uses, because it runs long after binding has returned. The selection is looked up when the
 * command runs, not when it is bound, and commands on a project climb from the selected node to
 * its owning project first.
 */
#include "client/shell/ui/UnitTarvixBrowserModuleCommands.h"

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/shell/UnitAdminCommandEntryPoints.h"
#include "client/shell/UnitModuleCommands.h"
#include "client/shell/UnitProjectCommandEntryPoints.h"
#include "client/shell/UnitQuarnelNavigation.h"
#include "client/shell/ui/UnitTarvixBrowserActions.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

const char* const SPromptResetPassword =
    "_CTextPromptResetPassword|Are you sure you want to reset your password?";

// Gives null when there is no list, so a host without one of its two action lists can still go
// through all the binders.
TAction* Find(TActionList* list, const char* name) { return list ? list->FindAction(name, true) : nullptr; }

// The host's callbacks are optional. A missing SelectedNode gives the same null as an empty
// selection, so callers need one check for both.
TNavigationNode* Selected(const TModuleCommandHost& host) { return host.SelectedNode ? host.SelectedNode() : nullptr; }

TNavigationNode* SelectedProject(const TModuleCommandHost& host) {
  return TQuarnelNavigationTree::OwnerProjectNode(Selected(host));
}

void BindAdministration(const TModuleCommandHost& host, const TModuleCommandEntryPoints& modules) {
  if (modules.SubdomainOptions)
    MakeCommandAvailable(Find(host.ActionList, "ActionSubdomainOptions"), [host, modules](TAction*) {
      // The module gets a callback to run when it sees fit, so the callback carries its own copy
      // of the host and does not depend on this handler still running.
      modules.SubdomainOptions([host] {
        if (host.ClearProjectSchemaCache) host.ClearProjectSchemaCache();
      });
    });
  const TAdminCommandEntryPoints admin = GetAdminCommandEntryPoints();
  if (admin.ReportManager)
    MakeCommandAvailable(Find(host.ActionList, "ActionReportManager"), [admin](TAction*) { admin.ReportManager(); });
  if (modules.ShowAuditLog) {
    // One handler serves two actions in two lists. The null element asks for a log that is not
    // tied to a node, whatever is selected, unlike ActionViewAuditLog below.
    const auto search = [host, modules](TAction*) { modules.ShowAuditLog(AuditLogRequestOf(nullptr), host.Owner); };
    MakeCommandAvailable(Find(host.ActionList, "ActionAuditLogSearch"), search);
    MakeCommandAvailable(Find(host.WebBrowserActionList, "ActionWebBrowserAuditLogSearch"), search);
    MakeCommandAvailable(Find(host.ActionList, "ActionViewAuditLog"), [host, modules](TAction*) {
      TNavigationNode* node = Selected(host);
      const TXMLNode element = node ? node->Element() : TXMLNode();
      // A node without data is treated like no node: the request is made from null rather than
      // from a pointer to an empty element.
      modules.ShowAuditLog(AuditLogRequestOf(element ? &element : nullptr), host.Owner);
    });
  }
}

void BindAwards(const TModuleCommandHost& host, const TModuleCommandEntryPoints& modules) {
  if (modules.AwardManagement)
    MakeCommandAvailable(Find(host.ActionList, "ActionAwardManagement"), [host, modules](TAction*) {
      TNavigationNode* project = SelectedProject(host);
      if (!project) return;
      // The project is loaded again only when the award window returns true, which spares a call
      // to the service otherwise.
      if (modules.AwardManagement(project->Element()) && host.ReloadNode) host.ReloadNode(*project);
    });
  if (modules.OpenAwardDocument)
    MakeCommandAvailable(Find(host.WebBrowserActionList, "ActionGetEventAwardDocument"), [host, modules](TAction*) {
      // Capturing the host by reference is enough here, because this helper is used only while the
      // handler runs and the handler holds its own copy. A missing LinkParameter gives an empty
      // string for every name.
      const auto parameter = [&host](const char* name) {
        return host.LinkParameter ? host.LinkParameter(name) : std::string();
      };
      TNavigationNode* node = Selected(host);
      // The page's identifier goes no further than a whole number.
      const std::optional<int> id = PageIdentifier(parameter("eventawarddocumentid"));
      // A missing selection and an identifier that is no whole number end in the same message, so
      // the module is never called with half of what it needs.
      if (!node || !id) throw EQuarnelError(TranslateGlobal(SErrorAwardAttachmentNotFound));
      // Only the exact text "1" asks for view-only; an absent parameter or "true" gives false.
      modules.OpenAwardDocument(node->Element(), *id, parameter("viewonly") == "1");
    });
}

void BindWorkflow(const TModuleCommandHost& host, const TModuleCommandEntryPoints& modules) {
  if (modules.WorkflowManagement)
    MakeCommandAvailable(Find(host.ActionList, "ActionWorkflowManagement"), [host, modules](TAction*) {
      if (TNavigationNode* project = SelectedProject(host)) modules.WorkflowManagement(project->Element());
    });
  if (modules.EventTriggers)
    MakeCommandAvailable(Find(host.ActionList, "ActionEventTriggers"), [host, modules](TAction*) {
      if (TNavigationNode* project = SelectedProject(host)) modules.EventTriggers(project->Element());
    });
  // A project page's link, with the activity in the tag; the page is shown again with the answer.
  if (modules.EditActivityResponse)
    MakeCommandAvailable(Find(host.ActionList, "ActionEditActivityResponse"), [host, modules](TAction* action) {
      TNavigationNode* project = SelectedProject(host);
      if (!project || !project->Element()) return;
      // The action's tag carries the activity's number, so tag 42 is passed as the text "42". The
      // page is shown again only when the module returns true.
      if (modules.EditActivityResponse(project->Element(), IntToStr(action->Tag())) && host.ShowSelectedNode)
        host.ShowSelectedNode();
    });
}

// "Optimization...": refused while the project is sealed; the live event pauses while the window is open.
void BindOptimization(const TModuleCommandHost& host, const TModuleCommandEntryPoints& modules) {
  if (!modules.DecisionAnalysis) return;
  MakeCommandAvailable(Find(host.ActionList, "ActionDecisionAnalysis"), [host, modules](TAction*) {
    TNavigationNode* project = SelectedProject(host);
    if (!project || !project->Element()) return;
    const TXMLNode element = project->Element();
    // An empty unsealing time is what marks the project as sealed. The test comes before the live
    // event is paused, so a refusal leaves polling untouched.
    if (element.GetAttribute("unsealeddatetime").empty())
      throw EQuarnelError(TranslateGlobal(SErrorCannotAccessOptimizationWhileSealed));
    // Attributes only: the window loads the model itself.
    const TXMLNode copy = LoadXML("<" + element.NodeName() + " xmlns:qn=\"quarnel-node-2.2\"/>");
    // Changes the window makes to this element do not reach the navigation tree's own node, since
    // it is a separate document with copied attributes.
    CopyAttributes(element, copy);
    bool inside = false;
    // Walks from the selected node up to the root and stays true once a subdomain is met. The
    // selected node itself counts, so selecting the subdomain node also gives true.
    for (TNavigationNode* node = Selected(host); node; node = node->Parent()) inside = inside || node->Kind() == nkSubdomain;
    // From here each way out has to resume the live event. The catch block does it for an
    // exception and then passes the same exception on; the last line does it for a normal return.
    if (host.PauseLiveEvent) host.PauseLiveEvent();
    try {
      modules.DecisionAnalysis(copy, inside);
    } catch (...) {
      if (host.ResumeLiveEvent) host.ResumeLiveEvent();
      throw;
    }
    if (host.ResumeLiveEvent) host.ResumeLiveEvent();
  });
}

// Needs no module entry point, so this command is made available even when no module is present.
void BindResetPassword(const TModuleCommandHost& host) {
  MakeCommandAvailable(Find(host.ActionList, "ActionResetPassword"), [host](TAction* action) {
    // The question comes before the node is looked up. Any answer but Yes, including closing the
    // dialog, leaves the password alone.
    if (QuarnelPrompt().MessageDlg(TranslateGlobal(SPromptResetPassword), TMsgDlgType::mtConfirmation,
                                   TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) != mrYes)
      return;
    if (!host.Tree) return;
    // A tag past the tree names nothing.
    TNavigationNode* node = ResetPasswordNode(*host.Tree, Selected(host), action->Tag());
    if (node && node->Element()) ResetPassword(node->Element());
  });
}

void BindDeveloperItems(const TModuleCommandHost& host) {
  if (!host.Menus) return;
  const auto item = [&host](const char* name) { return host.Menus->FindItem(name); };
  if (TMenuItem* show = item("MainMenuItemShowNodeXML"))
    show->OnClick = [host](TMenuItem*) {
      TNavigationNode* node = Selected(host);
      if (!node) return;
      QuarnelPrompt().ShowMessage(WriteNodeXmlFile(node->Element()));
    };
  if (TMenuItem* send = item("MainMenuItemSendFile"))
    send->OnClick = [](TMenuItem*) {
      TFileDialogRequest request;
      request.FileMustExist = true;
      request.Filter = "XML Files (*.xml)|*.xml|All Files (*.*)|*.*";
      if (!QuarnelPrompt().PromptForFileName(request)) return;
      QuarnelPrompt().ShowMessage(SendFileAsUpdate(GlobalSession(), request.FileName));
    };
  if (TMenuItem* dunit = item("MenuItemDunit")) {
    // The click handler is emptied as well as the item disabled, so the item does nothing even if
    // something enables it later.
    dunit->OnClick = {};
    dunit->SetEnabled(false);
    dunit->setToolTip(QString::fromUtf8(SHintUnitTestsRunOutside));
    dunit->setStatusTip(QString::fromUtf8(SHintUnitTestsRunOutside));
  }
  const TProjectCommandEntryPoints projects = GetProjectCommandEntryPoints();
  // The references captured here serve only during binding. The click handler set below copies the
  // host, the command and the flag, since it outlives this function.
  const auto bindProject = [&host, &item](const char* name, const TProjectNodeCommand& command, bool required) {
    TMenuItem* menuItem = item(name);
    if (!menuItem || !command) return;
    menuItem->OnClick = [host, command, required](TMenuItem*) {
      TNavigationNode* project = SelectedProject(host);
      if (!project || !host.Tree) {
        // The required flag decides what a missing project means: the object test reports it to
        // the user, while the import and the Excel bid test return without a word.
        if (required) throw EQuarnelError(SErrorNoEventSelected);
        return;
      }
      command(*host.Tree, *project);
    };
  };
  bindProject("MenuItemObjectTest", projects.DataObjectTest, true);
  // The import reloads the project node; its page is shown again with what was imported.
  TProjectNodeCommand importItemsAndBids;
  // The wrapper is built only when the import exists. Otherwise importItemsAndBids stays empty and
  // bindProject leaves the menu item unbound.
  if (projects.ImportItemsAndBids)
    importItemsAndBids = [host, run = projects.ImportItemsAndBids](TQuarnelNavigationTree& tree, TNavigationNode& project) {
      run(tree, project);
      if (host.ShowSelectedNode) host.ShowSelectedNode();
    };
  bindProject("MenuItemImportItemsAndBids", importItemsAndBids, false);
  bindProject("MenuItemTestExcelBids", projects.TestExcelBids, false);
}

}  // namespace

void BindModuleCommands(const TModuleCommandHost& host) {
  // The entry points are copied at this moment. A module that registers later is not picked up
  // unless this function is called again, so modules have to be in place first.
  const TModuleCommandEntryPoints modules = GetModuleCommandEntryPoints();
  BindAdministration(host, modules);
  BindAwards(host, modules);
  BindWorkflow(host, modules);
  BindOptimization(host, modules);
  BindResetPassword(host);
  BindDeveloperItems(host);
}
