/*
 * Edits one adjustment on two pages: the items first, then the bidders, the amount and the name.
 * FEdit holds the state and the widgets show it: loading fills the widgets from FEdit,
 * ReadControls brings their contents back, and UpdateAmountEdits shows the amount that belongs to
 * the chosen kind. FLoading is on while code sets or commits controls, to keep their handlers from
 * taking this for user input. Page changes, buttons and the final XML go through the overrides of
 * the wizard base.
 */
#include "client/optimization/ui/UnitFormBidOptimizationAdjustmentProperties.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/optimization/UnitBidOptimizationConstraintEditors.h"
#include "client/optimization/ui/UnitFrameConstraintBidderSelect.h"
#include "client/optimization/ui/UnitFrameConstraintItemSelect.h"
#include "client/optimization/ui/UnitOptimizationDialogParts.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"

namespace {
constexpr int AdjustmentHelpContext = 2400;
}

// Builds the widgets of both pages first and connects the handlers at the end, so the ranges and
// formats set on the way run no handler.
TFormBidOptimizationAdjustmentProperties::TFormBidOptimizationAdjustmentProperties(QWidget* owner, TConstraintBidderList bidders)
    : TFormBidOptimizationConstraintWizard(owner), FEdit(bidders) {
  SetUpOptimizationEditor(this, "FormBidOptimizationAdjustmentProperties", "Adjustment Properties", 700, 600);
  auto* layout = new QVBoxLayout(this);
  PageControl = CreateOptimizationPageControl(this);
  auto* items = new QWidget(PageControl);
  items->setObjectName("TabSheetItems");
  {
    auto* box = new QVBoxLayout(items);
    box->setContentsMargins(0, 0, 0, 0);
    AddOptimizationDialogHeader(items, box, "Adjust Items",
                                "An adjustment applies a discount or a penalty to certain bidders' bids on certain items, "
                                "or replaces their bid by an exact amount.  First specify the items to adjust.");
    auto* group = new QGroupBox("Specify the Items to Adjust", items);
    auto* inner = new QVBoxLayout(group);
    FrameConstraintItemSelect = new TFrameConstraintItemSelect(group);
    // The allocation editor shows this choice in the same frame; an adjustment does not offer it.
    FrameConstraintItemSelect->SetApplyIndividuallyVisible(false);
    inner->addWidget(FrameConstraintItemSelect);
    box->addWidget(group, 1);
  }
  PageControl->addWidget(items);
  auto* options = new QWidget(PageControl);
  options->setObjectName("TabSheetOptions");
  {
    auto* box = new QVBoxLayout(options);
    box->setContentsMargins(0, 0, 0, 0);
    AddOptimizationDialogHeader(options, box, "Adjustment Options", "Specify the bidders to adjust and the adjustment.");
    auto* group = new QGroupBox("Specify the Bidders to Adjust", options);
    auto* inner = new QVBoxLayout(group);
    FrameConstraintBidderSelect = new TFrameConstraintBidderSelect(group, bidders);
    inner->addWidget(FrameConstraintBidderSelect);
    box->addWidget(group, 1);
    auto* amountGroup = new QGroupBox("Specify the Adjustment", options);
    auto* grid = new QGridLayout(amountGroup);
    RadioButtonPercent = new QRadioButton("Adjust the bid(s) by a specified &percentage:", amountGroup);
    RadioButtonPercent->setObjectName("RadioButtonPercent");
    RadioButtonBidAmount = new QRadioButton("Specify an &exact bid amount:", amountGroup);
    RadioButtonBidAmount->setObjectName("RadioButtonBidAmount");
    EditPercent = new TFloatSpinEdit(amountGroup, "EditPercent");
    EditPercent->SetFloatFormat("#0.######");
    // Both signs are accepted, since an adjustment may be a discount or a penalty.
    EditPercent->SetMinValue(-100);
    EditPercent->SetMaxValue(100);
    EditPercent->setMaximumWidth(140);
    EditBidAmount = new TFloatSpinEdit(amountGroup, "EditBidAmount");
    EditBidAmount->SetFloatFormat("#0.00####");
    EditBidAmount->SetMinValue(-1e15);
    EditBidAmount->SetMaxValue(1e15);
    EditBidAmount->setMaximumWidth(140);
    grid->addWidget(RadioButtonPercent, 0, 0);
    grid->addWidget(EditPercent, 0, 1);
    grid->addWidget(new QLabel("%", amountGroup), 0, 2);
    grid->addWidget(RadioButtonBidAmount, 1, 0);
    grid->addWidget(EditBidAmount, 1, 1);
    grid->setColumnStretch(3, 1);
    box->addWidget(amountGroup);
    auto* nameGroup = new QGroupBox("Name the Adjustment", options);
    auto* form = new QFormLayout(nameGroup);
    EditName = new QLineEdit(nameGroup);
    EditName->setObjectName("EditName");
    auto* label = new QLabel("&Name:", nameGroup);
    label->setBuddy(EditName);
    form->addRow(label, EditName);
    box->addWidget(nameGroup);
  }
  PageControl->addWidget(options);
  layout->addWidget(PageControl, 1);
  AddOptimizationPageButtons(this, layout, AdjustmentHelpContext);

  const auto changed = [this] { SelectionChanged(); };
  FrameConstraintItemSelect->OnChange = [changed](TFrameConstraintItemSelect*) { changed(); };
  FrameConstraintBidderSelect->OnChange = [changed](TFrameConstraintBidderSelect*) { changed(); };
  for (QRadioButton* button : {RadioButtonPercent, RadioButtonBidAmount})
    connect(button, &QRadioButton::clicked, this, [this, changed] {
      if (FLoading) return;
      // Must run while FEdit.Exact still has the old kind, so that the value being left is stored
      // before its edit goes blank. With 5 typed as the percentage, a click on the exact amount
      // stores Percent = 5 and blanks the edit; a click back shows 5 again.
      ReadControls();
      FEdit.Exact = RadioButtonBidAmount->isChecked();
      UpdateAmountEdits();
      changed();
    });
  for (TFloatSpinEdit* edit : {EditPercent, EditBidAmount}) {
    // Value changes and typing are reported separately; textEdited lets the buttons follow each
    // keystroke, before the text is committed as a value.
    edit->OnValueChanged = [changed](TFloatSpinEdit*) { changed(); };
    connect(edit, &QLineEdit::textEdited, this, changed);
  }
  ConnectNameEdit();
}

