// The project wizard's general pages against the sample subdomain's information: what the
// setup, classification and settings pages show of a project and what they store back.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <fstream>
#include <memory>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/admin/ui/UnitFrameClassificationSelect.h"
#include "client/core/UnitCompanyPickerEntryPoint.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/projects/ui/UnitFormEventAdvancedSettings.h"
#include "client/projects/ui/UnitEventSetupPageCheckHandlers.h"
#include "client/projects/ui/UnitFormEventSetupWizard.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/documents/DocumentsPromptScript.h"
#include "tests/client/projects/ProjectsTestSupport.h"
#include "tests/client/projects/ui/EventSetupWizardTestSupport.h"
#include "tests/TestFolders.h"
#include "tests/TestPaths.h"

namespace {

using projects_test::Qn;

// Checks the wizard's general pages in both directions: attributes go in as XML and are compared
// with the controls, then controls are changed and the document is read back. The fixture's Open
// builds a form in edit mode and presses Next until the wanted page is reached; a further Next
// stores that page. Each such form works on project 101, so a test destroys one before it opens
// another. The picker defined here plays the company chooser with a text owned by the test. The
// last test points the web and style sheet settings at the source tree to take pictures of the
// pages, and puts them back at its end.
class TFakeCompanyPicker : public ICompanyPicker {
public:
  explicit TFakeCompanyPicker(const std::string& answer) : FAnswer(answer) {}
  bool SelectCompaniesOrUsers(int mode, std::string& text) override {
    EXPECT_EQ(mode, 2) << "company mode";
    text = FAnswer;
    // An empty answer plays a user who cancelled the picker.
    return !text.empty();
  }

private:
  // A reference and not a copy, so the test can change the answer between two clicks. The string
  // has to outlive the picker.
  const std::string& FAnswer;
};

class EventSetupWizardPages : public ::testing::Test {
protected:
  void SetUp() override {
    FSavedAdmin = GAdministratorView;
    GAdministratorView = true;
    event_setup_test::UseProgramPermissionTable();
  }
  void TearDown() override {
    GAdministratorView = FSavedAdmin;
    // Drops a factory that refers to a string local to the finished test.
    SetCompanyPickerFactory({});
  }
  // A wizard in edit mode on the project, showing the page.
  std::unique_ptr<TFormEventSetupWizard> Open(const std::string& attributes, int page,
                                              const std::string& children = {}) {
    // An id makes the type the project's own; the seeded project 101 can be locked.
    auto form = std::make_unique<TFormEventSetupWizard>();
    form->AfterConstruction();
    // Both arguments are pasted into the XML as they are, so callers must escape the values
    // themselves: a description written as One&lt;br /&gt;Two is loaded as One, a br tag and Two.
    form->LoadEventXML("<qn:event " + Qn + " internaleventid=\"101\" " + attributes + ">" + children + "</qn:event>");
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(form->Prepare(1));
    form->PageControlChange();
    // The setup page is the first one in edit mode, and its required field has to be filled before
    // Next can lead further.
    event_setup_test::FillRequiredProjectField(*form);
    // Relies on page indices growing along the wizard's path.
    while (form->PageControl->ActivePageIndex() < page && form->ModalResult() != mrOk) {
      const int before = form->PageControl->ActivePageIndex();
      form->ActionNextExecute();
      // An unchanged index means the page refused Next. Leaving the loop avoids pressing forever,
      // and the check below then reports the page that was reached.
      if (form->PageControl->ActivePageIndex() == before) break;
    }
    EXPECT_EQ(form->PageControl->ActivePageIndex(), page);
    return form;
  }
  // An absent attribute reads as an empty string; a test that has to tell the two apart uses
  // GetAttributeNode.
  std::string Attr(TFormEventSetupWizard& form, const char* name) {
    return GetAttribute(form.Document().EventXML(), name);
  }

