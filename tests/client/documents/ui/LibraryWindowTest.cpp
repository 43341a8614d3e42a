// The document library window against the stand-in's sample libraries: roots per mode, lazy
// loading, the list, the picker's Finish, folder operations, deletes, the search, cut, copy and
// paste, drag-and-drop acceptance, the page and the revision download.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QDateEdit>
#include <QLineEdit>
#include <QStackedWidget>
#include <filesystem>
#include <set>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "client/documents/ui/UnitFormLibraryDocuments.h"
#include "client/documents/ui/UnitLibraryDocumentImages.h"
#include "client/shell/ui/UnitQuarnelControlHelpers.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitTreeView.h"
#include "tests/client/core/ConnectionTestSupport.h"
#include "tests/client/core/QnTestSupport.h"
#include "tools/localservice/LocalStore.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/TestPaths.h"

namespace {

class LibraryWindow : public connection_test::TConnectionWorldOf<UiTest> {
protected:
  void SetUp() override {
    TConnectionWorldOf<UiTest>::SetUp();
    // The installation's style sheets as they stand in the source tree, not enciphered.
    GDebugXml = true;
    // A fixed zone makes the time checks independent of the machine. Berlin is one hour ahead of
    // UTC in winter, which is what the list's 13:00 and the search's 23:00 of the day before rest
    // on.
    SetLocalTimeZone("Europe/Berlin");
    GXslRootFolder = SourceDir() + "/xslroot/en/";
    GWebRootFolder = SourceDir() + "/webroot/";
    Service = StartTestService(false);
    // The form then gets a HeadlessBrowser as its page view, so a test can cast WebBrowser back to
    // that type and read the HTML.
    SetLibraryBrowserFactory([](QWidget*) { return std::make_unique<HeadlessBrowser>(); });
    // The lambda looks into Granted at the time of each call, so a test changes the permissions by
    // assigning the set before it opens a window. With the set empty, each permission asked for is
    // refused.
    SetLibraryPermissionTest([this](int permission) { return Granted.count(permission) > 0; });
  }
  // The form goes first, while the service, the session and the hooks it was opened with still
  // exist. The permission hook captures this fixture and therefore must be removed before the
  // fixture is destroyed.
  void TearDown() override {
    Form.reset();
    SetLibraryPermissionTest({});
    SetLibraryBrowserFactory({});
    SetLocalTimeZone("");
    TConnectionWorldOf<UiTest>::TearDown();
  }

  // Signs in as tester (42, full rights) or bidder (43, partial rights).
  void SignIn(const std::string& user = "tester") {
    // Replaces the global session, so a form opened under the old one must be gone by now;
    // OpenWindow resets Form before it calls this.
    GQuarnelServer = std::make_unique<TQuarnelServer>("library-test");
    GQuarnelServer->SetUI(&UI);
    // Any name other than "tester" gets user id 43, so a third user would need its own case here.
    const std::string id = user == "tester" ? "42" : "43";
    GQuarnelServer->LoadConnection(
        LoadDataXml(ConnectionXml(*Service, " userid=\"" + id + "\" subdomain=\"sample\"", user, user == "tester" ? "secret" : user)));
  }
  TFormLibraryDocuments& OpenWindow(int mode = 0, bool saveMode = false, const std::string& user = "tester") {
    Form.reset();
    // The session is reused as long as the user stays the same. In a run of tester, tester,
    // bidder, the first and the third call sign in.
    if (!GQuarnelServer || CurrentUser != user) SignIn(user);
    CurrentUser = user;
    Form = CreateForm<TFormLibraryDocuments>();
    Form->Open(mode, saveMode);
    return *Form;
  }
  // Reads the captions in display order, so comparisons against it check the order of the roots as
  // well as their names.
  std::vector<std::string> TopCaptions() const {
    std::vector<std::string> captions;
    for (int i = 0; i < Form->TreeView->TopLevelCount(); ++i) captions.push_back(Form->TreeView->TopLevelNode(i)->Text());
    return captions;
  }
  // Gives the direct children only. A null node and a node that has not been loaded both give an
  // empty list, so an empty result does not prove that the folder is empty on the service.
  static std::vector<std::string> Children(TTreeNode* node) {
    std::vector<std::string> captions;
    for (int i = 0; node && i < node->Count(); ++i) captions.push_back(node->Item(i)->Text());
    return captions;
  }
  std::vector<std::string> ListCaptions() const {
    std::vector<std::string> captions;
    for (int i = 0; i < Form->ListView->ItemCount(); ++i) captions.push_back(Form->ListView->Items(i)->Caption());
    return captions;
  }
  // Selects each caption in turn from the top level (each selection loads its node).
  TTreeNode* Select(const std::vector<std::string>& path) {
    // Null stands for the top level, so the first caption is looked up among the roots and each
    // later one among the children of the node just selected. For {"Attachments", "Terms"},
    // "Terms" can be found because selecting "Attachments" has loaded its children.
    TTreeNode* node = nullptr;
    for (const std::string& caption : path) {
      node = Form->FindNodeByCaption(node, caption);
      if (!node) {
        // Records the failure without ending the test, so a caller that uses the returned node has
        // to reckon with null.
        ADD_FAILURE() << "no node " << caption;
        return nullptr;
      }
      Form->SelectNode(node);
    }
    return node;
  }
  // Returns the first row with this caption or -1. Captions need not be unique, so a second row of
  // the same name cannot be reached this way.
  int ListIndex(const std::string& caption) const {
    for (int i = 0; i < Form->ListView->ItemCount(); ++i)
      if (Form->ListView->Items(i)->Caption() == caption) return i;
    return -1;
  }
  // Makes the list the source of the commands instead of the tree, and replaces its selection with
  // the given rows. The ASSERT leaves this helper only, not the calling test, so a missing caption
  // leaves the selection incomplete and the actions not updated.
  void SelectInList(const std::vector<std::string>& captions) {
    Form->SetListFocused(true);
    Form->ListView->SetItemIndex(-1);
    for (const std::string& caption : captions) {
      const int index = ListIndex(caption);
      ASSERT_GE(index, 0) << caption;
      Form->ListView->Items(index)->SetSelected(true);
    }
    // Enabled states depend on the selection and on which side has the focus, so they are brought
    // up to date after both are set.
    Form->UpdateActions();
  }
  // The stored item, as the stand-in keeps it.
  TXMLNode Stored(const std::string& element, const std::string& id) {
    // Looks straight into the store, past the session, so it shows what was saved and not what the
    // window believes. An object that is gone gives an empty node, which tests false; the delete
    // test relies on that.
    const std::optional<std::string> xml = Service->Store().ObjectXml({element, id});
    return xml ? LoadXML(*xml) : TXMLNode();
  }
  // Compares the folder id of each stored document. Links are stored as documents of their own and
  // are therefore counted too.
  std::vector<TXMLNode> StoredDocumentsIn(const std::string& folderId) {
    std::vector<TXMLNode> found;
    for (const TStoreKey& key : Service->Store().Objects("qn:librarydocument")) {
      const TXMLNode item = Stored(key.Element, key.Id);
      if (item.GetAttribute("librarydocumentfolderid") == folderId) found.push_back(item);
    }
    return found;
  }
  // Later matches overwrite earlier ones, so the last request with this root element wins, counted
  // from the latest ClearRequests. Without a match the result is an empty node.
  TXMLNode LastRequestOf(const std::string& rootName) const {
    TXMLNode found;
    for (const TLocalServiceRequest& request : Service->Requests())
      if (request.RootName == rootName) found = LoadXML(request.RequestXml);
    // Registers the qn prefix on the parsed request; callers go on to use paths such as
    // "qn:librarydocument" in SelectSingleNode.
    if (found) SetDocumentSelectionNamespaces(found.OwnerDocument(), Qn);
    return found;
  }

