// "Advanced Settings" under the offscreen platform: what is enabled by project type and mode, OK
// only after a change, seconds split into minutes and seconds, the due-date check, the exchange
// rate on a "," locale, and the defaults stored at the stand-in or refused by it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/projects/ui/UnitFormEventAdvancedSettings.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitPickers.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/projects/ProjectsTestSupport.h"
#include "tests/TestFolders.h"
#include "tests/TestPaths.h"

namespace {

using projects_test::ErrorOf;
using projects_test::Qn;

// The attributes go unescaped into the qn:event start tag, so they must be well-formed
// name="value" pairs. The group's start time and the lot's "Net 30" are fixed here because the due
// date and payment terms tests depend on them.
std::string SettingsProject(const std::string& attributes) {
  return "<qn:event " + Qn + " " + attributes +
         "><qn:lotgroups><qn:lotgroup lotgroupid=\"1\" starttime=\"2026-03-02T09:00:00\">"
         "<qn:lot internallotid=\"11\" paymentterms=\"Net 30\"/></qn:lotgroup></qn:lotgroups></qn:event>";
}

// Parses the text and prepares it for paths with the qn prefix, which the callers use on the
// result.
TXMLNode Node(const std::string& xml) {
  const TXMLNode node = LoadXML(xml);
  EnsureQnSelection(node);
  return node;
}

// Each test gets its own form and scripted prompt, with the locale definitions loaded and the time
// zone fixed. The members are built before SetUp runs, so Form already exists when the locale is
// loaded; its Load belongs in the test body.
class AdvancedSettingsForm : public ::testing::Test {
protected:
  void SetUp() override {
    // GLocaleDefinitions is global, so the old value is kept and put back in TearDown; other tests
    // in the same program would otherwise see this one's.
    FSavedLocale = GLocaleDefinitions;
    GLocaleDefinitions = LoadXMLFile(SourceDir() + "/data/locale.ini");
    // A fixed zone makes the picker times independent of the machine: 09:00 UTC in early March
    // shows as 10:00.
    SetLocalTimeZone("Europe/Berlin");
  }
  void TearDown() override {
    GLocaleDefinitions = FSavedLocale;
    SetLocalTimeZone("");
    // A scripted prompt that was not asked fails the test just as an unexpected one does.
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending() << " prompts were not asked";
    EXPECT_TRUE(Prompt.Unexpected.empty());
  }
  // The order of these members matters. Scope holds on to Prompt, so Prompt comes first, and as
  // members are destroyed in reverse, Form goes before both.
  TScriptedQuarnelPrompt Prompt;
  TQuarnelPromptScope Scope{Prompt};
  TFormEventAdvancedSettings Form;

private:
  TXMLNode FSavedLocale;
};

TEST_F(AdvancedSettingsForm, ControlsFollowTheProjectTypeAndTheMode) {
  // The cases fill this struct by position. Swapping two of the flags still compiles, so keep the
  // field order and the table in step.
  struct TCase {
    const char* Name;
    // Mode 0 edits the project and leaves Lot empty; mode 1 edits one lot, whose XML is passed in
    // Lot.
    int Mode;
    std::string ProjectAttributes;
    std::string Lot;
    bool TimeEditors, PreliminaryButtons, DuePickers, ForumStart, ForumSetChosen, ExchangeRate, TimeZone, SafetyNet,
        DatesTab, ContractTab, CurrencyList;
    const char* ForumCaption;
  } cases[] = {
      {"reverse auction", 0, "eventtype=\"0\" havebidspublished=\"0\" acceptpreliminarybids=\"1\"", "", true, true,
       true, true, false, false, true, true, true, true, true, "Start Time of Event"},
      {"sealed bid", 0, "eventtype=\"1\" havebidspublished=\"0\"", "", false, false, false, true, false, false, true,
       true, true, true, true, "End Time of Event"},
      {"bids published", 0, "eventtype=\"2\" havebidspublished=\"1\" acceptpreliminarybids=\"1\"", "", true, false,
       false, true, false, false, true, true, true, true, true, "Start Time of Event"},
      {"no live event", 0, "eventtype=\"4\"", "", false, false, false, false, true, false, true, true, true, true, true,
       "End Time of Event"},
      {"lot of a project taking preliminary bids", 1, "eventtype=\"0\" acceptpreliminarybids=\"1\"",
       "<qn:lot " + Qn + " internallotid=\"11\"/>", false, true, false, false, false, true, false, true, false, true,
       true, "Start Time of Event"},
      {"lot of a project without preliminary bids", 1, "eventtype=\"0\"", "<qn:lot " + Qn + " internallotid=\"11\"/>",
       false, false, false, false, false, true, false, true, false, true, true, "Start Time of Event"},
      {"Dutch lot without items", 1, "eventtype=\"9\"", "<qn:lot " + Qn + " internallotid=\"11\"/>", false, false,
       false, false, false, false, false, false, false, false, false, "End Time of Event"},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Name);
    // A new form for each case, so that what one case enabled or hid can't leak into the next.
    TFormEventAdvancedSettings form;
    form.Load(test.Mode, SettingsProject(test.ProjectAttributes), test.Lot);
    EXPECT_EQ(form.PageControl->ActivePageIndex(), 0);
    // One flag stands for several controls: TimeEditors covers these three, ForumSetChosen the
    // radio button and its date picker, and DatesTab and ContractTab two pages each.
    EXPECT_EQ(form.EditAutoExtendMinutes->isEnabled(), test.TimeEditors);
    EXPECT_EQ(form.RadioButtonAllBids->isEnabled(), test.TimeEditors);
    EXPECT_EQ(form.EditPendingSeconds->isEnabled(), test.TimeEditors);
    EXPECT_EQ(form.RadioButtonPreliminaryBids->isEnabled(), test.PreliminaryButtons);
    EXPECT_EQ(form.DateTimePickerPreliminaryBidDate->isEnabled(), test.DuePickers);
    EXPECT_EQ(form.RadioButtonForumEndTimeStartTime->isEnabled(), test.ForumStart);
    EXPECT_EQ(form.RadioButtonForumEndTimeSet->isChecked(), test.ForumSetChosen);
    EXPECT_EQ(form.DateTimePickerForumEndDate->isEnabled(), test.ForumSetChosen);
    EXPECT_EQ(form.EditExchangeRate->isEnabled(), test.ExchangeRate);
    EXPECT_EQ(form.ComboBoxTimeZone->isEnabled(), test.TimeZone);
    EXPECT_EQ(form.CheckBoxSafetyNetPercent->isEnabled(), test.SafetyNet);
    EXPECT_EQ(form.TabSheetEventDates->TabVisible(), test.DatesTab);
    EXPECT_EQ(form.TabSheetTimeSettings->TabVisible(), test.DatesTab);
    EXPECT_EQ(form.TabSheetContractTerms->TabVisible(), test.ContractTab);
    EXPECT_EQ(form.TabSheetContactInformation->TabVisible(), test.ContractTab);
    EXPECT_EQ(form.ComboBoxCurrency->isEnabled(), test.CurrencyList);
    // The form is not shown here, so isVisible() would be false for every control; isHidden()
    // tells whether the label itself was hidden. The label appears exactly when the currency list
    // is disabled.
    EXPECT_EQ(!form.LabelCurrencyDisabled->isHidden(), !test.CurrencyList);
    EXPECT_EQ(form.RadioButtonForumEndTimeStartTime->text().toStdString(), test.ForumCaption);
    // Filling the controls in Load must not count as an edit, or OK would be available at once.
    EXPECT_FALSE(form.Changed());
  }
}

