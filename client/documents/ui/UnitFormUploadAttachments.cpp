/*
 * Builds a list of attachments in an XML document held in FAttachments, which is the single source
 * of truth; the list view is just a sorted picture of it. The commands change elements of that
 * document and then call RebuildList, which makes the rows anew and binds each to its element.
 * Selected rows lead back to their elements through that binding, so a command edits the document
 * directly. Selection changes and rebuilds both end in UpdateActions, which decides what commands
 * are available. The caller runs Execute and then reads the result with GetAttachmentXML.
 */
#include "client/documents/ui/UnitFormUploadAttachments.h"

#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/documents/UnitLibraryDocumentRevisions.h"
#include "client/documents/ui/UnitDocumentDialogControls.h"
#include "client/documents/ui/UnitFormAttachmentProperties.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

constexpr const char* AttachmentsXml = "<qn:attachments xmlns:qn=\"quarnel-node-2.2\" />";
constexpr const char* AttachmentXml = "<qn:attachment xmlns:qn=\"quarnel-node-2.2\" />";
constexpr int HelpContextUploadAttachments = 6200;
// The attribute each column shows; the status column sorts by its text.
constexpr const char* ColumnAttributes[] = {"name", "filename", "description", "filesize", "ispublished"};

// Collects the direct children into a vector, so a caller can sort them or change the document
// without disturbing a walk over its nodes. The name is compared with its prefix, so AttachmentXml
// must keep the "qn:" prefix to be found here.
std::vector<TXMLNode> AttachmentElements(const TXMLNode& root) {
  std::vector<TXMLNode> elements;
  for (TXMLNode child = root.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT && child.NodeName() == "qn:attachment") elements.push_back(child);
  return elements;
}

}  // namespace

TFormUploadAttachments::TFormUploadAttachments(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormUploadAttachments");
  SetCaption("Upload Attachments");
  SetPosition(TPosition::poScreenCenter);
  resize(640, 400);

  auto* layout = new QVBoxLayout(this);
  ActionList = new TActionList(this, "ActionList");
  // Adapts a member function without parameters to the callback form of an action, which passes
  // the TAction. The callbacks hold this, so they must not run after the form is gone.
  const auto run = [this](void (TFormUploadAttachments::*handler)()) {
    return [this, handler](TAction*) { (this->*handler)(); };
  };
  ActionAddAttachment = ActionList->AddAction("ActionAddAttachment", "Add Attachment",
                                              run(&TFormUploadAttachments::ActionAddAttachmentExecute));
  ActionAddDocument =
      ActionList->AddAction("ActionAddDocument", "Add Document", run(&TFormUploadAttachments::ActionAddDocumentExecute));
  ActionEditAttachment = ActionList->AddAction("ActionEditAttachment", "Edit Attachment",
                                               run(&TFormUploadAttachments::ActionEditAttachmentExecute));
  ActionRemoveAttachment = ActionList->AddAction("ActionRemoveAttachment", "Remove Attachment",
                                                 run(&TFormUploadAttachments::ActionRemoveAttachmentExecute));
  ActionPublish = ActionList->AddAction("ActionPublish", "Publish", [this](TAction*) { SetPublishStatus(true); });
  ActionUnpublish = ActionList->AddAction("ActionUnpublish", "Unpublish", [this](TAction*) { SetPublishStatus(false); });
  ActionSelectAll = ActionList->AddAction("ActionSelectAll", "Select All", [this](TAction*) { SelectAllAttachments(true); });
  ActionSelectNone =
      ActionList->AddAction("ActionSelectNone", "Select None", [this](TAction*) { SelectAllAttachments(false); });
  ActionHelp = ActionList->AddAction("ActionHelp", "Help", [](TAction*) { ShowFormHelp(HelpContextUploadAttachments); });
  ActionHelp->SetHelpContext(HelpContextUploadAttachments);

  ToolBar = new TToolBar(this, "ToolBar");
  AddActionItems(ToolBar, nullptr,
                 {ActionAddAttachment, ActionAddDocument, ActionEditAttachment, ActionRemoveAttachment, ActionPublish,
                  ActionUnpublish, ActionSelectAll, ActionSelectNone, ActionHelp});
  layout->addWidget(ToolBar);
  // Wide enough for every command of the tool bar.
  setMinimumWidth(ToolBar->sizeHint().width() + 24);
  PopupMenu = new TPopupMenu(this, "PopupMenu");
  AddActionItems(nullptr, PopupMenu, {ActionAddAttachment, ActionEditAttachment, ActionRemoveAttachment});

  ListViewAttachments = new TListView(this, "ListViewAttachments");
  ListViewAttachments->SetViewStyle(TViewStyle::vsReport);
  ListViewAttachments->SetReadOnly(true);
  ListViewAttachments->SetMultiSelect(true);
  ListViewAttachments->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListViewAttachments->SetPopupMenu(PopupMenu);
  ListViewAttachments->AddColumn("Name", 140);
  ListViewAttachments->AddColumn("FileName", 170);
  ListViewAttachments->AddColumn("Description", 150);
  ListViewAttachments->AddColumn("Filesize", 70);
  ListViewAttachments->AddColumn("Status", 80);
  ListViewAttachments->OnSelectItem = [this](TListView*, TListItem*, bool) { UpdateActions(); };
  ListViewAttachments->OnColumnClick = [this](TListView*, int column) { ListViewAttachmentsColumnClick(column); };
  layout->addWidget(ListViewAttachments, 1);

  const TFinishButtonRow row = AddFinishButtonRow(this, layout, false, false);
  ButtonFinish = row.ButtonFinish;
  ButtonCancel = row.ButtonCancel;

  // Comes last because Open rebuilds the list and updates the actions, which needs all the
  // controls above to exist. It also gives the form a valid document before Execute is first
  // called, so tests can use the commands without showing the window.
  Open();
}

