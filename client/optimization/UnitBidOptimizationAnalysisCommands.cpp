// The analysis window's commands on the model as a whole: the data refresh from the project, the
// solution's workbook export, the pivot grid's data and the custom reports.

#include <chrono>
#include <functional>
#include <memory>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/optimization/UnitBidOptimizationAnalysis.h"
#include "client/optimization/UnitBidOptimizationAnalysisCustomReports.h"
#include "client/optimization/UnitOptimizationModel.h"
#include "client/shell/ExcelXMLReader.h"
#include "platform/os/Folders.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

std::string Text(const char* literal) { return Translate(BidOptimizationAnalysisNamespace, literal); }

constexpr const char* SErrorAttendeesHaveScenarios =
    "_CErrorAttendeesHaveScenarios|The data cannot be updated, because other users have built scenarios for this project.  "
    "All users must delete all of their scenarios before the data can be updated.";
constexpr const char* SWarningUpdateData =
    "_CWarningUpdateData|WARNING: Re-importing the project data into decision optimization will delete ALL scenarios!  "
    "Are you sure you want to continue?";
constexpr const char* SErrorFileInUse =
    "_CErrorFileInUse|The specified file cannot be saved, because it is open in another application.  Please close the file "
    "in the other application and try again, or select a different file name.";
// Unlike the messages around it, this string carries no "_C...|" key of its own; ChooseExportFile
// puts the key in front before translating it.
constexpr const char* SFilterExportToExcel =
    "Excel 2007 Files (*.xlsx)|*.xlsx|Excel 2000 Files (*.xls)|*.xls|All Files (*.*)|*.*";
constexpr const char* STitlePivotGrid = "_CTitlePivotGrid|Project #%s: %s -- %s";
constexpr const char* SInvalidCustomReport =
    "_InvalidCustomReport|Invalid custom report selected.  Please, contact your system administrator";

// A copy in a document of its own without the tree's bookkeeping, ready for XPath.
TXMLNode CleanCopy(const TXMLNode& element) {
  // Going through text gives a separate document, so the removals below never touch the live
  // element that the tree still uses.
  const TXMLNode copy = LoadXML(element.Xml());
  const std::function<void(const TXMLNode&)> clean = [&](const TXMLNode& node) {
    std::vector<std::string> names;
    // The names are collected first and removed afterwards, because removing an attribute while
    // walking the collection would disturb the walk. Only a leading "treenode" counts:
    // "treenodeid" goes, "mytreenode" stays.
    for (const TXMLNode& attribute : node.Attributes())
      if (attribute.NodeName().rfind("treenode", 0) == 0) names.push_back(attribute.NodeName());
    for (const std::string& name : names) node.RemoveAttribute(name);
    for (TXMLNode child = node.FirstChild(); child; child = child.NextSibling())
      if (child.NodeType() == NODE_ELEMENT) clean(child);
  };
  clean(copy);
  // XPath resolves prefixes against the document it runs on, so this new document needs both
  // registered before a caller selects "qn:" or "op:" nodes.
  EnsureSelectionNamespace(copy, "op", "xmlns:op='quarnel-optimization-1.0'");
  EnsureSelectionNamespace(copy, "qn", "xmlns:qn='quarnel-node-2.2'");
  return copy;
}

}  // namespace

// Gives an empty string when the project holds no options element yet.
std::string TBidOptimizationAnalysis::SolverOptionsXml() const {
  const TXMLNode options = SelectNode(EventXml, op::SolverOptions);
  return options ? options.Xml() : std::string();
}

// Stores the options through the service and then keeps the server's answer, not the text sent, in
// EventXml. An unusable answer throws before EventXml is changed.
void TBidOptimizationAnalysis::SaveSolverOptions(const std::string& optionsXml) {
  TXMLNode answer = FServices.Update(optionsXml);
  // The stored element may come inside the update's answer.
  if (answer && answer.NodeName() == "qn:update") {
    // Skips whitespace and other non-element nodes. A wrapper without any element leaves the
    // answer null, which the check below turns into the error.
    TXMLNode child = answer.FirstChild();
    while (child && child.NodeType() != NODE_ELEMENT) child = child.NextSibling();
    answer = child;
  }
  if (!answer || answer.NodeType() != NODE_ELEMENT)
    throw EQuarnelError(TranslateGlobal("_CErrorInvalidXML|The server returned an invalid data response.  Please try again."));
  // An existing element is replaced, so repeated saves do not pile up several option sets.
  if (const TXMLNode old = SelectNode(EventXml, op::SolverOptions))
    ReplaceNode(old, answer);
  else
    AppendNodeCopy(answer, EventXml, true);
}

