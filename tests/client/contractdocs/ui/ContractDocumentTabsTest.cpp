// The Attachments and Document tabs, the document generation checklist and the attendee manager
// offscreen against the stand-in's sample contracts: what the list, grid and page show, the
// commands with their prompts and refusals, files opened with the desktop's program, and the
// temporary copies gone with the tab. With CONTRACT_TAB_SHOTS set, each window is saved there at
// 1400x900.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "client/contractdocs/UnitContractClauseVariationSelection.h"
#include "client/contractdocs/UnitContractDocumentChecklist.h"
#include "client/contractdocs/UnitQVTextStyle.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/contractdocs/ui/UnitFormQVContractDocumentCreation.h"
#include "client/contracts/ui/UnitFormQVContractsAttendeeManager.h"
#include "client/contracts/ui/UnitFrameQVContractPropertiesAttachments.h"
#include "client/contractdocs/ui/UnitFrameQVContractPropertiesDocuments.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/documents/UnitLibraryDocumentRevisions.h"
#include "client/documents/ui/UnitFormExternalLinkDialog.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/os/Folders.h"
#include "platform/ui/UnitActions.h"
#include "tests/TestPaths.h"
#include "tests/client/suppliers/ui/SuppliersUiTestSupport.h"

namespace {

// Drives the attachments tab, the document tab, the generation checklist and the attendee manager
// as a user would, without a screen. A test fetches a contract by id from the test service, gives
// it to a frame or form together with its access rights, runs actions or cell clicks, and then
// reads both the widgets and the contract object. Answers to dialogs have to be queued in Prompt
// before the action that asks for them. The fixture swaps process-wide settings during set-up and
// puts them back in TearDown, and addresses the program would open are collected in Opened.
class ContractDocumentTabs : public TSuppliersServiceTest {
protected:
  void SetUp() override {
    TSuppliersServiceTest::SetUp();
    RegisterContractDocumentDataObjects();
    RegisterTextStyleDataObjects();
    RegisterContractDataObjects();
    // The root folder is process-wide, so its old value is kept for TearDown; otherwise later
    // tests in the same program would inherit this one.
    FXslRoot = GXslRootFolder;
    GXslRootFolder = test_paths::SourceDir() + "/xslroot/en/";
    FSavedDebugXml = GDebugXml;
    GDebugXml = true;
    // Recording the address and returning true stands for a successful launch, so no desktop
    // program starts. The lambda holds this, which is why TearDown has to replace it before the
    // fixture is destroyed.
    SetShellOpenLauncher([this](const std::string& address, std::string&) {
      Opened.push_back(address);
      return true;
    });
    Folder = std::filesystem::path(GetTempFolder()) / "tabs-test";
    std::filesystem::create_directories(Folder);
  }
  void TearDown() override {
    SetShellOpenLauncher({});
    GXslRootFolder = FXslRoot;
    GDebugXml = FSavedDebugXml;
    // The overload with an error code does not throw on a file system error, so the base TearDown
    // below is still reached.
    std::error_code ignored;
    std::filesystem::remove_all(Folder, ignored);
    TSuppliersServiceTest::TearDown();
  }

  // Just the id is set before the request, and the reply fills the same object. The caller owns
  // the contract and must keep it alive as long as a frame that was given it by reference.
  std::unique_ptr<TQVContract> Sample(const std::string& id) {
    auto contract = TQVContract::Create();
    contract->GetContractID().SetAsString(id);
    RequestDataObject(*GQuarnelServer, *contract);
    return contract;
  }

  // Binary mode keeps the content byte for byte, so a test can check the size. The unnamed stream
  // is closed at the end of its statement, before the path is handed out.
  std::string Picked(const std::string& name, const std::string& content) {
    const std::filesystem::path path = Folder / name;
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }

  // Grants whatever is asked, so a refusal seen by a test that uses it comes from the contract's
  // state or the input, not from missing rights.
  static TContractAccess Everything() {
    TContractAccess access;
    access.UserId = "42";
    access.HasPermission = [](int) { return true; };
    access.HasObjectPermission = [](TQVPermissions&, int) { return true; };
    return access;
  }

