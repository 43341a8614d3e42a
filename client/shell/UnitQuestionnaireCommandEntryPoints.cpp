/*
 * Keeps one replaceable callback per survey window and opens those windows once the user's
 * standing on the survey has been checked. The setters store the callbacks in function-local
 * statics, and the openers call them, raising an error when the callback is still empty. Opening a
 * survey follows a fixed order: refresh the project node, find the survey and the user's attendee
 * entry in its XML, check invitation and rights, run the window, then refresh the node again if a
 * change is reported. The child-subdomain flag is shared state written before the window runs, so
 * a window can read it.
 */
#include "client/shell/UnitQuestionnaireCommandEntryPoints.h"

#include <initializer_list>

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

// The static is built on the first call, so a setter called during another unit's start-up still
// finds a constructed object. It stays empty, and tests false, until a setter fills it. The
// accessors below work the same way.
TSurveyEditorEntryPoint& Editor() {
  static TSurveyEditorEntryPoint editor;
  return editor;
}

TSurveyManagementEntryPoint& Management() {
  static TSurveyManagementEntryPoint management;
  return management;
}

TSurveyPropertiesEntryPoint& Properties() {
  static TSurveyPropertiesEntryPoint properties;
  return properties;
}

TSurveyResponseEditorEntryPoint& ResponseEditor() {
  static TSurveyResponseEditorEntryPoint editor;
  return editor;
}

TSurveyPreviewEntryPoint& PreviewWindow() {
  static TSurveyPreviewEntryPoint preview;
  return preview;
}

TSurveyEvaluatorEntryPoint& Evaluator() {
  static TSurveyEvaluatorEntryPoint evaluator;
  return evaluator;
}

TSurveyResponseManagementEntryPoint& ResponseManagement() {
  static TSurveyResponseManagementEntryPoint management;
  return management;
}

// Starts false and then keeps the value of the last opener call, even if that call was refused
// afterwards.
bool& ChildSubdomainSelection() {
  static bool selection = false;
  return selection;
}

// Being noreturn lets FirstSurveyMode end in a call to this without a return value.
[[noreturn]] void Refuse(const char* literal) { throw EQuarnelError(Translate(TextNamespace, literal)); }

[[noreturn]] void NotAvailable(const char* window) {
  throw EQuarnelError(Format(SErrorSurveyWindowNotAvailable, {window}));
}

// The flag the main window keeps while a survey window runs, cleared on every way out.
struct TDialogRunning {
  // Holds a reference to the caller's bool, which must outlive this object. The destructor writes
  // false rather than the earlier value, so the flag does not count nested uses.
  explicit TDialogRunning(bool& flag) : Flag(flag) { Flag = true; }
  ~TDialogRunning() { Flag = false; }
  TDialogRunning(const TDialogRunning&) = delete;
  TDialogRunning& operator=(const TDialogRunning&) = delete;
  bool& Flag;
};

// Stops at the first right held; an empty list gives false.
bool AnySubdomain(std::initializer_list<int> permissions) {
  for (int permission : permissions)
    if (HasSubdomainPermission(permission)) return true;
  return false;
}

bool AnyObject(std::initializer_list<int> permissions, int objectId) {
  for (int permission : permissions)
    if (HasObjectPermission(permission, objectId)) return true;
  return false;
}

// Whether the user may open the window of the mode on the survey (or its properties).
bool MayOpen(int mode, bool propertiesOnly, int questionnaireId, int projectId) {
  // Properties are judged by the edit right whatever mode the caller passed, so a preview mode
  // with propertiesOnly still needs 203, 902 or 703.
  if (propertiesOnly) mode = QuestionnaireModeEdit;
  const bool admin = GAdministratorView;
  switch (mode) {
    case QuestionnaireModePreview:
      // The conditional binds looser than ||, so both object checks belong to the
      // non-administrator branch: 901 on the survey or 702 on its project is enough there, while
      // the administrator view looks at 202 alone.
      return admin ? HasSubdomainPermission(202) : AnyObject({901}, questionnaireId) || AnyObject({702}, projectId);
    case QuestionnaireModeEdit:
      return admin ? HasSubdomainPermission(203) : AnyObject({902}, questionnaireId) || AnyObject({703}, projectId);
    case QuestionnaireModeRespond:
      // Responding is refused in the administrator view, whatever rights are held on the survey.
      return !admin && AnyObject({PermissionRespond, PermissionRespondAlternate}, questionnaireId);
    case QuestionnaireModeEvaluate:
      // The same right on the survey is asked for in both views; no project right stands in for
      // it.
      return HasObjectPermission(905, questionnaireId);
    case QuestionnaireModeManageResponses:
      // One right out of the list is enough to open the window, so being let in here does not mean
      // the user holds the others.
      return admin ? AnySubdomain({205, 209, 210, 206, 207})
                   : AnyObject({906, 911, 912, 907, 908}, questionnaireId) || AnyObject({705, 709, 706, 707}, projectId);
    default:
      // An unknown mode counts as not permitted, so OpenQuestionnaire refuses it as not authorized
      // before it looks for a window.
      return false;
  }
}

}  // namespace

