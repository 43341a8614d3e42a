/*
 * Runs a two-page wizard for a constraint that limits what chosen bidders may receive: page 0
 * picks the items, page 1 the bidders, the amount and the name. FEdit holds the constraint;
 * LoadConstraint moves it into the controls and ReadControls moves the controls back. A new bidder
 * selection may change which check boxes apply, so its handler reads the controls, lets
 * FEdit.UpdateChecks decide and then shows the result through ShowChecks. FLoading keeps handlers
 * quiet while code, not the user, writes to the controls.
 */
#include "client/optimization/ui/UnitFormBidOptimizationLimitConstraint.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/optimization/ui/UnitFrameConstraintBidderSelect.h"
#include "client/optimization/ui/UnitFrameConstraintItemSelect.h"
#include "client/optimization/ui/UnitOptimizationDialogParts.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"

namespace {
constexpr int LimitHelpContext = 2310;
}

TFormBidOptimizationLimitConstraint::TFormBidOptimizationLimitConstraint(QWidget* owner, TConstraintBidderList bidders)
    : TFormBidOptimizationConstraintWizard(owner), FEdit(bidders) {
  SetUpOptimizationEditor(this, "FormBidOptimizationLimitConstraint", "Limit Constraint", 700, 600);
  auto* layout = new QVBoxLayout(this);
  PageControl = CreateOptimizationPageControl(this);
  auto* items = new QWidget(PageControl);
  items->setObjectName("TabSheetLimitType");
  {
    auto* box = new QVBoxLayout(items);
    box->setContentsMargins(0, 0, 0, 0);
    AddOptimizationDialogHeader(items, box, "Limit Type",
                                "A limit sets a minimum, a maximum or an exact amount of the business that certain "
                                "bidders may receive.  First specify the items to limit.");
    auto* group = new QGroupBox("Specify the Items to Limit", items);
    auto* inner = new QVBoxLayout(group);
    FrameConstraintItemSelect = new TFrameConstraintItemSelect(group);
    inner->addWidget(FrameConstraintItemSelect);
    box->addWidget(group, 1);
  }
  // The order of the addWidget calls gives the page numbers: the items become page 0, as
  // PageComplete expects.
  PageControl->addWidget(items);
  auto* options = new QWidget(PageControl);
  options->setObjectName("TabSheetLimitOptions");
  {
    auto* box = new QVBoxLayout(options);
    box->setContentsMargins(0, 0, 0, 0);
    AddOptimizationDialogHeader(options, box, "Limit Options", "Specify the bidders to limit and the amount of the limit.");
    auto* group = new QGroupBox("Specify the Bidders to Limit", options);
    auto* inner = new QVBoxLayout(group);
    FrameConstraintBidderSelect = new TFrameConstraintBidderSelect(group, bidders);
    inner->addWidget(FrameConstraintBidderSelect);
    CheckBoxApplyBidderIndividually = new QCheckBox("A&pply to each bidder individually", group);
    CheckBoxApplyBidderIndividually->setObjectName("CheckBoxApplyBidderIndividually");
    inner->addWidget(CheckBoxApplyBidderIndividually);
    CheckBoxApplyAwardedBidders = new QCheckBox("Apply only to bidders who receive some of this specified business", group);
    CheckBoxApplyAwardedBidders->setObjectName("CheckBoxApplyAwardedBidders");
    inner->addWidget(CheckBoxApplyAwardedBidders);
    box->addWidget(group, 1);
    auto* amountGroup = new QGroupBox("Specify the Limit", options);
    auto* row = new QHBoxLayout(amountGroup);
    ComboBoxAmountType = new TComboBox(amountGroup, "ComboBoxAmountType");
    ComboBoxAmountType->SetStyle(TComboBoxStyle::csDropDownList);
    // The list position is stored as FEdit.AmountType, so the order is part of the data: choosing
    // "at least" stores 1.
    ComboBoxAmountType->SetItems({"exactly", "at least", "no more than"});
    EditAmount = new TFloatSpinEdit(amountGroup, "EditAmount");
    EditAmount->SetFloatFormat("#0.######");
    EditAmount->SetMinValue(-1e15);
    EditAmount->SetMaxValue(1e15);
    EditAmount->setMaximumWidth(140);
    ComboBoxUnits = new TComboBox(amountGroup, "ComboBoxUnits");
    ComboBoxUnits->SetStyle(TComboBoxStyle::csDropDownList);
    // As above, the position is the stored value, with "Percent of Units" giving FEdit.Units 2.
    ComboBoxUnits->SetItems({"Number of Units", "Cost (Monetary)", "Percent of Units", "Percent of Cost"});
    row->addWidget(ComboBoxAmountType);
    row->addWidget(EditAmount);
    row->addWidget(ComboBoxUnits);
    row->addStretch();
    box->addWidget(amountGroup);
    auto* nameGroup = new QGroupBox("Name the Constraint", options);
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
  ActionHelp = AddOptimizationPageButtons(this, layout, LimitHelpContext).ActionHelp;

  FrameConstraintItemSelect->OnChange = [this](TFrameConstraintItemSelect*) { SelectionChanged(); };
  FrameConstraintBidderSelect->OnChange = [this](TFrameConstraintBidderSelect*) {
    if (FLoading) return;
    // The order matters: UpdateChecks needs the new selection that ReadControls copies, and
    // ShowChecks needs what UpdateChecks decided.
    ReadControls();
    FEdit.UpdateChecks();
    ShowChecks();
    SelectionChanged();
  };
  const auto changed = [this] { SelectionChanged(); };
  // clicked comes from the user's clicks, not from the setChecked calls in ShowChecks.
  for (QCheckBox* box : {CheckBoxApplyBidderIndividually, CheckBoxApplyAwardedBidders})
    connect(box, &QCheckBox::clicked, this, changed);
  ComboBoxAmountType->OnChange = [changed](TComboBox*) { changed(); };
  ComboBoxUnits->OnChange = [changed](TComboBox*) { changed(); };
  EditAmount->OnValueChanged = [changed](TFloatSpinEdit*) { changed(); };
  // textEdited reports typing as it happens, and stays silent when code sets the text.
  connect(EditAmount, &QLineEdit::textEdited, this, changed);
  ConnectNameEdit();
}

void TFormBidOptimizationLimitConstraint::LoadConstraint(const std::string& constraintXml, const TXMLNode& eventXml,
                                                         const TXMLNode& scenarioXml) {
  FLoading = true;
  FEdit.Load(constraintXml, eventXml, scenarioXml);
  FrameConstraintItemSelect->LoadSelection(FEdit.Constraint, eventXml, scenarioXml);
  FrameConstraintBidderSelect->LoadSelection(FEdit.Constraint, eventXml, scenarioXml);
  // Takes the selections back from the frames, so FEdit holds them just as ReadControls would read
  // them later.
  FEdit.Items = FrameConstraintItemSelect->Selection();
  FEdit.Bidders = FrameConstraintBidderSelect->Selection();
  ComboBoxAmountType->SetItemIndex(FEdit.AmountType);
  ComboBoxUnits->SetItemIndex(FEdit.Units);
  EditAmount->SetValue(FEdit.Amount);
  ShowChecks();
  // The name as stored is kept, because RefreshName may replace FEdit.Name.
  const std::string stored = FEdit.Name;
  FEdit.RefreshName();
  ShowName();
  // Follows ShowName, since setting a QLineEdit's text clears its modified flag.
  EditName->setModified(FEdit.NameTyped);
  FLoading = false;
  ShowPage(0);
  // A default name that comes out different from the stored one is a change.
  FEdit.Modified = stored != FEdit.Name;
  UpdateButtons();
}

void TFormBidOptimizationLimitConstraint::ReadControls() {
  FEdit.Items = FrameConstraintItemSelect->Selection();
  FEdit.Bidders = FrameConstraintBidderSelect->Selection();
  FEdit.AmountType = ComboBoxAmountType->ItemIndex();
  FEdit.Units = ComboBoxUnits->ItemIndex();
  // CommitText may fire OnValueChanged, which would run SelectionChanged in the middle of the
  // read. The old value is put back rather than false, so a call made during loading leaves
  // FLoading set.
  const bool loading = FLoading;
  FLoading = true;
  EditAmount->CommitText();
  FLoading = loading;
  FEdit.Amount = EditAmount->Value();
  // A disabled box is not read, so FEdit keeps the value it had for it.
  if (FEdit.ApplyBidderIndividuallyEnabled) FEdit.ApplyBidderIndividually = CheckBoxApplyBidderIndividually->isChecked();
  if (FEdit.ApplyAwardedBiddersEnabled) FEdit.ApplyAwardedBidders = CheckBoxApplyAwardedBidders->isChecked();
}

void TFormBidOptimizationLimitConstraint::ShowChecks() {
  const QSignalBlocker a(CheckBoxApplyBidderIndividually), b(CheckBoxApplyAwardedBidders);
  CheckBoxApplyBidderIndividually->setEnabled(FEdit.ApplyBidderIndividuallyEnabled);
  CheckBoxApplyBidderIndividually->setChecked(FEdit.ApplyBidderIndividually);
  CheckBoxApplyAwardedBidders->setEnabled(FEdit.ApplyAwardedBiddersEnabled);
  CheckBoxApplyAwardedBidders->setChecked(FEdit.ApplyAwardedBidders);
}

void TFormBidOptimizationLimitConstraint::PageShown(int) {
  if (FLoading) return;
  ReadControls();
  // A name that comes out different on turning the page alters the constraint, so it counts as a
  // change.
  const std::string before = FEdit.Name;
  FEdit.RefreshName();
  ShowName();
  if (before != FEdit.Name) FEdit.Modified = true;
}

bool TFormBidOptimizationLimitConstraint::PageComplete(int page) {
  // Page 0 needs only a valid item selection; the second page also needs a change, so an untouched
  // constraint does not count as complete.
  return page == 0 ? FrameConstraintItemSelect->IsSelectionValid()
                   : FEdit.Modified && FrameConstraintBidderSelect->IsSelectionValid();
}
