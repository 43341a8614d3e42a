// The Wexel dialogs offscreen: their controls bound to the models, the state images, the field
// grid's headers, paste and switch, the formula's live check colours and test result, and the
// list dialog's preview from the installation's style sheet. Each is saved once as a picture
// under /tmp for a look.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QRadioButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <memory>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/projects/ui/UnitFormFormulaWexelFieldProperties.h"
#include "client/projects/ui/UnitFormFormulaWexels.h"
#include "client/projects/ui/UnitFormWexelFactors.h"
#include "client/projects/ui/UnitWexelDialogParts.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/TestFolders.h"
#include "tests/TestPaths.h"
#include "tests/client/projects/ProjectsTestSupport.h"

namespace {

using projects_test::Qn;

// Two bidders and two lots, of which only lot 20 has items. Wexel 1 is a percentage stored as a
// fraction (-0.0325 is -3.25%) and is assigned to bidder 7 without naming a lot; wexel 2 is an
// absolute amount that nobody has yet. The tests rely on these differences.
const std::string ProjectXml = "<qn:event " + Qn + R"( internaleventid="101" eventtype="0" biddisplaytype="3">
  <qn:attendees>
    <qn:attendee eventattendeeid="7" companyname="Acme Metals Incorporated" firstname="Ann" lastname="Ames"/>
    <qn:attendee eventattendeeid="8" companyname="Bolt and Nut Supply" firstname="Ben" lastname="Bell"/>
  </qn:attendees>
  <qn:lotgroups><qn:lotgroup>
    <qn:lot internallotid="10" lotid="1" name="Copper cathodes, grade A" lottypeid="1"/>
    <qn:lot internallotid="20" lotid="2" name="Fasteners" lottypeid="2"><qn:items>
      <qn:item internalitemid="201" itemid="1" name="Hex bolt M8"/><qn:item internalitemid="202" itemid="2" name="Nut M8"/>
    </qn:items></qn:lot>
  </qn:lotgroup></qn:lotgroups>
  <qn:eventwexels>
    <qn:eventwexel eventwexelid="1" name="Early payment discount" ispercent="1" factor="-0.0325">
      <qn:attendeewexel eventattendeeid="7" eventwexelid="1"/>
    </qn:eventwexel>
    <qn:eventwexel eventwexelid="2" name="Freight penalty" ispercent="0" factor="5000"/>
  </qn:eventwexels>
</qn:event>)";

// Bidder 7 has 0.95 for lot 10 where the field's default is 0.9, so a test can tell which of the
// two was used. The formula applies to that same bidder and lot only, which leaves bidder 8 free
// to be added.
const std::string FormulasXml = "<qn:wexelformulas " + Qn + R"( internaleventid="101">
  <qn:wexelfields>
    <qn:wexelfield eventwexelfieldid="1" name="CustomDiscountField" defaultvalue="0.9" appliestoitems="0" isdeleted="0">
      <qn:bidder eventattendeeid="7"><qn:data internallotid="10" fieldvalue="0.95" eventwexelfielddataid="11"/></qn:bidder>
    </qn:wexelfield>
  </qn:wexelfields>
  <qn:formulas>
    <qn:formula eventwexelformulaid="60" name="Landed cost" wexelformulatypeid="0" isdeleted="0" formula="%BidAmount% * %CustomDiscountField%">
      <qn:bidder eventattendeeid="7"><qn:apply internallotid="10" attendeewexelformulaid="600"/></qn:bidder>
    </qn:formula>
  </qn:formulas>
</qn:wexelformulas>)";

