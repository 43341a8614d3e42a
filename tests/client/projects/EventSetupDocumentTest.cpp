// The project wizard's document without a service: loading with time locks, the finished XML and
// its rescale, statuses, deletions, the type switch, the settings rules and the confirmations.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelUserLocks.h"
#include "client/projects/UnitEventSetupDocument.h"
#include "tests/client/documents/DocumentsPromptScript.h"
#include "tests/client/projects/ProjectsTestSupport.h"

namespace {

using projects_test::ErrorOf;
using projects_test::Qn;

// Drives a project document through loading, finishing, status changes, deletions, type switches
// and confirmations, then reads the resulting XML back by XPath. The fixture gives the document a
// session for subdomain 7 and the four statuses below, and replaces the live event with a
// recording one whose address lands in Live. Dialogs are answered from a script, so a test queues
// its expected questions first and calls the document afterwards. A question left unasked at the
// end fails the test, which makes the script part of what is checked.
const std::string SubdomainInfoXml =
    "<qn:subdomaininfo " + Qn +
    "><qn:eventstatuses>"
    "<qn:eventstatus eventstatusid=\"1\" name=\"Draft\"/>"
    "<qn:eventstatus eventstatusid=\"2\" name=\"Open\" ispublished=\"1\"/>"
    "<qn:eventstatus eventstatusid=\"3\" name=\"Closed\" ispublished=\"1\" isclosed=\"1\"/>"
    "<qn:eventstatus eventstatusid=\"4\" name=\"Retired\" isdeleted=\"1\"/>"
    "</qn:eventstatuses></qn:subdomaininfo>";

// A live event that records what the wizard asks of it.
class TFakeLiveEvent : public IEventSetupLiveEvent {
public:
  std::string ID;
  std::string SubdomainID;
  bool Deleted = false;
  bool Messenger = false;
  int Applied = 0;
  bool Changed = false;
  std::string LiveEventID() override { return ID; }
  void SetLiveEventID(const std::string& id) override { ID = id; }
  void SetSubdomainID(const std::string& id) override { SubdomainID = id; }
  // Left empty because the tests run without a service; the id a test sees is the one the document
  // passed to SetLiveEventID.
  void RequestFromService(TQuarnelServer&) override {}
  // Counts the calls, so a test can prove that one finish applies the live event once. After
  // deletion it also strips the lot groups from the event it is given, which changes the finished
  // XML.
  void ApplyToEventXML(const TXMLNode& eventNode) override {
    ++Applied;
    if (Deleted) RemoveNodes(eventNode, "qn:lotgroups");
  }
  void SetIsDeleted(bool value) override { Deleted = value; }
  void SetInstantMessengerEnabled(bool value) override { Messenger = value; }
  bool Modified() override { return Changed; }
  // Writes just the root with its isdeleted flag. The Dutch test searches the finished text for
  // this exact string, so attribute order and spelling here must match the string built there.
  std::string Xml() override {
    return "<qn:liveevent2 " + Qn + " isdeleted=\"" + (Deleted ? "true" : "false") + "\"/>";
  }
};

class EventSetupDocument : public projects_test::TDataObjectTest {
protected:
  void SetUp() override {
    TDataObjectTest::SetUp();
    Prompt = std::make_unique<TScriptedDocumentsPrompt>();
    // Installed before a test loads anything, so a live event created by a load is already the
    // recording one. The raw pointer is taken before ownership goes to the caller; Live is valid
    // only as long as the receiver keeps the object, and a later creation overwrites it.
    SetEventSetupLiveEventFactory([this] {
      auto live = std::make_unique<TFakeLiveEvent>();
      Live = live.get();
      return live;
    });
    Session.SetSubdomainId("7");
    Document.SetServer(&Session);
    Document.SetSubdomainInfo(LoadXML(SubdomainInfoXml));
  }
  void TearDown() override {
    EXPECT_TRUE(Prompt->Done());
    Prompt.reset();
    // The factory's lambda captures this fixture, so it has to be cleared before the fixture dies.
    // Left in place, the next live event created would write its address into a destroyed object.
    SetEventSetupLiveEventFactory(nullptr);
    TDataObjectTest::TearDown();
  }
  // Wraps the pieces in an event root and loads the result. Each call replaces the whole project,
  // so table tests call it once per case and no attribute set by one case reaches the next.
  void Load(const std::string& attributes, const std::string& children = {}) {
    Document.LoadEventXML("<qn:event " + Qn + " " + attributes + ">" + children + "</qn:event>");
  }
  // A missing attribute reads as the empty string here. Tests that must tell a missing attribute
  // from an empty one ask GetAttributeNode instead.
  std::string Attr(const std::string& xpath, const char* name) const {
    return GetAttribute(Document.EventXML().SelectSingleNode(xpath), name);
  }
  // Declared before Document, which holds a pointer to it: members are destroyed in reverse order,
  // so the session outlives the document that refers to it.
  TQuarnelServer Session;
  TEventSetupDocument Document;
  std::unique_ptr<TScriptedDocumentsPrompt> Prompt;
  // Not owned. It stays null until a live event is created, and that is how the load test shows
  // that a project of another type gets none.
  TFakeLiveEvent* Live = nullptr;
};

// The two loads differ above all in internaleventid. Without one the project counts as new: its
// eventtype 2 is ignored and the lock has application id -1. With id 77 the type is read and the
// lock takes 77.
TEST_F(EventSetupDocument, LoadReadsTypeStatusAndLockObject) {
  Document.SetEventType(EventTypeNoLiveEvent);
  Load("eventtype=\"2\" eventstatusid=\"1\" allowexcelbids=\"1\"");
  EXPECT_EQ(Document.EventType(), EventTypeNoLiveEvent) << "a new project keeps the default type";
  EXPECT_EQ(Document.EditLock().ApplicationID(), -1);
  EXPECT_TRUE(Document.IsNewProject());

  Load("internaleventid=\"77\" eventtype=\"x\" eventstatusid=\"2\"");
  EXPECT_EQ(Document.EventType(), 0) << "a type that is no number counts as 0";
  EXPECT_EQ(Attr(".", "oldeventtype"), "0");
  EXPECT_EQ(Document.EditLock().ApplicationID(), 77);
  EXPECT_EQ(Document.StatusAtLoad(), "2");
  // The load before this one carried allowexcelbids 1 and this one has no such attribute, so a
  // flag surviving from the replaced document would show up here.
  EXPECT_FALSE(Document.ExcelBiddingEnabled());
  EXPECT_FALSE(Document.IsNewProject());
  EXPECT_EQ(Live, nullptr) << "only Dutch projects get a live event";
}

// Group 1 arrives locked and group 2 does not, yet both must end up alike. Inside the window the
// load has to add the mark to group 2, outside it has to take the mark off group 1. Both ends
// belong to the window: a server time of 09:00 on the first day, equal to the start, still locks.
TEST_F(EventSetupDocument, TimeLocksFollowTheServerTime) {
  struct TCase {
    const char* ServerTime;
    bool Locked;
  } cases[] = {
      {"2026-05-01T10:00:00", true},
      {"2026-05-01T09:00:00", true},   // at the start
      {"2026-05-02T09:00:00", true},   // at the end
      {"2026-04-30T23:59:59", false},  // before
      {"2026-05-03T00:00:00", false},  // after
  };
  // The trailing blank separates endtime from the servertime attribute that is appended to this
  // text.
  const std::string window = "starttime=\"2026-05-01T09:00:00\" endtime=\"2026-05-02T09:00:00\" ";
  const std::string groups =
      "<qn:lotgroups><qn:lotgroup lotgroupid=\"1\" timelocked=\"true\"/><qn:lotgroup lotgroupid=\"2\"/></qn:lotgroups>";
  for (const TCase& c : cases) {
    Load("internaleventid=\"5\" " + window + "servertime=\"" + c.ServerTime + "\"", groups);
    for (const TXMLNode& group : Document.EventXML().SelectNodes("qn:lotgroups/qn:lotgroup"))
      EXPECT_EQ(static_cast<bool>(GetAttributeNode(group, "timelocked")), c.Locked) << c.ServerTime;
  }
  // An empty window is not running: no server time, no start, no end, or none of them.
  for (const std::string attributes :
       {window, std::string("endtime=\"2026-05-02T09:00:00\" servertime=\"2026-05-01T10:00:00\""),
        std::string("starttime=\"2026-05-01T09:00:00\" servertime=\"2026-05-01T10:00:00\""), std::string()}) {
    Load("internaleventid=\"5\" " + attributes, groups);
    for (const TXMLNode& group : Document.EventXML().SelectNodes("qn:lotgroups/qn:lotgroup"))
      EXPECT_FALSE(GetAttributeNode(group, "timelocked")) << attributes;
  }
}

// A lot's decrement scales by its original rate over its current rate, an item's prices by its own
// rate over that of its lot. Lot 1 has 2 and 4, so 10 becomes 10 * 2 / 4 = 5, and item 12 with
// rate 2 goes from 100 to 50. Lot 2 has no current rate, which counts as 1, so item 21 with rate 2
// goes from 3 to 6.
TEST_F(EventSetupDocument, RescaleRewritesChangedRatesOnce) {
  Load("internaleventid=\"5\"",
       "<qn:lotgroups><qn:lotgroup>"
       "<qn:lot internallotid=\"1\" originalexchangerate=\"2\" exchangerate=\"4\" minimumbiddecrement=\"10\" "
       "minimumbidderdecrement=\"6\" isminimumbidderdecrementpercent=\"1\">"
       "<qn:items><qn:item internalitemid=\"11\" exchangerate=\"4\" startprice=\"100\"/>"
       "<qn:item internalitemid=\"12\" exchangerate=\"2\" startprice=\"100\" ceilingprice=\"8\"/></qn:items></qn:lot>"
       "<qn:lot internallotid=\"2\" originalexchangerate=\"1\" minimumbiddecrement=\"5\">"
       "<qn:items><qn:item internalitemid=\"21\" exchangerate=\"2\" startprice=\"3\" originalprice=\"4\" "
       "ceilingprice=\"5\" qualificationprice=\"6\"/><qn:item internalitemid=\"22\" startprice=\"7\"/></qn:items>"
       "</qn:lot>"
       "<qn:lot internallotid=\"3\" exchangerate=\"3\" minimumbiddecrement=\"9\"/>"
       "</qn:lotgroup></qn:lotgroups>");
  Document.GetEventXML();
  Document.GetEventXML();  // a second finish must not scale again
  struct TCase {
    const char* XPath;
    const char* Name;
    const char* Expected;
  } cases[] = {
      {"//qn:lot[@internallotid='1']", "minimumbiddecrement", "5"},
      {"//qn:lot[@internallotid='1']", "minimumbidderdecrement", "6"},  // a percentage stays
      {"//qn:item[@internalitemid='11']", "startprice", "100"},       // same rate as its lot
      {"//qn:item[@internalitemid='12']", "startprice", "50"},
      {"//qn:item[@internalitemid='12']", "ceilingprice", "4"},
      {"//qn:lot[@internallotid='2']", "minimumbiddecrement", "5"},
      {"//qn:item[@internalitemid='21']", "startprice", "6"},
      {"//qn:item[@internalitemid='21']", "originalprice", "8"},
      {"//qn:item[@internalitemid='21']", "ceilingprice", "10"},
      {"//qn:item[@internalitemid='21']", "qualificationprice", "12"},
      {"//qn:item[@internalitemid='22']", "startprice", "7"},  // no rate: 1, as its lot
      {"//qn:lot[@internallotid='3']", "minimumbiddecrement", "9"},  // never stamped
  };
  for (const TCase& c : cases) EXPECT_EQ(Attr(c.XPath, c.Name), c.Expected) << c.XPath << " " << c.Name;
  EXPECT_FALSE(GetAttributeNode(Document.EventXML().SelectSingleNode("//qn:item[@internalitemid='12']"),
                                "originalprice"))
      << "only present attributes are rewritten";
  EXPECT_EQ(Attr(".", "updatedexchangerates"), "true");
  EXPECT_EQ(Attr(".", "incrementalmodifications"), "true");
}

// Stamping fills in a missing original rate from the lot's current one, and text that is no number
// counts as 1, so "abc" gives 1. An original rate already present stays: 1.25 is kept although the
// current rate is 1.5, because overwriting it would lose the base the rescale starts from.
TEST_F(EventSetupDocument, BadOriginalRateRaisesAndStampsFillMissingRates) {
  Load("internaleventid=\"5\"",
       "<qn:lotgroups><qn:lotgroup><qn:lot internallotid=\"1\" exchangerate=\"abc\"><qn:items>"
       "<qn:item internalitemid=\"11\"/></qn:items></qn:lot>"
       "<qn:lot internallotid=\"2\" exchangerate=\"1.5\" originalexchangerate=\"1.25\"/></qn:lotgroup></qn:lotgroups>");
  Document.StampLotExchangeRates();
  EXPECT_EQ(Attr("//qn:lot[@internallotid='1']", "originalexchangerate"), "1");
  EXPECT_EQ(Attr("//qn:item[@internalitemid='11']", "exchangerate"), "1");
  EXPECT_EQ(Attr("//qn:lot[@internallotid='2']", "originalexchangerate"), "1.25") << "stamped once";

  // This lot already has an original rate, so the bad text reaches the rescale. Finishing must
  // raise there and not scale the decrement by a guessed rate.
  Load("internaleventid=\"5\"",
       "<qn:lotgroups><qn:lotgroup><qn:lot originalexchangerate=\"two\" minimumbiddecrement=\"1\"/>"
       "</qn:lotgroup></qn:lotgroups>");
  EXPECT_FALSE(ErrorOf([&] { Document.GetEventXML(); }).empty());
}

// Type 9 makes the load create a live event. The finished text then holds two root elements one
// after the other, the event and its live event, so it is no single XML document and is searched
// as plain text.
TEST_F(EventSetupDocument, DutchProjectsCarryTheirLiveEvent) {
  Load("internaleventid=\"5\" eventtype=\"9\"", "<qn:liveevent2 liveeventid=\"31\"/>");
  ASSERT_NE(Live, nullptr);
  EXPECT_EQ(Live->ID, "31") << "the project's live event id is taken";
  const std::string xml = Document.GetEventXML();
  EXPECT_EQ(Live->Applied, 1);
  const size_t split = xml.find("<qn:liveevent2 " + Qn + " isdeleted=\"false\"/>");
  ASSERT_NE(split, std::string::npos) << xml;
  // Searching backwards from position 0 can match at the very start only, so this is a prefix
  // test.
  EXPECT_EQ(xml.rfind("<qn:event", 0), 0u);
  // If the closing tag were missing, find would return npos, the largest size_t, and the
  // comparison would fail. The check therefore also proves that the event was written with a
  // closing tag.
  EXPECT_GT(split, xml.find("</qn:event>"));

  // Switched away in this wizard: the live event is deleted, the lots go, and it still travels.
  Document.SetSetupEventType(EventTypeDutch);
  Prompt->ExpectMessageDlg(SWarningDeleteLotSetup, mrOk).ExpectMessageDlg("WARNING: Dutch", mrOk);
  ASSERT_TRUE(Document.ApplySetupEventType(EventTypeReverse, false));
  EXPECT_TRUE(Live->Deleted);
  EXPECT_NE(Document.GetEventXML().find("isdeleted=\"true\""), std::string::npos);
  Document.SetSetupEventType(EventTypeReverse);
  // With the live event deleted there is no way back to Dutch: the switch raises instead of
  // asking, which is why no dialog is scripted for it.
  EXPECT_EQ(ErrorOf([&] { Document.ApplySetupEventType(EventTypeDutch, false); }), SErrorSwitchBackToDutch + 0);
}

// A refusal at either question must leave type and lots as they were. The first Cancel ends the
// matter, so mrNone in the second column means that question is not scripted. Only two OKs switch,
// and then both lot groups are found under the deletions, marked as deleted.
TEST_F(EventSetupDocument, SwitchingToDutchAsksTwiceThenDeletesTheLotGroups) {
  const std::string lots =
      "<qn:lotgroups><qn:lotgroup lotgroupid=\"1\"/><qn:lotgroup lotgroupid=\"2\"/></qn:lotgroups>";
  struct TCase {
    TModalResult First;
    TModalResult Second;
    bool Switched;
  } cases[] = {{mrCancel, mrNone, false}, {mrOk, mrCancel, false}, {mrOk, mrOk, true}};
  for (const TCase& c : cases) {
    Load("internaleventid=\"5\" eventtype=\"0\"", lots);
    // The setup type stands for the type being left and must be set before the switch is applied;
    // after a refusal the document still reports it as its type.
    Document.SetSetupEventType(EventTypeReverse);
    Prompt->ExpectMessageDlg(SWarningDeleteLotSetup, c.First);
    if (c.Second != mrNone) Prompt->ExpectMessageDlg("THIS ACTION CANNOT BE UNDONE", c.Second);
    EXPECT_EQ(Document.ApplySetupEventType(EventTypeDutch, false), c.Switched);
    EXPECT_EQ(Document.EventType(), c.Switched ? EventTypeDutch : EventTypeReverse);
    EXPECT_EQ(Document.EventXML().SelectNodes("qn:deletions/qn:lotgroup[@deleted='true']").Length(),
              c.Switched ? 2 : 0);
    // Checked for each case, so a question that was skipped is reported here and does not upset
    // the script of the next case.
    EXPECT_TRUE(Prompt->Done());
  }
  // Relies on the accepted switch being the last case: the live event it created is the one Live
  // points to, and a further load could release it.
  EXPECT_EQ(Live->SubdomainID, "7") << "a new live event belongs to the session's subdomain";
  // Creating asks nothing.
  TEventSetupDocument fresh;
  fresh.SetServer(&Session);
  fresh.LoadEventXML("<qn:event " + Qn + ">" + lots + "</qn:event>");
  // The second argument marks a project that is being created. Its lot groups stay where they are,
  // while the accepted switch above moved them to the deletions.
  EXPECT_TRUE(fresh.ApplySetupEventType(EventTypeDutch, true));
  EXPECT_EQ(fresh.EventXML().SelectNodes("qn:lotgroups/qn:lotgroup").Length(), 2);
}

// A moved node loses its place below its parent, so the parent's key is written onto it. The
// metalot gets P1 from its lot as internallotpackageid, and the exclude gets 500 from its
// attendee. The attendee itself simply keeps the key it had.
TEST_F(EventSetupDocument, DeletionsCarryTheirParentsKeys) {
  Load("internaleventid=\"5\"",
       "<qn:lotgroups><qn:lotgroup><qn:lot internallotid=\"P1\"><qn:metalots><qn:metalot internallotid=\"7\"/>"
       "</qn:metalots></qn:lot></qn:lotgroup></qn:lotgroups>"
       "<qn:attendees><qn:attendee eventattendeeid=\"500\"><qn:exclude internallotid=\"7\"/></qn:attendee>"
       "</qn:attendees>"
       "<qn:eventwexels><qn:eventwexel eventwexelid=\"9\"><qn:attendeewexel eventattendeeid=\"500\"/>"
       "</qn:eventwexel></qn:eventwexels>");
  struct TCase {
    const char* XPath;
    const char* Copied;
    const char* Value;
  } cases[] = {
      {"qn:lotgroups/qn:lotgroup/qn:lot/qn:metalots/qn:metalot", "internallotpackageid", "P1"},
      {"qn:attendees/qn:attendee/qn:exclude", "eventattendeeid", "500"},
      {"qn:eventwexels/qn:eventwexel/qn:attendeewexel", "eventwexelid", "9"},
      {"qn:attendees/qn:attendee", "eventattendeeid", "500"},
  };
  // The order of the cases matters. The exclude is moved before its attendee, because once the
  // attendee has gone to the deletions the path to its exclude matches nothing.
  for (const TCase& c : cases) {
    const TXMLNode node = Document.EventXML().SelectSingleNode(c.XPath);
    ASSERT_TRUE(node) << c.XPath;
    Document.MoveNodeToDeletions(node);
    // The handle obtained before the move is read again here, so the element itself must have
    // moved; a copy left under the deletions would not satisfy this.
    EXPECT_EQ(node.ParentNode().NodeName(), "qn:deletions") << c.XPath;
    EXPECT_EQ(GetAttribute(node, "deleted"), "true");
    EXPECT_EQ(GetAttribute(node, c.Copied), c.Value) << c.XPath;
  }
  EXPECT_EQ(Document.EventXML().SelectNodes("qn:deletions").Length(), 1) << "one deletions element";
}

// Status 4 is marked deleted and is listed only for a project that holds it. Status 2 gives three
// entries with index 1 selected, status 4 gives four with index 3. An unknown 99 or an empty id
// selects the first entry, and the status at load then reads as "1".
TEST_F(EventSetupDocument, StatusListKeepsTheCurrentStatus) {
  struct TCase {
    const char* Status;
    int Count;
    int Selected;
    const char* StatusAtLoad;
  } cases[] = {{"2", 3, 1, "2"}, {"4", 4, 3, "4"}, {"99", 3, 0, "1"}, {"", 3, 0, "1"}};
  for (const TCase& c : cases) {
    Load(std::string("internaleventid=\"5\" eventstatusid=\"") + c.Status + "\"");
    // No case expects -2, so a call that left the index unset could not pass by chance.
    int selected = -2;
    const std::vector<TEventStatusEntry> entries = Document.StatusEntries(selected);
    EXPECT_EQ(static_cast<int>(entries.size()), c.Count) << c.Status;
    EXPECT_EQ(selected, c.Selected) << c.Status;
    EXPECT_EQ(Document.StatusAtLoad(), c.StatusAtLoad) << c.Status;
  }
}

// Going back to an unpublished status parks the publish and close times in their "original"
// attributes instead of losing them, and publishing again brings the parked publish time back.
// That is why the first change yields the January time and not the June one handed in.
TEST_F(EventSetupDocument, StatusChangesMoveThePublishAndCloseTimes) {
  const std::string now = "2026-06-01T12:00:00";
  Load("internaleventid=\"5\" eventstatusid=\"1\" originalpublishdatetime=\"2026-01-01T08:00:00\"");
  Document.ChangeStatus("2", now);
  EXPECT_EQ(Attr(".", "publishdatetime"), "2026-01-01T08:00:00") << "the earlier publish time comes back";
  EXPECT_FALSE(GetAttributeNode(Document.EventXML(), "closedatetime"));
  Document.ChangeStatus("3", now);
  EXPECT_EQ(Attr(".", "closedatetime"), now);
  EXPECT_EQ(Document.StatusDescription("3"), "Published / Closed");
  Document.ChangeStatus("1", now);
  EXPECT_FALSE(GetAttributeNode(Document.EventXML(), "publishdatetime"));
  EXPECT_FALSE(GetAttributeNode(Document.EventXML(), "closedatetime"));
  EXPECT_EQ(Attr(".", "originalpublishdatetime"), "2026-01-01T08:00:00");
  EXPECT_EQ(Attr(".", "originalclosedatetime"), now);
  EXPECT_EQ(Attr(".", "eventstatusid"), "1");
  EXPECT_EQ(Document.StatusDescription("1"), "Not Published / Not Closed");

  // Without a parked publish time, the time handed in is used.
  Load("internaleventid=\"5\" eventstatusid=\"1\"");
  Document.ChangeStatus("2", now);
  EXPECT_EQ(Attr(".", "publishdatetime"), now);
}

// An id must be compared as plain text even if it holds quotes or brackets. Pasted into the path
// unquoted, the first text would add a second query that finds a published status, and the last
// would make the condition true for every status. Neither is an id in the list, so both must come
// back as not published.
TEST_F(EventSetupDocument, StatusIdsEnterXPathAsLiterals) {
  Load("internaleventid=\"5\" eventstatusid=\"1\"");
  EXPECT_FALSE(Document.IsStatusPublished("1\"] | //*[@ispublished=\"1"));
  EXPECT_TRUE(Document.IsStatusPublished("2"));
  EXPECT_FALSE(Document.IsStatusPublished("x' or '1'='1"));
}

// The question depends on the change of status: 1 to 2 newly publishes and asks, while 2 to 3 was
// published before and 1 to 1 still is not. Yes requests the e-mail, No goes on without it after a
// further notice, and Cancel makes the confirmation return false.
TEST_F(EventSetupDocument, PublishingAsksAboutEmailOnlyWhenNewlyPublished) {
  struct TCase {
    const char* AtLoad;
    const char* Now;
    TModalResult Answer;  // mrNone: no question
    bool Result;
    bool Email;
  } cases[] = {
      {"2", "3", mrNone, true, false}, {"1", "1", mrNone, true, false}, {"1", "2", mrYes, true, true},
      {"1", "2", mrNo, true, false},   {"1", "2", mrCancel, false, false},
  };
  for (const TCase& c : cases) {
    // A new document for each case, so an e-mail request made in one case cannot show up in the
    // next.
    TEventSetupDocument document;
    document.SetSubdomainInfo(LoadXML(SubdomainInfoXml));
    document.LoadEventXML("<qn:event " + Qn + " internaleventid=\"5\" eventstatusid=\"" + c.AtLoad + "\"/>");
    // Written straight into the XML after the load, so the status at load keeps the old id while
    // the current status differs.
    document.EventXML().SetAttribute("eventstatusid", c.Now);
    if (c.Answer != mrNone) Prompt->ExpectMessageDlg("Would you like to send an e-mail", c.Answer);
    if (c.Answer == mrNo) Prompt->ExpectMessageDlg("You have chosen not to e-mail", mrOk);
    EXPECT_EQ(document.ConfirmPublishing(), c.Result);
    EXPECT_EQ(document.PublishEmailRequested(), c.Email);
    EXPECT_TRUE(Prompt->Done()) << c.AtLoad << c.Now;
  }
}

// The question comes when published bids meet a changed type that is now 1 or 3, as in 0 to 1 and
// 2 to 3. An unchanged type, unpublished bids, a change to 0's own type or an empty old type ask
// nothing. The scripted answer is Cancel, so the result is false exactly where the question is
// asked.
TEST_F(EventSetupDocument, UnpublishBidsAsksForSealedSwitchesAfterPublishing) {
  struct TCase {
    const char* OldType;
    int Type;
    const char* Published;
    bool Asks;
  } cases[] = {
      {"0", 1, "1", true}, {"2", 3, "1", true}, {"1", 1, "1", false},
      {"0", 1, "0", false}, {"0", 0, "1", false}, {"", 1, "1", false},
  };
  for (const TCase& c : cases) {
    Load(std::string("internaleventid=\"5\" havebidspublished=\"") + c.Published + "\"");
    // The load writes oldeventtype itself, so the case's value has to be set after it.
    Document.EventXML().SetAttribute("oldeventtype", c.OldType);
    Document.SetEventType(c.Type);
    if (c.Asks) Prompt->ExpectMessageDlg("unpublish the bids", mrCancel);
    EXPECT_EQ(Document.ConfirmUnpublishBids(), !c.Asks) << c.OldType << "/" << c.Type;
    EXPECT_TRUE(Prompt->Done());
  }
}

// The two rows for type 1 differ only in whether bids are published: without them the display
// controls are off and no display values are loaded, with them both are on. A preset of -1 means
// none; type 9 presets the bid display to index 2.
TEST_F(EventSetupDocument, SettingsRulesPerType) {
  struct TCase {
    int Type;
    const char* BidsPublished;
    bool Display;
    bool LoadValues;
    bool Ordella;
    bool Messenger;
    int BidDisplayPreset;
  } cases[] = {
      {0, "0", true, true, true, true, -1},   {1, "0", false, false, true, false, -1},
      {1, "1", true, true, true, false, -1},  {2, "0", true, true, true, true, -1},
      {4, "0", false, true, false, false, -1}, {9, "0", false, true, false, true, 2},
  };
  for (const TCase& c : cases) {
    Load(std::string("internaleventid=\"5\" havebidspublished=\"") + c.BidsPublished + "\"");
    // Current type and setup type are alike in the table, which keeps the presets for a type just
    // switched out of it; the end of the test sets the two apart to reach those.
    Document.SetEventType(c.Type);
    Document.SetSetupEventType(c.Type);
    const TEventSettingsRules rules = Document.SettingsRules(c.Type, true, false, false);
    EXPECT_EQ(rules.DisplayControlsEnabled, c.Display) << c.Type << c.BidsPublished;
    EXPECT_EQ(rules.LoadDisplayValues, c.LoadValues) << c.Type;
    EXPECT_EQ(rules.OrdellaEnabled, c.Ordella) << c.Type;
    EXPECT_EQ(rules.InstantMessengerEnabled, c.Messenger) << c.Type;
    EXPECT_EQ(rules.PresetBidDisplayIndex, c.BidDisplayPreset) << c.Type;
    EXPECT_EQ(rules.WexelFormulasForcedOn, c.Type == 9);
    EXPECT_EQ(rules.OrdellaForcedOff, c.Type == 9);
    EXPECT_EQ(rules.RankTypeHighest, c.Type == 2 || c.Type == 3);
  }
  // Sealed after Dutch: preset displays; the administrator's subdomain right shows the Wexel box.
  Load("internaleventid=\"5\"");
  Document.SetEventType(1);
  Document.SetSetupEventType(9);
  TEventSettingsRules rules = Document.SettingsRules(1, true, true, true);
  EXPECT_EQ(rules.PresetCompanyDisplayIndex, 1);
  EXPECT_EQ(rules.PresetBidDisplayIndex, 1);
  EXPECT_EQ(rules.PresetBidRankIndex, 0);
  EXPECT_TRUE(rules.WexelFormulasVisible);
  EXPECT_TRUE(rules.WorkflowEnabled);
}

// The list order is not the order of the codes: code 9 sits at index 4 and code 4 at index 5.
// Outside the table the two functions do not undo each other, since unknown code 5 gives index 6,
// one past the last, and index 7 gives code 0.
TEST_F(EventSetupDocument, EventTypeTable) {
  const int codes[] = {0, 1, 2, 3, 9, 4};
  for (int index = 0; index < 6; ++index) {
    EXPECT_EQ(EventTypeCode(index), codes[index]);
    EXPECT_EQ(EventTypeIndex(codes[index]), index);
  }
  EXPECT_EQ(EventTypeIndex(5), 6);
  EXPECT_EQ(EventTypeCode(7), 0);
}

// The tag is unfinished, so parsing raises. New text may take the place of the loaded project only
// after it has been parsed, otherwise the name would be gone here.
TEST_F(EventSetupDocument, BadTextRaisesAndKeepsTheDocument) {
  Load("internaleventid=\"5\" name=\"Kept\"");
  EXPECT_FALSE(ErrorOf([&] { Document.LoadEventXML("<qn:event"); }).empty());
  EXPECT_EQ(Attr(".", "name"), "Kept");
}

}  // namespace
