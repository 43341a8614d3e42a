/*
 * Shows a contract's document revisions as rows of a table and carries out the user's commands on
 * them. The grid helper turns revisions into rows and selected rows back into revisions; the frame
 * around it owns the actions, asks for files and checks the lock and the user's access before it
 * adds or deletes. A new revision, uploaded or generated, is first attached to the contract, then
 * given a row, then selected. LoadContract has to come before any command, as frame and helper
 * both work on the contract pointer it stores. The last function publishes the tab and two
 * revision operations to the rest of the client.
 */
#include "client/contractdocs/ui/UnitFrameQVContractPropertiesDocuments.h"

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <set>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/contractdocs/UnitContractClauseVariationSelection.h"
#include "client/contracts/UnitQVContractStateMachine.h"
#include "client/contracts/ui/UnitContractDocumentsEntryPoints.h"
#include "client/contracts/ui/UnitContractTabSupport.h"
#include "client/contractdocs/ui/UnitFormQVContractDocumentCreation.h"
#include "client/contracts/ui/UnitFrameQVContractPropertiesLocked.h"
#include "client/core/UnitEmailEntryPoints.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/documents/UnitLibraryDocumentRevisions.h"
#include "client/documents/ui/UnitFrameQVLibraryDocumentProperties.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// The order is shared by three places: the texts RowTexts returns, the six header labels and the
// column widths. A new column has to be added to all of them at the same position.
enum TRevisionColumn { colFinal = 0, colIcon, colRevision, colName, colModified, colModifiedBy };

std::string TrRevisions(const char* literal) { return TContractDocumentRevisionRows::Tr(literal); }

}  // namespace

// ---- Grid helper --------------------------------------------------------------------------------

TContractDocumentRevisionsGridHelper::TContractDocumentRevisionsGridHelper(QTableWidget& grid) : FGrid(&grid) {}

// Keeps a plain pointer, so the contract has to outlive its use here. Calling it again switches
// the grid to the other contract.
void TContractDocumentRevisionsGridHelper::SetContract(TQVContract& contract) {
  FContract = &contract;
  Load();
}

void TContractDocumentRevisionsGridHelper::Load() {
  if (!FContract) return;
  FRows.Load(TContractDocumentRevisionRules::RevisionsOf(*FContract));
  Draw();
}

// Rebuilds every cell from FRows, so a change to the rows shows up only after this has run.
void TContractDocumentRevisionsGridHelper::Draw() {
  // Read first, because clearContents drops the selection together with the cells.
  const std::vector<TQVContractDocumentRevision*> selected = SelectedRevisions();
  FGrid->clearContents();
  FGrid->setRowCount(FRows.Count());
  QStyle* style = FGrid->style();
  for (int row = 0; row < FRows.Count(); ++row) {
    const std::vector<std::string> texts = FRows.RowTexts(row);
    // A link row carries no revision of its own: it is the place to click for uploading the next
    // revision of its group.
    const bool link = FRows.Row(row).IsLink;
    for (int column = 0; column < static_cast<int>(texts.size()); ++column) {
      auto* cell = new QTableWidgetItem();
      // Link cells stay enabled so that they still report clicks, but cannot be selected.
      // Selecting everything therefore yields revision rows only, and Delete or E-mail does not
      // receive a link.
      cell->setFlags(Qt::ItemIsEnabled | (link ? Qt::NoItemFlags : Qt::ItemIsSelectable));
      if (column == colFinal) {
        if (!link && texts[colFinal] == "1") cell->setIcon(style->standardIcon(QStyle::SP_DialogApplyButton));
        cell->setToolTip(!link && texts[colFinal] == "1" ? "Final" : "");
      } else if (column == colIcon) {
        // The icon column holds a code, not a text to display: "2" gives the plain file icon, any
        // other value the file link icon.
        if (!link) cell->setIcon(style->standardIcon(texts[colIcon] == "2" ? QStyle::SP_FileIcon : QStyle::SP_FileLinkIcon));
      } else {
        cell->setText(QString::fromStdString(texts[static_cast<size_t>(column)]));
      }
      if (link && column == colName) {
        QFont font = FGrid->font();
        font.setUnderline(true);
        cell->setFont(font);
        cell->setForeground(FGrid->palette().link());
      }
      FGrid->setItem(row, column, cell);
    }
  }
  for (TQVContractDocumentRevision* revision : selected)
    if (FRows.IndexOf(revision) >= 0) FGrid->selectRow(FRows.IndexOf(revision));
}

