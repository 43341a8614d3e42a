#pragma once
// Survey response management without widgets: one survey's respondents and evaluators with
// their states and dates, the choice of attendees and questions the reports cover (the selected
// attributes), the administrator's changes of a record's state and the lock of the responses.
// Which commands the user holds comes from the user's own record, else the subdomain or project
// rights. Views rendered from several settings keep an update counter and render once when it
// returns to zero.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/questionnaires/UnitQuestionnaireEvaluator.h"
#include "client/questionnaires/UnitQuestionnaireReports.h"

inline constexpr const char* ResponseManagementNamespace = "TFormQuestionnaireResponseManagement";

struct TManagementRow {
  TXMLNode Attendee;  // the project's qn:attendee
  TXMLNode Record;
  bool Evaluator = false;  // image 1; respondents have image 0
  std::string Caption, Company, Status, Revised, Published;
  std::string Keys[5];
  int CheckState = rcsUnavailable;
};

struct TManagementNode {
  TXMLNode Element;
  int Parent = -1;
  std::string Caption;
  int Image = 0;
  int CheckState = 0;  // 0 none (the survey), 1 unchecked, 2 checked, 3 unavailable
};

// The current user's rights in the window.
struct TManagementRights {
  bool CanViewPage = false;         // 908, 207 / 707
  bool EditResponses = false;       // 906, 205 / 705
  bool EditEvaluations = false;     // 907, 206 / 706
  bool ChangeResponseStatus = false;  // 911, 209 / 709
  bool LockResponses = false;       // 912, 210 / 710
};

class TQuestionnaireResponseManagementModel {
public:
  struct TOptions {
    bool ChildSubdomain = false;
    bool AdministratorView = false;
    std::string UserId;
    // The subdomain (administrator view) or project permission test; HasSubdomainPermission and
    // HasObjectPermission of the session when empty.
    std::function<bool(int permission)> SubdomainPermission;
    std::function<bool(int permission, int objectId)> ObjectPermission;
  };
  TQuestionnaireResponseManagementModel(TSurveyResponseData data, TOptions options);

  const TXMLNode& Survey() const { return FData.Survey; }
  const TXMLNode& Questionnaire() const { return FQuestionnaire; }
  const TManagementRights& Rights() const { return FRights; }
  bool ResponsesDue() const { return FResponsesDue; }
  bool ResponsesLocked() const { return FResponsesLocked; }
  bool CanSeeResponses() const { return FCanSeeResponses; }
  bool HideNames() const { return !FSeeNames; }
  // The records as one text (the attendee document's start tag, the records, its end tag).
  std::string RecordsText() const;

  // ---- Update counter ----
  // While above zero nothing renders; reaching zero renders once (through OnRender) when
  // something asked for it meanwhile.
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }
  void Invalidate();
  std::function<void()> OnRender;
  int RenderCount() const { return FRenderCount; }

  // ---- Attendees ----
  const std::vector<TManagementRow>& Rows() const { return FRows; }
  void FillRows();
  void SortByColumn(int column);
  bool ToggleRow(int row);
  void CheckAllRows(bool checked);
  const std::vector<TXMLNode>& Checked() const { return FChecked; }

  // ---- Questions ----
  const std::vector<TManagementNode>& Nodes() const { return FNodes; }
  void BuildTree();
  bool ToggleNode(int node);
  void CheckAllNodes(bool checked);
  void CheckAttachmentQuestions();

  // ---- Commands ----
  // Edit... on exactly one selected row.
  bool CanEdit(const std::vector<int>& selected) const;
  bool CanChangeStatus(const std::vector<int>& selected) const;
  bool CanLock() const { return FOptions.ChildSubdomain && FRights.LockResponses; }
  bool CanUnlock() const { return FRights.LockResponses; }
  // The record of a row replaced by the text an editor saved; the row refilled.
  void ReplaceRecord(int row, const std::string& recordXml);
  // Sends qn:publishquestionnaireattendee for every selected row in another state; how many
  // changed. A failure raises after the rows changed before it keep their state.
  int ChangeStatus(TQuarnelServer& server, const std::vector<int>& selected, int state);
  void SetLocked(TQuarnelServer& server, bool locked);

  // ---- Reports ----
  // The report data for the flag: kept until a change drops it or another flag is asked for;
  // an export always builds them anew.
  TXMLNode ReportData(bool includeAnswers, bool exporting);
  void DropReportData() { FReportData = TXMLNode(); }
  bool HasReportData() const { return static_cast<bool>(FReportData); }
  std::string BuildReport(const TXSLTemplate& stylesheet, bool includeAnswers, bool exporting,
                          const TReportParameters& parameters);
  // The export with attachments: the attachments collected from the last report data, the
  // workbook built anew, and the request that asks the service for the archive.
  std::string ArchiveRequest(const TXSLTemplate& stylesheet, int protocol, const TReportParameters& parameters);
  const TXMLNode& CollectedAttachments() const { return FCollected; }
  // The table data of the custom reports.
  std::string TableData() const;

private:
  bool Holds(int recordPermission, int subdomainPermission, int projectPermission) const;
  void ComputeRights();
  void RemoveUnusedWeights();
  void FillRow(TManagementRow& row);
  void SortRows();
  void SetRowState(TManagementRow& row, int state);
  void SetNodeState(int node, int state);
  void AddItemNodes(int parent, const TXMLNode& item);

  TSurveyResponseData FData;
  TOptions FOptions;
  TXMLNode FQuestionnaire;
  TXMLNode FOwnRecord;
  TManagementRights FRights;
  std::vector<TManagementRow> FRows;
  std::vector<TManagementNode> FNodes;
  std::vector<TXMLNode> FChecked;
  TXMLNode FReportData;
  bool FReportIncludesAnswers = true;
  TXMLNode FCollected;
  int FUpdateCount = 0;
  bool FPending = false;
  int FRenderCount = 0;
  int FSortColumn = 2;
  bool FSortDescending = true;
  bool FResponsesDue = true;
  bool FResponsesLocked = false;
  bool FCanSeeResponses = true;
  bool FSeeNames = false;
};
