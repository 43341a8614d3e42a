/*
 * Shows the four steps of generating a contract document in one dialog and enables each as the
 * checklist allows. FChecklist holds the state: Open creates and initialises it, the button
 * handlers act on it, and RefreshSteps redraws the controls from it afterwards, so no handler sets
 * a step's controls directly. FSaved decides the fate of the preview file: it is discarded on the
 * ways out unless Save Revision set the flag. Run wraps the whole exchange and returns the path of
 * the file that was kept.
 */
#include "client/contractdocs/ui/UnitFormQVContractDocumentCreation.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include "client/contractdocs/UnitContractClauseRulesEditing.h"
#include "client/contracts/ui/UnitContractTabSupport.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "platform/ui/UnitQuarnelApplication.h"

namespace {

QLabel* StepText(QWidget* owner, const char* text) {
  auto* label = new QLabel(QString::fromUtf8(text), owner);
  label->setWordWrap(true);
  return label;
}

// The bold font is meant for the title, but child widgets inherit it, so each step ends with a
// call to PlainChildren.
QGroupBox* Step(QWidget* owner, const char* title) {
  auto* box = new QGroupBox(QString::fromUtf8(title), owner);
  QFont bold = box->font();
  bold.setBold(true);
  box->setFont(bold);
  return box;
}

// The children of a bold group box keep the plain font.
void PlainChildren(QWidget* box) {
  // Works only on children that exist at the time of the call, at any depth. A widget added to the
  // box later would come out bold, so call this after the step is fully built.
  QFont plain = box->font();
  plain.setBold(false);
  for (QWidget* child : box->findChildren<QWidget*>()) child->setFont(plain);
}

}  // namespace

TFormQVContractDocumentCreation::TFormQVContractDocumentCreation(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormQVContractDocumentCreation");
  SetCaption("Document Generation Checklist");
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetPosition(TPosition::poScreenCenter);
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
  resize(720, 640);
  auto* layout = new QVBoxLayout(this);
  const TContractTabHeader header =
      AddContractTabHeader(this, layout, "Document Generation", "Follow the steps to validate, preview, and generate a new contract document.");
  LabelTitle = header.Title;
  LabelDescriptionTitle = header.Description;

  QGroupBox* one = Step(this, "Step One : Select Clauses and Variations");
  auto* oneLayout = new QVBoxLayout(one);
  oneLayout->addWidget(StepText(one,
                                "A contract template may have some variations of clauses to choose from.  Select the "
                                "clauses that best apply to this contract being created."));
  ButtonSelectVariations = new QPushButton("Select &Variations...", one);
  ButtonSelectVariations->setObjectName("ButtonSelectVariations");
  auto* oneRow = new QHBoxLayout();
  oneRow->addWidget(ButtonSelectVariations);
  // Shares a row with the button; RefreshSteps shows exactly one of the two.
  PanelNoVariations = new QLabel("There are no variations to select for this contract.", one);
  PanelNoVariations->setObjectName("PanelNoVariations");
  oneRow->addWidget(PanelNoVariations);
  oneRow->addStretch();
  oneLayout->addLayout(oneRow);
  PlainChildren(one);
  layout->addWidget(one);

  QGroupBox* two = Step(this, "Step Two : Validate");
  auto* twoLayout = new QVBoxLayout(two);
  twoLayout->addWidget(StepText(two,
                                "Review any errors or warnings encountered.  Blank or missing fields will be replaced by "
                                "a blank line.  Errors must be resolved before previewing."));
  auto* imageRow = new QHBoxLayout();
  ImageValidationSuccess = new QLabel(two);
  ImageValidationSuccess->setObjectName("ImageValidationSuccess");
  // Both result images sit in the same row, and RefreshSteps shows one of them or neither.
  ImageValidationSuccess->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(24, 24));
  ImageValidationError = new QLabel(two);
  ImageValidationError->setObjectName("ImageValidationError");
  ImageValidationError->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(24, 24));
  imageRow->addWidget(ImageValidationSuccess);
  imageRow->addWidget(ImageValidationError);
  // Column 0 holds the severity icon and column 1 the message. The grid is display only: neither
  // editing nor selecting is possible.
  GridValidation = new QTableWidget(0, 2, two);
  GridValidation->setObjectName("GridValidation");
  GridValidation->setHorizontalHeaderLabels({"", "Validation Message"});
  GridValidation->verticalHeader()->hide();
  GridValidation->setEditTriggers(QAbstractItemView::NoEditTriggers);
  GridValidation->setSelectionMode(QAbstractItemView::NoSelection);
  GridValidation->setColumnWidth(0, 24);
  GridValidation->horizontalHeader()->setStretchLastSection(true);
  imageRow->addWidget(GridValidation, 1);
  twoLayout->addLayout(imageRow, 1);
  PlainChildren(two);
  // The only step with a stretch factor, so extra window height goes to the validation messages.
  layout->addWidget(two, 1);

  QGroupBox* three = Step(this, "Step Three : Preview");
  auto* threeLayout = new QVBoxLayout(three);
  threeLayout->addWidget(StepText(three,
                                  "Generate a read-only version of the document for review.  After reviewing, close the "
                                  "document viewer and return here to save the document as a revision."));
  ButtonPreview = new QPushButton("&Preview", three);
  ButtonPreview->setObjectName("ButtonPreview");
  auto* threeRow = new QHBoxLayout();
  threeRow->addWidget(ButtonPreview);
  threeRow->addStretch();
  threeLayout->addLayout(threeRow);
  PlainChildren(three);
  layout->addWidget(three);

  QGroupBox* four = Step(this, "Step Four : Save");
  auto* fourLayout = new QVBoxLayout(four);
  fourLayout->addWidget(StepText(four,
                                 "Save the reviewed document as a revision to store the original version, prior to any "
                                 "modifications.  Subsequent modified and red-lined versions can be uploaded as "
                                 "additional revisions."));
  ButtonSaveRevision = new QPushButton("&Save Revision", four);
  ButtonSaveRevision->setObjectName("ButtonSaveRevision");
  auto* fourRow = new QHBoxLayout();
  fourRow->addWidget(ButtonSaveRevision);
  fourRow->addStretch();
  fourLayout->addLayout(fourRow);
  PlainChildren(four);
  layout->addWidget(four);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  ButtonCancel = new QPushButton("&Cancel", this);
  ButtonCancel->setObjectName("ButtonCancel");
  buttons->addWidget(ButtonCancel);
  layout->addLayout(buttons);

  // Handlers run inside SafeCall because they can raise; ButtonPreviewClick, for one, passes its
  // exceptions on after refreshing.
  connect(ButtonSelectVariations, &QPushButton::clicked, this, [this] { SafeCall(this, [this] { ButtonSelectVariationsClick(); }); });
  connect(ButtonPreview, &QPushButton::clicked, this, [this] { SafeCall(this, [this] { ButtonPreviewClick(); }); });
  connect(ButtonSaveRevision, &QPushButton::clicked, this, [this] { SafeCall(this, [this] { ButtonSaveRevisionClick(); }); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { SafeCall(this, [this] { ButtonCancelClick(); }); });
}

