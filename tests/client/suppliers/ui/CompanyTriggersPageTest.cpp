// The Triggers page over the stand-in: Nordwerk's sample triggers in the tree and the view, the
// profile-level trigger refusing changes, a new e-mail trigger made in "Company Trigger: Send
// E-mail", a stored one deleted and another switched off; saved by the host's update and seen
// again in a second session.

#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTreeWidget>

#include "client/core/UnitEmailEntryPoints.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/suppliers/ui/UnitFormCompanyTriggerChangeFields.h"
#include "client/suppliers/ui/UnitFormCompanyTriggerScheduleTriggerTime.h"
#include "client/suppliers/ui/UnitFormCompanyTriggerWizard.h"
#include "client/suppliers/ui/UnitFormQVCompanyEmailTriggerProperties.h"
#include "client/suppliers/ui/UnitFrameQVCompanyPropertiesTriggers.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/ui/UnitActions.h"
#include "tests/TestPaths.h"
#include "tests/client/core/CoreTestSupport.h"
#include "tests/client/suppliers/SupplierTestTexts.h"
#include "tests/platform/ui/ItemViewClicks.h"
#include "tests/client/suppliers/ui/SuppliersUiTestSupport.h"

namespace {

// Walks Qt's top-level windows and returns the first visible one whose dynamic type is T, or
// nullptr. A modal callback is handed only an IModalForm, so this is how it reaches the concrete
// form's widgets. The isVisible test passes over forms of the same type that exist but are not on
// screen.
template <class T>
T* Shown() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* form = dynamic_cast<T*>(widget); form && form->isVisible()) return form;
  return nullptr;
}

// Does nothing unless SUPPLIERS_SCREENSHOT_DIR is set, so an ordinary run neither writes a file
// nor resizes the widget. The folder has to exist beforehand, because saving a pixmap does not
// create directories.
void Screenshot(QWidget* widget, const char* name) {
  if (const char* folder = std::getenv("SUPPLIERS_SCREENSHOT_DIR")) {
    widget->resize(1400, 900);
    widget->grab().save(QString::fromStdString(std::string(folder) + "/" + name));
  }
}

// The same search as Shown, with the type fixed to the e-mail trigger form. It gives nullptr when
// no such form is visible, which the caller has to check before touching a widget.
TFormQVCompanyEmailTriggerProperties* ShownDialog() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* form = dynamic_cast<TFormQVCompanyEmailTriggerProperties*>(widget); form && form->isVisible()) return form;
  return nullptr;
}

