#pragma once
// "Custom Constraint Properties": the two style sheets an optimisation expert writes for a rule
// the other kinds cannot express, beside the project's model document; guarded by a warning and
// the installation's password. Over TCustomConstraintEdit.

#include <functional>

#include "client/optimization/UnitBidOptimizationConstraintEditors.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QLineEdit;
class QPlainTextEdit;
class TAction;
class TActionList;
class TButton;

class TFormBidOptimizationCustomConstraint : public TQuarnelBidOptimizationForm {
  Q_OBJECT

public:
  explicit TFormBidOptimizationCustomConstraint(QWidget* owner = nullptr);

  std::string GetConstraintXml() override;
  bool EditConstraint(const std::string& constraintXml, const TXMLNode& eventXml, const TXMLNode& scenarioXml) override;
  void LoadConstraint(const std::string& constraintXml, const TXMLNode& eventXml);
  // The warning and the password; false when the user gave up.
  bool ConfirmExpert();
  TCustomConstraintEdit& Edit() { return FEdit; }
  void ActionFinishExecute();
  void ActionFinishUpdate();

  // The stored password (the installation's setting) and the wait after a wrong one.
  std::function<std::string()> StoredPassword = StoredCustomConstraintPassword;
  std::function<void(int ms)> Wait;

  QPlainTextEdit* MemoEventXML;
  QLineEdit* EditName;
  QPlainTextEdit* MemoDescription;
  QPlainTextEdit* MemoConstraintText;
  QPlainTextEdit* MemoDataText;
  TActionList* ActionList;
  TAction* ActionFinish;
  TAction* ActionHelp;
  TButton* ButtonBack;
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  void ReadControls();
  TCustomConstraintEdit FEdit;
  bool FLoading = false;
};
