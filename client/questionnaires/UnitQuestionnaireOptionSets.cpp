/*
 * Edits the option sets of a parsed questionnaire in place, working on one selected set and one
 * selected option. Load must come first; it supplies the document and selects the first set. While
 * a set is selected, its options carry a temporary originalscore attribute, and validation uses it
 * to tell which default scores changed and how questions with their own scores should react.
 * Leaving a set or saving goes through that validation. Deleted sets and options stay in the
 * document with a mark, and Save removes the temporary attributes before it produces the result
 * texts.
 */
#include "client/questionnaires/UnitQuestionnaireOptionSets.h"

#include <set>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"

std::string OptionSetsText(const std::string& literal) { return Translate("TFormQuestionnaireOptionSets", literal); }

namespace {

std::string WithName(const char* literal, const std::string& name) {
  return Format(OptionSetsText(literal), {name});
}

bool HasOverrideFor(const TXMLNode& question, const std::string& optionId) {
  for (const TXMLNode& scores : ChildElementsNamed(question, "eq:scores"))
    for (const TXMLNode& score : ChildElementsNamed(scores, "eq:score"))
      if (score.GetAttribute("optionid") == optionId) return true;
  return false;
}

// An eq:scores element without an eq:score inside does not count as an override.
bool HasOverrides(const TXMLNode& question) {
  for (const TXMLNode& scores : ChildElementsNamed(question, "eq:scores"))
    if (!ChildElementsNamed(scores, "eq:score").empty()) return true;
  return false;
}

}  // namespace

void TQuestionnaireOptionSetsModel::Load(const std::string& questionnaireXml, int decimals) {
  const TXMLNode parsed = LoadQuestionnaireXML(questionnaireXml);
  FRoot = QuestionnaireRoot(parsed);
  // NewOptionSet appends to this element and Save writes it out, so both need it to exist even
  // when the questionnaire has no option sets yet.
  if (ChildElementsNamed(FRoot, "eq:optionsets").empty()) {
    const TXMLNode list = FRoot.OwnerDocument().CreateElement("eq:optionsets", QuarnelQuestionnaireNamespaceURI);
    FRoot.InsertBefore(list, FRoot.FirstChild());
  }
  FDecimals = decimals;
  CheckEverySetHasOptions();
  // Left-over values would otherwise stay on sets that are not selected, because
  // RememberOriginalScores writes to the selected set alone.
  for (const TXMLNode& node : FRoot.SelectNodes("eq:optionsets/eq:optionset/eq:option[@originalscore]"))
    node.RemoveAttribute("originalscore");
  // The former selection points into the document that was just replaced.
  FSet.Clear();
  FOption.Clear();
  const std::vector<TXMLNode> sets = Sets();
  if (!sets.empty()) {
    FSet = sets.front();
    RememberOriginalScores();
  }
  FSaved = FDefaultsChanged = FQuestionsChanged = FModified = false;
}

std::vector<TXMLNode> TQuestionnaireOptionSetsModel::Sets() const { return QuestionnaireOptionSets(FRoot); }

std::vector<TXMLNode> TQuestionnaireOptionSetsModel::Options() const {
  return FSet ? OptionSetOptions(FSet) : std::vector<TXMLNode>();
}

// Sets the baseline that ValidateOptions compares with, and so also resets the flag. Without a
// selected set there are no options and only the flag changes.
void TQuestionnaireOptionSetsModel::RememberOriginalScores() {
  for (const TXMLNode& option : Options())
    SetAttribute(option, "originalscore", option.GetAttribute("defaultscore"));
  FDefaultsChanged = false;
}

void TQuestionnaireOptionSetsModel::Changed() {
  FModified = true;
  if (OnChanged) OnChanged();
}

// The cancel answer makes Confirm fail and makes CloseQuery keep a modified document open.
TModalResult TQuestionnaireOptionSetsModel::Ask(const std::string& text, TMsgDlgType type,
                                                TMsgDlgButtons buttons) const {
  // Without a window to ask, nothing is confirmed.
  return OnMessageDlg ? OnMessageDlg(text, type, buttons) : mrCancel;
}

