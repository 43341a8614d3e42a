// The attendee properties dialog offscreen: run modally through the scripted prompt, its role
// box with the spectator's bidder box, refusals shown with the role put back, the lot list's
// presses and pop-up actions, Cancel, and an edit saved with the project through the stand-in
// service and read back.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTreeWidget>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/projects/UnitEventSetupDocument.h"
#include "client/projects/ui/UnitFormAttendeeProperties.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/client/projects/AttendeePropertiesTestSupport.h"
#include "tests/TestFolders.h"

namespace {

using namespace attendee_test;

// Feeds the attendee properties dialog with rights that say yes to every permission question, so
// that the refusals tested below come from the roles and the lots. The form tests load attendee
// and project as XML text, work the controls either inside a scripted modal run or directly on the
// form, and read the edited attendee from GetAttendeeXML. The dialog does not touch the project
// itself: the service test puts the returned attendee into the document, sends it and loads it
// again to see what was stored.
TAttendeeRights TestRights(const TXMLNode& roles) {
  TAttendeeRights rights;
  rights.Roles = roles;
  rights.SubdomainSet = GranterSet();
  rights.AdministratorView = true;
  rights.CurrentUserId = "42";
  rights.HasSubdomainPermission = [](int) { return true; };
  rights.UserRecordHasPermission = [](const TXMLNode&, int) { return true; };
  rights.FindSurveyRole = [](const TXMLNode&, const TXMLNode&, int) { return 31; };
  return rights;
}

class AttendeePropertiesForm : public ::testing::Test {
protected:
  void TearDown() override { EXPECT_TRUE(Prompt.Done()) << Prompt.Pending(); }
  // Setting the index from code does not make Qt emit activated(), which it keeps for the user's
  // own choice, so the signal is sent by hand.
  static void Choose(QComboBox* box, int index) {
    box->setCurrentIndex(index);
    emit box->activated(index);
  }
  // Relies on the role box listing its entries in the order of the model's RoleEntries, so a
  // position in one is an index in the other. Returns -1 for an unknown role, which would leave
  // the box without a choice.
  static int RoleIndex(TFormAttendeeProperties& form, const std::string& id) {
    const auto& entries = form.Model().RoleEntries();
    for (size_t i = 0; i < entries.size(); ++i)
      if (GetAttribute(entries[i].Role, "permissionroleid") == id) return static_cast<int>(i);
    return -1;
  }

