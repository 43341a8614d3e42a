/*
 * Builds the tree of reports a user may open, fetches the data behind a chosen node and turns the
 * filter choices into style sheet parameters. BuildTree copies the report definitions into one or
 * two groups and makes a node for each; SetSubdomainInfo has to come first if the classification
 * trees are to get the subdomain's classes. PageOf then finds the report a node belongs to, lets
 * Fetch use a stored answer or send the definition as the request, and names the style sheet. The
 * manager's maps are keyed by node pointers, so each deletion in the tree is reported back through
 * OnDeleting.
 */
#include "client/admin/UnitReportManager.h"

#include <algorithm>
#include <cmath>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "GLOBAL/UnitMSXMLCache.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/Exceptions.h"

namespace {

constexpr const char* QnDeclaration = "xmlns:qn=\"quarnel-node-2.2\"";

// Prefix is the caption literal to translate; ParameterBase is the start of a parameter name, to
// which Parameters adds "Before" or "After".
struct TDateFilterInfo {
  const char* Prefix;
  const char* ParameterBase;
};

const TDateFilterInfo DateFilters[ReportDateFilterCount] = {
    {"_CDateFilterCaptions|Live Event Start Date", "GFilterLiveEventStartDate"},
    {"_CDateFilterCaptions|Live Event End Date", "GFilterLiveEventEndDate"},
    {"_CDateFilterCaptions|Created", "GFilterDateCreated"},
    {"_CDateFilterCaptions|Published", "GFilterDatePublished"},
    {"_CDateFilterCaptions|Closed", "GFilterDateClosed"},
};

// The parameter of each project type; its value is the type's number.
const char* const ProjectTypeParameters[ReportProjectTypeCount] = {
    "GFilterEventStandardReverse", "GFilterEventSealedBidReverse", "GFilterEventStandardForward",
    "GFilterEventSealedBidForward", "GFilterEventNoLiveEvent"};

std::string Text(const char* literal) { return Translate(ReportManagerTextNamespace, literal); }

// The single range check for date filters: a number outside the table raises an error instead of
// reading past its end.
const TDateFilterInfo& FilterInfo(int filter) {
  if (filter < 0 || filter >= ReportDateFilterCount) throw EQuarnelError(Text(SErrorUnknownDateFilter));
  return DateFilters[filter];
}

// The filter dates are local, while the parameters carry UTC, so a local midnight can come out on
// the neighbouring calendar day.
std::string IsoUtc(TDateTime local) { return DateTimeToISO(LocalToUTCDateTime(local)); }

// The definitions are the output of a style sheet run on an empty qn:reportmanager element, not a
// file read directly. The shared cache does the transformation when it exists; otherwise the
// sheet's own processor does and its text is parsed.
TXMLNode LoadInstalledDefinitions() {
  const TXSLTemplate xslTemplate = GetStylesheet(GDataFolder + ReportDefinitionsFile);
  const TXMLNode input = LoadXML(std::string("<qn:reportmanager ") + QnDeclaration + " />");
  TXMLNode result = GMSXMLCache ? GMSXMLCache->TransformWithTemplateToXML(input, xslTemplate, false)
                                : LoadXML(xslTemplate.CreateProcessor().Transform(input));
  EnsureQnSelection(result);
  return result;
}

}  // namespace

const char* ReportDateFilterPrefix(int filter) { return FilterInfo(filter).Prefix; }
const char* ReportDateFilterParameterBase(int filter) { return FilterInfo(filter).ParameterBase; }

// ---- Filters ------------------------------------------------------------------------------------

TReportFilters::TReportFilters() { ResetDates(std::floor(LocalNow())); }

// FilterInfo is called only for its check: it raises on a bad index before FDates is touched.
TReportDateFilter& TReportFilters::MutableFilter(int filter) {
  FilterInfo(filter);
  return FDates[filter];
}

const TReportDateFilter& TReportFilters::DateFilter(int filter) const {
  FilterInfo(filter);
  return FDates[filter];
}

// Each bound gets a date but stays inactive, so it adds nothing to the caption or the parameters.
// The constructor passes the current local time rounded down, which leaves the day without its
// time.
void TReportFilters::ResetDates(TDateTime today) {
  for (TReportDateFilter& filter : FDates)
    for (TReportDateBound& bound : filter.Bounds) bound = {today, false};
}

