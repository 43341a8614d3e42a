// The Triggers page over the stand-in: Nordwerk's sample triggers in the tree and the view, the
// profile-level trigger refusing changes, a new e-mail trigger made in "Company Trigger: Send
// E-mail", a stored one deleted and another switched off; saved by the host's update and seen
// again in a second session.

#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/suppliers/ui/UnitFormQVCompanyEmailTriggerProperties.h"
#include "client/suppliers/ui/UnitFrameQVCompanyPropertiesTriggers.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/ui/UnitActions.h"
#include "tests/TestPaths.h"
#include "tests/client/suppliers/ui/SuppliersUiTestSupport.h"

namespace {

// The literal's text as shown without a translation.
std::string Text(const char* literal) {
  const std::string text = literal;
  return text.substr(text.find('|') + 1);
}

TFormQVCompanyEmailTriggerProperties* ShownDialog() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* form = dynamic_cast<TFormQVCompanyEmailTriggerProperties*>(widget); form && form->isVisible()) return form;
  return nullptr;
}

class CompanyTriggersPage : public TSuppliersServiceTest {
protected:
  void SetUp() override {
    TSuppliersServiceTest::SetUp();
    // The style sheets of the source tree, read as plain text.
    GXslRootFolder = SourceDir() + "/xslroot/en/";
    FSavedDebugXml = GDebugXml;
    GDebugXml = true;
    Definitions = TQVSchemaFieldDefinitions::Create();
    Definitions->GetSchemaTypeID().SetAsInteger(1);
    RequestDataObject(*GQuarnelServer, *Definitions);
  }
  void TearDown() override {
    GDebugXml = FSavedDebugXml;
    TSuppliersServiceTest::TearDown();
  }
  bool FSavedDebugXml = false;
  std::unique_ptr<TQVCompany> Nordwerk() {
    // As the workspace loads a company row.
    const TXMLNode reply = GQuarnelServer->ParseReply(
        GQuarnelServer->SendRequest(std::string("<qn:company ") + Qn + " companyid=\"9201\"/>"));
    return TQVDataObjectFactory::CreateObjectFromXML<TQVCompany>(reply.Xml(), true);
  }
  std::unique_ptr<TFrameQVCompanyPropertiesTriggers> Page(TQVCompany& company) {
    auto page = std::make_unique<TFrameQVCompanyPropertiesTriggers>();
    page->BrowserFactory = [](QWidget*) { return std::make_unique<HeadlessBrowser>(); };
    page->Initialize(company, Definitions.get(), false);
    page->SetActive(true);
    page->resize(1400, 900);
    return page;
  }
  static std::vector<std::string> Captions(TFrameQVCompanyPropertiesTriggers& page) {
    std::vector<std::string> captions;
    for (int i = 0; i < page.TreeView->topLevelItemCount(); ++i)
      captions.push_back(page.TreeView->topLevelItem(i)->text(0).toStdString());
    return captions;
  }
  static void SelectCaption(TFrameQVCompanyPropertiesTriggers& page, const std::string& caption) {
    for (int i = 0; i < page.TreeView->topLevelItemCount(); ++i)
      if (page.TreeView->topLevelItem(i)->text(0).toStdString() == caption) page.TreeView->setCurrentItem(page.TreeView->topLevelItem(i));
  }
  static bool Enabled(TAction* action) {
    action->Update();
    return action->Enabled();
  }
  std::unique_ptr<TQVSchemaFieldDefinitions> Definitions;
};

