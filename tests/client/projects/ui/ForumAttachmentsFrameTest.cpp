// The attachments frame of the forum question dialogs: what loading, adding, deleting and saving
// leave in the question's XML, and which commands the selection allows.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataParser.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/projects/UnitForumQuestions.h"
#include "client/projects/ui/UnitFrameEventForumQuestionAttachments.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// The stored order is "zeta" (5), then "Alpha" (6), the reverse of the sorted one, so the tests
// can tell list rows from positions in the XML.
const char* const QuestionWithStored =
    "<qn:forumquestion xmlns:qn=\"quarnel-node-2.2\" eventforumquestionid=\"77\">"
    "<qn:eventforumquestionattachments eventforumquestionid=\"77\">"
    "<qn:eventforumquestionattachment eventforumquestionattachmentid=\"5\" eventforumquestionid=\"77\" "
    "librarydocumentid=\"900\"><qn:librarydocument librarydocumentid=\"900\" name=\"zeta\" librarydocumenttypeid=\"16\"/>"
    "</qn:eventforumquestionattachment>"
    "<qn:eventforumquestionattachment eventforumquestionattachmentid=\"6\" eventforumquestionid=\"77\" "
    "librarydocumentid=\"901\"><qn:librarydocument librarydocumentid=\"901\" name=\"Alpha\" librarydocumenttypeid=\"16\"/>"
    "</qn:eventforumquestionattachment>"
    "</qn:eventforumquestionattachments></qn:forumquestion>";

// The data objects' parsers resolve the service vocabulary's prefixes while one lives.
struct TDataNamespaces {
  // The prefixes live in a global, so the old value is kept and put back by the destructor;
  // without that, later tests in the same process would run with this fixture's declarations.
  TDataNamespaces() : Saved(GQVDataObjectXMLNamespaces) { GQVDataObjectXMLNamespaces = QuarnelDataNamespaceDeclarations; }
  ~TDataNamespaces() { GQVDataObjectXMLNamespaces = Saved; }
  std::string Saved;
};

class ForumAttachmentsFrame : public ::testing::Test {
protected:
  // The folder outlives a test run, so a leftover Data.Sheet.pdf is removed to make sure it is
  // missing. The file Terms.v2.pdf is written afresh with five bytes, the size checked later.
  void SetUp() override {
    Folder = ::testing::TempDir() + "forumframe";
    std::remove((Folder + "/Data.Sheet.pdf").c_str());
    std::string command = "mkdir -p " + Folder;
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ofstream(Folder + "/Terms.v2.pdf") << "12345";
  }
  // A prompt that was queued but not asked fails the test, and so does one that was asked without
  // being queued.
  void TearDown() override {
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending() << " prompts were not asked";
    EXPECT_TRUE(Prompt.Unexpected.empty());
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int i = 0; i < Frame.ListView->ItemCount(); ++i) names.push_back(Frame.ListView->Items(i)->Caption());
    return names;
  }
  // Earlier selections are cleared first, so the given rows are the whole selection. SetActions is
  // called by hand so that the commands follow it before a test reads them.
  void Select(std::initializer_list<int> rows) {
    for (int i = 0; i < Frame.ListView->ItemCount(); ++i) Frame.ListView->Items(i)->SetSelected(false);
    for (int row : rows) Frame.ListView->Items(row)->SetSelected(true);
    Frame.SetActions();
  }
  std::string Folder;
  // Order matters from here on: Namespaces and the prompt scope come before Frame, so they are in
  // place when it is built and are still there when it is destroyed.
  TDataNamespaces Namespaces;
  TScriptedQuarnelPrompt Prompt;
  TQuarnelPromptScope Scope{Prompt};
  TFrameEventForumQuestionAttachments Frame;
};

TEST_F(ForumAttachmentsFrame, AQuestionWithoutCollectionGetsAnEmptyOneAtOnce) {
  // The variable is const, but the node refers to a shared document: the collection that the frame
  // adds is visible through it afterwards.
  const TXMLNode question = LoadXML("<qn:forumquestion xmlns:qn=\"quarnel-node-2.2\" eventforumquestionid=\"12\"/>");
  Frame.LoadFromQuestion(question);
  EnsureQnSelection(question);
  EXPECT_EQ(question.SelectNodes("qn:eventforumquestionattachments").Length(), 1);
  EXPECT_EQ(Frame.ListView->ItemCount(), 0);
  // The new collection takes over the question's id, which ties it to this question when it is
  // saved.
  EXPECT_EQ(Frame.GetAttachments()->GetEventForumQuestionID().GetAsString(), "12");
}

TEST_F(ForumAttachmentsFrame, StoredAttachmentsShowByNameAndTheSelectionSetsTheCommands) {
  const TXMLNode question = LoadXML(QuestionWithStored);
  Frame.LoadFromQuestion(question);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "zeta"})) << "sorted without regard to case";
  struct TCase {
    std::initializer_list<int> Rows;
    bool Delete, ViewAndDownload;
  };
  // Deleting works on one or more rows, while viewing and downloading need exactly one. Adding
  // does not depend on the selection.
  for (const TCase& c : {TCase{{}, false, false}, TCase{{0}, true, true}, TCase{{0, 1}, true, false}}) {
    Select(c.Rows);
    SCOPED_TRACE(c.Rows.size());
    EXPECT_TRUE(Frame.ActionAddAttachment->Enabled());
    EXPECT_EQ(Frame.ActionDeleteAttachment->Enabled(), c.Delete);
    EXPECT_EQ(Frame.ActionViewAttachment->Enabled(), c.ViewAndDownload);
    EXPECT_EQ(Frame.ActionDownloadAttachment->Enabled(), c.ViewAndDownload);
  }
}

