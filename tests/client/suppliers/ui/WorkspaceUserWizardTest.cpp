// New User and a user's Edit Properties in the companies-and-users workspace: the workspace's own
// commands open the administration's user wizard over the stand-in, and a second session of the
// workspace sees what it saved.

#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QLineEdit>

#include "client/admin/ui/UnitFormUserProperties.h"
#include "client/core/UnitModuleEntryPoints.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/shell/ui/UnitQuarnelControlHelpers.h"
#include "platform/ui/UnitListView.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/suppliers/ui/CompaniesAndUsersFixture.h"

namespace {

TFormUserProperties* ShownWizard() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* form = dynamic_cast<TFormUserProperties*>(widget)) return form;
  return nullptr;
}

// The session as the sample subdomain's administrator, with the program's user wizard installed.
class WorkspaceUserWizard : public CompaniesAndUsers {
protected:
  void SetUp() override {
    CompaniesAndUsers::SetUp();
    GQuarnelServer->SetCompanyId("420");
    const std::string namespaces = GQVDataObjectXMLNamespaces;
    Rights = std::make_unique<permission_test::TPermissionWorld>();
    GQVDataObjectXMLNamespaces = namespaces;
    GQuarnelServer->SetRootSubdomainId("7");
    InstallUserPropertiesEditor();
  }
  void TearDown() override {
    SetUserPropertiesEditor({});
    Form.reset();
    Rights.reset();
    CompaniesAndUsers::TearDown();
  }
  // The workspace on Rhein Logistik AG, as a user opens it and picks the company.
  TFrameCompaniesAndUsers& OpenOnCompany() {
    TFrameCompaniesAndUsers& frame = Open(wmBrowse);
    frame.TreeViewCategories->SetSelected(Child(frame.RootCategoryNode(), "Logistics"));
    SelectRows({RowOf("Rhein Logistik AG")});
    frame.SetCommandFocus(TWorkspaceFocus::wfList);
    return frame;
  }
  // The user rows' elements by user name.
  TXMLNode UserRow(TFrameCompaniesAndUsers& frame, const std::string& userName, int* index = nullptr) const {
    for (int i = 0; i < frame.ListViewUsers->ItemCount(); ++i) {
      const TXMLNode user = GetListItemXml(frame.ListViewUsers->Items(i));
      if (user.GetAttribute("username") == userName) {
        if (index) *index = i;
        return user;
      }
    }
    return {};
  }
  static bool Enabled(TAction* action) {
    action->Update();
    return action->Enabled();
  }

  std::unique_ptr<permission_test::TPermissionWorld> Rights;
};

TEST_F(WorkspaceUserWizard, ANewUserIsMadeInTheWizardAndEditedAgainInTheNextSession) {
  TFrameCompaniesAndUsers& frame = OpenOnCompany();
  ASSERT_TRUE(Enabled(frame.ActionNewUser));
  Prompt.ExpectModal("TFormUserProperties", [&](IModalForm& modal) {
    TFormUserProperties* form = ShownWizard();
    EXPECT_NE(form, nullptr);
    if (!form) return mrCancel;
    EXPECT_EQ(form->EditCompanyName->text().toStdString(), "Rhein Logistik AG") << "the selected company's";
    form->EditFirstName->setText("Nina");
    form->EditLastName->setText("Newcomer");
    form->EditEmailAddress->setText("nina@rhein.example");
    if (const char* folder = std::getenv("SUPPLIERS_SCREENSHOT_DIR")) {
      form->resize(560, 620);
      form->grab().save(QString::fromStdString(std::string(folder) + "/workspace-userwizard.png"));
    }
    form->ActionNext->Execute();  // user name and password generated (the question below)
    EXPECT_EQ(form->EditUserName->text().toStdString(), "nnewcomer");
    form->ActionNext->Execute();  // Finish
    return modal.ModalResult();
  });
  Prompt.ExpectMessageDlg("A user name and password have not been specified.", mrOk);
  ASSERT_TRUE(frame.ActionNewUser->Execute());
  ASSERT_TRUE(Prompt.Done());

  if (const char* folder = std::getenv("SUPPLIERS_SCREENSHOT_DIR")) {
    Form->resize(1000, 640);
    Form->grab().save(QString::fromStdString(std::string(folder) + "/workspace-newuser.png"));
  }
  // The new user is shown, selected, and carries no password.
  int row = -1;
  const TXMLNode shown = UserRow(frame, "nnewcomer", &row);
  ASSERT_TRUE(shown);
  EXPECT_TRUE(frame.ListViewUsers->Items(row)->Selected());
  EXPECT_EQ(frame.CommandFocus(), TWorkspaceFocus::wfUsers);
  EXPECT_FALSE(shown.HasAttribute("password"));
  EXPECT_FALSE(shown.HasAttribute("temporarypassword"));
  for (const TLocalServiceRequest& request : Service->Requests()) {
    if (request.RootName == "update" && request.RequestXml.find("<qn:user ") != std::string::npos) continue;
    EXPECT_EQ(request.RequestXml.find("temporarypassword"), std::string::npos) << request.RootName;
  }

  // A second session: the company lists the user; Edit Properties opens the wizard on it.
  Form.reset();
  TFrameCompaniesAndUsers& again = OpenOnCompany();
  ASSERT_TRUE(UserRow(again, "nnewcomer", &row)) << "the saved user is the company's";
  again.ListViewUsers->Items(row)->SetSelected(true);
  // With the company list in focus the command edits the company (company management).
  again.SetCommandFocus(TWorkspaceFocus::wfList);
  EXPECT_TRUE(Enabled(again.ActionEditProperties));
  EXPECT_EQ(again.ActionEditProperties->Hint(), "");
  again.SetCommandFocus(TWorkspaceFocus::wfUsers);
  ASSERT_TRUE(Enabled(again.ActionEditProperties));
  EXPECT_EQ(again.ActionEditProperties->Hint(), "");
  Prompt.ExpectModal("TFormUserProperties", [&](IModalForm& modal) {
    TFormUserProperties* form = ShownWizard();
    EXPECT_NE(form, nullptr);
    if (!form) return mrCancel;
    EXPECT_EQ(form->EditFirstName->text().toStdString(), "Nina");
    form->EditPhoneNumber->setText("+49 221 555 0199");
    form->ActionNext->Execute();
    form->ActionNext->Execute();  // Finish
    return modal.ModalResult();
  });
  ASSERT_TRUE(again.ActionEditProperties->Execute());
  EXPECT_EQ(UserRow(again, "nnewcomer").GetAttribute("telephone"), "+49 221 555 0199");
  EXPECT_EQ(again.ListViewUsers->Items(row)->SubItem(0), "+49 221 555 0199") << "the row is refreshed";

  Form.reset();
  TFrameCompaniesAndUsers& third = OpenOnCompany();
  EXPECT_EQ(UserRow(third, "nnewcomer").GetAttribute("telephone"), "+49 221 555 0199");
}

}  // namespace