TFormQVContractDocumentCreation::~TFormQVContractDocumentCreation() {
  // Closed any way but Save Revision: the preview goes.
  if (FChecklist && !FSaved) FChecklist->DiscardPreview();
}

// Keeps plain pointers to the contract and the definitions for the variation wizard, so both must
// outlive the form's use. The definitions may be absent when this form stores them, as the pointer
// is only passed along.
void TFormQVContractDocumentCreation::Open(TQVContract& contract, TQVContractType& type,
                                           TContractDocumentVariationSelection& selection,
                                           TQVSchemaFieldDefinitions* definitions) {
  FContract = &contract;
  FDefinitions = definitions;
  FSaved = false;
  FChecklist = std::make_unique<TContractDocumentChecklist>(contract, type, selection, definitions);
  // Must run before RefreshSteps, which takes the rows and the button states from the checklist.
  FChecklist->Initialize();
  RefreshSteps();
}

bool TFormQVContractDocumentCreation::Execute(TQVContract& contract, TQVContractType& type,
                                              TContractDocumentVariationSelection& selection,
                                              TQVSchemaFieldDefinitions* definitions) {
  Open(contract, type, selection, definitions);
  return ShowModal() == mrOk;
}

// Leaves previewFile alone when the dialog is cancelled. After Save Revision it is overwritten,
// and an empty path still returns false, so true means that there is a path to use.
bool TFormQVContractDocumentCreation::Run(TQVContract& contract, TQVContractType& type,
                                          TContractDocumentVariationSelection& selection,
                                          TQVSchemaFieldDefinitions* definitions, std::string& previewFile, QWidget* owner) {
  TFormQVContractDocumentCreation form(owner);
  if (!form.Execute(contract, type, selection, definitions)) return false;
  // Copied while the form exists. The form is destroyed on return, but FSaved is set by then, so
  // its destructor leaves the file for the caller.
  previewFile = form.GetPreviewFile();
  return !previewFile.empty();
}

