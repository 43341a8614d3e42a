#pragma once
// The survey editor's seams to the modal windows it opens on a copy of its questionnaire: the
// custom types ("Custom Types...") and several questions at once ("Edit Multiple Questions..."),
// the properties and attendees wizard and the evaluator weighting; and to the document library, where "Save Template As. . ." picks the template's document.
// The program installs the windows (InstallQuestionnaireEditorDialogs in ui/); tests put fakes.

#include <functional>
#include <string>

struct TQuestionnaireOptionSetsResult {
  bool QuestionsChanged = false;  // take the whole questionnaire, else only the option sets
  std::string OptionSetsXML;
  std::string QuestionnaireXML;
};

struct TQuestionnaireEditorDialogs {
  // True when the user saved; the result's two forms.
  std::function<bool(const std::string& questionnaireXml, int decimals, TQuestionnaireOptionSetsResult& result)>
      EditOptionSets;
  // True on OK with the edited questionnaire text.
  std::function<bool(const std::string& questionnaireXml, int scoreDigits, std::string& edited)> EditMultipleQuestions;
  // The library in survey-template mode for saving; true with the chosen document's XML.
  std::function<bool(std::string& documentXml)> ChooseTemplateDocument;
  // The properties wizard in the mode on the wrapper, project and attendee texts; true on Finish
  // with the new wrapper and attendee document.
  std::function<bool(int mode, const std::string& wrapperXml, const std::string& eventXml,
                     const std::string& attendeesXml, std::string& newWrapperXml, std::string& newAttendeesXml)>
      EditProperties;
  // The evaluator weighting on the wrapper and attendee texts; true on Finish with the dialog's
  // copy of the survey.
  std::function<bool(const std::string& wrapperXml, const std::string& attendeesXml, std::string& weightedXml)>
      EditEvaluatorWeighting;
};

void SetQuestionnaireEditorDialogs(TQuestionnaireEditorDialogs dialogs);
// The installed windows; without them each call raises EQuestionnaireError.
const TQuestionnaireEditorDialogs& QuestionnaireEditorDialogs();
bool HasQuestionnaireEditorDialogs();
