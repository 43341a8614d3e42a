/*
 * Runs audit log searches on a server session and turns the answer into list rows, follow-up
 * searches, a details page, a printed list or a workbook. FSearch holds both the criteria and the
 * answer: the setters fill it, Search checks and sends it, and the rows are then built from its
 * entries. FExecutedSearch is a copy taken after a request has returned; it marks that there are
 * results and keeps titles and captions on what was asked while the criteria are being edited.
 * Rows and the current entry point into FSearch's entries, so they belong to one answer and must
 * be renewed after the next search.
 */
#include "client/admin/UnitMediatorQVAuditLog.h"

#include <algorithm>

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/shell/ExcelXMLReader.h"
#include "client/shell/UnitProcessXMLDisplay.h"
#include "platform/os/Folders.h"
#include "platform/rtl/Exceptions.h"

namespace {

// The sealed state as the projects module's class names it; made through the registry so that
// the registered class reads it, and by this stand-in while none is registered.
class TAuditLogSealedBidState : public TQVDataObject {
  QV_DATA_OBJECT(TAuditLogSealedBidState, TQVDataObject)
public:
  // There is no ID property to offer; the project's id travels as the internaleventid attribute of
  // the XML.
  TQVIDProperty* GetIDProperty() override { return nullptr; }
};

// The element name must be the one CreateSealedBidState writes, since the object is made from that
// XML.
const TQVDataObjectClass TAuditLogSealedBidState::ClassInfo =
    TQVDataObjectClass::Of<TAuditLogSealedBidState>("TQVProjectSealedBidState")
        .WithElementName("qn:projectsealedbidstate");

// Either class will do for the caller, because IsProjectSealed reads the answer through the
// parser's attribute and not through a typed property.
std::unique_ptr<TQVDataObject> CreateSealedBidState(int projectId) {
  const std::string xml = "<qn:projectsealedbidstate xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"" +
                          IntToStr(projectId) + "\"/>";
  if (QVDataObjectRegistry().IndexOf("qn:projectsealedbidstate") >= 0) return CreateRegisteredDataObject(xml);
  return TQVDataObjectFactory::CreateObjectFromXML(TAuditLogSealedBidState::ClassInfo, xml, true);
}

// Bid changes whose amounts a sealed project keeps to itself.
constexpr int FirstBidAction = 300;
// Both ends count as bid changes, so actions 300, 301, 302 and 303 are covered.
constexpr int LastBidAction = 303;
// The al prefix is bound only once GetDetailsHTML has set the selection namespaces on the details
// document.
constexpr const char* SealedChangesXPath =
    "//al:change[(@property = \"bidamount\") or (@property = \"wexelamount\") or (@property = \"message\")]";

// Actions 610 to 612 are left out of the list to choose from, but ActionName still names them when
// they turn up in results.
bool IsHiddenAction(int id) { return id >= 610 && id <= 612; }

// Indents by three spaces a level, so level 2 gives six. Line breaks and tabs are dropped without
// a space in their place: "a", a line break and "b" become "ab". A negative level counts as 0;
// cast to size_t it would ask for an enormous string.
std::string CleanLine(const std::string& text, int level) {
  std::string out;
  for (char c : text)
    if (c != '\r' && c != '\n' && c != '\t') out += c;
  return std::string(static_cast<size_t>(std::max(level, 0)) * 3, ' ') + Trim(out);
}

}  // namespace

// Code 0 is the caption and code n is sub-item n - 1, so code 7 reads SubItems[6]. A code past the
// end gives an empty text, which is static because a reference to it is returned.
const std::string& TAuditLogResultRow::SortText(int code) const {
  static const std::string empty;
  if (code <= 0) return Caption;
  const size_t index = static_cast<size_t>(code - 1);
  return index < SubItems.size() ? SubItems[index] : empty;
}

// The mediator works on its own search, made from the caller's XML, and on its own server object
// for the same session id, so changing the criteria here leaves the caller's search as it was.
TMediatorQVAuditLog::TMediatorQVAuditLog(TQVAuditLogSearch& search, const TQuarnelServer& session)
    : FServer(std::make_unique<TQuarnelServer>(session.SessionId())) {
  FSearch = TQVDataObjectFactory::CreateObjectFromXML<TQVAuditLogSearch>(search.GetXML(), true);
  FServer->CopyFrom(session);
  FServer->SetUI(&session.UI());
}

