/*
 * Keeps the list of surveys that a user may see, together with the rights that decide which
 * actions are offered. Load parses both documents, finds the user's attendee id, reads the rights
 * and then fills the list, and each of these steps needs the one before. A row holds a node of the
 * survey document beside its display and sort texts, so saving and deleting have to change the
 * document and the rows together. Row numbers hold only until the next sort, fill or deletion.
 */
#include "client/questionnaires/UnitQuestionnaireManagement.h"

#include <algorithm>
#include <initializer_list>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/core/UnitSMUtilities.h"
#include "client/documents/UnitDocumentsPrompt.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr const char* ManagementClassName = "TFormQuestionnaireManagement";

std::string ManagementText(const char* literal) { return Translate(ManagementClassName, literal); }

// The date-time of the ISO text (UTC) in local time, in the locale's short date and long time
// (no time at midnight); empty for no text, the text itself when it is not a date-time.
std::string LocalDateText(const std::string& iso) {
  // A value that fails to convert is shown as it came, so one bad date does not stop the list from
  // being filled.
  if (iso.empty()) return {};
  try {
    return DateTimeToStr(ISOUTCToLocalDateTime(iso));
  } catch (const std::exception&) {
    return iso;
  }
}

bool Confirmed(const std::string& text, TMsgDlgType type) {
  return DocumentsMessageDlg(text, type, TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) == mrOk;
}

}  // namespace

TQuestionnaireManagementModel::TQuestionnaireManagementModel(TQuarnelServer& server) : FServer(server) {}

void TQuestionnaireManagementModel::Load(const std::string& questionnairesXml, const std::string& projectXml) {
  FSurveys = LoadXML(questionnairesXml);
  FEvent = LoadXML(projectXml);
  EnsureQnSelection(FSurveys);
  EnsureQnSelection(FEvent);
  // The id links the user to the attendee records inside the surveys. If it is empty, OwnRecord
  // finds nothing and only the rights read by LoadRights count.
  FAttendeeId = GetAttribute(
      FEvent.SelectSingleNode("qn:attendees/qn:attendee[@userid = " + XPathStringLiteral(FServer.UserId()) + "]"),
      "eventattendeeid");
  LoadRights();
  FillList();
}

void TQuestionnaireManagementModel::LoadRights() {
  // The administrator view takes its rights from the subdomain and returns before the project's
  // permissions are looked at.
  if (GAdministratorView) {
    RightCreate = HasSubdomainPermission(201);
    RightEditAny = HasSubdomainPermission(203);
    RightDeleteAny = HasSubdomainPermission(204);
    RightResponsesAny = HasSubdomainPermission(207) || HasSubdomainPermission(205) || HasSubdomainPermission(206);
    return;
  }
  // A missing or malformed project id becomes -1 for the permission checks instead of raising.
  const int project = StrToIntDef(FEvent.GetAttribute("internaleventid"), -1);
  RightCreate = HasObjectPermission(701, project);
  RightEditAny = HasObjectPermission(703, project);
  RightDeleteAny = HasObjectPermission(704, project);
  RightResponsesAny =
      HasObjectPermission(707, project) || HasObjectPermission(705, project) || HasObjectPermission(706, project);
}

TXMLNode TQuestionnaireManagementModel::OwnRecord(const TXMLNode& survey) const {
  // An empty id must not reach the selection, where it could match a record whose own id is empty.
  if (!survey || FAttendeeId.empty()) return {};
  EnsureQnSelection(survey);
  return survey.SelectSingleNode("qn:questionnaireattendee[@eventattendeeid = " + XPathStringLiteral(FAttendeeId) + "]");
}

bool TQuestionnaireManagementModel::OwnRecordHolds(const TXMLNode& survey, int permission) const {
  const TXMLNode record = OwnRecord(survey);
  // Reads the permission from the user's own record in the survey. Without a record or without a
  // loaded permission object the answer is no.
  return record && GQuarnelPermissions && GQuarnelPermissions->HasPermissionInNode(record, permission, pmAccess);
}

