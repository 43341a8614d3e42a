/*
 * Lets the user choose what a rule covers through seven exclusive options, six of them with a
 * combo box, plus apply-individually boxes and a bid type. Input for the options and boxes goes to
 * FSelection, ShowSelection then redraws the controls from it, and Changed notifies the owner. The
 * bid type takes a shorter path: it is stored without a redraw or a notice. LoadSelection fills
 * the combo boxes before it shows the selection, since a selected index needs its items.
 */
#include "client/optimization/ui/UnitFrameConstraintItemSelect.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "platform/ui/UnitControls.h"

namespace {

// The position in these arrays is the option number used with FSelection, from 0 for the package
// to 6, so names, captions and combo boxes must keep the same order.
constexpr const char* RadioNames[7] = {"RadioButtonAllocatePackage",
                                       "RadioButtonAllocateItemGroup",
                                       "RadioButtonAllocateItemGroupAttribute",
                                       "RadioButtonAllocateItem",
                                       "RadioButtonAllocateItemAttribute",
                                       "RadioButtonAllocateItemGroupItem",
                                       "RadioButtonAllocateItemGroupItemAttribute"};
constexpr const char* RadioCaptions[7] = {"Select the entire package",
                                          "Select the item group:",
                                          "Select item groups with the attribute:",
                                          "Select the item:",
                                          "Select items with the attribute:",
                                          "Select the individual item:",
                                          "Select individual items with the attribute:"};
// Entry 0 is not used, because the package option has no combo box; it keeps the index equal to
// the option number.
constexpr const char* ComboNames[7] = {"",
                                       "ComboBoxAllocateItemGroup",
                                       "ComboBoxAllocateItemGroupAttribute",
                                       "ComboBoxAllocateItem",
                                       "ComboBoxAllocateItemAttribute",
                                       "ComboBoxAllocateItemGroupItem",
                                       "ComboBoxAllocateItemGroupItemAttribute"};
// Boxes are numbered from 1 here and in FSelection.ApplyChecked, so entry 0 is not used.
constexpr const char* CheckNames[4] = {"", "CheckBoxApplyIndividually", "CheckBoxApplyGroupIndividually",
                                       "CheckBoxApplyItemIndividually"};
constexpr const char* CheckCaptions[4] = {"", "Apply to each item in the specified group or package individually",
                                          "Apply to each item group individually", "Apply to each type of item individually"};

}  // namespace

TFrameConstraintItemSelect::TFrameConstraintItemSelect(QWidget* parent) : TQuarnelFrame(parent) {
  SetName("FrameConstraintItemSelect");
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout();
  // OptionCount must not exceed seven, the size of the button and name arrays.
  for (int o = 0; o < TConstraintItemSelection::OptionCount; ++o) {
    RadioButtons[o] = new QRadioButton(RadioCaptions[o], this);
    RadioButtons[o]->setObjectName(RadioNames[o]);
    grid->addWidget(RadioButtons[o], o, 0);
    // One handler serves the seven buttons (RadioButtonAllocatePackageClick).
    connect(RadioButtons[o], &QRadioButton::clicked, this, [this, o] {
      FSelection.Choose(o);
      ShowSelection();
      Changed();
    });
    if (o == 0) continue;
    ComboBoxes[o] = new TComboBox(this, ComboNames[o]);
    ComboBoxes[o]->SetStyle(TComboBoxStyle::csDropDownList);
    ComboBoxes[o]->setMinimumWidth(260);
    grid->addWidget(ComboBoxes[o], o, 1);
    ComboBoxes[o]->OnChange = [this, o](TComboBox* box) {
      FSelection.Select(o, box->ItemIndex());
      ShowSelection();
      Changed();
    };
  }
  grid->setColumnStretch(1, 1);
  layout->addLayout(grid);
  PanelApplyIndividually = new QWidget(this);
  PanelApplyIndividually->setObjectName("PanelApplyIndividually");
  auto* apply = new QVBoxLayout(PanelApplyIndividually);
  apply->setContentsMargins(0, 6, 0, 0);
  for (int box = 1; box <= 3; ++box) {
    CheckBoxApply[box] = new QCheckBox(CheckCaptions[box], PanelApplyIndividually);
    CheckBoxApply[box]->setObjectName(CheckNames[box]);
    apply->addWidget(CheckBoxApply[box]);
    // The clicked signal comes from the user and not from setChecked, so the redraw in
    // ShowSelection does not come back here.
    connect(CheckBoxApply[box], &QCheckBox::clicked, this, [this, box](bool checked) {
      if (FLoading) return;
      FSelection.ClickApply(box, checked);
      ShowSelection();
      Changed();
    });
  }
  layout->addWidget(PanelApplyIndividually);
  PanelBidType = new QWidget(this);
  PanelBidType->setObjectName("PanelBidType");
  auto* bid = new QHBoxLayout(PanelBidType);
  bid->setContentsMargins(0, 6, 0, 0);
  auto* label = new QLabel("Bid Type:", PanelBidType);
  ComboBoxBidType = new TComboBox(PanelBidType, "ComboBoxBidType");
  ComboBoxBidType->SetStyle(TComboBoxStyle::csDropDownList);
  // The order matters because the item's index is what SetBidType receives: Freight Bid Only is 1.
  ComboBoxBidType->SetItems({"Item Bid Only", "Freight Bid Only", "Item Bid + Freight Bid"});
  label->setBuddy(ComboBoxBidType);
  // Changing only the bid type is no change of the selection.
  ComboBoxBidType->OnChange = [this](TComboBox* box) { FSelection.SetBidType(box->ItemIndex()); };
  bid->addWidget(label);
  bid->addWidget(ComboBoxBidType);
  bid->addStretch();
  layout->addWidget(PanelBidType);
  layout->addStretch();
  PanelBidType->setVisible(false);
}

