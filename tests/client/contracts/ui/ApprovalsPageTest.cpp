// Contract administration's Approvals page through the contract tab, on the stand-in's sample
// rules: the rows and their order, a new rule made in the rule dialog (condition and approver)
// saved with the administration and seen in a second session, an approver without access to
// Contract Management refused, and the list's edits (cancel, delete, moves) on the working list.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTreeWidget>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "client/contracts/UnitContractApprovalRulesEditing.h"
#include "client/contracts/UnitQVContractSearch.h"
#include "client/contracts/ui/UnitFormQVContractAdministration.h"
#include "client/contracts/ui/UnitFormQVContractApprovalRuleProperties.h"
#include "client/contracts/ui/UnitFrameContractManagement.h"
#include "client/contracts/ui/UnitFrameQVContractAdministrationApprovals.h"
#include "client/core/UnitCompanyPickerEntryPoint.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/shell/UnitQVCustomSearch.h"
#include "client/shell/UnitSearchGridModel.h"
#include "client/shell/ui/UnitFrameSearchGrid.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/ui/UnitActions.h"
#include "tests/TestPaths.h"
#include "tests/client/core/CompanyPickerTestSupport.h"
#include "tests/client/suppliers/ui/SuppliersUiTestSupport.h"

namespace {

// Under ROAD_SCREENSHOTS the window is shown and saved there as NAME.png.
void Shot(QWidget& window, const std::string& name) {
  // With the variable unset the helper returns before the window is shown, so an ordinary run
  // leaves no picture and opens no window here.
  const char* folder = std::getenv("ROAD_SCREENSHOTS");
  if (!folder) return;
  window.show();
  // A freshly shown window still has layout and paint events queued; these passes let them run
  // before grab() takes the picture.
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  window.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
  window.hide();
}

// Puts the tab on the source tree's style sheets and a headless browser, both through process-wide
// settings. Whatever a test changes there has to be undone in TearDown, or it would leak into the
// next test of the same process.
class ApprovalsPage : public TSuppliersServiceTest {
protected:
  void SetUp() override {
    TSuppliersServiceTest::SetUp();
    RegisterSearchDataObjects();
    RegisterContractSearchDataObjects();
    InitializeQVPermissionsCache();
    // The old values are saved before the assignments below overwrite them; saved later, TearDown
    // would restore the test's own folder and flag.
    FXslRoot = GXslRootFolder;
    FDebugXml = GDebugXml;
    GXslRootFolder = SourceDir() + "/xslroot/en/";
    GDebugXml = true;  // the source tree's style sheets, not enciphered
    // Installed before a test body builds its first TFrameContractManagement, so the frames built
    // there can get a headless browser.
    TFrameContractManagement::SetBrowserFactory([](QWidget*) { return std::make_unique<HeadlessBrowser>(); });
  }
  // Undoes SetUp while the base fixture is still up; the base's own TearDown therefore comes last.
  void TearDown() override {
    TFrameContractManagement::SetBrowserFactory({});
    GXslRootFolder = FXslRoot;
    GDebugXml = FDebugXml;
    FinalizeQVPermissionsCache();
    // SetUp does not install a picker, but a test may have done so through PickUser, so the
    // factory is cleared here in either case.
    SetCompanyPickerFactory({});
    TSuppliersServiceTest::TearDown();
  }

  // Makes the company picker answer with one fixed user. The id is captured by value because the
  // factory runs after this method has returned. The XML carries the id alone, so the company and
  // name the tests expect in EditUser cannot come from the picker's answer.
  void PickUser(const std::string& userId) {
    SetCompanyPickerFactory([userId] {
      return std::make_unique<TFixedCompanyPicker>("<qn:users xmlns:qn=\"quarnel-node-2.2\"><qn:user userid=\"" + userId +
                                            "\"/></qn:users>");
    });
  }

  std::string FXslRoot;
  bool FDebugXml = false;

