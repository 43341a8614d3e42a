#pragma once
// The main window's survey opener: the checks that the user is still invited and holds the right
// on the survey, then the questionnaires module's window of the mode. The module sits above the
// shell and puts its windows in place at start; a mode whose window it has not put in place is
// refused as not available.

#include <functional>
#include <string>

class TNavigationNode;
class TQuarnelNavigationTree;

inline constexpr const char* SErrorNoLongerInvited = "_KErrorNoLongerInvited|You are no longer invited to this project.";
inline constexpr const char* SErrorSurveyNotAuthorized =
    "_CErrorSurveyNotAuthorized|You are not authorized to perform this on the specified survey.";
inline constexpr const char* SErrorQuestionnaireNotAvailable =
    "_CErrorQuestionnaireNotAvailable|This action is not available at this time.";
// A survey window this version does not have, with the window's caption.
inline constexpr const char* SErrorSurveyWindowNotAvailable = "%s: this command is not available in this version.";

// Modes of the opener: the survey permission constant of the window, -2 for the preview.
inline constexpr int QuestionnaireModePreview = -2;
inline constexpr int QuestionnaireModeEdit = 902;
inline constexpr int QuestionnaireModeRespond = 904;
inline constexpr int QuestionnaireModeEvaluate = 905;
inline constexpr int QuestionnaireModeManageResponses = 908;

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
// The response editor's preview of the survey on the survey element's XML (the module fetches the
// survey's questions); it never saves.
using TSurveyPreviewEntryPoint = std::function<void(const std::string& surveyXml)>;
void SetSurveyPreviewEntryPoint(TSurveyPreviewEntryPoint entry);
bool HasSurveyPreviewEntryPoint();

// The survey evaluator on the survey element's XML for the evaluator's project attendee; true
// when it saved, with the evaluator's record as saved in recordXml when one is given.
using TSurveyEvaluatorEntryPoint = std::function<bool(const std::string& surveyXml, const std::string& evaluatorId,
                                                      bool showAllPages, bool administrator, std::string* recordXml)>;
void SetSurveyEvaluatorEntryPoint(TSurveyEvaluatorEntryPoint entry);
bool HasSurveyEvaluatorEntryPoint();
bool RunSurveyEvaluator(const std::string& surveyXml, const std::string& evaluatorId, bool showAllPages,
                        bool administrator, std::string* recordXml = nullptr);
// Response management on the survey's id; true when anything changed.
using TSurveyResponseManagementEntryPoint = std::function<bool(int questionnaireId)>;
void SetSurveyResponseManagementEntryPoint(TSurveyResponseManagementEntryPoint entry);
bool HasSurveyResponseManagementEntryPoint();
bool RunSurveyResponseManagement(int questionnaireId);
// Whether the main window's selection lay within a child subdomain when the survey windows were
// last opened from it (the survey windows' rule for seeing locked responses).
bool SurveySelectionInChildSubdomain();
void SetSurveySelectionInChildSubdomain(bool value);
// The survey properties dialog (read-only name, description and template) on the survey
// element's XML and the project's XML; true on Finish with the dialog's survey XML.
using TSurveyPropertiesEntryPoint =
    std::function<bool(const std::string& surveyXml, const std::string& projectXml, std::string& resultXml)>;
void SetSurveyPropertiesEntryPoint(TSurveyPropertiesEntryPoint entry);
bool HasSurveyPropertiesEntryPoint();
// The update of a survey's properties from the dialog's survey XML: its id, due dates, name and
// project in a qn:questionnaireproperties; the service's error is raised.
void SendSurveyProperties(const std::string& resultXml);

// The survey management window on the project's qn:questionnaires and the project's XML; true
// when anything changed.
using TSurveyManagementEntryPoint =
    std::function<bool(const std::string& questionnairesXml, const std::string& projectXml)>;
void SetSurveyManagementEntryPoint(TSurveyManagementEntryPoint entry);
bool HasSurveyManagementEntryPoint();

// Opens the survey of the project in the window of the mode (or its properties); refused modes
// and rights raise the messages above, a window this version does not have the unavailable
// command's text. When the window reports a change the project node is fetched again. Whether
// it did. dialogRunning is set while the window and the refresh run.
bool OpenQuestionnaire(TQuarnelNavigationTree& tree, TNavigationNode& projectNode, int questionnaireId, int mode,
                       bool propertiesOnly, bool& dialogRunning);

// The first mode the user holds on the survey: edit, else evaluate, else respond (904 or 1301);
// with none SErrorQuestionnaireNotAvailable is raised.
int FirstSurveyMode(int questionnaireId);

// "&Surveys...": the project's surveys in the management window; the project node is fetched
// again when it reports a change. Whether it did.
bool OpenSurveyManagement(TQuarnelNavigationTree& tree, TNavigationNode& projectNode);
