/*
 * Turns company, folder and user XML into list rows, collects a category's companies page by page,
 * and builds the XML that a picker or a user search hands on. A paging document holds the request
 * and the replies: NewCategoryPagingDocument creates it, PrepareFirstPage or PrepareNextPage sets
 * the position, and AddPageReply appends what came back. TCompanyRows::Fill then reads the
 * collected pages and asks AllPagesLoaded whether placeholder rows must follow. TCompanyRows owns
 * the data objects behind the rows but not the collection, and a row without data is a
 * placeholder. The selection and search functions keep no state between calls.
 */
#include "client/suppliers/UnitCompaniesAndUsersRules.h"

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelSessionHelpers.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr const char* QnNamespace = "xmlns:qn=\"quarnel-node-2.2\"";

std::string EnabledOrDefault(const TXMLNode& element) {
  return element.HasAttribute("isenabled") ? element.GetAttribute("isenabled") : "1";
}

TXMLNode NewQnElement(const std::string& name) {
  TXMLNode element = LoadXML("<" + name + " " + QnNamespace + "/>");
  EnsureQnSelection(element);
  return element;
}

}  // namespace

bool IsCompanyRowImage(int imageIndex) { return imageIndex == wiCompany || imageIndex == wiNetworkCompany; }

// The image chosen here also decides later what the row is: IsCompanyRow looks at the image alone,
// and RowKey takes companyid or categoryid accordingly.
TWorkspaceRow CompanyRowOf(const TXMLNode& element) {
  TWorkspaceRow row;
  row.Caption = element.GetAttribute("name");
  if (element.NodeName() == "qn:companycategory")
    row.ImageIndex = wiFolderClosed;
  else
    row.ImageIndex = element.HasAttribute("suppliernetworkcompanyid") ? wiNetworkCompany : wiCompany;
  row.SubItems = {element.GetAttribute("category"), EnabledOrDefault(element), element.GetAttribute("permissionusertypeid")};
  return row;
}

TWorkspaceRow UserRowOf(const TXMLNode& user) {
  TWorkspaceRow row;
  row.Caption = Format("%s, %s", {user.GetAttribute("lastname"), user.GetAttribute("firstname")});
  row.ImageIndex = wiUser;
  row.SubItems = {user.GetAttribute("telephone"), user.GetAttribute("email"), user.GetAttribute("notes"),
                  EnabledOrDefault(user), user.GetAttribute("permissionusertypeid")};
  return row;
}

// Without showInactive the attribute must be present and equal to 1, so a company lacking
// isenabled is listed only when inactive ones are shown.
std::string CompanyXPath(bool showInactive) {
  if (showInactive) return "qn:company | qn:companysearch/qn:searchresults/qn:company";
  return Format("qn:company[@isenabled = \"%d\"] | qn:companysearch/qn:searchresults/qn:company[@isenabled = \"%d\"]",
                {1, 1});
}

std::string UsersXPath(bool showInactive) {
  if (showInactive) return "qn:user[@userid] | qn:users/qn:user[@userid]";
  return Format("qn:user[(@userid) and (@isenabled = \"%d\")] | qn:users/qn:user[(@userid) and (@isenabled = \"%d\")]",
                {1, 1});
}

// ---- Paging -----------------------------------------------------------------------------------

TXMLNode NewCategoryPagingDocument(const std::string& subdomainClassesXml) {
  TXMLNode document = NewQnElement("qn:subdomaincategorycompaniesroot");
  TXMLNode request = AppendElement(document, "qn:subdomaincategorycompanies");
  request.SetAttribute("returncount", IntToStr(CompaniesPageSize));
  const TXMLNode classes = LoadXML(subdomainClassesXml);
  // A DOM node belongs to its own document, so the parsed classes are imported as a deep copy
  // before they are appended.
  request.AppendChild(document.OwnerDocument().ImportNode(classes, true));
  return document;
}

TXMLNode PageRequestElement(const TXMLNode& document) {
  return document.SelectSingleNode("qn:subdomaincategorycompanies");
}

// Earlier pages are dropped because Fill reads every qn:companies element in the document, and old
// pages would come back as rows.
void PrepareFirstPage(const TXMLNode& document) {
  PageRequestElement(document).SetAttribute("position", "1");
  RemoveNodes(document, "qn:companies");
}

