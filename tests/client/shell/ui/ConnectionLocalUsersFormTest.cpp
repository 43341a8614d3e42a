// The local login and the user wizard under the offscreen platform, driven through the scripted
// prompt.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

#include "client/shell/ui/UnitFormLogin.h"
#include "client/shell/ui/UnitFormUserWizard.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitPageControl.h"
#include "tests/client/core/ConnectionTestSupport.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace {

// Checks the local login and the user wizard by queueing a script for the dialog and then calling
// Execute, which runs the script while the form is open. A script clicks buttons, and a returned
// mrNone leaves the dialog's result to those buttons. Message boxes are queued before the click
// that raises them. Users come from the settings file that WriteUsers fills, or from XML handed
// straight to the wizard.
class LocalUsersForm : public connection_test::TConnectionWorldOf<UiTest> {
protected:
  void TearDown() override {
    // Qt holds back objects given to deleteLater until an event loop takes them up. Sending those
    // events here deletes them while the base fixture's world still exists, so this must come
    // before its TearDown.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TConnectionWorldOf<UiTest>::TearDown();
  }

  // The users are written out of order and the default one, bob, is neither first nor last in the
  // sorted list, so the tests can tell sorting and preselection from plain file order. Each user
  // has a different password.
  void WriteUsers() {
    SaveDataFile("<qnini:globalini xmlns:qnini=\"quarnel-globalini\"><qnini:defaultuser username=\"bob\"/>"
                 "<qnini:users><qnini:user username=\"zoe\" password=\"" +
                     EncryptString("zz") + "\"/><qnini:user username=\"bob\" password=\"" + EncryptString("bb") +
                     "\"/><qnini:user username=\"Adam\" password=\"" + EncryptString("aa") +
                     "\"/></qnini:users></qnini:globalini>",
                 GlobalSettingsFilePath(), TDataFileAccess::dfaShared);
  }
};

TEST_F(LocalUsersForm, LoginIsNotShownWithoutLocalUsers) {
  auto form = CreateForm<TFormLogin>();
  // With no settings file written there is nobody to choose, so Execute returns false at once and
  // the prompt records no call.
  EXPECT_FALSE(form->Execute());
  EXPECT_TRUE(Prompt.Calls.empty());
}

TEST_F(LocalUsersForm, AWrongPasswordKeepsTheLoginOpenAndTheRightOneRemembersTheUser) {
  WriteUsers();
  auto form = CreateForm<TFormLogin>();
  Prompt.ExpectModal("TFormLogin", [&](IModalForm& modal) {
    EXPECT_EQ(form->Caption(), "Bidvane Desktop Login");
    EXPECT_EQ(form->ComboBoxUserName->Items(), (std::vector<std::string>{"Adam", "bob", "zoe"}));
    EXPECT_EQ(form->ComboBoxUserName->Text(), "bob");
    EXPECT_EQ(form->focusWidget(), form->EditPassword);
    EXPECT_EQ(form->EditPassword->echoMode(), QLineEdit::Password);

    // The message opens inside click(), so its answer has to be queued first.
    Prompt.ExpectMessageDlg("Invalid Password.  Please try again.", mrOk);
    // "aa" is Adam's password, but bob is selected and his is "bb". The refusal empties the field,
    // returns the focus to it and leaves the modal result at mrNone, which keeps the dialog open.
    form->EditPassword->setText("aa");
    form->ButtonLogin->click();
    EXPECT_EQ(modal.ModalResult(), mrNone);
    EXPECT_TRUE(form->EditPassword->text().isEmpty());
    EXPECT_EQ(form->focusWidget(), form->EditPassword);

    // Item 0 of the sorted list is Adam, so the same "aa" now passes.
    form->ComboBoxUserName->SetItemIndex(0);
    form->EditPassword->setText("aa");
    form->ButtonLogin->click();
    return mrNone;
  });
  ASSERT_TRUE(form->Execute());
  EXPECT_EQ(form->UserName(), "Adam");

  // The next login starts on the user who logged in.
  Prompt.ExpectModal("TFormLogin", [&](IModalForm&) { return mrCancel; });
  // A cancelled login must leave the caller's variable alone; the starting text makes any write to
  // it visible.
  std::string userName = "unchanged";
  EXPECT_FALSE(ExecuteLocalLogin(userName));
  EXPECT_EQ(userName, "unchanged");
  // A new mediator has only the stored settings to go by. They named bob at first, so getting Adam
  // shows that the successful login was saved and that the cancelled one did not undo it.
  TMediatorLogin next;
  int selected = -1;
  EXPECT_EQ(next.FillUserList(selected)[static_cast<size_t>(selected)], "Adam");
}

