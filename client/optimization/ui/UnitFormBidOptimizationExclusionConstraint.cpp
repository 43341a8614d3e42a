/*
 * Runs a two-page wizard for an exclusion constraint: bidders, type of exclusion and name first,
 * then the items. FEdit holds the edited state. ReadControls copies the controls into it, its
 * Refresh methods derive the type and the name, and ShowType and ShowName write the results back.
 * FLoading is set while code fills the controls, so that their change handlers do not treat this
 * as user input. Page turning, button states and the handling of the name box come from the wizard
 * base class.
 */
#include "client/optimization/ui/UnitFormBidOptimizationExclusionConstraint.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/optimization/ui/UnitFrameConstraintBidderSelect.h"
#include "client/optimization/ui/UnitFrameConstraintItemSelect.h"
#include "client/optimization/ui/UnitOptimizationDialogParts.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"

namespace {
constexpr int ExclusionHelpContext = 2350;
}

// The same bidder list goes to FEdit and to the bidder frame, so the state and the control work
// from one source.
TFormBidOptimizationExclusionConstraint::TFormBidOptimizationExclusionConstraint(QWidget* owner, TConstraintBidderList bidders)
    : TFormBidOptimizationConstraintWizard(owner), FEdit(bidders) {
  SetUpOptimizationEditor(this, "FormBidOptimizationExclusionConstraint", "Exclusion Constraint", 700, 600);
  auto* layout = new QVBoxLayout(this);
  PageControl = CreateOptimizationPageControl(this);
  auto* bidderPage = new QWidget(PageControl);
  bidderPage->setObjectName("TabSheetSelectBidders");
  {
    auto* box = new QVBoxLayout(bidderPage);
    box->setContentsMargins(0, 0, 0, 0);
    AddOptimizationDialogHeader(bidderPage, box, "Select Bidders to Exclude",
                                "Exclusion prevents certain bidders from being awarded some of the business.  The first "
                                "step is to specify the bidders to exclude, then specify the items to exclude on the next "
                                "page.");
    auto* group = new QGroupBox("Specify the Bidders to Exclude", bidderPage);
    auto* inner = new QVBoxLayout(group);
    FrameConstraintBidderSelect = new TFrameConstraintBidderSelect(group, bidders);
    inner->addWidget(FrameConstraintBidderSelect);
    box->addWidget(group, 1);
    auto* typeGroup = new QGroupBox("Specify the Type of Exclusion", bidderPage);
    auto* typeBox = new QVBoxLayout(typeGroup);
    RadioButtonExclusionTypeSimple =
        new QRadioButton("Simple:  These specified bidders cannot be awarded these items", typeGroup);
    RadioButtonExclusionTypeSimple->setObjectName("RadioButtonExclusionTypeSimple");
    typeBox->addWidget(RadioButtonExclusionTypeSimple);
    // The number box sits between two texts so that the row reads as one sentence, such as "A
    // maximum of 3 of these bidders may be awarded the specified items".
    auto* row = new QHBoxLayout();
    RadioButtonExclusionTypeMultiWay = new QRadioButton("Mutually Exclusive:  A maximum of", typeGroup);
    RadioButtonExclusionTypeMultiWay->setObjectName("RadioButtonExclusionTypeMultiWay");
    EditMaxBidders = new TFloatSpinEdit(typeGroup, "EditMaxBidders");
    EditMaxBidders->SetFloatFormat("0");
    EditMaxBidders->SetIncrement(1);
    EditMaxBidders->SetMinValue(1);
    EditMaxBidders->SetMaxValue(9999999);
    // Null has to be allowed although the minimum is 1, because ShowType empties the box when the
    // count does not apply.
    EditMaxBidders->SetAllowNulls(true);
    EditMaxBidders->setMaximumWidth(90);
    LabelExclusionTypeMultiWaySuffix = new QLabel("of these bidders may be awarded the specified items", typeGroup);
    LabelExclusionTypeMultiWaySuffix->setObjectName("LabelExclusionTypeMultiWaySuffix");
    row->addWidget(RadioButtonExclusionTypeMultiWay);
    row->addWidget(EditMaxBidders);
    row->addWidget(LabelExclusionTypeMultiWaySuffix);
    row->addStretch();
    typeBox->addLayout(row);
    box->addWidget(typeGroup);
    auto* nameGroup = new QGroupBox("Name the Constraint", bidderPage);
    auto* form = new QFormLayout(nameGroup);
    EditName = new QLineEdit(nameGroup);
    EditName->setObjectName("EditName");
    auto* label = new QLabel("&Name:", nameGroup);
    label->setBuddy(EditName);
    form->addRow(label, EditName);
    box->addWidget(nameGroup);
  }
  // Pages are numbered in the order they are added: bidders 0, items 1. PageComplete and the
  // ShowPage(0) in LoadConstraint depend on this order.
  PageControl->addWidget(bidderPage);
  auto* itemPage = new QWidget(PageControl);
  itemPage->setObjectName("TabSheetSelectItems");
  {
    auto* box = new QVBoxLayout(itemPage);
    box->setContentsMargins(0, 0, 0, 0);
    AddOptimizationDialogHeader(itemPage, box, "Exclude Items",
                                "Specify which items you wish to exclude with this constraint.  Check the boxes at the "
                                "bottom to force the exclusions on individual items and groups, or leave them unchecked "
                                "to exclude in totality.");
    auto* group = new QGroupBox("Specify the Items to Exclude", itemPage);
    auto* inner = new QVBoxLayout(group);
    FrameConstraintItemSelect = new TFrameConstraintItemSelect(group);
    inner->addWidget(FrameConstraintItemSelect);
    box->addWidget(group, 1);
  }
  PageControl->addWidget(itemPage);
  layout->addWidget(PageControl, 1);
  ActionHelp = AddOptimizationPageButtons(this, layout, ExclusionHelpContext).ActionHelp;

  // The selection must reach FEdit before RefreshType, which works on FEdit and not on the
  // controls; ShowType then puts the outcome on screen. While loading, the handler stays out so
  // that a half-filled form is not copied into FEdit.
  FrameConstraintBidderSelect->OnChange = [this](TFrameConstraintBidderSelect*) {
    if (FLoading) return;
    ReadControls();
    FEdit.RefreshType();
    ShowType();
    SelectionChanged();
  };
  // A change of items leaves the exclusion type alone, so no RefreshType is needed here.
  FrameConstraintItemSelect->OnChange = [this](TFrameConstraintItemSelect*) { SelectionChanged(); };
  // The controls are read before the type changes, while the count box still holds its value. With
  // 3 in the box and a click on Simple, CountText becomes 3 first, and only then may ShowType
  // clear the box. The clicked signal comes from the user and not from setChecked, so ShowType
  // does not set this off.
  for (QRadioButton* radio : {RadioButtonExclusionTypeSimple, RadioButtonExclusionTypeMultiWay})
    connect(radio, &QRadioButton::clicked, this, [this, radio] {
      if (FLoading) return;
      ReadControls();
      FEdit.SetMultiWay(radio == RadioButtonExclusionTypeMultiWay);
      ShowType();
      ShowName();
      Changed();
    });
  const auto countChanged = [this] {
    if (FLoading) return;
    Changed();
  };
  // Both a new value and typed text are watched, so the wizard reacts to keystrokes as well.
  // Values written by ShowType are ignored through FLoading.
  EditMaxBidders->OnValueChanged = [countChanged](TFloatSpinEdit*) { countChanged(); };
  connect(EditMaxBidders, &QLineEdit::textEdited, this, countChanged);
  ConnectNameEdit();
}

