/*
 * Lists the attachment documents of a company's schema instance in a sortable table and runs the
 * commands on them. Rows carry raw pointers to the documents, so Fill rebuilds the table after a
 * change and selects the same document again by its address. Adding, properties and revisions go
 * through replaceable dialog functions that return XML, and the document is overwritten and the
 * instance marked modified only when they report success. SetCompany comes before the commands,
 * and the company and definitions it is given stay owned by the caller and must outlive their use
 * here.
 */
#include "client/suppliers/ui/UnitFrameQVCompanyAttachments.h"

#include <algorithm>

#include <QHeaderView>
#include <QLabel>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/documents/UnitLibraryDocumentRevisions.h"
#include "client/suppliers/ui/UnitFormQVSchemaAttachments.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitQuarnelApplication.h"

namespace {

constexpr const char* Ns = "TFrameQVCompanyAttachments";

// A row that sorts by the attachment's own values rather than its texts.
class TAttachmentItem : public QTreeWidgetItem {
public:
  TAttachmentItem(QTreeWidget* parent, const TAttachmentRow& row) : QTreeWidgetItem(parent), Row(row) {}
  // Qt calls this while sorting, and the sort column has to be read from the tree because it is
  // not passed in. Column 1 is used for an item outside a tree, and an item of another class is
  // compared by Qt's own rule.
  bool operator<(const QTreeWidgetItem& other) const override {
    const auto* that = dynamic_cast<const TAttachmentItem*>(&other);
    const int column = treeWidget() ? treeWidget()->sortColumn() : 1;
    return that ? AttachmentRowLess(Row, that->Row, column) : QTreeWidgetItem::operator<(other);
  }
  TAttachmentRow Row;
};

}  // namespace

