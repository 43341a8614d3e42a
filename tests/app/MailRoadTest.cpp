// The documents-and-mail road as the sample buyer walks it in the composed program over the
// stand-in's own sample data: the sample project under Current Projects, Send E-mail from the
// main window's command, a message to an attendee written and sent in the composer, and a second
// session after which the stand-in still keeps the message; Python's email package reads it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QWidget>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "app/UnitTarvixBrowserStartup.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelConnections.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/documents/ui/UnitFormSendEmail.h"
#include "client/documents/ui/UnitFormSendEmailPreview.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/app/RoadTestSupport.h"
#include "tests/client/documents/MailTestSupport.h"
#include "tests/client/shell/NavigationTestSupport.h"
#include "tools/localservice/LocalService.h"
#include "tools/localservice/LocalStore.h"
#include "tools/localservice/handlers/Handlers.h"
#include "tests/TestPaths.h"

namespace {

namespace fs = std::filesystem;

class MailRoad : public road_test::TRoad {
protected:
  void SetUp() override {
    Service = StartTestService(false);
    TRoad::SetUp();
    road_test::SaveDemoConnection(Service->Host(), "Local");
  }
  // A session: the main window, connected, with the sample project opened and picked.
  TNavigationNode& OpenSampleProject() { return OpenCurrentProject(""); }
  // With ROAD_SCREENSHOTS set, the window as the user sees it goes there as a PNG.
  static void Screenshot(QWidget& window, const char* name) {
    if (const char* folder = std::getenv("ROAD_SCREENSHOTS")) {
      window.show();
      QApplication::processEvents();
      window.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
    }
  }