TMediatorQVAuditLog::~TMediatorQVAuditLog() = default;

TXMLNode TMediatorQVAuditLog::GetDefinitions() {
  // Loaded on first use and kept for the mediator's life. The qn prefix has to be selectable
  // before the paths in GetActions and ActionName are run.
  if (!FDefinitions) {
    FDefinitions = LoadDataFile(GDataFolder + AuditLogDefinitionsFile);
    EnsureQnSelection(FDefinitions);
  }
  return FDefinitions;
}

// A project's log also covers what belongs to the project, so altProject collects the actions of
// six types; any other type gives only its own.
std::vector<TAuditLogAction> TMediatorQVAuditLog::GetActions(int logType) {
  std::string xpath;
  if (logType == altProject)
    xpath = Format("qn:auditlogtype[(@id = %d) or (@id = %d) or (@id = %d) or (@id = %d) or (@id = %d) or (@id = %d)]"
                   "/qn:auditlogaction",
                   {altProject, altSurvey, altBid, altDocument, altAttachment, altAwardDetails});
  else
    xpath = Format("qn:auditlogtype[@id = %d]/qn:auditlogaction", {logType});
  std::vector<TAuditLogAction> actions;
  for (const TXMLNode& node : GetDefinitions().SelectNodes(xpath)) {
    // A missing or unreadable id becomes 0, which is not hidden, so such an action is still
    // listed.
    const int id = StrToIntDef(node.GetAttribute("id"), 0);
    if (IsHiddenAction(id)) continue;
    actions.push_back({id, node.GetAttribute("name"), node});
  }
  return actions;
}

// Looks through the actions of all log types and gives an empty name for an id the definitions do
// not have.
std::string TMediatorQVAuditLog::ActionName(int actionTypeId) {
  const TXMLNode name =
      GetDefinitions().SelectSingleNode(Format("qn:auditlogtype/qn:auditlogaction[@id = %d]/@name", {actionTypeId}));
  return name ? name.NodeValue() : std::string();
}

void TMediatorQVAuditLog::SetLogType(int logType) { FSearch->GetObjectTypeID().SetEnumValue(logType); }

void TMediatorQVAuditLog::SetActionType(int actionTypeId) {
  // A negative id stands for no particular action and clears the criterion, so Search no longer
  // counts it as given. Zero is set like any other id.
  if (actionTypeId < 0)
    FSearch->GetActionTypeID().Clear();
  else
    FSearch->GetActionTypeID().SetAsInteger(actionTypeId);
}

// Joins the day of one value with the time of day of the other: 45000.25 and 12.5 give 45000 +
// 0.5, noon of day 45000. When the bound is off it is cleared, so that it does not count as a
// criterion in Search.
void TMediatorQVAuditLog::SetRange(const char* attribute, bool on, TDateTime datePart, TDateTime timePart) {
  TQVDateTimeProperty& bound = FSearch->GetPropertyNoDefault<TQVDateTimeProperty>(attribute);
  if (!on)
    bound.Clear();
  else
    bound.SetAsDateTime(DateOf(datePart) + TimeOf(timePart));
}

void TMediatorQVAuditLog::SetRangeStart(bool on, TDateTime datePart, TDateTime timePart) {
  SetRange("actiondatetimerangestart", on, datePart, timePart);
}

void TMediatorQVAuditLog::SetRangeEnd(bool on, TDateTime datePart, TDateTime timePart) {
  SetRange("actiondatetimerangeend", on, datePart, timePart);
}

// Needs an object type, an action type or one end of the time range; an object id alone is not
// enough. Both checks throw before anything is sent or changed.
void TMediatorQVAuditLog::Search() {
  TQVAuditLogSearch& search = *FSearch;
  if (!search.GetObjectTypeID().HasValue() && !search.GetActionTypeID().HasValue() &&
      !search.GetRangeStart().HasValue() && !search.GetRangeEnd().HasValue())
    throw EQuarnelError(SErrorNoSearchFields);
  // Searching contracts in general takes a permission of its own, while a search for one given
  // contract passes without it.
  if (search.GetObjectTypeID().HasValue() && search.GetObjectTypeID().GetAsInteger() == altContract &&
      !search.GetObjectID().HasValue() && !HasSubdomainPermission(PermissionContractAuditLog))
    throw EQuarnelError(SErrorNoContractLogPermission);
  // Cleared before the request, because the answer replaces the entries this pointer refers to.
  FCurrentEntry = nullptr;
  RequestDataObject(*FServer, search);
  // Reached only when the request has not thrown, so a failed one does not pass for an executed
  // search.
  FExecutedSearch = TQVDataObjectFactory::CreateObjectFromXML<TQVAuditLogSearch>(search.GetXML(), true);
}