void SetSurveyEditorEntryPoint(TSurveyEditorEntryPoint entry) { Editor() = std::move(entry); }

bool HasSurveyEditorEntryPoint() { return static_cast<bool>(Editor()); }

void SetSurveyManagementEntryPoint(TSurveyManagementEntryPoint entry) { Management() = std::move(entry); }

bool HasSurveyManagementEntryPoint() { return static_cast<bool>(Management()); }

void SetSurveyResponseEditorEntryPoint(TSurveyResponseEditorEntryPoint entry) { ResponseEditor() = std::move(entry); }

bool HasSurveyResponseEditorEntryPoint() { return static_cast<bool>(ResponseEditor()); }

void SetSurveyPreviewEntryPoint(TSurveyPreviewEntryPoint entry) { PreviewWindow() = std::move(entry); }

bool HasSurveyPreviewEntryPoint() { return static_cast<bool>(PreviewWindow()); }

void SetSurveyEvaluatorEntryPoint(TSurveyEvaluatorEntryPoint entry) { Evaluator() = std::move(entry); }

bool HasSurveyEvaluatorEntryPoint() { return static_cast<bool>(Evaluator()); }

bool RunSurveyEvaluator(const std::string& surveyXml, const std::string& evaluatorId, bool showAllPages,
                        bool administrator, std::string* recordXml) {
  // Calling an empty std::function would throw std::bad_function_call; this check raises the
  // message with the window's caption instead.
  if (!Evaluator()) NotAvailable("Evaluate");
  return Evaluator()(surveyXml, evaluatorId, showAllPages, administrator, recordXml);
}

void SetSurveyResponseManagementEntryPoint(TSurveyResponseManagementEntryPoint entry) {
  ResponseManagement() = std::move(entry);
}

bool HasSurveyResponseManagementEntryPoint() { return static_cast<bool>(ResponseManagement()); }

bool RunSurveyResponseManagement(int questionnaireId) {
  if (!ResponseManagement()) NotAvailable("View Responses");
  return ResponseManagement()(questionnaireId);
}

bool SurveySelectionInChildSubdomain() { return ChildSubdomainSelection(); }

void SetSurveySelectionInChildSubdomain(bool value) { ChildSubdomainSelection() = value; }

void SetSurveyPropertiesEntryPoint(TSurveyPropertiesEntryPoint entry) { Properties() = std::move(entry); }

bool HasSurveyPropertiesEntryPoint() { return static_cast<bool>(Properties()); }

void SendSurveyProperties(const std::string& resultXml) {
  const TXMLNode result = LoadXML(resultXml);
  // Starts from an empty element so that the service receives just the attributes named below, not
  // the rest of the dialog's XML.
  const TXMLNode update = LoadXML("<qn:questionnaireproperties xmlns:qn=\"quarnel-node-2.2\" />");
  for (const char* name : {"eventquestionnaireid", "duedatetime", "evaluatorduedatetime", "name", "internaleventid",
                           "forceevaluatorduedatetime"})
    CopyAttribute(result, name, update);
  std::string reply;
  GlobalSession().SendUpdate(update.Xml(), reply);
  // The reply has to be parsed even though no value is read from it, because this is where an
  // error from the service is raised.
  GlobalSession().ParseReply(reply);
}