  // Declared before Form, so that the form would be destroyed first even without the reset in
  // TearDown.
  std::unique_ptr<TLocalService> Service;
  std::unique_ptr<TFormLibraryDocuments> Form;
  // The permission numbers the signed-in user holds, as the hook set in SetUp reports them.
  std::set<int> Granted;
  // The user of the last OpenWindow call, compared there to decide whether a new sign-in is
  // needed.
  std::string CurrentUser;
};

// Walks a table of modes and permissions. Beside the roots it checks that mode 0 is the managing
// window, with edit toolbar and multiple selection, while the other modes are pickers with the
// button panel and single selection.
TEST_F(LibraryWindow, EachModeShowsItsRootsAndReportsNeedTheCustomReportsPermission) {
  struct TCase {
    int Mode;
    bool Reports;
    std::vector<std::string> Roots;
  };
  // Permission 516 adds the four report libraries: mode 0 goes from four roots to eight, and mode
  // 6 from none to one.
  const TCase cases[] = {
      {0, false, {"Attachments", "Survey Templates", "E-mail Templates", "Document Templates"}},
      {0, true,
       {"Attachments", "Survey Templates", "E-mail Templates", "Document Templates", "Project Report Templates",
        "Optimization Report Templates", "Contract Management Report Templates", "Survey Report Templates"}},
      {1, false, {"Attachments"}},
      {2, false, {"Document Templates"}},
      {4, true, {"E-mail Templates"}},
      {6, false, {}},
      {6, true, {"Project Report Templates"}},
      {7, true, {"Contract Management Report Templates"}},
      {8, true, {"Optimization Report Templates"}},
      {9, true, {"Survey Report Templates"}},
  };
  for (const TCase& c : cases) {
    // Set before the window opens, since the roots are compared directly after opening.
    Granted = c.Reports ? std::set<int>{516} : std::set<int>{};
    OpenWindow(c.Mode);
    EXPECT_EQ(TopCaptions(), c.Roots) << "mode " << c.Mode << (c.Reports ? " with 516" : "");
    EXPECT_EQ(Form->ToolBarEdit->isVisibleTo(Form.get()), c.Mode == 0) << c.Mode;
    EXPECT_EQ(Form->PanelButtons->isVisibleTo(Form.get()), c.Mode != 0) << c.Mode;
    EXPECT_EQ(Form->ListView->MultiSelect(), c.Mode == 0) << c.Mode;
    // A tree without roots, as in mode 6 without the permission, has no first node that could be
    // selected.
    if (!c.Roots.empty()) {
      EXPECT_EQ(Form->TreeView->Selected(), Form->TreeView->GetFirstNode()) << "the first root is selected";
    }
  }
  EXPECT_EQ(Form->CurrentUser().GetAttribute("userid"), "42");
  EXPECT_EQ(Form->Caption(), "Document Library");
}

// Follows one folder through its life: listed by its parent but not received, loaded on first
// selection, closed when left, reused on return and asked for again by Refresh. The last part
// selects a document that the store has deleted in the meantime.
TEST_F(LibraryWindow, NodesLoadWhenSelectedOnceAndAVanishedNodeSaysSo) {
  OpenWindow();
  TTreeNode* root = Form->TreeView->GetFirstNode();
  EXPECT_EQ(Children(root), (std::vector<std::string>{"Datasheets", "Terms", "Steel", "Company Profile"}));
  TTreeNode* datasheets = root->Item(0);
  EXPECT_EQ(TFormLibraryDocuments::GetNodeKind(datasheets), 8);
  EXPECT_EQ(TFormLibraryDocuments::GetNodeKind(root->Item(2)), 10) << "a linked folder";
  EXPECT_EQ(TFormLibraryDocuments::GetNodeKind(root->Item(3)), 12);
  EXPECT_TRUE(datasheets->HasChildren()) << "not received: it may have children";
  EXPECT_EQ(datasheets->Count(), 0);

  // Emptied right before the selection, so the count of 1 covers that selection alone and not the
  // requests made while opening.
  Service->ClearRequests();
  Form->SelectNode(datasheets);
  EXPECT_EQ(Service->RequestCount(), 1u);
  const TXMLNode request = LastRequestOf("librarydocumentfolder");
  ASSERT_TRUE(request);
  EXPECT_EQ(request.GetAttribute("librarydocumentfolderid"), "101");
  EXPECT_FALSE(request.HasChildNodes()) << "the node's own element, without children";
  EXPECT_EQ(Children(datasheets), (std::vector<std::string>{"Steel", "Valve Datasheet"}));
  EXPECT_EQ(TFormLibraryDocuments::GetNodeKind(datasheets), 9) << "selected: open";
  // The received mark on the node's XML tells a loaded node from a merely listed one; it is why
  // the return to this node further down sends nothing.
  EXPECT_EQ(GetTreeNodeXml(datasheets).GetAttribute("received"), "true");
  EXPECT_FALSE(GetTreeNodeXml(datasheets).GetAttribute("treenodeid").empty());

  Form->SelectNode(root);
  EXPECT_EQ(TFormLibraryDocuments::GetNodeKind(datasheets), 8) << "left and not expanded: closed";
  Service->ClearRequests();
  Form->SelectNode(datasheets);
  EXPECT_EQ(Service->RequestCount(), 0u) << "received nodes are not asked for again";
  Form->ActionRefresh->Execute();
  EXPECT_EQ(Service->RequestCount(), 1u) << "Refresh asks again";

  // A document deleted behind the window's back.
  Service->Store().ApplyUpdate(LoadXML(std::string("<qn:librarydocument ") + Qn + " librarydocumentid=\"1005\" deleted=\"1\"/>"), "42");
  // The tree still shows this node from the earlier load of the root. It has not been received
  // itself, so selecting it must ask the service, which no longer has the document.
  TTreeNode* profile = Form->FindNodeByCaption(root, "Company Profile");
  // Caught by hand rather than with EXPECT_THROW, because the wording of the message is checked as
  // well.
  try {
    Form->SelectNode(profile);
    ADD_FAILURE() << "no error";
  } catch (const std::exception& error) {
    EXPECT_NE(std::string(error.what()).find("This item no longer exists in the database."), std::string::npos)
        << error.what();
  }
  EXPECT_EQ(Form->FindNodeByCaption(root, "Company Profile"), profile) << "the node stays";
  // The failed load must also give up the busy state; otherwise the window would go on refusing
  // selections, as the next test shows for a load under way.
  EXPECT_FALSE(Form->Busy());
}

// The session's UI hears of every request while it is on the way.
class TBusyUI : public TScriptedQuarnelServerUI {
public:
  // Runs inside the session's call to ShowBusyCursor, that is, in the middle of a request. An
  // empty function is skipped.
  std::function<void()> OnBusy;
  bool ShowBusyCursor() override {
    if (OnBusy) OnBusy();
    return TScriptedQuarnelServerUI::ShowBusyCursor();
  }
};

// Uses the busy callback to re-enter the form while its own request is running. The refused calls
// must return false, send nothing and leave the selection with the node that is being loaded.
TEST_F(LibraryWindow, WhileANodeLoadsSelectingExpandingAndLoadingAreRefused) {
  OpenWindow();
  TTreeNode* root = Form->TreeView->GetFirstNode();
  TTreeNode* datasheets = Form->FindNodeByCaption(root, "Datasheets");
  TTreeNode* terms = Form->FindNodeByCaption(root, "Terms");
  TBusyUI busyUI;
  int tries = 0;
  busyUI.OnBusy = [&] {
    // Only the first call makes the attempts; later ones merely count. If one of the attempts sent
    // a request, this callback would run again and tries would end at 2 instead of 1.
    if (tries++ > 0) return;
    EXPECT_TRUE(Form->Busy());
    EXPECT_FALSE(Form->SelectNode(terms));
    EXPECT_FALSE(Form->LoadNode(terms, true));
    EXPECT_FALSE(Form->ExpandNode(terms));
  };
  GQuarnelServer->SetUI(&busyUI);
  Form->SelectNode(datasheets);
  // Puts the fixture's UI back before the next request. The session was given a pointer to busyUI,
  // which is a local object and ends with this test.
  GQuarnelServer->SetUI(&UI);
  EXPECT_EQ(tries, 1) << "one request: the refused ones sent nothing";
  EXPECT_EQ(Form->TreeView->Selected(), datasheets);
  EXPECT_NE(GetTreeNodeXml(terms).GetAttribute("received"), "true");
  EXPECT_FALSE(Form->Busy());
  EXPECT_TRUE(Form->SelectNode(terms)) << "afterwards it works again";
}

// Covers the right-hand side of the window: order and column widths of the list, the sort toggle,
// and the switch to a page when a document is selected.
TEST_F(LibraryWindow, TheListShowsFoldersThenDocumentsAndSortsByColumn) {
  OpenWindow();
  // No selection is needed here, because opening the window already selects the first root.
  EXPECT_EQ(ListCaptions(), (std::vector<std::string>{"Datasheets", "Steel", "Terms", "Company Profile"}));
  // The window as the user sees it, for a look at its captions and columns.
  Form->show();
  // Lets Qt lay out the shown window before the column widths are measured below.
  QApplication::processEvents();
  EXPECT_TRUE(Form->grab().save("/tmp/library-window.png"));
  const QFontMetrics metrics = Form->ListView->fontMetrics();
  // Each column must hold its own heading and, with room to spare, the longest text in it, so that
  // nothing is cut off in the sample data.
  for (int i = 0; i < Form->ListView->ColumnCount(); ++i) {
    EXPECT_GE(Form->ListView->columnWidth(i), Form->ListView->header()->sectionSizeHint(i)) << "caption of column " << i;
    for (int row = 0; row < Form->ListView->ItemCount(); ++row) {
      TListItem* item = Form->ListView->Items(row);
      // Column 0 is the item's caption and the subitems start at column 1, so column 3 is
      // SubItem(2), the time.
      const std::string text = i == 0 ? item->Caption() : item->SubItem(i - 1);
      EXPECT_LT(metrics.horizontalAdvance(QString::fromStdString(text)), Form->ListView->columnWidth(i))
          << text << " in column " << i;
    }
  }
  TListItem* profile = Form->ListView->Items(3);
  EXPECT_EQ(profile->SubItem(0), "profile.pdf");
  EXPECT_EQ(profile->SubItem(1), "Tess Tester");
  EXPECT_EQ(profile->SubItem(2), FormatDateTime("c", EncodeDate(2025, 11, 30) + EncodeTime(13, 0, 0, 0))) << "local time";
  EXPECT_EQ(profile->SubItem(3), "Tester Tess");
  EXPECT_EQ(TFormLibraryDocuments::GetItemKind(profile), 12);
  EXPECT_EQ(TFormLibraryDocuments::GetItemKind(Form->ListView->Items(1)), 10);
  EXPECT_EQ(Form->TreeNodeOfListItem(profile), Form->FindNodeByCaption(Form->TreeView->GetFirstNode(), "Company Profile"));

  // Ascending order keeps folders, linked ones included, ahead of documents and sorts by time
  // within each group.
  Form->SortList(3);  // by time
  EXPECT_EQ(ListCaptions(), (std::vector<std::string>{"Terms", "Datasheets", "Steel", "Company Profile"}));
  // The same column a second time turns the direction round. The whole order is reversed, the
  // grouping too, so the one document moves from the last row to the first.
  Form->SortList(3);
  EXPECT_EQ(ListCaptions(), (std::vector<std::string>{"Company Profile", "Steel", "Datasheets", "Terms"}))
      << "descending puts documents first";
  EXPECT_FALSE(Form->SortAscending());
  Form->SortList(0);
  EXPECT_TRUE(Form->SortAscending()) << "another column starts ascending";

  // A document shows as a page, not a list.
  Select({"Attachments", "Company Profile"});
  EXPECT_EQ(Form->PanelRight->currentIndex(), 0);
  // Succeeds only because SetUp installed the headless factory. The pointer is checked before use,
  // since a cast to the wrong type gives null.
  auto* browser = dynamic_cast<HeadlessBrowser*>(Form->WebBrowser);
  ASSERT_NE(browser, nullptr);
  const std::string page = browser->GetDocumentHTML();
  EXPECT_NE(page.find("Company Profile"), std::string::npos);
  EXPECT_NE(page.find("ActionDownloadRevision"), std::string::npos);
  EXPECT_NE(page.find("ActionForm"), std::string::npos);
  EXPECT_EQ(Form->ResourceAuthentication().GetAttribute("username"), "tester");
  EXPECT_FALSE(Form->ResourceAuthentication().HasAttribute("password")) << "no password in a page";
  EXPECT_TRUE(browser->ContextMenu(10, 10)) << "the window's menu, not the browser's";
}

// A revision id from the service reaches the page's script only as an attribute's text.
TEST(LibraryPage, ARevisionIdNeverBecomesScript) {
  // The revision id holds an apostrophe, a closing bracket and a call. Copied into a handler's
  // quoted argument, it would end the string there and leave the word alert inside the handler,
  // which is what the loop below looks for.
  const TXMLNode document = LoadXML(
      "<qn:librarydocument xmlns:qn=\"quarnel-node-2.2\" librarydocumentid=\"1\" name=\"D\" librarydocumenttypeid=\"1\">"
      "<qn:librarydocumentrevisions><qn:librarydocumentrevision librarydocumentrevisionid=\"1');alert('x\" revision=\"1\" "
      "iscurrent=\"1\" isdeleted=\"0\" filename=\"a.pdf\"/></qn:librarydocumentrevisions></qn:librarydocument>");
  // This test runs without the fixture, so it saves the global flag, sets it while the style sheet
  // is loaded, and puts it back itself.
  const bool debugXml = GDebugXml;
  GDebugXml = true;  // the source tree's plain style sheet
  TXSLProcessor processor =
      GetStylesheet(SourceDir() + "/xslroot/en/repository/Repository.xsl").CreateProcessor();
  GDebugXml = debugXml;
  processor.AddParameter("GFormType", "0");
  const std::string html = processor.Transform(document);
  ASSERT_NE(html.find("ActionViewRevision"), std::string::npos) << html;
  int handlers = 0;
  // Steps through the handlers in the HTML. The offset 9 is the length of the search text,
  // onclick= plus its opening quote, so start is the first character of the handler, which runs up
  // to the next quote.
  for (size_t at = html.find("onclick=\""); at != std::string::npos; at = html.find("onclick=\"", at + 1)) {
    const size_t start = at + 9;
    const std::string handler = html.substr(start, html.find('"', start) - start);
    EXPECT_EQ(handler.find("alert"), std::string::npos) << handler;
    ++handlers;
  }
  // Keeps the loop from passing without having looked at anything, for instance if the page had no
  // handlers at all.
  EXPECT_GE(handlers, 2);
}

// The first half signs in the user with partial rights, the second half goes back to tester for
// the report library.
TEST_F(LibraryWindow, ItemsWithoutTheVisibleRightAndUntypedReportsStayHidden) {
  OpenWindow(0, false, "bidder");
  EXPECT_EQ(TopCaptions(), (std::vector<std::string>{"Attachments", "Survey Templates", "E-mail Templates",
                                                     "Document Templates"}));
  // Both the tree and the list are compared, because a hidden item must be missing from each of
  // them.
  Select({"Attachments", "Datasheets"});
  EXPECT_EQ(Children(Form->TreeView->Selected()), std::vector<std::string>{"Steel"}) << "Valve Datasheet is hidden";
  EXPECT_EQ(ListCaptions(), std::vector<std::string>{"Steel"});
  // The right belongs to the selected folder, not to the user as a whole: the same action is on
  // here and off one level deeper.
  EXPECT_TRUE(Form->ActionNewFolder->Enabled()) << "Modify on the folder";
  Select({"Attachments", "Datasheets", "Steel"});
  EXPECT_FALSE(Form->ActionNewFolder->Enabled()) << "Visible only";
  EXPECT_FALSE(Form->ActionCopy->Enabled());

  Granted = {516};
  // The change of user makes OpenWindow sign in again. Granted is filled beforehand, as mode 6 has
  // no root without the permission.
  OpenWindow(6, false, "tester");
  TTreeNode* reports = Form->TreeView->GetFirstNode();
  // "Lots and Bids" is the sample project report template of the custom reports.
  EXPECT_EQ(Children(reports), (std::vector<std::string>{"Lots and Bids", "Bid Summary", "Bid Sheet"}))
      << "no file type set: hidden";
  EXPECT_EQ(TFormLibraryDocuments::GetNodeKind(reports->Item(0)), 66);
  EXPECT_EQ(TFormLibraryDocuments::GetNodeKind(reports->Item(1)), 67);
  EXPECT_EQ(TFormLibraryDocuments::GetNodeKind(reports->Item(2)), 66);
}

// Takes the picker through four endings: overwriting an existing template, naming a new one,
// having no library to create in, and choosing a file without the right to read it. Each starts
// with a fresh window, so no result is carried over.
TEST_F(LibraryWindow, FinishChecksRightsAndTheNameBoxPicksOrNamesATemplate) {
  OpenWindow(2, true);
  EXPECT_TRUE(Form->PanelTemplateName->isVisibleTo(Form.get()));
  Select({"Document Templates", "Letters"});
  EXPECT_FALSE(Form->ActionOK->Enabled());
  // The match ignores case: "award LETTER" finds document 1020 and selects its row, which makes it
  // the chosen document.
  Form->EditTemplateName->setText("award LETTER");
  EXPECT_EQ(Form->ListView->ItemIndex(), 0) << "the existing document is selected";
  ASSERT_TRUE(Form->ChosenDocument());
  EXPECT_EQ(Form->ChosenDocument().GetAttribute("librarydocumentid"), "1020");
  EXPECT_TRUE(Form->ActionOK->Enabled());
  // The scripted answer has to be queued before the action runs, because the question is asked
  // during Execute.
  Prompt.ExpectMessageDlg("overwrite the existing file", mrCancel);
  Form->ActionOK->Execute();
  EXPECT_EQ(Form->ModalResult(), mrNone) << "Cancel keeps the window open";
  Prompt.ExpectMessageDlg("overwrite the existing file", mrOk);
  Form->ActionOK->Execute();
  EXPECT_EQ(Form->ModalResult(), mrOk);
  const TXMLNode chosen = LoadXML(Form->GetSelectedDocumentXML());
  EXPECT_EQ(chosen.GetAttribute("received"), "true") << "asked for in full";

  // A new name: a new document for the folder.
  OpenWindow(2, true);
  Select({"Document Templates", "Letters"});
  Form->EditTemplateName->setText("Rejection Letter");
  // No row matches the new name, so nothing is chosen; Finish is still on because the name alone
  // is enough to create a document.
  EXPECT_EQ(Form->ListView->SelectedCount(), 0);
  EXPECT_FALSE(Form->ChosenDocument());
  EXPECT_TRUE(Form->ActionOK->Enabled());
  Form->ActionOK->Execute();
  EXPECT_EQ(Form->ModalResult(), mrOk);
  // The result is built from the place selected in the tree: folder 110 and root 3 come from
  // there, the owner is the signed-in user 42.
  const TXMLNode created = LoadXML(Form->GetSelectedDocumentXML());
  EXPECT_EQ(created.NodeName(), "qn:librarydocument");
  EXPECT_EQ(created.GetAttribute("name"), "Rejection Letter");
  EXPECT_EQ(created.GetAttribute("librarydocumentfolderid"), "110");
  EXPECT_EQ(created.GetAttribute("librarydocumentrootid"), "3");
  EXPECT_EQ(created.GetAttribute("librarydocumenttypeid"), "4");
  EXPECT_EQ(created.GetAttribute("owneruserid"), "42");

  // A report mode without the permission: nothing to choose and nowhere to create.
  OpenWindow(6, true);
  EXPECT_TRUE(TopCaptions().empty());
  Form->EditTemplateName->setText("New report");
  // Typing a name turns Finish on even though the tree is empty. That there is no folder to create
  // in comes out only when the action runs, and the window then stays open.
  EXPECT_TRUE(Form->ActionOK->Enabled());
  EXPECT_THROW(Form->ActionOKExecute(), EQuarnelError);
  EXPECT_EQ(Form->ModalResult(), mrNone);

  // Picking without the Read right.
  OpenWindow(1, false, "bidder");
  Select({"Attachments", "Company Profile"});
  ASSERT_TRUE(Form->ChosenDocument());
  // Selecting the document is allowed; the Read right is checked when Finish is carried out.
  try {
    Form->ActionOKExecute();
    ADD_FAILURE() << "no error";
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "You do not have permission to use this file.");
  }
}