bool TQuestionnaireManagementModel::CanSeeSurvey(const TXMLNode& survey) const {
  const TXMLNode record = OwnRecord(survey);
  // Used when no general right applies: the user's own record has to be enabled, and one of the
  // listed permissions must be held for this survey's id.
  if (!record || record.GetAttribute("isenabled") != "1") return false;
  const int id = StrToIntDef(survey.GetAttribute("eventquestionnaireid"), -1);
  for (int permission : {901, 902, 903, 906, 907, 908})
    if (HasObjectPermission(permission, id)) return true;
  return false;
}

void TQuestionnaireManagementModel::RefreshRow(TSurveyListRow& row) const {
  const TXMLNode& survey = row.Survey;
  row.Name = survey.GetAttribute("name");
  // The sort texts keep the raw values. ISO dates in one format sort by time when compared as
  // text, which the locale's date text in Revised and Published generally does not.
  row.SortPublishType = survey.GetAttribute("publishtypeid");
  row.SortRevised = survey.GetAttribute("revisiondatetime");
  row.SortPublished = survey.GetAttribute("publishdatetime");
  const int type = StrToIntDef(row.SortPublishType, 0);
  // A type outside 0 to 2 falls back to the first name, which keeps the array access in range: a
  // type of 7 shows entry 0 but still sorts by "7".
  row.Status = ManagementText(SPublishTypeListNames[type >= 0 && type <= 2 ? type : 0]);
  row.Revised = LocalDateText(row.SortRevised);
  row.Published = LocalDateText(row.SortPublished);
}

void TQuestionnaireManagementModel::FillList() {
  Rows.clear();
  // Any one of the four general rights lists every survey; otherwise CanSeeSurvey decides for each
  // one.
  const bool any = RightCreate || RightEditAny || RightDeleteAny || RightResponsesAny;
  for (const TXMLNode& survey : FSurveys.SelectNodes("qn:questionnaire")) {
    if (!any && !CanSeeSurvey(survey)) continue;
    TSurveyListRow row;
    row.Survey = survey;
    RefreshRow(row);
    Rows.push_back(std::move(row));
  }
  Sort();
}

TSurveyManagementStates TQuestionnaireManagementModel::States(const std::vector<int>& selected) const {
  TSurveyManagementStates states;
  states.Create = RightCreate;
  std::vector<const TSurveyListRow*> rows;
  // Numbers outside the list are dropped, so a stale selection counts only with the rows that
  // exist. The pointers stay valid because nothing here changes Rows.
  for (int index : selected)
    if (index >= 0 && index < static_cast<int>(Rows.size())) rows.push_back(&Rows[static_cast<size_t>(index)]);
  // all_of is true for an empty range, so without this test Delete would be offered with nothing
  // selected.
  if (!rows.empty()) {
    states.Delete = RightDeleteAny ||
                    std::all_of(rows.begin(), rows.end(), [this](const TSurveyListRow* row) {
                      return OwnRecordHolds(row->Survey, 903);
                    });
  }
  // These actions work on a single survey. Evaluate has no general right beside it and depends on
  // the user's own record alone.
  if (rows.size() == 1) {
    const TXMLNode& survey = rows.front()->Survey;
    states.Edit = RightEditAny || OwnRecordHolds(survey, 902);
    states.Responses = RightResponsesAny || OwnRecordHolds(survey, 908) || OwnRecordHolds(survey, 906) ||
                       OwnRecordHolds(survey, 907);
    states.Evaluate = OwnRecordHolds(survey, 905);
  }
  return states;
}

void TQuestionnaireManagementModel::ColumnClick(int column) {
  // A second click on the same column turns the order round; another column starts ascending.
  if (column == SortColumn) {
    Descending = !Descending;
  } else {
    SortColumn = column;
    Descending = false;
  }
  Sort();
}

