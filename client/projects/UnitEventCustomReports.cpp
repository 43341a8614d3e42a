/*
 * Turns one object's XML data into a report database and runs a chosen template on it. Initialize
 * comes first, because it makes the folders and sets the context that picks both table definitions
 * and template root. BuildDatabase or SaveDatabaseAs then writes, converts and loads the data, and
 * RunReport runs the template fetched by SelectTemplate against whatever database is loaded. One
 * library handler, made on first use, carries that database from step to step, while the dialogs
 * and the wait form are callbacks shared by the whole process.
 */
#include "client/projects/UnitEventCustomReports.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitModuleEntryPoints.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/shell/UnitTabularyHandler.h"
#include "platform/os/Folders.h"
#include "platform/rtl/SysUtils.h"

namespace {

std::string TranslateText(const char* literal) { return Translate(EventCustomReportsTextNamespace, literal); }

struct TContext {
  const char* NodeName;
  int TemplateRoot;
};
// Indexed directly by context type, so the order is part of the contract: 2 gives "qn:mycontracts"
// with root 7, and 4 gives "op:event" with root 8.
constexpr TContext Contexts[CustomReportContextCount] = {
    {"qn:event", 6},      {"qn:contract", 7},  {"qn:mycontracts", 7}, {"qn:allcontracts", 7},
    {"op:event", 8},      {"qn:scenario", 8},  {"qn:scenarios", 8},   {"qn:questionnaire", 9},
};

TCustomReportsUI& UI() {
  static TCustomReportsUI ui;
  return ui;
}

// The user's documents folder ($XDG_DOCUMENTS_DIR, else ~/Documents, else the home folder).
std::string DocumentsFolder() {
  const char* configured = std::getenv("XDG_DOCUMENTS_DIR");
  // Only an absolute path counts; a relative or unset value falls through to the home folder, and
  // without a usable HOME the result is empty.
  if (configured != nullptr && configured[0] == '/') return configured;
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return {};
  std::error_code ignored;
  const std::string documents = std::string(home) + "/Documents";
  return std::filesystem::is_directory(documents, ignored) ? documents : std::string(home);
}

void RemoveFile(const std::string& path) {
  if (!path.empty() && FileExists(path)) DeleteFile(path);
}

// The wait form for the length of a build, closed also when a step fails.
class TWaitScope {
public:
  TWaitScope() {
    if (UI().ShowWait)
      UI().ShowWait(TranslateText(SCustomReportsWaitCaption), TranslateText(SCustomReportsWaitCreatingDatabase));
  }
  ~TWaitScope() {
    if (UI().HideWait) UI().HideWait();
  }
  // A copy would close the wait form a second time, and too early.
  TWaitScope(const TWaitScope&) = delete;
  TWaitScope& operator=(const TWaitScope&) = delete;
};

}  // namespace

std::string CustomReportNodeName(int contextType) {
  // An unknown type such as 8 yields an empty name, which BuildDatabase turns into an error before
  // it touches a file.
  if (contextType < 0 || contextType >= CustomReportContextCount) return {};
  return Contexts[contextType].NodeName;
}

int CustomReportTemplateRoot(int contextType) {
  if (contextType < 0 || contextType >= CustomReportContextCount) return -1;
  return Contexts[contextType].TemplateRoot;
}

// Replaces all callbacks at once. Where one is left empty, the wait calls do nothing,
// SaveDatabaseAs returns false as if cancelled, and SelectTemplate raises an error.
void SetCustomReportsUI(TCustomReportsUI ui) { UI() = std::move(ui); }
bool HasCustomReportsUI() { return UI().PickTemplate && UI().ShowWait && UI().HideWait && UI().ChooseFile; }
void ShowCustomReportsWait(const std::string& caption, const std::string& text) {
  if (UI().ShowWait) UI().ShowWait(caption, text);
}
void HideCustomReportsWait() {
  if (UI().HideWait) UI().HideWait();
}