// Any bound value other than rdbBefore counts as rdbAfter, so the index stays within the two
// bounds.
void TReportFilters::SetBoundAny(int filter, int bound, TDateTime today) {
  MutableFilter(filter).Bounds[bound == rdbBefore ? rdbBefore : rdbAfter] = {today, false};
}

void TReportFilters::SetBoundDate(int filter, int bound, TDateTime date) {
  MutableFilter(filter).Bounds[bound == rdbBefore ? rdbBefore : rdbAfter] = {date, true};
}

// With both bounds set, the After date is written first, so the range reads from early to late:
// after 1 March and before 31 March gives the 1st, a dash and the 31st. A single bound is shown
// with "<" or ">", and none with the translated word for any.
std::string TReportFilters::DateFilterCaption(int filter) const {
  const TReportDateFilter& dates = DateFilter(filter);
  const TReportDateBound& before = dates.Bounds[rdbBefore];
  const TReportDateBound& after = dates.Bounds[rdbAfter];
  std::string range;
  if (before.Active && after.Active)
    range = Format("%s - %s", {DateToStr(after.Date), DateToStr(before.Date)});
  else if (before.Active)
    range = Format("< %s", {DateToStr(before.Date)});
  else if (after.Active)
    range = Format("> %s", {DateToStr(after.Date)});
  else
    range = Text(SDateFilterCaptionAny);
  return Format("%s: %s", {Text(FilterInfo(filter).Prefix), range});
}

// Switches one type on or off and always ends the choice of all types. Starting from all, choosing
// 2 leaves only type 2 on; choosing 2 again leaves nothing on, and then no project type parameter
// is sent.
void TReportFilters::ChooseProjectType(int type) {
  if (type < 0 || type >= ReportProjectTypeCount) return;
  FAllProjectTypes = false;
  FProjectTypes[type] = !FProjectTypes[type];
}

// Clears the single types whichever way the switch goes, so "all" and a single type are not on
// together after either choice.
void TReportFilters::ChooseAllProjectTypes() {
  std::fill(std::begin(FProjectTypes), std::end(FProjectTypes), false);
  FAllProjectTypes = !FAllProjectTypes;
}

bool TReportFilters::ProjectType(int type) const {
  return type >= 0 && type < ReportProjectTypeCount && FProjectTypes[type];
}

// Only restrictions that are set produce a parameter. An active After bound on the third date
// filter, for example, becomes "GFilterDateCreatedAfter" with the date in UTC.
std::vector<TReportParameter> TReportFilters::Parameters() const {
  std::vector<TReportParameter> parameters;
  for (int filter = 0; filter < ReportDateFilterCount; ++filter) {
    const TReportDateFilter& dates = FDates[filter];
    const std::string base = DateFilters[filter].ParameterBase;
    if (dates.Bounds[rdbBefore].Active) parameters.push_back({base + "Before", IsoUtc(dates.Bounds[rdbBefore].Date)});
    if (dates.Bounds[rdbAfter].Active) parameters.push_back({base + "After", IsoUtc(dates.Bounds[rdbAfter].Date)});
  }
  // Three states: rsfAny sends nothing, rsfOnly sends "1" and the remaining state sends "0". The
  // publish status follows the same rule.
  if (ClosedStatus != rsfAny) parameters.push_back({"GFilterClosed", ClosedStatus == rsfOnly ? "1" : "0"});
  if (PublishStatus != rsfAny) parameters.push_back({"GFilterPublished", PublishStatus == rsfOnly ? "1" : "0"});
  if (FAllProjectTypes) {
    parameters.push_back({"GFilterEventAllEvents", "1"});
  } else {
    // The value repeats the type's index, so type 2 sends "GFilterEventStandardForward" with "2"
    // rather than a plain yes flag.
    for (int type = 0; type < ReportProjectTypeCount; ++type)
      if (FProjectTypes[type]) parameters.push_back({ProjectTypeParameters[type], IntToStr(type)});
  }
  return parameters;
}

// ---- The tree -----------------------------------------------------------------------------------

std::vector<std::unique_ptr<TReportTreeNode>>& TReportTree::Siblings(TReportTreeNode* parent) {
  return parent ? parent->Children : FRoots;
}