bool OpenQuestionnaire(TQuarnelNavigationTree& tree, TNavigationNode& projectNode, int questionnaireId, int mode,
                       bool propertiesOnly, bool& dialogRunning) {
  // One flag for the whole command: the package refresh, the window and the project refresh.
  TDialogRunning running(dialogRunning);
  // Set before any window runs, since the windows read it through SurveySelectionInChildSubdomain.
  SetSurveySelectionInChildSubdomain(tree.SelectedIsInChildSubdomain());
  // Must come before Element() is read, so that the checks and the XML handed to the window rest
  // on the refreshed node.
  RefreshProjectPackageNode(tree, &projectNode);
  const TXMLNode project = projectNode.Element();
  EnsureQnSelection(project);
  // A missing or non-numeric id becomes -1, and the project rights below are then asked for on -1.
  const int projectId = StrToIntDef(project.GetAttribute("internaleventid"), -1);
  const TXMLNode survey =
      project.SelectSingleNode("qn:eventpackage/qn:questionnaires/qn:questionnaire[@eventquestionnaireid = " +
                               XPathStringLiteral(IntToStr(questionnaireId)) + "]");
  // An empty result is taken below to mean that the user has no attendee entry in the project.
  const std::string attendeeId = GetAttribute(
      project.SelectSingleNode("qn:attendees/qn:attendee[@userid = " + XPathStringLiteral(GlobalSession().UserId()) +
                               "]"),
      "eventattendeeid");
  // The administrator view skips the invitation test altogether. Otherwise the user must be an
  // attendee of the project, and the survey's entry for that attendee must be enabled unless the
  // user holds 702 on the project.
  if (!GAdministratorView) {
    if (attendeeId.empty()) Refuse(SErrorNoLongerInvited);
    const TXMLNode entry = survey ? survey.SelectSingleNode("qn:questionnaireattendee[@eventattendeeid = " +
                                                            XPathStringLiteral(attendeeId) + "]")
                                  : TXMLNode();
    if (GetAttribute(entry, "isenabled") != "1" && !HasObjectPermission(702, projectId)) Refuse(SErrorNoLongerInvited);
  }
  // A survey absent from the refreshed project gives the same message as a missing right. This
  // runs before the window lookup, so a user without the right is not told whether the window
  // exists.
  if (!MayOpen(mode, propertiesOnly, questionnaireId, projectId) || !survey) Refuse(SErrorSurveyNotAuthorized);
  bool changed = false;
  if (propertiesOnly) {
    if (!Properties()) NotAvailable("Survey Properties");
    std::string result;
    changed = Properties()(survey.Xml(), project.Xml(), result);
    // Sent before the refresh so that the node is fetched with the new values. If sending raises,
    // the refresh is skipped and the running flag is still cleared.
    if (changed) SendSurveyProperties(result);
    if (changed) tree.RefreshNode(&projectNode, true, false);
    return changed;
  }
  switch (mode) {
    case QuestionnaireModeEdit:
      if (!Editor()) NotAvailable("Edit Questionnaire");
      changed = Editor()(survey.Xml(), project.Xml());
      break;
    case QuestionnaireModePreview:
      if (!PreviewWindow()) NotAvailable("Preview Questionnaire");
      // The preview returns nothing, so changed stays false and the project is not fetched again.
      PreviewWindow()(survey.Xml());
      break;
    case QuestionnaireModeRespond:
      if (!ResponseEditor()) NotAvailable("Respond to Questionnaire");
      changed = ResponseEditor()(survey.Xml(), attendeeId, false);
      break;
    case QuestionnaireModeEvaluate:
      changed = RunSurveyEvaluator(survey.Xml(), attendeeId, false, false);
      break;
    case QuestionnaireModeManageResponses:
      changed = RunSurveyResponseManagement(questionnaireId);
      break;
    default:
      NotAvailable("View Responses");
  }
  // Runs while the running flag is still set; the flag drops when this function returns.
  if (changed) tree.RefreshNode(&projectNode, true, false);
  return changed;
}

// Tests rights on the survey itself, not the project rights that MayOpen also accepts. A user
// holding both 902 and 904 gets edit, because the order of the tests is the priority.
int FirstSurveyMode(int questionnaireId) {
  if (HasObjectPermission(902, questionnaireId)) return QuestionnaireModeEdit;
  if (HasObjectPermission(905, questionnaireId)) return QuestionnaireModeEvaluate;
  if (AnyObject({PermissionRespond, PermissionRespondAlternate}, questionnaireId)) return QuestionnaireModeRespond;
  Refuse(SErrorQuestionnaireNotAvailable);
}

bool OpenSurveyManagement(TQuarnelNavigationTree& tree, TNavigationNode& projectNode) {
  // Tested before the refresh, so a window that is not in place costs no fetch and leaves the
  // selection flag alone.
  if (!Management()) NotAvailable("Surveys");
  SetSurveySelectionInChildSubdomain(tree.SelectedIsInChildSubdomain());
  RefreshProjectPackageNode(tree, &projectNode);
  const TXMLNode project = projectNode.Element();
  EnsureQnSelection(project);
  TXMLNode list = project.SelectSingleNode("qn:eventpackage/qn:questionnaires");
  // A project without a questionnaires element hands the window an empty one, so the window still
  // receives a well-formed element to load.
  const std::string listXml = list ? list.Xml() : std::string("<qn:questionnaires xmlns:qn=\"quarnel-node-2.2\"/>");
  const bool changed = Management()(listXml, project.Xml());
  if (changed) tree.RefreshNode(&projectNode, true, false);
  return changed;
}
