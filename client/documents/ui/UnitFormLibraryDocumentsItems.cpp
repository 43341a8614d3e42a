// The document library window: what opens for an item of each kind (its template editor, the
// report designer or the library document wizard), the page's revision actions and the
// templates containing a document.

#include <cerrno>
#include <exception>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/documents/UnitLibraryDocumentWizardRules.h"
#include "client/documents/ui/UnitFormDocumentEditor.h"
#include "client/documents/ui/UnitFormLibraryDocumentTemplates.h"
#include "client/documents/ui/UnitFormLibraryDocumentWizard.h"
#include "client/documents/ui/UnitFormLibraryDocuments.h"
#include "client/documents/UnitLibraryDocumentRevisions.h"
#include "client/documents/ui/UnitFormSendEmail.h"
#include "client/shell/UnitTabularyHandler.h"
#include "client/shell/ui/UnitQuarnelControlHelpers.h"
#include "client/shell/ui/UnitQuarnelShellUtilitiesUI.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/os/Folders.h"
#include "platform/os/OsError.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/ui/UnitTreeView.h"

namespace {

constexpr int EmailTemplateMode = 2;
constexpr int EmailTemplateType = 10;
constexpr int DocumentTemplateMode = 1;

// A function-local static is built on first use, so a setter may run before any window exists. The
// set is shared by the whole program, and OpenReportDesigner reads its ReportDesigner member
// directly.
TLibraryItemEditors& Editors() {
  static TLibraryItemEditors editors;
  return editors;
}

// The three ranges include both ends and do not overlap: 21 is a document template, 22 a survey
// template, 29 an e-mail template. OpenItem relies on this, as its first matching branch decides
// what opens.
bool IsDocumentTemplateKind(int kind) { return kind >= 15 && kind <= 21; }
bool IsSurveyTemplateKind(int kind) { return kind >= 22 && kind <= 28; }
bool IsEmailTemplateKind(int kind) { return kind >= 29 && kind <= 35; }
bool IsReportTemplateKind(int kind) {
  return kind == 43 || kind == 50 || kind == 57 || kind == 64 || kind == LibraryKind::SpreadsheetTemplate ||
         kind == LibraryKind::ReportTemplate;
}


// Collects the revisions of every revision list directly under the element, in document order and
// whatever their state; callers filter on isdeleted or iscurrent themselves.
std::vector<TXMLNode> RevisionsOf(const TXMLNode& element) {
  std::vector<TXMLNode> revisions;
  for (const TXMLNode& list : LibraryChildElements(element, "qn:librarydocumentrevisions"))
    for (const TXMLNode& revision : LibraryChildElements(list, "qn:librarydocumentrevision"))
      revisions.push_back(revision);
  return revisions;
}

// A slot separate from Editors().SurveyTemplate, so resetting the item editors with an empty set
// leaves the editor registered here in place.
TSurveyTemplateEditor& ProgramSurveyTemplateEditor() {
  static TSurveyTemplateEditor editor;
  return editor;
}

// Tries the override first, then the registered editor, and raises when neither is set, so the
// command never ends silently without an editor.
void OpenSurveyTemplate(const std::string& requestXml, bool isNew) {
  if (const auto& editor = Editors().SurveyTemplate) return editor(requestXml, isNew);
  if (const auto& editor = ProgramSurveyTemplateEditor()) return editor(requestXml, isNew);
  throw EQuarnelError(SErrorSurveyEditorMissing);
}

// templateId is -1 when the item has no usable current revision, and it is passed on unchanged.
void OpenDocumentTemplate(int templateId) {
  if (const auto& editor = Editors().DocumentTemplate) return editor(templateId);
  auto editor = CreateForm<TFormDocumentEditor>();
  editor->Execute(DocumentTemplateMode, TXMLNode(), std::string(), templateId);
}

void OpenEmailTemplate(int templateId) {
  if (const auto& editor = Editors().EmailTemplate) return editor(templateId);
  auto composer = CreateForm<TFormSendEmail>();
  composer->Execute(EmailTemplateMode, TXMLNode(), EmailTemplateType, TXMLNode(), templateId, std::string(),
                    std::string());
}

}  // namespace