void PrepareNextPage(const TXMLNode& document) {
  const TXMLNode request = PageRequestElement(document);
  // Positions count records from 1. If the page size were 50, the requests would start at 1, 51
  // and 101. A missing or unreadable position counts as 1.
  request.SetAttribute("position", IntToStr(StrToIntDef(request.GetAttribute("position"), 1) + CompaniesPageSize));
}

// A reply without a qn:companies element, or no reply at all, still adds an empty page.
// AllPagesLoaded then sees a short last page and the paging ends. The total is taken from the
// first reply that carries one and is not overwritten by later ones.
void AddPageReply(const TXMLNode& document, const TXMLNode& replyRoot) {
  const TXMLNode request = PageRequestElement(document);
  if (!request.HasAttribute("totalrecordcount") && replyRoot && replyRoot.HasAttribute("totalrecordcount"))
    request.SetAttribute("totalrecordcount", replyRoot.GetAttribute("totalrecordcount"));
  TXMLNode page;
  if (replyRoot) {
    EnsureQnSelection(replyRoot);
    page = replyRoot.NodeName() == "qn:companies" ? replyRoot : replyRoot.SelectSingleNode("qn:companies");
  }
  if (page)
    document.AppendChild(document.OwnerDocument().ImportNode(page, true));
  else
    AppendElement(document, "qn:companies");
}

bool AllPagesLoaded(const TXMLNode& document) {
  const TXMLNodeList pages = document.SelectNodes("qn:companies");
  // With no page yet, nothing has been fetched, so the list cannot be complete. Otherwise a last
  // page shorter than the request ends it: at 50 per page, 120 companies end with a page of 20,
  // while 100 need a third, empty page.
  if (pages.Empty()) return false;
  const int returnCount = StrToIntDef(PageRequestElement(document).GetAttribute("returncount"), CompaniesPageSize);
  return pages[pages.Count() - 1].SelectNodes("qn:company").Count() < returnCount;
}

// ---- Rows -------------------------------------------------------------------------------------

TCompanyRows::TCompanyRows(TVirtualListViewCollection& collection) : FCollection(collection) {}

TCompanyRows::~TCompanyRows() { Clear(); }

TXMLNode TCompanyRows::RowXml(int index) const {
  TQuarnelTreeNodeData* data = FCollection.GetItem(index).Data();
  return data ? data->XmlNode() : TXMLNode();
}

bool TCompanyRows::IsPlaceholder(int index) const { return FCollection.GetItem(index).Data() == nullptr; }

bool TCompanyRows::IsCompanyRow(int index) const { return IsCompanyRowImage(FCollection.GetItem(index).ImageIndex()); }

void TCompanyRows::SetRowXml(int index, const TXMLNode& element) {
  TVirtualListViewItem& item = FCollection.GetItem(index);
  // The data is keyed by the item's address, so an item must not move while its row exists. A
  // placeholder gets its data object here and thereby becomes a real row; a filled row keeps its
  // object and just receives the new element.
  std::unique_ptr<TQuarnelTreeNodeData>& data = FData[&item];
  if (!data) data = std::make_unique<TQuarnelTreeNodeData>();
  data->SetXmlNode(element);
  const TWorkspaceRow row = CompanyRowOf(element);
  FCollection.BeginUpdate();
  item.SetData(data.get());
  item.SetCaption(row.Caption);
  item.SetImageIndex(row.ImageIndex);
  item.GetSubItems().Clear();
  for (const std::string& text : row.SubItems) item.GetSubItems().Add(text);
  FCollection.EndUpdate();
}

int TCompanyRows::AddRow(const TXMLNode& element) {
  const int index = FCollection.Add().Index();
  SetRowXml(index, element);
  return index;
}

int TCompanyRows::AddPlaceholder() { return FCollection.Add().Index(); }

void TCompanyRows::DeleteRow(int index) {
  // The address is taken before the delete because it is the key in FData. Afterwards it serves
  // only for the lookup and is not dereferenced.
  const TVirtualListViewItem* item = &FCollection.GetItem(index);
  FCollection.Delete(index);
  FData.erase(item);
}

void TCompanyRows::Clear() {
  // The rows go first, since they hold plain pointers to the objects that FData owns.
  FCollection.Clear();
  FData.clear();
}