// The fixture owns the field definitions, and Page hands them on as a bare pointer. Pages are
// locals of a test body, so they are gone before the fixture and its definitions are destroyed.
class CompanyTriggersPage : public TSuppliersServiceTest {
protected:
  // The base set-up comes first, because the last step here already sends a request through
  // GQuarnelServer.
  void SetUp() override {
    TSuppliersServiceTest::SetUp();
    // The style sheets of the source tree, read as plain text.
    GXslRootFolder = SourceDir() + "/xslroot/en/";
    // The flag is global to the process, so its old value is kept for TearDown; otherwise this
    // fixture's setting would carry over into later tests.
    FSavedDebugXml = GDebugXml;
    GDebugXml = true;
    Definitions = TQVSchemaFieldDefinitions::Create();
    // The object is both the question and the receiver of the reply: the schema type id has to be
    // set before RequestDataObject, and afterwards the same object is used as the loaded
    // definitions.
    Definitions->GetSchemaTypeID().SetAsInteger(1);
    RequestDataObject(*GQuarnelServer, *Definitions);
  }
  // Undoes SetUp in reverse order. The test framework also calls it after a failed ASSERT, so the
  // flag is put back even when a test stops early.
  void TearDown() override {
    GDebugXml = FSavedDebugXml;
    TSuppliersServiceTest::TearDown();
  }
  bool FSavedDebugXml = false;
  // Each call sends its own request and builds a separate object that the caller owns. A second
  // call therefore shows what the service holds, not changes made only in an earlier object.
  std::unique_ptr<TQVCompany> Nordwerk() {
    // As the workspace loads a company row.
    const TXMLNode reply = GQuarnelServer->ParseReply(
        GQuarnelServer->SendRequest(std::string("<qn:company ") + Qn + " companyid=\"9201\"/>"));
    return TQVDataObjectFactory::CreateObjectFromXML<TQVCompany>(reply.Xml(), true);
  }
  // The factory is set before Initialize, so that the page gets the headless browser from the
  // start. The page works on the caller's company by reference: declare the company before the
  // page, since locals are destroyed in reverse order and the page then goes first.
  std::unique_ptr<TFrameQVCompanyPropertiesTriggers> Page(TQVCompany& company) {
    auto page = std::make_unique<TFrameQVCompanyPropertiesTriggers>();
    page->BrowserFactory = [](QWidget*) { return std::make_unique<HeadlessBrowser>(); };
    page->Initialize(company, Definitions.get(), false);
    page->SetActive(true);
    page->resize(1400, 900);
    return page;
  }
  // Reads column 0 of the top-level rows in display order, so comparing the result with a list
  // checks the sorting as well as the content.
  static std::vector<std::string> Captions(TFrameQVCompanyPropertiesTriggers& page) {
    std::vector<std::string> captions;
    for (int i = 0; i < page.TreeView->topLevelItemCount(); ++i)
      captions.push_back(page.TreeView->topLevelItem(i)->text(0).toStdString());
    return captions;
  }
  // Compares whole captions and makes the match current, which triggers the page's own reaction to
  // a selection. With equal captions the last one ends up current. Without a match the selection
  // stays as it was and nothing fails, so a test must know that the caption is there.
  static void SelectCaption(TFrameQVCompanyPropertiesTriggers& page, const std::string& caption) {
    for (int i = 0; i < page.TreeView->topLevelItemCount(); ++i)
      if (page.TreeView->topLevelItem(i)->text(0).toStdString() == caption) page.TreeView->setCurrentItem(page.TreeView->topLevelItem(i));
  }
  // Update comes first so that the answer fits the present selection and not the state of an
  // earlier refresh.
  static bool Enabled(TAction* action) {
    action->Update();
    return action->Enabled();
  }
  std::unique_ptr<TQVSchemaFieldDefinitions> Definitions;
};

