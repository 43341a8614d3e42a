/*
 * Joins a project's attendees with their survey records into sortable, checkable rows, and turns
 * the survey's sections and questions into a checkable tree. The lock, the due date and the user's
 * rights are settled first, because filling a row depends on them. Node choices are kept as
 * attributes in the survey XML and chosen records in a shared list, from which report data is
 * built on demand and cached. Changes to rows, nodes or records end in one invalidation step that
 * drops this cache and renders once the outermost update bracket closes.
 */
#include "client/questionnaires/UnitQuestionnaireResponseManagement.h"

#include <algorithm>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/core/UnitSMUtilities.h"
#include "platform/rtl/SysUtils.h"

namespace {

// The placeholder takes letters made from the respondent's number, so hidden respondents can still
// be told apart.
const char* const SCaptionHiddenName = "_CHiddenNameFormat|Respondent %s";
const char* const SErrorInvalidReply = "_CErrorInvalidReply|The service's answer could not be read.";

std::string ResponsesText(const char* literal) { return Translate(ResponseManagementNamespace, literal); }

// The mere presence of either attribute excludes the element; its value is not looked at, so even
// enabled="1" makes this false.
bool Plain(const TXMLNode& element) { return !element.HasAttribute("enabled") && !element.HasAttribute("deleted"); }

// Number "3" and text "Age" give "3. Age". A result above 255 bytes is cut to 252 plus three dots,
// which is 255 again.
std::string Caption(const std::string& number, const std::string& text) {
  std::string caption = number + ". " + text;
  if (caption.size() > 255) caption = caption.substr(0, 252) + "...";
  return caption;
}

bool IsPast(const std::string& isoUtc) {
  try {
    return Now() > ISOUTCToLocalDateTime(isoUtc);
  } catch (const std::exception&) {
    // A date whose conversion throws counts as past, so a survey with such a due date is treated
    // as due.
    return true;
  }
}

bool IsShownRecord(const TXMLNode& record) {
  return IsEnabledAttendee(record) && (IsSurveyRespondent(record) || IsSurveyEvaluator(record));
}

}  // namespace

TQuestionnaireResponseManagementModel::TQuestionnaireResponseManagementModel(TSurveyResponseData data, TOptions options)
    : FData(std::move(data)), FOptions(std::move(options)) {
  // Callbacks given by the caller are kept; the global permission checks only fill the empty ones.
  // This must precede ComputeRights, which calls them without testing for an empty function.
  if (!FOptions.SubdomainPermission) FOptions.SubdomainPermission = [](int p) { return HasSubdomainPermission(p); };
  if (!FOptions.ObjectPermission) FOptions.ObjectPermission = [](int p, int id) { return HasObjectPermission(p, id); };
  FQuestionnaire = QuestionnaireRoot(FData.Survey);
  // Comes before BuildTree, which derives its check states from the selected attributes of the
  // questionnaire.
  EnsureQuestionnaireSelection(FQuestionnaire);
  FResponsesDue = IsPast(FData.Survey.GetAttribute("duedatetime"));
  // The lock has no flag of its own: a missing or empty unlock time means locked. SetLocked keeps
  // to the same convention.
  FResponsesLocked = FData.Survey.GetAttribute("responseunlockdatetime").empty();
  FCanSeeResponses = !FResponsesLocked || FOptions.ChildSubdomain;
  ComputeRights();
  RemoveUnusedWeights();
  // FillRows and BuildTree both invalidate. The open bracket holds that back, and the pending flag
  // and counter are then reset by hand instead of through EndUpdate, so OnRender does not fire
  // during construction.
  BeginUpdate();
  FillRows();
  BuildTree();
  FPending = false;
  FUpdateCount = 0;
}

