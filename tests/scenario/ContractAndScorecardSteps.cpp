// Step 5 of the sourcing cycle: an approval rule for the cycle's contracts, the winner's supply
// agreement made in "Contract Properties" with its document generated from the type's template,
// then submitted, approved and implemented from the contract page's links. The second session's
// check of contracts and scorecards is here too.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

#include "client/contractdocs/ui/UnitFormQVContractDocumentClauseSelection.h"
#include "client/contracts/UnitContractApprovalRulesEditing.h"
#include "client/contracts/UnitContractGridModel.h"
#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractStateMachine.h"
#include "client/contracts/ui/UnitContractAttendeesGridHelper.h"
#include "client/contracts/ui/UnitFormQVContractAdministration.h"
#include "client/contracts/ui/UnitFormQVContractApprovalRuleProperties.h"
#include "client/contractdocs/ui/UnitFormQVContractDocumentCreation.h"
#include "client/contracts/ui/UnitFormQVContractPropertiesWizard.h"
#include "client/contracts/ui/UnitFrameContractManagement.h"
#include "client/contracts/ui/UnitFrameQVContractAdministrationApprovals.h"
#include "client/contracts/ui/UnitFrameQVContractPropertiesAttendees.h"
#include "client/contractdocs/ui/UnitFrameQVContractPropertiesDocuments.h"
#include "client/contracts/ui/UnitFrameQVContractPropertiesGeneral.h"
#include "client/core/UnitQVUsers.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/schemas/ui/UnitFrameQVSchemaInstancePropertyPanel.h"
#include "client/shell/UnitQVCustomSearch.h"
#include "client/shell/UnitSearchGridModel.h"
#include "client/shell/ui/UnitFrameSearchGrid.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitNextPropertyPanel.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/scenario/ContractAndScorecardSupport.h"
#include "tests/scenario/ScenarioCycle.h"

namespace scenario_cycle {

// Declared outside the unnamed namespace on purpose: inside it, the declaration would name a
// separate function with internal linkage. CheckContractsAndScorecardsInSecondSession calls this
// one as its last step.
void CheckScorecardInSecondSession(TScenarioCycle& cycle);

namespace {

// Looked up with findText in the contract type box, which by default matches the whole text and
// its case, so this must equal the box's entry exactly.
constexpr const char* AgreementType = "Supply agreement";
// The approval rule's condition: every contract of this cycle carries it in its name.
constexpr const char* RuleCondition = "sourcing cycle 2027";

// Finds an open form by its concrete class, for modal handlers that need members IModalForm does
// not offer. Hidden windows are skipped, the first visible match wins, and the result is null when
// there is none. The caller does not own the form.
template <class T>
T* ShownForm() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* form = dynamic_cast<T*>(widget); form && form->isVisible()) return form;
  return nullptr;
}

std::vector<std::string> Column(QTreeWidget& list, int column) {
  std::vector<std::string> rows;
  for (int i = 0; i < list.topLevelItemCount(); ++i) rows.push_back(list.topLevelItem(i)->text(column).toStdString());
  return rows;
}

// The grid's rows, cells separated by "|".
std::string GridTexts(QTableWidget& grid) {
  std::string text;
  for (int row = 0; row < grid.rowCount(); ++row) {
    // A cell without an item still adds its separator, so the columns stay aligned: "a", no item,
    // "c" becomes "a||c". Column 0 gets no separator in front.
    for (int column = 0; column < grid.columnCount(); ++column)
      text += (column ? "|" : "") + (grid.item(row, column) ? grid.item(row, column)->text().toStdString() : std::string());
    text += "\n";
  }
  return text;
}

// The Document tab's grid: the generated document as revision 1.0 by the buyer, with the link
// for a minor revision under it.
void ExpectGeneratedRevision(QTableWidget& grid) {
  const std::string rows = GridTexts(grid);
  // The checks below read rows 0 and 1, so a wrong count ends this helper here. The ASSERT returns
  // from this function only; a calling handler carries on after it.
  ASSERT_EQ(grid.rowCount(), 2) << rows;
  // A missing item reads as an empty string, so it fails the comparison with the grid's text as
  // message instead of dereferencing null.
  const auto cell = [&grid](int row, int column) {
    return grid.item(row, column) ? grid.item(row, column)->text().toStdString() : std::string();
  };
  EXPECT_EQ(cell(0, 2), "1.0") << rows;
  const std::string name = cell(0, 3);
  // The length test comes first because size() - 5 is unsigned and would wrap for a shorter name.
  // It also asks for something before the extension: "a.docx" passes with six characters, ".docx"
  // alone does not.
  EXPECT_TRUE(name.size() > 5 && name.substr(name.size() - 5) == ".docx") << rows;
  EXPECT_EQ(cell(0, 5), "Tess Tester") << rows;
  EXPECT_EQ(cell(1, 3), "upload new revision...") << rows;
}