// Replaces the whole set at once: a member left empty in the new set goes back to its default even
// if an earlier call had filled it.
void SetLibraryItemEditors(TLibraryItemEditors editors) { Editors() = std::move(editors); }

void SetSurveyTemplateEditor(TSurveyTemplateEditor editor) {
  ProgramSurveyTemplateEditor() = std::move(editor);
}

const TSurveyTemplateEditor& SurveyTemplateEditor() {
  return ProgramSurveyTemplateEditor();
}

// The first revision that is both current and not deleted decides, and the search stops there even
// when its applicationid is not a number. Both flags are compared as text, so a revision lacking
// isdeleted does not count. For example, applicationid "57" gives 57 and "abc" gives -1.
int LibraryTemplateId(const TXMLNode& element) {
  for (const TXMLNode& revision : RevisionsOf(element))
    if (revision.GetAttribute("isdeleted") == "0" && revision.GetAttribute("iscurrent") == "1") {
      int id = -1;
      return TryStrToInt(revision.GetAttribute("applicationid"), id) ? id : -1;
    }
  return -1;
}

// Needs ActionList and the other actions to exist already, since it assigns their handlers.
void TFormLibraryDocuments::BuildItemActions() {
  // WebBrowserDownloadComplete finds actions by these names, so renaming one breaks pages that ask
  // for it by the old name.
  ActionDownloadRevision = ActionList->AddAction("ActionDownloadRevision", "Download Revision");
  ActionViewRevision = ActionList->AddAction("ActionViewRevision", "View Revision");
  // Wraps a member function as an action handler. The closure holds the window's pointer, so the
  // actions must not fire after the window is gone.
  const auto run = [this](void (TFormLibraryDocuments::*handler)()) {
    return [this, handler](TAction*) { (this->*handler)(); };
  };
  ActionNewDocument->OnExecute = run(&TFormLibraryDocuments::ActionNewDocumentExecute);
  ActionEditProperties->OnExecute = run(&TFormLibraryDocuments::ActionEditPropertiesExecute);
  ActionRevisions->OnExecute = run(&TFormLibraryDocuments::ActionRevisionsExecute);
  ActionPermissions->OnExecute = run(&TFormLibraryDocuments::ActionPermissionsExecute);
  ActionViewTemplates->OnExecute = run(&TFormLibraryDocuments::ActionViewTemplatesExecute);
  ActionOpenEditor->OnExecute = run(&TFormLibraryDocuments::TreeViewDblClick);
  ActionDownloadRevision->OnExecute = run(&TFormLibraryDocuments::ActionDownloadRevisionExecute);
  ActionViewRevision->OnExecute = run(&TFormLibraryDocuments::ActionViewRevisionExecute);
}

TTabularyHandler& TFormLibraryDocuments::GetReportsHandler() {
  if (!FReportsHandler) FReportsHandler = std::make_unique<TTabularyHandler>();
  return *FReportsHandler;
}

// With the list focused, the list's item is also selected in the tree, because later steps such as
// ShowSelected work on the tree's selection. Null comes back when the focused list has no
// selection, even if the tree has one.
TTreeNode* TFormLibraryDocuments::ItemOfCommand() {
  TTreeNode* node = TreeView->Selected();
  if (FListFocused) {
    node = TreeNodeOfListItem(ListView->Selected());
    if (node) SelectNode(node);
  }
  return node;
}

void TFormLibraryDocuments::ActionNewDocumentExecute() {
  TTreeNode* container = ContainerOf(TreeView->Selected());
  if (container) OpenItem(nullptr, container, WizardPagesBoth, false);
}