  permission_test::TSignedInWorld World;
  TScriptedQuarnelPrompt Prompt;
  TQuarnelPromptScope Scope{Prompt};
  TScriptedDocumentsPrompt Questions;

private:
  bool FSavedAdmin = false;
};

TEST_F(EventSetupWizardPages, SetupPageShowsAndStoresTheProject) {
  auto form = Open("name=\"Steel\" eventtype=\"2\" description=\"One&lt;br /&gt;Two\" isdemo=\"1\" buyershortname=\"ACME\"",
                   PageEventSetup);
  EXPECT_EQ(form->EditEventName->text(), "Steel");
  EXPECT_EQ(form->ComboBoxEventType->currentText(), "Standard Forward Auction");
  EXPECT_EQ(form->MemoEventDescription->toPlainText(), "One\nTwo");
  EXPECT_TRUE(form->CheckBoxDemo->isChecked());
  // The short name alone does not enable the field: the project has no buyercompanyid.
  EXPECT_FALSE(form->EditShortCompanyName->isEnabled()) << "no sponsor company chosen";
  // No picker factory is registered in this test.
  EXPECT_FALSE(form->ButtonSelectBuyer->isEnabled()) << "no picker in this program";

  form->MemoEventDescription->setPlainText("Three\nFour");
  form->CheckBoxDemo->setChecked(false);
  form->ComboBoxEventType->setCurrentIndex(3);
  // Leaving the page writes its controls to the document, where the checks below read them.
  form->ActionNextExecute();
  EXPECT_EQ(Attr(*form, "description"), "Three<br />Four");
  EXPECT_EQ(Attr(*form, "isdemo"), "0");
  EXPECT_EQ(Attr(*form, "eventtype"), "3");
  EXPECT_EQ(form->Document().EventType(), 3);
}

TEST_F(EventSetupWizardPages, SponsorComesFromThePicker) {
  std::string answer = "<qn:companies " + Qn + "><qn:company companyid=\"77\" name=\"Brightline Metals\"/></qn:companies>";
  // Registered before the form opens, since the button is enabled only when a picker is available.
  SetCompanyPickerFactory([&answer] { return std::make_unique<TFakeCompanyPicker>(answer); });
  auto form = Open("name=\"Steel\"", PageEventSetup);
  ASSERT_TRUE(form->ButtonSelectBuyer->isEnabled());
  form->ButtonSelectBuyerClick();
  // The id is in the document right after the click, without leaving the page.
  EXPECT_EQ(Attr(*form, "buyercompanyid"), "77");
  // The picker's answer has a single name, which fills both the short and the long field.
  EXPECT_EQ(form->EditShortCompanyName->text(), "Brightline Metals");
  EXPECT_EQ(form->EditLongCompanyName->text(), "Brightline Metals");
  EXPECT_TRUE(form->EditShortCompanyName->isEnabled());
  EXPECT_TRUE(form->Wizard().Changed());

  answer.clear();  // a cancelled picker changes nothing
  // Differs from the name picked before, so a cancelled click that applied the old choice again
  // would be noticed.
  form->EditShortCompanyName->setText("ACME");
  form->ButtonSelectBuyerClick();
  EXPECT_EQ(form->EditShortCompanyName->text(), "ACME");
}

TEST_F(EventSetupWizardPages, StatusListKeepsTheCurrentDeletedStatusAndTimesFollowTheChoice) {
  // "Withdrawn" is offered only to the project that already has status 4; with status 1 the list
  // ends at "Closed". Status 99 matches no entry, so the first one, "Draft", is shown.
  struct TCase {
    const char* Status;
    std::vector<std::string> Names;
    const char* Shown;
  } cases[] = {{"4", {"Draft", "Open", "Closed", "Withdrawn"}, "Withdrawn"},
               {"1", {"Draft", "Open", "Closed"}, "Draft"},
               {"99", {"Draft", "Open", "Closed"}, "Draft"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Status);
    // The form lives for one round only, so its edit lock on the project is gone before the next
    // round opens it.
    auto form = Open(std::string("name=\"Tin\" eventtype=\"0\" eventstatusid=\"") + c.Status + "\"",
                     PageEventClassification);
    std::vector<std::string> names;
    for (int i = 0; i < form->ComboBoxEventStatus->count(); ++i)
      names.push_back(form->ComboBoxEventStatus->itemText(i).toStdString());
    EXPECT_EQ(names, c.Names);
    EXPECT_EQ(form->ComboBoxEventStatus->currentText().toStdString(), c.Shown);
  }
  // The form is a temporary, destroyed at the end of this statement and so before the next Open.
  EXPECT_EQ(Open("eventstatusid=\"99\"", PageEventClassification)->Document().StatusAtLoad(), "1")
      << "a missing status selects the first, which becomes the status at load";

  auto form = Open("name=\"Tin\" eventstatusid=\"1\" originalpublishdatetime=\"2026-01-05T10:00:00\"",
                   PageEventClassification);
  EXPECT_EQ(form->LabelEventStatusDescription->text(), "Not Published / Not Closed");
  // Index 1 is "Open". The project has no publishdatetime yet, and choosing a published status
  // takes the value kept in originalpublishdatetime instead of the current time.
  form->ComboBoxEventStatus->setCurrentIndex(1);
  form->ComboBoxEventStatusChange();
  EXPECT_EQ(form->LabelEventStatusDescription->text(), "Published / Not Closed");
  EXPECT_EQ(Attr(*form, "publishdatetime"), "2026-01-05T10:00:00") << "the earlier publish time comes back";
  form->ComboBoxEventStatus->setCurrentIndex(0);
  form->ComboBoxEventStatusChange();
  // Going back to "Draft" clears the publish time, while the original one stays, so publishing
  // again can bring back the same value.
  EXPECT_EQ(Attr(*form, "publishdatetime"), "");
  EXPECT_EQ(Attr(*form, "originalpublishdatetime"), "2026-01-05T10:00:00");
}

TEST_F(EventSetupWizardPages, SavingsFiguresAndDemoProjects) {
  auto form = Open("name=\"Tin\" eventstatusid=\"1\" originalvalue=\"12500.5\"", PageEventClassification);
  // The stored 12500.5 is shown with a thousands separator and two decimals.
  EXPECT_EQ(form->EditOriginalValue->text(), "12,500.50");
  EXPECT_EQ(form->EditProjectedSavings->text(), "") << "absent";
  form->EditOriginalValue->setText("");
  form->EditProjectedSavings->setText("1,250.25");
  form->ActionNextExecute();
  EXPECT_FALSE(GetAttributeNode(form->Document().EventXML(), "originalvalue")) << "an empty edit removes it";
  // The way back: "1,250.25" is stored without its separator.
  EXPECT_EQ(Attr(*form, "projectedsavings"), "1250.25");
  // Leaving the page creates this element even though the loaded project had none; the demo
  // project below must not get one.
  EXPECT_TRUE(form->Document().EventXML().SelectSingleNode("qn:subdomainclassification"));

  form.reset();  // its edit lock goes with it
  auto demo = Open("name=\"Tin\" isdemo=\"1\" eventstatusid=\"2\" originalvalue=\"5\"", PageEventClassification);
  EXPECT_FALSE(demo->FrameClassificationSelect->isEnabled());
  EXPECT_FALSE(demo->EditOriginalValue->isEnabled());
  // Shown blank although the project has the value 5.
  EXPECT_EQ(demo->EditOriginalValue->text(), "");
  demo->ActionNextExecute();
  // On an ordinary project a blank edit removes the attribute, as checked above. Here the page
  // must leave the figure alone, or viewing a demo project would lose it.
  EXPECT_EQ(Attr(*demo, "originalvalue"), "5") << "a demo project stores no figures";
  EXPECT_FALSE(demo->Document().EventXML().SelectSingleNode("qn:subdomainclassification"));
  EXPECT_EQ(Attr(*demo, "eventstatusid"), "2");
}

// The savings captions name the project's currency, else the subdomain's savings currency (the
// sample's is the dollar); with neither they go without brackets.
TEST_F(EventSetupWizardPages, SavingsCaptionsNameTheCurrencyOrGoWithoutBrackets) {
  struct TCase {
    const char* Attributes;
    bool SavingsCurrency;
    const char* Original;
    const char* Projected;
  } cases[] = {{"currencyid=\"2\"", true, "Original Project Value (EUR \u20ac):", "Projected Savings (EUR \u20ac):"},
               {"", true, "Original Project Value (USD $):", "Projected Savings (USD $):"},
               {"currencyid=\"99\"", false, "Original Project Value:", "Projected Savings:"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Attributes);
    auto form = Open(std::string("name=\"Tin\" eventstatusid=\"1\" ") + c.Attributes, PageEventClassification);
    if (!c.SavingsCurrency) {
      // The captions were set when the page was entered, with the attribute still present. Going
      // back and forward enters the page again, so they are built anew without it.
      form->Document().SubdomainInfo().RemoveAttribute("savingscurrencyid");
      form->ActionBackExecute();
      form->ActionNextExecute();
      ASSERT_EQ(form->PageControl->ActivePageIndex(), PageEventClassification);
    }
    EXPECT_EQ(form->LabelOriginalValue->text().toStdString(), c.Original);
    EXPECT_EQ(form->LabelProjectedSavings->text().toStdString(), c.Projected);
  }
}

// The required-fields message names the empty fields by the labels the setup page shows.
TEST_F(EventSetupWizardPages, RequiredFieldsAreNamedByTheirLabels) {
  // The sponsor's company id is given so that both company name fields are enabled; the loop below
  // asserts this before it clears them.
  auto form = Open("name=\"Tin\" buyercompanyid=\"420\" buyershortname=\"B\" buyerlongname=\"Buyer\"", PageEventSetup);
  // Adds the checks that make Next refuse while these fields are empty.
  InstallEventSetupPageChecks(*form);
  std::vector<std::string> labels;
  // Also the order in which the message must name the fields.
  for (QLineEdit* edit : {form->EditEventName, form->EditLongCompanyName, form->EditShortCompanyName}) {
    ASSERT_TRUE(edit->isEnabled()) << edit->objectName().toStdString();
    edit->clear();
    // Labels are matched to their fields through the Qt buddy link. The shortcut mark and the
    // colon are removed because the message shows neither: a label "&Title:" would be named as
    // Title.
    for (QLabel* label : form->TabSheetEventSetup->findChildren<QLabel*>())
      if (label->buddy() == edit) labels.push_back(label->text().remove('&').remove(':').toStdString());
  }
  // A field without a buddy label would leave the list short, and labels[2] below would be out of
  // range.
  ASSERT_EQ(labels.size(), 3u);
  Prompt.ExpectMessageDlg("The following fields are required: " + labels[0] + ", " + labels[1] + ", " + labels[2] + ".",
                          mrOk);
  form->ActionNextExecute();
  EXPECT_TRUE(Prompt.Done());
  EXPECT_EQ(form->PageControl->ActivePageIndex(), PageEventSetup);
}

TEST_F(EventSetupWizardPages, SettingsFollowTheType) {
  // A sealed project without published bids: the display controls are off and stored as defaults.
  auto sealed = Open("name=\"Tin\" eventtype=\"1\" eventstatusid=\"1\"", PageEventSettings);
  EXPECT_FALSE(sealed->ComboBoxBidDisplayType->isEnabled());
  EXPECT_FALSE(sealed->RadioGroupCompanyDisplayTypeBox->isEnabled());
  // QButtonGroup gives -1 when no button is checked.
  EXPECT_EQ(sealed->RadioGroupCompanyDisplayType->checkedId(), -1);
  EXPECT_FALSE(sealed->CheckBoxInstantMessenger->isEnabled());
  // The advanced settings replace the wizard's document on OK only.
  const auto setTerms = [](TModalResult answer) {
    // The answer is captured by value, since this function runs only when the dialog opens, after
    // setTerms has returned.
    return [answer](IModalForm& dialogForm) {
      auto& dialog = dynamic_cast<TFormEventAdvancedSettings&>(dialogForm);
      dialog.ComboBoxPaymentTerms->SetText("Net 60");
      // For OK the dialog's own action runs and decides the result. For Cancel the text has been
      // entered just the same, so the test can show that it is dropped.
      if (answer == mrOk) dialog.ActionOK->Execute();
      return answer == mrOk ? dialog.ModalResult() : answer;
    };
  };
  Prompt.ExpectModal("TFormEventAdvancedSettings", setTerms(mrCancel));
  sealed->ButtonEventSettingsAdvanced->click();
  EXPECT_EQ(Attr(*sealed, "paymentterms"), "");
  // Cleared so that the changed flag checked below can only come from the dialog closed with OK.
  sealed->Wizard().SetChanged(false);
  Prompt.ExpectModal("TFormEventAdvancedSettings", setTerms(mrOk));
  sealed->ButtonEventSettingsAdvanced->click();
  EXPECT_EQ(Attr(*sealed, "paymentterms"), "Net 60");
  // The rest of the project has to survive when the dialog's document takes the place of the
  // wizard's.
  EXPECT_EQ(Attr(*sealed, "name"), "Tin");
  EXPECT_TRUE(sealed->Wizard().Changed());
  sealed->ActionNextExecute();
  // None of these four attributes was in the loaded project: they are stored although their
  // controls are disabled.
  EXPECT_EQ(Attr(*sealed, "companydisplaytype"), "2");
  EXPECT_EQ(Attr(*sealed, "biddisplaytype"), "2");
  EXPECT_EQ(Attr(*sealed, "bidranktype"), "0");
  EXPECT_EQ(Attr(*sealed, "isinstantmessengerenabled"), "0");

  // Releases the project before it is opened again as a forward auction.
  sealed.reset();
  // A forward project loads its values and names "highest" in the rank list.
  auto forward = Open("name=\"Tin\" eventtype=\"2\" eventstatusid=\"1\" companydisplaytype=\"3\" biddisplaytype=\"1\" "
                      "bidranktype=\"1\" isforumenabled=\"1\"",
                      PageEventSettings);
  // Button ids start at 0 and stored values at 1, so "3" checks button 2. The click on button 0
  // further down is stored as "1".
  EXPECT_EQ(forward->RadioGroupCompanyDisplayType->checkedId(), 2);
  EXPECT_EQ(forward->ComboBoxBidDisplayType->currentIndex(), 0);
  EXPECT_EQ(forward->ComboBoxBidRankType->currentText(), "Only show \"highest\" vs. \"not highest\"");
  EXPECT_TRUE(forward->CheckBoxForum->isChecked());
  EXPECT_TRUE(forward->CheckBoxInstantMessenger->isChecked()) << "checked unless 0";
  forward->RadioGroupCompanyDisplayType->button(0)->click();
  EXPECT_TRUE(forward->Wizard().CompetitorDisplayChanged());
  forward->ActionNextExecute();
  EXPECT_EQ(Attr(*forward, "companydisplaytype"), "1");
  // The rank list was not touched, so its loaded value is written back unchanged.
  EXPECT_EQ(Attr(*forward, "bidranktype"), "1");
  EXPECT_EQ(Attr(*forward, "isforumenabled"), "1");
}

}  // namespace

