// The contract module frame over the stand-in's sample contracts: which page a tree node brings
// up (and that a page the user picked stays), the Report page rendered again only when the
// grid's settings changed, the status bar's count, values escaped in the views, a new folder
// stored and renamed (a refused name leaves the old one), a filter deleted in the tree gone from
// the grid's "Filter" menu at once, the page exports carrying the shown page's charts as
// pictures, drops on the tree (folders and the grid's contracts, refused ones leaving the tree as
// it was) and the move filter's menu of both trees' folders.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTableView>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/contracts/UnitContractGridModel.h"
#include "client/contracts/UnitQVContractSearch.h"
#include "client/contractdocs/UnitDocxPageExport.h"
#include "client/contractdocs/UnitHtmlToDocx.h"
#include "client/contracts/ui/UnitFormQVContractsAttendeeManager.h"
#include "client/contracts/ui/UnitFrameContractManagement.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitWordDocumentExporter.h"
#include "client/contracts/ui/UnitFrameQVContractManagementContractGrid.h"
#include "client/contracts/ui/UnitFrameQVContractManagementSearch.h"
#include "client/contracts/ui/UnitFrameQVContractManagementTreeView.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/core/UnitQuarnelServer.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitDragSource.h"
#include "platform/ui/UnitTreeView.h"
#include "tests/TestPaths.h"
#include "tests/client/suppliers/ui/SuppliersUiTestSupport.h"