  // Reads the rows in their displayed order, so comparing the result checks the sorting as well as
  // the content.
  static std::vector<std::string> Captions(QTreeWidget& tree) {
    std::vector<std::string> captions;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) captions.push_back(tree.topLevelItem(i)->text(0).toStdString());
    return captions;
  }
  // QTableWidget returns null for a cell that was never set; it is reported as an empty string,
  // the same as a cell with empty text.
  static std::vector<std::string> Column(QTableWidget& grid, int column) {
    std::vector<std::string> cells;
    for (int row = 0; row < grid.rowCount(); ++row)
      cells.push_back(grid.item(row, column) ? grid.item(row, column)->text().toStdString() : std::string());
    return cells;
  }
  // Returns the exception's text, or an empty string when nothing was thrown. A search for the
  // expected words then fails, so a missing refusal is caught too.
  static std::string ErrorOf(const std::function<void()>& run) {
    try {
      run();
    } catch (const std::exception& error) {
      return error.what();
    }
    return {};
  }

  // With CONTRACT_TAB_SHOTS set, the window at 1400x900.
  static void Shot(QWidget& window, const std::string& name) {
    const char* folder = std::getenv("CONTRACT_TAB_SHOTS");
    if (!folder) return;
    window.resize(1400, 900);
    window.show();
    // Ten rounds of 50 ms give layout and painting about half a second before the window is
    // grabbed.
    for (int i = 0; i < 10; ++i) {
      QApplication::processEvents();
      QThread::msleep(50);
    }
    window.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
  }

  std::string FXslRoot;
  bool FSavedDebugXml = false;
  // Addresses in the order they were handed to the launcher; tests clear it before the step whose
  // openings they count.
  std::vector<std::string> Opened;
  std::filesystem::path Folder;
};

