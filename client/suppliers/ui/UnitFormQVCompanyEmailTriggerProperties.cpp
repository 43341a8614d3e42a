/*
 * Edits a company trigger that sends an e-mail: the document, the recipients, and the criterion
 * that sets it off, which is a date or a completion or review status. One
 * TCompanyEmailTriggerEditor, owned by the window, holds the state, and the frames keep a pointer
 * to it that Load sets, so Load must come before any other use. Recipient changes and the enabled
 * box go to the editor at once, while the grid and the status combos are read back by Store. OK
 * stores the criteria, commits the editor and closes; Cancel closes without a commit.
 */
#include "client/suppliers/ui/UnitFormQVCompanyEmailTriggerProperties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitCompanyPickerEntryPoint.h"
#include "client/core/UnitEmailEntryPoints.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitNumberSpinBoxes.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/ui/UnitItemRows.h"

namespace {

std::string EmailTriggerText(const char* literal) { return Translate(NsEmailTrigger, literal); }

// The window's own help topic.
constexpr int CompanyEmailTriggerHelpContext = 4560;

}  // namespace

// ---- Recipients ---------------------------------------------------------------------------------

namespace company_trigger_recipients {

// Rebuilds the list from the editor. Each item carries its index into Recipients() as user data,
// and the handlers use that index to find the row, so the list must be filled again whenever the
// recipients change. The helper objects live for one round of the loop; the items belong to the
// list, and clear deletes them.
void TListViewHelperCompanyTriggerAttendees::Fill(QTreeWidget& list, TCompanyEmailTriggerEditor& editor) {
  list.clear();
  for (int i = 0; i < static_cast<int>(editor.Recipients().size()); ++i) {
    std::unique_ptr<TListItemHelperCompanyTriggerAttendee> helper;
    if (editor.Recipients()[static_cast<size_t>(i)].CompanyUser)
      helper = std::make_unique<TListItemHelperCompanyAttendee>(editor, i);
    else
      helper = std::make_unique<TListItemHelperTriggerAttendee>(editor, i);
    auto* item = new QTreeWidgetItem(&list);
    item->setText(0, Q(helper->Row().Name));
    item->setText(1, Q(helper->Row().Email));
    item->setData(0, Qt::UserRole, i);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    // Fixed rows show the partial state whatever their Checked value, which together with the grey
    // text sets them apart from rows the user can switch.
    item->setCheckState(0, helper->Fixed() ? Qt::PartiallyChecked : helper->Row().Checked ? Qt::Checked : Qt::Unchecked);
    // Company users and other recipients look different.
    item->setIcon(0, list.style()->standardIcon(helper->IsCompanyUser() ? QStyle::SP_DirHomeIcon : QStyle::SP_FileIcon));
    if (helper->Fixed()) item->setForeground(0, QBrush(Qt::gray));
  }
}

TFrameQVCompanyTriggerRecipients::TFrameQVCompanyTriggerRecipients(QWidget* parent) : QWidget(parent) {
  setObjectName("FrameRecipients");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* toolbar = new QHBoxLayout();
  toolbar->addWidget(new QLabel("Recipients", this));
  toolbar->addStretch(1);
  ButtonAddRecipient = new QPushButton("Add Recipient", this);
  ButtonAddRecipient->setObjectName("ButtonAddRecipient");
  ButtonRemoveRecipient = new QPushButton("Remove Recipient", this);
  ButtonRemoveRecipient->setObjectName("ButtonRemoveRecipient");
  toolbar->addWidget(ButtonAddRecipient);
  toolbar->addWidget(ButtonRemoveRecipient);
  layout->addLayout(toolbar);
  ListView = new QTreeWidget(this);
  ListView->setObjectName("ListViewRecipients");
  ListView->setRootIsDecorated(false);
  ListView->setHeaderLabels({"Name", "E-mail Address"});
  ListView->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  ListView->header()->setSectionResizeMode(1, QHeaderView::Stretch);
  layout->addWidget(ListView, 1);
  CheckBoxAllUsers = new QCheckBox("All users in the company", this);
  CheckBoxAllUsers->setObjectName("CheckBoxAllUsers");
  layout->addWidget(CheckBoxAllUsers);

  connect(ListView, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
    // Filling the list also raises itemChanged, once for each text or check state set, so the flag
    // keeps those from being taken for clicks.
    if (FFilling || !FEditor) return;
    const int row = item->data(0, Qt::UserRole).toInt();
    const bool wanted = item->checkState(0) == Qt::Checked;
    // The signal also comes for changes that leave the check state alone, so the row is toggled
    // only when the wanted state differs from the stored one. A click on a fixed row changes
    // nothing in the editor, and the refill below brings its partial mark back.
    if (!FEditor->IsFixed(row) && wanted != FEditor->Recipients()[static_cast<size_t>(row)].Checked)
      FEditor->ToggleRecipient(row);
    // The list is filled again once the view is done with the clicked item.
    DeferRebuild(this, [this] {
      if (FEditor) Refresh();
    });
  });
  connect(ListView, &QTreeWidget::currentItemChanged, this, [this] {
    QTreeWidgetItem* item = ListView->currentItem();
    ButtonRemoveRecipient->setEnabled(
        item && FEditor && !FEditor->Recipients()[static_cast<size_t>(item->data(0, Qt::UserRole).toInt())].CompanyUser);
  });
  connect(CheckBoxAllUsers, &QCheckBox::toggled, this, [this](bool checked) {
    // Refresh sets this box from the editor, which raises toggled as well; without the flag that
    // would call SetAllUsers and start another Refresh from inside the first.
    if (FFilling || !FEditor) return;
    FEditor->SetAllUsers(checked);
    Refresh();
  });
  connect(ButtonAddRecipient, &QPushButton::clicked, this, [this] { SafeCall(this, [this] { AddRecipient(); }); });
  connect(ButtonRemoveRecipient, &QPushButton::clicked, this, [this] { SafeCall(this, [this] { RemoveRecipient(); }); });
}

