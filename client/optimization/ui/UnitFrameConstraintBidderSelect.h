/*
 * Declares a frame that edits one bidder choice and passes loading, saving and validity questions
 * on to the selection object it holds, so callers need not touch the controls.
 */
#pragma once
// The bidders a rule names: any bidder, one bidder or the bidders of a bidder attribute; over
// TConstraintBidderSelection.

#include <functional>

#include "client/optimization/UnitConstraintSelection.h"
#include "platform/ui/UnitQuarnelFrame.h"

class QRadioButton;
class TComboBox;

class TFrameConstraintBidderSelect : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameConstraintBidderSelect(QWidget* parent = nullptr, TConstraintBidderList bidders = DefaultConstraintBidderList());

  void LoadSelection(const TXMLNode& element, const TXMLNode& event, const TXMLNode& scenario);
  void SaveSelection(const TXMLNode& target) const { FSelection.Save(target); }
  int GetSelectionKind() const { return FSelection.GetSelectionKind(); }
  bool IsSelectionValid() const { return FSelection.IsSelectionValid(); }
  std::string GetSelectionText() const { return FSelection.GetSelectionText(); }
  bool Modified() const { return FSelection.Modified; }
  void SetModified(bool modified) { FSelection.Modified = modified; }
  // Hands out the live selection; changes made through it do not redraw the controls or call
  // OnChange.
  TConstraintBidderSelection& Selection() { return FSelection; }

  // May be left empty. It is called after a user's change, when the selection is already updated,
  // and not during LoadSelection.
  std::function<void(TFrameConstraintBidderSelect* sender)> OnChange;

  QRadioButton* RadioButtonAny;
  QRadioButton* RadioButtonBidder;
  QRadioButton* RadioButtonBidderAttribute;
  TComboBox* ComboBoxBidder;
  TComboBox* ComboBoxBidderAttribute;

private:
  void ShowSelection();
  void Changed();

  TConstraintBidderSelection FSelection;
  bool FLoading = false;
};