TFrameQVCompanyAttachments::TFrameQVCompanyAttachments(QWidget* parent) : TQuarnelFrame(parent) {
  setObjectName("FrameQVCompanyAttachments");
  // The contract for a replacement: return true with the XML of the edited document, or false with
  // resultXml left alone. The callers apply the XML themselves.
  EditAttachment = [](TQVSchemaInstanceDocument& attachment, const std::vector<TQVSchemaFieldDefinition*>& fields,
                      int schemaType, std::string& resultXml) {
    TFormQVSchemaAttachmentProperties form;
    if (!form.Execute(attachment, fields, schemaType)) return false;
    resultXml = form.GetAttachment().GetXML();
    return true;
  };
  ManageRevisions = [](TQVSchemaInstanceDocument& attachment, std::string& resultXml) {
    TFormQVSchemaAttachmentRevisions form;
    if (!form.Execute(attachment)) return false;
    resultXml = form.GetAttachment().GetXML();
    return true;
  };
  ActionList = new TActionList(this, "ActionList");
  // The function is captured by value because the actions outlive this constructor. Updating one
  // action recomputes the state of all four.
  const auto add = [this](const char* name, const char* caption, std::function<void()> run) {
    TAction* a = ActionList->AddAction(name, caption);
    a->OnExecute = [this, run](TAction*) { SafeCall(this, run); };
    a->OnUpdate = [this](TAction*) { UpdateActions(); };
    return a;
  };
  ActionAddFile = add("ActionAddFile", "&Add File...", [this] { AddFile(); });
  ActionProperties = add("ActionProperties", "Attachment &Properties...", [this] { Properties(); });
  ActionProperties->SetShortCut("Ctrl+Return");
  ActionManageRevisions = add("ActionManageRevisions", "&Manage Revisions...", [this] { Revisions(); });
  ActionViewAttachment = add("ActionViewAttachment", "&View Attachment", [this] { View(); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* header = new QWidget(this);
  auto* headerLayout = new QVBoxLayout(header);
  headerLayout->setContentsMargins(8, 6, 8, 6);
  auto* title = new QLabel("Attachments", header);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  headerLayout->addWidget(title);
  headerLayout->addWidget(new QLabel("Add and edit files and file revisions that are attached to fields in company profiles.", header));
  layout->addWidget(header);
  auto* toolbar = new QToolBar(this);
  toolbar->setObjectName("ToolBarAttachments");
  toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (TAction* a : ActionList->AllActions()) toolbar->addAction(a);
  layout->addWidget(toolbar);
  ListView = new QTreeWidget(this);
  ListView->setObjectName("ListViewAttachments");
  ListView->setRootIsDecorated(false);
  ListView->setHeaderLabels({"Attachment Name", "Profile Field", "Revisions", "Effective", "Expires"});
  // The widths, the header labels and the texts set in Fill share one column order, and the sort
  // column given to AttachmentRowLess counts in it too. Change them together.
  const int widths[] = {200, 170, 70, 100, 100};
  for (int i = 0; i < 5; ++i) ListView->setColumnWidth(i, widths[i]);
  ListView->setSortingEnabled(true);
  ListView->sortByColumn(1, Qt::AscendingOrder);
  layout->addWidget(ListView, 1);
  // The tree can still report a changed current item while the frame is being torn down; the flag
  // keeps the actions from being touched then.
  connect(ListView, &QTreeWidget::currentItemChanged, this, [this] {
    if (!FDestroying) UpdateActions();
  });
  // A double click views rather than edits, so it also works when the company is read-only.
  connect(ListView, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (ActionViewAttachment->Enabled()) ActionViewAttachment->Execute();
  });
}

TFrameQVCompanyAttachments::~TFrameQVCompanyAttachments() { FDestroying = true; }

// Both pointers are kept, not copied. Definitions may be null: the rows are still listed, but
// adding then fails with an error. The schemas loaded by Offered are kept across companies.
void TFrameQVCompanyAttachments::SetCompany(TQVCompany& company, TQVSchemaFieldDefinitions* definitions, bool readOnly) {
  FCompany = &company;
  FDefinitions = definitions;
  FReadOnly = readOnly;
  Fill();
}

// An inactive page disables all four commands, whatever is selected.
void TFrameQVCompanyAttachments::SetPageActive(bool active) {
  FActive = active;
  UpdateActions();
}

void TFrameQVCompanyAttachments::Fill() {
  // Read before the clear, which drops the current row. From here on the pointer is only compared,
  // not followed, so a document that has since been removed or belongs to the previous company
  // simply matches no row.
  TQVSchemaInstanceDocument* keep = Selected();
  ListView->clear();
  if (!FCompany) return;
  for (TQVSchemaInstanceDocument* attachment : ShownAttachments(FCompany->GetSchemaInstance())) {
    const TAttachmentRow row = AttachmentRowOf(*attachment, FDefinitions);
    auto* item = new TAttachmentItem(ListView, row);
    for (int i = 0; const std::string* text : {&row.Name, &row.Field, &row.Revisions, &row.Effective, &row.Expires})
      item->setText(i++, QString::fromStdString(*text));
    // Stored as void* because Selected and Select read it back as exactly that type; a QVariant
    // holding another pointer type would yield null there.
    item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(attachment)));
  }
  Select(keep);
  UpdateActions();
}

void TFrameQVCompanyAttachments::Select(TQVSchemaInstanceDocument* attachment) {
  for (int i = 0; i < ListView->topLevelItemCount(); ++i)
    if (ListView->topLevelItem(i)->data(0, Qt::UserRole).value<void*>() == attachment)
      ListView->setCurrentItem(ListView->topLevelItem(i));
}

