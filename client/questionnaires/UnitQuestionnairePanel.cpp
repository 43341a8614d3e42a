/*
 * Holds a survey element's settings as plain control values and moves them between the XML and the
 * panel. Show loads an element under the FLoading guard, and ApplyTypeRules, ShowScoreFields and
 * ShowScores work out what is enabled, visible and filled in. The setters for the user's changes
 * alter one value, rerun the rules it affects and report through Changed. Save validates, then
 * writes the values back to the same element. FillQuestionTypes has to run before Show, because
 * Show finds an element's option set by looking it up in OptionSetIds.
 */
#include "client/questionnaires/UnitQuestionnairePanel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/questionnaires/UnitQuestionnaireDocument.h"
#include "client/shell/UnitWebBrowserEditor.h"
#include "platform/rtl/SysUtils.h"

// The order follows the Type constants, since TypeIndex is used directly as the index here. Save
// stores these strings in the type attribute and Show matches against them.
const char* const BuiltInTypeNames[BuiltInTypeCount] = {"statement", "smalltext", "longtext", "number", "attachment"};
// Same order as BuiltInTypeNames: FillQuestionTypes puts the captions first in the list, so a list
// position below BuiltInTypeCount is also a type index.
const char* const BuiltInTypeCaptions[BuiltInTypeCount] = {
    "_CQuestionTypeStrings|Statement", "_CQuestionTypeStrings|Short Answer", "_CQuestionTypeStrings|Long Answer",
    "_CQuestionTypeStrings|Numeric", "_CQuestionTypeStrings|Attachment"};