TEST_F(CompanyTriggersPage, TriggersAreMadeDeletedAndSwitchedOffThenSeenAgainInTheNextSession) {
  auto company = Nordwerk();
  auto page = Page(*company);
  const std::vector<std::string> sample = {"Date", "Completion status", "Completion status (Profile-Level)",
                                           "Change value of field \"DiverseSupplier\""};
  ASSERT_EQ(Captions(*page), sample);
  EXPECT_NE(page->ViewHtml().find("Your insurance certificate expires soon"), std::string::npos) << page->ViewHtml();
  EXPECT_NE(page->ViewHtml().find("2 month(s) before"), std::string::npos);
  EXPECT_NE(page->ViewHtml().find("Jonas Keller"), std::string::npos) << "the service fills the recipient";
  if (const char* folder = std::getenv("SUPPLIERS_SCREENSHOT_DIR"))
    page->grab().save(QString::fromStdString(std::string(folder) + "/companytriggers-page.png"));

  // The profile-level trigger cannot be changed here.
  SelectCaption(*page, "Completion status (Profile-Level)");
  Prompt.ExpectMessageDlg(Text(SErrorCannotEditProfileLevelTrigger), mrOk)
      .ExpectMessageDlg(Text(SErrorCannotDeleteProfileLevelTrigger), mrOk)
      .ExpectMessageDlg(Text(SErrorCannotSetProfileLevelTriggerState), mrOk);
  page->ActionEditTrigger->Execute();
  page->ActionDeleteTrigger->Execute();
  page->ActionEnableTrigger->Execute();
  ASSERT_TRUE(Prompt.Done());
  // Field-change triggers wait for the trigger wizard.
  SelectCaption(*page, "Change value of field \"DiverseSupplier\"");
  EXPECT_FALSE(Enabled(page->ActionEditTrigger));

  // A new e-mail trigger to the company's users when a review is rejected.
  Prompt.ExpectModal("TFormQVCompanyEmailTriggerProperties", [&](IModalForm& modal) {
    TFormQVCompanyEmailTriggerProperties* form = ShownDialog();
    EXPECT_NE(form, nullptr);
    if (!form) return mrCancel;
    EXPECT_EQ(form->FrameCriteria->RadioCompletion->isChecked(), true) << "a new trigger starts on the completion status";
    form->Editor().SetEmailDocumentXml(std::string("<qn:emaildocument ") + Qn +
                                       " subject=\"Your review was rejected\" body=\"Please correct the profile.\"/>");
    form->FrameCriteria->RadioReview->click();
    form->FrameCriteria->ComboReview->setCurrentIndex(2);
    form->FrameRecipients->CheckBoxAllUsers->setChecked(true);
    if (const char* folder = std::getenv("SUPPLIERS_SCREENSHOT_DIR")) {
      form->resize(1400, 900);
      form->grab().save(QString::fromStdString(std::string(folder) + "/companytriggers-email.png"));
    }
    form->ButtonOK->click();
    return modal.ModalResult();
  });
  page->ActionNewTrigger->Execute();
  ASSERT_TRUE(Prompt.Done());
  EXPECT_TRUE(page->Modified());
  EXPECT_EQ(page->TreeView->currentItem()->text(0).toStdString(), "Review status") << "the new trigger is selected";

  // Nordwerk's save reminder goes, its expiry reminder is switched off.
  SelectCaption(*page, "Completion status");
  Prompt.ExpectMessageDlg(Text(SPromptDeleteTrigger), mrYes);
  page->ActionDeleteTrigger->Execute();
  SelectCaption(*page, "Date");
  page->ActionEnableTrigger->Execute();
  EXPECT_TRUE(page->TreeView->currentItem()->font(0).italic());

  // The host sends the company's triggers.
  ASSERT_TRUE(UpdateDataObject(*GQuarnelServer, company->GetTriggers()));

  // A second session sees what was saved.
  page.reset();
  auto again = Nordwerk();
  auto second = Page(*again);
  // By type, then by id: the new trigger's id follows the sample ones.
  const std::vector<std::string> saved = {"Date", "Completion status (Profile-Level)", "Review status",
                                          "Change value of field \"DiverseSupplier\""};
  ASSERT_EQ(Captions(*second), saved);
  // The company lists its triggers shallow; choosing one brings it whole.
  SelectCaption(*second, "Review status");
  EXPECT_NE(second->ViewHtml().find("Your review was rejected"), std::string::npos) << second->ViewHtml();
  EXPECT_NE(second->ViewHtml().find("All users in the company"), std::string::npos);
  TQVCompanyTriggerList& list = again->GetTriggers().GetList();
  TQVCompanyTrigger* made = nullptr;
  for (int i = 0; i < list.Count(); ++i) {
    TQVCompanyTrigger& trigger = list.GetItem(i);
    if (trigger.GetCompanyTriggerID().GetText() == "8501") EXPECT_FALSE(trigger.GetIsEnabled().GetAsBoolean());
    EXPECT_NE(trigger.GetCompanyTriggerID().GetText(), "8507") << "deleted";
    if (trigger.GetReviewStatusID().GetText() == "2") made = &trigger;
  }
  ASSERT_NE(made, nullptr);
  EXPECT_FALSE(made->IsNew()) << "the service gave it an id";
  EXPECT_EQ(made->GetCompanyActorTypeID().GetText(), "2");
  EXPECT_EQ(made->GetEmailDocument().GetSubject().GetText(), "Your review was rejected");
  EXPECT_FALSE(made->GetEmailDocument().IsNew());
}

TEST_F(CompanyTriggersPage, ADeletedNewTriggerLeavesTheListAndWithNothingSelectedTheViewShowsTheWholeList) {
  auto company = TQVDataObjectFactory::CreateObjectFromXML<TQVCompany>(
      std::string("<qn:company ") + Qn + " companyid=\"9203\" name=\"Hollow Works\"><qn:companytriggers companyid=\"9203\"/></qn:company>",
      true);
  auto page = Page(*company);
  EXPECT_EQ(page->TreeView->topLevelItemCount(), 0);
  EXPECT_NE(page->ViewHtml().find("This company has no triggers."), std::string::npos);
  EXPECT_FALSE(Enabled(page->ActionDeleteTrigger)) << "nothing to delete";
  EXPECT_TRUE(Enabled(page->ActionNewTrigger));
  TQVCompanyTrigger& fresh = company->GetTriggers().AddTrigger(TQVCompanyEmailTrigger::ClassInfo);
  fresh.GetCompanyTriggerTypeID().SetValue(cttEmail);
  page->FillTree();
  ASSERT_EQ(page->TreeView->topLevelItemCount(), 1);
  Prompt.ExpectMessageDlg(Text(SPromptDeleteTrigger), mrYes);
  page->ActionDeleteTrigger->Execute();
  EXPECT_EQ(company->GetTriggers().GetList().Count(), 0) << "never stored: taken out, not flagged";
}

}  // namespace
