// The items-and-bids import wizard driven through both pages: a delimited file with bidder
// columns, a workbook whose sheet is chosen on the parameters page, and a project it refuses.

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <fstream>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/projects/ui/UnitFormImportItemsAndBids.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/client/projects/ProjectsTestSupport.h"
#include "tests/platform/sheet/SheetTestSupport.h"
#include "tests/TestFolders.h"

using projects_test::ErrorOf;

namespace {

// Two lots in the first group; two attendees of a demonstration project, whose bidders are the
// attendees with a bidder id.
const std::string Project =
    "<qn:praxel xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"77\"><qn:lotgroups><qn:lotgroup "
    "internallotgroupid=\"5\"><qn:lot internallotid=\"1\"/><qn:lot internallotid=\"2\"/></qn:lotgroup></qn:lotgroups>"
    "<qn:attendees><qn:attendee eventattendeeid=\"301\" bidderid=\"1\" companyname=\"Bids Inc\" firstname=\"Bo\" lastname=\"Bid\"/>"
    "<qn:attendee eventattendeeid=\"302\" companyname=\"Watcher\"/></qn:attendees></qn:praxel>";

// Looks through the popup's actions one by one. The cast skips an action that is not a TMenuItem,
// and nullptr comes back when no item has the tag, which one test below uses to show that a second
// bidder has no entry.
TMenuItem* MenuItemOfTag(TFormImportItemsAndBids& form, int tag) {
  for (QAction* action : form.PopupMenuListViewParamColumns->actions())
    if (auto* item = qobject_cast<TMenuItem*>(action); item && item->Tag() == tag) return item;
  return nullptr;
}

// Clicks the column's header and chooses the kind from the menu it opens.
void ChooseKind(TFormImportItemsAndBids& form, int column, int tag) {
  // The header click comes first because the menu item's Click takes no column: the form has to
  // know by then which column the choice is for.
  form.ListViewPreviewColumnClick(column);
  TMenuItem* item = MenuItemOfTag(form, tag);
  // In a helper, a fatal assertion leaves just this function. The calling test carries on, so a
  // wrong tag shows up there as further failures too.
  ASSERT_NE(item, nullptr) << tag;
  item->Click();
  form.PopupMenuListViewParamColumns->close();
}

std::string ColumnCaption(TFormImportItemsAndBids& form, int column) { return form.ListViewPreview->Column(column).Caption; }

}  // namespace