// Creates a folder, renames it, has a rename refused and reopens the window. The two tree events
// are called directly here; the in-place editor has a test of its own further down.
TEST_F(LibraryWindow, NewFoldersAndRenamesAreStoredAndReloaded) {
  OpenWindow();
  TTreeNode* terms = Select({"Attachments", "Terms"});
  ASSERT_TRUE(Form->ActionNewFolder->Enabled());
  Form->ActionNewFolder->Execute();
  // The new folder becomes the selected node, which is how the test gets hold of it.
  TTreeNode* created = Form->TreeView->Selected();
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->Parent(), terms);
  EXPECT_EQ(created->Text(), "New Folder");
  // Its id is needed to find the folder in the store; the parent id 103 checked next is that of
  // Terms.
  const std::string id = GetTreeNodeXml(created).GetAttribute("librarydocumentfolderid");
  EXPECT_FALSE(id.empty());
  EXPECT_EQ(Stored("qn:librarydocumentfolder", id).GetAttribute("parentfolderid"), "103");
  EXPECT_FALSE(created->HasChildren()) << "received and empty: no expand button";

  ASSERT_TRUE(Form->TreeViewEditing(created));
  // The ampersand and angle brackets must survive the way through the request XML, into the store
  // and back into the caption.
  Form->TreeViewEdited(created, "Drawings & <Plans>");
  EXPECT_EQ(Stored("qn:librarydocumentfolder", id).GetAttribute("name"), "Drawings & <Plans>");
  Service->ClearRequests();
  Form->TreeViewEdited(created, "Drawings & <Plans>");
  EXPECT_EQ(Service->RequestCount(), 1u) << "the same text is still sent";

  // A refused rename puts the old caption back.
  Service->PushStatusHead(TLocalService::ErrorHead("Refused"));
  // The error queued above answers the next request, which is this rename. The exception reaches
  // the caller, and the caption must agree with the stored name again.
  EXPECT_THROW(Form->TreeViewEdited(created, "Other"), std::exception);
  EXPECT_EQ(created->Text(), "Drawings & <Plans>");

  EXPECT_FALSE(Form->TreeViewEditing(Form->FindNodeByCaption(terms, "Standard Terms"))) << "documents are not renamed";

  // A new window under the same session has to fetch the folder again, so the caption found below
  // comes from the service and not from the old tree.
  OpenWindow();
  Select({"Attachments", "Terms"});
  EXPECT_NE(ListIndex("Drawings & <Plans>"), -1) << "the stand-in keeps it";
}