// Rebuilds the list's text from the live records, so replaced records and changed statuses are
// included. A head that ends as a self-closing tag loses its slash first, since the records and
// the closing tag have to follow it.
std::string TQuestionnaireResponseManagementModel::RecordsText() const {
  std::string text = FData.RecordsHead;
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "/>") == 0) text = text.substr(0, text.size() - 2) + ">";
  for (const TXMLNode& record : FData.Records.SelectNodes("qn:questionnaireattendee")) text += record.Xml();
  return text + "</qn:questionnaireattendees>";
}

// ---- Rights -----------------------------------------------------------------------------------------

bool TQuestionnaireResponseManagementModel::Holds(int recordPermission, int subdomainPermission,
                                                  int projectPermission) const {
  // A permission on the user's own record is enough by itself. Otherwise the view decides who is
  // asked: the subdomain for administrators, the project for others, with -1 as the project id
  // when the attribute is not a number.
  if (FOwnRecord && UserHasPermission(FOwnRecord, recordPermission)) return true;
  if (FOptions.AdministratorView) return FOptions.SubdomainPermission(subdomainPermission);
  return FOptions.ObjectPermission(projectPermission, StrToIntDef(FData.Survey.GetAttribute("internaleventid"), -1));
}

void TQuestionnaireResponseManagementModel::ComputeRights() {
  const TXMLNode own = FOptions.UserId.empty()
                           ? TXMLNode()
                           : FData.ProjectAttendees.SelectSingleNode("qn:attendee[@userid = " +
                                                                     XPathStringLiteral(FOptions.UserId) + "]");
  // Without a user id or a matching attendee there is no own record, and Holds then relies on the
  // subdomain or project permission alone. Must be set before the Holds calls below.
  FOwnRecord = own ? FindQuestionnaireAttendee(FData.Records, own.GetAttribute("eventattendeeid")) : TXMLNode();
  FRights.CanViewPage = Holds(PermissionSurveyViewReports, 207, 707);
  FRights.EditResponses = Holds(PermissionSurveyEditResponses, 205, 705);
  FRights.EditEvaluations = Holds(PermissionSurveyEditEvaluations, 206, 706);
  FRights.ChangeResponseStatus = Holds(PermissionSurveyChangeResponseState, 209, 709);
  FRights.LockResponses = Holds(PermissionSurveyLockResponses, 210, 710);
  // An administrator without a record of the survey sees the names; an invited one needs 909.
  FSeeNames = FOwnRecord ? UserHasPermission(FOwnRecord, PermissionSurveySeeRespondentNames) : true;
}

// Drops from the survey in memory the weights whose attendee has no record here or is not an
// evaluator.
void TQuestionnaireResponseManagementModel::RemoveUnusedWeights() {
  for (const TXMLNode& weight : FQuestionnaire.SelectNodes("eq:sections/eq:section/eq:weights/eq:weight")) {
    const TXMLNode record = FData.Records.SelectSingleNode(
        "qn:questionnaireattendee[@eventattendeeid = " + XPathStringLiteral(weight.GetAttribute("eventattendeeid")) + "]");
    if (!record || !IsSurveyEvaluator(record)) weight.ParentNode().RemoveChild(weight);
  }
}

// ---- Update counter ---------------------------------------------------------------------------------

void TQuestionnaireResponseManagementModel::Invalidate() {
  // Every change that renders again changes what the reports cover.
  FReportData = TXMLNode();
  // Set before the counter is tested, so that a change inside an update bracket is remembered and
  // EndUpdate can render it later.
  FPending = true;
  if (FUpdateCount > 0) return;
  FPending = false;
  ++FRenderCount;
  if (OnRender) OnRender();
}

// Brackets may nest. In SetLocked the counter goes to 1 and FillRows raises it to 2; both
// invalidate, yet rendering happens once, when the counter is back at 0. A surplus call does not
// take the counter below 0.
void TQuestionnaireResponseManagementModel::EndUpdate() {
  if (FUpdateCount > 0) --FUpdateCount;
  if (FUpdateCount == 0 && FPending) Invalidate();
}

// ---- Attendees --------------------------------------------------------------------------------------

