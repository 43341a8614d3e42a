// The project search panel against the stand-in service: the request its criteria make, when it
// may search, the results and what choosing one does, sorting and the classification list.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QDateEdit>
#include <QLineEdit>

#include "client/core/UnitQVDateTime.h"
#include "client/shell/ui/UnitFormEventSearch.h"
#include "client/shell/ui/UnitQuarnelControlHelpers.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "tests/client/core/ConnectionTestSupport.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace {

// Drives the project search panel against a local test service and checks both ends: the request
// XML it sends, and the list, clipboard text and host calls that follow the answer. A test sets
// the service's answer first, then fills in criteria and clicks Search, and last reads the request
// or the captions. TSearchHost takes the place of the window around the panel and records each
// project id it is told to select, with " expanded" added when expand is true. The fixture
// connects the global session before it builds the panel.
class TSearchHost : public IEventSearchHost {
public:
  std::vector<std::string> Selected;
  void SelectProjectById(const std::string& id, bool expand) override {
    Selected.push_back(id + (expand ? " expanded" : ""));
  }
};

// Declares the qn prefix on the root, which the elements built by Event depend on. An empty
// argument makes a valid answer without hits.
std::string Results(const std::string& events) {
  return "<qn:eventsearch xmlns:qn=\"quarnel-node-2.2\">" + events + "</qn:eventsearch>";
}

// Joins the text without escaping, so the arguments must not contain XML special characters. An
// empty start leaves the starttime attribute out instead of sending it empty, which is how a
// project without a date is made.
std::string Event(const std::string& internalId, const std::string& id, const std::string& name,
                  const std::string& start) {
  return "<qn:event internaleventid=\"" + internalId + "\" eventid=\"" + id + "\" name=\"" + name + "\"" +
         (start.empty() ? std::string() : " starttime=\"" + start + "\"") + "/>";
}

class EventSearchPanel : public connection_test::TConnectionWorldOf<UiTest> {
protected:
  void SetUp() override {
    TConnectionWorldOf<UiTest>::SetUp();
    // The folder is a global that outlives the test, so TearDown puts the old value back.
    FSavedDataFolder = GApplicationDataFolder;
    GApplicationDataFolder = Root + "user/";
    // The expected UTC times depend on the local zone; a fixed one makes them the same on every
    // machine.
    SetLocalTimeZone("Europe/Berlin");
    Service = StartTestService(false);
    ConnectGlobalSession(*Service);
    Frame = std::make_unique<TFrameEventSearch>(nullptr, &Host);
    // Connection, subdomain and permission together give each test a panel that lacks nothing but
    // a criterion. Later tests change one of them at a time.
    Frame->SetConnection("Local");
    Frame->SetSubdomain("acme");
    Frame->SetSearchEnabled(true);
  }
  void TearDown() override {
    // The panel goes first, while the session, the service and the host it was built on still
    // exist.
    Frame.reset();
    SetLocalTimeZone("");
    GApplicationDataFolder = FSavedDataFolder;
    TConnectionWorldOf<UiTest>::TearDown();
  }
  // Reads the newest request the service received, so call it straight after the search. The
  // selection namespace is set on the parsed document so that paths such as "qn:keyword" find
  // their elements. EXPECT is used because GoogleTest's ASSERT macros need a function that returns
  // void.
  TXMLNode LastSearch() {
    const TLocalServiceRequest request = Service->LastRequest();
    EXPECT_EQ(request.RootName, "eventsearch");
    const TXMLNode search = LoadXML(request.RequestXml);
    SetDocumentSelectionNamespaces(search.OwnerDocument(), "xmlns:qn=\"quarnel-node-2.2\"");
    return search;
  }
  // Gives the captions in list order, which is why the sorting tests can compare them directly.
  std::vector<std::string> Captions() const {
    std::vector<std::string> captions;
    for (int i = 0; i < Frame->ListView->ItemCount(); ++i) captions.push_back(Frame->ListView->Items(i)->Caption());
    return captions;
  }

  std::unique_ptr<TLocalService> Service;
  // Declared before Frame, which holds a pointer to it, so that members destroyed in reverse order
  // leave the host alive longest.
  TSearchHost Host;
  std::unique_ptr<TFrameEventSearch> Frame;

private:
  std::string FSavedDataFolder;
};

