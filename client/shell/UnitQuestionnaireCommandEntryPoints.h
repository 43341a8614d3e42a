#pragma once
// The main window's survey opener: the checks that the user is still invited and holds the right
// on the survey, then the questionnaires module's window. The module sits above the shell and
// puts its windows in place at start; until then the survey commands stay unavailable.

#include <functional>
#include <string>

class TNavigationNode;
class TQuarnelNavigationTree;

inline constexpr const char* SErrorNoLongerInvited = "_KErrorNoLongerInvited|You are no longer invited to this project.";
inline constexpr const char* SErrorSurveyNotAuthorized =
    "_CErrorSurveyNotAuthorized|You are not authorized to perform this on the specified survey.";

// Mode of the opener: the survey permission constant of the window.
inline constexpr int QuestionnaireModeEdit = 902;
inline constexpr int QuestionnaireModeRespond = 904;

// The survey editor on the survey element's XML and the project's XML; true when it saved.
using TSurveyEditorEntryPoint = std::function<bool(const std::string& surveyXml, const std::string& projectXml)>;
void SetSurveyEditorEntryPoint(TSurveyEditorEntryPoint entry);
bool HasSurveyEditorEntryPoint();
// The response editor on the survey element's XML for the respondent's project attendee (the
// module fetches the survey and the respondent's record); true when it saved.
using TSurveyResponseEditorEntryPoint = std::function<bool(const std::string& surveyXml, const std::string& eventAttendeeId,
                                                           bool administrator)>;
void SetSurveyResponseEditorEntryPoint(TSurveyResponseEditorEntryPoint entry);
bool HasSurveyResponseEditorEntryPoint();

// Opens the survey of the project in the window of the mode; refused modes and rights raise the
// messages above. When the window reports a change the project node is fetched again. Whether it
// did. dialogRunning is set while the window and the refresh run.
bool OpenQuestionnaire(TQuarnelNavigationTree& tree, TNavigationNode& projectNode, int questionnaireId, int mode,
                       bool& dialogRunning);
