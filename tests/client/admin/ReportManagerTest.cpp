// The report manager's model against the stand-in service: the tree per right, the requests per
// root, category and attendee filter, the fetch-once rule, and the filters' captions and
// style-sheet parameters.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/admin/UnitReportManager.h"
#include "client/core/UnitQVDateTime.h"
#include "tests/client/admin/AdminTestSupport.h"
#include "tests/TestPaths.h"

namespace {

using namespace admin_test;

// One class with two categories is enough to tell a per-category request from a whole-report one:
// the classification test asks for Paper and expects id 12 in the request. The savings currency is
// 2, the second one in the locale below.
constexpr const char* SubdomainInfoXml =
    "<qn:subdomaininfo xmlns:qn=\"quarnel-node-2.2\" name=\"sample\" savingscurrencyid=\"2\">"
    "<qn:subdomainclasses><qn:subdomainclass subdomainclassid=\"1\" name=\"Raw materials\" eventsetting=\"1\">"
    "<qn:subdomaincategory subdomaincategoryid=\"11\" name=\"Metals\"/>"
    "<qn:subdomaincategory subdomaincategoryid=\"12\" name=\"Paper\"/>"
    "</qn:subdomainclass></qn:subdomainclasses></qn:subdomaininfo>";

// Currency 2 stands second, so a lookup that merely took the first entry would answer "$" instead
// of the expected "E".
constexpr const char* LocaleXml =
    "<qn:locale xmlns:qn=\"quarnel-node-2.2\"><qn:currencies>"
    "<qn:currency currencyid=\"1\" currencysymbol=\"$\"/><qn:currency currencyid=\"2\" currencysymbol=\"E\"/>"
    "</qn:currencies></qn:locale>";

class ReportManagerTest : public ::testing::Test {
protected:
  // Runs before each test, so every manager built by a test finds a fresh copy of the report
  // definitions. GDataFolder is joined without a separator and so has to end in one.
  void SetUp() override {
    // Without overwrite_existing the copy would throw as soon as a file left by an earlier test is
    // in the way.
    std::filesystem::copy_file(SourceDir() + "/data/reports.ini", GDataFolder + "reports.ini",
                               std::filesystem::copy_options::overwrite_existing);
  }

  // Builds a manager in the order these tests rely on: services first, then the subdomain's
  // classes and currencies, then the tree. The lambda captures the right by value because it
  // outlives this call.
  std::unique_ptr<TReportManager> Make(bool subdomainRight) {
    TReportManagerServices services;
    services.CanSeeSubdomainReports = [subdomainRight] { return subdomainRight; };
    auto manager = std::make_unique<TReportManager>(services);
    manager->SetSubdomainInfo(LoadXML(SubdomainInfoXml), LoadXML(LocaleXml));
    manager->BuildTree();
    return manager;
  }

  // Looks at direct children and returns the first whose text matches, or null. The parent must
  // not be null. The pointer is borrowed: the node stays owned by the parent's Children.
  static TReportTreeNode* Child(TReportTreeNode* parent, const std::string& text) {
    for (const auto& child : parent->Children)
      if (child->Text == text) return child.get();
    return nullptr;
  }
  // Finds a root by its image number, which tells the two kinds of root apart without depending on
  // their captions. The result is null when the tree has no such root, as for subdomain reports
  // without the right.
  static TReportTreeNode* Root(TReportManager& manager, int image) {
    for (const auto& root : manager.Tree().Roots())
      if (root->Image == image) return root.get();
    return nullptr;
  }
  std::vector<std::string> ReportRequests() const { return World.RequestsOf("reportmanagerreport"); }
  // The project ids of an answer.
  static std::set<std::string> Projects(const TXMLNode& answer) {
    // A set makes the comparison independent of the order in which the service lists the projects;
    // a project listed twice would not show up as a difference.
    std::set<std::string> ids;
    for (const TXMLNode& project : answer.SelectNodes("qn:reportproject"))
      ids.insert(project.GetAttribute("internaleventid"));
    return ids;
  }