bool TBidOptimizationAnalysis::ResetDataAndScenarios() {
  // Only users without the edit-others permission are stopped here. For attendee "7", a scenario
  // marked "9" blocks the refresh, while one marked "7" or one without an attendee id does not.
  if (!FServices.SubdomainPermission(PermEditOthers.Subdomain) &&
      SelectNode(ScenarioListXml, "qn:scenarios/qn:scenario[(@eventattendeeid) and (@eventattendeeid != " +
                                      XPathStringLiteral(MyAttendeeId) + ")]"))
    throw EQuarnelError(Text(SErrorAttendeesHaveScenarios));
  // Any answer but OK, closing the box included, leaves before anything is reloaded.
  if (QuarnelPrompt().MessageDlg(Text(SWarningUpdateData), TMsgDlgType::mtWarning,
                                 TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
    return false;
  // The tree is rebuilt last, once both the project and its scenarios have been loaded again.
  LoadEvent(true, false);
  LoadScenarios();
  BuildTree();
  return true;
}

// Title is set only when a scenario is found; otherwise the result is empty and title keeps its
// old value.
std::string TBidOptimizationAnalysis::PivotGridText(std::string& title) {
  TOptimizationNode* node = FindScenarioNode();
  if (!node) return {};
  // A scenario marked received="false" has not been fetched in full, so its content is requested
  // before the transform reads it. A missing attribute counts as received.
  if (node->Element.GetAttribute("received") == "false") FetchNode(node, true);
  PrepareFreightSelection(node);
  const std::string text = TransformNode(node->Element, node->Element, "pivotgrid.xsl");
  // With the untranslated text, project 12 named "Lanes" and scenario "Base" give "Project #12:
  // Lanes -- Base".
  title = Format(Text(STitlePivotGrid), {GetAttribute(EventXml, "eventid"), GetAttribute(EventXml, "name"),
                                        node->Element.GetAttribute("name")});
  return text;
}

// The stylesheet turns the scenario into an XML description of a workbook, which the reader class
// loads and saves as a file. Nothing is fetched here, so the caller must pass a scenario that is
// already received and has its freight selection prepared.
void TBidOptimizationAnalysis::WriteSolutionWorkbook(const TXMLNode& scenarioElement, const std::string& fileName) {
  const std::string description = TransformNode(scenarioElement, scenarioElement, "ExcelExport.xsl");
  TExcelXMLReader writer;
  writer.SetUTF8Input(true);
  writer.LoadFromString(description);
  writer.SaveToFile(fileName);
}

// False means that there is no scenario or the dialog was cancelled. A locked file throws instead,
// and by then fileName already holds the chosen name.
bool TBidOptimizationAnalysis::ChooseExportFile(std::string& fileName) {
  if (!FindScenarioNode()) return false;
  TFileDialogRequest request;
  request.Save = true;
  request.DefaultExt = "xlsx";
  request.Filter = Text((std::string("_CFilterExportToExcel|") + SFilterExportToExcel).c_str());
  request.OverwritePrompt = true;
  if (!QuarnelPrompt().PromptForFileName(request)) return false;
  fileName = request.FileName;
  // A name that does not exist yet cannot be in use, so the lock test is made only for existing
  // files.
  if (FileExists(fileName) && IsFileLocked(fileName)) throw EQuarnelError(Text(SErrorFileInUse));
  return true;
}

void TBidOptimizationAnalysis::ExportDataToFile(const std::string& fileName) {
  TOptimizationNode* node = FindScenarioNode();
  if (!node) return;
  if (node->Element.GetAttribute("received") == "false") FetchNode(node, true);
  PrepareFreightSelection(node);
  // The workbook's format follows the name: ".xlsx" Excel 2007, anything else Excel 2000.
  WriteSolutionWorkbook(node->Element, fileName);
  // Opened only after the save has finished, so the viewer finds a complete file.
  ShellOpen(fileName);
}

// Collects the XML for report 0 (the project), 1 (the current scenario) or 2 (the compared group)
// and sets the matching context. An empty result for 1 or 2 means there is nothing to report on.
std::string TBidOptimizationAnalysis::CustomReportData(int report, int& context) {
  if (report == 0) {
    context = CustomReportContextOptimizationProject;
    return EventXml ? EventXml.Xml() : std::string();
  }
  if (report == 1) {
    context = CustomReportContextSingleScenario;
    TOptimizationNode* node = FindScenarioNode();
    if (!node) return {};
    if (node->Element.GetAttribute("received") == "false") FetchNode(node, true);
    return CleanCopy(node->Element).Xml();
  }
  if (report == 2) {
    context = CustomReportContextComparedScenarios;
    TOptimizationNode* group = FindGroupNode();
    if (!group || !group->Element) return {};
    const TXMLNode copy = CleanCopy(group->Element);
    // Scenarios the Compare menu lists but does not check go; those it does not list stay.
    for (const TScenarioMenuItem& item : CompareMenu()) {
      // With A checked, B unchecked and C not in the menu, the report covers A and C. Only the
      // copy loses B; the group itself keeps it.
      if (item.Separator || item.Checked) continue;
      RemoveNodes(copy, "qn:scenario[@boscenarioid = " + XPathStringLiteral(item.ScenarioId) + "]");
    }
    // Runs after the removal, so no request is spent on scenarios that were dropped. The answers
    // go into the copy, and the live elements are not marked as received here.
    for (const TXMLNode& listed : copy.SelectNodes("qn:scenario[@received = \"false\"]")) {
      const TXMLNode answer = SendScenario(LoadXML(listed.Xml()).Xml(), false);
      answer.SetAttribute("received", "true");
      ReplaceNode(listed, answer);
    }
    return copy.Xml();
  }
  throw EQuarnelError(Text(SInvalidCustomReport));
}

void TBidOptimizationAnalysis::CustomReport(int report, bool run) {
  if (!FSelected) return;
  // Rejects a bad number before any data is collected; CustomReportData has its own check for
  // direct callers.
  if (report < 0 || report > 2) throw EQuarnelError(Text(SInvalidCustomReport));
  const auto started = std::chrono::steady_clock::now();
  int context = 0;
  const std::string data = CustomReportData(report, context);
  // An empty project is still passed on for report 0, while the scenario reports end quietly here.
  if (report != 0 && data.empty()) return;
  std::unique_ptr<TEventCustomReports> reports;
  if (report == 0) {
    reports = std::make_unique<TEventCustomReports>(ReportLibraryFileName);
  } else {
    // Held by its own type first, because SetModel is called on it before it is handed over as the
    // base type. The scenario data does not include the project, so the project goes in
    // separately.
    auto optimization = std::make_unique<TBidOptimizationAnalysisCustomReports>(ReportLibraryFileName);
    optimization->SetModel(EventXml ? EventXml.Xml() : std::string());
    reports = std::move(optimization);
  }
  reports->Initialize(context, data);
  if (GDebugXml && OnStatusText) {
    // Covers collecting the data and initializing the report, but not the dialogs or the run that
    // follow.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    OnStatusText(FormatFloat("0.###", seconds) + " sec");
  }
  // Without run, only the report database is saved; no template is asked for.
  if (!run) {
    reports->SaveDatabaseAs();
    return;
  }
  reports->BuildDatabase(true);
  // The database is already built when the user picks a template, so cancelling here skips only
  // the report itself.
  if (!reports->SelectTemplate()) return;
  const TXMLNode templateXml = LoadXML(reports->GetTemplateXML());
  // A missing or non-numeric attribute gives kind 0.
  reports->SetTemplateKind(StrToIntDef(GetAttribute(templateXml, "librarydocumentfiletypesetid"), 0));
  reports->RunReport();
}
