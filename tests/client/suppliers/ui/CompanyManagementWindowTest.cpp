// Company management over the stand-in (HTTPS on 127.0.0.1), reached as a user reaches it: the
// workspace's Edit Properties on Nordwerk. Its pages and the edit lock, a trigger added on the
// Triggers page, the profile unlocked, edited, locked and reviewed on the service's editor page,
// an attachment added and an older revision made current again, each seen in a second session;
// refused saves keep what was typed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTreeWidget>

#include "client/core/UnitEmailEntryPoints.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/schemas/ui/UnitFrameSchemaEditor.h"
#include "client/shell/ui/UnitFramePageControlTreeView.h"
#include "client/suppliers/UnitCompanyTriggerEditing.h"
#include "client/suppliers/ui/UnitFormQVCompanyEmailTriggerProperties.h"
#include "client/suppliers/ui/UnitFormQVCompanyManagement.h"
#include "client/suppliers/ui/UnitFormQVSchemaAttachments.h"
#include "client/suppliers/ui/UnitFrameQVCompanyAttachments.h"
#include "client/suppliers/ui/UnitFrameQVCompanyPropertiesTriggers.h"
#include "client/suppliers/ui/UnitFrameQVProfiles.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/ui/UnitPageControl.h"
#include "tests/TestPaths.h"
#include "tests/client/suppliers/SupplierTestTexts.h"
#include "tools/localservice/handlers/Handlers.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/suppliers/ui/CompaniesAndUsersFixture.h"

namespace {

constexpr const char* Nordwerk = "Nordwerk Components GmbH";

// Returns the first visible top-level window of type T, or null when there is none. The modal
// scripts get a plain IModalForm& and use this to reach the concrete form. The visibility test
// matters because topLevelWidgets() also lists hidden windows.
template <class T>
T* Shown() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* form = dynamic_cast<T*>(widget); form && form->isVisible()) return form;
  return nullptr;
}

// Does nothing unless SUPPLIERS_SCREENSHOT_DIR is set, so an ordinary run writes no pictures. The
// result of save() is not looked at, so a picture that cannot be written does not fail a test. The
// widget keeps the size it is given here.
void Screenshot(QWidget* widget, const std::string& name) {
  if (const char* folder = std::getenv("SUPPLIERS_SCREENSHOT_DIR")) {
    widget->resize(1400, 900);
    widget->grab().save(QString::fromStdString(std::string(folder) + "/" + name));
  }
}

TFrameBrowserFactory Headless() {
  return [](QWidget*) { return std::make_unique<HeadlessBrowser>(); };
}