void TFormLibraryDocuments::ActionEditPropertiesExecute() {
  TTreeNode* item = ItemOfCommand();
  if (!item) return;
  const int kind = GetNodeKind(item);
  // In mode 0 these two kinds have no properties to edit; the other report template kinds carry
  // on.
  if (FMode == 0 && (kind == LibraryKind::SpreadsheetTemplate || kind == LibraryKind::ReportTemplate)) return;
  const bool underSearch = item->Parent() && GetNodeKind(item->Parent()) == LibraryKind::SearchRoot;
  OpenItem(item, item->Parent(), underSearch ? WizardPageRevisions : WizardPagesBoth, false);
}

// The final true keeps a report template out of its designer and sends it to the wizard. Document
// and e-mail templates still open their own editors, as their branches ignore that flag.
void TFormLibraryDocuments::ActionRevisionsExecute() {
  if (TTreeNode* item = ItemOfCommand()) OpenItem(item, item->Parent(), WizardPageRevisions, true);
}

// Without the revisions page bit none of the editor branches in OpenItem applies, so every kind
// gets the wizard.
void TFormLibraryDocuments::ActionPermissionsExecute() {
  if (TTreeNode* item = ItemOfCommand()) OpenItem(item, item->Parent(), WizardPagePermissions, false);
}

// Chooses by kind and pages between a template editor, the report designer and the wizard. The
// editor and designer branches return at once; only the wizard path sends an update from here and
// refreshes the view. Failures leave as exceptions, not as a false result.
bool TFormLibraryDocuments::OpenItem(TTreeNode* item, TTreeNode* container, int pages, bool revisionsRequest) {
  const TXMLNode containerElement = container ? GetTreeNodeXml(container) : TXMLNode();
  TXMLNode element;
  int kind = LibraryKind::NoItem;
  if (item) {
    // The load comes before the XML is read, so that element holds whatever the load brought in.
    LoadNode(item, false);
    element = GetTreeNodeXml(item);
    kind = GetNodeKind(item);
  } else {
    if (!container) return true;
    // A new document takes its container's kind: in a container of kind 16, asking for the
    // revisions page opens the document template editor, not the wizard.
    kind = GetNodeKind(container);
    element = NewDocumentXML(containerElement, kind, GQuarnelServer->UserId());
  }
  const int templateId = LibraryTemplateId(element);
  const bool revisionsPage = (pages & WizardPageRevisions) != 0;
  if (IsDocumentTemplateKind(kind) && revisionsPage) {
    OpenDocumentTemplate(templateId);
    return true;
  }
  // In report mode survey templates skip their editor and go on to the wizard.
  if (IsSurveyTemplateKind(kind) && revisionsPage && !FReportMode) {
    const TXMLNode request =
        LoadXML("<qn:questionnairetemplate xmlns:qn=\"quarnel-node-2.2\" includetemplate=\"false\" />");
    // Id 57 is sent as "57" with isNew false; -1 becomes an empty attribute with isNew true.
    request.SetAttribute("eventquestionnairetemplateid", templateId == -1 ? std::string() : IntToStr(templateId));
    OpenSurveyTemplate(request.Xml(), templateId == -1);
    return true;
  }
  if (IsEmailTemplateKind(kind) && revisionsPage) {
    OpenEmailTemplate(templateId);
    return true;
  }
  // The designer needs an existing item, so a new report template is created through the wizard.
  if (item && container && IsReportTemplateKind(kind) && revisionsPage && !revisionsRequest) {
    OpenReportDesigner(element);
    return true;
  }

  // A missing or unreadable file type set counts as 2, the same value every other kind gets.
  const int fileTypeSet = IsReportTemplateKind(kind) ? StrToIntDef(element.GetAttribute("librarydocumentfiletypesetid"), 2) : 2;
  auto wizard = CreateForm<TFormLibraryDocumentWizard>(this);
  const bool ok = wizard->Execute(element.Xml(), pages, item == nullptr, FCurrentUser, containerElement, fileTypeSet,
                                  FReportMode);
  if (ok) {
    // Changed files are uploaded before the document's XML is taken from the wizard for the
    // update. An empty answer then raises before the tree is touched.
    wizard->UploadChangedRevisions();
    const TXMLNode answer = GQuarnelServer->SendUpdateForItem(wizard->GetLibraryDocumentXML());
    if (!answer) throw EQuarnelError(Tr(SErrorObjectDoesNotExist));
    if (item) {
      // An element inside a parent element is replaced in place, so the parent's XML holds the new
      // version too; one without such a parent gets a document of its own.
      const TXMLNode old = GetTreeNodeXml(item);
      const TXMLNode fresh = old.ParentNode() && old.ParentNode().NodeType() == NODE_ELEMENT
                                 ? ReplaceNode(old, answer)
                                 : LoadXML(answer.Xml());
      SetTreeNodeXml(item, fresh);
      // List items are matched by node identity against the old element, which is why old is kept
      // until after the replacement. Skipping this would leave the list showing the superseded
      // XML.
      for (int i = 0; i < ListView->ItemCount(); ++i)
        if (GetListItemXml(ListView->Items(i)).IsSameNode(old)) SetListItemXml(ListView->Items(i), fresh);
      UpdateNodeCaption(item);
      RebuildChildren(item);
    } else {
      // The answer has to be in the container's XML before its children are rebuilt from it.
      AppendNodeCopy(answer, containerElement);
      RebuildChildren(container);
    }
  }
  // Reached after a cancelled wizard as well.
  ShowSelected();
  UpdateActions();
  return true;
}