namespace {

// The window's pages as the user sees them, with the program's catalogue and pictures; the
// pictures land in /tmp for a look.
TEST_F(EventSetupWizardPages, PagesShowThePictureAndTheLotsPreviewStyleSheet) {
  // Copies of the global settings, put back at the end of the test once both forms are gone.
  const std::string savedWeb = GWebRootFolder, savedXsl = GXslRootFolder;
  const TXMLNode savedCatalogue = GXslDefinitions;
  GWebRootFolder = SourceDir() + "/webroot/";
  GXslRootFolder = SourceDir() + "/xslroot/en/";
  GXslDefinitions = LoadDataFile(SourceDir() + "/data/xsl.ini");
  // Both streams are temporaries that close at the end of the statement, so the copy is complete
  // before the form below is constructed. It goes into the current GDataFolder, which this test
  // does not redirect.
  std::ofstream(GDataFolder + "locale.ini", std::ios::binary)
      << std::ifstream(SourceDir() + "/data/locale.ini", std::ios::binary).rdbuf();
  {
    TFormEventSetupWizard form;
    form.AfterConstruction();
    form.resize(720, 520);
    EXPECT_FALSE(form.ImageWizard->pixmap().isNull()) << "the wizard picture";
    EXPECT_FALSE(form.LotsStyleSheet().IsEmpty()) << "the lots preview's style sheet compiled";
    EXPECT_EQ(form.LotsBaseHref(), "default/eventsetuplots.html");
    // The project already has a lot group with one lot, so the lots page opens without asking for
    // a first group and has something to show.
    form.LoadEventXML("<qn:event " + Qn + " internaleventid=\"101\" name=\"Copper cathodes 2027\" eventtype=\"0\" "
                      "eventstatusid=\"2\" currencyid=\"1\" originalvalue=\"250000\" buyershortname=\"ACME\" "
                      "buyerlongname=\"ACME Industries\" description=\"Annual tender.\"><qn:lotgroups>"
                      "<qn:lotgroup name=\"Cathodes\"><qn:lots><qn:lot name=\"Grade A\" lottypeid=\"1\"/>"
                      "</qn:lots></qn:lotgroup></qn:lotgroups></qn:event>");
    ASSERT_TRUE(form.Prepare(1));
    form.PageControlChange();
    event_setup_test::FillRequiredProjectField(form);
    // The edit walk has at most six pages in the sequence table, so eight rounds are enough.
    for (int step = 0; step < 8; ++step) {
      // Taken before Next, so the last page gets its picture too. The page index goes into the
      // file name: the setup page becomes wizard-page-1.png.
      form.grab().save(QString::fromStdString(TestOutputPath(QString("wizard-page-%1.png").arg(form.PageControl->ActivePageIndex()).toStdString())));
      // Stops before Finish is pressed, as the pictures need no finished project.
      if (form.ActionNext->Caption() == "Finish") break;
      const int before = form.PageControl->ActivePageIndex();
      form.ActionNextExecute();
      if (form.PageControl->ActivePageIndex() == before) break;
    }
  }
  {
    // Edit mode begins at page 1, so the start page needs a second form, prepared in create mode.
    TFormEventSetupWizard start;
    start.AfterConstruction();
    start.resize(720, 520);
    start.LoadEventXML(EmptyEventXML);
    ASSERT_TRUE(start.Prepare(0));
    start.PageControlChange();
    start.grab().save(QString::fromStdString(TestOutputPath("wizard-page-0.png")));
  }
  GWebRootFolder = savedWeb;
  GXslRootFolder = savedXsl;
  GXslDefinitions = savedCatalogue;
}

}  // namespace
