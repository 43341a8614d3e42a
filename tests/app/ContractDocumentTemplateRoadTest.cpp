// The document template's road as the sample buyer walks it in the composed program over the
// stand-in's sample data: Contract Management tab, "Contract Administration...", the Contract
// Types page, the supply agreement type, Edit, "&Document Template...": a clause is added with
// its text in the real editor page, Finish, the type editor's Finish, and the administration
// saved on close; a second session reads the template with the new clause in its place.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QTreeWidget>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/contractdocs/UnitContractClauseTextBinding.h"
#include "client/contractdocs/UnitQVContractClauseUtilities.h"
#include "client/contractdocs/UnitQVContractDocumentCreation.h"
#include "client/contractdocs/ui/UnitContractClauseTextEditor.h"
#include "client/contractdocs/ui/UnitFormQVContractDocumentTemplateEditor.h"
#include "client/contractdocs/ui/UnitFrameQVContractDocumentTreeView.h"
#include "client/contractdocs/ui/UnitFrameTinyMCE.h"
#include "client/contracts/UnitContractTypeEditing.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/contracts/ui/UnitFormQVContractAdministration.h"
#include "client/contracts/ui/UnitFormQVContractTypeEditor.h"
#include "client/contracts/ui/UnitFrameContractManagement.h"
#include "client/contracts/ui/UnitFrameQVContractAdministrationContractTypes.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/ui/UnitTreeView.h"
#include "tests/app/RoadTestSupport.h"
#include "tools/localservice/LocalService.h"

namespace {

// Walks one template edit through nested modal windows. Each window's handler is queued on Prompt
// before the action that opens it, works on the live form, queues the next handler, and returns
// the form's result to the caller waiting on the modal. Handlers find their window as the first
// visible top-level widget of the wanted type, or null when none is shown. After the outermost
// action returns, the session is closed and a second one reads the template back from the service,
// so the final checks see stored data and not the first window's objects.
template <class T>
T* ShownTemplateWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* form = dynamic_cast<T*>(widget); form && form->isVisible()) return form;
  return nullptr;
}

// Polls the condition while pumping events, since the editor page makes its progress through the
// event loop. The condition is tested before the clock, so one that already holds returns at once.
// On timeout it only returns false; the caller turns that into a test failure.
bool WaitForTemplatePage(const std::function<bool()>& done, int timeoutMs = 20000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(10);
  }
  return true;
}

// Compared character for character with the editor's text and again with the stored clause, so
// markup that either side would rewrite cannot be used here.
constexpr const char* NewClauseText = "<p>The supplier insures the goods until delivery.</p>";

class ContractDocumentTemplateRoad : public road_test::TSuiteServiceRoad {
protected:
  // The changed connection answer must be in place before a window opens, because both sessions of
  // the test sign on with it.
  void SetUp() override {
    TSuiteServiceRoad::SetUp();
    TXMLNode answer = LoadXML(road_test::NavigationConnectionAnswer(road_test::SaveDemoConnection(Service->Host(), "Local")));
    answer.SetAttribute("permissionusertypeid", "0");
    Service->SetAnswer("connection", answer.Xml());
  }

  // Called once per session. It throws instead of using ASSERT, which cannot be used in a function
  // that returns a value. The actions are refreshed last, so that the caller can check their
  // enabled state straight away.
  TFrameContractManagement& OpenContractTab() {
    OpenWindow();
    Window->FrameQuarnelTreeView->SelectNode(Window->FrameQuarnelTreeView->Root()->Child(0));
    QTabBar* bar = Window->PageControl->TabBar();
    // The tab is found by its caption, with blanks around it ignored, so the test does not depend
    // on the tab order.
    for (int i = 0; i < bar->count(); ++i)
      if (bar->tabText(i).trimmed() == "Contract Management") bar->setCurrentIndex(i);
    auto* tab = dynamic_cast<TFrameContractManagement*>(Window->ContractManagementFrame());
    if (!tab) throw std::runtime_error("the contract tab holds no contract frame");
    tab->UpdateActions();
    return *tab;
  }

