#pragma once
// The rules of the companies-and-users workspace that need no widget: the rows the company and
// users lists show for an element, the paging of a classification category's companies, the
// selection flags and the permission test, the picker's OK rule and result, and the request of
// the user search.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/os/VirtualListViewCollection.h"
#include "platform/xml/XmlDom.h"

class TQuarnelTreeNodeData;

inline constexpr const char* SAllCategories = "_CAllCategories|All Categories";
inline constexpr const char* SCaptionSearchResults = "_CCaptionSearchResults|Search Results";
inline constexpr const char* SCaptionSavedSearches = "_CCaption|Saved Searches";
inline constexpr const char* SDashboardNodeText = "_CDashboardNodeText|Dashboard";
inline constexpr const char* SAnyPermissionRole = "_CAnyPermissionRole|(any)";
// Why the picker's OK takes nothing: the rule refused the chosen rows, or the list was filled
// again without the company the user had chosen.
inline constexpr const char* SPickerChooseCompany = "_CPickerChooseCompany|Choose a company to take.";
inline constexpr const char* SPickerChooseUsers =
    "_CPickerChooseUsers|Choose a user, or a company that has users, to take.";
inline constexpr const char* SPickerChoiceGone =
    "_CPickerChoiceGone|The company you had chosen is no longer listed here; choose again.";

// Images of the tree and both lists.
enum : int {
  wiFolderClosed = 0,
  wiFolderOpen = 1,
  wiCompany = 2,
  wiUser = 3,
  wiSearchResults = 4,
  wiClassificationBase = 5,  // root, class, category: 5, 6, 7
  wiNetworkCompany = 8,
  wiSavedSearches = 9,
  wiSavedSearch = 10,
  wiDashboard = 11,
};

// Modes of the workspace.
enum : int { wmBrowse = 0, wmPickUsers = 1, wmPickCompanies = 2, wmPickOneCompany = 3 };

inline constexpr int CompaniesPageSize = 100;
inline constexpr int CompanyPlaceholderRows = 10;

bool IsCompanyRowImage(int imageIndex);

struct TWorkspaceRow {
  std::string Caption;
  int ImageIndex = -1;
  std::vector<std::string> SubItems;
};
// A category or company element as a company-list row: name; category, isenabled (1 when
// absent), permissionusertypeid.
TWorkspaceRow CompanyRowOf(const TXMLNode& element);
// "last, first"; telephone, email, notes, isenabled (1 when absent), permissionusertypeid.
TWorkspaceRow UserRowOf(const TXMLNode& user);

// The companies a node shows; disabled ones (and ones without isenabled) only with showInactive.
std::string CompanyXPath(bool showInactive);
// The users of a company element, under the same rule.
std::string UsersXPath(bool showInactive);

// ---- Paging of a classification category ------------------------------------------------------

// The request document of a classification category's companies: returncount 100 and the
// drill-down path, the qn:subdomainclasses text of the classification handler.
TXMLNode NewCategoryPagingDocument(const std::string& subdomainClassesXml);
// First page (position 1, earlier pages dropped) or the next one (position + 100).
void PrepareFirstPage(const TXMLNode& document);
void PrepareNextPage(const TXMLNode& document);
// The element to send.
TXMLNode PageRequestElement(const TXMLNode& document);
// Keeps totalrecordcount and appends the answer's page. An answer without a page counts as an
// empty last page, so a placeholder never asks again.
void AddPageReply(const TXMLNode& document, const TXMLNode& replyRoot);
// At least one page, and the last one is shorter than returncount.
bool AllPagesLoaded(const TXMLNode& document);

// ---- The company list's rows ------------------------------------------------------------------

// What the selected tree node is, for filling the company list.
enum class TCompanyListSource {
  clsNone,                      // nothing selected, or a node without an element
  clsClassificationCategory,    // pages of companies
  clsClassificationOther,       // the classification root or a class: no rows
  clsElement,                   // folders first, then companies
};

