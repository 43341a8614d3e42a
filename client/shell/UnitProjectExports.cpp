/*
 * Turns a project's XML into a bids workbook or a custom report, deletes a project on the server
 * and in the tree, and formats lists as tab-separated text. The workbook path copies the project
 * under the session XML, transforms it with a style sheet, fills in the display values and hands
 * the result to the Excel writer. Both report paths fetch the project anew and strip bids before
 * the builder gets the data. Work done elsewhere is reached through a shared set of entry points,
 * which must be set before a report is run; the workbook export manages without them.
 */
#include "client/shell/UnitProjectExports.h"

#include <set>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "GLOBAL/UnitMSXMLCache.h"
#include "client/core/UnitQVDataParser.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/shell/ExcelXMLReader.h"
#include "client/shell/UnitProcessXMLDisplay.h"
#include "client/shell/UnitQuarnelNavigation.h"
#include "client/shell/UnitQuarnelTLB.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace {

std::string ExportsText(const char* literal) { return Translate(ProjectExportsNamespace, literal); }

// Built on first use, so entry points can be registered during static initialisation of another
// unit, whatever the order.
TProjectExportEntryPoints& EntryPoints() {
  static TProjectExportEntryPoints points;
  return points;
}

std::unique_ptr<IProjectReportBuilder> CreateReportBuilder() {
  if (!EntryPoints().CreateReportBuilder) throw EQuarnelError(ExportsText(SErrorNoReportBuilder));
  return EntryPoints().CreateReportBuilder();
}

// The project's custom reports are built in context 0.
constexpr int ProjectReportContext = 0;

}  // namespace

void SetProjectExportEntryPoints(TProjectExportEntryPoints points) { EntryPoints() = std::move(points); }
// The reference is to the shared set itself, so a later SetProjectExportEntryPoints shows through
// it.
const TProjectExportEntryPoints& GetProjectExportEntryPoints() { return EntryPoints(); }

// ---- Exports ------------------------------------------------------------------------------------

TXMLNode RequestProjectNodeData(TQuarnelNavigationTree& tree, TNavigationNode& project) {
  TXMLNode reply;
  tree.LoadNodeData(&project, true, reply, false);
  return reply;
}

// The two parts are joined as they are, so GXslRootFolder has to end with its own separator.
std::string ExportStylesheetPath(const std::string& relativePath) { return GXslRootFolder + relativePath; }

TXMLNode ExportPermissionRoles() { return GQuarnelPermissions ? GQuarnelPermissions->GetRoles() : TXMLNode(); }

TXMLNode WorkbookProjectData(const TXMLNode& sessionXml, const TXMLNode& project) {
  // The session XML is parsed again from its text, so the project copy goes into a new document
  // and the caller's session stays unchanged. Without a session a bare root takes its place.
  const TXMLNode root = LoadXML(sessionXml ? sessionXml.Xml() : std::string("<root />"));
  return AppendNodeCopy(project, root);
}

TProjectFieldDocuments WorkbookProjectFields(const TXMLNode& project, const TXMLNode& subdomainInfo) {
  const std::string instanceId = project ? project.GetAttribute("schemainstanceid") : std::string();
  const std::string schemaId = subdomainInfo ? subdomainInfo.GetAttribute("projectschemaid") : std::string();
  // Both ids and the entry point are needed; if one is missing, the empty result makes
  // BidsWorkbookDescription leave out the three schema parameters.
  if (instanceId.empty() || schemaId.empty() || !EntryPoints().ProjectFields) return {};
  return EntryPoints().ProjectFields(instanceId, schemaId);
}