// Adds the row and redraws, but does not select it; callers follow up with SelectRevision.
int TContractDocumentRevisionsGridHelper::AddRevisionRow(TQVContractDocumentRevision& revision) {
  const int row = FRows.Add(revision);
  Draw();
  return row;
}

// The selection model reports cells, not rows, so a selected row turns up once per column. The set
// folds these into one number per row and sorts them: with rows 4 and 2 selected, twelve cells
// become {2, 4}, whichever was clicked first.
std::vector<TQVContractDocumentRevision*> TContractDocumentRevisionsGridHelper::SelectedRevisions() const {
  std::set<int> rows;
  for (const QModelIndex& index : FGrid->selectionModel() ? FGrid->selectionModel()->selectedIndexes() : QModelIndexList())
    rows.insert(index.row());
  return FRows.RevisionsOf(std::vector<int>(rows.begin(), rows.end()));
}

// First by position in the grid, not by the order of clicking; null when nothing is selected.
TQVContractDocumentRevision* TContractDocumentRevisionsGridHelper::FirstSelectedRevision() const {
  const std::vector<TQVContractDocumentRevision*> selected = SelectedRevisions();
  return selected.empty() ? nullptr : selected.front();
}

// Looks the row up by revision rather than taking a row number, since adding a revision can shift
// the rows. A revision without a row just leaves the selection empty.
void TContractDocumentRevisionsGridHelper::SelectRevision(TQVContractDocumentRevision& revision) {
  FGrid->clearSelection();
  const int row = FRows.IndexOf(&revision);
  if (row >= 0) FGrid->selectRow(row);
}

// Reads FContract without a check, so SetContract must have been called. FTemp is also where
// RememberTempFile's files belong, which ties their lifetime to this helper.
std::string TContractDocumentRevisionsGridHelper::GetLocalFile(TQVContractDocumentRevision& revision) {
  return TContractDocumentRevisionRules::GetLocalFile(Access(), *FContract, revision, FTemp);
}

void TContractDocumentRevisionsGridHelper::OpenRevision(TQVContractDocumentRevision& revision) {
  ShellOpen(GetLocalFile(revision));
}

void TContractDocumentRevisionsGridHelper::CompareSelected() {
  const std::vector<TQVContractDocumentRevision*> selected = SelectedRevisions();
  // The two reads below take at least two selected revisions for granted, so this check has to
  // stay ahead of them. The Compare action is enabled whatever the selection, which leaves the
  // test of the selection to this call.
  TContractDocumentRevisionRules::CheckComparable(selected);
  GetLocalFile(*selected[0]);
  GetLocalFile(*selected[1]);
  // No word processor can be driven from here: the comparison cannot be launched.
  throw EQVContractError(TrRevisions(SErrorCouldNotLaunchComparison));
}

void TContractDocumentRevisionsGridHelper::EmailSelected() {
  const TXMLNode email = TContractDocumentRevisionRules::BuildEmail(Access(), *FContract, SelectedRevisions(), FTemp);
  ShowSendEmailForm(LoadXML(FContract->GetXML()), email, 13);
}

