// The forum's XML rules: texts both ways, who submitted, the status table, questions by id, the
// closing time by project type and the notification sets and e-mail.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/projects/UnitForumQuestions.h"
#include "tests/client/projects/ForumFixture.h"
#include "tests/client/projects/ProjectsTestSupport.h"

namespace {

using namespace projects_test;
using forum_test::ForumDocument;

TEST(ForumTexts, LineBreaksBothWays) {
  struct TCase {
    // Stored is the text with its break tags, Memo the form with line feeds, Line the form with a
    // space for each break.
    std::string Stored, Memo, Line;
  };
  // The tag counts in mixed letter case too; a text without tags and an empty one come back
  // unchanged.
  for (const TCase& c : {TCase{"a<br />b", "a\nb", "a b"}, TCase{"a<BR />b<Br />c", "a\nb\nc", "a b c"},
                         TCase{"plain", "plain", "plain"}, TCase{"", "", ""}}) {
    SCOPED_TRACE(c.Stored);
    EXPECT_EQ(ForumTextToMemo(c.Stored), c.Memo);
    EXPECT_EQ(ForumTextToLine(c.Stored), c.Line);
  }
  // A carriage return with its line feed is one break, so this input gives two tags rather than
  // three.
  EXPECT_EQ(MemoToForumText("a\r\nb\nc"), "a<br />b<br />c");
}

TEST(ForumAttendees, SubmittedByAndTheCurrentAttendee) {
  const TXMLNode root = LoadXML(ForumDocument());
  struct TCase {
    std::string Attendee, Text;
  };
  // Brackets appear only when a person and a company are both known: 12 has no company, and 22
  // shows the bare company. Attendee 99 is not in the project and gives an empty text instead of
  // an error.
  for (const TCase& c : {TCase{"21", "Bob Bid (BidCo)"}, TCase{"12", "Olga Owner"}, TCase{"22", "NoMail Ltd"},
                         TCase{"99", ""}}) {
    // The question is parsed as a document of its own, so the attendee can be found through root
    // alone.
    const TXMLNode question = LoadXML("<qn:forumquestion " + Qn + " eventattendeeid=\"" + c.Attendee + "\"/>");
    EXPECT_EQ(SubmittedByText(root, question), c.Text) << c.Attendee;
  }
  EXPECT_EQ(CurrentAttendeeID(root, false), "11");
  // A const node is still a handle to a tree that can change: from here on the signed-in user
  // matches no attendee.
  root.SetAttribute("userid", "999");
  EXPECT_EQ(CurrentAttendeeID(root, false), "") << "the submit dialog takes no owner";
  EXPECT_EQ(CurrentAttendeeID(root, true), "12") << "the edit dialog falls back to the owner";
  // Pasted into a quoted XPath predicate, this id would close the quotes and add a second path
  // that selects owner 12. The empty result shows it is compared as a plain value.
  root.SetAttribute("userid", "\"] | //qn:attendee[@isowner=\"1");
  EXPECT_EQ(CurrentAttendeeID(root, false), "") << "a user id never changes the query";
}

TEST(ForumQuestionsById, AnIdTheProjectLacksIsAClearError) {
  const TXMLNode root = LoadXML(ForumDocument());
  EXPECT_EQ(FindForumQuestion(root, "502").GetAttribute("questionid"), "10");
  // Inside a quoted predicate the second id would read as 502 or a condition that is true for each
  // question, and so find one. It has to fail like the unknown and the empty id.
  for (const char* id : {"999", "502\" or \"1\"=\"1", ""})
    EXPECT_NE(ErrorOf([&] { FindForumQuestion(root, id); }).find("was not found"), std::string::npos) << id;
}

TEST(ForumStatus, OnlyThreeStatesHaveATextAndAMissingOneReadsAsTheDefault) {
  EXPECT_EQ(ForumStatusLiteral(1), SStatusUnanswered);
  EXPECT_EQ(ForumStatusLiteral(3), SStatusAll);
  // Status 7 does occur in the data, on question 502, and still has no text.
  for (int outside : {0, 4, 7, -1}) EXPECT_EQ(ForumStatusLiteral(outside), "") << outside;
  // The node has no forumstatustype, so the second argument comes back as the default.
  EXPECT_EQ(ForumStatusType(LoadXML("<qn:forumquestion " + Qn + "/>"), 1), 1);
}

TEST(ForumRows, QuestionTextsAndOrder) {
  const TXMLNode root = LoadXML(ForumDocument());
  EnsureQnSelection(root);
  const TXMLNodeList questions = root.SelectNodes("qn:eventforum/qn:forumquestion");
  const TForumQuestionRow first = ForumQuestionRow(root, questions.Item(0));
  EXPECT_EQ(first.Question, "Line one Line two");
  EXPECT_EQ(first.Answer, "Yes indeed");
  // A row shows the company alone, where SubmittedByText gives "Bob Bid (BidCo)" for the same
  // attendee.
  EXPECT_EQ(first.SubmittedBy, "BidCo");
  const TForumQuestionRow second = ForumQuestionRow(root, questions.Item(1));
  EXPECT_EQ(second.Question, "Rephrased") << "the modified question wins";
  // The numbers are 10 and 2. Compared as texts, "2" would rank above "10", and highest first
  // would turn this result positive.
  EXPECT_LT(CompareForumRows(second, first, 0, true), 0) << "flag set: highest number first, as integers";
  EXPECT_GT(CompareForumRows(second, first, 0, false), 0);
  // The same flag sorts column 1 upwards, "Line one Line two" before "Rephrased", while it sorts
  // the numbers of column 0 downwards.
  EXPECT_LT(CompareForumRows(first, second, 1, true), 0) << "texts without regard to case";
}

TEST(ForumClosingTime, ChosenByProjectTypeAndWrittenInUTC) {
  struct TCase {
    std::string Attributes;
    bool WithForumEnd;
    std::string Expected;
  };
  // The forum's own end is taken for type 1 when it is there. Without it, types 0 and 2 and a
  // missing type close at the project's start, types 1 and 5 at its end.
  const std::vector<TCase> cases = {
      {"eventtype=\"1\"", true, "2026-09-30T16:00:00"},
      {"eventtype=\"0\"", false, "2026-10-01T09:00:00"},
      {"eventtype=\"2\"", false, "2026-10-01T09:00:00"},
      {"", false, "2026-10-01T09:00:00"},
      {"eventtype=\"1\"", false, "2026-10-05T17:00:00"},
      {"eventtype=\"5\"", false, "2026-10-05T17:00:00"},
  };
  for (const TCase& c : cases) {
    const TXMLNode root = LoadXML(ForumDocument(c.Attributes));
    EnsureQnSelection(root);
    // The fixture always writes a forum end, so it is taken off here to reach the fallback times.
    if (!c.WithForumEnd) root.SelectSingleNode("qn:eventforum").RemoveAttribute("forumenddatetime");
    EXPECT_EQ(ForumCloseTimeText(root), c.Expected) << c.Attributes;
  }
  SetLocalTimeZone("Europe/Berlin");
  const TXMLNode root = LoadXML(ForumDocument());
  EnsureQnSelection(root);
  // Berlin is two hours ahead of UTC on 2 October because of summer time, so 18:00 local time is
  // stored as 16:00.
  SetForumCloseTime(root, ISOToDateTime("2026-10-02T18:00:00"));
  const TXMLNode forum = root.SelectSingleNode("qn:eventforum");
  EXPECT_EQ(forum.GetAttribute("forumenddatetime"), "2026-10-02T16:00:00");
  EXPECT_EQ(forum.GetAttribute("modified"), "true");
  EXPECT_EQ(forum.GetAttribute("modifiedendtime"), "true");
  // The fixture's forum element has no internaleventid; setting the time copies it from the
  // project.
  EXPECT_EQ(forum.GetAttribute("internaleventid"), "101");
  // The zone is not bound to this test's scope, so it is set again before other tests convert
  // times.
  SetLocalTimeZone("");
}

class ForumNotifications : public TDataObjectTest {};

TEST_F(ForumNotifications, SubmittersOnceAndOnlyAddressesReachTheEmail) {
  const TXMLNode root = LoadXML(ForumDocument());
  EnsureQnSelection(root);
  const TXMLNodeList all = root.SelectNodes("qn:eventforum/qn:forumquestion");
  struct TCase {
    // Indexes into the forum's question list, not ids: 0 is question 501, 1 is 502 and 2 is 503.
    std::vector<int> Questions;
    std::vector<std::string> Recipients;
    std::vector<std::string> Addresses;
  };
  // Questions 501 and 502 share attendee 21, who is listed once. Attendee 22 has no e-mail and so
  // stays a recipient but adds no address to the message.
  const std::vector<TCase> cases = {
      {{0, 1}, {"21"}, {"bob@bidco.test"}},
      {{0, 2}, {"21", "22"}, {"bob@bidco.test"}},
      {{2}, {"22"}, {}},
      {{}, {}, {}},
  };
  for (const TCase& c : cases) {
    std::vector<TXMLNode> questions;
    for (int index : c.Questions) questions.push_back(all.Item(index));
    std::vector<std::string> ids;
    const std::vector<TXMLNode> recipients = SubmitterRecipients(root, questions);
    for (const TXMLNode& attendee : recipients) ids.push_back(attendee.GetAttribute("eventattendeeid"));
    EXPECT_EQ(ids, c.Recipients);
    const TXMLNode email = NotificationEmail(recipients);
    EnsureQnSelection(email);
    EXPECT_EQ(email.GetAttribute("emailtemplatetypeid"), "3");
    std::vector<std::string> addresses;
    const TXMLNodeList list = email.SelectNodes("qn:recipients/qn:recipient");
    for (int i = 0; i < list.Length(); ++i) {
      // Blind copies keep the bidders' addresses hidden from one another.
      EXPECT_EQ(list.Item(i).GetAttribute("type"), "bcc");
      addresses.push_back(list.Item(i).GetAttribute("address"));
    }
    EXPECT_EQ(addresses, c.Addresses);
  }
  // Unlike the submitters, this takes in the buyer, the owner and the attendee without an address.
  EXPECT_EQ(AllAttendeeRecipients(root).size(), 4u);
}

TEST_F(ForumNotifications, WithoutTheEmailPermissionNothingOpens) {
  const TXMLNode root = LoadXML(ForumDocument());
  // There are recipients with addresses, so the refusal comes from the last argument, the
  // permission.
  EXPECT_NE(ErrorOf([&] { NotifyAttendees(root, AllAttendeeRecipients(root), false); })
                .find("You do not have permission to e-mail"),
            std::string::npos);
}

}  // namespace