TQVSchemaInstanceDocument* TFrameQVCompanyAttachments::Selected() const {
  QTreeWidgetItem* item = ListView->currentItem();
  return item ? static_cast<TQVSchemaInstanceDocument*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

// Adding needs no selected row but write access, viewing needs a row but no write access, and the
// other two need both.
void TFrameQVCompanyAttachments::UpdateActions() {
  const bool active = FActive && FCompany;
  const bool one = active && Selected() != nullptr;
  ActionAddFile->SetEnabled(active && !FReadOnly);
  ActionProperties->SetEnabled(one && !FReadOnly);
  ActionManageRevisions->SetEnabled(one && !FReadOnly);
  ActionViewAttachment->SetEnabled(one);
}

// Callers must have a company set, as it is dereferenced below. The schemas are requested on the
// first call and reused afterwards; without a server the empty list is what gets kept.
std::vector<TQVSchemaFieldDefinition*> TFrameQVCompanyAttachments::Offered(TQVSchemaInstanceDocument* attachment) {
  if (!FDefinitions) return {};
  if (!FSchemas) {
    FSchemas = TQVSchemas::Create();
    FSchemas->GetSchemaTypeID().SetAsInteger(1);
    FSchemas->GetReturnCompleteSchemas().SetAsBoolean(true);
    if (GQuarnelServer) RequestDataObject(*GQuarnelServer, *FSchemas);
  }
  return OfferedAttachmentFields(*FDefinitions, attachment, *FCompany, FSchemas->GetList());
}

void TFrameQVCompanyAttachments::AddFile() {
  const std::vector<TQVSchemaFieldDefinition*> fields = Offered(nullptr);
  // Missing definitions also give an empty list, so this check is what makes the use of
  // FDefinitions below valid.
  if (fields.empty()) throw EQVCompanyAttachmentError(::Translate(Ns, SNoAttachmentProfileFields));
  TQVSchemaInstance& instance = FCompany->GetSchemaInstance();
  // The dialog works on a document that already belongs to the instance, so it is added first and
  // has to be taken out again on both ways of failing, an exception and a cancel.
  TQVSchemaInstanceDocument& added = instance.AddDocument();
  std::string xml;
  bool ok = false;
  try {
    ok = EditAttachment(added, fields, FDefinitions->GetSchemaTypeID().GetAsInteger(), xml);
  } catch (...) {
    instance.GetDocuments().Remove(added);
    throw;
  }
  if (!ok) {
    instance.GetDocuments().Remove(added);
    Fill();
    return;
  }
  added.SetXML(xml);
  // Marked only after success, so a cancelled dialog leaves no change to send.
  instance.SetModified(true);
  Fill();
  // The new row exists only after Fill, and it is found by the address of the document just added.
  Select(&added);
}

void TFrameQVCompanyAttachments::Properties() {
  TQVSchemaInstanceDocument* attachment = Selected();
  if (!attachment) return;
  std::string xml;
  // Without definitions the dialog gets no fields and schema type 1, the same type that Offered
  // asks the schemas for. Unlike AddFile, this does not stop on an empty field list, so an
  // existing attachment can still be opened.
  if (!EditAttachment(*attachment, Offered(attachment), FDefinitions ? FDefinitions->GetSchemaTypeID().GetAsInteger() : 1, xml))
    return;
  attachment->SetXML(xml);
  FCompany->GetSchemaInstance().SetModified(true);
  Fill();
}

void TFrameQVCompanyAttachments::Revisions() {
  TQVSchemaInstanceDocument* attachment = Selected();
  if (!attachment) return;
  std::string xml;
  // The dialog gets the document itself but answers in XML, so a cancel returns before anything is
  // written back.
  if (!ManageRevisions(*attachment, xml)) return;
  attachment->SetXML(xml);
  FCompany->GetSchemaInstance().SetModified(true);
  Fill();
}

void TFrameQVCompanyAttachments::View() {
  TQVSchemaInstanceDocument* attachment = Selected();
  if (!attachment) return;
  TQVSchemaInstanceDocumentRevision* current = attachment->GetCurrentRevision();
  // An attachment may have no current revision, and then there is no file to open; the user gets
  // an error instead of a command that does nothing.
  if (!current) throw EQVCompanyAttachmentError(::Translate(Ns, SErrorNoRevisions));
  TQVLibraryDocumentRevisionRoutines::OpenRevision(current->GetLibraryDocumentRevision(), true, true, {});
}
