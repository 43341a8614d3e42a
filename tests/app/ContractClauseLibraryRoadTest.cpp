// The clause library's road as the sample buyer walks it in the composed program over the
// stand-in's sample data: Contract Management tab, "Contract Administration...", the "Clause
// &Library" page, "&Edit" on "Payment terms": the template editor in clause mode, "&Edit..." on
// its rules and variations, the "Net 60" variation renamed in "Clause Variation", OK, Finish; the
// clause goes to the service at once. A second session sees the new name in the library and in
// the supply agreement template that places the clause.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QTreeWidget>

#include <cstdlib>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/contractdocs/UnitQVContractClauseUtilities.h"
#include "client/contractdocs/UnitQVContractDocumentCreation.h"
#include "client/contractdocs/ui/UnitFormQVContractClauseVariationProperties.h"
#include "client/contractdocs/ui/UnitFormQVContractDocumentTemplateEditor.h"
#include "client/contractdocs/ui/UnitFrameQVContractAdministrationClauses.h"
#include "client/contractdocs/ui/UnitFrameQVContractClauseVariations.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/contracts/ui/UnitFormQVContractAdministration.h"
#include "client/contractdocs/ui/UnitFormQVContractDocumentClauseSelection.h"
#include "client/contracts/UnitQVContract.h"
#include "client/contracts/ui/UnitFormQVContractTypeEditor.h"
#include "client/contracts/ui/UnitFrameContractManagement.h"
#include "client/contracts/ui/UnitFrameQVContractAdministrationContractTypes.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/app/RoadTestSupport.h"
#include "tools/localservice/LocalService.h"

namespace {

// Drives the clause library and the template preview through dialogs nested several levels deep.
// Each level scripts the next dialog with Prompt and then executes the action that opens it, so
// the scripts run from the outside in and their results return from the inside out. The fixture
// opens the contract tab and finds pages, clauses and variations for the tests. One test carries a
// rename through a second session to the stored template; the other answers the clause wizard and
// catches the path of the document that the preview opens.
template <class T>
T* ShownLibraryWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* form = dynamic_cast<T*>(widget); form && form->isVisible()) return form;
  return nullptr;
}

class ContractClauseLibraryRoad : public road_test::TSuiteServiceRoad {
protected:
  void SetUp() override {
    // Service is used right after this, so the base set-up has to run first. The altered
    // connection answer then waits for the sign-on in OpenWindow.
    TSuiteServiceRoad::SetUp();
    TXMLNode answer = LoadXML(road_test::NavigationConnectionAnswer(road_test::SaveDemoConnection(Service->Host(), "Local")));
    answer.SetAttribute("permissionusertypeid", "0");
    Service->SetAnswer("connection", answer.Xml());
  }

  TFrameContractManagement& OpenContractTab() {
    OpenWindow();
    Window->FrameQuarnelTreeView->SelectNode(Window->FrameQuarnelTreeView->Root()->Child(0));
    QTabBar* bar = Window->PageControl->TabBar();
    // Matches the tab by its trimmed caption, so its position may change. Without a match the
    // current tab stays, and the cast below decides whether the frame is there.
    for (int i = 0; i < bar->count(); ++i)
      if (bar->tabText(i).trimmed() == "Contract Management") bar->setCurrentIndex(i);
    auto* tab = dynamic_cast<TFrameContractManagement*>(Window->ContractManagementFrame());
    if (!tab) throw std::runtime_error("the contract tab holds no contract frame");
    // Brings the actions' enabled state up to date, because the tests read it straight after this
    // call.
    tab->UpdateActions();
    return *tab;
  }

  // With ROAD_SCREENSHOTS set, the window at 1400 x 900 (dialogs at their own size).
  static void Shot(QWidget& window, const std::string& name, bool full = true) {
    // Without the variable the helper returns before it resizes or waits, so an ordinary run is
    // neither slowed nor changed.
    const char* folder = std::getenv("ROAD_SCREENSHOTS");
    if (!folder) return;
    if (full) window.resize(1400, 900);
    // Twenty rounds of 100 ms give the window about two seconds to lay out and paint, with events
    // handled between the pauses, before it is grabbed.
    for (int i = 0; i < 20; ++i) {
      QApplication::processEvents();
      QThread::msleep(100);
    }
    window.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
  }