  std::unique_ptr<TLocalService> Service;
};

TEST_F(MailRoad, SendEmailSendsAMessageTheServiceKeepsForTheNextSession) {
  TNavigationNode& project = OpenSampleProject();
  const std::string projectName = project.Element().GetAttribute("name");
  TAction* send = Window->ActionList->FindAction("ActionSendEmail", true);
  ASSERT_NE(send, nullptr);
  ASSERT_TRUE(send->Enabled()) << "Send E-mail on " << projectName;

  std::string recipient;
  Prompt.ExpectModal("TFormSendEmail", [&](IModalForm& modal) {
    auto& form = dynamic_cast<TFormSendEmail&>(modal);
    Screenshot(form, "mail-composer");
    form.EditSubject->setText(QString::fromStdString("Clarification for " + projectName + " & drawings"));
    form.Composer().Text().SetBodyInnerHTML(
        "<p>The closing date moves to Friday &amp; the drawings are final.</p><p>%Signature%</p>");
    // The first enabled attendee with an address, other than the sender, gets it.
    for (int i = 0; i < form.ListViewRecipients->ItemCount() && recipient.empty(); ++i) {
      const TEmailRecipient& row = form.Composer().Recipients[static_cast<size_t>(i)];
      if (row.UserID == "42" || row.Enabled != "1" || row.Address.empty()) continue;
      form.ListViewRecipients->Items(i)->SetSelected(true);
      recipient = row.Address;
    }
    form.ActionSendTypeExecute(0);
    Prompt.ExpectMessageDlg("The e-mail has been sent.", mrOk);
    form.ButtonSend->Click();
    return form.ModalResult();
  });
  send->OnExecute(send);
  ASSERT_FALSE(recipient.empty()) << "the sample project has an attendee to write to";
  Close();

  // A second session over the same store: the message is kept as it was sent.
  OpenSampleProject();
  ASSERT_EQ(Window->FrameQuarnelTreeView->Root()->Child(0)->Kind(), nkConnectionConnected);
  const std::vector<TSentMail> sent = SentMails(Service->Store());
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(LoadXML(sent[0].RequestXml).GetAttribute("sentby"), "42");
  const std::string path = road_test::Folder() + "/sent.mail";
  std::ofstream(path, std::ios::binary) << sent[0].Message;
  mailtest::TReadMail mail = mailtest::ReadMailWithPython(path);
  EXPECT_EQ(mail.Defects, 0);
  EXPECT_NE(mail.Headers["to"].find(recipient), std::string::npos) << mail.Headers["to"];
  EXPECT_EQ(mail.Headers["subject"], "Clarification for " + projectName + " & drawings");
  EXPECT_FALSE(mail.Headers["date"].empty());
  EXPECT_FALSE(mail.Headers["message-id"].empty());
  std::string html, text;
  for (const mailtest::TReadPart& part : mail.Parts) (part.Type == "text/html" ? html : text) += part.Content;
  EXPECT_NE(html.find("Friday &amp; the drawings"), std::string::npos) << html;
  EXPECT_NE(text.find("Friday & the drawings"), std::string::npos) << text;
  // The sender's own signature, a global field of two lines.
  EXPECT_NE(html.find("Tess Tester<br />Buyer, Buyer Ltd"), std::string::npos) << html;
  EXPECT_NE(text.find("Tess Tester"), std::string::npos) << text;
}

// The preview shows the sender's HTML in the real browser: its scripts and handlers stay off; the
// page's policy lets only the page's own attachment-link handler run.
TEST_F(MailRoad, ThePreviewRunsNoScriptOfTheMessage) {
  const std::string batch =
      "<qn:emails xmlns:qn=\"quarnel-node-2.2\"><qn:email><qn:from name=\"Tess\" address=\"tess@buyer.example\"/>"
      "<qn:recipients><qn:recipient type=\"to\" address=\"bea@bids.example\"/></qn:recipients>"
      "<qn:subject>Scripted</qn:subject>"
      "<qn:body html=\"&lt;p&gt;Body&lt;/p&gt;&lt;script&gt;document.title = 'ran';&lt;/script&gt;"
      "&lt;img src=&quot;missing.png&quot; onerror=&quot;document.title = 'handler ran'&quot;&gt;\">Body</qn:body>"
      "<qn:attachments><qn:attachment filename=\"https://www.example.com/terms.pdf\" name=\"terms.pdf\"/>"
      "</qn:attachments></qn:email></qn:emails>";
  auto preview = CreateForm<TFormSendEmailPreview>();
  preview->Load(batch);
  IWebBrowser* browser = preview->Browser();
  ASSERT_NE(browser, nullptr);
  ASSERT_TRUE(browser->WaitForDocument(20000));
  // The message's script and handler would have renamed the page: its title is still the subject.
  EXPECT_NE(browser->GetDocumentHTML().find("<title>Scripted</title>"), std::string::npos);
  EXPECT_NE(browser->GetDocumentHTML().find("<p>Body</p>"), std::string::npos) << "the body itself shows";

  // The page's own link handler is the one script the policy lets run: its hash is the policy's.
  const TXMLNode sheet = LoadXMLFile(SourceDir() + "/xslroot/en/email/email.xsl");
  SetDocumentSelectionNamespaces(sheet.OwnerDocument(), "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"");
  const std::string handler = sheet.SelectSingleNode("//a[@class = 'attachment']/@onclick").NodeValue();
  const std::string policy = sheet.SelectSingleNode("//meta[@http-equiv = 'Content-Security-Policy']/@content").NodeValue();
  const std::string script = road_test::Folder() + "/handler.txt";
  std::ofstream(script, std::ios::binary) << handler;
  const std::string command = "/usr/bin/python3 -c 'import base64,hashlib,sys; print(base64.b64encode(hashlib.sha256("
                              "open(sys.argv[1], \"rb\").read()).digest()).decode())' '" + script + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[128] = {};
  const size_t n = fread(buffer, 1, sizeof buffer - 1, pipe);
  pclose(pipe);
  const std::string hash = Trim(std::string(buffer, n));
  ASSERT_FALSE(hash.empty());
  EXPECT_NE(policy.find("'sha256-" + hash + "'"), std::string::npos) << policy;
}

}  // namespace