TEST_F(ContractDocumentTabs, TheAttachmentsTabListsShowsAddsRenamesAndRemoves) {
  std::unique_ptr<TQVContract> contract = Sample("7001");
  TFrameQVContractPropertiesAttachments frame;
  // Both hooks are set before LoadContract, so they are in place when the list and page are first
  // filled.
  frame.BrowserFactory = [](QWidget*) { return std::make_unique<HeadlessBrowser>(); };
  frame.Access = [] { return Everything(); };
  frame.LoadContract(*contract, true, true);
  EXPECT_EQ(Captions(*frame.ListView), (std::vector<std::string>{"Carton drawing", "Price schedule", "Terms and conditions"}));
  EXPECT_NE(frame.PageHtml().find("Price schedule"), std::string::npos);
  EXPECT_NE(frame.PageHtml().find("Board grades, print and pallet pattern."), std::string::npos) << frame.PageHtml();
  // Edit needs exactly one selected row: it is off here with none, on after the first selection
  // and off again with two, while Remove stays on for two.
  EXPECT_FALSE(frame.ActionEdit->Enabled());
  frame.ListView->topLevelItem(1)->setSelected(true);
  EXPECT_EQ(frame.PageHtml().find("Carton drawing"), std::string::npos) << "one selected: only that one";
  EXPECT_TRUE(frame.ActionEdit->Enabled());
  frame.ListView->topLevelItem(0)->setSelected(true);
  EXPECT_NE(frame.PageHtml().find("Carton drawing"), std::string::npos);
  EXPECT_FALSE(frame.ActionEdit->Enabled());
  EXPECT_TRUE(frame.ActionRemove->Enabled());
  Shot(frame, "contract-attachments-tab");

  // Two files at once; each is named by its file name up to the first dot.
  Prompt.ExpectFiles({Picked("report.final.docx", "docx bytes"), Picked("README", "plain")});
  frame.ActionUploadFile->Execute();
  // "report.final.docx" becomes "report", and "README" has no dot and stays whole. The order
  // ignores case: by character code "report" would come after "Terms and conditions".
  EXPECT_EQ(Captions(*frame.ListView),
            (std::vector<std::string>{"Carton drawing", "Price schedule", "README", "report", "Terms and conditions"}));
  ASSERT_EQ(frame.Selected().size(), 1u);
  TQVContractDocument& readme = *frame.Selected().front();
  // Five is the length of "plain"; the other file's "docx bytes" would give ten. So the one
  // selected upload is README.
  EXPECT_EQ(readme.GetLibraryDocument().GetCurrentRevision()->GetFileSize().GetAsInteger(), 5);

  // A link that is no web address is refused and nothing is added.
  Prompt.ExpectModal("TFormExternalLink", [](IModalForm& modal) -> TModalResult {
    // The cast to a reference throws if another form was opened, so a wrong dialog cannot pass
    // unnoticed.
    auto& dialog = dynamic_cast<TFormExternalLink&>(modal);
    dialog.EditLinkName->setText("Local file");
    dialog.EditLinkURL->setText("file:///etc/passwd");
    return mrOk;
  });
  // The handler is called directly, so its exception reaches ErrorOf. The dialog itself has closed
  // with OK by then; the address is judged afterwards.
  EXPECT_NE(ErrorOf([&] { frame.ActionExternalURLExecute(); }).find("http:// or https://"), std::string::npos);
  EXPECT_EQ(frame.ListView->topLevelItemCount(), 5);

  // Renaming to nothing is refused in a box and the caption comes back.
  QTreeWidgetItem* item = frame.ListView->currentItem();
  Prompt.ExpectMessageDlg("Please specify a name for this attachment.", mrOk);
  // Changing the text signals the frame during this call, so the message has to be queued
  // beforehand and the old caption is already back on the next line. Two blanks count as no name.
  item->setText(0, "  ");
  EXPECT_EQ(item->text(0).toStdString(), "README");
  item->setText(0, "Read me first");
  EXPECT_EQ(TContractAttachments::DisplayName(readme), "Read me first");

  // The page's link opens a link attachment in the desktop's browser.
  ASSERT_TRUE(frame.WebBrowser);
  Opened.clear();
  // This reference is used again after the removal below; that works because a stored attachment
  // stays in the contract and is flagged.
  TQVContractDocument& terms = TContractAttachments::FindAttachment(*contract, "76001");
  TFrameQVContractPropertiesAttachments::OpenAttachment(*contract, terms, true);
  EXPECT_EQ(Opened, (std::vector<std::string>{"https://docs.buyer.example/contracts/7001/terms.pdf"}));
  EXPECT_NE(ErrorOf([&] { TContractAttachments::FindAttachment(*contract, "99"); }).find("was not found"), std::string::npos);

  // Removing: Cancel keeps everything; OK takes the new one out and flags the stored one.
  frame.ListView->clearSelection();
  frame.Select(&readme);
  // Row 4 counts from 0 after Carton drawing, Price schedule, Read me first and report. The
  // renaming did not shift it, since both names of that attachment sort before "report".
  frame.ListView->topLevelItem(4)->setSelected(true);  // Terms and conditions
  Prompt.ExpectMessageDlg("Are you sure you want to remove the selected attachment(s)?", mrCancel);
  frame.ActionRemove->Execute();
  EXPECT_EQ(frame.ListView->topLevelItemCount(), 5);
  Prompt.ExpectMessageDlg("Are you sure you want to remove the selected attachment(s)?", mrOk);
  frame.ActionRemove->Execute();
  EXPECT_EQ(Captions(*frame.ListView), (std::vector<std::string>{"Carton drawing", "Price schedule", "report"}));
  EXPECT_TRUE(terms.GetIsDeleted().GetAsBoolean());
  // Three stored attachments and two uploads make five; README was new and is taken out, leaving
  // four with the flagged Terms and conditions among them. Do not use readme from here on.
  EXPECT_EQ(contract->GetDocuments().GetList().Count(), 4);
}

