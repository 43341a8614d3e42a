// The workspace's rules without widgets: rows of an element, paging of a classification
// category, selection flags and the permission test, the picker's OK rule and result, and the
// user search request.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/suppliers/UnitCompaniesAndUsersRules.h"
#include "tests/client/suppliers/SupplierTestTexts.h"

namespace {

// Exercises the workspace rules on small XML texts, with a list view that does no drawing. The
// helpers build elements, company pages and service replies. The paging tests then run the cycle
// the rules expect: create the paging document, prepare the first or next page, add the reply, and
// fill the rows from the document. The selection, picker and search tests need no such sequence,
// as they hand over values and compare the result. Xml inserts Qn after the element name, so its
// second argument must supply the rest up to the closing tag.
TXMLNode Xml(const std::string& element, const std::string& rest) {
  TXMLNode node = LoadXML("<" + element + " " + Qn + rest);
  EnsureQnSelection(node);
  return node;
}

// Drops the event hooks and redraws, so a test reads its rows from the collection and from
// TCompanyRows, not from the view.
class TFakeListView : public IVirtualListView {
public:
  void SetOwnerData(bool) override {}
  void SetItemsCount(int count) override { Count = count; }
  bool IsReportStyle() const override { return true; }
  void Invalidate() override {}
  void SetOnData(TDataEvent) override {}
  void SetOnDataFind(TDataFindEvent) override {}
  int Count = 0;
};

// Id and name carry the running number: Companies(101, 37) yields C101 to C137, so a name shows
// where a row belongs across page borders.
std::string Companies(int first, int count, bool enabled = true) {
  std::string text = "<qn:companies>";
  for (int i = first; i < first + count; ++i)
    text += "<qn:company companyid=\"" + std::to_string(i) + "\" name=\"C" + std::to_string(i) + "\" isenabled=\"" +
            (enabled ? "1" : "0") + "\"/>";
  return text + "</qn:companies>";
}

// The total is 137 whatever the page holds. An empty inner text gives a reply with no companies
// element at all, which is a different case from an empty one.
TXMLNode PageReply(const std::string& inner) {
  return Xml("qn:subdomaincategorycompanies", " totalrecordcount=\"137\">" + inner + "</qn:subdomaincategorycompanies>");
}

const char* Path =
    "<qn:subdomainclasses xmlns:qn=\"quarnel-node-2.2\"><qn:subdomainclass subdomainclassid=\"1\">"
    "<qn:subdomaincategory subdomaincategoryid=\"12\"/></qn:subdomainclass></qn:subdomainclasses>";

TEST(WorkspaceRows, RowsShowFoldersThenCompaniesWithTheirImagesAndDefaults) {
  const TXMLNode folder = Xml("qn:companycategory",
                              " categoryid=\"1\"><qn:companycategory categoryid=\"3\" name=\"Sheet\"/>"
                              "<qn:company companyid=\"7\" name=\"Off\" isenabled=\"0\" permissionusertypeid=\"1\"/>"
                              "<qn:company companyid=\"8\" name=\"Net\" suppliernetworkcompanyid=\"5\" isenabled=\"1\"/>"
                              "<qn:company companyid=\"9\" name=\"Quiet\" permissionusertypeid=\"0\"/></qn:companycategory>");
  TFakeListView view;
  TVirtualListViewCollection collection(&view);
  TCompanyRows rows(collection);
  struct TCase {
    bool ShowInactive;
    std::vector<std::string> Captions;
  };
  // A company without isenabled shows as enabled, but only while inactive entries are shown.
  const TCase cases[] = {{true, {"Sheet", "Off", "Net", "Quiet"}}, {false, {"Sheet", "Net"}}};
  for (const TCase& c : cases) {
    // The third argument asks for a rebuild, so the second case does not start with the rows left
    // by the first.
    EXPECT_TRUE(rows.Fill(folder, TCompanyListSource::clsElement, true, c.ShowInactive));
    std::vector<std::string> captions;
    for (int i = 0; i < rows.Count(); ++i) captions.push_back(collection.GetItem(i).Caption());
    EXPECT_EQ(captions, c.Captions);
  }
  rows.Fill(folder, TCompanyListSource::clsElement, true, true);
  EXPECT_EQ(collection.GetItem(0).ImageIndex(), wiFolderClosed);
  EXPECT_EQ(collection.GetItem(1).ImageIndex(), wiCompany);
  // Net carries a suppliernetworkcompanyid, and that is what sets its image apart from the one for
  // Off.
  EXPECT_EQ(collection.GetItem(2).ImageIndex(), wiNetworkCompany);
  EXPECT_FALSE(rows.IsCompanyRow(0));
  EXPECT_TRUE(rows.IsCompanyRow(2));
  // The second subitem is the enabled flag: Off has isenabled 0, while Quiet has no such attribute
  // and falls back to 1.
  EXPECT_EQ(collection.GetItem(1).GetSubItems()[1], "0");
  EXPECT_EQ(collection.GetItem(3).GetSubItems()[1], "1");
  // A row leads back to the element it was made from, not just to its texts.
  EXPECT_EQ(rows.RowXml(3).GetAttribute("companyid"), "9");
  // The classification root and classes show nothing.
  EXPECT_TRUE(rows.Fill(folder, TCompanyListSource::clsClassificationOther, true, true));
  EXPECT_EQ(rows.Count(), 0);

  const TWorkspaceRow user = UserRowOf(Xml("qn:user", " lastname=\"Lee\" firstname=\"Ann\" telephone=\"1\" email=\"a@x\"/>"));
  EXPECT_EQ(user.Caption, "Lee, Ann");
  EXPECT_EQ(user.ImageIndex, wiUser);
  // Missing attributes leave an empty string in their place, so the subitems keep their positions.
  EXPECT_EQ(user.SubItems, (std::vector<std::string>{"1", "a@x", "", "1", ""}));
}

// A folder has no pages: filling it again without a rebuild (after a company was edited there)
// shows each row once, with the edit.
TEST(WorkspaceRows, AFolderFilledAgainShowsEachRowOnce) {
  const TXMLNode folder = Xml("qn:companycategory",
                              " categoryid=\"1\"><qn:companycategory categoryid=\"3\" name=\"Sheet\"/>"
                              "<qn:company companyid=\"8\" name=\"Net\" isenabled=\"1\"/></qn:companycategory>");
  TFakeListView view;
  TVirtualListViewCollection collection(&view);
  TCompanyRows rows(collection);
  EXPECT_TRUE(rows.Fill(folder, TCompanyListSource::clsElement, true, true));
  folder.SelectSingleNode("qn:company").SetAttribute("name", "Net Steel");
  // Without a rebuild a category fill appends the next page; for a folder the same flag must not
  // add the rows a second time.
  EXPECT_TRUE(rows.Fill(folder, TCompanyListSource::clsElement, false, true));
  std::vector<std::string> captions;
  for (int i = 0; i < rows.Count(); ++i) captions.push_back(collection.GetItem(i).Caption());
  EXPECT_EQ(captions, (std::vector<std::string>{"Sheet", "Net Steel"}));
}

// With inactive users shown, 1, 2 and 3 match, and the entry without a userid does not. Without
// them only user 1 is left, because user 3 has no isenabled and a missing attribute does not count
// as enabled here.
TEST(WorkspaceRows, UsersOfACompanyFollowTheInactiveRule) {
  const TXMLNode company = Xml("qn:company", "><qn:users><qn:user userid=\"1\" isenabled=\"1\"/><qn:user userid=\"2\" isenabled=\"0\"/>"
                                             "<qn:user userid=\"3\"/><qn:user/></qn:users></qn:company>");
  EXPECT_EQ(company.SelectNodes(UsersXPath(true)).Count(), 3);
  EXPECT_EQ(company.SelectNodes(UsersXPath(false)).Count(), 1);
}

// A page holds 100 companies. After a full page more may follow, so 10 placeholders are added and
// 100 companies make 110 rows. A page with fewer ends the loading: 100 and then 37 make 137 rows.
// The length of the page decides and not the total, since 100 followed by an empty page counts as
// complete although the reply says 137.
TEST(CategoryPaging, PagesFillPlaceholdersUntilAShortPage) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Pages;  // each reply's inner XML
    int Rows;                        // after the last fill
    bool AllLoaded;
  };
  const TCase cases[] = {
      {"100 then an empty page", {Companies(1, 100), "<qn:companies/>"}, 100, true},
      {"100 then 37", {Companies(1, 100), Companies(101, 37)}, 137, true},
      {"100 only", {Companies(1, 100)}, 110, false},
      {"an answer without a page", {""}, 0, true},
      {"37 at once", {Companies(1, 37)}, 37, true},
  };
  for (const TCase& c : cases) {
    TFakeListView view;
    TVirtualListViewCollection collection(&view);
    TCompanyRows rows(collection);
    const TXMLNode document = NewCategoryPagingDocument(Path);
    // A new document has no page yet and must not pass for a finished one, or the first request
    // would not be sent.
    EXPECT_FALSE(AllPagesLoaded(document)) << c.Name;
    for (size_t page = 0; page < c.Pages.size(); ++page) {
      if (page == 0)
        PrepareFirstPage(document);
      else
        PrepareNextPage(document);
      // Positions count from 1: the first page asks from 1, the second from 101.
      EXPECT_EQ(PageRequestElement(document).GetAttribute("position"), std::to_string(1 + 100 * page)) << c.Name;
      AddPageReply(document, PageReply(c.Pages[page]));
      // Only the first page rebuilds. Later pages have to keep the rows already there and put real
      // companies where the placeholders were.
      rows.Fill(document, TCompanyListSource::clsClassificationCategory, page == 0, true);
    }
    EXPECT_EQ(AllPagesLoaded(document), c.AllLoaded) << c.Name;
    // Placeholders go once everything is loaded.
    if (c.AllLoaded) rows.DeletePlaceholders();
    EXPECT_EQ(rows.Count(), c.Rows) << c.Name;
    // Row i must hold company i + 1, which would fail if a page were added twice, out of order or
    // behind leftover placeholders. A placeholder has no company to compare, so it is skipped.
    for (int i = 0; i < rows.Count(); ++i)
      if (!rows.IsPlaceholder(i)) EXPECT_EQ(rows.RowXml(i).GetAttribute("name"), "C" + std::to_string(i + 1)) << c.Name;
    // The total arrives with the reply and is copied to the request element, where it can be read
    // after loading.
    EXPECT_EQ(PageRequestElement(document).GetAttribute("totalrecordcount"), "137") << c.Name;
  }
}