TEST_F(ForumAttachmentsFrame, AddedFilesBecomeNewLibraryDocumentsNamedBeforeTheFirstDot) {
  const TXMLNode question = LoadXML(QuestionWithStored);
  Frame.LoadFromQuestion(question);
  const std::string missing = Folder + "/Data.Sheet.pdf";
  // Three kinds of name at once: a readable file with two dots, one that does not exist, and one
  // that starts with a dot.
  Prompt.ExpectFiles({Folder + "/Terms.v2.pdf", missing, Folder + "/.hidden"});
  Frame.ActionAddAttachment->Execute();
  // "Terms.v2.pdf" is cut to "Terms" and "Data.Sheet.pdf" to "Data". Cutting ".hidden" at its
  // first dot would leave nothing, so the full name is kept.
  EXPECT_EQ(Names(), (std::vector<std::string>{".hidden", "Alpha", "Data", "Terms", "zeta"}));

  TQVForumQuestionAttachmentList& list = Frame.GetAttachments()->GetList();
  ASSERT_EQ(list.Count(), 5);
  // The data list keeps stored order while the view is sorted: 0 and 1 are the stored attachments,
  // 2 is Terms and 3 is Data, in the order the files were chosen.
  TQVForumQuestionAttachment& terms = list.GetItem(2);
  TQVLibraryDocument& document = terms.GetLibraryDocument();
  EXPECT_EQ(document.GetLibraryDocumentTypeID().GetAsInteger(), 16);
  EXPECT_TRUE(document.IsNew());
  // The attachment and its new document must carry the same id, since that is what links them
  // before the service has stored either.
  EXPECT_EQ(terms.GetLibraryDocumentID().GetAsString(), document.GetLibraryDocumentID().GetAsString());
  EXPECT_EQ(terms.GetEventForumQuestionID().GetAsString(), "77");
  TQVLibraryDocumentRevision& revision = terms.GetRevision();
  EXPECT_EQ(document.GetRevisions().GetList().Count(), 1) << "GetRevision adds only the first revision";
  EXPECT_TRUE(revision.GetIsCurrent().GetAsBoolean());
  // The revision keeps the full file name and, as its URL, the local path; only the document's
  // name is shortened.
  EXPECT_EQ(revision.GetFileName().GetAsString(), "Terms.v2.pdf");
  EXPECT_EQ(revision.GetURL().GetAsString(), Folder + "/Terms.v2.pdf");
  EXPECT_EQ(revision.GetFileSize().GetAsInteger(), 5);
  EXPECT_FALSE(list.GetItem(3).GetRevision().GetFileSize().HasValue())
      << "a file that cannot be opened still becomes an attachment, without a size";
  EXPECT_TRUE(IsUploadFileAllowed(Folder + "/Terms.v2.pdf")) << "the chosen file may be uploaded";
}

TEST_F(ForumAttachmentsFrame, DeletingDropsNewOnesAndMarksStoredOnesAfterSaving) {
  const TXMLNode question = LoadXML(QuestionWithStored);
  Frame.LoadFromQuestion(question);
  Prompt.ExpectFiles({Folder + "/Terms.v2.pdf"});
  Frame.ActionAddAttachment->Execute();
  ASSERT_EQ(Names(), (std::vector<std::string>{"Alpha", "Terms", "zeta"}));

  // Row 1 is Terms, new in this session, and row 2 is "zeta", stored under id 5. One deletion thus
  // covers both ways of removing.
  Select({1, 2});
  Prompt.ExpectMessageDlg("Are you sure you want to remove the selected attachment(s)?", mrCancel);
  Frame.ActionDeleteAttachment->Execute();
  EXPECT_EQ(Frame.ListView->ItemCount(), 3) << "Cancel removes nothing";
  // A part of the message is enough for the scripted prompt; the call above gave the full text.
  Prompt.ExpectMessageDlg("remove the selected attachment(s)", mrOk);
  Frame.ActionDeleteAttachment->Execute();
  EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha"}));

  EnsureQnSelection(question);
  // The list view has already dropped both rows, but the change lives in the frame's own objects
  // until it is saved.
  EXPECT_FALSE(NodeExists(question, "qn:eventforumquestionattachments/qn:eventforumquestionattachment[@isdeleted]"))
      << "nothing reaches the question before SaveToQuestion";
  // Saving replaces the question's collection and does not add a second one, which the next check
  // confirms.
  Frame.SaveToQuestion();
  EXPECT_EQ(question.SelectNodes("qn:eventforumquestionattachments").Length(), 1);
  const TXMLNodeList left = question.SelectNodes("qn:eventforumquestionattachments/qn:eventforumquestionattachment");
  ASSERT_EQ(left.Length(), 2) << "the new one leaves no trace";
  // A stored attachment stays in the XML with isdeleted set, so the service can be told to delete
  // it. Terms was unknown to the service and is left out altogether. Alpha is written without the
  // mark.
  EXPECT_EQ(left.Item(0).GetAttribute("isdeleted"), "1");
  EXPECT_EQ(left.Item(0).GetAttribute("eventforumquestionattachmentid"), "5");
  EXPECT_FALSE(left.Item(1).HasAttribute("isdeleted"));
}

}  // namespace