void TCompanyRows::DeletePlaceholders() {
  FCollection.BeginUpdate();
  // Counting down keeps the remaining indexes valid while rows are removed.
  for (int i = Count() - 1; i >= 0; --i)
    if (IsPlaceholder(i)) DeleteRow(i);
  FCollection.EndUpdate();
}

// The prefix keeps a company and a folder with the same number apart. Placeholders, rows without
// an id and indexes out of range give an empty key, which IndexOfKey does not match to any row.
std::string TCompanyRows::RowKey(int index) const {
  if (index < 0 || index >= Count()) return {};
  const TXMLNode element = RowXml(index);
  if (!element) return {};
  if (IsCompanyRow(index)) {
    const std::string id = element.GetAttribute("companyid");
    return id.empty() ? std::string() : "company:" + id;
  }
  const std::string id = element.GetAttribute("categoryid");
  return id.empty() ? std::string() : "category:" + id;
}

int TCompanyRows::IndexOfKey(const std::string& key) const {
  if (key.empty()) return -1;
  for (int i = 0; i < Count(); ++i)
    if (RowKey(i) == key) return i;
  return -1;
}

bool TCompanyRows::Fill(const TXMLNode& nodeXml, TCompanyListSource source, bool rebuild, bool showInactive) {
  bool allLoaded = true;
  FCollection.BeginUpdate();
  // Only a category's list comes in pages that a fill adds to; any other list is filled whole.
  if (rebuild || source != TCompanyListSource::clsClassificationCategory) Clear();
  if (nodeXml) EnsureQnSelection(nodeXml);
  if (source == TCompanyListSource::clsClassificationCategory && nodeXml) {
    const std::string filter = showInactive ? "" : Format("[@isenabled = \"%d\"]", {1});
    const TXMLNodeList companies = nodeXml.SelectNodes("qn:companies/qn:company" + filter);
    // Companies and rows are matched by position, so filled rows stay untouched, placeholders are
    // replaced and the rest is appended. With 50 filled rows and 3 placeholders, a document of 70
    // companies fills rows 50 to 52 and adds 53 to 69.
    for (int i = 0; i < companies.Count(); ++i) {
      if (i >= Count())
        AddRow(companies[i]);
      else if (IsPlaceholder(i))
        SetRowXml(i, companies[i]);
    }
    // The page check counts companies without the isenabled filter, so hidden inactive ones do not
    // make a full page look short.
    allLoaded = AllPagesLoaded(nodeXml);
    if (!allLoaded)
      for (int i = 0; i < CompanyPlaceholderRows; ++i) AddPlaceholder();
  } else if (source == TCompanyListSource::clsElement && nodeXml) {
    for (const TXMLNode& folder : nodeXml.SelectNodes("qn:companycategory")) AddRow(folder);
    for (const TXMLNode& company : nodeXml.SelectNodes(CompanyXPath(showInactive))) AddRow(company);
  }
  FCollection.EndUpdate();
  return allLoaded;
}

// ---- Selection --------------------------------------------------------------------------------

TSelectionFlags SelectionFlagsOf(const std::vector<TXMLNode>& selectedRows) {
  TSelectionFlags flags;
  for (const TXMLNode& row : selectedRows) {
    // Any value other than "0", a missing one included, counts as a bidder.
    if (row.GetAttribute("permissionusertypeid") == "0")
      flags.Sponsors = true;
    else
      flags.Bidders = true;
    if (flags.Sponsors && flags.Bidders) break;
  }
  return flags;
}

bool CanEditSelection(const TSelectionFlags& flags, bool mayEditSponsors, bool mayEditBidders) {
  // A mixed selection needs both rights. An empty one sets neither flag and is allowed.
  if (flags.Sponsors && flags.Bidders) return mayEditSponsors && mayEditBidders;
  if (flags.Sponsors) return mayEditSponsors;
  if (flags.Bidders) return mayEditBidders;
  return true;
}

bool IsPickerOKEnabled(const TPickerSelection& s) {
  if (s.Mode == wmPickCompanies || s.Mode == wmPickOneCompany) return s.FirstSelectedIsCompany;
  // Selected companies can stand for their users, which matches the fallback in PickerSelectionXml
  // when no user is selected.
  if (s.Mode == wmPickUsers)
    return s.UserSelected || (s.AnyCompanySelected && (s.UsersListHasRows || s.EverySelectedCompanyHasUsers));
  return false;
}

