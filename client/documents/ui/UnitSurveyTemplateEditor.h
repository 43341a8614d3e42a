#pragma once
// The program's survey template editor: the questionnaires module puts it in place at start;
// without it the library's survey templates raise SErrorSurveyEditorMissing.

#include <functional>
#include <string>

// The library opens a survey template with the template request and whether it is new.
using TSurveyTemplateEditor = std::function<void(const std::string& requestXml, bool isNew)>;
void SetSurveyTemplateEditor(TSurveyTemplateEditor editor);
const TSurveyTemplateEditor& SurveyTemplateEditor();
// The library's mode of survey templates.
inline constexpr int LibraryModeSurveyTemplates = 3;