void TQuestionnaireResponseManagementModel::FillRow(TManagementRow& row) {
  // Attendee and Record must be set before the call; the rest of the row is derived from them.
  const TXMLNode& record = row.Record;
  row.Evaluator = IsSurveyEvaluator(record);
  // Evaluators are named regardless of FSeeNames. For a respondent whose name is hidden the
  // company is blanked too, as it could give the person away.
  if (FSeeNames || row.Evaluator) {
    row.Caption = row.Attendee.GetAttribute("firstname") + " " + row.Attendee.GetAttribute("lastname");
    row.Company = row.Attendee.GetAttribute("companyname");
  } else {
    row.Caption = Format(ResponsesText(SCaptionHiddenName), {ColumnLetters(StrToIntDef(record.GetAttribute("respondentid"), 0), true)});
    row.Company.clear();
  }
  row.Status = RecordStatusText(record, ResponseManagementNamespace);
  row.Revised = RecordDateText(record, "revisiondatetime");
  row.Published = RecordDateText(record, "publishdatetime");
  // Hidden respondents sort by their number, not their name, so the order of the rows does not
  // reveal it. The indexes of Keys are the column numbers of SortByColumn.
  row.Keys[0] = FSeeNames || row.Evaluator ? row.Caption : LowerCase(record.GetAttribute("respondentid"));
  row.Keys[1] = row.Company;
  row.Keys[2] = record.GetAttribute("publishtypeid");
  // Status and dates sort by the raw attributes instead of the translated or formatted texts shown
  // in the row.
  row.Keys[3] = record.GetAttribute("revisiondatetime");
  row.Keys[4] = record.GetAttribute("publishdatetime");
  const std::string state = record.GetAttribute("publishtypeid");
  // The order of the tests matters: the lock beats an existing choice, and a choice beats the
  // status. Unchosen rows can be checked in state 2, or in state 1 for a respondent once responses
  // are due. A respondent in state 1 is thus unavailable before the due date and unchecked after
  // it, while an evaluator in state 1 stays unavailable.
  if (FResponsesLocked)
    row.CheckState = rcsUnavailable;
  else if (row.Attendee.HasAttribute("selected"))
    row.CheckState = rcsChecked;
  else if (state == "2" || (state == "1" && !row.Evaluator && FResponsesDue))
    row.CheckState = rcsUnchecked;
  else
    row.CheckState = rcsUnavailable;
}

// Starts again from the attendees; one without a record, or whose record is not shown, gets no
// row. Existing row indexes and references are invalid afterwards.
void TQuestionnaireResponseManagementModel::FillRows() {
  BeginUpdate();
  FRows.clear();
  FChecked.clear();
  for (const TXMLNode& attendee : FData.ProjectAttendees.SelectNodes("qn:attendee")) {
    const TXMLNode record = FData.Records.SelectSingleNode(
        "qn:questionnaireattendee[@eventattendeeid = " + XPathStringLiteral(attendee.GetAttribute("eventattendeeid")) + "]");
    if (!record || !IsShownRecord(record)) continue;
    TManagementRow row;
    row.Attendee = attendee;
    row.Record = record;
    FillRow(row);
    // A row the lock makes unavailable is no longer chosen.
    if (row.CheckState != rcsChecked) attendee.RemoveAttribute("selected");
    // Collected in attendee order, before sorting, so the sort column does not affect the order of
    // the chosen records here.
    if (row.CheckState == rcsChecked) FChecked.push_back(record);
    FRows.push_back(row);
  }
  SortRows();
  Invalidate();
  EndUpdate();
}

void TQuestionnaireResponseManagementModel::SortRows() {
  std::stable_sort(FRows.begin(), FRows.end(), [&](const TManagementRow& a, const TManagementRow& b) {
    // Respondents before evaluators in either direction.
    if (a.Evaluator != b.Evaluator) return !a.Evaluator;
    // Case is ignored. Descending swaps the operands instead of negating the result, because equal
    // keys must compare as not less in both directions for the sort to be valid; the stable sort
    // then keeps their previous order.
    const std::string ka = LowerCase(a.Keys[FSortColumn]), kb = LowerCase(b.Keys[FSortColumn]);
    return FSortDescending ? kb < ka : ka < kb;
  });
}

