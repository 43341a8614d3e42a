// The contract triggers road as the sample buyer walks it in the composed program over the
// stand-in's own sample data: the contract tab, "Contract Administration...", the Contract Types
// page, the non-disclosure agreement, Edit, "&Triggers...", a new e-mail trigger with its e-mail
// written in the composer, an execution time and recipients, OK, Finish and "Yes" to the save
// question; a second session reads the trigger back and lists it in the Triggers window. A
// contract e-mail prepared by the merge helper goes out through the stand-in and Python's email
// package reads it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QTreeWidget>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/contracts/UnitContractTypeEditing.h"
#include "client/contracts/UnitQVContractEmailUtilities.h"
#include "client/contracts/ui/UnitFormQVContractAdministration.h"
#include "client/contracts/ui/UnitFormQVContractTriggerProperties.h"
#include "client/contracts/ui/UnitFormQVContractTriggers.h"
#include "client/contracts/ui/UnitFormQVContractTypeEditor.h"
#include "client/contracts/ui/UnitFrameContractManagement.h"
#include "client/contracts/ui/UnitFrameQVContractAdministrationContractTypes.h"
#include "client/contracts/ui/UnitFrameQVContractPropertiesTriggers.h"
#include "client/contracts/ui/UnitFrameQVContractTriggerAttendees.h"
#include "client/contracts/ui/UnitFrameQVContractTriggerTimes.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/documents/ui/UnitFormSendEmail.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/app/RoadTestSupport.h"
#include "tests/client/documents/MailTestSupport.h"
#include "tools/localservice/LocalService.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

// Creates an e-mail trigger for a contract type through five nested modal windows, reads it back
// in a second session, and separately sends a contract e-mail and parses the message the service
// stored. Each modal callback queues the answer for the next window and then executes the action
// that opens it, so the callbacks run inside one another and unwind from the composer outwards.
// Results leave a window through its own buttons and ModalResult(), which lets a refused OK show
// up in the caller. SetUp needs the base road's Service, and OpenContractTab starts a session that
// ends with Close().
class ContractTriggersRoad : public road_test::TSuiteServiceRoad {
protected:
  // The connection is saved with the running service's host and answered as an administrator's, by
  // the same attribute value as in the other contract roads.
  void SetUp() override {
    TSuiteServiceRoad::SetUp();
    TXMLNode answer = LoadXML(road_test::NavigationConnectionAnswer(road_test::SaveDemoConnection(Service->Host(), "Local")));
    answer.SetAttribute("permissionusertypeid", "0");
    Service->SetAnswer("connection", answer.Xml());
  }

  // Selects the first connection, then the contract tab, and updates the actions because the test
  // reads an enabled state straight away. A missing frame is thrown, since ASSERT_* cannot be used
  // in a function that returns a value.
  TFrameContractManagement& OpenContractTab() {
    OpenWindow();
    Window->FrameQuarnelTreeView->SelectNode(Window->FrameQuarnelTreeView->Root()->Child(0));
    QTabBar* bar = Window->PageControl->TabBar();
    for (int i = 0; i < bar->count(); ++i)
      if (bar->tabText(i).trimmed() == "Contract Management") bar->setCurrentIndex(i);
    auto* tab = dynamic_cast<TFrameContractManagement*>(Window->ContractManagementFrame());
    if (!tab) throw std::runtime_error("the contract tab holds no contract frame");
    tab->UpdateActions();
    return *tab;
  }

  // Looks through the tab's listed types and returns the entry itself, or null when the name is
  // unknown. The entry belongs to the tab, so it has to be looked up again in a new session.
  TQVContractType* SampleType(TFrameContractManagement& tab, const std::string& name) {
    for (TQVContractType* type : ListedContractTypes(tab.ContractTypes()))
      if (type->GetName().GetAsString() == name) return type;
    return nullptr;
  }

  // With ROAD_SCREENSHOTS set, the window at its size with its browser's page drawn.
  static void Shot(QWidget& window, IWebBrowser* browser, const std::string& name) {
    const char* folder = std::getenv("ROAD_SCREENSHOTS");
    if (!folder) return;
    // The page is loaded separately from the window, so the grab waits for the document first; a
    // null browser means the window has no page to wait for.
    if (browser) browser->WaitForDocument(20000);
    // Twenty rounds of 100 ms leave about two seconds for painting. The window is not shown here,
    // so it must already be open.
    for (int i = 0; i < 20; ++i) {
      QApplication::processEvents();
      QThread::msleep(100);
    }
    window.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
  }

