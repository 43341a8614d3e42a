#pragma once
// The report manager's model: the report tree (two roots, the report definitions of the
// installation below them, the classification below the reports that run per category), the
// toolbar's filters turned into style-sheet parameters, and the report data fetched once per
// node. The window (ui/UnitFormReportManager) shows the tree and draws the pages.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/shell/UnitClassificationTree.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* ReportManagerTextNamespace = "TFormReportManager";
inline constexpr const char* SCaptionMyReports = "_CCaptionMyReports|My Reports";
inline constexpr const char* SCaptionSubdomainReports = "_CCaptionSubdomainReports|Subdomain Reports";
inline constexpr const char* SDateFilterCaptionAny = "_CDateFilterCaptionAny|(any)";
inline constexpr const char* SErrorUnknownDateFilter = "_CErrorUnknownDateFilter|Unknown Date Filter";

// The subdomain permission that shows the subdomain's reports.
inline constexpr int SubdomainReportsPermission = 503;
// The definitions (a style sheet) in the data folder, the report style sheets under the
// language's style-sheet folder and the pages' base folder under the web root.
inline constexpr const char* ReportDefinitionsFile = "reports.ini";
inline constexpr const char* ReportsFolder = "reports/management/";
inline constexpr const char* ReportIntroStyleSheet = "intro.xsl";

// Image indexes of the tree's own nodes; the classification's follow the report's.
enum : int { rniMyReports = 0, rniSubdomainReports = 1, rniReport = 2 };

// ---- Filters ------------------------------------------------------------------------------------

inline constexpr int ReportDateFilterCount = 5;
inline constexpr int ReportProjectTypeCount = 5;
enum : int { rdbBefore = 0, rdbAfter = 1 };
// Publish and closed status: any, only the published (closed) ones, only the others.
enum : int { rsfAny = 0, rsfOnly = 1, rsfNot = 2 };

struct TReportDateBound {
  TDateTime Date = 0;  // local time
  bool Active = false;
};

struct TReportDateFilter {
  TReportDateBound Bounds[2];  // by rdbBefore, rdbAfter
};

// The caption prefix and the parameter base of a date filter; raises SErrorUnknownDateFilter
// outside 0..4.
const char* ReportDateFilterPrefix(int filter);
const char* ReportDateFilterParameterBase(int filter);

struct TReportParameter {
  std::string Name;
  std::string Value;
};

class TReportFilters {
public:
  TReportFilters();

  // Both bounds of every filter inactive and dated today.
  void ResetDates(TDateTime today);
  void SetBoundAny(int filter, int bound, TDateTime today);
  void SetBoundDate(int filter, int bound, TDateTime date);
  const TReportDateFilter& DateFilter(int filter) const;
  // "<prefix>: <range>" with the range "after - before", "< before", "> after" or "(any)".
  std::string DateFilterCaption(int filter) const;

  // Choosing a type ends All Project Types and toggles the type; choosing All Project Types
  // clears the types and toggles itself.
  void ChooseProjectType(int type);
  void ChooseAllProjectTypes();
  bool AllProjectTypes() const { return FAllProjectTypes; }
  bool ProjectType(int type) const;

  // The date, status and project-type parameters; dates go from local time to UTC.
  std::vector<TReportParameter> Parameters() const;

  int CurrentDateFilter = 0;
  int PublishStatus = rsfAny;
  int ClosedStatus = rsfAny;
  bool OwnerOnly = true;

private:
  TReportDateFilter& MutableFilter(int filter);

  TReportDateFilter FDates[ReportDateFilterCount];
  bool FAllProjectTypes = true;
  bool FProjectTypes[ReportProjectTypeCount] = {};
};

// ---- The tree -----------------------------------------------------------------------------------

struct TReportTreeNode {
  std::string Text;
  int Image = 0;
  bool HasChildren = false;
  TReportTreeNode* Parent = nullptr;
  std::vector<std::unique_ptr<TReportTreeNode>> Children;
};

// The tree's nodes, lent to the classification handlers as well. The window mirrors it.
class TReportTree : public IClassificationTree {
public:
  static TReportTreeNode* N(TClassTreeNode node) { return reinterpret_cast<TReportTreeNode*>(node); }
  static TClassTreeNode C(const TReportTreeNode* node) {
    return reinterpret_cast<TClassTreeNode>(const_cast<TReportTreeNode*>(node));
  }

  const std::vector<std::unique_ptr<TReportTreeNode>>& Roots() const { return FRoots; }
  TReportTreeNode* AddNode(TReportTreeNode* parent, const std::string& text, int image);
  void Clear() { FRoots.clear(); FSelected = nullptr; }
  void Select(TReportTreeNode* node) { FSelected = node; }
  TReportTreeNode* SelectedNode() const { return FSelected; }
  // Called before a node (and its subtree) goes.
  std::function<void(TReportTreeNode* node)> OnDeleting;