void TFormLibraryDocuments::OpenReportDesigner(const TXMLNode& element) {
  const int fileTypeSet = StrToIntDef(element.GetAttribute("librarydocumentfiletypesetid"), 2);
  TXMLNode current;
  for (const TXMLNode& revision : RevisionsOf(element))
    if (!current && revision.GetAttribute("iscurrent") == "1") current = revision;
  // Without a current revision there is no file to design, so the command ends without a message.
  if (!current) return;
  const std::string databaseFile = GetTempFolder() + "temp_database.dat";
  // The service's file name, reduced to a base name of the temporary folder.
  const std::string templateFile = ReserveUniqueTempFile(current.GetAttribute("filename"));
  {
    // The inner scope ends the hourglass before a designer opens.
    THourglass hourglass;
    DownloadToFile(*GQuarnelServer, current.GetAttribute("href"), templateFile);
    RegisterClientWrittenFile(templateFile);
  }
  // Only 0 and 1 have a designer; a missing set became 2 above and so ends here as an error.
  if (fileTypeSet != 0 && fileTypeSet != 1) throw EQuarnelError(Tr(SErrorCustomReportNotSpecified));
  if (const auto& designer = Editors().ReportDesigner) return designer(fileTypeSet, databaseFile, templateFile);
  TTabularyHandler& handler = GetReportsHandler();
  // The database is loaded before either template editor is invoked on the handler.
  handler.LoadDatabase(databaseFile);
  if (fileTypeSet == 0)
    handler.InvokeExcelTemplateEditor(templateFile);
  else
    handler.InvokeFastReportTemplateEditor(templateFile);
}

// ---- Page actions --------------------------------------------------------------------------------