// Points the global folders at the source tree, so that style sheets and images come from there,
// and loads the sample project with its bidders. Each test gets a fresh prompt script, and
// TearDown puts the globals back.
class WexelDialogs : public ::testing::Test {
protected:
  void SetUp() override {
    FSavedXsl = GXslRootFolder;
    FSavedWeb = GWebRootFolder;
    FSavedDebugXml = GDebugXml;
    GDebugXml = true;
    GXslRootFolder = SourceDir() + "/xslroot/en/";
    GWebRootFolder = SourceDir() + "/webroot/";
    Project = LoadXML(ProjectXml);
    // The qn prefix has to be known to the document before the XPath on the next line can use it.
    EnsureQnSelection(Project);
    for (const TXMLNode& a : Project.SelectNodes("qn:attendees/qn:attendee")) Bidders.push_back(a);
  }
  void TearDown() override {
    GXslRootFolder = FSavedXsl;
    GWebRootFolder = FSavedWeb;
    GDebugXml = FSavedDebugXml;
    // Fails the test if a dialog it announced never appeared, so a missing question is noticed as
    // surely as an unexpected one.
    EXPECT_TRUE(Prompt.Done());
  }
  // Events are processed between show and grab so that the picture has the finished layout. The
  // name "factor" gives wexel-factor.png; the picture is not compared with anything.
  static void Look(QWidget& form, const char* name) {
    form.show();
    QApplication::processEvents();
    form.grab().save(QString::fromStdString(TestOutputPath(QString("wexel-%1.png").arg(name).toStdString())));
  }
  TXMLNode Project;
  std::vector<TXMLNode> Bidders;
  TScriptedQuarnelPrompt Prompt;
  // Declared after Prompt because it refers to it: members are destroyed in reverse order, so the
  // scope ends while the prompt still exists.
  TQuarnelPromptScope Scope{Prompt};

private:
  std::string FSavedXsl, FSavedWeb;
  bool FSavedDebugXml = false;
};

TEST_F(WexelDialogs, FactorEditorBindsItsControls) {
  TFormWexelFactorProperties form;
  // Empty XML starts a new factor, which cannot be finished before it has been filled in.
  form.LoadFactor({});
  EXPECT_FALSE(form.ActionFinish->Enabled());
  form.EditName->setText("Rebate");
  // Qt sends textEdited only for the user's typing, not for setText, so the signal is sent by hand
  // to make the form take the name.
  emit form.EditName->textEdited("Rebate");
  form.RadioPercent->setChecked(true);
  form.EditAmount->setText("3.25");
  form.EditAmount->CommitText();
  // Brings the action's state up to date at once; the test does not wait for an event loop to do
  // it.
  form.ActionList->UpdateActions();
  EXPECT_TRUE(form.ActionFinish->Enabled());
  Look(form, "factor");
  form.ActionFinishExecute();
  const TXMLNode factor = LoadXML(form.GetFactorXML());
  // The percentage is entered as 3.25 and stored as a fraction: 3.25 / 100 = 0.0325.
  EXPECT_EQ(factor.GetAttribute("factor"), "0.0325");
  EXPECT_EQ(factor.GetAttribute("name"), "Rebate");
}

TEST_F(WexelDialogs, AttendeeWexelsShowsStatesAndRefusals) {
  TFormAttendeeWexels form;
  form.LoadProject(ProjectXml, "7");
  // Lot 1 stands at index 2, so two entries come before the lots. The test starts on the form's
  // first choice and moves to the lot further down.
  ASSERT_EQ(form.ComboBoxLots->count(), 4);
  EXPECT_EQ(form.ComboBoxLots->itemText(2), "Lot 1: Copper cathodes, grade A");
  ASSERT_EQ(form.ListView->topLevelItemCount(), 2);
  // The fraction -0.0325 is shown as -3.25%, while an absolute factor gets a sign, a thousands
  // separator and two decimals.
  EXPECT_EQ(form.ListView->topLevelItem(0)->text(1), "-3.25%");
  EXPECT_EQ(form.ListView->topLevelItem(1)->text(1), "+5,000.00");
  EXPECT_FALSE(form.ActionFinish->Enabled());
  // With the choice the form starts on, this row refuses the change. The refusal must leave the
  // model untouched, which the Finish action shows by staying disabled.
  EXPECT_THROW(form.PressRowState(1), EWexelError);
  EXPECT_FALSE(form.ActionFinish->Enabled());
  form.ComboBoxLots->setCurrentIndex(2);
  // The same press on the same row succeeds now that a single lot is chosen.
  form.PressRowState(1);
  EXPECT_TRUE(form.ActionFinish->Enabled());
  Look(form, "attendee");
  const TXMLNode wexels = LoadXML(form.GetEventWexelsXML());
  EnsureQnSelection(wexels);
  // The assignment carries the internal lot id 10, not the lotid 1 seen in the combo box.
  EXPECT_TRUE(wexels.SelectSingleNode("qn:eventwexel[@eventwexelid='2']/qn:attendeewexel[@internallotid='10']"));
}