// The user may delete Standard Terms (1003) but not Pipe Datasheet (1004). The permitted one must
// go although the other is refused.
TEST_F(LibraryWindow, DeletingSeveralItemsSkipsTheOneWithoutTheRight) {
  OpenWindow(0, false, "bidder");
  Select({"Attachments", "Terms"});
  SelectInList({"Standard Terms", "Pipe Datasheet"});
  // One question covers the whole selection, so one answer is queued for two items.
  Prompt.ExpectMessageDlg("delete the selected items", mrOk);
  Form->ActionDeleteExecute();
  EXPECT_EQ(ListCaptions(), std::vector<std::string>{"Pipe Datasheet"});
  EXPECT_EQ(Form->ListView->SelectedCount(), 1) << "the one without the right stays selected";
  EXPECT_FALSE(Stored("qn:librarydocument", "1003")) << "deleted on the service";
  EXPECT_TRUE(Stored("qn:librarydocument", "1004"));
  // A delete travels as an ordinary update whose document carries isdeleted="1".
  EXPECT_EQ(LastRequestOf("update").SelectSingleNode("qn:librarydocument").GetAttribute("isdeleted"), "1");

  // Opened again to show that the list matches the service and was not just trimmed on screen.
  OpenWindow(0, false, "bidder");
  Select({"Attachments", "Terms"});
  EXPECT_EQ(ListCaptions(), std::vector<std::string>{"Pipe Datasheet"});
}