  // Reads the first column of the top-level items in display order, so comparing the result checks
  // the order as well as the content.
  static std::vector<std::string> TreeCaptions(QTreeWidget& tree) {
    std::vector<std::string> captions;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) captions.push_back(tree.topLevelItem(i)->text(0).toStdString());
    return captions;
  }
};

TEST_F(ContractTriggersRoad, AnEmailTriggerOfATypeIsSavedWithItsTimeAndRecipientsAndSeenInTheNextSession) {
  TFrameContractManagement& tab = OpenContractTab();
  ASSERT_TRUE(tab.ActionContractAdministration->Enabled());
  // Declared outside the callbacks because the composer's callback fills it and the checks run
  // after all the windows have closed.
  std::vector<std::string> offeredFields;
  // Nothing in here runs until ActionContractAdministration->Execute() below; the callback is just
  // queued at this point.
  Prompt.ExpectModal("TFormQVContractAdministration", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormQVContractAdministration&>(modal);
    form.PageControl->setCurrentWidget(form.TabSheetContractTypes);
    TFrameQVContractAdministrationContractTypes& page = *form.FrameContractTypes;
    // Makes the agreement the current item, which is the one ActionEdit opens. If it were missing,
    // the current item would stay as it was.
    for (int i = 0; i < page.TreeView->topLevelItemCount(); ++i)
      if (page.TreeView->topLevelItem(i)->text(0).toStdString() == "Non-disclosure agreement")
        page.TreeView->setCurrentItem(page.TreeView->topLevelItem(i));
    Prompt.ExpectModal("TFormQVContractTypeEditor", [&](IModalForm& editorModal) -> TModalResult {
      auto& editor = dynamic_cast<TFormQVContractTypeEditor&>(editorModal);
      EXPECT_TRUE(editor.ActionTriggers->Enabled());
      Prompt.ExpectModal("TFormQVContractTriggers", [&](IModalForm& windowModal) -> TModalResult {
        auto& window = dynamic_cast<TFormQVContractTriggers&>(windowModal);
        TFrameQVContractPropertiesTriggers& frame = *window.FrameTriggers;
        // The starting point: the type has one trigger, so the second one seen later is the one
        // made here.
        EXPECT_EQ(TreeCaptions(*frame.TreeView), (std::vector<std::string>{"Set label as \"To-Do\""}));
        EXPECT_NE(frame.ViewHtml().find("Expiry date"), std::string::npos) << frame.ViewHtml();
        window.resize(1400, 900);
        Shot(window, frame.WebBrowser, "contract-triggers-window");
        Prompt.ExpectModal("TFormQVContractEmailTriggerProperties", [&](IModalForm& dialogModal) -> TModalResult {
          auto& dialog = dynamic_cast<TFormQVContractEmailTriggerProperties&>(dialogModal);
          Prompt.ExpectModal("TFormSendEmail", [&](IModalForm& composerModal) -> TModalResult {
            auto& composer = dynamic_cast<TFormSendEmail&>(composerModal);
            for (const auto& [group, name] : composer.Composer().FieldMenu()) offeredFields.push_back(name);
            composer.EditSubject->setText("NDA %Contract:Name% expires on %Custom:ExpiryDate%");
            composer.Composer().Text().SetBodyInnerHTML("<p>Please review the agreement with %ExternalParty:CompanyName%.</p>");
            composer.ButtonSave->Click();
            // The callback itself reports no result. Whether the save took effect is seen in the
            // dialog's document field, which must show the new subject.
            return mrNone;
          });
          dialog.ButtonEmailDocument->click();
          EXPECT_EQ(dialog.EditEmailDocument_->text().toStdString(), "NDA %Contract:Name% expires on %Custom:ExpiryDate%");
          // Two months before the expiry date.
          dialog.FrameTimes->ActionAddExecutionTime->Execute();
          // The row just added is read, changed and written back, so the values not set here, such
          // as the field the time counts from, keep what the dialog gave them.
          TContractTriggerTimeRow row = dialog.FrameTimes->ReadRow(0);
          row.Span = 2;
          row.Months = true;
          row.After = false;
          dialog.FrameTimes->WriteRow(0, row);
          TFrameQVContractTriggerAttendees& attendees = *dialog.FrameAttendees;
          attendees.CheckBoxOwner->setChecked(true);
          attendees.PageControl->setCurrentIndex(1);
          // A text that is no address is refused and asked again.
          Prompt.ExpectInputQuery("Enter the e-mail address of the new recipient", true, "legal@buyer");
          Prompt.ExpectMessageDlg("The value \"legal@buyer\" is not a valid e-mail address.  Please try again.", mrOk);
          Prompt.ExpectInputQuery("Enter the e-mail address of the new recipient", true, "legal@buyer.example; counsel@buyer.example");
          attendees.ActionAddRecipient->Execute();
          // Two addresses separated by a semicolon were entered in one query and make one
          // recipient row; the second session finds them as a single text too.
          EXPECT_EQ(attendees.ListViewAttendees->topLevelItemCount(), 1);
          dialog.resize(900, 760);
          Shot(dialog, nullptr, "contract-email-trigger-dialog");
          attendees.PageControl->setCurrentIndex(0);
          Shot(dialog, nullptr, "contract-email-trigger-groups");
          dialog.ButtonOK->click();
          // The OK button decides the result, so a dialog that refuses its input is not reported
          // as accepted.
          return dialog.ModalResult();
        });
        frame.ActionNewEmailTrigger->Execute();
        EXPECT_EQ(TreeCaptions(*frame.TreeView), (std::vector<std::string>{"Send an e-mail", "Set label as \"To-Do\""}));
        Shot(window, frame.WebBrowser, "contract-triggers-window-new");
        window.ButtonOK->click();
        return window.ModalResult();
      });
      editor.ActionTriggers->Execute();
      editor.ButtonFinish->click();
      return editor.ModalResult();
    });
    page.ActionEdit->Execute();
    // Queued last because the question comes after this callback has returned: closing the
    // administration window with unsaved changes asks it.
    Prompt.ExpectMessageDlg("Would you like to save your changes?", mrYes);
    return mrCancel;  // the close box
  });
  tab.ActionContractAdministration->Execute();
  // Checked before the second session, so that a window or question that did not appear is
  // reported here and not as missing data later.
  ASSERT_TRUE(Prompt.Done());
  // One name from each of four groups, so the composer has to offer contract, owner, external
  // party and custom fields.
  for (const char* name : {"Contract:Name", "Owner:Company", "ExternalParty:AttendeeName", "Custom:ExpiryDate"})
    EXPECT_NE(std::find(offeredFields.begin(), offeredFields.end(), name), offeredFields.end()) << name;
  Close();

  // A second session reads the type's triggers back.
  TFrameContractManagement& again = OpenContractTab();
  TQVContractType* saved = SampleType(again, "Non-disclosure agreement");
  ASSERT_NE(saved, nullptr);
  // Requests the type's full data in place before its triggers are read, so the checks below work
  // on what the service has stored.
  RequestDataObject(*GQuarnelServer, *saved);
  TQVContractTriggerList& triggers = saved->GetTriggers().GetList();
  // Stays null unless a trigger of the e-mail class is found. The list also holds the label
  // trigger, which the cast passes over.
  TQVContractEmailTrigger* mail = nullptr;
  for (int i = 0; i < triggers.Count(); ++i)
    if (auto* found = dynamic_cast<TQVContractEmailTrigger*>(&triggers.GetItem(i))) mail = found;
  ASSERT_NE(mail, nullptr);
  EXPECT_EQ(triggers.Count(), 2);
  EXPECT_EQ(mail->GetContractTypeID().GetAsString(), saved->GetContractTypeID().GetAsString());
  // The trigger hangs on the type alone; an id here would tie it to a single contract.
  EXPECT_FALSE(mail->GetContractID().HasValue());
  EXPECT_EQ(mail->GetExtendedLevels(), 1);
  ASSERT_EQ(mail->GetTimes().GetList().Count(), 1);
  TQVContractTriggerTime& time = mail->GetTimes().GetList().GetItem(0);
  // The dialog's 2 months before the date are stored as one signed number: 2 x 30 = 60, negative
  // because After was false. The window turns it back into "2 month(s) before" further down.
  EXPECT_DOUBLE_EQ(time.GetTimeSpan().GetAsFloat(), -60);
  EXPECT_EQ(time.GetTimeType().GetTimeType(), 4);
  EXPECT_EQ(time.GetSchemaFieldID().GetAsString(), "9622");
  std::vector<std::string> addresses;
  for (int i = 0; i < mail->GetAttendees().GetList().Count(); ++i)
    if (!mail->GetAttendees().GetList().GetItem(i).GetIsDeleted().GetAsBoolean())
      addresses.push_back(mail->GetAttendees().GetList().GetItem(i).GetEmailAddress().GetAsString());
  EXPECT_EQ(addresses, (std::vector<std::string>{"legal@buyer.example; counsel@buyer.example"}));
  EXPECT_EQ(mail->GetEmailDocument().GetSubject().GetAsString(), "NDA %Contract:Name% expires on %Custom:ExpiryDate%");

  // The Triggers window of the next session lists it and shows its time.
  TFormQVContractTriggers window;
  // The window is built and filled directly here, without an action to open it, so no modal answer
  // has to be queued.
  window.Open(*saved, &again.FieldDefinitions());
  EXPECT_EQ(TreeCaptions(*window.FrameTriggers->TreeView), (std::vector<std::string>{"Send an e-mail", "Set label as \"To-Do\""}));
  // The e-mail trigger is listed first, and the view shows the details of the current item, so it
  // is selected before the HTML is read.
  window.FrameTriggers->TreeView->setCurrentItem(window.FrameTriggers->TreeView->topLevelItem(0));
  const std::string html = window.FrameTriggers->ViewHtml();
  EXPECT_NE(html.find("2 month(s) before"), std::string::npos) << html;
  EXPECT_NE(html.find("legal@buyer.example; counsel@buyer.example"), std::string::npos) << html;
}