TEST_F(ContractDocumentTabs, InApprovalAttachmentsMayBeAddedButNotRemoved) {
  std::unique_ptr<TQVContract> contract = Sample("7001");
  // The state is changed on the local object before the frame loads it; the refusal below names
  // state 2 as "Approval".
  contract->GetContractStateID().SetAsInteger(2);
  TFrameQVContractPropertiesAttachments frame;
  frame.BrowserFactory = [](QWidget*) { return std::make_unique<HeadlessBrowser>(); };
  frame.Access = [] { return Everything(); };
  frame.LoadContract(*contract, true, true);
  Prompt.ExpectFiles({Picked("Minutes.txt", "minutes")});
  frame.ActionUploadFile->Execute();
  EXPECT_EQ(frame.ListView->topLevelItemCount(), 4);
  // No question is queued here, because the refusal comes before the user would be asked to
  // confirm.
  const std::string refused = ErrorOf([&] { frame.ActionRemoveExecute(); });
  EXPECT_NE(refused.find("cannot be edited in its current state (Approval)"), std::string::npos) << refused;
  EXPECT_EQ(frame.ListView->topLevelItemCount(), 4);
  // Without the right nobody uploads, whatever the state.
  frame.Access = [] {
    TContractAccess none;
    none.HasPermission = [](int) { return false; };
    return none;
  };
  EXPECT_NE(ErrorOf([&] { frame.ActionUploadFileExecute(); }).find("You do not have permission to modify the attachments"),
            std::string::npos);
}

TEST_F(ContractDocumentTabs, TheDocumentTabGroupsRevisionsUploadsUnderALinkRowAndCleansUpItsCopies) {
  std::unique_ptr<TQVContract> contract = Sample("7001");
  // Declared outside the block so that the path is still known after the frame has been destroyed.
  std::string copy;
  {
    TFrameQVContractPropertiesDocuments frame;
    frame.Helper().Access = [] { return Everything(); };
    frame.LoadContract(*contract, nullptr, true, nullptr);
    // Column 2 holds the revision number, with minor revisions indented by four blanks. The last
    // row has no number because it is the group's upload link.
    EXPECT_EQ(Column(*frame.Grid, 2), (std::vector<std::string>{"1.0", "    1.1", ""}));
    EXPECT_EQ(Column(*frame.Grid, 3), (std::vector<std::string>{"Northwind cartons MSA.docx", "Northwind cartons MSA redlined.docx",
                                                                "upload new revision..."}));
    EXPECT_EQ(Column(*frame.Grid, 5)[1], "Nora North");
    Shot(frame, "contract-document-tab");

    // The link row uploads a minor revision of its group.
    Prompt.ExpectFileName(Picked("Cartons MSA v3.docx", "third"));
    // Row 2 is the link row of group 1. The upload takes its place as 1.2 and the link moves down
    // to row 3.
    frame.GridCellClicked(2, 3);
    EXPECT_EQ(Column(*frame.Grid, 2), (std::vector<std::string>{"1.0", "    1.1", "    1.2", ""}));
    // A new major one from a file.
    Prompt.ExpectFileName(Picked("Signed.pdf", "pdf"));
    frame.ActionUploadDocument->Execute();
    // The new major revision starts a group with a link row of its own, so 2.0 now stands in row
    // 4.
    EXPECT_EQ(Column(*frame.Grid, 2), (std::vector<std::string>{"1.0", "    1.1", "    1.2", "", "2.0", ""}));

    // The major revision with minor ones stays; comparing a pdf is refused; two Word files
    // cannot be compared here either.
    frame.Grid->selectRow(0);
    EXPECT_NE(ErrorOf([&] { frame.ActionDeleteExecute(); }).find("has minor revisions associated with it"), std::string::npos);
    frame.Grid->clearSelection();
    // In extended mode a second selectRow would replace the first row; multi-selection lets two
    // calls add up.
    frame.Grid->setSelectionMode(QAbstractItemView::MultiSelection);
    frame.Grid->selectRow(0);
    // Row 4 is revision 2.0, the pdf, which makes the pair unfit for comparing.
    frame.Grid->selectRow(4);
    EXPECT_NE(ErrorOf([&] { frame.ActionCompareExecute(); }).find("Only Word documents can be compared."), std::string::npos);
    // In multi-selection mode selectRow toggles, so without clearing, selecting row 0 again would
    // switch it off.
    frame.Grid->clearSelection();
    frame.Grid->selectRow(0);
    frame.Grid->selectRow(1);
    EXPECT_NE(ErrorOf([&] { frame.ActionCompareExecute(); }).find("launching Microsoft Word"), std::string::npos);
    // Back to the mode in which one selectRow call leaves just that row selected, as the steps
    // below expect.
    frame.Grid->setSelectionMode(QAbstractItemView::ExtendedSelection);

    // A stored revision opens from a read-only copy of its own.
    Opened.clear();
    frame.GridCellClicked(0, 3);
    ASSERT_EQ(Opened.size(), 1u);
    // The copy keeps the document's own file name, so what tells copies apart is their folder; the
    // check after the block looks at that folder.
    copy = Opened.front();
    EXPECT_EQ(std::filesystem::path(copy).filename(), "Northwind cartons MSA.docx");
    EXPECT_TRUE(std::filesystem::exists(copy));

    // The final flag moves; deleting a minor revision asks first.
    frame.Grid->clearSelection();
    frame.Grid->selectRow(1);
    frame.ActionMarkAsFinalRevision->Execute();
    EXPECT_TRUE(frame.ActionMarkAsFinalRevision->Checked());
    Prompt.ExpectMessageDlg("Are you sure you would like to delete the selected revision?", mrOk);
    frame.ActionDelete->Execute();
    // Revision 1.1 is gone and 1.2 keeps its number: deleting does not renumber the remaining
    // ones.
    EXPECT_EQ(Column(*frame.Grid, 2), (std::vector<std::string>{"1.0", "    1.2", "", "2.0", ""}));
  }
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(copy).parent_path())) << "copies go with the tab";
}

