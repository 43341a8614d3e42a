// The messenger's own rules: who may be paged by whom, the page it sends, and the thread it
// keeps as pages come back or arrive; the qn:pages block as the polls carry it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/liveauction/UnitInstantMessenger.h"
#include "tests/OfficeText.h"
#include "tests/TestFolders.h"

namespace {

// Attendees by id: permission user type and the permissions held.
struct TFakeRole {
  // These defaults also serve for attendees missing from the role table: type 1 with no
  // permissions.
  int UserType = 1;
  std::set<int> Permissions;
};

// The table is captured by value because the returned functions outlive this call and its
// argument.
TMessengerRights FakeRights(std::map<std::string, TFakeRole> roles) {
  auto find = [roles](const TXMLNode& attendee) {
    const auto it = roles.find(GetAttribute(attendee, "eventattendeeid"));
    return it == roles.end() ? TFakeRole{} : it->second;
  };
  // Both functions carry their own copy of the lookup and identify an attendee by the
  // eventattendeeid of the node they are given.
  return {[find](const TXMLNode& attendee) { return find(attendee).UserType; },
          [find](const TXMLNode& attendee, int permission) { return find(attendee).Permissions.count(permission) > 0; }};
}

// The buyer (user 42, attendee 80), two bidders, an observer, a disabled bidder and a user of
// another role; attendee 83 manages the messages.
std::string EventXml() {
  // Attendees are listed by id. The company names sort differently, so a recipient list left in
  // document order would fail the tests.
  return R"(<qn:event xmlns:qn="quarnel-node-2.2" internaleventid="630"><qn:attendees>
    <qn:attendee eventattendeeid="80" userid="42" isenabled="1" companyname="Buyer Ltd" firstname="Tess" lastname="Tester"/>
    <qn:attendee eventattendeeid="81" userid="501" isenabled="1" companyname="Northwind" firstname="Nora" lastname="North"/>
    <qn:attendee eventattendeeid="82" userid="502" isenabled="1" companyname="Harbor Box" firstname="Hal" lastname="Harbor"/>
    <qn:attendee eventattendeeid="83" userid="503" isenabled="1" companyname="Auction Desk" firstname="Mo" lastname="Manager" ismessagemanager="1"/>
    <qn:attendee eventattendeeid="84" userid="504" isenabled="0" companyname="Gone Co" firstname="Di" lastname="Sabled"/>
    <qn:attendee eventattendeeid="85" userid="505" isenabled="1" companyname="Evaluators" firstname="Eve" lastname="Val"/>
  </qn:attendees></qn:event>)";
}

// Only the own attendee's role varies between tests. Attendee 84 holds the bidder permission like
// 81 and 82, so nothing but the isenabled flag keeps it out of the recipients.
std::map<std::string, TFakeRole> Roles(TFakeRole own) {
  return {{"80", own},
          {"81", {1, {PermissionEventBidder}}},
          {"82", {1, {PermissionEventBidder}}},
          {"83", {0, {}}},
          {"84", {1, {PermissionEventBidder}}},
          {"85", {2, {}}}};
}

// Keeps the messenger's order, since ChooseRecipient takes an index into that same list.
std::vector<std::string> Ids(const TInstantMessenger& messenger) {
  std::vector<std::string> ids;
  for (const TMessengerRecipient& recipient : messenger.Recipients()) ids.push_back(recipient.AttendeeId);
  return ids;
}

// One row of the table below: the own attendee's rights and whether they confine it to the message
// manager.
struct TRecipientCase {
  const char* Name;
  TFakeRole Own;
  const char* OwnMessageManager;  // the own attendee's ismessagemanager
  bool Restricted;
};

class RecipientRules : public ::testing::TestWithParam<TRecipientCase> {};

