// "Company Properties" over the stand-in, reached as the navigation tree reaches it (the
// authorised company copy of a node): Nordwerk gets the company profile type, the user is made to
// fill it in at the next login, and a second session sees the company as saved. A profile type
// that is gone opens as "(none)" after the warning.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitModuleEntryPoints.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/suppliers/ui/UnitFormCompanyProperties.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/suppliers/SupplierTestTexts.h"
#include "tests/client/suppliers/ui/SuppliersUiTestSupport.h"

namespace {

TFormCompanyProperties* ShownDialog() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* form = dynamic_cast<TFormCompanyProperties*>(widget); form && form->isVisible()) return form;
  return nullptr;
}

class CompanyPropertiesWindow : public TSuppliersServiceTest {
protected:
  void SetUp() override {
    TSuppliersServiceTest::SetUp();
    StartWithRights();
    InstallCompanyPropertiesEditor();
  }
  void TearDown() override {
    SetCompanyPropertiesEditor({});
    TSuppliersServiceTest::TearDown();
  }
  // A tree node's element holding the company as the service lists it.
  TXMLNode NodeWithCompany(const std::string& extra = {}) {
    const TXMLNode company = GQuarnelServer->ParseReply(
        GQuarnelServer->SendRequest(std::string("<qn:company ") + Qn + " companyid=\"9201\"/>"));
    const TXMLNode node = LoadXML(std::string("<qn:eventattendee ") + Qn + " userid=\"601\"/>");
    const TXMLNode child = node.AppendChild(node.OwnerDocument().ImportNode(company, false));
    if (!extra.empty()) child.SetAttribute("profileid", extra);
    return node;
  }

};

TEST_F(CompanyPropertiesWindow, AProfileTypeIsChosenAndTheUserMadeToFillItIn) {
  Prompt.ExpectModal("TFormCompanyProperties", [&](IModalForm& modal) {
    TFormCompanyProperties* form = ShownDialog();
    EXPECT_NE(form, nullptr);
    if (!form) return mrCancel;
    EXPECT_EQ(form->EditName->text().toStdString(), "Nordwerk Components GmbH");
    EXPECT_EQ(form->ComboBoxType->currentText().toStdString(), "Bidder");
    EXPECT_EQ(form->ComboBoxProfileType->currentText().toStdString(), Text(SCompanyNoProfileText));
    EXPECT_FALSE(form->ButtonEditProfile->isEnabled()) << "no profile type chosen";
    if (const char* folder = std::getenv("SUPPLIERS_SCREENSHOT_DIR")) {
      form->resize(1400, 900);
      form->grab().save(QString::fromStdString(std::string(folder) + "/company-properties.png"));
    }
    // The company's (empty) profile goes with the old type; the user fills the new one in at the
    // next login.
    Prompt.ExpectMessageDlg(Text(SCompanyPromptChangeProfileType), mrOk);
    form->ComboBoxProfileType->setCurrentIndex(1);
    EXPECT_TRUE(form->ButtonEditProfile->isEnabled());
    EXPECT_TRUE(form->Editor().ForceUpdateSet()) << "a cleared profile with a type is filled in again";
    form->EditKeywords->setText("steel coil springs");
    form->findChild<QPushButton*>("ButtonNext")->click();
    return modal.ModalResult();
  });
  const TXMLNode node = NodeWithCompany();
  const TXMLNode saved = GetAuthorizedCompanyCopy(node);
  ASSERT_TRUE(Prompt.Done());
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved.GetAttribute("keywords"), "steel coil springs");
  EnsureQnSelection(node);
  EXPECT_EQ(node.SelectSingleNode("qn:company").GetAttribute("profileid"), "9") << "the node holds the saved company";
  EXPECT_EQ(Requests("update"), 2) << "the company, then the profile clear";

  // A second session reads the company as saved.
  const TXMLNode again = GQuarnelServer->ParseReply(
      GQuarnelServer->SendRequest(std::string("<qn:company ") + Qn + " companyid=\"9201\"/>"));
  EXPECT_EQ(again.GetAttribute("profileid"), "9");
  EXPECT_EQ(again.GetAttribute("profilerevision"), "0");
  EXPECT_EQ(again.GetAttribute("keywords"), "steel coil springs");
  EXPECT_EQ(again.GetAttribute("name"), "Nordwerk Components GmbH");
}

TEST_F(CompanyPropertiesWindow, AGoneProfileTypeOpensAsNoneAndCancelSendsNothing) {
  Prompt.ExpectMessageDlg(Text(SCompanyProfileNotFound), mrOk);
  Prompt.ExpectModal("TFormCompanyProperties", [&](IModalForm&) {
    TFormCompanyProperties* form = ShownDialog();
    EXPECT_NE(form, nullptr);
    if (!form) return mrCancel;
    EXPECT_EQ(form->ComboBoxProfileType->currentIndex(), 0);
    return mrCancel;
  });
  EXPECT_FALSE(GetAuthorizedCompanyCopy(NodeWithCompany("77")));
  EXPECT_TRUE(Prompt.Done());
  EXPECT_EQ(Requests("update"), 0);
}

}  // namespace