  // Reads one column of the top-level rows in the order shown: column 0 is the rule's condition,
  // column 1 its approver.
  static std::vector<std::string> Rows(QTreeWidget& list, int column) {
    std::vector<std::string> rows;
    for (int i = 0; i < list.topLevelItemCount(); ++i) rows.push_back(list.topLevelItem(i)->text(column).toStdString());
    return rows;
  }
};

// The user's path: the contract tab, its "Contract Administration..." command, the Approvals page.
TEST_F(ApprovalsPage, ANewRuleMadeInTheDialogIsSavedAndSeenInTheNextSession) {
  TFrameContractManagement tab;
  // Approval rules are the single permission granted, which is why the administration form below
  // is expected to have exactly one page.
  tab.HasPermission = [](int permission) { return permission == PermissionContractApprovalRules; };
  tab.ShowDashboard();
  ASSERT_TRUE(tab.ActionContractAdministration->Enabled());
  bool opened = false;
  // Takes the place of opening the administration form: the command calls it with the tab's own
  // definitions, types and rules by reference, and the test works the form from inside.
  tab.OpenAdministration = [&](TQVSchemaFieldDefinitions& definitions, TQVContractTypes& types,
                               TQVContractApprovalRules& rules) {
    // Set first, because a failed ASSERT inside this lambda returns from the lambda only; the test
    // body goes on and must still tell "not opened" from "opened but wrong".
    opened = true;
    TFormQVContractAdministration form;
    form.HasPermission = tab.HasPermission;
    form.Open(definitions, types, rules);
    ASSERT_EQ(form.PageControl->count(), 1);
    EXPECT_EQ(form.PageControl->tabText(0).toStdString(), "&Approvals");
    QTreeWidget& list = *form.FrameApprovals->ListView;
    ASSERT_EQ(list.topLevelItemCount(), 2);
    for (const std::string& row : Rows(list, 0)) EXPECT_NE(row.find("Master services agreement"), std::string::npos) << row;
    EXPECT_EQ(Rows(list, 1), (std::vector<std::string>{"Buyer Ltd (Tess Tester)", "Buyer Ltd (Tess Tester)"}));

    // The rule dialog: a name condition and Tess Tester as the approver.
    PickUser("42");
    // Stands in for showing the rule dialog. It receives the new rule, returns the edited one as
    // XML through resultXml, and answers true for OK or false for cancel.
    form.FrameApprovals->EditRule = [&](TQVContractApprovalRule& rule, TQVContractTypes* contractTypes,
                                        TQVSchemaFieldDefinitions* fieldDefinitions, std::string& resultXml) -> bool {
      TFormQVContractApprovalRuleProperties dialog;
      dialog.Load(&rule, contractTypes, fieldDefinitions);
      EXPECT_TRUE(dialog.EditUser->text().isEmpty());
      dialog.ChooseApprover();
      EXPECT_EQ(dialog.EditUser->text().toStdString(), "Buyer Ltd (Tess Tester)");
      TSearchClauseGroup& root = dialog.FrameSearchGrid->Mediator().Search().RootGroup();
      // Reuses the first clause if the grid already has one and adds one otherwise, so the rule
      // ends up with a single condition and no blank one beside it.
      TSearchClause& clause = root.ClauseCount() > 0 ? root.Clause(0) : dialog.FrameSearchGrid->AddClause();
      TSearchContext& context = dialog.FrameSearchGrid->Mediator().Search().Contexts().ContextAt(0);
      // The field chosen below belongs to this context, so the clause is given the context first.
      clause.SetContext(&context);
      TSearchField* name = nullptr;
      // The loop does not stop at "Contract Name": it runs through the remaining fields too, so
      // that the check for "Contract Status" covers the whole context.
      for (int i = 0; i < context.Fields().Count(); ++i) {
        EXPECT_NE(context.Fields().FieldAt(i).GetName(), "Contract Status") << "the workflow's fields are left out";
        if (context.Fields().FieldAt(i).GetName() == "Contract Name") name = &context.Fields().FieldAt(i);
      }
      EXPECT_NE(name, nullptr);
      // ASSERT_NE cannot be used in a lambda that returns bool, as its bare return would not
      // compile. Returning false ends the edit as a cancel instead of passing a null field on.
      if (!name) return false;
      clause.SetField(name);
      clause.SetOperator(soContains + 1);  // the grid counts from "none"
      clause.SetValue("stretch film");
      Shot(dialog, "approval-rule-properties");
      dialog.ButtonOKClick();
      // Read after the OK click, so the XML is that of the rule as the dialog accepted it.
      resultXml = dialog.GetRule().GetXML();
      return true;
    };
    // Runs the EditRule callback above before it returns, so the new row can be checked at once;
    // it is appended as row 2 behind the two sample rules.
    form.FrameApprovals->ActionNew->Execute();
    ASSERT_EQ(list.topLevelItemCount(), 3);
    EXPECT_EQ(list.topLevelItem(2)->text(0).toStdString(), "Contract Name contains \"stretch film\"");
    EXPECT_TRUE(form.FrameApprovals->Modified());
    Shot(form, "contract-administration-approvals");
    // Finishing is what carries the edited list back: the tab's own rules are counted after the
    // form has closed.
    form.ActionFinishExecute();
  };
  tab.ActionContractAdministration->Execute();
  ASSERT_TRUE(opened);
  ASSERT_EQ(tab.ApprovalRules().GetList().Count(), 3) << "the tab's rules took the saved list";

  // A second session: the rule is stored third, with its condition and approver.
  ConnectGlobalSession(*Service);
  GQuarnelServer->SetUserId("42");
  TFrameContractManagement again;
  again.ShowDashboard();
  TQVContractApprovalRuleList& rules = again.ApprovalRules().GetList();
  ASSERT_EQ(rules.Count(), 3);
  TQVContractApprovalRule& added = rules.GetItem(2);
  // The sort order counts from 0, so the third rule has 2.
  EXPECT_EQ(added.GetSortOrder().GetAsInteger(), 2);
  EXPECT_EQ(added.GetApproverID().GetAsString(), "42");
  EXPECT_EQ(added.GetCriteriaDescription(&again.ContractTypes(), &again.FieldDefinitions()),
            "Contract Name contains \"stretch film\"");
  auto contract = TQVContract::Create();
  // The name has "Stretch Film" where the condition says "stretch film": the match has to ignore
  // case.
  contract->GetName().SetAsString("Harbor Box Co. - Stretch Film 2027");
  EXPECT_TRUE(added.Matches(*contract, &again.FieldDefinitions()));
}

// Starts from a rule that already has user 42 as approver, so a refusal that cleared or half
// replaced the approver would show.
TEST_F(ApprovalsPage, AnApproverWithoutContractManagementIsRefusedAndTheOldOneStays) {
  auto rule = TQVContractApprovalRule::Create();
  rule->GetApproverID().SetAsString("42");
  rule->GetApproverCompanyName().SetAsString("Buyer Ltd");
  rule->GetApproverFirstName().SetAsString("Tess");
  rule->GetApproverLastName().SetAsString("Tester");
  TFormQVContractApprovalRuleProperties dialog;
  dialog.Load(rule.get(), nullptr, nullptr);
  PickUser("43");
  // A plain try block is used because the message is compared as well as the type; ADD_FAILURE
  // reports the case where nothing is thrown.
  try {
    dialog.ChooseApprover();
    ADD_FAILURE() << "the bidder was taken";
  } catch (const EQuarnelError& error) {
    EXPECT_STREQ(error.what(),
                 "This user does not have access to Contract Management and therefore cannot approve contracts.  Please "
                 "grant this user access to Contract Management or select a different user.");
  }
  // The rule and the text field are checked separately, since either could have changed without
  // the other.
  EXPECT_EQ(dialog.GetRule().GetApproverID().GetAsString(), "42");
  EXPECT_EQ(dialog.EditUser->text().toStdString(), "Buyer Ltd (Tess Tester)");
  // Without any condition the rule is one for every contract.
  dialog.ButtonOKClick();
  auto search = dialog.GetRule().CreateCriteriaSearch();
  // An "and" group with no clauses has nothing that can fail, so even a blank contract matches,
  // and no field definitions are needed to decide it.
  EXPECT_EQ(search->RootGroup().GetOperator(), sgoAnd);
  EXPECT_EQ(search->RootGroup().Clauses().Count(), 0);
  EXPECT_TRUE(dialog.GetRule().Matches(*TQVContract::Create(), nullptr));
}

TEST_F(ApprovalsPage, TheListsEditsKeepTheOrderAndTheSavedRules) {
  auto rules = TQVContractApprovalRules::Create();
  for (const char* id : {"1", "2", "3"}) {
    TQVContractApprovalRule& rule = rules->AddRule();
    // The id is what makes these three count as saved rules; the rule added later through
    // ActionNew has none, and deletion treats the two kinds differently.
    rule.GetContractApprovalRuleID().SetAsString(id);
    rule.GetApproverID().SetAsString("42");
    // The criteria are written as stored XML, without the dialog. For id 1 the row reads: Contract
    // Name equals "rule 1".
    rule.GetRuleCriteria().SetAsString(
        "<qn:contractsearch xmlns:qn=\"quarnel-node-2.2\"><qn:searchclausegroup operator=\"0\"><qn:searchclauses>"
        "<qn:contractsearchclause contractsearchfield=\"0\" operator=\"0\" value=\"rule " + std::string(id) +
        "\"/></qn:searchclauses></qn:searchclausegroup></qn:contractsearch>");
  }
  TFrameQVContractAdministrationApprovals frame;
  // The frame edits the list it is given, so the test can check the rows in the view and the rules
  // behind them side by side.
  frame.Initialize(*rules, nullptr, nullptr);
  QTreeWidget& list = *frame.ListView;
  // Reads the view afresh at each call, because moves and deletions change the rows between
  // checks.
  const auto captions = [&] { return Rows(list, 0); };
  ASSERT_EQ(list.topLevelItemCount(), 3);

  // Cancelling the dialog of a new rule leaves the list as it was.
  frame.EditRule = [](TQVContractApprovalRule&, TQVContractTypes*, TQVSchemaFieldDefinitions*, std::string&) { return false; };
  frame.ActionNew->Execute();
  EXPECT_EQ(rules->GetList().Count(), 3);
  EXPECT_FALSE(frame.Modified());

  // Moves: not up from the first row, not down from the last.
  list.topLevelItem(0)->setSelected(true);
  // The enabled states are refreshed by hand after each change of selection, before they are read.
  frame.UpdateActions();
  EXPECT_FALSE(frame.ActionMoveUp->Enabled());
  EXPECT_TRUE(frame.ActionMoveDown->Enabled());
  // The order goes from 1, 2, 3 to 2, 1, 3.
  frame.ActionMoveDown->Execute();
  EXPECT_EQ(captions()[1], "Contract Name equals \"rule 1\"");
  EXPECT_TRUE(list.topLevelItem(1)->isSelected()) << "the moved rule stays selected";
  // The moved rule is still selected; without clearing, two rows would be selected and the check
  // for the last row would no longer be about a single one.
  list.clearSelection();
  list.topLevelItem(2)->setSelected(true);
  frame.UpdateActions();
  EXPECT_FALSE(frame.ActionMoveDown->Enabled());
  EXPECT_TRUE(frame.ActionMoveUp->Enabled());

  // A rule never saved goes; a saved one stays flagged; the rest counts from 0 again.
  frame.EditRule = [](TQVContractApprovalRule& rule, TQVContractTypes*, TQVSchemaFieldDefinitions*, std::string& xml) {
    rule.GetApproverID().SetAsString("42");
    xml = rule.GetXML();
    return true;
  };
  frame.ActionNew->Execute();
  ASSERT_EQ(list.topLevelItemCount(), 4);
  EXPECT_EQ(captions()[3], "") << "a rule for every contract describes as nothing";
  list.clearSelection();
  list.topLevelItem(0)->setSelected(true);  // rule 2, saved
  list.topLevelItem(3)->setSelected(true);  // the new one
  frame.UpdateActions();
  // The answer is queued before the command runs, as the question is asked while Execute is still
  // under way.
  Prompt.ExpectMessageDlg("Are you sure you want to delete the specified rule(s)?", mrYes);
  frame.ActionDelete->Execute();
  EXPECT_EQ(captions(), (std::vector<std::string>{"Contract Name equals \"rule 1\"", "Contract Name equals \"rule 3\""}));
  ASSERT_EQ(rules->GetList().Count(), 3) << "the saved rule stays in the list";
  std::vector<std::string> state;
  for (int i = 0; i < rules->GetList().Count(); ++i) {
    TQVContractApprovalRule& rule = rules->GetList().GetItem(i);
    // Builds one text per rule: its id, " deleted" if flagged, and its sort order.
    state.push_back(rule.GetContractApprovalRuleID().GetAsString() + (rule.GetIsDeleted().GetAsBoolean() ? " deleted" : "") +
                    " " + rule.GetSortOrder().GetText());
  }
  // Rule 2 keeps its place and its 0 but is flagged, while rules 1 and 3 are numbered 0 and 1. The
  // number 0 therefore occurs twice, because the deleted rule is not counted.
  EXPECT_EQ(state, (std::vector<std::string>{"2 deleted 0", "1 0", "3 1"}));
  EXPECT_TRUE(frame.Modified());
}

}  // namespace