// Redraws every step from the checklist and changes nothing in it, so it can be called as often as
// needed. Before Open there is no checklist and it does nothing.
void TFormQVContractDocumentCreation::RefreshSteps() {
  if (!FChecklist) return;
  const bool variations = FChecklist->HasVariations();
  ButtonSelectVariations->setVisible(variations);
  ButtonSelectVariations->setEnabled(variations);
  PanelNoVariations->setVisible(!variations);

  // Emptying the grid first keeps rows of an earlier validation from staying or appearing twice.
  GridValidation->setRowCount(0);
  for (const TChecklistValidationRow& row : FChecklist->ValidationRows()) {
    const int at = GridValidation->rowCount();
    GridValidation->insertRow(at);
    auto* icon = new QTableWidgetItem();
    // Icon 0 is an error and 1 a warning; any other value, such as 2, gets the apply icon.
    const QStyle::StandardPixmap pixmap = row.Icon == 0   ? QStyle::SP_MessageBoxCritical
                                          : row.Icon == 1 ? QStyle::SP_MessageBoxWarning
                                                          : QStyle::SP_DialogApplyButton;
    icon->setIcon(style()->standardIcon(pixmap));
    // The number is stored too, since the severity cannot be read back from the drawn icon.
    icon->setData(Qt::UserRole, row.Icon);
    GridValidation->setItem(at, 0, icon);
    GridValidation->setItem(at, 1, new QTableWidgetItem(QString::fromStdString(row.Text)));
  }
  // This gives three outcomes: not complete shows neither image, complete and valid shows success,
  // complete but invalid shows the error.
  const bool complete = FChecklist->IsComplete();
  ImageValidationSuccess->setVisible(complete && FChecklist->IsValid());
  ImageValidationError->setVisible(complete && !FChecklist->IsValid());
  ButtonPreview->setEnabled(FChecklist->CanPreview());
  ButtonSaveRevision->setEnabled(FChecklist->CanSaveRevision());
  ButtonCancel->setEnabled(true);
}

// Lets the author choose variations, then validates again. Giving up in the wizard returns before
// anything is refreshed, with the checklist's selection as it was.
void TFormQVContractDocumentCreation::ButtonSelectVariationsClick() {
  if (!FChecklist || !FContract) return;
  TContractDocumentVariationSelection& selection = FChecklist->Selection();
  TQVContractDocumentTemplate* documentTemplate = FChecklist->Template();
  bool chosen = false;
  if (documentTemplate) {
    // The wizard works on a copy; Finish hands its choices over.
    TContractDocumentVariationSelection copy(FContract, documentTemplate, FDefinitions);
    copy.Assign(selection);
    chosen = ChooseClauseVariations(*FContract, *documentTemplate, copy, FDefinitions);
    if (chosen) selection.Assign(copy);
  } else {
    // Without a template there is no wizard to open and no copy is made; the checklist's own
    // selection is passed in directly.
    chosen = ChooseFirstVariations(selection);
  }
  if (!chosen) return;
  // The validation rows were worked out for the earlier choices, so the checklist is initialised
  // again before the steps are redrawn.
  FChecklist->Initialize();
  RefreshSteps();
}

void TFormQVContractDocumentCreation::ButtonPreviewClick() {
  if (!FChecklist) return;
  try {
    const std::string path = FChecklist->WritePreview();
    // Comes before ShellOpen so that the buttons already match the written preview while the
    // desktop's program starts, and even if it fails to start.
    RefreshSteps();
    ShellOpen(path);
  } catch (...) {
    // A failed attempt may also have changed what the checklist allows, so the steps are redrawn
    // before the error goes on to the caller. If ShellOpen failed, this is a second, harmless
    // refresh.
    RefreshSteps();
    throw;
  }
}

void TFormQVContractDocumentCreation::ButtonSaveRevisionClick() {
  // Checks again although the button is disabled when saving is not possible, because the method
  // is public and can be called without the button.
  if (!FChecklist || !FChecklist->CanSaveRevision()) return;
  // Set before the modal result, so that closeEvent and the destructor find it and keep the
  // preview file.
  FSaved = true;
  SetModalResult(mrOk);
}

void TFormQVContractDocumentCreation::ButtonCancelClick() {
  // FSaved stays false on this path, so the destructor discards once more. DiscardPreview
  // therefore has to put up with being called when the preview is already gone.
  if (FChecklist) FChecklist->DiscardPreview();
  SetModalResult(mrCancel);
}

// Covers closing the window by its frame, where no button handler runs. The preview is dropped
// first, then the base class handles the event.
void TFormQVContractDocumentCreation::closeEvent(QCloseEvent* event) {
  if (FChecklist && !FSaved) FChecklist->DiscardPreview();
  TQuarnelForm::closeEvent(event);
}