// The rows of the company list over an owner-data row collection; a row without data is a
// placeholder for a page still to come. The rows own their data.
class TCompanyRows {
public:
  explicit TCompanyRows(TVirtualListViewCollection& collection);
  ~TCompanyRows();
  TCompanyRows(const TCompanyRows&) = delete;
  TCompanyRows& operator=(const TCompanyRows&) = delete;

  int Count() const { return FCollection.Count(); }
  TXMLNode RowXml(int index) const;
  bool IsPlaceholder(int index) const;
  bool IsCompanyRow(int index) const;
  // Binds the element and shows it.
  void SetRowXml(int index, const TXMLNode& element);
  int AddRow(const TXMLNode& element);
  int AddPlaceholder();
  void DeleteRow(int index);
  void Clear();

  // Fills from the node's element; without rebuild the rows stay and a further page fills its
  // placeholders and appends. Returns whether all pages are loaded (true but for a category
  // whose last page was full, which then ends in placeholders).
  bool Fill(const TXMLNode& nodeXml, TCompanyListSource source, bool rebuild, bool showInactive);
  // Removes every placeholder row.
  void DeletePlaceholders();
  // The row that shows the element of that key (RowKey), -1 when none does.
  int IndexOfKey(const std::string& key) const;
  // What identifies a row across fills: its company's or folder's id; empty for a placeholder
  // or an element without an id.
  std::string RowKey(int index) const;

  TVirtualListViewCollection& Collection() const { return FCollection; }

private:
  TVirtualListViewCollection& FCollection;
  std::unordered_map<const TVirtualListViewItem*, std::unique_ptr<TQuarnelTreeNodeData>> FData;
};

// ---- Selection ----------------------------------------------------------------------------------

struct TSelectionFlags {
  bool Sponsors = false;
  bool Bidders = false;
};
// permissionusertypeid "0" is a sponsor; any other value, or none (category rows), a bidder.
TSelectionFlags SelectionFlagsOf(const std::vector<TXMLNode>& selectedRows);
// Both types need 501 and 502, sponsors 501, bidders 502; nothing selected is editable.
bool CanEditSelection(const TSelectionFlags& flags, bool mayEditSponsors, bool mayEditBidders);

// What the picker's OK depends on.
struct TPickerSelection {
  int Mode = wmBrowse;
  bool FirstSelectedIsCompany = false;
  bool AnyCompanySelected = false;
  bool UserSelected = false;
  bool UsersListHasRows = false;
  bool EverySelectedCompanyHasUsers = false;
};
bool IsPickerOKEnabled(const TPickerSelection& selection);
// The reason shown when OK takes nothing in that mode.
const char* PickerRefusalText(int mode);

// The users a company element holds (qn:user and qn:users/qn:user).
std::vector<TXMLNode> CompanyUsers(const TXMLNode& company);

// The picker's result. Mode 1 with users chosen: each user with iscompanyenabled from its
// company among the root category's children (removed when not there) and companyname from the
// selected company row when missing; mode 1 with only companies: their users; modes 2 and 3:
// the rows. Empty text in mode 0.
std::string PickerSelectionXml(int mode, const std::vector<TXMLNode>& selectedUsers,
                               const std::vector<TXMLNode>& selectedRows, const TXMLNode& selectedCompanyRow,
                               const TXMLNode& rootCategory);

// ---- User search --------------------------------------------------------------------------------

struct TUserSearchFields {
  std::string CompanyName;
  std::string FirstName;
  std::string LastName;
  std::string UserName;
  std::string Keywords;
  // The chosen role's permissionroleid; empty for "(any)".
  bool RoleChosen = false;
  std::string PermissionRoleID;
};
bool IsUserSearchEnabled(const TUserSearchFields& fields);
// <qn:companysearch/> with the non-empty fields, the role and one qn:keyword per word of the
// keywords (split at ",", ";" and blanks).
std::string UserSearchRequest(const TUserSearchFields& fields);