std::string BidsWorkbookDescription(const TXMLNode& data, const TXMLNode& roles, const TXMLNode& bidFields,
                                    const TProjectFieldDocuments& fields, TProcessXMLDisplay& display) {
  const TXSLTemplate sheet = GetStylesheet(ExportStylesheetPath(BidsExcelStylesheet));
  if (!data.OwnerDocument().IsEmpty()) SetDocumentSelectionNamespaces(data.OwnerDocument(), GQVDataObjectXMLNamespaces);
  TXSLProcessor processor = GMSXMLCache ? GMSXMLCache->CreateProcessor(sheet) : sheet.CreateProcessor();
  // The processor holds the only reference to the extension object.
  AddXformixObject(processor);
  // Optional documents are passed only when present; otherwise the style sheet falls back on its
  // own default for the parameter.
  if (roles) processor.AddParameter("GPermissionsXML", TXSLValue(roles));
  if (bidFields) processor.AddParameter("GExcelBidFields", TXSLValue(bidFields));
  if (fields.Loaded()) {
    processor.AddParameter("GProjectSchemaInstance", TXSLValue(fields.SchemaInstance));
    processor.AddParameter("GProjectSchema", TXSLValue(fields.Schema));
    processor.AddParameter("GProjectFieldDefinitions", TXSLValue(fields.FieldDefinitions));
  }
  const std::string output = GMSXMLCache ? GMSXMLCache->Transform(data, processor) : processor.Transform(data);
  // The false asks for a full fill: elements without alwaysupdate="true" get their values too.
  return display.ProcessWideText(output, false);
}

void WriteBidsWorkbook(const std::string& description, const std::string& fileName) {
  TExcelXMLReader writer;
  // The description is UTF-8 text, and the writer is told so before it loads it.
  writer.SetUTF8Input(true);
  writer.LoadFromString(description);
  writer.SaveToFile(fileName);
}

void ExportProjectDataToWorkbook(const TXMLNode& sessionXml, const TXMLNode& project, const std::string& fileName,
                                 TProcessXMLDisplay& display) {
  const TXMLNode data = WorkbookProjectData(sessionXml, project);
  TXMLNode bidFields;
  // Without this entry point bidFields stays empty and the workbook is written without the
  // GExcelBidFields parameter.
  if (EntryPoints().FinalBidFields) bidFields = EntryPoints().FinalBidFields(data.GetAttribute("internaleventid"));
  const TProjectFieldDocuments fields = WorkbookProjectFields(data, GetSubdomainInfo());
  WriteBidsWorkbook(BidsWorkbookDescription(data, ExportPermissionRoles(), bidFields, fields, display), fileName);
}

// ---- Custom reports ---------------------------------------------------------------------------

TXMLNode RequestReportData(TQuarnelServer& server, const TXMLNode& project) {
  const TXMLNode data = server.ParseReply(server.SendRequest(project.Xml()));
  // An empty reply goes back as it is; both callers then give the builder an empty string.
  if (!data) return data;
  EnsureQnSelection(data);
  if (const TXMLNode workflow = data.SelectSingleNode("qn:eventworkflow")) workflow.Detach();
  // Bids that were never published never reach a report: those of the lots' histories, those
  // marked anywhere else, and the copies of either elsewhere in the project (an attendee's
  // current bid), found by their bidid.
  std::set<std::string> unpublished;
  // The id is noted before the bid is detached, for the search below. If bid 7 has ispublished="0"
  // in a lot's history, "7" enters the set, and an attendee's copy with bidid 7 goes too, even
  // without that mark. A bid with no ispublished attribute matches neither path. Empty ids stay
  // out of the set, or one would take every bid with an empty bidid along.
  for (const char* xpath : {"qn:lotgroups/qn:lotgroup/qn:lot/qn:bidhistory/qn:bid[@ispublished = 0]",
                            "//qn:bid[@ispublished = 0]"})
    for (const TXMLNode& bid : data.SelectNodes(xpath)) {
      if (!bid.GetAttribute("bidid").empty()) unpublished.insert(bid.GetAttribute("bidid"));
      bid.Detach();
    }
  if (!unpublished.empty())
    for (const TXMLNode& bid : data.SelectNodes("//qn:bid[@bidid]"))
      if (unpublished.count(bid.GetAttribute("bidid"))) bid.Detach();
  // While the project is sealed nobody may see what was bid.
  if (data.GetAttribute("unsealeddatetime").empty())
    for (const TXMLNode& bid : data.SelectNodes("//qn:bid"))
      for (const char* name : {"bidamount", "wexelamount", "biddiscount"}) bid.RemoveAttribute(name);
  return data;
}

