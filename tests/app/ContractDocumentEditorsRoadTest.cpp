// The contract-document editors' road as the sample buyer walks it in the composed program over
// the stand-in's own sample data: a clause editor frame bound to a sample library clause shows
// its text in the real editor page; the frame's "Text Styles..." opens the subdomain's text
// styles, where a style is added and stored; the library clause is published under a new name
// through the clause properties dialog the program installs; a second session sees both.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QElapsedTimer>
#include <QTableWidget>
#include <QThread>

#include <functional>
#include <memory>

#include "client/contractdocs/UnitContractClauseTextBinding.h"
#include "client/contractdocs/UnitQVContractClauseUtilities.h"
#include "client/contractdocs/UnitQVTextStyle.h"
#include "client/contractdocs/ui/UnitContractClauseTextEditor.h"
#include "client/contractdocs/ui/UnitFormQVContractClauseProperties.h"
#include "client/contractdocs/ui/UnitFormQVTextStyles.h"
#include "client/contractdocs/ui/UnitFrameTinyMCE.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/app/RoadTestSupport.h"
#include "tools/localservice/LocalService.h"

namespace {

template <class T>
T* ShownEditorWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* form = dynamic_cast<T*>(widget); form && form->isVisible()) return form;
  return nullptr;
}

bool WaitForEditorPage(const std::function<bool()>& done, int timeoutMs = 15000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(10);
  }
  return true;
}

class ContractDocumentEditorsRoad : public road_test::TSuiteServiceRoad {
protected:
  void Connect() {
    OpenWindow();
    Window->FrameQuarnelTreeView->SelectNode(Window->FrameQuarnelTreeView->Root()->Child(0));
  }

  static std::unique_ptr<TQVContractClauseLibrary> Library() {
    auto library = TQVContractClauseLibrary::Create();
    RequestDataObject(*GQuarnelServer, *library);
    return library;
  }
  static TQVContractClause* ClauseOf(TQVContractClauseLibrary& library, const std::string& id) {
    for (int i = 0; i < library.GetList().Count(); ++i)
      if (library.GetList().GetItem(i).GetContractClauseID().GetAsString() == id) return &library.GetList().GetItem(i);
    return nullptr;
  }
};

TEST_F(ContractDocumentEditorsRoad, AClauseIsEditedStyledAndPublishedAndTheNextSessionSeesIt) {
  Connect();
  auto library = Library();
  TQVContractClause* listed = ClauseOf(*library, "7001");
  ASSERT_NE(listed, nullptr) << "the sample library's Confidentiality clause";
  auto clause = TQVContractClause::CreateCopy(*listed);
  RequestDataObject(*GQuarnelServer, *clause);  // the library lists clauses without their texts
  clause->GetVariations().GetList().GetItem(1).GetIsDeleted().SetAsBoolean(true);  // one text to edit

  auto frame = std::make_unique<TFrameTinyMCE>();
  // The binding lets go of the frame when it goes, so it goes first.
  auto editorOwner = std::make_unique<TContractClauseTextEditor>(*frame);
  TContractClauseTextEditor& editor = *editorOwner;
  auto documentTemplate = TQVContractDocumentTemplate::Create();
  editor.Bind(documentTemplate.get(), nullptr, nullptr);
  frame->resize(900, 400);
  frame->show();
  editor.SetClause(clause.get());
  ASSERT_TRUE(WaitForEditorPage([&] { return frame->PageReady(); })) << "the editor page never came";
  const std::string stored = TContractClauseTextBinding::CurrentVariation(*clause).GetClauseText().GetAsString();
  ASSERT_FALSE(stored.empty());
  EXPECT_EQ(editor.GetEditorText(), TContractClauseTextBinding::TextForStorage(stored));
  EXPECT_EQ(frame->ComboBoxTextStyle->count(), 3) << "the subdomain's styles in the box";

  // "Text Styles...": the subdomain's styles; a signature style added and stored.
  Prompt.ExpectModal("TFormQVTextStyles", [&](IModalForm&) -> TModalResult {
    auto* window = ShownEditorWindow<TFormQVTextStyles>();
    EXPECT_NE(window, nullptr);
    if (!window) return mrCancel;
    EXPECT_EQ(window->Grid->rowCount(), 3);
    window->ActionAdd->Execute();
    const int row = window->Grid->currentRow();
    window->Grid->item(row, tscName)->setText("Signature");
    window->Grid->item(row, tscItalic)->setCheckState(Qt::Checked);
    window->ButtonOK->click();
    return window->ModalResult();
  });
  frame->ActionTextStylesExecute();
  ASSERT_TRUE(Prompt.Done());
  EXPECT_EQ(frame->ComboBoxTextStyle->count(), 4) << "the editor takes the stored styles";
  EXPECT_TRUE(WaitForEditorPage([&] { return frame->PageReady(); })) << "the page reloads with its content";
  EXPECT_EQ(editor.GetEditorText(), TContractClauseTextBinding::TextForStorage(stored));

  // Publishing the clause: its name and description in the clause properties dialog.
  Prompt.ExpectModal("TFormQVContractClauseProperties", [&](IModalForm&) -> TModalResult {
    auto* dialog = ShownEditorWindow<TFormQVContractClauseProperties>();
    EXPECT_NE(dialog, nullptr);
    if (!dialog) return mrCancel;
    dialog->EditName->setText("Confidentiality and data");
    dialog->ButtonOK->click();
    return dialog->ModalResult();
  });
  ASSERT_TRUE(TQVContractClauseUtilities::PublishClause(*clause));
  ASSERT_TRUE(Prompt.Done());
  editorOwner.reset();
  frame.reset();
  Close();

  // A second session.
  Connect();
  auto styles = TQVTextStyles::Create();
  RequestDataObject(*GQuarnelServer, *styles);
  bool signature = false;
  for (int i = 0; i < styles->GetList().Count(); ++i) {
    TQVTextStyle& style = styles->GetList().GetItem(i);
    if (style.GetName().GetAsString() == "Signature") signature = style.GetIsItalic().GetAsBoolean();
  }
  EXPECT_TRUE(signature);
  auto again = Library();
  bool renamed = false;
  for (int i = 0; i < again->GetList().Count(); ++i)
    renamed = renamed || again->GetList().GetItem(i).GetName().GetAsString() == "Confidentiality and data";
  EXPECT_TRUE(renamed);
}

}  // namespace