// Choosing the current column again reverses the direction; another column starts ascending. The
// set of chosen records is unchanged, so nothing is invalidated and cached report data survives,
// but row indexes held by a caller may now point at other rows.
void TQuestionnaireResponseManagementModel::SortByColumn(int column) {
  if (column < 0 || column > 4) return;
  if (column == FSortColumn) {
    FSortDescending = !FSortDescending;
  } else {
    FSortColumn = column;
    FSortDescending = false;
  }
  SortRows();
}

// Passes FChecked along so that the row's state and the list of chosen records are updated
// together.
void TQuestionnaireResponseManagementModel::SetRowState(TManagementRow& row, int state) { SetRowCheckState(row, state, FChecked); }

bool TQuestionnaireResponseManagementModel::ToggleRow(int row) {
  if (!ToggleRowCheckState(FRows, row, FChecked)) return false;
  Invalidate();
  return true;
}

void TQuestionnaireResponseManagementModel::CheckAllRows(bool checked) {
  BeginUpdate();
  for (TManagementRow& row : FRows) SetRowState(row, checked ? rcsChecked : rcsUnchecked);
  Invalidate();
  EndUpdate();
}

// ---- Questions --------------------------------------------------------------------------------------

void TQuestionnaireResponseManagementModel::BuildTree() {
  BeginUpdate();
  FNodes.clear();
  const TXMLNode sections = FQuestionnaire.SelectSingleNode("eq:sections");
  if (sections) {
    // The root has no parent and state 0, which SetNodeState refuses to change; climbs through the
    // parents end here.
    FNodes.push_back({sections, -1, FQuestionnaire.GetAttribute("name"), 0, 0});
    for (const TXMLNode& section : ChildElementsNamed(sections)) {
      if (!Plain(section) || section.NodeName() != "eq:section") continue;
      const bool isPrivate = section.GetAttribute("private") == "1";
      FNodes.push_back({section, 0,
                        Caption(section.GetAttribute("number"),
                                StringReplace(section.GetAttribute("name"), "<br />", " ", rfReplaceAll)),
                        isPrivate ? 3 : 1, section.HasAttribute("selected") ? 2 : 1});
      // Parents are kept as indexes, since references into the vector would break when it grows. A
      // parent is added before its children, so its index is always the smaller one.
      const int parent = static_cast<int>(FNodes.size()) - 1;
      // Only items without a parent question are added here; AddItemNodes places the others
      // beneath the question they name.
      for (const TXMLNode& child : ChildElementsNamed(section))
        if (IsQuestionItem(child) && Plain(child) && child.GetAttribute("parentquestionid").empty()) {
          const bool priv = isPrivate || child.GetAttribute("private") == "1";
          const bool table = child.NodeName() == "eq:table";
          int state = child.HasAttribute("selected") ? 2 : 1;
          // A statement's state comes from its reporting attribute: 1 can be toggled, 3 is fixed.
          if (child.GetAttribute("type") == "statement") state = child.GetAttribute("showinresponsesreporting") == "1" ? 1 : 3;
          FNodes.push_back({child, parent, Caption(child.GetAttribute("number"), HtmlToSingleLine(QuestionText(child))),
                            table ? (priv ? 6 : 5) : (priv ? 4 : 2), state});
          AddItemNodes(static_cast<int>(FNodes.size()) - 1, child);
        }
    }
  }
  Invalidate();
  EndUpdate();
}