TEST_F(WexelDialogs, FieldGridPastesSwitchesAndStores) {
  TFormFormulaWexelFieldProperties form;
  // The wildcard path takes the first field below the first list. It has no prefix, so this
  // temporary document needs no EnsureQnSelection.
  form.LoadField(LoadXML(FormulasXml).SelectSingleNode("*/*").Xml(), Project, Bidders);
  EXPECT_EQ(form.EditName->text(), "CustomDiscountField");
  Look(form, "field-properties");
  // Leads to the grid page, where at first the lots are the rows and the bidders the columns. Cell
  // (0, 0) is therefore lot 10 for bidder 7, with its stored 0.95.
  form.ActionNext->Execute();
  ASSERT_EQ(form.PageIndex(), 1);
  ASSERT_EQ(form.Grid->columnCount(), 2);
  ASSERT_EQ(form.Grid->rowCount(), 2);
  EXPECT_EQ(form.Grid->item(0, 0)->text(), "0.95");
  EXPECT_EQ(form.Grid->verticalHeaderItem(1)->toolTip(), "2. Fasteners");
  EXPECT_EQ(form.ButtonNext->text(), "Finish");
  // Tabs part the columns and line breaks the rows. The block has three columns and the grid two;
  // pasted from cell (0, 0), its 2.2 lands in cell (1, 1).
  QApplication::clipboard()->setText("1.1\t1.2\t1.3\n2.1\t2.2\t2.3\n");
  form.Grid->setCurrentCell(0, 0);
  form.PasteFromClipboard();
  EXPECT_EQ(form.Grid->item(1, 1)->text(), "2.2");
  // Switching transposes the grid: 2.1 was in row 1, column 0 and is now in row 0, column 1, still
  // belonging to the same bidder and lot.
  form.ActionSwitchRowsAndColumns->Execute();
  EXPECT_TRUE(form.Model().Switched());
  EXPECT_EQ(form.Grid->item(0, 1)->text(), "2.1") << "Ann on Fasteners, now in the first row";
  Look(form, "field-data");
  // On the last page the same action finishes the form, so the field's XML is read only after it.
  form.ActionNext->Execute();
  const TXMLNode field = LoadXML(form.GetFieldXML());
  EnsureQnSelection(field);
  // The value is found under bidder 7 and lot 20 although the grid was switched, so storing must
  // go by bidder and lot and not by cell position.
  EXPECT_EQ(field.SelectSingleNode("qn:bidder[@eventattendeeid='7']/qn:data[@internallotid='20']").GetAttribute("fieldvalue"),
            "2.1");
}