// The changes build on each other in one company object: edit, create, delete, switch off. They
// are then sent in a single update, and a company object requested anew is checked for the result.
TEST_F(CompanyTriggersPage, TriggersAreMadeDeletedAndSwitchedOffThenSeenAgainInTheNextSession) {
  auto company = Nordwerk();
  auto page = Page(*company);
  const std::vector<std::string> sample = {"Date", "Completion status", "Completion status (Profile-Level)",
                                           "Change value of field \"DiverseSupplier\""};
  // This has to be an ASSERT: the steps below select by these captions, and SelectCaption passes
  // over a missing one silently.
  ASSERT_EQ(Captions(*page), sample);
  // The test has selected nothing yet, so these texts also show that a freshly opened page already
  // displays trigger details.
  EXPECT_NE(page->ViewHtml().find("Your insurance certificate expires soon"), std::string::npos) << page->ViewHtml();
  EXPECT_NE(page->ViewHtml().find("2 month(s) before"), std::string::npos);
  EXPECT_NE(page->ViewHtml().find("Jonas Keller"), std::string::npos) << "the service fills the recipient";
  if (const char* folder = std::getenv("SUPPLIERS_SCREENSHOT_DIR")) {
    // The look of the page with the program's own browser.
    auto shown = std::make_unique<TFrameQVCompanyPropertiesTriggers>();
    shown->resize(1400, 900);
    shown->show();
    shown->Initialize(*company, Definitions.get(), false);
    shown->WebBrowser->WaitForDocument(20000);
    // Thirty rounds of 100 ms keep the event loop going for about three seconds, so that layout
    // and painting that follow the loading of the document get into the picture.
    for (int i = 0; i < 30; ++i) {
      QApplication::processEvents();
      QThread::msleep(100);
    }
    shown->grab().save(QString::fromStdString(std::string(folder) + "/companytriggers-page.png"));
  }

  // The profile-level trigger cannot be changed here.
  SelectCaption(*page, "Completion status (Profile-Level)");
  // The answers are queued in the order of the three Execute calls below. The actions are expected
  // to run and refuse with a message, and Done then shows that each message really came.
  Prompt.ExpectMessageDlg(Text(SErrorCannotEditProfileLevelTrigger), mrOk)
      .ExpectMessageDlg(Text(SErrorCannotDeleteProfileLevelTrigger), mrOk)
      .ExpectMessageDlg(Text(SErrorCannotSetProfileLevelTriggerState), mrOk);
  page->ActionEditTrigger->Execute();
  page->ActionDeleteTrigger->Execute();
  page->ActionEnableTrigger->Execute();
  ASSERT_TRUE(Prompt.Done());
  // A field-change trigger opens the trigger wizard: its value becomes "Fewer than 50" employees'
  // size... here the check field is set to True, and the trigger stops running.
  SelectCaption(*page, "Change value of field \"DiverseSupplier\"");
  ASSERT_TRUE(Enabled(page->ActionEditTrigger));
  // The callback runs while the modal form is open, that is inside the Execute call below, so
  // capturing locals by reference is fine. Its return value is the modal result. ASSERT macros
  // return void and cannot be used in a lambda that returns a value, hence EXPECT followed by an
  // explicit return.
  Prompt.ExpectModal("TFormCompanyTriggerWizard", [&](IModalForm& modal) {
    auto* wizard = Shown<TFormCompanyTriggerWizard>();
    EXPECT_NE(wizard, nullptr);
    if (!wizard) return mrCancel;
    EXPECT_EQ(wizard->windowTitle().toStdString(), "Company Trigger Wizard (Nordwerk Components GmbH)");
    EXPECT_TRUE(wizard->RadioSetField->isChecked());
    EXPECT_TRUE(wizard->RadioReview->isChecked());
    Screenshot(wizard, "companytriggers-wizard-activity.png");
    // Pages count from 0. This trigger depends on a status and needs no schedule, so page 1 is the
    // last; the date trigger in a later test goes on to page 2 before "Finish" appears.
    wizard->ButtonNext->click();
    EXPECT_EQ(wizard->Page(), 1);
    EXPECT_EQ(wizard->ButtonNext->text().toStdString(), "Finish") << "the to-do page is the last for a status";
    EXPECT_FALSE(wizard->ButtonNext->isEnabled()) << "nothing changed yet";
    EXPECT_EQ(wizard->LabelHeader->text().toStdString(), "Trigger Activity - Change Fields");
    EXPECT_EQ(wizard->ListChangeFields->topLevelItemCount(), 1);
    // EXPECT does not stop the callback, so the count is tested again: topLevelItem(0) of an empty
    // list would be a null pointer.
    if (wizard->ListChangeFields->topLevelItemCount() != 1) return mrCancel;
    wizard->ListChangeFields->setCurrentItem(wizard->ListChangeFields->topLevelItem(0));
    // Queued from inside the outer callback, because the field dialog opens on top of the wizard
    // while that one is still running.
    Prompt.ExpectModal("TFormCompanyTriggerChangeFields", [&](IModalForm& inner) {
      auto* dialog = Shown<TFormCompanyTriggerChangeFields>();
      EXPECT_NE(dialog, nullptr);
      if (!dialog) return mrCancel;
      EXPECT_EQ(dialog->ComboField->currentText().toStdString(), "DiverseSupplier");
      EXPECT_EQ(dialog->ComboValue->currentText().toStdString(), "False");
      EXPECT_FALSE(dialog->ButtonOK->isEnabled()) << "nothing changed yet";
      // Index 0 is "True", as the row's text shows after the dialog closes. Moving away from the
      // loaded "False" is the change that enables OK.
      dialog->ComboValue->setCurrentIndex(0);
      Screenshot(dialog, "companytriggers-changefield.png");
      // A click on a disabled button has no effect in Qt. Had the new value not enabled OK, the
      // modal result returned below would not be the accepting one.
      dialog->ButtonOK->click();
      return inner.ModalResult();
    });
    wizard->ButtonEditField->click();
    EXPECT_EQ(wizard->ListChangeFields->topLevelItem(0)->text(1).toStdString(), "True");
    Screenshot(wizard, "companytriggers-wizard-fields.png");
    // click() toggles the box. The stored trigger runs, so this switches it off, which the tree
    // shows in italics after the wizard has finished.
    wizard->CheckBoxRunTrigger->click();
    EXPECT_TRUE(wizard->ButtonNext->isEnabled());
    wizard->ButtonNext->click();
    return modal.ModalResult();
  });
  page->ActionEditTrigger->Execute();
  ASSERT_TRUE(Prompt.Done());
  EXPECT_EQ(page->TreeView->currentItem()->text(0).toStdString(), "Change value of field \"DiverseSupplier\"");
  EXPECT_TRUE(page->TreeView->currentItem()->font(0).italic()) << "no longer runs";

  // A new e-mail trigger to the company's users when a review is rejected.
  Prompt.ExpectModal("TFormQVCompanyEmailTriggerProperties", [&](IModalForm& modal) {
    TFormQVCompanyEmailTriggerProperties* form = ShownDialog();
    EXPECT_NE(form, nullptr);
    if (!form) return mrCancel;
    EXPECT_EQ(form->FrameCriteria->RadioCompletion->isChecked(), true) << "a new trigger starts on the completion status";
    // The composer (a stand-in here) writes the document the trigger sends.
    int templateType = -1;
    TEmailEntryPoints composer;
    // Takes the place of the composer window: it notes the template type it was asked for, fills
    // the document passed by reference and returns true for "accepted".
    composer.EditEmailDocument = [&](const TXMLNode&, TXMLNode& document, int type, const std::string&, const TEmailDataFields&) {
      templateType = type;
      document = LoadXML(std::string("<qn:emaildocument ") + Qn +
                         " subject=\"Your review was rejected\" body=\"Please correct the profile.\"/>");
      return true;
    };
    // The entry points are global and the lambda refers to locals of this callback. They are
    // therefore installed just before the click and cleared right after it, so that no later call
    // can reach variables that are gone.
    SetEmailEntryPoints(composer);
    form->ButtonEmailDocument->click();
    SetEmailEntryPoints({});
    // The variable starts at -1, so this also fails when the button never got as far as the
    // composer.
    EXPECT_EQ(templateType, CompanyTriggerEmailTemplateType);
    EXPECT_EQ(form->EditEmailDocument_->text().toStdString(), "Your review was rejected");
    form->FrameCriteria->RadioReview->click();
    // Index 2 is stored as review status id 2, which is how the second session finds this trigger
    // again.
    form->FrameCriteria->ComboReview->setCurrentIndex(2);
    // The only recipient choice made here. It comes back as actor type 2 and as "All users in the
    // company" in the view.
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
  // Since captions are compared whole, "Completion status" does not pick the profile-level row,
  // whose caption only begins the same way and which would refuse to be deleted.
  Prompt.ExpectMessageDlg(Text(SPromptDeleteTrigger), mrYes);
  page->ActionDeleteTrigger->Execute();
  SelectCaption(*page, "Date");
  // The action switches the state over: the running date trigger, id 8501, is turned off. No
  // question is queued, because none is expected.
  page->ActionEnableTrigger->Execute();
  EXPECT_TRUE(page->TreeView->currentItem()->font(0).italic());

  // The host sends the company's triggers.
  ASSERT_TRUE(UpdateDataObject(*GQuarnelServer, company->GetTriggers()));

  // A second session sees what was saved.
  page.reset();
  // Built from a new reply. The first company object still exists, but nothing of it is used
  // below, so what is found here must have come from the service.
  auto again = Nordwerk();
  auto second = Page(*again);
  // By type, then by id: the new trigger's id follows the sample ones.
  const std::vector<std::string> saved = {"Date", "Completion status (Profile-Level)", "Review status",
                                          "Change value of field \"DiverseSupplier\""};
  // The new trigger has the latest id but is of type 0, so it stands before the field-change
  // trigger. The deleted "Completion status" row is missing.
  ASSERT_EQ(Captions(*second), saved);
  // The company lists its triggers shallow; choosing one brings it whole.
  SelectCaption(*second, "Review status");
  EXPECT_NE(second->ViewHtml().find("Your review was rejected"), std::string::npos) << second->ViewHtml();
  EXPECT_NE(second->ViewHtml().find("All users in the company"), std::string::npos);
  TQVCompanyTriggerList& list = again->GetTriggers().GetList();
  TQVCompanyTrigger* made = nullptr;
  // The service chose the new trigger's id, so the test finds it by content: review status 2 and
  // type 0. The same pass checks that 8501 is off and that 8507 is gone.
  for (int i = 0; i < list.Count(); ++i) {
    TQVCompanyTrigger& trigger = list.GetItem(i);
    if (trigger.GetCompanyTriggerID().GetText() == "8501") {
      EXPECT_FALSE(trigger.GetIsEnabled().GetAsBoolean());
    }
    EXPECT_NE(trigger.GetCompanyTriggerID().GetText(), "8507") << "deleted";
    if (trigger.GetReviewStatusID().GetText() == "2" && trigger.GetCompanyTriggerTypeID().GetText() == "0") made = &trigger;
  }
  ASSERT_NE(made, nullptr);
  EXPECT_FALSE(made->IsNew()) << "the service gave it an id";
  EXPECT_EQ(made->GetCompanyActorTypeID().GetText(), "2");
  // The e-mail document can be read here because "Review status" was selected above, which brought
  // this trigger whole.
  EXPECT_EQ(made->GetEmailDocument().GetSubject().GetText(), "Your review was rejected");
  EXPECT_FALSE(made->GetEmailDocument().IsNew());
  // Choosing another trigger reads the list again (made is stale from here on).
  SelectCaption(*second, "Change value of field \"DiverseSupplier\"");
  // Asked from the page again after the selection, since pointers into the list do not survive its
  // being read anew.
  TQVCompanyTrigger* changed = second->SelectedTrigger();
  ASSERT_NE(changed, nullptr);
  EXPECT_FALSE(changed->GetIsEnabled().GetAsBoolean());
  // False is written as bitvalue 0 and True as 1. Checking that the 0 is gone, besides finding the
  // 1, would also catch an edit that added a second entry instead of replacing the first.
  EXPECT_EQ(changed->GetXML().find("bitvalue=\"0\""), std::string::npos) << changed->GetXML();
  EXPECT_NE(changed->GetXML().find("bitvalue=\"1\""), std::string::npos);
}

// The company is built from XML with an empty trigger list, so the tree starts with no rows and
// the view shows its text for an empty list.
TEST_F(CompanyTriggersPage, ADeletedNewTriggerLeavesTheListAndWithNothingSelectedTheViewShowsTheWholeList) {
  auto company = TQVDataObjectFactory::CreateObjectFromXML<TQVCompany>(
      std::string("<qn:company ") + Qn + " companyid=\"9203\" name=\"Hollow Works\"><qn:companytriggers companyid=\"9203\"/></qn:company>",
      true);
  auto page = Page(*company);
  EXPECT_EQ(page->TreeView->topLevelItemCount(), 0);
  EXPECT_NE(page->ViewHtml().find("This company has no triggers."), std::string::npos);
  EXPECT_FALSE(Enabled(page->ActionDeleteTrigger)) << "nothing to delete";
  EXPECT_TRUE(Enabled(page->ActionNewTrigger));
  // AddTrigger returns a reference to an object in the company's list. Do not use it after the
  // delete below, which takes that object out of the list.
  TQVCompanyTrigger& fresh = company->GetTriggers().AddTrigger(TQVCompanyEmailTrigger::ClassInfo);
  fresh.GetCompanyTriggerTypeID().SetValue(cttEmail);
  // The trigger was added to the object directly and not through the page's action, so the tree
  // has to be filled again to show it.
  page->FillTree();
  ASSERT_EQ(page->TreeView->topLevelItemCount(), 1);
  Prompt.ExpectMessageDlg(Text(SPromptDeleteTrigger), mrYes);
  // The test makes no selection itself; it relies on the only row being current once the tree has
  // been filled.
  page->ActionDeleteTrigger->Execute();
  EXPECT_EQ(company->GetTriggers().GetList().Count(), 0) << "never stored: taken out, not flagged";
}

// The dialogs are loaded from XML and never run as modal windows, so their handlers are called
// directly and their state can be read in between.
TEST_F(CompanyTriggersPage, TheScheduleDialogShowsItsTimeAndKeepsAnExecutedOneFromBeingSaved) {
  const std::string definitions = Definitions->GetXML();
  TFormCompanyTriggerScheduleTriggerTime dialog;
  dialog.Load(std::string("<qn:companytriggertime ") + Qn +
                  " companytriggertimeid=\"8502\" schemafielddefinitionid=\"204\" timespan=\"0.25\" timetype=\"1\" isenabled=\"1\"/>",
              definitions);
  EXPECT_EQ(dialog.ComboDateField->currentText().toStdString(), "InsuranceExpiry");
  // The span is stored in days and shown in the chosen unit: 0.25 times 24 gives 6 hours. Its sign
  // gives the direction, so a positive value reads "after".
  EXPECT_EQ(dialog.SpinSpan->value(), 6);
  EXPECT_EQ(dialog.ComboUnits->currentText().toStdString(), "hour(s)");
  EXPECT_EQ(dialog.ComboDirection->currentText().toStdString(), "after");
  EXPECT_TRUE(dialog.CheckBoxRun->isChecked());
  Screenshot(&dialog, "companytriggers-schedule.png");
  dialog.ButtonOKClick();
  // With nothing edited, 6 hours go back to 6 / 24 = 0.25, so opening and confirming does not
  // alter the stored span.
  EXPECT_NE(dialog.GetTriggerTimeXml().find("timespan=\"0.25\""), std::string::npos) << dialog.GetTriggerTimeXml();

  TFormCompanyTriggerScheduleTriggerTime executed;
  executed.Load(std::string("<qn:companytriggertime ") + Qn +
                    " companytriggertimeid=\"8503\" schemafielddefinitionid=\"204\" timespan=\"-60\" timetype=\"4\" executed=\"1\"/>",
                definitions);
  EXPECT_TRUE(executed.CheckBoxExecuted->isChecked());
  EXPECT_FALSE(executed.ButtonOK->isEnabled());
  // The click takes the tick off, after which the box locks itself. Unticking alone does not make
  // OK available.
  executed.CheckBoxExecuted->click();
  EXPECT_FALSE(executed.CheckBoxExecuted->isEnabled()) << "it can only be unticked";
  EXPECT_FALSE(executed.ButtonOK->isEnabled());

  // A new time without a date field is refused and the window stays.
  TFormCompanyTriggerScheduleTriggerTime fresh;
  // An empty text in place of the element stands for a new time. Index -1 then takes away any date
  // field the combo box has preselected.
  fresh.Load({}, definitions);
  fresh.ComboDateField->setCurrentIndex(-1);
  EXPECT_EQ(MessageOf([&] { fresh.ButtonOKClick(); }), "Trigger 'Date Field' is required");
}

// A mouse click on a participant's box ticks it off; the list is written again once the view is
// done with the clicked row, and the wizard lives on.
TEST_F(CompanyTriggersPage, AClickOnAParticipantsBoxTicksIt) {
  auto company = Nordwerk();
  TQVCompanyTrigger& reminder = company->GetTriggers().GetList().GetItem(0);
  // The company's list holds its triggers shallow, so the trigger is requested whole before its
  // XML goes to the wizard; the participants checked below depend on that.
  RequestDataObject(*GQuarnelServer, reminder);
  TFormCompanyTriggerWizard wizard;
  wizard.Load({}, reminder.GetXML(), company->GetXML(), Definitions->GetXML());
  wizard.Next();
  ASSERT_EQ(wizard.Page(), 1);
  wizard.resize(800, 600);
  // The simulated click is aimed at the place of the box inside the view, so the window must be
  // shown and laid out first.
  wizard.show();
  QApplication::processEvents();
  QTreeWidget* list = wizard.ListParticipants;
  ASSERT_EQ(list->topLevelItemCount(), 2);
  ASSERT_EQ(list->topLevelItem(0)->checkState(0), Qt::Checked);
  // Remember the name and not the item: the list is written again after the click, and an item
  // pointer from before would no longer be valid.
  const std::string name = list->topLevelItem(0)->text(0).toStdString();
  item_view_clicks::ClickCheckBox(list, list->model()->index(0, 0));
  // Rewriting the list is put off until the click has been handled, so the event loop is run a few
  // times to let it happen before the rows are read.
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  ASSERT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(list->topLevelItem(0)->text(0).toStdString(), name);
  EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Unchecked);
  // The index is asked from the model again, because the one used for the first click belonged to
  // the rows since replaced.
  item_view_clicks::ClickCheckBox(list, list->model()->index(0, 0));
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Checked) << "and on again";
}