// The grid's row of the contract, selected as a click does; false when it is not listed.
bool SelectGridRow(TFrameContractManagement& tab, const std::string& name) {
  TContractGridModel& grid = tab.FrameContractGrid->Model();
  for (int row = 0; row < grid.RowCount(); ++row)
    if (grid.RowVisible(row) && grid.Cell(grid.ColumnByTag(cgcName), row) == name) {
      grid.SelectRow(row, false);
      // Pending events are run before the selection is read back, so that work queued by the
      // selection is done by then.
      QApplication::processEvents();
      // A matching row alone is not enough: the model must also report a selected contract.
      // Callers may therefore dereference SelectedContract() after a true result. The first match
      // decides and later rows are not tried.
      return grid.SelectedContract() != nullptr;
    }
  return false;
}

// "Contract Administration...", its Approvals page: a rule for the cycle's contracts with the
// buyer as approver, Finish.
void AddApprovalRule(TScenarioCycle& cycle, TFrameContractManagement& tab) {
  ASSERT_TRUE(tab.ActionContractAdministration->Enabled()) << "the buyer may change the approval rules";
  size_t before = 0;
  // The expectation is set before the action that opens the form is executed at the end of this
  // function. The handler plays the user's part and returns the form's modal result. It captures
  // locals by reference, so it has to run before this function returns.
  cycle.Prompt->ExpectModal("TFormQVContractAdministration", [&](IModalForm&) -> TModalResult {
    auto* form = ShownForm<TFormQVContractAdministration>();
    // ASSERT macros return without a value and so do not compile in a handler that returns
    // TModalResult. An EXPECT followed by an explicit mrCancel takes their place here and in the
    // other handlers.
    EXPECT_NE(form, nullptr);
    if (!form) return mrCancel;
    form->PageControl->setCurrentWidget(form->TabSheetApprovals);
    QTreeWidget& list = *form->FrameApprovals->ListView;
    // Counted before the new rule is made, so the later check for one more row holds whatever
    // rules the list already had.
    before = list.topLevelItemCount();
    // Nested expectation: it is set while the outer form is open, and ActionNew further down opens
    // the dialog it waits for.
    cycle.Prompt->ExpectModal("TFormQVContractApprovalRuleProperties", [&](IModalForm&) -> TModalResult {
      auto* dialog = ShownForm<TFormQVContractApprovalRuleProperties>();
      EXPECT_NE(dialog, nullptr);
      if (!dialog) return mrCancel;
      TSearch& search = dialog->FrameSearchGrid->Mediator().Search();
      // An existing first clause is reused and one is added only when the search has none, so the
      // rule does not gain a second clause beside the one filled here.
      TSearchClause& clause =
          search.RootGroup().ClauseCount() > 0 ? search.RootGroup().Clause(0) : dialog->FrameSearchGrid->AddClause();
      TSearchContext& context = search.Contexts().ContextAt(0);
      clause.SetContext(&context);
      // The field is looked up in the fields of the context that was just given to the clause, so
      // the two belong together.
      clause.SetField(context.Fields().FieldByName("Contract Name"));
      clause.SetOperator(soContains + 1);  // the grid counts from "none"
      clause.SetValue(RuleCondition);
      // The approver as the "..." button's picker leaves it: the service's record of the buyer.
      SetApproverFromUser(dialog->GetRule(), *dialog->RequestUser("42"), dialog->Roles());
      Shot(cycle, *dialog, "contract-approval-rule");
      dialog->ButtonOK->click();
      return dialog->ModalResult();
    });
    form->FrameApprovals->ActionNew->Execute();
    EXPECT_EQ(list.topLevelItemCount(), static_cast<int>(before) + 1);
    if (list.topLevelItemCount() > 0) {
      // The new rule is expected as the last row. Its first column is the condition in words:
      // Contract Name contains "sourcing cycle 2027".
      QTreeWidgetItem* added = list.topLevelItem(list.topLevelItemCount() - 1);
      EXPECT_EQ(added->text(0).toStdString(), std::string("Contract Name contains \"") + RuleCondition + "\"");
      EXPECT_EQ(added->text(1).toStdString(), "Buyer Ltd (Tess Tester)");
    }
    Shot(cycle, *form, "contract-approvals");
    form->ButtonFinish->click();
    return form->ModalResult();
  });
  tab.ActionContractAdministration->Execute();
  ASSERT_TRUE(cycle.Prompt->Done()) << cycle.Prompt->Pending();
}

