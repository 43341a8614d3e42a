#pragma once
// What "Supplier Performance Management Reports" decides without its controls: the tree of the
// service's reports (report, per subject, per metric) with each node's page address, the state of
// the report site's sign-in, the filter that narrows the results the reports and exports receive,
// and the two workbook exports (one workbook per subject, zipped when several; one comparing all
// subjects).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/performance/UnitQVScorecardDashboard.h"
#include "client/performance/UnitQVScorecardResults.h"
#include "platform/browser/IWebBrowser.h"

class TQuarnelServer;

inline constexpr const char* SErrorNoSessions =
    "_CErrorNoSessions|The reports cannot be displayed for this scorecard because it contains no sessions.  Please "
    "create and evaluate a session and try again.";
inline constexpr const char* SErrorCannotNavigate =
    "_CErrorCannotNavigate|The display cannot navigate to a new report at this time.";
inline constexpr const char* SErrorCannotApplyFilter =
    "_CErrorCannotApplyFilter|The filter cannot be applied at this time.  Please try again momentarily.";
inline constexpr const char* SErrorInsufficientFilter =
    "_CErrorInsufficientFilter|The filter cannot be applied because one or more requirements are missing.  The "
    "filter must contain at least one session, one subject, and one metric.  Please try again.";
inline constexpr const char* SErrorNoSubjects = "_CErrorNoSubjects|Please check one or more subjects before continuing.";
inline constexpr const char* SFileNameFormat = "_CFileNameFormat|%s - Scorecard";
inline constexpr const char* SArchiveFileName = "_CFileName|%s Reports.zip";
inline constexpr const char* SExportScorecardFileName = "_CExportScorecardFileName|%s Results.xlsx";

// ---- Report tree ---------------------------------------------------------------------------------------------

enum class TScorecardReportNodeKind { rnkReport, rnkSubject, rnkCalculatedMetric, rnkInputMetric };

struct TScorecardReportNode {
  TScorecardReportNodeKind Kind = TScorecardReportNodeKind::rnkReport;
  std::string Caption;
  std::string URL;
  int Level = 0;   // 0 report, 1 subject or metric, 2 metric under a subject
  int Image = 0;
};

// The nodes in tree order, each report followed by its descendants.
std::vector<TScorecardReportNode> BuildScorecardReportTree(TQVScorecardReports& reports, TQVScorecardResults& results);

// Keeps the results' sessions that end on or before the session.
void KeepSessionsEndingBy(TQVScorecardResults& results, TQVScorecardSession& session);

// Whether the scorecard has a live session.
bool HasLiveSession(TQVScorecard& scorecard);

// ---- The report site ---------------------------------------------------------------------------------------

// Not signed in, then Navigating (the sign-in post sent), then signed in for the window's life.
class TScorecardReportSite {
public:
  bool SignedIn() const { return FSignedIn; }
  bool IsReady() const { return !FNavigating; }
  const std::string& ExpectedURL() const { return FExpectedURL; }
  // The page that shows the report: the results posted when signed in, else the sign-in page that
  // leads to the address. The sign-in page carries the password: hold it in memory only.
  // loginPage gives the sign-in page for an address.
  std::string PageFor(TQVScorecardResults& results, const std::string& url,
                      const std::function<std::string(const std::string&)>& loginPage);
  // The browser finished loading the address.
  void DownloadComplete(const std::string& location);

private:
  bool FSignedIn = false;
  bool FNavigating = false;
  std::string FExpectedURL;
};

// The post of the results (their reduced XML in the field "scorecardresults") to the address.
std::string ScorecardResultsPostPage(TQVScorecardResults& results, const std::string& url);

// The report page on paper: 0.75 inch on every side, portrait, the standard page header (the
// title, and "Page n of m" on the right) and the date at the right of the footer.
TBrowserPrintLayout ScorecardReportsPrintLayout();
TPrintHeader ScorecardReportsPrintHeader();

// ---- Filter ------------------------------------------------------------------------------------------------

enum class TScorecardFilterTab { sftSessions = 0, sftSubjects = 1, sftMetrics = 2 };

struct TScorecardFilterRow {
  TQVDataObject* Object = nullptr;  // the scorecard's object in the copy
  bool Calculated = false;          // metrics tab: a calculated metric (else an input-metric field)
  std::vector<std::string> Columns;
  int Image = 0;
};

// Edits a private copy of the results: a checked row's object is in the copy's matching list.
class TScorecardReportFilter {
public:
  void Load(TQVScorecardResults& results);
  TQVScorecardResults& Results() { return *FCopy; }
  std::vector<TScorecardFilterRow>& Rows(TScorecardFilterTab tab) { return FRows[static_cast<int>(tab)]; }
  bool IsChecked(TScorecardFilterTab tab, int row);
  void Toggle(TScorecardFilterTab tab, int row);
  void SetAll(TScorecardFilterTab tab, bool checked);
  // Raises SErrorInsufficientFilter (translated) when a session, a subject or a metric is missing.
  void Validate();
  // Sorted by the column; descending reverses it. Sessions sort by the "End" column at first.
  void Sort(TScorecardFilterTab tab, int column, bool ascending);
  bool Modified() const { return FModified; }
  void SetModified(bool value) { FModified = value; }

private:
  std::unique_ptr<TQVScorecardResults> FCopy;
  std::vector<TScorecardFilterRow> FRows[3];
  bool FModified = false;
};

// ---- Workbook export ---------------------------------------------------------------------------------------

// The session lists of the results whole: evaluations with all data and session attendees are
// requested once per session; permission roles are given when the results have none.
void PrepareScorecardExport(TQuarnelServer* server, TQVScorecardResults& results, TQVPermissionRoles* roles);
// "<name> - Scorecard" with every character but letters, digits, space and "-" as a space, cut
// at 150 characters, with ".xlsx".
std::string ScorecardSubjectFileName(const std::string& subjectName);
// The "qn:inputmetricfieldnumbers" document of the scorecard's schema.
std::string ScorecardMetricNumbersXML(TQVScorecard& scorecard);

struct TScorecardExportOptions {
  bool IncludeEvaluatorComments = false;
  bool IncludeSelfEvaluationComments = false;
};

// The subject's workbook (the language's "scorecard/ExportToExcel.xsl").
void WriteScorecardSubjectWorkbook(TQVScorecardResults& results, TQVScorecardSubject& subject,
                                   const TScorecardExportOptions& options, const std::string& fileName);
// The workbooks of the subjects in the temporary folder, zipped under their bare names into the
// archive; the temporary workbooks are deleted in any case.
void WriteScorecardSubjectArchive(TQVScorecardResults& results, const std::vector<TQVScorecardSubject*>& subjects,
                                  const TScorecardExportOptions& options, const std::string& fileName);
// The workbook comparing all subjects (the language's "scorecard/ComparisonExcel.xsl").
void ExportScorecardResultsToExcel(TQVScorecardResults& results, const std::string& fileName);
