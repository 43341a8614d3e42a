// The requests and refusals of the main window's forum and attachment commands.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/shell/UnitForumCommands.h"

namespace {

// The attributes are pasted in as written, so a case can set any date on the event itself. The
// namespace is declared here, which lets the forum fragment use the qn: prefix.
std::string Project(const std::string& attributes, const std::string& forum) {
  return "<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"101\" " + attributes + ">" + forum + "</qn:event>";
}

// Returns the message of the exception, or an empty string when the work went through.
std::string ErrorOf(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& error) {
    return error.what();
  }
  return {};
}

TEST(ForumCommands, OnlyChangedQuestionsTravelInABareForumCopy) {
  struct TCase {
    std::string Forum;
    std::vector<std::string> Sent;  // ids; "-" for nothing sent at all
  };
  // A changed question is enough to send the forum, even when the forum itself is not marked, and
  // a deletion counts as a change. A forum marked as modified without changed questions travels
  // empty, which is different from sending nothing.
  const std::vector<TCase> cases = {
      {"<qn:eventforum forumenddatetime=\"x\"><qn:forumquestion eventforumquestionid=\"1\"/></qn:eventforum>", {"-"}},
      {"<qn:eventforum modified=\"true\"><qn:forumquestion eventforumquestionid=\"1\"/></qn:eventforum>", {}},
      {"<qn:eventforum><qn:forumquestion eventforumquestionid=\"1\" modified=\"true\"/>"
       "<qn:forumquestion eventforumquestionid=\"2\"/><qn:forumquestion eventforumquestionid=\"3\" deleted=\"true\"/>"
       "</qn:eventforum>",
       {"1", "3"}},
      {"", {"-"}},
  };
  for (const TCase& c : cases) {
    const std::string request = ForumUpdateRequest(LoadXML(Project("", c.Forum)));
    if (c.Sent == std::vector<std::string>{"-"}) {
      EXPECT_EQ(request, "") << c.Forum;
      // An empty request has no document to look into, so the checks below are left out for it.
      continue;
    }
    const TXMLNode forum = LoadXML(request);
    EnsureQnSelection(forum);
    EXPECT_EQ(forum.NodeName(), "qn:eventforum");
    std::vector<std::string> ids;
    const TXMLNodeList questions = forum.SelectNodes("qn:forumquestion");
    for (int i = 0; i < questions.Length(); ++i) ids.push_back(questions.Item(i).GetAttribute("eventforumquestionid"));
    EXPECT_EQ(ids, c.Sent) << c.Forum;
  }
}

TEST(ForumCommands, AClosedForumAndABidderWithoutTheRightAreRefused) {
  // Zone and current time are fixed, so the outcome depends neither on the machine nor on the day
  // the test runs.
  SetLocalTimeZone("Europe/Berlin");
  const double now = ISOToDateTime("2026-09-30T12:00:00");
  struct TCase {
    std::string Attributes, Forum;
    int UserType;
    std::string Error;  // part of the message, empty when allowed
  };
  // Now is noon on 30 September. Without any date the forum counts as closed, as it does once the
  // start time of 09:00 has passed. An end date on the forum or on the event keeps it open beyond
  // the start. The last case is open by date, so the refusal comes from the user type alone.
  const std::vector<TCase> cases = {
      {"", "", 0, "The forum for this project has closed"},
      {"starttime=\"2026-09-30T09:00:00\"", "", 0, "has closed"},
      {"starttime=\"2026-09-30T09:00:00\"", "<qn:eventforum forumenddatetime=\"2026-10-01T09:00:00\"/>", 0, ""},
      {"forumenddatetime=\"2026-10-01T09:00:00\" starttime=\"2026-09-01T09:00:00\"", "", 0, ""},
      {"forumenddatetime=\"2026-10-01T09:00:00\"", "", 1, "You do not have permission to submit a question"},
  };
  for (const TCase& c : cases) {
    GPermissionUserType = c.UserType;
    const std::string error = ErrorOf([&] { CheckCanSubmitForumQuestion(LoadXML(Project(c.Attributes, c.Forum)), now); });
    if (c.Error.empty())
      EXPECT_EQ(error, "") << c.Attributes;
    else
      EXPECT_NE(error.find(c.Error), std::string::npos) << c.Attributes << ": " << error;
  }
  // User type and time zone are global, so they are put back for the tests that follow in the same
  // process.
  GPermissionUserType = 1;
  SetLocalTimeZone("");
}

// The address is the text the service sent, references decoded, never the node's markup.
TEST(ForumCommands, TheArchiveAddressIsTheTextOfTheAnswersFirstChild) {
  const struct {
    const char* Answer;
    const char* Address;
  } cases[] = {
      {"<r>http://h/download?v=1&amp;file=a.zip</r>", "http://h/download?v=1&file=a.zip"},
      {"<r><address>\n  http://h/download?file=b.zip </address></r>", "http://h/download?file=b.zip"},
      {"<r/>", ""},
  };
  // The address may be the text of the root or sit in a child element, surrounding white space is
  // cut off, and an answer without content gives an empty address.
  for (const auto& c : cases) EXPECT_EQ(ArchiveAddress(LoadXML(c.Answer)), c.Address) << c.Answer;
}

TEST(ForumCommands, TheArchiveRequestCarriesTheChosenFilesOnly) {
  const TXMLNode attachments = LoadXML(
      "<qn:attachments xmlns:qn=\"quarnel-node-2.2\">"
      "<qn:attachment attachmentid=\"1\" fileid=\"f1\" filename=\"a.pdf\" selected=\"true\" name=\"A\"/>"
      "<qn:attachment attachmentid=\"2\" filename=\"b.pdf\" librarydocumentrevisionid=\"9\" selected=\"true\"/>"
      "<qn:attachment attachmentid=\"3\" filename=\"c.pdf\"/></qn:attachments>");
  const TXMLNode request = LoadXML(ArchiveRequest("101", attachments, 0));
  EnsureQnSelection(request);
  EXPECT_EQ(request.GetAttribute("internaleventid"), "101");
  EXPECT_EQ(request.GetAttribute("protocol"), "0");
  const TXMLNodeList files = request.SelectNodes("qn:file");
  // Two of the three attachments are selected. The assertion guards the Item calls below it.
  ASSERT_EQ(files.Length(), 2);
  EXPECT_EQ(files.Item(0).GetAttribute("fileid"), "f1");
  // The display name is an attribute the request does not take over, although the attachment has
  // one.
  EXPECT_FALSE(files.Item(0).HasAttribute("name"));
  EXPECT_FALSE(files.Item(1).HasAttribute("fileid")) << "absent ones stay absent";
  EXPECT_EQ(files.Item(1).GetAttribute("librarydocumentrevisionid"), "9");

  // The id text holds a quote and a second attribute, which would show up on the request if the
  // text were pasted in unchanged.
  const TXMLNode none = LoadXML(ArchiveRequest("101\" evil=\"1", LoadXML("<qn:attachments xmlns:qn=\"quarnel-node-2.2\"/>"), 1));
  EXPECT_EQ(none.ChildNodes().Length(), 0) << "no file chosen still asks for the archive";
  EXPECT_FALSE(none.HasAttribute("evil")) << "the id goes in as an integer";
}

}  // namespace