void TQuestionnaireResponseManagementModel::AddItemNodes(int parent, const TXMLNode& item) {
  const std::string parentId = item.GetAttribute("questionid");
  // An empty id would match every item that has no parent question. The size limit ends the
  // recursion when ids loop, for example when an item names its own id as its parent and another
  // item leads to it.
  if (parentId.empty() || FNodes.size() > 100000) return;
  // All sections are searched, because a child is found by its parent's id and may stand in a
  // different section.
  for (const TXMLNode& section : ChildElementsNamed(FQuestionnaire.SelectSingleNode("eq:sections"), "eq:section")) {
    if (!Plain(section)) continue;
    for (const TXMLNode& child : ChildElementsNamed(section)) {
      if (!IsQuestionItem(child) || !Plain(child) || child.GetAttribute("parentquestionid") != parentId) continue;
      const bool priv = IsPrivateItem(child);
      const bool table = child.NodeName() == "eq:table";
      int state = child.HasAttribute("selected") ? 2 : 1;
      if (child.GetAttribute("type") == "statement") state = child.GetAttribute("showinresponsesreporting") == "1" ? 1 : 3;
      FNodes.push_back({child, parent, Caption(child.GetAttribute("number"), HtmlToSingleLine(QuestionText(child))),
                        table ? (priv ? 6 : 5) : (priv ? 4 : 2), state});
      AddItemNodes(static_cast<int>(FNodes.size()) - 1, child);
    }
  }
}

void TQuestionnaireResponseManagementModel::SetNodeState(int node, int state) {
  TManagementNode& n = FNodes[node];
  // States 0 and 3 are fixed, so callers can pass any node without checking. The choice is also
  // written to the element, where a rebuilt tree finds it again.
  if (n.CheckState == 0 || n.CheckState == 3) return;
  n.CheckState = state;
  if (state == 2)
    n.Element.SetAttribute("selected", "true");
  else
    n.Element.RemoveAttribute("selected");
}

bool TQuestionnaireResponseManagementModel::ToggleNode(int node) {
  if (node < 0 || node >= static_cast<int>(FNodes.size())) return false;
  const int state = FNodes[node].CheckState;
  if (state != 1 && state != 2) return false;
  const auto isBelow = [&](int candidate) {
    for (int p = FNodes[candidate].Parent; p >= 0; p = FNodes[p].Parent)
      if (p == node) return true;
    return false;
  };
  // Checking spreads both ways. With an unchecked section, question and follow-up, toggling the
  // question checks it, then the section, stops at the root because its state is 0, and finally
  // checks the follow-up.
  if (state == 1) {
    SetNodeState(node, 2);
    for (int p = FNodes[node].Parent; p >= 0 && FNodes[p].CheckState == 1; p = FNodes[p].Parent) SetNodeState(p, 2);
    for (int i = 0; i < static_cast<int>(FNodes.size()); ++i)
      if (FNodes[i].CheckState == 1 && isBelow(i)) SetNodeState(i, 2);
  } else {
    // Unchecking spreads downwards only: a section stays checked after its last question is
    // cleared.
    SetNodeState(node, 1);
    for (int i = 0; i < static_cast<int>(FNodes.size()); ++i)
      if (FNodes[i].CheckState == 2 && isBelow(i)) SetNodeState(i, 1);
  }
  Invalidate();
  return true;
}

void TQuestionnaireResponseManagementModel::CheckAllNodes(bool checked) {
  BeginUpdate();
  for (int i = 0; i < static_cast<int>(FNodes.size()); ++i) SetNodeState(i, checked ? 2 : 1);
  Invalidate();
  EndUpdate();
}

