/*
 * Holds a parsed questionnaire and edits one attribute at a time across a selection of its
 * questions. Load builds the row list and must come first, since the selection is stored as
 * indexes into those rows. Reading goes from the question attributes through a common value to the
 * text shown, and Apply takes the reverse path from shown text to attributes. The rows hold
 * handles into the same element tree that QuestionnaireXML writes out, so an edit needs no copying
 * back. List items travel as an index into translated texts, so the order of those lists matters
 * on both paths.
 */
#include "client/questionnaires/UnitQuestionnaireMultipleQuestions.h"

#include "client/questionnaires/UnitQuestionnairePanel.h"

#include <algorithm>
#include <cmath>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"

std::string MultipleQuestionsText(const std::string& literal) {
  return Translate("TFormQuestionnaireEditorMultipleQuestions", literal);
}

namespace {

const char* const TypeLiterals[] = {"_CQuestionTypeArray|Short Answer", "_CQuestionTypeArray|Long Answer",
                                    "_CQuestionTypeArray|Numeric", "_CQuestionTypeArray|Attachment"};
// Runs parallel to TypeLiterals, and the position is also the type index. Changing the order of
// one array alone would show one type and store another.
const char* const TypeValues[] = {"smalltext", "longtext", "number", "attachment"};
// The position equals the stored value, 0 for No and 1 for Yes, so DisplayValue can use the value
// read directly as an index.
const char* const BooleanLiterals[] = {"_CBooleanOptionArray|No", "_CBooleanOptionArray|Yes"};
// Must stay in the order of FormValues, because one index is used for both.
const char* const FormLiterals[] = {"_COptionFormTypesDisplayArray|Radio List",
                                    "_COptionFormTypesDisplayArray|Drop-Down List",
                                    "_COptionFormTypesDisplayArray|Check List"};

// The type item has no entry because it is spread over three attributes: type, optionsetid and
// form. ReadValue and Apply handle mqtType before they ask for a name here.
const char* AttributeOf(int tag) {
  switch (tag) {
    case mqtPrivate: return "private";
    case mqtRequired: return "required";
    case mqtOptionalComment: return "allowcomment";
    case mqtOptionalAttachment: return "allowattachments";
    case mqtEvaluatorScoring: return "canscore";
    case mqtMinScore: return "minscore";
    case mqtMaxScore: return "maxscore";
    case mqtQuestionWeight: return "weight";
    case mqtAutoScore: return "canautoscore";
    case mqtMaxCharacters: return "maxlength";
    case mqtMinimum: return "minvalue";
    case mqtMaximum: return "maxvalue";
    case mqtSignificantDigits: return "significantdigits";
    case mqtUnits: return "units";
    case mqtOptionForm: return "form";
    default: return "";
  }
}

// These items are read with a missing attribute counted as 0, so questions without the attribute
// agree with those that hold an explicit 0.
bool IsYesNo(int tag) {
  return tag == mqtPrivate || tag == mqtRequired || tag == mqtOptionalComment || tag == mqtOptionalAttachment ||
         tag == mqtEvaluatorScoring || tag == mqtAutoScore;
}

std::string QuestionsText(const char* literal) { return MultipleQuestionsText(literal); }

// An excluded question gets dashes in place of its number.
std::string RowCaption(const TXMLNode& question) {
  const std::string text = HtmlToSingleLine(QuestionText(question));
  if (IsExcludedElement(question)) return "--- " + text;
  return question.GetAttribute("number") + ". " + text;
}

}  // namespace

// Index 4 is the fallback for a type value outside the four built-in ones. That includes the empty
// type Apply writes when it assigns an option set.
int QuestionTypeIndex(const TXMLNode& question) {
  const std::string type = question.GetAttribute("type");
  for (int i = 0; i < 4; ++i)
    if (type == TypeValues[i]) return i;
  return 4;
}

void TQuestionnaireMultipleQuestionsModel::Load(const std::string& questionnaireXml, int scoreDigits) {
  FRoot = QuestionnaireRoot(LoadQuestionnaireXML(questionnaireXml));
  FScoreDigits = scoreDigits;
  FRows.clear();
  for (const TXMLNode& question : SectionQuestions(FRoot)) {
    // A statement would otherwise fall through to type index 4 and be treated as an option list.
    if (question.GetAttribute("type") == "statement") continue;
    FRows.push_back({RowCaption(question), question.GetAttribute("questionid"), QuestionTypeIndex(question), question});
  }
  FSelection.clear();
  FChosenForm.clear();
  FChanged = false;
}

// CategoryVisible reads the cached index, not the element, so this has to run after a type was
// written.
void TQuestionnaireMultipleQuestionsModel::RefreshRows() {
  for (TMultipleQuestionRow& row : FRows) row.TypeIndex = QuestionTypeIndex(row.Question);
}

