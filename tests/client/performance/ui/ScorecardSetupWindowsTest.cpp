// The scorecard wizard and the weightings window offscreen: Finish with an empty name stays on
// the last page and a tab is not left while its page is invalid; in the weightings window the
// advanced mode opens for an explicit weight and a typed default returns the cell to it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVPermissions.h"
#include "client/performance/UnitScorecardProperties.h"
#include "client/performance/ui/UnitFormQVScorecardPropertiesWizard.h"
#include "client/performance/ui/UnitFormQVScorecardWeights.h"
#include "client/performance/ui/UnitFrameQVScorecardMetricWebBrowser.h"
#include "platform/browser/HeadlessBrowser.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/TestPaths.h"

namespace {

// With SCORECARD_SHOTS set, the window as the user sees it, saved there as name.png.
void SetupWindowShot(QWidget& window, const std::string& name) {
  // Without the variable getenv gives null and the function returns before showing anything, so a
  // normal run spends no time here.
  const char* folder = std::getenv("SCORECARD_SHOTS");
  if (!folder) return;
  window.show();
  QElapsedTimer timer;
  // Events are handled for at least 800 ms, in slices of up to 50 ms, so that layout and painting
  // are done before the grab.
  timer.start();
  while (timer.elapsed() < 800) QApplication::processEvents(QEventLoop::AllEvents, 50);
  // The folder must exist already, as saving a picture does not create it.
  window.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
}

// One role, number 12, which the attendee in the weightings test refers to by permissionroleid.
constexpr const char* SetupRolesXml =
    "<qn:permissionroles xmlns:qn=\"quarnel-node-2.2\" permissionmoduleid=\"4\">"
    "<qn:permissionrole permissionroleid=\"12\" name=\"Author\" isdefault=\"1\" sortorder=\"1\" permissionsetid=\"12\">"
    "<qn:permissionset permissionsetid=\"12\" permissionmoduleid=\"4\" permissionusertypeid=\"0\">"
    "<qn:permission permissionsetid=\"12\" permissionsubmoduleid=\"17\" accesspermissions=\"15\"/>"
    "</qn:permissionset></qn:permissionrole></qn:permissionroles>";

// Every role fits and may be granted; the signed-in user is 42.
class TSetupRules : public IScorecardRoleRules {
public:
  // Both objects are parsed here, so the namespaces and the registered types must be in place
  // before a TSetupRules is built.
  TSetupRules() {
    FRoles = TQVDataObjectFactory::CreateObjectFromXML<TQVPermissionRoles>(SetupRolesXml, true);
    FUser = TQVDataObjectFactory::CreateObjectFromXML<TQVUser>(
        "<qn:user xmlns:qn=\"quarnel-node-2.2\" userid=\"42\" companyid=\"420\" permissionusertypeid=\"0\" "
        "firstname=\"Tess\" lastname=\"Tester\"/>",
        true);
  }
  // The references and the role pointer handed out by this class point into objects it owns, so
  // they hold no longer than the rules themselves.
  TQVPermissionRoles& Roles() override { return *FRoles; }
  TQVUser& CurrentUser() override { return *FUser; }
  bool CurrentUserCanGrantRole(TQVPermissionRole&) override { return true; }
  bool CanGrantRole(TQVPermissions&, TQVPermissionRole&) override { return true; }
  bool RoleFitsUserRights(TQVUser&, TQVPermissionRole&) override { return true; }
  // The XML has a single role, so item 0 is role 12 for whichever user is asked about.
  TQVPermissionRole* FindAssignableRole(TQVUser&) override { return &FRoles->GetRoleList().GetItem(0); }
  // The id is ignored: a lookup of any user gives user 42.
  TQVUser& User(const std::string&) override { return *FUser; }

private:
  std::unique_ptr<TQVPermissionRoles> FRoles;
  std::unique_ptr<TQVUser> FUser;
};

// Holds what both setup windows need: the rules, the folders of stylesheets and web pages, and a
// browser factory that needs no real browser. The forms are locals of the tests, so they are gone
// before Rules and Prompt are destroyed.
class ScorecardSetupWindows : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterScorecardDataObjects();
    // Comes after the registration, because the constructor reads its roles and user from XML.
    Rules = std::make_unique<TSetupRules>();
    // exchange sets the new folder and hands back the old one in one step, ready for TearDown.
    FXslRoot = std::exchange(GXslRootFolder, test_paths::SourceDir() + "/xslroot/en/");
    FWebRoot = std::exchange(GWebRootFolder, test_paths::SourceDir() + "/webroot/");
    TFrameQVScorecardMetricWebBrowser::SetBrowserFactory([](QWidget*) { return std::make_unique<HeadlessBrowser>(); });
  }
  void TearDown() override {
    // The factory is set on the class, not on one frame, so it would stay in force for later tests
    // if it were not emptied.
    TFrameQVScorecardMetricWebBrowser::SetBrowserFactory({});
    GXslRootFolder = FXslRoot;
    GWebRootFolder = FWebRoot;
    GQVDataObjectXMLNamespaces = FSaved;
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending() << " prompts were not asked";
  }
  TScriptedQuarnelPrompt Prompt;
  TQuarnelPromptScope Scope{Prompt};
  std::unique_ptr<TSetupRules> Rules;

