// The company management road as the sample buyer walks it in the composed program over the
// stand-in's own sample data: the main window's supplier tab, the companies-and-users workspace,
// Nordwerk in "Steel suppliers", "Edit Properties. . .", the Triggers page, a new e-mail trigger,
// Finish; a second session opens the same page and finds the trigger there.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QThread>
#include <QTreeWidget>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "platform/browser/IWebBrowser.h"
#include "client/core/UnitEmailEntryPoints.h"
#include "client/documents/ui/UnitFormSendEmail.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "client/shell/ui/UnitModuleFrames.h"
#include "client/suppliers/ui/UnitFormQVCompanyEmailTriggerProperties.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/suppliers/ui/UnitFormCompanyProperties.h"
#include "client/suppliers/ui/UnitFormProfileWizard.h"
#include "client/suppliers/ui/UnitFormCompaniesAndUsers.h"
#include "client/suppliers/ui/UnitFormQVCompanyCompare.h"
#include "client/suppliers/ui/UnitFormQVCompanyManagement.h"
#include "client/suppliers/ui/UnitFormQVMergeCompanies.h"
#include <QLabel>
#include <QScreen>
#include "client/suppliers/ui/UnitFormContractTypeWizard.h"
#include "client/suppliers/ui/UnitFormSMTypeProperties.h"
#include "client/suppliers/ui/UnitFrameCompaniesAndUsers.h"
#include "client/suppliers/ui/UnitFrameQVCompanyPropertiesTriggers.h"
#include "client/suppliers/ui/UnitFrameSupplierManagement.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/ui/UnitTreeView.h"
#include "tests/TestFolders.h"
#include "tests/app/RoadTestSupport.h"
#include "tools/localservice/LocalService.h"
#include "platform/ui/UnitControls.h"

namespace {

constexpr const char* Nordwerk = "Nordwerk Components GmbH";

template <class T>
T* Shown() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* form = dynamic_cast<T*>(widget); form && form->isVisible()) return form;
  return nullptr;
}

class SupplierManagementRoad : public road_test::TSuiteServiceRoad {
protected:

