#include "client/projects/ui/UnitProjectEntryPoints.h"

#include <QPointer>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/projects/UnitEventSetupDocument.h"
#include "client/projects/UnitAttendeeServices.h"
#include "client/projects/UnitEventBids.h"
#include "client/projects/UnitProjectCommands.h"
#include "client/projects/ui/UnitEventSetupFlows.h"
#include "client/projects/ui/UnitFormAttendeeProperties.h"
#include "client/projects/ui/UnitFormCloneEvent.h"
#include "client/projects/ui/UnitFormEventMessages.h"
#include "client/projects/ui/UnitFormBidConfirmation.h"
#include "client/projects/ui/UnitFormBidProperties.h"
#include "client/projects/ui/UnitFormEventBids.h"
#include "client/projects/ui/UnitFormExcelBidImport.h"
#include "client/projects/ui/UnitProjectModuleCommands.h"
#include "client/projects/ui/UnitFormImportItemsAndBids.h"
#include "client/shell/UnitProjectCommandEntryPoints.h"
#include "client/shell/UnitQuarnelNavigation.h"
#include "client/shell/UnitQuarnelWindowRoutines.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

const char* const SStatusProjectCreated = "_CStatusProjectCreated|Project \"%s\" created.";

void ProjectMessages(TQuarnelNavigationTree&, TNavigationNode& project) {
  auto form = CreateForm<TFormEventMessages>();
  EditProjectMessages(GlobalSession(), project.Element().GetAttribute("internaleventid"), *form,
                      [](const std::exception& error) {
                        MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
                      });
}

void CloneEvent(TQuarnelNavigationTree& tree, TNavigationNode& project) {
  auto form = CreateForm<TFormCloneEvent>();
  const TXMLNode clone = CloneProject(GlobalSession(), project.Element(), *form);
  form.reset();
  if (clone) AddClonedProjectToTree(tree, project, clone);
}

void NewEvent(TQuarnelNavigationTree& tree) {
  CreateProjectInWizard([&tree](const TXMLNode& project) {
    // The new project shows in the current-projects folder of the selection's subdomain or
    // connection, which sits in its Projects folder where there is one.
    TNavigationNode* owner = TQuarnelNavigationTree::FindAncestorOfKind(tree.Selected(), nkSubdomain);
    if (!owner) owner = TQuarnelNavigationTree::ConnectionOrSubdomainNode(tree.Selected());
    const auto childOfKind = [](TNavigationNode* node, int kind) -> TNavigationNode* {
      for (int i = 0; node && i < node->Count(); ++i)
        if (node->Child(i)->Kind() == kind) return node->Child(i);
      return nullptr;
    };
    if (TNavigationNode* projects = childOfKind(owner, nkProjects)) owner = projects;
    if (TNavigationNode* current = childOfKind(owner, nkCurrentEvents)) {
      tree.Select(current);
      tree.RefreshNode(current, true, true);
    }
    SelectProjectById(tree, project.GetAttribute("internaleventid"), true);
    tree.Notify(Format(Translate(EventSetupTextNamespace, SStatusProjectCreated), {project.GetAttribute("name")}));
  });
}

void EditEvent(TQuarnelNavigationTree& tree, TNavigationNode& project, int mode) {
  if (tree.IsBusy()) return;
  EditProjectInWizard(project.Element(), static_cast<unsigned char>(mode),
                      [&tree, &project](const std::string& xml) { tree.UpdateNode(&project, xml, false); });
}

void EventBids(TQuarnelNavigationTree& tree, TNavigationNode& project) {
  const TXMLNode event = RequestEventForBids(GlobalSession(), project.Element());
  auto form = CreateForm<TFormEventBids>();
  if (form->Execute(event.Xml())) PostEventBidChanges(GlobalSession(), form->GetChangesXML());
  form.reset();
  // Unsealing and resealing are sent at once, even from a window closed with Cancel: the
  // project's commands (optimisation, exports) go by the project as the service now has it.
  tree.RefreshNode(&project, true, false);
}

