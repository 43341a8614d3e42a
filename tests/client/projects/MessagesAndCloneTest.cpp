// What the messages and clone dialogs edit: the message list newest first, writing and deleting
// messages, and the clone request with its name, start time, parts and checks.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/projects/UnitCloneEvent.h"
#include "client/projects/UnitEventMessages.h"
#include "client/projects/UnitProjectCommands.h"
#include "platform/rtl/SysUtils.h"
#include "tests/client/projects/ProjectsTestSupport.h"

namespace {

using namespace projects_test;


// The texts keep the order of the nodes given, so comparing the result also checks the sorting.
std::vector<std::string> Texts(const std::vector<TXMLNode>& messages) {
  std::vector<std::string> texts;
  for (const TXMLNode& message : messages) texts.push_back(message.GetAttribute("messagetext"));
  return texts;
}

// Builds one message element. The values go in unescaped, so they must hold no quotes or markup,
// and extra is raw attribute text that has to begin with a blank.
std::string Message(const std::string& id, const std::string& time, const std::string& text,
                    const std::string& extra = {}) {
  return "<qn:message messageid=\"" + id + "\" messagedatetime=\"" + time + "\" messagetext=\"" + text + "\"" + extra +
         "/>";
}

// Fixes the local time zone so that expected times do not depend on the machine. Berlin is two
// hours ahead of UTC in summer and one in winter, which lets the tests cover both offsets.
class ZonedTest : public ::testing::Test {
protected:
  void SetUp() override { SetLocalTimeZone("Europe/Berlin"); }
  void TearDown() override { SetLocalTimeZone(""); }
};

class EventMessages : public ZonedTest {
protected:
  // Loading again replaces the earlier list, so a test can load several times and start afresh
  // each time.
  void Load(const std::string& inner) {
    List.Load("<qn:messages " + Qn + " internaleventid=\"101\">" + inner + "</qn:messages>");
  }
  TEventMessages List;
};

using CloneEvent = ZonedTest;

}  // namespace

TEST_F(EventMessages, ShownNewestFirstWithEqualTimesInDocumentOrder) {
  Load(Message("1", "2026-09-30T08:00:00", "a") + Message("2", "2026-09-30T10:00:00", "b") +
       Message("3", "2026-09-30T08:00:00", "c") + Message("4", "2026-09-30T12:00:00", "gone", " deleted=\"true\"") +
       Message("5", "2026-09-30T10:00:00", "d") + Message("6", "", "untimed"));
  // The two messages of 10:00 come before the two of 08:00, each pair as it stood in the document.
  // The deleted one is left out although its time is the latest, and the one without a time goes
  // last.
  EXPECT_EQ(Texts(List.ShownMessages()), (std::vector<std::string>{"b", "d", "a", "c", "untimed"}));
  // Many equal keys: a strict order keeps the sort sound and the document order intact.
  std::string many;
  // Forty messages share one time and are numbered in document order, so any swap shows up. A
  // handful could come out right by luck even from an unstable sort.
  for (int i = 0; i < 40; ++i) many += Message(IntToStr(i), "2026-09-30T08:00:00", IntToStr(i));
  Load(many);
  const std::vector<std::string> texts = Texts(List.ShownMessages());
  ASSERT_EQ(texts.size(), 40u);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(texts[static_cast<size_t>(i)], IntToStr(i));
}

TEST_F(EventMessages, CaptionsAndSortKeysInLocalTime) {
  Load(Message("1", "2026-09-30T08:05:00", "a") + Message("2", "2026-01-15T23:30:00", "b"));
  // The nodes are fetched by id from the document itself, so this test does not rely on the
  // display order.
  const TXMLNode summer = List.Root().SelectSingleNode("qn:message[@messageid = '1']");
  const TXMLNode winter = List.Root().SelectSingleNode("qn:message[@messageid = '2']");
  // 08:05 UTC is 10:05 in Berlin in September. In January 23:30 UTC is 00:30 on the next day, so
  // the date in the caption moves from the 15th to the 16th as well.
  EXPECT_EQ(TEventMessages::CaptionOf(summer), "9/30 10:05 AM");
  EXPECT_EQ(TEventMessages::CaptionOf(winter), "1/16 12:30 AM");
  // The key is the local date and time as a number written out as text, not the UTC value in the
  // attribute.
  EXPECT_EQ(TEventMessages::SortKeyOf(summer), FloatToStr(EncodeDate(2026, 9, 30) + EncodeTime(10, 5, 0, 0)));
}

