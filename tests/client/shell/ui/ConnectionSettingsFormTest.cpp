// The connection settings dialog under the offscreen platform: what its controls show, the
// transport and proxy choices of the user, and Test and Finish against the stand-in service.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "client/shell/ui/UnitFormConnectionSettings.h"
#include "platform/os/Versions.h"
#include "platform/ui/UnitControls.h"
#include "tests/client/core/ConnectionTestSupport.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace {

// Checks the settings dialog by loading connection XML into it, working its controls and reading
// back either the controls, the mediator's changed flag or the XML it writes. SetUp builds a fresh
// form for each test. The first tests use the form without opening it; the later ones run Execute
// with a queued script and count the requests that reach the service, which shows when Test and
// Finish really contact it.
class ConnectionSettingsForm : public connection_test::TConnectionWorldOf<UiTest> {
protected:
  void SetUp() override {
    TConnectionWorldOf<UiTest>::SetUp();
    Form = CreateForm<TFormConnectionSettings>(nullptr, &UI);
  }
  void TearDown() override {
    // The form was given a pointer to UI, so it goes first, then whatever it left for deferred
    // deletion, and the base fixture last.
    Form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TConnectionWorldOf<UiTest>::TearDown();
  }

  // Returns the index of the checked transport, or -1 when none is. Button 0 is written as
  // "Advanced IE" and button 1 is read from "XMLHTTP".
  int CheckedTransport() const {
    for (int item = 0; item < 3; ++item)
      if (Form->RadioButtonTransport[item]->isChecked()) return item;
    return -1;
  }

  std::unique_ptr<TFormConnectionSettings> Form;
};

