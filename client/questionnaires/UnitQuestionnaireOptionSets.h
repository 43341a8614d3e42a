#pragma once
// What the "Survey Custom Types" window edits: the option sets (custom types) of a copy of the
// questionnaire, their options and default scores. The window binds its tree, list and edits to
// this model; every message and question it asks goes through OnMessageDlg (the window's message
// box), the override-scores choice through OnAskOverride (the window's dialog).

#include <functional>
#include <string>
#include <vector>

#include "client/questionnaires/UnitQuestionnaireDocument.h"
#include "platform/ui/UiTypes.h"

inline constexpr const char* SOptionSetsCaption = "Survey Custom Types";
inline constexpr const char* SErrorNoNullOptions =
    "_CErrorNoNulls|Options cannot have a blank name.  Please enter a name for each option before continuing.";
inline constexpr const char* SErrorNoDuplicateOptions =
    "_CErrorNoDuplicates|More than one option has the same name in the current option set.  All options must have "
    "unique names.  Please change the options before continuing.";
inline constexpr const char* SErrorNoNullSetName = "_CErrorNoNulls|Please enter a name for the option set.";
inline constexpr const char* SErrorDuplicateSetName =
    "_CErrorDuplicateName|This option set name is already in use.  Please enter a unique option set name.";
inline constexpr const char* SCaptionNewOptionSet = "_CCaptionNewOptionSet|New Option Set";
inline constexpr const char* SPromptDeleteOptionSet = "_CPrompt|Are you sure you want to delete the option set \"%s\"?";
inline constexpr const char* SWarningSetInUse =
    "_CWarning|WARNING: Some questions within this survey are using this option set.  Deleting this option set will "
    "force these questions to become Short Answer.  Are you sure you want to delete this option set?";
inline constexpr const char* SPromptDeleteOption = "_CPrompt|Are you sure you want to delete the option \"%s\"?";
inline constexpr const char* SPromptIncompatibilityIssues =
    "_CPromptIncompatibilityIssues|The custom type \"%s\" has a combined length that exceeds 255 characters.  Older "
    "versions of Microsoft Excel have a limitation where custom types with more than 255 total characters may have "
    "incompatibility issues.  Respondents using Excel to submit their responses may receive warnings but can safely "
    "ignore them.  However, for this reason, it is recommended to reduce the options to a maximum of 255 characters.  "
    "Would you like to continue saving your changes?";
inline constexpr const char* SErrorNoOptions =
    "_CErrorNoOptions|The custom type \"%s\" does not have any options.  All custom types must have at least one "
    "option before saving.  Please either create one or more options for this type, or delete the type.";
inline constexpr const char* SPromptSaveBeforeClosing = "_CPrompt|Would you like to save your current changes before closing?";
inline constexpr const char* SOverrideScoresCaption = "Override Scores?";
inline constexpr const char* SOverrideScoresText =
    "There are questions associated with this option set that contain overridden scores.  How would you like to "
    "apply these new defaults?";
inline constexpr const char* SOverrideResetAll = "&Reset all overridden scores to the new defaults";
inline constexpr const char* SOverrideKeepOverridden = "Apply changes only to &scores that have not been overridden";
inline constexpr const char* SOverrideUntouchedQuestions =
    "Apply changes only to &questions that have not been overridden at all";

QUARNEL_DECLARE_ERROR(EOptionSetsError, EQuestionnaireError)

// The answers of the override-scores dialog.
enum class TOverrideScoresChoice { Cancel, ResetAll, KeepOverridden, UntouchedQuestionsOnly };

class TQuestionnaireOptionSetsModel {
public:
  // Parses the questionnaire, removes every originalscore and selects the first set. A set
  // without options raises EOptionSetsError with SErrorNoOptions (the window does not open).
  void Load(const std::string& questionnaireXml, int decimals);

  int Decimals() const { return FDecimals; }
  TXMLNode Questionnaire() const { return FRoot; }
  std::vector<TXMLNode> Sets() const;
  TXMLNode SelectedSet() const { return FSet; }
  std::vector<TXMLNode> Options() const;  // of the selected set, not deleted
  TXMLNode SelectedOption() const { return FOption; }

  // Changing the selected set validates the options first; false (selection kept) when they are
  // not valid or the override question was cancelled.
  bool SelectSet(const TXMLNode& set);
  void SelectOption(const TXMLNode& option);
  // The edits of the selected option: name and default score (rounded to the decimals).
  void EditOptionName(const std::string& name);
  void EditOptionScore(double score);
  // Validation of the selected set's options (errors shown, false on failure).
  bool ValidateOptions();

  // New set (after validation; nothing when it fails), new option in the selected set.
  TXMLNode NewOptionSet();
  TXMLNode NewOption();
  // Renaming a set: false with the refusal shown when blank or already another set's name.
  bool RenameSet(const TXMLNode& set, const std::string& name);
  // Deleting after the prompts; false when the user declined.
  bool DeleteSet(const TXMLNode& set);
  bool DeleteOption(const TXMLNode& option);
  // Moves within the sets or the selected set's options; false when there is no neighbour.
  bool MoveSet(const TXMLNode& set, bool up);
  bool MoveOption(const TXMLNode& option, bool up);

  // Spelling: every set selected in turn and its name checked, then its options' names; a
  // corrected name is written back. check returns false when the user cancelled; so does this.
  bool CheckSpelling(const std::function<bool(std::string& text)>& check);

  // Saving: validation, the length question, the options check (SErrorNoOptions raised as
  // EOptionSetsError); true when saved, with the results below.
  bool Save();
  // Closing: asks to save when modified; false keeps the window open.
  bool CloseQuery();

  bool Modified() const { return FModified; }
  bool DefaultsChanged() const { return FDefaultsChanged; }
  bool QuestionsChanged() const { return FQuestionsChanged; }
  bool Saved() const { return FSaved; }
  const std::string& OptionSetsXML() const { return FOptionSetsXml; }
  const std::string& QuestionnaireXML() const { return FQuestionnaireXml; }

  std::function<TOverrideScoresChoice()> OnAskOverride;
  std::function<TModalResult(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons)> OnMessageDlg;
  // The window refreshes its controls when the model changed the document.
  std::function<void()> OnChanged;

private:
  std::vector<TXMLNode> QuestionsUsing(const TXMLNode& set) const;
  void CheckEverySetHasOptions() const;
  void ShowError(const std::string& literal) const;
  bool Confirm(const std::string& text, TMsgDlgType type) const;
  TModalResult Ask(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) const;
  void RememberOriginalScores();
  void Changed();

  TXMLNode FRoot;
  TXMLNode FSet;
  TXMLNode FOption;
  int FDecimals = DefaultSurveySignificantDigits;
  bool FModified = false;
  bool FDefaultsChanged = false;
  bool FQuestionsChanged = false;
  bool FSaved = false;
  std::string FOptionSetsXml;
  std::string FQuestionnaireXml;
};

std::string OptionSetsText(const std::string& literal);