// Replaces the current choice: items that take attachments, by their own setting, their type or a
// cell of a table, are checked, and other changeable nodes are unchecked.
void TQuestionnaireResponseManagementModel::CheckAttachmentQuestions() {
  BeginUpdate();
  for (int i = 0; i < static_cast<int>(FNodes.size()); ++i) {
    const TXMLNode& element = FNodes[i].Element;
    const bool attachments = IsQuestionItem(element) && Plain(element) &&
                             (element.GetAttribute("allowattachments") == "1" || element.GetAttribute("type") == "attachment" ||
                              element.SelectSingleNode("eq:cells/eq:cell[@type = \"attachment\"]"));
    SetNodeState(i, attachments ? 2 : 1);
  }
  // The first pass also unchecked sections and parent questions that take no attachments
  // themselves, so those above a chosen item are checked again. For a direct follow-up these are
  // its question and its section.
  for (int i = 0; i < static_cast<int>(FNodes.size()); ++i)
    if (FNodes[i].CheckState == 2 && IsQuestionItem(FNodes[i].Element))
      for (int p = FNodes[i].Parent, up = 0; p >= 0 && up < 2; p = FNodes[p].Parent, ++up)
        if (FNodes[p].CheckState == 1) SetNodeState(p, 2);
  Invalidate();
  EndUpdate();
}

// ---- Commands ---------------------------------------------------------------------------------------

bool TQuestionnaireResponseManagementModel::CanEdit(const std::vector<int>& selected) const {
  // The values are indexes into FRows and must be valid; exactly one is accepted.
  if (!FCanSeeResponses || selected.size() != 1) return false;
  const TManagementRow& row = FRows[selected.front()];
  return row.Evaluator ? FRights.EditEvaluations : FRights.EditResponses;
}

bool TQuestionnaireResponseManagementModel::CanChangeStatus(const std::vector<int>& selected) const {
  if (selected.empty()) return false;
  return FRows[selected.front()].Evaluator ? FRights.EditEvaluations : FRights.ChangeResponseStatus;
}

void TQuestionnaireResponseManagementModel::ReplaceRecord(int row, const std::string& recordXml) {
  if (row < 0 || row >= static_cast<int>(FRows.size())) return;
  BeginUpdate();
  TManagementRow& r = FRows[row];
  const bool wasChecked = r.CheckState == rcsChecked;
  // Done while the row still holds the old record, because FChecked lists record nodes and would
  // otherwise keep the replaced one. FillRow would also take a remaining selected mark as checked,
  // whatever the new status.
  SetRowState(r, rcsUnchecked);
  // The text is parsed into a document of its own, so the node has to be imported before it can
  // take the old record's place.
  const TXMLNode fresh = FData.Records.OwnerDocument().ImportNode(LoadQuestionnaireXML(recordXml), true);
  FData.Records.ReplaceChild(fresh, r.Record);
  r.Record = fresh;
  FillRow(r);
  // The choice returns only if the new status still allows one; an unavailable row stays unchosen.
  if (wasChecked && r.CheckState == rcsUnchecked) SetRowState(r, rcsChecked);
  Invalidate();
  EndUpdate();
}

int TQuestionnaireResponseManagementModel::ChangeStatus(TQuarnelServer& server, const std::vector<int>& selected,
                                                        int state) {
  int changed = 0;
  BeginUpdate();
  try {
    for (int index : selected) {
      TManagementRow& row = FRows[index];
      // Rows already in the wanted state cost no request and are not counted.
      if (row.Record.GetAttribute("publishtypeid") == IntToStr(state)) continue;
      const TXMLNode request = LoadXML("<qn:publishquestionnaireattendee xmlns:qn=\"quarnel-node-2.2\"/>");
      request.SetAttribute("publishtypeid", IntToStr(state));
      request.SetAttribute("eventquestionnaireattendeeid", row.Record.GetAttribute("eventquestionnaireattendeeid"));
      const TXMLNode reply = server.SendUpdateForItem(request.Xml());
      if (!reply) throw EQuestionnaireError(ResponsesText(SErrorInvalidReply));
      // The status and date are taken from the reply, not from the request; a reply without a date
      // removes the old one.
      row.Record.SetAttribute("publishtypeid", reply.GetAttribute("publishtypeid"));
      if (reply.HasAttribute("publishdatetime"))
        row.Record.SetAttribute("publishdatetime", reply.GetAttribute("publishdatetime"));
      else
        row.Record.RemoveAttribute("publishdatetime");
      const bool wasChecked = row.CheckState == rcsChecked;
      SetRowState(row, rcsUnchecked);
      FillRow(row);
      if (wasChecked && row.CheckState == rcsUnchecked) SetRowState(row, rcsChecked);
      ++changed;
    }
  } catch (...) {
    // Rows changed before the failure keep their new status and are rendered. If the second of
    // three requests throws, the first row is changed and the third untouched. The bracket must be
    // closed here too, or later changes would never render.
    if (changed) Invalidate();
    EndUpdate();
    throw;
  }
  if (changed) Invalidate();
  EndUpdate();
  return changed;
}

