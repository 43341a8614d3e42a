// The user wizard's window and its classification page offscreen against the stand-in.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include "client/admin/ui/UnitFormUserProperties.h"
#include "client/core/UnitModuleEntryPoints.h"
#include "client/admin/ui/UnitFrameClassificationSelect.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/ui/UnitTreeView.h"
#include "tests/client/admin/AdminTestSupport.h"

namespace {

using namespace admin_test;

// Two classes that differ in biddersetting, 0 for Region and 2 for the other. Loaded with 1 as the
// last argument, the frame shows Region alone; loaded with 0 it shows both. The category ids 11
// and 12 are what the later checks look for in the XML.
constexpr const char* Classes = R"(<qn:subdomainclasses xmlns:qn="quarnel-node-2.2">
  <qn:subdomainclass subdomainclassid="1" name="Region" adminsetting="1" biddersetting="0" eventsetting="1">
    <qn:subdomaincategory subdomaincategoryid="11" name="North"/>
    <qn:subdomaincategory subdomaincategoryid="12" name="South"/>
  </qn:subdomainclass>
  <qn:subdomainclass subdomainclassid="2" name="Hidden for bidders" adminsetting="1" biddersetting="2" eventsetting="1">
    <qn:subdomaincategory subdomaincategoryid="21" name="Secret"/>
  </qn:subdomainclass>
</qn:subdomainclasses>)";

// Turns a throw into its message so a test can compare the text. An empty result means that
// nothing was thrown; something not derived from std::exception passes straight through.
std::string Failure(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& error) {
    return error.what();
  }
  return {};
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Steps from the root to its first class and on to that class's category, so index 0 is North (11)
// and 1 is South (12). Nothing is checked for null on the way: the frame must be loaded with a
// class shown.
TTreeNode* Category(TFrameClassificationSelect& frame, int index) {
  return frame.TreeView->GetFirstNode()->Item(0)->Item(index);
}

TEST(ClassificationSelect, TicksAreStoredNewOrDeletedAndRequiredClassesNeedOne) {
  TFrameClassificationSelect frame;
  const TXMLNode classes = LoadXML(Classes);
  // The stored row 900 points at category 11, which is why North starts ticked and South does not,
  // and why the required class is satisfied before anything is clicked.
  frame.Load(R"(<qn:subdomainclassification xmlns:qn="quarnel-node-2.2" subdomainclassdatatypeid="1" applicationid="430">
      <qn:classdata subdomainclassdataid="900" subdomaincategoryid="11"/></qn:subdomainclassification>)",
             classes, 1);
  TTreeNode* root = frame.TreeView->GetFirstNode();
  // Has to stop the test here, since the next lines and Category go through the root without a
  // check.
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->Count(), 1) << "a class disabled for bidders is not shown";
  EXPECT_EQ(Category(frame, 0)->StateIndex(), csChecked);
  EXPECT_EQ(Category(frame, 1)->StateIndex(), csUnchecked);
  EXPECT_FALSE(frame.IsModified());
  EXPECT_TRUE(frame.ValidateRequired());

  frame.ToggleNode(Category(frame, 0));  // the stored tick goes
  EXPECT_TRUE(frame.IsModified());
  // With North unticked and South not yet ticked, Region has no category left. ValidateRequired
  // reports that by throwing, not by returning false, hence the detour through Failure.
  EXPECT_EQ(Failure([&] { frame.ValidateRequired(); }),
            "The class \"Region\" is required to have at least one checked category.  Please check one of the "
            "categories and try again.");
  frame.ToggleNode(Category(frame, 1));  // a new one comes
  // One document carries both changes: the stored row is named by its id 900 and marked deleted,
  // while the new tick for 12 is marked modified.
  const std::string xml = frame.GetXML();
  EXPECT_TRUE(Contains(xml, "subdomainclassdataid=\"900\" subdomaincategoryid=\"11\" deleted=\"true\"")) << xml;
  EXPECT_TRUE(Contains(xml, "subdomaincategoryid=\"12\" modified=\"true\"")) << xml;
  // Category 12 was never stored, so there is no row to delete and unticking it must drop it from
  // the XML. The search includes the quotes, so it matches a whole attribute value and not digits
  // inside another one.
  frame.ToggleNode(Category(frame, 1));  // and goes again without a trace
  EXPECT_FALSE(Contains(frame.GetXML(), "\"12\""));

  // Sponsor users see both classes; nothing is required of them.
  frame.Load("", classes, 0);
  // The same frame is loaded a second time. Two classes, not three, show that the new tree
  // replaced the old one instead of being added to it.
  EXPECT_EQ(frame.TreeView->GetFirstNode()->Count(), 2);
  EXPECT_TRUE(frame.ValidateRequired());
}