void TFormBidOptimizationAdjustmentProperties::LoadConstraint(const std::string& adjustmentXml, const TXMLNode& eventXml,
                                                              const TXMLNode& scenarioXml) {
  FLoading = true;
  try {
    FEdit.Load(adjustmentXml, eventXml, scenarioXml);
  } catch (...) {
    // Without this reset a failed load would leave the form ignoring its own controls, as the
    // handlers return while FLoading is on.
    FLoading = false;
    throw;
  }
  FrameConstraintItemSelect->LoadSelection(FEdit.Adjustment, eventXml, scenarioXml);
  FrameConstraintBidderSelect->LoadSelection(FEdit.Adjustment, eventXml, scenarioXml);
  // Takes over what the frames made of the XML, so the name refreshed below is formed from the
  // selections the pages show.
  FEdit.Items = FrameConstraintItemSelect->Selection();
  FEdit.Bidders = FrameConstraintBidderSelect->Selection();
  (FEdit.Exact ? RadioButtonBidAmount : RadioButtonPercent)->setChecked(true);
  UpdateAmountEdits();
  FEdit.RefreshName();
  ShowName();
  // Follows ShowName because a QLineEdit drops its modified flag when its text is set by code.
  EditName->setModified(FEdit.NameTyped);
  // ShowPage runs with FLoading already off and can reach the handlers. The state left by loading
  // is kept here and put back afterwards, so opening the form does not count as an edit.
  const bool modified = FEdit.Modified;
  FLoading = false;
  ShowPage(0);
  FEdit.Modified = modified;
  UpdateButtons();
}

// Shows the amount of the chosen kind. With Exact set and BidAmount 12.5, the percentage is
// disabled and blank and the other edit shows 12.5. FLoading returns to its former value and not
// to false, because LoadConstraint calls this in the middle of its own loading.
void TFormBidOptimizationAdjustmentProperties::UpdateAmountEdits() {
  const bool loading = FLoading;
  FLoading = true;
  // The chosen kind's edit shows its value; the other one is blank and keeps its value in the
  // model until it is chosen again.
  EditPercent->setEnabled(!FEdit.Exact);
  // Has to come before SetNull below: the edit going blank must allow nulls first, while the
  // active one must hold a number.
  EditPercent->SetAllowNulls(FEdit.Exact);
  EditBidAmount->setEnabled(FEdit.Exact);
  EditBidAmount->SetAllowNulls(!FEdit.Exact);
  if (FEdit.Exact) {
    EditPercent->SetNull(true);
    EditBidAmount->SetValue(FEdit.BidAmount);
  } else {
    EditBidAmount->SetNull(true);
    EditPercent->SetValue(FEdit.Percent);
  }
  FLoading = loading;
}

// Brings the selections and the active amount into FEdit. The amount of the other kind is not
// read, since its edit is blank and would overwrite the remembered value.
void TFormBidOptimizationAdjustmentProperties::ReadControls() {
  FEdit.Items = FrameConstraintItemSelect->Selection();
  FEdit.Bidders = FrameConstraintBidderSelect->Selection();
  const bool loading = FLoading;
  FLoading = true;
  // A blank edit leaves Percent as it was. CommitText turns typed text into the value first, with
  // FLoading on because this can report a value change.
  if (!FEdit.Exact && !EditPercent->IsNull()) {
    EditPercent->CommitText();
    FEdit.Percent = EditPercent->Value();
  }
  if (FEdit.Exact && !EditBidAmount->IsNull()) {
    EditBidAmount->CommitText();
    FEdit.BidAmount = EditBidAmount->Value();
  }
  FLoading = loading;
}

// The name is refreshed whenever a page is shown, so the one on the second page follows the items
// chosen on the first. The page number makes no difference.
void TFormBidOptimizationAdjustmentProperties::PageShown(int) {
  if (FLoading) return;
  ReadControls();
  FEdit.RefreshName();
  ShowName();
}

// The first page asks the frame directly. The second asks FEdit, which knows just what the last
// ReadControls brought in, so that has to run before.
bool TFormBidOptimizationAdjustmentProperties::PageComplete(int page) {
  return page == 0 ? FrameConstraintItemSelect->IsSelectionValid() : FEdit.CanFinish();
}
