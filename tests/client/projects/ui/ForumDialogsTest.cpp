// The forum's three dialogs driven as a user drives them: the submit and edit dialogs' Finish
// rules and the XML they hand on, and the list's rows, sorting, changes and closing.

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimeEdit>

#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/projects/UnitForumQuestions.h"
#include "client/projects/ui/UnitFormEditForumQuestion.h"
#include "client/projects/ui/UnitFormForumQuestions.h"
#include "client/projects/ui/UnitFormSubmitForumQuestion.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/client/projects/ForumFixture.h"
#include "tests/client/projects/ProjectsTestSupport.h"

namespace {

using namespace projects_test;
using forum_test::ForumDocument;

class ForumDialogs : public TDataObjectTest {
protected:
  // The zone is fixed because the forum's times are shown in local time; otherwise the
  // closing-time test would depend on the machine it runs on. TearDown sets it back to the empty
  // name.
  void SetUp() override {
    TDataObjectTest::SetUp();
    SetLocalTimeZone("Europe/Berlin");
  }
  void TearDown() override {
    SetLocalTimeZone("");
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending() << " prompts were not asked";
    EXPECT_TRUE(Prompt.Unexpected.empty());
    TDataObjectTest::TearDown();
  }
  // A negative subItem asks for the caption, the list's first column. Sub-item n is therefore the
  // column with index n + 1, which matters when reading the SortByColumn calls.
  static std::vector<std::string> Column(TListView* list, int subItem) {
    std::vector<std::string> texts;
    for (int i = 0; i < list->ItemCount(); ++i)
      texts.push_back(subItem < 0 ? list->Items(i)->Caption() : list->Items(i)->SubItem(subItem));
    return texts;
  }
  // Clears the old selection, selects the given rows and updates the commands by hand, so that a
  // following Execute or Enabled sees the new state.
  static void Select(TFormForumQuestions& form, std::initializer_list<int> rows) {
    for (int i = 0; i < form.ListView->ItemCount(); ++i) form.ListView->Items(i)->SetSelected(false);
    for (int row : rows) form.ListView->Items(row)->SetSelected(true);
    form.SetActions();
  }
  // Finds a question by its id and not by its position, since edited questions move within the
  // document.
  static TXMLNode Question(const TXMLNode& root, const char* id) {
    EnsureQnSelection(root);
    return root.SelectSingleNode(std::string("qn:eventforum/qn:forumquestion[@eventforumquestionid = \"") + id + "\"]");
  }
  TScriptedQuarnelPrompt Prompt;
  TQuarnelPromptScope Scope{Prompt};
};

TEST_F(ForumDialogs, SubmitMakesANewQuestionOfTheCurrentAttendeeWithLineBreaksWritten) {
  auto form = CreateForm<TFormSubmitForumQuestion>();
  const TXMLNode root = LoadXML(ForumDocument());
  // An empty node in place of the question means a new one is to be written.
  form->Load(root, TXMLNode());
  EXPECT_FALSE(form->ActionFinish->Enabled()) << "nothing written yet";
  form->MemoQuestion->setPlainText("When?\nAnd where?");
  EXPECT_TRUE(form->ActionFinish->Enabled());
  const TXMLNode question = LoadXML(form->GetQuestionXML());
  // The memo's line feed becomes a literal br tag in the attribute, because a plain line break
  // inside an attribute value would be read back as a space by an XML parser.
  EXPECT_EQ(question.GetAttribute("originalquestion"), "When?<br />And where?");
  // Attendee and event come from the forum document given to Load, not from the dialog's fields.
  EXPECT_EQ(question.GetAttribute("eventattendeeid"), "11");
  EXPECT_EQ(question.GetAttribute("internaleventid"), "101");
  EXPECT_EQ(question.GetAttribute("forumstatustype"), "1");
  EnsureQnSelection(question);
  EXPECT_TRUE(NodeExists(question, "qn:eventforumquestionattachments"));

  // A question given is shown with its line breaks.
  auto again = CreateForm<TFormSubmitForumQuestion>();
  // The way back: the question just produced is loaded into a second dialog, which must turn the
  // tag into a line feed again.
  again->Load(root, question);
  EXPECT_EQ(again->MemoQuestion->toPlainText().toStdString(), "When?\nAnd where?");
}

TEST_F(ForumDialogs, EditFinishRulesForNewAndExistingQuestions) {
  struct TCase {
    bool New;
    const char* Question;
    const char* Modified;
    int Status;
    bool Finish;
  };
  // Status index 0 is the prompt line, so it blocks Finish in both modes. A new question also
  // needs some text, in either the question or the modified question. An existing one needs just a
  // status: the fifth case passes with both memos empty.
  const std::vector<TCase> cases = {
      {true, "", "", 1, false},       {true, "", "Rephrased", 2, true}, {true, "Asked", "", 3, true},
      {true, "Asked", "", 0, false},  {false, "", "", 2, true},         {false, "x", "y", 0, false},
  };
  const TXMLNode root = LoadXML(ForumDocument());
  for (const TCase& c : cases) {
    auto form = CreateForm<TFormEditForumQuestion>();
    // An empty string opens the dialog for a new question. The question memo is then writable; for
    // an existing question it is read-only, though the test can still set its text from code.
    form->Load(root.Xml(), c.New ? std::string() : Question(root, "503").Xml());
    EXPECT_EQ(form->MemoQuestion->isReadOnly(), !c.New);
    form->MemoQuestion->setPlainText(c.Question);
    form->MemoModifiedQuestion->setPlainText(c.Modified);
    form->ComboBoxForumStatusType->SetItemIndex(c.Status);
    EXPECT_EQ(form->ActionFinish->Enabled(), c.Finish) << c.New << " " << c.Question << "/" << c.Modified << " " << c.Status;
  }
}

TEST_F(ForumDialogs, EditShowsTheQuestionAndWritesTheAnswerBack) {
  const TXMLNode root = LoadXML(ForumDocument());
  // Changed before the document is serialized for Load, so the dialog sees a user who is no
  // attendee.
  root.SetAttribute("userid", "999");  // not an attendee: the owner answers
  auto form = CreateForm<TFormEditForumQuestion>();
  form->Load(root.Xml(), Question(root, "501").Xml());
  EXPECT_EQ(form->LabelSubmittedBy->text().toStdString(), "Bob Bid (BidCo)");
  EXPECT_EQ(form->MemoAnswer->toPlainText().toStdString(), "Yes\nindeed");
  EXPECT_EQ(form->LabelTimeAnsweredTitle->text().toStdString(), "Answered:");
  EXPECT_FALSE(form->LabelTimeSubmitted->text().isEmpty());
  EXPECT_EQ(form->ComboBoxForumStatusType->ItemIndex(), 3);

  // Taken before anything is edited, as the baseline: the dialog must not mark the answer as
  // changed merely because it converted the line breaks for display.
  TXMLNode unchanged = LoadXML(form->GetQuestionXML());
  EXPECT_FALSE(unchanged.HasAttribute("answermodified")) << "the answer was not touched";
  EXPECT_FALSE(unchanged.HasAttribute("modifiedquestion")) << "an empty memo writes no attribute";
  // Attendee 12 is the owner, who steps in because user 999 has no attendee of their own.
  EXPECT_EQ(unchanged.GetAttribute("answeredbyattendeeid"), "12");

  // Changing the text is what sets answermodified; the new answer is written with its line break
  // as a tag again.
  form->MemoAnswer->setPlainText("No\nafter all");
  form->ComboBoxForumStatusType->SetItemIndex(2);
  const TXMLNode changed = LoadXML(form->GetQuestionXML());
  EXPECT_EQ(changed.GetAttribute("answermodified"), "true");
  EXPECT_EQ(changed.GetAttribute("answer"), "No<br />after all");
  EXPECT_EQ(changed.GetAttribute("forumstatustype"), "2");

  // A revised question and a status outside the table.
  auto revised = CreateForm<TFormEditForumQuestion>();
  // Question 502 has a status that is not among the choices. The combo box falls back to index 0,
  // which keeps Finish disabled until a status is picked.
  revised->Load(root.Xml(), Question(root, "502").Xml());
  EXPECT_EQ(revised->LabelTimeAnsweredTitle->text().toStdString(), "Revised:");
  EXPECT_EQ(revised->ComboBoxForumStatusType->ItemIndex(), 0) << "shows (select a status)";
  EXPECT_FALSE(revised->ActionFinish->Enabled());

  // A new question gets an id of its own and the owner as its attendee.
  auto created = CreateForm<TFormEditForumQuestion>();
  created->Load(root.Xml(), "");
  const TXMLNode fresh = LoadXML(created->GetQuestionXML());
  // 36 characters is the length of a GUID without braces: 32 hexadecimal digits and 4 hyphens.
  EXPECT_EQ(fresh.GetAttribute("eventforumquestionid").size(), 36u);
  EXPECT_EQ(fresh.GetAttribute("eventattendeeid"), "12");
}

TEST_F(ForumDialogs, ListRowsSortingAndStatusTexts) {
  auto form = CreateForm<TFormForumQuestions>();
  form->Load(LoadXML(ForumDocument()));
  // Rows 0, 1 and 2 are the questions with ids 501, 502 and 503; their captions "2", "10" and "3"
  // are another number. The tests below rely on this pairing.
  EXPECT_EQ(Column(form->ListView, -1), (std::vector<std::string>{"2", "10", "3"})) << "document order, deleted left out";
  // Line breaks are shown as spaces so that each text fits a single row, and a question that was
  // rephrased is listed with its new wording.
  EXPECT_EQ(Column(form->ListView, 0), (std::vector<std::string>{"Line one Line two", "Rephrased", "apple"}));
  EXPECT_EQ(Column(form->ListView, 1), (std::vector<std::string>{"Yes indeed", "", ""}));
  EXPECT_EQ(Column(form->ListView, 2), (std::vector<std::string>{"BidCo", "BidCo", "NoMail Ltd"}));
  EXPECT_EQ(Column(form->ListView, 3), (std::vector<std::string>{"Publish to all", "", "Unanswered"}))
      << "a status outside the table shows empty";
  EXPECT_FALSE(form->ActionFinish->Enabled());
  // The first call on column 0 gives descending order and the second ascending. Both compare
  // numbers: as text, "10" would come before "2".
  form->SortByColumn(0);
  EXPECT_EQ(Column(form->ListView, -1), (std::vector<std::string>{"10", "3", "2"}));
  form->SortByColumn(0);
  EXPECT_EQ(Column(form->ListView, -1), (std::vector<std::string>{"2", "3", "10"}));
  // Moving to another column starts ascending. Column 1 is sub-item 0, the question text, and case
  // is ignored: otherwise the lower-case "apple" would come after "Rephrased".
  form->SortByColumn(1);
  EXPECT_EQ(Column(form->ListView, 0), (std::vector<std::string>{"apple", "Line one Line two", "Rephrased"}));
}

TEST_F(ForumDialogs, ListChangesAreAttributesOnItsCopy) {
  const TXMLNode project = LoadXML(ForumDocument());
  auto form = CreateForm<TFormForumQuestions>();
  form->Load(project);
  std::string seenQuestion;
  // Stands in for the edit dialog. It records the question it was given, where an empty string
  // means a new one, sets an answer and returns true as a finished dialog would.
  form->EditQuestion = [&](const std::string&, const std::string& questionXml, std::string& result) {
    seenQuestion = questionXml;
    const TXMLNode question = questionXml.empty() ? LoadXML(NewForumQuestionXml) : LoadXML(questionXml);
    question.SetAttribute("answer", "edited");
    question.SetAttribute("questionid", questionXml.empty() ? "" : question.GetAttribute("questionid"));
    result = question.Xml();
    return true;
  };

  Select(*form, {0});
  EXPECT_TRUE(form->ActionQuestionProperties->Enabled());
  form->ActionQuestionProperties->Execute();
  EXPECT_NE(seenQuestion.find("501"), std::string::npos);
  // The edited question is put back at the end of the forum, so the captions go from 2, 10, 3 to
  // 10, 3, 2 and row numbers must be read anew from here on.
  EXPECT_EQ(Column(form->ListView, -1), (std::vector<std::string>{"10", "3", "2"})) << "the edited one moves to the end";
  const TXMLNode edited = Question(form->Root(), "501");
  EXPECT_EQ(edited.GetAttribute("modified"), "true");
  EXPECT_EQ(edited.GetAttribute("answer"), "edited");
  EnsureQnSelection(form->Root());
  // Exactly one element with this id may remain; a second would mean that the old version was left
  // beside the edited one.
  EXPECT_EQ(form->Root().SelectNodes("qn:eventforum/qn:forumquestion[@eventforumquestionid = \"501\"]").Length(), 1);
  EXPECT_TRUE(form->ActionFinish->Enabled());

  // After the move, rows 0 and 1 are questions 502 and 503. The status command works on both at
  // once and marks each as modified.
  Select(*form, {0, 1});
  form->ActionStatusSubmitterOnly->Execute();
  EXPECT_EQ(Question(form->Root(), "502").GetAttribute("forumstatustype"), "2");
  EXPECT_EQ(Question(form->Root(), "503").GetAttribute("modified"), "true");
  EXPECT_EQ(Column(form->ListView, 3)[0], "Publish to submitter only");

  Select(*form, {0, 1});
  Prompt.ExpectMessageDlg("Are you sure you want to delete the selected question(s)?", mrOk);
  form->ActionDeleteQuestion->Execute();
  // Deleted questions leave the list but keep their element with a mark, so that the deletion can
  // be passed on with the rest of the XML.
  EXPECT_EQ(Column(form->ListView, -1), (std::vector<std::string>{"2"}));
  EXPECT_EQ(Question(form->Root(), "502").GetAttribute("deleted"), "true") << "the element stays";
  EXPECT_EQ(Question(form->Root(), "503").GetAttribute("deleted"), "true");

  form->ActionCreateNewQuestion->Execute();
  // One question was left and the new one makes two. The recorded string is empty now, although it
  // held question 501 before.
  EXPECT_EQ(form->ListView->ItemCount(), 2);
  EXPECT_TRUE(seenQuestion.empty());
  // The form works on its own copy of the document it was given, so the caller's document shows
  // none of the changes above.
  EXPECT_FALSE(Question(project, "501").HasAttribute("modified")) << "the project's own XML is untouched";
}

TEST_F(ForumDialogs, TheClosingTimeLoadsInLocalTimeAndAChangeIsWrittenInUTC) {
  auto form = CreateForm<TFormForumQuestions>();
  form->Load(LoadXML(ForumDocument()));
  // Date and time sit in two separate editors but make up one moment, so a change to either has to
  // write both parts.
  EXPECT_EQ(form->DateTimePickerDate->date(), QDate(2026, 9, 30));
  EXPECT_EQ(form->DateTimePickerTime->time(), QTime(18, 0));
  EXPECT_FALSE(form->Modified()) << "loading is no change";
  // Only the date changes; the time stays at 18:00. Berlin is still on summer time on 3 October,
  // two hours ahead of UTC, so 16:00 is written.
  form->DateTimePickerDate->setDate(QDate(2026, 10, 3));
  EnsureQnSelection(form->Root());
  const TXMLNode forum = form->Root().SelectSingleNode("qn:eventforum");
  EXPECT_EQ(forum.GetAttribute("forumenddatetime"), "2026-10-03T16:00:00");
  // The mark tells a changed closing time from one that was merely loaded.
  EXPECT_EQ(forum.GetAttribute("modifiedendtime"), "true");
  EXPECT_TRUE(form->ActionFinish->Enabled());
}

TEST_F(ForumDialogs, ClosingWithoutFinishAsksOnlyAfterAChange) {
  auto form = CreateForm<TFormForumQuestions>();
  form->Load(LoadXML(ForumDocument()));
  EXPECT_TRUE(form->ConfirmClose()) << "nothing changed: no question";
  Select(*form, {2});
  // A status change is enough to count as unsaved work.
  form->ActionStatusAll->Execute();
  Prompt.ExpectMessageDlg("without pressing \"Finish\" will cancel all your changes", mrCancel);
  // Cancel in the message means the window stays open and keeps its changes, so the next attempt
  // asks again.
  EXPECT_FALSE(form->ConfirmClose());
  Prompt.ExpectMessageDlg("will cancel all your changes", mrOk);
  EXPECT_TRUE(form->ConfirmClose());
  // With mrOk set the changes are kept, so there is nothing to warn about. No prompt is queued for
  // this call, and TearDown would report one that was asked.
  form->SetModalResult(mrOk);
  EXPECT_TRUE(form->ConfirmClose()) << "Finish closes without asking";
}

TEST_F(ForumDialogs, NotifyingWithoutThePermissionRaisesAndTheDialogStays) {
  auto form = CreateForm<TFormForumQuestions>();
  form->Load(LoadXML(ForumDocument()));
  Select(*form, {0});
  // The handler is called directly instead of through its action, and ErrorOf returns the text of
  // the error it raises. A find result of npos would mean that the permission message was not part
  // of it.
  EXPECT_NE(ErrorOf([&] { form->ActionNotifySubmitterOnlyExecute(); }).find("You do not have permission to e-mail"),
            std::string::npos);
}

}  // namespace