// Scope refers to Prompt and is therefore declared after it: members are destroyed in reverse
// order, so the scope ends while the prompt still exists.
class UserWizardWindow : public ::testing::Test {
protected:
  // Catches both kinds of mismatch: a scripted prompt that never came and a prompt nobody
  // scripted. The front() in the message is evaluated only when the expectation fails, which means
  // that the list has an entry.
  void TearDown() override {
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending() << " prompts were not asked";
    EXPECT_TRUE(Prompt.Unexpected.empty()) << Prompt.Unexpected.front();
  }
  TAdminWorld World;
  TScriptedQuarnelPrompt Prompt;
  TQuarnelPromptScope Scope{Prompt};
};

// The handler plays the user while the wizard is open and executes Next three times: the first
// turns the page, the second is refused by the required class, the third saves. The prompts are
// scripted before EditUserProperties is called, because all of this happens inside that call.
TEST_F(UserWizardWindow, ANewUserIsCreatedThroughBothPagesAndSavedWithItsClassification) {
  const TXMLNode info = LoadXML(std::string("<qn:subdomaininfo xmlns:qn=\"quarnel-node-2.2\">") + Classes +
                                "</qn:subdomaininfo>");
  TFormUserProperties* form = nullptr;
  Prompt.ExpectModal("TFormUserProperties", [&](IModalForm&) {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* found = dynamic_cast<TFormUserProperties*>(widget)) form = found;
    EXPECT_NE(form, nullptr);
    // A fatal ASSERT cannot be used in a lambda that returns a value, so a missing form is noted
    // by the EXPECT above and the dialog is then cancelled.
    if (!form) return mrCancel;
    EXPECT_EQ(form->EditCompanyName->text().toStdString(), "Bids Inc");
    // A child of a hidden window never counts as visible, so the button is judged only if the form
    // itself is showing.
    EXPECT_TRUE(form->ButtonGenerateUserName->isVisible() || !form->isVisible());
    EXPECT_EQ(form->ComboBoxProfileType->itemText(0).toStdString(), "(none)");
    form->EditFirstName->setText("Nina");
    form->EditLastName->setText("Newcomer");
    form->EditEmailAddress->setText("nina@bids.example");
    form->resize(560, 620);
    // Pictures are written only when the environment variable names a folder; otherwise the run
    // leaves none behind.
    if (const char* folder = std::getenv("ADMIN_SCREENSHOT_DIR"))
      form->grab().save(QString::fromStdString(std::string(folder) + "/userwizard.png"));
    // No user name was typed, so Next asks whether to generate one. From Nina Newcomer comes
    // nnewcomer, the first initial and the last name in lower case.
    form->ActionNext->Execute();  // the generate question is answered below
    EXPECT_EQ(form->EditUserName->text().toStdString(), "nnewcomer");
    EXPECT_EQ(form->PageControl->ActivePage(), form->TabSheetClassification);
    EXPECT_EQ(form->ActionNext->text().toStdString(), "Finish");
    form->ActionNext->Execute();  // the required class refuses
    EXPECT_EQ(form->ModalResult(), mrNone);
    // Ticks South, category 12, which is the id the update request is searched for at the end.
    form->FrameClassificationSelect->ToggleNode(Category(*form->FrameClassificationSelect, 1));
    if (const char* folder = std::getenv("ADMIN_SCREENSHOT_DIR"))
      form->grab().save(QString::fromStdString(std::string(folder) + "/userwizard-classes.png"));
    form->ActionNext->Execute();
    // No result is dictated here, unlike the mrCancel above: the outcome is left to what the last
    // Next did.
    return mrNone;
  });
  Prompt.ExpectMessageDlg("A user name and password have not been specified.", mrOk);
  // Only the beginning of the message is given; the classification test above compares the full
  // wording.
  Prompt.ExpectMessageDlg("The class \"Region\" is required", mrOk);
  const TXMLNode saved = EditUserProperties({}, "430", 1, info, "Bids Inc");
  ASSERT_TRUE(saved);
  EXPECT_FALSE(saved.GetAttribute("userid").empty());
  EXPECT_EQ(saved.GetAttribute("username"), "nnewcomer");
  // Updates without a user element are skipped, and among those with one the last decides. The
  // space after qn:user keeps longer element names that start the same way from matching.
  bool classified = false;
  for (const std::string& update : World.RequestsOf("update"))
    if (Contains(update, "<qn:user ")) classified = Contains(update, "subdomaincategoryid=\"12\" modified=\"true\"");
  EXPECT_TRUE(classified);
}

