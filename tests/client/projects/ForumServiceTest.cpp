// The forum against the stand-in: what a question, the administered forum and their attachments
// leave in the service, seen again on the next load of the forum.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/projects/UnitForumQuestions.h"
#include "client/shell/UnitForumCommands.h"
#include "tests/client/core/ConnectionTestSupport.h"
#include "client/core/UnitQVDataParser.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "tests/client/projects/ProjectsTestSupport.h"
#include "tools/localservice/LocalService.h"
#include "tools/localservice/LocalStore.h"

namespace {

using projects_test::Qn;

// Each test gets its own local service and a global session connected to it, so what one test
// stores is not there for the next. Tests change data through Send and then check a fresh load,
// not the tree they edited.
class ForumService : public connection_test::TConnectionWorld {
protected:
  void SetUp() override {
    connection_test::TConnectionWorld::SetUp();
    // The namespace declarations are a global that other tests read too; the former value is kept
    // here for TearDown to put back.
    SavedNamespaces = GQVDataObjectXMLNamespaces;
    GQVDataObjectXMLNamespaces = QuarnelDataNamespaceDeclarations;
    Service = StartTestService(false);
    // The session is returned by reference, so Server borrows it and must not delete it.
    Server = &ConnectGlobalSession(*Service);
  }
  // Undoes SetUp from the last step to the first: the service goes before the base class takes
  // down the world it ran in.
  void TearDown() override {
    GQVDataObjectXMLNamespaces = SavedNamespaces;
    Service.reset();
    connection_test::TConnectionWorld::TearDown();
  }

  TXMLNode Load(const std::string& request) {
    // The parsed answer can be a null node, so the qn prefix is prepared for queries just when
    // there is one, and callers test the result.
    const TXMLNode answer = Server->ParseReply(Server->SendRequest(request));
    if (answer) EnsureQnSelection(answer);
    return answer;
  }
  // The forum as a fresh load gives it.
  TXMLNode Forum() { return Load(std::string("<qn:eventforum ") + Qn + " internaleventid=\"101\"/>"); }
  TXMLNode Project() {
    const TXMLNode project = Load(std::string("<qn:event ") + Qn + " internaleventid=\"101\"/>");
    // What the tree adds to a loaded project: the signed-in user (tester is user 42).
    project.SetAttribute("userid", "42");
    // NewForumQuestion needs this id to find the attendee who asks; here it leads to attendee 500.
    return project;
  }
  // A refused update surfaces as an exception from here, which the test of refused saves relies
  // on. The reply has to be parsed even though its content is dropped, or a refusal would pass
  // unnoticed.
  void Send(const std::string& fragment) {
    std::string reply;
    Server->SendUpdate(fragment, reply);
    Server->ParseReply(reply, true);
  }
  // Gives a null node when the forum has no such question, which is how the tests check a
  // deletion. The id is pasted into the path, so it must not contain quotes.
  static TXMLNode Question(const TXMLNode& forum, const std::string& id) {
    return forum.SelectSingleNode("qn:forumquestion[@eventforumquestionid = \"" + id + "\"]");
  }