TEST_F(EventMessages, WritingMessages) {
  const TDateTime now = EncodeDate(2026, 10, 1) + EncodeTime(7, 0, 0, 0);
  // Each case is a single write to a list holding one stored message, "a". An empty Error means
  // the write must not throw.
  struct TCase {
    const char* Name;
    const char* Target;  // the message id written, "" for a new one
    const char* Text;
    const char* Error;
    bool Changed;
  } cases[] = {
      {"new", "", "Bidding starts soon", "", true},
      {"edited", "1", "Revised", "", true},
      {"unchanged", "1", "a", "", false},
      {"blank new", "", "", "The message cannot be blank.  Please try again.", false},
      {"blank edit", "1", "", "The message cannot be blank.  Please try again.", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Every case gets a newly loaded list, so the modified mark left by one case cannot reach the
    // next.
    Load(Message("1", "2026-09-30T08:00:00", "a"));
    // An empty node as target asks for a new message; an existing node is rewritten in place.
    const TXMLNode target = *c.Target ? List.Root().SelectSingleNode("qn:message") : TXMLNode();
    const std::string before = List.GetXML();
    TXMLNode written;
    EXPECT_EQ(ErrorOf([&] { written = List.WriteMessage(target, c.Text, now); }), c.Error);
    // Writing the text a message already has counts as no change: an empty node comes back, the
    // old time stays and the list is not marked as modified. Blank text throws before anything is
    // touched.
    EXPECT_EQ(List.Modified(), c.Changed);
    if (!c.Changed) {
      EXPECT_FALSE(written);
      EXPECT_EQ(List.GetXML(), before) << "nothing changed";
      continue;
    }
    ASSERT_TRUE(written);
    // The time passed in is already UTC and is written as it stands. An edited message gets it
    // too, so it moves to the top like a new one.
    EXPECT_EQ(written.GetAttribute("messagedatetime"), "2026-10-01T07:00:00");
    EXPECT_EQ(written.GetAttribute("messagetext"), c.Text);
    EXPECT_EQ(written.GetAttribute("modified"), "true");
    EXPECT_EQ(Texts(List.ShownMessages()).front(), c.Text) << "a message written now comes first";
  }
}

TEST_F(EventMessages, DeletingKeepsStoredMessagesFlaggedAndDropsNewOnes) {
  Load(Message("1", "2026-09-30T08:00:00", "a") + Message("2", "2026-09-30T09:00:00", "b") +
       Message("3", "2026-09-30T10:00:00", "c"));
  // This message exists only in the list and was never stored, which is what makes its deletion
  // differ from the other two.
  const TXMLNode added = List.WriteMessage({}, "new", NowUTC());
  List.DeleteMessages({List.Root().SelectSingleNode("qn:message[@messageid = '1']"),
                       List.Root().SelectSingleNode("qn:message[@messageid = '3']"), added});
  EXPECT_TRUE(List.Modified());
  EXPECT_EQ(Texts(List.ShownMessages()), (std::vector<std::string>{"b"}));
  // The XML still holds messages 1, 2 and 3, with 1 and 3 flagged as deleted, because the service
  // has to be told which stored messages to remove. The display shows just "b".
  const TXMLNode sent = LoadXML(List.GetXML());
  EnsureQnSelection(sent);
  EXPECT_EQ(sent.SelectNodes("qn:message").Length(), 3) << "the new message never reaches the service";
  EXPECT_EQ(sent.SelectNodes("qn:message[@deleted = 'true']").Length(), 2);
  EXPECT_EQ(GetAttribute(sent.SelectSingleNode("qn:message[@messageid = '1']"), "deleted"), "true");
  // The prompt depends on the number of messages to delete, with one wording for a single message
  // and another for several.
  EXPECT_STREQ(TEventMessages::DeletePrompt(1), SPromptDeleteOne);
  EXPECT_STREQ(TEventMessages::DeletePrompt(2), SPromptDeleteMany);
}

TEST(ProjectRequests, ValuesAreEscaped) {
  EXPECT_EQ(EventMessagesRequest("101"), "<qn:messages xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"101\"/>");
  // The quote in this id would end the attribute early if it were copied in as is. Parsing the
  // request must return the id whole and find no second attribute.
  const TXMLNode request = LoadXML(EventMessagesRequest("1\" evil=\"<x>"));
  EXPECT_EQ(request.GetAttribute("internaleventid"), "1\" evil=\"<x>");
  EXPECT_FALSE(request.HasAttribute("evil"));
}

// The limit counts characters, not bytes. Load reports whether it had to cut, and a name of
// exactly 182 characters is kept whole without that report.
TEST_F(CloneEvent, NamesAreCutAt182CharactersNeverInsideACharacter) {
  struct TCase {
    std::string Name;
    bool Cut;
    std::string Kept;
  } cases[] = {
      {std::string(183, 'n'), true, std::string(182, 'n')},
      {std::string(182, 'n'), false, std::string(182, 'n')},
      // 183 two-byte characters: 182 of them stay, 364 bytes.
      {[] { std::string s; for (int i = 0; i < 183; ++i) s += "\xC3\xA9"; return s; }(), true,
       [] { std::string s; for (int i = 0; i < 182; ++i) s += "\xC3\xA9"; return s; }()},
      // 181 letters and a four-byte character fit exactly.
      {std::string(181, 'n') + "\xF0\x9F\x93\xA6", false, std::string(181, 'n') + "\xF0\x9F\x93\xA6"},
      {"Steel & \"tender\"", false, "Steel & \"tender\""},
  };
  for (const TCase& c : cases) {
    TCloneEvent clone;
    const TXMLNode source = LoadXML("<qn:event " + Qn + " internaleventid=\"101\"/>");
    // The name is set through the node, which escapes it, so the ampersand and quotes of the last
    // case come through Load unchanged.
    source.SetAttribute("name", c.Name);
    EXPECT_EQ(clone.Load(source.Xml()), c.Cut) << c.Name.size();
    // The words in front of the name do not count towards the 182.
    EXPECT_EQ(clone.InitialName(), "Clone of Project: " + c.Kept) << c.Name.size();
  }
  // Three characters are a, b and the euro sign, five bytes in all. The literal is split after the
  // last escape because the c that follows would otherwise be read as another hex digit.
  EXPECT_EQ(Utf8Prefix("ab\xE2\x82\xAC" "cd", 3), "ab\xE2\x82\xAC");
  EXPECT_EQ(Utf8Prefix("abc", 0), "");
}

// Bids need both lots and attendees, since a bid belongs to both. Survey responses need surveys
// and attendees, and lots do not matter to them.
TEST_F(CloneEvent, PartsDependOnEachOther) {
  struct TCase {
    bool Lots, Attendees, Surveys;
    bool BidsEnabled, ResponsesEnabled;
  } cases[] = {
      {true, true, true, true, true},
      {true, false, true, false, false},
      {false, true, true, false, true},
      {true, true, false, true, false},
      {false, false, false, false, false},
  };
  for (const TCase& c : cases) {
    TCloneEventParts parts;
    parts.LotsAndItems = c.Lots;
    parts.Attendees = c.Attendees;
    parts.Surveys = c.Surveys;
    // Both dependent parts start checked, so a disabled one must also have been unchecked. A part
    // that is merely greyed out would still be sent as wanted.
    parts.Bids = true;
    parts.SurveyResponses = true;
    parts.ApplyDependencies();
    EXPECT_EQ(parts.BidsEnabled, c.BidsEnabled);
    EXPECT_EQ(parts.Bids, c.BidsEnabled) << "unchecked when disabled";
    EXPECT_EQ(parts.SurveyResponsesEnabled, c.ResponsesEnabled);
    EXPECT_EQ(parts.SurveyResponses, c.ResponsesEnabled);
  }
}

TEST_F(CloneEvent, FinishRefusals) {
  // A questionnaire counts as locked when its unlock time is empty or the attribute is absent. The
  // bid fragment holds one bid inside a lot, which is what the sealed-project check looks for.
  const std::string locked = "<qn:eventpackage><qn:questionnaires><qn:questionnaire responseunlockdatetime=\"\"/>"
                             "</qn:questionnaires></qn:eventpackage>";
  const std::string unlocked = "<qn:eventpackage><qn:questionnaires><qn:questionnaire "
                               "responseunlockdatetime=\"2026-01-01T00:00:00\"/></qn:questionnaires></qn:eventpackage>";
  const std::string bid = "<qn:lotgroups><qn:lotgroup><qn:lot><qn:bidhistory><qn:bid/></qn:bidhistory></qn:lot>"
                          "</qn:lotgroup></qn:lotgroups>";
  // Surveys are checked only when responses are copied, and sealing only when bids are. The
  // subdomain settings 1 and 3 refuse even unlocked surveys, while 2 leaves the decision to each
  // questionnaire. When the default lock and sealed bids both apply, the lock is reported.
  struct TCase {
    const char* Name;
    std::string Project;
    const char* Subdomain;
    bool Bids, Responses;
    const char* Error;
  } cases[] = {
      {"surveys locked by default", unlocked, "subdomainsettings=\"3\"", false, true, SErrorSurveysLockedByDefault},
      {"default lock comes first", locked + bid, "subdomainsettings=\"1\" sealedprojects=\"1\"", true, true,
       SErrorSurveysLockedByDefault},
      {"a locked survey", locked, "subdomainsettings=\"2\"", false, true, SErrorLockedSurvey},
      {"a survey without the attribute is locked", "<qn:eventpackage><qn:questionnaires><qn:questionnaire/>"
                                                   "</qn:questionnaires></qn:eventpackage>",
       "", false, true, SErrorLockedSurvey},
      {"unlocked surveys pass", unlocked, "", false, true, ""},
      {"locked surveys without responses pass", locked, "subdomainsettings=\"1\"", false, false, ""},
      {"sealed with a bid", bid, "sealedprojects=\"1\"", true, false, SErrorCannotCloneBidsForSealedProject},
      {"sealed without bids", "<qn:lotgroups><qn:lotgroup><qn:lot/></qn:lotgroup></qn:lotgroups>",
       "sealedprojects=\"1\"", true, false, ""},
      {"not sealed", bid, "sealedprojects=\"0\"", true, false, ""},
      {"bids not copied", bid, "sealedprojects=\"1\"", false, false, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TCloneEvent clone;
    // The source must be loaded first, since CheckFinish judges its surveys and bids against the
    // parts and the subdomain.
    clone.Load("<qn:event " + Qn + " name=\"P\">" + c.Project + "</qn:event>");
    TCloneEventParts parts;
    parts.Bids = c.Bids;
    parts.SurveyResponses = c.Responses;
    const TXMLNode info = LoadXML("<qn:subdomaininfo " + Qn + " " + c.Subdomain + "/>");
    // The refusal is raised in translated form, so the expected text goes through the same
    // translation. An empty one stays empty and means that the clone may go ahead.
    const std::string expected = *c.Error ? Translate(CloneEventTextNamespace, c.Error) : std::string();
    EXPECT_EQ(ErrorOf([&] { clone.CheckFinish(parts, info); }), expected);
  }
}

TEST_F(CloneEvent, StartTimeAndRequest) {
  // The source's start in local time; the request carries the chosen start in UTC.
  TCloneEvent timed;
  timed.Load("<qn:event " + Qn + " internaleventid=\"101\" name=\"P\" starttime=\"2026-07-01T12:30:00\"/>");
  EXPECT_TRUE(timed.HasStartTime());
  // 12:30 UTC in July is 14:30 in Berlin, and that is the time offered to the user.
  EXPECT_DOUBLE_EQ(timed.InitialStartTime(), EncodeDate(2026, 7, 1) + EncodeTime(14, 30, 0, 0));
  TCloneEventParts parts;
  // Attendees are switched off before the dependencies are applied, so the request must show bids
  // switched off too.
  parts.Attendees = false;
  parts.ApplyDependencies();
  const TXMLNode request =
      LoadXML(timed.GetCloneXML("New <name>", EncodeDate(2026, 12, 24) + EncodeTime(9, 0, 0, 0), parts));
  EnsureQnSelection(request);
  EXPECT_EQ(request.NodeName(), "qn:cloneevent");
  // The angle brackets survive parsing, which shows that the request escapes the name.
  EXPECT_EQ(request.GetAttribute("name"), "New <name>");
  // 09:00 on 24 December is winter time, one hour ahead, so 08:00 UTC is sent.
  EXPECT_EQ(request.GetAttribute("newstarttime"), "2026-12-24T08:00:00");
  const std::pair<const char*, const char*> flags[] = {
      {"lots", "true"},        {"attendees", "false"},     {"bids", "false"},
      {"eventpackage", "true"}, {"eventforum", "true"},    {"eventmessages", "true"},
      {"eventquestionnaires", "true"}, {"eventquestionnaireattendees", "false"}};
  for (const auto& [name, value] : flags) EXPECT_EQ(request.GetAttribute(name), value) << name;
  EXPECT_EQ(GetAttribute(request.SelectSingleNode("qn:event"), "internaleventid"), "101") << "the source travels inside";

  // Without a start: noon today, local time.
  TCloneEvent untimed;
  untimed.Load("<qn:event " + Qn + " name=\"P\"/>");
  EXPECT_FALSE(untimed.HasStartTime());
  const TDateTime noon = untimed.InitialStartTime();
  // A date-time counts whole days and keeps the time of day as the fraction, so noon is exactly
  // 0.5 and the whole part is the date.
  EXPECT_DOUBLE_EQ(noon - static_cast<double>(static_cast<long long>(noon)), 0.5);
  EXPECT_EQ(static_cast<long long>(noon), static_cast<long long>(LocalNow()));
  const TXMLNode noonRequest = LoadXML(untimed.GetCloneXML("P", noon, parts));
  // The expected value is computed instead of written out, because the offset to UTC depends on
  // the day the test runs.
  EXPECT_EQ(noonRequest.GetAttribute("newstarttime"), DateTimeToISO(LocalToUTCDateTime(noon)));
}