void TFormLibraryDocuments::WebBrowserDownloadComplete() {
  // A page can finish loading while the window is being torn down or has no browser.
  if (FDestroying || !WebBrowser) return;
  TTreeNode* selected = TreeView->Selected();
  // While such a document is selected, its page cannot run any of the window's commands.
  if (selected && GetNodeKind(selected) == LibraryKind::OtherDocument) return;
  std::string name;
  std::string data;
  try {
    const TBrowserSnapshot snapshot = WebBrowser->Snapshot();
    if (snapshot.Forms.empty()) return;
    const TBrowserForm& form = snapshot.Forms.front();
    // A form without a name is addressed by its id.
    const std::string formName = form.Name.empty() ? form.Id : form.Name;
    for (const TBrowserField& field : snapshot.Fields) {
      // Only fields of the first form count, and for each of the two names the first non-empty
      // value wins.
      if (field.Form != 0) continue;
      if (field.Name == "ActionName" && name.empty()) name = field.Value;
      if (field.Name == "ActionData" && data.empty()) data = field.Value;
    }
    // Both fields are emptied before the action runs, so another completion on the same page does
    // not repeat it.
    WebBrowser->SetFormFieldValue(formName, "ActionName", "");
    WebBrowser->SetFormFieldValue(formName, "ActionData", "");
  } catch (const std::exception&) {
    // A page without the fields asks for nothing.
  }
  // Ordinary page loads end here.
  if (name.empty()) return;
  TAction* action = nullptr;
  for (TAction* candidate : ActionList->AllActions())
    if (candidate->Name() == name) {
      action = candidate;
      break;
    }
  if (!action) return;
  if (!data.empty()) {
    // Only a whole number is a revision id; anything else runs no action.
    int tag = 0;
    if (!TryStrToInt(data, tag)) return;
    // The tag carries the revision id to the download and view handlers, which read it back from
    // their action.
    action->SetTag(tag);
  }
  if (!action->Execute())
    MessageDlg(Tr(SMessageNotAvailable), TMsgDlgType::mtInformation, TMsgDlgButtons{TMsgDlgBtn::mbOK});
}

// Looks only in the tree's selected node and compares ids as text, so 57 matches "57" but not
// "057". Callers need no check for an empty result, since a miss raises.
TXMLNode TFormLibraryDocuments::FindRevision(int revisionId) const {
  TTreeNode* node = TreeView->Selected();
  const std::string id = IntToStr(revisionId);
  for (const TXMLNode& revision : RevisionsOf(node ? GetTreeNodeXml(node) : TXMLNode()))
    if (revision.GetAttribute("librarydocumentrevisionid") == id) return revision;
  throw EQuarnelError(Tr(SErrorRevisionDoesNotExist));
}

void TFormLibraryDocuments::ActionDownloadRevisionExecute() {
  SaveRevisionAs(FindRevision(ActionDownloadRevision->Tag()), true);
}

void TFormLibraryDocuments::ActionViewRevisionExecute() {
  const TXMLNode revision = FindRevision(ActionViewRevision->Tag());
  THourglass hourglass;
  TQVLibraryDocumentRevisionRoutines::OpenRevisionFile(revision.GetAttribute("filename"), revision.GetAttribute("href"),
                                                       true, true, {});
}

void TFormLibraryDocuments::ActionViewTemplatesExecute() {
  // Unlike ItemOfCommand, this reads the list's item without moving the tree's selection.
  TTreeNode* item = FListFocused ? TreeNodeOfListItem(ListView->Selected()) : TreeView->Selected();
  if (!item) return;
  LoadNode(item, false);
  const TXMLNode element = GetTreeNodeXml(item);
  TXMLNode answer;
  {
    // The wait window lasts only for the request and is gone before the dialog or message appears.
    TWaitFormScope wait(Tr("_CWaitCaption|Please Wait"), Tr("_CWaitLocating|Locating templates. . ."));
    const TXMLNode request =
        LoadXML("<qn:questionnairetemplates xmlns:qn=\"quarnel-node-2.2\" viewtemplateswithrevisions=\"true\" />");
    // Every revision is asked about, not just the current one, so templates using an older
    // revision can be found.
    for (const TXMLNode& revision : RevisionsOf(element))
      AppendElement(request, "qn:librarydocumentrevision")
          .SetAttribute("librarydocumentrevisionid", revision.GetAttribute("librarydocumentrevisionid"));
    answer = Request(request);
  }
  if (answer && answer.HasChildNodes()) {
    // Set before the answer is turned into text for the dialog; later it would not reach it.
    answer.SetAttribute("canviewallrevisions", "true");
    auto dialog = CreateForm<TFormLibraryDocumentTemplates>(this);
    dialog->Execute(answer.Xml(), element.Xml(), false);
  } else {
    ShowMessage(Tr(SNoTemplatesPrompt));
  }
}