// Runs three searches in one window, by name, by last name and by date, then clears them. All of
// them share one results root, so the node pointer taken after the first search stays valid to the
// end.
TEST_F(LibraryWindow, SearchFindsByNameReviserAndDateAndClearEmptiesTheResults) {
  OpenWindow();
  EXPECT_FALSE(Form->ButtonSearch->isEnabled());
  EXPECT_FALSE(Form->ButtonSearchClear->isEnabled());
  Form->EditSearchName->setText("pipe");
  ASSERT_TRUE(Form->ButtonSearch->isEnabled());
  Form->ButtonSearchClick();
  // The results root is added behind the libraries, so it is the last top-level node: four roots
  // become five.
  TTreeNode* results = Form->TreeView->TopLevelNode(Form->TreeView->TopLevelCount() - 1);
  EXPECT_EQ(results->Text(), "Search Results");
  EXPECT_EQ(Form->TreeView->Selected(), results);
  // The same name occurs under Steel and under Terms; the results list both entries rather than
  // merging them by caption.
  EXPECT_EQ(Children(results), (std::vector<std::string>{"Pipe Datasheet", "Pipe Datasheet"}));
  EXPECT_EQ(ListCaptions().size(), 2u);
  // After a search the button is off until a criterion changes, as it was before the first input.
  EXPECT_FALSE(Form->ButtonSearch->isEnabled());
  EXPECT_EQ(LastRequestOf("librarydocumentsearch").GetAttribute("name"), "pipe");

  // Found items: no delete or permissions from the search root.
  Form->SelectNode(results->Item(0));
  EXPECT_FALSE(Form->ActionDelete->Enabled());
  EXPECT_TRUE(Form->ActionCopy->Enabled());

  Form->EditSearchName->clear();
  Form->EditSearchLastName->setText("bidder");
  Form->ButtonSearchClick();
  EXPECT_EQ(Form->TreeView->TopLevelCount(), 5) << "one results root";
  EXPECT_EQ(Children(results), std::vector<std::string>{"Valve Datasheet"});

  Form->EditSearchLastName->clear();
  Form->CheckBoxSearchAfter->setChecked(true);
  // Midnight of 5 March 2026 in Berlin is 23:00 on 4 March in UTC, and the request carries the UTC
  // value.
  Form->DateSearchAfter->setDate(QDate(2026, 3, 5));
  Form->ButtonSearchClick();
  const TXMLNode request = LastRequestOf("librarydocumentsearch");
  EXPECT_EQ(request.GetAttribute("revisedafter"), "2026-03-04T23:00:00") << "local midnight in UTC";
  // A cleared field is left out of the request altogether instead of being sent empty.
  EXPECT_FALSE(request.HasAttribute("lastname"));
  EXPECT_EQ(Children(results), (std::vector<std::string>{"Lots and Bids", "Survey Answers and Scores", "Pipe Datasheet",
                                                         "Pipe Datasheet", "Bid Summary", "Bid Sheet", "Savings Report",
                                                         "Contract Status", "Survey Results"}));

  Form->ButtonSearchClearClick();
  EXPECT_EQ(results->Count(), 0);
  EXPECT_EQ(Form->TreeView->TopLevelCount(), 5) << "the root stays";
  EXPECT_FALSE(Form->CheckBoxSearchAfter->isChecked());
  EXPECT_FALSE(Form->ButtonSearch->isEnabled());
  EXPECT_FALSE(Form->ButtonSearchClear->isEnabled());
}

