// The main window's services: the language menu and drop-down, the check for updates through the
// upgrade offer, and the portal sign-on posts (stand-in service, portal window replaced).

#include <gtest/gtest.h>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/shell/ui/UnitTarvixBrowserServices.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitMenus.h"
#include "tests/client/core/ConnectionTestSupport.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace {

// Runs TTarvixBrowserServices with a simple host and a local test service, and checks what the
// service receives, what the user is shown and which language gets stored. The fixture replaces
// the global language definitions, current language and switch callbacks before a test and puts
// the globals back afterwards. During a test the services read menu, combo box, tree state and
// program version from the host. Language switches end up in Stored, dialogs in UI.Calls, and
// portal pages in the opener that the portal test installs.
class TServicesHost : public ITarvixBrowserServicesHost {
public:
  TMenuItem Menu{nullptr, "MenuItemLanguage"};
  TComboBox Combo;
  bool Root = false;
  int Resets = 0;
  TMenuItem* LanguageMenu() override { return &Menu; }
  TComboBox* LanguageComboBox() override { return &Combo; }
  TNavigationNode* SelectedNode() override { return nullptr; }
  bool SelectedIsTreeRoot() override { return Root; }
  // A forced reset adds 1 and an unforced one 100, so a total of exactly 1 proves a single forced
  // reset.
  void ResetModuleFrames(bool force) override { Resets += force ? 1 : 100; }
  std::string ProgramFileVersion() override { return "9.1.0.0"; }
};

class WindowServices : public connection_test::TConnectionWorldOf<UiTest> {
protected:
  void SetUp() override {
    TConnectionWorldOf<UiTest>::SetUp();
    // Both globals are copied before the lines below overwrite them, because TearDown restores
    // from these copies.
    FSavedLanguages = GLanguageDefinitions;
    FSavedLanguage = GCurrentLanguage;
    GCurrentLanguage = "en";
    GLanguageDefinitions = LoadDataXml(
        "<qnini:languages xmlns:qnini=\"quarnel-globalini\"><qnini:language id=\"en\" windowsid=\"9\" name=\"English\"/>"
        "<qnini:language id=\"de\" windowsid=\"7\" name=\"Deutsch\"/></qnini:languages>");
    TLanguageSwitchCallbacks callbacks;
    // The save flag is folded into the text: a saved switch to de is recorded as "de saved", an
    // unsaved one as "de", so one comparison covers both. The lambda holds this, which is why
    // TearDown swaps the callbacks for empty ones before the fixture goes away.
    callbacks.StoreUserLanguage = [this](const std::string& language, bool save) {
      Stored.push_back(language + (save ? " saved" : ""));
    };
    SetLanguageSwitchCallbacks(callbacks);
    Service = StartTestService(false);
    ConnectGlobalSession(*Service);
  }
  void TearDown() override {
    // The portal test's opener refers to a vector local to that test, so it must not stay
    // installed once the test is over.
    SetPortalBrowserOpener({});
    SetLanguageSwitchCallbacks({});
    GLanguageDefinitions = FSavedLanguages;
    GCurrentLanguage = FSavedLanguage;
    TConnectionWorldOf<UiTest>::TearDown();
  }
  // Gives one flag per menu item in menu order: {true, false} means English is checked and Deutsch
  // is not.
  std::vector<bool> Checks() const {
    std::vector<bool> checks;
    for (TMenuItem* item : Host.Menu.SubItems()) checks.push_back(item->isChecked());
    return checks;
  }

  std::unique_ptr<TLocalService> Service;
  TServicesHost Host;
  // Built from Host, so Host has to stay declared above it. Construction happens before SetUp has
  // installed the two languages, so the menu can be built only inside a test.
  TTarvixBrowserServices Services{Host};
  std::vector<std::string> Stored;

private:
  TXMLNode FSavedLanguages;
  std::string FSavedLanguage;
};

