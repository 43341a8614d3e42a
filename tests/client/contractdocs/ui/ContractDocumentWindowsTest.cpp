// The small contract-document windows against the stand-in's sample subdomain: the text styles
// window stores through the service and a new window sees the change; the clause properties
// dialog refuses a name the library holds; the text style and font styles dialogs; the document
// properties dialog's numbering levels and its header and footer thirds.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeWidget>
#include <QToolButton>
#include <QMenu>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <memory>

#include "client/contractdocs/UnitContractClauseTextBinding.h"
#include "client/contractdocs/UnitQVContractClauseUtilities.h"
#include "client/contractdocs/UnitQVTextStyle.h"
#include "client/contractdocs/ui/UnitFormFontStyles.h"
#include "client/contractdocs/ui/UnitFormQVContractClauseProperties.h"
#include "client/contractdocs/ui/UnitFormQVContractDocumentTemplateProperties.h"
#include "client/contractdocs/ui/UnitFormQVTextStyles.h"
#include "client/contractdocs/ui/UnitFormTextStyleProperties.h"
#include "client/contractdocs/ui/UnitFrameLeftCenterRightHTML.h"
#include "client/contractdocs/ui/UnitFrameTinyMCE.h"
#include "client/contractdocs/ui/UnitScreenFonts.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelServer.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/client/contractdocs/ui/FakeEditorPage.h"
#include "tests/client/core/PermissionTestSupport.h"