// The buffer changes its meaning after the first paste: a cut item can be moved once, and from
// then on it is pasted as a link.
TEST_F(LibraryWindow, CutAndPasteTwiceMovesThenLinks) {
  OpenWindow();
  TTreeNode* root = Form->TreeView->GetFirstNode();
  Select({"Attachments", "Company Profile"});
  ASSERT_TRUE(Form->ActionCut->Enabled());
  Form->ActionCut->Execute();
  EXPECT_EQ(Form->FindNodeByCaption(root, "Company Profile"), nullptr) << "cut items leave the view";
  // With the cut node gone from the tree, the selection falls back to its parent.
  EXPECT_EQ(Form->TreeView->Selected(), root);
  EXPECT_EQ(Form->BufferRootId(), "1");

  Select({"Attachments", "Terms"});
  ASSERT_TRUE(Form->ActionPaste->Enabled());
  Form->ActionPaste->Execute();
  EXPECT_EQ(Stored("qn:librarydocument", "1005").GetAttribute("librarydocumentfolderid"), "103") << "moved";
  // Resetting this mark after a successful move is what turns the next paste into a link.
  EXPECT_EQ(LoadXML(Form->ClipboardBuffer()).GetAttribute("wascut"), "0");
  EXPECT_NE(ListIndex("Company Profile"), -1) << "the container was reloaded";

  Form->ActionPaste->Execute();
  int links = 0;
  for (const TXMLNode& item : StoredDocumentsIn("103"))
    if (item.GetAttribute("linkdocumentid") == "1005") ++links;
  EXPECT_EQ(links, 1) << "the second paste links";
  // The four are Standard Terms, Pipe Datasheet, the moved Company Profile and the link to it.
  EXPECT_EQ(Children(Form->TreeView->Selected()).size(), 4u);
}