TEventCustomReports::TEventCustomReports(std::string libraryFileName)
    : FLibraryFileName(std::move(libraryFileName)) {}

TEventCustomReports::~TEventCustomReports() {
  // The database is unloaded before its folder is removed below, since a run's database file lies
  // in that folder. No exception may leave a destructor, so a failed unload is swallowed.
  if (FHandler) {
    try {
      FHandler->UnloadDatabase();
    } catch (...) {
      // The library has shown its own message.
    }
    FHandler.reset();
  }
  if (FTempFolder.empty()) return;
  // The folder is this object's alone: everything in it is a temporary file of the report,
  // while a database saved elsewhere stays.
  std::error_code ignored;
  std::filesystem::remove_all(FTempFolder, ignored);
}

TTabularyHandler& TEventCustomReports::Handler() {
  // The library name is read only here, at first use. Later calls must get the same handler,
  // because it holds the database that RunReport works on.
  if (!FHandler)
    FHandler = FLibraryFileName.empty() ? std::make_unique<TTabularyHandler>()
                                        : std::make_unique<TTabularyHandler>(FLibraryFileName);
  return *FHandler;
}

// Joined without a separator, so the folder has to end in one.
std::string TEventCustomReports::TempFile(const char* name) const { return FTempFolder + name; }
std::string TEventCustomReports::ResultFile() const { return FResultFolder + "result.xls"; }

bool TEventCustomReports::Initialize(int contextType, const std::string& data) {
  // A second call keeps the folders and replaces only the context and the table data.
  if (FTempFolder.empty()) FTempFolder = MakePrivateTempSubfolder("customreport-");
  if (FResultFolder.empty()) FResultFolder = MakePrivateTempSubfolder("customreport-result-");
  FContextType = contextType;
  SetTableData(data);
  return true;
}

void TEventCustomReports::SetTableData(const std::string& data) {
  // The data goes in unescaped and must therefore be well-formed XML content. Empty data becomes
  // "<TableData> </TableData>", with a single space inside.
  FTableData = "<TableData>" + (data.empty() ? std::string(" ") : data) + "</TableData>";
}

std::string TEventCustomReports::BuildDatabaseXML(const std::string& nodeName, const std::string& definitionsFile) {
  const TXMLNode definitions = LoadDataFile(definitionsFile);
  // Cleared first, so that an unmatched node name leaves it empty; BuildDatabase tests for exactly
  // that after the call. The first matching definition wins.
  FDatabaseXML.clear();
  // Compared rather than put into the path, so no name can change the query.
  for (const TXMLNode& child : definitions.SelectNodes("TableDefinitions")) {
    if (child.GetAttribute("nodename") != nodeName) continue;
    FDatabaseXML = "<Database>" + child.Xml() + " " + FTableData + "</Database>";
    break;
  }
  FDatabaseXMLFile = TempFile("database.xml");
  WriteFileReplacing(FDatabaseXMLFile, FDatabaseXML);
  return FDatabaseXMLFile;
}

void TEventCustomReports::BuildDatabase(bool forRunning) {
  TWaitScope wait;
  const std::string nodeName = CustomReportNodeName(FContextType);
  if (nodeName.empty()) throw EEventCustomReportsError(TranslateText(SErrorNoTableDefinitionsFound));
  // Without forRunning the path already in FDatabaseFile is used, so the caller must have set it,
  // as SaveDatabaseAs does.
  if (forRunning) FDatabaseFile = TempFile("temp_database.dat");
  const std::string xmlFile = BuildDatabaseXML(nodeName, GDataFolder + TableDefinitionsFileName);
  const std::string failed = TranslateText(SCustomReportsFailedMessage);
  // Without definitions for the kind there is nothing to convert.
  if (FDatabaseXML.empty()) throw EEventCustomReportsError(failed);
  const std::string copy = TempFile("temp_database.xml");
  std::error_code error;
  // With an error code the copy reports failure instead of throwing, so the caller gets the
  // translated message.
  std::filesystem::copy_file(xmlFile, copy, std::filesystem::copy_options::overwrite_existing, error);
  if (error) throw EEventCustomReportsError(failed);
  try {
    TTabularyHandler& handler = Handler();
    handler.CreateDatabaseFromXML(copy, FDatabaseFile, 1, '.');
    RemoveFile(copy);
    handler.LoadDatabase(FDatabaseFile);
  } catch (const ETabularyError&) {
    RemoveFile(copy);
    // The library's own error passes on unchanged, while other program errors are replaced by the
    // general failure text below.
    throw;
  } catch (const EQuarnelError&) {
    RemoveFile(copy);
    throw EEventCustomReportsError(failed);
  }
}