// The steps build on each other: the menu switch leaves de current, one stored entry and one
// reset, and the combo box steps are then measured against that state.
TEST_F(WindowServices, TheLanguageMenuSwitchesAndSavesTheDropDownOnlySwitches) {
  Services.BuildLanguageMenu();
  ASSERT_EQ(Host.Menu.Count(), 2);
  EXPECT_EQ(Host.Menu.Items(0)->Caption(), "English");
  EXPECT_EQ(Checks(), (std::vector<bool>{true, false}));
  EXPECT_EQ(Host.Combo.Items(), (std::vector<std::string>{"English", "Deutsch"}));
  EXPECT_EQ(Host.Combo.Text(), "English");

  Host.Menu.Items(0)->trigger();  // the checked language: nothing
  EXPECT_EQ(Checks(), (std::vector<bool>{true, false}));
  EXPECT_TRUE(Stored.empty());

  Host.Menu.Items(1)->trigger();
  EXPECT_EQ(GCurrentLanguage, "de");
  EXPECT_EQ(Checks(), (std::vector<bool>{false, true}));
  EXPECT_EQ(Stored, std::vector<std::string>{"de saved"});
  EXPECT_EQ(Host.Resets, 1);

  Services.ComboBoxLanguageChange("English");
  EXPECT_EQ(GCurrentLanguage, "en");
  EXPECT_EQ(Stored.back(), "en") << "not saved";
  EXPECT_EQ(Checks(), (std::vector<bool>{false, true})) << "the menu is left alone";
  Services.ComboBoxLanguageChange("English");
  Services.ComboBoxLanguageChange("Klingon");
  EXPECT_EQ(Stored.size(), 2u) << "an unchanged or unknown language switches nothing";
  // Still 1 from the menu switch: changing the language through the combo box does not reset the
  // module frames.
  EXPECT_EQ(Host.Resets, 1);
}

TEST_F(WindowServices, TheUpdateCheckOffersDeclinesOrSaysThereIsNone) {
  const std::string offer =
      "<qn:version xmlns:qn=\"quarnel-node-2.2\" currentversion=\"9.2.0.0\" updrifthref=\"https://dl.example/setup.run\"/>";
  // Pairs a version reply with the user's scripted answer. An empty currentversion means there is
  // no update, so that case queues no answer, as no offer is expected.
  struct {
    std::string Answer;
    std::deque<bool> UserSays;
    TUpdateCheckResult Result;
  } cases[] = {
      {offer, {true}, TUpdateCheckResult::ucAccepted},
      {offer, {false}, TUpdateCheckResult::ucDeclined},
      {"<qn:version xmlns:qn=\"quarnel-node-2.2\" currentversion=\"\"/>", {}, TUpdateCheckResult::ucNoUpdate},
  };
  for (auto& c : cases) {
    Service->SetAnswer("version", c.Answer);
    UI.UpgradeAnswers = c.UserSays;
    // The log is emptied per case; otherwise the count of shown dialogs would include those of the
    // case before.
    UI.Calls.clear();
    EXPECT_EQ(Services.ActionCheckForUpdatesExecute(), c.Result);
    const TLocalServiceRequest request = Service->LastRequest();
    EXPECT_EQ(request.RootName, "version");
    // The version sent is the one the host reports through ProgramFileVersion.
    EXPECT_NE(request.RequestXml.find("version=\"9.1.0.0\""), std::string::npos) << request.RequestXml;
    std::vector<std::string> shown;
    for (const std::string& call : UI.Calls)
      if (call.rfind("ShowMessage", 0) == 0 || call.rfind("OfferUpgrade", 0) == 0) shown.push_back(call);
    ASSERT_EQ(shown.size(), 1u);
    if (c.Result == TUpdateCheckResult::ucNoUpdate)
      EXPECT_EQ(shown[0], "ShowMessage 0 There are no software updates available.");
    else
      EXPECT_EQ(shown[0], "OfferUpgrade https://dl.example/setup.run 0") << "an optional upgrade";
  }

  // From here the host reports the tree root as selected. The log still holds the requests of the
  // checks above, so it is cleared first to make a count of 0 meaningful.
  Host.Root = true;
  Service->ClearRequests();
  EXPECT_THROW(Services.ActionCheckForUpdatesExecute(), EQuarnelError);
  EXPECT_EQ(Service->RequestCount(), 0u) << "refused before any request";
}

