// "Project Wizard" under the offscreen platform: Next and Back through the pages of each mode
// and type with their captions, the single-page modes, and a page installed by another window.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/projects/ui/UnitFormEventSetupWizard.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/client/documents/DocumentsPromptScript.h"

namespace {

// Walks the wizard form directly, with no modal loop and no service, and compares page indices,
// captions and button states with expected ones. The fixture's Open constructs the form, loads the
// event, prepares the mode and enters the first page, in that order; the tests then call the Next
// and Back methods. One parameterised test covers the page sequences from a table, and plain tests
// cover single-page modes, installed page handlers and the closing question. This scope object
// sets the global administrator view for as long as it lives and then restores the earlier value.
struct TAdministratorViewScope {
  // Initialised before the constructor body assigns the global, so it holds the value from before
  // the scope.
  bool Saved = GAdministratorView;
  explicit TAdministratorViewScope(bool on) { GAdministratorView = on; }
  ~TAdministratorViewScope() { GAdministratorView = Saved; }
};

class EventSetupWizardForm : public ::testing::Test {
protected:
  // Prepares the form for the mode and shows its first page as FormShow does.
  void Open(TFormEventSetupWizard& form, unsigned char mode, const std::string& xml = EmptyEventXML) {
    form.AfterConstruction();
    form.LoadEventXML(xml);
    // A failed ASSERT leaves only this helper: the first page is not entered, but the calling test
    // goes on.
    ASSERT_TRUE(form.Prepare(mode));
    form.PageControlChange();
  }
  int Page(TFormEventSetupWizard& form) { return form.PageControl->ActivePageIndex(); }
  std::string Caption(TFormEventSetupWizard& form) { return form.windowTitle().toStdString(); }

