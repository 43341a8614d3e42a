#pragma once
// "Numeric Field Score Range": one score range of a numeric question over TScoreRangeDialogModel;
// Finish runs the overlap check and stays open when it fails.

#include <string>

#include "client/questionnaires/UnitQuestionnaireScoreRanges.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class TButton;
class TFloatSpinEdit;

class TFormQuestionnaireScoreRange : public TQuarnelForm {
  Q_OBJECT
public:
  explicit TFormQuestionnaireScoreRange(QWidget* owner = nullptr);
  bool Execute(const std::string& rangeXml, const TXMLNode& scoreRanges, double minScore, double maxScore,
               int scoreDigits, int valueDigits);
  std::string GetScoreRangeXML() const { return Model.GetScoreRangeXML(); }
  // Finish as the button runs it: true when the range was accepted.
  bool Finish();

  TScoreRangeDialogModel Model;
  TFloatSpinEdit* EditMinimumValue;
  TFloatSpinEdit* EditMaximumValue;
  TFloatSpinEdit* EditScore;
  TButton* ButtonBack;
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  void ShowValues();
  int FLoading = 0;
};