// The mark for a move may be cleared only after the service has accepted it. Cleared too early,
// the second attempt would create a link and leave the document where it was.
TEST_F(LibraryWindow, AFailedMoveIsRetriedAsAMove) {
  OpenWindow();
  Select({"Attachments", "Company Profile"});
  Form->ActionCut->Execute();
  Select({"Attachments", "Terms"});
  // Queued after the target is selected, because the selection may send a request of its own and
  // would then use up the error meant for the paste.
  Service->PushStatusHead(TLocalService::ErrorHead("The service is busy."));
  EXPECT_THROW(Form->ActionPasteExecute(), std::exception);
  EXPECT_EQ(LoadXML(Form->ClipboardBuffer()).GetAttribute("wascut"), "1") << "still a move";
  Form->ActionPasteExecute();
  EXPECT_EQ(Stored("qn:librarydocument", "1005").GetAttribute("librarydocumentfolderid"), "103");
  // Two documents were there before and one came in; a link in addition would make it four.
  EXPECT_EQ(StoredDocumentsIn("103").size(), 3u) << "moved, no link made";
}

// Copies an item that is itself a link and pastes it with a document selected, so both the source
// and the target have to be resolved to something else.
TEST_F(LibraryWindow, CopiedLinksPointAtTheOriginalAndPasteFollowsTheTarget) {
  OpenWindow();
  TTreeNode* terms = Select({"Attachments", "Terms"});
  SelectInList({"Pipe Datasheet"});  // the link to 1001
  ASSERT_TRUE(Form->ActionCopy->Enabled());
  Form->ActionCopy->Execute();
  EXPECT_EQ(LoadXML(Form->ClipboardBuffer()).GetAttribute("wascut"), "0");

  // Onto a document at the root: into the root.
  Select({"Attachments", "Company Profile"});
  ASSERT_TRUE(Form->ActionPaste->Enabled());
  Form->ActionPaste->Execute();
  const TXMLNode item = LastRequestOf("update").SelectSingleNode("qn:updatelibrarydocuments/qn:librarydocument");
  ASSERT_TRUE(item);
  // The new link names 1001, the document behind the copied link, and not the link's own id, so
  // links do not form chains.
  EXPECT_EQ(item.GetAttribute("linkdocumentid"), "1001");
  EXPECT_FALSE(item.HasAttribute("librarydocumentid"));
  // A folder id is missing because the selected document lies directly under the root. The missing
  // document id marks the item as new.
  EXPECT_FALSE(item.HasAttribute("librarydocumentfolderid"));
  EXPECT_EQ(item.GetAttribute("hascustompermissions"), "0");
  EXPECT_EQ(Children(Form->TreeView->GetFirstNode()).size(), 5u) << "the root has the new link";
  (void)terms;

  // Another library root: Paste is off.
  Select({"Document Templates"});
  // The buffer remembers the library it was filled from, here root 1. Document Templates is root
  // 3, so Paste goes off, and it comes back on in the first library.
  EXPECT_FALSE(Form->ActionPaste->Enabled());
  Select({"Attachments"});
  EXPECT_TRUE(Form->ActionPaste->Enabled());
}

// Tries targets against the dragged items, first from the tree and then from the list, and finally
// carries out a drop as a move.
TEST_F(LibraryWindow, DropsAreAcceptedOnFoldersOfTheSameLibraryOnly) {
  OpenWindow();
  TTreeNode* root = Form->TreeView->GetFirstNode();
  // Selecting Datasheets also loads it; the Steel node below it is needed as a target and does not
  // exist before that.
  TTreeNode* datasheets = Select({"Attachments", "Datasheets"});
  TTreeNode* steel = Form->FindNodeByCaption(datasheets, "Steel");
  TTreeNode* terms = Form->FindNodeByCaption(root, "Terms");
  TTreeNode* profile = Form->FindNodeByCaption(root, "Company Profile");
  TTreeNode* templates = Form->FindNodeByCaption(nullptr, "Document Templates");

  // From the tree: Datasheets is dragged.
  Form->SetListFocused(false);
  Form->UpdateActions();
  struct TCase {
    const char* Name;
    TTreeNode* Target;
    bool Accepted;
  };
  // The second argument of CanDropOn is false for a drag from the tree. The parent is refused
  // because the folder already lies there, and the places at or below the folder because it cannot
  // contain itself.
  const TCase tree[] = {
      {"another folder", terms, true},       {"itself", datasheets, false}, {"below itself", steel, false},
      {"its parent", root, false},           {"a document", profile, false},    {"another library", templates, false},
      {"nothing", nullptr, false},
  };
  for (const TCase& c : tree) EXPECT_EQ(Form->CanDropOn(c.Target, false), c.Accepted) << "tree: " << c.Name;

  // From the list of the root: Datasheets (a folder) and Company Profile are dragged.
  Form->SelectNode(root);
  SelectInList({"Datasheets", "Company Profile"});
  // The whole selection is judged together: Company Profile alone could go into Datasheets, but
  // Datasheets is dragged as well, so that target is refused.
  const TCase list[] = {
      {"another folder", terms, true},          {"the dragged folder", datasheets, false},
      {"below the dragged folder", steel, false}, {"the list's own container", root, false},
      {"a document", profile, false},
  };
  for (const TCase& c : list) EXPECT_EQ(Form->CanDropOn(c.Target, true), c.Accepted) << "list: " << c.Name;

  // The root itself cannot be dragged anywhere.
  Form->SetListFocused(false);
  Form->SelectNode(root);
  EXPECT_FALSE(Form->CanDropOn(terms, false));

  // A drop copies into the target and leaves the clipboard alone.
  Select({"Attachments", "Company Profile"});
  Form->ActionCopy->Execute();
  const std::string clipboard = Form->ClipboardBuffer();
  Form->SelectNode(root);
  SelectInList({"Company Profile"});
  // The drop itself moves nothing yet. It settles the target, and one of the two commands, copy or
  // move, then does the work.
  Form->DropOn(terms);
  ASSERT_TRUE(Form->ActionCopySelectedItems->Enabled());
  EXPECT_TRUE(Form->ActionMoveSelectedItems->Enabled());
  Form->ActionMoveSelectedItems->Execute();
  EXPECT_EQ(Stored("qn:librarydocument", "1005").GetAttribute("librarydocumentfolderid"), "103");
  // The clipboard was filled before the drop and must be the same text afterwards, so a drop may
  // not use the buffer of Copy and Paste.
  EXPECT_EQ(Form->ClipboardBuffer(), clipboard);
  EXPECT_EQ(Form->BufferRootId(), "1");
}

