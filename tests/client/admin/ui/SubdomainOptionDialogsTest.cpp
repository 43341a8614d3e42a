// The subdomain options' small dialogs offscreen: Finish follows the changes and the name, the
// class keeps its children, the SOX rule keeps the password dialog open.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

#include "client/admin/ui/UnitFormSubdomainOptionDialogs.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/xml/XmlDom.h"
#include "GLOBAL/GlobalXMLUtilities.h"

namespace {

// Runs three small option dialogs through their Execute and checks when Finish is allowed and what
// XML comes out. Each test queues a handler that plays the user while the dialog is shown: Execute
// takes the element as XML, the handler changes controls and presses Finish or cancels, and GetXML
// gives the edited element. The form is a local of the test, so the handler captures it by
// reference and may use it only while the test runs.
class SubdomainOptionDialogs : public ::testing::Test {
protected:
  void TearDown() override {
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending() << " prompts were not asked";
    EXPECT_TRUE(Prompt.Unexpected.empty()) << Prompt.Unexpected.front();
  }
  TScriptedQuarnelPrompt Prompt;
  TQuarnelPromptScope Scope{Prompt};
};

TEST_F(SubdomainOptionDialogs, AClassEditKeepsItsCategoriesAndFinishWaitsForAChange) {
  TFormSubdomainClassProperties form;
  form.AfterConstruction();
  Prompt.ExpectModal("TFormSubdomainClassProperties", [&](IModalForm&) {
    EXPECT_FALSE(form.ButtonFinish->isEnabled()) << "nothing changed yet";
    // The element has no such attribute, so this is the default, and it is written out as "2"
    // below.
    EXPECT_EQ(form.ComboBoxAdminSetting->currentIndex(), 2);
    // A break in the stored description is shown as a new line, and the way back is checked on the
    // result: "one<br />two" becomes two lines and then one string again.
    EXPECT_EQ(form.MemoDescription->toPlainText().toStdString(), "one\ntwo");
    form.EditName->clear();
    EXPECT_FALSE(form.ButtonFinish->isEnabled()) << "no name";
    form.EditName->setText("Region & area");
    form.ComboBoxBidderSetting->setCurrentIndex(0);
    EXPECT_TRUE(form.ButtonFinish->isEnabled());
    if (const char* folder = std::getenv("ADMIN_SCREENSHOT_DIR"))
      form.grab().save(QString::fromStdString(std::string(folder) + "/classdialog.png"));
    form.ButtonFinishClick();
    // ButtonFinishClick has already set the form's result, so the handler adds none of its own;
    // Execute still returns true.
    return mrNone;
  });
  ASSERT_TRUE(form.Execute("<qn:subdomainclass xmlns:qn=\"quarnel-node-2.2\" subdomainclassid=\"1\" name=\"Region\" "
                           "description=\"one&lt;br /&gt;two\"><qn:subdomaincategory name=\"North\"/></qn:subdomainclass>"));
  const TXMLNode result = LoadXML(form.GetXML());
  EXPECT_EQ(result.GetAttribute("name"), "Region & area");
  EXPECT_EQ(result.GetAttribute("biddersetting"), "0");
  EXPECT_EQ(result.GetAttribute("adminsetting"), "2");
  EXPECT_EQ(result.GetAttribute("description"), "one<br />two");
  // The dialog has no control for categories, so they must survive by being carried along in the
  // element.
  EXPECT_NE(form.GetXML().find("name=\"North\""), std::string::npos);
}

TEST_F(SubdomainOptionDialogs, AnUnchangedStatusLeavesOnlyCancel) {
  TFormEventStatusProperties form;
  form.AfterConstruction();
  Prompt.ExpectModal("TFormEventStatusProperties", [&](IModalForm&) {
    EXPECT_TRUE(form.CheckBoxIsClosed->isChecked());
    EXPECT_FALSE(form.ButtonFinish->isEnabled());
    return mrCancel;
  });
  // Cancelling makes Execute return false, which tells the caller to leave the status alone.
  EXPECT_FALSE(form.Execute("<qn:eventstatus xmlns:qn=\"quarnel-node-2.2\" eventstatusid=\"3\" name=\"Closed\" isclosed=\"1\"/>"));
}

TEST_F(SubdomainOptionDialogs, SoxWithRandomPasswordsIsRefusedAndTheDialogStaysOpen) {
  TFormAdvancedPasswordSettings form;
  form.AfterConstruction();
  Prompt.ExpectModal("TFormAdvancedPasswordSettings", [&](IModalForm& modal) {
    EXPECT_EQ(form.SpinEditPasswordMinimumLength->value(), 5) << "a stored 3 shows as 5";
    EXPECT_EQ(form.ComboBoxPasswordGenerationType->count(), 3);
    form.CheckBoxSOX->setChecked(true);
    form.ComboBoxPasswordGenerationType->setCurrentIndex(2);
    form.ButtonFinishClick();
    // The refused Finish leaves the result unset, which is what keeps the dialog open for the
    // correction on the next line.
    EXPECT_EQ(modal.ModalResult(), mrNone);
    form.ComboBoxPasswordGenerationType->setCurrentIndex(0);
    form.ButtonFinishClick();
    return mrNone;
  });
  // Only one message is queued, so the second Finish must pass without another.
  Prompt.ExpectMessageDlg("Random alphanumeric password generation is not compliant", mrOk);
  ASSERT_TRUE(form.Execute("<qn:subdomaininfo xmlns:qn=\"quarnel-node-2.2\" minpasswordlength=\"3\" "
                           "passwordgenerationtypeid=\"1\"/>"));
  const TXMLNode result = LoadXML(form.GetXML());
  // The raised minimum is saved as well: the stored 3 was shown as 5 and comes back as 5, although
  // nobody touched the box.
  EXPECT_EQ(result.GetAttribute("minpasswordlength"), "5");
  EXPECT_EQ(result.GetAttribute("sarboxpasswordcomplexityrequirementenabled"), "1");
  EXPECT_EQ(result.GetAttribute("passwordgenerationtypeid"), "0");
}

}  // namespace