TEST_F(WexelDialogs, FormulaEditorChecksLiveAndAppliesOnItsSecondPage) {
  const TXMLNode formulas = LoadXML(FormulasXml);
  EnsureQnSelection(formulas);
  TFormFormulaWexelProperties form;
  form.LoadFormula(formulas.SelectSingleNode("qn:formulas/qn:formula").Xml(), formulas, Project, Bidders);
  // The loaded formula is checked at once, without any typing; light green stands for valid and
  // light red for refused.
  EXPECT_EQ(form.EditFormula->palette().color(QPalette::Base), QColor(204, 255, 204));
  // Row 0 holds the trial bid amount and row 2 the result. 1000 * 0.9 gives 900, so the test uses
  // the field's default and not bidder 7's 0.95, which would give 950.
  form.GridFormulaTest->item(0, 1)->setText("1000");
  EXPECT_EQ(form.GridFormulaTest->item(2, 1)->text(), "900");
  // Using the bid amount twice is refused, and the label has to give a reason along with the
  // colour.
  form.EditFormula->setText("%BidAmount% * %BidAmount%");
  EXPECT_EQ(form.EditFormula->palette().color(QPalette::Base), QColor(255, 204, 204));
  EXPECT_FALSE(form.LabelFormulaError->text().isEmpty());
  // A valid formula again, so that the next page can be reached.
  form.EditFormula->setText("%BidAmount% * %CustomDiscountField% + 100");
  Look(form, "formula-properties");
  form.ActionNext->Execute();
  ASSERT_EQ(form.PageIndex(), 1);
  // Row 1 is bidder 8. Pressing a tree node acts on the selected bidders, so the selection has to
  // come first.
  form.ListViewBidders->topLevelItem(1)->setSelected(true);
  form.PressTreeNode(0);
  Look(form, "formula-apply");
  form.ActionNext->Execute();
  const TXMLNode stored = LoadXML(form.GetFormulaXML());
  EnsureQnSelection(stored);
  // The loaded formula had nothing for bidder 8, so this element can only come from the press on
  // the second page.
  EXPECT_TRUE(stored.SelectSingleNode("qn:bidder[@eventattendeeid='8']/qn:apply[@internallotid='10']"));
}

TEST_F(WexelDialogs, FormulaListPreviewsTheSelection) {
  // The form owns the browsers and these are plain pointers to them, valid only while the form
  // lives. All reads therefore stay inside the inner block.
  HeadlessBrowser* browsers[2] = {nullptr, nullptr};
  int made = 0;
  SetFormulaWexelsBrowserFactory([&](QWidget*) {
    auto browser = std::make_unique<HeadlessBrowser>();
    // The remainder keeps the index within the two slots: the first browser made goes to slot 0
    // and the second to slot 1.
    browsers[made++ % 2] = browser.get();
    return browser;
  });
  {
    TFormFormulaWexels form;
    form.LoadFormulas(FormulasXml, Project);
    ASSERT_EQ(form.ListViewFields->count(), 1);
    EXPECT_NE(browsers[0]->GetDocumentHTML().find("Custom Fields"), std::string::npos);
    // Moves from the fields to the formulas, whose preview is in the second browser.
    form.ActionNext->Execute();
    EXPECT_EQ(form.ButtonNext->text(), "Finish");
    EXPECT_FALSE(form.ActionNext->Enabled()) << "nothing changed yet";
    // Selecting the formula redraws the preview, so the HTML is read afterwards.
    form.ListViewFormulas->item(0)->setSelected(true);
    const std::string html = browsers[1]->GetDocumentHTML();
    EXPECT_NE(html.find("Landed cost"), std::string::npos);
    EXPECT_NE(html.find("Acme Metals Incorporated (Ann Ames)"), std::string::npos) << "the bidder from GEvent";
    EXPECT_TRUE(form.ActionEditFormula->Enabled());
    // The answer is prepared before the action runs, because the question is asked during Execute.
    // mrOk confirms the deletion.
    Prompt.ExpectMessageDlg("Are you sure you want to delete the selected formula(s)?", mrOk);
    form.ActionDeleteFormula->Execute();
    EXPECT_EQ(form.ListViewFormulas->count(), 0);
    // The deletion is the first change, and it is what makes finishing possible.
    EXPECT_TRUE(form.ActionNext->Enabled());
    Look(form, "formula-list");
  }
  // The factory refers to this test's local variables and would outlive them if it stayed set.
  SetFormulaWexelsBrowserFactory({});
}

// The width is measured from the expected text in the same font, so the test holds whatever font
// is installed. "Copper cathodes" loses characters from its end until the rest fits together with
// the three dots. "Zinc" fits as it is and gets no dots.
TEST(WexelGridText, LongTextsLoseCharactersUntilTheyFit) {
  const QFontMetrics metrics(QApplication::font());
  const int width = metrics.horizontalAdvance("Copper...");
  EXPECT_EQ(ElideByCharacters("Copper cathodes", metrics, width), "Copper...");
  EXPECT_EQ(ElideByCharacters("Zinc", metrics, width), "Zinc");
}

}  // namespace
