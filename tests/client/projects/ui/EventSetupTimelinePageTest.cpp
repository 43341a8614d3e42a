// The wizard's timeline page over its model: the installed catalogue in the combo boxes, a
// catalogue name filling the description, editing with the Delete button turning into Cancel,
// and the question when leaving the page with unapplied changes.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/projects/UnitEventSetupNavigation.h"
#include "client/projects/ui/UnitEventSetupTimelinePage.h"
#include "client/projects/ui/UnitFormEventSetupWizard.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/client/documents/DocumentsPromptScript.h"
#include "tests/TestFolders.h"
#include "tests/TestPaths.h"

namespace {

// Drives the wizard's timeline page without walking the wizard: each test gets a form loaded with
// a two-entry event and a page installed on it, then works the page's controls and Execute methods
// directly. The page writes applied entries to the form's document, which is where the second test
// looks for them. SetUp redirects two program-wide settings before the form is built, and TearDown
// puts them back for later tests. Questions and messages are answered by the scripted prompts in
// the fixture, so no dialog waits for a user.
class EventSetupTimelinePage : public ::testing::Test {
protected:
  void SetUp() override {
    FSavedData = GDataFolder;
    FSavedDebugXml = GDebugXml;
    GDataFolder = SourceDir() + "/data/";
    GDebugXml = true;  // the source tree holds the plain form of the data files
    // Comes after both globals are set, so whichever step reads the catalogue finds the source
    // tree's copy.
    Form.AfterConstruction();
    // The entries stand in reverse date order, 10 March before 1 March, so the listing test can
    // tell sorting by completiondate from plain document order. Only the first shows a time, and
    // only the second has a description.
    Form.LoadEventXML(
        "<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"-1\"><qn:timeline>"
        "<qn:entry name=\"Log in to the event\" prefix=\"On\" completiondate=\"2026-03-10T08:30:00\" displaytime=\"1\"/>"
        "<qn:entry name=\"Review the project package\" prefix=\"By\" completiondate=\"2026-03-01T12:00:00\" "
        "displaytime=\"0\" description=\"Read it.\"/></qn:timeline></qn:event>");
    Page = InstallEventSetupTimelinePage(Form);
    // Called directly, because the fixture neither prepares the form nor navigates to the page.
    Page->LoadTimeline();
  }
  void TearDown() override {
    GDataFolder = FSavedData;
    GDebugXml = FSavedDebugXml;
  }
  // Qt returns null for a row that does not exist, so check topLevelItemCount before calling this.
  std::string Caption(int row) { return Page->ListViewTimeline->topLevelItem(row)->text(0).toStdString(); }