void TQuestionnaireOptionSetsModel::ShowError(const std::string& literal) const {
  Ask(OptionSetsText(literal), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
}

bool TQuestionnaireOptionSetsModel::Confirm(const std::string& text, TMsgDlgType type) const {
  return Ask(text, type, TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) == mrOk;
}

// Choosing the set already selected returns early, which keeps its baseline and its pending score
// changes. Validation looks at FSet, so it must run before the new set is stored. A null set
// clears the selection.
bool TQuestionnaireOptionSetsModel::SelectSet(const TXMLNode& set) {
  if (FSet && set && FSet.IsSameNode(set)) return true;
  if (FSet && !ValidateOptions()) return false;
  FSet = set;
  FOption.Clear();
  RememberOriginalScores();
  return true;
}

void TQuestionnaireOptionSetsModel::SelectOption(const TXMLNode& option) { FOption = option; }

// A blank or duplicate name is accepted while typing; ValidateOptions refuses it when the set is
// left or saved.
void TQuestionnaireOptionSetsModel::EditOptionName(const std::string& name) {
  if (!FOption) return;
  SetAttribute(FOption, "name", name);
  Changed();
}

void TQuestionnaireOptionSetsModel::EditOptionScore(double score) {
  if (!FOption) return;
  FOption.SetAttribute("defaultscore", SurveyNumberText(FDecimals, score));
  // Set even when the score equals the old one; the comparison with originalscore comes later, in
  // ValidateOptions.
  FDefaultsChanged = true;
  Changed();
}

std::vector<TXMLNode> TQuestionnaireOptionSetsModel::QuestionsUsing(const TXMLNode& set) const {
  std::vector<TXMLNode> questions;
  const std::string id = set.GetAttribute("optionsetid");
  // The check for an empty id matters because a question without an option set also reads as empty
  // and would match.
  for (const TXMLNode& question : SectionQuestions(FRoot))
    if (!id.empty() && question.GetAttribute("optionsetid") == id) questions.push_back(question);
  return questions;
}

// Works in two stages: first the names, then, if default scores were edited and some question has
// its own scores, the choice of how to apply them. Beyond checking, it may therefore change
// questions, and a false result means the caller must not go on.
bool TQuestionnaireOptionSetsModel::ValidateOptions() {
  if (!FSet) return true;
  std::set<std::string> names;
  for (const TXMLNode& option : Options()) {
    const std::string name = option.GetAttribute("name");
    if (Trim(name).empty()) {
      ShowError(SErrorNoNullOptions);
      return false;
    }
    // Names are compared exactly, so "Yes" and "yes" count as different.
    if (!names.insert(name).second) {
      ShowError(SErrorNoDuplicateOptions);
      return false;
    }
  }
  if (!FDefaultsChanged) return true;
  std::vector<TXMLNode> overriding;
  for (const TXMLNode& question : QuestionsUsing(FSet))
    if (HasOverrides(question)) overriding.push_back(question);
  if (overriding.empty()) return true;
  // Without a dialog to ask, the answer is Cancel and the step that needed the validation does not
  // happen.
  const TOverrideScoresChoice choice = OnAskOverride ? OnAskOverride() : TOverrideScoresChoice::Cancel;
  switch (choice) {
    case TOverrideScoresChoice::Cancel:
      return false;
    case TOverrideScoresChoice::ResetAll:
      // The whole eq:scores element goes, so no override remains in these questions.
      for (const TXMLNode& question : overriding)
        for (const TXMLNode& scores : ChildElementsNamed(question, "eq:scores")) question.RemoveChild(scores);
      FQuestionsChanged = true;
      Changed();
      break;
    // Nothing needs writing: existing overrides stay in place, and scores without one follow the
    // new defaults.
    case TOverrideScoresChoice::KeepOverridden:
      break;
    case TOverrideScoresChoice::UntouchedQuestionsOnly:
      // Questions that have at least one override must keep their old scores throughout, so the
      // old default is written as an override wherever one is missing. If option 1 goes from 5 to
      // 8 and a question overrides only option 2, that question gets a score of 5 for option 1. A
      // question without overrides is not touched and follows the 8.
      for (const TXMLNode& option : Options()) {
        if (option.GetAttribute("defaultscore") == option.GetAttribute("originalscore")) continue;
        const std::string optionId = option.GetAttribute("optionid");
        for (const TXMLNode& question : overriding) {
          if (HasOverrideFor(question, optionId)) continue;
          TXMLNode scores = question.SelectSingleNode("eq:scores");
          if (!scores) scores = AppendElement(question, "eq:scores");
          const TXMLNode score = AppendElement(scores, "eq:score");
          score.SetAttribute("optionid", optionId);
          SetAttribute(score, "score", option.GetAttribute("originalscore"));
        }
      }
      FQuestionsChanged = true;
      Changed();
      break;
  }
  // FDefaultsChanged is still set here. SelectSet and NewOptionSet clear it by taking a new
  // baseline for the set they move to.
  return true;
}

TXMLNode TQuestionnaireOptionSetsModel::NewOptionSet() {
  // Creating a set also leaves the selected one, so the same validation applies as in SelectSet.
  if (!ValidateOptions()) return {};
  const TXMLNode list = FRoot.SelectSingleNode("eq:optionsets");
  const TXMLNode set = AppendElement(list, "eq:optionset");
  set.SetAttribute("optionsetid", IntToStr(NextOptionSetId(FRoot)));
  set.SetAttribute("name", OptionSetsText(SCaptionNewOptionSet));
  // The new set starts without options, and Save raises an error until it has at least one.
  FSet = set;
  FOption.Clear();
  RememberOriginalScores();
  Changed();
  return set;
}

// The option starts without a name and becomes the selected one, so EditOptionName can fill it in.
// Until then ValidateOptions refuses the set.
TXMLNode TQuestionnaireOptionSetsModel::NewOption() {
  if (!FSet) return {};
  const TXMLNode option = AppendElement(FSet, "eq:option");
  option.SetAttribute("optionid", IntToStr(NextOptionId(FSet)));
  FOption = option;
  Changed();
  return option;
}

bool TQuestionnaireOptionSetsModel::CheckSpelling(const std::function<bool(std::string& text)>& check) {
  for (const TXMLNode& set : Sets()) {
    SelectSet(set);
    std::string name = set.GetAttribute("name");
    // The check changes the text in place, so the old value is kept for comparison and an
    // unchanged name does not mark the document as modified. Cancelling stops the run but keeps
    // corrections already made.
    const std::string before = name;
    if (!check(name)) return false;
    if (name != before) RenameSet(set, name);
    for (const TXMLNode& option : Options()) {
      SelectOption(option);
      std::string text = option.GetAttribute("name");
      const std::string old = text;
      if (!check(text)) return false;
      if (text != old) EditOptionName(text);
    }
  }
  return true;
}

bool TQuestionnaireOptionSetsModel::RenameSet(const TXMLNode& set, const std::string& name) {
  if (Trim(name).empty()) {
    ShowError(SErrorNoNullSetName);
    return false;
  }
  for (const TXMLNode& other : Sets())
    if (!other.IsSameNode(set) && other.GetAttribute("name") == name) {
      ShowError(SErrorDuplicateSetName);
      return false;
    }
  // Keeping the same name is a success but not a modification.
  if (set.GetAttribute("name") != name) {
    set.SetAttribute("name", name);
    Changed();
  }
  return true;
}

// Nothing is changed until the prompts are confirmed; the second one appears only when questions
// use the set.
bool TQuestionnaireOptionSetsModel::DeleteSet(const TXMLNode& set) {
  if (!set) return false;
  if (!Confirm(WithName(SPromptDeleteOptionSet, set.GetAttribute("name")), TMsgDlgType::mtConfirmation)) return false;
  const std::vector<TXMLNode> using_ = QuestionsUsing(set);
  if (!using_.empty()) {
    if (!Confirm(OptionSetsText(SWarningSetInUse), TMsgDlgType::mtWarning)) return false;
    for (const TXMLNode& question : using_) {
      // The questions fall back to short answer and lose the link and the form, which have no
      // meaning without the set.
      question.SetAttribute("type", "smalltext");
      question.RemoveAttribute("optionsetid");
      question.RemoveAttribute("form");
    }
    FQuestionsChanged = true;
  }
  set.SetAttribute("deleted", "1");
  // Deleting another set leaves the selection alone. Deleting the selected one moves to the first
  // remaining set without validation, since the options of the deleted set no longer matter.
  if (FSet && FSet.IsSameNode(set)) {
    FSet.Clear();
    FOption.Clear();
    const std::vector<TXMLNode> sets = Sets();
    if (!sets.empty()) {
      FSet = sets.front();
      RememberOriginalScores();
    }
  }
  Changed();
  return true;
}

bool TQuestionnaireOptionSetsModel::DeleteOption(const TXMLNode& option) {
  if (!option) return false;
  if (!Confirm(WithName(SPromptDeleteOption, option.GetAttribute("name")), TMsgDlgType::mtConfirmation)) return false;
  option.SetAttribute("deleted", "1");
  // Clearing the selection turns later name and score edits into no-ops instead of edits to a
  // deleted option.
  if (FOption && FOption.IsSameNode(option)) FOption.Clear();
  Changed();
  return true;
}

namespace {

// Moves the element before its previous or after its next neighbour among the shown ones.
bool MoveAmong(const std::vector<TXMLNode>& shown, const TXMLNode& element, bool up) {
  // Neighbours come from the shown list and not from the raw siblings, so one move also passes
  // hidden elements in between. The first element cannot go up and the last cannot go down.
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (!shown[i].IsSameNode(element)) continue;
    const TXMLNode parent = element.ParentNode();
    if (up) {
      if (i == 0) return false;
      parent.InsertBefore(element, shown[i - 1]);
    } else {
      if (i + 1 >= shown.size()) return false;
      // Inserting before the element that follows the neighbour puts it right after the neighbour:
      // with A, B, C, moving A down inserts it before C and gives B, A, C.
      parent.InsertBefore(element, shown[i + 1].NextSibling());
    }
    return true;
  }
  return false;
}

}  // namespace