bool TFormUploadAttachments::Execute() {
  Open();
  return ShowModal() == mrOk;
}

// Replaces the document, so attachments from an earlier run are dropped, and returns to ascending
// order by name.
void TFormUploadAttachments::Open() {
  FAttachments = LoadXML(AttachmentsXml);
  FSortColumn = 0;
  FSortAscending = true;
  RebuildList();
}

std::string TFormUploadAttachments::GetAttachmentXML() const { return FAttachments.Xml(); }

// Gives an empty node for a null item or a row without data, which callers can test like a bool.
TXMLNode TFormUploadAttachments::ElementOfItem(const TListItem* item) {
  const auto* element = item ? item->DataAs<TXMLNode>() : nullptr;
  return element ? *element : TXMLNode();
}

// The nodes returned are handles to the elements inside FAttachments, not copies: setting an
// attribute on one changes the document that GetAttachmentXML returns.
std::vector<TXMLNode> TFormUploadAttachments::SelectedElements() const {
  std::vector<TXMLNode> elements;
  for (int index : ListViewAttachments->SelectedIndexes())
    if (TXMLNode element = ElementOfItem(ListViewAttachments->Items(index))) elements.push_back(element);
  return elements;
}

// The template is parsed into a document of its own, so it must be imported into the document of
// FAttachments before it can be appended. The result is the element in its final place, at the
// end, ready for its attributes.
TXMLNode TFormUploadAttachments::NewAttachment() const {
  return FAttachments.AppendChild(FAttachments.OwnerDocument().ImportNode(LoadXML(AttachmentXml), true));
}