TEST_F(LocalUsersForm, UserWizardCreatesAUserAfterItsChecks) {
  auto form = CreateForm<TFormUserWizard>();
  // Empty XML means a new user: the wizard opens on its start page and counts two steps, where an
  // existing user gets one.
  form->SetUserXML("");
  Prompt.ExpectModal("TFormUserWizard", [&](IModalForm&) {
    EXPECT_EQ(form->Caption(), "New User Wizard -- Step 1 of 2");
    EXPECT_EQ(form->PageControl->ActivePage(), form->TabSheetStart);
    EXPECT_FALSE(form->ButtonBack->isEnabled());
    form->ButtonNext->click();

    EXPECT_EQ(form->PageControl->ActivePage(), form->TabSheetSettings);
    EXPECT_EQ(form->Caption(), "New User Wizard -- Step 2 of 2");
    EXPECT_EQ(Str(form->ButtonNext->text()), "Finish");
    EXPECT_EQ(form->focusWidget(), form->EditUserName);
    EXPECT_FALSE(form->ButtonNext->isEnabled());
    EXPECT_TRUE(form->ButtonBack->isEnabled());

    form->EditUserName->setText("a");
    form->EditPassword->setText("x");
    form->EditConfirmPassword->setText("y");
    // Setting text does not refresh the buttons by itself; this runs the action update that
    // decides whether Next is enabled. It is enabled here although the entries are bad, because
    // the checks wait for the click.
    form->ActionList->UpdateActions();
    EXPECT_TRUE(form->ButtonNext->isEnabled());
    // One message for each of the next three clicks, in this order: "a" is too short, then "x"
    // differs from "y", then "x" matches "x" but has one character.
    Prompt.ExpectMessageDlg("Your user name must be at least 2 characters long.", mrOk)
        .ExpectMessageDlg("Your confirmation password did not match your password.", mrOk)
        .ExpectMessageDlg("Your password must be at least 2 characters long.", mrOk);
    form->ButtonNext->click();
    EXPECT_EQ(form->focusWidget(), form->EditUserName);
    form->EditUserName->setText("ann");
    form->ButtonNext->click();
    EXPECT_EQ(form->focusWidget(), form->EditPassword);
    form->EditConfirmPassword->setText("x");
    // Moves the focus away from the password field, so the check after the click proves that the
    // failed test brought it back.
    form->EditUserName->setFocus();
    form->ButtonNext->click();
    EXPECT_EQ(form->focusWidget(), form->EditPassword);
    EXPECT_EQ(form->PageControl->ActivePage(), form->TabSheetSettings);

    // Two characters are just enough to pass the length check.
    form->EditPassword->setText("pw");
    form->EditConfirmPassword->setText("pw");
    form->ButtonNext->click();
    return mrNone;
  });
  ASSERT_TRUE(form->Execute());
  const TXMLNode user = LoadDataXml(form->GetUserXML());
  EXPECT_EQ(user.GetAttribute("username"), "ann");
  EXPECT_EQ(DecryptString(user.GetAttribute("password")), "pw");
  // The test never chose a theme; the wizard fills in this value for a new user.
  EXPECT_EQ(user.GetAttribute("theme"), "default");
}

TEST_F(LocalUsersForm, UserWizardTakesItsPictureFromTheCatalogue) {
  std::filesystem::create_directories(GWebRootFolder + "images");
  QImage picture(21, 8, QImage::Format_RGB32);
  picture.fill(Qt::darkGreen);
  ASSERT_TRUE(picture.save(QString::fromStdString(GWebRootFolder + "images/user.png")));
  // The first entry belongs to another wizard and names a picture that is not created here, so the
  // 21 by 8 size proves that the entry was found by the name "user". The catalogue must be in
  // place before the form is created, as the picture is checked without Execute.
  GXslDefinitions = LoadDataXml(
      "<qnxsl:definitions xmlns:qnxsl=\"quarnel-2.2-xsl\"><qnxsl:wizards>"
      "<qnxsl:wizard name=\"connection\" logo=\"images/none.png\"/>"
      "<qnxsl:wizard name=\"user\" logo=\"images/user.png\"/></qnxsl:wizards></qnxsl:definitions>");
  auto form = CreateForm<TFormUserWizard>();
  EXPECT_EQ(form->ImageStart->pixmap().size(), QSize(21, 8));
}

TEST_F(LocalUsersForm, UserWizardEditsWithTheNameLocked) {
  auto form = CreateForm<TFormUserWizard>();
  form->SetUserXML("<qnini:user xmlns:qnini=\"quarnel-globalini\" username=\"ann\" password=\"" +
                   EncryptString("old") + "\" theme=\"default\"/>");
  // With the name locked the focus starts on the password instead of the user name.
  form->SetUserNameEnabled(false);
  EXPECT_FALSE(form->GetUserNameEnabled());
  Prompt.ExpectModal("TFormUserWizard", [&](IModalForm&) {
    EXPECT_EQ(form->PageControl->ActivePage(), form->TabSheetSettings);
    EXPECT_EQ(form->Caption(), "Edit User Properties --  Step 1 of 1");
    EXPECT_FALSE(form->ButtonBack->isEnabled());
    EXPECT_FALSE(form->EditUserName->isEnabled());
    EXPECT_EQ(form->focusWidget(), form->EditPassword);
    // The stored password is decrypted into the confirmation field, so both fields must be changed
    // together to pass the match check.
    EXPECT_EQ(Str(form->EditConfirmPassword->text()), "old");
    form->EditPassword->setText("new");
    form->EditConfirmPassword->setText("new");
    form->ButtonNext->click();
    return mrNone;
  });
  ASSERT_TRUE(form->Execute());
  EXPECT_EQ(DecryptString(LoadDataXml(form->GetUserXML()).GetAttribute("password")), "new");
}

}  // namespace