// Fills FEdit first, then the frames, then derives the type and finally the name. The state is
// marked unmodified only at the end, because the steps before may count as changes, and
// UpdateButtons follows since PageComplete tests that mark.
void TFormBidOptimizationExclusionConstraint::LoadConstraint(const std::string& constraintXml, const TXMLNode& eventXml,
                                                             const TXMLNode& scenarioXml) {
  FLoading = true;
  FEdit.Load(constraintXml, eventXml, scenarioXml);
  FrameConstraintItemSelect->LoadSelection(FEdit.Constraint, eventXml, scenarioXml);
  // The bid type is not this kind's: the element keeps what it had.
  FrameConstraintItemSelect->SetBidTypeVisible(false);
  FrameConstraintBidderSelect->LoadSelection(FEdit.Constraint, eventXml, scenarioXml);
  // The selections are read back from the frames, so FEdit starts from exactly what the user sees.
  FEdit.Items = FrameConstraintItemSelect->Selection();
  FEdit.Bidders = FrameConstraintBidderSelect->Selection();
  FEdit.RefreshType();
  ShowType();
  FEdit.RefreshName();
  ShowName();
  // Loading ends before the first page is shown, since PageShown does nothing while the flag is
  // set.
  FLoading = false;
  ShowPage(0);
  FEdit.Modified = false;
  UpdateButtons();
}