  static TFrameQVContractAdministrationClauses* LibraryPage(TFormQVContractAdministration& form) {
    int index = -1;
    // The caption is compared with its "&" shortcut mark included. If the page is absent the index
    // stays -1 and the caller gets null.
    for (int i = 0; i < form.PageControl->count(); ++i)
      if (form.PageControl->tabText(i) == "Clause &Library") index = i;
    if (index < 0) return nullptr;
    form.PageControl->setCurrentIndex(index);
    return dynamic_cast<TFrameQVContractAdministrationClauses*>(form.FrameClauseLibrary);
  }

  static bool SelectByName(TFrameQVContractAdministrationClauses& page, const std::string& name) {
    for (int row = 0; row < page.ListView->count(); ++row)
      if (page.ListView->item(row)->text().toStdString() == name) {
        // Makes the row current and also the only selected one, so whichever of the two an action
        // looks at, it finds this clause.
        page.ListView->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
        return true;
      }
    return false;
  }

  static std::vector<std::string> VariationNames(TQVContractClause& clause) {
    std::vector<std::string> names;
    TQVContractClauseVariationList& list = clause.GetVariations().GetList();
    // A deleted variation can remain in the list with its flag set, so it is filtered out here and
    // the names keep the list's order.
    for (int i = 0; i < list.Count(); ++i)
      if (!list.GetItem(i).GetIsDeleted().GetAsBoolean()) names.push_back(list.GetItem(i).GetName().GetAsString());
    return names;
  }
};

