#pragma once
// Custom reports over the data of one object (a project, a contract list, a questionnaire ...):
// the object's table data and the installed table definitions of its kind become a report-data
// XML document, the report library turns that into a SQLite database and loads it, and a report
// template picked from the document library runs on it. An Excel template's workbook is opened
// with the desktop's default program.
//
// Every file of one object lives in a private folder of its own inside the run's temporary
// folder, so two reports at the same time never share "database.xml" or "result.xls"; the
// folder goes when the object is freed. A database saved under a name of the user's stays.

#include <functional>
#include <memory>
#include <string>

#include "platform/rtl/Exceptions.h"
#include "platform/ui/UnitQuarnelPrompt.h"

class TTabularyHandler;

QUARNEL_DECLARE_ERROR(EEventCustomReportsError, EQuarnelError)

inline constexpr const char* EventCustomReportsTextNamespace = "TEventCustomReports";
inline constexpr const char* SCustomReportsWaitCaption = "_CWaitCaption|Please Wait";
inline constexpr const char* SCustomReportsWaitCreatingDatabase = "_CWaitCreatingDatabase|Creating database...";
inline constexpr const char* SErrorNoTableDefinitionsFound =
    "_CErrorNoTableDefinitionsFound|No table definitions found, please contact your system administrator.";
inline constexpr const char* SCustomReportsFailedMessage =
    "_CFailedMessage|Failed to create and/or load the database.  Please, contract your system administrator";
inline constexpr const char* SErrorNoTemplate = "_CErrorNoTemplate|The file \"%s\" does not exist.  Please try again.";
inline constexpr const char* SCustomReportsDatabaseFilter =
    "_Filter|SQLite Database Files (*.dat)|*.dat|All Files (*.*)|*.*";

// The installation's table definitions, in the data folder.
inline constexpr const char* TableDefinitionsFileName = "tabledefinitions.ini";

// The contexts: 0 a project, 1 to 3 contracts, 4 to 6 bid-optimisation models and scenarios,
// 7 a questionnaire.
inline constexpr int CustomReportContextCount = 8;
// The table definitions' node name of a context; empty for an unknown one.
std::string CustomReportNodeName(int contextType);
// The document library's report-template root of a context; -1 for an unknown one.
int CustomReportTemplateRoot(int contextType);

// Template kinds, as the document library's librarydocumentfiletypesetid gives them.
inline constexpr int CustomReportExcelTemplate = 0;

// What the reports ask of the user's desktop; the program installs its windows at start.
struct TCustomReportsUI {
  // The document library opened on the root as a picker; true with the chosen document's XML.
  std::function<bool(int templateRoot, std::string& documentXml)> PickTemplate;
  // The wait form with its caption and text, and closed completely.
  std::function<void(const std::string& caption, const std::string& text)> ShowWait;
  std::function<void()> HideWait;
  // A save dialog as the request asks; true with the chosen file in request.FileName.
  std::function<bool(TFileDialogRequest& request)> ChooseFile;
};
void SetCustomReportsUI(TCustomReportsUI ui);
// True when every member is set.
bool HasCustomReportsUI();
// The desktop's wait form for work of a report's own (nothing without the desktop's windows);
// HideCustomReportsWait closes it completely.
void ShowCustomReportsWait(const std::string& caption, const std::string& text);
void HideCustomReportsWait();

class TEventCustomReports {
public:
  // The report library at its place in the program folder; libraryFileName names another
  // absolute path (a test's build of it).
  explicit TEventCustomReports(std::string libraryFileName = {});
  virtual ~TEventCustomReports();
  TEventCustomReports(const TEventCustomReports&) = delete;
  TEventCustomReports& operator=(const TEventCustomReports&) = delete;

  // The temporary folder of this object, the context type and the table data. True.
  bool Initialize(int contextType, const std::string& data);
  // Builds the database from the report-data XML and loads it: into "temp_database.dat" of
  // the temporary folder for a run, else into the file SaveDatabaseAs chose.
  void BuildDatabase(bool forRunning);
  // The document library as a picker; true when a template was chosen and downloaded.
  bool SelectTemplate();
  const std::string& GetTemplateXML() const { return FTemplateXML; }
  // The chosen template's kind from its librarydocumentfiletypesetid (callers read it after
  // SelectTemplate); 0 Excel, anything else FastReport.
  void SetTemplateKind(int kind) { FTemplateKind = kind; }
  int TemplateKind() const { return FTemplateKind; }
  // Runs the chosen template on the loaded database.
  void RunReport();
  // Asks for a file and builds the database into it; false when the user cancelled.
  bool SaveDatabaseAs();

  int ContextType() const { return FContextType; }
  virtual void SetTableData(const std::string& data);
  // Writes the report-data XML for the node name into "database.xml" and returns its path.
  virtual std::string BuildDatabaseXML(const std::string& nodeName, const std::string& definitionsFile);

  const std::string& TempFolder() const { return FTempFolder; }
  const std::string& TableData() const { return FTableData; }
  const std::string& DatabaseXML() const { return FDatabaseXML; }
  const std::string& DatabaseFile() const { return FDatabaseFile; }
  const std::string& TemplateFile() const { return FTemplateFile; }
  // The Excel run's workbook. It lies outside TempFolder: the desktop program opens it after
  // this object is gone; the run's temporary folder takes it away at the end of the run.
  std::string ResultFile() const;

private:
  TTabularyHandler& Handler();
  std::string TempFile(const char* name) const;

  std::string FLibraryFileName;
  std::unique_ptr<TTabularyHandler> FHandler;
  int FContextType = 0;
  std::string FTempFolder;
  std::string FResultFolder;
  std::string FTableData;
  std::string FDatabaseXML;
  std::string FDatabaseXMLFile;
  std::string FDatabaseFile;
  std::string FTemplateXML;
  std::string FTemplateFile;
  int FTemplateKind = CustomReportExcelTemplate;
};
