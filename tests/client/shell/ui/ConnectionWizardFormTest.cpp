// The connection wizard's dialog under the offscreen platform, driven through the scripted prompt
// against the stand-in service: a first start from the welcome page to the connection it hands
// back, an edited connection whose test fails, the advanced settings, the "forgot" links and the
// password change.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QImage>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRadioButton>

#include "client/core/UnitQuarnelConnections.h"
#include "client/shell/ui/UnitFormConnectionSettings.h"
#include "client/shell/ui/UnitFormTarvixConnectionWizard.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitPageControl.h"
#include "tests/client/core/ConnectionTestSupport.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace {

// Drives the connection wizard page by page through queued scripts, from connection XML given to
// NewWizard to the XML it hands back. Next on the connection page sends a test to the service and
// moves on only when that passes; on the last page the same button is Finish. Other tests open the
// settings dialog from inside the wizard, or call the links and the password change directly,
// without Execute. The scripts hold references to the wizard, which the fixture owns.
class ConnectionWizardForm : public connection_test::TConnectionWorldOf<UiTest> {
protected:
  void TearDown() override {
    // The wizard has to go before the deferred deletions are sent, so that anything it leaves to
    // deleteLater is deleted too, while the world that the base fixture tears down is still there.
    Wizard.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TConnectionWorldOf<UiTest>::TearDown();
  }

  // Replaces the fixture's wizard and returns a reference to the new one. The assignment destroys
  // the earlier wizard, so a reference from a previous call is no longer valid after this.
  TFormTarvixConnectionWizard& NewWizard(const std::string& xml) {
    Wizard = CreateForm<TFormTarvixConnectionWizard>(nullptr, &UI);
    Wizard->SetConnectionXml(xml);
    return *Wizard;
  }

  // What the idle pass does for the buttons.
  void Idle() { Wizard->ActionList->UpdateActions(); }

  std::unique_ptr<TFormTarvixConnectionWizard> Wizard;
};

