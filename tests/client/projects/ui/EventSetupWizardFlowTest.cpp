// The project wizard's two flows through the window against the stand-in service: a project
// created page by page, saved and read back; an edit that changes it; a save that fails is told
// while the wizard still holds the edits.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <functional>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitEmailEntryPoints.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/projects/UnitEventSetupDocument.h"
#include "client/projects/UnitEventSetupNavigation.h"
#include "client/projects/ui/UnitEventSetupFlows.h"
#include "client/projects/ui/UnitFormEventSetupWizard.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/documents/DocumentsPromptScript.h"
#include "tests/client/projects/ProjectsTestSupport.h"
#include "tests/client/projects/ui/EventSetupWizardTestSupport.h"

namespace {

using projects_test::Qn;
using TEdit = std::function<void(TFormEventSetupWizard&)>;

// Runs whole create and edit sessions of the project wizard with a script in place of the user.
// ExpectWizard must be called before the flow that opens the window; its callback lets the test
// edit each page, then presses Next until Finish sets OK. Create returns the new project's id,
// which the edit tests hand to EditProjectInWizard together with a Sender that does the saving.
// Reload reads the project into a fresh document, so the checks see what the service stored and
// not what the window held.
class EventSetupWizardFlow : public ::testing::Test {
protected:
  void SetUp() override {
    FSavedAdmin = GAdministratorView;
    // With the administrator view off, creating a project also grants its creator a role, which
    // the first test looks for.
    GAdministratorView = false;
    event_setup_test::UseProgramPermissionTable();
  }
  void TearDown() override { GAdministratorView = FSavedAdmin; }

  // Walks the shown wizard to Finish; edit changes the controls of each page on the way.
  void ExpectWizard(const TEdit& edit) {
    // The callback runs later, when the flow opens the window, so edit is captured by value: the
    // caller's temporary is gone by then.
    Prompt.ExpectModal("TFormEventSetupWizard", [this, edit](IModalForm& modal) {
      // Casting to a reference throws if some other form was opened, so a wrong window cannot pass
      // unnoticed.
      auto& form = dynamic_cast<TFormEventSetupWizard&>(modal);
      form.PageControlChange();
      // The bound matters when a page refuses Next: the loop then ends without OK instead of
      // running forever, and Visited shows the page repeated.
      for (int step = 0; step < 12 && form.ModalResult() != mrOk; ++step) {
        Visited.push_back(form.PageControl->ActivePageIndex());
        if (Visited.back() == PageEventSetup) {
          // Done before edit runs, so a test's own values come last.
          event_setup_test::FillRequiredProjectField(form);
          // The setup page's check asks for the sponsor's names: the template's company gives them,
          // and with it the names may be edited.
          EXPECT_FALSE(form.EditLongCompanyName->text().isEmpty());
          EXPECT_TRUE(form.EditShortCompanyName->isEnabled());
          EXPECT_TRUE(form.EditLongCompanyName->isEnabled());
        }
        edit(form);
        form.ActionNextExecute();
      }
      return mrNone;
    });
  }
  std::string Create(const std::string& name) {
    ExpectWizard([name](TFormEventSetupWizard& form) {
      if (form.PageControl->ActivePageIndex() == PageEventSetup) {
        form.EditEventName->setText(QString::fromStdString(name));
        form.MemoEventDescription->setPlainText("First line\nSecond line");
        // The change handler is called directly, without relying on the signal that typing would
        // raise.
        form.EditEventNameChange();
      }
    });
    // Filled only through the callback, so an empty id means no project was handed back.
    std::string id;
    EXPECT_TRUE(CreateProjectInWizard([&id](const TXMLNode& project) { id = project.GetAttribute("internaleventid"); }));
    return id;
  }
  static TXMLNode Reload(const std::string& id) {
    TEventSetupDocument document;
    // The stub carries nothing but the id, so every other attribute the tests read must have come
    // from the load. Callers use the returned node after this local document is gone.
    document.LoadProjectForEdit(LoadXML("<qn:event " + Qn + " internaleventid=\"" + id + "\"/>"));
    return document.EventXML();
  }
  // Sends the finished text as the tree does; the first failures sends are refused.
  std::function<void(const std::string&)> Sender(int failures = 0) {
    // The lambda is mutable because it counts down its own copy of failures. With Sender(1) the
    // first call sees 1, queues the error and leaves 0; the second sees 0 and sends normally.
    return [this, failures](const std::string& xml) mutable {
      // Queued before SendUpdate, so the error head is waiting when this very send is answered.
      if (failures-- > 0) World.Service->PushStatusHead(TLocalService::ErrorHead("The database is busy."));
      std::string reply;
      GQuarnelServer->SendUpdate(xml, reply);
      GQuarnelServer->ParseReply(reply);
    };
  }