TEST_F(ContractDocumentTabs, TheChecklistPreviewsOnlyWithChoicesAndSavesTheReviewedFile) {
  // A fixed "false" makes rule conditions independent of the contract's data. The evaluator is
  // process-wide and is therefore reset at the end.
  SetContractRuleConditionEvaluator([](const std::string&, TQVContract&, TQVSchemaFieldDefinitions*) { return false; });
  std::unique_ptr<TQVContract> contract = Sample("9302");
  auto type = TQVContractType::Create();
  type->GetContractTypeID().SetAsString("9201");
  auto definitions = TQVSchemaFieldDefinitions::Create();
  TQVContractDocumentTemplate& documentTemplate = TContractDocumentRevisionRules::PrepareTemplate(*type);
  // The selection is given pointers to the contract, the template and the definitions. It is
  // declared after them and so is destroyed before them.
  TContractDocumentVariationSelection selection(contract.get(), &documentTemplate, definitions.get());
  std::string saved;
  {
    TFormQVContractDocumentCreation form;
    form.Open(*contract, *type, selection, definitions.get());
    // With no variations chosen there is nothing to validate or preview; choosing them is the one
    // way forward.
    EXPECT_EQ(form.GridValidation->rowCount(), 0);
    EXPECT_FALSE(form.ButtonPreview->isEnabled());
    EXPECT_FALSE(form.ButtonSaveRevision->isEnabled());
    EXPECT_FALSE(form.ButtonSelectVariations->isHidden());
    form.ButtonSelectVariations->click();
    ASSERT_TRUE(form.ButtonPreview->isEnabled());
    EXPECT_GE(form.GridValidation->rowCount(), 1);
    // Choosing variations opens up the preview but not saving: a revision can be saved once its
    // preview has been made.
    EXPECT_FALSE(form.ButtonSaveRevision->isEnabled());
    Shot(form, "document-generation-checklist");
    Opened.clear();
    form.ButtonPreview->click();
    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_TRUE(form.ButtonSaveRevision->isEnabled());
    saved = form.GetPreviewFile();
    EXPECT_EQ(saved, Opened.front());
    form.ButtonSaveRevision->click();
    EXPECT_EQ(form.ModalResult(), mrOk);
  }
  EXPECT_TRUE(std::filesystem::exists(saved)) << "Save Revision leaves the file for the caller";
  // After OK the file belongs to the caller, here the test, which has to delete it.
  TContractTempFiles::DeleteTempFile(saved);
  {
    TFormQVContractDocumentCreation form;
    form.Open(*contract, *type, selection, definitions.get());
    // The same selection object is used again, so the choices made in the first form still hold
    // and the preview can be made at once.
    form.ButtonPreview->click();
    const std::string preview = form.GetPreviewFile();
    ASSERT_TRUE(std::filesystem::exists(preview));
    form.ButtonCancel->click();
    // Cancel removes the preview together with the folder made for it, unlike Save Revision above.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(preview).parent_path()));
  }
  SetContractRuleConditionEvaluator(nullptr);
}