// The raw pointer is taken before the move, which empties the local owner. Nodes are held by
// unique_ptr, so their addresses stay the same when the sibling vector grows, and the manager's
// maps depend on that.
TReportTreeNode* TReportTree::AddNode(TReportTreeNode* parent, const std::string& text, int image) {
  auto node = std::make_unique<TReportTreeNode>();
  node->Text = text;
  node->Image = image;
  node->Parent = parent;
  TReportTreeNode* added = node.get();
  Siblings(parent).push_back(std::move(node));
  return added;
}

// Announces a whole subtree, children before parents, but deletes nothing. It has to run while the
// nodes still exist, because the callback and the selection test use their pointers.
void TReportTree::Forget(TReportTreeNode* node) {
  for (const auto& child : node->Children) Forget(child.get());
  if (OnDeleting) OnDeleting(node);
  if (FSelected == node) FSelected = nullptr;
}

TClassTreeNode TReportTree::AddChildNode(TClassTreeNode parent, const std::string& text, int imageIndex) {
  return C(AddNode(N(parent), text, imageIndex));
}

// Forget comes first, since erasing the owner from the sibling list destroys the node with all its
// descendants.
void TReportTree::DeleteNode(TClassTreeNode node) {
  TReportTreeNode* gone = N(node);
  if (!gone) return;
  Forget(gone);
  auto& siblings = Siblings(gone->Parent);
  siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [gone](const auto& n) { return n.get() == gone; }),
                 siblings.end());
}

// Null does nothing here, whereas ChildCount and ChildNode take null to mean the root level; the
// roots cannot be removed through this call.
void TReportTree::DeleteChildNodes(TClassTreeNode node) {
  TReportTreeNode* parent = N(node);
  if (!parent) return;
  for (const auto& child : parent->Children) Forget(child.get());
  parent->Children.clear();
}

int TReportTree::ChildCount(TClassTreeNode node) const {
  const TReportTreeNode* parent = N(node);
  return static_cast<int>(parent ? parent->Children.size() : FRoots.size());
}

// An index outside the children gives null instead of raising.
TClassTreeNode TReportTree::ChildNode(TClassTreeNode node, int index) const {
  const TReportTreeNode* parent = N(node);
  const auto& children = parent ? parent->Children : FRoots;
  return index >= 0 && index < static_cast<int>(children.size()) ? C(children[static_cast<size_t>(index)].get())
                                                                  : nullptr;
}

// ---- The manager --------------------------------------------------------------------------------

TReportManagerServices DefaultReportManagerServices() {
  TReportManagerServices services;
  services.LoadDefinitions = LoadInstalledDefinitions;
  services.CanSeeSubdomainReports = [] { return HasSubdomainPermission(SubdomainReportsPermission); };
  // The session is looked up at each request, not when the services are made, so the current
  // global session is used.
  services.SendRequest = [](const std::string& request) {
    TQuarnelServer& session = GlobalSession();
    return session.ParseReply(session.SendRequest(request));
  };
  return services;
}

// A caller may supply only some of the services; each one left empty takes its default.
TReportManager::TReportManager(TReportManagerServices services) : FServices(std::move(services)) {
  const TReportManagerServices defaults = DefaultReportManagerServices();
  if (!FServices.LoadDefinitions) FServices.LoadDefinitions = defaults.LoadDefinitions;
  if (!FServices.CanSeeSubdomainReports) FServices.CanSeeSubdomainReports = defaults.CanSeeSubdomainReports;
  if (!FServices.SendRequest) FServices.SendRequest = defaults.SendRequest;
  FTree.OnDeleting = [this](TReportTreeNode* node) { Forget(node); };
}

TReportManager::~TReportManager() { ClearTree(); }

// The old currency is cleared before the search, so missing information, an empty id or an unknown
// id leaves none rather than the previous one. The first currency with exactly that id wins.
void TReportManager::SetSubdomainInfo(const TXMLNode& info, const TXMLNode& localeDefinitions) {
  FSubdomainInfo = info;
  FCurrency = TXMLNode();
  const std::string currencyId = info ? info.GetAttribute("savingscurrencyid") : std::string();
  if (currencyId.empty() || !localeDefinitions) return;
  EnsureQnSelection(localeDefinitions);
  for (const TXMLNode& currency : localeDefinitions.SelectNodes("descendant-or-self::qn:currency"))
    if (currency.GetAttribute("currencyid") == currencyId) {
      FCurrency = currency;
      return;
    }
}