bool TQuestionnaireOptionSetsModel::MoveSet(const TXMLNode& set, bool up) {
  if (!MoveAmong(Sets(), set, up)) return false;
  Changed();
  return true;
}

bool TQuestionnaireOptionSetsModel::MoveOption(const TXMLNode& option, bool up) {
  if (!MoveAmong(Options(), option, up)) return false;
  Changed();
  return true;
}

// Raises for the first set without options. Load uses it to refuse a document, and Save uses it
// before producing results.
void TQuestionnaireOptionSetsModel::CheckEverySetHasOptions() const {
  for (const TXMLNode& set : QuestionnaireOptionSets(FRoot))
    if (OptionSetOptions(set).empty()) throw EOptionSetsError(WithName(SErrorNoOptions, set.GetAttribute("name")));
}

// The steps that can refuse or raise come before the results are written, so a failed save leaves
// the earlier result texts and flags in place.
bool TQuestionnaireOptionSetsModel::Save() {
  if (!ValidateOptions()) return false;
  for (const TXMLNode& set : Sets()) {
    // Adds up the lengths of the option names without separators, in bytes. A total of 255 passes
    // and 256 asks.
    std::size_t length = 0;
    for (const TXMLNode& option : OptionSetOptions(set)) length += option.GetAttribute("name").size();
    if (length > 255) {
      if (!Confirm(WithName(SPromptIncompatibilityIssues, set.GetAttribute("name")), TMsgDlgType::mtWarning))
        return false;
      // One confirmation covers the remaining sets, so the user is asked at most once per save.
      break;
    }
  }
  CheckEverySetHasOptions();
  // Has to happen before both texts are taken, or the temporary attribute would end up in the
  // saved documents.
  for (const TXMLNode& node : FRoot.SelectNodes("eq:optionsets/eq:optionset/eq:option[@originalscore]"))
    node.RemoveAttribute("originalscore");
  FOptionSetsXml = FRoot.SelectSingleNode("eq:optionsets").Xml();
  FQuestionnaireXml = FRoot.Xml();
  // The selected set's defaults stay changed (a later save asks again), now compared with what
  // was just saved.
  for (const TXMLNode& option : Options()) SetAttribute(option, "originalscore", option.GetAttribute("defaultscore"));
  FSaved = true;
  FModified = false;
  return true;
}

// An unmodified document closes without a question, and answering No closes without saving. After
// Yes, the window closes only if Save succeeds.
bool TQuestionnaireOptionSetsModel::CloseQuery() {
  if (!FModified) return true;
  const TModalResult answer = Ask(OptionSetsText(SPromptSaveBeforeClosing), TMsgDlgType::mtConfirmation,
                                         TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel});
  if (answer == mrCancel) return false;
  if (answer == mrNo) return true;
  // Save raises for a set without options. Here the error is shown as a message and the window
  // stays open, while a direct call to Save passes it on to its caller.
  try {
    return Save();
  } catch (const EOptionSetsError& error) {
    Ask(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return false;
  }
}
