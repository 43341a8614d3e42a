// "Profile Administration", the profile-type wizard and the "Profile Wizard" over the stand-in:
// a type made in the wizard (with a page, a field and a trigger) is there in the next session;
// the self-registration setting comes back as saved; the wizard's steps write back what each
// kind of form element gives; and Nordwerk's profile filled through "Edit Profile" is there in
// the next session.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitModuleEntryPoints.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/schemas/UnitSchemaUtilities.h"
#include "client/schemas/ui/UnitFrameSchemas.h"
#include "client/suppliers/ui/UnitFormCompanyProperties.h"
#include "client/suppliers/ui/UnitFormContractTypeWizard.h"
#include "client/suppliers/ui/UnitFormProfileWizard.h"
#include "client/suppliers/ui/UnitFormSMTypeProperties.h"
#include "client/suppliers/ui/UnitFrameQVCompanyPropertiesTriggers.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitTreeView.h"
#include "tests/TestPaths.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/suppliers/ui/SuppliersUiTestSupport.h"

namespace {

// Resizes only when a screenshot folder is set, so a window's size differs between runs with and
// without pictures; no check should depend on it.
void Screenshot(QWidget* widget, const char* name) {
  if (const char* folder = std::getenv("SUPPLIERS_SCREENSHOT_DIR")) {
    widget->resize(1400, 900);
    widget->grab().save(QString::fromStdString(std::string(folder) + "/" + name));
  }
}

// The factory makes a new browser on each call and ignores the parent widget. The profile wizard
// tests cast WebBrowser to HeadlessBrowser, which works only for forms made with this factory.
TFrameBrowserFactory Headless() {
  return [](QWidget*) { return std::make_unique<HeadlessBrowser>(); };
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string and no error, so a wrong path shows only in what the caller does with the text.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Tests share a pattern: work in one administration form, destroy it, call Reconnect, and open
// another form to see what was really stored.
class ProfileAdministrationWindow : public TSuppliersServiceTest {
protected:
  // The schema utilities started here are ended in TearDown, so the two calls have to stay paired.
  void SetUp() override {
    TSuppliersServiceTest::SetUp();
    StartWithRights();
    InitializeSchemaUtilities();
    GXslRootFolder = SourceDir() + "/xslroot/en/";
    GWebRootFolder = SourceDir() + "/webroot/";
    GXslDefinitions = LoadXML(FileText(SourceDir() + "/data/xsl.ini"));
    // Binds the qnxsl prefix for XPath queries on this one document. It has to come after the
    // load, since the binding belongs to the document just read.
    SetDocumentSelectionNamespaces(GXslDefinitions.OwnerDocument(), "xmlns:qnxsl=\"quarnel-2.2-xsl\"");
  }
  // The last test installs a profile wizard and a company editor for the whole process. They are
  // cleared here and not in the test, so that a failed ASSERT cannot leave them behind for the
  // next one.
  void TearDown() override {
    SetProfileWizardFactory({});
    SetCompanyPropertiesEditor({});
    FinalizeSchemaUtilities();
    TSuppliersServiceTest::TearDown();
  }
  // The permission check is replaced before Prepare, so the form is set up under the test's
  // rights. Right 1403 depends on MaySelfRegister and any other number is granted. The lambda
  // reads the field at each call, so changing it also affects forms that are already open.
  std::unique_ptr<TFormSMTypeProperties> Administration() {
    auto form = std::make_unique<TFormSMTypeProperties>(nullptr, Headless());
    form->Model().Services.HasPermission = [this](int permission) { return permission != 1403 || MaySelfRegister; };
    form->Prepare();
    return form;
  }
  // Returns the row of the first type with this name, or -1, which is why callers test for at
  // least 0 or below 0. The row also serves as the index into the model's Types(), so list and
  // model must keep the same order.
  static int IndexOf(TFormSMTypeProperties& form, const std::string& name) {
    for (int i = 0; i < form.ListViewProfile->topLevelItemCount(); ++i)
      if (form.ListViewProfile->topLevelItem(i)->text(0).toStdString() == name) return i;
    return -1;
  }

  bool MaySelfRegister = true;
};

// A type is made in the wizard's three pages, looked up again after a reconnect, and then opened
// for editing to see that its trigger comes from the service.
TEST_F(ProfileAdministrationWindow, ATypeMadeInTheWizardIsThereWithItsPageAndTriggerInTheNextSession) {
  auto form = Administration();
  EXPECT_EQ(form->windowTitle().toStdString(), "Profile Administration");
  form->PageControl->setCurrentIndex(1);
  Screenshot(form.get(), "profile-administration.png");
  ASSERT_GE(IndexOf(*form, "Quality"), 0) << "the sample types are listed";
  const int before = form->ListViewProfile->topLevelItemCount();

  bool ran = false;
  // Takes the place of the modal run: the callback drives the wizard itself and returns whether it
  // was accepted. It is called within ActionNewExecute, so the captured locals are still alive.
  form->RunWizard = [&](TFormContractTypeWizard& wizard, const std::string& typeXml) {
    ran = true;
    wizard.Start(typeXml);
    EXPECT_EQ(wizard.windowTitle().toStdString(), "Company Profile -  Step 1 of 3");
    EXPECT_FALSE(wizard.ActionBack->Enabled());
    // The name of another type is refused; the wizard stays on its page.
    wizard.EditName->setText("Quality");
    // "Quality" is a sample type, as asserted above. The message is queued before the action runs,
    // because the refusal comes up inside that call.
    Prompt.ExpectMessageDlg("The profile name already exists. Please try again.", mrOk);
    wizard.ActionFinish->Execute();
    EXPECT_EQ(wizard.Page(), 0);
    wizard.EditName->setText("Environment");
    wizard.MemoDescription->setPlainText("Emissions and permits");
    wizard.CheckBoxLock->setChecked(true);
    // The same handler moves forward and finishes: from page 0 to the layout, from there to page
    // 2, and on page 2 it closes the wizard with mrOk.
    wizard.ActionFinishExecute();
    // The layout: a page with one field.
    TFrameSchemas& schema = *wizard.FrameSchemas;
    schema.ActionNewExecute();
    // The new page is the selected node right after it is made, so it can be renamed without
    // looking for it.
    schema.RenameNode(schema.TreeView->Selected(), "Permits");
    EXPECT_GT(schema.ListView->ItemCount(), 0);
    schema.ListView->Items(0)->SetSelected(true);
    // The actions are refreshed by hand after the selection, since the test goes straight on to
    // the next command.
    schema.UpdateActions();
    schema.ActionIncludeFieldsExecute();
    EXPECT_TRUE(schema.HasFields());
    Screenshot(&wizard, "profile-type-wizard-layout.png");
    wizard.ActionFinishExecute();
    EXPECT_EQ(wizard.Page(), 2);
    EXPECT_EQ(wizard.ButtonFinish->text().toStdString(), "Finish");
    // A trigger on the profile level, as the page makes one.
    TQVCompanyTrigger& trigger = wizard.Wizard().Company().GetTriggers().AddTrigger(TQVCompanyEmailTrigger::ClassInfo);
    trigger.GetCompanyTriggerTypeID().SetAsInteger(0);
    trigger.GetCompletionStatusID().SetAsInteger(2);
    // The trigger was put into the company object directly, so the wizard's model has to be told
    // about it and the frame's tree filled again.
    wizard.Wizard().TriggerCreated(trigger);
    wizard.FrameTriggers->FillTree();
    Screenshot(&wizard, "profile-type-wizard-triggers.png");
    // The buttons are brought up to date before the state is read, as the trigger did not come in
    // through the page.
    wizard.UpdateButtons();
    EXPECT_TRUE(wizard.ActionFinish->Enabled());
    wizard.ActionFinishExecute();
    // The form takes true as "accepted", which is what adds the row counted below.
    return wizard.ModalResult() == mrOk;
  };
  form->ActionNewExecute();
  // Without this flag a wizard that never opened would go unnoticed, because the checks inside the
  // callback would simply not run.
  ASSERT_TRUE(ran);
  ASSERT_TRUE(Prompt.Done());
  EXPECT_EQ(form->ListViewProfile->topLevelItemCount(), before + 1);
  EXPECT_TRUE(form->Model().Changed());
  // The form goes without Commit, and yet the type is expected in the next session: finishing the
  // wizard stores it. The order of the types and the self-registration type, by contrast, are
  // committed in the next test.
  form.reset();

  Reconnect();
  auto again = Administration();
  const int index = IndexOf(*again, "Environment");
  // A missing name gives -1, which would turn into a huge index in the cast below, so the test has
  // to stop here.
  ASSERT_GE(index, 0) << again->Model().Document().Xml();
  const TXMLNode type = again->Model().Types()[static_cast<size_t>(index)];
  EXPECT_EQ(type.GetAttribute("description"), "Emissions and permits");
  EXPECT_EQ(type.GetAttribute("lockuponsubmission"), "1");
  // The test set no schema id on the trigger, so finding the type's own id there shows that it was
  // tied to the type when it was stored.
  EXPECT_EQ(type.SelectNodes("qn:companyprofiletriggers/qn:companytrigger").Count(), 1);
  EXPECT_EQ(type.SelectSingleNode("qn:companyprofiletriggers/qn:companytrigger").GetAttribute("schemaid"),
            type.GetAttribute("schemaid"));
  // The layout as the schema editor reads it.
  const TXMLNode schema = GQuarnelServer->ParseReply(GQuarnelServer->SendRequest(
      std::string("<qn:schema ") + Qn + " schemaid=\"" + type.GetAttribute("schemaid") + "\" />"));
  ASSERT_TRUE(schema);
  // The prefix has to be bound before the XPath queries below can use "qn:".
  EnsureQnSelection(schema);
  EXPECT_EQ(schema.SelectSingleNode("qn:schemapage").GetAttribute("name"), "Permits");
  EXPECT_EQ(schema.SelectNodes("qn:schemapage/qn:schemafield").Count(), 1);
  // Editing it again asks the service for its triggers, since it is stored now.
  again->SelectIndex(index);
  // This time the callback only looks. Two steps forward lead from page 0 to the triggers, and
  // returning false ends the wizard as not accepted.
  again->RunWizard = [&](TFormContractTypeWizard& wizard, const std::string& typeXml) {
    wizard.Start(typeXml);
    EXPECT_EQ(wizard.EditName->text().toStdString(), "Environment");
    EXPECT_TRUE(wizard.CheckBoxLock->isChecked());
    EXPECT_EQ(wizard.Wizard().Company().GetTriggers().GetList().Count(), 1);
    wizard.ActionFinishExecute();
    wizard.ActionFinishExecute();
    EXPECT_NE(wizard.FrameTriggers->ViewHtml().find("Send an E-mail"), std::string::npos) << "the trigger's view";
    return false;
  };
  again->ActionEditExecute();
}

// The steps use different rows on purpose: one type is moved, the one in row 1 registered and the
// one in row 0 deleted. Names are remembered along the way, because row numbers shift.
TEST_F(ProfileAdministrationWindow, DeletingMovingAndRegisteringTypes) {
  auto form = Administration();
  // Two rows are the least that works, since rows 0 and 1 and the last but one are all used.
  ASSERT_GE(form->ListViewProfile->topLevelItemCount(), 2);
  // The last but one moves down to the end.
  const int count = form->ListViewProfile->topLevelItemCount();
  const std::string moved = form->ListViewProfile->topLevelItem(count - 2)->text(0).toStdString();
  // With five types, row 3 would move to row 4. The selection goes along with it, and on the last
  // row there is nowhere further down, so the action is disabled.
  form->SelectIndex(count - 2);
  form->ActionMoveDownExecute();
  EXPECT_EQ(form->ListViewProfile->topLevelItem(count - 1)->text(0).toStdString(), moved);
  EXPECT_EQ(form->SelectedIndex(), count - 1);
  EXPECT_FALSE(form->ActionMoveDown->Enabled());
  // Registering one type, then another, leaves exactly one self-registration type.
  form->SelectIndex(0);
  // The first registration is expected to go through without a question. The second one replaces a
  // type already registered, so a confirmation is queued before it.
  form->ActionMagicExecute();
  form->SelectIndex(1);
  Prompt.ExpectMessageDlg("Are you sure you want to change the supplier self-registration profile", mrYes);
  form->ActionMagicExecute();
  // Counts the marked types in the document itself: one means that the mark was taken from row 0
  // when row 1 got it.
  EXPECT_EQ(form->Model().Document().SelectNodes("qn:schemas/qn:schemas[@ismagic=\"1\"]").Count(), 1);
  EXPECT_FALSE(form->ActionMagic->Enabled());
  const std::string registered = form->ListViewProfile->topLevelItem(1)->text(0).toStdString();
  // Unlocking the submitted profiles of the locking type.
  const int quality = IndexOf(*form, "Quality");
  form->SelectIndex(quality);
  ASSERT_TRUE(form->ActionUnlockProfiles->Enabled());
  // Two messages come out of the one action, first the question and then the notice, so they are
  // queued in that order.
  Prompt.ExpectMessageDlg(
      "All submitted profiles of this type will be unsubmitted so that the suppliers can make changes.  Do you wish to continue?",
      mrOk);
  Prompt.ExpectMessageDlg("The profiles have been unlocked for this profile type.", mrOk);
  form->ActionUnlockProfilesExecute();
  // Exactly one request is expected, so the service was really asked and was not asked twice.
  EXPECT_EQ(Requests("unlockprofiles"), 1);
  // Deleting asks with the type's name; a stored type is flagged and leaves the list.
  const std::string deleted = form->ListViewProfile->topLevelItem(0)->text(0).toStdString();
  // The later checks need the registered type to survive, so the test stops if the row about to be
  // deleted is that very type.
  ASSERT_NE(deleted, registered);
  form->SelectIndex(0);
  Prompt.ExpectMessageDlg("Are you sure you want to delete the selected item - " + deleted +
                              "?\r\nNOTE: Can no longer create profile(s) of this type, but existing profile(s) of this type will still work.",
                          mrOk);
  form->ActionDeleteExecute();
  // A result below 0 means the name is no longer listed, whatever row the other types have moved
  // to.
  EXPECT_LT(IndexOf(*form, deleted), 0);
  ASSERT_TRUE(Prompt.Done());
  // OK sends the order and the self-registration type.
  form->Model().Commit();
  form.reset();

  Reconnect();
  auto again = Administration();
  EXPECT_LT(IndexOf(*again, deleted), 0) << "the deleted type stays deleted";
  EXPECT_GE(IndexOf(*again, moved), 0);
  const TXMLNodeList magic = again->Model().Document().SelectNodes("qn:schemas/qn:schemas[@ismagic=\"1\"]");
  // An ASSERT, because the first node of the list is read straight afterwards.
  ASSERT_EQ(magic.Count(), 1);
  EXPECT_EQ(magic[0].GetAttribute("name"), registered);
  EXPECT_EQ(magic[0].GetAttribute("isdeleted"), "0");
}

// Registration starts enabled, is switched off and committed, and is found off after a reconnect.
// The last part then opens the same page without the right to change it.
TEST_F(ProfileAdministrationWindow, TheSelfRegistrationSettingComesBackAsSaved) {
  auto form = Administration();
  form->PageControl->setCurrentIndex(2);
  EXPECT_TRUE(form->RadioButtonEnabled->isChecked()) << "the sample subdomain lets suppliers register";
  EXPECT_TRUE(form->MemoURL->isEnabled());
  EXPECT_NE(form->MemoURL->toPlainText().toStdString().find("/selfregistration?subdomain=sample"), std::string::npos);
  Screenshot(form.get(), "profile-administration-self-registration.png");
  // The address box follows the radio buttons, so it goes grey along with the choice, and the
  // model counts the click as a change.
  form->RadioButtonDisabled->click();
  EXPECT_FALSE(form->MemoURL->isEnabled());
  EXPECT_TRUE(form->Model().Changed());
  form->Model().Commit();
  form.reset();

  Reconnect();
  auto again = Administration();
  EXPECT_TRUE(again->RadioButtonDisabled->isChecked());
  // Loading the saved setting into the radio buttons must not count as the user changing it, or
  // Cancel would ask about changes nobody made.
  EXPECT_FALSE(again->Model().Changed()) << "opening changes nothing";
  // Without the right to change it, the choice is shown but cannot be changed.
  MaySelfRegister = false;
  // The right is withdrawn before this form is made, so Prepare already finds it missing and locks
  // both radio buttons.
  auto withoutRight = Administration();
  EXPECT_FALSE(withoutRight->RadioButtonEnabled->isEnabled());
  EXPECT_FALSE(withoutRight->RadioButtonDisabled->isEnabled());
  withoutRight->ApplySelfRegistration(true);
  EXPECT_FALSE(withoutRight->ToolButtonMagic->isVisible());
  // Cancel after a change asks first; No keeps the dialog open.
  Prompt.ExpectMessageDlg("Discard changes you have made?", mrCancel);
  // The saved setting is off and was just applied as on, so the model has a change to ask about. A
  // false result means that the dialog must stay open.
  EXPECT_FALSE(withoutRight->Model().MayCancel());
}

// The step style sheet's elements, each kind filled as a user fills it, and the answers the
// wizard writes back.
TEST_F(ProfileAdministrationWindow, EachKindOfQuestionWritesItsAnswerBack) {
  // The first step has one or more questions for each kind of form element, two of them with an
  // answer stored beforehand. The second step has a single required question. Together with the
  // start page, which counts as a step, that makes "Step 1 of 3".
  const std::string wizardXml =
      "<wiz:wizard xmlns:wiz=\"loftnine-wizard-1.0\" name=\"Supplier\" description=\"&lt;p&gt;Welcome&lt;/p&gt;\">"
      "<wiz:step id=\"1\" name=\"Company\"><wiz:category name=\"Company\">"
      "<wiz:question id=\"11\" name=\"Name\" type=\"0\"/>"
      "<wiz:question id=\"12\" name=\"Notes\" type=\"1\"/>"
      "<wiz:question id=\"13\" name=\"Certified\" type=\"2\"/>"
      "<wiz:question id=\"14\" name=\"Audited\" type=\"2\"><wiz:answer>True</wiz:answer></wiz:question>"
      "<wiz:question id=\"15\" name=\"Size\" type=\"3\"><wiz:option value=\"Small\"/><wiz:option value=\"Large\"/></wiz:question>"
      "<wiz:question id=\"16\" name=\"Region\" type=\"4\"><wiz:option value=\"North\"/><wiz:option value=\"South\"/></wiz:question>"
      "<wiz:question id=\"17\" name=\"Expires\" type=\"7\"/>"
      "<wiz:question id=\"18\" name=\"Certificate\" type=\"11\"><wiz:answer>cert.pdf</wiz:answer></wiz:question>"
      "</wiz:category></wiz:step>"
      "<wiz:step id=\"2\" name=\"Permits\"><wiz:category name=\"Permits\">"
      "<wiz:question id=\"21\" name=\"Permit number\" type=\"0\" required=\"1\"/>"
      "</wiz:category></wiz:step></wiz:wizard>";
  TFormProfileWizard wizard(nullptr, Headless());
  // Form name and style sheet are set before Start, so they are in place when the step pages are
  // made.
  wizard.SetFormName("ProfileWizardForm");
  wizard.SetStylesheet(GXslRootFolder + "wizards/profilestep.xsl");
  wizard.Start(wizardXml);
  EXPECT_EQ(wizard.windowTitle().toStdString(), "Supplier Wizard -- Step 1 of 3");
  EXPECT_FALSE(wizard.ButtonPrint->isEnabled());
  EXPECT_FALSE(wizard.ActionBack->Enabled());
  wizard.ActionNextExecute();
  ASSERT_EQ(wizard.CurrentStep(), 2);
  EXPECT_TRUE(wizard.ButtonPrint->isEnabled());
  // A reference cast throws if the browser is of another class, so a form built without the
  // headless factory would fail here at once.
  auto& page = dynamic_cast<HeadlessBrowser&>(*wizard.WebBrowser);
  // The page's script names its disabled elements; here the attachment's box.
  page.SetScriptEvaluator([](const std::string& script, const std::string&) -> std::optional<std::string> {
    // Only a script that asks about disabled elements gets an answer; for any other the evaluator
    // gives none. Naming control18 makes the wizard leave out that question, so its earlier answer
    // "cert.pdf" is expected to be gone.
    if (script.find(".disabled") == std::string::npos) return std::nullopt;
    return std::string("control18");
  });

  // One question with the way to fill it and the answers expected in the document. An empty list
  // means that there must be no answer element at all, not an empty one.
  struct TCase {
    const char* Question;
    std::function<void()> Fill;
    std::vector<std::string> Answers;
  };
  // Element ids are "control" and the question's id. A radio button adds its option's position
  // counted from 1, so control15_2 is "Large". The blanks round the first text are expected to be
  // trimmed.
  const std::vector<TCase> cases = {
      {"11", [&] { page.SetElementValue("control11", "  Nordwerk  "); }, {"Nordwerk"}},
      {"12", [&] { page.SetElementValue("control12", "Two plants"); }, {"Two plants"}},
      {"13", [] {}, {}},                                            // a check box left unchecked
      {"14", [] {}, {"True"}},                                      // checked as answered before
      {"15", [&] { page.Click("control15_2"); }, {"Large"}},        // only the chosen radio button
      {"16", [&] { page.SetElementValue("control16", "South"); }, {"South"}},
      {"17", [&] { page.SetElementValue("control17", "2027-03-31"); }, {"2027-03-31"}},
      {"18", [] {}, {}},                                            // disabled: no answer
  };
  // The whole page is filled before Next, because a single Next reads all of its questions at
  // once.
  for (const TCase& c : cases) c.Fill();
  wizard.ActionNextExecute();
  ASSERT_EQ(wizard.CurrentStep(), 3);
  EXPECT_EQ(wizard.ButtonNext->text().toStdString(), "Finish");
  // Step numbers include the start page, so Step(2) is the first step of the XML. The node refers
  // to the live document and is read again after Back and Next.
  const TXMLNode step = wizard.Document().Step(2);
  for (const TCase& c : cases) {
    std::vector<std::string> answers;
    for (const TXMLNode& answer :
         step.SelectNodes(std::string("wiz:category/wiz:question[@id='") + c.Question + "']/wiz:answer"))
      answers.push_back(answer.Text());
    EXPECT_EQ(answers, c.Answers) << "question " << c.Question;
  }

  // Back and Next again replace the step's answers rather than adding to them.
  wizard.ActionBackExecute();
  ASSERT_EQ(wizard.CurrentStep(), 2);
  wizard.ActionNextExecute();
  // Question 11 was read twice by now; a count of 2 would mean that the second Next had added its
  // answer to the first.
  EXPECT_EQ(step.SelectNodes("wiz:category/wiz:question[@id='11']/wiz:answer").Count(), 1);

  // A page that does not answer: Next fails with the cause and the step stays unanswered.
  auto& permits = dynamic_cast<HeadlessBrowser&>(*wizard.WebBrowser);
  permits.SetElementValue("control21", "P-1");
  permits.SetUnresponsive(true);
  // The page has a value, but reading it times out. The exception has to reach the caller, and the
  // checks after it show that neither the step nor the document has moved, so the same step can be
  // tried again.
  EXPECT_THROW(wizard.ActionNextExecute(), EBrowserTimeout);
  permits.SetUnresponsive(false);
  EXPECT_EQ(wizard.CurrentStep(), 3);
  EXPECT_FALSE(wizard.Document().Step(3).SelectSingleNode("wiz:category/wiz:question/wiz:answer"));

  // A required question with only blanks is unanswered; the step stays.
  permits.SetElementValue("control21", "   ");
  // Three blanks are trimmed to nothing, so the required question counts as unanswered. The
  // message uses the question's name, and the modal result stays open.
  Prompt.ExpectMessageDlg("Please enter a value in the \"Permit number\" field.", mrOk);
  wizard.ActionNextExecute();
  EXPECT_EQ(wizard.CurrentStep(), 3);
  EXPECT_NE(wizard.ModalResult(), mrOk);
  permits.SetElementValue("control21", "P-77");
  wizard.ActionNextExecute();
  EXPECT_EQ(wizard.ModalResult(), mrOk);
  // The value accepted in the end is the only one written; neither the blanks nor the value of the
  // failed attempt is left in front of it.
  EXPECT_EQ(wizard.Document().Step(3).SelectSingleNode("wiz:category/wiz:question/wiz:answer").Text(), "P-77");
  ASSERT_TRUE(Prompt.Done());

  // A wizard without steps finishes from its start page.
  TFormProfileWizard empty(nullptr, Headless());
  // The start page alone makes a step count of 1, so the first page is also the last and Next
  // finishes at once.
  empty.Start("<wiz:wizard xmlns:wiz=\"loftnine-wizard-1.0\" name=\"Empty\"/>");
  EXPECT_EQ(empty.Document().StepCount(), 1);
  EXPECT_EQ(empty.ButtonNext->text().toStdString(), "Finish");
  empty.ActionNextExecute();
  EXPECT_EQ(empty.ModalResult(), mrOk);
}

// Finds the visible company form among the top-level windows, or gives nullptr. The modal callback
// needs it to reach the widgets, since it is handed only an IModalForm.
TFormCompanyProperties* ShownCompanyProperties() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* form = dynamic_cast<TFormCompanyProperties*>(widget); form && form->isVisible()) return form;
  return nullptr;
}