TEST_F(EventSearchPanel, TheCriteriaMakeOneEscapedRequest) {
  Service->SetAnswer("eventsearch", Results(""));
  // Semicolon, comma and the space after a separator all have to vanish: the three words arrive as
  // three keyword elements.
  Frame->EditKeywords->setText("steel; pipe,valve");
  // Unescaped, these characters would break the attribute; parsing the request must give back
  // exactly the text typed here.
  Frame->EditAttendeeCompanyName->setText("A&B \"Co\" <x>");
  Frame->EditAttendeeFirstName->setText("Bea");
  Frame->ComboBoxClassification->SetItemIndex(1);
  // This choice decides which pair of attributes the two dates fill: publishedafter and
  // publishedbefore here, while createdafter stays away.
  Frame->ComboBoxDateSearch->SetItemIndex(1);
  Frame->CheckBoxOccurredAfter->setChecked(true);
  Frame->EditOccurredAfter->setDate(QDate(2026, 3, 10));
  Frame->CheckBoxOccurredBefore->setChecked(true);
  Frame->EditOccurredBefore->setDate(QDate(2026, 7, 1));
  // Stops the test here if the button is disabled, since there would be no request to read.
  ASSERT_TRUE(Frame->ButtonSearch->isEnabled());
  Frame->ButtonSearch->Click();

  const TXMLNode search = LastSearch();
  std::vector<std::string> keywords;
  for (const TXMLNode& keyword : search.SelectNodes("qn:keyword")) keywords.push_back(keyword.GetAttribute("keyword"));
  EXPECT_EQ(keywords, (std::vector<std::string>{"steel", "pipe", "valve"}));
  EXPECT_EQ(search.GetAttribute("searcheventname"), "1");
  EXPECT_EQ(search.GetAttribute("searchlotnames"), "1");
  EXPECT_EQ(search.GetAttribute("companyname"), "A&B \"Co\" <x>") << "text stays text";
  EXPECT_EQ(search.GetAttribute("firstname"), "Bea");
  EXPECT_FALSE(search.HasAttribute("eventid")) << "empty criteria are left out";
  EXPECT_EQ(search.GetAttribute("subdomaincategoryid"), "-1");
  // Local midnight in UTC: winter and summer time.
  EXPECT_EQ(search.GetAttribute("publishedafter"), "2026-03-09T23:00:00");
  // 10 March has Berlin one hour ahead of UTC, so its midnight is 23:00 on the 9th; 1 July has it
  // two hours ahead, giving 22:00 on 30 June. The offset comes from the chosen date, not from
  // today.
  EXPECT_EQ(search.GetAttribute("publishedbefore"), "2026-06-30T22:00:00");
  EXPECT_FALSE(search.HasAttribute("createdafter"));
}

TEST_F(EventSearchPanel, SearchNeedsACriterionAndPermission) {
  EXPECT_FALSE(Frame->ButtonSearch->isEnabled()) << "(any) is no criterion";
  EXPECT_FALSE(Frame->ButtonClear->isEnabled());
  Frame->ComboBoxClassification->SetItemIndex(1);
  EXPECT_TRUE(Frame->ButtonSearch->isEnabled()) << "(unclassified) is one";
  Frame->ComboBoxClassification->SetItemIndex(0);
  // A ticked date box is a criterion by itself and opens only its own date field.
  Frame->CheckBoxOccurredBefore->setChecked(true);
  EXPECT_TRUE(Frame->ButtonSearch->isEnabled());
  EXPECT_TRUE(Frame->EditOccurredBefore->isEnabled());
  EXPECT_FALSE(Frame->EditOccurredAfter->isEnabled());

  Frame->SetSearchEnabled(false);
  EXPECT_FALSE(Frame->ButtonSearch->isEnabled());
  EXPECT_FALSE(Frame->EditEventID->isEnabled());
  EXPECT_FALSE(Frame->EditOccurredBefore->isEnabled());
  EXPECT_FALSE(Frame->CheckBoxOccurredBefore->isEnabled());
  // The date field comes back because its box is still ticked: withdrawing permission disables the
  // criteria but does not reset them.
  Frame->SetSearchEnabled(true);
  EXPECT_TRUE(Frame->EditOccurredBefore->isEnabled());
}

TEST_F(EventSearchPanel, ResultsListTheProjectsAndSelectTheOneAskedFor) {
  Service->SetAnswer("eventsearch", Results(Event("101", "P-101", "Steel", "2026-09-30T08:00:00") +
                                            Event("102", "P-102", "Paper", "")));
  Frame->EditEventID->setText("P-101");
  Frame->ButtonSearch->Click();
  EXPECT_EQ(LastSearch().GetAttribute("eventid"), "P-101");
  EXPECT_EQ(Captions(), (std::vector<std::string>{"P-101: Steel", "P-102: Paper"}));
  // SubItem(0) is the date as displayed, SubItem(2) the start time as the service sent it; a
  // project without a start time has an empty display date.
  EXPECT_EQ(Frame->ListView->Items(0)->SubItem(0), "9/30/2026");
  EXPECT_EQ(Frame->ListView->Items(0)->SubItem(2), "2026-09-30T08:00:00");
  EXPECT_EQ(Frame->ListView->Items(1)->SubItem(0), "");
  EXPECT_EQ(Host.Selected, std::vector<std::string>{"101 expanded"}) << "the exact id is selected in the tree";
  EXPECT_TRUE(Frame->HasResults());
  EXPECT_TRUE(Frame->ListView->isEnabled());
  EXPECT_TRUE(Frame->ButtonCopySearchResults->isEnabled());
  Frame->ButtonCopySearchResults->Click();
  // The copy has a header line, then one line per project, with tabs between cells and CRLF at
  // each end. The second project has no date, so its line ends in a tab.
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
            "Name\tStart Date\r\nP-101: Steel\t9/30/2026\r\nP-102: Paper\t\r\n");

  Frame->ListView->SetItemIndex(1);
  Frame->ListViewDblClick();
  EXPECT_EQ(Host.Selected.back(), "102 expanded");

  // Another connection: the results stay but cannot be used until a new search.
  Frame->SetConnection("Other");
  EXPECT_EQ(Frame->ListView->ItemCount(), 2);
  EXPECT_FALSE(Frame->ListView->isEnabled());
  // The panel remembers where the results came from: going back to that connection makes them
  // usable again without a new search.
  Frame->SetConnection("Local");
  EXPECT_TRUE(Frame->ListView->isEnabled());
  Frame->SetSubdomain("default");
  EXPECT_FALSE(Frame->ListView->isEnabled()) << "another subdomain";

  Frame->ButtonClearClick();
  EXPECT_EQ(Frame->ListView->ItemCount(), 0);
  EXPECT_TRUE(Frame->EditEventID->text().isEmpty());
  EXPECT_FALSE(Frame->ButtonClear->isEnabled());
}

