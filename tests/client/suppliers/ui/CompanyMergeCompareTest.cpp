// Merging and comparing companies, the dashboard's links and the workspace's saved searches,
// offscreen against the stand-in: the merge is sent and the company gone in the next session, the
// comparison shown and exported, the links run the workspace's own commands.

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include <QCoreApplication>
#include <QLabel>

#include "client/core/UnitCompanyPickerEntryPoint.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/suppliers/UnitCompanyMerge.h"
#include "client/suppliers/ui/UnitFormQVCompanyCompare.h"
#include "client/suppliers/ui/UnitFormQVMergeCompanies.h"
#include "client/suppliers/ui/UnitFrameQVCompanySearchGrid.h"
#include "client/shell/ui/UnitQuarnelControlHelpers.h"
#include "client/shell/UnitWebBrowserLinkExecutor.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/ui/UnitPageControl.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/suppliers/ui/CompaniesAndUsersFixture.h"
#include "tests/TestPaths.h"
#include "tests/client/shell/ui/SearchGridTestSupport.h"
#include "client/shell/ui/UnitFrameSearchGrid.h"
#include "platform/ui/UnitNextGrid.h"
#include "client/core/UnitQuarnelDataFiles.h"

namespace {

// A picker that answers with one company element.
class TFixedPicker : public ICompanyPicker {
public:
  explicit TFixedPicker(std::string xml) : FXml(std::move(xml)) {}
  // Checks that one company is asked for, then answers with the XML given at construction,
  // whatever text came in. An empty answer returns false, as when nothing is picked.
  bool SelectCompaniesOrUsers(int mode, std::string& text) override {
    EXPECT_EQ(mode, cpmPickOneCompany);
    text = FXml;
    return !text.empty();
  }

private:
  std::string FXml;
};

// The values go into the XML as they are, so the caller has to escape them: an ampersand in a name
// must be passed as its entity, or the element cannot be parsed.
std::string Picked(const char* id, const char* name, const char* type, const char* enabled) {
  return std::string("<qn:companies xmlns:qn=\"quarnel-node-2.2\"><qn:company companyid=\"") + id + "\" name=\"" + name +
         "\" permissionusertypeid=\"" + type + "\" isenabled=\"" + enabled + "\"/></qn:companies>";
}

// The merge object of a slave row, as the workspace fills it.
std::unique_ptr<TQVMergeCompanies> MergeOf(const char* id, const char* name, const char* enabled) {
  std::unique_ptr<TQVMergeCompanies> merge = TQVMergeCompanies::Create();
  // Only the slave is filled; the master stays empty until the dialog's picker sets it.
  FillMergeCompany(merge->GetSlaveCompany(),
                   LoadXML(std::string("<qn:company xmlns:qn=\"quarnel-node-2.2\" companyid=\"") + id + "\" name=\"" + name +
                           "\" permissionusertypeid=\"1\" isenabled=\"" + enabled + "\"/>"));
  return merge;
}

class MergeCompaniesDialog : public TSuppliersServiceTest {};

TEST_F(MergeCompaniesDialog, TheTargetIsPickedAndTheQuestionsFollowTheStates) {
  // Before a target the line asks for one and OK is off.
  {
    // Prepare() works on the caller's merge object, which is why a picked target shows up in that
    // object in the cases below. It is declared before the form so that it outlives it.
    std::unique_ptr<TQVMergeCompanies> merge = MergeOf("9208", "Sheffield &amp; Sons", "1");
    TFormQVMergeCompanies form;
    form.Prepare(*merge);
    EXPECT_EQ(form.LabelMergeCompanyName->text().toStdString(), "Sheffield & Sons");
    EXPECT_EQ(form.LabelTargetName->text().toStdString(), "<Select Company to Continue>");
    EXPECT_FALSE(form.ActionOK->Enabled());
    // Picking the company being deleted itself is refused by the merge's own check.
    form.PickerFactory = [] { return std::make_unique<TFixedPicker>(Picked("9208", "Sheffield &amp; Sons", "1", "1")); };
    // Picking turns OK on even for the same company, since the check comes only with OK. It throws
    // before any question is asked, and the dialog gets no result.
    form.ActionSelectTargetExecute();
    EXPECT_TRUE(form.ActionOK->Enabled());
    EXPECT_THROW(form.ActionOKExecute(), EQVCompanyError);
    EXPECT_EQ(form.ModalResult(), mrNone);
  }
  struct TCase {
    const char* Name;
    const char* SlaveEnabled;
    const char* MasterEnabled;
    std::vector<TModalResult> Answers;  // the inactive question (when asked), then the final one
    bool Inactive;
    TModalResult Result;
  };
  // The extra question belongs to one combination, an inactive company merged into an active one.
  // A No ends the sequence, so it is the last answer in its list, and gives mrNone.
  const TCase cases[] = {
      {"inactive into active, both yes", "0", "1", {mrYes, mrYes}, true, mrOk},
      {"inactive into active, no to the first", "0", "1", {mrNo}, true, mrNone},
      {"inactive into active, no to the second", "0", "1", {mrYes, mrNo}, true, mrNone},
      {"active into inactive asks only the final question", "1", "0", {mrYes}, false, mrOk},
      {"active into active, no", "1", "1", {mrNo}, false, mrNone},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TScriptedQuarnelPrompt& prompt = Prompt;
    std::unique_ptr<TQVMergeCompanies> merge = MergeOf("9208", "Sheffield Sheet Limited", c.SlaveEnabled);
    TFormQVMergeCompanies form;
    form.Prepare(*merge);
    form.PickerFactory = [&] { return std::make_unique<TFixedPicker>(Picked("9207", "Sheffield Sheet Ltd", "1", c.MasterEnabled)); };
    form.ActionSelectTargetExecute();
    EXPECT_EQ(form.LabelTargetName->text().toStdString(), "Sheffield Sheet Ltd");
    // Counts the answers used up. With an inactive slave and {mrYes, mrNo} the first question
    // takes Yes and the final one No. With {mrNo} it is 1 after the first question, equal to the
    // size, so the final question is not expected at all.
    size_t answer = 0;
    if (c.Inactive) prompt.ExpectMessageDlg("is inactive so all its users", c.Answers[answer++]);
    if (answer < c.Answers.size())
      prompt.ExpectMessageDlg("moving all data from Sheffield Sheet Limited to Sheffield Sheet Ltd and then deleting the "
                              "Sheffield Sheet Limited company",
                              c.Answers[answer++]);
    form.ActionOKExecute();
    EXPECT_TRUE(prompt.Done());
    EXPECT_EQ(form.ModalResult(), c.Result);
    // A refusal keeps the choice.
    EXPECT_EQ(merge->GetMasterCompany().GetCompanyID().GetText(), "9207");
  }
}

class CompanyMergeCompare : public CompaniesAndUsers {
protected:
  void SetUp() override {
    CompaniesAndUsers::SetUp();
    GXslRootFolder = SourceDir() + "/xslroot/en/";
    StartWithRights();
    // 420 is the own company, which the service refuses to have merged away; a test below relies
    // on it.
    GQuarnelServer->SetCompanyId("420");
    // The installation's own right definitions: merging (519) is one the test definitions lack.
    FSavedDataFolder = GDataFolder;
    GDataFolder = SourceDir() + "/data/";
    // The definitions are read from GDataFolder when the permissions are initialized, so after the
    // folder changes they have to be dropped and read again. Setting the folder alone would leave
    // the test definitions in force.
    FinalizeQuarnelPermissions();
    InitializeQuarnelPermissions();
  }
  void TearDown() override {
    Form.reset();
    // GDataFolder is a global, so the old value is put back before the base class tears down and
    // other tests run.
    GDataFolder = FSavedDataFolder;
    CompaniesAndUsers::TearDown();
  }
  std::string FSavedDataFolder;
  // The dashboard switch and the browser factories are set before Initialize(), so that what it
  // builds already uses them. Form holds the workspace; a test that wants a second session resets
  // it, reconnects and calls this again.
  TFrameCompaniesAndUsers& OpenWorkspace() {
    Form = CreateForm<TFormCompaniesAndUsers>();
    Form->Frame->ShowDashboard = true;
    Form->Frame->DashboardBrowserFactory = [](QWidget*) { return std::make_unique<HeadlessBrowser>(); };
    Form->Frame->CompareBrowserFactory = [](QWidget*) { return std::make_unique<HeadlessBrowser>(); };
    Form->Frame->CompanyBrowserFactory = [](QWidget*) { return std::make_unique<HeadlessBrowser>(); };
    Form->Frame->Initialize(wmBrowse);
    return *Form->Frame;
  }
  // Walks down from the root one name at a time and returns null when a name is missing. For
  // "Steel suppliers/Sheet metal" the first name is characters 0 to 14, the slash stands at 15,
  // and the second name runs from 16 to the end at 27. An empty path gives the root itself.
  TTreeNode* Folder(const std::string& path) const {
    TTreeNode* node = Frame().RootCategoryNode();
    size_t start = 0;
    while (node && start < path.size()) {
      size_t end = path.find('/', start);
      if (end == std::string::npos) end = path.size();
      // Sub-folders may be loaded only on first expansion, so the parent is expanded before its
      // child is looked up.
      node->Expand(false);
      node = Child(node, path.substr(start, end - start));
      start = end + 1;
    }
    return node;
  }
  // The state is worked out by Update(), so reading Enabled() without it could give the answer for
  // an earlier selection.
  bool Enabled(TAction* action) const {
    action->Update();
    return action->Enabled();
  }
  // What Python's csv module reads in the file, a row a line, the cells joined by "|".
  static std::string PythonCsvRows(const std::string& path) {
    // Python's csv module serves as an independent reader of the export. newline='' leaves line
    // breaks to that module, so one inside a quoted cell does not split the row. The path goes to
    // the shell in single quotes and must not contain one. Without python3 nothing is read and the
    // result is empty.
    const std::string command = "python3 -c \"import csv,sys\nwith open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                "  for row in csv.reader(f): print('|'.join(row))\" '" + path + "'";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[512];
      while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
      pclose(pipe);
    }
    return out;
  }
};