namespace {

std::string PanelText(const char* literal) { return Translate(QuestionnaireEditorTextNamespace, literal); }

// A number typed into a field; nothing for blank or other text.
bool FieldNumber(const std::string& text, double& value) {
  const std::string trimmed = Trim(text);
  if (trimmed.empty()) return false;
  // NaN as the default turns unreadable text into a value that the isfinite test rejects. The
  // output is assigned only on success, so callers can preset a fallback.
  const double parsed =
      static_cast<double>(XmlStrToFloatDef(trimmed, std::numeric_limits<double>::quiet_NaN()));
  if (!std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

// The field's text through the mask when it holds a number.
void FormatField(TPanelField& field, const std::string& mask) {
  double value = 0;
  if (FieldNumber(field.Text, value)) field.Text = MaskedNumberText(mask, value);
}

void SetOrRemove(const TXMLNode& element, const char* name, const std::string& value) {
  if (value.empty())
    element.RemoveAttribute(name);
  else
    element.SetAttribute(name, value);
}

// Trims the href of every link and opens it in a new window.
std::string FixLinks(const std::string& html) {
  std::string out;
  size_t i = 0;
  while (i < html.size()) {
    const size_t lt = html.find('<', i);
    if (lt == std::string::npos) {
      out += html.substr(i);
      break;
    }
    out += html.substr(i, lt - i);
    // Copies the text between tags unchanged and looks only at whole tags. A tag that is never
    // closed is copied as it stands and ends the scan.
    const size_t gt = html.find('>', lt);
    if (gt == std::string::npos) {
      out += html.substr(lt);
      break;
    }
    std::string tag = html.substr(lt, gt - lt + 1);
    // The character after the "a" must be white space or the closing bracket, otherwise longer tag
    // names such as abbr would be taken for links.
    const bool isLink = tag.size() > 3 && (tag[1] == 'a' || tag[1] == 'A') &&
                        (std::isspace(static_cast<unsigned char>(tag[2])) || tag[2] == '>');
    if (isLink) {
      const std::string lower = LowerCase(tag);
      const size_t href = lower.find("href=");
      // Only a quoted href is trimmed. The quote sits at href + 5 and the value starts at href +
      // 6; with href at 3 and the closing quote at 12, the value is the 12 - 3 - 6 = 3 characters
      // from position 9.
      if (href != std::string::npos && href + 5 < tag.size() && (tag[href + 5] == '"' || tag[href + 5] == '\'')) {
        const char quote = tag[href + 5];
        const size_t close = tag.find(quote, href + 6);
        if (close != std::string::npos)
          tag = tag.substr(0, href + 6) + Trim(tag.substr(href + 6, close - href - 6)) + tag.substr(close);
      }
      // A link that already has a target keeps it.
      if (LowerCase(tag).find("target=") == std::string::npos) {
        // Finds the place before the closing bracket, or before the slash of a self-closing tag,
        // so that the new attribute lands inside the tag.
        const size_t end = tag.size() - (tag.size() > 1 && tag[tag.size() - 2] == '/' ? 2 : 1);
        tag = tag.substr(0, end) + " target=\"_blank\"" + tag.substr(end);
      }
    }
    out += tag;
    i = gt + 1;
  }
  return out;
}

// Removes one trailing break at most, so of two breaks in a row the first stays. The match ignores
// case and white space after the break; without a match the text is returned untrimmed.
std::string WithoutTrailingBreak(std::string html) {
  std::string trimmed = TrimRight(html);
  const std::string lower = LowerCase(trimmed);
  for (const char* br : {"<br />", "<br/>", "<br>"}) {
    const std::string tag = br;
    if (lower.size() >= tag.size() && lower.compare(lower.size() - tag.size(), tag.size(), tag) == 0)
      return trimmed.substr(0, trimmed.size() - tag.size());
  }
  return html;
}

}  // namespace

// Stores the text in one of two places depending on the version and clears the other, so an
// element never holds two texts after a write. The 1e-9 slack lets a version that floating point
// puts a hair below 7.02 still count as 7.02.
void SaveQuestionText(const TXMLNode& element, const std::string& html, double subdomainVersion) {
  // An unchanged text already stored in the form of this version stays as it is.
  const bool inName = subdomainVersion < 7.02 - 1e-9;
  // Equal text is not enough to skip the write: the element must also have the right form, which
  // is a name attribute without eq:name below 7.02 and the reverse from 7.02 on. Otherwise the
  // same text is moved to its new place.
  if (html == QuestionText(element) && inName == ChildElementsNamed(element, "eq:name").empty() &&
      inName == element.HasAttribute("name"))
    return;
  std::string text = html;
  // XML 1.0 does not allow these control characters, even in CDATA. The unsigned cast keeps bytes
  // from 0x80 up, as in UTF-8 text, from turning negative and being blanked.
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') c = ' ';
  // Links are fixed after sanitizing, so the target added to them does not go through the
  // sanitizer.
  text = WithoutTrailingBreak(FixLinks(SanitizePastedHtml(text)));
  if (inName) {
    for (const TXMLNode& name : ChildElementsNamed(element, "eq:name")) element.RemoveChild(name);
    element.SetAttribute("name", text);
    return;
  }
  // An existing eq:name is reused and keeps its position; a new one becomes the element's first
  // child.
  std::vector<TXMLNode> names = ChildElementsNamed(element, "eq:name");
  TXMLNode name = names.empty() ? TXMLNode() : names.front();
  if (!name) {
    name = element.OwnerDocument().CreateElement("eq:name", QuestionnaireEqNamespaceURI);
    element.InsertBefore(name, element.FirstChild());
  }
  while (name.FirstChild()) name.RemoveChild(name.FirstChild());
  name.AppendChild(element.OwnerDocument().CreateCDATASection(text));
  element.RemoveAttribute("name");
}

// ---- Loading ----------------------------------------------------------------------------------------

void TQuestionPanel::FillQuestionTypes(const TXMLNode& questionnaire) {
  FQuestionnaire = questionnaire;
  // Remembers the selected set by id, because its list position shifts when sets before it come or
  // go. Index 6 means OptionSetIds[1]; if the first set is removed, the same set moves to index 5.
  const std::string selectedSet = IsOptionListType() && static_cast<size_t>(TypeIndex - BuiltInTypeCount) < OptionSetIds.size()
                                      ? OptionSetIds[TypeIndex - BuiltInTypeCount]
                                      : std::string();
  TypeNames.clear();
  OptionSetIds.clear();
  for (const char* caption : BuiltInTypeCaptions) TypeNames.push_back(PanelText(caption));
  for (const TXMLNode& set : QuestionnaireOptionSets(questionnaire)) {
    TypeNames.push_back(set.GetAttribute("name"));
    OptionSetIds.push_back(set.GetAttribute("optionsetid"));
  }
  // A set that no longer exists leaves nothing selected (-1). Built-in types need no lookup, as
  // their positions are fixed.
  if (!selectedSet.empty()) {
    TypeIndex = -1;
    for (size_t i = 0; i < OptionSetIds.size(); ++i)
      if (OptionSetIds[i] == selectedSet) TypeIndex = BuiltInTypeCount + static_cast<int>(i);
  }
}

// Resets the control values only. The element, its kind, the type list, the display masks and the
// Modified flags stay.
void TQuestionPanel::Clear() {
  Text.clear();
  TextEditable = false;
  TypeIndex = -1;
  TypeEnabled = false;
  FormIndex = -1;
  FormEnabled = false;
  FormVisible = true;
  NumericVisible = false;
  for (TPanelField* field : {&MinValue, &MaxValue, &SignificantDigits, &Units, &MaxScore, &MinScore, &Weight, &MaxLength})
    *field = TPanelField();
  for (TPanelFlag* flag : {&Private, &Required, &AllowComment, &AllowAttachments, &CanScore, &CanAutoScore, &ShowInReporting})
    *flag = TPanelFlag();
  Scores.clear();
  ScoresView = TScoresView::None;
}

void TQuestionPanel::Show(const TXMLNode& element, TSurveyNodeKind kind, int surveyDigits) {
  // While this counter is above zero, Changed does nothing and ShowScores accepts the element's
  // own scores.
  ++FLoading;
  const bool modified = Modified;
  const bool questionsModified = QuestionsModified;
  FElement = element;
  FKind = kind;
  FCell = false;
  // Each kind below sets only the controls it uses, so the rest must be blank and disabled
  // beforehand.
  Clear();
  SetScoreDigits(surveyDigits);
  // Drops the mask of the question shown before; only a numeric question with stored digits sets
  // another.
  ValueFormat = UnsetDigitsFormatMask;
  // Inside a private section the element's own flag is still shown, but it cannot be changed.
  const bool sectionPrivate = element && element.ParentNode() && element.ParentNode().NodeName() == "eq:section" &&
                              IsFlagSet(element.ParentNode(), "private");
  if (kind == snkRoot || kind == snkSection) {
    Private.Enabled = kind == snkSection;
    Private.Checked = kind == snkSection && IsFlagSet(element, "private");
  } else if (kind == snkTable) {
    Text = QuestionText(element);
    TextEditable = true;
    Private = {IsFlagSet(element, "private"), !sectionPrivate};
    Required = {false, false};
    AllowComment = {IsFlagSet(element, "allowcomment"), true};
    AllowAttachments = {IsFlagSet(element, "allowattachments"), true};
    CanScore = {IsFlagSet(element, "canscore"), true};
    // A table has no auto-score choice of its own: the box is ticked when at least one cell that
    // is not deleted has the flag, and it stays disabled. Save writes the derived value to the
    // table.
    bool anyAuto = false;
    EnsureQuestionnaireSelection(element);
    for (const TXMLNode& cell : element.SelectNodes(".//eq:cell"))
      anyAuto = anyAuto || (!IsDeletedElement(cell) && IsFlagSet(cell, "canautoscore"));
    CanAutoScore = {anyAuto, false};
    ShowInReporting = {true, false};
  } else {
    Text = QuestionText(element);
    TextEditable = true;
    TypeEnabled = true;
    const std::string setId = element.GetAttribute("optionsetid");
    // An option set takes precedence over the type attribute. An id that is not in the list leaves
    // TypeIndex at -1 from Clear.
    if (!setId.empty()) {
      for (size_t i = 0; i < OptionSetIds.size(); ++i)
        if (OptionSetIds[i] == setId) TypeIndex = BuiltInTypeCount + static_cast<int>(i);
    } else {
      const std::string type = element.GetAttribute("type");
      // A missing or unknown type is shown as a short answer.
      TypeIndex = TypeShortAnswer;
      for (int i = 0; i < BuiltInTypeCount; ++i)
        if (type == BuiltInTypeNames[i]) TypeIndex = i;
    }
    // Set before ApplyTypeRules runs, which would otherwise see the form list as newly enabled and
    // reset the loaded form to the first entry.
    FormEnabled = IsOptionListType();
    if (FormEnabled) {
      const std::string form = element.GetAttribute("form");
      FormIndex = 0;
      for (int i = 0; i < 3; ++i)
        if (form == FormValues[i]) FormIndex = i;
    }
    if (TypeIndex == TypeNumeric) {
      NumericVisible = true;
      FormVisible = false;
      const std::string digits = element.GetAttribute("significantdigits");
      // Without stored digits the field shows 2, while the bounds keep the mask for unset digits.
      SignificantDigits = {digits.empty() ? "2" : digits, true};
      MinValue = {element.GetAttribute("minvalue"), true};
      MaxValue = {element.GetAttribute("maxvalue"), true};
      if (!digits.empty()) SetSignificantDigitsText(digits);
      FormatField(MinValue, ValueFormat);
      FormatField(MaxValue, ValueFormat);
      Units = {element.GetAttribute("units"), true};
    } else {
      SignificantDigits = {"2", false};
    }
    Private = {IsFlagSet(element, "private"), !sectionPrivate};
    AllowComment = {IsFlagSet(element, "allowcomment"), true};
    CanScore = {IsFlagSet(element, "canscore"), true};
    AllowAttachments = {IsFlagSet(element, "allowattachments"), TypeIndex != TypeAttachment};
    Required = {IsFlagSet(element, "required"), true};
    const bool autoApplies = IsOptionListType() || TypeIndex == TypeNumeric;
    // Enabled is filled in here so that ApplyTypeRules does not see a switch to an auto-scored
    // type and tick a box that is stored unticked.
    CanAutoScore = {autoApplies && IsFlagSet(element, "canautoscore"), autoApplies};
    // Anything but "0", a missing attribute included, counts as shown. ApplyTypeRules keeps this
    // value for statements only and forces the box on for the other types.
    ShowInReporting = {GetAttribute(element, "showinresponsesreporting") != "0", true};
    ApplyTypeRules();
  }
  ShowScoreFields(true);
  // Has to run before the guard is released, since the element's score overrides are read only
  // while loading.
  ShowScores();
  // For anything but a section, the weights panel gets an empty node in place of a section.
  if (FQuestionnaire) Weights.Show(FQuestionnaire, kind == snkSection ? element : TXMLNode());
  Modified = modified;
  QuestionsModified = questionsModified;
  --FLoading;
}

void TQuestionPanel::ShowCell(const TXMLNode& cell, int surveyDigits) {
  Show(cell, snkQuestion, surveyDigits);
  // Comes after Show, which resets FCell. Validate then accepts a cell without text, and the
  // cleared Private makes Save write the flag as off.
  FCell = true;
  Private = TPanelFlag();
}

// ---- Rules --------------------------------------------------------------------------------------------

void TQuestionPanel::ApplyTypeRules() {
  // The earlier states tell a switch into a type from staying within it. Going from short answer
  // to an option set selects the first form and ticks auto score; going from one option set to
  // another keeps both choices.
  const bool wasFormEnabled = FormEnabled;
  const bool wasAutoEnabled = CanAutoScore.Enabled;
  FormEnabled = IsOptionListType();
  if (FormEnabled && !wasFormEnabled) FormIndex = 0;
  if (!FormEnabled) FormIndex = -1;
  NumericVisible = TypeIndex == TypeNumeric;
  FormVisible = !NumericVisible;
  for (TPanelField* field : {&MinValue, &MaxValue, &SignificantDigits, &Units}) field->Enabled = NumericVisible;
  if (NumericVisible && SignificantDigits.Text.empty()) SignificantDigits.Text = "2";
  if (TypeIndex != TypeStatement) {
    Required.Enabled = true;
    AllowAttachments.Enabled = TypeIndex != TypeAttachment;
    // A question answered with an attachment cannot allow further attachments, so the tick is
    // dropped along with the control.
    if (!AllowAttachments.Enabled) AllowAttachments.Checked = false;
    CanAutoScore.Enabled = IsOptionListType() || TypeIndex == TypeNumeric;
    if (CanAutoScore.Enabled && !wasAutoEnabled) CanAutoScore.Checked = true;
    if (!CanAutoScore.Enabled) CanAutoScore.Checked = false;
    AllowComment.Enabled = true;
    CanScore.Enabled = true;
    ShowInReporting = {true, false};
  } else {
    // A statement takes no answer, so everything about answering and scoring is switched off; only
    // its place in reporting can be chosen.
    for (TPanelFlag* flag : {&Required, &AllowComment, &AllowAttachments, &CanScore, &CanAutoScore}) *flag = TPanelFlag();
    ShowInReporting.Enabled = true;
  }
  // During loading, Show calls this itself once the rules are settled. After a user's type change
  // the grid restarts from the new set's default scores.
  if (!Loading()) ShowScores();
  // Comes last because it reads the CanScore and CanAutoScore ticks settled above.
  ShowScoreFields(false);
}

// With load set, enabled fields are read again from the element; without it only empty ones are
// filled, so typed values survive. Disabled score fields are blanked either way.
void TQuestionPanel::ShowScoreFields(bool load) {
  bool scoreEnabled = false;
  if (FKind == snkQuestion)
    scoreEnabled = TypeIndex != TypeStatement && (CanScore.Checked || CanAutoScore.Checked);
  else if (FKind == snkTable)
    scoreEnabled = CanScore.Checked || CanAutoScore.Checked;
  const bool canScoreStored = IsFlagSet(FElement, "canscore");
  const auto value = [&](const char* name, double fallback, bool zeroMeansDefault) {
    double number = NumberAttribute(FElement, name, fallback);
    // SaveScoreFields stores weight 0 for a question that is not scored. When scoring is then
    // ticked, that 0 stands for "not set" and the default weight appears instead. A stored minimum
    // of 0 is taken as it is.
    if (zeroMeansDefault && number == 0 && !canScoreStored && FElement.HasAttribute(name)) number = fallback;
    return MaskedNumberText(ScoreFormat, number);
  };
  const auto field = [&](TPanelField& f, const char* name, double fallback, bool zeroMeansDefault) {
    f.Enabled = scoreEnabled;
    if (!scoreEnabled)
      f.Text.clear();
    else if (load || f.Text.empty())
      f.Text = value(name, fallback, zeroMeansDefault);
  };
  field(MaxScore, "maxscore", DefaultMaxScore, true);
  field(MinScore, "minscore", DefaultMinScore, false);
  field(Weight, "weight", DefaultQuestionWeight, true);
  const bool text = FKind == snkQuestion && (TypeIndex == TypeShortAnswer || TypeIndex == TypeLongAnswer);
  MaxLength.Enabled = text;
  // The length limit exists for short and long answers only. Without load, text already in the
  // field is kept.
  if (!text)
    MaxLength.Text.clear();
  else if (load)
    MaxLength.Text = FElement.GetAttribute("maxlength");
}

void TQuestionPanel::ShowScores() {
  Scores.clear();
  ScoresView = TScoresView::None;
  if (FKind != snkQuestion) return;
  if (TypeIndex == TypeNumeric) {
    ScoresView = TScoresView::Numeric;
    return;
  }
  if (!IsOptionListType()) return;
  ScoresView = TScoresView::Grid;
  const size_t setIndex = static_cast<size_t>(TypeIndex - BuiltInTypeCount);
  const TXMLNode set = setIndex < OptionSetIds.size() ? FindOptionSet(FQuestionnaire, OptionSetIds[setIndex]) : TXMLNode();
  // The element's own overrides count only while it keeps the set it was loaded with.
  const bool ownSet = Loading() && FElement.GetAttribute("optionsetid") == (setIndex < OptionSetIds.size() ? OptionSetIds[setIndex] : "");
  for (const TXMLNode& option : OptionSetOptions(set)) {
    // Score and DefaultScore start out equal and an override replaces only Score; SaveScores finds
    // the overrides by comparing the two.
    TScoreRow row{option.GetAttribute("optionid"), option.GetAttribute("name"), option.GetAttribute("defaultscore"),
                  option.GetAttribute("defaultscore")};
    if (ownSet)
      for (const TXMLNode& scores : ChildElementsNamed(FElement, "eq:scores"))
        for (const TXMLNode& score : ChildElementsNamed(scores, "eq:score"))
          if (score.GetAttribute("optionid") == row.OptionId) row.Score = score.GetAttribute("score");
    Scores.push_back(row);
  }
}

// ---- The user's changes ----------------------------------------------------------------------------------

void TQuestionPanel::Changed(bool questions) {
  if (Loading()) return;
  Modified = true;
  if (questions) QuestionsModified = true;
}

void TQuestionPanel::SetType(int index) {
  // Choosing the current type again is ignored, so it neither reruns the rules nor marks the panel
  // as modified.
  if (index == TypeIndex || index < 0 || index >= static_cast<int>(TypeNames.size())) return;
  TypeIndex = index;
  ApplyTypeRules();
  Changed();
}

void TQuestionPanel::SetForm(int index) {
  if (index == FormIndex) return;
  FormIndex = index;
  if (TypeIndex != TypeStatement) Required.Enabled = true;
  ShowScoreFields(false);
  Changed();
}

void TQuestionPanel::SetCanScore(bool checked) {
  CanScore.Checked = checked;
  // Reads the score fields again from the element, whereas SetCanAutoScore keeps text that is
  // already there.
  ShowScoreFields(true);
  Changed();
}

void TQuestionPanel::SetCanAutoScore(bool checked) {
  CanAutoScore.Checked = checked;
  ShowScoreFields(false);
  Changed();
}

void TQuestionPanel::SetPrivate(bool checked) {
  Private.Checked = checked;
  // Sets Modified but leaves QuestionsModified alone.
  Changed(false);
}

void TQuestionPanel::SetScoreDigits(int digits) {
  SurveyDigits = digits;
  ScoreFormat = DigitsFormatMask(digits);
  for (TPanelField* field : {&MaxScore, &MinScore, &Weight}) FormatField(*field, ScoreFormat);
}

void TQuestionPanel::SetSignificantDigitsText(const std::string& text) {
  SignificantDigits.Text = text;
  double digits = 0;
  // Text that is not a number stays in the field and the bounds keep their previous mask.
  if (!FieldNumber(text, digits)) return;
  // The clamp comes before the cast, because converting a double outside the range of int is
  // undefined. Typing -3 gives 0 digits and 5000 gives 999.
  ValueFormat = DigitsFormatMask(static_cast<int>(std::clamp(RoundSurveyValue(0, digits), 0.0, 999.0)));
  FormatField(MinValue, ValueFormat);
  FormatField(MaxValue, ValueFormat);
}

void TQuestionPanel::CommitNumber(TPanelField& field) {
  // The field is recognised by its address, so callers must pass the panel's own member; a copy of
  // a bound would get the score mask.
  const bool bound = &field == &MinValue || &field == &MaxValue;
  FormatField(field, bound ? ValueFormat : ScoreFormat);
}

void TQuestionPanel::SetScoreText(size_t row, const std::string& text) {
  if (row >= Scores.size()) return;
  // Only digits, "-" and "." reach the grid.
  std::string kept;
  // This filters characters but does not check the number: "12 pts" becomes "12", while a lone "-"
  // passes and is left to Validate.
  for (char c : text)
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.') kept += c;
  Scores[row].Score = kept;
  ShowScoreFields(false);
  Changed(false);
}

// ---- Validation and writing back --------------------------------------------------------------------------

std::string TQuestionPanel::Validate(TPanelFocus* focus) const {
  if (focus) *focus = TPanelFocus::None;
  // The section name is read from the element, as the panel holds no copy of it. No focus value
  // exists for it, so focus stays None.
  if (FKind == snkSection && Trim(FElement.GetAttribute("name")).empty()) return PanelText(SErrorNoSectionName);
  if (((FKind == snkQuestion && !FCell) || FKind == snkTable) && Trim(HtmlToSingleLine(Text)).empty()) {
    if (focus) *focus = TPanelFocus::Text;
    return PanelText(SErrorNoQuestion);
  }
  // Stops at the first row that fails. A blank score fails too, because FieldNumber rejects empty
  // text.
  if (FKind == snkQuestion && IsOptionListType())
    for (const TScoreRow& row : Scores) {
      double value = 0;
      if (!FieldNumber(row.Score, value)) {
        if (focus) *focus = TPanelFocus::Scores;
        return PanelText(SErrorInvalidScore);
      }
    }
  return {};
}

// Empty both for option sets and when nothing is selected.
std::string TQuestionPanel::TypeName() const {
  return TypeIndex >= 0 && TypeIndex < BuiltInTypeCount ? BuiltInTypeNames[TypeIndex] : std::string();
}

// For questions, disabled fields are not stored, except weight, which becomes 0. Tables pass
// onlyEnabled as false, so all three attributes are written even when their fields are blank.
void TQuestionPanel::SaveScoreFields(const TXMLNode& element, bool onlyEnabled) const {
  const auto write = [&](const TPanelField& field, const char* name, double fallback, bool zeroWhenDisabled) {
    double value = fallback;
    if (onlyEnabled && !field.Enabled) {
      if (zeroWhenDisabled)
        element.SetAttribute(name, "0");
      else
        element.RemoveAttribute(name);
      return;
    }
    // Blank or unreadable text leaves value at the fallback, so the default is stored.
    FieldNumber(field.Text, value);
    element.SetAttribute(name, SurveyNumberText(SurveyDigits, value));
  };
  write(MaxScore, "maxscore", DefaultMaxScore, false);
  write(MinScore, "minscore", DefaultMinScore, false);
  write(Weight, "weight", DefaultQuestionWeight, true);
}

void TQuestionPanel::SaveScores(const TXMLNode& element) const {
  // The overrides are rebuilt from the grid each time, so none from an earlier option set remain.
  for (const TXMLNode& scores : ChildElementsNamed(element, "eq:scores")) element.RemoveChild(scores);
  if (!IsOptionListType()) return;
  const TXMLNode scores = element.OwnerDocument().CreateElement("eq:scores", QuestionnaireEqNamespaceURI);
  for (const TScoreRow& row : Scores) {
    // The comparison is on text: with a default of "1", a typed "1.0" is stored as an override.
    if (row.Score == row.DefaultScore) continue;
    double value = 0;
    if (!FieldNumber(row.Score, value)) continue;
    const TXMLNode score = element.OwnerDocument().CreateElement("eq:score", QuestionnaireEqNamespaceURI);
    score.SetAttribute("optionid", row.OptionId);
    score.SetAttribute("score", SurveyNumberText(SurveyDigits, value));
    scores.AppendChild(score);
  }
  // The container is added only when it holds at least one override.
  if (scores.FirstChild()) element.AppendChild(scores);
}

bool TQuestionPanel::Save(std::string& error, double subdomainVersion) {
  error.clear();
  const TXMLNode& element = FElement;
  if (!element || FKind == snkRoot) return true;
  if (FKind == snkSection) {
    // A section's weights and private flag are written even if the missing name then makes Save
    // return false.
    if (Weights.Visible) Weights.Save(element);
    SetFlag(element, "private", Private.Checked);
    error = Validate();
    return error.empty();
  }
  // A deleted element counts as saved without being touched or validated.
  if (IsDeletedElement(element)) return true;
  SetFlag(element, "private", Private.Checked);
  error = Validate();
  // Apart from the private flag, nothing has been written to a question or table at this point, so
  // a failed check leaves its other data as it was.
  if (!error.empty()) return false;
  SaveQuestionText(element, Text, subdomainVersion);
  if (FKind == snkTable) {
    SaveScoreFields(element, false);
    for (const auto& [name, flag] : {std::pair<const char*, const TPanelFlag*>{"allowcomment", &AllowComment},
                                     {"allowattachments", &AllowAttachments}, {"canscore", &CanScore},
                                     {"showinresponsesreporting", &ShowInReporting}, {"canautoscore", &CanAutoScore}})
      SetFlag(element, name, flag->Checked);
    return true;
  }
  if (IsOptionListType()) {
    // An element carries either type or optionsetid, and writing one removes the other, because
    // Show would prefer a leftover set id.
    element.RemoveAttribute("type");
    const size_t setIndex = static_cast<size_t>(TypeIndex - BuiltInTypeCount);
    if (setIndex < OptionSetIds.size()) element.SetAttribute("optionsetid", OptionSetIds[setIndex]);
  } else {
    // With nothing selected the question is stored as a short answer, the same fallback Show uses.
    element.SetAttribute("type", TypeName().empty() ? "smalltext" : TypeName());
    element.RemoveAttribute("optionsetid");
  }
  // Removed first so that a question changed from numeric to another type, or a bound that was
  // blanked, leaves no old value behind.
  for (const char* name : {"minvalue", "maxvalue", "significantdigits"}) element.RemoveAttribute(name);
  if (TypeIndex == TypeNumeric) {
    double digitsValue = DefaultSurveySignificantDigits;
    FieldNumber(SignificantDigits.Text, digitsValue);
    // A negative count is stored as 0. The bounds below are written with this same digit count.
    const int digits = std::max(0, static_cast<int>(RoundSurveyValue(0, digitsValue)));
    element.SetAttribute("significantdigits", IntToStr(digits));
    double value = 0;
    if (FieldNumber(MinValue.Text, value)) element.SetAttribute("minvalue", SurveyNumberText(digits, value));
    if (FieldNumber(MaxValue.Text, value)) element.SetAttribute("maxvalue", SurveyNumberText(digits, value));
  }
  SetOrRemove(element, "units", TypeIndex == TypeNumeric ? Trim(Units.Text) : std::string());
  // FormIndex is -1 for types without a form, which removes the attribute.
  SetOrRemove(element, "form", FormIndex >= 0 && FormIndex < 3 ? FormValues[FormIndex] : std::string());
  double length = 0;
  // Fractions are cut off, so 12.7 is stored as 12. Blank text or a type without a length limit
  // removes the attribute.
  if (MaxLength.Enabled && FieldNumber(MaxLength.Text, length))
    element.SetAttribute("maxlength", IntToStr(static_cast<int>(std::trunc(length))));
  else
    element.RemoveAttribute("maxlength");
  SaveScoreFields(element, true);
  SetFlag(element, "private", Private.Checked);
  SetFlag(element, "required", Required.Enabled && Required.Checked);
  SetFlag(element, "allowcomment", AllowComment.Checked);
  SetFlag(element, "allowattachments", AllowAttachments.Checked);
  SetFlag(element, "canscore", CanScore.Checked);
  SetFlag(element, "canautoscore", CanAutoScore.Checked);
  SetFlag(element, "showinresponsesreporting", ShowInReporting.Checked);
  SaveScores(element);
  return true;
}