namespace {

using TPage = TFrameContractManagement::TPage;

TTreeNode* OpenChild(TTreeNode* node, const std::string& text) {
  if (node) node->Expand(false);
  for (int i = 0; node && i < node->Count(); ++i)
    if (node->Item(i)->Text() == text) return node->Item(i);
  return nullptr;
}

// What /usr/bin/python3 prints running code on a file.
std::string PythonOn(const std::string& code, const std::string& file) {
  std::string output;
  if (FILE* pipe = popen(("/usr/bin/python3 -c \"" + code + "\" '" + file + "' 2>&1").c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    pclose(pipe);
  }
  return output;
}

class ContractManagementFrame : public TSuppliersServiceTest {
protected:
  void SetUp() override {
    TSuppliersServiceTest::SetUp();
    RegisterSearchDataObjects();
    RegisterContractSearchDataObjects();
    InitializeQVPermissionsCache();
    FXslRoot = GXslRootFolder;
    FDebugXml = GDebugXml;
    GXslRootFolder = SourceDir() + "/xslroot/en/";
    GDebugXml = true;  // the source tree's style sheets, not enciphered
    TFrameContractManagement::SetBrowserFactory([](QWidget*) { return std::make_unique<HeadlessBrowser>(); });
    Frame = std::make_unique<TFrameContractManagement>();
    Frame->HasPermission = [](int) { return true; };
    Frame->ShowDashboard();
  }
  void TearDown() override {
    Frame.reset();
    TFrameContractManagement::SetBrowserFactory({});
    GXslRootFolder = FXslRoot;
    GDebugXml = FDebugXml;
    FinalizeQVPermissionsCache();
    TSuppliersServiceTest::TearDown();
  }

  TTreeView& Tree() { return *Frame->FrameTreeView->TreeView; }
  TTreeNode* Root(const std::string& text) {
    for (int i = 0; i < Tree().TopLevelCount(); ++i)
      if (Tree().TopLevelNode(i)->Text() == text) return Tree().TopLevelNode(i);
    return nullptr;
  }
  TTreeNode* SharedFolder(std::initializer_list<const char*> path) {
    TTreeNode* node = OpenChild(Root("All Contracts"), "Inbox");
    for (const char* name : path) node = OpenChild(node, name);
    return node;
  }
  void Select(TTreeNode* node) {
    ASSERT_NE(node, nullptr);
    Tree().SetSelected(node);
  }
  void Pick(TPage page) { Frame->PageControlRight->setCurrentIndex(page); }

  std::string FXslRoot;
  bool FDebugXml = false;
  std::unique_ptr<TFrameContractManagement> Frame;
};

TEST_F(ContractManagementFrame, TheNodeBringsUpItsPageUnlessTheUserPickedAnother) {
  EXPECT_EQ(Tree().Selected()->Text(), "My Contracts");
  EXPECT_EQ(Frame->ActivePage(), TFrameContractManagement::pgDashboard);
  EXPECT_FALSE(Frame->PageVisible(TFrameContractManagement::pgContractList));
  EXPECT_FALSE(Frame->PageVisible(TFrameContractManagement::pgReport));
  EXPECT_EQ(Frame->StatusText(0), "") << "no count on a root, though its list exists";
  // The roots stand in their order.
  std::vector<std::string> roots;
  for (int i = 0; i < Tree().TopLevelCount(); ++i) roots.push_back(Tree().TopLevelNode(i)->Text());
  EXPECT_EQ(roots, (std::vector<std::string>{"My Contracts", "Contracts Assigned to Me", "All Contracts", "Saved Searches",
                                             "Contract Filters"}));

  Select(SharedFolder({"Packaging", "Cartons and trays", "Northern Europe"}));
  EXPECT_EQ(Frame->ActivePage(), TFrameContractManagement::pgContractList);
  EXPECT_EQ(Frame->StatusText(0), "2 contract(s) in this list");
  EXPECT_EQ(Frame->FrameContractGrid->Model().RowCount(), 2);
  // The user picks Report; another folder keeps it.
  Pick(TFrameContractManagement::pgReport);
  Select(SharedFolder({"Packaging", "Films and wraps"}));
  EXPECT_EQ(Frame->ActivePage(), TFrameContractManagement::pgReport);
  EXPECT_NE(Frame->PageHTML(TFrameContractManagement::pgReport).find("Paper Co - foam inserts 2027"), std::string::npos);
  // A root again: its dashboard; then a folder brings the list back.
  Select(Root("My Contracts"));
  EXPECT_EQ(Frame->ActivePage(), TFrameContractManagement::pgDashboard);
  Select(SharedFolder({"Services"}));
  EXPECT_EQ(Frame->ActivePage(), TFrameContractManagement::pgContractList);
  // The audit log of contracts, of the one selected contract when there is one.
  std::vector<TAuditLogRequest> audits;
  Frame->OpenAuditLog = [&](const TAuditLogRequest& request) { audits.push_back(request); };
  Frame->ActionAuditLogExecute();
  Frame->FrameContractGrid->Model().SelectRow(0, false);
  Frame->ActionAuditLogExecute();
  ASSERT_EQ(audits.size(), 2u);
  EXPECT_EQ(audits[0].ObjectType, 8);
  EXPECT_FALSE(audits[0].ObjectId.has_value());
  EXPECT_EQ(audits[1].ObjectId, 7016);
  EXPECT_EQ(audits[1].ExternalId, "Credit Pack Ltd. - shrink sleeves 2026");
  // A saved search lists what it finds: the master services agreements.
  Select(OpenChild(Root("Saved Searches"), "Master services agreements"));
  TContractGridModel& grid = Frame->FrameContractGrid->Model();
  ASSERT_GT(grid.RowCount(), 0);
  for (int row = 0; row < grid.RowCount(); ++row)
    EXPECT_EQ(grid.Cell(grid.ColumnByTag(cgcType), row), "Master services agreement") << row;
}

TEST_F(ContractManagementFrame, TheReportIsMadeAgainOnlyWhenTheGridsSettingsChanged) {
  Select(SharedFolder({"Packaging", "Cartons and trays", "Northern Europe"}));
  Pick(TFrameContractManagement::pgReport);
  const int rendered = Frame->RenderCount(TFrameContractManagement::pgReport);
  EXPECT_NE(Frame->PageHTML(TFrameContractManagement::pgReport).find("Contract Description"), std::string::npos);
  Pick(TFrameContractManagement::pgContractList);
  Pick(TFrameContractManagement::pgReport);
  EXPECT_EQ(Frame->RenderCount(TFrameContractManagement::pgReport), rendered) << "nothing changed";
  Pick(TFrameContractManagement::pgContractList);
  TContractGridModel& grid = Frame->FrameContractGrid->Model();
  grid.SetColumnVisible(grid.ColumnByTag(cgcDescription), false);
  Pick(TFrameContractManagement::pgReport);
  EXPECT_EQ(Frame->RenderCount(TFrameContractManagement::pgReport), rendered + 1);
  EXPECT_EQ(Frame->PageHTML(TFrameContractManagement::pgReport).find("Contract Description"), std::string::npos);
}

TEST_F(ContractManagementFrame, ValuesReachTheViewsAsText) {
  auto contract = TQVDataObjectFactory::CreateObjectFromXML<TQVContract>(
      "<qn:contract xmlns:qn=\"quarnel-node-2.2\" contractid=\"7001\" contracttypeid=\"7101\" contractstateid=\"1\" "
      "name=\"&lt;img src=x onerror=alert(1)&gt; &amp; Co\" description=\"one&lt;br /&gt;&lt;b&gt;two&lt;/b&gt;\"/>",
      true);
  Frame->ShowItem(contract.get());
  const std::string& html = Frame->PageHTML(TFrameContractManagement::pgContractList);
  EXPECT_EQ(html.find("<img src=x"), std::string::npos) << html;
  EXPECT_NE(html.find("&lt;img src=x onerror=alert(1)&gt; &amp; Co"), std::string::npos);
  EXPECT_EQ(html.find("<b>two"), std::string::npos);
  EXPECT_NE(html.find("one<br>"), std::string::npos) << "a stored line break is a line break";
  // Drafting allows Submit (1) and Cancel (9).
  EXPECT_NE(html.find("Submit for Approval"), std::string::npos);
}

TEST_F(ContractManagementFrame, ANewFolderIsStoredAndARefusedNameLeavesTheOldOne) {
  Select(SharedFolder({"Services"}));
  ASSERT_TRUE(Frame->ActionNewFolder->Enabled());
  Frame->ActionNewFolderExecute();
  TTreeNode* node = Tree().Selected();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->Text(), "New Folder");
  bool accept = true;
  std::string text = "Bad/Name";
  EXPECT_THROW(Tree().OnEdited(&Tree(), node, text, accept), std::exception);
  EXPECT_FALSE(accept);
  accept = true;
  text = "Quarterly reviews";
  Tree().OnEdited(&Tree(), node, text, accept);
  EXPECT_TRUE(accept);

  // The next session finds it under Services.
  TFrameContractManagement again;
  again.HasPermission = [](int) { return true; };
  again.ShowDashboard();
  TTreeView& tree = *again.FrameTreeView->TreeView;
  TTreeNode* all = nullptr;
  for (int i = 0; i < tree.TopLevelCount(); ++i)
    if (tree.TopLevelNode(i)->Text() == "All Contracts") all = tree.TopLevelNode(i);
  TTreeNode* services = OpenChild(OpenChild(all, "Inbox"), "Services");
  ASSERT_NE(services, nullptr);
  services->Expand(false);
  EXPECT_NE(OpenChild(services, "Quarterly reviews"), nullptr);
}

// A contract link for a contract the grid does not list finds it by its internal id and selects
// it, the one result; an id that is no number finds nothing and selects nothing.
TEST_F(ContractManagementFrame, ASelectLinkForAContractNotListedFindsItByItsId) {
  Select(SharedFolder({"Services"}));
  ASSERT_TRUE(Frame->ExecuteLinkAction("ActionWebBrowserSelectContract", "contractid=7001"));
  TQVContract* selected = Frame->FrameContractGrid->Model().SelectedContract();
  ASSERT_NE(selected, nullptr) << "found by the search";
  EXPECT_EQ(selected->GetContractID().GetAsString(), "7001");
  ASSERT_TRUE(Frame->ExecuteLinkAction("ActionWebBrowserSelectContract", "contractid=seven"));
  EXPECT_EQ(Frame->FrameContractGrid->Model().SelectedContract(), nullptr);
}

TEST_F(ContractManagementFrame, ThePageExportsCarryTheShownPagesChartsAsPictures) {
  IWebBrowser& browser = Frame->ActiveBrowser();
  browser.LoadHTML("<html><head><title>Contract chart</title></head><body><p>Contracts by state</p>"
                   "<object width=\"240\" height=\"120\"><p>fallback</p></object></body></html>",
                   "");
  const std::string document = browser.GetDocumentHTML();
  RegisterHtmlToDocxNodeClasses();  // as the start-up hub does
  SetWordDocumentExporter(SaveXhtmlAsDocx);
  std::vector<std::string> opened;
  SetDefaultProgramOpener([&](const std::string& path, std::string&) {
    opened.push_back(path);
    return true;
  });
  struct TRestore {
    ~TRestore() {
      SetDefaultProgramOpener({});
      SetWordDocumentExporter({});
    }
  } restore;
  EXPECT_TRUE(Frame->ActionExportToWord->Execute());
  EXPECT_TRUE(Frame->ActionExportToExcel->Execute());
  EXPECT_EQ(browser.GetDocumentHTML(), document) << "the page is untouched";
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(PythonOn("import sys,docx\n"
                     "d=docx.Document(sys.argv[1])\n"
                     "for s in d.inline_shapes: print('picture',s.width,s.height)\n"
                     "print([p.text for p in d.paragraphs if p.text])\n",
                     opened[0]),
            "picture 2286000 1143000\n['Contracts by state']\n");
  EXPECT_EQ(PythonOn("import sys,zipfile\n"
                     "z=zipfile.ZipFile(sys.argv[1])\n"
                     "print([n for n in z.namelist() if n.startswith('xl/media/')])\n"
                     "print('fallback' in z.read('xl/sharedStrings.xml').decode())\n",
                     opened[1]),
            "['xl/media/image1.png']\nFalse\n");
  for (const std::string& file : opened) std::filesystem::remove(file);
}

TEST_F(ContractManagementFrame, AFilterDeletedInTheTreeLeavesTheGridsFilterMenuAtOnce) {
  TFrameQVContractManagementContractGrid& grid = *Frame->FrameContractGrid;
  const auto menuEntries = [&] {
    std::vector<std::string> names;
    for (QAction* action : grid.MenuFilter->actions())
      if (!action->isSeparator() && action->objectName().startsWith("MenuItemFilter")) names.push_back(action->text().toStdString());
    return names;
  };
  ASSERT_EQ(menuEntries(), std::vector<std::string>{"Film contracts"});
  Select(OpenChild(Root("Contract Filters"), "Film contracts"));
  Frame->SetTreeCommandFocus(true);
  Frame->UpdateActions();
  ASSERT_TRUE(Frame->ActionDelete->Enabled());
  Prompt.ExpectMessageDlg("Are you sure you want to delete the filter \"Film contracts\"?", mrOk);
  Frame->ActionDelete->Execute();
  ASSERT_TRUE(Prompt.Done()) << Prompt.Pending();
  EXPECT_EQ(OpenChild(Root("Contract Filters"), "Film contracts"), nullptr);
  EXPECT_TRUE(menuEntries().empty()) << "no deleted filter to pick until the next load";
  EXPECT_FALSE(grid.ButtonFilter->isEnabled());
  EXPECT_TRUE(grid.Model().FilterItems().empty());
  EXPECT_EQ(grid.Model().FilterCollection().GetList().FindByKey("7451"), nullptr) << "nor does the placement after a change find it";
}

}  // namespace

