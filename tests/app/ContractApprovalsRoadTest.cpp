// The approval rules road as the sample buyer walks it in the composed program over the
// stand-in's own sample data: the main window's contract tab, "Contract Administration...", the
// Approvals page with the two sample rules, "New" with a condition and an approver, Finish; a
// contract of the new rule's kind submitted for approval then awaits that approver, and a second
// session lists the rule third.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/contracts/ContractWorkflowRules.h"
#include "client/contracts/UnitContractApprovalRulesEditing.h"
#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractStateMachine.h"
#include "client/contracts/ui/UnitFormQVContractAdministration.h"
#include "client/contracts/ui/UnitFormQVContractApprovalRuleProperties.h"
#include "client/contracts/ui/UnitFrameContractManagement.h"
#include "client/contracts/ui/UnitFrameQVContractAdministrationApprovals.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQVUsers.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/shell/UnitQVCustomSearch.h"
#include "client/shell/UnitSearchGridModel.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "client/shell/ui/UnitFrameSearchGrid.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/app/RoadTestSupport.h"
#include "tools/localservice/LocalService.h"
#include "tools/localservice/LocalStore.h"

namespace {

template <class T>
T* Shown() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* form = dynamic_cast<T*>(widget); form && form->isVisible()) return form;
  return nullptr;
}

class ContractApprovalsRoad : public road_test::TSuiteServiceRoad {
protected:
  // The buyer signs on as the service's own connection answer has it: a sponsor.
  void SetUp() override {
    TSuiteServiceRoad::SetUp();
    TXMLNode answer = LoadXML(road_test::NavigationConnectionAnswer(road_test::SaveDemoConnection(Service->Host(), "Local")));
    answer.SetAttribute("permissionusertypeid", "0");
    Service->SetAnswer("connection", answer.Xml());
  }

  // The main window on the sample connection, its contract tab shown.
  TFrameContractManagement& OpenContractTab() {
    OpenWindow();
    Window->FrameQuarnelTreeView->SelectNode(Window->FrameQuarnelTreeView->Root()->Child(0));
    EXPECT_TRUE(Window->TabsheetContractManagement->TabVisible()) << "the buyer manages contracts";
    QTabBar* bar = Window->PageControl->TabBar();
    for (int i = 0; i < bar->count(); ++i)
      if (bar->tabText(i).trimmed() == "Contract Management") bar->setCurrentIndex(i);
    auto* tab = dynamic_cast<TFrameContractManagement*>(Window->ContractManagementFrame());
    if (!tab) throw std::runtime_error("the contract tab holds no contract frame");
    tab->UpdateActions();
    return *tab;
  }

  static std::vector<std::string> Rows(QTreeWidget& list, int column) {
    std::vector<std::string> rows;
    for (int i = 0; i < list.topLevelItemCount(); ++i) rows.push_back(list.topLevelItem(i)->text(column).toStdString());
    return rows;
  }
};

TEST_F(ContractApprovalsRoad, ANewRuleDecidesTheApproverOfTheNextSubmittedContract) {
  TFrameContractManagement& tab = OpenContractTab();
  ASSERT_TRUE(tab.ActionContractAdministration->Enabled()) << "the buyer may change the approval rules";
  Prompt.ExpectModal("TFormQVContractAdministration", [&](IModalForm&) -> TModalResult {
    auto* form = Shown<TFormQVContractAdministration>();
    EXPECT_NE(form, nullptr);
    if (!form) return mrCancel;
    // The buyer may also change types and fields: Approvals is the third page.
    form->PageControl->setCurrentWidget(form->TabSheetApprovals);
    QTreeWidget& list = *form->FrameApprovals->ListView;
    EXPECT_EQ(Rows(list, 1), (std::vector<std::string>{"Buyer Ltd (Tess Tester)", "Buyer Ltd (Tess Tester)"}));
    Prompt.ExpectModal("TFormQVContractApprovalRuleProperties", [&](IModalForm&) -> TModalResult {
      auto* dialog = Shown<TFormQVContractApprovalRuleProperties>();
      EXPECT_NE(dialog, nullptr);
      if (!dialog) return mrCancel;
      // The condition: the contract's name contains "label printing".
      TSearch& search = dialog->FrameSearchGrid->Mediator().Search();
      TSearchClause& clause = search.RootGroup().ClauseCount() > 0 ? search.RootGroup().Clause(0) : dialog->FrameSearchGrid->AddClause();
      TSearchContext& context = search.Contexts().ContextAt(0);
      clause.SetContext(&context);
      clause.SetField(context.Fields().FieldByName("Contract Name"));
      clause.SetOperator(soContains + 1);  // the grid counts from "none"
      clause.SetValue("label printing");
      // The approver the "..." button takes from the picker: the service's record of Tess Tester.
      SetApproverFromUser(dialog->GetRule(), *dialog->RequestUser("42"), dialog->Roles());
      dialog->ButtonOK->click();
      return dialog->ModalResult();
    });
    form->FrameApprovals->ActionNew->Execute();
    EXPECT_EQ(list.topLevelItemCount(), 3);
    if (list.topLevelItemCount() == 3)
      EXPECT_EQ(list.topLevelItem(2)->text(0).toStdString(), "Contract Name contains \"label printing\"");
    form->ButtonFinish->click();
    return form->ModalResult();
  });
  tab.ActionContractAdministration->Execute();
  ASSERT_TRUE(Prompt.Done());

  // Contract 7004 ("label printing") is approved; revise and submit it again through the service.
  auto contract = TQVContract::Create();
  contract->GetContractID().SetAsString("7004");
  RequestDataObject(*GQuarnelServer, *contract);
  ASSERT_EQ(contract->GetContractStateID().GetState(), contract_workflow::csApproved);
  UpdateDataObject(*GQuarnelServer, contract->GetStateTransitions().AddTransition(contract_workflow::caRevise));
  RequestDataObject(*GQuarnelServer, *contract);
  UpdateDataObject(*GQuarnelServer, contract->GetStateTransitions().AddTransition(contract_workflow::caSubmit));
  Close();

  // A second session: the rule stands third, and 7004 waits for the rules it meets.
  TFrameContractManagement& again = OpenContractTab();
  again.ShowDashboard();
  TQVContractApprovalRuleList& rules = again.ApprovalRules().GetList();
  ASSERT_EQ(rules.Count(), 3);
  EXPECT_EQ(rules.GetItem(2).GetCriteriaDescription(&again.ContractTypes(), &again.FieldDefinitions()),
            "Contract Name contains \"label printing\"");
  auto approvals = TQVContractApprovals::Create();
  approvals->SetXML("<qn:contractapprovals xmlns:qn=\"quarnel-node-2.2\" contractid=\"7004\"/>");
  RequestDataObject(*GQuarnelServer, *approvals);
  const TXMLNode element = LoadXML(approvals->GetXML());
  std::vector<std::string> ruleIds;
  for (const TXMLNode& approval : ChildElements(element)) ruleIds.push_back(approval.GetAttribute("contractapprovalruleid"));
  ASSERT_FALSE(ruleIds.empty());
  EXPECT_EQ(ruleIds.back(), rules.GetItem(2).GetContractApprovalRuleID().GetAsString());
}

}  // namespace