// Row numbers out of range are dropped silently. The new selection has to be in place before the
// form is read, because Common works on FSelection.
void TQuestionnaireMultipleQuestionsModel::SetSelection(const std::vector<int>& rows) {
  FSelection.clear();
  for (int row : rows)
    if (row >= 0 && row < static_cast<int>(FRows.size())) FSelection.push_back(row);
  const TMultipleQuestionValue form = Common(mqtOptionForm);
  // An unknown form reads as "-1", on which several questions may well agree, so agreement alone
  // does not prove a usable index.
  const int index = form.Agreed ? StrToIntDef(form.Value, -1) : -1;
  FChosenForm = index >= 0 && index < 3 ? QuestionsText(FormLiterals[index]) : std::string();
}

// One selected question of an unsuitable type hides the category. Display has no condition, and an
// empty selection hides nothing.
bool TQuestionnaireMultipleQuestionsModel::CategoryVisible(TMultipleQuestionCategory category) const {
  for (int row : FSelection) {
    const int type = FRows[row].TypeIndex;
    if (category == TMultipleQuestionCategory::Numeric && type != 2) return false;
    if (category == TMultipleQuestionCategory::MultipleChoice && type != 4) return false;
    if (category == TMultipleQuestionCategory::Text && type != 0 && type != 1) return false;
  }
  return true;
}

std::string TQuestionnaireMultipleQuestionsModel::ReadValue(const TXMLNode& question, int tag) const {
  if (tag == mqtType) {
    const int type = QuestionTypeIndex(question);
    if (type < 4) return IntToStr(type);
    // Option sets follow the four built-in types in the same order as in Choices, so the second
    // set reads as "5". A question whose set is not found reads as empty and thereby prevents
    // agreement.
    const std::vector<TXMLNode> sets = QuestionnaireOptionSets(FRoot);
    for (std::size_t i = 0; i < sets.size(); ++i)
      if (sets[i].GetAttribute("optionsetid") == question.GetAttribute("optionsetid")) return IntToStr(4 + i);
    return {};
  }
  const std::string text = question.GetAttribute(AttributeOf(tag));
  if (IsYesNo(tag)) return IntToStr(StrToIntDef(text, 0));
  // A missing or unreadable minimum score counts as 0, whereas a missing maximum score reads as
  // empty.
  if (tag == mqtMinScore) return FloatToXmlStr(XmlStrToFloatDef(text, 0));
  if (tag == mqtOptionForm) {
    for (int i = 0; i < 3; ++i)
      if (text == FormValues[i]) return IntToStr(i);
    return "-1";
  }
  return text;
}

// An empty value from one question ends the comparison as not agreed, even if the others are empty
// too. Values "5", "5", "10" also give no agreement, decided at the third.
TMultipleQuestionValue TQuestionnaireMultipleQuestionsModel::Common(int tag) const {
  TMultipleQuestionValue common;
  for (int row : FSelection) {
    const std::string value = ReadValue(FRows[row].Question, tag);
    if (value.empty() || (common.Agreed && value != common.Value)) return {};
    common.Agreed = true;
    common.Value = value;
  }
  return common;
}

std::vector<std::string> TQuestionnaireMultipleQuestionsModel::Choices(int tag) const {
  std::vector<std::string> choices;
  if (tag == mqtType) {
    for (const char* literal : TypeLiterals) choices.push_back(QuestionsText(literal));
    for (const TXMLNode& set : QuestionnaireOptionSets(FRoot)) choices.push_back(set.GetAttribute("name"));
  } else if (IsYesNo(tag)) {
    for (const char* literal : BooleanLiterals) choices.push_back(QuestionsText(literal));
  } else if (tag == mqtOptionForm) {
    for (const char* literal : FormLiterals) choices.push_back(QuestionsText(literal));
  }
  return choices;
}

std::string TQuestionnaireMultipleQuestionsModel::DisplayValue(int tag) const {
  const TMultipleQuestionValue common = Common(tag);
  if (!common.Agreed) return {};
  const std::vector<std::string> choices = Choices(tag);
  // No choices means a free text item, whose value is shown as read. For list items the value is
  // an index, and one outside the list shows as empty.
  if (choices.empty()) return common.Value;
  const int index = StrToIntDef(common.Value, -1);
  return index >= 0 && index < static_cast<int>(choices.size()) ? choices[index] : std::string();
}

void TQuestionnaireMultipleQuestionsModel::ApplyToTexts(const std::function<std::string(const std::string&)>& change,
                                                        double subdomainVersion) {
  for (int row : FSelection) {
    const TXMLNode& question = FRows[row].Question;
    SaveQuestionText(question, change(QuestionText(question)), subdomainVersion);
    // Set inside the loop so that an empty selection does not count as a change.
    FChanged = true;
  }
}