TEST_F(AdvancedSettingsForm, OkWaitsForAChangeAndSecondsAreSplit) {
  Form.Load(0, SettingsProject("eventtype=\"0\" autoextendseconds=\"125\" safetynetpercent=\"-1\" refresheventseconds=\"7\""), "");
  // The enabled state of OK is refreshed by UpdateActions, which the test calls itself as no event
  // loop is running.
  Form.ActionList->UpdateActions();
  EXPECT_FALSE(Form.ActionOK->Enabled());
  // 125 seconds are shown as 2 minutes and 5 seconds.
  EXPECT_EQ(Form.EditAutoExtendMinutes->value(), 2);
  EXPECT_EQ(Form.EditAutoExtendSeconds->value(), 5);
  EXPECT_EQ(Form.LabelRefreshEventSeconds->text().toStdString(), "7 sec");
  // A stored -1 means the safety net is off: the box is clear and the editor disabled, but it
  // already offers 20, which is the value written once the box is ticked.
  EXPECT_EQ(Form.EditSafetyNetPercent->value(), 20);
  EXPECT_FALSE(Form.CheckBoxSafetyNetPercent->isChecked());
  EXPECT_FALSE(Form.EditSafetyNetPercent->isEnabled());

  Form.CheckBoxSafetyNetPercent->setChecked(true);
  EXPECT_TRUE(Form.EditSafetyNetPercent->isEnabled());
  Form.ActionList->UpdateActions();
  EXPECT_TRUE(Form.ActionOK->Enabled());
  Form.ActionOK->Execute();
  EXPECT_EQ(Form.ModalResult(), mrOk);
  const TXMLNode project = Node(Form.GetEventXML());
  // The two editors are joined again as 2 x 60 + 5 = 125, so an untouched value survives the
  // split.
  EXPECT_EQ(GetAttribute(project, "autoextendseconds"), "125");
  EXPECT_EQ(GetAttribute(project, "safetynetpercent"), "20");
  // The payment terms were not edited, so the lot keeps its own.
  EXPECT_EQ(GetAttribute(project.SelectSingleNode("qn:lotgroups/qn:lotgroup/qn:lot"), "paymentterms"), "Net 30");
  Form.resize(Form.sizeHint());
  Form.show();
  // Lets the window lay out and paint before it is grabbed. The pictures are for looking at;
  // nothing is checked on them.
  QApplication::processEvents();
  Form.grab().save(QString::fromStdString(TestOutputPath("workbook-advanced.png")));
  Form.PageControl->SetActivePage(Form.TabSheetLocaleSettings);
  QApplication::processEvents();
  Form.grab().save(QString::fromStdString(TestOutputPath("workbook-advanced-locale.png")));
}

