// The document template editor: outline edits (moves across levels, page breaks, restarts,
// deletions) and the numbers they give; the layout options; drops the outline refuses; the
// close prompt; a preview of the sample template with trial field values, read by python-docx.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QStackedWidget>
#include <QToolButton>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "client/contractdocs/UnitContractClauseTextBinding.h"
#include "client/contractdocs/UnitContractDocumentTemplatePreview.h"
#include "client/contractdocs/UnitQVContractClauseUtilities.h"
#include "client/contractdocs/ui/UnitContractClauseTextEditor.h"
#include "client/contractdocs/ui/UnitFormQVContractDocumentTemplateEditor.h"
#include "client/contractdocs/ui/UnitFormQVContractDocumentTemplatePreviewFields.h"
#include "client/contractdocs/ui/UnitFrameQVContractClauseOptions.h"
#include "client/contractdocs/ui/UnitFrameQVContractDocumentTreeView.h"
#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/schemas/UnitQVSchemaInstance.h"
#include "client/schemas/UnitSchemaDataObjects.h"
#include "client/contractdocs/UnitQVTextStyle.h"
#include "client/schemas/ui/UnitFrameQVSchemaInstancePropertyPanel.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/client/contractdocs/ClauseTreeTestSupport.h"
#include "tests/client/contractdocs/HtmlToDocxTestSupport.h"
#include "tests/client/contractdocs/ui/FakeEditorPage.h"
#include "tests/client/core/DataObjectTestSupport.h"
#include "tests/client/core/PermissionTestSupport.h"

namespace {

using namespace clause_tree_test;
using namespace contractdocs_ui_test;

// Checks the template editor by editing its outline the way a user does and reading back what was
// committed into the template. The fixture opens a frame with a headless browser on a template
// built from small nodes; tests select entries by id, move, add, drop or delete them, and compare
// one line of text that lists the clauses with their numbers. Edits live in the outline until
// CommitChanges writes them into the template, so the template has to be read after a commit.
// Tests without the fixture cover the options panel, the window's close prompt, preview files and
// templates loaded from the test service.
class TemplateEditor : public dataobject_test::TDataObjectTest {
protected:
  // The frame is given a plain pointer to the template, which stays owned by the fixture.
  // Permission is granted before the template is opened so that the first action states already
  // reflect it.
  void Open(std::initializer_list<TNode> children) {
    FTemplate = Template(children);
    Frame = std::make_unique<TFrameQVContractDocumentTemplateEditor>(nullptr, HeadlessFactory());
    Frame->HasPermission = [](int) { return true; };
    Frame->EditTemplate(FTemplate.get(), nullptr, nullptr, nullptr);
  }
  TFrameQVContractDocumentTreeView& Tree() { return *Frame->FrameTreeView; }
  // Walks the whole outline in document order, children included, and returns the first node with
  // that id, or null. Tests look nodes up afresh for each step, because a move to another parent
  // places a copy and an older pointer may no longer fit.
  TTreeNode* Find(const std::string& id) {
    for (TTreeNode* node = Tree().TreeView->GetFirstNode(); node; node = node->GetNext())
      if (TFrameQVContractDocumentTreeView::NodeHelper(node)->Clause().GetContractClauseID().GetAsString() == id) return node;
    return nullptr;
  }
  // A failed ASSERT leaves this helper but not the calling test, so the id is printed to show
  // which step went wrong.
  void Select(const std::string& id) {
    TTreeNode* node = Find(id);
    ASSERT_NE(node, nullptr) << id;
    Tree().TreeView->SetSelected(node);
  }
  std::string SelectedId() { return Tree().SelectedClause()->GetContractClauseID().GetAsString(); }
  // The outline as committed into the template: each clause's id (page breaks "pb", restarts
  // "rs") with its number, in document order.
  std::string Numbers() {
    // The commit comes first because the walk reads the template, not the outline on the screen.
    Frame->CommitChanges();
    std::string text;
    Walk(FTemplate->GetRootClause(), text);
    return text;
  }
  // Goes depth first, so a clause is followed by its sub-clauses before its next sibling. The text
  // is passed along by reference, and an entry adds a blank only if something stands before it.
  void Walk(TQVContractClause& clause, std::string& text) {
    TQVContractSubClauseList& links = clause.GetSubClauses().GetList();
    for (int i = 0; i < links.Count(); ++i) {
      // A stored entry that was deleted stays in the list with a flag; skipping it here leaves out
      // its sub-clauses as well.
      if (links.GetItem(i).GetIsDeleted().GetAsBoolean()) continue;
      TQVContractClause& child = links.GetItem(i).GetClause();
      const int type = child.GetContractClauseTypeID().GetAsInteger();
      std::string id = type == cctPageBreak ? "pb" : type == cctRestartNumbering ? "rs" : Name(child);
      std::string number;
      TContractDocumentNumberingLevelFormatter::GetClauseNumberText(child.GetContractClauseID().GetAsString(),
                                                                    FTemplate.get(), true, nullptr, nullptr, number);
      if (!text.empty()) text += " ";
      // Only real clauses show their number: a clause followed by a page break and another clause
      // reads "1=I. pb 2=II.".
      text += id + (type == cctClause ? "=" + number : std::string());
      Walk(child, text);
    }
  }
  // Clauses made here carry a temporary id: they are named by the order they were added in.
  std::string Name(TQVContractClause& clause) {
    const std::string id = clause.GetContractClauseID().GetAsString();
    // Looks before it reads, since the map's index operator would insert an empty name for an
    // unknown id.
    return FAdded.count(id) ? FAdded[id] : id;
  }
  // Searches the map backwards from name to id, so the names given to Add have to differ within a
  // test.
  void SelectAdded(const std::string& name) {
    for (const auto& [id, added] : FAdded)
      if (added == name) Select(id);
  }
  // The new entry goes in relative to the selected one and becomes the selection itself, so two
  // calls in a row place the second entry after the first. Its temporary id is noted at once,
  // while the node is at hand.
  void Add(TQVContractClauseType type, const std::string& name) {
    TTreeNode* node = Tree().AddEntry(type);
    FAdded[TFrameQVContractDocumentTreeView::NodeHelper(node)->Clause().GetContractClauseID().GetAsString()] = name;
  }