TEST_F(UserWizardWindow, ACancelledWizardSavesNothing) {
  Prompt.ExpectModal("TFormUserProperties", [](IModalForm&) { return mrCancel; });
  // A cancelled wizard gives back an empty node, which counts as false. The loop then makes sure
  // that none of the updates sent, if there were some, carried a user.
  EXPECT_FALSE(EditUserProperties({}, "430", 1, {}, "Bids Inc"));
  for (const std::string& update : World.RequestsOf("update")) EXPECT_FALSE(Contains(update, "<qn:user "));
}

// The save runs before the wizard closes: a refusal is told while the wizard still shows what
// was typed.
TEST_F(UserWizardWindow, ARefusedSaveIsToldWhileTheWizardIsOpen) {
  Prompt.ExpectModal("TFormUserProperties", [this](IModalForm& modal) {
    auto& form = dynamic_cast<TFormUserProperties&>(modal);
    form.EditFirstName->setText("Nina");
    form.EditLastName->setText("Newcomer");
    form.EditEmailAddress->setText("nina@bids.example");
    // With the user name typed in, the question about generating one does not come up, so the
    // error message is the sole message scripted for this test.
    form.EditUserName->setText("nnewcomer");
    form.ActionNext->Execute();
    // Placed between the two calls of Next, so that the refusal meets the save on the last page
    // and not something sent earlier.
    World.Service->PushStatusHead(TLocalService::ErrorHead("The user could not be saved."));
    form.ActionNext->Execute();
    return mrNone;
  });
  std::string nameWithTheMessage;
  // Runs while the message is being asked. If the wizard were already closed, no modal form would
  // be found, the name would stay empty and the final comparison would fail.
  Prompt.OnPrompt = [&](const TPromptCall& call) {
    if (!Contains(call.Text, "The user could not be saved.")) return;
    for (TForm* open : TForm::Forms())
      if (auto* form = dynamic_cast<TFormUserProperties*>(open); form && form->IsModal())
        nameWithTheMessage = form->EditUserName->text().toStdString();
  };
  Prompt.ExpectMessageDlg("The user could not be saved.", mrOk);
  EXPECT_FALSE(EditUserProperties({}, "430", 1, {}, "Bids Inc"));
  // The hook refers to local variables of this test, while Prompt lives on in the fixture until
  // after TearDown, so it is taken off before they go.
  Prompt.OnPrompt = nullptr;
  EXPECT_EQ(nameWithTheMessage, "nnewcomer") << "the wizard had closed before its save failed";
}

// Stands in for the profile wizard's module; never run here.
class TIdleProfileWizard : public IProfileWizard {
public:
  void SetHtmlPage(const std::string&) override {}
  void SetFormName(const std::string&) override {}
  void SetStylesheet(const std::string&) override {}
  bool Execute(const std::string&) override { return false; }
  TXMLNode ResultDocument() const override { return {}; }
};

TEST_F(UserWizardWindow, EditProfileIsDisabledWithItsReasonWithoutTheProfileWizard) {
  // The round without the wizard has to come first, because a factory once set stays in place for
  // the calls that follow.
  for (const bool installed : {false, true}) {
    SCOPED_TRACE(installed ? "with the profile wizard" : "without it");
    if (installed) SetProfileWizardFactory([] { return std::make_unique<TIdleProfileWizard>(); });
    Prompt.ExpectModal("TFormUserProperties", [&](IModalForm&) {
      TFormUserProperties* form = nullptr;
      for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = dynamic_cast<TFormUserProperties*>(widget)) form = found;
      EXPECT_NE(form, nullptr);
      if (!form) return mrCancel;
      EXPECT_FALSE(form->ButtonEditProfile->isEnabled()) << "no profile type chosen";
      // Index 0 is the "(none)" entry, so 1 is the first real profile type. With a type chosen,
      // the button depends on the factory alone, and the tool tip gives the reason only when it is
      // missing.
      form->ComboBoxProfileType->setCurrentIndex(1);
      EXPECT_EQ(form->ButtonEditProfile->isEnabled(), installed);
      EXPECT_EQ(form->ButtonEditProfile->toolTip().toStdString(),
                installed ? "" : "The profile wizard is not part of this installation.");
      return mrCancel;
    });
    EXPECT_FALSE(EditUserProperties({}, "430", 1, {}, "Bids Inc"));
  }
  // The factory outlives the test, so it is cleared for the tests that run after this one.
  SetProfileWizardFactory({});
}

}  // namespace