TEST_P(RecipientRules, ByPermission610OrMessageManager) {
  const TRecipientCase& c = GetParam();
  TXMLNode event = LoadXML(EventXml());
  EnsureQnSelection(event);
  // The flag is set before Open, because the messenger receives the event as text and would not
  // see a later change to this node.
  event.SelectSingleNode("qn:attendees/qn:attendee[@eventattendeeid = '80']").SetAttribute("ismessagemanager",
                                                                                           c.OwnMessageManager);
  TInstantMessenger messenger(FakeRights(Roles(c.Own)));
  messenger.Open(event.Xml(), "42", false);
  EXPECT_EQ(messenger.OwnAttendeeId(), "80");
  EXPECT_EQ(messenger.OwnCompanyName(), "Buyer Ltd");
  // Sorted by caption; the own attendee, the disabled one and the user of another role are left out.
  EXPECT_EQ(Ids(messenger), (std::vector<std::string>{"83", "82", "81"}));
  // Attendee 83 is reported in every case, even in the one where the own attendee is flagged as a
  // message manager too.
  EXPECT_EQ(messenger.MessageManagerId(), "83");
  EXPECT_EQ(messenger.Restricted(), c.Restricted);
  // A restricted user starts with the message manager already selected, and choosing another index
  // is ignored without an error. The caption names the recipient at once.
  if (c.Restricted) {
    ASSERT_TRUE(messenger.HasRecipient());
    EXPECT_EQ(messenger.Recipients()[messenger.SelectedIndex()].AttendeeId, "83");
    EXPECT_FALSE(messenger.RecipientChoosable());
    messenger.ChooseRecipient(2);
    EXPECT_EQ(messenger.Recipients()[messenger.SelectedIndex()].AttendeeId, "83") << "the recipient cannot change";
    EXPECT_EQ(messenger.Caption(), "Auction Desk (Mo Manager) -- Send Instant Message");
  } else {
    // An unrestricted user starts without a recipient and must choose one. Index 2 of 83, 82, 81
    // is 81. The caption stays general even after the choice, until a thread begins.
    EXPECT_FALSE(messenger.HasRecipient());
    EXPECT_TRUE(messenger.RecipientChoosable());
    messenger.ChooseRecipient(2);
    EXPECT_EQ(messenger.Recipients()[messenger.SelectedIndex()].AttendeeId, "81");
    EXPECT_EQ(messenger.Caption(), "Send Instant Message");
  }
}

// Either the permission to page anyone or the message manager flag lifts the restriction; only
// users with neither are restricted, whether of type 1 or 0. The names become parts of test names,
// so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, RecipientRules,
    ::testing::Values(TRecipientCase{"BidderWithoutEither", {1, {PermissionEventBidder}}, "0", true},
                      TRecipientCase{"BidderWith610", {1, {PermissionEventBidder, PermissionPageAnyone}}, "0", false},
                      TRecipientCase{"BidderManagingMessages", {1, {PermissionEventBidder}}, "1", false},
                      TRecipientCase{"SponsorWithout610", {0, {}}, "0", true},
                      TRecipientCase{"SponsorWith610", {0, {PermissionPageAnyone}}, "0", false}),
    [](const ::testing::TestParamInfo<TRecipientCase>& info) { return std::string(info.param.Name); });

