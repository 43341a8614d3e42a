#pragma once
// Section and question weights of a survey: the automatic share of the sections without a custom
// weight, the limit of a custom weight, the check that the weights add up before a survey is
// saved, the migration of old question weights, and the per-evaluator weights the editor keeps.
// TSectionWeightPanel holds what the editor's weight controls show; the editor binds its radio
// buttons and field to it.

#include <string>

#include "client/questionnaires/UnitQuestionnaireDocument.h"

inline constexpr const char* SErrorInvalidSectionWeights =
    "_CErrorInvalidSectionWeights|The section weights must total 100%.  Please adjust the weight for at least one "
    "section to total 100% and try again.";

QUARNEL_DECLARE_ERROR(EInvalidSectionWeights, EQuestionnaireError)

// (100 - the custom weights) shared equally among the included sections without one; 0 when
// every included section has a custom weight (or there is none).
double AutoWeight(const TXMLNode& root);
// The automatic weight the section would have if it had no custom weight.
double AutoWeightCountingAsAuto(const TXMLNode& root, const TXMLNode& section);
// 100 minus the custom weights of the other non-deleted sections (excluded ones included).
double CustomWeightMaximum(const TXMLNode& root, const TXMLNode& section);
// Whether saving may go on: the non-deleted sections' custom weights (excluded included) total
// 100 at the survey's significant digits, or less while a section is weighted automatically.
bool SectionWeightsAreValid(const TXMLNode& root);
// Raises EInvalidSectionWeights (translated) when they are not.
void ValidateSectionWeights(const TXMLNode& root);
// A question directly below a section that has a maxscore and no weight gets weight := maxscore.
void MigrateQuestionWeights(const TXMLNode& root);
// Keeps an evaluator weight only for an enabled attendee record of the attendee document that
// holds the evaluator permission.
void PruneEvaluatorWeights(const TXMLNode& root, const TXMLNode& attendees);
// After the evaluator weighting dialog: the non-deleted sections, matched by position, take the
// dialog's eq:weights (or lose theirs when the dialog's section has none).
void TakeOverEvaluatorWeights(const TXMLNode& root, const TXMLNode& dialogRoot);

// What the section weight controls show for the selected element.
class TSectionWeightPanel {
public:
  // A section: visible, with the radio checked by whether it has a weight; anything else clears
  // the controls. Showing does not set Modified.
  void Show(const TXMLNode& root, const TXMLNode& element);
  void ClickAutomatic();
  void ClickCustom();
  // The user typed a value into the field.
  void SetFieldValue(double value);
  // Writes the section: weight := the field rounded to the survey's digits, or removed.
  void Save(const TXMLNode& section) const;

  bool Visible = false;
  bool RadiosEnabled = false;
  bool AutoChecked = false;
  bool CustomChecked = false;
  bool FieldEnabled = false;
  bool FieldBlank = true;
  double FieldValue = 0;
  double FieldMaximum = 100;
  int Digits = DefaultSurveySignificantDigits;
  bool Modified = false;

private:
  void ApplyRadioRules(bool byUser);
  TXMLNode FRoot;
  TXMLNode FSection;
};
