// The survey editor's "Table Editor" offscreen with a headless grid page on the stand-in's sample
// survey: the page's clicks reach the editor through its "ActionForm", the toolbar's commands
// change the grid, a disabled request is refused with a message, the headers and widths come back
// from the page, and "Copy Table Cells" copies the selected cell's settings to the toggled cells.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QApplication>
#include <QPixmap>
#include <QSpinBox>
#include <QTreeWidget>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/documents/ui/UnitDocumentsPromptUI.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireEditor.h"
#include "client/questionnaires/ui/UnitFrameQuestionnaireTableEditor.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/TestPaths.h"
#include "tests/client/questionnaires/SampleSurvey.h"
#include "tests/client/questionnaires/ui/EditorWindowFixture.h"

namespace {

class QuestionnaireTableEditorWindow : public TEditorWindowFixture {
protected:
  QuestionnaireTableEditorWindow() : TEditorWindowFixture("table-editor-window") {}
  void SetUp() override {
    TEditorWindowFixture::SetUp();
    // The source tree's style sheets, as plain text.
    SavedXsl = GXslRootFolder;
    SavedDebugXml = GDebugXml;
    GXslRootFolder = SourceDir() + "/xslroot/en/";
    GDebugXml = true;
  }
  void TearDown() override {
    GXslRootFolder = SavedXsl;
    GDebugXml = SavedDebugXml;
    TEditorWindowFixture::TearDown();
  }
  // A click on a cell of the grid page, as its script sends it.
  static void ClickCell(HeadlessBrowser& page, int row, int col) {
    page.SetFormFieldValue("ActionForm", "ActionForm_SelectedRow", std::to_string(row));
    page.SetFormFieldValue("ActionForm", "ActionForm_SelectedColumn", std::to_string(col));
    PageAction(page, "ActionTableEditorSelectCell");
  }
  static void PageAction(HeadlessBrowser& page, const std::string& name) {
    page.SetFormFieldValue("ActionForm", "ActionName", name);
    page.SetFormFieldValue("ActionForm", "ActionData", "");
    ASSERT_TRUE(page.SubmitForm("ActionForm"));
  }
  std::string SavedXsl;
  bool SavedDebugXml = false;
};

TEST_F(QuestionnaireTableEditorWindow, ThePageAndTheToolbarEditTheGrid) {
  TFormQuestionnaireEditor form(nullptr, &Server);
  ASSERT_TRUE(form.Load(false, SampleSurveyAsNew(), false));
  TFrameQuestionnaireTableEditor& editor = *form.TableEditor;
  auto& page = dynamic_cast<HeadlessBrowser&>(*editor.WebBrowserTableEditor);
  form.TreeViewSurvey->setCurrentItem(Item(form, "10"));
  EXPECT_FALSE(form.PanelTableEditor->isVisibleTo(&form)) << "a question";
  form.TreeViewSurvey->setCurrentItem(Item(form, "12"));
  EXPECT_TRUE(form.PanelTableEditor->isVisibleTo(&form));
  EXPECT_EQ(editor.EditRowCount->value(), 2);
  EXPECT_EQ(editor.EditColumnCount->value(), 2);
  EXPECT_TRUE(editor.ActionTableRowHeaders->isChecked());
  EXPECT_FALSE(editor.ActionInsertTableRow->isEnabled()) << "no cell selected";
  const std::string html = page.GetDocumentHTML();
  EXPECT_NE(html.find("id=\"QuestionTable\""), std::string::npos) << html;
  EXPECT_NE(html.find("Defects per million"), std::string::npos);
  EXPECT_NE(html.find("Numeric (scored by ranges)"), std::string::npos);

  // The page reads back headers and widths; the placeholder stores no header.
  page.SetScriptEvaluator([](const std::string& script, const std::string&) -> std::optional<std::string> {
    if (script.find("QuestionTable") == std::string::npos) return std::nullopt;
    return R"({"width":1000,"rows":[[{"html":"","width":200},{"html":"Defects <b>per</b> million","width":500},)"
           R"({"html":"&lt;click to edit&gt;","width":300}],[{"html":"2024","width":200}],[{"html":"Year 2025","width":200}]]})";
  });

  // A click on the numeric cell shows it in the properties panel with its score ranges.
  ClickCell(page, 2, 1);
  EXPECT_TRUE(form.Model().Panel().IsCell());
  EXPECT_EQ(form.Model().Panel().Element().GetAttribute("questionid"), "13");
  EXPECT_TRUE(editor.ActionInsertTableRow->isEnabled());
  EXPECT_FALSE(editor.ActionMoveTableColumnLeft->isEnabled());
  const TXMLNode table = editor.Tables.Table();
  EXPECT_EQ(GetNodeText(table, "eq:columns/eq:column[1]/@text"), "Defects <b>per</b> million");
  EXPECT_FALSE(NodeExists(table, "eq:columns/eq:column[2]/@text"));
  EXPECT_EQ(GetNodeText(table, "eq:columns/eq:column[2]/@width"), "30");
  EXPECT_EQ(GetNodeText(table, "eq:rows/eq:row[2]/@text"), "Year 2025");
  EXPECT_NE(page.GetDocumentHTML().find("cell selected"), std::string::npos) << "the page marks the cell";

  // The widths menu: one entry for the row headers and one per column; a change is normalised.
  emit editor.MenuTableColumnWidths->aboutToShow();
  const QList<QSpinBox*> widths = editor.MenuTableColumnWidths->findChildren<QSpinBox*>();
  ASSERT_EQ(widths.size(), 3);
  EXPECT_EQ(widths[1]->value(), 50);
  widths[0]->setValue(40);
  EXPECT_EQ(table.GetAttribute("rowheaderwidth"), "33");
  EXPECT_EQ(GetNodeText(table, "eq:columns/eq:column[1]/@width"), "42");
  EXPECT_EQ(GetNodeText(table, "eq:columns/eq:column[2]/@width"), "25");

  // A disabled request of the page is refused.
  Prompt.ExpectMessageDlg("This action is not available at this time.", mrOk);
  PageAction(page, "ActionMoveTableColumnLeft");
  // The toolbar: a row inserted above, the count follows, the selection stays on the cell.
  editor.ActionInsertTableRow->trigger();
  EXPECT_EQ(editor.EditRowCount->value(), 3);
  EXPECT_EQ(TableSelectedRow(table), 3);
  // The count edit drops rows; never-saved cells go with them.
  editor.EditRowCount->setValue(2);
  EXPECT_FALSE(editor.Tables.CellSelected()) << "the cell fell outside";
  EXPECT_EQ(form.Model().Panel().Kind(), snkTable);
  EXPECT_TRUE(NodeExists(table, "eq:cells/eq:cell[@questionid='13']")) << "the saved cell stays";
  editor.EditRowCount->setValue(3);
  ClickCell(page, 3, 1);
  EXPECT_EQ(form.Model().Panel().Element().GetAttribute("questionid"), "13") << "back at row 3";
  Prompt.ExpectMessageDlg(
      "Are you sure you want to delete the entire row of the selected cell?  You cannot undo this action!", mrCancel);
  editor.ActionDeleteTableRow->trigger();
  EXPECT_EQ(editor.EditRowCount->value(), 3);
  Prompt.ExpectMessageDlg(
      "Are you sure you want to delete the entire row of the selected cell?  You cannot undo this action!", mrOk);
  editor.ActionDeleteTableRow->trigger();
  EXPECT_EQ(editor.EditRowCount->value(), 2);
  EXPECT_FALSE(NodeExists(table, "eq:cells/eq:cell[@questionid='13']"));
  // Column headers off: the caption follows.
  editor.ActionTableColumnHeaders->trigger();
  EXPECT_EQ(table.GetAttribute("columnheaders"), "0");
  EXPECT_EQ(editor.ActionTableColumnHeaders->text().toStdString(), "Column Headers Off");
  EXPECT_TRUE(form.Model().QuestionsModified());

  // Leaving the table forgets the selected cell.
  ClickCell(page, 1, 2);
  form.TreeViewSurvey->setCurrentItem(Item(form, "10"));
  EXPECT_FALSE(table.HasAttribute("selectedrow"));
  Prompt.ExpectMessageDlg("Would you like to save your changes to the survey?", mrNo);
  EXPECT_TRUE(form.Model().CloseQuery());
}

// A grid page that does not answer when its headers are read: the command fails with the cause,
// the table stays as it was, the page is not shown again over what the user typed into it, and
// the user stays on the table.
TEST_F(QuestionnaireTableEditorWindow, AGridPageThatDoesNotAnswerKeepsTheTableAndThePage) {
  TFormQuestionnaireEditor form(nullptr, &Server);
  ASSERT_TRUE(form.Load(false, SampleSurveyAsNew(), false));
  TFrameQuestionnaireTableEditor& editor = *form.TableEditor;
  auto& page = dynamic_cast<HeadlessBrowser&>(*editor.WebBrowserTableEditor);
  form.TreeViewSurvey->setCurrentItem(Item(form, "12"));
  const std::string table = editor.Tables.Table().Xml();
  const std::string rendering = page.RenderingToken();
  page.SetUnresponsive(true);
  Prompt.ExpectMessageDlg("The page did not answer within 5 s.", mrOk);
  editor.EditRowCount->setValue(3);
  Prompt.ExpectMessageDlg("The page did not answer within 5 s.", mrOk);
  form.TreeViewSurvey->setCurrentItem(Item(form, "10"));
  EXPECT_EQ(form.TreeViewSurvey->currentItem(), Item(form, "12"));
  EXPECT_EQ(editor.Tables.Table().Xml(), table);
  EXPECT_EQ(page.RenderingToken(), rendering) << "the page was not shown again";
  EXPECT_EQ(editor.EditRowCount->value(), 2) << "the count shows the table's again";

  page.SetUnresponsive(false);
  form.TreeViewSurvey->setCurrentItem(Item(form, "10"));
  EXPECT_EQ(form.TreeViewSurvey->currentItem(), Item(form, "10"));
  EXPECT_TRUE(form.Model().CloseQuery()) << "nothing changed";
}

TEST_F(QuestionnaireTableEditorWindow, CopyCellGivesTheToggledCellsTheSelectedCellsSettings) {
  TFormQuestionnaireEditor form(nullptr, &Server);
  ASSERT_TRUE(form.Load(false, SampleSurveyAsNew(), false));
  TFrameQuestionnaireTableEditor& editor = *form.TableEditor;
  auto& page = dynamic_cast<HeadlessBrowser&>(*editor.WebBrowserTableEditor);
  form.TreeViewSurvey->setCurrentItem(Item(form, "12"));
  ClickCell(page, 2, 1);
  Prompt.ExpectModal("TFormQuestionnaireCopyTableCells", [&](IModalForm& modal) {
    auto& dialog = dynamic_cast<TFormQuestionnaireCopyTableCells&>(modal);
    auto& copyPage = dynamic_cast<HeadlessBrowser&>(*dialog.WebBrowser);
    const std::string html = copyPage.GetDocumentHTML();
    EXPECT_NE(html.find("cell source"), std::string::npos) << html;
    copyPage.SetScriptEvaluator([](const std::string& script, const std::string&) -> std::optional<std::string> {
      if (script.find("CopyTable") == std::string::npos) return std::nullopt;
      return "[[2,2],[1,1]]";
    });
    return mrOk;
  });
  editor.ActionCopyTableCell->trigger();
  const TXMLNode table = editor.Tables.Table();
  for (const char* cell : {"eq:cells/eq:cell[@row='2' and @col='2']", "eq:cells/eq:cell[@row='1' and @col='1']"}) {
    const TXMLNode copied = table.SelectSingleNode(cell);
    ASSERT_TRUE(copied) << cell;
    EXPECT_EQ(copied.GetAttribute("type"), "number");
    EXPECT_EQ(copied.SelectNodes("eq:scoreranges/eq:scorerange").Length(), 3);
    EXPECT_NE(copied.GetAttribute("questionid"), "13") << "each keeps its own id";
  }
  EXPECT_EQ(GetNodeText(table, "eq:cells/eq:cell[@row='1' and @col='2']/@type"), "smalltext") << "not toggled";
  EXPECT_EQ(form.Model().Panel().Element().GetAttribute("questionid"), "13") << "the selected cell is shown again";
  Prompt.ExpectMessageDlg("Would you like to save your changes to the survey?", mrNo);
  EXPECT_TRUE(form.Model().CloseQuery());
}

// A picture of "Copy Table Cells" with the real page for a person to look at: run under Xvfb with
// --gtest_also_run_disabled_tests and QUESTIONNAIRE_SCREENSHOT_DIR set to a folder.
TEST_F(QuestionnaireTableEditorWindow, DISABLED_CopyTableCellsScreenshot) {
  const char* folder = std::getenv("QUESTIONNAIRE_SCREENSHOT_DIR");
  ASSERT_NE(folder, nullptr);
  TFormQuestionnaireEditor form(nullptr, &Server);
  ASSERT_TRUE(form.Load(false, SampleSurveyAsNew(), false));
  TFrameQuestionnaireTableEditor& editor = *form.TableEditor;
  form.TreeViewSurvey->setCurrentItem(Item(form, "12"));
  ClickCell(dynamic_cast<HeadlessBrowser&>(*editor.WebBrowserTableEditor), 2, 1);
  SetQuestionnaireEditorBrowserFactory({});  // the dialog gets the program's own browser
  Prompt.ExpectModal("TFormQuestionnaireCopyTableCells", [&](IModalForm& modal) {
    auto& dialog = dynamic_cast<TFormQuestionnaireCopyTableCells&>(modal);
    dialog.show();
    EXPECT_TRUE(dialog.WebBrowser->WaitForDocument(20000));
    // The real browser paints a little later.
    for (int i = 0; i < 80; ++i) {
      QApplication::processEvents();
      usleep(50000);
    }
    const QPixmap picture = dialog.grab();
    picture.save(QString::fromStdString(std::string(folder) + "/copy-cells.png"));
    dialog.hide();
    return mrCancel;
  });
  editor.ActionCopyTableCell->trigger();
  if (form.Model().Modified()) Prompt.ExpectMessageDlg("Would you like to save your changes to the survey?", mrNo);
  EXPECT_TRUE(form.Model().CloseQuery());
}

}  // namespace