  TAdministratorViewScope Admin{true};  // no creator's role to grant without a service
  TScriptedQuarnelPrompt Prompt;
  TQuarnelPromptScope Scope{Prompt};
  TScriptedDocumentsPrompt Questions;
};

// One row of the page walk. Pages lists the expected page indices, beginning with the page shown
// on opening, and CaptionFormat has one %d that takes the step number, counted from 1.
struct TSequenceCase {
  const char* Name;
  unsigned char Mode;
  int TypeIndex;  // ComboBoxEventType index chosen on the setup page
  std::vector<int> Pages;
  const char* CaptionFormat;
};

class EventSetupWizardSequence : public EventSetupWizardForm, public ::testing::WithParamInterface<TSequenceCase> {};

TEST_P(EventSetupWizardSequence, NextAndBackWalkThePagesWithStepCaptions) {
  const TSequenceCase& c = GetParam();
  TFormEventSetupWizard form;
  // A lot group already there: the lots page opens without asking for one.
  Open(form, c.Mode, "<qn:event xmlns:qn=\"quarnel-node-2.2\"><qn:lotgroups><qn:lotgroup name=\"Main\"/>"
                     "</qn:lotgroups></qn:event>");
  // Starts with the page already open, so the list can be compared with the expected pages as a
  // whole.
  std::vector<int> seen{Page(form)};
  std::vector<std::string> captions{Caption(form)};
  EXPECT_FALSE(form.ActionBack->Enabled()) << "no way back from the first page";
  for (size_t step = 1; step < c.Pages.size(); ++step) {
    if (Page(form) == PageEventSetup) {
      // Set before Next, because the type decides which pages follow: index 0 gives 0, 1, 3, 4, 5,
      // 7, 8 in create mode, while index 5 leaves out 5 and 8.
      form.ComboBoxEventType->setCurrentIndex(c.TypeIndex);
      form.EditEventName->setText("Copper");
    }
    EXPECT_EQ(form.ActionNext->Caption(), "Next >") << "page " << Page(form);
    form.ActionNextExecute();
    seen.push_back(Page(form));
    captions.push_back(Caption(form));
  }
  EXPECT_EQ(seen, c.Pages);
  // Captions number the steps and not the page indices. In the CreateReverse row, i = 5 is page 7,
  // yet its caption must end in "Step 6".
  for (size_t i = 0; i < captions.size(); ++i)
    EXPECT_EQ(captions[i], Format(c.CaptionFormat, {static_cast<int>(i) + 1})) << "page " << seen[i];
  EXPECT_EQ(form.ActionNext->Caption(), "Finish");
  EXPECT_TRUE(form.ActionBack->Enabled());

  // Back retraces the same pages.
  for (size_t i = c.Pages.size() - 1; i > 0; --i) {
    // With pages 0, 1, 3, 4, 7 the first Back goes from 7 to 4, so Back must skip the same pages
    // as Next did.
    form.ActionBackExecute();
    EXPECT_EQ(Page(form), c.Pages[i - 1]);
  }
  EXPECT_FALSE(form.ActionBack->Enabled());

  // Finishing: forward again to the last page, where Next closes with OK.
  for (size_t i = 1; i < c.Pages.size(); ++i) form.ActionNextExecute();
  form.EditEventName->setText("x");  // any change makes Finish available
  form.EditEventNameChange();
  form.ActionNextExecute();
  EXPECT_EQ(form.ModalResult(), mrOk);
  // The name reaches the document when the setup page is left. By the time "x" is put in the field
  // the last page is showing, so the stored name is still "Copper".
  EXPECT_EQ(GetAttribute(form.Document().EventXML(), "name"), "Copper");
  EXPECT_TRUE(Prompt.Unexpected.empty());
}


// The two create rows differ in the type index alone. The edit row begins at page 1, and its
// format has two spaces before "Step", which are compared exactly. The generator turns Name into
// part of the test's name, so it must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Modes, EventSetupWizardSequence,
    ::testing::Values(
        TSequenceCase{"CreateReverse", 0, 0, {0, 1, 3, 4, 5, 7, 8}, "Create New Project Wizard -- Step %d"},
        TSequenceCase{"CreateNoLiveEvent", 0, 5, {0, 1, 3, 4, 7}, "Create New Project Wizard -- Step %d"},
        TSequenceCase{"EditForward", 1, 2, {1, 3, 4, 5, 7, 8}, "Project Properties --  Step %d"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(EventSetupWizardForm, SinglePageModesFinishAfterAChange) {
  struct TCase {
    unsigned char Mode;
    int Page;
    const char* Caption;
    int HelpContext;  // the page's own topic, else the wizard's
  } cases[] = {{2, PageAttendees, "Project Attendee Setup", 4128},
               {3, PageLotsAndItems, "Lots and Items Setup", EventSetupWizardHelpContext},
               {4, PageTimeline, "Project Timeline Setup", EventSetupWizardHelpContext}};
  for (const TCase& c : cases) {
    // A new form for each case, so a changed flag set in one round cannot enable Finish in the
    // next.
    TFormEventSetupWizard form;
    // A project without lot groups asks for the first one when its lots page opens.
    if (c.Page == PageLotsAndItems) Prompt.ExpectModal("TFormLotGroupProperties", [](IModalForm&) { return mrCancel; });
    Open(form, c.Mode);
    EXPECT_EQ(Page(form), c.Page);
    EXPECT_EQ(Caption(form), c.Caption);
    EXPECT_EQ(form.ActiveHelpContext(), c.HelpContext);
    EXPECT_EQ(form.ActionNext->Caption(), "Finish");
    EXPECT_FALSE(form.ActionBack->Enabled());
    EXPECT_FALSE(form.ActionNext->Enabled()) << "nothing changed yet, mode " << int(c.Mode);
    form.Wizard().SetChanged();
    // No event loop is running to refresh the actions, so their enabled states are brought up to
    // date by hand.
    form.ActionList->UpdateActions();
    EXPECT_TRUE(form.ActionNext->Enabled());
  }
}

TEST_F(EventSetupWizardForm, InstalledPageHandlerIsEnteredAndCanRefuse) {
  TFormEventSetupWizard form;
  ASSERT_TRUE(form.PageLayout(PageLotsAndItems));
  EXPECT_EQ(form.PageLayout(PageLotsAndItems)->count(), 1) << "the lots page holds its window";
  int entered = 0;
  bool allow = false;
  std::vector<bool> directions;
  // The first function runs when the page is entered; the second is asked before it is left and
  // gets the direction. Both hold references to the locals, so setting allow later changes the
  // answer without installing the handler again.
  form.SetPageHandler(PageLotsAndItems, {[&] { ++entered; }, [&](bool forward) {
                                           directions.push_back(forward);
                                           return allow;
                                         }});
  Open(form, 1);
  form.ComboBoxEventType->setCurrentIndex(0);  // a reverse auction has lots
  // From the setup page three presses lead over pages 3 and 4 to page 5, the lots page.
  for (int i = 0; i < 3; ++i) form.ActionNextExecute();
  ASSERT_EQ(Page(form), PageLotsAndItems);
  EXPECT_EQ(entered, 1);
  form.ActionNextExecute();
  EXPECT_EQ(Page(form), PageLotsAndItems) << "the page refused";
  allow = true;
  form.ActionNextExecute();
  EXPECT_EQ(Page(form), PageAttendees);
  form.ActionBackExecute();
  EXPECT_EQ(Page(form), PageLotsAndItems);
  EXPECT_EQ(entered, 2);
  // Two entries, both forward: the refused Next and the allowed one. Back was pressed on the
  // attendees page, so the lots page was not asked about leaving.
  EXPECT_EQ(directions, (std::vector<bool>{true, true}));
  EXPECT_FALSE(form.Wizard().Changed()) << "entering a page is no edit";
}

TEST_F(EventSetupWizardForm, CancelAsksOnlyAfterAChange) {
  TFormEventSetupWizard form;
  Open(form, 1);
  // Nothing has changed, so closing is allowed at once; no question has been scripted for this
  // call.
  EXPECT_TRUE(form.Wizard().ConfirmClose());
  form.EditEventName->setText("Changed");
  form.EditEventNameChange();
  Questions.ExpectMessageDlg("Closing this wizard without pressing \"Finish\" will cancel all your changes", mrCancel);
  // False means the wizard stays open: the user took back the wish to close.
  EXPECT_FALSE(form.Wizard().ConfirmClose());
  EXPECT_TRUE(Questions.Done());
}

}  // namespace