TEST_F(ContractClauseLibraryRoad, AVariationRenamedInTheLibraryIsSeenInTheTemplateOfTheNextSession) {
  TFrameContractManagement& tab = OpenContractTab();
  ASSERT_TRUE(tab.ActionContractAdministration->Enabled());
  // Four scripts are nested here: administration, template editor, variations and variation
  // properties. Nothing inside runs until ActionContractAdministration->Execute() further down.
  Prompt.ExpectModal("TFormQVContractAdministration", [&](IModalForm&) -> TModalResult {
    auto* form = ShownLibraryWindow<TFormQVContractAdministration>();
    EXPECT_NE(form, nullptr);
    if (!form) return mrCancel;
    TFrameQVContractAdministrationClauses* page = LibraryPage(*form);
    EXPECT_NE(page, nullptr) << "the demo user may use contract documents";
    if (!page) return mrCancel;
    EXPECT_EQ(page->ListView->count(), 4) << "the sample library";
    Shot(*form, "clause-library-page");
    EXPECT_TRUE(SelectByName(*page, "Payment terms"));
    page->UpdateActions();
    EXPECT_TRUE(page->ActionEdit->Enabled());

    Prompt.ExpectModal("TFormQVContractDocumentTemplateEditor", [&](IModalForm&) -> TModalResult {
      auto* editor = ShownLibraryWindow<TFormQVContractDocumentTemplateEditor>();
      EXPECT_NE(editor, nullptr);
      if (!editor) return mrCancel;
      TFrameQVContractDocumentTemplateEditor& frame = *editor->FrameEditor;
      frame.UpdateActions();
      EXPECT_TRUE(frame.ActionEditRulesAndVariations->Visible()) << "two variations";
      EXPECT_TRUE(frame.ActionEditRulesAndVariations->Enabled());

      Prompt.ExpectModal("TFormQVContractClauseVariations", [&](IModalForm&) -> TModalResult {
        auto* window = ShownLibraryWindow<TFormQVContractClauseVariations>();
        EXPECT_NE(window, nullptr);
        if (!window) return mrCancel;
        TFrameQVContractClauseVariations& variations = *window->Frame;
        EXPECT_EQ(variations.VariationsNode()->childCount(), 2);
        // Moves to the variation by id; the properties dialog must then show "Net 60", which
        // confirms that the intended one is being edited.
        EXPECT_TRUE(variations.GoToVariation("7104"));
        Shot(*window, "rules-and-variations");
        Prompt.ExpectModal("TFormQVContractClauseVariationProperties", [&](IModalForm&) -> TModalResult {
          auto* dialog = ShownLibraryWindow<TFormQVContractClauseVariationProperties>();
          EXPECT_NE(dialog, nullptr);
          if (!dialog) return mrCancel;
          EXPECT_EQ(dialog->EditName->text().toStdString(), "Net 60");
          dialog->EditName->setText("Net 45");
          Shot(*dialog, "clause-variation", false);
          dialog->ButtonOK->click();
          return dialog->ModalResult();
        });
        variations.ActionEdit->Execute();
        // The tree has to show the new name as soon as the properties dialog closes, before the
        // variations window itself is accepted.
        EXPECT_EQ(variations.TreeView->currentItem()->text(0).toStdString(), "Net 45");
        window->ButtonOK->click();
        return window->ModalResult();
      });
      frame.ActionEditRulesAndVariations->Execute();
      // The rename climbs one level at a time: OK in the properties, OK in the variations window,
      // then Finish here. Cancelling at one of these levels would not exercise the whole path.
      editor->ButtonFinish->click();
      return editor->ModalResult();
    });
    page->ActionEdit->Execute();
    EXPECT_NE(page->PageHtml().find("Net 45"), std::string::npos) << "the library shows the stored clause";
    Shot(*form, "clause-library-edited");
    return mrCancel;  // the close box: the library's edits were stored already
  });
  tab.ActionContractAdministration->Execute();
  ASSERT_TRUE(Prompt.Done());
  Close();

  // A second session: the library and the supply agreement template that places the clause.
  TFrameContractManagement& again = OpenContractTab();
  Prompt.ExpectModal("TFormQVContractAdministration", [&](IModalForm&) -> TModalResult {
    auto* form = ShownLibraryWindow<TFormQVContractAdministration>();
    // A missing form also gives a null page, so one check covers both cases.
    TFrameQVContractAdministrationClauses* page = form ? LibraryPage(*form) : nullptr;
    EXPECT_NE(page, nullptr);
    if (!page) return mrCancel;
    EXPECT_TRUE(SelectByName(*page, "Payment terms"));
    EXPECT_NE(page->PageHtml().find("Net 45"), std::string::npos);
    return mrCancel;
  });
  again.ActionContractAdministration->Execute();
  ASSERT_TRUE(Prompt.Done());

  // The object starts with only its type id and is filled by the request. Its document template
  // needs a request of its own before the clauses can be read.
  auto type = TQVDataObjectFactory::CreateObjectFromXML<TQVContractType>(
      "<qn:contracttype xmlns:qn=\"quarnel-node-2.2\" contracttypeid=\"9201\"/>", true);
  RequestDataObject(*GQuarnelServer, *type);
  auto* documentTemplate = dynamic_cast<TQVContractDocumentTemplate*>(&type->GetDocumentTemplate());
  ASSERT_NE(documentTemplate, nullptr);
  RequestDataObject(*GQuarnelServer, *documentTemplate);
  // Loads the clause tree before the links are followed, since GetClause() below is expected to
  // give a clause with its variations.
  TQVContractClauseUtilities::LoadClauseTree(documentTemplate->GetRootClause(), false);
  TQVContractSubClauseList& links = documentTemplate->GetRootClause().GetSubClauses().GetList();
  TQVContractClause* placed = nullptr;
  for (int i = 0; i < links.Count(); ++i)
    if (links.GetItem(i).GetSubClauseID().GetAsString() == "7002") placed = &links.GetItem(i).GetClause();
  ASSERT_NE(placed, nullptr) << "the supply agreement places Payment terms";
  // The exact list shows that the rename changed the second variation in place: "Net 30" is
  // untouched, "Net 60" is gone and no third entry was added.
  EXPECT_EQ(VariationNames(*placed), (std::vector<std::string>{"Net 30", "Net 45"}));
}