  // Declared before the frame so that it is destroyed after it; the frame works on a pointer to
  // this template.
  std::unique_ptr<TQVContractDocumentTemplate> FTemplate;
  std::unique_ptr<TFrameQVContractDocumentTemplateEditor> Frame;
  // Temporary clause id to the readable name used in expected texts.
  std::map<std::string, std::string> FAdded;
};

TEST_F(TemplateEditor, OutlineEditsGiveTheNumbersOfTheirPlaces) {
  Open({TextClause("1", "<p>one</p>"), TextClause("2", "<p>two</p>"), TextClause("3", "<p>three</p>")});
  struct TStep {
    const char* What;
    std::function<void()> Run;
    const char* Expected;
  };
  // The steps build on one another, so each expected text is the state after all steps so far and
  // the order cannot be changed. A number follows from the place alone: 3 goes from III. to II.
  // once 2 is under 1, then to I.B. beside it and I.A.1. beneath it. After a restart counting
  // begins again at I., which is why swapping "new" and "last" swaps their numbers too.
  const std::vector<TStep> steps = {
      {"as stored", [] {}, "1=I. 2=II. 3=III."},
      {"2 right: under 1", [&] { Select("2"); Tree().MoveRight(); }, "1=I. 2=I.A. 3=II."},
      {"3 right: under 1 too", [&] { Select("3"); Tree().MoveRight(); }, "1=I. 2=I.A. 3=I.B."},
      {"3 right again: under 2", [&] { Select("3"); Tree().MoveRight(); }, "1=I. 2=I.A. 3=I.A.1."},
      {"3 left: back after 2", [&] { Select("3"); Tree().MoveLeft(); }, "1=I. 2=I.A. 3=I.B."},
      {"3 up: before 2", [&] { Select("3"); Tree().MoveUp(); }, "1=I. 3=I.A. 2=I.B."},
      {"2 left: after 1 at the top", [&] { Select("2"); Tree().MoveLeft(); }, "1=I. 3=I.A. 2=II."},
      {"a page break after 1, unnumbered once saved", [&] { Select("1"); Add(cctPageBreak, "pb"); },
       "1=I. 3=I.A. pb 2=II."},
      {"a restart after 2 and a clause after it, numbered from the start again", [&] { Select("2"); Add(cctRestartNumbering, "rs"); Add(cctClause, "new"); },
       "1=I. 3=I.A. pb 2=II. rs new=I."},
      {"with the root selected, a clause at the end", [&] { Tree().TreeView->SetSelected(Tree().TreeView->GetFirstNode()); Add(cctClause, "last"); },
       "1=I. 3=I.A. pb 2=II. rs new=I. last=II."},
      {"new down past last", [&] { SelectAdded("new"); Tree().MoveDown(); },
       "1=I. 3=I.A. pb 2=II. rs last=I. new=II."},
  };
  for (const TStep& step : steps) {
    step.Run();
    // Reading the numbers commits the outline, so this loop also checks that edits go on working
    // after a commit.
    EXPECT_EQ(Numbers(), step.Expected) << step.What;
  }
  // Page breaks and restarts saved with all three options off.
  TQVContractSubClauseList& top = FTemplate->GetRootClause().GetSubClauses().GetList();
  for (int i = 0; i < top.Count(); ++i) {
    TQVContractClause& clause = top.GetItem(i).GetClause();
    // Leaves the page break and the restart, the two entries that carry no numbering of their own.
    if (clause.GetContractClauseTypeID().GetAsInteger() == cctClause) continue;
    EXPECT_FALSE(clause.GetNumbered().GetAsBoolean() || clause.GetIndented().GetAsBoolean() ||
                 clause.GetIsOptional().GetAsBoolean());
  }
}

TEST_F(TemplateEditor, AMovedClauseKeepsItsIdUnderANewLinkAndDeletionsReachTheService) {
  Open({TextClause("1", "<p>one</p>", {TextClause("1.1", "<p>sub</p>")}), TextClause("2", "<p>two</p>"),
        TextClause("3", "<p>three</p>")});
  Select("2");
  // Clause 2 becomes the last child of 1, the entry before it, and so comes after the existing
  // 1.1.
  Tree().MoveRight();
  Frame->CommitChanges();
  TQVContractClause& one = FTemplate->GetRootClause().GetSubClauses().GetList().GetItem(0).GetClause();
  ASSERT_EQ(one.GetSubClauses().GetList().Count(), 2);
  TQVContractSubClause& moved = one.GetSubClauses().GetList().GetItem(1);
  EXPECT_EQ(moved.GetSubClauseID().GetAsString(), "2");
  EXPECT_EQ(moved.GetClause().GetContractClauseID().GetAsString(), "2");
  // On a link this id names the parent, which is now 1, while the sub-clause id still names clause
  // 2.
  EXPECT_EQ(moved.GetContractClauseID().GetAsString(), "1");
  // Sort orders count from 1: the link at index 1 has order 2.
  EXPECT_EQ(moved.GetSortOrder().GetAsInteger(), 2);
  EXPECT_TRUE(moved.IsNew()) << "a new link in place of the old one";
  EXPECT_EQ(FTemplate->GetRootClause().GetSubClauses().GetList().Count(), 2) << "the old link is gone";

  // A stored entry is sent flagged deleted; a new one leaves no trace.
  TFrameQVContractDocumentTreeView::NodeHelper(Find("3"))->SubClauseLink()->GetContractSubClauseID().SetAsString("503");
  TScriptedQuarnelPrompt prompt;
  TQuarnelPromptScope scope(prompt);
  Select("3");
  // The question names a clause by its text without the markup, so "<p>three</p>" appears as
  // "three" and the new, empty clause below as "".
  prompt.ExpectMessageDlg("Are you sure you want to delete \"three\" and all of its children?", mrOk);
  Tree().DeleteSelected();
  // The added clause becomes the selection, so DeleteSelected acts on it without a Select in
  // between.
  Add(cctClause, "fresh");
  prompt.ExpectMessageDlg("Are you sure you want to delete \"\" and all of its children?", mrOk);
  Tree().DeleteSelected();
  ASSERT_TRUE(prompt.Done());
  Frame->CommitChanges();
  TQVContractSubClauseList& top = FTemplate->GetRootClause().GetSubClauses().GetList();
  std::vector<std::string> entries;
  for (int i = 0; i < top.Count(); ++i)
    entries.push_back(top.GetItem(i).GetClause().GetContractClauseID().GetAsString() +
                      (top.GetItem(i).GetIsDeleted().GetAsBoolean() ? " deleted" : ""));
  // Clause 2 is missing here because it now belongs to 1, and "fresh" because it had never been
  // stored.
  EXPECT_EQ(entries, (std::vector<std::string>{"1", "3 deleted"}));

  // The root cannot be deleted; Cancel keeps the entry.
  Tree().TreeView->SetSelected(Tree().TreeView->GetFirstNode());
  EXPECT_FALSE(Tree().ActionDelete->Enabled());
  // The method refuses the root by itself and does not rely on the action being disabled.
  EXPECT_THROW(Tree().DeleteSelected(), EQuarnelError);
  Select("1.1");
  prompt.ExpectMessageDlg("Are you sure you want to delete \"sub\" and all of its children?", mrCancel);
  Tree().DeleteSelected();
  EXPECT_NE(Find("1.1"), nullptr);
}

TEST_F(TemplateEditor, DropsAndMovesTheOutlineRefuses) {
  Open({TextClause("1", "<p>one</p>", {TextClause("1.1", "<p>sub</p>")}), TextClause("2", "<p>two</p>"),
        Entry("lib", "contractclausetypeid=\"0\" ispublic=\"1\" name=\"Library\"", {TextClause("lib.1", "<p>inside</p>")}),
        Entry("pb", "contractclausetypeid=\"2\"")});
  // The first node of the tree is the root clause itself, which is not one of the entries passed
  // to Open.
  TTreeNode* root = Tree().TreeView->GetFirstNode();
  // The targets are looked up while the table is built. They stay valid through the loop because
  // CanDrop answers the question without moving anything.
  struct TCase {
    const char* Source;
    TTreeNode* Target;
    bool Allowed;
  } cases[] = {
      {"1", Find("1"), false},      // onto itself
      {"1", Find("1.1"), false},    // into its own sub-tree
      {"2", root, false},           // onto the root
      {"2", Find("lib.1"), false},  // into a published clause
      {"lib.1", Find("2"), false},  // out of a published clause
      {"lib", Find("2"), true},     // the published clause itself moves
      {"2", Find("1.1"), true},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(Tree().CanDrop(Find(c.Source), c.Target), c.Allowed) << c.Source;
  // A drop below the target when it lies further down the tree, before it when above.
  Select("1.1");
  // Clause 1.1 stands above 2, so it lands after it and at its level. It becomes III., which
  // pushes the library clause on to IV.
  Tree().Drop(Find("1.1"), Find("2"));
  EXPECT_EQ(Numbers(), "1=I. 2=II. 1.1=III. lib=IV. lib.1=IV.A. pb");
  Select("lib");
  // The library clause stands below 1, so it lands before it. Its own sub-clause travels with it
  // and changes from IV.A. to I.A.
  Tree().Drop(Find("lib"), Find("1"));
  EXPECT_EQ(Numbers(), "lib=I. lib.1=I.A. 1=II. 2=III. 1.1=IV. pb");

  // Inside the published clause nothing moves or is added; a page break takes no child.
  Select("lib.1");
  // The selection is inside the published clause, so the actions that would change its structure
  // have to be off.
  for (TAction* action : {Tree().ActionMoveUp, Tree().ActionMoveDown, Tree().ActionMoveLeft, Tree().ActionDelete,
                          Tree().ActionAddLocalClause, Tree().ActionAddPageBreak})
    EXPECT_FALSE(action->Enabled()) << action->Name();
  EXPECT_FALSE(Frame->FrameOptions->CheckBoxNumbered->isEnabled()) << "read-only inside a library clause";
  EXPECT_TRUE(Frame->ActionEditLocally->Visible());
  Select("lib");
  EXPECT_FALSE(Frame->ActionPublishClauseToLibrary->Visible()) << "published already";
  Select("1");
  EXPECT_TRUE(Frame->ActionPublishClauseToLibrary->Visible());
  EXPECT_FALSE(Frame->ActionEditLocally->Visible());
  // After the drops clause 1 comes right behind the library clause, so moving it to the right
  // would make it a child of that clause.
  EXPECT_FALSE(Tree().ActionMoveRight->Enabled()) << "not into the published clause before it";
}

TEST_F(TemplateEditor, EditLocallyKeepsTheSelectedTextAndMakesItEditable) {
  Open({Entry("77", "contractclausetypeid=\"0\" ispublic=\"1\" name=\"Library\"",
              {TextClause("78", "<p>inside</p>"), TextClause("79", "<p>second</p>")})});
  // The second sub-clause is chosen on purpose: if the selection fell back to the first one after
  // the action, the text check would show it.
  Select("79");
  EXPECT_TRUE(Frame->ActionEditLocally->Visible());
  EXPECT_FALSE(Frame->ActionDiscardLocalChanges->Visible());
  EXPECT_FALSE(Frame->FrameOptions->CheckBoxOptional->isEnabled());
  // Image 4 marks the entry while it belongs to the library clause; after the action the same
  // place shows 5.
  EXPECT_EQ(Tree().SelectedHelper()->GetImageIndex(), 4);
  Frame->ActionEditLocally->Execute();
  // The helper is fetched again because the local copy consists of new clauses, so one taken
  // before the action would not describe them.
  TTreeNodeHelperContractClauseBase* selected = Tree().SelectedHelper();
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(TContractClauseTextBinding::CurrentVariation(selected->Clause()).GetClauseText().GetAsString(), "<p>second</p>");
  EXPECT_TRUE(selected->Clause().IsNew()) << "the local copy has identities of its own";
  // The anchor is the enclosing clause that stands in for the library clause, not the selected
  // sub-clause. It remembers the library id, 77, and is itself no longer public.
  TTreeNodeHelperContractClauseBase* anchor = Tree().SelectedLibraryAnchor();
  ASSERT_NE(anchor, nullptr);
  EXPECT_EQ(anchor->Clause().GetModifiedFromLibraryClauseID().GetAsString(), "77");
  EXPECT_FALSE(anchor->Clause().GetIsPublic().GetAsBoolean());
  EXPECT_EQ(selected->GetImageIndex(), 5);
  EXPECT_TRUE(Frame->FrameOptions->CheckBoxOptional->isEnabled()) << "editable now";
  EXPECT_TRUE(Frame->ActionDiscardLocalChanges->Visible());
  EXPECT_FALSE(Frame->ActionEditLocally->Visible());
  EXPECT_TRUE(Tree().ActionMoveUp->Enabled()) << "the copy's inside can be restructured";
  // Without the library right nothing is published or edited globally.
  Frame->HasPermission = [](int) { return false; };
  // Replacing the function changes no action by itself; the states are worked out again in this
  // call.
  Frame->UpdateActions();
  EXPECT_FALSE(Frame->ActionPublishClauseToLibrary->Visible());
  // The permission is checked in the method as well, so calling it without the visible action
  // still throws.
  EXPECT_THROW(Frame->PublishToLibrary(), EQuarnelError);
}

// A locked library clause takes no field or reference: the toolbar's drop-downs are hidden and
// disabled there, and come back on the template's own clause and on a local copy.
TEST_F(TemplateEditor, InsertFieldAndReferenceAreOffOnALockedLibraryClause) {
  Open({Entry("77", "contractclausetypeid=\"0\" ispublic=\"1\" name=\"Library\"", {TextClause("78", "<p>inside</p>")}),
        TextClause("80", "<p>own</p>")});
  Frame->show();
  QApplication::processEvents();
  // The toolbar lays out its drop-downs when the event loop runs.
  const auto select = [this](const std::string& id) {
    // Selecting alone is not enough: the toolbar settles its drop-downs when events are processed,
    // so reading them before that could show the previous clause's state.
    Select(id);
    QApplication::processEvents();
  };
  // isVisibleTo asks whether the button would show if the frame did, so the answer does not depend
  // on the frame's own visibility. Both conditions must hold: a button that is hidden but still
  // enabled does not count.
  const auto hidden = [this](QToolButton* button) { return !button->isVisibleTo(Frame.get()) && !button->isEnabled(); };
  select("78");
  EXPECT_TRUE(hidden(Frame->ButtonInsertField)) << "Insert Field on a locked library clause";
  EXPECT_TRUE(hidden(Frame->ButtonInsertReference)) << "Insert Reference on a locked library clause";
  select("80");
  EXPECT_TRUE(Frame->ButtonInsertField->isVisibleTo(Frame.get()));
  EXPECT_TRUE(Frame->ButtonInsertReference->isVisibleTo(Frame.get()));
  // Back to the locked clause, because Edit Locally acts on the selected entry.
  select("78");
  EXPECT_TRUE(hidden(Frame->ButtonInsertField));
  Frame->ActionEditLocally->Execute();
  QApplication::processEvents();
  EXPECT_TRUE(Frame->ButtonInsertField->isVisibleTo(Frame.get())) << "the local copy is editable";
  EXPECT_TRUE(Frame->ButtonInsertReference->isVisibleTo(Frame.get()));
}

TEST_F(TemplateEditor, ADeepClauseCannotGoBelowTheNinthLevel) {
  Open({TextClause("d1", "x", {TextClause("d2", "x", {TextClause("d3", "x", {TextClause("d4", "x", {TextClause("d5", "x",
        {TextClause("d6", "x", {TextClause("d7", "x", {TextClause("d8", "x", {TextClause("d9", "x"), TextClause("e9", "y")})})})})})})})})});
  // e9 is on the ninth level and has d9 before it as a possible parent, so nothing but the depth
  // limit can turn the move off.
  Select("e9");
  EXPECT_FALSE(Tree().ActionMoveRight->Enabled());
  EXPECT_TRUE(Tree().ActionMoveLeft->Enabled());
  Select("d1");
  EXPECT_FALSE(Tree().ActionMoveLeft->Enabled()) << "level 1 stays at level 1";
}

TEST(ClauseOptions, ShowAndSaveAsTheClauseAllows) {
  permission_test::TSignedInWorld world;
  // The stored values contradict the rules on purpose: the clause is numbered but not indented,
  // and the page break has all three options set.
  auto documentTemplate = Template({Entry("a", "contractclausetypeid=\"0\" numbered=\"1\" indented=\"0\""),
                                    Entry("pb", "contractclausetypeid=\"2\" numbered=\"1\" indented=\"1\" isoptional=\"1\"")});
  TQVContractSubClauseList& links = documentTemplate->GetRootClause().GetSubClauses().GetList();
  TQVContractClause& clause = links.GetItem(0).GetClause();
  TQVContractClause& pageBreak = links.GetItem(1).GetClause();
  TFrameQVContractClauseOptions options;
  options.Bind(&clause, false);
  // The box shows the indentation that numbering brings with it, not the stored 0, and is locked
  // as long as the clause is numbered.
  EXPECT_TRUE(options.CheckBoxIndented->isChecked()) << "a numbered clause is indented";
  EXPECT_FALSE(options.CheckBoxIndented->isEnabled());
  // Taking the number away releases the Indented box but leaves it checked, so the user decides
  // about it from there.
  options.CheckBoxNumbered->click();
  EXPECT_TRUE(options.CheckBoxIndented->isChecked());
  EXPECT_TRUE(options.CheckBoxIndented->isEnabled());
  options.CheckBoxOptional->click();
  options.Save();
  EXPECT_FALSE(clause.GetNumbered().GetAsBoolean());
  // The stored value has changed from 0 to 1 although the box was not touched: Save writes what
  // the boxes show.
  EXPECT_TRUE(clause.GetIndented().GetAsBoolean());
  EXPECT_TRUE(clause.GetIsOptional().GetAsBoolean());

  options.Bind(&pageBreak, false);
  for (QCheckBox* box : {options.CheckBoxIndented, options.CheckBoxNumbered, options.CheckBoxOptional})
    EXPECT_FALSE(box->isEnabled() || box->isChecked());
  // Saving clears the three options that were stored as 1, so a page break ends up without them
  // even if it was loaded with them.
  options.Save();
  EXPECT_FALSE(pageBreak.GetNumbered().GetAsBoolean() || pageBreak.GetIndented().GetAsBoolean() ||
               pageBreak.GetIsOptional().GetAsBoolean());

  // The second argument makes the panel read-only; the clause still has Optional set from the
  // first Save.
  options.Bind(&clause, true);
  EXPECT_FALSE(options.CheckBoxOptional->isEnabled());
  // A click would do nothing on a disabled box, but setChecked still changes it. This makes box
  // and clause differ, so the check proves that Save leaves the clause alone.
  options.CheckBoxOptional->setChecked(false);
  options.Save();
  EXPECT_TRUE(clause.GetIsOptional().GetAsBoolean()) << "read-only saves nothing";
}

TEST_F(TemplateEditor, TheWindowsCloseBoxAsksAndNoDiscards) {
  auto documentTemplate = Template({TextClause("1", "<p>one</p>")});
  TScriptedQuarnelPrompt prompt;
  TQuarnelPromptScope scope(prompt);
  auto window = CreateForm<TFormQVContractDocumentTemplateEditor>(nullptr, HeadlessFactory());
  window->OpenTemplate(*documentTemplate, nullptr, nullptr, nullptr);
  window->FrameEditor->FrameTreeView->CommitTree();  // sort orders for the entries made here
  // The change that makes closing ask a question; the outline was committed just before, so this
  // entry is the only difference.
  window->FrameEditor->FrameTreeView->AddEntry(cctPageBreak);
  prompt.ExpectMessageDlg("Would you like to save your changes?", mrNo);
  // The flag goes in as true and the handler turns it off to keep the window open, so it is set
  // again before each call.
  bool canClose = true;
  window->FormCloseQuery(canClose);
  EXPECT_TRUE(canClose);
  // The window edits a template of its own, so the added page break has not reached the one passed
  // to OpenTemplate.
  EXPECT_EQ(documentTemplate->GetRootClause().GetSubClauses().GetList().Count(), 1) << "the caller's template is untouched";
  // The handler is called directly and the window lives on after No, so the change is still
  // pending and the question comes again.
  prompt.ExpectMessageDlg("Would you like to save your changes?", mrCancel);
  canClose = true;
  window->FormCloseQuery(canClose);
  EXPECT_FALSE(canClose);
  // Yes on data that is not valid shows why and stays open.
  prompt.ExpectMessageDlg("Would you like to save your changes?", mrYes);
  // The clause's variation has no name yet, which stops the save. The message comes after the
  // answer Yes, so it is queued second.
  prompt.ExpectMessage("Please specify a name for this variation.");
  canClose = true;
  window->FormCloseQuery(canClose);
  EXPECT_FALSE(canClose);
  TQVContractSubClauseList& links = window->Template().GetRootClause().GetSubClauses().GetList();
  // The name is set directly on the window's template, behind the outline's back, so the outline
  // is bound to that template again before the next attempt.
  links.GetItem(0).GetClause().GetVariations().GetList().GetItem(0).GetName().SetAsString("(default)");
  window->FrameEditor->FrameTreeView->Bind(&window->Template().GetRootClause(), nullptr, nullptr, nullptr);
  prompt.ExpectMessageDlg("Would you like to save your changes?", mrYes);
  canClose = true;
  window->FormCloseQuery(canClose);
  EXPECT_TRUE(canClose);
  EXPECT_EQ(window->ModalResult(), mrOk);
  // Two entries, the clause and the page break: binding the outline again did not lose the pending
  // entry.
  EXPECT_EQ(window->Template().GetRootClause().GetSubClauses().GetList().Count(), 2);
  EXPECT_TRUE(prompt.Done());
}

TEST(TemplatePreviewFile, TheFirstFreeNumberIsTakenAndAnOldPreviewGivesWay) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "ctmpl-preview-names";
  // Files left by an earlier run would take up numbers and shift the expected names.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  // The trailing slash matters, because the expected names are formed by appending the file name
  // directly to this text.
  const std::string base = folder.string() + "/";
  const std::string first = TContractDocumentTemplatePreview::CreatePreviewFile(base);
  EXPECT_EQ(first, base + "temp_contract_1.docx");
  // Puts the file into the state a real preview leaves behind, so the next call has to get past
  // the write protection to use number 1 again.
  TContractDocumentTemplatePreview::SetReadOnly(first);
  EXPECT_EQ(TContractDocumentTemplatePreview::CreatePreviewFile(base), first) << "a read-only old preview is replaced";
  // A name that cannot be freed (a folder stands there) is passed over.
  std::filesystem::create_directories(base + "temp_contract_2.docx/inner");
  std::filesystem::remove(first);
  // The inner folder keeps the outer one from being removed as an empty one. With 1 and 2 both
  // blocked, 3 is the first free number.
  std::filesystem::create_directories(base + "temp_contract_1.docx/inner");
  EXPECT_EQ(TContractDocumentTemplatePreview::CreatePreviewFile(base), base + "temp_contract_3.docx");
  std::filesystem::remove_all(folder);
}

// The sample non-disclosure agreement's template (new) with a clause naming a custom field, a
// sub-clause and a clause with two variations, previewed with a trial value: python-docx reads
// the numbered clauses and the field's value.
TEST(TemplatePreview, ATemplateWithVariationsAndTrialValuesBecomesAWordDocument) {
  permission_test::TSignedInWorld world;
  RegisterSchemaDataObjects();
  RegisterContractDocumentDataObjects();
  RegisterTextStyleDataObjects();
  RegisterContractDataObjects();
  docx_test::RegisterAllHtmlNodeClasses();
  // The root is process-wide; the old value is put back at the end of the test.
  const std::string xslRoot = GXslRootFolder;
  GXslRootFolder = SourceDir() + "/xslroot/en/";
  TScriptedQuarnelPrompt prompt;
  TQuarnelPromptScope scope(prompt);
  std::string opened;
  // Notes the path in place of starting a program. It refers to a local variable, so the opener is
  // reset before the test ends.
  SetDefaultProgramOpener([&](const std::string& path, std::string&) {
    opened = path;
    return true;
  });
  // The object starts with nothing but its id, and the request fills it in. The definitions below
  // are fetched the same way.
  auto type = TQVDataObjectFactory::CreateObjectFromXML<TQVContractType>(
      permission_test::WithQn("<qn:contracttype contracttypeid=\"7102\"/>"), true);
  RequestDataObject(*GQuarnelServer, *type);
  auto definitions = TQVDataObjectFactory::CreateObjectFromXML<TQVSchemaFieldDefinitions>(
      permission_test::WithQn("<qn:schemafielddefinitions schematypeid=\"0\"/>"), true);
  RequestDataObject(*GQuarnelServer, *definitions);
  // Field 102 receives the trial value later, so the test stops here if the sample data lacks it.
  ASSERT_NE(definitions->FindByID("102"), nullptr);
  auto* documentTemplate = dynamic_cast<TQVContractDocumentTemplate*>(&type->GetDocumentTemplate());
  ASSERT_NE(documentTemplate, nullptr);

  // Declared after the type and the definitions it points to, so it is destroyed before them.
  TFrameQVContractDocumentTemplateEditor frame(nullptr, HeadlessFactory());
  frame.HasPermission = [](int) { return true; };
  frame.EditTemplate(documentTemplate, type.get(), definitions.get(), nullptr);
  TFrameQVContractDocumentTreeView& tree = *frame.FrameTreeView;
  // Adds a clause after the selected one and writes the text straight into its current variation,
  // without going through the text editor. The new clause becomes the selection, so the calls
  // below build the outline step by step.
  const auto add = [&](const std::string& text) {
    TQVContractClause& clause = TFrameQVContractDocumentTreeView::NodeHelper(tree.AddEntry(cctClause))->Clause();
    TContractClauseTextBinding::CurrentVariation(clause).GetClauseText().SetAsString(text);
    return &clause;
  };
  // The field is marked by the span's class; the text between the percent signs is what the trial
  // value replaces in the Word file.
  add("<p>Scope: <span class=\"mceNonEditable mce_ContractField_ScopeOfWork\">%ScopeOfWork%</span></p>");
  add("<p>Term of the agreement</p>");
  // Puts this clause under "Scope". The next one is added beside it on that lower level and
  // therefore has to be moved left again.
  tree.MoveRight();
  add("<p>Governing law: England</p>");
  tree.MoveLeft();
  // A move to another parent places a copy: the clause is the selected node's now.
  TQVContractClause* choice = tree.SelectedClause();
  TQVContractClauseVariation& second = choice->GetVariations().AddVariation();
  second.GetName().SetAsString("Scotland");
  second.GetClauseText().SetAsString("<p>Governing law: Scotland</p>");
  // The second variation was added behind the editor's back, so the clause is shown again to let
  // the page and the actions catch up.
  frame.ShowSelectedClause();
  EXPECT_EQ(frame.PageControlClauseText->currentWidget(), frame.TabsheetRulesAndVariations) << "two variations";
  EXPECT_FALSE(frame.ActionRulesAndVariations->Visible());
  EXPECT_TRUE(frame.ActionEditRulesAndVariations->Visible());

  int asked = 0;
  // Queued before the preview starts, since the dialog opens in the middle of PreviewInWord. The
  // lambda fills in the field as a user would and closes the dialog with OK.
  prompt.ExpectModal("TFormQVContractDocumentTemplatePreviewFields", [&](IModalForm& form) -> TModalResult {
    ++asked;
    auto& dialog = dynamic_cast<TFormQVContractDocumentTemplatePreviewFields&>(form);
    auto* value = dynamic_cast<TQVSchemaInstanceValueLongText*>(
        dialog.GetContract().GetSchemaInstance().FindValueByDefinitionID("102"));
    EXPECT_NE(value, nullptr) << "the scope of work field is offered";
    if (value) value->GetLongTextValue().SetAsString("Coil slitting and delivery");
    if (const char* shots = std::getenv("ROAD_SCREENSHOTS")) {
      dialog.resize(520, 480);
      // The value was set on the data object directly, so the inspector is bound again before the
      // picture is taken.
      dialog.FrameInspector->Bind(dialog.GetContract().GetSchemaInstance(), &type->GetSchema(), definitions.get());
      dialog.grab().save(QString::fromStdString(std::string(shots) + "/template-preview-fields.png"));
    }
    return mrOk;
  });
  const std::string file = frame.PreviewInWord();
  ASSERT_TRUE(prompt.Done());
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(opened, file);
  EXPECT_EQ(std::filesystem::path(file).filename(), "temp_contract_1.docx");
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  // The mask 0222 covers the write bits of owner, group and others, so none of them may be set.
  EXPECT_EQ(info.st_mode & 0222, 0u) << "read-only";

  std::vector<std::string> paragraphs;
  // Lines beginning with "p" and a tab describe paragraphs; other facts about the document are
  // left out.
  for (const std::string& line : docx_test::PythonDocxFacts(file))
    if (line.rfind("p\t", 0) == 0) paragraphs.push_back(line);
  std::string all;
  for (const std::string& line : paragraphs) all += line + "\n";
  // Numbered clauses at level 0, the sub-clause at level 1; the trial value and the first
  // variation in the text.
  const auto has = [&](const std::string& numbering, const std::string& text) {
    for (const std::string& line : paragraphs)
      if (line.find("\t" + numbering) != std::string::npos && line.find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has("0/", "Scope: Coil slitting and delivery")) << all;
  EXPECT_TRUE(has("1/", "Term of the agreement")) << all;
  EXPECT_TRUE(has("0/", "Governing law: England")) << all;

  // The second preview offers the same values again; Cancel ends it silently.
  prompt.ExpectModal("TFormQVContractDocumentTemplatePreviewFields", [&](IModalForm& form) -> TModalResult {
    auto& dialog = dynamic_cast<TFormQVContractDocumentTemplatePreviewFields&>(form);
    auto* value = dynamic_cast<TQVSchemaInstanceValueLongText*>(
        dialog.GetContract().GetSchemaInstance().FindValueByDefinitionID("102"));
    EXPECT_TRUE(value && value->GetLongTextValue().GetAsString() == "Coil slitting and delivery");
    return mrCancel;
  });
  // Cancel ends the preview with EAbort, the exception that stands for a silent stop, so no
  // message is queued.
  EXPECT_THROW(frame.PreviewInWord(), EAbort);
  EXPECT_TRUE(prompt.Done());
  // Has to happen before the local variable the opener writes to goes out of scope.
  SetDefaultProgramOpener({});
  GXslRootFolder = xslRoot;
}

}  // namespace

namespace {

// A library clause's preview asks for the custom fields its rules test, once each.
TEST(TemplatePreview, AClausePreviewOffersTheFieldsItsRulesTest) {
  permission_test::TSignedInWorld world;
  RegisterSchemaDataObjects();
  RegisterContractDocumentDataObjects();
  RegisterContractDataObjects();
  auto clause = TQVDataObjectFactory::CreateObjectFromXML<TQVContractClause>(
      permission_test::WithQn("<qn:contractclause contractclauseid=\"7001\"/>"), true);
  RequestDataObject(*GQuarnelServer, *clause);
  // A clause without rules would test no fields, and the checks below would say nothing.
  ASSERT_GT(clause->GetRules().GetList().Count(), 0);
  auto definitions = TQVDataObjectFactory::CreateObjectFromXML<TQVSchemaFieldDefinitions>(
      permission_test::WithQn("<qn:schemafielddefinitions schematypeid=\"0\"/>"), true);
  RequestDataObject(*GQuarnelServer, *definitions);
  auto documentTemplate = TQVContractDocumentTemplate::Create();
  // The clause is copied through its XML into the root of a fresh template, so the selection can
  // work on it like on a contract's template.
  documentTemplate->GetRootClause().SetXML(clause->GetXML());
  auto contract = TQVContract::Create();
  TContractDocumentVariationSelection selection(contract.get(), documentTemplate.get(), definitions.get());
  auto type = TQVContractType::Create();
  TContractDocumentTemplatePreview::FillClauseModeContractType(*type, selection, definitions.get(), "Fields");
  ASSERT_EQ(type->GetSchema().GetPages().Count(), 1);
  EXPECT_EQ(type->GetSchema().GetPages().GetItem(0).GetName().GetAsString(), "Fields");
  // If no field is shown, the first rule's search data is printed to tell which condition was not
  // understood.
  EXPECT_GT(TContractDocumentTemplatePreview::CountShownFields(*type), 0) << clause->GetRules().GetList().GetItem(0).GetSearchData().GetAsString();
}

}  // namespace

// "Document Template..." on each sample type: a stored type whose template was never saved opens
// an empty template; the one with a saved template opens with its clauses.
TEST(TemplateEditorWindow, ATypeWithoutASavedTemplateOpensAnEmptyOne) {
  permission_test::TSignedInWorld world;
  RegisterSchemaDataObjects();
  RegisterContractDocumentDataObjects();
  RegisterTextStyleDataObjects();
  RegisterContractDataObjects();
  // Type ids with the number of top-level clauses expected; 0 stands for a type whose template is
  // empty.
  const struct {
    const char* TypeId;
    int Clauses;
  } cases[] = {{"7101", 0}, {"7102", 0}, {"7103", 0}, {"9201", 5}};
  for (const auto& c : cases) {
    // Adds the type's id to failure messages, since the checks in the loop are the same for each
    // one.
    SCOPED_TRACE(c.TypeId);
    auto type = TQVDataObjectFactory::CreateObjectFromXML<TQVContractType>(
        permission_test::WithQn(std::string("<qn:contracttype contracttypeid=\"") + c.TypeId + "\"/>"), true);
    RequestDataObject(*GQuarnelServer, *type);
    auto* documentTemplate = dynamic_cast<TQVContractDocumentTemplate*>(&type->GetDocumentTemplate());
    ASSERT_NE(documentTemplate, nullptr);
    auto window = CreateForm<TFormQVContractDocumentTemplateEditor>(nullptr, HeadlessFactory());
    // An exception is recorded as a failure of this type and the loop goes on, so one bad template
    // does not hide the results of the others.
    try {
      window->OpenTemplate(*documentTemplate, type.get(), nullptr, nullptr);
    } catch (const std::exception& error) {
      ADD_FAILURE() << "opening the template raised: " << error.what();
      continue;
    }
    EXPECT_EQ(window->Template().GetRootClause().GetSubClauses().GetList().Count(), c.Clauses);
  }
}
