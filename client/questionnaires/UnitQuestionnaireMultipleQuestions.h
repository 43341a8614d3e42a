#pragma once
// What the "Edit Multiple Questions" window edits: the answerable questions of a copy of the
// questionnaire, the selection, and the inspector's sixteen items, each bound to one attribute
// by its tag. An item shows a value only where every selected question agrees.

#include <functional>
#include <string>
#include <vector>

#include "client/questionnaires/UnitQuestionnaireDocument.h"

inline constexpr const char* SMultipleQuestionsCaption = "Edit Multiple Questions";
inline constexpr const char* SErrorInvalidPropertyNumber =
    "_CErrorInvalidPropertyNumber|\"%s\" is not a valid number.  Please enter a number.";
inline constexpr const char* SErrorInvalidPropertyInteger =
    "_CErrorInvalidPropertyInteger|\"%s\" is not a valid whole number.  Please enter a whole number.";

// Inspector tags.
enum TMultipleQuestionTag {
  mqtType = 0, mqtPrivate = 1, mqtRequired = 2, mqtOptionalComment = 3, mqtOptionalAttachment = 4,
  mqtEvaluatorScoring = 5, mqtMinScore = 6, mqtMaxScore = 7, mqtQuestionWeight = 8, mqtAutoScore = 9,
  mqtMaxCharacters = 10, mqtMinimum = 11, mqtMaximum = 12, mqtSignificantDigits = 13, mqtUnits = 14,
  mqtOptionForm = 15,
};
inline constexpr int MultipleQuestionTagCount = 16;

enum class TMultipleQuestionCategory { Display, Text, Numeric, MultipleChoice };

struct TMultipleQuestionRow {
  std::string Caption;
  std::string QuestionId;
  int TypeIndex = 0;  // 0 smalltext, 1 longtext, 2 number, 3 attachment, 4 option list
  TXMLNode Question;
};

// The common value of one item over the selection.
struct TMultipleQuestionValue {
  bool Agreed = false;
  std::string Value;  // the value read (a list index as text for list items)
};

std::string MultipleQuestionsText(const std::string& literal);
// The question's type index (see TMultipleQuestionRow).
int QuestionTypeIndex(const TXMLNode& question);

class TQuestionnaireMultipleQuestionsModel {
public:
  void Load(const std::string& questionnaireXml, int scoreDigits);
  const std::vector<TMultipleQuestionRow>& Rows() const { return FRows; }
  int ScoreDigits() const { return FScoreDigits; }

  void SetSelection(const std::vector<int>& rows);
  const std::vector<int>& Selection() const { return FSelection; }
  bool CategoryVisible(TMultipleQuestionCategory category) const;
  TMultipleQuestionValue Common(int tag) const;
  // The list items of Type, the Yes/No items and Option Form (empty for the others).
  std::vector<std::string> Choices(int tag) const;
  // What the item shows: the agreed value (a list item by its index), else empty.
  std::string DisplayValue(int tag) const;
  // The option form chosen in the inspector ("" when none), kept for Type changes.
  const std::string& ChosenForm() const { return FChosenForm; }

  // Applies the item's new text (a list item's display text) to every selected question.
  // Raises EQuestionnaireError for a number item whose text is not a number.
  void Apply(int tag, const std::string& text);

  // The formatting commands: every selected question's text through the change, written back as
  // the properties panel writes question texts.
  void ApplyToTexts(const std::function<std::string(const std::string& html)>& change, double subdomainVersion);

  bool Changed() const { return FChanged; }
  std::string QuestionnaireXML() const;

private:
  std::string ReadValue(const TXMLNode& question, int tag) const;
  void RefreshRows();
  TXMLNode FRoot;
  int FScoreDigits = DefaultSurveySignificantDigits;
  std::vector<TMultipleQuestionRow> FRows;
  std::vector<int> FSelection;
  std::string FChosenForm;
  bool FChanged = false;
};