TEST(ImportItemsAndBidsForm, DelimitedFileWithABidderColumnThroughBothPages) {
  const auto path = (sheettest::ScratchFolder() / "items-bids.csv").string();
  // Binary mode keeps the \r\n pairs as written on every platform. The second data row has neither
  // a name nor a bid: the empty name brings up the question about rows without one, and the empty
  // bid must yield no history entry.
  std::ofstream(path, std::ios::binary) << "Item;Price;Bid\r\nBolt;1.5;10\r\n;2;\r\n";
  TScriptedQuarnelPrompt prompt;
  TQuarnelPromptScope scope(prompt);
  TFormImportItemsAndBids form;
  // The lambda runs while form.Execute below has the wizard open, so the steps on both pages live
  // here and the checks of the resulting XML follow after Execute has returned.
  prompt.ExpectModal("TFormImportItemsAndBids", [&](IModalForm&) -> TModalResult {
    EXPECT_EQ(form.PageControl->ActivePage(), form.TabSheetFile);
    EXPECT_FALSE(form.ActionNext->Enabled()) << "no file name yet";
    EXPECT_FALSE(form.ActionBack->Enabled());
    // Any text in the file name is enough for Next to run, so the existence check happens on the
    // click. Its refusal must leave the wizard on the file page.
    form.EditFileName->setText(QString::fromStdString(path + ".missing"));
    EXPECT_EQ(ErrorOf([&] { form.ActionNext->Execute(); }),
              "The specified file does not exist.  Please check the location and try again.");
    EXPECT_EQ(form.PageControl->ActivePage(), form.TabSheetFile);

    form.EditFileName->setText(QString::fromStdString(path));
    form.ActionNext->Execute();
    EXPECT_EQ(form.PageControl->ActivePage(), form.TabSheetParams);
    EXPECT_EQ(form.ButtonNext->text().toStdString(), "Finish");
    EXPECT_TRUE(form.ActionBack->Enabled());
    EXPECT_FALSE(form.GroupBoxWorksheetName->isVisibleTo(&form));
    EXPECT_TRUE(form.Params.RadioGroupDelimiter->isVisibleTo(&form));
    EXPECT_EQ(form.ListViewPreview->ColumnCount(), 1) << "comma first: nothing split";
    // The file holds semicolons and no commas, so the preview goes from one column to three when
    // this button is clicked: "Bolt;1.5;10" becomes Bolt, 1.5 and 10.
    form.Params.DelimiterButtons->button(2)->click();
    EXPECT_EQ(form.ListViewPreview->ColumnCount(), 3);
    form.Params.EditStartImport->setValue(2);
    EXPECT_EQ(form.ListViewPreview->ItemCount(), 2) << "the header line skipped";

    EXPECT_EQ(ColumnCaption(form, 0), "< Ignore >");
    ChooseKind(form, 0, ikItemName);
    ChooseKind(form, 1, ikStartPrice);
    // Start Price is given to a second column on purpose. The choice itself is accepted and shown
    // in the header; the duplicate is refused later, when Finish runs.
    ChooseKind(form, 2, ikStartPrice);
    EXPECT_EQ(ColumnCaption(form, 2), "Start Price");
    // The header is clicked again because the check mark belongs to the column the menu was opened
    // for, and so is worked out anew on opening.
    form.ListViewPreviewColumnClick(2);
    EXPECT_TRUE(MenuItemOfTag(form, ikStartPrice)->isChecked()) << "the column's kind is checked";
    form.PopupMenuListViewParamColumns->close();
    EXPECT_NE(ErrorOf([&] { form.ActionNext->Execute(); }).find("The field \"Start Price\" has been specified more"),
              std::string::npos);
    // Bidder entries are numbered upwards from ikFirstBidder. Attendee 301 has a bidder id and
    // gets the first entry; 302 has none, so the next tag does not exist.
    TMenuItem* bidder = MenuItemOfTag(form, ikFirstBidder);
    EXPECT_EQ(bidder ? bidder->Caption() : std::string(), "Bids Inc (Bo Bid) Bids");
    EXPECT_EQ(MenuItemOfTag(form, ikFirstBidder + 1), nullptr) << "one bidder";
    // A new choice replaces the column's earlier kind. That also removes the duplicate Start
    // Price, so the next Finish gets as far as the question about the unnamed row.
    ChooseKind(form, 2, ikFirstBidder);
    EXPECT_EQ(ColumnCaption(form, 2), "Bids Inc (Bo Bid) Bids");

    form.show();
    QApplication::processEvents();
    form.grab().save(QString::fromStdString(TestOutputPath("import-items-bids-params.png")));
    // The answer has to be queued before the action runs, since the question is asked inside
    // Execute. Cancel must leave ModalResult at mrNone, which lets the same form try again with
    // OK.
    prompt.ExpectMessageDlg("There is one row without an item name", mrCancel);
    form.ActionNext->Execute();
    EXPECT_EQ(form.ModalResult(), mrNone) << "cancelled: the wizard stays open";
    prompt.ExpectMessageDlg("There is one row without an item name", mrOk);
    form.ActionNext->Execute();
    // The script gives no result of its own, so the success that Execute reports comes from the
    // form's ModalResult, set by the second Finish.
    return mrNone;
  });
  ASSERT_TRUE(form.Execute(Project));
  EXPECT_TRUE(prompt.Done());

  const TXMLNode event = LoadXML(form.GetEventXML());
  EnsureQnSelection(event);
  const TXMLNodeList lots = event.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot");
  // The project came in with two lots and still has two after the import, with the values of the
  // first row on the first lot.
  ASSERT_EQ(lots.Length(), 2);
  EXPECT_EQ(lots[0].GetAttribute("name"), "Bolt");
  EXPECT_EQ(lots[0].GetAttribute("startprice"), "1.5");
  // Plays the project as it comes back from saving, where the lots carry new ids: 91 and 92 in
  // place of 1 and 2.
  const TXMLNode saved = LoadXML(
      "<qn:praxel xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"77\"><qn:lotgroups><qn:lotgroup>"
      "<qn:lot internallotid=\"91\"/><qn:lot internallotid=\"92\"/></qn:lotgroup></qn:lotgroups></qn:praxel>");
  // Bids can be built once the saved lots are known, because each one refers to its lot by id. The
  // Bolt row is first, so its bid must name the first saved lot, 91, and the attendee behind the
  // chosen bidder column, 301.
  const TXMLNode history = LoadXML(form.BuildBidHistory(saved));
  EnsureQnSelection(history);
  ASSERT_EQ(history.SelectNodes("qn:bid").Length(), 1) << "the empty cell gives no bid";
  EXPECT_EQ(history.SelectSingleNode("qn:bid").GetAttribute("eventattendeeid"), "301");
  EXPECT_EQ(history.SelectSingleNode("qn:bid").GetAttribute("internallotid"), "91");
}