const char* PickerRefusalText(int mode) { return mode == wmPickUsers ? SPickerChooseUsers : SPickerChooseCompany; }

std::vector<TXMLNode> CompanyUsers(const TXMLNode& company) {
  EnsureQnSelection(company);
  const TXMLNodeList users = company.SelectNodes("qn:user | qn:users/qn:user");
  return users.Nodes();
}

std::string PickerSelectionXml(int mode, const std::vector<TXMLNode>& selectedUsers,
                               const std::vector<TXMLNode>& selectedRows, const TXMLNode& selectedCompanyRow,
                               const TXMLNode& rootCategory) {
  std::string pieces;
  if (mode == wmPickUsers) {
    if (!selectedUsers.empty()) {
      if (rootCategory) EnsureQnSelection(rootCategory);
      // The attributes are written into the passed elements themselves, so the caller's users are
      // changed too. If no company is found, an earlier iscompanyenabled is removed so that no
      // outdated value is handed on.
      for (const TXMLNode& user : selectedUsers) {
        // The company id enters the expression only as a number: anything else finds none.
        int companyId = 0;
        TXMLNode company;
        if (rootCategory && TryStrToInt(user.GetAttribute("companyid"), companyId))
          company = rootCategory.SelectSingleNode(Format("qn:company[@companyid = \"%d\"]", {companyId}));
        if (company)
          user.SetAttribute("iscompanyenabled", company.GetAttribute("isenabled"));
        else
          user.RemoveAttribute("iscompanyenabled");
        if (user.GetAttribute("companyname").empty() && selectedCompanyRow)
          user.SetAttribute("companyname", selectedCompanyRow.GetAttribute("name"));
        pieces += user.Xml();
      }
    } else {
      // With no user selected, all users of the selected companies are returned. The row is the
      // company itself, so no lookup by id is needed.
      for (const TXMLNode& row : selectedRows) {
        for (const TXMLNode& user : CompanyUsers(row)) {
          user.SetAttribute("iscompanyenabled", row.GetAttribute("isenabled"));
          if (user.GetAttribute("companyname").empty()) user.SetAttribute("companyname", row.GetAttribute("name"));
          pieces += user.Xml();
        }
      }
    }
    return std::string("<qn:users ") + QnNamespace + ">" + pieces + "</qn:users>";
  }
  if (mode == wmPickCompanies || mode == wmPickOneCompany) {
    for (const TXMLNode& row : selectedRows) pieces += row.Xml();
    return std::string("<qn:companies ") + QnNamespace + ">" + pieces + "</qn:companies>";
  }
  return {};
}

// ---- User search ------------------------------------------------------------------------------

bool IsUserSearchEnabled(const TUserSearchFields& f) {
  return !f.CompanyName.empty() || !f.FirstName.empty() || !f.LastName.empty() || !f.UserName.empty() ||
         !f.Keywords.empty() || f.RoleChosen;
}

std::string UserSearchRequest(const TUserSearchFields& f) {
  const TXMLNode search = NewQnElement("qn:companysearch");
  // Empty fields are left out of the request instead of being sent as empty attributes.
  const auto set = [&](const char* name, const std::string& value) {
    if (!value.empty()) search.SetAttribute(name, value);
  };
  set("companyname", f.CompanyName);
  set("firstname", f.FirstName);
  set("lastname", f.LastName);
  set("username", f.UserName);
  if (f.RoleChosen) search.SetAttribute("permissionroleid", f.PermissionRoleID);
  std::string words = f.Keywords;
  for (char& c : words)
    if (c == ',' || c == ';' || c == '\t') c = ' ';
  size_t start = 0;
  while (start < words.size()) {
    size_t end = words.find(' ', start);
    if (end == std::string::npos) end = words.size();
    // Separators in a row produce empty pieces, which are skipped: "pump, valve;;seal" gives the
    // three keywords pump, valve and seal.
    if (end > start) AppendElement(search, "qn:keyword").SetAttribute("keyword", words.substr(start, end - start));
    start = end + 1;
  }
  return search.Xml();
}