  TScriptedQuarnelPrompt Prompt;
  // Stands before Form because members are destroyed in reverse order: the form goes first, while
  // the scripted prompt is still in place.
  TQuarnelPromptScope Scope{Prompt};
  TScriptedDocumentsPrompt Questions;
  TFormEventSetupWizard Form;
  TEventSetupTimelinePage* Page = nullptr;

private:
  std::string FSavedData;
  bool FSavedDebugXml = false;
};

TEST_F(EventSetupTimelinePage, ListsEntriesByDateWithTheCatalogueOffered) {
  ASSERT_EQ(Page->ListViewTimeline->topLevelItemCount(), 2);
  EXPECT_EQ(Caption(0), "Review the project package");
  EXPECT_EQ(Caption(1), "Log in to the event");
  // A lower bound, so names added to the catalogue do not break the test.
  EXPECT_GE(Page->ComboBoxTimelineEntryName->count(), 3);
  EXPECT_EQ(Page->ComboBoxTimelineDatePrefix->itemText(0).toStdString(), "By");
  // Nothing is selected after loading, so there is no entry for the editor or for Delete to act
  // on.
  EXPECT_FALSE(Page->ComboBoxTimelineEntryName->isEnabled());
  EXPECT_FALSE(Page->ButtonDeleteTimelineEntry->isEnabled());

  Page->ListViewTimeline->setCurrentItem(Page->ListViewTimeline->topLevelItem(1));
  EXPECT_TRUE(Page->ComboBoxTimelineEntryName->isEnabled());
  EXPECT_EQ(Page->ComboBoxTimelineEntryName->currentText().toStdString(), "Log in to the event");
  EXPECT_TRUE(Page->CheckBoxTimelineTime->isChecked());
  // Filling the editor from the selected row must not count as an edit.
  EXPECT_FALSE(Page->ButtonApplyTimelineEntry->isEnabled());

  // The user's edit: the selection stays and Delete cancels.
  Page->MemoTimelineEntryDescription->setPlainText("Changed");
  EXPECT_TRUE(Page->ButtonApplyTimelineEntry->isEnabled());
  EXPECT_EQ(Page->ButtonDeleteTimelineEntry->text().toStdString(), "&Cancel Changes");
  Page->ListViewTimeline->setCurrentItem(Page->ListViewTimeline->topLevelItem(0));
  EXPECT_EQ(Page->ComboBoxTimelineEntryName->currentText().toStdString(), "Log in to the event");
  // With a change pending this reverts instead of deleting: the memo goes back to the entry's
  // absent description and both rows remain.
  Page->ActionDeleteTimelineEntryExecute();
  EXPECT_EQ(Page->MemoTimelineEntryDescription->toPlainText().toStdString(), "");
  EXPECT_EQ(Page->ListViewTimeline->topLevelItemCount(), 2);
  EXPECT_EQ(Page->ButtonDeleteTimelineEntry->text().toStdString(), "De&lete Entry");
}

TEST_F(EventSetupTimelinePage, CatalogueNameFillsTheDescriptionAndLeavingAsks) {
  Page->ActionNewTimelineEntryExecute();
  ASSERT_EQ(Page->ListViewTimeline->topLevelItemCount(), 3);
  // The new row is in the list at once, but a second one cannot be started while it is pending.
  EXPECT_FALSE(Page->ButtonNewTimelineEntry->isEnabled());
  const int index = Page->ComboBoxTimelineEntryName->findText("Submit preliminary bids");
  ASSERT_GE(index, 0);
  Page->ComboBoxTimelineEntryName->setCurrentIndex(index);
  // Qt emits activated for a user's choice, not for setCurrentIndex, so the handler is called by
  // hand.
  Page->ComboBoxTimelineEntryNameClick();
  EXPECT_EQ(Page->MemoTimelineEntryDescription->toPlainText().toStdString(),
            "Enter a preliminary bid for every lot you bid on.\nPreliminary bids may be changed until the due date.");
  // Cancel makes ValidateTimeline return false and leaves the entry unapplied, which is why the
  // next call asks the same question again. Yes applies it and lets the page be left.
  Questions.ExpectMessageDlg("save the changes to the current timeline entry", mrCancel);
  EXPECT_FALSE(Page->ValidateTimeline());
  Questions.ExpectMessageDlg("save the changes to the current timeline entry", mrYes);
  EXPECT_TRUE(Page->ValidateTimeline());
  const TXMLNode entry = SelectNode(Form.Document().EventXML(), "qn:timeline/qn:entry[@name = 'Submit preliminary bids']");
  ASSERT_TRUE(entry);
  // The memo's line break is stored as a br element in text form.
  EXPECT_EQ(GetAttribute(entry, "description"),
            "Enter a preliminary bid for every lot you bid on.<br />Preliminary bids may be changed until the due date.");
  EXPECT_TRUE(Page->ValidateTimeline());  // nothing left to ask
  EXPECT_TRUE(Questions.Done());

  // A look at the page.
  Form.resize(760, 560);
  Form.show();
  // Switches the page control directly, past Next and its checks. The picture is for a person to
  // look at; nothing is asserted about it.
  Form.PageControl->SetActivePageIndex(PageTimeline);
  Form.grab().save(QString::fromStdString(TestOutputPath("checks-timeline-page.png")));
  Form.hide();
}

}  // namespace