TEST_F(ConnectionSettingsForm, ShowsTheConnectionAndTheVersions) {
  EXPECT_EQ(Str(Form->LabelIEVersion->text()), GetIEVersionName());
  EXPECT_FALSE(Form->LabelIEVersion->text().isEmpty()) << "the embedded engine's version";
  EXPECT_EQ(Str(Form->LabelIEVersionCaption->text()), "Internet Explorer Version Installed:");
  EXPECT_EQ(Str(Form->LabelHeader->text()), "Advanced Connection / Firewall Settings");
  EXPECT_FALSE(Form->ButtonBack->isEnabled());
  // No XML has been loaded yet, so these are the form's own defaults: proxy safe on and transport
  // 0.
  EXPECT_TRUE(Form->CheckBoxProxySafe->isChecked());
  EXPECT_EQ(CheckedTransport(), 0);

  // The transport and the proxy safe value differ from the defaults just checked, so a value that
  // was not loaded would show.
  Form->SetSettingsXml("<qn:connection xmlns:qn=\"quarnel-node-2.2\" transport=\"XMLHTTP\" encryption=\"Native\" "
                       "proxyserver=\"px\" proxyport=\"8080\" proxyusername=\"pu\" proxypassword=\"pp\" "
                       "proxysafe=\"false\"/>");
  EXPECT_EQ(CheckedTransport(), 1);
  EXPECT_TRUE(Form->RadioButtonEncryption[1]->isChecked());
  EXPECT_TRUE(Form->RadioGroupEncryption->isEnabled());
  EXPECT_EQ(Str(Form->EditProxyServerAddress->text()), "px");
  EXPECT_EQ(Str(Form->EditProxyServerPort->text()), "8080");
  EXPECT_EQ(Form->EditProxyServerPassword->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(Form->EditProxyServerAddress->isEnabled()) << "the basic transport uses no proxy";
  EXPECT_FALSE(Form->CheckBoxProxySafe->isChecked());
  // Filling the controls from XML does not count as a change by the user.
  EXPECT_FALSE(Form->Mediator().SettingsChanged());
}

TEST_F(ConnectionSettingsForm, TransportAndProxyChoices) {
  Form->SetSettingsXml("<qn:connection xmlns:qn=\"quarnel-node-2.2\" encryption=\"SSL\"/>");
  // Transport 2 locks the encryption group and shows button 1, but the loaded SSL choice, button
  // 0, is kept aside and returns with transport 0.
  Form->RadioButtonTransport[2]->click();
  EXPECT_TRUE(Form->Mediator().SettingsChanged());
  EXPECT_FALSE(Form->RadioGroupEncryption->isEnabled());
  EXPECT_TRUE(Form->RadioButtonEncryption[1]->isChecked());
  EXPECT_TRUE(Form->EditProxyServerAddress->isEnabled());
  Form->RadioButtonTransport[0]->click();
  EXPECT_TRUE(Form->RadioGroupEncryption->isEnabled());
  EXPECT_TRUE(Form->RadioButtonEncryption[0]->isChecked()) << "the choice from before comes back";
  // Native is now the user's own choice, so it stays when transport 1 is picked. That transport
  // turns off only the proxy fields.
  Form->RadioButtonEncryption[1]->click();
  Form->RadioButtonTransport[1]->click();
  EXPECT_FALSE(Form->EditProxyServerPort->isEnabled());
  EXPECT_TRUE(Form->RadioButtonEncryption[1]->isChecked());

  // Goes back to a transport that uses a proxy, since the fields typed into below are disabled
  // under transport 1.
  Form->RadioButtonTransport[0]->click();
  // The clicks above have already set the flag; clearing it lets the next check show that typing
  // alone sets it again.
  Form->Mediator().SetSettingsChanged(false);
  TypeText(Form->EditProxyServerAddress, "proxy.example");
  EXPECT_TRUE(Form->Mediator().SettingsChanged());
  TypeText(Form->EditProxyServerPort, "3128");
  TypeText(Form->EditProxyServerUserName, "pu");
  TypeText(Form->EditProxyServerPassword, "pw");
  // The loaded XML had no proxysafe value and the box started checked, so one click writes
  // "false".
  Form->CheckBoxProxySafe->click();
  const TXMLNode written = LoadDataXml(Form->GetSettingsXml());
  EXPECT_EQ(written.GetAttribute("transport"), "Advanced IE");
  EXPECT_EQ(written.GetAttribute("encryption"), "Native");
  EXPECT_EQ(written.GetAttribute("proxyserver"), "proxy.example");
  EXPECT_EQ(written.GetAttribute("proxyport"), "3128");
  EXPECT_EQ(written.GetAttribute("proxyusername"), "pu");
  EXPECT_EQ(written.GetAttribute("proxypassword"), "pw");
  EXPECT_EQ(written.GetAttribute("proxysafe"), "false");
}

TEST_F(ConnectionSettingsForm, TestThenFinishWithoutASecondTest) {
  auto service = StartTestService(true);
  Form->SetSettingsXml(ConnectionXml(*service));
  Prompt.ExpectModal("TFormConnectionSettings", [&](IModalForm&) {
    Prompt.ExpectMessage("Successfully connected to the Bidvane server!");
    Form->ButtonTest->click();
    // The settings have not changed since the successful test, so Finish closes without testing
    // again: the service counts one request for the two clicks.
    Form->ButtonFinish->click();
    return mrNone;
  });
  EXPECT_TRUE(Form->Execute());
  EXPECT_EQ(service->RequestCount(), 1u);
  EXPECT_EQ(Prompt.WaitLog.front(), "ShowWait Please Wait|Testing the Bidvane Server connection. . .|1|0");
}

TEST_F(ConnectionSettingsForm, FinishTestsOnceAndAnErrorAnswerCloses) {
  auto service = StartTestService(true);
  // The password is wrong, but the service does answer. Finish accepts any answer as proof of
  // contact, so the dialog closes with success, shows no message and leaves the text in
  // ConnectionError.
  Form->SetSettingsXml(ConnectionXml(*service, {}, "tester", "wrong"));
  Prompt.ExpectModal("TFormConnectionSettings", [&](IModalForm&) {
    Form->ButtonFinish->click();
    return mrNone;
  });
  EXPECT_TRUE(Form->Execute());
  EXPECT_EQ(service->RequestCount(), 1u);
  EXPECT_EQ(Form->ConnectionError(), "Invalid user name or password.");
}

TEST_F(ConnectionSettingsForm, AnUnreachableServiceKeepsTheDialogOpen) {
  auto service = StartTestService(true);
  // Through this address the client gets no request to the running service, as the count of 0 at
  // the end confirms.
  Form->SetSettingsXml("<qn:connection xmlns:qn=\"quarnel-node-2.2\" server=\"localhost:" +
                       std::to_string(service->Port()) + "\" username=\"tester\"/>");
  Prompt.ExpectModal("TFormConnectionSettings", [&](IModalForm& form) {
    // Two messages, because a failed Test does not spare Finish its own attempt.
    Prompt.ExpectMessageDlg("The system cannot communicate with the server.", mrOk)
        .ExpectMessageDlg("The system cannot communicate with the server.", mrOk);
    Form->ButtonTest->click();
    Form->ButtonFinish->click();
    // A failed Finish sets no modal result, so the script needs Cancel to end the dialog, and
    // Execute then returns false.
    EXPECT_EQ(form.ModalResult(), mrNone);
    Form->ButtonCancel->click();
    return mrNone;
  });
  EXPECT_FALSE(Form->Execute());
  EXPECT_EQ(service->RequestCount(), 0u);
}

}  // namespace