TEST(ImportItemsAndBidsForm, WorkbookSheetIsChosenOnTheParametersPage) {
  const auto path = (sheettest::ScratchFolder() / "items-bids-form.xlsx").string();
  {
    TSheetWorkbook book;
    book.Sheet(0).SetText(0, 0, "cover");
    // Three filled cells on the second sheet span two rows and two columns, the counts expected in
    // the preview. The first sheet has a single cell, so a preview of the wrong sheet would be
    // noticed.
    TSheetWorksheet& items = book.AddSheet("Items");
    items.SetText(0, 0, "Bolt");
    items.SetNumber(1, 0, 3);
    items.SetText(0, 1, "Nut");
    book.SaveToFile(path);
  }
  TScriptedQuarnelPrompt prompt;
  TQuarnelPromptScope scope(prompt);
  TFormImportItemsAndBids form;
  prompt.ExpectModal("TFormImportItemsAndBids", [&](IModalForm&) -> TModalResult {
    // A qualifier other than the first is chosen up front, so that the later index of 0 proves
    // that moving on with a workbook resets it, and not just that it was never touched.
    form.Params.ComboBoxTextQualifier->SetItemIndex(2);
    form.EditFileName->setText(QString::fromStdString(path));
    form.ActionNext->Execute();
    EXPECT_TRUE(form.GroupBoxWorksheetName->isVisibleTo(&form));
    EXPECT_FALSE(form.Params.RadioGroupDelimiter->isVisibleTo(&form));
    EXPECT_FALSE(form.Params.ComboBoxTextQualifier->isEnabled());
    EXPECT_EQ(form.Params.ComboBoxTextQualifier->ItemIndex(), 0) << "workbook lines are double-quoted";
    EXPECT_EQ(form.ComboBoxWorksheetName->count(), 2);
    EXPECT_EQ(form.ListViewPreview->ItemCount(), 0) << "no sheet chosen yet";
    form.ComboBoxWorksheetName->SetItemIndex(1);
    // The change handler is called directly after the index is set, so filling the preview does
    // not depend on the combo box announcing a change made by code.
    form.ComboBoxWorksheetNameChange();
    EXPECT_EQ(form.ListViewPreview->ItemCount(), 2);
    EXPECT_EQ(form.ListViewPreview->ColumnCount(), 2);
    form.show();
    QApplication::processEvents();
    form.grab().save(QString::fromStdString(TestOutputPath("import-items-bids-workbook.png")));
    // Going back must undo the caption as well as the page: the same button reads "Next >" again
    // after having served as Finish.
    form.ActionBack->Execute();
    EXPECT_EQ(form.PageControl->ActivePage(), form.TabSheetFile);
    EXPECT_EQ(form.ButtonNext->text().toStdString(), "Next >");
    form.grab().save(QString::fromStdString(TestOutputPath("import-items-bids-file.png")));
    return mrCancel;
  });
  // The script ends with mrCancel, so Execute returns false even though a sheet had been picked
  // and previewed.
  EXPECT_FALSE(form.Execute(Project));
  EXPECT_TRUE(prompt.Done());
}

TEST(ImportItemsAndBidsForm, ProjectWithoutLotGroupsIsRefusedBeforeTheWizardShows) {
  TScriptedQuarnelPrompt prompt;
  TQuarnelPromptScope scope(prompt);
  TFormImportItemsAndBids form;
  // No modal is scripted here. The refusal leaves Execute as an exception, and the empty call list
  // shows that it came before the prompt was asked to show anything.
  EXPECT_NE(ErrorOf([&] { form.Execute("<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"1\"/>"); })
                .find("This project has no lot groups."),
            std::string::npos);
  EXPECT_TRUE(prompt.Calls.empty()) << "nothing shown";
}