TEST_F(ConnectionWizardForm, AFirstStartFromTheWelcomePageToTheConnectionHandedBack) {
  auto service = StartTestService(true);
  // Set before the wizard is created, because the server field of the second page is filled from
  // it.
  GDefaultServer = service->Host();
  TFormTarvixConnectionWizard& wizard = NewWizard("");

  Prompt.ExpectModal("TFormTarvixConnectionWizard", [&](IModalForm&) {
    EXPECT_EQ(wizard.PageControl->ActivePage(), wizard.TabSheetStart);
    EXPECT_EQ(wizard.Caption(), "Create New Bidvane Connection Wizard -- Step 1 of 3");
    EXPECT_EQ(Str(wizard.LabelTitleStart->text()), "Welcome to\r\nBidvane Desktop!");
    EXPECT_FALSE(wizard.ButtonBack->isEnabled());
    EXPECT_EQ(Str(wizard.ButtonNext->text()), "Next >");
    wizard.ButtonNext->click();

    EXPECT_EQ(wizard.PageControl->ActivePage(), wizard.TabSheetConnection);
    EXPECT_EQ(wizard.Caption(), "Create New Bidvane Connection Wizard -- Step 2 of 3");
    // The connection page has two panels with their own edit fields. The first start shows the
    // welcome panel; an edited connection shows the other one, so the scripts must fill the fields
    // that belong to the visible panel.
    EXPECT_TRUE(wizard.PanelBodyWelcomeConnection->isVisible());
    EXPECT_FALSE(wizard.PanelBodyConnection->isVisible());
    EXPECT_EQ(wizard.focusWidget(), wizard.EditWelcomeUserName);
    EXPECT_EQ(Str(wizard.EditWelcomeServerLocation->text()), service->Host());
    EXPECT_EQ(wizard.EditWelcomePassword->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(wizard.ButtonBack->isEnabled());
    // User name and password are still empty, which keeps Next disabled until they are filled and
    // the actions updated.
    EXPECT_FALSE(wizard.ButtonNext->isEnabled());

    // Server and subdomain are typed as one text. The wizard splits it at the slash: the host goes
    // to "server", and "acme" goes to "subdomain" and also becomes the connection's name.
    wizard.EditWelcomeServerLocation->setText(QString::fromStdString(service->Host() + "/acme"));
    wizard.EditWelcomeUserName->setText("tester");
    wizard.EditWelcomePassword->setText("secret");
    Idle();
    EXPECT_TRUE(wizard.ButtonNext->isEnabled());
    // This click runs the test, and the page changes only because it passes.
    wizard.ButtonNext->click();

    EXPECT_EQ(wizard.PageControl->ActivePage(), wizard.TabSheetConnectionTest);
    EXPECT_EQ(wizard.Caption(), "Create New Bidvane Connection Wizard -- Step 3 of 3");
    EXPECT_EQ(Str(wizard.MemoConnectionTest->toPlainText()), "Success!!  Connected to server");
    EXPECT_FALSE(wizard.CheckBoxSavePassword->isVisible());
    EXPECT_EQ(Str(wizard.ButtonNext->text()), "Finish");
    EXPECT_EQ(wizard.MemoConnectionTest->focusPolicy(), Qt::NoFocus);
    // ButtonNext now reads Finish, so the same button closes the dialog with success.
    wizard.ButtonNext->click();
    return mrNone;
  });
  // Stops the test on failure, since the checks below need a connection that was really handed
  // back.
  ASSERT_TRUE(wizard.Execute(true));

  const TXMLNode connection = LoadDataXml(wizard.GetConnectionXml());
  EXPECT_EQ(connection.GetAttribute("name"), "acme");
  EXPECT_EQ(connection.GetAttribute("server"), service->Host());
  EXPECT_EQ(connection.GetAttribute("subdomain"), "acme");
  EXPECT_EQ(connection.GetAttribute("username"), "tester");
  // The password is handed back encrypted even though "savepassword" is "0".
  EXPECT_EQ(DecryptString(connection.GetAttribute("password")), "secret");
  EXPECT_EQ(connection.GetAttribute("savepassword"), "0");
  EXPECT_EQ(connection.GetAttribute("transport"), "Advanced IE");
  EXPECT_EQ(connection.GetAttribute("encryption"), "SSL");

  // One request for the whole run: Finish sends no second test. ASSERT also makes sure that there
  // is a last request to look at.
  ASSERT_EQ(service->RequestCount(), 1u);
  EXPECT_EQ(service->LastRequest().RootName, "test");
  ASSERT_FALSE(Prompt.WaitLog.empty());
  EXPECT_EQ(Prompt.WaitLog.front(), "ShowWait Please Wait|Testing the Bidvane Server connection. . .|1|0");
  EXPECT_FALSE(Prompt.WaitVisible);
}

TEST_F(ConnectionWizardForm, AnEditedConnectionStaysOnItsPageUntilTheTestPasses) {
  auto service = StartTestService(true);
  // An existing connection skips the welcome page, hence two steps and a disabled Back. It starts
  // with a password that the service refuses.
  TFormTarvixConnectionWizard& wizard =
      NewWizard(ConnectionXml(*service, " cansavepasswords=\"1\" savepassword=\"1\"", "tester", "wrong"));
  Prompt.ExpectModal("TFormTarvixConnectionWizard", [&](IModalForm&) {
    EXPECT_EQ(wizard.PageControl->ActivePage(), wizard.TabSheetConnection);
    EXPECT_EQ(wizard.Caption(), "Bidvane Connection Properties --  Step 1 of 2");
    EXPECT_FALSE(wizard.ButtonBack->isEnabled());
    EXPECT_TRUE(wizard.PanelBodyConnection->isVisible());
    EXPECT_EQ(wizard.focusWidget(), wizard.EditConnectionName);
    EXPECT_EQ(Str(wizard.EditConnectionName->text()), "Local");
    EXPECT_EQ(Str(wizard.EditPassword->text()), "wrong");
    EXPECT_TRUE(wizard.ButtonChangePassword->isEnabled());

    // One message for each of the next two clicks on Next: the first is the service's refusal of
    // the password, the second comes from an address that cannot be contacted.
    Prompt.ExpectMessageDlg("Invalid user name or password.", mrOk)
        .ExpectMessageDlg("The Bidvane Server could not be contacted.", mrOk);
    wizard.ButtonNext->click();
    EXPECT_EQ(wizard.PageControl->ActivePage(), wizard.TabSheetConnection);
    // The password is corrected here but the address is broken, so only the address can be the
    // cause of the second failure.
    wizard.EditServerLocation->setText(QString::fromStdString("localhost:" + std::to_string(service->Port())));
    wizard.EditPassword->setText("secret");
    wizard.ButtonNext->click();
    EXPECT_EQ(wizard.PageControl->ActivePage(), wizard.TabSheetConnection);

    // Address and password are both right for the first time, and the page changes at last.
    wizard.EditServerLocation->setText(QString::fromStdString(service->Host()));
    wizard.ButtonNext->click();
    EXPECT_EQ(wizard.PageControl->ActivePage(), wizard.TabSheetConnectionTest);
    EXPECT_EQ(wizard.Caption(), "Bidvane Connection Properties --  Step 2 of 2");
    EXPECT_TRUE(wizard.CheckBoxSavePassword->isVisible());
    EXPECT_TRUE(wizard.CheckBoxSavePassword->isChecked());
    // The XML came in with "savepassword" set to 1. Clearing the box, going back and coming
    // forward again checks that the choice survives the change of page: the result must be "0".
    wizard.CheckBoxSavePassword->setChecked(false);
    wizard.ButtonBack->click();
    EXPECT_EQ(wizard.PageControl->ActivePage(), wizard.TabSheetConnection);
    // The first click returns to the test page, the second one is Finish.
    wizard.ButtonNext->click();
    wizard.ButtonNext->click();
    return mrNone;
  });
  ASSERT_TRUE(wizard.Execute(false));
  const TXMLNode connection = LoadDataXml(wizard.GetConnectionXml());
  EXPECT_EQ(DecryptString(connection.GetAttribute("password")), "secret");
  EXPECT_EQ(connection.GetAttribute("server"), service->Host());
  EXPECT_EQ(connection.GetAttribute("savepassword"), "0");
}

TEST_F(ConnectionWizardForm, TheStartPicture) {
  std::filesystem::create_directories(GWebRootFolder + "images");
  QImage picture(12, 34, QImage::Format_RGB32);
  picture.fill(Qt::darkBlue);
  ASSERT_TRUE(picture.save(QString::fromStdString(GWebRootFolder + "images/connection.png")));
  // The entry for the other wizard comes first and names a file that does not exist, so the size
  // of 12 by 34 shows that the entry was picked by the name "connection".
  GXslDefinitions = LoadDataXml(
      "<qnxsl:definitions xmlns:qnxsl=\"quarnel-2.2-xsl\"><qnxsl:wizards>"
      "<qnxsl:wizard name=\"user\" logo=\"images/missing.png\"/>"
      "<qnxsl:wizard name=\"connection\" logo=\"images/connection.png\"/></qnxsl:wizards></qnxsl:definitions>");
  TFormTarvixConnectionWizard& wizard = NewWizard("");
  EXPECT_EQ(wizard.ImageStart->pixmap().size(), QSize(12, 34));

  // No entry in the catalogue: no picture, and no failure.
  GXslDefinitions = LoadDataXml("<qnxsl:definitions xmlns:qnxsl=\"quarnel-2.2-xsl\"/>");
  // This call destroys the wizard created above, so the reference to it must not be used from here
  // on.
  EXPECT_TRUE(NewWizard("").ImageStart->pixmap().isNull());
}

TEST_F(ConnectionWizardForm, CancelHandsNothingBack) {
  TFormTarvixConnectionWizard& wizard = NewWizard("");
  Prompt.ExpectModal("TFormTarvixConnectionWizard", [&](IModalForm&) {
    wizard.ButtonCancel->click();
    return mrNone;
  });
  EXPECT_FALSE(wizard.Execute(false));
}

TEST_F(ConnectionWizardForm, AdvancedSettingsComeBackIntoTheWizard) {
  auto service = StartTestService(false);
  TFormTarvixConnectionWizard& wizard = NewWizard(ConnectionXml(*service));
  Prompt.ExpectModal("TFormTarvixConnectionWizard", [&](IModalForm&) {
    // Queued from inside the outer script, because the settings dialog opens during the click on
    // ButtonAdvanced, while the wizard is still open.
    Prompt.ExpectModal("TFormConnectionSettings", [&](IModalForm& form) {
      // A cast to a reference throws when another kind of form has opened, instead of giving a
      // null pointer to work with.
      auto& settings = dynamic_cast<TFormConnectionSettings&>(form);
      EXPECT_TRUE(settings.RadioButtonEncryption[1]->isChecked());
      settings.RadioButtonTransport[2]->click();
      EXPECT_FALSE(settings.RadioGroupEncryption->isEnabled());
      TypeText(settings.EditProxyServerPort, "3128");
      settings.ButtonFinish->click();
      return mrNone;
    });
    wizard.ButtonAdvanced->click();
    // Transport button 2 is stored as "Legacy". The settings reach the wizard's working connection
    // as soon as the inner dialog finishes; the cancel below still makes Execute return false.
    EXPECT_EQ(wizard.Mediator().Connection().GetAttribute("transport"), "Legacy");
    EXPECT_EQ(wizard.Mediator().Connection().GetAttribute("proxyport"), "3128");
    // The user's fields were stored before the dialog opened and shown again after it.
    EXPECT_EQ(Str(wizard.EditUserName->text()), "tester");
    wizard.ButtonCancel->click();
    return mrNone;
  });
  EXPECT_FALSE(wizard.Execute(false));
  // Finish of the settings dialog tested the new settings once.
  ASSERT_EQ(service->RequestCount(), 1u);
  EXPECT_EQ(service->LastRequest().RootName, "test");
}

TEST_F(ConnectionWizardForm, ForgottenUserNameAndPassword) {
  TLocalServiceOptions options;
  options.CheckPasswords = false;
  auto service = StartTestService(true, options);
  TFormTarvixConnectionWizard& wizard = NewWizard(ConnectionXml(*service, " subdomain=\"acme\""));

  // The false stands for a cancelled question: nothing is checked or sent.
  Prompt.ExpectInputQuery("Enter your e-mail address to receive your user name.", false);
  wizard.LabelForgotUserNameClick();
  // This text is confirmed but is not an address, so the click throws before any request. The
  // count of 0 covers both this attempt and the cancelled one.
  Prompt.ExpectInputQuery("Enter your e-mail address", true, "not an address");
  EXPECT_THROW(wizard.LabelForgotUserNameClick(), EConnectionWizardError);
  EXPECT_EQ(service->RequestCount(), 0u);

  Prompt.ExpectInputQuery("Enter your e-mail address", true, " me@acme.example ")
      .ExpectMessageDlg("Thank you. An e-mail with your user name has been sent to the specified address.", mrOk);
  wizard.LabelForgotUserNameClick();
  EXPECT_EQ(service->LastRequest().RootName, "emailusername");
  EXPECT_EQ(LoadDataXml(service->LastRequest().RequestXml).GetAttribute("emailaddress"), "me@acme.example");
  ASSERT_FALSE(Prompt.Calls.empty());
  // The first recorded call is the cancelled question from the start of the test.
  EXPECT_EQ(Prompt.Calls[0].Caption, "Forgot User Name?");

  // The connection's own user is "tester", so finding "someone" in the request shows that the
  // typed name is the one sent.
  Prompt.ExpectInputQuery("Enter your user name to reset your password.", true, "someone")
      .ExpectMessageDlg("Thank you. An e-mail with a new temporary password has been sent", mrOk);
  wizard.LabelForgotPasswordClick();
  EXPECT_EQ(service->LastRequest().RootName, "resetpassword");
  EXPECT_EQ(LoadDataXml(service->LastRequest().RequestXml).GetAttribute("username"), "someone");
}

TEST_F(ConnectionWizardForm, ChangedPasswordShowsInTheFields) {
  auto service = StartTestService(true);
  ConnectGlobalSession(*service);
  // Runs once with password saving allowed and once without; the new password must show in the
  // field and in the connection both times.
  for (const char* saving : {" cansavepasswords=\"1\" savepassword=\"1\"", " cansavepasswords=\"0\""}) {
    TFormTarvixConnectionWizard& wizard = NewWizard(ConnectionXml(*service, saving));
    wizard.EditPassword->setText("secret");
    // The answers are used in order: the current password, then the new one twice.
    UI.PasswordAnswers = {{true, "secret", 2}, {true, "renewed", 2}, {true, "renewed", 1}};
    wizard.ButtonChangePassword->click();
    EXPECT_EQ(Str(wizard.EditPassword->text()), "renewed") << saving;
    // Comparing encrypted texts works only because EncryptString gives the same result for the
    // same input.
    EXPECT_EQ(wizard.Mediator().Connection().GetAttribute("password"), EncryptString("renewed"));
    EXPECT_EQ(service->LastRequest().RootName, "changepassword");
    // Back to the old password for the next round.
    service->SetUser("tester", "renewed");
    UI.PasswordAnswers = {{true, "renewed", 2}, {true, "secret", 2}, {true, "secret", 1}};
    wizard.ButtonChangePassword->click();
    // Puts the service back to "secret", which the next round starts from.
    service->SetUser("tester", "secret");
    EXPECT_EQ(Str(wizard.EditPassword->text()), "secret");
  }
  // Two rounds with two changes each give four messages.
  EXPECT_EQ(UI.CountCalls("ShowMessage 0 Thank you, your password has been changed."), 4);
}

}  // namespace
