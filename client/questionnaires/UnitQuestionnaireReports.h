#pragma once
// The documents the reports of survey response management work on, without widgets.
//
// The report data: a copy of the survey reduced to the checked questions, holding the checked
// respondents' answers, within each answer the checked evaluators' scores, the checked
// attendees, and per section the effective weights of the evaluators and of the section. The
// installation's report style sheets do the arithmetic of the reports from it.
//
// The table data of the custom reports: a copy of the survey flattened for tables (plain names,
// section numbers, one question per table and per table cell), the project attendees and every
// record with its answers and scores prepared as rows.

#include <string>
#include <vector>

#include "platform/xml/XmlDom.h"
#include "platform/xml/XmlXslt.h"

class IProjectReportBuilder;

inline constexpr const char* ReportsNamespace = "TFormQuestionnaireResponseManagement";
inline constexpr const char* SCustomReportFailMessage =
    "_FailMessage|Failed to create and/or load the SQLite database.  Please, contact your system administrator";
inline constexpr const char* SVariedTypeCaption = "_CVariedTypeCaption|varied";

// The style sheets of the two data exports, below the language's style-sheet folder.
inline constexpr const char* AnswerComparisonExcelStylesheet = "questionnaire/AnswerComparisonViewExcel.xsl";
inline constexpr const char* AttachmentsExcelStylesheet = "questionnaire/QuestionnaireWithAttachmentsExcel.xsl";

// What the report data are built from.
struct TSurveyReportSource {
  TXMLNode Survey;            // qn:questionnaire with its eq:questionnaire and the selected flags
  TXMLNode ProjectAttendees;  // qn:attendees; a checked one carries selected="true"
  TXMLNode Records;           // qn:questionnaireattendees, each record with its documents inside
  std::vector<TXMLNode> Checked;  // the checked records, in check order
};

// One report tab of the definitions (qnxsl:responsemanagement/qnxsl:responsereport).
struct TResponseReport {
  std::string Name;
  std::string StyleSheet;  // the full path
  bool IncludeAnswers = false;
};
std::vector<TResponseReport> ResponseReports(const TXMLNode& definitions);

// The survey's significant digits (0 to 8), to which the effective weights are rounded.
int SurveyWeightDigits(const TXMLNode& survey);

// The report data document; the result is its eq:questionnaire. Exporting turns the texts of
// the questions, tables and cells into one plain line each and names the collected attachments (an eq:attachments
// element, may be null) by their export file names. Without include answers the answers lose
// their texts (those of numeric questions stay) and comments, the scores their comments.
TXMLNode BuildSurveyReportData(const TSurveyReportSource& source, bool includeAnswers, bool exporting,
                               const TXMLNode& collectedAttachments = {});
// The two weight steps on the data document's eq:questionnaire. The evaluators are the project
// attendees, in list order, whose record (enabled or not) holds 905. Raises the conversion error
// for a weight or a maximum score that is not a number.
void ComputeEvaluatorWeights(const TXMLNode& questionnaire, const TXMLNode& projectAttendees, const TXMLNode& records,
                             int digits);
void ComputeSectionWeights(const TXMLNode& questionnaire, int digits);

// The attachments of the checked respondents' answers to the data document's questions, tables
// and cells, as an eq:attachments element; a second file of a name gets a numbered name.
TXMLNode CollectReportAttachments(const TXMLNode& reportData, const std::vector<TXMLNode>& checked);

struct TReportParameters {
  bool CanViewPage = false;
  int SignificantDigits = 0;
  int TotalScore = 100;
  std::string GraphImagesPath;  // empty for exports: not passed
  std::string DecimalSeparator = ".";
};
std::string TransformReport(const TXSLTemplate& stylesheet, const TXMLNode& reportData, const TReportParameters& parameters);

// qn:createarchivefile for the export with attachments: the workbook description as CDATA of
// qn:excelfile, one qn:file per collected attachment.
std::string ReportArchiveRequest(const std::string& workbook, const std::string& surveyName, int protocol,
                                 const TXMLNode& collectedAttachments);

// The workbook description written to the file (the Excel 2007 format for ".xlsx").
void WriteReportWorkbook(const std::string& description, const std::string& fileName);

// ---- Custom reports --------------------------------------------------------------------------

// A prepared copy of the survey wrapper (in a document of its own).
TXMLNode PrepareSurveyForReports(const TXMLNode& survey);
// The tables of a section of the copy: each preceded by a question of its own and one per cell.
void FlattenTables(const TXMLNode& section);
// The records' XML text prepared as rows; the option names of option answers come from survey.
TXMLNode PrepareRecordsForReports(const std::string& recordsXml, const TXMLNode& survey);
// The table data of the questionnaire context: the prepared survey with the project attendees
// and the prepared records below its eq:questionnaire, as text.
std::string SurveyTableData(const TXMLNode& survey, const TXMLNode& projectAttendees, const std::string& recordsXml);

// The questionnaire context of the custom reports.
inline constexpr int QuestionnaireReportContext = 7;
// Through the projects module's custom reports (the program's report builder):
// "View Survey Report": the database built into the temporary folder, a template picked and
// run; false when no template was chosen. Any failure raises the fail message instead.
bool RunSurveyCustomReport(IProjectReportBuilder& reports, const std::string& tableData);
// "Export Survey": the database built into a file the user names; false when cancelled.
bool ExportSurveyReportDatabase(IProjectReportBuilder& reports, const std::string& tableData);