TEST(CategoryPaging, TheRequestCarriesThePathAndAFirstPageDropsEarlierPages) {
  const TXMLNode document = NewCategoryPagingDocument(Path);
  // This is the live element inside the document, so the position read through it at the end shows
  // that PrepareFirstPage resets it in place.
  const TXMLNode request = PageRequestElement(document);
  EXPECT_EQ(request.GetAttribute("returncount"), "100");
  EXPECT_TRUE(request.SelectSingleNode("qn:subdomainclasses/qn:subdomainclass[@subdomainclassid = '1']/"
                                       "qn:subdomaincategory[@subdomaincategoryid = '12']"));
  PrepareFirstPage(document);
  AddPageReply(document, PageReply(Companies(1, 100)));
  PrepareNextPage(document);
  AddPageReply(document, PageReply(Companies(101, 3)));
  // Two pages with 103 companies are in the document by now. Starting over has to remove both, or
  // the next fill would mix old and new companies.
  PrepareFirstPage(document);
  EXPECT_EQ(document.SelectNodes("qn:companies").Count(), 0);
  EXPECT_EQ(request.GetAttribute("position"), "1");
}

// User type 0 sets Sponsors and type 1 sets Bidders. The two rights given to CanEditSelection are
// 501 and 502, in that order: sponsors need the first, bidders the second, and a mixed selection
// needs both. With nothing selected neither flag is set, so either right alone is enough.
TEST(WorkspaceSelection, FlagsAndEditRights) {
  struct TCase {
    std::vector<std::string> Types;  // permissionusertypeid per row; "-" for none
    bool Sponsors, Bidders;
    bool Edit501Only, Edit502Only, EditBoth;
  };
  const TCase cases[] = {
      {{}, false, false, true, true, true},
      {{"0"}, true, false, true, false, true},
      {{"1"}, false, true, false, true, true},
      {{"-"}, false, true, false, true, true},  // a category row counts as bidder
      {{"0", "1"}, true, true, false, false, true},
  };
  for (const TCase& c : cases) {
    std::vector<TXMLNode> rows;
    // The row for "-" is a category element, which has no permissionusertypeid to read.
    for (const std::string& type : c.Types)
      rows.push_back(type == "-" ? Xml("qn:companycategory", "/>")
                                 : Xml("qn:company", " permissionusertypeid=\"" + type + "\"/>"));
    const TSelectionFlags flags = SelectionFlagsOf(rows);
    EXPECT_EQ(flags.Sponsors, c.Sponsors);
    EXPECT_EQ(flags.Bidders, c.Bidders);
    EXPECT_EQ(CanEditSelection(flags, true, false), c.Edit501Only);
    EXPECT_EQ(CanEditSelection(flags, false, true), c.Edit502Only);
    EXPECT_EQ(CanEditSelection(flags, true, true), c.EditBoth);
  }
}