  std::unique_ptr<TLocalService> Service;
  TQuarnelServer* Server = nullptr;
  std::string SavedNamespaces;
};

TEST_F(ForumService, ASubmittedQuestionWithAFileIsNumberedStoredAndReadBack) {
  const TXMLNode project = Project();
  const TXMLNode question = NewForumQuestion(project, false, true);
  question.SetAttribute("originalquestion", MemoToForumText("Is galvanised steel accepted?\nFor the bars."));
  const std::string file = Root + "Bar drawing.txt";
  // The stream is a temporary that closes at the end of this statement, so the content is on disk
  // before the attachment code reads the file.
  std::ofstream(file) << "bar drawing";
  auto attachments = LoadQuestionAttachments(question);
  AddAttachmentForFile(*attachments, file);
  // The upload has to precede Send: the service refuses a question whose attachment names a file
  // that was not uploaded.
  UploadAttachmentFiles(*attachments);
  // Writes the attachments into the question's XML, so it must run before question.Xml() is taken
  // for sending.
  SaveQuestionAttachments(question, *attachments);
  Send(question.Xml());

  const TXMLNode forum = Forum();
  // The sample forum holds three questions, so the service numbers the new one 4. It is looked up
  // by that number because its id is given by the service.
  const TXMLNode stored = forum.SelectSingleNode("qn:forumquestion[@questionid = \"4\"]");
  ASSERT_TRUE(stored) << forum.Xml();
  EXPECT_EQ(ForumTextToMemo(stored.GetAttribute("originalquestion")), "Is galvanised steel accepted?\nFor the bars.");
  EXPECT_EQ(stored.GetAttribute("eventattendeeid"), "500") << "the signed-in user's attendee";
  EXPECT_EQ(stored.GetAttribute("forumstatustype"), "1");
  EXPECT_TRUE(IsIntegerText(stored.GetAttribute("eventforumquestionid")));
  const TXMLNode document =
      stored.SelectSingleNode("qn:eventforumquestionattachments/qn:eventforumquestionattachment/qn:librarydocument");
  ASSERT_TRUE(document) << stored.Xml();
  // The document is named after the file without its extension.
  EXPECT_EQ(document.GetAttribute("name"), "Bar drawing");
  EXPECT_EQ(document.GetAttribute("librarydocumenttypeid"), "16");
  // Matching by local name finds the revision at whatever depth and under whatever prefix the
  // service writes it.
  const TXMLNode revision = document.SelectSingleNode(".//*[local-name() = 'librarydocumentrevision']");
  ASSERT_TRUE(revision);
  // The revision's storedfile is the key to the content in the service's store. A missing file
  // reads as an empty text and fails the comparison instead of ending the test.
  EXPECT_EQ(Service->Store().File(revision.GetAttribute("storedfile")).value_or(""), "bar drawing");
  EXPECT_FALSE(revision.HasAttribute("url")) << "the client's path is not kept";
}

TEST_F(ForumService, AnAdministeredForumKeepsAnswersStatusesDeletionsAndTheClosingTime) {
  const TXMLNode document = LoadXML(std::string("<qn:event ") + Qn + " internaleventid=\"101\"/>");
  // The update request is built from a whole project, so the loaded forum is copied below an
  // otherwise empty one. The edits that follow go to the returned copy, not to the forum first
  // loaded.
  const TXMLNode forum = AppendNodeCopy(Forum(), document);
  EnsureQnSelection(document);
  forum.SetAttribute("modified", "true");
  forum.SetAttribute("modifiedendtime", "true");
  forum.SetAttribute("forumenddatetime", "2027-07-01T10:00:00");
  const TXMLNode answered = Question(forum, "3");
  answered.SetAttribute("answer", "Week 44 works.");
  answered.SetAttribute("forumstatustype", "3");
  answered.SetAttribute("modified", "true");
  // The deletion mark is enough here; unlike the other two questions this one is not marked as
  // modified.
  Question(forum, "1").SetAttribute("deleted", "true");
  const TXMLNode withFile = Question(forum, "2");
  // An attachment is deleted by isdeleted, whereas a question uses deleted. The question around it
  // is marked as modified as well.
  withFile.SelectSingleNode("qn:eventforumquestionattachments/qn:eventforumquestionattachment")
      .SetAttribute("isdeleted", "true");
  withFile.SetAttribute("modified", "true");
  Send(ForumUpdateRequest(document));

  const TXMLNode reloaded = Forum();
  EXPECT_EQ(reloaded.GetAttribute("forumenddatetime"), "2027-07-01T10:00:00");
  EXPECT_FALSE(Question(reloaded, "1"));
  ASSERT_TRUE(Question(reloaded, "3"));
  EXPECT_EQ(Question(reloaded, "3").GetAttribute("answer"), "Week 44 works.");
  EXPECT_EQ(Question(reloaded, "3").GetAttribute("forumstatustype"), "3");
  EXPECT_FALSE(Question(reloaded, "3").HasAttribute("modified")) << "the client's marks are not stored";
  ASSERT_TRUE(Question(reloaded, "2"));
  EXPECT_FALSE(Question(reloaded, "2").SelectSingleNode(
      "qn:eventforumquestionattachments/qn:eventforumquestionattachment"));
  // Removing the attachment leaves the question's answer as it was.
  EXPECT_EQ(Question(reloaded, "2").GetAttribute("answer"), "Yes, if both mills hold the certificate.");
  // The project lists its forum for the tree to load on its own.
  EXPECT_TRUE(Project().SelectSingleNode("qn:eventforum[@received = \"false\"][@internaleventid = \"101\"]"));
}

TEST_F(ForumService, RefusedForumSavesLeaveTheForumAsItWas) {
  // An unfinished start tag: the last case adds the closing bracket and the attachment to it.
  const std::string text = std::string("<qn:forumquestion ") + Qn + " internaleventid=\"101\" originalquestion=\"New\"";
  struct TCase {
    std::string Fragment;
    std::string Error;
  };
  // The first case pairs a valid answer to question 1 with the deletion of an unknown question 99,
  // so one bad entry must undo the whole update. The others name a question of project 101 under
  // project 102, a project that does not exist, and a file that was not uploaded.
  const TCase cases[] = {
      {std::string("<qn:eventforum ") + Qn + " internaleventid=\"101\"><qn:forumquestion eventforumquestionid=\"1\" "
       "answer=\"x\" modified=\"true\"/><qn:forumquestion eventforumquestionid=\"99\" deleted=\"true\"/></qn:eventforum>",
       "does not exist"},
      {std::string("<qn:forumquestion ") + Qn + " internaleventid=\"102\" eventforumquestionid=\"1\" answer=\"x\"/>",
       "belongs to another project"},
      {std::string("<qn:forumquestion ") + Qn + " internaleventid=\"999\" originalquestion=\"x\"/>", "does not exist"},
      {text + "><qn:eventforumquestionattachments><qn:eventforumquestionattachment eventforumquestionattachmentid=\"t1\">"
              "<qn:librarydocument librarydocumentid=\"t2\" name=\"N\"><qn:librarydocumentrevisions>"
              "<qn:librarydocumentrevision librarydocumentrevisionid=\"t3\" iscurrent=\"1\" uploadedfilename=\"never.txt\"/>"
              "</qn:librarydocumentrevisions></qn:librarydocument></qn:eventforumquestionattachment>"
              "</qn:eventforumquestionattachments></qn:forumquestion>",
       "was not uploaded"},
  };
  for (const TCase& c : cases) {
    try {
      Send(c.Fragment);
      // Reached only when Send did not throw; it records the failure and lets the remaining cases
      // run.
      ADD_FAILURE() << "accepted: " << c.Fragment;
    } catch (const std::exception& error) {
      EXPECT_NE(std::string(error.what()).find(c.Error), std::string::npos) << error.what();
    }
    // Loaded anew after each case. Three questions mean that neither a deletion nor the new
    // question got through, and the old beginning of answer 1 means that "x" was not stored.
    const TXMLNode forum = Forum();
    EXPECT_EQ(forum.SelectNodes("qn:forumquestion").Length(), 3) << c.Fragment;
    EXPECT_EQ(Question(forum, "1").GetAttribute("answer").substr(0, 4), "Yes.") << c.Fragment;
  }
}

}  // namespace
