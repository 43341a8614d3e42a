// The survey editor without its window, on the stand-in's sample survey: the tree's structural
// commands keep the document in the tree's order, the panel's type rules and write-back, and
// saving, publishing and a refused save through the stand-in over HTTPS.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/questionnaires/UnitQuestionnaireEditor.h"
#include "client/questionnaires/UnitQuestionnaireEditorDialogs.h"
#include "client/questionnaires/UnitQuestionnaireRequests.h"
#include "tests/client/documents/DocumentsPromptScript.h"
#include "tests/TestPaths.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/projects/ProjectsTestSupport.h"
#include "tests/client/questionnaires/SampleSurvey.h"

namespace {

// The sample survey's tree, built as the editor builds it.
struct TSampleTree {
  // The order matters: Root is found inside the loaded wrapper and the tree is built over Root.
  // The tree's nodes point into this same document, so a test can change the survey through Tree
  // and check the result with XPath on Root.
  TSampleTree() {
    Wrapper = LoadQuestionnaireXML(SampleSurveyText());
    Root = QuestionnaireRoot(Wrapper);
    Tree.Build(Root, Wrapper.GetAttribute("name"));
  }
  // Walks the live tree on each call, so the answer is right after moves and insertions. A deleted
  // question has no node even when its element is still in the document; the result is then
  // nullptr, which the deletion test relies on.
  TSurveyNode* Node(const std::string& questionId) const {
    for (TSurveyNode* node : Tree.Nodes())
      if (node->IsItem() && node->Element.GetAttribute("questionid") == questionId) return node;
    return nullptr;
  }
  // Compares the name with its exact case. Tests that rename a section therefore hold on to the
  // node they found first, since a lookup by the old name would give nullptr afterwards.
  TSurveyNode* Section(const std::string& name) const {
    for (TSurveyNode* node : Tree.Nodes())
      if (node->Kind == snkSection && node->Element.GetAttribute("name") == name) return node;
    return nullptr;
  }
  // The question ids of the section's non-deleted items in document order, and in the tree's
  // pre-order: the two must agree after every change.
  static std::vector<std::string> DocumentOrder(const TSurveyNode* section) {
    // Sub-questions are not nested in their parent's element: they are siblings in the section,
    // tied to the parent by parentquestionid. One flat pass over the section's children is
    // therefore enough to see them.
    std::vector<std::string> ids;
    for (const TXMLNode& item : ChildElementsNamed(section->Element))
      if (IsQuestionItem(item) && !IsDeletedElement(item)) ids.push_back(item.GetAttribute("questionid"));
    return ids;
  }
  // Appends a child's id before going down into it, which gives the parent-first order that the
  // flat document must have. The node passed in is not listed itself, so a section adds no empty
  // id of its own.
  static void TreeOrder(const TSurveyNode* node, std::vector<std::string>& ids) {
    for (const auto& child : node->Children) {
      ids.push_back(child->Element.GetAttribute("questionid"));
      TreeOrder(child.get(), ids);
    }
  }
  // Compares section by section, so an item left in the wrong section shows up even if the overall
  // sequence is right. EXPECT lets the loop go on after a mismatch, and the section's name in the
  // message tells which one failed.
  void ExpectDocumentInTreeOrder() const {
    for (const auto& section : Tree.Root()->Children) {
      std::vector<std::string> tree;
      TreeOrder(section.get(), tree);
      EXPECT_EQ(DocumentOrder(section.get()), tree) << section->Element.GetAttribute("name");
    }
  }
  // Lists the direct children only. With question 3 under question 2, "Company" gives 1, 2, 4, 5,
  // while DocumentOrder gives 1, 2, 3, 4, 5.
  std::vector<std::string> Children(const TSurveyNode* node) const {
    std::vector<std::string> ids;
    for (const auto& child : node->Children) ids.push_back(child->Element.GetAttribute("questionid"));
    return ids;
  }