// Browse mode keeps OK off even with every flag set. Picking companies goes by the first selected
// row, so a category in front blocks it although a company is selected too. When picking users, a
// selected company can stand in for a user, provided its users are shown or every selected company
// has users.
TEST(PickerRules, OKByModeAndSelection) {
  struct TCase {
    const char* Name;
    TPickerSelection Selection;
    bool Enabled;
  };
  const TCase cases[] = {
      {"browse", {wmBrowse, true, true, true, true, true}, false},
      {"companies, company first", {wmPickCompanies, true, true, false, false, false}, true},
      {"companies, category row first", {wmPickCompanies, false, true, false, false, false}, false},
      {"one company", {wmPickOneCompany, true, true, false, false, false}, true},
      {"users, a user", {wmPickUsers, false, false, true, true, false}, true},
      {"users, company without users", {wmPickUsers, true, true, false, false, false}, false},
      {"users, company with users shown", {wmPickUsers, true, true, false, true, false}, true},
      {"users, every company has users", {wmPickUsers, true, true, false, false, true}, true},
      {"users, nothing", {wmPickUsers, false, false, false, false, false}, false},
  };
  for (const TCase& c : cases) EXPECT_EQ(IsPickerOKEnabled(c.Selection), c.Enabled) << c.Name;
}