bool TEventCustomReports::SelectTemplate() {
  const int root = CustomReportTemplateRoot(FContextType);
  if (root < 0) throw EEventCustomReportsError(TranslateText(SErrorNoTableDefinitionsFound));
  if (!UI().PickTemplate) throw EEventCustomReportsError(TranslateText(SErrorNoDocumentLibrary));
  std::string documentXml;
  // Cancelling returns before any member changes, so the earlier template stays usable.
  if (!UI().PickTemplate(root, documentXml)) return false;
  FTemplateXML = documentXml;
  const TXMLNode document = LoadDataXml(FTemplateXML);
  // The previous download goes before the new name is set, as the new document may have a
  // different file name.
  RemoveFile(FTemplateFile);
  FTemplateFile.clear();
  const TXMLNode revision = document.SelectSingleNode(
      "qn:librarydocumentrevisions/qn:librarydocumentrevision[@iscurrent = 1]");
  // The service's file name is reduced to a plain name inside this object's folder.
  FTemplateFile = LocalPathForServiceName(FTempFolder, document.GetAttribute("filename"));
  // FTemplateFile is already set here, so the message can name it, and a later RunReport finds no
  // such file and raises the same error.
  if (!revision) throw EEventCustomReportsError(Format(TranslateText(SErrorNoTemplate), {FTemplateFile}));
  if (!GQuarnelServer) throw EEventCustomReportsError(Format(TranslateText(SErrorNoTemplate), {FTemplateFile}));
  DownloadToFile(*GQuarnelServer, revision.GetAttribute("href"), FTemplateFile);
  return true;
}

void TEventCustomReports::RunReport() {
  if (!FTemplateFile.empty() && !FileExists(FTemplateFile))
    throw EEventCustomReportsError(Format(TranslateText(SErrorNoTemplate), {FTemplateFile}));
  TTabularyHandler& handler = Handler();
  // Every kind but 0 ends in this branch, without a result workbook.
  if (FTemplateKind != CustomReportExcelTemplate) {
    handler.RunFastReportTemplateReport(FTemplateFile);
    return;
  }
  const std::string result = ResultFile();
  // A failed run must not open the workbook of an earlier one.
  RemoveFile(result);
  try {
    handler.RunExcelTemplateReport(FTemplateFile, result);
  } catch (const EAbort&) {
    // The library answered a failure (and said why): whatever file it left is no report.
    throw;
  } catch (const EQuarnelError&) {
    // The old workbook was removed above, so a file found here comes from this run and is still
    // opened despite the error.
    if (!FileExists(result)) throw;
  }
  RegisterClientWrittenFile(result);
  ShellOpen(result);
}

bool TEventCustomReports::SaveDatabaseAs() {
  TFileDialogRequest request;
  request.Save = true;
  request.DefaultExt = "dat";
  request.Filter = TranslateText(SCustomReportsDatabaseFilter);
  request.OverwritePrompt = true;
  // The program folder of an installation is not writable.
  request.InitialDir = DocumentsFolder();
  request.FileName = "temp_database.dat";
  if (!UI().ChooseFile || !UI().ChooseFile(request)) return false;
  // From here on the object points at the user's file; a later BuildDatabase(true) switches back
  // to the temporary one.
  FDatabaseFile = request.FileName;
  BuildDatabase(false);
  return true;
}