void TFormUploadAttachments::RebuildList() {
  std::vector<TXMLNode> elements = AttachmentElements(FAttachments);
  // FSortColumn indexes ColumnAttributes, which must keep the order of the AddColumn calls in the
  // constructor. The clamp to 0 to 4 keeps an unexpected column number inside the array.
  const std::string attribute = ColumnAttributes[std::clamp(FSortColumn, 0, 4)];
  const auto key = [&](const TXMLNode& element) {
    if (attribute == "ispublished") return Tr(element.GetAttribute("ispublished") == "1" ? SCaptionPublished : SCaptionUnpublished);
    return element.GetAttribute(attribute);
  };
  // Sizes compare as numbers (an unknown size first); the other columns as text, without
  // regard to case.
  const bool numeric = attribute == "filesize";
  // The sort is stable and the comparison is strict in both directions, so rows with equal keys
  // stay in document order whether ascending or descending. Returning true for equal keys would
  // break the ordering that std::stable_sort requires.
  std::stable_sort(elements.begin(), elements.end(), [&](const TXMLNode& a, const TXMLNode& b) {
    int order = 0;
    if (numeric) {
      // As numbers 900 comes before 1200, while as text "1200" would come first. A missing or
      // unreadable size becomes -1 and so sorts below an empty file of size 0.
      const long long x = StrToInt64Def(key(a), -1), y = StrToInt64Def(key(b), -1);
      order = x < y ? -1 : x > y ? 1 : 0;
    } else {
      order = CompareText(key(a), key(b));
    }
    return FSortAscending ? order < 0 : order > 0;
  });
  ListViewAttachments->BeginUpdate();
  ListViewAttachments->ClearItems();
  for (const TXMLNode& element : elements) {
    // The caption and the four subitems must be added in the order of the columns: name, file
    // name, description, size, status.
    TListItem* item = ListViewAttachments->AddItem(element.GetAttribute("name"));
    item->AddSubItem(element.GetAttribute("filename"));
    item->AddSubItem(element.GetAttribute("description"));
    item->AddSubItem(element.GetAttribute("filesize"));
    item->AddSubItem(Tr(element.GetAttribute("ispublished") == "1" ? SCaptionPublished : SCaptionUnpublished));
    // The row keeps its own handle to the element, so it stays bound to the right one however the
    // rows are sorted. The row position must not be used as an index into the document.
    item->SetData(std::make_shared<TXMLNode>(element));
  }
  ListViewAttachments->EndUpdate();
  UpdateActions();
}

// A click on the current sort column reverses the order; another column starts ascending. As the
// form opens sorted by name ascending, a first click on Name turns it to descending, and a click
// on Filesize then sorts ascending by size.
void TFormUploadAttachments::ListViewAttachmentsColumnClick(int column) {
  FSortAscending = column == FSortColumn ? !FSortAscending : true;
  FSortColumn = column;
  RebuildList();
}

void TFormUploadAttachments::ActionAddAttachmentExecute() {
  TFileDialogRequest request;
  request.AllowMultiSelect = true;
  request.FileMustExist = true;
  request.Filter = "All Files (*.*)|*.*";
  if (!QuarnelPrompt().PromptForFileName(request)) return;
  std::vector<std::string> files = request.Files;
  // Accepts an answer that fills just FileName and leaves the list of files empty.
  if (files.empty() && !request.FileName.empty()) files.push_back(request.FileName);
  for (const std::string& path : files) {
    // Recorded before the check for duplicates, so a file that is already in the list is recorded
    // as chosen as well.
    TQVLibraryDocumentRevisionRoutines::RecordChosenFile(path);
    // Compared in code: a quote in a file name cannot break a query.
    bool known = false;
    // The elements are read again for each path, so a path that occurs twice in one answer is also
    // added once. The comparison is exact: another spelling of the same path, for example in
    // different case, counts as a new file.
    for (const TXMLNode& element : AttachmentElements(FAttachments))
      if (element.GetAttribute("filename") == path) known = true;
    if (known) continue;
    const TXMLNode attachment = NewAttachment();
    attachment.SetAttribute("filename", path);
    attachment.SetAttribute("name", TQVLibraryDocument::NameFromFileName(path));
    long long size = 0;
    // When the size cannot be read the attribute stays absent, the column is blank and the row
    // sorts as size -1. The attachment is added all the same.
    if (TQVLibraryDocumentRevision::ReadLocalFileSize(path, size)) attachment.SetAttribute("filesize", IntToStr(size));
    attachment.SetAttribute("updatedfile", "true");
    attachment.SetAttribute("ispublished", "1");
  }
  RebuildList();
}

