#include "client/shell/UnitQuestionnaireCommandEntryPoints.h"

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/shell/UnitQuarnelNavigation.h"
#include "client/shell/UnitQuarnelWindowRoutines.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr const char* TextNamespace = "TFormTarvixBrowser";
constexpr int PermissionRespond = 904;
constexpr int PermissionRespondAlternate = 1301;

TSurveyEditorEntryPoint& Editor() {
  static TSurveyEditorEntryPoint editor;
  return editor;
}

TSurveyResponseEditorEntryPoint& ResponseEditor() {
  static TSurveyResponseEditorEntryPoint editor;
  return editor;
}

[[noreturn]] void Refuse(const char* literal) { throw EQuarnelError(Translate(TextNamespace, literal)); }

// The flag the main window keeps while a survey window runs, cleared on every way out.
struct TDialogRunning {
  explicit TDialogRunning(bool& flag) : Flag(flag) { Flag = true; }
  ~TDialogRunning() { Flag = false; }
  bool& Flag;
};

}  // namespace

void SetSurveyEditorEntryPoint(TSurveyEditorEntryPoint entry) { Editor() = std::move(entry); }

bool HasSurveyEditorEntryPoint() { return static_cast<bool>(Editor()); }

void SetSurveyResponseEditorEntryPoint(TSurveyResponseEditorEntryPoint entry) { ResponseEditor() = std::move(entry); }

bool HasSurveyResponseEditorEntryPoint() { return static_cast<bool>(ResponseEditor()); }

bool OpenQuestionnaire(TQuarnelNavigationTree& tree, TNavigationNode& projectNode, int questionnaireId, int mode,
                       bool& dialogRunning) {
  bool changed = false;
  {
    TDialogRunning running(dialogRunning);
    RefreshProjectPackageNode(tree, &projectNode);
    const TXMLNode project = projectNode.Element();
    EnsureQnSelection(project);
    const int projectId = StrToIntDef(project.GetAttribute("internaleventid"), -1);
    const std::string id = IntToStr(questionnaireId);
    const TXMLNode survey = project.SelectSingleNode(
        "qn:eventpackage/qn:questionnaires/qn:questionnaire[@eventquestionnaireid = " + XPathStringLiteral(id) + "]");
    const std::string attendeeId = GetAttribute(
        project.SelectSingleNode("qn:attendees/qn:attendee[@userid = " + XPathStringLiteral(GlobalSession().UserId()) +
                                 "]"),
        "eventattendeeid");
    if (!GAdministratorView) {
      if (attendeeId.empty()) Refuse(SErrorNoLongerInvited);
      const TXMLNode entry = survey ? survey.SelectSingleNode("qn:questionnaireattendee[@eventattendeeid = " +
                                                              XPathStringLiteral(attendeeId) + "]")
                                    : TXMLNode();
      if (GetAttribute(entry, "isenabled") != "1" && !HasObjectPermission(702, projectId)) Refuse(SErrorNoLongerInvited);
    }
    if (mode == QuestionnaireModeRespond) {
      // The user's own response: a respondent's right on the survey.
      if (!ResponseEditor() || !survey ||
          !(HasObjectPermission(PermissionRespond, questionnaireId) ||
            HasObjectPermission(PermissionRespondAlternate, questionnaireId)))
        Refuse(SErrorSurveyNotAuthorized);
      changed = ResponseEditor()(survey.Xml(), attendeeId, false);
      return changed;
    }
    if (mode != QuestionnaireModeEdit || !Editor()) Refuse(SErrorSurveyNotAuthorized);
    const bool allowed = GAdministratorView ? HasSubdomainPermission(203)
                                            : HasObjectPermission(902, questionnaireId) || HasObjectPermission(703, projectId);
    if (!allowed || !survey) Refuse(SErrorSurveyNotAuthorized);
    changed = Editor()(survey.Xml(), project.Xml());
  }
  if (changed) {
    TDialogRunning running(dialogRunning);
    tree.RefreshNode(&projectNode, true, false);
  }
  return changed;
}
