/*
 * Declares a page that is filled by SetProject, stores figures as they are edited and finishes
 * with Save, which alone writes the award date. Refresh methods recompute displayed texts; accept
 * methods copy a suggestion into the recorded side.
 */
#pragma once
// The award wizard's summary page: project-level figures with a suggested value beside each
// recorded one.

#include <memory>
#include <optional>

#include "client/projects/UnitAwardManagement.h"
#include "platform/ui/UnitQuarnelFrame.h"

class QDateEdit;
class QLabel;
class TAction;
class TActionList;
class TFloatSpinEdit;

class TFrameQVAwardSummary : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVAwardSummary(QWidget* parent = nullptr);
  ~TFrameQVAwardSummary() override;

  void SetProject(TQVProject* project);
  void Save();
  bool Validate();

  void RefreshSuggestions();
  void RefreshImplementedSavings();
  void RefreshSavingsVariance();
  void AcceptSuggestedAwardDate();
  void AcceptSuggestedOriginalProjectValue();
  void AcceptSuggestedTotalAward();
  void AcceptSuggestedImplementedSavings();
  bool AwardDateChosen() const { return FDateChosen; }

  QLabel* PanelSuggestedAwardDate;
  QLabel* PanelSuggestedProjectValue;
  QLabel* PanelSuggestedTotalAward;
  QLabel* PanelSuggestedImplementedSavings;
  // Shown when the project's currencies are mixed; while shown, it also blocks accepting the
  // original value.
  QLabel* ImageMultipleCurrencies;
  QLabel* PanelRecordedSavingsVariance;
  QDateEdit* DateTimePickerAwardDate;
  TFloatSpinEdit* EditOriginalProjectValue;
  TFloatSpinEdit* EditTotalAward;
  TFloatSpinEdit* EditImplementedSavings;
  TFloatSpinEdit* EditProjectedSavings;
  TFloatSpinEdit* EditCostAvoidance;
  TFloatSpinEdit* EditContractLength;
  TActionList* ActionList;
  TAction* ActionAcceptAwardDate;
  TAction* ActionAcceptProjectValue;
  TAction* ActionAcceptTotalAward;
  TAction* ActionAcceptImplementedSavings;
  TAction* ActionAcceptAll;

private:
  // An empty optional stands for a null edit in both helpers, keeping it distinct from zero.
  static std::optional<double> EditValue(TFloatSpinEdit* edit);
  static void ShowValue(TFloatSpinEdit* edit, std::optional<double> value);
  void SetDateChosen(bool chosen);
  void EditChanged(TFloatSpinEdit* edit);

  TQVProject* FProject = nullptr;
  std::unique_ptr<TAwardSummaryModel> FModel;
  // False while the picker merely shows its prompt; Save then clears the award date.
  bool FDateChosen = false;
  // Set while code fills the widgets, so their change handlers ignore it.
  bool FLoading = false;
};
