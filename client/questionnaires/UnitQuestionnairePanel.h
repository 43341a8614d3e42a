#pragma once
// The properties panel of the survey editor's "Design" tab without widgets: what each control
// shows and whether it is enabled, loaded from the selected element, tied together by the rules
// of the answer types, validated and written back into the element. The window binds its
// controls to these values; nothing reaches the document before Save.

#include <string>
#include <vector>

#include "client/questionnaires/UnitQuestionnaireDocument.h"
#include "client/questionnaires/UnitQuestionnaireSurveyTree.h"
#include "client/questionnaires/UnitQuestionnaireWeights.h"

inline constexpr const char* SErrorNoSectionName = "_CErrorNoSectionName|Please enter a section name.";
inline constexpr const char* SErrorNoQuestion = "_CErrorNoQuestion|Please enter the question.";
inline constexpr const char* SErrorInvalidScore =
    "_CErrorInvalidScore|You have entered an invalid score.  All scores must be whole numbers.  Please correct the "
    "scores and try again.";
inline constexpr const char* SNoAutoScores = "Auto scores are not available for this type of question.";

// The built-in types in the type list, followed by the option sets.
inline constexpr int TypeStatement = 0;
inline constexpr int TypeShortAnswer = 1;
inline constexpr int TypeLongAnswer = 2;
inline constexpr int TypeNumeric = 3;
inline constexpr int TypeAttachment = 4;
inline constexpr int BuiltInTypeCount = 5;
extern const char* const BuiltInTypeNames[BuiltInTypeCount];   // "statement", ...
extern const char* const BuiltInTypeCaptions[BuiltInTypeCount];  // translated literals
inline constexpr const char* FormValues[3] = {"radio", "dropdown", "check"};

struct TPanelFlag {
  bool Checked = false;
  bool Enabled = false;
};

struct TPanelField {
  std::string Text;
  bool Enabled = false;
};

struct TScoreRow {
  std::string OptionId;
  std::string Name;
  std::string Score;
  std::string DefaultScore;
};

enum class TScoresView { None, Grid, Numeric };
// Which control the failed validation puts the focus in.
enum class TPanelFocus { None, Text, Scores };

class TQuestionPanel {
public:
  // The type list from the option sets; the selection stays on the same type or set.
  void FillQuestionTypes(const TXMLNode& questionnaire);
  // Loads the element (the loading guard is held meanwhile).
  void Show(const TXMLNode& element, TSurveyNodeKind kind, int surveyDigits);
  // A table's cell, edited like a question; it needs no text and is never private by itself.
  void ShowCell(const TXMLNode& cell, int surveyDigits);
  bool IsCell() const { return FCell; }
  void Clear();

  // The user's changes: the rules follow, and Modified (with QuestionsModified) is set.
  void SetType(int index);
  void SetForm(int index);
  void SetCanScore(bool checked);
  void SetCanAutoScore(bool checked);
  void SetPrivate(bool checked);
  void SetScoreText(size_t row, const std::string& text);
  // The survey's digits: the score and weight fields show "0." and as many "#".
  void SetScoreDigits(int digits);
  // The answer's digits typed: the bounds take "0." and as many "#" once it is a number.
  void SetSignificantDigitsText(const std::string& text);
  // A typed number shown again through its field's mask (blank and other text stay).
  void CommitNumber(TPanelField& field);
  // Any other control's change.
  void Changed(bool questions = true);

  // The first failure's translated message; empty when the panel validates.
  std::string Validate(TPanelFocus* focus = nullptr) const;
  // Writes the panel into the element it shows; false (with the message) when it does not
  // validate. `private` is written before validating.
  bool Save(std::string& error, double subdomainVersion);

  bool IsOptionListType() const { return TypeIndex >= BuiltInTypeCount; }
  const TXMLNode& Element() const { return FElement; }
  TSurveyNodeKind Kind() const { return FKind; }

  // What the controls show.
  std::string Text;
  bool TextEditable = false;
  std::vector<std::string> TypeNames;
  std::vector<std::string> OptionSetIds;  // of the entries after the built-in types
  int TypeIndex = -1;
  bool TypeEnabled = false;
  int FormIndex = -1;
  bool FormEnabled = false;
  bool FormVisible = true;
  bool NumericVisible = false;
  TPanelField MinValue, MaxValue, SignificantDigits, Units, MaxScore, MinScore, Weight, MaxLength;
  TPanelFlag Private, Required, AllowComment, AllowAttachments, CanScore, CanAutoScore, ShowInReporting;
  std::vector<TScoreRow> Scores;
  TScoresView ScoresView = TScoresView::None;
  TSectionWeightPanel Weights;
  int SurveyDigits = DefaultSurveySignificantDigits;
  // Display masks of the score and weight fields and of the answer's bounds.
  std::string ScoreFormat = DigitsFormatMask(DefaultSurveySignificantDigits);
  std::string ValueFormat = UnsetDigitsFormatMask;

  bool Loading() const { return FLoading > 0; }
  // Set by the user's changes; the editor takes them over.
  bool Modified = false;
  bool QuestionsModified = false;

private:
  void ApplyTypeRules();
  void ShowScoreFields(bool load);
  void ShowScores();
  void SaveScores(const TXMLNode& element) const;
  void SaveScoreFields(const TXMLNode& element, bool onlyEnabled) const;
  std::string TypeName() const;

  TXMLNode FElement;
  TXMLNode FQuestionnaire;
  TSurveyNodeKind FKind = snkRoot;
  bool FCell = false;
  int FLoading = 0;
};

// The question text as stored: control characters but tab, line feed and carriage return become
// blanks, what a page may not run is taken out (the edited page's one rule for links), links get
// a trimmed href and target="_blank", a trailing line break goes. Below subdomain version 7.02 in
// `name`, from it in the CDATA section of `eq:name`.
void SaveQuestionText(const TXMLNode& element, const std::string& html, double subdomainVersion);
