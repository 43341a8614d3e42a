#pragma once
// "Qualitative Constraint": the items, then the bidders, the numeric bidder custom field used as
// the quality, the limit type and the bounds; over TQualitativeConstraintEdit.

#include "client/optimization/UnitBidOptimizationRuleEditors.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QCheckBox;
class QLineEdit;
class QStackedWidget;
class TAction;
class TActionList;
class TButton;
class TComboBox;
class TFloatSpinEdit;
class TFrameConstraintBidderSelect;
class TFrameConstraintItemSelect;

class TFormBidOptimizationQualitativeConstraint : public TQuarnelBidOptimizationForm {
  Q_OBJECT

public:
  explicit TFormBidOptimizationQualitativeConstraint(QWidget* owner = nullptr,
                                                     TConstraintBidderList bidders = DefaultConstraintBidderList());

  std::string GetConstraintXml() override;
  bool EditConstraint(const std::string& constraintXml, const TXMLNode& eventXml, const TXMLNode& scenarioXml) override;
  // Raises the missing-custom-fields message before anything is shown.
  void LoadConstraint(const std::string& constraintXml, const TXMLNode& eventXml, const TXMLNode& scenarioXml);
  TQualitativeConstraintEdit& Edit() { return FEdit; }

  int PageIndex() const;
  void ActionNextExecute();
  void ActionBackExecute();
  void UpdateButtons();

  QStackedWidget* PageControl;
  TFrameConstraintItemSelect* FrameConstraintItemSelect;
  TFrameConstraintBidderSelect* FrameConstraintBidderSelect;
  QCheckBox* CheckBoxApplyBidderIndividually;
  TComboBox* ComboBoxCustomField;
  TComboBox* ComboBoxThresholdType;
  QLineEdit* EditName;
  TFloatSpinEdit* EditMinimum;
  TFloatSpinEdit* EditMaximum;
  TActionList* ActionList;
  TAction* ActionBack;
  TAction* ActionNext;
  TAction* ActionHelp;
  TButton* ButtonBack;
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  void ShowPage(int index);
  void ReadControls();
  void ShowChecks();
  void ShowName();
  void Changed();

  TQualitativeConstraintEdit FEdit;
  bool FLoading = false;
};
