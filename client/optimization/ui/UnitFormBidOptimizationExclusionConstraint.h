#pragma once
// "Exclusion Constraint": the bidders to exclude with the kind of exclusion (none of them, or at
// most n of them), then the items; over TExclusionConstraintEdit.

#include "client/optimization/UnitBidOptimizationConstraintEditors.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QLabel;
class QLineEdit;
class QRadioButton;
class QStackedWidget;
class TAction;
class TActionList;
class TButton;
class TFloatSpinEdit;
class TFrameConstraintBidderSelect;
class TFrameConstraintItemSelect;

class TFormBidOptimizationExclusionConstraint : public TQuarnelBidOptimizationForm {
  Q_OBJECT

public:
  explicit TFormBidOptimizationExclusionConstraint(QWidget* owner = nullptr,
                                                   TConstraintBidderList bidders = DefaultConstraintBidderList());

  std::string GetConstraintXml() override;
  bool EditConstraint(const std::string& constraintXml, const TXMLNode& eventXml, const TXMLNode& scenarioXml) override;
  void LoadConstraint(const std::string& constraintXml, const TXMLNode& eventXml, const TXMLNode& scenarioXml);
  TExclusionConstraintEdit& Edit() { return FEdit; }

  int PageIndex() const;
  void ActionNextExecute();
  void ActionBackExecute();
  void UpdateButtons();

  QStackedWidget* PageControl;
  TFrameConstraintBidderSelect* FrameConstraintBidderSelect;
  QRadioButton* RadioButtonExclusionTypeSimple;
  QRadioButton* RadioButtonExclusionTypeMultiWay;
  TFloatSpinEdit* EditMaxBidders;
  QLabel* LabelExclusionTypeMultiWaySuffix;
  QLineEdit* EditName;
  TFrameConstraintItemSelect* FrameConstraintItemSelect;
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
  void ShowType();
  void ShowName();
  void Changed();

  TExclusionConstraintEdit FEdit;
  bool FLoading = false;
};