TEST_F(CompanyMergeCompare, MergingSendsTheMergeAndTheSlaveIsGoneInTheNextSession) {
  TFrameCompaniesAndUsers& frame = OpenWorkspace();
  frame.TreeViewCategories->SetSelected(Folder("Steel suppliers/Sheet metal"));
  frame.SetCommandFocus(TWorkspaceFocus::wfList);
  SelectRows({RowOf("Sheffield Sheet Limited")});
  ASSERT_TRUE(Enabled(frame.ActionMergeCompanies));
  // Two rows, or a folder row, cannot be merged.
  SelectRows({RowOf("Sheffield Sheet Limited"), RowOf("Sheffield Sheet Ltd")});
  EXPECT_FALSE(Enabled(frame.ActionMergeCompanies));
  SelectRows({RowOf("Sheffield Sheet Limited")});
  const int updates = Requests("updatedataobject");
  // Cancelled: nothing is sent.
  Prompt.ExpectModal("TFormQVMergeCompanies", [](IModalForm&) { return mrCancel; });
  frame.ActionMergeCompanies->Execute();
  EXPECT_EQ(Requests("updatedataobject"), updates);

  Prompt.ExpectModal("TFormQVMergeCompanies", [](IModalForm& modal) {
    auto& form = dynamic_cast<TFormQVMergeCompanies&>(modal);
    EXPECT_EQ(form.LabelMergeCompanyName->text().toStdString(), "Sheffield Sheet Limited");
    form.PickerFactory = [] { return std::make_unique<TFixedPicker>(Picked("9207", "Sheffield Sheet Ltd", "1", "1")); };
    form.ActionSelectTargetExecute();
    form.ActionOKExecute();
    return mrNone;
  });
  // The question comes up while the dialog's script is still running, from ActionOKExecute(), and
  // so is queued after the dialog.
  Prompt.ExpectMessageDlg("Bidvane will merge companies by moving all data from Sheffield Sheet Limited", mrYes);
  frame.ActionMergeCompanies->Execute();
  EXPECT_EQ(Requests("updatedataobject"), updates + 1);
  EXPECT_EQ(RowOf("Sheffield Sheet Limited"), -1) << "the folder was asked for again";
  ASSERT_GE(RowOf("Sheffield Sheet Ltd"), 0);

  // A new session: the slave is gone, its user works for the master now.
  Form.reset();
  // The form was dropped before the new session starts, so frame now refers to a destroyed
  // workspace. From here on Frame() is used, which gives the one OpenWorkspace() makes.
  Reconnect();
  OpenWorkspace();
  Frame().TreeViewCategories->SetSelected(Folder("Steel suppliers/Sheet metal"));
  EXPECT_EQ(RowOf("Sheffield Sheet Limited"), -1);
  const int master = RowOf("Sheffield Sheet Ltd");
  ASSERT_GE(master, 0);
  SelectRows({master});
  QCoreApplication::processEvents();
  // One user of the master's own and the one taken over from the slave.
  EXPECT_EQ(Frame().ListViewUsers->ItemCount(), 2);
}