  // With ROAD_SCREENSHOTS set, the window at 1400 x 900.
  static void Shot(QWidget& window, const std::string& name) {
    // Without the variable it returns before touching the window, so ordinary runs neither resize
    // it nor wait.
    const char* folder = std::getenv("ROAD_SCREENSHOTS");
    if (!folder) return;
    window.resize(1400, 900);
    // Twenty rounds of 100 ms give the page about two seconds to redraw at the new size before it
    // is grabbed.
    for (int i = 0; i < 20; ++i) {
      QApplication::processEvents();
      QThread::msleep(100);
    }
    window.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
  }

  // The texts of the template's top-level entries, in order ("" for page breaks and restarts).
  static std::vector<std::string> TopTexts(TQVContractDocumentTemplate& documentTemplate) {
    // Only the root's direct links are walked. Deleted links are left out, but entries that are
    // not clauses keep their place as an empty string: with the sample's five entries, positions 2
    // (page break) and 3 (restart) are empty and the new clause comes out at position 5.
    std::vector<std::string> texts;
    TQVContractSubClauseList& links = documentTemplate.GetRootClause().GetSubClauses().GetList();
    for (int i = 0; i < links.Count(); ++i) {
      TQVContractClause& clause = links.GetItem(i).GetClause();
      if (links.GetItem(i).GetIsDeleted().GetAsBoolean()) continue;
      // A text variation is asked for only when the entry is a real clause.
      texts.push_back(clause.GetContractClauseTypeID().GetAsInteger() == cctClause
                          ? TContractClauseTextBinding::CurrentVariation(clause).GetClauseText().GetAsString()
                          : std::string());
    }
    return texts;
  }
};

