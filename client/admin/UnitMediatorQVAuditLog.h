#pragma once
// What the audit-log window does, without the window: the search being edited and the copy last
// run, a private copy of the server session, the installation's audit-log definitions, the
// action lists per log type, the result rows and their order, the sealed-bid filter with its
// cache, an entry's details as HTML and as text, titles, follow-up searches and the workbook
// export of a list.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/admin/UnitQVAuditLog.h"
#include "client/core/UnitQVMediator.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

class TQuarnelServer;

inline constexpr const char* AuditLogFormClassName = "TFormQVAuditLog";

// Shown as they stand, untranslated.
inline constexpr const char* SErrorNoSearchFields = "Please specify one or more search fields.";
inline constexpr const char* SErrorNoContractLogPermission = "You do not have permission to access this information.";
inline constexpr int PermissionContractAuditLog = 315;

inline constexpr const char* SAll = "_CAll|All";
inline constexpr const char* SResults = "_CResults|%d results returned";
inline constexpr const char* SResultsTitle = "_CResultsTitle|Audit Log Results for %s";
inline constexpr const char* SResultsTitleID = "_CResultsTitleID| ID %s";
inline constexpr const char* SCaptionDetails = "_CCaptionDetails|Details";
inline constexpr const char* SCaptionNoParent = "_CCaptionArray|(parent)";
inline constexpr const char* SCaptionNoComponent = "_CCaptionArray|(component)";
inline constexpr const char* SCaptionNoUser = "_CCaptionArray|(user)";
inline constexpr const char* SExcelExportFilter =
    "_CExcelExportFilter|Excel 2007 files (*.xlsx)|*.xlsx|Excel 2000 files (*.xls)|*.xls";
inline constexpr const char* SErrorFileInUse =
    "_CErrorFileInUse|The specified file cannot be saved, because it is open in another application.  Please close "
    "the file in the other application and try again, or select a different file name.";

// Installation data.
inline constexpr const char* AuditLogDefinitionsFile = "auditlog.ini";
inline constexpr const char* AuditLogDetailsStylesheet = "auditlog/auditlogdetails.xsl";
inline constexpr const char* ListViewPrintStylesheet = "export/ListViewPrint.xsl";
inline constexpr const char* ListViewExcelStylesheet = "export/ListViewExcel.xsl";

// The column that sorts by the hidden ISO date text.
inline constexpr int AuditLogDateColumn = 6;
inline constexpr int AuditLogDateSortCode = 7;

struct TAuditLogAction {
  int Id = 0;
  std::string Name;
  TXMLNode Node;
};

// One line of the results list: the caption, the image index and seven sub-items (project,
// type, action, user, performer, local date and time, and the raw ISO text).
struct TAuditLogResultRow {
  TQVAuditLogEntry* Entry = nullptr;
  std::string Caption;
  int ImageIndex = 0;
  std::vector<std::string> SubItems;
  // The text a sort code compares: the caption for 0, sub-item code - 1 otherwise.
  const std::string& SortText(int code) const;
};

// A follow-up action's state for the current entry.
struct TAuditLogFollowUp {
  bool Enabled = false;
  std::string Caption;
};

class TMediatorQVAuditLog : public TQVMediator {
public:
  // Works on a copy of search; the private session takes the settings of session.
  TMediatorQVAuditLog(TQVAuditLogSearch& search, const TQuarnelServer& session);
  ~TMediatorQVAuditLog() override;
  std::string_view ClassName() const override { return AuditLogFormClassName; }

  TQVAuditLogSearch& GetSearch() { return *FSearch; }
  // Nothing before the first search.
  TQVAuditLogSearch* GetExecutedSearch() { return FExecutedSearch.get(); }
  TQuarnelServer& Server() { return *FServer; }

  // The data folder's "auditlog.ini", read on first use.
  TXMLNode GetDefinitions();
  // The actions offered for a log type, 610 to 612 left out; a project's log offers those of
  // projects, surveys, bids, documents, attachments and award details.
  std::vector<TAuditLogAction> GetActions(int logType);
  std::string ActionName(int actionTypeId);

  // The controls' writes into the search.
  void SetLogType(int logType);
  // -1: all actions (the criterion is removed).
  void SetActionType(int actionTypeId);
  // Off removes the bound; on sets it to the date of datePart at the time of day of timePart.
  void SetRangeStart(bool on, TDateTime datePart, TDateTime timePart);
  void SetRangeEnd(bool on, TDateTime datePart, TDateTime timePart);

  // Checks the criteria, sends the search and loads the answer; the executed copy is renewed.
  void Search();
  int ResultCount();
  std::string ResultsText();
  // The rows of the entries in answer order.
  std::vector<TAuditLogResultRow> BuildResultRows();

  // Sorting: code 0 caption, n sub-item n - 1; first by date, newest first.
  int SortCode() const { return FSortCode; }
  bool SortDescending() const { return FSortDescending; }
  void ColumnClick(int column);
  int CompareRows(const TAuditLogResultRow& a, const TAuditLogResultRow& b) const;
  void SortRows(std::vector<TAuditLogResultRow>& rows) const;

  // Asks the service once per project and window.
  bool IsProjectSealed(int projectId);
  std::string GetDetailsHTML(TQVAuditLogEntry& entry);
  std::string DetailsAsText(TQVAuditLogEntry& entry);
  std::string GetResultsTitle();

  void SetCurrentEntry(TQVAuditLogEntry* entry) { FCurrentEntry = entry; }
  TQVAuditLogEntry* CurrentEntry() const { return FCurrentEntry; }
  // The follow-ups for the current entry with selectedCount results selected.
  TAuditLogFollowUp ParentFollowUp(int selectedCount);
  TAuditLogFollowUp ComponentFollowUp(int selectedCount);
  TAuditLogFollowUp UserFollowUp(int selectedCount);
  // The searches they run (nothing without a current entry).
  std::unique_ptr<TQVAuditLogSearch> MakeParentSearch();
  std::unique_ptr<TQVAuditLogSearch> MakeComponentSearch();
  std::unique_ptr<TQVAuditLogSearch> MakeUserSearch();

  // The list XML through a style sheet of the style-sheet root, with the results title.
  std::string TransformList(const std::string& listViewXml, const std::string& stylesheet);
  // The HTML of the printed list.
  std::string PrintListHTML(const std::string& listViewXml);
  // The workbook of the list written to fileName (.xlsx or .xls).
  void ExportListToWorkbook(const std::string& listViewXml, const std::string& fileName);

private:
  void SetRange(const char* attribute, bool on, TDateTime datePart, TDateTime timePart);

  std::unique_ptr<TQVAuditLogSearch> FSearch;
  std::unique_ptr<TQVAuditLogSearch> FExecutedSearch;
  std::unique_ptr<TQuarnelServer> FServer;
  TXMLNode FDefinitions;
  std::map<int, bool> FSealedStates;
  TQVAuditLogEntry* FCurrentEntry = nullptr;
  int FSortCode = AuditLogDateSortCode;
  bool FSortDescending = true;
};

// Checks that fileName can be written (not open elsewhere); raises the translated file-in-use
// message in the namespace ns.
void CheckExportFileFree(const std::string& fileName, const std::string& ns);
// The workbook description (UTF-8) written to fileName.
void WriteWorkbookFile(const std::string& workbookXml, const std::string& fileName);