// The checklist: the clause choices (each clause's first variation), the validation, the
// preview (the desktop's program "opens" it: the file is kept for the read-back) and Save Revision.
TModalResult GenerateInChecklist(TScenarioCycle& cycle, std::string& preview) {
  // The preview parameter is an output: it gets the path of the kept copy, and stays as it was if
  // no file is opened. NewContract passes cycle.DocumentPath, which RunContractSteps later
  // requires to be filled.
  auto* checklist = ShownForm<TFormQVContractDocumentCreation>();
  EXPECT_NE(checklist, nullptr);
  if (!checklist) return mrCancel;
  EXPECT_EQ(checklist->windowTitle().toStdString(), "Document Generation Checklist");
  EXPECT_FALSE(checklist->ButtonPreview->isEnabled()) << "the clauses need their choices first";
  int pages = 0;
  cycle.Prompt->ExpectModal("TFormQVContractDocumentClauseSelection", [&](IModalForm&) -> TModalResult {
    auto* wizard = ShownForm<TFormQVContractDocumentClauseSelection>();
    EXPECT_NE(wizard, nullptr);
    if (!wizard) return mrCancel;
    // One wizard form shows the clauses one after another, so a single handler loops over them
    // until Next ends it with mrOk. The guard stops after ten rounds, so a wizard that does not
    // finish cannot hang the test; its result is then returned as it stands.
    for (int guard = 0; guard < 10 && wizard->ModalResult() != mrOk; ++guard) {
      ++pages;
      // The page is ready once its script defines GetSelectedVariationID: typeof then gives
      // "function", and "undefined" before that. An evaluation without a result counts as not
      // ready.
      WaitFor([&] { return wizard->WebBrowser->EvaluateScript("String(typeof GetSelectedVariationID)").value_or("") == "function"; },
              15000);
      if (guard == 0) Shot(cycle, *wizard, "contract-clause-selection");
      // The choice is made in the page's own elements, so at least one named "variation" must
      // exist. Setting checked from a script fires no change event.
      wizard->WebBrowser->EvaluateScript(
          "(function(){var v=document.getElementsByName('variation');v[0].checked=true;return 'x';})()");
      wizard->ButtonNext->click();
    }
    return wizard->ModalResult();
  });
  checklist->ButtonSelectVariations->click();
  EXPECT_TRUE(cycle.Prompt->Done()) << cycle.Prompt->Pending();
  EXPECT_GE(pages, 1);
  EXPECT_EQ(checklist->GridValidation->rowCount(), 1);
  if (checklist->GridValidation->rowCount() > 0 && checklist->GridValidation->item(0, 1))
    EXPECT_EQ(checklist->GridValidation->item(0, 1)->text().toStdString(), "No errors or warnings occurred during validation.");
  EXPECT_TRUE(checklist->ButtonPreview->isEnabled());
  std::string opened;
  // While this launcher is set, opening a file only records its path. Returning true reports the
  // opening as successful.
  SetShellOpenLauncher([&opened](const std::string& path, std::string&) {
    opened = path;
    return true;
  });
  checklist->ButtonPreview->click();
  // The launcher holds a reference to the local variable opened, so it must be removed before this
  // function returns; a later opening would otherwise write to a variable that no longer exists.
  SetShellOpenLauncher({});
  EXPECT_FALSE(opened.empty()) << "the preview is opened in the desktop's program";
  if (!opened.empty()) {
    // Only the file name is kept and put into the step's folder. Overwriting is allowed because
    // copy_file would otherwise throw when an earlier run left a file of the same name.
    preview = StepFolder("contract") + "/" + std::filesystem::path(opened).filename().string();
    std::filesystem::copy_file(opened, preview, std::filesystem::copy_options::overwrite_existing);
  }
  Shot(cycle, *checklist, "contract-document-checklist");
  EXPECT_TRUE(checklist->ButtonSaveRevision->isEnabled());
  // The handler is called directly, which would run whatever the button's state, unlike click(),
  // which does nothing on a disabled button. That is why the enabled state is checked separately
  // just before.
  checklist->ButtonSaveRevisionClick();
  return checklist->ModalResult();
}