void TQuestionnaireResponseManagementModel::SetLocked(TQuarnelServer& server, bool locked) {
  const TXMLNode request = LoadXML("<qn:lockquestionnaire xmlns:qn=\"quarnel-node-2.2\"/>");
  request.SetAttribute("eventquestionnaireid", FData.Survey.GetAttribute("eventquestionnaireid"));
  request.SetAttribute("locked", locked ? "1" : "0");
  std::string reply;
  server.SendUpdate(request.Xml(), reply);
  // The local lock changes only after both calls return, so an exception from either leaves the
  // survey and the rows as they were.
  server.ParseReply(reply);
  if (locked)
    FData.Survey.RemoveAttribute("responseunlockdatetime");
  else
    FData.Survey.SetAttribute("responseunlockdatetime", LocalDateTimeToISOUTC(Now()));
  FResponsesLocked = locked;
  FCanSeeResponses = !FResponsesLocked || FOptions.ChildSubdomain;
  BeginUpdate();
  // Choices are cleared before the rows are refilled, since FillRow takes a selected attendee as
  // checked when the survey is unlocked.
  for (TManagementRow& row : FRows) SetRowState(row, rcsUnchecked);
  FillRows();
  Invalidate();
  EndUpdate();
}

// ---- Reports ----------------------------------------------------------------------------------------

TXMLNode TQuestionnaireResponseManagementModel::ReportData(bool includeAnswers, bool exporting) {
  // Cached data serves repeated requests with the same answer setting. An export is built anew
  // each time because it includes the attachments collected just before.
  if (!FReportData || FReportIncludesAnswers != includeAnswers || exporting) {
    // Emptied before building, so that a failed build leaves no data made for the other answer
    // setting.
    FReportData = TXMLNode();
    TSurveyReportSource source{FData.Survey, FData.ProjectAttendees, FData.Records, FChecked};
    FReportData = BuildSurveyReportData(source, includeAnswers, exporting, exporting ? FCollected : TXMLNode());
    FReportIncludesAnswers = includeAnswers;
  }
  return FReportData;
}

std::string TQuestionnaireResponseManagementModel::BuildReport(const TXSLTemplate& stylesheet, bool includeAnswers,
                                                               bool exporting, const TReportParameters& parameters) {
  return TransformReport(stylesheet, ReportData(includeAnswers, exporting), parameters);
}

std::string TQuestionnaireResponseManagementModel::ArchiveRequest(const TXSLTemplate& stylesheet, int protocol,
                                                                  const TReportParameters& parameters) {
  // The attachments must be collected before the workbook is built, as the export reads
  // FCollected. The same collection then goes into the archive request, which keeps the workbook
  // and the archive in step.
  FCollected = CollectReportAttachments(FReportData ? FReportData : ReportData(true, false), FChecked);
  const std::string workbook = BuildReport(stylesheet, true, true, parameters);
  return ReportArchiveRequest(workbook, FQuestionnaire.GetAttribute("name"), protocol, FCollected);
}

std::string TQuestionnaireResponseManagementModel::TableData() const {
  // Covers all records in the list, not just the checked rows.
  return SurveyTableData(FData.Survey, FData.ProjectAttendees, RecordsText());
}