void TFrameQVCompanyTriggerRecipients::Load(TCompanyEmailTriggerEditor& editor) {
  // The frame does not own the editor, which must stay alive while the frame is in use.
  FEditor = &editor;
  Refresh();
}

void TFrameQVCompanyTriggerRecipients::Refresh() {
  FFilling = true;
  // Filling deletes the items, so the position is remembered and not the pointer. If row 2 of
  // three was current and the list shrinks to two rows, 2 is no longer below the count and nothing
  // is selected again.
  const int current = ListView->currentItem() ? ListView->indexOfTopLevelItem(ListView->currentItem()) : -1;
  FHelper.Fill(*ListView, *FEditor);
  CheckBoxAllUsers->setChecked(FEditor->AllUsers());
  if (current >= 0 && current < ListView->topLevelItemCount()) ListView->setCurrentItem(ListView->topLevelItem(current));
  ButtonRemoveRecipient->setEnabled(false);
  FFilling = false;
}

void TFrameQVCompanyTriggerRecipients::AddRecipient() {
  std::string users;
  if (!CreateCompanyPicker()->SelectCompaniesOrUsers(cpmPickUsers, users)) return;
  const int added = FEditor->AddRecipients(users);
  Refresh();
  // The new row can be selected only after Refresh has created its item. A negative result means
  // there is no row to select.
  if (added >= 0) ListView->setCurrentItem(ListView->topLevelItem(added));
}

// A company user goes straight to the editor, whose exception explains the refusal, so the user is
// not asked to confirm something that cannot happen. Other recipients are removed after a Yes, and
// the list is refilled because the later indexes shift.
void TFrameQVCompanyTriggerRecipients::RemoveRecipient() {
  QTreeWidgetItem* item = ListView->currentItem();
  if (!item) return;
  const int row = item->data(0, Qt::UserRole).toInt();
  if (FEditor->Recipients()[static_cast<size_t>(row)].CompanyUser) {
    FEditor->RemoveRecipient(row);  // raises the company-user message
    return;
  }
  if (MessageDlg(EmailTriggerText(SPromptRemoveRecipient), TMsgDlgType::mtConfirmation, mbYesNo) != mrYes) return;
  FEditor->RemoveRecipient(row);
  Refresh();
}

}  // namespace company_trigger_recipients