// "&New Contract...": the supply agreement with the winner as party and its document generated
// on the Document tab, Finish.
void NewContract(TScenarioCycle& cycle, TFrameContractManagement& tab) {
  const TCompanyChoice winner = Winner(cycle);
  ASSERT_TRUE(tab.ActionNewContract->Enabled()) << "the buyer may create contracts";
  cycle.Prompt->ExpectModal("TFormQVContractPropertiesWizard", [&](IModalForm& modal) -> TModalResult {
    // A cast to a reference throws std::bad_cast if the modal form is of another class, so no null
    // check is needed here, unlike after ShownForm.
    auto& dialog = dynamic_cast<TFormQVContractPropertiesWizard&>(modal);
    dialog.resize(1000, 680);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Contract Properties");
    TFrameQVContractPropertiesGeneral& general = *dialog.FrameGeneral;
    // findText gives -1 when the type is missing. The EXPECT records that and the handler goes on,
    // with index -1 clearing the box's selection.
    const int type = general.ComboBoxContractType->findText(AgreementType);
    EXPECT_GE(type, 0) << "the type with a document template";
    general.ComboBoxContractType->setCurrentIndex(type);
    // The name ends in RuleCondition, which is what makes the approval rule added before apply to
    // this contract.
    general.EditContractName->setText(QString::fromStdString(cycle.ContractName));
    general.MemoContractDescription->setPlainText("Awarded in the sourcing cycle.\nDeliveries from January.");
    Shot(cycle, dialog, "contract-properties-general");
    dialog.ActionNext->Execute();
    EXPECT_EQ(dialog.ActivePageIndex(), cppAttendees);

    TFrameQVContractPropertiesAttendees& attendees = *dialog.FrameAttendees;
    cycle.Prompt->ExpectModal("TFormCompaniesAndUsers",
                              [&](IModalForm& picker) { return PickCompanies(picker, {winner.Name}); });
    attendees.ActionAddParty->Execute();
    EXPECT_TRUE(cycle.Prompt->Done()) << cycle.Prompt->Pending();
    bool listed = false;
    // The whole list is searched because the winner need not be the only party or stand in a fixed
    // row.
    for (int i = 0; i < attendees.Grid->topLevelItemCount(); ++i)
      if (attendees.Grid->topLevelItem(i)->text(TContractAttendeesGridHelper::colPartyName).toStdString() == winner.Name)
        listed = true;
    EXPECT_TRUE(listed) << "the winner is a party";
    Shot(cycle, dialog, "contract-properties-attendees");
    // The agreement's annual value, as typed into its row on Contract Fields: large enough for the
    // clause rule "Large agreements".
    bool valued = false;
    // Next is executed until the Documents page is reached, and the Fields page is filled in when
    // it comes by. The guard limits this to five steps if a page refuses to advance; the page
    // check after the loop then fails.
    for (int guard = 0; guard < 5 && dialog.ActivePageIndex() < cppDocuments; ++guard) {
      if (dialog.ActivePageIndex() == cppFields) {
        const TNextPropertyHelperSchemaInstanceValueHelperList& rows = dialog.FrameFields->FrameInspector->Helper().ValueHelpers();
        // The row is found by its field definition's id, not by position. A field without a row is
        // passed over, which leaves valued false for the check after the loop.
        for (int i = 0; i < rows.Count(); ++i)
          if (rows.Item(i).Field().GetSchemaFieldDefinitionID().GetAsString() == "107" && rows.Item(i).Row()) {
            rows.Item(i).Row()->SetAsString("250000");
            valued = true;
          }
        Shot(cycle, dialog, "contract-properties-fields");
      }
      dialog.ActionNext->Execute();
    }
    EXPECT_TRUE(valued) << "the supply agreement's annual value";
    EXPECT_EQ(dialog.ActivePageIndex(), cppDocuments);

    auto* documents = dynamic_cast<TFrameQVContractPropertiesDocuments*>(dialog.FrameDocuments->TabWidget());
    EXPECT_NE(documents, nullptr);
    if (!documents) return mrCancel;
    // The actions are updated explicitly so that the enabled state read next reflects the data
    // entered on the earlier pages.
    documents->UpdateActions();
    EXPECT_TRUE(documents->ActionGenerateDocument->Enabled());
    cycle.Prompt->ExpectModal("TFormQVContractDocumentCreation",
                              [&](IModalForm&) { return GenerateInChecklist(cycle, cycle.DocumentPath); });
    documents->ActionGenerateDocument->Execute();
    EXPECT_TRUE(cycle.Prompt->Done()) << cycle.Prompt->Pending();
    ExpectGeneratedRevision(*documents->Grid);
    Shot(cycle, dialog, "contract-properties-document");
    dialog.ActionFinish->Execute();
    return dialog.ModalResult();
  });
  tab.ActionNewContract->Execute();
  ASSERT_TRUE(cycle.Prompt->Done()) << cycle.Prompt->Pending();
  // After Finish the grid is expected to have the new contract selected. Transition relies on the
  // same selection for each workflow step.
  TQVContract* selected = tab.FrameContractGrid->Model().SelectedContract();
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->GetName().GetAsString(), cycle.ContractName);
  EXPECT_FALSE(selected->IsNew()) << "the service gave it its id";
  // Stored last, once the contract is known to exist. The second session skips its contract checks
  // when this id is empty.
  cycle.ContractId = selected->GetContractID().GetAsString();
}