namespace {

// "Manage Attendees" sends the contracts' attendees before its dialog closes: with the service
// gone, the failure is told while the dialog is still open with the renamed party, and OK may be
// pressed again or the dialog cancelled.
TEST_F(ContractManagementFrame, AFailedAttendeeSaveKeepsTheManagerOpenWithItsEdits) {
  Select(SharedFolder({"Packaging", "Cartons and trays", "Northern Europe"}));
  TContractGridModel& grid = Frame->FrameContractGrid->Model();
  ASSERT_EQ(grid.RowCount(), 2);
  grid.SetRowSelected(0, true);
  grid.SetRowSelected(1, true);
  Frame->UpdateActions();
  ASSERT_TRUE(Frame->ActionManageAttendees->Enabled());
  std::string partyWithTheMessage = "(the dialog was closed)";
  Prompt.OnPrompt = [&](const TPromptCall& call) {
    if (call.Kind != TPromptKind::pkMessageDlg) return;
    for (TForm* open : TForm::Forms())
      if (auto* form = dynamic_cast<TFormQVContractsAttendeeManager*>(open); form && form->IsModal())
        partyWithTheMessage = form->Frame->Grid->topLevelItem(0)->text(1).toStdString();
  };
  Prompt.ExpectModal("TFormQVContractsAttendeeManager", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormQVContractsAttendeeManager&>(modal);
    QTreeWidget& rows = *form.Frame->Grid;
    EXPECT_EQ(rows.topLevelItem(0)->text(1).toStdString(), "Buyer Ltd");
    rows.topLevelItem(0)->setSelected(true);
    Prompt.ExpectInputQuery("Please enter the new name for this contract party:", true, "Buyer Limited");
    form.Frame->ActionRename->Execute();
    Service->Stop();
    Prompt.ExpectMessageDlg("", mrOk);  // the failed connection
    form.ButtonOK->click();
    return form.ModalResult() == mrOk ? mrOk : mrCancel;
  });
  Frame->ActionManageAttendees->Execute();
  Prompt.OnPrompt = nullptr;
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
  EXPECT_EQ(partyWithTheMessage, "Buyer Limited") << "the dialog had closed before its save failed";
}

}  // namespace