// The supply agreement template previewed from the type editor: "Clause Selection" asks for
// each clause whose rules leave a choice, on the real page; the choices reach the document.
TEST_F(ContractClauseLibraryRoad, APreviewAsksForTheClausesWhoseRulesLeaveAChoice) {
  TFrameContractManagement& tab = OpenContractTab();
  std::string opened;
  // Stands in for opening the document in a real program: it records the path and reports success.
  // It holds a reference to the local string, so it has to be taken out again before the test
  // ends.
  SetDefaultProgramOpener([&](const std::string& path, std::string&) {
    opened = path;
    return true;
  });
  int pages = 0;
  Prompt.ExpectModal("TFormQVContractAdministration", [&](IModalForm&) -> TModalResult {
    auto* form = ShownLibraryWindow<TFormQVContractAdministration>();
    if (!form) return mrCancel;
    form->PageControl->setCurrentWidget(form->TabSheetContractTypes);
    TFrameQVContractAdministrationContractTypes& page = *form->FrameContractTypes;
    for (int i = 0; i < page.TreeView->topLevelItemCount(); ++i)
      if (page.TreeView->topLevelItem(i)->text(0).toStdString() == "Supply agreement")
        page.TreeView->setCurrentItem(page.TreeView->topLevelItem(i));
    Prompt.ExpectModal("TFormQVContractTypeEditor", [&](IModalForm&) -> TModalResult {
      auto* editor = ShownLibraryWindow<TFormQVContractTypeEditor>();
      if (!editor) return mrCancel;
      Prompt.ExpectModal("TFormQVContractDocumentTemplateEditor", [&](IModalForm&) -> TModalResult {
        auto* window = ShownLibraryWindow<TFormQVContractDocumentTemplateEditor>();
        if (!window) return mrCancel;
        TFrameQVContractDocumentTemplateEditor& frame = *window->FrameEditor;
        // Trial values are the fields dialog's road; here every field stays empty.
        frame.EditPreviewFields = [](TQVContract&, TQVContractType&, TQVSchemaFieldDefinitions*) { return true; };
        Prompt.ExpectModal("TFormQVContractDocumentClauseSelection", [&](IModalForm&) -> TModalResult {
          auto* wizard = ShownLibraryWindow<TFormQVContractDocumentClauseSelection>();
          EXPECT_NE(wizard, nullptr);
          if (!wizard) return mrCancel;
          EXPECT_GE(wizard->NodeCount(), 1);
          // Turns at most ten pages, so a wizard that never reaches mrOk cannot hang the test. It
          // stops as soon as Next has finished the wizard.
          for (int guard = 0; guard < 10 && wizard->ModalResult() != mrOk; ++guard) {
            ++pages;
            QElapsedTimer timer;
            timer.start();
            // The page loads while events are processed, so this pumps them until a script gives
            // an answer, for at most 15 seconds on each page.
            while (!wizard->WebBrowser->EvaluateScript("String(typeof GetSelectedVariationID)").has_value() &&
                   timer.elapsed() < 15000)
              QApplication::processEvents(QEventLoop::AllEvents, 50);
            if (guard == 0) Shot(*wizard, "clause-selection-page");
            // The page's last choice: the second variation, or leaving an optional clause out.
            wizard->WebBrowser->EvaluateScript(
                "(function(){var v=document.getElementsByName('variation');v[v.length-1].checked=true;return 'x';})()");
            wizard->ButtonNext->click();
          }
          return wizard->ModalResult();
        });
        frame.ActionPreviewInWord->Execute();
        // Expected only now, after the preview, because the question belongs to closing the
        // editor. Answering No leaves the stored template as it was for this test.
        Prompt.ExpectMessageDlg("Would you like to save your changes?", mrNo);
        return mrCancel;
      });
      editor->ActionDocumentTemplate->Execute();
      // Nothing changed in the type: the editor closes without asking.
      return mrCancel;
    });
    page.ActionEdit->Execute();
    return mrCancel;
  });
  tab.ActionContractAdministration->Execute();
  // EXPECT lets the test go on after a failure, so the reset of the opener on the next line is
  // still reached.
  EXPECT_TRUE(Prompt.Done());
  SetDefaultProgramOpener({});
  // The counter rises only inside the wizard's script, so at least one page was really put to the
  // user.
  EXPECT_GE(pages, 1);
  EXPECT_FALSE(opened.empty()) << "the preview was written and opened";
}

}  // namespace