// ---- Times grid ---------------------------------------------------------------------------------

TFrameQVCompanyTriggerTimes::TFrameQVCompanyTriggerTimes(QWidget* parent) : QWidget(parent) {
  setObjectName("FrameTimes");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The column order is fixed: Refresh places the cell widgets by number and Store casts them back
  // by the same number, so a moved or added column has to be changed in both.
  Grid = new QTableWidget(0, 5, this);
  Grid->setObjectName("GridTimes");
  Grid->setHorizontalHeaderLabels({"Date Field", "Time Span ", "Units", "Direction", "Enabled"});
  Grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  Grid->verticalHeader()->setVisible(false);
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  layout->addWidget(Grid, 1);
  auto* buttons = new QHBoxLayout();
  ButtonAddTime = new QPushButton("&Add Execution Time", this);
  ButtonAddTime->setObjectName("ButtonAddTime");
  ButtonRemoveTime = new QPushButton("&Remove Execution Time", this);
  ButtonRemoveTime->setObjectName("ButtonRemoveTime");
  buttons->addWidget(ButtonAddTime);
  buttons->addWidget(ButtonRemoveTime);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  connect(ButtonAddTime, &QPushButton::clicked, this, [this] { SafeCall(this, [this] { AddTime(); }); });
  connect(ButtonRemoveTime, &QPushButton::clicked, this, [this] { SafeCall(this, [this] { RemoveTime(); }); });
}

void TFrameQVCompanyTriggerTimes::Load(TCompanyEmailTriggerEditor& editor) {
  FEditor = &editor;
  Refresh();
}

// Builds all rows anew from the editor, and setting the row count to 0 first discards the old cell
// widgets. Whatever was typed but not stored is lost, which is why AddTime and RemoveTime call
// Store beforehand.
void TFrameQVCompanyTriggerTimes::Refresh() {
  Grid->setRowCount(0);
  const std::vector<TCompanyEmailTriggerEditor::TTimeRow>& rows = FEditor->Times();
  Grid->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const TCompanyEmailTriggerEditor::TTimeRow& row = rows[static_cast<size_t>(r)];
    auto* field = new QComboBox(Grid);
    for (const auto& entry : FEditor->DateFieldEntries()) field->addItem(Q(entry.Name));
    // FieldEntry is a position in DateFieldEntries(), so the combo has to list the entries in that
    // same order, without sorting or filtering.
    field->setCurrentIndex(row.FieldEntry);
    Grid->setCellWidget(r, 0, field);
    auto* span = new TSpinEdit(Grid);
    // The range is set before the value because a spin box clamps to the range in force. A span
    // above MaxGridTimeSpan shows as that maximum, and the next Store writes the maximum back.
    span->setRange(0, MaxGridTimeSpan);
    span->setValue(row.Span);
    Grid->setCellWidget(r, 1, span);
    auto* units = new QComboBox(Grid);
    units->addItems({Q(TimeTypeText(ttDays, NsEmailTrigger)), Q(TimeTypeText(ttMonths, NsEmailTrigger))});
    // Index 0 is days and 1 is months, and Store reads them the same way. Direction follows the
    // same pattern, with 0 for before and 1 for after.
    units->setCurrentIndex(row.Unit == ttMonths ? 1 : 0);
    Grid->setCellWidget(r, 2, units);
    auto* direction = new QComboBox(Grid);
    direction->addItems({Q(EmailTriggerText(SArrayBefore)), Q(EmailTriggerText(SArrayAfter))});
    direction->setCurrentIndex(row.After ? 1 : 0);
    Grid->setCellWidget(r, 3, direction);
    auto* enabled = new QCheckBox(Grid);
    enabled->setChecked(row.Enabled);
    Grid->setCellWidget(r, 4, enabled);
  }
}

