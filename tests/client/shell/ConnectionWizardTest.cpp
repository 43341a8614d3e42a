// The connection wizard's mediator: fields from and into the working element in both modes,
// pages, captions and buttons, the connection test on leaving the connection page, the whole
// path of a first start, and the forgotten user name and password against the stand-in service.

#include <gtest/gtest.h>

#include "tests/client/core/ConnectionTestSupport.h"
#include "client/shell/UnitEmailAddresses.h"
#include "client/shell/UnitMediatorConnectionWizard.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelConnections.h"

namespace {

using connection_test::TConnectionWorld;

TEST(ConnectionWizardEmail, AddressesAndLists) {
  struct TCase {
    const char* Text;
    bool Address;
    bool List;
  } cases[] = {
      {"", false, false},
      {"a@b.c", true, true},
      {"o'neil-x_y.z@mail.example.com", true, true},
      {"a+b@c.d", false, false},
      {"a b@c.d", false, false},
      {"a@b.c.", false, false},
      {"a@@b.c", false, false},
      {"a@b@c.d", false, false},
      {"@b.c", false, false},
      {"a.b@c", false, false},
      {"a@", false, false},
      {"a@b.c;d@e.f", false, true},
      {"a@b.c , d@e.f", false, true},
      {"a@b.c;", false, true},
      {"a@b.c;;d@e.f", false, false},
      {";", false, false},
      {" a@b.c ", false, true},
      {"a@b.c, x", false, false},
      {"\xC3\xA4@b.c", false, false},
  };
  for (const TCase& c : cases) {
    // The text is printed in quotes on failure, so that the empty text and outer blanks can be
    // seen.
    EXPECT_EQ(IsValidEmailAddress(c.Text), c.Address) << '"' << c.Text << '"';
    EXPECT_EQ(IsValidEmailAddressList(c.Text), c.List) << '"' << c.Text << '"';
  }
}

class ConnectionWizardTest : public TConnectionWorld {
protected:
  // Shares the fixture's UI, so message and wait form calls can be checked. Tests that need a
  // different mode or a fresh state build their own wizard beside it.
  TMediatorConnectionWizard Wizard{&UI};
};

TEST_F(ConnectionWizardTest, FieldsOfAConnectionThatMaySavePasswords) {
  Wizard.SetConnectionXml(
      "<qn:connection xmlns:qn=\"quarnel-node-2.2\" name=\"Acme\" server=\"h:8443\" subdomain=\"acme\" "
      "username=\"u\" password=\"" +
      EncryptString("pw") + "\" cansavepasswords=\"1\" savepassword=\"1\"/>");
  EXPECT_FALSE(Wizard.IsNew());
  EXPECT_TRUE(Wizard.ChangePasswordEnabled());
  EXPECT_EQ(Wizard.ConnectionName, "Acme");
  // Server and subdomain are stored as two attributes and shown as one field: "h:8443" and "acme"
  // become "h:8443/acme". GetConnectionXml splits them again.
  EXPECT_EQ(Wizard.ServerLocation, "h:8443/acme");
  EXPECT_EQ(Wizard.UserName, "u");
  EXPECT_EQ(Wizard.Password, "pw");
  EXPECT_TRUE(Wizard.SavePasswordVisible());
  EXPECT_TRUE(Wizard.SavePassword);
  // Loading fills the welcome fields as well as the normal ones, whichever mode is used
  // afterwards.
  EXPECT_EQ(Wizard.WelcomeServerLocation, "h:8443/acme");
  EXPECT_EQ(Wizard.WelcomeUserName, "u");
  EXPECT_EQ(Wizard.WelcomePassword, "pw");
}

TEST_F(ConnectionWizardTest, WithoutSavedPasswordsTheBoxIsHiddenAndTheTypedPasswordStays) {
  // The fields are set before loading, to show which of them the load overwrites. With
  // cansavepasswords "0" the stored password is not taken over and the typed ones stay, but the
  // save box is cleared and "0" is written back.
  Wizard.Password = "typed";
  Wizard.WelcomePassword = "typed too";
  Wizard.SavePassword = true;
  Wizard.SetConnectionXml("<qn:connection xmlns:qn=\"quarnel-node-2.2\" name=\"A\" password=\"" +
                          EncryptString("stored") + "\" savepassword=\"1\" cansavepasswords=\"0\"/>");
  EXPECT_FALSE(Wizard.SavePasswordVisible());
  EXPECT_FALSE(Wizard.SavePassword);
  EXPECT_EQ(Wizard.Password, "typed");
  EXPECT_EQ(Wizard.WelcomePassword, "typed too");
  EXPECT_EQ(LoadDataXml(Wizard.GetConnectionXml()).GetAttribute("savepassword"), "0");
}

// One way of storing the fields: the mode, the typed location, and the server, subdomain and
// connection name expected from it.
struct TStoreCase {
  bool Welcome;
  const char* Location;
  const char* Server;
  const char* Subdomain;  // nullptr: no attribute
  const char* Name;
};

TEST_F(ConnectionWizardTest, StoreFieldsSplitsTheServerLocation) {
  // The location is split at its first slash, so "host:81/a/b" gives server "host:81" and
  // subdomain "a/b", while "host/" gives no subdomain. In welcome mode the name is made from the
  // subdomain, or is "quarnel" without one; otherwise it is the typed name.
  const TStoreCase cases[] = {
      {true, "host/acme", "host", "acme", "acme"},
      {true, "host", "host", nullptr, "quarnel"},
      {true, "host:81/a/b", "host:81", "a/b", "a/b"},
      {true, "host/", "host", nullptr, "quarnel"},
      {false, "host/acme", "host", "acme", "Mine"},
      {false, "host", "host", nullptr, "Mine"},
  };
  for (const TStoreCase& c : cases) {
    TMediatorConnectionWizard wizard(&UI);
    wizard.SetConnectionXml({});
    // Decides which set of fields GetConnectionXml reads. ConnectionName is filled in both modes,
    // so the welcome cases also show that it is not used there.
    wizard.SetWelcomeMode(c.Welcome);
    wizard.ConnectionName = "Mine";
    (c.Welcome ? wizard.WelcomeServerLocation : wizard.ServerLocation) = c.Location;
    (c.Welcome ? wizard.WelcomeUserName : wizard.UserName) = "user";
    (c.Welcome ? wizard.WelcomePassword : wizard.Password) = "secret";
    const TXMLNode stored = LoadDataXml(wizard.GetConnectionXml());
    EXPECT_EQ(stored.GetAttribute("server"), c.Server) << c.Location;
    // A missing attribute and an empty one are different results, so its presence is checked
    // before its value.
    EXPECT_EQ(stored.HasAttribute("subdomain"), c.Subdomain != nullptr) << c.Location;
    if (c.Subdomain) {
      EXPECT_EQ(stored.GetAttribute("subdomain"), c.Subdomain) << c.Location;
    }
    EXPECT_EQ(stored.GetAttribute("name"), c.Name) << c.Location;
    EXPECT_EQ(stored.GetAttribute("username"), "user");
    EXPECT_EQ(DecryptString(stored.GetAttribute("password")), "secret");
    EXPECT_EQ(stored.GetAttribute("savepassword"), "0");
  }
  // Empty fields remove their attributes.
  Wizard.SetConnectionXml("<qn:connection xmlns:qn=\"quarnel-node-2.2\" name=\"A\" username=\"u\" password=\"" +
                          EncryptString("p") + "\" cansavepasswords=\"1\" server=\"s\" subdomain=\"d\"/>");
  // These fields were filled by the load above. Clearing them must take the old attributes out of
  // the element rather than keep them or write empty ones; the untouched name stays.
  Wizard.UserName.clear();
  Wizard.Password.clear();
  Wizard.ServerLocation.clear();
  const TXMLNode emptied = LoadDataXml(Wizard.GetConnectionXml());
  for (const char* gone : {"username", "password", "server", "subdomain"})
    EXPECT_FALSE(emptied.HasAttribute(gone)) << gone;
  EXPECT_EQ(emptied.GetAttribute("name"), "A");
}

TEST_F(ConnectionWizardTest, ANewConnectionTakesTheDefaultsAndTheFirstConnectionsNetwork) {
  // The defaults and the settings document are globals that SetConnectionXml reads for a new
  // connection, so they must be set before that call.
  GDefaultServer = "default.example";
  GDefaultSubdomain = "dflt";
  // Only the first connection serves as the pattern. Its transport, encryption and proxy values
  // are copied as stored, but its name, user name and proxysafe are not. The second has another
  // transport, so taking the wrong one would show.
  GSettingsDocument = LoadDataXml(
      "<qn:settings xmlns:qn=\"quarnel-node-2.2\"><qn:connections>"
      "<qn:connection name=\"First\" server=\"first.example\" username=\"f\" transport=\"Legacy\" "
      "encryption=\"Native\" proxyserver=\"px\" proxyport=\"8080\" proxyusername=\"pu\" proxypassword=\"pp\" "
      "proxysafe=\"false\"/>"
      "<qn:connection name=\"Second\" transport=\"XMLHTTP\"/></qn:connections><qn:options/></qn:settings>");
  Wizard.SetConnectionXml({});
  EXPECT_TRUE(Wizard.IsNew());
  EXPECT_FALSE(Wizard.ChangePasswordEnabled());
  EXPECT_EQ(Wizard.ServerLocation, "default.example/dflt");
  const TXMLNode element = Wizard.Connection();
  EXPECT_EQ(element.GetAttribute("transport"), "Legacy");
  EXPECT_EQ(element.GetAttribute("encryption"), "Native");
  EXPECT_EQ(element.GetAttribute("proxyserver"), "px");
  EXPECT_EQ(element.GetAttribute("proxyport"), "8080");
  EXPECT_EQ(element.GetAttribute("proxyusername"), "pu");
  EXPECT_EQ(element.GetAttribute("proxypassword"), "pp");
  for (const char* absent : {"proxysafe", "username", "name"}) EXPECT_FALSE(element.HasAttribute(absent)) << absent;

  GDefaultSubdomain.clear();
  // Without a connection to copy from, a new element gets no transport, and with an empty default
  // subdomain it gets no subdomain attribute either.
  GSettingsDocument = LoadDataXml(QuarnelEmptySettingsXml);
  Wizard.SetConnectionXml({});
  EXPECT_FALSE(Wizard.Connection().HasAttribute("subdomain"));
  EXPECT_FALSE(Wizard.Connection().HasAttribute("transport"));
}

TEST_F(ConnectionWizardTest, PagesCaptionsAndButtons) {
  // A new connection: three steps, Back from the connection page returns to the start page.
  Wizard.SetConnectionXml({});
  // The argument chooses welcome mode. The page to start on follows from the loaded element: the
  // start page for a new connection, the connection page for an existing one.
  Wizard.BeginExecute(false);
  EXPECT_EQ(Wizard.PageIndex(), ConnectionWizardPageStart);
  EXPECT_EQ(Wizard.Caption(), "Create New Bidvane Connection Wizard -- Step 1 of 3");
  EXPECT_EQ(Wizard.NextCaption(), "Next >");
  EXPECT_FALSE(Wizard.BackEnabled());
  EXPECT_TRUE(Wizard.NextEnabled());
  EXPECT_EQ(Wizard.StartTitle(), "Create New Bidvane\r\nConnection Wizard");
  // SetPageIndex moves without running the checks for leaving a page, so this test can visit every
  // page without a service.
  Wizard.SetPageIndex(ConnectionWizardPageConnection);
  EXPECT_EQ(Wizard.Caption(), "Create New Bidvane Connection Wizard -- Step 2 of 3");
  EXPECT_TRUE(Wizard.BackEnabled());
  EXPECT_FALSE(Wizard.NextEnabled());
  Wizard.ConnectionName = "n";
  Wizard.ServerLocation = "s";
  Wizard.UserName = "u";
  // Name, location and user are filled, but Next waits for the password as the fourth field.
  EXPECT_FALSE(Wizard.NextEnabled());
  Wizard.Password = "p";
  EXPECT_TRUE(Wizard.NextEnabled());
  Wizard.SetPageIndex(ConnectionWizardPageTest);
  EXPECT_EQ(Wizard.NextCaption(), "Finish");
  EXPECT_TRUE(Wizard.IsLastPage());

  // Editing: starts on the connection page as step 1 of 2, Back disabled there. Loading the
  // element again after the wizard was shown keeps it an edit.
  TMediatorConnectionWizard edit(&UI);
  edit.SetConnectionXml("<qn:connection xmlns:qn=\"quarnel-node-2.2\" name=\"A\"/>");
  edit.BeginExecute(false);
  EXPECT_EQ(edit.PageIndex(), ConnectionWizardPageConnection);
  // The start page is not part of an edit, so the steps are counted from the connection page. The
  // two blanks before "Step" belong to the expected text.
  EXPECT_EQ(edit.Caption(), "Bidvane Connection Properties --  Step 1 of 2");
  EXPECT_FALSE(edit.BackEnabled());
  edit.SetPageIndex(ConnectionWizardPageTest);
  EXPECT_EQ(edit.Caption(), "Bidvane Connection Properties --  Step 2 of 2");
  EXPECT_TRUE(edit.BackEnabled());

  // Welcome mode: its own start texts and its own fields decide Next.
  TMediatorConnectionWizard welcome(&UI);
  welcome.SetConnectionXml({});
  welcome.BeginExecute(true);
  EXPECT_EQ(welcome.StartTitle(), "Welcome to\r\nBidvane Desktop!");
  // rfind with position 0 finds the text only at the very start, so this checks the beginning of
  // the description and not its full wording.
  EXPECT_EQ(welcome.StartDescription().rfind("Through this software", 0), 0u);
  welcome.SetPageIndex(ConnectionWizardPageConnection);
  welcome.WelcomeServerLocation = "h";
  welcome.WelcomeUserName = "u";
  // Welcome mode asks for three fields. The connection name is not among them, since it is made
  // from the location when the element is written.
  EXPECT_FALSE(welcome.NextEnabled());
  welcome.WelcomePassword = "p";
  EXPECT_TRUE(welcome.NextEnabled());
}

TEST_F(ConnectionWizardTest, AFirstStartFromWelcomeToTheConnectionHandedBack) {
  auto service = StartTestService(true);
  // Must be set before the empty element is loaded, because that is when the default server is
  // taken into the location fields.
  GDefaultServer = service->Host();
  Wizard.SetConnectionXml({});
  Wizard.BeginExecute(true);
  EXPECT_EQ(Wizard.PageIndex(), ConnectionWizardPageStart);
  // CheckLeavePage only answers whether the page may be left; the caller then moves on with
  // SetPageIndex. The start page has nothing to test.
  EXPECT_TRUE(Wizard.CheckLeavePage().Allowed);
  Wizard.SetPageIndex(Wizard.PageIndex() + 1);
  EXPECT_EQ(Wizard.WelcomeServerLocation, service->Host());

  Wizard.WelcomeServerLocation = service->Host() + "/acme";
  Wizard.WelcomeUserName = "tester";
  Wizard.WelcomePassword = "secret";
  ASSERT_TRUE(Wizard.NextEnabled());
  // On the connection page this call stores the fields into the element and sends a test request,
  // so the location, user and password above must be filled first.
  const TMediatorConnectionWizard::TLeavePage leave = Wizard.CheckLeavePage();
  ASSERT_TRUE(leave.Allowed) << leave.Error;
  Wizard.SetPageIndex(Wizard.PageIndex() + 1);
  EXPECT_TRUE(Wizard.IsLastPage());
  EXPECT_EQ(Wizard.Caption(), "Create New Bidvane Connection Wizard -- Step 3 of 3");
  // The service has not allowed saving passwords yet: no box, and the typed password survives
  // the round through the settings.
  EXPECT_FALSE(Wizard.SavePasswordVisible());
  EXPECT_EQ(Wizard.WelcomePassword, "secret");

  const TXMLNode handedBack = LoadDataXml(Wizard.GetConnectionXml());
  EXPECT_EQ(handedBack.GetAttribute("name"), "acme");
  EXPECT_EQ(handedBack.GetAttribute("server"), service->Host());
  EXPECT_EQ(handedBack.GetAttribute("subdomain"), "acme");
  EXPECT_EQ(handedBack.GetAttribute("username"), "tester");
  EXPECT_EQ(DecryptString(handedBack.GetAttribute("password")), "secret");
  EXPECT_EQ(handedBack.GetAttribute("savepassword"), "0");
  // Nobody chose these three values and there was no connection to copy them from. They are the
  // connection settings' defaults, written when the element passes through them for the test.
  EXPECT_EQ(handedBack.GetAttribute("transport"), "Advanced IE");
  EXPECT_EQ(handedBack.GetAttribute("encryption"), "SSL");
  EXPECT_EQ(handedBack.GetAttribute("proxysafe"), "true");

  const TLocalServiceRequest test = service->LastRequest();
  EXPECT_EQ(test.RootName, "test");
  // The service sees the subdomain apart from the host, so the typed location was split before the
  // test was sent.
  EXPECT_EQ(test.Attribute("subdomain"), "acme");
  EXPECT_TRUE(test.PasswordAccepted);
}

TEST_F(ConnectionWizardTest, TheConnectionPageIsKeptWhenTheTestFails) {
  auto service = StartTestService(true);
  Wizard.SetConnectionXml(ConnectionXml(*service));
  Wizard.BeginExecute(false);
  // The loaded password is right; overwriting the field shows that the check uses what is typed
  // now.
  Wizard.Password = "wrong";
  TMediatorConnectionWizard::TLeavePage leave = Wizard.CheckLeavePage();
  EXPECT_FALSE(leave.Allowed);
  // An error answer counts as reached in the connection settings, but here it keeps the user on
  // the page and shows the service's own message.
  EXPECT_EQ(leave.Error, "Invalid user name or password.");

  // The service's certificate does not cover localhost, so the connection fails before any answer,
  // even with the right password restored. In this case the wizard shows its own general text
  // instead of the transport's message.
  Wizard.ServerLocation = "localhost:" + std::to_string(service->Port());
  Wizard.Password = "secret";
  leave = Wizard.CheckLeavePage();
  EXPECT_FALSE(leave.Allowed);
  EXPECT_EQ(leave.Error, Wizard.TranslatedText(SErrorCannotConnect));
  EXPECT_EQ(leave.Error.rfind("The Bidvane Server could not be contacted.", 0), 0u);
  EXPECT_EQ(UI.WaitFormDepth, 0);
}

TEST_F(ConnectionWizardTest, ForgottenUserName) {
  TLocalServiceOptions options;
  options.CheckPasswords = false;
  auto service = StartTestService(true, options);
  Wizard.SetConnectionXml(ConnectionXml(*service, " subdomain=\"acme\""));

  for (const char* invalid : {"", "  ", "not an address", "a@b.c;;d@e.f"})
    EXPECT_THROW(
        {
          try {
            Wizard.ForgotUserName(invalid);
          } catch (const EConnectionWizardError& error) {
            // The message is checked here and the exception thrown on, because EXPECT_THROW around
            // it still has to see the type.
            EXPECT_EQ(error.Message(), "The specified e-mail address is invalid.  Please try again.");
            throw;
          }
        },
        EConnectionWizardError)
        << invalid;
  // The address is checked before anything is sent, so the four refused inputs cost no request.
  EXPECT_EQ(service->RequestCount(), 0u);

  EXPECT_EQ(Wizard.ForgotUserName("  me@acme.example "),
            "Thank you. An e-mail with your user name has been sent to the specified address.");
  const TLocalServiceRequest seen = service->LastRequest();
  EXPECT_EQ(seen.RootName, "emailusername");
  const TXMLNode request = LoadDataXml(seen.RequestXml);
  EXPECT_EQ(request.GetAttribute("emailaddress"), "me@acme.example");
  EXPECT_EQ(request.GetAttribute("subdomain"), "acme");
  EXPECT_EQ(request.GetAttribute("preprocessed"), "1") << "the style sheet ran in its preprocess mode";
  // The request is sent as a bare element, without the XML declaration that a transformation may
  // put in front.
  EXPECT_EQ(seen.RequestXml.find("<?xml"), std::string::npos);

  // A refusal by the service raises a different exception type than an invalid address, so callers
  // can tell the two apart.
  service->PushStatusHead(TLocalService::ErrorHead("No user has that address."));
  EXPECT_THROW(Wizard.ForgotUserName("me@acme.example"), EQuarnelServerError);
}

TEST_F(ConnectionWizardTest, ForgottenPasswordResetsTheTypedUser) {
  TLocalServiceOptions options;
  options.CheckPasswords = false;
  auto service = StartTestService(true, options);
  Wizard.SetConnectionXml(ConnectionXml(*service, " subdomain=\"acme\" userid=\"12\""));
  // The name passed in differs from the connection's own "tester", so the request shows which one
  // is used. Subdomain and server still come from the connection.
  EXPECT_TRUE(Wizard.ForgotPassword("someone"));
  const TLocalServiceRequest seen = service->LastRequest();
  EXPECT_EQ(seen.RootName, "resetpassword");
  const TXMLNode request = LoadDataXml(seen.RequestXml);
  EXPECT_EQ(request.GetAttribute("username"), "someone");
  EXPECT_EQ(request.GetAttribute("subdomain"), "acme");
  EXPECT_EQ(request.GetAttribute("server"), service->Host());
  EXPECT_EQ(request.GetAttribute("desktop"), "true");
  // The success is reported through a message box, and the text given here is only the beginning
  // of that message.
  EXPECT_EQ(UI.CountCalls("ShowMessage 0 Thank you. An e-mail with a new temporary password"), 1);
  // The working element keeps its own user.
  EXPECT_EQ(Wizard.Connection().GetAttribute("username"), "tester");
  EXPECT_FALSE(SelectNode(Wizard.Connection(), "qn:passwordtimeoutrequest"));
}

TEST_F(ConnectionWizardTest, AMissingAccountStyleSheetRaisesTheFileError) {
  auto service = StartTestService(true);
  // The style sheet builds the request, so removing it makes the call fail before anything can be
  // sent. The address is valid, which rules out the address check as the cause.
  std::filesystem::remove(GXslRootFolder + "default/forgotusername.xsl");
  Wizard.SetConnectionXml(ConnectionXml(*service));
  EXPECT_THROW(Wizard.ForgotUserName("me@acme.example"), EInOutError);
  EXPECT_EQ(service->RequestCount(), 0u);
}

}  // namespace