// Called for each node the tree is about to delete. FHandlers is left alone because this can run
// while a handler is being destroyed and is deleting its nodes; ClearTree empties that map.
void TReportManager::Forget(TReportTreeNode* node) {
  FDefinitions.erase(node);
  FNodeXml.erase(node);
  if (node == FSubdomainRoot) FSubdomainRoot = nullptr;
}

void TReportManager::ClearTree() {
  // The handlers delete their own nodes, so they go while the tree still holds them.
  FHandlers.clear();
  FTree.Clear();
  // Entries must not outlive the nodes, since a node made later can get the same address and would
  // inherit a stale definition or answer.
  FDefinitions.clear();
  FNodeXml.clear();
  FSubdomainRoot = nullptr;
}

// Starts from an empty tree, so it can be called again, for instance after SetSubdomainInfo;
// stored answers are lost with the old nodes.
void TReportManager::BuildTree() {
  ClearTree();
  const TXMLNode definitions = FServices.LoadDefinitions();
  FTreeRoot = LoadXML(std::string("<qn:reportmanagementreportsroot ") + QnDeclaration + " />");
  EnsureQnSelection(FTreeRoot);
  const TXMLDocument document = FTreeRoot.OwnerDocument();

  // With 0 only reports marked adminsonly="0" are copied, with 1 those marked "1" as well; a
  // report lacking the attribute matches neither. Cloning gives each group its own copy, so the
  // attributes Fetch writes for one group do not show up in the other.
  const auto copyInto = [&](const char* groupName, int adminsOnly) {
    const TXMLNode group = FTreeRoot.AppendChild(document.CreateElement(groupName, "quarnel-node-2.2"));
    if (definitions) {
      EnsureQnSelection(definitions);
      const std::string xpath =
          Format("descendant-or-self::qn:reportmanagerreports/qn:reportmanagerreport[@adminsonly <= %d]", {adminsOnly});
      for (const TXMLNode& definition : definitions.SelectNodes(xpath)) group.AppendChild(definition.CloneNode(true));
    }
    return group;
  };
  const TXMLNode mine = copyInto("qn:myreports", 0);
  TXMLNode subdomain;
  // Without the permission the group stays null and FSubdomainRoot keeps the null from ClearTree,
  // so no subdomain node is made.
  if (FServices.CanSeeSubdomainReports()) subdomain = copyInto("qn:subdomainreports", 1);

  AddReports(FTree.AddNode(nullptr, Text(SCaptionMyReports), rniMyReports), mine);
  if (subdomain) {
    FSubdomainRoot = FTree.AddNode(nullptr, Text(SCaptionSubdomainReports), rniSubdomainReports);
    AddReports(FSubdomainRoot, subdomain);
  }
}

// Makes one node per definition under the group's root. Reports with includeclassifications="1"
// get a handler that builds a classification tree; the others, and those for which no handler was
// created, get a plain node.
void TReportManager::AddReports(TReportTreeNode* root, const TXMLNode& group) {
  root->HasChildren = true;
  TXMLNode classes;
  if (FSubdomainInfo) {
    EnsureQnSelection(FSubdomainInfo);
    classes = FSubdomainInfo.SelectSingleNode("qn:subdomainclasses");
  }
  for (const TXMLNode& definition : group.SelectNodes("qn:reportmanagerreport")) {
    const std::string name = definition.GetAttribute("name");
    TReportTreeNode* node = nullptr;
    std::unique_ptr<IClassificationTreeViewHandler> handler;
    if (definition.GetAttribute("includeclassifications") == "1")
      handler = CreateClassificationTreeViewHandler(FTree, false, rniReport);
    if (handler) {
      handler->Load(TReportTree::C(root), IClassificationTreeViewHandler::cmBrowse,
                    IClassificationTreeViewHandler::fmEvent, classes, std::string());
      // The handler makes its own root node, which becomes the report's node: its text is replaced
      // by the report name and the handler is filed under it.
      node = TReportTree::N(handler->RootNode());
      node->Text = name;
      FHandlers[node] = std::move(handler);
    } else {
      node = FTree.AddNode(root, name, rniReport);
    }
    // This entry is what marks a node as a report; ReportNodeOf looks for it, so both kinds of
    // node need one.
    FDefinitions[node] = definition;
  }
}

// Walks up from the node itself to the nearest one with a definition. A category node thus leads
// to its report, while a group root ends in null.
TReportTreeNode* TReportManager::ReportNodeOf(TReportTreeNode* node) const {
  for (; node; node = node->Parent)
    if (FDefinitions.count(node)) return node;
  return nullptr;
}