// Copies the cell widgets back into the editor's rows by position. The static casts rely on
// Refresh having created the widgets, and the loop stops at the shorter of grid and rows. Nothing
// is validated here.
void TFrameQVCompanyTriggerTimes::Store() {
  std::vector<TCompanyEmailTriggerEditor::TTimeRow>& rows = FEditor->Times();
  for (int r = 0; r < Grid->rowCount() && r < static_cast<int>(rows.size()); ++r) {
    TCompanyEmailTriggerEditor::TTimeRow& row = rows[static_cast<size_t>(r)];
    row.FieldEntry = static_cast<QComboBox*>(Grid->cellWidget(r, 0))->currentIndex();
    row.Span = static_cast<QSpinBox*>(Grid->cellWidget(r, 1))->value();
    row.Unit = static_cast<QComboBox*>(Grid->cellWidget(r, 2))->currentIndex() == 1 ? ttMonths : ttDays;
    row.After = static_cast<QComboBox*>(Grid->cellWidget(r, 3))->currentIndex() == 1;
    row.Enabled = static_cast<QCheckBox*>(Grid->cellWidget(r, 4))->isChecked();
  }
}

void TFrameQVCompanyTriggerTimes::AddTime() {
  // Keeps pending edits. If the user has typed 14 into the first row and then adds another,
  // Refresh would otherwise put the old span back.
  Store();
  const int row = FEditor->AddTime();
  Refresh();
  Grid->selectRow(row);
  if (QWidget* field = Grid->cellWidget(row, 0)) field->setFocus();
}

void TFrameQVCompanyTriggerTimes::RemoveTime() {
  Store();
  const QModelIndexList selected = Grid->selectionModel()->selectedRows();
  // Without a selection the row is -1, and the editor's exception then ends the method before the
  // confirmation is shown.
  const int row = selected.isEmpty() ? -1 : selected.first().row();
  if (row < 0) FEditor->RemoveTime(row);  // raises the no-selection message
  if (MessageDlg(EmailTriggerText(SPromptRemoveSelectedRow), TMsgDlgType::mtConfirmation, mbYesNo) != mrYes) return;
  FEditor->RemoveTime(row);
  Refresh();
}

// ---- Criteria -----------------------------------------------------------------------------------

TFrameQVCompanyTriggerExecutionCriteria::TFrameQVCompanyTriggerExecutionCriteria(QWidget* parent) : QWidget(parent) {
  setObjectName("FrameCriteria");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* grid = new QGridLayout();
  RadioDate = new QRadioButton("Date:", this);
  RadioDate->setObjectName("RadioDate");
  RadioCompletion = new QRadioButton("Completion status becomes:", this);
  RadioCompletion->setObjectName("RadioCompletion");
  RadioReview = new QRadioButton("Review status becomes:", this);
  RadioReview->setObjectName("RadioReview");
  ComboCompletion = new QComboBox(this);
  ComboCompletion->setObjectName("ComboCompletion");
  ComboReview = new QComboBox(this);
  ComboReview->setObjectName("ComboReview");
  grid->addWidget(RadioCompletion, 0, 0);
  grid->addWidget(ComboCompletion, 0, 1);
  grid->addWidget(RadioReview, 1, 0);
  grid->addWidget(ComboReview, 1, 1);
  grid->addWidget(RadioDate, 2, 0);
  grid->setColumnStretch(1, 1);
  layout->addLayout(grid);
  FrameTimes = new TFrameQVCompanyTriggerTimes(this);
  layout->addWidget(FrameTimes, 1);
  // Shared by the three radio buttons. It stores the grid before the editor changes criterion,
  // then shows the new state. The buttons connect to clicked, which setChecked does not raise, so
  // ShowCriterion can set them without ending up here again.
  const auto choose = [this](TCompanyEmailTriggerEditor::TCriterion criterion) {
    if (FLoading || !FEditor) return;
    FrameTimes->Store();
    FEditor->SetCriterion(criterion);
    ShowCriterion();
  };
  connect(RadioDate, &QRadioButton::clicked, this, [choose] { choose(TCompanyEmailTriggerEditor::ecDate); });
  connect(RadioCompletion, &QRadioButton::clicked, this, [choose] { choose(TCompanyEmailTriggerEditor::ecCompletion); });
  connect(RadioReview, &QRadioButton::clicked, this, [choose] { choose(TCompanyEmailTriggerEditor::ecReview); });
}