// Sets the selection's flag as well as the panel, since the two are not linked;
// ApplyIndividuallyVisible() answers from the flag and not from the widget.
void TFrameConstraintItemSelect::SetApplyIndividuallyVisible(bool visible) {
  FSelection.ApplyIndividuallyVisible = visible;
  PanelApplyIndividually->setVisible(visible);
}

void TFrameConstraintItemSelect::SetBidTypeVisible(bool visible) {
  FSelection.BidTypeVisible = visible;
  PanelBidType->setVisible(visible);
}

void TFrameConstraintItemSelect::LoadSelection(const TXMLNode& element, const TXMLNode& event, const TXMLNode& scenario) {
  FLoading = true;
  FSelection.Load(element, event, scenario);
  for (int o = 1; o < TConstraintItemSelection::OptionCount; ++o) {
    const QSignalBlocker blocker(ComboBoxes[o]);
    ComboBoxes[o]->SetItems(FSelection.Lists[o].Captions);
  }
  // Read after Load, so the panel follows the flag as the selection holds it then.
  PanelBidType->setVisible(FSelection.BidTypeVisible);
  ShowSelection();
  FLoading = false;
}

void TFrameConstraintItemSelect::ShowSelection() {
  // The earlier value is put back at the end instead of false. Inside LoadSelection the flag must
  // stay true until the load is over, while after a click it returns to false so that Changed can
  // call OnChange.
  const bool loading = FLoading;
  FLoading = true;
  for (int o = 0; o < TConstraintItemSelection::OptionCount; ++o) {
    const QSignalBlocker blocker(RadioButtons[o]);
    RadioButtons[o]->setChecked(o == FSelection.Chosen);
    if (o == 0) continue;
    const QSignalBlocker comboBlocker(ComboBoxes[o]);
    ComboBoxes[o]->setEnabled(o == FSelection.Chosen);
    ComboBoxes[o]->SetItemIndex(FSelection.Lists[o].Selected);
  }
  for (int box = 1; box <= 3; ++box) {
    const QSignalBlocker blocker(CheckBoxApply[box]);
    // Enabled and checked are asked separately, so a disabled box can still show a mark.
    CheckBoxApply[box]->setEnabled(FSelection.ApplyEnabled(box));
    CheckBoxApply[box]->setChecked(FSelection.ApplyChecked[box]);
  }
  {
    const QSignalBlocker blocker(ComboBoxBidType);
    ComboBoxBidType->SetItemIndex(FSelection.BidType);
  }
  FLoading = loading;
}

// The handlers call this after ShowSelection, so OnChange finds selection and controls already in
// agreement. Modified is set even when FLoading holds back the call.
void TFrameConstraintItemSelect::Changed() {
  FSelection.Modified = true;
  if (!FLoading && OnChange) OnChange(this);
}