// The merge is sent before its dialog closes: with the service gone the failure is told while
// the dialog is still open with the picked company.
TEST_F(CompanyMergeCompare, AFailedMergeKeepsTheDialogOpenWithThePickedCompany) {
  TFrameCompaniesAndUsers& frame = OpenWorkspace();
  frame.TreeViewCategories->SetSelected(Folder("Steel suppliers/Sheet metal"));
  frame.SetCommandFocus(TWorkspaceFocus::wfList);
  SelectRows({RowOf("Sheffield Sheet Limited")});
  Prompt.ExpectModal("TFormQVMergeCompanies", [&](IModalForm& modal) {
    auto& form = dynamic_cast<TFormQVMergeCompanies&>(modal);
    form.PickerFactory = [] { return std::make_unique<TFixedPicker>(Picked("9207", "Sheffield Sheet Ltd", "1", "1")); };
    form.ActionSelectTargetExecute();
    // Stopped after the target is picked, so that opening and picking still work and the sending
    // is what fails.
    Service->Stop();
    form.ActionOKExecute();
    return mrNone;
  });
  Prompt.ExpectMessageDlg("Bidvane will merge companies by moving all data from Sheffield Sheet Limited", mrYes);
  // Stays empty unless the dialog is still open and modal at the moment the failure is told, so
  // the comparison at the end tests that order.
  std::string targetWithTheMessage;
  Prompt.OnPrompt = [&](const TPromptCall& call) {
    // Leaves out the dialog itself and the question before the merge, so the forms are looked at
    // for the failure message.
    if (call.Kind != TPromptKind::pkMessageDlg || call.Text.find("will merge") != std::string::npos) return;
    for (TForm* open : TForm::Forms())
      if (auto* form = dynamic_cast<TFormQVMergeCompanies*>(open); form && form->IsModal())
        targetWithTheMessage = form->LabelTargetName->text().toStdString();
  };
  Prompt.ExpectMessageDlg("", mrOk);  // the failed connection
  frame.ActionMergeCompanies->Execute();
  // The hook holds references to locals of this test and is removed before they go.
  Prompt.OnPrompt = nullptr;
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
  EXPECT_EQ(targetWithTheMessage, "Sheffield Sheet Ltd") << "the dialog had closed before its save failed";
  EXPECT_GE(RowOf("Sheffield Sheet Limited"), 0) << "the list is as it was";
}