void TFrameQVCompanyTriggerExecutionCriteria::Load(TCompanyEmailTriggerEditor& editor) {
  FEditor = &editor;
  FLoading = true;
  // Both combos are cleared first so that a second Load does not double their entries. The order
  // of the literals is a contract with the editor's indexes: completion has 0 for saved and 1 for
  // submitted, review has 0 for verified, 1 for unverified and 2 for rejected.
  ComboCompletion->clear();
  for (const char* literal : {SCaptionProfileCompletionSaved, SCaptionProfileCompletionSubmitted})
    ComboCompletion->addItem(Q(EmailTriggerText(literal)));
  ComboReview->clear();
  for (const char* literal : {SCaptionProfileReviewVerified, SCaptionProfileReviewUnverified, SCaptionProfileReviewRejected})
    ComboReview->addItem(Q(EmailTriggerText(literal)));
  FrameTimes->Load(editor);
  FLoading = false;
  ShowCriterion();
}

// Brings the controls in line with the editor's criterion: just the matching combo is enabled, and
// the times grid with its buttons works for the date criterion alone. A disabled grid keeps its
// rows, so they are still there when the user returns to dates.
void TFrameQVCompanyTriggerExecutionCriteria::ShowCriterion() {
  FLoading = true;
  const TCompanyEmailTriggerEditor::TCriterion criterion = FEditor->Criterion();
  // The radio buttons share one parent, so Qt keeps them exclusive, and checking the right one
  // unchecks the one that was set before.
  RadioDate->setChecked(criterion == TCompanyEmailTriggerEditor::ecDate);
  RadioCompletion->setChecked(criterion == TCompanyEmailTriggerEditor::ecCompletion);
  RadioReview->setChecked(criterion == TCompanyEmailTriggerEditor::ecReview);
  ComboCompletion->setEnabled(criterion == TCompanyEmailTriggerEditor::ecCompletion);
  ComboCompletion->setCurrentIndex(FEditor->CompletionIndex());
  ComboReview->setEnabled(criterion == TCompanyEmailTriggerEditor::ecReview);
  ComboReview->setCurrentIndex(FEditor->ReviewIndex());
  const bool dates = criterion == TCompanyEmailTriggerEditor::ecDate;
  FrameTimes->Grid->setEnabled(dates);
  FrameTimes->ButtonAddTime->setEnabled(dates);
  FrameTimes->ButtonRemoveTime->setEnabled(dates);
  FLoading = false;
}

// Passes on the status of the active criterion and -1 for the other. With review chosen and
// "rejected" selected, completion gets -1 and review gets 2; with the date criterion both get -1.
// The times are stored in every case.
void TFrameQVCompanyTriggerExecutionCriteria::Store() {
  FEditor->SetCompletionIndex(FEditor->Criterion() == TCompanyEmailTriggerEditor::ecCompletion ? ComboCompletion->currentIndex() : -1);
  FEditor->SetReviewIndex(FEditor->Criterion() == TCompanyEmailTriggerEditor::ecReview ? ComboReview->currentIndex() : -1);
  FrameTimes->Store();
}

// ---- The window ---------------------------------------------------------------------------------