// The page's workflow link, clicked; the state the grid's contract is in afterwards.
TContractState Transition(TFrameContractManagement& tab, const char* link, int action) {
  // The link is looked up in the page's HTML, then its action is run with the argument a click
  // would carry, such as "value=" and the action's number. The surrounding ">" and "</a>" match
  // the whole caption, so "Approve" is not found in "Submit for Approval".
  const std::string page = tab.PageHTML(TFrameContractManagement::pgContractList);
  EXPECT_NE(page.find(std::string(">") + link + "</a>"), std::string::npos) << "the page offers \"" << link << "\"\n" << page;
  EXPECT_TRUE(tab.ExecuteLinkAction("ActionWebBrowserPerformTransition", "value=" + std::to_string(action)));
  // The selection is fetched again after the action. With nothing selected the result is
  // csInvalid, which fails the caller's comparison instead of dereferencing null.
  TQVContract* contract = tab.FrameContractGrid->Model().SelectedContract();
  return contract ? contract->GetContractStateID().GetState() : contract_workflow::csInvalid;
}

// The docx read back with python-docx: its paragraphs' numbering and texts.
std::string ReadDocument(const std::string& path) {
  // Each non-blank paragraph becomes one line: "N " if it carries numbering itself, "- " if not,
  // and "H " for headers and footers. Numbering that comes only from a paragraph style is printed
  // as "- ".
  return RunPython(
      "import sys, docx\n"
      "d = docx.Document(sys.argv[1])\n"
      "for p in d.paragraphs:\n"
      "    numbered = p._p.pPr is not None and p._p.pPr.numPr is not None\n"
      "    if p.text.strip(): print(('N ' if numbered else '- ') + p.text)\n"
      "for s in d.sections:\n"
      "    for p in s.header.paragraphs + s.footer.paragraphs:\n"
      "        if p.text.strip(): print('H ' + p.text)\n",
      {path});
}

}  // namespace