TEST_F(AdvancedSettingsForm, ADueDateAfterTheEarliestStartKeepsTheDialogOnItsPage) {
  Form.Load(0, SettingsProject("eventtype=\"0\" havebidspublished=\"0\""), "");
  // Starts on another page, so that ending up on the event dates page proves the failed check
  // switched to it.
  Form.PageControl->SetActivePage(Form.TabSheetContactInformation);
  // Selects preliminary bids, so that the due date is taken into account by the check on OK.
  Form.RadioButtonPreliminaryBids->setChecked(true);
  // The group starts at 09:00 UTC, 10:00 in Berlin.
  SetPickers(Form.DateTimePickerPreliminaryBidDate, Form.DateTimePickerPreliminaryBidTime,
             EncodeDateTime(2026, 3, 2, 10, 0, 1, 0));
  // One second after the start, at 10:00:01 local time, is already too late.
  EXPECT_EQ(ErrorOf([&] { Form.ActionOK->Execute(); }),
            "The preliminary bid due date must occur at or before the start time of the event.");
  // The dialog has no result yet, so it stays open and the date can be corrected.
  EXPECT_EQ(Form.ModalResult(), mrNone);
  EXPECT_EQ(Form.PageControl->ActivePage(), Form.TabSheetEventDates);
  // Exactly the start time is allowed: the limit is inclusive.
  SetPickers(Form.DateTimePickerPreliminaryBidDate, Form.DateTimePickerPreliminaryBidTime,
             EncodeDateTime(2026, 3, 2, 10, 0, 0, 0));
  Form.ActionOK->Execute();
  EXPECT_EQ(Form.ModalResult(), mrOk);
  // The pickers hold local time and the project holds UTC, so 10:00 in Berlin is written as 09:00.
  EXPECT_EQ(GetAttribute(Node(Form.GetEventXML()), "preliminarybidduedate"), "2026-03-02T09:00:00");
}

