#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "client/admin/UnitMediatorQVAuditLog.h"
#include "client/admin/UnitQVAuditLog.h"
#include "tests/client/admin/AdminTestSupport.h"

using namespace admin_test;

namespace {

// RegisterOnce runs first so that the classes and namespace declarations are in place whichever
// test runs first. The attributes are pasted into the element as they stand, so callers must pass
// well-formed XML with quoted, escaped values.
std::unique_ptr<TQVAuditLogEntry> Entry(const std::string& attributes) {
  RegisterOnce();
  return TQVDataObjectFactory::CreateObjectFromXML<TQVAuditLogEntry>(
      "<qn:auditlogentry xmlns:qn=\"quarnel-node-2.2\" " + attributes + "/>", true);
}

// ---- Data objects ---------------------------------------------------------------------------------

TEST(AuditLogObjects, UserNamesWithoutAUserReadAsSystemGeneratedAndAreStored) {
  // A missing user id and an id of 0 both mean that there is no user, and the stored name then
  // gives way: "Old" becomes "(System-Generated)". User and performer are decided separately, so
  // in the third case "Sam" stays while the performer, with id 0, gets the placeholder.
  struct TCase {
    const char* Attributes;
    const char* User;
    const char* Performer;
  } cases[] = {
      {"username=\"Old\"", "(System-Generated)", "(System-Generated)"},
      {"userid=\"0\" username=\"Old\" performedbyuserid=\"5\" performedbyusername=\"Pat\"", "(System-Generated)", "Pat"},
      {"userid=\"7\" username=\"Sam\" performedbyuserid=\"0\"", "Sam", "(System-Generated)"},
  };
  for (const TCase& c : cases) {
    auto entry = Entry(c.Attributes);
    EXPECT_EQ(entry->GetUserName().GetAsString(), c.User) << c.Attributes;
    EXPECT_EQ(entry->GetPerformedByUserName().GetAsString(), c.Performer) << c.Attributes;
    // The text is written into the element, not only returned.
    EXPECT_EQ(entry->Parser().GetAttribute("username"), c.User) << c.Attributes;
  }
}

// An entry of type 1 supplies its own external id even when its parent also has type 1, so the
// first case gives "P-1" and not "P-0". Otherwise a parent of type 1 supplies it. A parent of
// another type, or no type at all, gives an empty string.
TEST(AuditLogObjects, ProjectExternalIdComesFromTheObjectOrItsProjectParent) {
  struct TCase {
    const char* Attributes;
    const char* Expected;
  } cases[] = {
      {"objecttypeid=\"1\" objectexternalid=\"P-1\" parentobjecttypeid=\"1\" parentobjectexternalid=\"P-0\"", "P-1"},
      {"objecttypeid=\"3\" objectexternalid=\"Bid\" parentobjecttypeid=\"1\" parentobjectexternalid=\"P-2\"", "P-2"},
      {"objecttypeid=\"4\" objectexternalid=\"Doc\" parentobjecttypeid=\"8\" parentobjectexternalid=\"C-1\"", ""},
      {"objectexternalid=\"Loose\"", ""},
  };
  for (const TCase& c : cases) EXPECT_EQ(Entry(c.Attributes)->GetProjectExternalID(), c.Expected) << c.Attributes;
}

// 130 is 128 + 2, so dropping the bit above the low seven leaves 2. Both the value and the
// attribute are checked, because the attribute is what travels in the XML.
TEST(AuditLogObjects, ObjectTypeKeepsTheLowSevenBits) {
  RegisterOnce();
  auto search = TQVAuditLogSearch::Create();
  search->GetObjectTypeID().SetEnumValue(130);
  EXPECT_EQ(search->GetObjectTypeID().GetAsInteger(), 2);
  EXPECT_EQ(search->Parser().GetAttribute("objecttypeid"), "2");
}

TEST(AuditLogObjects, RegistryBuildsEachElementAsItsClassAndAnEmptyAnswerHasNoEntries) {
  RegisterOnce();
  // The addresses of the class descriptions are compared, so an element built as a base class or
  // as a related class fails even if it offers the same properties.
  const std::pair<const char*, const TQVDataObjectClass*> elements[] = {
      {"<al:change xmlns:al=\"quarnel-audit-log-1.0\" property=\"x\"/>", &TQVAuditLogDetailsObjectChange::ClassInfo},
      {"<al:object xmlns:al=\"quarnel-audit-log-1.0\"/>", &TQVAuditLogDetailsObject::ClassInfo},
      {"<qn:auditlogentry xmlns:qn=\"quarnel-node-2.2\"/>", &TQVAuditLogEntry::ClassInfo},
      {"<qn:auditlog xmlns:qn=\"quarnel-node-2.2\"/>", &TQVAuditLog::ClassInfo},
      {"<qn:auditlogsearch xmlns:qn=\"quarnel-node-2.2\"/>", &TQVAuditLogSearch::ClassInfo},
      {"<qn:auditlogprojectsearch xmlns:qn=\"quarnel-node-2.2\"/>", &TQVAuditLogProjectSearch::ClassInfo},
      {"<qn:auditlogprojectentry xmlns:qn=\"quarnel-node-2.2\"/>", &TQVAuditLogProjectEntry::ClassInfo},
  };
  for (const auto& [xml, cls] : elements) EXPECT_EQ(&CreateRegisteredDataObject(xml)->ClassType(), cls) << xml;

  // A search that carries criteria but no entry elements has to give a usable list with a count of
  // 0.
  auto search = TQVDataObjectFactory::CreateObjectFromXML<TQVAuditLogSearch>(
      "<qn:auditlogsearch xmlns:qn=\"quarnel-node-2.2\" objecttypeid=\"1\"/>", true);
  EXPECT_EQ(search->GetEntries().Count(), 0);
  // The same object takes new XML here, so its entry list has to follow the new content and not
  // stay at the empty one read before. Items count from 0: item 1 is the second entry, id 5.
  search->SetXML("<qn:auditlogsearch xmlns:qn=\"quarnel-node-2.2\"><qn:auditlogentry auditlogid=\"4\"/>"
                 "<qn:auditlogentry auditlogid=\"5\"/></qn:auditlogsearch>");
  ASSERT_EQ(search->GetEntries().Count(), 2);
  EXPECT_EQ(search->GetEntries().GetItem(1).GetAuditLogID().GetAsString(), "5");
}

TEST(AuditLogObjects, AddEntrySetsParentOnlyForAnotherObject) {
  RegisterOnce();
  auto log = TQVAuditLog::Create();
  // AddOwnEntry takes no parent, and the parent type must then have no value at all, which is
  // different from holding 0. No time is passed either, so the log fills in the action time
  // itself.
  TQVAuditLogEntry& own = log->AddOwnEntry(5, 1, 101, 100, "raw");
  EXPECT_FALSE(own.GetParentObjectTypeID().HasValue());
  EXPECT_EQ(own.GetPerformedByUserID().GetAsInteger(), 5);
  EXPECT_EQ(own.GetRawData().GetAsString(), "raw");
  EXPECT_TRUE(own.GetActionDateTime().HasValue());
  // The object here, type 3, differs from the third and fourth arguments, which become the parent:
  // 101 is read back as the parent's id. Both calls append to the same log, hence the count of 2.
  TQVAuditLogEntry& bid = log->AddEntry(5, 6, 1, 101, 3, 9, 300, "");
  EXPECT_EQ(bid.GetParentObjectID().GetAsInteger(), 101);
  EXPECT_EQ(bid.GetObjectTypeID().GetAsInteger(), 3);
  EXPECT_EQ(log->GetEntries().Count(), 2);
  EXPECT_TRUE(log->IsModified());
}

// ---- The mediator against the stand-in -----------------------------------------------------------

class AuditLogMediatorTest : public ::testing::Test {
protected:
  // The search built here is destroyed when the function returns, so the tests rely on the
  // mediator keeping a search of its own, reached through GetSearch. Nothing is searched yet; the
  // caller decides when to call Search.
  std::unique_ptr<TMediatorQVAuditLog> Mediator(const std::string& attributes) {
    auto search = TQVDataObjectFactory::CreateObjectFromXML<TQVAuditLogSearch>(
        "<qn:auditlogsearch xmlns:qn=\"quarnel-node-2.2\" " + attributes + "/>", true);
    return std::make_unique<TMediatorQVAuditLog>(*search, *GQuarnelServer);
  }
  // Ids come in list order, so comparing the result checks the order of the answer as well as its
  // content.
  std::vector<std::string> Ids(TMediatorQVAuditLog& mediator) {
    std::vector<std::string> ids;
    TQVAuditLogEntryList& entries = mediator.GetSearch().GetEntries();
    for (int i = 0; i < entries.Count(); ++i) ids.push_back(entries.GetItem(i).GetAuditLogID().GetAsString());
    return ids;
  }
  // Looks in the mediator's current result list, so Search must have run. An id that is not there
  // throws, which ends the test with a readable message. The reference points into that list,
  // which lets tests compare its address with a row's Entry.
  TQVAuditLogEntry& EntryOf(TMediatorQVAuditLog& mediator, const std::string& id) {
    TQVAuditLogEntryList& entries = mediator.GetSearch().GetEntries();
    for (int i = 0; i < entries.Count(); ++i)
      if (entries.GetItem(i).GetAuditLogID().GetAsString() == id) return entries.GetItem(i);
    throw std::runtime_error("no entry " + id);
  }