TFormQVCompanyEmailTriggerProperties::TFormQVCompanyEmailTriggerProperties(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormQVCompanyEmailTriggerProperties");
  SetCaption("Company Trigger: Send E-mail");
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetPosition(TPosition::poScreenCenter);
  resize(640, 620);
  auto* layout = new QVBoxLayout(this);
  auto* documentRow = new QHBoxLayout();
  auto* label = new QLabel("E-mail &Document:", this);
  // The trailing underscore keeps the field apart from the form's EditEmailDocument method. The
  // box is read-only because it just displays the subject; the document is changed through the
  // button beside it.
  EditEmailDocument_ = new QLineEdit(this);
  EditEmailDocument_->setObjectName("EditEmailDocument");
  EditEmailDocument_->setReadOnly(true);
  label->setBuddy(EditEmailDocument_);
  ButtonEmailDocument = new QPushButton("...", this);
  ButtonEmailDocument->setObjectName("ButtonEmailDocument");
  ButtonEmailDocument->setFixedWidth(32);
  documentRow->addWidget(label);
  documentRow->addWidget(EditEmailDocument_, 1);
  documentRow->addWidget(ButtonEmailDocument);
  layout->addLayout(documentRow);
  CheckBoxEnabled = new QCheckBox("This trigger is &enabled", this);
  CheckBoxEnabled->setObjectName("CheckBoxEnabled");
  layout->addWidget(CheckBoxEnabled);
  FrameRecipients = new company_trigger_recipients::TFrameQVCompanyTriggerRecipients(this);
  layout->addWidget(FrameRecipients, 1);
  auto* criteriaBox = new QGroupBox("Execution Criteria", this);
  auto* criteriaLayout = new QVBoxLayout(criteriaBox);
  FrameCriteria = new TFrameQVCompanyTriggerExecutionCriteria(criteriaBox);
  criteriaLayout->addWidget(FrameCriteria);
  layout->addWidget(criteriaBox, 1);
  QHBoxLayout* buttons = AddOkCancelRow(this, layout, ButtonOK, ButtonCancel);
  ButtonHelp = new QPushButton("Help", this);
  ButtonHelp->setObjectName("ButtonHelp");
  buttons->addWidget(ButtonHelp);

  connect(ButtonEmailDocument, &QPushButton::clicked, this, [this] { SafeCall(this, [this] { EditEmailDocument(); }); });
  connect(ButtonOK, &QPushButton::clicked, this, [this] { SafeCall(this, [this] { ButtonOKClick(); }); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(ButtonHelp, &QPushButton::clicked, this, [] { ShowFormHelp(CompanyEmailTriggerHelpContext); });
  // Writes straight to the editor, so ButtonOKClick has nothing to collect for this box. When Load
  // sets the box, the signal merely hands back the value just read.
  connect(CheckBoxEnabled, &QCheckBox::toggled, this, [this](bool checked) { FEditor.SetEnabled(checked); });
}

bool TFormQVCompanyEmailTriggerProperties::Execute(const TQVCompanyTrigger* trigger, TQVCompany& company,
                                                   TQVSchemaFieldDefinitions* definitions) {
  Load(trigger, company, definitions);
  return ShowModal() == mrOk;
}

void TFormQVCompanyEmailTriggerProperties::Load(const TQVCompanyTrigger* trigger, TQVCompany& company,
                                                TQVSchemaFieldDefinitions* definitions) {
  // The editor must be opened first, since the lines below and both frames read their contents
  // from it.
  FEditor.Open(trigger, company, definitions);
  EditEmailDocument_->setText(Q(FEditor.Subject()));
  CheckBoxEnabled->setChecked(FEditor.Enabled());
  FrameRecipients->Load(FEditor);
  FrameCriteria->Load(FEditor);
}

void TFormQVCompanyEmailTriggerProperties::EditEmailDocument() {
  TQVEmailDocument& document = FEditor.Trigger().GetEmailDocument();
  // A document without a subject counts as not yet written, so the e-mail editor starts with an
  // empty node and not with the stored XML.
  TXMLNode node = document.GetSubject().GetText().empty() ? TXMLNode() : LoadXML(document.GetXML());
  // The leading :: picks the global function; without it the name would mean this method. A false
  // result leaves the trigger's document as it was.
  if (!::EditEmailDocument(TXMLNode(), node, CompanyTriggerEmailTemplateType, document.GetFieldXML().GetText())) return;
  if (!node) return;
  FEditor.SetEmailDocumentXml(node.Xml());
  // The subject is read back from the editor after the new XML is set, so the box shows what is
  // stored there.
  EditEmailDocument_->setText(Q(FEditor.Subject()));
}

void TFormQVCompanyEmailTriggerProperties::ButtonOKClick() {
  // The order matters: Commit can only include the grid and combo values once Store has handed
  // them over. If either call raises, the modal result is not set and the window stays open with
  // the user's input.
  FrameCriteria->Store();
  FEditor.Commit();
  SetModalResult(mrOk);
}