  // The main window on the sample connection, its supplier tab shown, Nordwerk chosen.
  TFrameCompaniesAndUsers& OpenWorkspaceOnNordwerk() {
    OpenWindow();
    Window->FrameQuarnelTreeView->SelectNode(Window->FrameQuarnelTreeView->Root()->Child(0));
    EXPECT_TRUE(Window->TabsheetSupplierManagement->TabVisible()) << "the buyer manages suppliers";
    // A click on the supplier tab.
    QTabBar* bar = Window->PageControl->TabBar();
    for (int i = 0; i < bar->count(); ++i)
      if (bar->tabText(i).trimmed() == "Supplier Information Management") bar->setCurrentIndex(i);
    auto* tab = dynamic_cast<TFrameSupplierManagement*>(Window->SupplierManagementFrame());
    if (!tab) throw std::runtime_error("the supplier tab holds no workspace");
    TFrameCompaniesAndUsers& frame = *tab->Workspace;
    TTreeNode* root = frame.RootCategoryNode();
    for (int i = 0; root && i < root->Count(); ++i)
      if (root->Item(i)->Text() == "Steel suppliers") frame.TreeViewCategories->SetSelected(root->Item(i));
    for (int row = 0; row < frame.Rows().Count(); ++row)
      if (!frame.Rows().IsPlaceholder(row) && frame.Rows().RowXml(row).GetAttribute("name") == Nordwerk)
        frame.ListViewCompanies->selectionModel()->select(frame.ListViewCompanies->model()->index(row, 0),
                                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    frame.SetCommandFocus(TWorkspaceFocus::wfList);
    return frame;
  }
  static std::vector<std::string> Captions(TFrameQVCompanyPropertiesTriggers& page) {
    std::vector<std::string> captions;
    for (int i = 0; i < page.TreeView->topLevelItemCount(); ++i)
      captions.push_back(page.TreeView->topLevelItem(i)->text(0).toStdString());
    return captions;
  }

};

TEST_F(SupplierManagementRoad, ATriggerAddedInCompanyManagementIsThereInTheNextSession) {
  TFrameCompaniesAndUsers& frame = OpenWorkspaceOnNordwerk();
  frame.ActionEditProperties->Update();
  ASSERT_TRUE(frame.ActionEditProperties->Enabled()) << "Edit Properties on Nordwerk";
  std::vector<std::string> before;
  Prompt.ExpectModal("TFormQVCompanyManagement", [&](IModalForm&) -> TModalResult {
    auto* dialog = Shown<TFormQVCompanyManagement>();
    EXPECT_NE(dialog, nullptr);
    if (!dialog) return mrCancel;
    EXPECT_EQ(dialog->windowTitle().toStdString(), Nordwerk);
    if (const char* folder = std::getenv("ROAD_SCREENSHOTS")) {
      // The overview in the program's browser, then the triggers page, at 1400 x 900.
      dialog->resize(1400, 900);
      dialog->GoToPage(dialog->PageIndexOf(TCompanyPage::cpOverview));
      if (dialog->FrameOverview->WebBrowser) dialog->FrameOverview->WebBrowser->WaitForDocument(20000);
      for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(100);
      }
      dialog->grab().save(QString::fromStdString(std::string(folder) + "/company-management-overview.png"));
    }
    const int triggers = dialog->PageIndexOf(TCompanyPage::cpTriggers);
    EXPECT_GE(triggers, 0) << "the buyer sees the Triggers page";
    if (triggers < 0) return mrCancel;
    dialog->GoToPage(triggers);
    TFrameQVCompanyPropertiesTriggers& page = *dialog->FrameTriggers;
    before = Captions(page);
    Prompt.ExpectModal("TFormQVCompanyEmailTriggerProperties", [&](IModalForm& modal) {
      auto* form = Shown<TFormQVCompanyEmailTriggerProperties>();
      EXPECT_NE(form, nullptr);
      if (!form) return mrCancel;
      // The composer writes the document the trigger sends.
      TEmailEntryPoints composer;
      composer.EditEmailDocument = [](const TXMLNode&, TXMLNode& document, int, const std::string&, const TEmailDataFields&) {
        document = LoadXML("<qn:emaildocument xmlns:qn=\"quarnel-node-2.2\" subject=\"Profile verified\" body=\"Thank you.\"/>");
        return true;
      };
      SetEmailEntryPoints(composer);
      form->ButtonEmailDocument->click();
      InstallSendEmailForm();
      form->FrameCriteria->RadioReview->click();
      form->FrameCriteria->ComboReview->setCurrentIndex(0);
      form->ButtonOK->click();
      return modal.ModalResult();
    });
    page.ActionNewTrigger->Update();
    page.ActionNewTrigger->Execute();
    EXPECT_EQ(Captions(page).size(), before.size() + 1);
    dialog->ActionFinish->Execute();
    return dialog->ModalResult();
  });
  frame.ActionEditProperties->Execute();
  ASSERT_TRUE(Prompt.Done());
  Close();

  // A second session: the page lists the new trigger beside the sample ones.
  TFrameCompaniesAndUsers& again = OpenWorkspaceOnNordwerk();
  again.ActionEditProperties->Update();
  ASSERT_TRUE(again.ActionEditProperties->Enabled());
  Prompt.ExpectModal("TFormQVCompanyManagement", [&](IModalForm&) -> TModalResult {
    auto* dialog = Shown<TFormQVCompanyManagement>();
    EXPECT_NE(dialog, nullptr);
    if (!dialog) return mrCancel;
    dialog->GoToPage(dialog->PageIndexOf(TCompanyPage::cpTriggers));
    const std::vector<std::string> captions = Captions(*dialog->FrameTriggers);
    EXPECT_EQ(captions.size(), before.size() + 1);
    EXPECT_NE(std::find(captions.begin(), captions.end(), "Review status"), captions.end()) << captions.size();
    return mrCancel;
  });
  again.ActionEditProperties->Execute();
  ASSERT_TRUE(Prompt.Done());
}

