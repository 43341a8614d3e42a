// The import wizard driven through both pages with a delimited file and a workbook.

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <fstream>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/projects/ui/UnitFormImportItems.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/client/projects/ProjectsTestSupport.h"
#include "tests/platform/sheet/SheetTestSupport.h"
#include "tests/TestFolders.h"

using namespace projects_test;

TEST(ImportItemsForm, DelimitedFileThroughBothPages) {
  TScriptedQuarnelPrompt prompt;
  TQuarnelPromptScope scope(prompt);
  const auto path = (sheettest::ScratchFolder() / "import.csv").string();
  // Four lines: a header and three items in two lots. "1 box" is not a plain number, which makes
  // the Nut row the one that cannot be imported once the third column is set to Priced Per.
  std::ofstream(path, std::ios::binary) << "Lot;Item;Per\r\nA;Bolt;1\r\nA;Nut;1 box\r\nB;Washer;2\r\n";
  TFormImportItems form;
  // Prepare gets an empty lot, so there is no current lot to import into: that choice is disabled
  // and importing into one lot is the default.
  form.Prepare("", 0, false);
  EXPECT_TRUE(form.RadioButtonImportIntoOneLot->isChecked());
  EXPECT_FALSE(form.RadioButtonImportIntoCurrentLot->isEnabled());
  EXPECT_FALSE(form.ActionNext->Enabled());
  form.EditFileName->setText(QString::fromStdString(path));
  EXPECT_TRUE(form.ActionNext->Enabled());
  // The mode is picked before leaving the first page, because this one takes a lot name from the
  // file as well as the item.
  form.RadioButtonImportLotsAndItems->click();
  form.ActionNext->Execute();
  ASSERT_EQ(form.PageControl->currentIndex(), 1);
  EXPECT_EQ(form.ButtonNext->text().toStdString(), "Finish");
  EXPECT_EQ(form.ListViewPreview->columnCount(), 1);  // commas split nothing here
  // The third delimiter button splits at semicolons, which turns the single column into three.
  form.RadioGroupDelimiter->button(2)->click();
  EXPECT_EQ(form.ListViewPreview->columnCount(), 3);
  form.EditStartImport->setValue(2);
  EXPECT_EQ(form.ListViewPreview->rowCount(), 3);
  form.SetColumnField(0, ifLotName);
  form.SetColumnField(1, ifItemName);
  form.SetColumnField(2, ifPricedPer);
  EXPECT_EQ(form.ListViewPreview->horizontalHeaderItem(2)->text().toStdString(), "Priced Per");
  form.show();
  form.grab().save(QString::fromStdString(TestOutputPath("itemdialogs-import.png")));
  // Queued ahead of Finish, which asks it. OK accepts the loss of the Nut row and lets the form
  // close with mrOk.
  prompt.ExpectMessageDlg("There are 1 row(s) that cannot be imported.", mrOk);
  form.ActionNext->Execute();
  EXPECT_EQ(form.ModalResult(), mrOk);
  TXMLNode lots = LoadXML(form.GetLotsXML());
  EnsureQnSelection(lots);
  EXPECT_EQ(lots.SelectNodes("qn:lot").Length(), 2);
  // Of the three data rows, Bolt in lot A and Washer in lot B remain, giving two lots and two
  // items.
  EXPECT_EQ(lots.SelectNodes("qn:lot/qn:items/qn:item").Length(), 2);
  EXPECT_TRUE(prompt.Done());
}

TEST(ImportItemsForm, CurrentLotModeAndWorkbookSheets) {
  TScriptedQuarnelPrompt prompt;
  TQuarnelPromptScope scope(prompt);
  TFormImportItems form;
  // A lot passed to Prepare makes the current-lot mode available and preselects it.
  form.Prepare("<qn:lot " + Qn + " name=\"Current\"/>", 0, false);
  EXPECT_TRUE(form.RadioButtonImportIntoCurrentLot->isChecked());
  EXPECT_FALSE(form.RadioButtonStandardLot->isEnabled());
  EXPECT_FALSE(form.RadioButtonStandardLot->isChecked());
  // The lot type matters when a new lot is made, so leaving the current-lot mode must bring back a
  // checked default.
  form.RadioButtonImportIntoOneLot->click();
  EXPECT_TRUE(form.RadioButtonStandardLot->isChecked());
  const auto path = (sheettest::ScratchFolder() / "form.xlsx").string();
  {
    TSheetWorkbook book;
    book.Sheet(0).SetText(0, 0, "x");
    // The hidden sheet still counts: two entries are expected in the worksheet list.
    book.AddSheet("Second").SetHidden(true);
    book.SaveToFile(path);
  }
  form.EditFileName->setText(QString::fromStdString(path));
  EXPECT_EQ(form.ComboBoxWorksheet->count(), 2);
  EXPECT_TRUE(form.ActionNext->Enabled());
  const auto bad = (sheettest::ScratchFolder() / "bad.xls").string();
  // The name ends in .xls but the content is plain text. Setting the file name is enough to have
  // the file read, and the failure shows as an entry in the sheet list that keeps Next disabled,
  // not as an exception.
  std::ofstream(bad, std::ios::binary) << "not a workbook";
  form.EditFileName->setText(QString::fromStdString(bad));
  EXPECT_EQ(form.ComboBoxWorksheet->currentText().toStdString(), "(invalid Excel file)");
  EXPECT_FALSE(form.ActionNext->Enabled());
  form.show();
  form.grab().save(QString::fromStdString(TestOutputPath("itemdialogs-import-file.png")));
}