// Text is checked before the first attribute is written, so a raised error leaves the questions
// and the changed flag as they were.
void TQuestionnaireMultipleQuestionsModel::Apply(int tag, const std::string& text) {
  if (tag < 0 || tag >= MultipleQuestionTagCount || FSelection.empty()) return;
  std::vector<TXMLNode> questions;
  for (int row : FSelection) questions.push_back(FRows[row].Question);
  if (tag == mqtType) {
    // Built-in names are compared first, so an option set that bears the translated name of a
    // built-in type cannot be chosen by that name.
    int builtIn = -1;
    for (int i = 0; i < 4; ++i)
      if (text == QuestionsText(TypeLiterals[i])) builtIn = i;
    std::string optionSetId;
    std::string form;
    if (builtIn < 0) {
      for (const TXMLNode& set : QuestionnaireOptionSets(FRoot))
        if (set.GetAttribute("name") == text) optionSetId = set.GetAttribute("optionsetid");
      // A name that is no set's leaves the questions as they are.
      if (optionSetId.empty()) return;
      // An option list needs a form. The one last chosen is carried over, and the first form,
      // Radio List, is used when there is none.
      if (FChosenForm.empty()) FChosenForm = QuestionsText(FormLiterals[0]);
      form = FormValues[0];
      for (int i = 0; i < 3; ++i)
        if (FChosenForm == QuestionsText(FormLiterals[i])) form = FormValues[i];
    }
    for (const TXMLNode& question : questions) {
      // For a built-in type both optionSetId and form are still empty here, which takes away the
      // link to a former option set.
      SetAttribute(question, "type", builtIn >= 0 ? TypeValues[builtIn] : "");
      SetAttribute(question, "optionsetid", optionSetId);
      SetAttribute(question, "form", form);
      const int type = QuestionTypeIndex(question);
      // Two digits are only a starting value; a number already present survives the change of
      // type.
      if (type == 2 && question.GetAttribute("significantdigits").empty()) question.SetAttribute("significantdigits", "2");
      // Automatic scoring stays possible for numeric questions and option lists; other types have
      // it switched off.
      if (type != 2 && type != 4) question.SetAttribute("canautoscore", "0");
      if (type == 3) question.SetAttribute("allowattachments", "0");
    }
    RefreshRows();
  } else if (IsYesNo(tag)) {
    // Text other than the translated Yes counts as No.
    const std::string value = text == QuestionsText(BooleanLiterals[1]) ? "1" : "0";
    // Attachment questions keep 0 here, as they do after a type change. Applying Yes to one
    // attachment and one long answer question therefore stores 0 and 1, and the item then shows
    // empty.
    for (const TXMLNode& question : questions)
      question.SetAttribute(AttributeOf(tag),
                            tag == mqtOptionalAttachment && QuestionTypeIndex(question) == 3 ? "0" : value);
  } else if (tag == mqtOptionForm) {
    // Text that matches no form falls back to the first one, and FChosenForm follows so that a
    // later type change uses the same form.
    std::string value = FormValues[0];
    FChosenForm = QuestionsText(FormLiterals[0]);
    for (int i = 0; i < 3; ++i)
      if (text == QuestionsText(FormLiterals[i])) {
        value = FormValues[i];
        FChosenForm = text;
      }
    for (const TXMLNode& question : questions) question.SetAttribute("form", value);
  } else {
    std::string value = text;
    const std::string trimmed = Trim(text);
    // The branch for numbers relies on the order of the tags: 6 to 8 (scores and weight) are
    // formatted with the survey's digits, while 11 and 12 (minimum and maximum) keep the parsed
    // value. Empty text skips the checks, which lets the user clear an item.
    const bool number = tag == mqtMinScore || tag == mqtMaxScore || tag == mqtQuestionWeight || tag == mqtMinimum ||
                        tag == mqtMaximum;
    const bool integer = tag == mqtMaxCharacters || tag == mqtSignificantDigits;
    if (number && !trimmed.empty()) {
      double parsed = 0;
      try {
        parsed = XmlStrToFloat(trimmed);
      } catch (const std::exception&) {
        // Unreadable text becomes NAN, so the single check below refuses it together with infinite
        // values.
        parsed = NAN;
      }
      if (!std::isfinite(parsed)) throw EQuestionnaireError(Format(QuestionsText(SErrorInvalidPropertyNumber), {text}));
      // Scores and weights are kept at the survey's digits.
      value = tag <= mqtQuestionWeight ? SurveyNumberText(FScoreDigits, parsed) : FloatToXmlStr(parsed);
    } else if (integer && !trimmed.empty()) {
      int parsed = 0;
      // Negative numbers are refused for both items, and significant digits may go up to 999. The
      // parsed number is written back, so " 7 " is stored as "7".
      if (!TryStrToInt(trimmed, parsed) || parsed < 0 || (tag == mqtSignificantDigits && parsed > 999))
        throw EQuestionnaireError(Format(QuestionsText(SErrorInvalidPropertyInteger), {text}));
      value = IntToStr(parsed);
    }
    for (const TXMLNode& question : questions) SetAttribute(question, AttributeOf(tag), value);
  }
  FChanged = true;
}

std::string TQuestionnaireMultipleQuestionsModel::QuestionnaireXML() const { return FRoot ? FRoot.Xml() : std::string(); }