TEST_F(CompanyMergeCompare, TheServiceRefusesABadMergeAndKeepsBothCompanies) {
  struct TCase {
    const char* Name;
    const char* Master;
    const char* Slave;
  };
  // 420 is the sponsor and the session's own company, 9202 a bidder, and 9999 is an ID the service
  // does not have. The pair 420 and 9202 is refused both ways round.
  const TCase cases[] = {{"a sponsor and a bidder", "420", "9202"},
                         {"the company with itself", "9202", "9202"},
                         {"a company that is not there", "9999", "9202"},
                         {"the own company away", "9202", "420"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<TQVMergeCompanies> merge = TQVMergeCompanies::Create();
    // The object goes straight to the service, past the dialog and its check, so it is the
    // service's own refusal that is tested.
    merge->GetMasterCompany().GetCompanyID().SetAsString(c.Master);
    merge->GetSlaveCompany().GetCompanyID().SetAsString(c.Slave);
    merge->SetModified(true);
    EXPECT_THROW(UpdateDataObject(*GQuarnelServer, *merge), EQuarnelError);
  }
  TFrameCompaniesAndUsers& frame = OpenWorkspace();
  frame.TreeViewCategories->SetSelected(frame.RootCategoryNode());
  EXPECT_GE(RowOf("Buyer Ltd"), 0);
  EXPECT_GE(RowOf("Atlas Freight"), 0);
}

TEST_F(CompanyMergeCompare, TheComparisonShowsTheProfilesAndStopsAtTwentyCompanies) {
  TFrameCompaniesAndUsers& frame = OpenWorkspace();
  frame.TreeViewCategories->SetSelected(frame.RootCategoryNode());
  frame.SetCommandFocus(TWorkspaceFocus::wfList);
  // A folder row first: not a comparison.
  SelectRows({RowOf("Logistics"), RowOf("Atlas Freight")});
  // Logistics is a folder and stands above Atlas Freight in the list, so it counts as the first
  // row whatever order they were selected in.
  EXPECT_FALSE(Enabled(frame.ActionCompareCompanies));
  // A company first, then a folder row (rows count in list order).
  ASSERT_LT(RowOf("Logistics"), RowOf("Atlas Freight"));
  SelectRows({RowOf("Atlas Freight"), RowOf("Hollow Works")});
  ASSERT_TRUE(Enabled(frame.ActionCompareCompanies));
  std::string sent;
  Prompt.ExpectModal("TFormQVCompanyCompare", [&](IModalForm& modal) {
    auto& form = dynamic_cast<TFormQVCompanyCompare&>(modal);
    // The IDs are copied out for the check after the dialog has closed; they stand in the order of
    // the rows, joined by commas.
    sent = form.Comparison().GetCompanyIDs().GetText();
    const std::string& html = form.Html();
    EXPECT_NE(html.find("<th>Atlas Freight</th>"), std::string::npos) << html;
    EXPECT_NE(html.find("402117335"), std::string::npos) << "a profile answer: " << html;
    EXPECT_NE(html.find("2026-12-31"), std::string::npos) << "a date as its day: " << html;
    EXPECT_NE(html.find("Company size"), std::string::npos) << "the field's display name: " << html;
    form.UpdateActions();
    EXPECT_TRUE(form.ActionExportToExcel->Enabled());
    return mrOk;
  });
  frame.ActionCompareCompanies->Execute();
  EXPECT_EQ(sent, "9202,9203");

  // Attachments are asked for and shown by file name.
  {
    TFormQVCompanyCompare form(nullptr, [](QWidget*) { return std::make_unique<HeadlessBrowser>(); });
    EXPECT_FALSE(form.ActionExportToWord->Enabled()) << "no page yet";
    auto definitions = TQVSchemaFieldDefinitions::Create();
    definitions->GetSchemaTypeID().SetAsInteger(1);
    RequestDataObject(*GQuarnelServer, *definitions);
    form.Load("9201,9206", definitions.get());
    EXPECT_NE(form.Html().find("Nordwerk insurance 2026.pdf"), std::string::npos) << form.Html();
    EXPECT_NE(form.Html().find("Rhein Logistik liability cover.pdf"), std::string::npos);
  }

  // Twenty companies of a classification category open the window; twenty-one say the limit.
  TTreeNode* classifications = nullptr;
  // Classifications is a tree of its own beside the root category, so Folder(), which starts at
  // the root, cannot reach it. The way down to Metals is therefore walked by hand, each level
  // expanded before its child is looked up.
  for (int i = 0; i < frame.TreeViewCategories->TopLevelCount(); ++i)
    if (frame.TreeViewCategories->TopLevelNode(i)->Text() == "Classifications")
      classifications = frame.TreeViewCategories->TopLevelNode(i);
  ASSERT_NE(classifications, nullptr);
  classifications->Expand(false);
  TTreeNode* rawMaterials = Child(classifications, "Raw materials");
  ASSERT_NE(rawMaterials, nullptr);
  rawMaterials->Expand(false);
  TTreeNode* metals = Child(rawMaterials, "Metals");
  ASSERT_NE(metals, nullptr);
  frame.TreeViewCategories->SetSelected(metals);
  frame.SetCommandFocus(TWorkspaceFocus::wfList);
  ASSERT_GE(frame.Rows().Count(), 21);
  // Takes the rows by position and goes through the selection model, so no names are needed.
  // Clearing first keeps an earlier selection from adding rows.
  const auto selectFirst = [&](int count) {
    TListViewCompanies* list = frame.ListViewCompanies;
    list->selectionModel()->clearSelection();
    for (int row = 0; row < count; ++row)
      list->selectionModel()->select(list->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  };
  selectFirst(20);
  int compared = 0;
  Prompt.ExpectModal("TFormQVCompanyCompare", [&](IModalForm& modal) {
    compared = dynamic_cast<TFormQVCompanyCompare&>(modal).Comparison().GetList().Count();
    return mrOk;
  });
  frame.CompareSelectedCompanies();
  EXPECT_EQ(compared, 20);
  selectFirst(21);
  Prompt.ExpectMessageDlg("The comparison is limited to a maximum of 20 companies.", mrOk);
  frame.CompareSelectedCompanies();
  // The service refuses the same.
  auto comparison = TQVCompanyComparison::Create();
  std::string ids;
  // Makes 21 entries out of seven IDs: i = 0 gives 9201, 6 gives 9207 and 7 starts again at 9201.
  // The service refuses the list although the companies repeat, so repeated IDs count towards the
  // limit.
  for (int i = 0; i < 21; ++i) ids += (i ? "," : "") + std::to_string(9201 + (i % 7));
  comparison->GetCompanyIDs().SetAsString(ids);
  EXPECT_THROW(RequestDataObject(*GQuarnelServer, *comparison), EQuarnelError);
}

TEST_F(CompanyMergeCompare, TheComparisonsCsvReadsBackThroughPythonsCsvModule) {
  TFrameCompaniesAndUsers& frame = OpenWorkspace();
  frame.TreeViewCategories->SetSelected(Folder("Steel suppliers"));
  frame.SetCommandFocus(TWorkspaceFocus::wfList);
  SelectRows({RowOf("Nordwerk Components GmbH")});
  const std::string file = Root + "compared.csv";
  // No to the launch question keeps the export from starting another program.
  Prompt.ExpectFileName(file).ExpectMessageDlg("launch", mrNo);
  ASSERT_NO_THROW(frame.ExportCompanyCsv(true));
  // The columns are the live non-attachment fields by name (the attachment field is left out).
  const std::string rows = PythonCsvRows(file);
  // The header's first cell, above the company names, is empty, which is why the line starts with
  // the separator.
  EXPECT_EQ(rows.substr(0, rows.find('\n')), "|CompanySize|DiverseSupplier|DunsNumber|InsuranceExpiry") << rows;
  const std::string second = rows.substr(rows.find('\n') + 1);
  // rfind() with position 0 tests for a prefix. The separator at its end makes sure that the
  // DunsNumber cell is complete and not just the start of a longer number.
  EXPECT_EQ(second.rfind("Nordwerk Components GmbH|More than 500|True|315224870|", 0), 0u) << rows;
  EXPECT_NE(second.find("2027"), std::string::npos) << "the date is written: " << rows;
}

TEST_F(CompanyMergeCompare, DashboardLinksRunTheWorkspacesCommands) {
  TFrameCompaniesAndUsers& frame = OpenWorkspace();
  ASSERT_NE(frame.DashboardNode(), nullptr);
  frame.TreeViewCategories->SetSelected(frame.DashboardNode());
  const std::string html = frame.DashboardHtml();
  // Every link of the page, as the page's script would fill the two inputs.
  std::vector<std::pair<std::string, std::string>> links;
  // Matches calls with one name and one number, such as runAction('ActionWebBrowserEditCompany',
  // 'companyid=9201'), and keeps the action and the parameter text as a pair.
  const std::regex call("runAction\\('([A-Za-z]+)', '([a-z]+=[0-9]+)'\\)");
  for (std::sregex_iterator it(html.begin(), html.end(), call), end; it != end; ++it) links.emplace_back((*it)[1], (*it)[2]);
  struct TCase {
    std::string Action;
    std::string Parameters;
    std::string Window;  // the modal window the link opens; empty: none
  };
  const TCase cases[] = {
      {"ActionWebBrowserEditCompany", "companyid=9201", "TFormQVCompanyManagement"},
      {"ActionWebBrowserReviewProfile", "companyprofileid=301", "TFormCompanyProfileEditor"},
      {"ActionWebBrowserViewProfile", "companyprofileid=301", "TFormCompanyProfileEditor"},
      {"ActionWebBrowserNavigateToSavedSearch", "companysavedsearchid=1", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Action);
    EXPECT_NE(std::find(links.begin(), links.end(), std::make_pair(c.Action, c.Parameters)), links.end())
        << "the page links " << c.Action << " with " << c.Parameters;
    // Selected again on each pass, because a link can leave the dashboard, as the saved search
    // does.
    frame.TreeViewCategories->SetSelected(frame.DashboardNode());
    auto* browser = dynamic_cast<HeadlessBrowser*>(frame.WebBrowserDashboard);
    ASSERT_NE(browser, nullptr);
    if (!c.Window.empty()) Prompt.ExpectModal(c.Window, [](IModalForm&) { return mrCancel; });
    // Both inputs are filled before the handler is called by hand, since the handler is what reads
    // them and runs the command.
    browser->SetElementValue(LinkExecutorActionNameField, c.Action);
    browser->SetElementValue(LinkExecutorParametersField, c.Parameters);
    ASSERT_TRUE(browser->OnDownloadComplete);
    browser->OnDownloadComplete();
    EXPECT_TRUE(Prompt.Done());
    if (c.Window.empty()) {
      ASSERT_NE(frame.TreeViewCategories->Selected(), nullptr);
      EXPECT_EQ(frame.TreeViewCategories->Selected()->ImageIndex(), wiSavedSearch);
      EXPECT_EQ(frame.TreeViewCategories->Selected()->Text(), "Preferred metal suppliers");
    }
  }
  // The search command on the Dashboard goes to the folders and shows the panel.
  frame.TreeViewCategories->SetSelected(frame.DashboardNode());
  // Hidden by hand, so that the check below shows the command's own doing.
  frame.PanelSearch->setVisible(false);
  frame.ActionDisplaySearch->Execute();
  EXPECT_EQ(frame.TreeViewCategories->Selected(), frame.RootCategoryNode());
  // isHidden() looks at the panel's own state; isVisible() would also need each parent window to
  // be shown.
  EXPECT_FALSE(frame.PanelSearch->isHidden());
}

TEST_F(CompanyMergeCompare, ASavedSearchIsCreatedRunAndDeleted) {
  TFrameCompaniesAndUsers& frame = OpenWorkspace();
  TTreeNode* folder = frame.SavedSearchesNode();
  ASSERT_NE(folder, nullptr);
  // The sample data may hold saved searches already, so the counts are compared with this one and
  // not with zero.
  const int before = folder->Count();
  TNextGrid* grid = frame.FrameCompanySearchGrid->FrameSearchGrid->Grid;
  ASSERT_TRUE(EditSearchGridCell(grid, TFrameSearchGrid::ColumnFieldName, 1, "Company Name"));
  ASSERT_TRUE(EditSearchGridCell(grid, TFrameSearchGrid::ColumnOperator, 1, "contains"));
  ASSERT_TRUE(EditSearchGridCell(grid, TFrameSearchGrid::ColumnValue, 1, "Freight"));
  Prompt.ExpectInputQuery("Enter the name of the saved search:", true, "Everything");
  ASSERT_TRUE(frame.FrameCompanySearchGrid->ActionSaveSearchAs->Execute());
  ASSERT_EQ(folder->Count(), before + 1);
  TTreeNode* created = Child(folder, "Everything");
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(frame.TreeViewCategories->Selected(), created);
  // Run: the search's results fill the list.
  frame.TreeViewCategories->SetSelected(frame.RootCategoryNode());
  // The search was selected already after saving; going by way of the root makes this a real
  // change of selection, which runs it.
  frame.TreeViewCategories->SetSelected(created);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Atlas Freight"}));
  // Deleting asks first; Cancel keeps it.
  frame.SetCommandFocus(TWorkspaceFocus::wfTree);
  ASSERT_TRUE(Enabled(frame.ActionDeleteSavedSearch));
  Prompt.ExpectMessageDlg("Are you sure you want to delete the saved search \"Everything\"?", mrCancel);
  frame.ActionDeleteSavedSearch->Execute();
  ASSERT_NE(Child(folder, "Everything"), nullptr);
  Prompt.ExpectMessageDlg("Are you sure you want to delete the saved search \"Everything\"?", mrOk);
  frame.ActionDeleteSavedSearch->Execute();
  EXPECT_EQ(Child(folder, "Everything"), nullptr);
  // The next session lists only what is left.
  Form.reset();
  // frame and folder belong to the form just destroyed, so the checks use Frame(); before is a
  // plain number and still holds.
  Reconnect();
  OpenWorkspace();
  EXPECT_EQ(Child(Frame().SavedSearchesNode(), "Everything"), nullptr);
  EXPECT_EQ(Frame().SavedSearchesNode()->Count(), before);
}

}  // namespace