TEST(PickerRules, TheResultByMode) {
  // The root lists company 5 as disabled while the company element below has it enabled, so the
  // expected 0 or 1 reveals which of the two was read.
  const TXMLNode root = Xml("qn:companycategory",
                            "><qn:company companyid=\"5\" name=\"Root Co\" isenabled=\"0\"/></qn:companycategory>");
  const TXMLNode company = Xml("qn:company", " companyid=\"5\" name=\"Root Co\" isenabled=\"1\"><qn:users>"
                                             "<qn:user userid=\"1\" companyid=\"5\"/><qn:user userid=\"2\" companyid=\"5\" "
                                             "companyname=\"Own\"/></qn:users></qn:company>");
  const TXMLNode inFolder = Xml("qn:user", " userid=\"3\" companyid=\"6\"/>");
  const TXMLNode injected = Xml("qn:user", " userid=\"4\" companyid='5\"] | //*[\"'/>");
  const std::vector<TXMLNode> users = CompanyUsers(company);
  // Stops the test here if the count is wrong, because users[0] is used below.
  ASSERT_EQ(users.size(), 2u);

  // Chosen users: iscompanyenabled from the root's company; none for others; name filled in.
  const TXMLNode picked = LoadXML(PickerSelectionXml(wmPickUsers, {users[0], inFolder, injected}, {company}, company, root));
  EnsureQnSelection(picked);
  ASSERT_EQ(picked.NodeName(), "qn:users");
  const TXMLNodeList result = picked.SelectNodes("qn:user");
  ASSERT_EQ(result.Count(), 3);
  EXPECT_EQ(result[0].GetAttribute("iscompanyenabled"), "0");
  EXPECT_EQ(result[0].GetAttribute("companyname"), "Root Co");
  // Company 6 is not in the root, so the flag is left out and not guessed. The name is still
  // filled in, from the company passed along and not by the user's own companyid.
  EXPECT_FALSE(result[1].HasAttribute("iscompanyenabled"));
  EXPECT_EQ(result[1].GetAttribute("companyname"), "Root Co");
  // An id that is not a number finds no company instead of changing the expression.
  EXPECT_FALSE(result[2].HasAttribute("iscompanyenabled"));

  // Only companies chosen: their users, enabled as the row says.
  const TXMLNode fromCompanies = LoadXML(PickerSelectionXml(wmPickUsers, {}, {company}, company, root));
  EnsureQnSelection(fromCompanies);
  const TXMLNodeList all = fromCompanies.SelectNodes("qn:user");
  ASSERT_EQ(all.Count(), 2);
  EXPECT_EQ(all[0].GetAttribute("iscompanyenabled"), "1");
  // A company name the user already has is kept; only a missing one is filled in.
  EXPECT_EQ(all[1].GetAttribute("companyname"), "Own");

  for (int mode : {wmPickCompanies, wmPickOneCompany}) {
    // Users are passed in as well, to show that the company modes ignore them.
    const TXMLNode companies = LoadXML(PickerSelectionXml(mode, users, {company}, company, root));
    EXPECT_EQ(companies.NodeName(), "qn:companies");
    EXPECT_EQ(companies.FirstChild().GetAttribute("companyid"), "5");
  }
  // Browse mode gives an empty string and not an empty element, so the result cannot simply be
  // parsed as in the other modes.
  EXPECT_EQ(PickerSelectionXml(wmBrowse, users, {company}, company, root), "");
}

