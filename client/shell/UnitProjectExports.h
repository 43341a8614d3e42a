#pragma once
// The main window's commands that take a project's data out of the client, free of widgets:
// the project XML through an export style sheet, the project and its bids as a workbook built
// from a workbook description, the project's custom reports (through the projects module's
// report builder, which the program puts in place at start), the text a list copy puts on the
// clipboard, and deleting a project.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/xml/XmlDom.h"

class TNavigationNode;
class TProcessXMLDisplay;
class TQuarnelNavigationTree;
class TQuarnelServer;

inline constexpr const char* ProjectExportsNamespace = "TFormTarvixBrowser";
inline constexpr const char* SExcelExportFilter =
    "_CExcelExportFilter|Excel 2007 files (*.xlsx)|*.xlsx|Excel 2000 files (*.xls)|*.xls";
inline constexpr const char* SWaitCaptionExport = "_CWaitCaptionExport|Please Wait";
inline constexpr const char* SWaitExportingData = "_CWaitExportingData|Exporting data to Excel. . .";
inline constexpr const char* SReportFailMessage =
    "_FailMessage|Failed to create and/or load the SQLite database.  Please, contact your system administrator";
inline constexpr const char* SPromptDeleteEvent = "_CPromptDeleteEvent|Are you sure you want to delete this project?";
inline constexpr const char* SWarningDeleteEvent =
    "_CWarningDeleteEvent|WARNING: If you delete this project, you delete all lots, items, attendees, documents, "
    "and attachments associated with it.  YOU CANNOT UNDO THIS ACTION! Are you certain that you want to delete "
    "this project?";
inline constexpr const char* SErrorNoReportBuilder =
    "_CErrorNoReportBuilder|Custom reports are not part of this installation.";

// Style sheets below the language's style-sheet folder.
inline constexpr const char* EventXMLStylesheet = "export/EventXML.xsl";
inline constexpr const char* EventCSVStylesheet = "export/EventCSV.xsl";
inline constexpr const char* BidsExcelStylesheet = "export/BidsExcel.xsl";
// The workbook's default extension; the wait form's animation.
inline constexpr const char* ExcelExportDefaultExt = "xlsx";
inline constexpr int ExcelExportWaitAnimation = 5;

// ---- What the projects module puts in place ------------------------------------------------------

// The projects module's custom-report builder as these commands drive it.
class IProjectReportBuilder {
public:
  virtual ~IProjectReportBuilder() = default;
  virtual bool Initialize(int contextType, const std::string& data) = 0;
  virtual void BuildDatabase(bool forRunning) = 0;
  virtual bool SelectTemplate() = 0;
  // The chosen template document's XML (after SelectTemplate).
  virtual std::string TemplateXML() const = 0;
  virtual void SetTemplateKind(int kind) = 0;
  virtual void RunReport() = 0;
  virtual bool SaveDatabaseAs() = 0;
};

// The project-field objects of a workbook: the project's quick schema instance, the
// subdomain's project schema and the project field definitions, as the elements the objects
// wrap. Null nodes when they were not loaded.
struct TProjectFieldDocuments {
  TXMLNode SchemaInstance;
  TXMLNode Schema;
  TXMLNode FieldDefinitions;
  bool Loaded() const { return SchemaInstance && Schema && FieldDefinitions; }
};

struct TProjectExportEntryPoints {
  std::function<std::unique_ptr<IProjectReportBuilder>()> CreateReportBuilder;
  // The document of field values of the project's final spreadsheet bids; a null node when the
  // project has none.
  std::function<TXMLNode(const std::string& internalEventId)> FinalBidFields;
  // The three project-field objects requested for the instance and the schema.
  std::function<TProjectFieldDocuments(const std::string& schemaInstanceId, const std::string& projectSchemaId)>
      ProjectFields;
};
void SetProjectExportEntryPoints(TProjectExportEntryPoints points);
const TProjectExportEntryPoints& GetProjectExportEntryPoints();

// ---- Exports ------------------------------------------------------------------------------------

// The project node's data requested anew (forced), not put into the tree; nothing when the
// password prompt was cancelled.
TXMLNode RequestProjectNodeData(TQuarnelNavigationTree& tree, TNavigationNode& project);
// The language's style-sheet folder followed by the relative path.
std::string ExportStylesheetPath(const std::string& relativePath);
// The permission roles of the current subdomain; nothing when not signed in.
TXMLNode ExportPermissionRoles();

// The data a workbook is built from: the session's SessionXml as a new document with a copy of
// the project appended to its root; the appended project.
TXMLNode WorkbookProjectData(const TXMLNode& sessionXml, const TXMLNode& project);
// The project-field objects for the data's schemainstanceid and the subdomain's projectschemaid;
// none when either is empty or the module is missing.
TProjectFieldDocuments WorkbookProjectFields(const TXMLNode& project, const TXMLNode& subdomainInfo);
// The workbook description: the data through BidsExcel.xsl with the roles, the bid fields (when
// given) and the project-field documents (when loaded) as parameters, post-processed for display.
std::string BidsWorkbookDescription(const TXMLNode& data, const TXMLNode& roles, const TXMLNode& bidFields,
                                    const TProjectFieldDocuments& fields, TProcessXMLDisplay& display);
// The description written as a workbook (".xlsx" the 2007 format, any other the older one).
void WriteBidsWorkbook(const std::string& description, const std::string& fileName);
// Everything after the project's data came back: the session's data, bid fields, project fields,
// the description and the workbook written to fileName.
void ExportProjectDataToWorkbook(const TXMLNode& sessionXml, const TXMLNode& project, const std::string& fileName,
                                 TProcessXMLDisplay& display);

// ---- Custom reports ---------------------------------------------------------------------------

// The service's answer for the project element's XML, without its workflow, its unpublished
// bids and, while the project is sealed (no unsealeddatetime), the bids' amounts and discounts.
TXMLNode RequestReportData(TQuarnelServer& server, const TXMLNode& project);
// The report data of a project: builds the database, lets the user choose a template and runs
// it. False when no template was chosen. Every failure raises SReportFailMessage.
bool RunProjectReport(TQuarnelServer& server, const TXMLNode& project);
// The report database of the project written where the user chooses; false when cancelled.
bool ExportProjectReportDatabase(TQuarnelServer& server, const TXMLNode& project);

// ---- Deleting a project -----------------------------------------------------------------------

std::string DeleteEventRequest(const std::string& internalEventId);
// The node before the given one in tree order: the previous sibling's last descendant, else the
// parent.
TNavigationNode* NodeBeforeInTreeOrder(TNavigationNode* node);
// Asks both questions (confirm answers each; anything but true stops before any request), sends
// the deletion and takes the project out of the tree: the node before it selected, its XML
// detached from its parent's, the node deleted and shown (showSelected). True when deleted.
bool DeleteProject(TQuarnelServer& server, TQuarnelNavigationTree& tree, TNavigationNode& project,
                   const std::function<bool(const std::string& text, bool warning)>& confirm,
                   const std::function<void()>& showSelected);

// ---- List copies ------------------------------------------------------------------------------

struct TListCopyItem {
  std::string Caption;
  std::vector<std::string> SubItems;
};
// The column captions joined by tabs, CR LF, then a line per item: its caption, then a cell per
// further column (the sub-item, or empty where the item has fewer), each line ending CR LF.
std::string ListCopyText(const std::vector<std::string>& columns, const std::vector<TListCopyItem>& items);