TEST_F(ContractTriggersRoad, AContractEmailGoesOutThroughTheServiceWithItsMergeFields) {
  TFrameContractManagement& tab = OpenContractTab();
  TQVContractType* type = SampleType(tab, "Non-disclosure agreement");
  ASSERT_NE(type, nullptr);
  // Starts as an empty contract that has nothing but its id; the request then fills in the rest,
  // and the name is kept for comparison with the sent subject.
  std::unique_ptr<TQVContract> contract = TQVContract::Create();
  contract->GetContractID().SetAsString("7002");
  ASSERT_TRUE(RequestDataObject(*GQuarnelServer, *contract));
  const std::string name = contract->GetName().GetAsString();
  ASSERT_FALSE(name.empty());
  TQVContractEmailHelper helper(*contract, tab.FieldDefinitions(), *type);
  helper.AddRecipients(0);
  // At least one recipient must exist, because the last check reads entry 0 of the same node list.
  ASSERT_GT(helper.Email().SelectNodes("qn:recipients/qn:recipient").Count(), 0);
  Prompt.ExpectModal("TFormSendEmail", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormSendEmail&>(modal);
    form.EditSubject->setText("Renewal of %Contract:Name%");
    form.Composer().Text().SetBodyInnerHTML("<p>Type: %Contract:Type%.</p>");
    // Queued inside the callback, just before the click, since the confirmation appears while the
    // composer is still open.
    Prompt.ExpectMessageDlg("The e-mail has been sent.", mrOk);
    form.ButtonSend->Click();
    return form.ModalResult();
  });
  // Opens the composer, so the callback above runs during this call, and the result tells whether
  // the e-mail was sent.
  EXPECT_TRUE(helper.Send());
  ASSERT_TRUE(Prompt.Done());
  const std::vector<TSentMail> sent = SentMails(Service->Store());
  // sent.back() on an empty vector is undefined, so the test has to stop here when the service
  // stored nothing.
  ASSERT_FALSE(sent.empty());
  const std::string path = road_test::Folder() + "/contract.mail";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before Python opens it. Binary mode keeps the message's line endings as they were sent.
  std::ofstream(path, std::ios::binary) << sent.back().Message;
  mailtest::TReadMail mail = mailtest::ReadMailWithPython(path);
  EXPECT_EQ(mail.Defects, 0);
  // "%Contract:Name%" in the subject must have been replaced by the name read from the service.
  EXPECT_EQ(mail.Headers["subject"], "Renewal of " + name);
  std::string text;
  // The contents of all parts are joined, so the check does not depend on which part of the
  // message carries the text.
  for (const mailtest::TReadPart& part : mail.Parts) text += part.Content;
  EXPECT_NE(text.find("Type: Non-disclosure agreement."), std::string::npos) << text;
  const std::string firstAddress = helper.Email().SelectNodes("qn:recipients/qn:recipient")[0].GetAttribute("address");
  // Searched for and not compared as a whole, because a To header may hold display names and
  // further recipients besides this address.
  EXPECT_NE(mail.Headers["to"].find(firstAddress), std::string::npos) << mail.Headers["to"];
}

}  // namespace