TEST_F(WindowServices, PortalSignOnPostsEncodeEveryField) {
  std::vector<TPortalPage> posts;
  SetPortalBrowserOpener([&](const TPortalPage& page) { posts.push_back(page); });
  // The password contains &, = and %, which would break up a form body if posted raw; encoded it
  // reads p%26w%3D1%25.
  Service->SetUser("tester", "p&w=1%");
  GQuarnelServer->SetPassword(EncryptString("p&w=1%"));
  // With an empty root subdomain the posts carry SSOSubDomain=default, and the analytics address
  // ends in default/.
  GQuarnelServer->SetRootSubdomain("");
  Services.ActionResourceLibraryExecute();
  Services.ActionLumivaxExecute();
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].Url, Service->BaseUrl() + LocalServicePortalSignOnPath);
  // The stand-in here is plain http: its sign-on page gets no password.
  EXPECT_EQ(posts[0].PostData, "SSORedirect=" + FormUrlEncode(Service->BaseUrl() + LocalServicePortalLibraryPath) +
                                   "&SSOApp=resourcelibrary&SSOSubDomain=default&username=tester");
  // Called directly with the last argument true, because the plain http service above cannot reach
  // the branch that adds the password.
  EXPECT_EQ(TTarvixBrowserServices::ResourceLibrarySignOnBody("https://lib", "", "tester", "p&w=1%", true),
            "SSORedirect=https%3A%2F%2Flib&SSOApp=resourcelibrary&SSOSubDomain=default&username=tester"
            "&password=p%26w%3D1%25");
  EXPECT_EQ(posts[0].Headers, "Content-Type: application/x-www-form-urlencoded\r\n");
  // The analytics portal posts to itself and names the sign-on page as the redirect.
  EXPECT_EQ(posts[1].Url, Service->BaseUrl() + LocalServiceAnalysisPortalPath + "default/");
  EXPECT_EQ(posts[1].PostData, "SSORedirect=" + FormUrlEncode(Service->BaseUrl() + LocalServiceAnalysisSignOnPath) +
                                   "&SSOApp=lumivax&SSOSubDomain=default&username=tester");
  EXPECT_EQ(TTarvixBrowserServices::LumivaxSignOnBody("https://a.example/signon", "", "tester", "p&w=1%", true),
            "SSORedirect=https%3A%2F%2Fa.example%2Fsignon&SSOApp=lumivax&SSOSubDomain=default"
            "&username=tester&password=p%26w%3D1%25");

  // The subdomain replaces %s while %d stays as it is, so the address is not run through a general
  // format call.
  EXPECT_EQ(TTarvixBrowserServices::LumivaxPortalAddress("https://a.example/%s/x?%d", "acme"),
            "https://a.example/acme/x?%d");
  EXPECT_EQ(TTarvixBrowserServices::ResourceLibrarySignOnBody("http://lib", "s", "u", "secret", false),
            "SSORedirect=http%3A%2F%2Flib&SSOApp=resourcelibrary&SSOSubDomain=s&username=u")
      << "no password towards a plain address";

  // Replies without any sign-on details. The two actions differ here: the library shows a message
  // and returns, while the analytics portal throws.
  Service->SetAnswer("resourcelibrary", "<qn:resourcelibrary xmlns:qn=\"quarnel-node-2.2\"/>");
  Service->SetAnswer("lumivax", "<qn:lumivax xmlns:qn=\"quarnel-node-2.2\"/>");
  UI.Calls.clear();
  Services.ActionResourceLibraryExecute();
  EXPECT_EQ(UI.CountCalls("ShowMessage 0 The Resource Library is not available at this time."), 1);
  EXPECT_THROW(Services.ActionLumivaxExecute(), EQuarnelError);
  EXPECT_EQ(posts.size(), 2u) << "no window opens";
}

}  // namespace