// A bidder's workbook, picked for a bidder in the import dialog, confirmed and sent as the bidder's
// spreadsheet bid (the file goes up first); the accepted bid is shown in the same dialog.
void SubmitSpreadsheetBid(TNavigationNode& node, std::string& lastBidFile) {
  TQuarnelServer& session = GlobalSession();
  const TXMLNode event = node.Element();
  const TXMLNode cells = RequestExcelBidCells(session, event.GetAttribute("internaleventid"));
  auto import = CreateForm<TFormExcelBidImport>();
  import->SetFileName(lastBidFile);
  if (!import->Execute(event, cells)) return;
  lastBidFile = import->FileName();
  std::string requestXml;
  import->BuildUploadRequest(requestXml);
  const TXMLNode request = LoadXML(requestXml);
  auto confirmation = CreateForm<TFormBidConfirmation>();
  if (!confirmation->Confirm(request, event)) return;
  std::string reply;
  UploadAttachment(session, request, reply);
  confirmation->ShowBid(session.ParseReply(reply), event);
}

// The run's one proxy-bid window, owned by the main window; hidden while its bid is confirmed
// and sent, then shown again for the next one.
void ProxyBidProperties(TNavigationNode& node) {
  static QPointer<TFormBidProperties> window;
  if (!window) {
    QWidget* owner = nullptr;
    for (TForm* form : TForm::Forms())
      if (form->Name() == "FormTarvixBrowser") owner = form;
    window = new TFormBidProperties(owner);
    window->AfterConstruction();
    window->OnSubmitBid = [](TFormBidProperties* sender, const std::string& bidXml) {
      sender->hide();
      struct TShowAgain {
        TFormBidProperties* Window;
        ~TShowAgain() { Window->Show(); }
      } again{sender};
      auto confirmation = CreateForm<TFormBidConfirmation>();
      SubmitProxyBid(GlobalSession(), LoadXML(sender->GetEventXML()), bidXml, *confirmation);
    };
  }
  window->ShowProxyBid(node.Element().Xml(), {}, bpmProxyBid);
}

// The attendee dialog on the project's data as the service has it now; the project node is
// reloaded after the update.
void EditSelectedAttendee(TQuarnelNavigationTree& tree, TNavigationNode& project, TNavigationNode& attendee) {
  const std::string attendeeId = attendee.Element().GetAttribute("eventattendeeid");
  TXMLNode data;
  tree.LoadNodeData(&project, true, data, false);
  if (!data) return;
  const bool sent = EditProjectAttendee(
      GlobalSession(), data, attendeeId,
      [](const std::string& attendeeXml, const std::string& projectXml, TAttendeeDialogResult& result) {
        auto form = CreateForm<TFormAttendeeProperties>();
        if (!form->Execute(attendeeXml, projectXml)) return false;
        result.AttendeeXml = form->GetAttendeeXML();
        result.ProjectXml = form->GetProjectXML();
        return true;
      });
  if (sent) tree.RefreshNode(&project, true, true);
}

// The hidden developer item: the project's lots and bids from a file, then the node reloaded.
void ImportItemsAndBids(TQuarnelNavigationTree& tree, TNavigationNode& project) {
  auto form = CreateForm<TFormImportItemsAndBids>();
  const bool imported =
      ImportItemsAndBidsIntoProject(GlobalSession(), project.Element().GetAttribute("internaleventid"), *form);
  form.reset();
  if (imported) tree.RefreshNode(&project, true, false);
}

}  // namespace

void InstallProjectCommandEntryPoints() {
  TProjectCommandEntryPoints points;
  points.EventMessages = ProjectMessages;
  points.CloneEvent = CloneEvent;
  points.NewEvent = NewEvent;
  points.EditEvent = EditEvent;
  points.EventBids = EventBids;
  points.SubmitSpreadsheetBid = SubmitSpreadsheetBid;
  points.ProxyBidProperties = ProxyBidProperties;
  points.TestExcelBids = TestExcelBidsCommand;
  points.DataObjectTest = DataObjectTestCommand;
  points.EditSelectedAttendee = EditSelectedAttendee;
  points.ImportItemsAndBids = ImportItemsAndBids;
  SetProjectCommandEntryPoints(std::move(points));
}