// An empty field adds no attribute. Keywords are split at commas, semicolons and spaces, and a run
// of these yields no empty keyword: "steel, coil;;sheet  bar" gives four. A chosen role is enough
// on its own to enable the search.
TEST(UserSearch, FieldsRoleAndKeywords) {
  struct TCase {
    TUserSearchFields Fields;
    bool Enabled;
    std::vector<std::string> Attributes;  // name=value
    std::vector<std::string> Keywords;
  };
  const TCase cases[] = {
      {{}, false, {}, {}},
      {{"Acme", "", "Lee", "", "", false, ""}, true, {"companyname=Acme", "lastname=Lee"}, {}},
      {{"", "", "", "", "steel, coil;;sheet  bar", false, ""}, true, {}, {"steel", "coil", "sheet", "bar"}},
      {{"", "", "", "", "", true, "2"}, true, {"permissionroleid=2"}, {}},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(IsUserSearchEnabled(c.Fields), c.Enabled);
    // The request is built even where the search is disabled; the first case then gives a bare
    // companysearch element.
    const TXMLNode request = LoadXML(UserSearchRequest(c.Fields));
    EnsureQnSelection(request);
    EXPECT_EQ(request.NodeName(), "qn:companysearch");
    std::vector<std::string> attributes;
    // The namespace declaration is listed among the attributes here, so it is skipped to leave
    // just the search fields.
    for (const TXMLNode& attribute : request.Attributes())
      if (attribute.NodeName() != "xmlns:qn") attributes.push_back(attribute.NodeName() + "=" + attribute.NodeValue());
    EXPECT_EQ(attributes, c.Attributes);
    std::vector<std::string> keywords;
    for (const TXMLNode& keyword : request.SelectNodes("qn:keyword")) keywords.push_back(keyword.GetAttribute("keyword"));
    EXPECT_EQ(keywords, c.Keywords);
  }
}

}  // namespace