void TFormUploadAttachments::ActionAddDocumentExecute() {
  const TXMLNode document = ChooseLibraryAttachmentDocument();
  if (!document) return;
  const TXMLNode revision = CurrentRevisionOfDocument(document);
  const TXMLNode attachment = NewAttachment();
  attachment.SetAttribute("filename", document.GetAttribute("filename"));
  attachment.SetAttribute("name", document.GetAttribute("name"));
  attachment.SetAttribute("description", document.GetAttribute("description"));
  // Size and revision number come from the current revision, not from the document. Without one
  // the attachment is still added, but it carries neither attribute.
  if (revision) {
    attachment.SetAttribute("filesize", revision.GetAttribute("filesize"));
    attachment.SetAttribute("librarydocumentrevisionid", revision.GetAttribute("librarydocumentrevisionid"));
  }
  attachment.SetAttribute("updatedfile", "true");
  attachment.SetAttribute("ispublished", "1");
  RebuildList();
}

// The dialog works on the text of the element and returns a new text, so Cancel leaves the
// document untouched. After OK the attributes are copied back onto the same element, which keeps
// its place in the document.
void TFormUploadAttachments::ActionEditAttachmentExecute() {
  const std::vector<TXMLNode> selected = SelectedElements();
  if (selected.size() != 1) return;
  const TXMLNode element = selected.front();
  auto form = CreateForm<TFormAttachmentProperties>();
  if (!form->Execute(element.Xml(), false)) return;
  const TXMLNode result = LoadXML(form->GetAttachmentXML());
  // These are copied even when empty, so a description cleared in the dialog is also cleared here.
  for (const char* name : {"filename", "name", "description", "isprivate", "ispublished"})
    element.SetAttribute(name, result.GetAttribute(name));
  // The file the user chose: another local file, or a library revision, and its size.
  if (result.GetAttribute("updatedfile") == "true") {
    // Absence matters as much as a value. If a library document is replaced by a local file, the
    // old revision number must go, or the element would name the new file and still point to the
    // old revision. The size is treated the same way, so that it cannot describe the former file.
    if (result.HasAttribute("librarydocumentrevisionid"))
      element.SetAttribute("librarydocumentrevisionid", result.GetAttribute("librarydocumentrevisionid"));
    else
      element.RemoveAttribute("librarydocumentrevisionid");
    if (result.HasAttribute("filesize"))
      element.SetAttribute("filesize", result.GetAttribute("filesize"));
    else
      element.RemoveAttribute("filesize");
  }
  RebuildList();
}

void TFormUploadAttachments::ActionRemoveAttachmentExecute() {
  // SelectedElements returns a separate vector, so removing nodes does not upset the loop. The
  // rows still refer to the removed elements until RebuildList replaces them.
  for (const TXMLNode& element : SelectedElements()) FAttachments.RemoveChild(element);
  RebuildList();
}

void TFormUploadAttachments::SetPublishStatus(bool published) {
  for (const TXMLNode& element : SelectedElements()) element.SetAttribute("ispublished", published ? "1" : "0");
  RebuildList();
}

// Ends with UpdateActions so that the commands also match when the list is empty and no row
// changes its selection.
void TFormUploadAttachments::SelectAllAttachments(bool select) {
  for (int i = 0; i < ListViewAttachments->ItemCount(); ++i) ListViewAttachments->Items(i)->SetSelected(select);
  UpdateActions();
}

// Each command needs a selection in which no attachment already has the state it would set. With
// one published and one unpublished row selected, both are therefore disabled. An element whose
// attribute is neither "1" nor "0" blocks neither command.
void TFormUploadAttachments::UpdatePublishControls() {
  const std::vector<TXMLNode> selected = SelectedElements();
  bool anyPublished = false;
  bool anyUnpublished = false;
  for (const TXMLNode& element : selected) {
    if (element.GetAttribute("ispublished") == "1") anyPublished = true;
    if (element.GetAttribute("ispublished") == "0") anyUnpublished = true;
  }
  ActionPublish->SetEnabled(!selected.empty() && !anyPublished);
  ActionUnpublish->SetEnabled(!selected.empty() && !anyUnpublished);
}

void TFormUploadAttachments::UpdateActions() {
  const int selected = ListViewAttachments->SelectedCount();
  ActionEditAttachment->SetEnabled(selected == 1);
  ActionRemoveAttachment->SetEnabled(selected >= 1);
  ActionSelectNone->SetEnabled(selected >= 1);
  UpdatePublishControls();
}