// The count is read only while it applies. Otherwise the box is empty, and reading it would wipe
// the CountText that FEdit still holds.
void TFormBidOptimizationExclusionConstraint::ReadControls() {
  FEdit.Items = FrameConstraintItemSelect->Selection();
  FEdit.Bidders = FrameConstraintBidderSelect->Selection();
  if (FEdit.CountEnabled) FEdit.CountText = EditMaxBidders->Text();
}

// Writes the type and count from FEdit to the controls. The earlier value of FLoading is put back
// instead of plain false, because LoadConstraint calls this in the middle of its own loading.
void TFormBidOptimizationExclusionConstraint::ShowType() {
  const bool loading = FLoading;
  FLoading = true;
  {
    const QSignalBlocker a(RadioButtonExclusionTypeSimple), b(RadioButtonExclusionTypeMultiWay);
    // Going from Simple to mutually exclusive, this first call has no effect, as Qt does not
    // uncheck the checked button of an exclusive pair. Checking the other button in the next call
    // clears this one.
    RadioButtonExclusionTypeSimple->setChecked(!FEdit.MultiWay);
    RadioButtonExclusionTypeMultiWay->setChecked(FEdit.MultiWay);
  }
  for (QWidget* control : std::initializer_list<QWidget*>{RadioButtonExclusionTypeSimple, RadioButtonExclusionTypeMultiWay,
                                                          LabelExclusionTypeMultiWaySuffix})
    control->setEnabled(FEdit.TypeEnabled);
  EditMaxBidders->setEnabled(FEdit.CountEnabled);
  // CountText is shown when the count applies, with RememberedCount as the fallback: "3" gives 3.
  // Otherwise the box is emptied.
  if (FEdit.CountEnabled)
    EditMaxBidders->SetValue(static_cast<double>(XmlStrToFloatDef(FEdit.CountText, FEdit.RememberedCount)));
  else
    EditMaxBidders->SetNull(true);
  FLoading = loading;
}

// The name is derived again on a page change, because the selections made on the page just left
// can alter it.
void TFormBidOptimizationExclusionConstraint::PageShown(int) {
  if (FLoading) return;
  ReadControls();
  FEdit.RefreshName();
  ShowName();
}

// The bidder page needs only a valid selection. The item page also needs a modification, so a
// constraint opened and left as it was stays incomplete there.
bool TFormBidOptimizationExclusionConstraint::PageComplete(int page) {
  return page == 0 ? FrameConstraintBidderSelect->IsSelectionValid()
                   : FEdit.Modified && FrameConstraintItemSelect->IsSelectionValid();
}