  permission_test::TPermissionWorld World;
  TXMLNode Roles = permission_test::QnElement(permission_test::RolesXml(attendee_test::Roles()));
  TScriptedQuarnelPrompt Prompt;
  TQuarnelPromptScope Scope{Prompt};
};

TEST_F(AttendeePropertiesForm, SpectatorRoleShowsTheBidderBoxAndFinishes) {
  TFormAttendeeProperties form(nullptr, TestRights(Roles));
  // Only queued here; the body runs during Execute further down. The expectations inside would be
  // skipped without a sound if the dialog never opened, which is why TearDown checks Done().
  Prompt.ExpectModal("TFormAttendeeProperties", [&](IModalForm&) {
    EXPECT_EQ(form.LabelAttendeeName->text(), "Ann Lee");
    EXPECT_EQ(form.LabelCompanyName->text(), "Lee & Sons");
    // isVisibleTo asks whether the control would show if the form did, so it works before show();
    // isVisible would be false for both controls.
    EXPECT_TRUE(form.ListViewLots->isVisibleTo(&form));
    EXPECT_FALSE(form.ComboBoxBidder->isVisibleTo(&form));
    EXPECT_FALSE(form.ActionFinish->Enabled());
    form.show();
    QApplication::processEvents();
    // The pictures are for looking at; nothing compares them.
    form.grab().save(QString::fromStdString(TestOutputPath("attendee-properties-bidder.png")));
    Choose(form.ComboBoxPermissionRole, RoleIndex(form, "21"));
    EXPECT_FALSE(form.ListViewLots->isVisibleTo(&form));
    EXPECT_TRUE(form.ComboBoxBidder->isVisibleTo(&form));
    EXPECT_FALSE(form.ButtonWexels->isEnabled());
    EXPECT_EQ(form.ComboBoxBidder->count(), 2);
    Choose(form.ComboBoxBidder, 1);
    // The action states are refreshed by hand, as no idle processing can be counted on within the
    // script.
    form.ActionList->UpdateActions();
    EXPECT_TRUE(form.ActionFinish->Enabled());
    form.grab().save(QString::fromStdString(TestOutputPath("attendee-properties-spectator.png")));
    form.ActionFinish->Execute();
    return mrNone;
  });
  ASSERT_TRUE(form.Execute(AttendeeXml("a1", 20, 1), ProjectXml()));
  const TXMLNode attendee = LoadXML(form.GetAttendeeXML());
  // The second of the two entries in the bidder box was attendee a2, and its id is what the
  // spectator gets.
  EXPECT_EQ(GetAttribute(attendee, "spectatorattendeeid"), "a2");
  EXPECT_EQ(GetAttribute(attendee, "modifiedpermissions"), "true");
}

TEST_F(AttendeePropertiesForm, RefusedRoleIsShownAndPutBack) {
  TFormAttendeeProperties form(nullptr, TestRights(Roles));
  form.LoadAttendee(AttendeeXml("a1", 20, 1), ProjectXml());
  // Remembers where the bidder role stands, since both refused choices below must lead back to it.
  const int bidder = form.ComboBoxPermissionRole->currentIndex();
  Prompt.ExpectMessageDlg("A user with bidder privileges cannot become a administrative sponsor.", mrOk);
  Choose(form.ComboBoxPermissionRole, RoleIndex(form, "10"));
  EXPECT_EQ(form.ComboBoxPermissionRole->currentIndex(), bidder);
  // The separator snaps back without a word.
  Choose(form.ComboBoxPermissionRole, bidder - 1);
  // The entry just above the bidder role is the separator. No message is scripted for it, in
  // contrast to the refused role before.
  EXPECT_EQ(form.ComboBoxPermissionRole->currentIndex(), bidder);
}

TEST_F(AttendeePropertiesForm, LotPressesAndPopupActions) {
  TFormAttendeeProperties form(nullptr, TestRights(Roles));
  form.LoadAttendee(AttendeeXml("a1", 20, 1), ProjectXml());
  ASSERT_EQ(form.ListViewLots->topLevelItemCount(), 3);
  EXPECT_EQ(form.ListViewLots->topLevelItem(0)->text(0), "Lot 1: Copper");
  form.PressLot(0, 0);  // state image: 2 -> 0
  EXPECT_EQ(form.ListViewLots->topLevelItem(0)->checkState(0), Qt::Unchecked);
  form.ListViewLots->setCurrentItem(form.ListViewLots->topLevelItem(1));
  // Works on the list's current item, so the row has to be made current first.
  form.ActionSetAttendeeViewStateCanViewOnly->Execute();
  form.ActionList->UpdateActions();
  EXPECT_TRUE(form.ActionSetAttendeeViewStateCanViewOnly->Checked());
  EXPECT_FALSE(form.ActionSetAttendeeViewStateCanViewAndBid->Checked());
  form.ListViewLots->setCurrentItem(form.ListViewLots->topLevelItem(2));
  // Now no lot can be bid on: the first was pressed to 0, the second is view only and the third is
  // closed. That is the state Finish must refuse.
  form.ActionSetAttendeeViewStateCannotViewOrBid->Execute();
  Prompt.ExpectMessageDlg("At least one lot must be biddable for a bidder.", mrOk);
  form.ActionFinish->trigger();
  // The refusal leaves the form open; a result other than mrNone would end a modal run.
  EXPECT_EQ(form.ModalResult(), mrNone);
  // One biddable lot is enough: the second goes from view only to view and bid, and the same
  // Finish now succeeds.
  form.PressLot(1, 1);  // image: 1 -> 2
  form.ActionFinishExecute();
  EXPECT_EQ(form.ModalResult(), mrOk);
}

TEST_F(AttendeePropertiesForm, CancelHandsNothingBack) {
  TFormAttendeeProperties form(nullptr, TestRights(Roles));
  Prompt.ExpectModal("TFormAttendeeProperties", [&](IModalForm&) {
    // An edit is made first, so that Cancel has something to throw away.
    form.CheckBoxMessageManager->click();
    return mrCancel;
  });
  EXPECT_FALSE(form.Execute(AttendeeXml("a1", 10, 0), ProjectXml()));
}

// The signed-in user's own attendee of a new project, made message manager and owner in the
// dialog, stored with the project and read back.
TEST(AttendeePropertiesService, EditedAttendeeIsSavedWithTheProject) {
  permission_test::TSignedInWorld world;
  TScriptedQuarnelPrompt prompt;
  TQuarnelPromptScope scope{prompt};
  const TXMLNode roles = permission_test::QnElement(permission_test::RolesXml(attendee_test::Roles()));

  TEventSetupDocument created;
  created.LoadNewEventTemplate();
  created.EventXML().SetAttribute("name", "Attendee tender");
  const TXMLNode group = AppendElement(AppendElement(created.EventXML(), "qn:lotgroups"), "qn:lotgroup");
  const TXMLNode lot = AppendElement(group, "qn:lot");
  lot.SetAttribute("internallotid", "{5A1F0000-0000-0000-0000-00000000000B}");
  lot.SetAttribute("lotid", "1");
  lot.SetAttribute("name", "Copper");
  lot.SetAttribute("lottypeid", "1");
  created.SendFinishedDocument();
  const std::string id = GetAttribute(created.EventXML(), "internaleventid");
  ASSERT_FALSE(id.empty());

  // Loads by id through a bare event element, the way a project picked from a list is opened. It
  // is used twice, for the document to edit and for the one read back.
  auto load = [&](TEventSetupDocument& document) {
    document.LoadProjectForEdit(LoadXML("<qn:event " + projects_test::Qn + " internaleventid=\"" + id + "\" name=\"x\"/>"));
  };
  TEventSetupDocument document;
  load(document);
  TXMLNode attendee = document.EventXML().SelectSingleNode("qn:attendees/qn:attendee");
  ASSERT_TRUE(attendee);
  // The dialog reads the user record and the role the page fetched for it.
  RemoveNodes(attendee, "qn:permissions");
  // Replaces the permissions removed above instead of adding a second set. User 42 is also the
  // CurrentUserId in TestRights, which makes this the signed-in user's own attendee.
  attendee.AppendChild(LoadXML(permission_test::PermissionsXml(0, 1, 10, 42)));
  attendee.AppendChild(LoadXML("<qn:user " + projects_test::Qn +
                               " userid=\"42\" isenabled=\"1\" permissionusertypeid=\"0\">" +
                               permission_test::PermissionsXml(0, 0, 2, 42, {}, false, false) + "</qn:user>"));

  TFormAttendeeProperties form(nullptr, TestRights(roles));
  prompt.ExpectModal("TFormAttendeeProperties", [&](IModalForm&) {
    form.CheckBoxMessageManager->click();
    form.ActionFinish->Execute();
    return mrNone;
  });
  ASSERT_TRUE(form.Execute(attendee.Xml(), document.EventXML().Xml()));
  // The dialog was given copies as text, so the document knows nothing of the edit until the
  // returned attendee takes the old one's place. This has to come before the project is sent.
  ReplaceNode(attendee, LoadXML(form.GetAttendeeXML()));
  document.SendFinishedDocument();

  // A fresh document, so the values below can only come from the service and not from the one just
  // edited.
  TEventSetupDocument reloaded;
  load(reloaded);
  const TXMLNode saved = reloaded.EventXML().SelectSingleNode("qn:attendees/qn:attendee");
  ASSERT_TRUE(saved);
  EXPECT_EQ(GetAttribute(saved, "ismessagemanager"), "1");
  EXPECT_EQ(GetAttribute(saved, "isowner"), "1");
  // This test has no fixture to check the script in TearDown, so it does so itself.
  EXPECT_TRUE(prompt.Done());
}

}  // namespace
