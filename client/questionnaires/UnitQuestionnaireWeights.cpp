/*
 * Works out how a survey's 100 percent is split over its sections, checks that split, and keeps
 * question and evaluator weights in step with the document. Whether a section is automatic is
 * stored nowhere else: a missing or empty weight attribute means automatic, and the free functions
 * and the panel both rely on that. The panel takes its numbers from the free functions and writes
 * to the document only in Save, so Show has to come before the clicks.
 */
#include "client/questionnaires/UnitQuestionnaireWeights.h"

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelTranslationManager.h"

namespace {

// A stored "0" counts as a custom weight, since only the text is tested, not its value.
bool HasCustomWeight(const TXMLNode& section) { return !GetAttribute(section, "weight").empty(); }

double CustomWeight(const TXMLNode& section) { return NumberAttribute(section, "weight", 0); }

// The automatic weight with the section (when given) counted as automatic.
double AutoWeightOf(const TXMLNode& root, const TXMLNode& asAuto) {
  // With custom weights 40 and 30 and two automatic sections, each automatic one gets (100 - 70) /
  // 2 = 15. If the section holding 30 is passed as asAuto, the result is (100 - 40) / 3 = 20.
  double sum = 0;
  int count = 0;
  for (const TXMLNode& section : QuestionnaireSections(root)) {
    if (HasCustomWeight(section) && !(asAuto && section.IsSameNode(asAuto)))
      sum += CustomWeight(section);
    else
      ++count;
  }
  return count == 0 ? 0 : (100 - sum) / count;
}

}  // namespace

double AutoWeight(const TXMLNode& root) { return AutoWeightOf(root, {}); }

double AutoWeightCountingAsAuto(const TXMLNode& root, const TXMLNode& section) { return AutoWeightOf(root, section); }

// If the others hold 40 and 30, this section may take at most 30. The result is zero or negative
// once the others reach or pass 100.
double CustomWeightMaximum(const TXMLNode& root, const TXMLNode& section) {
  double sum = 0;
  for (const TXMLNode& other : QuestionnaireSections(root, true))
    if (!other.IsSameNode(section) && HasCustomWeight(other)) sum += CustomWeight(other);
  return 100 - sum;
}

bool SectionWeightsAreValid(const TXMLNode& root) {
  const std::vector<TXMLNode> sections = QuestionnaireSections(root, true);
  if (sections.empty()) return true;
  double sum = 0;
  bool anyAutomatic = false;
  for (const TXMLNode& section : sections) {
    if (HasCustomWeight(section))
      sum += CustomWeight(section);
    else
      anyAutomatic = true;
  }
  // The weights are stored at the survey's digits; their sum is compared at the same digits so
  // that 33.33 + 33.33 + 33.34 is 100 and not a binary neighbour of it.
  sum = RoundSurveyValue(SurveySignificantDigits(root), sum);
  // 60 + 30 passes only if an automatic section can take the remaining 10; 110 fails either way.
  return sum == 100 || (sum < 100 && anyAutomatic);
}

void ValidateSectionWeights(const TXMLNode& root) {
  if (!SectionWeightsAreValid(root))
    throw EInvalidSectionWeights(Translate("TFormQuestionnaireEditor", SErrorInvalidSectionWeights));
}

// Running this again changes nothing, because a question that has a weight is skipped.
void MigrateQuestionWeights(const TXMLNode& root) {
  for (const TXMLNode& list : ChildElementsNamed(root, "eq:sections"))
    for (const TXMLNode& section : ChildElementsNamed(list, "eq:section"))
      for (const TXMLNode& question : ChildElementsNamed(section, "eq:question"))
        if (!question.GetAttribute("maxscore").empty() && question.GetAttribute("weight").empty())
          question.SetAttribute("weight", question.GetAttribute("maxscore"));
}