TEST_F(EventSearchPanel, NoResultsShowsOneDisabledLine) {
  Service->SetAnswer("eventsearch", Results(""));
  Frame->EditKeywords->setText("nothing");
  Frame->ButtonSearch->Click();
  // The placeholder is a real row, so the item count is 1 here; HasResults is what tells it from a
  // hit.
  EXPECT_EQ(Captions(), std::vector<std::string>{"(no results)"});
  EXPECT_FALSE(Frame->HasResults());
  EXPECT_FALSE(Frame->ListView->isEnabled());
  EXPECT_FALSE(Frame->ButtonCopySearchResults->isEnabled());
}

TEST_F(EventSearchPanel, SortingByStartDateUsesTheStoredTime) {
  Service->SetAnswer("eventsearch", Results(Event("1", "A", "beta", "2026-10-05T10:00:00") +
                                            Event("2", "B", "Alpha", "2026-09-30T10:00:00") +
                                            Event("3", "C", "gamma", "2025-12-01T10:00:00")));
  Frame->EditKeywords->setText("x");
  Frame->ButtonSearch->Click();
  // The stored times sort 2025-12-01, 2026-09-30, 2026-10-05. As displayed text the order would be
  // 10/5/2026, 12/1/2025, 9/30/2026.
  Frame->ListViewColumnClick(1);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"C: gamma", "B: Alpha", "A: beta"})) << "not 10/5 before 9/30";
  // A second click on the same column turns the order round.
  Frame->ListViewColumnClick(1);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"A: beta", "B: Alpha", "C: gamma"}));
  // Another column starts ascending again. The names are compared, not the captions, which begin
  // with the project id and would put "A: beta" first.
  Frame->ListViewColumnClick(0);
  EXPECT_TRUE(Frame->SortAscending());
  EXPECT_EQ(Captions(), (std::vector<std::string>{"B: Alpha", "A: beta", "C: gamma"})) << "names without case";
  EXPECT_EQ(GetListItemXml(Frame->ListView->Items(0)).GetAttribute("internaleventid"), "2")
      << "the items keep their projects";
}

TEST_F(EventSearchPanel, ClassificationsComeFromTheSubdomainOnce) {
  // Coils is nested in Steel, and Steel in the class Metals; the list flattens this into one line
  // per category, with its path joined by backslashes.
  Service->SetAnswer("subdomaininfo",
                     "<qn:subdomaininfo xmlns:qn=\"quarnel-node-2.2\" subdomaininforevision=\"4\"><qn:subdomainclasses>"
                     "<qn:subdomainclass name=\"Metals\"><qn:subdomaincategory name=\"Steel\" subdomaincategoryid=\"11\">"
                     "<qn:subdomaincategory name=\"Coils\" subdomaincategoryid=\"12\"/></qn:subdomaincategory>"
                     "</qn:subdomainclass></qn:subdomainclasses></qn:subdomaininfo>");
  Frame->ComboBoxClassificationDropDown();
  EXPECT_EQ(Frame->ComboBoxClassification->Items(),
            (std::vector<std::string>{"(any)", "(unclassified)", "Metals\\Steel", "Metals\\Steel\\Coils"}));
  EXPECT_EQ(Frame->ClassificationIds(), (std::vector<std::string>{"", "-1", "11", "12"}));
  Frame->ComboBoxClassification->SetItemIndex(3);
  Frame->ComboBoxClassificationDropDown();
  EXPECT_EQ(Frame->ComboBoxClassification->ItemIndex(), 3) << "the choice stays";
  size_t fetches = 0;
  // Each comparison counts as 0 or 1. Requests for the revision count too, so opening the list
  // again may not even ask whether the categories changed.
  for (const auto& r : Service->Requests()) fetches += r.RootName == "subdomaininfo" || r.RootName == "getsubdomaininforevision";
  EXPECT_EQ(fetches, 1u) << "kept for the connection";

  // The categories belong to the connection: a change drops them and leaves the two fixed lines.
  Frame->SetConnection("Other");
  EXPECT_EQ(Frame->ComboBoxClassification->Items().size(), 2u);
}

}  // namespace
