#pragma once
// The items a rule covers: the entire package, an item group, item type or individual item, or
// the members of a scenario attribute of one of those, with the apply-individually boxes and, in
// a freight model, the bid type; over TConstraintItemSelection.

#include <functional>

#include "client/optimization/UnitConstraintSelection.h"
#include "platform/ui/UnitQuarnelFrame.h"

class QCheckBox;
class QRadioButton;
class QWidget;
class TComboBox;

class TFrameConstraintItemSelect : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameConstraintItemSelect(QWidget* parent = nullptr);

  void LoadSelection(const TXMLNode& element, const TXMLNode& event, const TXMLNode& scenario);
  void SaveSelection(const TXMLNode& target) const { FSelection.Save(target); }
  bool IsSelectionValid() const { return FSelection.IsSelectionValid(); }
  std::string GetSelectionText() const { return FSelection.GetSelectionText(); }
  int GetApplyIndividually() const { return FSelection.GetApplyIndividually(); }
  int GetBidType() const { return FSelection.GetBidType(); }
  bool ApplyIndividuallyVisible() const { return FSelection.ApplyIndividuallyVisible; }
  void SetApplyIndividuallyVisible(bool visible);
  bool BidTypeVisible() const { return FSelection.BidTypeVisible; }
  void SetBidTypeVisible(bool visible);
  bool Modified() const { return FSelection.Modified; }
  void SetModified(bool modified) { FSelection.Modified = modified; }
  TConstraintItemSelection& Selection() { return FSelection; }

  std::function<void(TFrameConstraintItemSelect* sender)> OnChange;

  QRadioButton* RadioButtons[7];
  TComboBox* ComboBoxes[7] = {};  // entry 0 unused
  QWidget* PanelApplyIndividually;
  QCheckBox* CheckBoxApply[4] = {};  // 1 CheckBoxApplyIndividually, 2 ...GroupIndividually, 3 ...ItemIndividually
  QWidget* PanelBidType;
  TComboBox* ComboBoxBidType;

private:
  void ShowSelection();
  void Changed();

  TConstraintItemSelection FSelection;
  bool FLoading = false;
};