int TMediatorQVAuditLog::ResultCount() { return FExecutedSearch ? FSearch->GetEntries().Count() : 0; }

std::string TMediatorQVAuditLog::ResultsText() { return Format(Translate(SResults), {ResultCount()}); }

namespace {

// The entry's time in local time and the user's short date and long time formats.
std::string ActionDateTimeText(TQVAuditLogEntry& entry) {
  TQVDateTimeProperty& when = entry.GetActionDateTime();
  return when.HasValue() ? FormatDateTime("c", when.GetAsDateTime()) : std::string();
}

}  // namespace

// Gives no rows until a search has been executed. Each row keeps a pointer to its entry in FSearch
// and does not own it.
std::vector<TAuditLogResultRow> TMediatorQVAuditLog::BuildResultRows() {
  std::vector<TAuditLogResultRow> rows;
  if (!FExecutedSearch) return rows;
  TQVAuditLogEntryList& entries = FSearch->GetEntries();
  for (int i = 0; i < entries.Count(); ++i) {
    TQVAuditLogEntry& entry = entries.GetItem(i);
    TAuditLogResultRow row;
    row.Entry = &entry;
    row.Caption = entry.GetObjectExternalID().GetAsString();
    row.ImageIndex = entry.GetObjectTypeID().GetAsInteger();
    const std::string user = entry.GetUserName().GetAsString();
    const std::string performer = entry.GetPerformedByUserName().GetAsString();
    TQVDateTimeProperty& when = entry.GetActionDateTime();
    // The order is fixed by SortText, which finds a column by its position. The performer is shown
    // only when it is someone other than the user. The time comes twice: formatted for display,
    // and as the property's own text.
    row.SubItems = {entry.GetProjectExternalID(),
                    AuditLogObjectTypeName(entry.GetObjectTypeID().GetAsInteger()),
                    ActionName(entry.GetActionTypeID().GetAsInteger()),
                    user,
                    performer != user ? performer : std::string(),
                    ActionDateTimeText(entry),
                    when.GetText()};
    rows.push_back(std::move(row));
  }
  return rows;
}

void TMediatorQVAuditLog::ColumnClick(int column) {
  // The formatted time does not sort by date as text, since "10.1.2024" comes before "2.1.2024",
  // so a click on the date column sorts by a separate code.
  const int code = column == AuditLogDateColumn ? AuditLogDateSortCode : column;
  // A second click on the same column turns the direction round; another column starts ascending.
  if (code == FSortCode) {
    FSortDescending = !FSortDescending;
  } else {
    FSortCode = code;
    FSortDescending = false;
  }
}

// Values are compared as text, so "10" sorts before "9". Equal rows give 0 in both directions,
// since negating 0 changes nothing.
int TMediatorQVAuditLog::CompareRows(const TAuditLogResultRow& a, const TAuditLogResultRow& b) const {
  const int result = CompareText(a.SortText(FSortCode), b.SortText(FSortCode));
  return FSortDescending ? -result : result;
}

// The stable sort leaves equal rows in the order they had, so sorting the same rows by user and
// then by action keeps the users in order within each action.
void TMediatorQVAuditLog::SortRows(std::vector<TAuditLogResultRow>& rows) const {
  std::stable_sort(rows.begin(), rows.end(),
                   [this](const TAuditLogResultRow& a, const TAuditLogResultRow& b) { return CompareRows(a, b) < 0; });
}

// Asks the server once per project and keeps the answer for the mediator's life. If the request
// throws, nothing is stored and the next call asks again.
bool TMediatorQVAuditLog::IsProjectSealed(int projectId) {
  const auto cached = FSealedStates.find(projectId);
  if (cached != FSealedStates.end()) return cached->second;
  std::unique_ptr<TQVDataObject> state = CreateSealedBidState(projectId);
  RequestDataObject(*FServer, *state);
  // Sealed while the project has not been unsealed.
  const bool sealed = state->Parser().GetAttribute("unsealeddatetime").empty();
  FSealedStates[projectId] = sealed;
  return sealed;
}