// Gives each test its own HTTPS service, a permission world and a scratch folder. The request
// counters read that service's log, which grows through the whole test, so later checks compare
// with a count taken earlier. Scripts on Prompt are queued first because they run inside the
// Execute() call that opens the window.
class CompanyManagementWindow : public CompaniesAndUsers {
protected:
  void SetUp() override {
    CompaniesAndUsers::SetUp();
    // Over HTTPS, as the program reaches its service.
    Service = StartTestService(true);
    ConnectGlobalSession(*Service);
    GQuarnelServer->SetUserId("42");
    GQuarnelServer->SetCompanyId("420");
    // Kept in a local copy and put back once the permission world is built, so that the tests run
    // with the namespaces that were set before it.
    const std::string namespaces = GQVDataObjectXMLNamespaces;
    Rights = std::make_unique<permission_test::TPermissionWorld>();
    GQVDataObjectXMLNamespaces = namespaces;
    GQuarnelServer->SetRootSubdomainId("7");
    GXslRootFolder = SourceDir() + "/xslroot/en/";
    // The process ID in the name keeps test processes running side by side out of each other's
    // files. Tests in one process share the name in turn, which works because TearDown() removes
    // the folder.
    Files = std::filesystem::temp_directory_path() / ("company-management-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Files);
  }
  void TearDown() override {
    // The form goes first, while the rights and the base class's part of the fixture still exist,
    // so that whatever it does on closing finds them in place.
    Form.reset();
    Rights.reset();
    // With an error_code remove_all() reports a failed removal instead of throwing, so a folder
    // that cannot be removed does not keep the base class from tearing down.
    std::error_code ignored;
    std::filesystem::remove_all(Files, ignored);
    CompaniesAndUsers::TearDown();
  }

  // The workspace with Nordwerk's row chosen in its folder, the list in focus.
  TFrameCompaniesAndUsers& OpenOnNordwerk() {
    TFrameCompaniesAndUsers& frame = Open(wmBrowse);
    frame.CompanyBrowserFactory = Headless();
    // The list shows the companies of the selected folder, so the folder has to be selected before
    // RowOf() can find the row.
    frame.TreeViewCategories->SetSelected(Child(frame.RootCategoryNode(), "Steel suppliers"));
    SelectRows({RowOf(Nordwerk)});
    frame.SetCommandFocus(TWorkspaceFocus::wfList);
    return frame;
  }
  // Edit Properties on the chosen company with the dialog scripted.
  void EditWith(TFrameCompaniesAndUsers& frame, std::function<TModalResult(TFormQVCompanyManagement&)> script) {
    // Update() works out the enabled state that the next line reads. A failed ASSERT leaves only
    // this helper and not the test that called it, so the caller's later checks still run.
    frame.ActionEditProperties->Update();
    ASSERT_TRUE(frame.ActionEditProperties->Enabled());
    Prompt.ExpectModal("TFormQVCompanyManagement", [&](IModalForm&) {
      auto* dialog = Shown<TFormQVCompanyManagement>();
      EXPECT_NE(dialog, nullptr);
      return dialog ? script(*dialog) : mrCancel;
    });
    frame.ActionEditProperties->Execute();
    EXPECT_TRUE(Prompt.Done());
  }
  // Nordwerk as a new session reads it.
  std::unique_ptr<TQVCompany> Fresh() {
    // Only the ID is set; RequestDataObject() fills in the rest from the service. Edits that were
    // typed but never saved therefore cannot show up in the result.
    auto company = TQVCompany::Create();
    company->GetCompanyID().SetAsString("9201");
    EXPECT_TRUE(RequestDataObject(*GQuarnelServer, *company));
    return company;
  }
  // Each request that meets all three conditions adds 1, as the && chain is a bool. The closing
  // quote is part of the search text, so type 7 is not confused with a type such as 71.
  int LockRequests(const std::string& type) const {
    int count = 0;
    for (const TLocalServiceRequest& request : Service->Requests())
      count += request.RootName == "userlock" && request.RequestXml.find("userlocktypeid=\"7\"") != std::string::npos &&
               request.RequestXml.find("requesttype=\"" + type + "\"") != std::string::npos;
    return count;
  }
  // Object requests share the root name requestdataobject, so the root alone does not tell what
  // was asked for. The packed object inside has to be opened and its node name compared.
  int OverviewRequests() const {
    int count = 0;
    for (const TLocalServiceRequest& request : Service->Requests())
      if (request.RootName == "requestdataobject")
        count += UnpackedObject(LoadXML(request.RequestXml)).NodeName() == "qn:companyoverview";
    return count;
  }
  static std::vector<std::string> PageCaptions(TFormQVCompanyManagement& dialog) {
    std::vector<std::string> captions;
    for (int i = 0; i < dialog.PageControl->PageCount(); ++i) captions.push_back(dialog.PageControl->Pages(i)->Caption());
    return captions;
  }
  // The result points into the company's own list and is valid only as long as the company is. It
  // is null when no profile has the ID.
  static TQVCompanyProfile* Profile(TQVCompany& company, const std::string& id) {
    TQVCompanyProfileList& list = company.GetProfiles().GetList();
    for (int i = 0; i < list.Count(); ++i)
      if (list.GetItem(i).GetCompanyProfileID().GetText() == id) return &list.GetItem(i);
    return nullptr;
  }

  std::unique_ptr<permission_test::TPermissionWorld> Rights;
  std::filesystem::path Files;
};

// Follows the lock by counting requests: one grant and one unlock for the stored company, no new
// grant for a new company, and one more of each for a dialog that is prepared but never shown.
TEST_F(CompanyManagementWindow, PagesAndTheLockForStoredAndNewCompanies) {
  TFrameCompaniesAndUsers& frame = OpenOnNordwerk();
  // Cancel: the pages of a stored company under its lock, released again.
  EditWith(frame, [&](TFormQVCompanyManagement& dialog) {
    EXPECT_EQ(PageCaptions(dialog), (std::vector<std::string>{"Information", "Overview", "Profiles", "Triggers", "Attachments"}));
    EXPECT_EQ(dialog.windowTitle().toStdString(), Nordwerk);
    EXPECT_FALSE(dialog.ReadOnly());
    EXPECT_EQ(LockRequests("grant"), 1);
    EXPECT_EQ(dialog.FrameInformation->EditKeywords->text().toStdString(), "steel coil");
    Screenshot(&dialog, "company-management-information.png");
    dialog.GoToPage(dialog.PageIndexOf(TCompanyPage::cpOverview));
    const std::string html = dialog.FrameOverview->ViewHtml();
    EXPECT_NE(html.find("Jonas Keller"), std::string::npos) << html;
    EXPECT_NE(html.find("Quality"), std::string::npos);
    EXPECT_NE(html.find("insurance-2027.pdf"), std::string::npos) << "the profile's answers";
    // Shown again, the overview is not asked for again.
    const int asked = OverviewRequests();
    dialog.GoToPage(dialog.PageIndexOf(TCompanyPage::cpInformation));
    dialog.GoToPage(dialog.PageIndexOf(TCompanyPage::cpOverview));
    EXPECT_EQ(OverviewRequests(), asked);
    return mrCancel;
  });
  EXPECT_EQ(LockRequests("unlock"), 1) << "released when the dialog goes";

  // New Company: no Overview, no lock, and a cancelled dialog sends nothing.
  frame.TreeViewCategories->SetSelected(frame.RootCategoryNode());
  frame.SetCommandFocus(TWorkspaceFocus::wfTree);
  frame.ActionNewCompany->Update();
  ASSERT_TRUE(frame.ActionNewCompany->Enabled());
  const int grants = LockRequests("grant");
  Prompt.ExpectModal("TFormQVCompanyManagement", [&](IModalForm&) {
    auto* dialog = Shown<TFormQVCompanyManagement>();
    EXPECT_NE(dialog, nullptr);
    if (!dialog) return mrCancel;
    EXPECT_EQ(PageCaptions(*dialog), (std::vector<std::string>{"Information", "Profiles", "Triggers", "Attachments"}));
    EXPECT_EQ(dialog->windowTitle().toStdString(), Text(SNewCompany));
    // A later page refuses a blank name; an earlier one does not ask.
    Prompt.ExpectMessageDlg(Text(SErrorNoCompanyName), mrOk);
    // Without the Overview page the order is Information, Profiles, Triggers, Attachments, so
    // Pages(2) is Triggers. Selecting its node asks for the page change, the blank name stops it,
    // and page 0 stays active.
    dialog->FrameTreeView->TreeView->SetSelected(dialog->FrameTreeView->NodeOfPage(dialog->PageControl->Pages(2)));
    EXPECT_EQ(dialog->ActivePageIndex(), 0);
    return mrCancel;
  });
  frame.ActionNewCompany->Execute();
  EXPECT_TRUE(Prompt.Done());
  EXPECT_EQ(LockRequests("grant"), grants) << "a new company is not locked";

  // A dialog that goes without being shown (an error on the way) releases its lock too.
  const int unlocks = LockRequests("unlock");
  {
    auto company = Fresh();
    auto definitions = TQVSchemaFieldDefinitions::Create();
    definitions->GetSchemaTypeID().SetAsInteger(1);
    ASSERT_TRUE(RequestDataObject(*GQuarnelServer, *definitions));
    // Built without a parent and never shown, so leaving this block is what destroys it and
    // releases the lock. The unlock count therefore has to be checked after the closing brace.
    TFormQVCompanyManagement dialog(nullptr, Headless());
    ASSERT_TRUE(dialog.Prepare(*company, definitions.get()));
    EXPECT_EQ(LockRequests("grant"), grants + 1);
  }
  EXPECT_EQ(LockRequests("unlock"), unlocks + 1);
}

TEST_F(CompanyManagementWindow, ATriggerAddedOnTheTriggersPageIsSavedWithTheCompany) {
  TFrameCompaniesAndUsers& frame = OpenOnNordwerk();
  EditWith(frame, [&](TFormQVCompanyManagement& dialog) {
    dialog.GoToPage(dialog.PageIndexOf(TCompanyPage::cpTriggers));
    TFrameQVCompanyPropertiesTriggers& page = *dialog.FrameTriggers;
    page.ActionNewTrigger->Update();
    EXPECT_TRUE(page.ActionNewTrigger->Enabled());
    Screenshot(&dialog, "company-management-triggers.png");
    Prompt.ExpectModal("TFormQVCompanyEmailTriggerProperties", [&](IModalForm& modal) {
      auto* form = Shown<TFormQVCompanyEmailTriggerProperties>();
      EXPECT_NE(form, nullptr);
      if (!form) return mrCancel;
      // Stands in for the e-mail editor: it writes a ready document and returns true, as if the
      // user had finished one, so the button opens no editor window.
      TEmailEntryPoints composer;
      composer.EditEmailDocument = [&](const TXMLNode&, TXMLNode& document, int, const std::string&, const TEmailDataFields&) {
        document = LoadXML("<qn:emaildocument xmlns:qn=\"quarnel-node-2.2\" subject=\"Profile verified\" body=\"Thank you.\"/>");
        return true;
      };
      SetEmailEntryPoints(composer);
      form->ButtonEmailDocument->click();
      // The entry points are global, so they are emptied as soon as the click is over and the
      // composer does not reach other tests.
      SetEmailEntryPoints({});
      form->FrameCriteria->RadioReview->click();
      // The first entry is review status 0, the value by which the second session picks out the
      // new trigger below.
      form->FrameCriteria->ComboReview->setCurrentIndex(0);
      form->ButtonOK->click();
      return modal.ModalResult();
    });
    page.ActionNewTrigger->Execute();
    EXPECT_TRUE(page.Modified());
    // The page moves on without asking; Finish stores every page.
    dialog.ActionFinishExecute();
    return dialog.ModalResult();
  });
  // The second session sees the new trigger beside the sample ones.
  auto again = Fresh();
  TQVCompanyTriggerList& list = again->GetTriggers().GetList();
  bool found = false;
  for (int i = 0; i < list.Count(); ++i) {
    TQVCompanyTrigger& trigger = list.GetItem(i);
    if (trigger.GetReviewStatusID().GetText() != "0") continue;
    found = true;
    EXPECT_FALSE(trigger.IsNew());
    RequestDataObject(*GQuarnelServer, trigger);
  }
  EXPECT_TRUE(found) << again->GetXML();
  EXPECT_GE(list.Count(), 5) << "the sample triggers stay";
  EXPECT_EQ(LockRequests("unlock"), 1);
}

// The profile starts locked, is unlocked by the command, saved by the editor with completion 1 and
// review 1, locked again, then saved with completion 2 and review 0, which the grid shows as
// Verified. Each visit to the editor adds the mode it was opened with to modes.
TEST_F(CompanyManagementWindow, TheProfileIsUnlockedEditedLockedAndReviewedOnTheEditorPage) {
  TFrameCompaniesAndUsers& frame = OpenOnNordwerk();
  std::vector<int> modes;
  // The service's editor page: it saves the profile as the buyer leaves it, then closes.
  const auto page = [&](const char* completion, const char* review) {
    // completion and review are captured by value because the script runs later, when the call to
    // page() that queued it has returned and its parameters are gone. The rest lives in the test
    // and can be captured by reference.
    Prompt.ExpectModal("TFormCompanyProfileEditor", [&, completion, review](IModalForm&) {
      auto* editor = Shown<TFormCompanyProfileEditor>();
      EXPECT_NE(editor, nullptr);
      if (!editor) return mrCancel;
      EXPECT_EQ(editor->windowTitle().toStdString(), "Quality") << "the profile type names the window";
      Screenshot(editor, "company-profile-editor.png");
      // The text after "ticket=" is the key, found by stepping over its seven characters. It has
      // to be the last parameter of the address, as everything up to the end is taken.
      const std::string address = editor->FrameSchemaEditor->Browser()->LocationURL();
      // The address carries a ticket; the mode asked for is what the service keeps for it.
      const std::optional<std::string> ticket =
          Service->Store().MetaValue("profileeditor:" + address.substr(address.find("ticket=") + 7));
      // A ticket the service does not know, or one without a readable mode, is recorded as -1 and
      // makes the comparison of modes at the end fail instead of stopping the script here.
      modes.push_back(ticket ? StrToIntDef(LoadXML(*ticket).GetAttribute("mode"), -1) : -1);
      // A separate object, read and saved past the dialog as the service's page would do it. The
      // dialog has to read the profile again to show the result.
      auto saved = TQVCompanyProfile::Create();
      saved->GetCompanyProfileID().SetAsString("301");
      EXPECT_TRUE(RequestDataObject(*GQuarnelServer, *saved));
      saved->GetCompletionStatusID().SetAsInteger(std::stoi(completion));
      saved->GetReviewStatusID().SetAsInteger(std::stoi(review));
      EXPECT_TRUE(UpdateDataObject(*GQuarnelServer, *saved));
      // The page closes itself once it has saved.
      editor->FrameSchemaEditor->ExternalClose(address);
      return editor->ModalResult();
    });
  };
  EditWith(frame, [&](TFormQVCompanyManagement& dialog) -> TModalResult {
    dialog.GoToPage(dialog.PageIndexOf(TCompanyPage::cpProfiles));
    TFrameQVProfiles& profiles = *dialog.FrameProfiles;
    EXPECT_EQ(profiles.GridProfiles->topLevelItemCount(), 1);
    // An ASSERT cannot be used here, as it returns without a value and this script has to return
    // one. The early return keeps the lines below from reading a row that is not there.
    if (profiles.GridProfiles->topLevelItemCount() != 1) return mrCancel;
    EXPECT_EQ(profiles.GridProfiles->topLevelItem(0)->text(0).toStdString(), "Quality");
    EXPECT_EQ(profiles.GridProfiles->topLevelItem(0)->text(3).toStdString(), "Unverified");
    Screenshot(&dialog, "company-management-profiles.png");
    profiles.UpdateActions();
    // Submitted and locked: it is unlocked before it can be edited.
    EXPECT_TRUE(profiles.ActionUnlockProfile->isVisible());
    EXPECT_FALSE(profiles.ActionLockProfile->isVisible());
    Prompt.ExpectMessageDlg(Text(SCannotEditLockedProfile), mrOk);
    profiles.ActionEditProfile->Execute();
    profiles.ActionUnlockProfile->Execute();
    EXPECT_TRUE(profiles.ActionLockProfile->isVisible());
    // Queued before the command, since the editor opens inside Execute(). The profile comes back
    // still unlocked, which is what lets the next command lock it.
    page("1", "1");
    profiles.ActionEditProfile->Execute();
    profiles.ActionLockProfile->Execute();
    // Reviewed as verified: the page asks to e-mail the submitter.
    page("2", "0");
    Prompt.ExpectMessageDlg(Format(Text(SPromptProfileReviewUpdated), {"Verified"}), mrNo);
    profiles.ActionReviewProfile->Update();
    EXPECT_TRUE(profiles.ActionReviewProfile->Enabled());
    profiles.ActionReviewProfile->Execute();
    EXPECT_EQ(profiles.GridProfiles->topLevelItem(0)->text(3).toStdString(), "Verified");
    // Cancelling takes nothing back: unlocking, locking and the editor's saves went to the service
    // one by one, as the second session below shows.
    return mrCancel;
  });
  EXPECT_EQ(modes, (std::vector<int>{0, 4})) << "edit, then review";
  auto again = Fresh();
  TQVCompanyProfile* profile = Profile(*again, "301");
  ASSERT_NE(profile, nullptr) << again->GetXML();
  EXPECT_EQ(profile->GetReviewStatusID().GetText(), "0");
  EXPECT_EQ(profile->GetCompletionStatusID().GetText(), "2") << "locked again";
}

TEST_F(CompanyManagementWindow, AnAttachmentIsAddedAndAnOlderRevisionMadeCurrentAgain) {
  const std::string path = (Files / "audit-report-2026.pdf").string();
  // The temporary stream is destroyed at the end of the statement, so the file is written and
  // closed before the dialog reads it.
  std::ofstream(path, std::ios::binary) << "%PDF-1.4\naudit report\n";
  TFrameCompaniesAndUsers& frame = OpenOnNordwerk();
  EditWith(frame, [&](TFormQVCompanyManagement& dialog) {
    dialog.GoToPage(dialog.PageIndexOf(TCompanyPage::cpAttachments));
    TFrameQVCompanyAttachments& page = *dialog.FrameAttachments;
    std::vector<std::string> names;
    for (int i = 0; i < page.ListView->topLevelItemCount(); ++i)
      names.push_back(page.ListView->topLevelItem(i)->text(0).toStdString() + "|" +
                      page.ListView->topLevelItem(i)->text(1).toStdString() + "|" +
                      page.ListView->topLevelItem(i)->text(2).toStdString());
    EXPECT_NE(std::find(names.begin(), names.end(), "Liability insurance certificate|InsuranceCertificate|2"), names.end())
        << names.size();
    Screenshot(&dialog, "company-management-attachments.png");
    // A new file for the insurance field.
    Prompt.ExpectModal("TFormQVSchemaAttachmentProperties", [&](IModalForm&) {
      auto* form = Shown<TFormQVSchemaAttachmentProperties>();
      EXPECT_NE(form, nullptr);
      if (!form) return mrCancel;
      EXPECT_TRUE(form->NewFileMode());
      EXPECT_EQ(form->ComboBoxField->currentText().toStdString(), "InsuranceCertificate");
      Screenshot(form, "company-attachment-properties.png");
      // OK without a file is refused and the dialog keeps what was typed.
      form->MemoDescription->setPlainText("Annual audit\nby the certifier");
      Prompt.ExpectMessageDlg(Text(SErrorFileRequired), mrOk);
      form->findChild<QPushButton*>("ButtonOK")->click();
      EXPECT_EQ(form->ModalResult(), mrNone);
      EXPECT_EQ(form->MemoDescription->toPlainText().toStdString(), "Annual audit\nby the certifier");
      // Setting the path is enough to fill in the name: audit-report-2026.pdf gives
      // audit-report-2026, without the extension.
      form->EditFile->setText(QString::fromStdString(path));
      EXPECT_EQ(form->EditName->text().toStdString(), "audit-report-2026") << "named after the file";
      form->findChild<QPushButton*>("ButtonOK")->click();
      return form->ModalResult();
    });
    page.ActionAddFile->Update();
    page.ActionAddFile->Execute();
    // The certificate's older revision becomes current again.
    for (int i = 0; i < page.ListView->topLevelItemCount(); ++i)
      if (page.ListView->topLevelItem(i)->text(0) == "Liability insurance certificate")
        page.ListView->setCurrentItem(page.ListView->topLevelItem(i));
    Prompt.ExpectModal("TFormQVSchemaAttachmentRevisions", [&](IModalForm&) {
      auto* form = Shown<TFormQVSchemaAttachmentRevisions>();
      EXPECT_NE(form, nullptr);
      if (!form) return mrCancel;
      EXPECT_EQ(form->ListViewRevisions->topLevelItemCount(), 2);
      Screenshot(form, "company-attachment-revisions.png");
      form->ListViewRevisions->setCurrentItem(form->ListViewRevisions->topLevelItem(0));
      form->ActionCurrent->Execute();
      form->ActionFinish->Execute();
      return form->ModalResult();
    });
    page.ActionManageRevisions->Update();
    page.ActionManageRevisions->Execute();
    dialog.ActionFinishExecute();
    return dialog.ModalResult();
  });
  auto again = Fresh();
  TQVSchemaInstanceDocumentList& documents = again->GetSchemaInstance().GetDocuments();
  TQVSchemaInstanceDocument* added = nullptr;
  TQVSchemaInstanceDocument* certificate = nullptr;
  for (int i = 0; i < documents.Count(); ++i) {
    const std::string name = documents.GetItem(i).GetLibraryDocument().GetName().GetText();
    // Both pointers lead into the documents of again, which has to outlive them. Searching by name
    // does not rely on the order in which the service lists the documents.
    if (name == "audit-report-2026") added = &documents.GetItem(i);
    if (name == "Liability insurance certificate") certificate = &documents.GetItem(i);
  }
  ASSERT_NE(added, nullptr) << again->GetSchemaInstance().GetXML();
  EXPECT_EQ(added->GetSchemaFieldDefinitionID().GetText(), "205");
  // The line break typed into the memo comes back as an HTML break element.
  EXPECT_EQ(added->GetLibraryDocument().GetDescription().GetText(), "Annual audit<br />by the certifier");
  ASSERT_NE(added->GetCurrentRevision(), nullptr);
  EXPECT_EQ(added->GetCurrentRevision()->GetLibraryDocumentRevision().GetFileName().GetText(), "audit-report-2026.pdf");
  ASSERT_NE(certificate, nullptr);
  ASSERT_NE(certificate->GetCurrentRevision(), nullptr);
  EXPECT_EQ(certificate->GetCurrentRevision()->GetLibraryDocumentRevisionID().GetText(), "9722") << "restored";
}

// Finish is pressed twice, first with an empty name and then with a valid one. One more update in
// total means that the refused attempt sent nothing.
TEST_F(CompanyManagementWindow, ARefusedFinishKeepsTheEditsAndSendsNothing) {
  TFrameCompaniesAndUsers& frame = OpenOnNordwerk();
  const int updates = Requests("updatedataobject");
  EditWith(frame, [&](TFormQVCompanyManagement& dialog) {
    dialog.FrameInformation->EditKeywords->setText("steel coil wire");
    dialog.FrameInformation->EditName->setText("");
    Prompt.ExpectMessageDlg(Text(SErrorNoCompanyName), mrOk);
    dialog.ActionFinish->Execute();
    EXPECT_EQ(dialog.ModalResult(), mrNone) << "the dialog stays";
    EXPECT_EQ(dialog.FrameInformation->EditKeywords->text().toStdString(), "steel coil wire");
    dialog.FrameInformation->EditName->setText("Nordwerk Components AG");
    dialog.ActionFinish->Execute();
    return dialog.ModalResult();
  });
  EXPECT_EQ(Requests("updatedataobject"), updates + 1);
  for (const TLocalServiceRequest& request : Service->Requests())
    if (request.RootName == "updatedataobject") EXPECT_TRUE(request.Https);
  auto again = Fresh();
  EXPECT_EQ(again->GetName().GetText(), "Nordwerk Components AG");
  EXPECT_EQ(again->GetKeywords().GetText(), "steel coil wire");
  // Looks at the workspace's list, which was not reopened, so the dialog's result must have been
  // carried into the row, which is now found under the new name.
  EXPECT_EQ(Frame().Rows().RowXml(RowOf("Nordwerk Components AG")).GetAttribute("keywords"), "steel coil wire")
      << "the row shows the saved company";
}

}  // namespace
