// The contract types road as the sample buyer walks it in the composed program over the
// stand-in's own sample data: the main window's contract tab, "Contract Administration...", the
// Contract Types page with the sample types, New: the type editor with a name, two sections and
// fields taken from the available fields, Finish; the administration window's close box, "Yes"
// to the save question; a second session lists the type and reads its sections back.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QPushButton>
#include <QThread>
#include <cstdlib>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/contracts/UnitContractTypeEditing.h"
#include "client/contracts/ui/UnitFormQVContractAdministration.h"
#include "client/contracts/ui/UnitFormQVContractTypeEditor.h"
#include "client/contracts/ui/UnitFrameContractManagement.h"
#include "client/contracts/ui/UnitFrameQVContractAdministrationContractTypes.h"
#include "client/contracts/ui/UnitFrameQVContractAdministrationFields.h"
#include "client/contracts/ui/UnitFrameQVContractFieldDefinitionsTreeView.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/schemas/ui/UnitFrameQVContractPropertyPanel.h"
#include "client/schemas/ui/UnitFrameQVSchemaTreeView.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/ui/UnitTreeView.h"
#include "tests/app/RoadTestSupport.h"
#include "tools/localservice/LocalService.h"

namespace {

// Scans the application's top-level widgets and returns the first visible one whose dynamic type
// is T, or null when there is none. The modal callbacks below ignore the IModalForm they are given
// and find the concrete form here, so a caller has to check for null before using the result.
template <class T>
T* ShownWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* form = dynamic_cast<T*>(widget); form && form->isVisible()) return form;
  return nullptr;
}

class ContractTypesRoad : public road_test::TSuiteServiceRoad {
protected:
  // The base set-up runs first because Service is used right after it. The prepared connection
  // answer is parsed, its permissionusertypeid is overwritten and the whole is stored again under
  // "connection", before a test opens its window.
  void SetUp() override {
    TSuiteServiceRoad::SetUp();
    TXMLNode answer = LoadXML(road_test::NavigationConnectionAnswer(road_test::SaveDemoConnection(Service->Host(), "Local")));
    answer.SetAttribute("permissionusertypeid", "0");
    Service->SetAnswer("connection", answer.Xml());
  }

  // Selects the first connection, then the tab, and takes the frame from the current Window. The
  // test therefore calls this once for each session instead of keeping the reference past Close().
  TFrameContractManagement& OpenContractTab() {
    OpenWindow();
    Window->FrameQuarnelTreeView->SelectNode(Window->FrameQuarnelTreeView->Root()->Child(0));
    QTabBar* bar = Window->PageControl->TabBar();
    // The tab is matched by its trimmed caption, so its position may change. Without a match the
    // current tab stays as it is, and the cast below decides whether a contract frame is there.
    for (int i = 0; i < bar->count(); ++i)
      if (bar->tabText(i).trimmed() == "Contract Management") bar->setCurrentIndex(i);
    auto* tab = dynamic_cast<TFrameContractManagement*>(Window->ContractManagementFrame());
    // The method returns a reference and has no null to give back, so a missing frame ends the
    // test with an exception.
    if (!tab) throw std::runtime_error("the contract tab holds no contract frame");
    // Refreshes the action states, since the test reads Enabled() on the returned frame straight
    // away.
    tab->UpdateActions();
    return *tab;
  }

  // With ROAD_SCREENSHOTS set, the window at 1400 x 900 with its browser's page drawn.
  static void Shot(QWidget& window, IWebBrowser* browser, const std::string& name) {
    const char* folder = std::getenv("ROAD_SCREENSHOTS");
    if (!folder) return;
    window.resize(1400, 900);
    if (browser) browser->WaitForDocument(20000);
    // Twenty rounds of 100 ms give the page at least two seconds to paint. The sleep blocks this
    // thread, so events are processed in each round.
    for (int i = 0; i < 20; ++i) {
      QApplication::processEvents();
      QThread::msleep(100);
    }
    window.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
  }

  // Finds the inspector row that edits the given property and sets the text through the row's
  // item. It returns void because ASSERT_NE needs that; a failed assertion leaves only this
  // helper, and the caller runs on.
  static void Type(TFrameQVContractInspector& inspector, TQVProperty& property, const std::string& value) {
    TNextPropertyHelper* row = inspector.Helper() ? inspector.Helper()->FindHelper(property) : nullptr;
    ASSERT_NE(row, nullptr) << property.GetName();
    row->Item()->SetAsString(value);
  }

  // Selects the available fields whose captions are in names, then the target section, then runs
  // the include action. A name without a row is passed over here and shows up only in the layout
  // compared at the end of the test.
  static void Include(TFormQVContractTypeEditor& editor, TTreeNodeHelper* section, const std::vector<std::string>& names) {
    QTreeWidget& list = *editor.FrameAvailableFields->TreeView;
    // Drops the selection left by an earlier call, so that fields picked for one section are not
    // picked again for the next.
    list.clearSelection();
    for (int i = 0; i < list.topLevelItemCount(); ++i)
      for (const std::string& name : names)
        if (list.topLevelItem(i)->text(0).toStdString() == name) list.topLevelItem(i)->setSelected(true);
    editor.FrameSchemaTreeView->TreeView->SetSelected(section->Node());
    ASSERT_TRUE(editor.ActionIncludeSelectedField->Enabled());
    editor.ActionIncludeSelectedField->Execute();
  }
};