namespace {

using namespace contractdocs_ui_test;

// Fixes the list of installed fonts for the life of a test, so font checks don't depend on the
// machine. The destructor puts an empty function in its place, which also clears the one-font list
// that the first test installs half way through.
struct TFonts {
  TFonts() { SetScreenFontNames([] { return std::vector<std::string>{"Arial", "Courier New", "Verdana"}; }); }
  ~TFonts() { SetScreenFontNames({}); }
};

// Reads the names from the grid's cells and not from the style list, so the result has the order
// on screen and lacks styles that the window holds but doesn't show.
std::vector<std::string> Names(TFormQVTextStyles& window) {
  std::vector<std::string> names;
  for (int row = 0; row < window.Grid->rowCount(); ++row) names.push_back(window.Grid->item(row, tscName)->text().toStdString());
  return names;
}

TEST(TextStylesWindow, EditsAreStoredAndSeenByTheNextWindow) {
  permission_test::TSignedInWorld world;
  TFonts fonts;
  TScriptedQuarnelPrompt prompt;
  TQuarnelPromptScope scope(prompt);
  auto window = CreateForm<TFormQVTextStyles>();
  window->Open();
  EXPECT_EQ(Names(*window), (std::vector<std::string>{"Body", "Emphasis", "Heading1"})) << "sorted, the retired style left out";
  EXPECT_FALSE(window->ActionSetAsDefault->Enabled());
  window->Grid->selectRow(0);
  EXPECT_FALSE(window->ActionSetAsDefault->Enabled()) << "Body is the default already";
  // Rows follow the sorted names: 0 is Body, 1 is Emphasis, 2 is Heading1, so Heading1 becomes the
  // new default.
  window->Grid->selectRow(2);
  EXPECT_TRUE(window->ActionSetAsDefault->Enabled());
  window->ActionSetAsDefaultExecute();
  int defaults = 0;
  for (int i = 0; i < window->Styles().GetList().Count(); ++i)
    defaults += window->Styles().GetList().GetItem(i).GetIsDefault().GetAsBoolean() ? 1 : 0;
  // Counts over the whole list, hidden styles included: setting Heading1 must also clear the flag
  // on Body, or the sum would be 2.
  EXPECT_EQ(defaults, 1);

  // Heading1 (row 2): size typed as 0 leaves no size; Emphasis takes a font.
  qobject_cast<QSpinBox*>(window->Grid->cellWidget(2, tscSize))->setValue(0);
  qobject_cast<QComboBox*>(window->Grid->cellWidget(1, tscFontName))->setCurrentText("Verdana");
  // A style added and deleted again leaves no trace; a stored one is sent as deleted.
  window->ActionAddExecute();
  // The new style takes the last row, index 3, which is the one selected for deletion below.
  EXPECT_EQ(window->Grid->rowCount(), 4);
  prompt.ExpectMessageDlg("NewTextStyle", mrOk);
  window->Grid->selectRow(3);
  window->ActionDeleteExecute();
  // The list holds the three styles shown plus the retired one that the grid leaves out. If the
  // added style had stayed behind, the count would be 5.
  EXPECT_EQ(window->Styles().GetList().Count(), 4);
  prompt.ExpectMessageDlg("WARNING: This will affect all documents", mrOk);
  // Row 1 is Emphasis, which the service already holds, so this deletion brings the warning about
  // all documents instead of the plain question.
  window->Grid->selectRow(1);
  window->ActionDeleteExecute();
  ASSERT_TRUE(window->ButtonOKClick());
  EXPECT_TRUE(prompt.Done());

  auto again = CreateForm<TFormQVTextStyles>();
  again->Open();
  EXPECT_EQ(Names(*again), (std::vector<std::string>{"Body", "Heading1"}));
  // With Emphasis gone, Heading1 has moved up from row 2 to row 1.
  TQVTextStyle* heading = again->RowStyle(1);
  EXPECT_TRUE(heading->GetIsDefault().GetAsBoolean());
  EXPECT_FALSE(heading->GetSize().HasValue());
  EXPECT_FALSE(again->RowStyle(0)->GetIsDefault().GetAsBoolean());

  // A font this computer does not have shows none; confirming removes it.
  SetScreenFontNames([] { return std::vector<std::string>{"Verdana"}; });
  auto third = CreateForm<TFormQVTextStyles>();
  third->Open();
  // Row 0 is Body. An index of -1 is Qt's "nothing selected", so the stored font is not replaced
  // by the first one in the list.
  EXPECT_EQ(qobject_cast<QComboBox*>(third->Grid->cellWidget(0, tscFontName))->currentIndex(), -1);
  // Called directly to carry the cells into the styles; the empty font box then clears the font
  // name of Body.
  third->SaveGrid();
  EXPECT_FALSE(third->RowStyle(0)->GetFontName().HasValue());
}

TEST(TextStylesWindow, ClosingWithChangesAsks) {
  permission_test::TSignedInWorld world;
  TFonts fonts;
  TScriptedQuarnelPrompt prompt;
  TQuarnelPromptScope scope(prompt);
  auto window = CreateForm<TFormQVTextStyles>();
  window->Open();
  window->Grid->item(0, tscBold)->setCheckState(Qt::Checked);
  // A refused store (two defaults) keeps the window and the edit.
  window->Styles().GetList().GetItem(1).GetIsDefault().SetAsBoolean(true);
  // The second default was set on the style itself, past ActionSetAsDefaultExecute, which would
  // have cleared the first. That leaves two defaults for the OK click to refuse.
  prompt.ExpectMessageDlg("Only one default style", mrOk);
  EXPECT_FALSE(window->ButtonOKClick());
  EXPECT_EQ(window->Grid->item(0, tscBold)->checkState(), Qt::Checked);
  // Takes the second default back, so the Bold tick is the change left for the close question.
  window->Styles().GetList().GetItem(1).GetIsDefault().SetAsBoolean(false);
  // Closing asks; Cancel stays, No closes without storing.
  bool keptOpen = false;
  // ShowModal hands control to this function while the window counts as open. It plays both
  // answers in turn, and keptOpen carries the first outcome out to the check after ShowModal.
  prompt.ExpectModal("TFormQVTextStyles", [&](IModalForm&) {
    prompt.ExpectMessageDlg("Would you like to save your changes?", mrCancel);
    bool canClose = true;
    window->CloseQueryForTest(canClose);
    keptOpen = !canClose;
    prompt.ExpectMessageDlg("Would you like to save your changes?", mrNo);
    // The Cancel answer left the flag false, so it must be raised again before the second query;
    // otherwise a true result would prove nothing about the old value.
    canClose = true;
    window->CloseQueryForTest(canClose);
    EXPECT_TRUE(canClose);
    return mrCancel;
  });
  window->ShowModal();
  EXPECT_TRUE(keptOpen);
  EXPECT_TRUE(prompt.Done());
  auto again = CreateForm<TFormQVTextStyles>();
  again->Open();
  EXPECT_FALSE(again->RowStyle(0)->GetIsBold().GetAsBoolean()) << "nothing was stored";
}

TEST(ClausePropertiesDialog, RefusesANameTheLibraryHolds) {
  permission_test::TSignedInWorld world;
  TScriptedQuarnelPrompt prompt;
  TQuarnelPromptScope scope(prompt);
  auto dialog = CreateForm<TFormQVContractClauseProperties>();
  // The test needs two clauses: item 0 is edited and item 1 supplies the name that is already
  // taken.
  ASSERT_GT(dialog->Library().GetList().Count(), 1);
  TQVContractClause& own = dialog->Library().GetList().GetItem(0);  // Confidentiality
  const std::string other = dialog->Library().GetList().GetItem(1).GetName().GetAsString();
  dialog->Load(&own);
  EXPECT_EQ(dialog->MemoDescription->toPlainText().toStdString(),
            "Keeping each other's information private.\nUsed in every supply agreement.");
  // The clause's own name with blanks around it passes, so the clause is not compared with itself.
  // The other clause's name in capitals is refused, so case doesn't count. The accepted new name
  // must come last, because the check after the loop reads it back.
  struct TCase {
    std::string Name;
    bool Accepted;
  } cases[] = {{"  Confidentiality ", true}, {UpperCase(other), false}, {"Something new", true}};
  for (const TCase& c : cases) {
    dialog->EditName->setText(QString::fromStdString(c.Name));
    if (!c.Accepted) prompt.ExpectMessageDlg("is already associated with a clause in the library", mrOk);
    EXPECT_EQ(dialog->ButtonOKClick(), c.Accepted) << c.Name;
  }
  EXPECT_EQ(dialog->GetClause().GetName().GetAsString(), "Something new");
  dialog->MemoDescription->setPlainText("one\ntwo\nthree");
  ASSERT_TRUE(dialog->ButtonOKClick());
  // Line breaks typed in the memo are stored as HTML breaks: three lines give two of them, with
  // none at the end.
  EXPECT_EQ(dialog->GetClause().GetDescription().GetAsString(), "one<br />two<br />three");
  EXPECT_TRUE(prompt.Done());
}

TEST(TextStyleDialogs, AFontNotInstalledIsDroppedAndTheDefaultIsKept) {
  TFonts fonts;
  TScriptedQuarnelPrompt prompt;
  TQuarnelPromptScope scope(prompt);
  auto dialog = CreateForm<TFormTextStyleProperties>();
  TTextStyle style;
  style.Name = "Legal";
  style.FontName = "Garamond";
  dialog->Load(&style);
  EXPECT_FALSE(dialog->CheckBoxFontName->isChecked());
  EXPECT_FALSE(dialog->ComboBoxFontName->isEnabled());
  EXPECT_FALSE(dialog->CheckBoxFontSize->isChecked());
  // The 12 is only what the size box shows while its check box is clear. OK gives back -1, meaning
  // no size, as checked below.
  EXPECT_EQ(dialog->EditFontSize->value(), 12);
  dialog->CheckBoxItalic->setChecked(true);
  ASSERT_TRUE(dialog->ButtonOKClick());
  EXPECT_EQ(dialog->Style().FontName, "");
  EXPECT_EQ(dialog->Style().Size, -1);
  EXPECT_EQ(dialog->Style().Styles, tsItalic);
  // A first character that is a digit is enough for OK to refuse the name.
  dialog->EditStyleName->setText("9lives");
  prompt.ExpectMessageDlg("does not begin with a letter", mrOk);
  EXPECT_FALSE(dialog->ButtonOKClick());

  TTextStyles styles;
  TTextStyle& body = styles.Add();
  body.Name = "Body";
  body.FontName = "Arial";
  body.Size = 10;
  body.IsDefault = true;
  TTextStyle& strong = styles.Add();
  strong.Name = "Strong";
  strong.Styles = tsBold | tsUnderline;
  auto list = CreateForm<TFormFontStyles>();
  list->Load(styles);
  // The style flags are joined with a bitwise or, and the list spells out each one that is set.
  // Column 2 stays blank because Strong has neither a font nor a size.
  EXPECT_EQ(list->ListViewStyles->topLevelItem(1)->text(3).toStdString(), "Bold, Underline");
  EXPECT_EQ(list->ListViewStyles->topLevelItem(1)->text(2).toStdString(), "");
  list->ListViewStyles->topLevelItem(0)->setSelected(true);
  EXPECT_FALSE(list->ActionSetAsDefault->Enabled());
  // Clearing first leaves the second item as the sole selection, whatever selection mode the list
  // uses.
  list->ListViewStyles->clearSelection();
  list->ListViewStyles->topLevelItem(1)->setSelected(true);
  list->ActionSetAsDefaultExecute();
  EXPECT_TRUE(list->Styles().GetItem(1).IsDefault);
  EXPECT_FALSE(list->Styles().GetItem(0).IsDefault);
  prompt.ExpectMessageDlg("", mrOk);  // the new default has no font or size of its own
  EXPECT_FALSE(list->ButtonOKClick());
  EXPECT_TRUE(prompt.Done());
}

TEST(DocumentPropertiesDialog, NumberingLevelsAndThirds) {
  permission_test::TSignedInWorld world;
  TScriptedQuarnelPrompt prompt;
  TQuarnelPromptScope scope(prompt);
  auto properties = TQVContractDocumentTemplateProperties::Create();
  properties->GetFooterRight().SetAsString("Page <span class=\"mce_DocumentField_PageNumber\">1</span>");
  properties->GetFooterSuppressFirstPage().SetAsBoolean(true);
  // The factory gives the editor frames a HeadlessBrowser. TFakeEditorPage::Attach casts to that
  // type and uses the pointer at once, so the later Attach calls depend on it.
  auto dialog = CreateForm<TFormQVContractDocumentTemplateProperties>(nullptr, HeadlessFactory());
  dialog->Load(properties.get());
  auto& numbering = *dialog->FrameNumbering;
  ASSERT_EQ(numbering.TreeViewLevelNumber->topLevelItemCount(), 9) << "default levels";
  EXPECT_FALSE(numbering.CheckBoxIncludeParentNumbering->isEnabled()) << "level 1";
  EXPECT_FALSE(numbering.CheckBoxIncludeParentNumbering->isChecked());
  TQVContractDocumentTemplateNumberingLevels& levels = dialog->Properties().GetNumberingLevels();
  // FindByLevel counts from 1 but the tree items count from 0, so level 4 is item 3 below.
  TQVContractDocumentTemplateNumberingLevel* four = levels.FindByLevel(4);
  four->GetIncludePrecedingLevelCount().SetAsInteger(2);
  numbering.TreeViewLevelDisplay->setCurrentItem(numbering.TreeViewLevelDisplay->topLevelItem(3));
  EXPECT_EQ(numbering.TreeViewLevelNumber->currentItem(), numbering.TreeViewLevelNumber->topLevelItem(3)) << "both trees";
  EXPECT_TRUE(numbering.CheckBoxIncludeParentNumbering->isChecked());
  // The box names the first level included: level 4 with two preceding levels starts at 4 - 2 = 2.
  EXPECT_EQ(numbering.ComboBoxParentLevel->currentText().toStdString(), "Level 2");
  // Index 0 is Level 1, so the count becomes 4 - 1 = 3 and the sample shows three parent numbers
  // before the level's own.
  numbering.ComboBoxParentLevel->setCurrentIndex(0);
  numbering.EditChanged();
  EXPECT_EQ(four->GetIncludePrecedingLevelCount().GetAsInteger(), 3);
  EXPECT_EQ(numbering.LevelSample(*four), "I.A.1.a.");
  numbering.CheckBoxIncludeParentNumbering->setChecked(false);
  // Qt sends no clicked signal when setChecked is called from code, so the handler is run by hand.
  numbering.CheckBoxIncludeParentNumberingClick();
  EXPECT_EQ(four->GetIncludePrecedingLevelCount().GetAsInteger(), 0);
  four->GetNumberingLevelStyleID().SetAsInteger(5);
  // ShowLevel throws on this style ID. It is set back to 0 afterwards so that the level is valid
  // again before the OK click.
  EXPECT_THROW(numbering.ShowLevel(four), EQuarnelError);
  four->GetNumberingLevelStyleID().SetAsInteger(0);

  // The thirds: never loaded, a third gives back its text with the field's display name.
  TFrameLeftCenterRightHTML& footer = *dialog->FrameFooter->FrameLeftCenterRightHTML;
  EXPECT_EQ(footer.GetRightText(), "Page <span class=\"mce_DocumentField_PageNumber\">[Page Number]</span>");
  EXPECT_TRUE(dialog->FrameFooter->CheckboxSuppress->isChecked());
  // "Date" from the right editor's menu goes into the right editor only.
  TFakeEditorPage left, right;
  left.Attach(*footer.FrameLeftJustified);
  right.Attach(*footer.FrameRightJustified);
  // The helpers are numbered from the left: 0 left, 1 centre, 2 right. The third entry of the menu
  // is Date.
  QMenu* menu = footer.Helper(2).InsertButton()->menu();
  menu->actions().at(2)->trigger();
  EXPECT_EQ(right.CallsOf("InsertDocumentField"), (std::vector<std::string>{"InsertDocumentField(\"Date\", \"Date\")"}));
  EXPECT_TRUE(left.CallsOf("InsertDocumentField").empty());
  // The centre editor loads its alignment sheet.
  TFakeEditorPage center;
  center.Attach(*footer.FrameCentered);
  // The fake page must report ready before the timer handler runs, since loading goes ahead only
  // on a ready editor. The handler is called directly, so the test doesn't wait for a real timer.
  center.Ready = true;
  footer.FrameCentered->TimerActionsTimer();
  EXPECT_TRUE(footer.Helper(1).Loaded());
  EXPECT_NE(center.Browser->Scripts().back().find("center.css"), std::string::npos);

  ASSERT_TRUE(dialog->ButtonOKClick());
  // Date is absent although it was inserted above: the right page never became ready, so the third
  // gives back the text it was given and not the page's content.
  EXPECT_EQ(dialog->Properties().GetFooterRight().GetAsString(),
            "Page <span class=\"mce_DocumentField_PageNumber\">[Page Number]</span>");
  // Level 2 has only one level before it, so 5 is too many. Level 4 was the last one selected, so
  // OK has to check every level and not just the current one.
  levels.FindByLevel(2)->GetIncludePrecedingLevelCount().SetAsInteger(5);  // not the level shown
  prompt.ExpectMessageDlg("preceding level count is out of range", mrOk);
  EXPECT_FALSE(dialog->ButtonOKClick());
  // The dialog edits its own copy: even after the accepted OK, the nine default levels exist only
  // in dialog->Properties(), where a caller must fetch the result.
  EXPECT_EQ(properties->GetNumberingLevels().GetList().Count(), 0) << "the caller's properties are untouched";
  EXPECT_TRUE(prompt.Done());
}

}  // namespace