TEST_F(ContractDocumentTemplateRoad, AClauseAddedToTheSupplyAgreementsTemplateIsSeenInTheNextSession) {
  TFrameContractManagement& tab = OpenContractTab();
  ASSERT_TRUE(tab.ActionContractAdministration->Enabled());
  // Queued first, run only when the action at the end of the chain is executed. Inside the
  // handlers the checks are EXPECTs, because ASSERT does not compile in a lambda with a result; a
  // check that later lines rely on is therefore followed by its own return of mrCancel.
  Prompt.ExpectModal("TFormQVContractAdministration", [&](IModalForm&) -> TModalResult {
    auto* form = ShownTemplateWindow<TFormQVContractAdministration>();
    EXPECT_NE(form, nullptr);
    if (!form) return mrCancel;
    form->PageControl->setCurrentWidget(form->TabSheetContractTypes);
    TFrameQVContractAdministrationContractTypes& page = *form->FrameContractTypes;
    QTreeWidgetItem* supply = nullptr;
    for (int i = 0; i < page.TreeView->topLevelItemCount(); ++i)
      if (page.TreeView->topLevelItem(i)->text(0).toStdString() == "Supply agreement") supply = page.TreeView->topLevelItem(i);
    EXPECT_NE(supply, nullptr) << "the sample supply agreement type";
    if (!supply) return mrCancel;
    // The Edit action works on the current item, so the type must be selected before it runs. The
    // template window's title later confirms that it was this type.
    page.TreeView->setCurrentItem(supply);

    Prompt.ExpectModal("TFormQVContractTypeEditor", [&](IModalForm&) -> TModalResult {
      auto* editor = ShownTemplateWindow<TFormQVContractTypeEditor>();
      EXPECT_NE(editor, nullptr);
      if (!editor) return mrCancel;
      editor->UpdateActions();
      EXPECT_TRUE(editor->ActionDocumentTemplate->Enabled());
      EXPECT_TRUE(editor->ActionDocumentTemplate->Visible());

      Prompt.ExpectModal("TFormQVContractDocumentTemplateEditor", [&](IModalForm&) -> TModalResult {
        auto* window = ShownTemplateWindow<TFormQVContractDocumentTemplateEditor>();
        EXPECT_NE(window, nullptr);
        if (!window) return mrCancel;
        EXPECT_EQ(window->windowTitle().toStdString(), "Contract Document Template Editor -- Supply agreement");
        TFrameQVContractDocumentTemplateEditor& frame = *window->FrameEditor;
        TFrameQVContractDocumentTreeView& tree = *frame.FrameTreeView;
        TTreeNode* root = tree.TreeView->GetFirstNode();
        EXPECT_EQ(root->Text(), "Supply agreement");
        EXPECT_EQ(root->Count(), 5) << "the sample's clauses, page break and restart";
        // The lines below index entries up to 4, and a failed EXPECT alone would not stop them.
        if (root->Count() < 5) return mrCancel;
        EXPECT_EQ(root->Item(2)->Text(), "(Page Break)");
        EXPECT_EQ(root->Item(3)->Text(), "(Restart Numbering)");
        // The new clause goes in after the selected entry. With the last one (index 4) selected,
        // it must appear at index 5.
        tree.TreeView->SetSelected(root->Item(4));
        Shot(*window, "template-editor-sample");
        // A new clause after the last one, its text typed into the editor page.
        tree.ActionAddLocalClause->Execute();
        // The parent is checked too: the new clause has to be a sibling of the selected entry, not
        // its child.
        EXPECT_EQ(tree.SelectedHelper()->Node()->Parent(), root);
        EXPECT_EQ(root->Item(5), tree.TreeView->Selected());
        // The page loads asynchronously, so no text is set until it reports that it is ready.
        EXPECT_TRUE(WaitForTemplatePage([&] { return frame.FrameClauseTextEditor->PageReady(); })) << "the editor page";
        frame.FrameClauseTextEditor->SetHTML(NewClauseText);
        // Finish comes only after the editor hands back the same text, so that it does not close
        // on the earlier content.
        EXPECT_TRUE(WaitForTemplatePage([&] { return frame.TextEditor().GetEditorText() == NewClauseText; }));
        Shot(*window, "template-editor-new-clause");
        window->ButtonFinish->click();
        return window->ModalResult();
      });
      // Returns only after the template window's handler has run to its end, so the next check
      // already sees the finished template's change on the type.
      editor->ActionDocumentTemplate->Execute();
      EXPECT_TRUE(editor->ContractType().IsModified());
      editor->ButtonFinish->click();
      return editor->ModalResult();
    });
    page.ActionEdit->Execute();
    // The question comes as the administration closes, after this handler has returned, so it is
    // queued here as the last step. Yes is the answer that saves the edited type.
    Prompt.ExpectMessageDlg("Would you like to save your changes?", mrYes);
    return mrCancel;  // the close box
  });
  // Runs the whole chain of handlers queued above. Done then makes sure that no expected window or
  // question is still outstanding.
  tab.ActionContractAdministration->Execute();
  ASSERT_TRUE(Prompt.Done());
  Close();

  // A second session reads the type's template from the service.
  OpenContractTab();
  auto type = TQVDataObjectFactory::CreateObjectFromXML<TQVContractType>(
      "<qn:contracttype xmlns:qn=\"quarnel-node-2.2\" contracttypeid=\"9201\"/>", true);
  // The object starts with nothing but its id. The type is requested first, because the template
  // object to request next is taken from it.
  RequestDataObject(*GQuarnelServer, *type);
  auto* documentTemplate = dynamic_cast<TQVContractDocumentTemplate*>(&type->GetDocumentTemplate());
  ASSERT_NE(documentTemplate, nullptr);
  RequestDataObject(*GQuarnelServer, *documentTemplate);
  // As the editor loads it: clauses the template lists without their contents are fetched.
  TQVContractClauseUtilities::LoadClauseTree(documentTemplate->GetRootClause(), false);
  const std::vector<std::string> texts = TopTexts(*documentTemplate);
  // The sample's five entries and the new clause.
  ASSERT_EQ(texts.size(), 6u);
  EXPECT_EQ(texts.back(), NewClauseText);
  EXPECT_FALSE(texts.front().empty()) << "the sample's own clauses keep their texts";
  TQVContractSubClauseList& links = documentTemplate->GetRootClause().GetSubClauses().GetList();
  TQVContractSubClause& added = links.GetItem(links.Count() - 1);
  EXPECT_FALSE(added.GetClause().IsNew()) << "the service gave the new clause its id";
  EXPECT_EQ(added.GetSubClauseID().GetAsString(), added.GetClause().GetContractClauseID().GetAsString());
  // Sort orders count from 1, so the sixth link, at index 5, carries 6.
  EXPECT_EQ(added.GetSortOrder().GetAsInteger(), 6);
}

}  // namespace