// Follows one date trigger through all the wizard's pages, adds a time and then takes everything
// back. The wizard is loaded from XML text, so its changes do not touch the company object.
TEST_F(CompanyTriggersPage, TheWizardSchedulesADateTriggerAndGoesBackToDefault) {
  auto company = Nordwerk();
  TQVCompanyTrigger& reminder = company->GetTriggers().GetList().GetItem(0);
  ASSERT_EQ(reminder.GetCompanyTriggerID().GetText(), "8501");
  RequestDataObject(*GQuarnelServer, reminder);
  TFormCompanyTriggerWizard wizard;
  wizard.Load({}, reminder.GetXML(), company->GetXML(), Definitions->GetXML());
  EXPECT_TRUE(wizard.RadioSendEmail->isChecked());
  EXPECT_TRUE(wizard.RadioDate->isChecked());
  EXPECT_EQ(wizard.EditEmailDocument_->text().toStdString(), "Your insurance certificate expires soon");
  wizard.Next();
  ASSERT_EQ(wizard.Page(), 1);
  EXPECT_EQ(wizard.LabelHeader->text().toStdString(), "Trigger Activity - Send an E-mail");
  ASSERT_EQ(wizard.ListParticipants->topLevelItemCount(), 2);
  EXPECT_EQ(wizard.ListParticipants->topLevelItem(0)->text(0).toStdString(), "Keller, Jonas");
  EXPECT_EQ(wizard.ListParticipants->topLevelItem(0)->checkState(0), Qt::Checked);
  // A click on "Name" sorts by it, a second reverses; the check marks stay with their rows.
  wizard.ListParticipants->header()->sectionClicked(0);
  // The first click sorts upwards, which is the order the rows already had; only the second click
  // makes the effect visible.
  EXPECT_EQ(wizard.ListParticipants->topLevelItem(0)->text(0).toStdString(), "Keller, Jonas");
  wizard.ListParticipants->header()->sectionClicked(0);
  EXPECT_EQ(wizard.ListParticipants->topLevelItem(0)->text(0).toStdString(), "Vogel, Marta");
  EXPECT_EQ(wizard.ListParticipants->topLevelItem(1)->checkState(0), Qt::Checked) << "Jonas, now second";
  wizard.Next();
  ASSERT_EQ(wizard.Page(), 2);
  EXPECT_EQ(wizard.ButtonNext->text().toStdString(), "Finish");
  ASSERT_EQ(wizard.ListTimes->topLevelItemCount(), 2);
  // Two months before lies further back than 30 days before, so it comes first; sorting downwards
  // below swaps the two rows.
  EXPECT_EQ(wizard.ListTimes->topLevelItem(0)->text(0).toStdString(), "2 month(s) before") << "by span, earliest first";
  EXPECT_NE(wizard.ListTimes->topLevelItem(0)->text(1).toStdString(), "") << "executed";
  EXPECT_EQ(wizard.ListTimes->topLevelItem(1)->text(0).toStdString(), "30 day(s) before");
  EXPECT_EQ(wizard.ListTimes->topLevelItem(1)->text(3).toStdString(), "InsuranceExpiry");
  wizard.ListTimes->sortByColumn(0, Qt::DescendingOrder);
  EXPECT_EQ(wizard.ListTimes->topLevelItem(0)->text(0).toStdString(), "30 day(s) before");

  // A new time one week after the expiry.
  Prompt.ExpectModal("TFormCompanyTriggerScheduleTriggerTime", [&](IModalForm& modal) {
    auto* dialog = Shown<TFormCompanyTriggerScheduleTriggerTime>();
    EXPECT_NE(dialog, nullptr);
    if (!dialog) return mrCancel;
    dialog->ComboDateField->setCurrentIndex(0);
    dialog->SpinSpan->setValue(1);
    // The enum value is used as the combo box index, so the order of the units in the box has to
    // match the enum.
    dialog->ComboUnits->setCurrentIndex(ttWeeks);
    dialog->ComboDirection->setCurrentIndex(1);
    dialog->CheckBoxRun->setChecked(true);
    dialog->ButtonOK->click();
    return modal.ModalResult();
  });
  wizard.NewTime();
  ASSERT_TRUE(Prompt.Done());
  ASSERT_EQ(wizard.ListTimes->topLevelItemCount(), 3);
  EXPECT_TRUE(wizard.ButtonNext->isEnabled()) << "something changed";
  Screenshot(&wizard, "companytriggers-wizard-times.png");
  const TXMLNode finished = LoadXML(wizard.GetTriggerXml());
  EnsureQnSelection(finished);
  // The times loaded from the service carry no isnew mark, so this picks out the one just added.
  const TXMLNode added = finished.SelectSingleNode("qn:companytriggertimes/qn:companytriggertime[@isnew = 'true']");
  ASSERT_TRUE(added);
  // One week after the date becomes 1 times 7 = 7 days, positive because the direction is "after".
  EXPECT_EQ(added.GetAttribute("timespan"), "7");
  EXPECT_EQ(added.GetAttribute("companytriggerid"), "8501");

  // Drops the added time, so three become two again, returns to the first page and clears the
  // changed state.
  wizard.SetBackToDefault();
  EXPECT_EQ(wizard.Page(), 0);
  EXPECT_FALSE(wizard.Wizard().Changed());
  EXPECT_EQ(wizard.Wizard().Times().size(), 2u);
}

}  // namespace