namespace {

std::vector<std::string> ChildTexts(TTreeNode* node) {
  std::vector<std::string> texts;
  if (node) node->Expand(false);
  for (int i = 0; node && i < node->Count(); ++i) texts.push_back(node->Item(i)->Text());
  return texts;
}

std::vector<std::string> GridNames(TFrameContractManagement& frame) {
  TContractGridModel& grid = frame.FrameContractGrid->Model();
  std::vector<std::string> names;
  for (int row = 0; row < grid.RowCount(); ++row) names.push_back(grid.Cell(grid.ColumnByTag(cgcName), row));
  return names;
}

bool Lists(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Drags under the test platform end at once without a drop (its drag does nothing), so the
// drag's events are sent to the tree where the target is drawn: from source (the tree: its
// selected node; the grid: its selected rows) over target and, with drop, let go there. True
// when the tree took the drag.
bool DragOnto(TFrameContractManagement& frame, QWidget* source, TTreeNode* target, bool drop) {
  TTreeView* tree = frame.FrameTreeView->TreeView;
  std::unique_ptr<QMimeData> data;
  if (source == tree) {
    data.reset(tree->model()->mimeData({tree->currentIndex()}));
  } else {
    data = std::make_unique<QMimeData>();
    MarkDragSource(*data, source);
  }
  if (!data || !target) return false;
  tree->scrollToItem(target);
  const QPoint at = tree->visualItemRect(target).center();
  const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
  QDragEnterEvent enter(at, actions, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(tree->viewport(), &enter);
  QDragMoveEvent move(at, actions, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(tree->viewport(), &move);
  if (drop && move.isAccepted()) {
    QDropEvent dropped(QPointF(at), actions, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &dropped);
    QApplication::processEvents();
  }
  return move.isAccepted();
}

TEST_F(ContractManagementFrame, DropsOnTheTreeMoveFoldersAndContractsAndTheRefusedOnesLeaveItAsItWas) {
  Frame->resize(1400, 900);
  Frame->show();
  QApplication::processEvents();
  const std::string paper = "Paper Co - foam inserts 2027";
  TTreeNode* cartons = SharedFolder({"Packaging", "Cartons and trays"});
  ASSERT_NE(OpenChild(cartons, "Northern Europe"), nullptr);

  // Refused: a folder into its own sub-folder, a personal folder into the shared tree.
  Select(SharedFolder({"Packaging"}));
  EXPECT_FALSE(DragOnto(*Frame, &Tree(), cartons, true));
  Select(OpenChild(OpenChild(Root("My Contracts"), "Inbox"), "Follow up this week"));
  EXPECT_FALSE(DragOnto(*Frame, &Tree(), SharedFolder({}), true));
  EXPECT_EQ(ChildTexts(SharedFolder({"Packaging"})), (std::vector<std::string>{"Cartons and trays", "Films and wraps"}));

  // "Northern Europe" onto "Services": moved and selected where it went.
  Select(SharedFolder({"Packaging", "Cartons and trays", "Northern Europe"}));
  ASSERT_TRUE(DragOnto(*Frame, &Tree(), SharedFolder({"Services"}), true));
  EXPECT_EQ(ChildTexts(SharedFolder({"Packaging", "Cartons and trays"})), std::vector<std::string>{});
  EXPECT_EQ(ChildTexts(SharedFolder({"Services"})), std::vector<std::string>{"Northern Europe"});
  EXPECT_EQ(Tree().Selected()->Text(), "Northern Europe");

  // A contract of "Films and wraps" from the grid: not onto its own folder nor the other tree.
  Select(SharedFolder({"Packaging", "Films and wraps"}));
  QApplication::processEvents();
  TContractGridModel& grid = Frame->FrameContractGrid->Model();
  ASSERT_TRUE(Lists(GridNames(*Frame), paper));
  for (int row = 0; row < grid.RowCount(); ++row)
    if (grid.Cell(grid.ColumnByTag(cgcName), row) == paper) grid.SelectRow(row, false);
  QTableView* rows = Frame->FrameContractGrid->Grid;
  EXPECT_FALSE(DragOnto(*Frame, rows, SharedFolder({"Packaging", "Films and wraps"}), false));
  EXPECT_FALSE(DragOnto(*Frame, rows, OpenChild(Root("My Contracts"), "Inbox"), false)) << "the other tree";
  ASSERT_TRUE(DragOnto(*Frame, rows, SharedFolder({"Packaging"}), true));
  EXPECT_FALSE(Lists(GridNames(*Frame), paper)) << "the folder's list is loaded again";
  Select(SharedFolder({"Packaging"}));
  QApplication::processEvents();
  EXPECT_TRUE(Lists(GridNames(*Frame), paper)) << "it lies in Packaging";

  // The next session's tree has the folder where it went.
  TFrameContractManagement again;
  again.HasPermission = [](int) { return true; };
  again.ShowDashboard();
  TTreeView& tree = *again.FrameTreeView->TreeView;
  TTreeNode* all = nullptr;
  for (int i = 0; i < tree.TopLevelCount(); ++i)
    if (tree.TopLevelNode(i)->Text() == "All Contracts") all = tree.TopLevelNode(i);
  EXPECT_EQ(ChildTexts(OpenChild(OpenChild(all, "Inbox"), "Services")), std::vector<std::string>{"Northern Europe"});
}

// The search panel's "Move Filter..." offers both trees, a tree with folders as a submenu whose
// first entry is the tree itself.
TEST_F(ContractManagementFrame, TheMoveFiltersMenuOffersBothTreesWithTheirFolders) {
  Frame->ActionSearch->Execute();
  TFrameQVContractManagementSearch& search = *Frame->FrameSearch;
  search.ButtonCreateMoveFilterPopup();
  std::vector<std::string> places;
  for (QAction* entry : search.MenuMoveFilter->actions()) places.push_back(entry->text().toStdString());
  EXPECT_EQ(places, (std::vector<std::string>{"My Contracts", "All Contracts"}));
  QMenu* shared = search.MenuMoveFilter->actions().size() == 2 ? search.MenuMoveFilter->actions()[1]->menu() : nullptr;
  ASSERT_NE(shared, nullptr) << "All Contracts has folders: a submenu";
  emit shared->aboutToShow();
  std::vector<std::string> folders;
  for (QAction* entry : shared->actions())
    if (!entry->isSeparator()) folders.push_back(entry->text().toStdString());
  EXPECT_EQ(folders, (std::vector<std::string>{"All Contracts", "Packaging", "Services"}));
}

}  // namespace