// "P&rofile Administration..." from the workspace: suppliers may no longer register themselves
// and the Safety type moves to the top; a second session sees both.
TEST_F(SupplierManagementRoad, ProfileAdministrationFromTheWorkspaceIsSeenInTheNextSession) {
  TFrameCompaniesAndUsers& frame = OpenWorkspaceOnNordwerk();
  frame.ActionProfileAdministration->Update();
  ASSERT_TRUE(frame.ActionProfileAdministration->Enabled()) << "the sample buyer administers profiles";
  Prompt.ExpectModal("TFormSMTypeProperties", [&](IModalForm&) -> TModalResult {
    auto* dialog = Shown<TFormSMTypeProperties>();
    EXPECT_NE(dialog, nullptr);
    if (!dialog) return mrCancel;
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Profile Administration");
    dialog->PageControl->setCurrentIndex(1);
    if (const char* folder = std::getenv("ROAD_SCREENSHOTS")) {
      dialog->resize(1400, 900);
      QApplication::processEvents();
      dialog->grab().save(QString::fromStdString(std::string(folder) + "/profile-administration.png"));
    }
    int safety = -1;
    for (int i = 0; i < dialog->ListViewProfile->topLevelItemCount(); ++i)
      if (dialog->ListViewProfile->topLevelItem(i)->text(0) == "Safety") safety = i;
    EXPECT_GT(safety, 0);
    if (safety <= 0) return mrCancel;
    // The Quality type opens in the profile-type wizard with its page and its trigger; Cancel
    // changes nothing.
    dialog->SelectIndex(0);
    Prompt.ExpectModal("TFormContractTypeWizard", [&](IModalForm&) -> TModalResult {
      auto* wizard = Shown<TFormContractTypeWizard>();
      EXPECT_NE(wizard, nullptr);
      if (!wizard) return mrCancel;
      EXPECT_EQ(wizard->EditName->text().toStdString(), "Quality");
      const char* folder = std::getenv("ROAD_SCREENSHOTS");
      const char* shots[] = {"profile-type-wizard-type.png", "profile-type-wizard-layout.png", "profile-type-wizard-triggers.png"};
      for (int page = 0; page < TFormContractTypeWizard::PageCount; ++page) {
        if (page > 0) wizard->ActionFinishExecute();
        EXPECT_EQ(wizard->Page(), page);
        if (!folder) continue;
        wizard->resize(1400, 900);
        if (page == 2 && wizard->FrameTriggers->WebBrowser) {
          wizard->FrameTriggers->RefreshView();
          wizard->FrameTriggers->WebBrowser->WaitForDocument(20000);
        }
        for (int i = 0; i < 20; ++i) {
          QApplication::processEvents();
          QThread::msleep(100);
        }
        wizard->grab().save(QString::fromStdString(std::string(folder) + "/" + shots[page]));
      }
      EXPECT_GE(wizard->FrameTriggers->TreeView->topLevelItemCount(), 1) << "the type's sample trigger";
      return mrCancel;
    });
    dialog->ActionEdit->Execute();
    EXPECT_FALSE(dialog->Model().Changed()) << "a cancelled wizard changes nothing";
    dialog->SelectIndex(safety);
    dialog->ActionMoveUp->Execute();
    dialog->PageControl->setCurrentIndex(2);
    EXPECT_TRUE(dialog->RadioButtonEnabled->isChecked());
    dialog->RadioButtonDisabled->click();
    dialog->ActionFinish->Update();
    EXPECT_TRUE(dialog->ActionFinish->Enabled());
    dialog->ActionFinish->Execute();
    return dialog->ModalResult();
  });
  frame.ActionProfileAdministration->Execute();
  ASSERT_TRUE(Prompt.Done());
  Close();

  TFrameCompaniesAndUsers& again = OpenWorkspaceOnNordwerk();
  again.ActionProfileAdministration->Update();
  Prompt.ExpectModal("TFormSMTypeProperties", [&](IModalForm&) -> TModalResult {
    auto* dialog = Shown<TFormSMTypeProperties>();
    EXPECT_NE(dialog, nullptr);
    if (!dialog) return mrCancel;
    EXPECT_EQ(dialog->ListViewProfile->topLevelItem(0)->text(0).toStdString(), "Safety");
    EXPECT_TRUE(dialog->RadioButtonDisabled->isChecked());
    return mrCancel;
  });
  again.ActionProfileAdministration->Execute();
  ASSERT_TRUE(Prompt.Done());
}