TEST_F(ContractTypesRoad, ANewTypeWithTwoSectionsIsSavedOnCloseAndSeenInTheNextSession) {
  TFrameContractManagement& tab = OpenContractTab();
  ASSERT_TRUE(tab.ActionContractAdministration->Enabled());
  // The callback runs inside the Execute call further down, so it must be registered before that.
  // Its captures by reference hold because the test's locals outlive the call.
  Prompt.ExpectModal("TFormQVContractAdministration", [&](IModalForm&) -> TModalResult {
    auto* form = ShownWindow<TFormQVContractAdministration>();
    EXPECT_NE(form, nullptr);
    // The ASSERT macros return without a value and cannot be used in a lambda that returns
    // TModalResult, hence the expectation followed by an explicit way out.
    if (!form) return mrCancel;
    EXPECT_EQ(form->PageControl->tabText(1).toStdString(), "Contract &Types");
    form->PageControl->setCurrentWidget(form->TabSheetContractTypes);
    TFrameQVContractAdministrationContractTypes& page = *form->FrameContractTypes;
    const std::vector<std::string> before = page.Captions();
    form->PageControl->setCurrentWidget(form->TabSheetFields);
    Shot(*form, form->FrameFields->WebBrowser, "contract-administration-fields");
    form->PageControl->setCurrentWidget(form->TabSheetContractTypes);
    page.TreeView->setCurrentItem(page.TreeView->topLevelItem(2));
    Shot(*form, page.WebBrowser, "contract-administration-types");
    EXPECT_NE(std::find(before.begin(), before.end(), "Non-disclosure agreement"), before.end());

    // Nested in the same way: the editor's answer is queued before ActionNew opens the editor.
    Prompt.ExpectModal("TFormQVContractTypeEditor", [&](IModalForm&) -> TModalResult {
      auto* editor = ShownWindow<TFormQVContractTypeEditor>();
      EXPECT_NE(editor, nullptr);
      if (!editor) return mrCancel;
      Type(*editor->FrameInspector, editor->ContractType().GetName(), "Logistics services agreement");
      editor->ActionNewSection->Execute();
      // Relies on the new section being the selected node after ActionNewSection. The static_cast
      // below is unchecked, so another kind of node here would be read as a page.
      TTreeNodeHelper* scope = editor->FrameSchemaTreeView->SelectedHelper();
      Type(*editor->FrameInspector, static_cast<TQVSchemaPage*>(scope->DataObject())->GetName(), "Services");
      Include(*editor, scope, {"ScopeOfWork", "Regions"});
      editor->ActionNewSection->Execute();
      TTreeNodeHelper* terms = editor->FrameSchemaTreeView->SelectedHelper();
      Type(*editor->FrameInspector, static_cast<TQVSchemaPage*>(terms->DataObject())->GetName(), "Terms");
      Include(*editor, terms, {"ExpiryDate"});
      Shot(*editor, nullptr, "contract-type-editor-design");
      editor->PageControlRight->setCurrentWidget(editor->TabSheetDetails);
      Shot(*editor, editor->FrameDetails->WebBrowser, "contract-type-editor-details");
      editor->PageControlRight->setCurrentWidget(editor->TabSheetDesign);
      editor->ButtonFinish->click();
      // Hands back the result that the Finish click left on the form instead of a fixed one.
      return editor->ModalResult();
    });
    page.ActionNew->Execute();
    EXPECT_EQ(page.Captions().back(), "Logistics services agreement");
    // Queued before the callback returns, because the question comes up only once mrCancel closes
    // the administration window.
    Prompt.ExpectMessageDlg("Would you like to save your changes?", mrYes);
    return mrCancel;  // the close box
  });
  tab.ActionContractAdministration->Execute();
  ASSERT_TRUE(Prompt.Done());
  Close();

  // A second session lists the type last and reads its sections.
  TFrameContractManagement& again = OpenContractTab();
  again.ShowDashboard();
  TQVContractType* saved = nullptr;
  for (TQVContractType* type : ListedContractTypes(again.ContractTypes()))
    if (type->GetName().GetAsString() == "Logistics services agreement") saved = type;
  ASSERT_NE(saved, nullptr);
  RequestDataObject(*GQuarnelServer, *saved);
  // Vectors of pairs keep the order of sections and of fields, so the comparison also fails when
  // the right fields come back in another order.
  std::vector<std::pair<std::string, std::vector<std::string>>> layout;
  TQVSchemaPageList& pages = saved->GetSchema().GetPages();
  for (int p = 0; p < pages.Count(); ++p) {
    std::vector<std::string> fields;
    for (int f = 0; f < pages.GetItem(p).GetFields().Count(); ++f)
      fields.push_back(pages.GetItem(p).GetFields().GetItem(f).GetSchemaFieldDefinitionID().GetAsString());
    layout.emplace_back(pages.GetItem(p).GetName().GetAsString(), fields);
  }
  using TLayout = std::vector<std::pair<std::string, std::vector<std::string>>>;
  // The parentheses around the expected value are needed: the preprocessor would otherwise split
  // the macro's arguments at the commas inside the braces.
  EXPECT_EQ(layout, (TLayout{{"Services", {"110", "102"}}, {"Terms", {"108"}}}));
}

}  // namespace
