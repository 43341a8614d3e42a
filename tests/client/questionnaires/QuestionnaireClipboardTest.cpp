// The survey clipboard: items copied from one editor and pasted into another get new ids, keep
// their sub-items below them, land at the selected place, and bring their option sets, merged
// with the target's; text that is not survey content changes nothing.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelCompression.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/questionnaires/UnitQuestionnaireClipboard.h"
#include "tests/TestPaths.h"
#include "tests/client/questionnaires/SampleSurvey.h"

namespace {

// One complete survey editor with its own server, model and clipboard. A test that needs a source
// and a target makes two of them, so nothing but the copied text passes from one to the other.
struct TEditor {
  explicit TEditor(const std::string& xml) {
    Server.SetSubdomainAccess(63);
    Server.SetSubdomainVersion(8.3);
    const std::string project = "<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"101\"/>";
    // EXPECT and not ASSERT, because ASSERT returns from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(Model.Open(false, xml, false, &project, nullptr));
  }
  // Searches the tree and not the document, so an item that was deleted from the tree is not
  // found. Returns null in that case, and most callers dereference the result directly.
  TSurveyNode* Item(const std::string& id) {
    for (TSurveyNode* node : Model.Tree().Nodes())
      if (node->IsItem() && node->Element.GetAttribute("questionid") == id) return node;
    return nullptr;
  }
  // Returns the first section in the tree's node list with that name. Once a copy with the same
  // name has been pasted this may be either one, so the tests keep the pointer they fetched before
  // pasting.
  TSurveyNode* Section(const std::string& name) {
    for (TSurveyNode* node : Model.Tree().Nodes())
      if (node->Kind == snkSection && node->Element.GetAttribute("name") == name) return node;
    return nullptr;
  }
  TXMLNode Root() const { return Model.Questionnaire(); }
  // Gives each set as name=id in the order of the list, for example "Yes / No=1", so that one
  // comparison covers names, ids and order.
  std::vector<std::string> SetNames() const {
    std::vector<std::string> names;
    for (const TXMLNode& set : QuestionnaireOptionSets(Root())) names.push_back(set.GetAttribute("name") + "=" + set.GetAttribute("optionsetid"));
    return names;
  }
  // The order of these members matters: the model takes the server and the clipboard takes the
  // model, so each must be constructed after the one it refers to.
  TQuarnelServer Server{"clipboard"};
  TQuestionnaireEditorModel Model{Server};
  TQuestionnaireClipboard Clipboard{Model};
};

class QuestionnaireClipboard : public ::testing::Test {
protected:
  // Copying and pasting need the same key, so it is set before the test body and cleared
  // afterwards to leave no key behind for other suites.
  void SetUp() override { SetPacketKey("clipboard-test-key-0123456789abc"); }
  void TearDown() override { ClearPacketKey(); }
};

// One copied question is pasted into targets whose "Yes / No" set is either the same as the
// source's or different. The name alone does not decide: a set is reused only if its content
// matches too.
TEST_F(QuestionnaireClipboard, OptionSetsAreMergedByNameAndContent) {
  TEditor source(SampleSurveyAsNew());
  const std::string text = source.Clipboard.CopyNodeToClipboard(*source.Item("2"));  // a "Yes / No" question
  // Changes one score in the target only, so the two sets share a name but not their content.
  const auto differing = [](const TXMLNode& root) {
    EnsureQuestionnaireSelection(root);
    root.SelectSingleNode(".//eq:optionset[@name='Yes / No']/eq:option[@optionid='1']").SetAttribute("defaultscore", "9");
  };
  // Without a Change the target is the plain sample. In the second case the name is taken by a
  // differing set, so the first paste brings "Yes / No 2" with id 3. The second paste does not
  // reuse that copy but adds "Yes / No 3" with id 4, and the question just pasted refers to 4.
  struct TCase {
    const char* Name;
    std::function<void(const TXMLNode&)> Change;
    int Pastes;
    std::string Sets;      // the target's sets afterwards
    std::string PastedSet;  // the set of the last pasted question
  } cases[] = {
      {"an identical set is used as it is", {}, 1, "Yes / No=1 Certification level=2 ", "1"},
      {"a set that differs comes as a numbered copy", differing, 2,
       "Yes / No=1 Certification level=2 Yes / No 2=3 Yes / No 3=4 ", "4"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TEditor target(SampleSurveyAsNew(c.Change));
    // With a section selected, a pasted question goes to that section's end, which is why the test
    // looks at the last child below.
    ASSERT_TRUE(target.Model.Select(target.Section("Quality")));
    for (int i = 0; i < c.Pastes; ++i) target.Clipboard.PasteFromClipboardText(text);
    std::string sets;
    for (const std::string& set : target.SetNames()) sets += set + " ";
    EXPECT_EQ(sets, c.Sets);
    const TSurveyNode* pasted = target.Section("Quality")->Children.back().get();
    EXPECT_EQ(QuestionText(pasted->Element), "Is the company certified to ISO 9001?");
    EXPECT_EQ(pasted->Element.GetAttribute("optionsetid"), c.PastedSet);
    // The sub-question came along with its own set (identical in both).
    ASSERT_EQ(pasted->Children.size(), 1u);
    // The sub-question's own set is the same in both surveys, so it keeps id 2 even when the
    // parent's set had to be copied.
    EXPECT_EQ(pasted->Children[0]->Element.GetAttribute("optionsetid"), "2");
    EXPECT_TRUE(target.Model.QuestionsModified());
  }
}

TEST_F(QuestionnaireClipboard, PastedItemsGetNewIdsAndLandAtTheSelectedPlace) {
  TEditor source(SampleSurveyAsNew());
  TEditor target(SampleSurveyAsNew());
  // The question with its sub-question, pasted while a question of another section is selected.
  ASSERT_TRUE(target.Model.Select(target.Item("10")));
  target.Clipboard.PasteFromClipboardText(source.Clipboard.CopyNodeToClipboard(*source.Item("2")));
  TSurveyNode* quality = target.Section("Quality");
  // With a question selected, the paste goes directly before it and not to the end of the section.
  TSurveyNode* pasted = target.Item("10")->PreviousSibling();
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(pasted->Parent, quality) << "the level of the selected question";
  // New ids follow the highest one in the target, which is 13 and belongs to a table cell. The
  // question gets 14 and its sub-question 15.
  EXPECT_EQ(pasted->Element.GetAttribute("questionid"), "14");
  ASSERT_EQ(pasted->Children.size(), 1u);
  const TXMLNode sub = pasted->Children[0]->Element;
  EXPECT_EQ(sub.GetAttribute("questionid"), "15");
  // The reference to the parent is rewritten from the old id 2 to the new 14; otherwise the
  // sub-question would hang below the target's own question 2.
  EXPECT_EQ(sub.GetAttribute("parentquestionid"), "14");
  EXPECT_EQ(QuestionText(sub), "Level of the certification");
  // The document follows the tree: the pasted item and its sub-item stand before question 2.10.
  std::vector<std::string> order;
  // In the document a sub-item is a sibling that follows its parent and is linked only by
  // parentquestionid, while in the tree it is a child. Both orders have to agree after a paste.
  for (const TXMLNode& item : ChildElementsNamed(quality->Element))
    if (IsQuestionItem(item)) order.push_back(item.GetAttribute("questionid"));
  EXPECT_EQ(order, (std::vector<std::string>{"9", "14", "15", "10", "11", "12"}));
  // Question 9 is 2.1, so the pasted one takes the 2.2 that belonged to the selected question.
  EXPECT_EQ(pasted->Element.GetAttribute("number"), "2.2") << "renumbered";

  // A section keeps its items (new ids, the table's cells too) but loses its weights.
  const TXMLNode company = source.Section("Company")->Element;
  // Gives the source section weights, so that their absence after the paste shows they were
  // dropped and not simply missing from the start.
  company.OwnerDocument().AppendNewElement(company, "eq:weights", "quarnel-questionnaire-1.0");
  ASSERT_TRUE(target.Model.Select(quality));
  target.Clipboard.PasteFromClipboardText(source.Clipboard.CopyNodeToClipboard(*source.Section("Quality")));
  // A section is pasted before the selected section, which stays selected and can serve as the
  // fixed point for the pastes that follow.
  TSurveyNode* copy = quality->PreviousSibling();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Element.GetAttribute("name"), "Quality");
  EXPECT_FALSE(NodeExists(copy->Element, ".//eq:cell[@questionid='13'] | .//*[@questionid='12']")) << "new ids";
  // The ids change but a cell's place and its score ranges do not, so only identifiers are
  // rewritten inside the table.
  EXPECT_TRUE(NodeExists(copy->Element, "eq:table/eq:cells/eq:cell[@row='2' and @col='1']/eq:scoreranges"));
  target.Clipboard.PasteFromClipboardText(source.Clipboard.CopyNodeToClipboard(*source.Section("Company")));
  TSurveyNode* weighted = quality->PreviousSibling();
  EXPECT_FALSE(weighted->Element.HasAttribute("weight"));
  EXPECT_FALSE(NodeExists(weighted->Element, ".//eq:weights"));
  EXPECT_FALSE(NodeExists(weighted->Element, ".//*[@deleted='1']")) << "deleted items stay behind";
  ASSERT_EQ(weighted->Children.size(), 4u);
  // The nested item must point to its parent's new id. Comparing the two attributes avoids
  // depending on which numbers were given out.
  EXPECT_EQ(weighted->Children[1]->Children[0]->Element.GetAttribute("parentquestionid"),
            weighted->Children[1]->Element.GetAttribute("questionid"));

  // The whole survey with a section selected: all its sections before that section.
  const size_t before = target.Model.Tree().Root()->Children.size();
  // Copying the root copies every section of the source, three in all, and pastes them as a block
  // that keeps their order.
  target.Clipboard.PasteFromClipboardText(source.Clipboard.CopyNodeToClipboard(*source.Model.Tree().Root()));
  const auto& sections = target.Model.Tree().Root()->Children;
  ASSERT_EQ(sections.size(), before + 3);
  // Read after the paste, because the selected section has moved back by three. The block fills
  // the places at - 3 to at - 1.
  const size_t at = static_cast<size_t>(quality->Index());
  EXPECT_EQ(sections[at - 3]->Element.GetAttribute("name"), "Company");
  EXPECT_EQ(sections[at - 1]->Element.GetAttribute("name"), "Quality");

  // Every question id of the target is its own.
  std::set<std::string> ids;
  // Cells are included because they draw their ids from the same range as questions and tables.
  // The insertion reports false for an id that is already in the set, so one duplicate is enough
  // to fail.
  for (const TXMLNode& item : target.Root().SelectNodes(".//eq:question | .//eq:table | .//eq:cell"))
    EXPECT_TRUE(ids.insert(item.GetAttribute("questionid")).second) << item.GetAttribute("questionid");
}

TEST_F(QuestionnaireClipboard, TextThatIsNotSurveyContentChangesNothing) {
  TEditor target(SampleSurveyAsNew());
  ASSERT_TRUE(target.Model.Select(target.Section("Company")));
  const std::string before = target.Root().Xml();
  // Packed in the same way as real clipboard text but holding a project, so it has to be refused
  // for its content and not because it cannot be unpacked.
  const std::string foreign = EncryptText(CompressString("<qn:event xmlns:qn=\"quarnel-node-2.2\"/>", true), true);
  for (const std::string& text : {std::string("Text from another program"), std::string(), foreign,
                                  EncryptText("<eq:clipboarddata xmlns:eq=\"other\"/>", true)}) {
    try {
      target.Clipboard.PasteFromClipboardText(text);
      // Notes the failure without leaving the loop, so the remaining texts are still tried.
      ADD_FAILURE() << "pasted: " << text;
    } catch (const EClipboardContentError& error) {
      EXPECT_STREQ(error.what(), "There is no survey content on the clipboard.");
    }
  }
  // Compares the whole document, so that a change in any part of it would show, and the model must
  // not count as modified either.
  EXPECT_EQ(target.Root().Xml(), before);
  EXPECT_FALSE(target.Model.Modified());

  // Questions need a section to go to; the root is no place for them.
  TEditor source(SampleSurveyAsNew([](const TXMLNode& root) {
    EnsureQuestionnaireSelection(root);
    // With this name the set is unknown to the target, so merging has to add it, under the next
    // free id 3.
    root.SelectSingleNode(".//eq:optionset[@optionsetid='1']").SetAttribute("name", "Agreement");
  }));
  ASSERT_TRUE(target.Model.Select(target.Model.Tree().Root()));
  try {
    target.Clipboard.PasteFromClipboardText(source.Clipboard.CopyNodeToClipboard(*source.Item("2")));
    ADD_FAILURE() << "pasted without a section";
  } catch (const EClipboardContentError& error) {
    EXPECT_STREQ(error.what(),
                 "You cannot paste a question at this time because no section is selected.  Please select a section "
                 "and try again.");
  }
  // 14 would have been the first new id, so its absence shows that no question was added.
  EXPECT_FALSE(NodeExists(target.Root(), ".//eq:question[@questionid='14']"));
  EXPECT_EQ(target.SetNames().back(), "Agreement=3") << "the sets were merged before";
}

TEST_F(QuestionnaireClipboard, CutCopiesAndDeletesWithoutAsking) {
  TEditor editor(SampleSurveyAsNew());
  TSurveyNode* company = editor.Section("Company");
  ASSERT_TRUE(editor.Model.Select(company));
  // The text is taken before the section is marked as deleted. The company pointer must not be
  // used after this call, because its node leaves the tree.
  const std::string text = editor.Clipboard.CutNode(*company);
  // The element stays in the document with a deleted mark, while the tree no longer has a node for
  // it.
  EXPECT_EQ(GetNodeText(editor.Root(), ".//eq:section[@name='Company']/@deleted"), "1");
  EXPECT_EQ(editor.Section("Company"), nullptr);
  // Pasted twice: two independent copies.
  ASSERT_TRUE(editor.Model.Select(editor.Section("Quality")));
  editor.Clipboard.PasteFromClipboardText(text);
  editor.Clipboard.PasteFromClipboardText(text);
  // The condition leaves out the original that was cut, so the two that remain are the pasted
  // copies, and neither carries the deleted mark.
  EXPECT_EQ(editor.Root().SelectNodes(".//eq:section[@name='Company' and not(@deleted)]").Length(), 2);
  // The root: every section goes.
  editor.Clipboard.CutNode(*editor.Model.Tree().Root());
  EXPECT_TRUE(editor.Model.Tree().Root()->Children.empty());
  EXPECT_TRUE(editor.Model.QuestionsModified());
}

}  // namespace