  TClassTreeNode AddChildNode(TClassTreeNode parent, const std::string& text, int imageIndex) override;
  void DeleteNode(TClassTreeNode node) override;
  void DeleteChildNodes(TClassTreeNode node) override;
  bool IsDeleting(TClassTreeNode) const override { return false; }
  TClassTreeNode ParentNode(TClassTreeNode node) const override { return C(N(node)->Parent); }
  int ChildCount(TClassTreeNode node) const override;
  TClassTreeNode ChildNode(TClassTreeNode node, int index) const override;
  std::string NodeText(TClassTreeNode node) const override { return N(node)->Text; }
  void SetNodeText(TClassTreeNode node, const std::string& text) override { N(node)->Text = text; }
  int ImageIndex(TClassTreeNode node) const override { return N(node)->Image; }
  bool HasChildrenFlag(TClassTreeNode node) const override { return N(node)->HasChildren; }
  void SetHasChildrenFlag(TClassTreeNode node, bool on) override { N(node)->HasChildren = on; }
  int StateIndex(TClassTreeNode) const override { return 0; }
  void SetStateIndex(TClassTreeNode, int) override {}
  void Expand(TClassTreeNode) override {}
  TClassTreeNode Selected() const override { return C(FSelected); }
  void BeginUpdate() override {}
  void EndUpdate() override {}

private:
  std::vector<std::unique_ptr<TReportTreeNode>>& Siblings(TReportTreeNode* parent);
  void Forget(TReportTreeNode* node);

  std::vector<std::unique_ptr<TReportTreeNode>> FRoots;
  TReportTreeNode* FSelected = nullptr;
};

// ---- The manager --------------------------------------------------------------------------------

// Where the manager gets its definitions, its right and its data; the program's are the
// defaults (tests replace single ones).
struct TReportManagerServices {
  // The transformation result of the definitions style sheet (holding
  // qn:reportmanagerreports/qn:reportmanagerreport).
  std::function<TXMLNode()> LoadDefinitions;
  std::function<bool()> CanSeeSubdomainReports;
  // The parsed answer to a request text; raises the service's error.
  std::function<TXMLNode(const std::string& request)> SendRequest;
};
TReportManagerServices DefaultReportManagerServices();

// The page a node shows: its input and the style sheet's file name.
struct TReportPage {
  TXMLNode Input;
  std::string StyleSheet;
};

class TReportManager {
public:
  explicit TReportManager(TReportManagerServices services = DefaultReportManagerServices());
  ~TReportManager();
  TReportManager(const TReportManager&) = delete;
  TReportManager& operator=(const TReportManager&) = delete;

  // Keeps the subdomain information and finds the savings currency among the locale's
  // currencies (none when the subdomain names none or an unknown one).
  void SetSubdomainInfo(const TXMLNode& info, const TXMLNode& localeDefinitions);
  TXMLNode SubdomainInfo() const { return FSubdomainInfo; }
  TXMLNode SavingsCurrency() const { return FCurrency; }

  // Rebuilds the tree from the definitions.
  void BuildTree();
  TReportTree& Tree() { return FTree; }
  TXMLNode TreeDocument() const { return FTreeRoot; }

  // The report node a node lies in (itself, or the nearest report above it); null for a root.
  TReportTreeNode* ReportNodeOf(TReportTreeNode* node) const;
  TXMLNode DefinitionOf(TReportTreeNode* reportNode) const;
  IClassificationTreeViewHandler* HandlerOf(TReportTreeNode* reportNode) const;
  bool UnderSubdomainReports(TReportTreeNode* node) const;
  // The data kept on a node; null until fetched.
  TXMLNode NodeXml(TReportTreeNode* node) const;
  // Loads the categories below a classification node on demand.
  void NodeExpanding(TReportTreeNode* node);

  bool NeedsFetch(TReportTreeNode* node, bool refresh) const;
  // The report data of a node in a report, fetched when NeedsFetch says so.
  TXMLNode Fetch(TReportTreeNode* node, bool refresh);
  // What the node shows: its data with its report's style sheet, or the intro page.
  TReportPage PageOf(TReportTreeNode* node, bool refresh);

  TReportFilters& Filters() { return FFilters; }
  const TReportFilters& Filters() const { return FFilters; }
  // The filters' parameters with GCurrentTime (now, in UTC).
  std::vector<TReportParameter> TextParameters() const;

  // Set while a report is fetched and drawn; selection changes and Refresh are refused then.
  bool Busy() const { return FBusy; }
  class TBusyScope {
  public:
    explicit TBusyScope(TReportManager& manager) : FManager(manager) { FManager.FBusy = true; }
    ~TBusyScope() { FManager.FBusy = false; }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

  private:
    TReportManager& FManager;
  };

private:
  void ClearTree();
  void AddReports(TReportTreeNode* root, const TXMLNode& group);
  void Forget(TReportTreeNode* node);

  TReportManagerServices FServices;
  TReportTree FTree;
  TXMLNode FSubdomainInfo;
  TXMLNode FCurrency;
  TXMLNode FTreeRoot;
  TReportTreeNode* FSubdomainRoot = nullptr;
  std::map<TReportTreeNode*, TXMLNode> FDefinitions;
  std::map<TReportTreeNode*, std::unique_ptr<IClassificationTreeViewHandler>> FHandlers;
  std::map<TReportTreeNode*, TXMLNode> FNodeXml;
  TReportFilters FFilters;
  bool FBusy = false;
};