// The same search for the profile wizard, which is open on top of the company form when this is
// called.
TFormProfileWizard* ShownProfileWizard() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* form = dynamic_cast<TFormProfileWizard*>(widget); form && form->isVisible()) return form;
  return nullptr;
}

// Three layers run inside one call: the company form, the question about clearing the profile, and
// the profile wizard. After a reconnect the profile is requested from the service to see what was
// stored.
TEST_F(ProfileAdministrationWindow, NordwerksProfileFilledThroughEditProfileIsThereInTheNextSession) {
  InstallProfileWizard(Headless());
  InstallCompanyPropertiesEditor();
  const auto node = [&] {
    const TXMLNode company = GQuarnelServer->ParseReply(
        GQuarnelServer->SendRequest(std::string("<qn:company ") + Qn + " companyid=\"9201\"/>"));
    const TXMLNode element = LoadXML(std::string("<qn:eventattendee ") + Qn + " userid=\"601\"/>");
    // The company belongs to the reply's document, so it has to be imported before it can be
    // appended here. Passing false copies the element with its attributes but without its
    // children.
    element.AppendChild(element.OwnerDocument().ImportNode(company, false));
    return element;
  };
  Prompt.ExpectModal("TFormCompanyProperties", [&](IModalForm& modal) {
    TFormCompanyProperties* form = ShownCompanyProperties();
    EXPECT_NE(form, nullptr);
    if (!form) return mrCancel;
    // Nordwerk had no profile of this kind: choosing the type clears nothing but asks all the same.
    Prompt.ExpectMessageDlg(
        "WARNING: Changing the profile type will remove all profile information currently saved for this company.  "
        "Are you sure you want to clear the profile?",
        mrOk);
    // Choosing another type raises the question inside this very call, which is why its answer had
    // to be queued first.
    form->ComboBoxProfileType->setCurrentIndex(1);
    EXPECT_TRUE(form->ButtonEditProfile->isEnabled());
    // Queued while the company form's own callback is running, because the wizard opens from a
    // button on that form.
    Prompt.ExpectModal("TFormProfileWizard", [&](IModalForm& wizardModal) {
      TFormProfileWizard* wizard = ShownProfileWizard();
      EXPECT_NE(wizard, nullptr);
      if (!wizard) return mrCancel;
      // The start page, then the Quality schema's page with its three fields.
      EXPECT_EQ(wizard->windowTitle().toStdString(), "Company profile Wizard -- Step 1 of 2");
      Screenshot(wizard, "profile-wizard-start.png");
      wizard->ActionNextExecute();
      auto& page = dynamic_cast<HeadlessBrowser&>(*wizard->WebBrowser);
      EXPECT_NE(page.GetBodyHTML().find("Certificates"), std::string::npos);
      Screenshot(wizard, "profile-wizard-step.png");
      // The number in the element id is the question's id, the same one the stored profile is
      // searched for below. The result is checked because a missing element would otherwise leave
      // the answer out without notice.
      EXPECT_TRUE(page.SetElementValue("control9731", "314159265"));
      EXPECT_TRUE(page.SetElementValue("control9732", "2027-06-30"));
      wizard->ActionNextExecute();
      return wizardModal.ModalResult();
    });
    form->ButtonEditProfile->click();
    // At this point both the question and the wizard must have been used up, before the form
    // itself moves on.
    EXPECT_TRUE(Prompt.Done());
    form->ActionNextExecute();
    return modal.ModalResult();
  });
  // The call opens the company form and runs the whole callback above before it returns, so the
  // expectations have to be queued by then.
  ASSERT_TRUE(GetAuthorizedCompanyCopy(node()));
  ASSERT_TRUE(Prompt.Done());

  Reconnect();
  // Asked from the service after the reconnect, so the answers cannot come from objects of the
  // first session.
  const TXMLNode profile = RequestProfile(9, "9201", "");
  ASSERT_TRUE(profile);
  EnsureQnSelection(profile);
  EXPECT_EQ(profile.SelectSingleNode("qn:profilepage/qn:profilequestion[@questionid='9731']/qn:profileanswer").Text(),
            "314159265");
  EXPECT_EQ(profile.SelectSingleNode("qn:profilepage/qn:profilequestion[@questionid='9732']/qn:profileanswer").Text(),
            "2027-06-30");
  EXPECT_FALSE(profile.SelectSingleNode("qn:profilepage/qn:profilequestion[@questionid='9733']/qn:profileanswer"))
      << "the attachment is not filled in the wizard";
}

}  // namespace