// Nordwerk's company profile filled in the program's "Profile Wizard" from "Company Properties"
// (as the navigation tree's company editing opens it), seen in a second session.
TEST_F(SupplierManagementRoad, AProfileFilledThroughEditProfileIsSeenInTheNextSession) {
  OpenWindow();
  Window->FrameQuarnelTreeView->SelectNode(Window->FrameQuarnelTreeView->Root()->Child(0));
  const auto nordwerk = [] {
    const TXMLNode company = GQuarnelServer->ParseReply(
        GQuarnelServer->SendRequest("<qn:company xmlns:qn=\"quarnel-node-2.2\" companyid=\"9201\"/>"));
    const TXMLNode node = LoadXML("<qn:eventattendee xmlns:qn=\"quarnel-node-2.2\" userid=\"601\"/>");
    node.AppendChild(node.OwnerDocument().ImportNode(company, false));
    return node;
  };
  Prompt.ExpectModal("TFormCompanyProperties", [&](IModalForm& modal) -> TModalResult {
    auto* form = Shown<TFormCompanyProperties>();
    EXPECT_NE(form, nullptr);
    if (!form) return mrCancel;
    Prompt.ExpectMessageDlg(
        "WARNING: Changing the profile type will remove all profile information currently saved for this company.  "
        "Are you sure you want to clear the profile?",
        mrOk);
    form->ComboBoxProfileType->setCurrentIndex(1);
    EXPECT_TRUE(form->ButtonEditProfile->isEnabled()) << "the profile wizard is installed";
    Prompt.ExpectModal("TFormProfileWizard", [&](IModalForm& wizardModal) -> TModalResult {
      auto* wizard = Shown<TFormProfileWizard>();
      EXPECT_NE(wizard, nullptr);
      if (!wizard) return mrCancel;
      if (const char* folder = std::getenv("ROAD_SCREENSHOTS")) {
        wizard->resize(1400, 900);
        wizard->StartBrowser->WaitForDocument(20000);
        for (int i = 0; i < 20; ++i) {
          QApplication::processEvents();
          QThread::msleep(100);
        }
        wizard->grab().save(QString::fromStdString(std::string(folder) + "/profile-wizard-start.png"));
      }
      wizard->ActionNextExecute();
      EXPECT_TRUE(wizard->WebBrowser->WaitForDocument(20000));
      for (int i = 0; i < 20 && !wizard->WebBrowser->GetElementValue("control9731"); ++i) {
        QApplication::processEvents();
        QThread::msleep(100);
      }
      if (const char* folder = std::getenv("ROAD_SCREENSHOTS")) {
        wizard->resize(1400, 900);
        for (int i = 0; i < 20; ++i) {
          QApplication::processEvents();
          QThread::msleep(100);
        }
        wizard->grab().save(QString::fromStdString(std::string(folder) + "/profile-wizard-step.png"));
      }
      EXPECT_TRUE(wizard->WebBrowser->SetElementValue("control9731", "314159265"));
      wizard->ActionNextExecute();
      return wizardModal.ModalResult();
    });
    form->ButtonEditProfile->click();
    form->ActionNextExecute();
    return modal.ModalResult();
  });
  ASSERT_TRUE(GetAuthorizedCompanyCopy(nordwerk()));
  ASSERT_TRUE(Prompt.Done());
  Close();

  OpenWindow();
  Window->FrameQuarnelTreeView->SelectNode(Window->FrameQuarnelTreeView->Root()->Child(0));
  const TXMLNode profile = RequestProfile(9, "9201", "");
  ASSERT_TRUE(profile);
  EnsureQnSelection(profile);
  const TXMLNode answer = profile.SelectSingleNode("qn:profilepage/qn:profilequestion[@questionid='9731']/qn:profileanswer");
  ASSERT_TRUE(answer) << profile.Xml();
  EXPECT_EQ(answer.Text(), "314159265");
}

}  // namespace