TEST_F(LibraryWindow, SaveRevisionAsDownloadsThroughTheSessionIntoASafeName) {
  OpenWindow();
  Select({"Attachments", "Datasheets", "Steel", "Pipe Datasheet"});
  const TXMLNode document = GetTreeNodeXml(Form->TreeView->Selected());
  // The path in the next statement uses the qn prefix, which the node's document must know first.
  SetDocumentSelectionNamespaces(document.OwnerDocument(), Qn);
  const TXMLNode revision = document.SelectSingleNode("qn:librarydocumentrevisions/qn:librarydocumentrevision[@revision='2']");
  ASSERT_TRUE(revision);
  EXPECT_NE(revision.GetAttribute("href").find(Service->Host()), std::string::npos) << "served by the stand-in";
  const std::string target = Root + "pipe.pdf";
  Prompt.ExpectFileName(target);
  EXPECT_TRUE(SaveRevisionAs(revision, false));
  EXPECT_EQ(connection_test::ReadRaw(target), "Revision 2 of Pipe Datasheet\n");
  EXPECT_TRUE(IsClientWrittenFile(target));
  EXPECT_EQ(Prompt.Calls.back().Kind, TPromptKind::pkFileName);

  // Cancelling the file dialog is an ordinary outcome: the function returns false and does not
  // throw.
  Prompt.ExpectFileNameCancel();
  EXPECT_FALSE(SaveRevisionAs(revision, false));
}

// Compares pictures of kinds the window must let the user tell apart; for each pair, equal images
// are the failure.
TEST(LibraryImages, EveryKindHasItsOwnPicture) {
  TImageList* images = LibraryDocumentImages();
  // Kinds serve as indexes into the list, so 68 pictures cover 0 to 67, the highest kind used in
  // these tests.
  ASSERT_EQ(images->Count(), 68);
  EXPECT_EQ(LibraryDocumentImages(), images) << "drawn once";
  EXPECT_FALSE(DrawLibraryKindPicture(8).toImage() == DrawLibraryKindPicture(9).toImage()) << "open differs from closed";
  EXPECT_FALSE(DrawLibraryKindPicture(8).toImage() == DrawLibraryKindPicture(10).toImage()) << "linked differs";
  EXPECT_FALSE(DrawLibraryKindPicture(8).toImage() == DrawLibraryKindPicture(16).toImage()) << "libraries differ";
  EXPECT_FALSE(DrawLibraryKindPicture(66).toImage() == DrawLibraryKindPicture(67).toImage());
}

}  // namespace

namespace {

// Checks the same commands in two places: their enabled states for a selected document, and which
// menu items remain visible in the popup.
TEST_F(LibraryWindow, ItemCommandsFollowTheRightsAndTheContextMenuShowsWhatIsOn) {
  OpenWindow();
  Select({"Attachments", "Company Profile"});
  for (TAction* action : {Form->ActionNewDocument, Form->ActionEditProperties, Form->ActionRevisions,
                          Form->ActionPermissions, Form->ActionViewTemplates})
    EXPECT_TRUE(action->Enabled()) << action->Name();
  EXPECT_FALSE(Form->ActionOpenEditor->Enabled()) << "not in mode 0";
  EXPECT_FALSE(Form->ActionOpenEditor->Visible()) << "only in the report modes";
  EXPECT_EQ(Form->ActionDelete->ShortCut(), "Ctrl+Del");

  // The handler is called directly, so visibility is worked out without a menu opening on screen
  // and waiting for input.
  Form->PopupMenu->OnPopup(Form->PopupMenu);
  std::vector<std::string> shown;
  for (TMenuItem* item : Form->MenuItemEdit->SubItems())
    if (item->Visible()) shown.push_back(item->Action()->Name());
  EXPECT_EQ(shown, (std::vector<std::string>{"ActionNewDocument", "ActionNewFolder", "ActionDelete", "ActionRevisions",
                                             "ActionViewTemplates", "ActionPermissions", "ActionCut", "ActionCopy",
                                             "ActionRefresh"}))
      << "a document's New Folder and New Attachment go to its folder";
  // The popup has hidden items of the Edit menu, and both share them. Opening the Edit menu itself
  // must therefore show every one again.
  Form->MenuItemEdit->OnPopup(Form->MenuItemEdit);
  for (TMenuItem* item : Form->MenuItemEdit->SubItems()) EXPECT_TRUE(item->Visible()) << item->Name();
}

}  // namespace

namespace {

// Goes through the real in-place editor, unlike the earlier rename test: Enter must store the
// name, Escape must leave both service and caption untouched.
TEST_F(LibraryWindow, RenamingInPlaceSendsOnEnterAndNothingOnEscape) {
  OpenWindow();
  // The editor is reached by sending it keys, so the window is shown for this test.
  Form->show();
  TTreeNode* terms = Select({"Attachments", "Terms"});
  ASSERT_TRUE(Form->ActionRename->Enabled());
  Form->ActionRename->Execute();
  // The tree creates its line edit when editing starts, so it can be found only after Rename has
  // run, and is looked up anew for the second round.
  auto* editor = Form->TreeView->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText("Contract Terms");
  SendKey(editor, Qt::Key_Return);
  QCoreApplication::processEvents();  // the delegate commits on a queued call
  EXPECT_EQ(Stored("qn:librarydocumentfolder", "103").GetAttribute("name"), "Contract Terms");
  EXPECT_EQ(terms->Text(), "Contract Terms");

  Service->ClearRequests();
  Form->ActionRename->Execute();
  editor = Form->TreeView->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText("Ignored");
  SendKey(editor, Qt::Key_Escape);
  // Queued calls are run before counting; a commit still waiting in the queue would otherwise go
  // unnoticed.
  QCoreApplication::processEvents();
  EXPECT_EQ(Service->RequestCount(), 0u);
  EXPECT_EQ(terms->Text(), "Contract Terms");
  Form->hide();
}

}  // namespace