void TQuestionnaireManagementModel::Sort() {
  const auto key = [this](const TSurveyListRow& row) -> const std::string& {
    switch (SortColumn) {
      case 1: return row.SortPublishType;
      case 2: return row.SortRevised;
      case 3: return row.SortPublished;
      default: return row.Name;
    }
  };
  // The stable sort keeps equal rows in their previous order, so sorting by name and then by
  // status leaves the names in order within each status.
  std::stable_sort(Rows.begin(), Rows.end(), [&](const TSurveyListRow& a, const TSurveyListRow& b) {
    const int order = CompareText(key(a), key(b));
    // Descending tests for greater instead of negating the ascending test, so equal rows compare
    // false both ways, as the sort requires.
    return Descending ? order > 0 : order < 0;
  });
}

int TQuestionnaireManagementModel::TakeSavedSurvey(int row, const std::string& surveyWithAttendeesXml) {
  const TXMLNode saved = LoadXML(surveyWithAttendeesXml);
  EnsureQnSelection(saved);
  // The saved survey goes in as a new element at the end of the document; the old one is detached
  // only when an existing row is replaced.
  const TXMLNode element = AppendNodeCopy(saved, FSurveys);
  EnsureQnSelection(element);
  // Copies the id of the user's own attendee record up to the survey element; without such a
  // record the attribute is left as it came.
  if (const TXMLNode record = OwnRecord(element))
    element.SetAttribute("eventquestionnaireattendeeid", record.GetAttribute("eventquestionnaireattendeeid"));
  Changed = true;
  // A valid row is replaced in place, and any other number, such as -1, appends a new row. Neither
  // path sorts, so the returned index points at the saved survey.
  if (row >= 0 && row < static_cast<int>(Rows.size())) {
    TSurveyListRow& existing = Rows[static_cast<size_t>(row)];
    if (existing.Survey) existing.Survey.Detach();
    existing.Survey = element;
    RefreshRow(existing);
    return row;
  }
  TSurveyListRow added;
  added.Survey = element;
  RefreshRow(added);
  Rows.push_back(std::move(added));
  return static_cast<int>(Rows.size()) - 1;
}

bool TQuestionnaireManagementModel::DeleteSurvey(int row, bool ask) {
  if (row < 0 || row >= static_cast<int>(Rows.size())) return false;
  const TXMLNode survey = Rows[static_cast<size_t>(row)].Survey;
  // Both questions have to be answered with OK. Passing false for ask skips them and deletes
  // straight away.
  if (ask) {
    if (!Confirmed(Format(ManagementText(SPromptDeleteSurvey), {survey.GetAttribute("name")}), TMsgDlgType::mtConfirmation))
      return false;
    if (!Confirmed(ManagementText(SWarningDeleteSurvey), TMsgDlgType::mtWarning)) return false;
  }
  const TXMLNode request = LoadXML("<qn:deletequestionnaire xmlns:qn=\"quarnel-node-2.2\"/>");
  request.SetAttribute("eventquestionnaireid", survey.GetAttribute("eventquestionnaireid"));
  std::string reply;
  // The server comes first: if sending or parsing the reply raises, the element and its row are
  // still there and Changed is not touched.
  FServer.SendUpdate(request.Xml(), reply);
  FServer.ParseReply(reply);
  survey.Detach();
  Rows.erase(Rows.begin() + row);
  Changed = true;
  return true;
}

void TQuestionnaireManagementModel::DeleteSurveys(std::vector<int> selected) {
  // Puts the questions to the user in list order, whatever order the rows were selected in.
  std::sort(selected.begin(), selected.end());
  // By element: each deletion moves the rows after it.
  std::vector<TXMLNode> surveys;
  for (int index : selected)
    if (index >= 0 && index < static_cast<int>(Rows.size())) surveys.push_back(Rows[static_cast<size_t>(index)].Survey);
  for (const TXMLNode& survey : surveys) {
    const auto found = std::find_if(Rows.begin(), Rows.end(), [&](const TSurveyListRow& row) { return row.Survey == survey; });
    // A number selected twice arrives here a second time after its row is gone and is passed over.
    if (found == Rows.end()) continue;
    // The first refusal ends the whole run, while surveys deleted before it stay deleted.
    if (!DeleteSurvey(static_cast<int>(found - Rows.begin()), true)) return;
  }
}