  // The test framework creates a new fixture object for each test, so requests recorded by one
  // test are not seen by the next.
  TAdminWorld World;
};

// Checks the same lists twice, once in the visible tree and once in the document behind it, so the
// two cannot drift apart unnoticed. Without the right the second root has to be missing
// altogether, not merely empty.
TEST_F(ReportManagerTest, TheTreeShowsSubdomainReportsOnlyWithTheRight) {
  struct TCase {
    bool Right;
    std::vector<std::string> Roots;
    std::vector<std::string> Mine;
    std::vector<std::string> Subdomain;
  };
  const TCase cases[] = {
      {false, {"My Reports"}, {"Project Summary", "Savings by Category"}, {}},
      {true,
       {"My Reports", "Subdomain Reports"},
       {"Project Summary", "Savings by Category"},
       {"Project Summary", "Savings by Category", "Projects by Owner"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Right);
    auto manager = Make(c.Right);
    std::vector<std::string> roots;
    for (const auto& root : manager->Tree().Roots()) roots.push_back(root->Text);
    EXPECT_EQ(roots, c.Roots);
    // Accepts a null root and yields an empty list. The case without the right depends on this,
    // since Root finds no subdomain root there and the expected list is empty too.
    const auto texts = [](TReportTreeNode* root) {
      std::vector<std::string> out;
      if (root)
        for (const auto& child : root->Children) out.push_back(child->Text);
      return out;
    };
    EXPECT_EQ(texts(Root(*manager, rniMyReports)), c.Mine);
    EXPECT_EQ(texts(Root(*manager, rniSubdomainReports)), c.Subdomain);
    // The path starts at the tree document's own element, so a report filed under the wrong root
    // would change both this count and the next one.
    EXPECT_EQ(manager->TreeDocument().SelectNodes("qn:myreports/qn:reportmanagerreport").Count(), static_cast<int>(c.Mine.size()));
    EXPECT_EQ(manager->TreeDocument().SelectNodes("qn:subdomainreports/qn:reportmanagerreport").Count(),
              static_cast<int>(c.Subdomain.size()));
  }
}

TEST_F(ReportManagerTest, RequestsCarryTheRootAndTheAttendeeFilter) {
  auto manager = Make(true);
  struct TCase {
    int Root;
    bool OwnerOnly;
    const char* OwnerOnlyText;
    bool Subdomain;
    std::set<std::string> Projects;
  };
  // The first two cases differ in the attendee filter alone, and switching it off adds project
  // 103. The third shows that under the subdomain root all five projects come back although
  // owneronly is still sent as "1".
  const TCase cases[] = {
      {rniMyReports, true, "1", false, {"101", "102"}},
      {rniMyReports, false, "0", false, {"101", "102", "103"}},
      {rniSubdomainReports, true, "1", true, {"101", "102", "103", "104", "105"}},
  };
  for (const TCase& c : cases) {
    // Root and filter are folded into one number, so a failure message tells the cases apart even
    // where they share a root.
    SCOPED_TRACE(c.Root * 10 + c.OwnerOnly);
    // All cases share one manager and one service, so the list is emptied to let the count below
    // mean "one request for this case".
    World.Service->ClearRequests();
    manager->Filters().OwnerOnly = c.OwnerOnly;
    TReportTreeNode* node = Child(Root(*manager, c.Root), "Project Summary");
    ASSERT_NE(node, nullptr);
    // The refresh flag is needed here: the first two cases use the same node, and without it the
    // second would get the kept answer and send nothing.
    const TXMLNode answer = manager->Fetch(node, true);
    ASSERT_EQ(ReportRequests().size(), 1u);
    const TXMLNode request = LoadXML(ReportRequests().front());
    EXPECT_EQ(request.GetAttribute("owneronly"), c.OwnerOnlyText);
    EXPECT_EQ(request.GetAttribute("reporttype"), c.Subdomain ? "subdomain" : "");
    // GetAttribute gives the same empty text for a missing and for an empty attribute, so this
    // separate check proves that reporttype is left out for the user's own reports.
    EXPECT_EQ(request.HasAttribute("reporttype"), c.Subdomain);
    EXPECT_EQ(Projects(answer), c.Projects);
    EXPECT_EQ(answer.GetAttribute("received"), "true");
  }
}

// Follows one node through its states: nothing kept, fetched, kept, refreshed, and kept without
// the received mark. NeedsFetch is asked between the steps because PageOf sends a request just
// when a fetch is due or forced.
TEST_F(ReportManagerTest, AReportIsFetchedOnceAndAgainOnRefresh) {
  auto manager = Make(false);
  TReportTreeNode* node = Child(Root(*manager, rniMyReports), "Project Summary");
  EXPECT_TRUE(manager->NeedsFetch(node, false));
  EXPECT_EQ(manager->PageOf(node, false).StyleSheet, "projectsummary.xsl");
  // Asks for the same page a second time; the count of one below proves that it came from the kept
  // answer.
  manager->PageOf(node, false);
  EXPECT_EQ(ReportRequests().size(), 1u);
  EXPECT_FALSE(manager->NeedsFetch(node, false));
  manager->PageOf(node, true);
  EXPECT_EQ(ReportRequests().size(), 2u);
  // A kept answer that was not marked received is fetched again.
  manager->NodeXml(node).RemoveAttribute("received");
  EXPECT_TRUE(manager->NeedsFetch(node, false));
}

TEST_F(ReportManagerTest, RootsShowTheIntroPageWithoutARequest) {
  auto manager = Make(true);
  // A root has no report behind it, so its page is built from a plain "root" element. The request
  // list is checked after the loop and so covers both roots.
  for (int image : {rniMyReports, rniSubdomainReports}) {
    const TReportPage page = manager->PageOf(Root(*manager, image), false);
    EXPECT_EQ(page.StyleSheet, "intro.xsl");
    EXPECT_EQ(page.Input.NodeName(), "root");
  }
  EXPECT_TRUE(ReportRequests().empty());
}

// Walks down from report to class to category, then compares a fetch for one category with a fetch
// for the whole report. Each level has to be expanded before its children can be looked up.
TEST_F(ReportManagerTest, AClassificationReportIsRequestedPerCategory) {
  auto manager = Make(false);
  TReportTreeNode* report = Child(Root(*manager, rniMyReports), "Savings by Category");
  ASSERT_NE(report, nullptr);
  ASSERT_NE(manager->HandlerOf(report), nullptr);
  EXPECT_TRUE(report->Children.empty());
  // The node claims children while the list is still empty, so that it can be expanded;
  // NodeExpanding then fills in one level at a time.
  EXPECT_TRUE(report->HasChildren);
  manager->NodeExpanding(report);
  ASSERT_EQ(report->Children.size(), 1u);
  TReportTreeNode* cls = report->Children.front().get();
  EXPECT_EQ(cls->Text, "Raw materials");
  EXPECT_TRUE(cls->Children.empty());
  manager->NodeExpanding(cls);
  TReportTreeNode* paper = Child(cls, "Paper");
  ASSERT_NE(paper, nullptr);
  // The category sits two levels below the report, so the lookup has to climb past the class node
  // to find it.
  EXPECT_EQ(manager->ReportNodeOf(paper), report);

  manager->Filters().OwnerOnly = false;
  manager->Tree().Select(paper);
  // No refresh is asked for, yet a request goes out because this node has no kept answer so far.
  const TXMLNode answer = manager->Fetch(paper, false);
  ASSERT_EQ(ReportRequests().size(), 1u);
  const TXMLNode request = LoadXML(ReportRequests().front());
  EnsureQnSelection(request);
  // The category travels inside its class, in the same nesting as the subdomain document, and 12
  // is the id of Paper.
  EXPECT_TRUE(request.SelectSingleNode("qn:subdomainclasses/qn:subdomainclass/qn:subdomaincategory[@subdomaincategoryid = '12']"));
  EXPECT_EQ(Projects(answer), std::set<std::string>{"101"});
  // The definition in the tree is the bare one again.
  EXPECT_FALSE(manager->DefinitionOf(report).HasChildNodes());

  // Fetched once per node; the report node itself asks without a category.
  manager->Fetch(paper, false);
  EXPECT_EQ(ReportRequests().size(), 1u);
  manager->Fetch(report, false);
  ASSERT_EQ(ReportRequests().size(), 2u);
  // With the attendee filter still off, the whole report holds three projects where the Paper
  // request returned just 101. This shows that the category from the earlier fetch did not leak
  // into this request.
  EXPECT_EQ(Projects(manager->NodeXml(report)), (std::set<std::string>{"101", "102", "103"}));
}

// A category fetch puts the category into the request, so a failure halfway could leave it behind
// in the shared definition. The checks after the throw make sure that a later attempt starts from
// the same state as the first.
TEST_F(ReportManagerTest, AFailingRequestLeavesTheDefinitionAndNodeUnchanged) {
  TReportManagerServices services;
  services.CanSeeSubdomainReports = [] { return false; };
  // The return type must be spelled out: a body that only throws would be deduced as returning
  // void and would not fit the callback's type.
  services.SendRequest = [](const std::string&) -> TXMLNode { throw EQuarnelError("The service refused."); };
  TReportManager manager(services);
  manager.SetSubdomainInfo(LoadXML(SubdomainInfoXml), TXMLNode());
  manager.BuildTree();
  TReportTreeNode* report = Child(Root(manager, rniMyReports), "Savings by Category");
  // Both expansions have to work although the sender always throws, so the class and category
  // nodes must come from the subdomain info and not from a request.
  manager.NodeExpanding(report);
  TReportTreeNode* cls = report->Children.front().get();
  manager.NodeExpanding(cls);
  TReportTreeNode* metals = Child(cls, "Metals");
  EXPECT_THROW(manager.Fetch(metals, false), EQuarnelError);
  EXPECT_FALSE(manager.DefinitionOf(report).HasChildNodes());
  EXPECT_FALSE(manager.NodeXml(metals));
  // With no answer stored, the node still counts as unfetched, so selecting it again can retry
  // without a forced refresh.
  EXPECT_TRUE(manager.NeedsFetch(metals, false));
}

// Neither services nor a tree are needed, since the currency follows from the two documents alone.
TEST_F(ReportManagerTest, TheSavingsCurrencyIsTheSubdomainsOne) {
  TReportManager manager;
  manager.SetSubdomainInfo(LoadXML(SubdomainInfoXml), LoadXML(LocaleXml));
  ASSERT_TRUE(manager.SavingsCurrency());
  EXPECT_EQ(manager.SavingsCurrency().GetAttribute("currencysymbol"), "E");
  // Id 9 matches no currency in the locale. The second call must also drop the currency found by
  // the first, otherwise the old one would still be returned.
  manager.SetSubdomainInfo(LoadXML("<qn:subdomaininfo xmlns:qn=\"quarnel-node-2.2\" savingscurrencyid=\"9\"/>"),
                           LoadXML(LocaleXml));
  EXPECT_FALSE(manager.SavingsCurrency());
}

// ---- Filters ------------------------------------------------------------------------------------

class ReportFiltersTest : public ::testing::Test {
protected:
  // Captions depend on the short date format and the UTC parameters on the time zone. Both are
  // process-wide, so they are fixed here to keep the results independent of the machine.
  void SetUp() override {
    FormatSettings().ShortDateFormat = "m/d/yyyy";
    SetLocalTimeZone("America/New_York");
  }
  // Replaces the New York zone after each test, so that it does not stay in force for later tests
  // in the same process.
  void TearDown() override { SetLocalTimeZone(""); }

  // The marker "<absent>" keeps a parameter that was not passed apart from one passed with an
  // empty value, and lets the tables below expect absence like any other value.
  static std::string Value(const std::vector<TReportParameter>& parameters, const std::string& name) {
    for (const TReportParameter& parameter : parameters)
      if (parameter.Name == name) return parameter.Value;
    return "<absent>";
  }
};

TEST_F(ReportFiltersTest, DateFilterCaptions) {
  const TDateTime today = EncodeDate(2026, 12, 15);
  const TDateTime march = EncodeDate(2026, 3, 1);
  const TDateTime june = EncodeDate(2026, 6, 30);
  struct TCase {
    int Filter;
    bool After;
    bool Before;
    const char* Caption;
  };
  // One bound gives ">" or "<" with its date, two give a range, and none gives "(any)". The first
  // number picks the date: 0 is the live event's start, 2 created, 3 published and 4 closed.
  const TCase cases[] = {
      {2, true, false, "Created: > 3/1/2026"},
      {2, false, true, "Created: < 6/30/2026"},
      {3, true, true, "Published: 3/1/2026 - 6/30/2026"},
      {0, false, false, "Live Event Start Date: (any)"},
      {4, false, false, "Closed: (any)"},
  };
  for (const TCase& c : cases) {
    TReportFilters filters;
    filters.ResetDates(today);
    if (c.After) filters.SetBoundDate(c.Filter, rdbAfter, march);
    if (c.Before) filters.SetBoundDate(c.Filter, rdbBefore, june);
    EXPECT_EQ(filters.DateFilterCaption(c.Filter), c.Caption);
    // "(any)" makes the bound inactive again.
    filters.SetBoundAny(c.Filter, rdbAfter, today);
    filters.SetBoundAny(c.Filter, rdbBefore, today);
    EXPECT_EQ(filters.DateFilterCaption(c.Filter).find("(any)") != std::string::npos, true);
  }
  TReportFilters filters;
  // The valid filters run from 0 to 4, so these are the nearest values outside on either side.
  for (int bad : {-1, 5}) {
    try {
      filters.DateFilterCaption(bad);
      // Reached only if no exception was thrown. It records the failure and lets the loop go on to
      // the next value.
      ADD_FAILURE() << bad;
    } catch (const EQuarnelError& error) {
      EXPECT_STREQ(error.what(), "Unknown Date Filter");
    }
  }
}

// A bound is a local midnight that is sent as UTC. One winter and one summer date are used because
// a fixed offset would get one of them wrong.
TEST_F(ReportFiltersTest, DateBoundsArePassedInUTC) {
  TReportFilters filters;
  filters.ResetDates(EncodeDate(2026, 12, 15));
  EXPECT_EQ(Value(filters.Parameters(), "GFilterDateCreatedAfter"), "<absent>");
  filters.SetBoundDate(2, rdbAfter, EncodeDate(2026, 3, 1));
  filters.SetBoundDate(1, rdbBefore, EncodeDate(2026, 7, 4));
  const auto parameters = filters.Parameters();
  // New York is five hours behind UTC on 1 March, before daylight saving starts, and four hours
  // behind on 4 July. Midnight therefore becomes 05:00 here and 04:00 in the next check.
  EXPECT_EQ(Value(parameters, "GFilterDateCreatedAfter"), "2026-03-01T05:00:00");
  EXPECT_EQ(Value(parameters, "GFilterLiveEventEndDateBefore"), "2026-07-04T04:00:00");
  // Setting the lower bound of a filter must not bring along its upper one.
  EXPECT_EQ(Value(parameters, "GFilterDateCreatedBefore"), "<absent>");
}

TEST_F(ReportFiltersTest, StatusAndProjectTypeParameters) {
  struct TCase {
    const char* Name;
    std::function<void(TReportFilters&)> Choose;
    std::vector<std::pair<std::string, std::string>> Expected;
  };
  // Each case starts from fresh filters, and a type's parameter carries the number it was chosen
  // by, such as "4" for type 4. Choosing a single type switches the "all" parameter off; choosing
  // all clears the single types.
  const TCase cases[] = {
      {"initial", [](TReportFilters&) {},
       {{"GFilterEventAllEvents", "1"}, {"GFilterClosed", "<absent>"}, {"GFilterPublished", "<absent>"}}},
      {"statuses",
       [](TReportFilters& f) {
         // The status filters have three states: rsfOnly sends "1", rsfNot sends "0", and the
         // untouched state in the first case sends no parameter.
         f.ClosedStatus = rsfOnly;
         f.PublishStatus = rsfNot;
       },
       {{"GFilterClosed", "1"}, {"GFilterPublished", "0"}}},
      {"two types",
       [](TReportFilters& f) {
         f.ChooseProjectType(1);
         f.ChooseProjectType(4);
       },
       {{"GFilterEventAllEvents", "<absent>"},
        {"GFilterEventSealedBidReverse", "1"},
        {"GFilterEventNoLiveEvent", "4"},
        {"GFilterEventStandardReverse", "<absent>"}}},
      {"a type toggled off again",
       [](TReportFilters& f) {
         f.ChooseProjectType(0);
         f.ChooseProjectType(2);
         // The second choice of type 0 takes it out again while type 2 stays, so the choice works
         // as a toggle on each type separately.
         f.ChooseProjectType(0);
       },
       {{"GFilterEventStandardReverse", "<absent>"}, {"GFilterEventStandardForward", "2"}}},
      {"types then all", [](TReportFilters& f) {
         f.ChooseProjectType(3);
         f.ChooseAllProjectTypes();
       },
       {{"GFilterEventAllEvents", "1"}, {"GFilterEventSealedBidForward", "<absent>"}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TReportFilters filters;
    c.Choose(filters);
    const auto parameters = filters.Parameters();
    for (const auto& [name, value] : c.Expected) EXPECT_EQ(Value(parameters, name), value) << name;
  }
  // All Project Types chosen again leaves no type parameter at all.
  TReportFilters filters;
  // "All" is on in fresh filters and is a toggle as well, so a single call switches it off and
  // leaves no type chosen.
  filters.ChooseAllProjectTypes();
  EXPECT_FALSE(filters.AllProjectTypes());
  // Searching backwards from position 0 can match at the very start only, so npos means that the
  // name does not begin with this prefix.
  for (const TReportParameter& parameter : filters.Parameters())
    EXPECT_EQ(parameter.Name.rfind("GFilterEvent", 0), std::string::npos) << parameter.Name;
}

}  // namespace