TEST_F(AdvancedSettingsForm, ExchangeRateIsWrittenWithAPointOnACommaLocale) {
  TFormatSettings comma = FormatSettings();
  comma.DecimalSeparator = ',';
  comma.ThousandSeparator = '.';
  // Set before Load, so that filling, typing and writing the rate all happen under the comma
  // locale.
  TFormatSettingsScope scope(comma);
  Form.Load(1, SettingsProject("eventtype=\"0\""), "<qn:lot " + Qn + " internallotid=\"11\" exchangerate=\"2\"/>");
  EXPECT_DOUBLE_EQ(Form.EditExchangeRate->Value(), 2);
  Form.EditExchangeRate->setText("1,25");
  // Turns the typed text into the value, as leaving the editor would; the value is checked only
  // after this step.
  Form.EditExchangeRate->CommitText();
  EXPECT_DOUBLE_EQ(Form.EditExchangeRate->Value(), 1.25);
  Form.ActionOK->Execute();
  // Typed as "1,25" and written as "1.25": the XML does not follow the user's separators.
  EXPECT_EQ(GetAttribute(Node(Form.GetLotXML()), "exchangerate"), "1.25");
}

// Base members are built first, so World is created after Form and destroyed before it.
class AdvancedSettingsService : public AdvancedSettingsForm {
protected:
  permission_test::TSignedInWorld World;
};

TEST_F(AdvancedSettingsService, RefusedDefaultsKeepTheDialogOpenAndStoredOnesReload) {
  const std::string project = SettingsProject("eventtype=\"0\" paymentterms=\"Net 30\"");
  Form.Load(0, project, "");
  // The script is registered first and runs when Execute shows the dialog below. The value it
  // returns is the dialog's result, so it stands in for the user's whole session.
  Prompt.ExpectModal("TFormEventAdvancedSettings", [&](IModalForm&) {
    Form.ComboBoxPaymentTerms->SetText("Net 45");
    Form.CheckBoxSaveAsDefault->setChecked(true);
    // Queues one error reply, which the first OK uses up; the second OK then gets the service's
    // normal answer.
    World.Service->PushStatusHead(TLocalService::ErrorHead("The defaults cannot be stored."));
    EXPECT_NE(ErrorOf([&] { Form.ActionOK->Execute(); }).find("The defaults cannot be stored."), std::string::npos);
    EXPECT_EQ(Form.ModalResult(), mrNone);
    EXPECT_EQ(Form.ComboBoxPaymentTerms->Text(), "Net 45") << "the edits stay";
    // The defaults are stored before the project is changed, so a refusal leaves the project XML
    // as it was.
    EXPECT_EQ(GetAttribute(Node(Form.GetEventXML()), "paymentterms"), "Net 30") << "nothing written yet";
    Form.ActionOK->Execute();
    return Form.ModalResult();
  });
  // True only because the script ends with the result of the second, successful OK.
  ASSERT_TRUE(Form.Execute(0, project, ""));
  EXPECT_EQ(GetAttribute(Node(Form.GetEventXML()), "paymentterms"), "Net 45");
  // A change made for the project also reaches the lot, which had the same "Net 30" before.
  EXPECT_EQ(GetAttribute(Node(Form.GetEventXML()).SelectSingleNode("qn:lotgroups/qn:lotgroup/qn:lot"), "paymentterms"),
            "Net 45");

  TQuarnelServer& session = GlobalSession();
  // Asks the service again instead of looking at the form, so the check covers what was really
  // stored.
  const TXMLNode stored = session.ParseReply(session.SendRequest("<qn:useradvancedsettings " + Qn + "/>"));
  EXPECT_EQ(GetAttribute(stored, "paymentterms"), "Net 45") << stored.Xml();
  // The project has no autoextendseconds attribute, so the 60 comes from the form's own starting
  // value: saving defaults stores more than the fields the user edited.
  EXPECT_EQ(GetAttribute(stored, "autoextendseconds"), "60");
}

}  // namespace