void PruneEvaluatorWeights(const TXMLNode& root, const TXMLNode& attendees) {
  EnsureQuestionnaireSelection(root);
  for (const TXMLNode& weight : root.SelectNodes("eq:sections/eq:section/eq:weights/eq:weight")) {
    const TXMLNode record = FindQuestionnaireAttendee(attendees, weight.GetAttribute("eventattendeeid"));
    if (!record || !IsSurveyEvaluator(record)) weight.ParentNode().RemoveChild(weight);
  }
}

void TakeOverEvaluatorWeights(const TXMLNode& root, const TXMLNode& dialogRoot) {
  const std::vector<TXMLNode> own = QuestionnaireSections(root, true);
  const std::vector<TXMLNode> theirs = QuestionnaireSections(dialogRoot, true);
  // Pairing is by index, so both documents must list their non-deleted sections in the same order.
  for (std::size_t i = 0; i < own.size(); ++i) {
    for (const TXMLNode& weights : ChildElementsNamed(own[i], "eq:weights")) own[i].RemoveChild(weights);
    if (i >= theirs.size()) continue;
    for (const TXMLNode& weights : ChildElementsNamed(theirs[i], "eq:weights")) {
      // A node belongs to its document, so the dialog's element is imported as a deep copy before
      // insertion. Only the first eq:weights is taken.
      const TXMLNode copy = own[i].OwnerDocument().ImportNode(weights, true);
      own[i].InsertBefore(copy, own[i].FirstChild());
      break;
    }
  }
}

// ---- The weight controls ------------------------------------------------------------------------

void TSectionWeightPanel::Show(const TXMLNode& root, const TXMLNode& element) {
  FRoot = root;
  Digits = SurveySignificantDigits(root);
  if (!element || element.NodeName() != "eq:section") {
    FSection.Clear();
    Visible = false;
    RadiosEnabled = false;
    AutoChecked = CustomChecked = false;
    FieldEnabled = false;
    FieldBlank = true;
    FieldValue = 0;
    return;
  }
  FSection = element;
  Visible = true;
  RadiosEnabled = true;
  AutoChecked = !HasCustomWeight(element);
  CustomChecked = !AutoChecked;
  FieldBlank = true;
  // Called for the enabled state and the maximum; the value it fills in is replaced below by the
  // stored or automatic weight. Passing false leaves Modified alone.
  ApplyRadioRules(false);
  FieldBlank = false;
  FieldValue = AutoChecked ? RoundSurveyValue(Digits, AutoWeightCountingAsAuto(root, element))
                           : RoundSurveyValue(Digits, CustomWeight(element));
}

void TSectionWeightPanel::ClickAutomatic() {
  AutoChecked = true;
  CustomChecked = false;
  ApplyRadioRules(true);
}

void TSectionWeightPanel::ClickCustom() {
  AutoChecked = false;
  CustomChecked = true;
  ApplyRadioRules(true);
}

void TSectionWeightPanel::ApplyRadioRules(bool byUser) {
  if (!FSection) return;
  FieldEnabled = CustomChecked;
  if (AutoChecked) {
    FieldBlank = false;
    FieldValue = RoundSurveyValue(Digits, AutoWeightCountingAsAuto(FRoot, FSection));
    return;
  }
  FieldMaximum = RoundSurveyValue(Digits, CustomWeightMaximum(FRoot, FSection));
  // The other sections already use up the 100, so the field is locked although the custom radio
  // stays checked.
  if (FieldMaximum <= 0) FieldEnabled = false;
  // After a switch from automatic the field is not blank, so the automatic share stays as the
  // starting value.
  if (FieldBlank) {
    FieldBlank = false;
    FieldValue = RoundSurveyValue(Digits, AutoWeightCountingAsAuto(FRoot, FSection));
  }
  if (byUser) Modified = true;
}

void TSectionWeightPanel::SetFieldValue(double value) {
  FieldBlank = false;
  FieldValue = value;
  Modified = true;
}

void TSectionWeightPanel::Save(const TXMLNode& section) const {
  // A blank custom field is saved as automatic.
  if (CustomChecked && !FieldBlank)
    section.SetAttribute("weight", SurveyNumberText(Digits, FieldValue));
  else
    section.RemoveAttribute("weight");
}