TEST_F(ContractDocumentTabs, TheAttendeeManagerShowsTheMergedPartiesAndRemovesAcrossContracts) {
  std::string xml = "<qn:updatecontractlistattendees xmlns:qn=\"quarnel-node-2.2\">";
  // Each contract element is followed by its own party list as a sibling, so the order of the
  // elements is what ties a list to its contract.
  for (const char* id : {"7001", "7002"}) {
    std::unique_ptr<TQVContract> contract = Sample(id);
    xml += "<qn:contract contractid=\"" + std::string(id) + "\" name=\"" + contract->GetName().GetAsString() + "\"/>" +
           contract->GetParties().GetXML();
  }
  xml += "</qn:updatecontractlistattendees>";
  auto update = TQVDataObjectFactory::CreateObjectFromXML<TQVUpdateContractListAttendees>(xml, true);
  TFormQVContractsAttendeeManager form;
  form.Open(*update);
  QTreeWidget& grid = *form.Frame->Grid;
  // Top-level rows are the parties merged from both contracts; their children are the attendees.
  ASSERT_GE(grid.topLevelItemCount(), 2);
  EXPECT_EQ(grid.topLevelItem(0)->text(1).toStdString(), "Buyer Ltd");
  EXPECT_EQ(grid.topLevelItem(0)->child(0)->text(2).toStdString(), "Tess Tester");
  Shot(form, "contracts-attendee-manager");
  // The owner of both contracts cannot be removed.
  grid.topLevelItem(0)->child(0)->setSelected(true);
  EXPECT_TRUE(form.Frame->ActionOwner->Enabled());
  EXPECT_FALSE(form.Frame->ActionRename->Enabled());
  // Two dialogs follow one another, the confirmation and then the list of messages, so both are
  // queued in that order before the action runs.
  Prompt.ExpectMessageDlg("Are you sure you want to remove the attendee \"Tess Tester\"?", mrOk);
  Prompt.ExpectModal("TFormMultipleMessagesDialog", [](IModalForm&) { return mrOk; });
  form.Frame->ActionRemove->Execute();
  // Confirming was not enough: the attendee is still in the first contract's list.
  EXPECT_NE(update->GetPartiesList().GetItem(0).FindAttendeeByUser("42", false), nullptr);
  // A party is renamed in every contract.
  grid.clearSelection();
  // Rename needs a party row; it was off above while an attendee was selected.
  grid.topLevelItem(0)->setSelected(true);
  Prompt.ExpectInputQuery("Please enter the new name for this contract party:", true, "Buyer Limited");
  form.Frame->ActionRename->Execute();
  // The grid shows the party once, but each contract has its own copy of it, so the new name is
  // checked in every list.
  for (int c = 0; c < update->GetPartiesList().Count(); ++c)
    EXPECT_EQ(update->GetPartiesList().GetItem(c).FindPartyByCompany("420", false)->GetName().GetAsString(), "Buyer Limited");
}

}  // namespace