// Works on one revision, the topmost selected. With confirm false the question is skipped, but the
// check for deletability still applies.
void TContractDocumentRevisionsGridHelper::DeleteSelected(bool confirm) {
  TQVContractDocumentRevision* revision = FirstSelectedRevision();
  if (!revision) return;
  // Checked before the prompt, so that the user is not asked to confirm a deletion that is then
  // refused.
  TContractDocumentRevisionRules::CheckDeletable(FRows, *revision);
  if (confirm && QuarnelPrompt().MessageDlg(TrRevisions(SPromptDeleteRevision), TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk)
    return;
  TContractDocumentRevisionRules::Delete(*FContract, FRows, *revision);
  // The grid still has the old row number selected. Draw translates row numbers through FRows, so
  // without this the number could now stand for a different revision, which would end up selected.
  FGrid->clearSelection();
  Draw();
}

void TContractDocumentRevisionsGridHelper::ToggleFinalRevision() {
  TQVContractDocumentRevision* revision = FirstSelectedRevision();
  if (!revision) return;
  TContractDocumentRevisionRules::ToggleFinal(*FContract, *revision);
  Draw();
}

// ---- Frame --------------------------------------------------------------------------------------

TFrameQVContractPropertiesDocuments::TFrameQVContractPropertiesDocuments(QWidget* parent) : TQuarnelFrame(parent) {
  setObjectName("FrameQVContractPropertiesDocuments");
  ActionList = new TActionList(this, "ActionList");
  // Wraps each command in the same way: errors go through SafeCall, and the actions are refreshed
  // after a command that returns normally. When run throws, UpdateActions is skipped. run is
  // captured by value because the action keeps it long after the constructor has ended.
  const auto add = [this](const char* name, const char* caption, std::function<void()> run) {
    return ActionList->AddAction(name, caption, [this, run](TAction*) {
      SafeCall(this, [this, run] {
        run();
        UpdateActions();
      });
    });
  };
  // Does nothing itself: its button pops up the menu set below, with the two real commands.
  ActionAddDocument = add("ActionAddDocument", "&Add Document", [] {});
  ActionUploadDocument = add("ActionUploadDocument", "&Upload Existing Document...", [this] { ActionUploadDocumentExecute(); });
  ActionGenerateDocument = add("ActionGenerateDocument", "&Generate Document...", [this] { ActionGenerateDocumentExecute(); });
  ActionCompare = add("ActionCompare", "&Compare...", [this] { ActionCompareExecute(); });
  ActionEmail = add("ActionEmail", "&E-mail...", [this] { ActionEmailExecute(); });
  ActionMarkAsFinalRevision = add("ActionMarkAsFinalRevision", "&Mark as Final Revision", [this] { ActionMarkAsFinalRevisionExecute(); });
  // A click flips the check mark by itself. The UpdateActions call that follows the command sets
  // it again from the revision, so the mark shows the stored flag and not the click.
  ActionMarkAsFinalRevision->setCheckable(true);
  ActionDelete = add("ActionDelete", "&Delete", [this] { ActionDeleteExecute(); });
  ActionHelp = add("ActionHelp", "&Help", [] { ShowHelpTopic(ContractDocumentsHelpContext); });
  auto* addMenu = new QMenu(this);
  addMenu->addAction(ActionUploadDocument);
  addMenu->addAction(ActionGenerateDocument);
  ActionAddDocument->setMenu(addMenu);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  const TContractTabTop top = AddContractTabTop(
      this, layout, "Contract Document",
      "Create the contract document based on the template for this contract type.  After generating an initial "
      "version through the system, you can revise the contract offline and upload each revision throughout the "
      "negotiation process.",
      ActionAddDocument, QToolButton::InstantPopup);
  LabelTitle = top.Header.Title;
  LabelDescriptionTitle = top.Header.Description;
  FrameLocked = top.Locked;
  // OnLockChanged is tested when the lock changes, not here, so the owner may set its handler
  // after construction.
  FrameLocked->OnLockChanged = [this](TFrameQVContractPropertiesLocked*, bool locked) {
    if (OnLockChanged) OnLockChanged(this, locked);
  };

  QToolBar* toolbar = top.ToolBar;
  toolbar->addAction(ActionCompare);
  toolbar->addAction(ActionEmail);
  toolbar->addAction(ActionMarkAsFinalRevision);
  toolbar->addAction(ActionDelete);
  toolbar->addSeparator();
  toolbar->addAction(ActionHelp);

  Grid = new QTableWidget(0, 6, this);
  Grid->setObjectName("Grid");
  Grid->setHorizontalHeaderLabels({"", "", "Revision", "Name", "Modified", "Modified By"});
  Grid->verticalHeader()->hide();
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid->setShowGrid(false);
  // Without mouse tracking cellEntered is raised only while a button is held down, and the hand
  // cursor over names would not appear on plain hovering.
  Grid->setMouseTracking(true);
  Grid->horizontalHeader()->setSectionResizeMode(colFinal, QHeaderView::Fixed);
  Grid->horizontalHeader()->setSectionResizeMode(colIcon, QHeaderView::Fixed);
  Grid->setColumnWidth(colFinal, 24);
  Grid->setColumnWidth(colIcon, 24);
  Grid->setColumnWidth(colRevision, 80);
  Grid->setColumnWidth(colName, 300);
  Grid->setColumnWidth(colModified, 150);
  Grid->horizontalHeader()->setStretchLastSection(true);
  // The context menu is built from the actions added to the grid, so its entries are enabled and
  // disabled together with those on the toolbar.
  Grid->setContextMenuPolicy(Qt::ActionsContextMenu);
  Grid->addActions({ActionUploadDocument, ActionGenerateDocument, ActionCompare, ActionEmail, ActionMarkAsFinalRevision,
                    ActionDelete});
  layout->addWidget(Grid, 1);
  // Has to exist before the signals are connected and before UpdateActions runs, since both reach
  // the selection through it.
  FHelper = std::make_unique<TContractDocumentRevisionsGridHelper>(*Grid);

  connect(Grid, &QTableWidget::itemSelectionChanged, this, [this] { SafeCall(this, [this] { UpdateActions(); }); });
  connect(Grid, &QTableWidget::cellClicked, this, [this](int row, int column) {
    SafeCall(this, [this, row, column] {
      GridCellClicked(row, column);
      UpdateActions();
    });
  });
  connect(Grid, &QTableWidget::cellEntered, this, [this](int row, int column) {
    // Covers revision names and upload links alike, as GridCellClicked reacts to both; an empty
    // name cell keeps the arrow.
    const bool overLink = column == colName && row >= 0 && Grid->item(row, column) && !Grid->item(row, column)->text().isEmpty();
    Grid->viewport()->setCursor(overLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
  });
  UpdateActions();
}

TFrameQVContractPropertiesDocuments::~TFrameQVContractPropertiesDocuments() = default;

// Contract, types and definitions are kept as plain pointers and must outlive their use by the
// frame. The actions are updated last, because their state depends on the helper's access and
// selection for the new contract.
void TFrameQVContractPropertiesDocuments::LoadContract(TQVContract& contract, TQVContractTypes* contractTypes, bool locked,
                                                       TQVSchemaFieldDefinitions* fieldDefinitions) {
  FContract = &contract;
  FTypes = contractTypes;
  FDefinitions = fieldDefinitions;
  FrameLocked->SetLocked(locked);
  FHelper->SetContract(contract);
  FrameLocked->Bind(contract, ContractAreaDocuments);
  UpdateActions();
}

// A load without a contract is ignored: the tab goes on showing what it had before.
void TFrameQVContractPropertiesDocuments::LoadContract(const TContractPropertiesTabLoad& load) {
  if (load.Contract) LoadContract(*load.Contract, load.ContractTypes, load.Locked, load.FieldDefinitions);
}

// Finds the type by comparing ids as text. Null means either that nothing has been loaded or that
// no type in the list has the contract's id; the generate command reports both as a missing type.
TQVContractType* TFrameQVContractPropertiesDocuments::ContractType() const {
  if (!FContract || !FTypes) return nullptr;
  TQVContractTypeList& list = FTypes->GetList();
  for (int i = 0; i < list.Count(); ++i)
    if (list.GetItem(i).GetContractTypeID().GetAsString() == FContract->GetContractTypeID().GetAsString())
      return &list.GetItem(i);
  return nullptr;
}

// Sets every action from the contract, the access rights and the selection. With two revisions
// selected, for example, E-mail is available to a user who may view, while Delete and the final
// mark are off because they need exactly one.
void TFrameQVContractPropertiesDocuments::UpdateActions() {
  const bool loaded = FContract != nullptr;
  const TContractAccess access = loaded ? FHelper->Access() : TContractAccess();
  // Tests loaded first, so a rule is not called with a null contract; before loading, all rules
  // count as refused.
  const auto can = [&](bool (*rule)(const TContractAccess&, TQVContract&)) { return loaded && rule(access, *FContract); };
  const std::vector<TQVContractDocumentRevision*> selected = FHelper->SelectedRevisions();
  const bool view = can(&TContractDocumentRevisionRules::CanViewRevisions);
  const bool generate = can(&TContractDocumentRevisionRules::CanGenerateDocuments);
  const bool upload = can(&TContractDocumentRevisionRules::CanUploadRevisions);
  ActionUploadDocument->SetEnabled(upload);
  ActionGenerateDocument->SetEnabled(generate);
  ActionAddDocument->SetEnabled(upload || generate);
  ActionCompare->SetEnabled(Grid->rowCount() > 0 && view);
  ActionEmail->SetEnabled(!selected.empty() && view);
  ActionDelete->SetEnabled(selected.size() == 1 && can(&TContractDocumentRevisionRules::CanDeleteRevisions));
  ActionMarkAsFinalRevision->SetEnabled(selected.size() == 1 && (generate || upload));
  // The size test guards front(), which must not be called on an empty selection.
  ActionMarkAsFinalRevision->SetChecked(selected.size() == 1 && selected.front()->GetIsFinalRevision().GetAsBoolean());
}

// An empty result means the user cancelled, and callers then leave without changing anything.
std::string TFrameQVContractPropertiesDocuments::AskForFile() {
  TFileDialogRequest request;
  request.Title = SUploadDocumentTitle;
  request.Filter = SUploadDocumentFilter;
  request.FileMustExist = true;
  if (!QuarnelPrompt().PromptForFileName(request)) return {};
  return request.FileName;
}

void TFrameQVContractPropertiesDocuments::ActionUploadDocumentExecute() {
  if (!FContract) return;
  // Lock and access are checked again here, before the dialog opens, so that a refusal comes
  // before the user has picked a file.
  FrameLocked->CheckEditable();
  if (!TContractDocumentRevisionRules::CanUploadRevisions(FHelper->Access(), *FContract))
    throw EQVContractError(TrRevisions(SErrorCannotUploadExistingDocument));
  const std::string path = AskForFile();
  if (path.empty()) return;
  TQVContractDocumentRevision& revision = TContractDocumentRevisionRules::AddMajorFromFile(*FContract, path);
  FHelper->AddRevisionRow(revision);
  FHelper->SelectRevision(revision);
}

// Adds a minor revision under major, whereas the upload command starts a new major one. FContract
// is used unchecked: GridCellClicked has tested it by then.
void TFrameQVContractPropertiesDocuments::UploadNewRevision(TQVContractDocumentRevision& major) {
  FrameLocked->CheckEditable();
  if (!TContractDocumentRevisionRules::CanUploadRevisions(FHelper->Access(), *FContract))
    throw EQVContractError(TrRevisions(SErrorCannotUploadNewRevision));
  const std::string path = AskForFile();
  if (path.empty()) return;
  TQVContractDocumentRevision& revision = TContractDocumentRevisionRules::AddMinorFromFile(*FContract, major, path);
  FHelper->AddRevisionRow(revision);
  FHelper->SelectRevision(revision);
}

// Only the name column reacts. A link row uploads a new revision to its group, any other row opens
// its own revision. The row is compared with the helper's count because the number comes from the
// grid, while the data is read from the rows.
void TFrameQVContractPropertiesDocuments::GridCellClicked(int row, int column) {
  if (!FContract || column != colName || row < 0 || row >= FHelper->Rows().Count()) return;
  const TContractRevisionRow& clicked = FHelper->Rows().Row(row);
  if (clicked.IsLink) {
    if (TQVContractDocumentRevision* major = FHelper->Rows().GroupRevision(row)) UploadNewRevision(*major);
    return;
  }
  if (clicked.Revision) FHelper->OpenRevision(*clicked.Revision);
}

void TFrameQVContractPropertiesDocuments::ActionGenerateDocumentExecute() {
  if (!FContract) return;
  FrameLocked->CheckEditable();
  TQVContractType* type = ContractType();
  // Tested before anything is stored, so a contract without a known type leaves the service
  // untouched.
  if (!type) throw EQVContractError(::Translate(NsContractDocuments, SErrorNoContractType));
  if (FContract->IsNew() && GQuarnelServer) {
    // The document reads the field values from the service: they are stored first.
    TQVSchemaInstance& values = FContract->GetSchemaInstance();
    UpdateDataObject(*GQuarnelServer, values);
    // The contract refers to its values by id, so the id is copied back after storing, before
    // OnContractPrepared tells the owner. Cancelling the checklist later does not undo this.
    FContract->GetSchemaInstanceID().SetAsString(values.GetSchemaInstanceID().GetAsString());
    if (OnContractPrepared) OnContractPrepared(this);
  }
  TQVContractDocumentTemplate& documentTemplate = TContractDocumentRevisionRules::PrepareTemplate(*type);
  TContractDocumentVariationSelection selection(FContract, &documentTemplate, FDefinitions);
  std::string file;
  // RunChecklist, when set, takes the place of the creation form; both report success by their
  // result and hand back the path in file.
  const bool saved = RunChecklist ? RunChecklist(*FContract, *type, selection, FDefinitions, file)
                                  : TFormQVContractDocumentCreation::Run(*FContract, *type, selection, FDefinitions, file, this);
  if (!saved || file.empty()) return;
  // Registered before the revision is added, so the helper knows of the file even if adding it
  // throws.
  FHelper->RememberTempFile(file);
  TQVContractDocumentRevision& revision = TContractDocumentRevisionRules::AddMajorFromFile(*FContract, file);
  FHelper->AddRevisionRow(revision);
  FHelper->SelectRevision(revision);
}

void TFrameQVContractPropertiesDocuments::ActionMarkAsFinalRevisionExecute() { FHelper->ToggleFinalRevision(); }

void TFrameQVContractPropertiesDocuments::ActionDeleteExecute() {
  if (!FContract) return;
  FrameLocked->CheckEditable();
  if (!TContractDocumentRevisionRules::CanDeleteRevisions(FHelper->Access(), *FContract))
    throw EQVContractError(TrRevisions(SErrorCannotDeleteRevisions));
  FHelper->DeleteSelected(true);
}

// Does nothing until a contract is loaded, so the owner can call it without knowing whether the
// tab was ever filled.
void TFrameQVContractPropertiesDocuments::UploadPendingRevisions() {
  if (FContract) TContractDocumentRevisionRules::UploadPendingRevisions(*FContract);
}

// Needs no frame instance, which is why it asks for the current access instead of the helper's. A
// refusal is thrown, not returned.
void TFrameQVContractPropertiesDocuments::OpenRevisionFile(TQVContract& contract, TQVContractDocumentRevision& revision,
                                                           bool viewOnly) {
  if (!TContractAttachments::CanViewAttachments(TContractAccess::Current(), contract, false))
    throw EQVContractError(TrRevisions(SErrorCannotViewDocumentRevision));
  TFrameQVLibraryDocumentProperties::OpenRevision(revision.GetLibraryDocumentRevision(), viewOnly, true);
}

void InstallContractDocumentsEntryPoints() {
  TContractDocumentsEntryPoints entryPoints;
  // The frame is created without a parent, so whoever asks for the tab has to take charge of it.
  entryPoints.CreateDocumentsTab = []() -> IContractPropertiesTab* { return new TFrameQVContractPropertiesDocuments(nullptr); };
  entryPoints.AttachRevisionFile = TContractDocumentRevisionRules::AttachTransitionRevision;
  // Returns true once the revision with the id has been opened and false when the contract has
  // none with it. Missing viewing rights surface as an exception, so false means only that the id
  // was not found.
  entryPoints.OpenRevision = [](TQVContract& contract, const std::string& revisionId, bool viewOnly) {
    TQVContractDocumentRevisionList& list = TContractDocumentRevisionRules::RevisionsOf(contract).GetList();
    for (int i = 0; i < list.Count(); ++i) {
      TQVContractDocumentRevision& revision = list.GetItem(i);
      if (revision.GetContractDocumentRevisionID().GetAsString() != revisionId) continue;
      TFrameQVContractPropertiesDocuments::OpenRevisionFile(contract, revision, viewOnly);
      return true;
    }
    return false;
  };
  SetContractDocumentsEntryPoints(std::move(entryPoints));
}