// Puts the entry's details inside its own element, transforms that with the details stylesheet and
// passes the result through the locale-aware display step. An entry without details gives a page
// from its own fields alone.
std::string TMediatorQVAuditLog::GetDetailsHTML(TQVAuditLogEntry& entry) {
  const TXMLNode entryElement = LoadXML(entry.GetUpdateXML());
  const std::string details = entry.GetDetailsXML().GetAsString();
  if (!details.empty()) {
    const TXMLNode detailsRoot = LoadXML(details);
    SetDocumentSelectionNamespaces(detailsRoot.OwnerDocument(), AuditLogDetailsNamespaceDeclaration);
    const int action = entry.GetActionTypeID().GetAsInteger();
    // The action is tested first, so only bid changes can cause the server request in
    // IsProjectSealed. The entry's parent id is taken as the project's id.
    if (action >= FirstBidAction && action <= LastBidAction &&
        IsProjectSealed(entry.GetParentObjectID().GetAsInteger())) {
      // Removed before the details are joined to the entry, so neither the page nor the text made
      // from it contains them.
      for (const TXMLNode& change : detailsRoot.SelectNodes(SealedChangesXPath))
        change.ParentNode().RemoveChild(change);
    }
    // The details are a document of their own, and a node has to be imported, here with its whole
    // subtree, before another document can take it.
    entryElement.AppendChild(entryElement.OwnerDocument().ImportNode(detailsRoot, true));
  }
  TXSLProcessor processor = GetStylesheet(GXslRootFolder + AuditLogDetailsStylesheet).CreateProcessor();
  // The page gives the entry's time as the results list does.
  processor.AddParameter("GActionDateTime", ActionDateTimeText(entry));
  const std::string html = processor.Transform(entryElement);
  TProcessXMLDisplay display(GLocaleDefinitions);
  return display.ProcessText(html, false);
}

// Works from the finished page, so it leaves out the same sealed changes. Section headings and
// list items become lines, and the depth of nested lists sets the indent: an item in a list within
// a list starts after six spaces.
std::string TMediatorQVAuditLog::DetailsAsText(TQVAuditLogEntry& entry) {
  TFastXMLReader reader;
  reader.LoadFromString(GetDetailsHTML(entry));
  std::vector<std::string> lines;
  int level = 0;
  while (reader.Read()) {
    const TFastXMLNodeType type = reader.NodeType();
    if (type != fxStartElement && type != fxEndElement && type != fxEmptyElement) continue;
    const std::string name = reader.GetNodeName();
    if (name == "ul") {
      // An empty ul element has no matching end, so it must not change the depth.
      if (type == fxStartElement) ++level;
      else if (type == fxEndElement) --level;
    } else if (type == fxStartElement && name == "td" && reader.GetAttribute("class") == "SectionHeadingTitle") {
      // Each heading starts again at the margin, whatever depth the lists before it left, and a
      // blank line separates it from the section above.
      level = 0;
      if (!lines.empty()) lines.emplace_back();
      lines.push_back(CleanLine(reader.ReadElementText(), level));
    } else if (type == fxStartElement && name == "li") {
      lines.push_back(CleanLine(reader.ReadElementText(), level));
    }
  }
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += lines[i];
  }
  return text;
}

// Uses the executed search and not the criteria being edited, so the title fits the results on
// show. The id part is added only when the search had one.
std::string TMediatorQVAuditLog::GetResultsTitle() {
  if (!FExecutedSearch) return {};
  std::string title =
      Format(Translate(SResultsTitle), {AuditLogObjectTypeName(FExecutedSearch->GetObjectTypeID().GetAsInteger())});
  const std::string id = FExecutedSearch->GetObjectExternalID().GetAsString();
  if (!id.empty()) title += Format(Translate(SResultsTitleID), {id});
  return title;
}

// The flag tells whether the follow-up can be run, and the text is its caption in either case. It
// takes exactly one selected row and an entry that has a parent type.
TAuditLogFollowUp TMediatorQVAuditLog::ParentFollowUp(int selectedCount) {
  if (selectedCount != 1 || !FCurrentEntry || !FCurrentEntry->GetParentObjectTypeID().HasValue())
    return {false, Translate(SCaptionNoParent)};
  return {true, AuditLogObjectTypeName(FCurrentEntry->GetParentObjectTypeID().GetAsInteger())};
}