  TXMLNode Wrapper;
  TXMLNode Root;
  TSurveyTree Tree;
};

using Ids = std::vector<std::string>;

TEST(SurveyTree, TheSampleShowsSectionsItemsAndSubItemsButNoDeletedOnes) {
  TSampleTree t;
  ASSERT_EQ(t.Tree.Root()->Children.size(), 3u);
  EXPECT_EQ(t.Tree.Root()->Caption, "Supplier qualification");
  const TSurveyNode* company = t.Section("Company");
  EXPECT_EQ(t.Children(company), (Ids{"1", "2", "4", "5"})) << "question 6 is deleted, 3 is a sub-question of 2";
  EXPECT_EQ(t.Children(t.Node("2")), Ids{"3"});
  EXPECT_EQ(t.Node("1")->Caption, "1.1. Registered company name");
  // An unchecked item shows dashes in place of its number. Question 11 is stored unchecked in the
  // sample, which the check box test depends on as well.
  EXPECT_EQ(t.Node("11")->Caption, "--- Quality manager's name");
  EXPECT_FALSE(t.Node("11")->Checked);
  EXPECT_EQ(t.Node("12")->Kind, snkTable);
  // An item gets the private image for its own flag or for its section's: question 4 stands in a
  // public section, question 7 in a private one.
  EXPECT_TRUE(t.Node("4")->PrivateImage);
  EXPECT_TRUE(t.Node("7")->PrivateImage) << "the section is private";
  t.ExpectDocumentInTreeOrder();
}

// The steps build on one another: each starts from the order the previous one left, so inserting
// or removing a move changes the expected lists below it.
TEST(SurveyTree, MovesAcrossSectionsKeepTheDocumentInTreeOrderAndRenumber) {
  TSampleTree t;
  TSurveyNode* statement = t.Node("9");  // the first item of "Quality"
  // Being first in its section does not stop an item from moving up, because it goes on into the
  // section before. Only the very first place has nowhere to go.
  ASSERT_TRUE(TSurveyTree::CanMoveUp(statement));
  t.Tree.MoveUp(statement);
  EXPECT_EQ(t.Children(t.Section("Internal assessment")), (Ids{"7", "8", "9"}));
  // Letters and numbers are counted apart. The private section is "A" and its third item is "c",
  // after questions 7 and 8.
  EXPECT_EQ(statement->Element.GetAttribute("number"), "A.c") << "an item of a private section takes a letter";
  // The private section uses up no number, so "Quality" is still section 2. With question 9 gone,
  // question 10 is its first item and becomes 2.1.
  EXPECT_EQ(t.Node("10")->Element.GetAttribute("number"), "2.1");
  t.ExpectDocumentInTreeOrder();

  // Down again: the first item of the next section.
  t.Tree.MoveDown(statement);
  EXPECT_EQ(t.Children(t.Section("Quality")), (Ids{"9", "10", "11", "12"}));
  t.ExpectDocumentInTreeOrder();

  // The question with a sub-question moves with it; moving down past question 4.
  TSurveyNode* certified = t.Node("2");
  t.Tree.MoveDown(certified);
  EXPECT_EQ(t.Children(t.Section("Company")), (Ids{"1", "4", "2", "5"}));
  EXPECT_EQ(TSampleTree::DocumentOrder(t.Section("Company")), (Ids{"1", "4", "2", "3", "5"}));
  // Question 4 is private and takes 1.a, so question 2 behind it still counts as the second
  // numbered item. It stays 1.2 and question 3 below it 1.2.1.
  EXPECT_EQ(t.Node("3")->Element.GetAttribute("number"), "1.2.1") << "the sub-question follows its parent";

  // Right: a sub-question of the item above, with its own sub-question below it; left again.
  t.Tree.MoveRight(certified);
  // Moving right changes the parent attribute and the place in the tree together. Question 3 still
  // belongs to question 2, so there are now three levels: 4, then 2, then 3.
  EXPECT_EQ(certified->Element.GetAttribute("parentquestionid"), "4");
  EXPECT_EQ(t.Children(t.Node("4")), Ids{"2"});
  t.ExpectDocumentInTreeOrder();
  EXPECT_TRUE(TSurveyTree::CanMoveLeft(certified));
  t.Tree.MoveLeft(certified);
  // The attribute is removed, not set to an empty value: a top-level item is one without
  // parentquestionid. The item lands right behind its former parent, which gives 1, 4, 2, 5 again.
  EXPECT_FALSE(certified->Element.HasAttribute("parentquestionid"));
  EXPECT_EQ(t.Children(t.Section("Company")), (Ids{"1", "4", "2", "5"}));
  t.ExpectDocumentInTreeOrder();

  // A section moves whole.
  t.Tree.MoveUp(t.Section("Quality"));
  // Children counts from zero and XPath from one, so index 1 and section[2] are the same place.
  // Checking both shows that the section's element moved along with its node.
  EXPECT_EQ(t.Tree.Root()->Children[1]->Element.GetAttribute("name"), "Quality");
  EXPECT_EQ(GetNodeText(t.Root, "eq:sections/eq:section[2]/@name"), "Quality");
  EXPECT_FALSE(TSurveyTree::CanMoveUp(t.Section("Company")));
  EXPECT_FALSE(TSurveyTree::CanMoveRight(t.Node("1"))) << "the first item has nothing above it";
}

TEST(SurveyTree, DropsFollowTheTargetAndRefuseTheirOwnParent) {
  TSampleTree t;
  TSurveyNode* level = t.Node("3");
  EXPECT_FALSE(TSurveyTree::CanDrop(level, t.Node("2"))) << "its own parent";
  // Dropping a question on its own sub-question would make it its own ancestor and cut the branch
  // off from the section.
  EXPECT_FALSE(TSurveyTree::CanDrop(t.Node("2"), level)) << "its own descendant";
  EXPECT_FALSE(TSurveyTree::CanDrop(t.Section("Company"), t.Node("1")));
  EXPECT_FALSE(TSurveyTree::CanDrop(level, level));

  // On a question below it: right after it, a top-level item like the target.
  t.Tree.Drop(level, t.Node("5"));
  EXPECT_EQ(t.Children(t.Section("Company")), (Ids{"1", "2", "4", "5", "3"}));
  EXPECT_FALSE(level->Element.HasAttribute("parentquestionid"));
  // On a section: its last top-level item.
  t.Tree.Drop(level, t.Section("Quality"));
  EXPECT_EQ(t.Children(t.Section("Quality")).back(), "3");
  // A drop across sections has to move the XML element too, not just the node, or the survey would
  // be saved with the question in its old section.
  EXPECT_EQ(level->Element.ParentNode().GetAttribute("name"), "Quality");
  t.ExpectDocumentInTreeOrder();
  // A section dropped on one above it goes before it.
  t.Tree.Drop(t.Section("Quality"), t.Section("Company"));
  EXPECT_EQ(t.Tree.Root()->Children[0]->Element.GetAttribute("name"), "Quality");
}

TEST(SurveyTree, DeletingFlagsSavedItemsAndRemovesNewOnes) {
  TSampleTree t;
  TSurveyNode* certified = t.Node("2");
  // The return value is the node the editor should select next. From here on the test looks for
  // question 2 in the document, because it no longer has a node.
  TSurveyNode* next = t.Tree.DeleteNode(certified);
  EXPECT_EQ(next, t.Node("1")) << "the previous sibling is selected";
  EXPECT_EQ(GetNodeText(t.Root, ".//eq:question[@questionid='2']/@deleted"), "1");
  EXPECT_EQ(GetNodeText(t.Root, ".//eq:question[@questionid='3']/@deleted"), "1") << "its sub-question too";
  EXPECT_EQ(t.Node("3"), nullptr);
  // Numbers close up after a deletion. Question 4 is private and takes the letter a without using
  // a number, so question 5 goes from 1.3 to 1.2, directly behind question 1.
  EXPECT_EQ(t.Node("4")->Element.GetAttribute("number"), "1.a");
  EXPECT_EQ(t.Node("5")->Element.GetAttribute("number"), "1.2");

  // A question made in this window and deleted again never reaches the service.
  TQuestionIdAllocator ids;
  // The identifier is worked out from the document as it is now, deleted questions included, so a
  // new question cannot take over the id of one that is merely flagged.
  TSurveyNode* added = t.Tree.CreateQuestion(t.Node("1"), true, false, ids.Next(t.Root));
  ASSERT_TRUE(added);
  const std::string id = added->Element.GetAttribute("questionid");
  EXPECT_EQ(id, "14") << "one more than the largest identifier, cells included";
  t.Tree.DeleteNode(added);
  // A question the service has not seen is taken out of the document. A flagged leftover would
  // still be found by this path.
  EXPECT_FALSE(t.Root.SelectSingleNode(".//eq:question[@questionid='14']"));

  // A whole section flags what is in it.
  t.Tree.DeleteNode(t.Section("Quality"));
  // The four are questions 9 to 12, direct children of the section. The path goes through the
  // section's own element, so a saved section stays in the document as well.
  EXPECT_EQ(t.Root.SelectNodes(".//eq:section[@name='Quality']/*[@deleted='1']").Length(), 4);
}

TEST(SurveyTree, NewQuestionsCopyTheSelectedOneWithoutItsText) {
  TSampleTree t;
  TQuestionIdAllocator ids;
  TSurveyNode* employees = t.Node("5");
  // The third argument places the copy above the selected question instead of below it. The copy
  // takes over the settings but not the wording, which the user has to write anew.
  TSurveyNode* copy = t.Tree.CreateQuestion(employees, false, true, ids.Next(t.Root));
  const TXMLNode& e = copy->Element;
  EXPECT_EQ(e.GetAttribute("type"), "number");
  EXPECT_EQ(e.GetAttribute("units"), "employees");
  EXPECT_EQ(e.GetAttribute("maxscore"), "5");
  EXPECT_EQ(QuestionText(e), "");
  EXPECT_EQ(t.Children(t.Section("Company")), (Ids{"1", "2", "4", "14", "5"})) << "inserted above";
  t.ExpectDocumentInTreeOrder();
  // In a section a new question is a new short answer.
  TSurveyNode* fresh = t.Tree.CreateQuestion(t.Section("Quality"), false, false, ids.Next(t.Root));
  EXPECT_EQ(fresh->Element.GetAttribute("type"), "smalltext");
  EXPECT_EQ(fresh->Element.GetAttribute("required"), "1");
  EXPECT_EQ(fresh->Element.GetAttribute("questionid"), "15");
  EXPECT_EQ(t.Children(t.Section("Quality")).back(), "15");
}

TEST(SurveyTree, CheckBoxesRememberWhatWasCheckedBelow) {
  TSampleTree t;
  TSurveyNode* quality = t.Section("Quality");
  // Unchecking a section unchecks what is below it and stores each item's former state in
  // wasenabled. Question 11 was unchecked already and so records 0.
  t.Tree.ToggleCheck(quality);
  for (const char* id : {"9", "10", "11", "12"}) EXPECT_FALSE(t.Node(id)->Checked) << id;
  EXPECT_EQ(t.Node("11")->Element.GetAttribute("wasenabled"), "0");
  // Checking the section again restores the stored states instead of checking everything. The
  // attribute is removed once used; left behind, it would bring back an outdated state at the next
  // toggle.
  t.Tree.ToggleCheck(quality);
  EXPECT_TRUE(t.Node("10")->Checked);
  EXPECT_FALSE(t.Node("11")->Checked) << "it was unchecked before";
  EXPECT_FALSE(t.Node("10")->Element.HasAttribute("wasenabled"));

  // Checking a sub-question checks its parent and section.
  t.Tree.ToggleCheck(t.Section("Company"));
  // The section has just been unchecked as a whole. Checking question 3 works upwards along its
  // own line, 3, 2 and "Company", and leaves siblings such as question 1 alone.
  t.Tree.ToggleCheck(t.Node("3"));
  EXPECT_TRUE(t.Node("3")->Checked);
  EXPECT_TRUE(t.Node("2")->Checked);
  EXPECT_TRUE(t.Section("Company")->Checked);
  EXPECT_FALSE(t.Node("1")->Checked);
  EXPECT_EQ(t.Node("1")->Caption, "--- Registered company name");
}

TEST(SurveyTree, SectionNamesClashWhateverTheirCase) {
  TSampleTree t;
  TSurveyNode* quality = t.Section("Quality");
  // The section being renamed is left out of the comparison, otherwise changing just the case of a
  // name would count as a clash with itself.
  EXPECT_TRUE(t.Tree.RenameSection(quality, "QUALITY")) << "its own name in another case";
  EXPECT_FALSE(t.Tree.RenameSection(quality, "   ")) << "blank changes nothing";
  EXPECT_EQ(quality->Element.GetAttribute("name"), "QUALITY");
  // A plain try block is used instead of EXPECT_THROW because the message is compared too. Without
  // the failure line, a call that did not throw would pass unnoticed.
  try {
    t.Tree.RenameSection(quality, "company");
    ADD_FAILURE() << "no clash";
  } catch (const ESectionNameError& error) {
    EXPECT_STREQ(error.what(), "The section name \"company\" already exists. Please choose a new name.");
  }
  EXPECT_EQ(quality->Element.GetAttribute("name"), "QUALITY");
  // With distinct names the check returns quietly; an exception here would end the test.
  t.Tree.CheckDuplicateSectionNames();
  // The names are set on the elements directly because RenameSection would refuse them. That
  // leaves three sections called "Company" in some case and two called "quality".
  t.Section("Internal assessment")->Element.SetAttribute("name", "company");
  quality->Element.SetAttribute("name", "Company");
  t.Tree.CreateSection(quality, false)->Element.SetAttribute("name", "quality");
  t.Tree.CreateSection(quality, false)->Element.SetAttribute("name", "Quality");
  try {
    t.Tree.CheckDuplicateSectionNames();
    ADD_FAILURE() << "no clash";
  } catch (const ESectionNameError& error) {
    // A clashing name is listed once however many sections carry it: three for "Company" still
    // give one line.
    EXPECT_STREQ(error.what(),
                 "There are duplicate section names in this survey. Please choose new names for the following "
                 "sections:\r\n\r\nCompany\r\nquality ");
  }
}

// ---- The panel ---------------------------------------------------------------------------------------

struct TPanelFixture {
  // The custom answer types come from the survey itself and follow the built-in ones in the list.
  // They have to be filled in before a question is shown or SetType is called with an index from
  // BuiltInTypeCount upwards.
  TPanelFixture() { Panel.FillQuestionTypes(Tree.Root); }
  // Loads the question into the one panel and returns that same panel. A reference kept by a test
  // therefore shows the newest question after another call, and its earlier content is gone.
  TQuestionPanel& Show(const std::string& questionId) {
    TSurveyNode* node = Tree.Node(questionId);
    Panel.Show(node->Element, node->Kind, 2);
    return Panel;
  }
  // This is the whole sample, not the tree itself, so the structural commands are reached as
  // f.Tree.Tree.
  TSampleTree Tree;
  TQuestionPanel Panel;
};

TEST(QuestionPanel, TheTypeRulesTieTheControlsToTheAnswerType) {
  // The rows below are filled by position, so the order of the fields, above all of the seven
  // bools, has to match them. Form is the index of the chosen form, with -1 for none.
  struct TCase {
    const char* Question;
    int NewType;
    int Form;
    bool FormEnabled, AutoChecked, AutoEnabled, RequiredEnabled, AttachmentsEnabled, NumericVisible, ReportingEnabled;
    TScoresView Scores;
  };
  const int yesNo = BuiltInTypeCount;  // the first custom type
  const TCase cases[] = {
      // A short answer becomes an option list: radio list, auto score checked, the default scores.
      {"1", yesNo, 0, true, true, true, true, true, false, false, TScoresView::Grid},
      // An option list becomes a short answer: no form, no auto score.
      {"2", TypeShortAnswer, -1, false, false, false, true, true, false, false, TScoresView::None},
      // Numeric: the numeric fields instead of the form.
      {"1", TypeNumeric, -1, false, true, true, true, true, true, false, TScoresView::Numeric},
      // A statement clears the answer flags and lets reporting be chosen.
      {"2", TypeStatement, -1, false, false, false, false, false, false, true, TScoresView::None},
      // An attachment question takes no attachments of its own.
      {"1", TypeAttachment, -1, false, false, false, true, false, false, false, TScoresView::None},
  };
  for (const TCase& c : cases) {
    // A fresh fixture for each row keeps the settings left by one type change from influencing the
    // next.
    TPanelFixture f;
    TQuestionPanel& p = f.Show(c.Question);
    // Filling the controls must not count as an edit, or merely looking at a question would make
    // the editor ask to save. It is checked before SetType, which does set the flags.
    EXPECT_FALSE(p.Modified) << "loading sets nothing";
    p.SetType(c.NewType);
    SCOPED_TRACE(std::string(c.Question) + " to " + std::to_string(c.NewType));
    EXPECT_EQ(p.FormIndex, c.Form);
    EXPECT_EQ(p.FormEnabled, c.FormEnabled);
    EXPECT_EQ(p.CanAutoScore.Checked, c.AutoChecked);
    EXPECT_EQ(p.CanAutoScore.Enabled, c.AutoEnabled);
    EXPECT_EQ(p.Required.Enabled, c.RequiredEnabled);
    EXPECT_EQ(p.AllowAttachments.Enabled, c.AttachmentsEnabled);
    EXPECT_EQ(p.NumericVisible, c.NumericVisible);
    // The form and the numeric fields exclude each other: exactly one of the two is visible.
    EXPECT_EQ(p.FormVisible, !c.NumericVisible);
    EXPECT_EQ(p.ShowInReporting.Enabled, c.ReportingEnabled);
    EXPECT_EQ(p.ScoresView, c.Scores);
    EXPECT_TRUE(p.Modified && p.QuestionsModified);
  }
  // The defaults replace question 1.2's override of "Yes" when its set is chosen again.
  TPanelFixture f;
  TQuestionPanel& p = f.Show("2");
  ASSERT_EQ(p.Scores.size(), 2u);
  EXPECT_EQ(p.Scores[0].Score, "8") << "the question's own score";
  // Going to the second custom type and back reloads the scores from the option set. The
  // question's own 8 for "Yes" is dropped and the set's 10 appears.
  p.SetType(BuiltInTypeCount + 1);
  p.SetType(BuiltInTypeCount);
  EXPECT_EQ(p.Scores[0].Score, "10");
}

TEST(QuestionPanel, WritingBackFollowsTheTypeAndTheSubdomainVersion) {
  TPanelFixture f;
  std::string error;
  // A statement.
  TQuestionPanel& p = f.Show("2");
  p.SetType(TypeStatement);
  // The last argument is the subdomain's version, which decides where the question's text is
  // stored. A refused save would leave its reason in error.
  ASSERT_TRUE(p.Save(error, 7.02)) << error;
  const TXMLNode statement = f.Tree.Node("2")->Element;
  // These flags are written as 0, while the attributes and the scores element checked further down
  // have to be absent. Settings of the old type would otherwise stay on a statement that cannot
  // use them.
  for (const char* flag : {"required", "allowcomment", "allowattachments", "canscore", "canautoscore"})
    EXPECT_EQ(statement.GetAttribute(flag), "0") << flag;
  EXPECT_EQ(statement.GetAttribute("weight"), "0");
  EXPECT_FALSE(statement.HasAttribute("maxscore"));
  EXPECT_FALSE(statement.HasAttribute("optionsetid"));
  EXPECT_FALSE(statement.HasAttribute("form"));
  EXPECT_FALSE(statement.SelectSingleNode("eq:scores"));
  EXPECT_EQ(statement.GetAttribute("type"), "statement");

  // Option scores: 7.5 is kept as typed; a score equal to the default is not stored; letters never
  // reach the grid.
  f.Show("10");
  // Showing another question reuses the panel, so p now holds question 10. The rows count the
  // options that are left, and index 0 is the option with id 1.
  ASSERT_EQ(p.Scores.size(), 3u) << "the deleted option is not listed";
  p.SetScoreText(0, "7.5");
  p.SetScoreText(1, "5");
  // Characters that are no part of a number are dropped and the rest is kept, so "1x0" becomes
  // "10" instead of being refused.
  p.SetScoreText(2, "1x0");
  EXPECT_EQ(p.Scores[2].Score, "10");
  ASSERT_TRUE(p.Save(error, 7.0)) << error;
  const TXMLNode env = f.Tree.Node("10")->Element;
  EXPECT_EQ(GetNodeText(env, "eq:scores/eq:score[@optionid='1']/@score"), "7.5");
  // Three scores were set but one is stored: 7.5 differs from its option's default, while 5 and 10
  // match theirs. Storing those too would pin them if the set's defaults changed later.
  EXPECT_EQ(env.SelectNodes("eq:scores/eq:score").Length(), 1);
  EXPECT_EQ(env.GetAttribute("name"), "Environmental certification") << "below 7.02 the text is the attribute";
  EXPECT_FALSE(env.SelectSingleNode("eq:name"));

  // From 7.02 it is the CDATA of eq:name; links are opened in a new window, and what a page may
  // not run is taken out.
  f.Show("1");
  // The text covers three clean-ups at once: blanks around an address, a link that runs script,
  // and a line break at the end.
  p.Text = "<p>Name <a href=\" https://example.com/a \">site</a> <a href=\"javascript:alert(1)\">x</a></p><br>";
  ASSERT_TRUE(p.Save(error, 7.02)) << error;
  const TXMLNode name = f.Tree.Node("1")->Element;
  EXPECT_FALSE(name.HasAttribute("name"));
  const std::string text = QuestionText(name);
  // The blanks inside href are trimmed and target is added right behind it, so the address and the
  // new window are checked as one piece.
  EXPECT_NE(text.find("href=\"https://example.com/a\" target=\"_blank\""), std::string::npos) << text;
  EXPECT_EQ(text.find("javascript"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 4), "</p>") << "the trailing line break goes";
  // The answer's length limit is still there after the text has moved from the attribute to its
  // own element.
  EXPECT_EQ(name.GetAttribute("maxlength"), "200");
}

TEST(QuestionPanel, ValidationNamesTheFirstFailureAndWritesOnlyPrivate) {
  TPanelFixture f;
  std::string error;
  TQuestionPanel& p = f.Show("10");
  // The private flag is the exception to a refused save: it is written even though the text does
  // not pass, as the checks after Save show.
  p.SetPrivate(true);
  // Markup and blanks alone count as an empty question, so the check has to look at the visible
  // text and not at the string's length.
  p.Text = "<p> </p>";
  TPanelFocus focus = TPanelFocus::None;
  EXPECT_EQ(p.Validate(&focus), "Please enter the question.");
  EXPECT_EQ(focus, TPanelFocus::Text);
  EXPECT_FALSE(p.Save(error, 7.02));
  const TXMLNode e = f.Tree.Node("10")->Element;
  EXPECT_EQ(e.GetAttribute("private"), "1");
  EXPECT_EQ(QuestionText(e), "Environmental certification") << "the text is not written";
  // The text is checked before the scores, so it has to be valid again before the empty score can
  // be reported.
  p.Text = "Environmental certification";
  p.SetScoreText(0, "");
  EXPECT_EQ(p.Validate(&focus),
            "You have entered an invalid score.  All scores must be whole numbers.  Please correct the scores and try "
            "again.");
  EXPECT_EQ(focus, TPanelFocus::Scores);
  // A section without a name.
  TSurveyNode* section = f.Tree.Tree.CreateSection(f.Tree.Section("Quality"), false);
  p.Show(section->Element, snkSection, 2);
  EXPECT_FALSE(p.Save(error, 7.02));
  EXPECT_EQ(error, "Please enter a section name.");
}

// ---- The editor over the stand-in ---------------------------------------------------------------------

class QuestionnaireEditor : public projects_test::TDataObjectTest {
protected:
  // The base fixture comes first and the signed-in world is built on it; TearDown goes the other
  // way round. Version 8.3 is above 7.02, so the editor tests find question texts in eq:name.
  void SetUp() override {
    projects_test::TDataObjectTest::SetUp();
    World = std::make_unique<permission_test::TSignedInWorld>();
    GQuarnelServer->SetSubdomainAccess(63);
    GQuarnelServer->SetSubdomainVersion(8.3);
  }
  void TearDown() override {
    // A scripted prompt that was not shown fails the test here, which proves that an expected
    // question was really asked. EXPECT rather than ASSERT lets the clean-up below still run.
    EXPECT_TRUE(Prompt.Done()) << "prompts were not asked";
    World.reset();
    projects_test::TDataObjectTest::TearDown();
  }
  // EXPECT is used because gtest's ASSERT macros return without a value and do not compile in a
  // function that returns one. The project's XML is a local passed by pointer, so that pointer is
  // valid just for the call to Open.
  std::unique_ptr<TQuestionnaireEditorModel> Open(const std::string& id = "5") {
    auto editor = std::make_unique<TQuestionnaireEditorModel>(*GQuarnelServer);
    const std::string project = "<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"101\"/>";
    EXPECT_TRUE(editor->Open(false, "<qn:questionnaire xmlns:qn=\"quarnel-node-2.2\" eventquestionnaireid=\"" + id + "\"/>",
                             false, &project, nullptr));
    return editor;
  }
  // Gives nullptr for an unknown id. Call it again after a structural change instead of assuming
  // that an earlier lookup still holds.
  TSurveyNode* Node(TQuestionnaireEditorModel& editor, const std::string& id) {
    for (TSurveyNode* node : editor.Tree().Nodes())
      if (node->IsItem() && node->Element.GetAttribute("questionid") == id) return node;
    return nullptr;
  }
  std::unique_ptr<permission_test::TSignedInWorld> World;
  TScriptedDocumentsPrompt Prompt;
};

TEST_F(QuestionnaireEditor, ThePreviewShowsCheckBoxesForAQuestionAnsweredByTicks) {
  const std::string folder = GXslRootFolder;
  GXslRootFolder = SourceDir() + "/xslroot/en/";
  // The folder is a global that other tests read too. The destructor puts it back even when an
  // ASSERT leaves the test early.
  struct TRestore {
    std::string Folder;
    ~TRestore() { GXslRootFolder = Folder; }
  } restore{folder};
  auto editor = Open();
  TSurveyNode* question = Node(*editor, "2");
  ASSERT_TRUE(question);
  ASSERT_TRUE(editor->Select(question));
  // The same question is rendered before and after the change, so the check box found later can
  // come only from the form attribute.
  EXPECT_EQ(editor->RenderTab(TEditorTab::Preview).find("type=\"checkbox\""), std::string::npos);
  // Changed while another question is in the panel, so no write-back covers it.
  ASSERT_TRUE(editor->Select(Node(*editor, "3")));
  question->Element.SetAttribute("form", "check");
  // Selecting the question again loads the panel from its element, which brings in the form set
  // behind the panel's back.
  ASSERT_TRUE(editor->Select(question));
  EXPECT_NE(editor->RenderTab(TEditorTab::Preview).find("type=\"checkbox\""), std::string::npos);
}

TEST_F(QuestionnaireEditor, ThePanelIsWrittenBackWhenTheSelectionLeavesAndTheSurveyIsSavedForTheNextSession) {
  auto editor = Open();
  EXPECT_EQ(editor->Caption(), "Survey Editor - Supplier qualification");
  EXPECT_FALSE(editor->AnyModified());
  ASSERT_TRUE(editor->Select(Node(*editor, "1")));
  // Assigning the text stands for typing: it changes the panel but neither the element nor the
  // modified flags.
  editor->Panel().Text = "<p>Registered <b>legal</b> name</p>";
  EXPECT_EQ(QuestionText(Node(*editor, "1")->Element), "<p>Registered <b>company name</b></p>")
      << "nothing is written while the user types";
  editor->Panel().Changed();
  ASSERT_TRUE(editor->Select(Node(*editor, "5")));
  EXPECT_EQ(QuestionText(Node(*editor, "1")->Element), "<p>Registered <b>legal</b> name</p>");
  // The caption is built from the text without its markup, so the bold tags do not show in the
  // tree.
  EXPECT_EQ(Node(*editor, "1")->Caption, "1.1. Registered legal name");
  EXPECT_TRUE(editor->Modified() && editor->QuestionsModified());

  // Before a structural change too.
  editor->Panel().MaxScore.Text = "4";
  ASSERT_TRUE(editor->NewQuestion(false, false));
  EXPECT_EQ(Node(*editor, "5")->Element.GetAttribute("maxscore"), "4");
  // The new question is selected at once, so this text is meant for question 14. It is in the
  // panel alone until the save.
  editor->Panel().Text = "Year founded";
  EXPECT_EQ(editor->Selected()->Element.GetAttribute("questionid"), "14");
  ASSERT_TRUE(editor->SaveSurveyCommand());
  EXPECT_FALSE(editor->AnyModified());
  EXPECT_TRUE(editor->Saved());
  EXPECT_EQ(QuestionText(Node(*editor, "14")->Element), "Year founded") << "the save wrote the selected node first";

  // Another session sees what was saved.
  auto second = std::make_unique<TQuarnelServer>("second-session");
  second->SetUI(&World->UI);
  second->LoadConnection(World->Connection);
  second->SetRootSubdomain("acme");
  second->SetRootSubdomainId("7");
  const TXMLNode again = RequestQuestionnaire(*second, "5");
  const TXMLNode root = QuestionnaireRoot(again);
  EXPECT_EQ(GetNodeText(root, ".//eq:question[@questionid='14']/eq:name"), "Year founded");
  // The new question follows question 5, copied from it. Questions 1, 2 and 5 hold 1.1 to 1.3 and
  // question 4 has a letter, which leaves 1.4.
  EXPECT_EQ(GetNodeText(root, ".//eq:question[@questionid='14']/@number"), "1.4");
  EXPECT_EQ(GetNodeText(root, ".//eq:question[@questionid='5']/@maxscore"), "4");
  EXPECT_EQ(GetNodeText(root, ".//eq:question[@questionid='1']/eq:name"), "<p>Registered <b>legal</b> name</p>");
}

TEST_F(QuestionnaireEditor, AnInvalidPanelKeepsTheSelectionAndARefusedSaveKeepsTheChanges) {
  auto editor = Open();
  TSurveyNode* first = Node(*editor, "1");
  ASSERT_TRUE(editor->Select(first));
  editor->Panel().Text = "";
  // The prompt is scripted before the call because Select asks while it runs.
  Prompt.ExpectMessageDlg("Please enter the question.", mrOk);
  EXPECT_FALSE(editor->Select(Node(*editor, "2")));
  EXPECT_EQ(editor->Selected(), first);
  // Puts the panel in order again, so that the save below gets past validation and fails at the
  // service.
  editor->Panel().Text = "Company name";

  // The service refuses: the survey it names does not exist any more.
  editor->Wrapper().SetAttribute("eventquestionnaireid", "999");
  editor->SetModified();
  // SaveSurvey passes the service's error on to the caller. The flags may be cleared only after a
  // save that worked, otherwise the window could be closed without a warning.
  EXPECT_THROW(editor->SaveSurvey(), EQuarnelError);
  EXPECT_TRUE(editor->Modified() && editor->QuestionsModified()) << "the flags stay";
  EXPECT_FALSE(editor->Saved());
  // The panel was written to its element before the request went out, so the failed save does not
  // cost the user the text.
  EXPECT_EQ(QuestionText(first->Element), "Company name") << "the change stays in the window";
  // Closing asks; Cancel keeps the window open.
  Prompt.ExpectMessageDlg("Would you like to save your changes to the survey?", mrCancel);
  EXPECT_FALSE(editor->CloseQuery());
}

TEST_F(QuestionnaireEditor, PublishingSavesFirstOnlyWhenAskedAndEveryQuestionExcludedStopsTheSave) {
  auto editor = Open();
  // Without pending changes only the publish request goes.
  World->Service->ClearRequests();
  Prompt.ExpectMessageDlg("The survey has been published.", mrOk);
  ASSERT_TRUE(editor->Publish(2, true));
  EXPECT_EQ(editor->PublishType(), 2);
  EXPECT_TRUE(World->RequestsOf("update").empty());
  EXPECT_EQ(World->RequestsOf("publishquestionnaire").size(), 1u);
  // The wrapper takes over the new state, and the warning further down depends on it: the survey
  // counts as published from here on.
  EXPECT_EQ(editor->Wrapper().GetAttribute("publishtypeid"), "2");
  EXPECT_TRUE(editor->Questionnaire().SelectSingleNode("eq:sections")) << "the questionnaire stays in the wrapper";

  // Modified: Cancel at the save prompt sends nothing.
  editor->SetModified();
  World->Service->ClearRequests();
  Prompt.ExpectMessageDlg(
      "You must save your changes before publishing.  Would you like to save your changes and publish the survey?",
      mrCancel);
  EXPECT_FALSE(editor->Publish(0, true));
  EXPECT_TRUE(World->Service->Requests().empty());

  // A published survey's question changes are confirmed before they are saved.
  Prompt.ExpectMessageDlg(
      "WARNING: This survey has already been published.  Any changes to questions or the addition of new questions "
      "may invalidate responses.  Are you sure you want to save the survey?",
      mrCancel);
  // Two things bring up the warning: the publishing above and the question changes set by
  // SetModified. Cancel ends the command with false.
  EXPECT_FALSE(editor->SaveSurveyCommand());

  // ToggleCheck flips the state, so this relies on the three sections being checked beforehand.
  // Unchecking them takes their questions along and leaves none to answer.
  for (TSurveyNode* section : {editor->Tree().Root()->Children[0].get(), editor->Tree().Root()->Children[1].get(),
                               editor->Tree().Root()->Children[2].get()})
    editor->ToggleCheck(section);
  try {
    // Calls the save itself and not the command, so the warning about a published survey does not
    // come up and no prompt is scripted. The refusal arrives as an exception.
    editor->SaveSurvey();
    ADD_FAILURE() << "saved";
  } catch (const EQuestionnaireError& error) {
    EXPECT_STREQ(error.what(), "WARNING: At least one question must be checked before saving a questionnaire");
  }
}

TEST_F(QuestionnaireEditor, ATemplateIsSavedUnderTheDocumentTheLibraryGivesAndOpensAgain) {
  auto editor = std::make_unique<TQuestionnaireEditorModel>(*GQuarnelServer);
  // The empty id goes with the third argument, true, for a new template. Opening the saved one
  // further down passes its id and false.
  ASSERT_TRUE(editor->Open(true,
                           "<qn:questionnairetemplate xmlns:qn=\"quarnel-node-2.2\" eventquestionnairetemplateid=\"\" "
                           "includetemplate=\"false\"/>",
                           true, nullptr, nullptr));
  EXPECT_TRUE(World->RequestsOf("questionnairetemplate").empty()) << "a new template starts empty";
  EXPECT_TRUE(editor->CanSaveTemplate());
  // A new section needs a selected node to go by, and an empty template has just its root.
  ASSERT_TRUE(editor->Select(editor->Tree().Root()));
  ASSERT_TRUE(editor->NewSection(false));
  editor->RenameSection(editor->Selected(), "Pipes");
  ASSERT_TRUE(editor->NewQuestion(false, false));
  editor->Panel().Text = "Wall thickness";

  // "Save Template" finds no template and goes on with the library dialog.
  TQuestionnaireEditorDialogs dialogs;
  int asked = 0;
  // Stands in for the library dialog: it hands back the chosen document's XML and true for a
  // confirmed choice. The counter shows that the dialog was opened once.
  dialogs.ChooseTemplateDocument = [&](std::string& xml) {
    ++asked;
    xml = "<qn:librarydocument xmlns:qn=\"quarnel-node-2.2\" librarydocumentid=\"1030\" name=\"Supplier Survey\" "
          "librarydocumentrootid=\"4\" librarydocumenttypeid=\"5\"><qn:librarydocumentrevisions>"
          "<qn:librarydocumentrevision iscurrent=\"1\" applicationid=\"\"/></qn:librarydocumentrevisions>"
          "</qn:librarydocument>";
    return true;
  };
  SetQuestionnaireEditorDialogs(dialogs);
  Prompt.ExpectMessageDlg("Are you sure you want to overwrite the existing template with this one?", mrOk);
  ASSERT_TRUE(editor->SaveTemplateCommand());
  EXPECT_EQ(asked, 1);
  // The id was empty before the save, so the service has assigned it and the editor has put it in
  // the wrapper. Opening the template again needs it.
  const std::string id = editor->Wrapper().GetAttribute("eventquestionnairetemplateid");
  EXPECT_FALSE(id.empty());
  EXPECT_FALSE(editor->AnyModified()) << "a template's save clears the flags in template mode";

  auto again = std::make_unique<TQuestionnaireEditorModel>(*GQuarnelServer);
  ASSERT_TRUE(again->Open(true,
                          "<qn:questionnairetemplate xmlns:qn=\"quarnel-node-2.2\" eventquestionnairetemplateid=\"" + id +
                              "\" includetemplate=\"false\"/>",
                          false, nullptr, nullptr));
  // The name is that of the library document the dialog returned; the test itself set none on the
  // survey.
  EXPECT_EQ(again->Wrapper().GetAttribute("name"), "Supplier Survey");
  ASSERT_EQ(again->Tree().Root()->Children.size(), 1u);
  EXPECT_EQ(again->Tree().Root()->Children[0]->Caption, "Pipes");
  EXPECT_EQ(again->Tree().Root()->Children[0]->Children[0]->Caption, "1.1. Wall thickness");
  // The dialogs stay registered beyond this test, and the first function refers to a local
  // counter. The replacement captures nothing and throws if a later test opens the dialog
  // unexpectedly.
  dialogs.ChooseTemplateDocument = [](std::string&) -> bool { throw EQuestionnaireError("no library"); };
  SetQuestionnaireEditorDialogs(dialogs);
}

TEST_F(QuestionnaireEditor, TheWizardAndTheWeightingDialogHandBackTheSurveyTheEditorKeeps) {
  auto editor = Open();
  TQuestionnaireEditorDialogs dialogs;
  int weightingRuns = 0;
  // The weighting dialog hides the first section from the evaluator 500.
  dialogs.EditEvaluatorWeighting = [&](const std::string& wrapperXml, const std::string& attendeesXml,
                                       std::string& weighted) {
    ++weightingRuns;
    EXPECT_NE(attendeesXml.find("eventattendeeid=\"500\""), std::string::npos);
    const TXMLNode copy = LoadQuestionnaireXML(wrapperXml);
    const TXMLNode section = copy.SelectSingleNode("eq:questionnaire/eq:sections/eq:section[not(@deleted)]");
    const TXMLNode weights = AppendElement(section, "eq:weights");
    const TXMLNode weight = AppendElement(weights, "eq:weight");
    weight.SetAttribute("eventattendeeid", "500");
    weight.SetAttribute("value", "0");
    weighted = copy.Xml();
    return true;
  };
  // The wizard renames the survey and disables the evaluator.
  dialogs.EditProperties = [](int mode, const std::string& wrapperXml, const std::string&, const std::string& attendeesXml,
                              std::string& newWrapper, std::string& newAttendees) {
    EXPECT_EQ(mode, 2);
    const TXMLNode wrapper = LoadQuestionnaireXML(wrapperXml);
    wrapper.SetAttribute("name", "Renamed");
    wrapper.SetAttribute("significantdigits", "3");
    newWrapper = wrapper.Xml();
    const TXMLNode attendees = LoadQuestionnaireXML(attendeesXml);
    SetAttribute(attendees.SelectSingleNode("qn:questionnaireattendee[@eventattendeeid = '500']"), "isenabled", "0");
    newAttendees = attendees.Xml();
    return true;
  };
  SetQuestionnaireEditorDialogs(dialogs);
  // One path serves both checks: it finds 0 after weighting and nothing after the wizard. It skips
  // deleted sections, as the dialog does when it chooses where to put the weight.
  const std::string firstWeight = "eq:sections/eq:section[not(@deleted)][1]/eq:weights/eq:weight[@eventattendeeid = '500']/@value";
  // Weighting runs before the wizard so that there is a weight to prune once evaluator 500 is
  // disabled.
  ASSERT_TRUE(editor->EditEvaluatorWeighting());
  EXPECT_EQ(GetNodeText(editor->Questionnaire(), firstWeight), "0");
  EXPECT_TRUE(editor->Modified());
  EXPECT_FALSE(editor->QuestionsModified()) << "weights are no question change";

  ASSERT_TRUE(editor->EditProperties(2));
  EXPECT_EQ(editor->Caption(), "Survey Editor - Renamed");
  EXPECT_EQ(editor->SignificantDigits(), 3);
  EXPECT_TRUE(editor->PropertiesModified());
  EXPECT_EQ(GetNodeText(editor->Questionnaire(), firstWeight), "") << "a disabled evaluator's weights are pruned";
  EXPECT_EQ(GetNodeText(editor->Attendees(), "qn:questionnaireattendee[@eventattendeeid = '500']/@isenabled"), "0");

  // Changed properties are saved before weighting; declining stops it.
  Prompt.ExpectMessageDlg("You must save the questionnaire before continuing.  Would you like to save now?", mrCancel);
  // The wizard's changes are still unsaved, so the save question comes first. After Cancel the
  // dialog is not opened and the counter stays at 1.
  EXPECT_FALSE(editor->EditEvaluatorWeighting());
  EXPECT_EQ(weightingRuns, 1);
  // The first function refers to the local counter, so it is replaced before the test ends. A
  // later unexpected call then throws.
  dialogs.EditEvaluatorWeighting = [](const std::string&, const std::string&, std::string&) -> bool {
    throw EQuestionnaireError("no dialog");
  };
  dialogs.EditProperties = [](int, const std::string&, const std::string&, const std::string&, std::string&,
                              std::string&) -> bool { throw EQuestionnaireError("no dialog"); };
  SetQuestionnaireEditorDialogs(dialogs);
}

TEST_F(QuestionnaireEditor, TheAttachmentMenuListsThisSurveysAndTheProjectsAttachmentsOnly) {
  auto editor = std::make_unique<TQuestionnaireEditorModel>(*GQuarnelServer);
  // The three attachments cover the cases: one tied to no survey, one tied to survey 7 and one
  // tied to survey 5, which is the one opened.
  const std::string project =
      "<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"101\"><qn:eventpackage><qn:attachments>"
      "<qn:attachment attachmentid=\"1\" name=\"Drawing\" filename=\"drawing.pdf\"/>"
      "<qn:attachment attachmentid=\"2\" name=\"Other survey's\" eventquestionnaireid=\"7\"/>"
      "<qn:attachment attachmentid=\"3\" name=\"This survey's\" eventquestionnaireid=\"5\" href=\"https://files.example/3\"/>"
      "</qn:attachments></qn:eventpackage></qn:event>";
  ASSERT_TRUE(editor->Open(false, "<qn:questionnaire xmlns:qn=\"quarnel-node-2.2\" eventquestionnaireid=\"5\"/>", false,
                           &project, nullptr));
  const std::vector<TSurveyAttachmentItem> items = editor->AttachmentItems();
  // Attachment 2 is left out because it names another survey. One without a survey belongs to the
  // whole project and is offered too.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].Name, "Drawing");
  EXPECT_EQ(items[1].Name, "This survey's");
  std::string name;
  EXPECT_EQ(editor->AttachmentLink("3", &name), "https://files.example/3");
  EXPECT_EQ(editor->AttachmentLink("\" or @attachmentid=\"2"), "") << "the identifier is a literal";

  // A template cannot take attachments.
  auto templ = std::make_unique<TQuestionnaireEditorModel>(*GQuarnelServer);
  ASSERT_TRUE(templ->Open(true, "<qn:questionnairetemplate xmlns:qn=\"quarnel-node-2.2\"/>", true, nullptr, nullptr));
  EXPECT_THROW(templ->PrepareAttachment(), EQuestionnaireError);
}

TEST_F(QuestionnaireEditor, AnAttachmentFromTheEditorGoesToTheProjectWithTheSurveysPrivateRule) {
  auto editor = Open();
  // A writable array and not a string literal, because mkdtemp puts the real name over the six X
  // characters.
  char folderTemplate[] = "/tmp/survey-attachments.XXXXXX";
  ASSERT_NE(mkdtemp(folderTemplate), nullptr);
  const std::string folder = folderTemplate;
  const std::string path = folder + "/Price list.txt";
  // The stream is a temporary and is closed at the end of this statement, so the content is on
  // disk before the upload reads it.
  std::ofstream(path) << "DN50 12.40\n";
  // Reads the editor's list anew on each call, so it shows the state after an upload or a refusal
  // and not a copy from the start.
  const auto listed = [&] {
    std::vector<std::string> names;
    for (const TSurveyAttachmentItem& item : editor->AttachmentItems()) names.push_back(item.Name);
    return names;
  };
  const size_t before = listed().size();

  // A file the user did not choose is refused before anything is sent; the list stays.
  const std::string unchosen = "<qn:attachment xmlns:qn=\"quarnel-node-2.2\" filename=\"" + path +
                               "\" name=\"Price list\" isprivate=\"1\" updatedfile=\"true\"/>";
  EXPECT_THROW(editor->UploadSurveyAttachment(LoadXML(unchosen)), EQuarnelError);
  EXPECT_EQ(listed().size(), before);
  EXPECT_TRUE(GQuarnelServer->BusyCursor()) << "the session's cursor is back after a failure";

  // A public one loses a survey it named and is uploaded with its file.
  AllowUploadFile(path);
  const TXMLNode shared = LoadXML("<qn:attachment xmlns:qn=\"quarnel-node-2.2\" filename=\"" + path +
                                  "\" name=\"Price list\" isprivate=\"0\" ispublished=\"1\" updatedfile=\"true\" "
                                  "eventquestionnaireid=\"7\"/>");
  const TXMLNode added = editor->UploadSurveyAttachment(shared);
  ASSERT_TRUE(added);
  // The request named the full path; the stored attachment keeps just the file's own name, without
  // the local folder.
  EXPECT_EQ(added.GetAttribute("filename"), "Price list.txt");
  // A public attachment belongs to the whole project. If it kept survey 7, this survey's menu
  // would leave it out.
  EXPECT_FALSE(added.HasAttribute("eventquestionnaireid"));
  EXPECT_FALSE(added.GetAttribute("fileid").empty());
  EXPECT_EQ(added.OwnerDocument().DocumentElement().GetAttribute("internaleventid"), "101")
      << "the project's list replaced the event's";
  // A library document's revision is linked, not uploaded, and a private one is this survey's.
  const TXMLNode revision = LoadXML(
      "<qn:attachment xmlns:qn=\"quarnel-node-2.2\" filename=\"profile.pdf\" name=\"Company Profile\" "
      "isprivate=\"1\" updatedfile=\"true\" librarydocumentrevisionid=\"5005\"/>");
  const TXMLNode linked = editor->UploadSurveyAttachment(revision);
  ASSERT_TRUE(linked);
  EXPECT_EQ(linked.GetAttribute("eventquestionnaireid"), "5");
  EXPECT_EQ(linked.GetAttribute("librarydocumentrevisionid"), "5005");
  // The answer is the project's whole list: its earlier attachments came with it.
  const std::vector<std::string> names = listed();
  // The two uploads alone would give before + 2, so a larger count proves that the project's
  // earlier attachments arrived as well. ASSERT also guards the index arithmetic that follows.
  ASSERT_GT(names.size(), before + 2);
  EXPECT_EQ(names[names.size() - 2], "Price list");
  EXPECT_EQ(names.back(), "Company Profile");
  ForgetUploadFile(path);
  std::filesystem::remove_all(folder);
}

}  // namespace