void RunContractSteps(TScenarioCycle& cycle) {
  // Set before anything else because NewContract types this name and the second session searches
  // the grid for it.
  cycle.ContractName = Winner(cycle).Name + " - supply agreement, " + RuleCondition;
  TFrameContractManagement& tab = ContractTab(cycle);
  AddApprovalRule(cycle, tab);
  // A failed ASSERT in a helper leaves only that helper, so the test's state is asked here.
  // Without this the later steps would run without a rule or a contract.
  if (::testing::Test::HasFatalFailure()) return;
  NewContract(cycle, tab);
  if (::testing::Test::HasFatalFailure()) return;
  Shot(cycle, *cycle.Window(), "contract-page-drafting");

  // Submitted, the rule makes the buyer its approver; approved, then implemented.
  EXPECT_EQ(Transition(tab, "Submit for Approval", contract_workflow::caSubmit), contract_workflow::csApproval);
  // Read between submitting and approving, while the contract is still waiting for its approver.
  EXPECT_NE(tab.PageHTML(TFrameContractManagement::pgContractList).find("Buyer Ltd (Tess Tester)"), std::string::npos)
      << "the page names the rule's approver";
  Shot(cycle, *cycle.Window(), "contract-page-approval");
  // Each transition starts from the state the one before it left, so the order of these calls
  // matters.
  EXPECT_EQ(Transition(tab, "Approve", contract_workflow::caApprove), contract_workflow::csApproved);
  EXPECT_EQ(Transition(tab, "Implement", contract_workflow::caImplement), contract_workflow::csImplemented);
  Shot(cycle, *cycle.Window(), "contract-page-implemented");

  // The document as Word shows it: every clause numbered, the supplier named through its field.
  ASSERT_FALSE(cycle.DocumentPath.empty());
  const std::string text = ReadDocument(cycle.DocumentPath);
  std::vector<std::string> clauses;
  size_t start = 0;
  // Splits the text at newlines and drops empty lines: "N a\n\nN b\n" gives "N a" and "N b". Text
  // after the last newline would be left out, but print ends each line with one.
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    if (end > start) clauses.push_back(text.substr(start, end - start));
  // Fatal because the checks below index 0 to 3. Header, footer and unnumbered lines count too, so
  // any extra text in the document shows up here.
  ASSERT_EQ(clauses.size(), 4u) << text;
  for (const std::string& clause : clauses) EXPECT_EQ(clause.substr(0, 2), "N ") << "a numbered clause: " << clause;
  EXPECT_EQ(clauses[0], "N Both parties shall keep confidential all information exchanged under this agreement for five "
                        "years after its end, including the terms agreed with " + Winner(cycle).Name + ".")
      << "the large agreements' variation, the supplier's name in its field";
  EXPECT_EQ(clauses[1], "N Invoices are payable within thirty days of receipt.");
  EXPECT_EQ(clauses[2], "N Late payments carry interest at the statutory rate.") << "the sub-clause";
  EXPECT_EQ(clauses[3], "N Either party may end this agreement with ninety days' written notice.");
}

void CheckContractsAndScorecardsInSecondSession(TScenarioCycle& cycle) {
  // The id is filled only when the first session created the contract. Without it the contract
  // part is passed over and the scorecard check still runs.
  if (!cycle.ContractId.empty()) {
    TFrameContractManagement& tab = ContractTab(cycle);
    ASSERT_TRUE(tab.FrameTreeView->SelectMyContractsInbox());
    // The Inbox has to be chosen first, since SelectGridRow sees only the rows the grid currently
    // lists.
    ASSERT_TRUE(SelectGridRow(tab, cycle.ContractName)) << "the contract is listed in My Contracts' Inbox";
    EXPECT_EQ(tab.FrameContractGrid->Model().SelectedContract()->GetContractStateID().GetState(),
              contract_workflow::csImplemented);
    const std::string page = tab.PageHTML(TFrameContractManagement::pgContractList);
    EXPECT_NE(page.find("Implemented"), std::string::npos) << page;
    EXPECT_NE(page.find("Buyer Ltd (Tess Tester)"), std::string::npos) << "the rule's approver\n" << page;
    // The generated document is the contract's revision on its Document tab.
    tab.UpdateActions();
    EXPECT_TRUE(tab.ActionEditContract->Enabled());
    cycle.Prompt->ExpectModal("TFormQVContractPropertiesWizard", [&](IModalForm& modal) -> TModalResult {
      auto& dialog = dynamic_cast<TFormQVContractPropertiesWizard&>(modal);
      // Goes straight to the page through the tree, where a new contract is taken there with Next.
      dialog.SelectPageInTree(cppDocuments);
      auto* documents = dynamic_cast<TFrameQVContractPropertiesDocuments*>(dialog.FrameDocuments->TabWidget());
      EXPECT_NE(documents, nullptr);
      if (!documents) return mrCancel;
      ExpectGeneratedRevision(*documents->Grid);
      Shot(cycle, dialog, "contract-document-tab-second-session");
      // The dialog is opened only to read its grid, so it is cancelled, not finished.
      return mrCancel;
    });
    tab.ActionEditContract->Execute();
    EXPECT_TRUE(cycle.Prompt->Done()) << cycle.Prompt->Pending();
  }
  CheckScorecardInSecondSession(cycle);
}

}  // namespace scenario_cycle
