// The rules and variations windows, the variation wizard and the clause library windows on the
// headless browser: reordering and deleting in the rules tree, the rule dialog's kinds and
// choices, the wizard's walk over the clauses that need a choice, and the library's edits
// against the stand-in's sample library, seen again after a reload.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/contractdocs/UnitContractClauseRulesEditing.h"
#include "client/contractdocs/UnitQVContractClauseUtilities.h"
#include "client/contractdocs/UnitQVTextStyle.h"
#include "client/contractdocs/ui/UnitFormQVContractClauseRuleProperties.h"
#include "client/contractdocs/ui/UnitFormQVContractClauseVariationProperties.h"
#include "client/contractdocs/ui/UnitFormQVContractDocumentClauseSelection.h"
#include "client/contractdocs/ui/UnitFrameQVContractAdministrationClauses.h"
#include "client/contractdocs/ui/UnitFrameQVContractClauseVariations.h"
#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractSearch.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/schemas/UnitSchemaDataObjects.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/TestPaths.h"
#include "tests/client/contractdocs/ClauseTreeTestSupport.h"
#include "tests/client/contractdocs/ui/FakeEditorPage.h"
#include "tests/client/core/PermissionTestSupport.h"

namespace {

using namespace clause_tree_test;
using namespace contractdocs_ui_test;

// The source tree's style sheets for the length of a test.
struct TSourceStyleSheets {
  // The member initializer copies the global folder before the body overwrites it. The tests
  // create this object ahead of their first object from XML, so the classes are registered by the
  // time the factory is asked for them.
  TSourceStyleSheets() : Saved(GXslRootFolder) {
    GXslRootFolder = SourceDir() + "/xslroot/en/";
    RegisterSchemaDataObjects();
    RegisterContractDocumentDataObjects();
    RegisterTextStyleDataObjects();
    RegisterContractDataObjects();
    RegisterContractSearchDataObjects();
  }
  // Runs when the test ends, also when a failed ASSERT leaves it early, so the next test finds the
  // old folder. The registrations are not undone here.
  ~TSourceStyleSheets() { GXslRootFolder = Saved; }
  std::string Saved;
};

// With ROAD_SCREENSHOTS set, the window as it is laid out at its own size.
void Shot(QWidget& window, const std::string& name) {
  const char* folder = std::getenv("ROAD_SCREENSHOTS");
  if (!folder) return;
  // The window has to be shown and the event loop run once, so that the layout is settled before
  // grab takes the picture.
  window.show();
  QApplication::processEvents();
  window.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
  window.hide();
}

// The clause id 7 is the one MakeClause gives its clause. The isdeleted attribute is written just
// for a deleted variation and otherwise left out.
std::string Variation(const std::string& id, int sortOrder, bool deleted = false) {
  return "<qn:contractclausevariation contractclausevariationid=\"" + id + "\" contractclauseid=\"7\" name=\"Variation " +
         id + "\" sortorder=\"" + std::to_string(sortOrder) + "\"" + (deleted ? " isdeleted=\"1\"" : "") + "/>";
}

// Exclude stays 0 in these rules, so the multiple flag alone picks the kind: false makes a force
// rule that holds its one variation, true a list rule that names it among its choices. Ids are
// reused in the names, so id 11 is shown as "Rule 11".
std::string Rule(const std::string& id, int sortOrder, bool multiple, const std::string& variation) {
  return "<qn:contractclauserule contractclauseruleid=\"" + id + "\" contractclauseid=\"7\" name=\"Rule " + id +
         "\" sortorder=\"" + std::to_string(sortOrder) + "\" allowmultiple=\"" + (multiple ? "1" : "0") +
         "\" exclude=\"0\"><qn:contractclauseruleselectedvariations contractclauseruleid=\"" + id +
         "\"><qn:contractclauseruleselectedvariation contractclauseruleid=\"" + id + "\" contractclausevariationid=\"" +
         variation + "\"/></qn:contractclauseruleselectedvariations></qn:contractclauserule>";
}

std::unique_ptr<TQVContractClause> MakeClause(const std::string& variations, const std::string& rules) {
  return TQVDataObjectFactory::CreateObjectFromXML<TQVContractClause>(
      permission_test::WithQn("<qn:contractclause contractclauseid=\"7\" contractclausetypeid=\"0\" name=\"Warranty\" "
                              "ispublic=\"1\" received=\"1\"><qn:contractclausevariations contractclauseid=\"7\">" +
                              variations + "</qn:contractclausevariations><qn:contractclauserules contractclauseid=\"7\">" +
                              rules + "</qn:contractclauserules></qn:contractclause>"),
      true);
}

// Reads the numbers in the order of the list, not in the order they sort to, and includes deleted
// entries. A result of {2, 1, 3} therefore says that the first entry in the list now sorts second.
std::vector<int> SortOrders(TQVContractClause& clause, bool rules) {
  std::vector<int> orders;
  if (rules) {
    TQVContractClauseRuleList& list = clause.GetRules().GetList();
    for (int i = 0; i < list.Count(); ++i) orders.push_back(list.GetItem(i).GetSortOrder().GetAsInteger());
  } else {
    TQVContractClauseVariationList& list = clause.GetVariations().GetList();
    for (int i = 0; i < list.Count(); ++i) orders.push_back(list.GetItem(i).GetSortOrder().GetAsInteger());
  }
  return orders;
}

TEST(ClauseVariationsWindow, TheTreeReordersAddsAndDeletesOnTheClause) {
  permission_test::TPermissionWorld world;
  TSourceStyleSheets sheets;
  // The scope puts this prompt in place of the real message boxes. Each expected message and its
  // answer are queued before the step that raises it, and Done at the end tells whether the queue
  // was used up.
  TScriptedQuarnelPrompt prompt;
  TQuarnelPromptScope scope(prompt);
  // The sort orders have gaps (5, 9, 12 and 4, 8) so that renumbering shows. Rule 11 forces
  // variation 2 and rule 12 lists variation 1, which decides further down which of the two may be
  // deleted. The steps build on each other, so changing an early one changes the state the later
  // ones start from.
  auto clause = MakeClause(Variation("1", 5) + Variation("2", 9) + Variation("3", 12, true),
                           Rule("11", 4, false, "2") + Rule("12", 8, true, "1"));
  TFormQVContractClauseVariations window(nullptr, HeadlessFactory());
  window.Open(*clause, nullptr, nullptr, nullptr, nullptr);
  TFrameQVContractClauseVariations& frame = *window.Frame;
  ASSERT_EQ(frame.VariationsNode()->childCount(), 3) << "a variation flagged as deleted is still shown";
  EXPECT_EQ(frame.TreeView->topLevelItem(0)->text(0).toStdString(), "Warranty");
  EXPECT_FALSE(frame.ActionEdit->Enabled()) << "the clause node is selected";
  EXPECT_NE(frame.PageHtml().find("Variation 2"), std::string::npos);

  // The second variation moved up: 1 and 2 by position, whatever they were, and the rules too.
  frame.TreeView->setCurrentItem(frame.VariationsNode()->child(1));
  EXPECT_TRUE(frame.ActionMoveUp->Enabled());
  frame.MoveSelected(-1);
  // The entries keep their places in the list and just their numbers change: variation 1 goes from
  // 5 to 2, variation 2 from 9 to 1 and the deleted variation 3 from 12 to 3. The rules go from 4
  // and 8 to 1 and 2, although none of them was moved.
  EXPECT_EQ(SortOrders(window.GetClause(), false), (std::vector<int>{2, 1, 3}));
  EXPECT_EQ(SortOrders(window.GetClause(), true), (std::vector<int>{1, 2}));
  // The moved variation is still selected and now stands first, so there is nothing above it to
  // move past.
  EXPECT_FALSE(frame.ActionMoveUp->Enabled());

  // A new rule cancelled leaves no trace; a new variation confirmed joins the end of its group.
  frame.EditRuleDialog = [](TQVContractClauseRule&) { return false; };
  frame.NewRule();
  EXPECT_EQ(window.GetClause().GetRules().GetList().Count(), 2);
  frame.EditVariationDialog = [](TQVContractClauseVariation& variation) {
    variation.GetName().SetAsString("Extended");
    return true;
  };
  frame.NewVariation();
  ASSERT_NE(frame.SelectedVariation(), nullptr);
  // The number is 4 because three variations were already numbered 1 to 3, the deleted one
  // included. The new entry is also selected straight away, which is how the test gets hold of it.
  EXPECT_EQ(frame.SelectedVariation()->GetSortOrder().GetAsInteger(), 4);
  EXPECT_EQ(frame.TreeView->currentItem()->text(0).toStdString(), "Extended");

  // The variation a force rule holds stays; one only a list rule names goes, flagged with the entry.
  ASSERT_TRUE(frame.GoToVariation("2"));
  // Rule 11 has allowmultiple 0 and names variation 2, so deleting throws. No message is queued
  // for this step, since the refusal comes before the question whether to delete.
  EXPECT_THROW(frame.DeleteSelected(), EQuarnelError);
  ASSERT_TRUE(frame.GoToVariation("1"));
  prompt.ExpectMessageDlg("delete the selected variation", mrOk);
  frame.DeleteSelected();
  // Deleting sets a flag and leaves the object in the list, so FindByKeyAs still finds it. Item 1
  // of the rules is rule 12, whose single entry named variation 1 and is flagged along with it.
  EXPECT_TRUE(window.GetClause().GetVariations().GetList().FindByKeyAs<TQVContractClauseVariation>("1")->GetIsDeleted().GetAsBoolean());
  EXPECT_TRUE(window.GetClause().GetRules().GetList().GetItem(1).GetSelectedVariations().GetList().GetItem(0).GetIsDeleted().GetAsBoolean());
  EXPECT_FALSE(frame.GoToVariation("1")) << "its node is gone";
  EXPECT_EQ(clause->GetVariations().GetList().GetItem(0).GetIsDeleted().GetAsBoolean(), false) << "the caller's clause is untouched";

  // The window refuses a clause without a variation left.
  ASSERT_TRUE(frame.GoToRule("11"));
  prompt.ExpectMessageDlg("delete the selected rule", mrOk);
  frame.DeleteSelected();
  ASSERT_TRUE(frame.GoToVariation("2")) << "held by a deleted rule only now";
  prompt.ExpectMessageDlg("delete the selected variation", mrOk);
  frame.DeleteSelected();
  // The last child is the added "Extended", which sorts at 4. Once it is deleted, the list still
  // holds four variations but each is flagged, and OK counts that as having none.
  frame.TreeView->setCurrentItem(frame.VariationsNode()->child(frame.VariationsNode()->childCount() - 1));
  prompt.ExpectMessageDlg("delete the selected variation", mrOk);
  frame.DeleteSelected();
  prompt.ExpectMessageDlg("Please specify at least one variation for this clause.", mrOk);
  EXPECT_FALSE(window.ButtonOKClick());
  EXPECT_TRUE(prompt.Done());
}

TEST(ClauseRuleDialog, TheKindsAndTheChosenVariationReachTheCopy) {
  permission_test::TSignedInWorld world;
  TSourceStyleSheets sheets;
  TScriptedQuarnelPrompt prompt;
  TQuarnelPromptScope scope(prompt);
  // These objects start out with little more than a root element. The request is sent for the
  // object itself and the answer is read into it, so the same two objects can then be handed to
  // the dialog.
  auto definitions = TQVDataObjectFactory::CreateObjectFromXML<TQVSchemaFieldDefinitions>(
      permission_test::WithQn("<qn:schemafielddefinitions schematypeid=\"0\"/>"), true);
  RequestDataObject(*GQuarnelServer, *definitions);
  auto types = TQVDataObjectFactory::CreateObjectFromXML<TQVContractTypes>(permission_test::WithQn("<qn:contracttypes/>"), true);
  RequestDataObject(*GQuarnelServer, *types);
  // Variation 3 is deleted, so rows 0 and 1 of the list and of the combo box stand for variations
  // 1 and 2.
  auto clause = MakeClause(Variation("1", 1) + Variation("2", 2) + Variation("3", 3, true), "");
  // A rule without its flags and a dropped entry for variation 1.
  auto rule = TQVDataObjectFactory::CreateObjectFromXML<TQVContractClauseRule>(
      permission_test::WithQn("<qn:contractclauserule contractclauseruleid=\"11\"><qn:contractclauseruleselectedvariations>"
                              "<qn:contractclauseruleselectedvariation contractclausevariationid=\"1\" isdeleted=\"1\"/>"
                              "</qn:contractclauseruleselectedvariations></qn:contractclauserule>"),
      true);
  TFormQVContractClauseRuleProperties dialog;
  dialog.Load(rule.get(), *clause, types.get(), definitions.get());
  // Missing flags read as false, and both flags false is the force kind. The combo box has no
  // selection because the rule's one entry is flagged as deleted and does not count as a choice.
  EXPECT_TRUE(dialog.RadioForce->isChecked());
  EXPECT_FALSE(dialog.CheckExclude->isChecked());
  EXPECT_TRUE(dialog.CheckExclude->isEnabled());
  EXPECT_FALSE(dialog.ListVariations->isEnabled());
  ASSERT_EQ(dialog.ListVariations->count(), 2) << "the deleted variation is not offered";
  // Image 0 goes with the disabled list of a force rule. Once a list rule is chosen, the same row
  // shows 1 while unchecked and 2 when checked.
  EXPECT_EQ(dialog.VariationImage(0), 0);
  EXPECT_EQ(dialog.ComboVariation->currentIndex(), -1);

  // Each radio button sets the kind the table gives.
  struct TCase {
    QRadioButton* Button;
    bool Multiple;
    bool Exclude;
  } cases[] = {{dialog.RadioNotAvailable, true, true}, {dialog.RadioAvailable, true, false}, {dialog.RadioForce, false, false}};
  // Force is already checked after Load, so the loop begins with another button and ends on Force;
  // that way each click really changes the kind.
  for (const TCase& c : cases) {
    c.Button->click();
    EXPECT_EQ(dialog.GetRule().GetAllowMultiple().GetAsBoolean(), c.Multiple) << c.Button->text().toStdString();
    EXPECT_EQ(dialog.GetRule().GetExclude().GetAsBoolean(), c.Exclude) << c.Button->text().toStdString();
  }
  // A list rule: the dropped entry comes back by its check image.
  dialog.RadioAvailable->click();
  EXPECT_EQ(dialog.VariationImage(0), 1);
  // Checking the row acts as a click by the user would: the dialog finds the flagged entry for
  // variation 1 and clears its flag.
  dialog.ListVariations->item(0)->setCheckState(Qt::Checked);
  EXPECT_EQ(dialog.VariationImage(0), 2);
  EXPECT_EQ(dialog.GetRule().GetSelectedVariations().GetList().Count(), 1) << "restored, not added again";

  // Back to force with the second variation chosen: OK keeps only its entry, names no condition.
  dialog.RadioForce->click();
  // With Force selected, the exclude box gives the fourth combination of the flags: allowmultiple
  // false with exclude true. The radio buttons alone cover the other three.
  dialog.CheckExclude->click();
  // Index 1 is variation 2, while the entry restored above belongs to variation 1. OK therefore
  // has to swap one for the other.
  dialog.ComboVariation->setCurrentIndex(1);
  Shot(dialog, "clause-rule");
  ASSERT_TRUE(dialog.ButtonOKClick());
  TQVContractClauseRule& result = dialog.GetRule();
  EXPECT_TRUE(result.GetExclude().GetAsBoolean());
  EXPECT_EQ(result.GetName().GetAsString(), "") << "no conditions: no name";
  // The rule's XML carried neither a clause id nor a revision time. OK fills in both, taking the 7
  // from the clause given to Load.
  EXPECT_EQ(result.GetContractClauseID().GetAsString(), "7");
  EXPECT_TRUE(result.GetRevisionDateTime().HasValue());
  TQVContractClauseRuleSelectedVariationList& entries = result.GetSelectedVariations().GetList();
  // Two entries remain because the old one is flagged and not taken out: item 0 is variation 1,
  // now deleted again, and item 1 is the new entry for variation 2.
  ASSERT_EQ(entries.Count(), 2);
  EXPECT_TRUE(entries.GetItem(0).GetIsDeleted().GetAsBoolean());
  EXPECT_EQ(entries.GetItem(1).GetContractClauseVariationID().GetAsString(), "2");
  EXPECT_FALSE(entries.GetItem(1).GetIsDeleted().GetAsBoolean());
  // Even without conditions the rule stores a complete search document, so code that loads the
  // search data finds a root element to read.
  EXPECT_EQ(LoadXML(result.GetSearchData().GetAsString()).NodeName(), "qn:contractsearch");

  // A force rule without its variation stays open with the message.
  dialog.ComboVariation->setCurrentIndex(-1);
  prompt.ExpectMessageDlg("Please specify a variation to use for this rule.", mrOk);
  EXPECT_FALSE(dialog.ButtonOKClick());
  EXPECT_TRUE(prompt.Done());
}

TEST(ClauseVariationDialog, ADescriptionKeepsItsLinesAndANameIsRequired) {
  permission_test::TPermissionWorld world;
  TSourceStyleSheets sheets;
  TScriptedQuarnelPrompt prompt;
  TQuarnelPromptScope scope(prompt);
  auto clause = MakeClause(Variation("1", 1), "");
  TQVContractClauseVariation& variation = clause->GetVariations().GetList().GetItem(0);
  TFormQVContractClauseVariationProperties dialog(nullptr, HeadlessFactory());
  dialog.Load(&variation, nullptr, nullptr, nullptr);
  // A name made up of spaces counts as missing.
  dialog.EditName->setText("  ");
  dialog.MemoDescription->setPlainText("First line\nSecond line\nThird line");
  prompt.ExpectMessageDlg("Please specify a name for this variation.", mrOk);
  EXPECT_FALSE(dialog.ButtonOKClick());
  EXPECT_EQ(dialog.MemoDescription->toPlainText().toStdString(), "First line\nSecond line\nThird line")
      << "a refused OK keeps what was typed";
  dialog.EditName->setText("Extended warranty");
  ASSERT_TRUE(dialog.ButtonOKClick());
  Shot(dialog, "clause-variation-dialog");
  // Line feeds are stored as br tags, so three lines give two tags. Loading the result into a
  // second dialog below turns them back into line feeds, which shows that nothing is lost on the
  // way there and back.
  EXPECT_EQ(dialog.GetVariation().GetDescription().GetAsString(), "First line<br />Second line<br />Third line");
  EXPECT_EQ(variation.GetName().GetAsString(), "Variation 1") << "the caller's variation waits for the copy";

  TFormQVContractClauseVariationProperties again(nullptr, HeadlessFactory());
  again.Load(&dialog.GetVariation(), nullptr, nullptr, nullptr);
  EXPECT_EQ(again.MemoDescription->toPlainText().toStdString(), "First line\nSecond line\nThird line");
  EXPECT_TRUE(prompt.Done());
}

// A template with two clauses that need a choice (a required one with two variations, an
// optional one) and one that does not.
std::unique_ptr<TQVContractDocumentTemplate> WizardTemplate(bool withChoices) {
  // One id serves for the clause, its subclause and its name, so id 10 is shown as "Clause 10" and
  // its subclause entry is "s10".
  const auto entry = [](const std::string& id, const std::string& variations, bool optional) {
    return TNode{"<qn:contractsubclause contractsubclauseid=\"s" + id + "\" subclauseid=\"" + id +
                 "\"><qn:contractclause contractclauseid=\"" + id + "\" contractclausetypeid=\"0\" received=\"1\" ispublic=\"1\" name=\"Clause " +
                 id + "\" isoptional=\"" + (optional ? "1" : "0") + "\"><qn:contractclausevariations>" + variations +
                 "</qn:contractclausevariations><qn:contractsubclauses/></qn:contractclause></qn:contractsubclause>"};
  };
  // Clause 20 is required and has a single variation, so there is nothing to decide. In the larger
  // template it stands between the other two, and the wizard has to skip it: node 0 is clause 10
  // and node 1 is clause 30.
  if (!withChoices) return Template({entry("20", Variation("201", 1), false)});
  return Template({entry("10", Variation("101", 1) + Variation("102", 2), false), entry("20", Variation("201", 1), false),
                   entry("30", Variation("301", 1), true)});
}

TEST(ClauseSelectionWizard, WalksTheClausesThatNeedAChoice) {
  permission_test::TPermissionWorld world;
  TSourceStyleSheets sheets;
  TScriptedQuarnelPrompt prompt;
  TQuarnelPromptScope scope(prompt);
  auto contract = TQVContract::Create();
  {
    // With no clause to ask about, the wizard opens on its last step: the tree is empty, Next
    // already reads "Finish", and one click closes it with OK.
    auto plain = WizardTemplate(false);
    TContractDocumentVariationSelection selection(contract.get(), plain.get(), nullptr);
    TFormQVContractDocumentClauseSelection wizard(nullptr, HeadlessFactory());
    wizard.Open(*contract, *plain, selection, nullptr);
    EXPECT_EQ(wizard.NodeCount(), 0);
    EXPECT_EQ(wizard.ButtonNext->text().toStdString(), "Finish");
    EXPECT_FALSE(wizard.ButtonBack->isEnabled());
    wizard.ButtonNextClick();
    EXPECT_EQ(wizard.ModalResult(), mrOk);
  }
  auto documentTemplate = WizardTemplate(true);
  TContractDocumentVariationSelection selection(contract.get(), documentTemplate.get(), nullptr);
  TFormQVContractDocumentClauseSelection wizard(nullptr, HeadlessFactory());
  // The script function holds a reference to this string, so setting it before a click decides
  // what the page reports as chosen at that click.
  std::string answer;
  dynamic_cast<HeadlessBrowser&>(*wizard.WebBrowser)
      .SetScriptEvaluator([&](const std::string& script, const std::string&) -> std::optional<std::string> {
        // Just the query for the chosen variation is answered here; for other scripts the function
        // returns nullopt, meaning it has no answer of its own.
        if (script.find("GetSelectedVariationID()") != std::string::npos) return answer;
        return std::nullopt;
      });
  wizard.Open(*contract, *documentTemplate, selection, nullptr);
  ASSERT_EQ(wizard.NodeCount(), 2);
  EXPECT_EQ(wizard.TreeView->topLevelItem(0)->text(0).toStdString(), "Clause 10");
  EXPECT_EQ(wizard.ButtonNext->text().toStdString(), "Next >");
  EXPECT_FALSE(wizard.ButtonBack->isEnabled());
  // Image 1 marks the clause being worked on, 2 one still ahead and 3 one that has its answer.
  // Node 0 goes from 1 to 3 below, and node 1 from 2 to 1 once it is reached.
  EXPECT_EQ(wizard.StateImage(0), 1);
  EXPECT_EQ(wizard.StateImage(1), 2);
  EXPECT_NE(wizard.PageHtml().find("Variation 102"), std::string::npos);
  Shot(wizard, "clause-selection");

  // "-1" on the required clause is refused: the author stays on it.
  answer = "-1";
  prompt.ExpectMessageDlg("A variation is required for this clause.", mrOk);
  wizard.ButtonNextClick();
  EXPECT_EQ(wizard.TreeView->currentItem(), wizard.TreeView->topLevelItem(0));
  answer = "102";
  wizard.ButtonNextClick();
  EXPECT_EQ(wizard.TreeView->currentItem(), wizard.TreeView->topLevelItem(1));
  EXPECT_EQ(wizard.StateImage(0), 3);
  EXPECT_EQ(wizard.ButtonNext->text().toStdString(), "Finish");
  EXPECT_TRUE(wizard.ButtonBack->isEnabled());

  // Back again: the page carries the earlier choice.
  answer = "";
  // Going back does not demand an answer for the clause being left: no message is queued here and
  // no exception is expected, although clause 30 is still undecided.
  wizard.ButtonBackClick();
  EXPECT_NE(wizard.PageHtml().find("value=\"102\" checked"), std::string::npos) << wizard.PageHtml();
  // The page reports no new choice, but clause 10 already holds 102 from before, so the wizard
  // moves on to clause 30.
  wizard.ButtonNextClick();
  // Finish without an answer for the optional clause is refused; leaving it out finishes.
  EXPECT_THROW(wizard.ButtonNextClick(), EQuarnelError);
  EXPECT_EQ(wizard.StateImage(1), 1);
  answer = "-1";
  wizard.ButtonNextClick();
  EXPECT_EQ(wizard.ModalResult(), mrOk);
  // The wizard works on its own copy of the selection. Both clauses are now decided there, 10 with
  // variation 102 and 30 as left out, while the object passed to Open has not changed.
  EXPECT_TRUE(wizard.GetSelection().IsComplete());
  EXPECT_FALSE(selection.IsComplete()) << "the caller's selection waits for Assign";
  EXPECT_TRUE(prompt.Done());
}

// The names come back in row order, so comparing them checks the sorting as well as the content.
std::vector<std::string> ListedNames(TFrameQVContractAdministrationClauses& frame) {
  std::vector<std::string> names;
  for (int row = 0; row < frame.ListView->count(); ++row) names.push_back(frame.ListView->item(row)->text().toStdString());
  return names;
}

TEST(ClauseLibraryFrame, EditsGoToTheServiceAndAReloadSeesThem) {
  permission_test::TSignedInWorld world;
  TSourceStyleSheets sheets;
  TScriptedQuarnelPrompt prompt;
  TQuarnelPromptScope scope(prompt);
  // The editors are shared by the whole program, so the old set is kept and put back at the end.
  // The replacement refers to local variables of this test and must not be called after it.
  const TContractClauseEditors saved = GetContractClauseEditors();
  // Starts as true so that finding it false later proves two things: the editor was really called,
  // and the clause it was given had ispublic at 0.
  bool editedPublic = true;
  TContractClauseEditors editors = saved;
  editors.EditClause = [&](TQVContractClause& clause, TQVContractTypes*, TQVSchemaFieldDefinitions*) {
    editedPublic = clause.GetIsPublic().GetAsBoolean();
    clause.GetDescription().SetAsString("Edited in the library.");
    return true;
  };
  SetContractClauseEditors(editors);

  auto frame = std::make_unique<TFrameQVContractAdministrationClauses>(nullptr, HeadlessFactory());
  frame->HasPermission = [](int) { return true; };
  frame->SetLibrary(&frame->OwnLibrary(), nullptr, nullptr);
  EXPECT_EQ(ListedNames(*frame), (std::vector<std::string>{"Confidentiality", "Late payment interest", "Payment terms", "Termination"}));
  EXPECT_NE(frame->PageHtml().find("Termination"), std::string::npos) << "no selection shows every clause";
  EXPECT_FALSE(frame->ActionEdit->Enabled());

  // Edited globally: sent at once with ispublic 1 although the editor had it at 0.
  ASSERT_TRUE(frame->SelectClause("7002"));
  EXPECT_TRUE(frame->ActionEdit->Enabled());
  // Loading the library has already sent requests. Clearing them here means the count after the
  // edit covers the edit alone.
  world.Service->ClearRequests();
  frame->EditClause();
  EXPECT_FALSE(editedPublic);
  EXPECT_EQ(world.RequestsOf("updatedataobject").size(), 1u);

  // Two selected stored clauses removed: two updates, each flagging its clause.
  frame->ListView->item(0)->setSelected(true);
  frame->ListView->item(3)->setSelected(true);
  // Clause 7002 is "Payment terms" in row 2 and is still selected from the edit. Taking it out
  // leaves rows 0 and 3, "Confidentiality" and "Termination", as the two clauses to remove.
  frame->ListView->item(2)->setSelected(false);
  EXPECT_EQ(frame->SelectedLibraryClauses().size(), 2u);
  EXPECT_NE(frame->PageHtml().find("Confidentiality"), std::string::npos);
  EXPECT_EQ(frame->PageHtml().find("Payment terms"), std::string::npos) << "two selected: only those listed";
  world.Service->ClearRequests();
  prompt.ExpectMessageDlg("remove the selected clause(s)?", mrOk);
  frame->RemoveClauses();
  // Removal goes out as an update with the deleted flag set, one request for each clause, and the
  // rows leave the list without a reload.
  EXPECT_EQ(world.RequestsOf("updatedataobject").size(), 2u);
  EXPECT_EQ(ListedNames(*frame), (std::vector<std::string>{"Late payment interest", "Payment terms"}));

  // A second frame with its own library shares no objects with the first, so what it shows must
  // have come from the service. It also has no rights, which covers the read-only case at the same
  // time.
  auto again = std::make_unique<TFrameQVContractAdministrationClauses>(nullptr, HeadlessFactory());
  again->HasPermission = [](int) { return false; };
  again->SetLibrary(&again->OwnLibrary(), nullptr, nullptr);
  EXPECT_EQ(ListedNames(*again), (std::vector<std::string>{"Late payment interest", "Payment terms"}));
  EXPECT_FALSE(again->ActionNew->Enabled()) << "without the right the list still works";
  ASSERT_TRUE(again->SelectClause("7002"));
  EXPECT_FALSE(again->ActionEdit->Enabled());
  // The editor's description has made the trip to the service and back. The clause is public again
  // too, although the editor saw it with the flag off.
  EXPECT_NE(again->PageHtml().find("Edited in the library."), std::string::npos);
  EXPECT_TRUE(again->SelectedLibraryClauses().front()->GetIsPublic().GetAsBoolean()) << "stored as a library clause";
  EXPECT_TRUE(prompt.Done());
  SetContractClauseEditors(saved);
}

TEST(ClauseLibraryPicker, OkNeedsAClauseAndTheDisabledPageAsksNothing) {
  permission_test::TSignedInWorld world;
  TSourceStyleSheets sheets;
  TScriptedQuarnelPrompt prompt;
  TQuarnelPromptScope scope(prompt);
  TFormQVContractClauseLibrary picker(nullptr, HeadlessFactory());
  picker.Open(nullptr, nullptr);
  prompt.ExpectMessageDlg("Please select one or more clauses from the list and try again.", mrOk);
  // Nothing is selected yet, so OK shows the message and returns false. The picker stays usable,
  // and the same window accepts OK once clause 7004 is selected.
  EXPECT_FALSE(picker.ButtonOKClick());
  ASSERT_TRUE(picker.Frame->SelectClause("7004"));
  Shot(picker, "clause-library-picker");
  ASSERT_TRUE(picker.ButtonOKClick());
  ASSERT_EQ(picker.GetChosenClauses().GetList().Count(), 1);
  EXPECT_EQ(picker.GetChosenClauses().GetList().GetItem(0).GetName().GetAsString(), "Termination");
  EXPECT_TRUE(prompt.Done());

  // The picker's own requests are cleared before the disabled frame is created, so a request sent
  // by its constructor would show up as well as one sent by Refresh.
  world.Service->ClearRequests();
  TFrameQVContractAdministrationClausesDisabled disabled(nullptr, HeadlessFactory());
  disabled.Refresh();
  EXPECT_NE(disabled.PageHtml().find("not available"), std::string::npos);
  EXPECT_TRUE(world.Service->Requests().empty());
}

}  // namespace
