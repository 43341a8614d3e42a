#pragma once
// "Solver Options": the integer tolerance, the probing level and the cut strategy of the project's
// solver, over TBidOptimizationSolverOptionsEdit.

#include <string>

#include "client/optimization/UnitBidOptimizationSolverOptions.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/xml/XmlDom.h"

class TAction;
class TActionList;
class TButton;
class TComboBox;
class TFloatSpinEdit;

inline constexpr int BidOptimizationSolverOptionsHelpContext = 2000;

class TFormBidOptimizationSolverOptions : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormBidOptimizationSolverOptions(QWidget* owner = nullptr);

  // The stored options' XML (empty: none yet) and the model root; true when closed with Finish.
  bool Execute(const std::string& optionsXml, const TXMLNode& modelRoot);
  // What Execute does before the dialog shows.
  void Load(const std::string& optionsXml, const TXMLNode& modelRoot);
  // The controls written into the element, with modified="true"; raises for values out of range.
  std::string GetOptionsXml();
  bool Changed() const { return FEdit.Changed; }

  void ActionFinishExecute();
  void ActionFinishUpdate();
  void ActionHelpExecute();

  TFloatSpinEdit* EditIntegralityTolerance;
  TComboBox* ComboBoxProbing;
  TComboBox* ComboBoxAggressiveCuts;
  TActionList* ActionList;
  TAction* ActionBack;
  TAction* ActionFinish;
  TAction* ActionHelp;
  TButton* ButtonBack;
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  // The controls' values into the edit.
  void ReadControls();

  TBidOptimizationSolverOptionsEdit FEdit;
  bool FLoading = false;
};
