// The company import as the sample buyer walks it in the composed program over the stand-in's
// sample data: the supplier tab's workspace on "Steel suppliers", "&Import Companies and Users. .
// .", a workbook written by openpyxl with its suppliers on the second worksheet, the "Quality"
// profile ticked, the columns mapped from the header, Finish; the service finds Jonas Keller's
// address taken, "Duplicate Users" creates him anyway; a second session lists the new companies
// with their users and reads a company's profile answers with the review the import made.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>

#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/schemas/UnitQVSchemaInstance.h"
#include "client/schemas/UnitQVSchemaInstanceReviews.h"
#include "client/shell/ui/UnitFrameQVImport.h"
#include "client/shell/ui/UnitFrameQVImportListView.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "client/shell/ui/UnitModuleFrames.h"
#include "client/suppliers/ui/UnitFormQVCompanyImport.h"
#include "client/suppliers/UnitQVCompany.h"
#include "client/suppliers/UnitQVCompanyProfile.h"
#include "client/suppliers/ui/UnitFormQVCompanyImportDuplicates.h"
#include "client/suppliers/ui/UnitFrameCompaniesAndUsers.h"
#include "client/suppliers/ui/UnitFrameSupplierManagement.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/ui/UnitTreeView.h"
#include "tests/TestFolders.h"
#include "tests/app/RoadTestSupport.h"

namespace {

// Drives the company import from end to end through the real windows and then checks what the
// service stored. The fixture opens the main window on one supplier folder; the test writes a
// workbook, queues handlers for the two modal dialogs and the closing message, and only then
// executes the import action, which runs those handlers while it is still executing. Handlers
// reach the open dialog through the visible top-level window of its class, which is null when
// there is none. After the first session closes, a new one reads the same service, so the later
// checks rest on stored data and not on what the first window held.
template <class T>
T* ShownForm() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* form = dynamic_cast<T*>(widget); form && form->isVisible()) return form;
  return nullptr;
}

// Does nothing unless ROAD_SCREENSHOTS names a folder, so an ordinary run writes no pictures. The
// result of the save is not checked, so a bad folder does not fail the test.
void Shoot(QWidget& window, const std::string& name) {
  const char* folder = std::getenv("ROAD_SCREENSHOTS");
  if (!folder) return;
  // Several rounds, because handling one layout or paint event can post another; the grab should
  // show the settled window.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  window.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
}