// Follows one conversation from the first page to the saved text. The steps build on each other:
// the thread from the service's answer and the session from the bidder's reply shape the next
// page.
TEST(InstantMessenger, TheFirstPageHasNoThreadAndLaterOnesCarryTheLastAnswersThread) {
  TInstantMessenger messenger(FakeRights(Roles({0, {PermissionPageAnyone}})));
  messenger.Open(EventXml(), "42", false);
  // BuildPage reports that there is nothing to send with an empty string rather than an error.
  EXPECT_EQ(messenger.BuildPage("hello", "S-A"), "") << "no recipient yet";
  messenger.ChooseRecipient(2);
  EXPECT_EQ(messenger.BuildPage("", "S-A"), "") << "no text";

  // The first page is addressed to an attendee, because the other side's session is not yet known.
  // The second argument of BuildPage becomes fromid.
  TXMLNode first = LoadXML(messenger.BuildPage("Is the price firm?", "S-A"));
  EXPECT_EQ(first.NodeName(), "qn:page");
  EXPECT_EQ(first.GetAttribute("fromid"), "S-A");
  EXPECT_EQ(first.GetAttribute("fromattendee"), "80");
  EXPECT_EQ(first.GetAttribute("internaleventid"), "630");
  EXPECT_EQ(first.GetAttribute("toattendee"), "81");
  EXPECT_FALSE(first.HasAttribute("threadid"));
  EXPECT_FALSE(first.HasAttribute("toid"));
  EXPECT_FALSE(first.HasAttribute("responded"));

  // The service's answer: the stored page with its thread.
  first.SetAttribute("threadid", "7");
  first.SetAttribute("datetime", "2026-12-15T09:00:00");
  const TMessengerLine sent = messenger.HandlePage(first, true);
  EXPECT_TRUE(sent.Outgoing);
  EXPECT_EQ(sent.Name, "Buyer Ltd");
  EXPECT_EQ(sent.Text, "Is the price firm?");
  EXPECT_FALSE(messenger.RecipientChoosable()) << "the thread has begun";
  EXPECT_TRUE(messenger.StartedHere());
  // The caption names the recipient now that the thread has begun; choosing alone did not do that.
  EXPECT_EQ(messenger.Caption(), "Northwind (Nora North) -- Send Instant Message");

  // The bidder answers from its session: replies now go to that session.
  const TXMLNode answer = LoadXML(R"(<qn:page xmlns:qn="quarnel-node-2.2" threadid="7" fromid="S-B" fromattendee="81"
      toattendee="80" responded="1" messagetext="Yes." datetime="2026-12-15T09:01:00"/>)");
  ASSERT_TRUE(messenger.TakesPage(ReadInstantPage(answer)));
  const TMessengerLine received = messenger.HandlePage(answer, false);
  EXPECT_EQ(received.Name, "Northwind");
  EXPECT_FALSE(received.Outgoing);
  // The reply takes toid from the fromid of the page last received and drops toattendee, so it
  // goes to that session instead of to the attendee at large.
  const TXMLNode second = LoadXML(messenger.BuildPage("Thanks", "S-A"));
  EXPECT_EQ(second.GetAttribute("threadid"), "7");
  EXPECT_EQ(second.GetAttribute("toid"), "S-B");
  EXPECT_EQ(second.GetAttribute("responded"), "1");
  EXPECT_FALSE(second.HasAttribute("toattendee"));
  // Lines come from HandlePage, not from BuildPage. Two pages have been handled so far, so
  // "Thanks", which was only built, does not count.
  EXPECT_EQ(messenger.Lines().size(), 2u);
  // Searching backwards from position 0 can match only at the very start, which makes this a test
  // for the prefix.
  EXPECT_EQ(messenger.PlainText().rfind("Message Start Date: ", 0), 0u) << "the start-date line first";
  // Rich text: the same start line first, each prefix bold in its side's colour, braces escaped.
  messenger.HandlePage(LoadXML(R"(<qn:page xmlns:qn="quarnel-node-2.2" threadid="7" fromid="S-B" fromattendee="81"
      messagetext="{ok} café" datetime="2026-12-15T09:02:00"/>)"), false);
  const std::string rtf = messenger.RichText();
  EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
  // Colour 1 marks the own side and colour 2 the other one.
  EXPECT_LT(rtf.find("Message Start Date: "), rtf.find("{\\b\\cf1 Buyer Ltd ("));
  EXPECT_NE(rtf.find("{\\b\\cf2 Northwind ("), std::string::npos);
  // Braces delimit groups in RTF and must be escaped to appear as text. The é is written as its
  // code point 233, followed by a question mark for readers that cannot show it.
  EXPECT_NE(rtf.find("\\{ok\\} caf\\u233?"), std::string::npos);
  // LibreOffice reads the saved text back: lines, names and the escaped characters as typed.
  const test_folders::TScratchFolder folder("messenger-rtf");
  const std::filesystem::path file = folder.Path() / "messages.rtf";
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // read back. Binary mode keeps the line ends as they were produced.
  std::ofstream(file, std::ios::binary) << rtf;
  // Without a result the checks inside are skipped, and the test rests on the checks of the raw
  // RTF above.
  if (const std::optional<std::string> text = LibreOfficeText(file)) {
    // The start-date line must be the first thing in the text apart from blanks and line breaks.
    EXPECT_EQ(text->find("Message Start Date: "), text->find_first_not_of(" \n"));
    EXPECT_LT(text->find("Buyer Ltd ("), text->find("Is the price firm?"));
    EXPECT_LT(text->find("Northwind ("), text->find("Yes."));
    EXPECT_NE(text->find("{ok} caf\u00e9"), std::string::npos) << *text;
  }
}

TEST(InstantMessenger, AThreadStartedByTheAdministratorIsAnsweredThroughItsSession) {
  // The own attendee is a plain bidder here and could otherwise page only the message manager.
  TInstantMessenger messenger(FakeRights(Roles({1, {PermissionEventBidder}})));
  messenger.Open(EventXml(), "42", false);
  const TInstantPage page = ReadInstantPage(LoadXML(
      R"x(<qn:page xmlns:qn="quarnel-node-2.2" threadid="9" fromid="S-ADMIN" fromattendee="admin" toattendee="80"
          messagetext="(entered event)" datetime="2026-12-15T10:00:00"/>)x"));
  // HandlePage accepts a page that has already been read as well as an XML node. The sender
  // "admin" is no attendee of the event, so the name shown cannot come from the attendee list.
  const TMessengerLine line = messenger.HandlePage(page, false);
  EXPECT_EQ(line.Text, "(entered event)") << "the notice, translated";
  EXPECT_EQ(line.Name, "Subdomain Administrator");
  EXPECT_FALSE(messenger.StartedHere());
  EXPECT_TRUE(messenger.AdministratorRecipient());
  EXPECT_EQ(messenger.Caption(), "Subdomain Administrator -- Send Instant Message");
  const TXMLNode reply = LoadXML(messenger.BuildPage("Hello", "S-A"));
  // The reply goes to the session that opened the thread, not to the message manager a restricted
  // user would otherwise write to.
  EXPECT_EQ(reply.GetAttribute("toid"), "S-ADMIN");
  EXPECT_EQ(reply.GetAttribute("threadid"), "9");
}

TEST(InstantMessenger, ARecipientTheEventDoesNotKnowLeavesNothingToSend) {
  TInstantMessenger messenger(FakeRights(Roles({0, {PermissionPageAnyone}})));
  messenger.Open(EventXml(), "42", false);
  // An unknown id raises no error. It leaves the selection empty, and that blocks sending even for
  // a user who may page anyone.
  messenger.SelectRecipient("999");
  EXPECT_FALSE(messenger.HasRecipient());
  EXPECT_FALSE(messenger.CanSend("hi"));
  EXPECT_EQ(messenger.BuildPage("hi", "S-A"), "");
}

TEST(InstantMessengerPages, TheBlockYieldsItsPagesOnly) {
  // Elements count only if their whole name matches: qn:pagesize begins like qn:page but is
  // skipped, as is the element without the prefix. The pages keep their order, and escaped
  // characters in the text are decoded.
  const std::vector<TInstantPage> pages = ReadInstantPagesXml(
      R"(<qn:pages xmlns:qn="quarnel-node-2.2"><qn:page threadid="1" messagetext="a"/><other threadid="2"/>
         <qn:pagesize/><qn:page threadid="3" fromattendee="81" messagetext="&lt;b&gt;"/></qn:pages>)");
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].ThreadId, "1");
  EXPECT_EQ(pages[1].MessageText, "<b>");
  // An empty text simply means no pages, while a block that breaks off in the middle must raise an
  // error and not pass as empty.
  EXPECT_TRUE(ReadInstantPagesXml("").empty());
  EXPECT_ANY_THROW(ReadInstantPagesXml("<qn:pages xmlns:qn=\"quarnel-node-2.2\"><qn:page"));
}

}  // namespace