namespace {

// The folder at the path ("Steel suppliers/Sheet metal") selected in the workspace, then the
// rows of those companies.
void SelectInFolder(TFrameCompaniesAndUsers& frame, const std::string& path, const std::vector<std::string>& names) {
  TTreeNode* node = frame.RootCategoryNode();
  for (size_t start = 0; node && start < path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    node->Expand(false);
    TTreeNode* next = nullptr;
    for (int i = 0; i < node->Count(); ++i)
      if (node->Item(i)->Text() == path.substr(start, end - start)) next = node->Item(i);
    node = next;
    start = end + 1;
  }
  ASSERT_NE(node, nullptr) << path;
  frame.TreeViewCategories->SetSelected(node);
  frame.ListViewCompanies->selectionModel()->clearSelection();
  for (const std::string& name : names) {
    int found = -1;
    for (int row = 0; row < frame.Rows().Count(); ++row)
      if (!frame.Rows().IsPlaceholder(row) && frame.Rows().RowXml(row).GetAttribute("name") == name) found = row;
    ASSERT_GE(found, 0) << name;
    frame.ListViewCompanies->selectionModel()->select(frame.ListViewCompanies->model()->index(found, 0),
                                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  frame.SetCommandFocus(TWorkspaceFocus::wfList);
}

void Screenshot(QWidget& window, const char* name) {
  const char* folder = std::getenv("ROAD_SCREENSHOTS");
  if (!folder) return;
  window.resize(1400, 900);
  window.move(0, 0);
  window.show();
  for (int i = 0; i < 30; ++i) {
    QApplication::processEvents();
    QThread::msleep(100);
  }
  // The screen's pixels: the page is drawn by the browser's own process, not into the widget.
  QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  screen->grabWindow(0, 0, 0, 1400, 900).save(QString::fromStdString(std::string(folder) + "/" + name));
}

}  // namespace

// The sample's Sheffield Sheet Limited is Sheffield Sheet Ltd entered twice: the buyer compares the
// two side by side, merges the second into the first through the company picker, and a second
// session finds only the first, holding the users of both.
TEST_F(SupplierManagementRoad, TwoCompaniesComparedAndOneMergedIntoTheOtherIsGoneInTheNextSession) {
  constexpr const char* Ltd = "Sheffield Sheet Ltd";
  constexpr const char* Limited = "Sheffield Sheet Limited";
  TFrameCompaniesAndUsers& frame = OpenWorkspaceOnNordwerk();
  SelectInFolder(frame, "Steel suppliers/Sheet metal", {Ltd, Limited});
  frame.ActionCompareCompanies->Update();
  ASSERT_TRUE(frame.ActionCompareCompanies->Enabled());
  Prompt.ExpectModal("TFormQVCompanyCompare", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormQVCompanyCompare&>(modal);
    EXPECT_EQ(form.windowTitle().toStdString(), "Compare Companies");
    const std::string& html = form.Html();
    EXPECT_NE(html.find(std::string("<th>") + Ltd + "</th>"), std::string::npos) << html;
    EXPECT_NE(html.find(std::string("<th>") + Limited + "</th>"), std::string::npos);
    EXPECT_NE(html.find("Sheffield Sheet insurance.pdf"), std::string::npos) << "the attached file";
    if (form.WebBrowser) form.WebBrowser->WaitForDocument(20000);
    Screenshot(form, "company-comparison.png");
    return mrOk;
  });
  frame.ActionCompareCompanies->Execute();
  ASSERT_TRUE(Prompt.Done());

  SelectInFolder(frame, "Steel suppliers/Sheet metal", {Limited});
  frame.ActionMergeCompanies->Update();
  ASSERT_TRUE(frame.ActionMergeCompanies->Enabled()) << "the sample buyer may merge companies";
  Prompt.ExpectModal("TFormQVMergeCompanies", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormQVMergeCompanies&>(modal);
    EXPECT_EQ(form.LabelMergeCompanyName->text().toStdString(), Limited);
    EXPECT_EQ(form.LabelTargetName->text().toStdString(), "<Select Company to Continue>");
    // The target through the program's own company picker.
    Prompt.ExpectModal("TFormCompaniesAndUsers", [&](IModalForm& picker) -> TModalResult {
      auto& pick = dynamic_cast<TFormCompaniesAndUsers&>(picker);
      SelectInFolder(*pick.Frame, "Steel suppliers/Sheet metal", {Ltd});
      // The rule's update queues the selection's load, which runs before the user's next click.
      pick.Frame->ActionOK->Update();
      QCoreApplication::processEvents();
      pick.Frame->ActionOK->Update();
      EXPECT_TRUE(pick.Frame->ActionOK->Enabled());
      pick.Frame->ActionOK->Execute();
      return mrNone;
    });
    form.ButtonSelectTarget->click();
    EXPECT_EQ(form.LabelTargetName->text().toStdString(), Ltd);
    Screenshot(form, "merge-companies.png");
    Prompt.ExpectMessageDlg(std::string("moving all data from ") + Limited + " to " + Ltd, mrYes);
    form.ButtonFinish->click();
    return mrNone;
  });
  frame.ActionMergeCompanies->Execute();
  ASSERT_TRUE(Prompt.Done());
  for (int row = 0; row < frame.Rows().Count(); ++row)
    if (!frame.Rows().IsPlaceholder(row)) EXPECT_NE(frame.Rows().RowXml(row).GetAttribute("name"), Limited);
  Close();

  // A second session: only the target is filed there, with both companies' users.
  TFrameCompaniesAndUsers& again = OpenWorkspaceOnNordwerk();
  SelectInFolder(again, "Steel suppliers/Sheet metal", {Ltd});
  for (int row = 0; row < again.Rows().Count(); ++row)
    if (!again.Rows().IsPlaceholder(row)) EXPECT_NE(again.Rows().RowXml(row).GetAttribute("name"), Limited);
  QApplication::processEvents();
  EXPECT_EQ(again.ListViewUsers->ItemCount(), 2);
}
