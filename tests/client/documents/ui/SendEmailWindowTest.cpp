// The e-mail composer window and its dialogs against the stand-in, offscreen with headless
// browsers: the three modes, the sender prompt's Cancel, the recipient keys and check boxes, the
// preview's paging and page actions, the global field dialogs; each window is grabbed to a PNG.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitEmailEntryPoints.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/documents/ui/UnitDocumentsPromptUI.h"
#include "client/documents/ui/UnitFormEmailGlobalFieldEditor.h"
#include "client/documents/ui/UnitFormEmailGlobalFieldRequiredWizard.h"
#include "client/documents/ui/UnitFormEmailGlobalFields.h"
#include "client/documents/ui/UnitFormSendEmail.h"
#include "client/documents/ui/UnitFormSendEmailPreview.h"
#include "client/shell/ui/UnitFrameHTMLEditor.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/mail/MailMessage.h"
#include "platform/rtl/RunFiles.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "tests/client/core/ConnectionTestSupport.h"
#include "tests/client/core/QnTestSupport.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tools/localservice/LocalStore.h"
#include "tools/localservice/handlers/Handlers.h"
#include "tests/TestFolders.h"
#include "tests/TestPaths.h"

namespace {

// Sample event shared by the tests. Bea is enabled and has a userid, Gus is disabled and has none,
// and the tests expect both in the recipient list. Rows do not follow this order: Gus is expected
// at row 0 and Bea at row 1. The long-address test searches this text for Gus's address and
// replaces it, so that address must stay here.
const char* const Project =
    "<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"12\" name=\"Steel Tender\"><qn:attendees>"
    "<qn:attendee eventattendeeid=\"1\" userid=\"43\" email=\"bea@bids.example\" firstname=\"Bea\" lastname=\"Bidder\" "
    "companyname=\"Bids Inc\" isenabled=\"1\"/>"
    "<qn:attendee eventattendeeid=\"2\" email=\"guest@other.example\" firstname=\"Gus\" lastname=\"Guest\" isenabled=\"0\"/>"
    "</qn:attendees><qn:eventpackage><qn:documents>"
    "<qn:document eventdocumentid=\"81\" name=\"Terms\" publishtypeid=\"2\"/></qn:documents></qn:eventpackage></qn:event>";

// The window is shown and pending events are processed before the grab, so layout and painting
// have happened by then. A picture that cannot be saved is recorded as a failure under its name,
// but the test goes on. The widget stays visible afterwards.
void Shot(QWidget* widget, const std::string& name) {
  widget->show();
  QApplication::processEvents();
  EXPECT_TRUE(widget->grab().save(QString::fromStdString(TestOutputPath("mail-" + name + ".png")))) << name;
}

class SendEmailWindow : public connection_test::TConnectionWorldOf<UiTest> {
protected:
  void SetUp() override {
    TConnectionWorldOf<UiTest>::SetUp();
    // The installation's style sheets as they stand in the source tree, not enciphered.
    GDebugXml = true;
    GXslRootFolder = SourceDir() + "/xslroot/en/";
    GWebRootFolder = SourceDir() + "/webroot/";
    // The service has to run before the next line, which dereferences it to connect the session.
    Service = StartTestService(false);
    ConnectGlobalSession(*Service);
    // User 42 is the sender the tests expect as Tess Tester of Buyer Ltd. The sender prompt test
    // switches to user 44 after this setup.
    GQuarnelServer->SetUserId("42");
    // The factory is a setting outside the form, so it must be in place before a test opens a
    // composer, and TearDown clears it again.
    SetSendEmailBrowserFactory([](QWidget*) { return std::make_unique<HeadlessBrowser>(); });
    InstallDocumentsPrompt();
  }
  void TearDown() override {
    // The form goes first, while the browser factory, the service and the connection it was opened
    // with still exist; the base class is torn down last.
    Form.reset();
    SetSendEmailBrowserFactory({});
    TConnectionWorldOf<UiTest>::TearDown();
  }
  // Opens a composer without running it modally, so the test can drive its controls directly. Each
  // call replaces the form held by the fixture, which makes references and pointers taken from an
  // earlier call invalid. An empty context is passed on as a null node. If Prepare fails, the
  // failure is recorded and the form is still returned.
  TFormSendEmail& Open(int mode, const std::string& context = Project) {
    Form = CreateForm<TFormSendEmail>();
    EXPECT_TRUE(Form->Prepare(mode, context.empty() ? TXMLNode() : LoadXML(context), 0, TXMLNode(), -1, {}, {}));
    return *Form;
  }
  // Declared before the form, so that by member order the form is destroyed first.
  std::unique_ptr<TLocalService> Service;
  std::unique_ptr<TFormSendEmail> Form;
};

TEST_F(SendEmailWindow, EachModeShowsItsPartsAndCaption) {
  // Header stands for four parts that appear together: the header panel, the attachments panel,
  // Send and Preview. Save stands for the Save and Cancel buttons. Mode 2 therefore expects all
  // six to be hidden.
  const struct {
    int Mode;
    const char* Caption;
    const char* Title;
    bool Header;
    bool Save;
  } modes[] = {
      {0, "Send E-mail", "Send an E-mail", true, false},
      {1, "E-mail Document", "Create and Save an E-mail Document", false, true},
      {2, "Save Template", "Create and Save an E-mail Template", false, false},
  };
  for (const auto& m : modes) {
    Open(m.Mode);
    EXPECT_EQ(Form->Caption(), m.Caption);
    EXPECT_EQ(Form->LabelTitle->text().toStdString(), m.Title);
    // isHidden is asked because the window has not been shown yet: isVisible would be false for
    // every child at this point, whereas isHidden tells whether the part itself was hidden.
    EXPECT_EQ(!Form->PanelHeader->isHidden(), m.Header);
    EXPECT_EQ(!Form->PanelAttachments->isHidden(), m.Header);
    EXPECT_EQ(!Form->ButtonSend->isHidden(), m.Header);
    EXPECT_EQ(!Form->ButtonPreview->isHidden(), m.Header);
    EXPECT_EQ(!Form->ButtonSave->isHidden(), m.Save);
    EXPECT_EQ(!Form->ButtonCancel->isHidden(), m.Save);
    EXPECT_EQ(Form->LabelFrom->text().toStdString(), "Buyer Ltd (Tess Tester) <tess@buyer.example>");
    if (m.Mode == 0) {
      Form->EditSubject->setText("Clarification for %ProjectName%");
      Form->Composer().Text().SetBodyInnerHTML("<p>Dear bidders,</p><p>please note the new closing date.</p>");
      Form->RefreshAll();
    }
    Shot(Form.get(), "composer-mode" + std::to_string(m.Mode));
  }
  // The loop leaves a mode 2 form behind, so a fresh one in mode 0 is opened for the recipient
  // checks.
  Open(0);
  // A hard stop, because the lines below index rows 0 and 1.
  ASSERT_EQ(Form->ListViewRecipients->ItemCount(), 2);
  // Sub-items are counted after the caption, so SubItem(1) is the text that the column width test
  // reaches as column 2.
  EXPECT_EQ(Form->ListViewRecipients->Items(1)->SubItem(1), "Bids Inc (Bea Bidder)");
  EXPECT_FALSE(Form->ListViewRecipients->Items(0)->Checked());
  // Keys on the list: T, C, B and Delete set the selected rows' types.
  Form->ListViewRecipients->Items(0)->SetSelected(true);
  // Row 0 stays selected for the whole sequence, so each key overwrites the type set by the one
  // before. Delete comes last to show that a row already marked BCC goes back to an empty caption.
  const struct {
    int Key;
    const char* Caption;
  } keys[] = {{Qt::Key_T, "To:"}, {Qt::Key_C, "CC:"}, {Qt::Key_B, "BCC:"}, {Qt::Key_Delete, ""}};
  for (const auto& k : keys) {
    SendKey(Form->ListViewRecipients, k.Key);
    EXPECT_EQ(Form->ListViewRecipients->Items(0)->Caption(), k.Caption);
  }
  // The Insert Field menu lists the global fields, grouped.
  std::vector<std::string> fields;
  for (TMenuItem* item : Form->MenuInsertField->SubItems()) fields.push_back(item->Caption());
  // The order matters as well as the names, since Items(1) is clicked below as Signature.
  // GlobalFieldDialogs expects four rows in its list, so the two counts must not be taken as
  // equal.
  EXPECT_EQ(fields, (std::vector<std::string>{"CompanyAddress", "Signature", "Telephone"}));
  Form->EditSubject->setText("Regards ");
  // "Regards " is eight characters long, so position 8 puts the caret after the space and the
  // field is inserted at the end.
  Form->EditSubject->setCursorPosition(8);
  Form->MenuInsertField->Items(1)->Click();
  EXPECT_EQ(Form->EditSubject->text().toStdString(), "Regards %Signature%") << "the caret's place in the subject";
  EXPECT_TRUE(Form->WebBrowserBody->PopupMenu->actions().contains(Form->MenuInsertField)) << "on the body's pop-up menu";
}

// A long address or name is not cut: its column is as wide as the entry; short ones keep the
// column's own width.
TEST_F(SendEmailWindow, RecipientColumnsShowLongEntriesWhole) {
  const std::string address = "procurement.department.europe@northwind-packaging-international.example";
  std::string project = Project;
  project.replace(project.find("guest@other.example"), std::string("guest@other.example").size(), address);
  Open(0, project);
  Shot(Form.get(), "composer-long-address");
  const QFontMetrics metrics = Form->ListViewRecipients->fontMetrics();
  // Strictly greater than the measured text, so a column exactly as wide as the address would
  // fail.
  EXPECT_GT(Form->ListViewRecipients->ColumnWidth(1), metrics.horizontalAdvance(QString::fromStdString(address)));
  EXPECT_EQ(Form->ListViewRecipients->ColumnWidth(2), 200) << "the names fit the column";
  // A new form with the short addresses shows that 200 is the column's own width and that the
  // widening came from the long entry.
  Open(0);
  EXPECT_EQ(Form->ListViewRecipients->ColumnWidth(1), 200);
}

TEST_F(SendEmailWindow, PreviewThenSendThroughTheWindow) {
  Open(0);
  Form->EditSubject->setText("Closing date -- call %Telephone%");
  Form->Composer().Text().SetBodyInnerHTML("<p>The closing date moves to Friday.</p>");
  // The sender's copy shows up in the Bcc header checked at the end, not as a row: the list still
  // has two entries after sending.
  Form->CheckBoxAutoBCC->setChecked(true);
  // Bea: a click on the check box makes her BCC.
  Form->ListViewRecipients->model()->setData(Form->ListViewRecipients->model()->index(1, 0), Qt::Checked, Qt::CheckStateRole);
  EXPECT_EQ(Form->ListViewRecipients->Items(1)->Caption(), "BCC:");
  // The expectation is registered before the click because the modal form is answered while Click
  // is still running. The cast is to a reference, so a form of another type throws instead of
  // passing unnoticed.
  Prompt.ExpectModal("TFormSendEmailPreview", [](IModalForm& modal) {
    auto& preview = dynamic_cast<TFormSendEmailPreview&>(modal);
    EXPECT_EQ(preview.Count(), 1);
    EXPECT_NE(preview.Browser()->GetBodyText().find("Closing date -- call +1 555 0100"), std::string::npos);
    return mrCancel;
  });
  Form->ButtonPreview->Click();
  EXPECT_TRUE(SentMails(Service->Store()).empty()) << "a preview sends nothing";

  // Answering Cancel to this message concerns the window, not the mail: one message is stored and
  // the composer stays open with its recipients.
  Prompt.ExpectMessageDlg("The e-mail has been sent.", mrCancel);
  Form->ButtonSend->Click();
  // A hard stop, because element 0 is parsed below.
  ASSERT_EQ(SentMails(Service->Store()).size(), 1u);
  EXPECT_EQ(Form->ModalResult(), mrNone) << "Cancel keeps the window open";
  EXPECT_EQ(Form->ListViewRecipients->ItemCount(), 2);
  const TParsedMail mail = ParseMailMessage(SentMails(Service->Store())[0].Message);
  EXPECT_EQ(mail.Subject, "Closing date -- call +1 555 0100");
  // Stays empty when the mail has no Bcc header, and then both searches below fail. It must hold
  // Bea, ticked in the list, and Tess, added by the check box.
  std::string bcc;
  for (const auto& [name, value] : mail.Headers)
    if (name == "Bcc") bcc = value;
  EXPECT_NE(bcc.find("bea@bids.example"), std::string::npos);
  EXPECT_NE(bcc.find("tess@buyer.example"), std::string::npos) << "the sender's blind copy";
}

TEST_F(SendEmailWindow, CancellingTheSenderPromptOpensNothing) {
  GQuarnelServer->SetUserId("44");  // no stored address
  for (int mode : {0, 1, 2}) {
    // The false makes the prompt answer as cancelled. One expectation is queued per mode, and Done
    // at the end confirms that all three were used.
    Prompt.ExpectInputQuery("Please enter your e-mail address.", false);
    auto form = CreateForm<TFormSendEmail>();
    EXPECT_FALSE(form->Execute(mode, TXMLNode(), 0, TXMLNode(), -1, {}, {})) << mode;
  }
  EXPECT_TRUE(Prompt.Done());
}

TEST_F(SendEmailWindow, TheEntryPointsOpenTheComposer) {
  InstallSendEmailForm();
  ASSERT_TRUE(HasEmailEntryPoints());
  // No project is given here, so the subject and the single recipient can come from this node
  // alone.
  const TXMLNode email = LoadXML(std::string("<qn:email ") + Qn + "><qn:subject>Prepared</qn:subject>"
                                 "<qn:recipients><qn:recipient type=\"to\" address=\"sam@other.example\"/></qn:recipients></qn:email>");
  Prompt.ExpectModal("TFormSendEmail", [](IModalForm& modal) {
    auto& form = dynamic_cast<TFormSendEmail&>(modal);
    EXPECT_EQ(form.EditSubject->text().toStdString(), "Prepared");
    EXPECT_EQ(form.Composer().Recipients.size(), 1u);
    return mrCancel;
  });
  EXPECT_FALSE(ShowSendEmailForm(TXMLNode(), email, 0));

  // Starts as a null node and is filled by EditEmailDocument, which is expected to put the subject
  // and the body into attributes.
  TXMLNode document;
  Prompt.ExpectModal("TFormSendEmail", [](IModalForm& modal) {
    auto& form = dynamic_cast<TFormSendEmail&>(modal);
    form.EditSubject->setText("Reminder");
    form.Composer().Text().SetBodyInnerHTML("<p>Please reply.</p>");
    // The handler returns mrNone instead of an answer of its own, so the true expected from
    // EditEmailDocument has to come from this click.
    form.ButtonSave->Click();
    return mrNone;
  });
  EXPECT_TRUE(EditEmailDocument(TXMLNode(), document, 0, {}));
  EXPECT_EQ(document.GetAttribute("subject"), "Reminder");
  EXPECT_NE(document.GetAttribute("body").find("Please reply."), std::string::npos);
  // The entry points are set outside the fixture, so they are cleared here for the tests that
  // follow.
  SetEmailEntryPoints({});
}

TEST_F(SendEmailWindow, PreviewPagesOverVisibleMessagesAndOpensOnlyOwnFiles) {
  std::string batch = std::string("<qn:emails ") + Qn + ">";
  // Messages 1 and 3 are hidden, which leaves 0, 2 and 4 as pages 1, 2 and 3. That is why Next
  // goes from Message 0 to Message 2, and page 3 shows Message 4.
  const char* hidden[] = {"0", "1", "0", "1", "0"};
  for (int i = 0; i < 5; ++i)
    batch += std::string("<qn:email hidepreview=\"") + hidden[i] + "\"><qn:from name=\"Tess\" address=\"tess@buyer.example\"/>"
             "<qn:recipients><qn:recipient type=\"to\" name=\"R" + std::to_string(i) + "\" address=\"r@x.example\"/>"
             "</qn:recipients><qn:subject>Message " + std::to_string(i) + "</qn:subject>"
             "<qn:body html=\"&lt;p&gt;Body " + std::to_string(i) + "&lt;/p&gt;\">Body</qn:body>"
             "<qn:attachments><qn:attachment filename=\"/etc/passwd\" name=\"passwd\"/></qn:attachments></qn:email>";
  batch += "</qn:emails>";
  auto preview = CreateForm<TFormSendEmailPreview>(nullptr, [](QWidget*) { return std::make_unique<HeadlessBrowser>(); });
  preview->Load(batch);
  EXPECT_EQ(preview->Count(), 3);
  EXPECT_EQ(preview->LabelCount->text().toStdString(), "   of 3   ");
  EXPECT_FALSE(preview->ButtonBack->isEnabled());
  EXPECT_NE(preview->Browser()->GetBodyText().find("Message 0"), std::string::npos);
  preview->ButtonNext->Click();
  EXPECT_NE(preview->Browser()->GetBodyText().find("Message 2"), std::string::npos);
  // Pages count from 1, so 0 lies below the range, 4 lies above the three visible pages, and a
  // word is no number. Each is refused and the preview stays on page 2.
  for (const char* entry : {"0", "4", "word"}) EXPECT_FALSE(preview->GoToPageText(entry)) << entry;
  EXPECT_EQ(preview->Page(), 2);
  EXPECT_TRUE(preview->GoToPageText("3"));
  EXPECT_NE(preview->Browser()->GetBodyText().find("Message 4"), std::string::npos);
  EXPECT_FALSE(preview->ButtonNext->isEnabled());
  Shot(preview.get(), "preview");

  // A page action naming a file this run did not write is refused.
  std::vector<std::string> opened;
  // Takes the place of the real launcher, so nothing is opened on the machine running the test;
  // addresses are recorded instead.
  SetShellOpenLauncher([&](const std::string& address, std::string&) {
    opened.push_back(address);
    return true;
  });
  preview->Browser()->SetElementValue("FormActions_ActionName", "ActionExecuteFile");
  // The same path is listed as an attachment in the loaded messages, so being named there is not
  // enough for a file to be opened.
  preview->Browser()->SetElementValue("FormActions_ActionValue", "/etc/passwd");
  EXPECT_ANY_THROW(preview->CheckPageAction());
  // Both elements are filled again, so the second check does not depend on what the refused action
  // left in the page.
  preview->Browser()->SetElementValue("FormActions_ActionName", "ActionExecuteFile");
  preview->Browser()->SetElementValue("FormActions_ActionValue", "https://www.example.com/terms");
  preview->CheckPageAction();
  // Exactly one entry shows that the web address was opened and that the refused path never
  // reached the launcher.
  EXPECT_EQ(opened, (std::vector<std::string>{"https://www.example.com/terms"}));
  // The launcher holds a reference to the local vector, so it must be removed before the test
  // returns.
  SetShellOpenLauncher({});
}

TEST_F(SendEmailWindow, GlobalFieldDialogs) {
  auto list = CreateForm<TFormEmailGlobalFields>();
  list->Load();
  ASSERT_EQ(list->ListViewFields->ItemCount(), 4);
  EXPECT_EQ(list->ListViewFields->Items(0)->Caption(), "CompanyAddress");
  EXPECT_FALSE(list->ButtonFinish->isEnabled());
  list->ListViewFields->SetItemIndex(3);
  // Called by hand to bring the buttons up to date with the row just selected.
  list->UpdateActions();
  EXPECT_TRUE(list->ButtonEdit->isEnabled());
  Shot(list.get(), "globalfields");

  auto editor = CreateForm<TFormEmailGlobalFieldEditor>();
  // The editor starts without a field of its own and receives the list's node, against which the
  // name is checked for duplicates.
  editor->Load({}, list->List().ListNode());
  EXPECT_TRUE(editor->RadioButtonPrivate->isChecked());
  EXPECT_FALSE(editor->CheckBoxRequired->isEnabled());
  editor->EditName->setText("Telephone");
  editor->MemoValue->setPlainText("one\ntwo");
  EXPECT_THROW(editor->ButtonFinishClick(), EEmailGlobalFieldError) << "Telephone exists privately";
  // The same editor is used again after the exception, so a rejected name must leave it usable.
  editor->EditName->setText("Mobile");
  editor->ButtonFinishClick();
  // The line break typed in the memo is stored as a br element in the value, turning "one\ntwo"
  // into "one<br />two". The XML is parsed first, so the comparison is with the unescaped
  // attribute.
  EXPECT_EQ(LoadXML(editor->GetFieldXML()).GetAttribute("fieldvalue"), "one<br />two");
  Shot(editor.get(), "globalfieldeditor");

  auto wizard = CreateForm<TFormEmailGlobalFieldRequiredWizard>();
  // Two fields without values give two steps: the button reads "Next >" on Signature and "Finish"
  // on Department, the last one.
  wizard->Load(std::string("<qn:emailglobalfields ") + Qn + "><qn:emailglobalfield name=\"Signature\"/>"
               "<qn:emailglobalfield name=\"Department\"/></qn:emailglobalfields>");
  EXPECT_EQ(wizard->ButtonNext->text().toStdString(), "Next >");
  // An empty value blocks the step; typing text enables the button without a call to
  // UpdateActions.
  EXPECT_FALSE(wizard->ButtonNext->isEnabled());
  wizard->MemoValue->setPlainText("Tess");
  EXPECT_TRUE(wizard->ButtonNext->isEnabled());
  Shot(wizard.get(), "requiredwizard");
  wizard->ButtonNextClick();
  EXPECT_EQ(wizard->LabelFieldName->text().toStdString(), "Department");
  EXPECT_EQ(wizard->ButtonNext->text().toStdString(), "Finish");
}

}  // namespace