TAuditLogFollowUp TMediatorQVAuditLog::ComponentFollowUp(int selectedCount) {
  // With no executed search the type is -1. The component is offered only when the entry's type
  // differs from the type searched for, as with a bid found by a project search; otherwise it
  // would lead back to the same kind of log.
  const int executedType = FExecutedSearch ? FExecutedSearch->GetObjectTypeID().GetAsInteger() : -1;
  if (selectedCount != 1 || !FCurrentEntry || FCurrentEntry->GetObjectTypeID().GetAsInteger() == executedType)
    return {false, Translate(SCaptionNoComponent)};
  return {true, AuditLogObjectTypeName(FCurrentEntry->GetObjectTypeID().GetAsInteger())};
}

TAuditLogFollowUp TMediatorQVAuditLog::UserFollowUp(int selectedCount) {
  if (selectedCount != 1 || !FCurrentEntry) return {false, Translate(SCaptionNoUser)};
  return {true, FCurrentEntry->GetUserName().GetAsString()};
}

// Returns a new search that the caller owns, or null without a current entry. The mediator's own
// criteria are not touched.
std::unique_ptr<TQVAuditLogSearch> TMediatorQVAuditLog::MakeParentSearch() {
  if (!FCurrentEntry) return nullptr;
  auto search = TQVAuditLogSearch::Create();
  search->GetObjectTypeID().SetEnumValue(FCurrentEntry->GetParentObjectTypeID().GetAsInteger());
  search->GetObjectID().SetAsInteger(FCurrentEntry->GetParentObjectID().GetAsInteger());
  search->GetObjectExternalID().SetAsString(FCurrentEntry->GetParentObjectExternalID().GetAsString());
  return search;
}

std::unique_ptr<TQVAuditLogSearch> TMediatorQVAuditLog::MakeComponentSearch() {
  if (!FCurrentEntry) return nullptr;
  auto search = TQVAuditLogSearch::Create();
  search->GetObjectTypeID().SetEnumValue(FCurrentEntry->GetObjectTypeID().GetAsInteger());
  search->GetObjectID().SetAsInteger(FCurrentEntry->GetObjectID().GetAsInteger());
  search->GetObjectExternalID().SetAsString(FCurrentEntry->GetObjectExternalID().GetAsString());
  return search;
}

// The user is identified by the user id and not by the object id. The name goes into the external
// id, which is where GetResultsTitle takes the id part of a title from.
std::unique_ptr<TQVAuditLogSearch> TMediatorQVAuditLog::MakeUserSearch() {
  if (!FCurrentEntry) return nullptr;
  auto search = TQVAuditLogSearch::Create();
  search->GetObjectTypeID().SetEnumValue(altUser);
  search->GetUserID().SetAsInteger(FCurrentEntry->GetUserID().GetAsInteger());
  search->GetObjectExternalID().SetAsString(FCurrentEntry->GetUserName().GetAsString());
  return search;
}

std::string TMediatorQVAuditLog::TransformList(const std::string& listViewXml, const std::string& stylesheet) {
  TXSLProcessor processor = GetStylesheet(GXslRootFolder + stylesheet).CreateProcessor();
  processor.AddParameter("ResultsTitle", TXSLValue(GetResultsTitle()));
  return processor.Transform(LoadXML(listViewXml));
}

std::string TMediatorQVAuditLog::PrintListHTML(const std::string& listViewXml) {
  return TransformList(listViewXml, ListViewPrintStylesheet);
}

// The stylesheet produces workbook XML as text; WriteWorkbookFile turns that into the file.
void TMediatorQVAuditLog::ExportListToWorkbook(const std::string& listViewXml, const std::string& fileName) {
  WriteWorkbookFile(TransformList(listViewXml, ListViewExcelStylesheet), fileName);
}

// ExportListToWorkbook does not make this check, so a caller that wants the translated message has
// to call it first, with the namespace its text is to come from.
void CheckExportFileFree(const std::string& fileName, const std::string& ns) {
  if (IsFileLocked(fileName)) throw EQuarnelError(Translate(ns, SErrorFileInUse));
}

void WriteWorkbookFile(const std::string& workbookXml, const std::string& fileName) {
  TExcelXMLReader reader;
  // Set before loading, because it tells the reader how to take the bytes of the string.
  reader.SetUTF8Input(true);
  reader.LoadFromString(workbookXml);
  reader.SaveToFile(fileName);
  // Registered only after the save has returned, so a save that throws leaves no entry for the
  // file.
  RegisterClientWrittenFile(fileName);
}