TXMLNode TReportManager::DefinitionOf(TReportTreeNode* reportNode) const {
  const auto found = FDefinitions.find(reportNode);
  return found == FDefinitions.end() ? TXMLNode() : found->second;
}

IClassificationTreeViewHandler* TReportManager::HandlerOf(TReportTreeNode* reportNode) const {
  const auto found = FHandlers.find(reportNode);
  return found == FHandlers.end() ? nullptr : found->second.get();
}

// The loop stops before comparing a null node, so a null FSubdomainRoot never counts as a match.
bool TReportManager::UnderSubdomainReports(TReportTreeNode* node) const {
  for (; node; node = node->Parent)
    if (node == FSubdomainRoot) return true;
  return false;
}

TXMLNode TReportManager::NodeXml(TReportTreeNode* node) const {
  const auto found = FNodeXml.find(node);
  return found == FNodeXml.end() ? TXMLNode() : found->second;
}

void TReportManager::NodeExpanding(TReportTreeNode* node) {
  if (IClassificationTreeViewHandler* handler = HandlerOf(ReportNodeOf(node))) handler->NodeExpanding(TReportTree::C(node));
}

// A node outside any report never needs a fetch, even on refresh. A plain report also needs its
// stored answer marked as received, whereas a category node is content with any stored answer,
// because Fetch marks only plain reports.
bool TReportManager::NeedsFetch(TReportTreeNode* node, bool refresh) const {
  TReportTreeNode* report = ReportNodeOf(node);
  if (!report) return false;
  if (refresh) return true;
  const TXMLNode xml = NodeXml(node);
  if (!xml) return true;
  return !HandlerOf(report) && xml.GetAttribute("received") != "true";
}

TXMLNode TReportManager::Fetch(TReportTreeNode* node, bool refresh) {
  if (!NeedsFetch(node, refresh)) return NodeXml(node);
  TReportTreeNode* report = ReportNodeOf(node);
  const TXMLNode definition = DefinitionOf(report);
  // The definition doubles as the request, so its attributes are set anew each time. OwnerOnly is
  // read only here: after it changes, a stored answer is replaced only through refresh.
  definition.SetAttribute("owneronly", FFilters.OwnerOnly ? "1" : "0");
  if (UnderSubdomainReports(report))
    definition.SetAttribute("reporttype", "subdomain");
  else
    definition.RemoveAttribute("reporttype");

  TXMLNode answer;
  if (IClassificationTreeViewHandler* handler = HandlerOf(report)) {
    const std::string category = handler->GetSelectedCategoryXml(TReportTree::C(node));
    TXMLNode appended;
    // The category is attached just for the time of the request. It is removed on success and on
    // failure alike, otherwise the next request for this report would carry two categories.
    if (!category.empty()) appended = definition.AppendChild(LoadXML(category));
    try {
      answer = FServices.SendRequest(definition.Xml());
    } catch (...) {
      if (appended) definition.RemoveChild(appended);
      throw;
    }
    if (appended) definition.RemoveChild(appended);
  } else {
    answer = FServices.SendRequest(definition.Xml());
    if (answer) answer.SetAttribute("received", "true");
  }
  if (answer) EnsureQnSelection(answer);
  // Filed under the node rather than the report, so each category keeps its own answer. An empty
  // answer is stored too, but NeedsFetch treats it as missing and asks again; after an exception
  // the earlier answer remains.
  FNodeXml[node] = answer;
  return answer;
}

// A group root or null shows the introduction with an empty document; otherwise the style sheet
// comes from the report's definition, even for a category node below it.
TReportPage TReportManager::PageOf(TReportTreeNode* node, bool refresh) {
  TReportTreeNode* report = ReportNodeOf(node);
  if (!report) return {LoadXML("<root />"), ReportIntroStyleSheet};
  return {Fetch(node, refresh), DefinitionOf(report).GetAttribute("xsl")};
}

// The current time goes in UTC, like the filter dates, so a style sheet can compare them directly.
std::vector<TReportParameter> TReportManager::TextParameters() const {
  std::vector<TReportParameter> parameters{{"GCurrentTime", DateTimeToISO(NowUTC())}};
  for (TReportParameter& parameter : FFilters.Parameters()) parameters.push_back(std::move(parameter));
  return parameters;
}