bool RunProjectReport(TQuarnelServer& server, const TXMLNode& project) {
  // Created outside the try block, so the message about a missing report builder reaches the user
  // instead of the general failure text.
  const std::unique_ptr<IProjectReportBuilder> builder = CreateReportBuilder();
  try {
    const TXMLNode data = RequestReportData(server, project);
    builder->Initialize(ProjectReportContext, data ? data.Xml() : std::string());
    builder->BuildDatabase(true);
    // False means that no template was chosen, which is not an error; the database has been built
    // by then, but no report is run.
    if (!builder->SelectTemplate()) return false;
    const TXMLNode document = LoadXML(builder->TemplateXML());
    // 0 a spreadsheet template, anything else the other kind.
    builder->SetTemplateKind(StrToIntDef(document.GetAttribute("librarydocumentfiletypesetid"), 1));
    builder->RunReport();
    return true;
  } catch (const EAbort&) {
    // A cancelled prompt says nothing.
    throw;
  } catch (const std::exception&) {
    // Failures of the request, the database or the template all end in this one translated
    // message. EAbort has its own handler first, so that it does not end here.
    throw EQuarnelError(ExportsText(SReportFailMessage));
  }
}

bool ExportProjectReportDatabase(TQuarnelServer& server, const TXMLNode& project) {
  // Errors pass through unchanged here, unlike in RunProjectReport.
  const std::unique_ptr<IProjectReportBuilder> builder = CreateReportBuilder();
  const TXMLNode data = RequestReportData(server, project);
  builder->Initialize(ProjectReportContext, data ? data.Xml() : std::string());
  return builder->SaveDatabaseAs();
}

// ---- Deleting a project -----------------------------------------------------------------------

std::string DeleteEventRequest(const std::string& internalEventId) {
  // The id is escaped because it stands inside a quoted attribute.
  return "<qn:deleteevent xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"" + QuarnelEscapeAttribute(internalEventId) +
         "\" />";
}

// Gives the node shown just above in a fully expanded tree: the last descendant of the previous
// sibling, or the parent of a first child. If the previous sibling A has children B and C, and C
// has a child D, the result is D.
TNavigationNode* NodeBeforeInTreeOrder(TNavigationNode* node) {
  if (!node) return nullptr;
  TNavigationNode* previous = node->PreviousSibling();
  if (!previous) return node->Parent();
  while (previous->HasChildren()) previous = previous->Child(previous->Count() - 1);
  return previous;
}

bool DeleteProject(TQuarnelServer& server, TQuarnelNavigationTree& tree, TNavigationNode& project,
                   const std::function<bool(const std::string& text, bool warning)>& confirm,
                   const std::function<void()>& showSelected) {
  // Both questions must be answered with yes before anything is sent; an empty confirm counts as a
  // refusal.
  if (!confirm || !confirm(ExportsText(SPromptDeleteEvent), false)) return false;
  if (!confirm(ExportsText(SWarningDeleteEvent), true)) return false;
  std::string reply;
  server.SendUpdate(DeleteEventRequest(project.Element().GetAttribute("internaleventid")), reply);
  // The reply is parsed before the tree is touched, so an exception from the server call or the
  // parsing leaves the project node in place.
  server.ParseReply(reply);
  // The node before the project is selected quietly: the project is going, nothing to load.
  tree.SelectNodeQuietly(NodeBeforeInTreeOrder(&project));
  // The XML element is detached while the node still leads to it; project is not used after
  // DeleteNodeSafely.
  if (project.Element()) DetachNode(project.Element());
  tree.DeleteNodeSafely(&project);
  if (showSelected) showSelected();
  return true;
}

// ---- List copies ------------------------------------------------------------------------------

std::string ListCopyText(const std::vector<std::string>& columns, const std::vector<TListCopyItem>& items) {
  std::string text;
  for (size_t c = 0; c < columns.size(); ++c) text += (c ? "\t" : "") + columns[c];
  text += "\r\n";
  for (const TListCopyItem& item : items) {
    text += item.Caption;
    // A tab follows the caption when the item has sub-items or there are further columns; an
    // item with fewer sub-items than columns gets empty cells, so the columns stay in line.
    if (!item.SubItems.empty() || columns.size() > 1) text += "\t";
    // Column 0 is the caption, so column c takes sub-item c - 1. With three columns, caption "x"
    // and the single sub-item "1", the row is x, tab, 1, tab and an empty last cell. Sub-items
    // beyond the last column are dropped.
    for (size_t c = 1; c < columns.size(); ++c) {
      if (c > 1) text += "\t";
      if (c - 1 < item.SubItems.size()) text += item.SubItems[c - 1];
    }
    text += "\r\n";
  }
  return text;
}