private:
  std::string FXslRoot;
  std::string FWebRoot;
  // Set before any object of the test is read, the fixture's own included.
  std::string FSaved = std::exchange(GQVDataObjectXMLNamespaces, "xmlns:qn=\"quarnel-node-2.2\"");
};

TEST_F(ScorecardSetupWindows, TheWizardKeepsItsPageUntilTheNameIsGiven) {
  auto wizard = CreateForm<TFormQVScorecardPropertiesWizard>(nullptr, *Rules, false);
  Prompt.ExpectModal("TFormQVScorecardPropertiesWizard", [&](IModalForm&) -> TModalResult {
    // A tab click away from the general page is refused while the name is empty.
    Prompt.ExpectMessageDlg("Please specify a name for the scorecard.", mrOk);
    // The refusal happens inside this call: the message is answered and the index is back at 0 by
    // the next line.
    wizard->PageControl->setCurrentIndex(2);
    EXPECT_EQ(wizard->PageControl->currentIndex(), 0);
    wizard->FrameGeneral->EditName->setText("Named");
    wizard->FrameGeneral->MemoDescription->setPlainText("Quarterly review of the carriers");
    SetupWindowShot(*wizard, "scedit-wizard-general");
    // With a name given the same kind of move succeeds. Index 3 is the last page, where Next turns
    // into Finish.
    wizard->PageControl->setCurrentIndex(3);
    EXPECT_EQ(wizard->ButtonNext->text().toStdString(), "Finish");
    // The name is emptied while another page is showing, so Finish has to check the general page
    // again and cannot rely on the earlier tab change.
    wizard->FrameGeneral->EditName->setText("");
    Prompt.ExpectMessageDlg("Please specify a name for the scorecard.", mrOk);
    wizard->ButtonNext->click();
    EXPECT_EQ(wizard->PageControl->currentIndex(), 3) << "Finish with an empty name stays on page 4";
    EXPECT_EQ(wizard->ModalResult(), mrNone);
    return mrCancel;
  });
  // The handler returned mrCancel, so Execute reports false, but the model can still be read
  // afterwards.
  EXPECT_FALSE(wizard->Execute(nullptr, nullptr));
  EXPECT_EQ(wizard->Model().Attendees().size(), 1u) << "the signed-in user starts as attendee";
}

TEST_F(ScorecardSetupWindows, TheWeightingsWindowReturnsATypedDefaultToTheDefault) {
  // The default weight is 2, and attendee 1 has an explicit weight of 5 for field 81. That one
  // differing weight is what opens the advanced mode.
  auto scorecard = TQVDataObjectFactory::CreateObjectFromXML<TQVScorecard>(
      "<qn:scorecard xmlns:qn=\"quarnel-node-2.2\" scorecardid=\"7\" defaultfieldweight=\"2\">"
      "<qn:scorecardattendees><qn:scorecardattendee scorecardattendeeid=\"1\" userid=\"42\" firstname=\"Tess\" "
      "lastname=\"Tester\" utname=\"Internal\"><qn:permissions permissionmoduleid=\"4\" permissionroleid=\"12\"/>"
      "</qn:scorecardattendee></qn:scorecardattendees>"
      "<qn:schema schemaid=\"70\" schematypeid=\"2\" received=\"1\"><qn:schemapage schemapageid=\"71\">"
      "<qn:schemafield schemafieldid=\"81\" schemafielddefinitionid=\"301\"/></qn:schemapage></qn:schema>"
      "<qn:scorecardfieldweights><qn:scorecardfieldweight scorecardattendeeid=\"1\" schemafieldid=\"81\" weight=\"5\"/>"
      "</qn:scorecardfieldweights></qn:scorecard>",
      true);
  auto window = CreateForm<TFormQVScorecardWeights>(nullptr, Rules->Roles());
  Prompt.ExpectModal("TFormQVScorecardWeights", [&](IModalForm&) -> TModalResult {
    EXPECT_TRUE(window->ActionAdvancedModeInputMetrics->isChecked()) << "a weight of 5 against a default of 2";
    EXPECT_EQ(window->GridInputMetrics->columnCount(), 2);
    EXPECT_EQ(window->GridInputMetrics->item(0, 1)->text().toStdString(), "5");
    SetupWindowShot(*window, "scedit-weights");
    // Setting the text raises the grid's change signal within the call, so the window has already
    // replaced "2" by the time the next line reads the cell.
    window->GridInputMetrics->item(0, 1)->setText("2");
    EXPECT_EQ(window->GridInputMetrics->item(0, 1)->text().toStdString(), "<default>") << "the default typed in";
    window->ButtonOK->click();
    return window->ModalResult();
  });
  EXPECT_TRUE(window->Execute(scorecard.get(), nullptr));
  // The explicit weight of 5 is not taken out of the list but flagged as deleted in the window's
  // copy; the scorecard passed in keeps it unflagged.
  EXPECT_TRUE(window->GetScorecard().GetFieldWeights().GetItems().GetItem(0).GetIsDeleted().GetAsBoolean());
  EXPECT_FALSE(scorecard->GetFieldWeights().GetItems().GetItem(0).GetIsDeleted().GetAsBoolean());
}

}  // namespace