  // Declared first and therefore destroyed last: the service it holds outlives the prompts.
  permission_test::TSignedInWorld World;
  TScriptedQuarnelPrompt Prompt;
  TQuarnelPromptScope Scope{Prompt};
  TScriptedDocumentsPrompt Questions;
  std::vector<int> Visited;

private:
  bool FSavedAdmin = false;
};

TEST_F(EventSetupWizardFlow, ProjectCreatedThroughTheWindowIsStored) {
  const std::string id = Create("Copper tender");
  // Stops here, since an empty id gives Reload nothing to find.
  ASSERT_FALSE(id.empty());
  EXPECT_TRUE(Prompt.Unexpected.empty()) << (Prompt.Unexpected.empty() ? "" : Prompt.Unexpected.front());
  EXPECT_EQ(Visited.front(), PageStart);
  const TXMLNode stored = Reload(id);
  EXPECT_EQ(GetAttribute(stored, "name"), "Copper tender");
  EXPECT_EQ(GetAttribute(stored, "description"), "First line<br />Second line");
  EXPECT_EQ(GetAttribute(stored, "isdemo"), "0");
  EXPECT_FALSE(GetAttribute(stored, "companydisplaytype").empty()) << "the settings page was stored";
  EXPECT_EQ(GetAttribute(stored, "buyercompanyid"), "420") << "the creator's company sponsors it";
  EXPECT_EQ(GetAttribute(stored, "buyerlongname"), "Buyer Ltd");
  // Asks for the creator's attendee and for a permissions child that carries a role id, so an
  // attendee without a role fails the check.
  EXPECT_TRUE(stored.SelectSingleNode("qn:attendees/qn:attendee[@userid='42']/qn:permissions[@permissionroleid]"))
      << "the creator was granted a role";
}

TEST_F(EventSetupWizardFlow, EditChangesTheStoredProject) {
  const std::string id = Create("Zinc tender");
  // Create has already filled this list, beginning with PageStart; without the clear, front()
  // would report that first walk.
  Visited.clear();
  ExpectWizard([](TFormEventSetupWizard& form) {
    if (form.PageControl->ActivePageIndex() == PageEventSetup) {
      form.EditEventName->setText("Zinc tender, second round");
      form.EditEventNameChange();
    }
  });
  const TXMLNode project = LoadXML("<qn:event " + Qn + " internaleventid=\"" + id + "\"/>");
  EXPECT_TRUE(EditProjectInWizard(project, 1, Sender()));
  // An edit skips the start page and opens on the setup page.
  EXPECT_EQ(Visited.front(), PageEventSetup);
  const TXMLNode stored = Reload(id);
  EXPECT_EQ(GetAttribute(stored, "name"), "Zinc tender, second round");
  EXPECT_EQ(GetAttribute(stored, "revision"), "2");
}

// The save runs before the wizard closes: a refused one is told while the wizard is still open
// with the edits (its loop then lets the user finish again or cancel), and nothing is stored.
TEST_F(EventSetupWizardFlow, ARefusedSaveIsToldWhileTheWizardIsOpen) {
  const std::string id = Create("Tin tender");
  ExpectWizard([](TFormEventSetupWizard& form) {
    if (form.PageControl->ActivePageIndex() == PageEventSetup) {
      form.EditEventName->setText("Tin tender, revised");
      form.EditEventNameChange();
    }
  });
  std::string nameShownWithTheMessage;
  // Runs while the message is being shown. It looks for a wizard that is still modal and copies
  // its name field; had the wizard closed already, the string would stay empty and the comparison
  // below would fail. Prompts with another text are passed over.
  Prompt.OnPrompt = [&](const TPromptCall& call) {
    if (call.Text.find("The database is busy.") == std::string::npos) return;
    for (TForm* form : TForm::Forms())
      if (auto* wizard = dynamic_cast<TFormEventSetupWizard*>(form); wizard && wizard->IsModal())
        nameShownWithTheMessage = wizard->EditEventName->text().toStdString();
  };
  Prompt.ExpectMessageDlg("The database is busy.", mrOk);
  const TXMLNode project = LoadXML("<qn:event " + Qn + " internaleventid=\"" + id + "\"/>");
  // Only the first send is refused, but the script does not finish the wizard a second time, so
  // the flow ends without a successful save and returns false.
  EXPECT_FALSE(EditProjectInWizard(project, 1, Sender(1)));
  EXPECT_TRUE(Prompt.Done());
  EXPECT_EQ(nameShownWithTheMessage, "Tin tender, revised") << "the wizard had closed before its save failed";
  EXPECT_EQ(GetAttribute(Reload(id), "name"), "Tin tender");
}

// Publishing in the wizard asks whether to invite the bidders; after the save the composer opens
// for the enabled invited bidders of the stored project.
TEST_F(EventSetupWizardFlow, PublishingOpensTheInvitationAfterTheSave) {
  const std::string id = Create("Lead tender");
  std::string reply;
  // The bidder is put straight into the store after Create. The stub given to the edit flow does
  // not mention it, so its address can reach the composer only through the stored project.
  GQuarnelServer->SendUpdate("<qn:event " + Qn + " internaleventid=\"" + id +
                                 "\"><qn:attendees><qn:attendee eventattendeeid=\"bidder-1\" userid=\"901\" "
                                 "firstname=\"Bea\" lastname=\"Bidder\" email=\"bea@supplier.test\" isenabled=\"1\" "
                                 "isowner=\"0\" new=\"true\"><qn:permissions permissionroleid=\"7\"/></qn:attendee>"
                                 "</qn:attendees></qn:event>",
                             reply);
  std::vector<std::string> recipients;
  int composed = 0;
  // Plays the mail composer: it records each recipient's address and reports success without
  // opening a window.
  SetEmailEntryPoints({[&](const TXMLNode&, const TXMLNode& email, int) {
    ++composed;
    // The query below uses the qn prefix, which has to be known to the mail's document first.
    EnsureQnSelection(email);
    for (const TXMLNode& recipient : email.SelectNodes("qn:recipients/qn:recipient"))
      recipients.push_back(recipient.GetAttribute("address"));
    EXPECT_EQ(GetAttribute(email, "emailtemplatetypeid"), "2");
    return true;
  }});

  ExpectWizard([](TFormEventSetupWizard& form) {
    if (form.PageControl->ActivePageIndex() != PageEventClassification) return;
    // If the list had no "Open", findText would give -1 and clear the selection, and the stored
    // status check would fail.
    form.ComboBoxEventStatus->setCurrentIndex(form.ComboBoxEventStatus->findText("Open"));
    form.ComboBoxEventStatusChange();
  });
  Questions.ExpectMessageDlg("You have selected to publish this project.", mrYes);
  const TXMLNode project = LoadXML("<qn:event " + Qn + " internaleventid=\"" + id + "\"/>");
  EXPECT_TRUE(EditProjectInWizard(project, 1, Sender()));
  // The entry point refers to this test's local variables, so it is removed before they go out of
  // scope.
  SetEmailEntryPoints({});
  EXPECT_TRUE(Questions.Done());
  EXPECT_EQ(GetAttribute(Reload(id), "eventstatusid"), "2") << "saved before the mail";
  EXPECT_EQ(composed, 1);
  // The creator is an attendee as well, so this also shows that the invitation goes to the bidder
  // alone.
  EXPECT_EQ(recipients, std::vector<std::string>{"bea@supplier.test"});
}

}  // namespace