  // The test framework makes a new fixture for each test, so recorded requests and changed answers
  // do not carry over. The mediators are locals of the test bodies and are therefore gone before
  // this world is taken down.
  TAdminWorld World;
};

TEST_F(AuditLogMediatorTest, SearchesNeedACriterionAndAContractLogNeedsAnIdOrPermission315) {
  // An object id and an external id do not count as criteria when no object type goes with them.
  auto empty = Mediator("objectexternalid=\"x\" objectid=\"3\"");
  // The inner handler checks the message and throws again so that the outer macro still sees the
  // exception and checks its type. Without the second throw the macro would report that nothing
  // was thrown.
  EXPECT_THROW(
      {
        try {
          empty->Search();
        } catch (const EQuarnelError& error) {
          EXPECT_STREQ(error.what(), "Please specify one or more search fields.");
          throw;
        }
      },
      EQuarnelError);
  // The refusal has to happen before anything is sent, not as an answer from the service.
  EXPECT_TRUE(World.RequestsOf("requestdataobject").empty());

  // A bidder's rights do not include 315.
  World.Service->SetAnswer("permissions", permission_test::PermissionsXml(1, 0, 2, 42));
  // Only the type is given, so this asks for the log of all contracts, which these rights do not
  // cover.
  auto contracts = Mediator("objecttypeid=\"8\"");
  EXPECT_THROW(
      {
        try {
          contracts->Search();
        } catch (const EQuarnelError& error) {
          EXPECT_STREQ(error.what(), "You do not have permission to access this information.");
          throw;
        }
      },
      EQuarnelError);
  EXPECT_TRUE(World.UnpackedRequests("requestdataobject").empty());
  // The rights are unchanged, but naming one contract by its id is enough to let the search
  // through.
  auto contract = Mediator("objecttypeid=\"8\" objectid=\"901\" objectexternalid=\"C-901\"");
  contract->Search();
  EXPECT_EQ(Ids(*contract), std::vector<std::string>({"13"}));
}

TEST_F(AuditLogMediatorTest, ActionListsFollowTheLogTypeAndNeverOfferViews) {
  // No criteria and no search are needed: the lists depend only on the log type passed to
  // GetActions.
  auto mediator = Mediator("");
  std::set<int> project;
  // A set is enough here because only membership is checked; the role list below is compared as a
  // vector and so fixes the order too. Action 900 shows the split: it is missing from the project
  // list and first in the role list.
  for (const TAuditLogAction& action : mediator->GetActions(altProject)) project.insert(action.Id);
  for (int id : {100, 109, 200, 300, 304, 400, 500, 1000, 1001}) EXPECT_TRUE(project.count(id)) << id;
  for (int id : {610, 611, 612, 600, 700, 800, 900}) EXPECT_FALSE(project.count(id)) << id;
  std::vector<int> roles;
  for (const TAuditLogAction& action : mediator->GetActions(altPermissionRole)) roles.push_back(action.Id);
  EXPECT_EQ(roles, std::vector<int>({900, 901, 902}));
  // Having no log type gives an empty list, not the actions of all types together.
  EXPECT_TRUE(mediator->GetActions(altNone).empty());
  EXPECT_EQ(mediator->ActionName(302), "Proxy Bid Placed");
}

TEST_F(AuditLogMediatorTest, TheServiceAnswersEveryCriterion) {
  // The second case narrows the first by action 300, which leaves entry 6 out of seven. Type 0 and
  // type 7 give the same entries for user 43. The last case has only a time range, which is a
  // sufficient criterion by itself.
  struct TCase {
    const char* Search;
    std::vector<std::string> Ids;
  } cases[] = {
      // A project's log spans its own entries and those of its bids, documents, attachments and survey.
      {"objecttypeid=\"1\" objectid=\"101\"", {"1", "2", "3", "4", "5", "6", "7"}},
      {"objecttypeid=\"1\" objectid=\"101\" actiontypeid=\"300\"", {"6"}},
      {"objecttypeid=\"0\" userid=\"43\"", {"6", "7", "8", "12", "14"}},
      {"objecttypeid=\"7\" userid=\"43\"", {"6", "7", "8", "12", "14"}},
      {"objecttypeid=\"9\" objectid=\"3\"", {"11"}},
      {"actiondatetimerangestart=\"2026-11-24T00:00:00\" actiondatetimerangeend=\"2026-11-25T11:00:00\"",
       {"11", "12", "13"}},
  };
  for (const TCase& c : cases) {
    // Each case gets a new mediator, so no criterion or result is left over from the case before.
    auto mediator = Mediator(c.Search);
    mediator->Search();
    EXPECT_EQ(Ids(*mediator), c.Ids) << c.Search;
    EXPECT_EQ(mediator->ResultsText(), Format("%d results returned", {static_cast<int>(c.Ids.size())})) << c.Search;
  }
}

TEST_F(AuditLogMediatorTest, ControlsWriteTheCriteria) {
  auto mediator = Mediator("");
  mediator->SetLogType(3);
  mediator->SetActionType(301);
  // Date and time arrive separately and are stored as one value, their sum. The leading flag says
  // whether the limit applies at all.
  mediator->SetRangeStart(true, EncodeDate(2026, 11, 1), EncodeTime(8, 30, 0, 0));
  TQVAuditLogSearch& search = mediator->GetSearch();
  EXPECT_EQ(search.Parser().GetAttribute("objecttypeid"), "3");
  EXPECT_EQ(search.Parser().GetAttribute("actiontypeid"), "301");
  EXPECT_DOUBLE_EQ(search.GetRangeStart().GetAsDateTime(), EncodeDate(2026, 11, 1) + EncodeTime(8, 30, 0, 0));
  // -1 stands for no action and must remove the criterion rather than be stored as a number. In
  // the same way a false flag on the next line clears the start, whatever date and time come with
  // it.
  mediator->SetActionType(-1);
  mediator->SetRangeStart(false, 0, 0);
  EXPECT_FALSE(search.GetActionTypeID().HasValue());
  EXPECT_FALSE(search.GetRangeStart().HasValue());
}

TEST_F(AuditLogMediatorTest, SealedProjectsHideBidAmountsAndAreAskedOnce) {
  auto mediator = Mediator("objecttypeid=\"3\"");
  mediator->Search();
  // Clearing after the search leaves only the project-state requests to be counted below.
  World.Service->ClearRequests();
  const std::string sealed = mediator->GetDetailsHTML(EntryOf(*mediator, "6"));
  EXPECT_EQ(sealed.find("bidamount"), std::string::npos);
  EXPECT_EQ(sealed.find("wexelamount"), std::string::npos);
  EXPECT_EQ(sealed.find("Delivery within four weeks"), std::string::npos);
  // The currency must still be there: it proves that the details were rendered and that only the
  // amounts and the comment were taken out, not the whole bid.
  EXPECT_NE(sealed.find("currency"), std::string::npos);
  // Entries 6 and 7 both lead to project 101 and entry 8 to project 102. With entry 6 shown twice,
  // four calls need only two state requests, one per project.
  mediator->GetDetailsHTML(EntryOf(*mediator, "7"));
  mediator->GetDetailsHTML(EntryOf(*mediator, "6"));
  const std::string open = mediator->GetDetailsHTML(EntryOf(*mediator, "8"));
  EXPECT_NE(open.find("bidamount"), std::string::npos);
  EXPECT_NE(open.find("Price includes freight"), std::string::npos);
  const std::vector<std::string> states = World.UnpackedRequests("requestdataobject");
  ASSERT_EQ(states.size(), 2u);
  EXPECT_NE(states[0].find("internaleventid=\"101\""), std::string::npos);
  EXPECT_NE(states[1].find("internaleventid=\"102\""), std::string::npos);
  // Both projects are known by now, so these questions are answered from what the mediator
  // remembers and the request count below stays at 2.
  EXPECT_TRUE(mediator->IsProjectSealed(101));
  EXPECT_FALSE(mediator->IsProjectSealed(102));
  EXPECT_EQ(World.UnpackedRequests("requestdataobject").size(), 2u);
}

TEST_F(AuditLogMediatorTest, DetailsAsTextIndentsByListLevel) {
  auto mediator = Mediator("objecttypeid=\"4\"");
  mediator->Search();
  const std::string text = mediator->DetailsAsText(EntryOf(*mediator, "3"));
  // The time reads as in the results list: one format, the user's.
  std::string listed;
  // The row is found by the address of its entry. Sub-item 5 is the time as the user sees it;
  // taking it from there keeps the test independent of the local date format.
  for (const TAuditLogResultRow& row : mediator->BuildResultRows())
    if (row.Entry == &EntryOf(*mediator, "3")) listed = row.SubItems.at(5);
  // An empty text would mean that the row was not found, and the comparison below would then be
  // built on nothing.
  ASSERT_FALSE(listed.empty());
  // Each list level adds three spaces, so the changed property under its document has six. Lines
  // are parted by CR LF, and none follows the last line.
  EXPECT_EQ(text,
            "Action\r\n"
            "   Object: Terms and Conditions\r\n"
            "   Parent: P-101\r\n"
            "   User: Tess Tester\r\n"
            "   Performed by: Tess Tester\r\n"
            "   Date / Time: " + listed + "\r\n"
            "\r\n"
            "Changes\r\n"
            "   Document Terms and Conditions\r\n"
            "      revision: 1 to 2");
  // Without details the sheet says so.
  EXPECT_NE(mediator->GetDetailsHTML(EntryOf(*mediator, "3")).find("revision"), std::string::npos);
}

TEST_F(AuditLogMediatorTest, RowsSortByDateNewestFirstThenByTheClickedColumn) {
  auto mediator = Mediator("objecttypeid=\"1\" objectid=\"101\"");
  mediator->Search();
  std::vector<TAuditLogResultRow> rows = mediator->BuildResultRows();
  ASSERT_EQ(rows.size(), 7u);
  // Before sorting, rows keep the order of the answer, so index 5 is entry 6 and index 6 is entry
  // 7.
  const TAuditLogResultRow& bid = rows[5];
  EXPECT_EQ(bid.Caption, "Lot 1 bid");
  EXPECT_EQ(bid.ImageIndex, 3);
  EXPECT_EQ(bid.SubItems[0], "P-101");
  EXPECT_EQ(bid.SubItems[1], "Bid");
  EXPECT_EQ(bid.SubItems[2], "Bid Placed");
  EXPECT_EQ(bid.SubItems[3], "Bea Bidder");
  EXPECT_EQ(bid.SubItems[4], "");              // the user performed it himself
  EXPECT_EQ(rows[6].SubItems[4], "Tess Tester");  // a proxy bid
  // Sub-item 6 holds the time again in ISO form, whose text order is also its time order, unlike
  // the local format in sub-item 5.
  EXPECT_EQ(bid.SubItems[6], "2026-11-21T09:12:30");

  // Sorts the same rows in place on each call, so every order after the first starts from the one
  // before it.
  const auto order = [&] {
    mediator->SortRows(rows);
    std::vector<std::string> ids;
    for (const TAuditLogResultRow& row : rows) ids.push_back(row.Entry->GetAuditLogID().GetAsString());
    return ids;
  };
  EXPECT_EQ(order(), std::vector<std::string>({"7", "6", "5", "4", "3", "2", "1"}));
  // The date is already the sort column, so clicking it reverses the direction. Clicking a
  // different column, as below, starts ascending.
  mediator->ColumnClick(AuditLogDateColumn);
  EXPECT_EQ(order(), std::vector<std::string>({"1", "2", "3", "4", "5", "6", "7"}));
  mediator->ColumnClick(0);  // caption, ascending, case-insensitive
  EXPECT_EQ(order(), std::vector<std::string>({"4", "6", "7", "1", "2", "5", "3"}));
  mediator->ColumnClick(0);
  // The second click reverses the captions, which brings entry 3 from the end to the front.
  // Checking only the front leaves the order of equal captions open.
  EXPECT_EQ(order().front(), "3");
}

TEST_F(AuditLogMediatorTest, FollowUpsAndTitlesDescribeTheCurrentEntry) {
  auto mediator = Mediator("objecttypeid=\"1\" objectid=\"101\" objectexternalid=\"P-101\"");
  mediator->Search();
  EXPECT_EQ(mediator->GetResultsTitle(), "Audit Log Results for Project ID P-101");
  // With no current entry the follow-up falls back to a general caption in brackets.
  EXPECT_EQ(mediator->ParentFollowUp(1).Caption, "(parent)");
  mediator->SetCurrentEntry(&EntryOf(*mediator, "6"));
  EXPECT_EQ(mediator->ParentFollowUp(1).Caption, "Project");
  EXPECT_TRUE(mediator->ComponentFollowUp(1).Enabled);
  EXPECT_EQ(mediator->ComponentFollowUp(1).Caption, "Bid");
  EXPECT_EQ(mediator->UserFollowUp(1).Caption, "Bea Bidder");
  // Entry 6 was performed by its own user, so there is no second person to follow and the slot
  // stays disabled with its placeholder.
  EXPECT_FALSE(mediator->UserFollowUp(2).Enabled);
  EXPECT_EQ(mediator->UserFollowUp(2).Caption, "(user)");
  // Entry 1 belongs to the project whose log is already open, so neither a parent nor a component
  // leads anywhere new.
  mediator->SetCurrentEntry(&EntryOf(*mediator, "1"));
  EXPECT_FALSE(mediator->ParentFollowUp(1).Enabled);
  EXPECT_FALSE(mediator->ComponentFollowUp(1).Enabled);  // the log's own type
  EXPECT_EQ(mediator->ComponentFollowUp(1).Caption, "(component)");

  // The searches below are built from the current entry, so the bid has to be selected again
  // first.
  mediator->SetCurrentEntry(&EntryOf(*mediator, "6"));
  auto user = mediator->MakeUserSearch();
  EXPECT_EQ(user->GetObjectTypeID().GetAsInteger(), 7);
  EXPECT_EQ(user->GetUserID().GetAsInteger(), 43);
  // The new search takes the user's name as its external id, the same attribute from which the
  // results title above got "P-101".
  EXPECT_EQ(user->GetObjectExternalID().GetAsString(), "Bea Bidder");
  auto parent = mediator->MakeParentSearch();
  EXPECT_EQ(parent->GetObjectID().GetAsInteger(), 101);
  EXPECT_EQ(parent->GetObjectExternalID().GetAsString(), "P-101");
  auto component = mediator->MakeComponentSearch();
  EXPECT_EQ(component->GetObjectTypeID().GetAsInteger(), 3);
  EXPECT_EQ(component->GetObjectID().GetAsInteger(), 5001);
}

TEST_F(AuditLogMediatorTest, ThePrintedListCarriesTheTitleAndEveryCell) {
  auto mediator = Mediator("objecttypeid=\"9\" objectid=\"3\" objectexternalid=\"Buyer\"");
  mediator->Search();
  // A column's name tells which attribute of a list item fills it. The ampersand is unescaped when
  // this XML is read, so it has to be escaped again for the HTML, as the check below expects.
  const std::string html = mediator->PrintListHTML(
      "<listview><columns><column name=\"column1\" title=\"ID\"/><column name=\"column2\" title=\"Action\"/>"
      "</columns><listitems><listitem column1=\"Buyer &amp; Co\" column2=\"Role Changed\"/></listitems></listview>");
  EXPECT_NE(html.find("Audit Log Results for Permission Role ID Buyer"), std::string::npos);
  EXPECT_NE(html.find("<th>Action</th>"), std::string::npos);
  EXPECT_NE(html.find("Buyer &amp; Co"), std::string::npos);
  EXPECT_NE(html.find("Role Changed"), std::string::npos);
}

}  // namespace