class CompanyImportRoad : public road_test::TSuiteServiceRoad {
protected:
  // The workspace of the supplier tab on the "Steel suppliers" folder, no company chosen.
  TFrameCompaniesAndUsers& OpenWorkspaceOnSteel() {
    OpenWindow();
    Window->FrameQuarnelTreeView->SelectNode(Window->FrameQuarnelTreeView->Root()->Child(0));
    QTabBar* bar = Window->PageControl->TabBar();
    // The tab is found by its caption, trimmed of padding, and not by position. When no caption
    // matches, the current tab stays as it was.
    for (int i = 0; i < bar->count(); ++i)
      if (bar->tabText(i).trimmed() == "Supplier Information Management") bar->setCurrentIndex(i);
    auto* tab = dynamic_cast<TFrameSupplierManagement*>(Window->SupplierManagementFrame());
    // Throws instead of using ASSERT, which returns without a value and so cannot be used in a
    // function that returns a reference. GoogleTest reports the exception as a failure of the
    // test.
    if (!tab) throw std::runtime_error("the supplier tab holds no workspace");
    TFrameCompaniesAndUsers& frame = *tab->Workspace;
    TTreeNode* root = frame.RootCategoryNode();
    for (int i = 0; root && i < root->Count(); ++i)
      if (root->Item(i)->Text() == "Steel suppliers") frame.TreeViewCategories->SetSelected(root->Item(i));
    // With no company selected the wizard must offer companies and users only; the first dialog
    // handler checks that the users-only choice is disabled.
    frame.ListViewCompanies->clearSelection();
    frame.SetCommandFocus(TWorkspaceFocus::wfTree);
    return frame;
  }
  // The company's row in the list; -1 when it is not listed.
  static int RowOf(TFrameCompaniesAndUsers& frame, const std::string& name) {
    // The placeholder test comes first, so the XML of a placeholder row is never read. The name
    // must match exactly, and the first match wins.
    for (int row = 0; row < frame.Rows().Count(); ++row)
      if (!frame.Rows().IsPlaceholder(row) && frame.Rows().RowXml(row).GetAttribute("name") == name) return row;
    return -1;
  }
  static std::vector<std::string> UsersShown(TFrameCompaniesAndUsers& frame, int row) {
    // Replaces the previous selection with the whole row, so the users listed belong to this
    // company alone.
    frame.ListViewCompanies->selectionModel()->select(frame.ListViewCompanies->model()->index(row, 0),
                                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Lets events queued by the selection run before the user list is read.
    QApplication::processEvents();
    std::vector<std::string> users;
    for (int i = 0; i < frame.ListViewUsers->ItemCount(); ++i) users.push_back(frame.ListViewUsers->Items(i)->Caption());
    return users;
  }

  TScratchFolder Scratch{"road-company-import"};
};

TEST_F(CompanyImportRoad, ImportedCompaniesAndAChosenDuplicateAreThereInTheNextSession) {
  // The workbook as a spreadsheet program writes it: a cover sheet, then the suppliers.
  const std::string workbook = Scratch.File("new-suppliers.xlsx");
  const std::string script = Scratch.File("write.py");
  // The stream is a temporary, so the script is flushed and closed at the end of this statement,
  // before Python opens it. The three data rows make two companies: both Baltic Castings rows
  // carry the same name and number and differ only in the user.
  std::ofstream(script) << "import openpyxl, sys\n"
                           "book = openpyxl.Workbook()\n"
                           "cover = book.active\n"
                           "cover.title = 'Read me'\n"
                           "cover['A1'] = 'Suppliers met at the trade fair'\n"
                           "sheet = book.create_sheet('Suppliers')\n"
                           "sheet.append(['Company Name', 'Keywords', 'First Name', 'Last Name', 'Email Address', "
                           "'Phone', 'DunsNumber'])\n"
                           "sheet.append(['Baltic Castings', 'castings foundry', 'Eva', 'Lind', "
                           "'eva.lind@baltic.example', '+46 31 555 0142', '318554210'])\n"
                           "sheet.append(['Baltic Castings', None, 'Jonas', 'Keller', 'j.keller@nordwerk.example', "
                           "None, '318554210'])\n"
                           "sheet.append(['Cedar Packaging', 'cartons', 'Tom', 'Reed', 'tom.reed@cedar.example', "
                           "None, '502117389'])\n"
                           "book.save(sys.argv[1])\n";
  ASSERT_EQ(std::system(("/usr/bin/python3 " + script + " " + workbook).c_str()), 0) << "openpyxl writes the workbook";

  TFrameCompaniesAndUsers& frame = OpenWorkspaceOnSteel();
  // The starting point: without it, finding the company after the import would prove nothing.
  ASSERT_EQ(RowOf(frame, "Baltic Castings"), -1);
  frame.ActionImportUsers->Update();
  ASSERT_TRUE(frame.ActionImportUsers->Enabled()) << "the import is offered on a folder";

  // Only queued here; it runs inside the Execute call below, so the locals captured by reference
  // are still alive. The checks are EXPECT with explicit returns, since ASSERT does not compile in
  // a lambda that returns a value.
  Prompt.ExpectModal("TFormQVCompanyImport", [&](IModalForm&) -> TModalResult {
    auto* form = ShownForm<TFormQVCompanyImport>();
    EXPECT_NE(form, nullptr);
    if (!form) return mrCancel;
    EXPECT_EQ(form->windowTitle().toStdString(), "Import Companies and Users");
    TFrameQVImport& wizard = *form->FrameImport;
    EXPECT_TRUE(form->FrameOptions->RadioCompaniesAndUsers->isChecked());
    EXPECT_FALSE(form->FrameOptions->RadioUsers->isEnabled()) << "no company was chosen";
    // The file name has to come before the worksheet: setting it fills the worksheet list that the
    // next lines check and choose from.
    wizard.EditFileName->setText(QString::fromStdString(workbook));
    EXPECT_EQ(wizard.ComboBoxWorksheet->Items(), (std::vector<std::string>{"Read me", "Suppliers"}));
    wizard.ComboBoxWorksheet->SetItemIndex(wizard.ComboBoxWorksheet->findText("Suppliers"));
    if (std::getenv("ROAD_SCREENSHOTS")) {
      form->resize(900, 640);
      Shoot(*form, "company-import-file");
    }
    wizard.ActionNextExecute();
    // At most three more steps, so a page that refuses to advance ends the loop and fails the
    // check below instead of hanging the test.
    for (int i = 0; i < 3 && wizard.PageControl->ActivePage() != wizard.TabSheetRecords; ++i) {
      if (form->FrameProfiles->isVisible()) {
        // Ticked as a user clicks the box, so the profile's fields join the columns.
        TListView& profiles = *form->FrameProfiles->ListView;
        for (int row = 0; row < profiles.ItemCount(); ++row)
          if (profiles.Items(row)->Caption() == "Quality")
            profiles.model()->setData(profiles.model()->index(row, 0), Qt::Checked, Qt::CheckStateRole);
        EXPECT_EQ(form->FrameProfiles->GetTickedSchemas().size(), 1u);
        Shoot(*form, "company-import-profiles");
      }
      wizard.ActionNextExecute();
    }
    EXPECT_EQ(wizard.PageControl->ActivePage(), wizard.TabSheetRecords);
    // The header row names the columns.
    wizard.Params.EditStartImport->setValue(2);
    // Columns count from zero in header order: 0 is Company Name, 4 is Email Address and 6 is
    // DunsNumber.
    EXPECT_EQ(wizard.FrameListView->Model().ColumnField(0), CompanyImportKeyCompanyName);
    EXPECT_EQ(wizard.FrameListView->Model().ColumnField(4), CompanyImportKeyEmail);
    EXPECT_EQ(wizard.FrameListView->Model().ColumnField(6), "201") << "the profile field D-U-N-S number";
    Shoot(*form, "company-import-records");
    wizard.ActionNextExecute();
    EXPECT_EQ(wizard.Result(), 1);
    return mrNone;
  });
  Prompt.ExpectModal("TFormQVCompanyImportDuplicates", [&](IModalForm&) -> TModalResult {
    auto* dialog = ShownForm<TFormQVCompanyImportDuplicates>();
    EXPECT_NE(dialog, nullptr);
    if (!dialog) return mrCancel;
    EXPECT_EQ(dialog->ListView->ItemCount(), 1);
    // EXPECT does not stop the handler, so this guards the access to the first item.
    if (dialog->ListView->ItemCount() != 1) return mrCancel;
    EXPECT_EQ(dialog->ListView->Items(0)->Caption(), "Jonas Keller (Baltic Castings)");
    Shoot(*dialog, "company-import-duplicates");
    // Ticking has to come before OK, because the ticked entries are the duplicates to create
    // anyway.
    dialog->ActionCheckAll->Execute();
    dialog->ButtonOK->click();
    return mrNone;
  });
  Prompt.ExpectMessageDlg("The import has completed.  The record(s) were successfully imported.", mrOk);
  // Returns after both dialogs and the message have been answered, so the checks can follow
  // directly.
  frame.ActionImportUsers->Execute();
  ASSERT_TRUE(Prompt.Done()) << Prompt.Pending();
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(Prompt.Unexpected.empty()) << Prompt.Unexpected.front();
  EXPECT_GE(RowOf(frame, "Baltic Castings"), 0) << "the folder shows the import at once";
  Close();

  // A second session: both companies in the folder, Baltic Castings with both users.
  TFrameCompaniesAndUsers& again = OpenWorkspaceOnSteel();
  const int baltic = RowOf(again, "Baltic Castings");
  // Stops here on -1, because the row is used as an index below.
  ASSERT_GE(baltic, 0);
  ASSERT_GE(RowOf(again, "Cedar Packaging"), 0);
  std::vector<std::string> users = UsersShown(again, baltic);
  // Sorted so that the check does not depend on the order in which the list shows the users.
  std::sort(users.begin(), users.end());
  EXPECT_EQ(users, (std::vector<std::string>{"Keller, Jonas", "Lind, Eva"}));

  // The company as company management reads it: the imported answer, the profile verified, and
  // the review of the answers by the importing user.
  auto company = TQVCompany::Create();
  // Only the ID is set; the request on the next line fills in the rest from the service.
  company->GetCompanyID().SetAsString(again.Rows().RowXml(baltic).GetAttribute("companyid"));
  RequestDataObject(*GQuarnelServer, *company);
  const std::string instanceId = company->GetSchemaInstanceID().GetText();
  ASSERT_FALSE(instanceId.empty()) << company->GetXML();
  // The same field definition that the wizard gave to column 6, so the number is followed from its
  // cell to the stored answer.
  TQVSchemaInstanceValue* duns = company->GetSchemaInstance().FindValueByDefinitionID("201");
  ASSERT_NE(duns, nullptr) << company->GetXML();
  EXPECT_EQ(duns->GetValueProperty()->GetText(), "318554210");
  TQVCompanyProfileList& profiles = company->GetProfiles().GetList();
  ASSERT_EQ(profiles.Count(), 1);
  EXPECT_EQ(profiles.GetItem(0).GetSchemaID().GetAsString(), "21");
  EXPECT_EQ(profiles.GetItem(0).GetReviewStatusID().GetAsInteger(), prsVerified);
  ASSERT_FALSE(company->GetSchemaInstanceReviewID().GetText().empty()) << company->GetXML();
  TQVSchemaInstanceReview& review = company->GetReview();
  // The links are checked both ways: the company names its review, and the review names the stored
  // answers.
  EXPECT_EQ(review.GetSchemaInstanceReviewID().GetAsString(), company->GetSchemaInstanceReviewID().GetText());
  EXPECT_EQ(review.GetSchemaInstanceID().GetAsString(), instanceId) << "the review points at the stored answers";
  EXPECT_EQ(review.GetRevisionID().GetAsInteger(), 1);
  EXPECT_EQ(review.GetReviewedByUserID().GetAsString(), GQuarnelServer->UserId());
  // One verified value per profile field of the import: the D-U-N-S number and the insurance date.
  TQVSchemaInstanceReviewValueList& values = review.GetReviewValues();
  // The count must hold before the loop, which expects 201 first and 204 second. The workbook has
  // no column for 204, yet the review holds a value for it too.
  ASSERT_EQ(values.Count(), 2) << review.GetXML();
  for (int i = 0; i < values.Count(); ++i) {
    EXPECT_EQ(values.GetItem(i).GetSchemaFieldDefinitionID().GetAsString(), i == 0 ? "201" : "204");
    EXPECT_EQ(values.GetItem(i).GetReviewStatusID().GetAsInteger(), prsVerified);
  }
}

}  // namespace
