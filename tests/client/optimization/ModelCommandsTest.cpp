// The analysis window's model commands over the stand-in's sample project 101: resetting the data
// from the project, the pivot table and the solution workbook of the solved sample scenario, and
// the custom reports of one scenario and of the compared ones, their databases read back with
// Python's sqlite3 and joined on the keys the reports add.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelUserLocks.h"
#include "client/optimization/UnitBidOptimizationAnalysis.h"
#include "client/optimization/UnitBidOptimizationAnalysisCustomReports.h"
#include "client/optimization/UnitPivotGridData.h"
#include "platform/os/Folders.h"
#include "platform/rtl/MainLoop.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/TestPaths.h"
#include "tests/client/optimization/ScenarioTestSupport.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/platform/sheet/SheetTestSupport.h"
#include "tools/localservice/LocalStore.h"

namespace {

namespace fs = std::filesystem;

// What python3's sqlite3 prints for a query on the database, one row a line, "|" between values.
std::string Query(const std::string& database, const std::string& sql) {
  // str() prints a NULL as None and a float with its point, which is why an allocation of 30
  // percent is expected as "30.0" further down. Each printed row ends in a newline, so the
  // expected texts do too.
  const std::string script = "import sqlite3,sys\nc=sqlite3.connect(sys.argv[1])\n"
                             "for r in c.execute(sys.argv[2]): print('|'.join(str(v) for v in r))\n";
  // File names are appended to this path directly, so it must end in a separator. Without one the
  // two files would land beside the folder and the removal at the end would miss them.
  const std::string folder = MakePrivateTempSubfolder("report-query-");
  // Both streams are temporaries that are closed at the end of their statement, so the files are
  // complete before the shell reads them.
  std::ofstream(folder + "query.py") << script;
  std::ofstream(folder + "query.sql") << sql;
  // The SQL goes through a file and a double-quoted substitution so that the shell leaves its
  // quotes, brackets and "count(*)" alone. The paths stand in single quotes and must hold none
  // themselves. Standard error joins the output, so a Python traceback shows up in the failed
  // comparison.
  const std::string command = "/usr/bin/python3 '" + folder + "query.py' '" + database + "' \"$(cat '" + folder +
                              "query.sql')\" 2>&1";
  std::string output;
  // If the shell can't be started the result stays empty, and the caller's comparison with its
  // expected rows fails.
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    // An SQL error ends Python with a nonzero status, which is reported here together with the
    // traceback gathered in output.
    EXPECT_EQ(pclose(pipe), 0) << output;
  }
  fs::remove_all(folder);
  return output;
}

// Sets up a session whose prompts, file dialogs, launcher and permissions are scripted. The
// constructor redirects several process-wide settings and hooks and the destructor puts them back,
// because GoogleTest builds a new fixture object for each test in the same process.
class ModelCommands : public ::testing::Test, public permission_test::TSignedInWorld {
protected:
  ModelCommands() {
    // The old value is already kept in FXslRoot, whose initialiser runs before this body. The
    // other two globals have to be saved here before they are overwritten.
    GXslRootFolder = SourceDir() + "/xslroot/en/";
    SetQuarnelUserLockUI(&LockUI);
    FSavedDebugXml = GDebugXml;
    FSavedDataFolder = GDataFolder;
    GDebugXml = true;  // the table definitions as plain XML
    FDataFolder = MakePrivateTempSubfolder("optimization-reports-");
    GDataFolder = FDataFolder;
    // The data folder is private to the test and starts out without the table definitions, so they
    // are copied in before a test opens a session.
    fs::copy_file(SourceDir() + "/data/tabledefinitions.ini", FDataFolder + TableDefinitionsFileName);
    // Nothing is launched: the address is recorded and success reported, so a test can compare
    // Opened with the file it expects.
    SetShellOpenLauncher([this](const std::string& address, std::string&) {
      Opened.push_back(address);
      return true;
    });
    // Stands in for the dialogs of the custom reports. No template is ever picked, which makes a
    // report that should run stop once its database is built. An empty ChosenFile plays the user
    // cancelling the file dialog.
    TCustomReportsUI ui;
    ui.PickTemplate = [](int, std::string&) { return false; };
    ui.ShowWait = [this](const std::string&, const std::string& text) { WaitTexts.push_back(text); };
    ui.HideWait = [] {};
    ui.ChooseFile = [this](TFileDialogRequest& request) {
      request.FileName = ChosenFile;
      return !ChosenFile.empty();
    };
    SetCustomReportsUI(std::move(ui));
  }
  // The hooks capture this fixture or point at its members, so they are cleared before those
  // members go away. The folder is removed with an error code, since an exception must not leave a
  // destructor.
  ~ModelCommands() override {
    SetCustomReportsUI({});
    SetShellOpenLauncher({});
    SetQuarnelUserLockUI(nullptr);
    GXslRootFolder = FXslRoot;
    GDebugXml = FSavedDebugXml;
    GDataFolder = FSavedDataFolder;
    std::error_code ignored;
    fs::remove_all(FDataFolder, ignored);
  }

  // Starts from the default services and replaces only the questions about the user and the
  // permissions. Subdomain is looked up at each call, so a test can withdraw or grant a permission
  // after the session has been opened.
  TBidOptimizationAnalysisServices Services() {
    TBidOptimizationAnalysisServices services = DefaultBidOptimizationAnalysisServices();
    services.UserId = [] { return std::string("42"); };
    services.InsideSubdomain = [] { return false; };
    services.SubdomainPermission = [this](int permission) { return Subdomain.count(permission) > 0; };
    services.ProjectPermission = [](int, int) { return true; };
    services.AttendeePermission = scenario_test::SampleAttendeePermission;
    return services;
  }
  // The analysis keeps to the fixture's Loop, which outlives it because the tests hold the
  // analysis in a local variable. EXPECT is used since the ASSERT macros can't leave a function
  // that returns a value.
  std::unique_ptr<TBidOptimizationAnalysis> Open() {
    auto analysis = std::make_unique<TBidOptimizationAnalysis>(Services(), &Loop);
    analysis->ReportLibraryFileName = BuiltPath("Tabulary");
    EXPECT_TRUE(analysis->Open(LoadXML("<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"101\"/>")));
    return analysis;
  }
  // Searches the tree depth first and returns the first scenario node with the identifier, or
  // null, also for a null root. The pointer belongs to the tree, so it must be looked up again
  // after the tree has been rebuilt.
  static TOptimizationNode* Scenario(TOptimizationNode* node, const std::string& id) {
    if (!node) return nullptr;
    if (IsScenarioKind(node->Kind) && node->Element.GetAttribute("boscenarioid") == id) return node;
    for (auto& child : node->Children)
      if (TOptimizationNode* found = Scenario(child.get(), id)) return found;
    return nullptr;
  }
  // Expands the node before selecting it, as the commands under test work on the selection. A
  // missing scenario fails the test and gives null, so a caller that uses the node has to check it
  // first.
  TOptimizationNode* SelectScenario(TBidOptimizationAnalysis& a, const std::string& id) {
    TOptimizationNode* node = Scenario(a.Root(), id);
    EXPECT_TRUE(node);
    if (!node) return nullptr;
    a.Expand(node);
    a.Select(node);
    return node;
  }
  std::string File(const std::string& name) const { return FDataFolder + name; }

  // The permission numbers the signed-in user holds in the subdomain. The reset test takes 404 out
  // and puts it back to see both outcomes.
  std::set<int> Subdomain = {402, 403, 404, 405, 415, 416};
  TManualLoop Loop;
  TScriptedQuarnelPrompt Prompt;
  // Declared after Prompt, which it refers to: members are destroyed in reverse order, so the
  // scope ends while the prompt still exists.
  TQuarnelPromptScope Scope{Prompt};
  TScriptedQuarnelUserLockUI LockUI;
  std::vector<std::string> Opened;
  std::vector<std::string> WaitTexts;
  std::string ChosenFile;

private:
  std::string FXslRoot = GXslRootFolder;
  bool FSavedDebugXml = false;
  std::string FSavedDataFolder;
  std::string FDataFolder;
};

// Handed to the scripted prompt as the dialog's expected text, so its wording and the two blanks
// before "Are" have to match the client's message.
const std::string WarningUpdateData =
    "WARNING: Re-importing the project data into decision optimization will delete ALL scenarios!  Are you sure you "
    "want to continue?";

// Tries the reset three times on one session: refused for lack of a permission, cancelled at the
// warning, and confirmed. After the first two the service must have received no event request.
TEST_F(ModelCommands, ResettingTheDataRebuildsTheModelAndDropsEveryScenarioAfterTheChecks) {
  // Another project's scenario, which the reset must leave alone.
  Service->Store().PutObject(LoadXML("<qn:scenario xmlns:qn=\"quarnel-node-2.2\" boscenarioid=\"9100\" "
                                     "internaleventid=\"102\" name=\"Elsewhere\"/>"));
  auto a = Open();
  EXPECT_TRUE(a->ActionStates().ResetData) << "the project's revision moved on";
  // Kept as text, because the reset replaces the model and the items are compared with their
  // former state afterwards.
  const std::string itemsBefore = a->EventXml.SelectSingleNode("op:items").Xml();

  // Another attendee's scenario: refused without 404, before anything is asked or sent.
  a->ScenarioListXml.SelectSingleNode("qn:scenarios/qn:scenario[@boscenarioid='9002']").SetAttribute("eventattendeeid", "501");
  // The list entry was changed in the client's copy only, so the refusal must come from the
  // client's own check of the list together with the missing permission.
  Subdomain.erase(404);
  // Forgets the requests sent while opening. The list isn't cleared again, so the later count of
  // one covers the refused and the cancelled attempt as well as the confirmed one.
  Service->ClearRequests();
  try {
    a->ResetDataAndScenarios();
    ADD_FAILURE() << "not refused";
  } catch (const std::exception& error) {
    // Only part of the message is compared, enough to tell this refusal from another error.
    EXPECT_NE(std::string(error.what()).find("other users have built scenarios for this project"), std::string::npos);
  }
  EXPECT_TRUE(RequestsOf("event").empty());
  // With 404 the warning still asks; Cancel leaves all as it was.
  Subdomain.insert(404);
  Prompt.ExpectMessageDlg(WarningUpdateData, mrCancel);
  EXPECT_FALSE(a->ResetDataAndScenarios());
  EXPECT_TRUE(RequestsOf("event").empty());
  EXPECT_TRUE(Service->Store().HasObject({"qn:scenario", "9001"}));

  // The same warning, now confirmed. Prompt.Done() afterwards shows that both scripted dialogs
  // were really asked.
  Prompt.ExpectMessageDlg(WarningUpdateData, mrOk);
  EXPECT_TRUE(a->ResetDataAndScenarios());
  EXPECT_TRUE(Prompt.Done());
  ASSERT_EQ(RequestsOf("event").size(), 1u);
  // A plain read of the model goes out with forceupdate="0"; the 1 is what makes this request a
  // rebuild.
  EXPECT_NE(RequestsOf("event")[0].find("forceupdate=\"1\""), std::string::npos);
  EXPECT_EQ(a->EventXml.GetAttribute("bidoptimizationrevision"), "8");
  // The session now holds the rebuilt revision, so there is no newer project data left to fetch
  // and the action is off again.
  EXPECT_FALSE(a->ActionStates().ResetData);
  EXPECT_EQ(a->EventXml.SelectSingleNode("op:items").Xml(), itemsBefore) << "the model's data stays";
  EXPECT_EQ(a->ScenarioListXml.SelectNodes("qn:scenarios/qn:scenario").Length(), 0);
  // The tree is checked besides the list, since a node left behind would refer to a scenario that
  // no longer exists.
  EXPECT_FALSE(Scenario(a->Root(), "9001"));
  EXPECT_FALSE(Service->Store().HasObject({"qn:scenario", "9001"}));
  EXPECT_FALSE(Service->Store().HasObject({"qn:scenario", "9002"}));
  EXPECT_TRUE(Service->Store().HasObject({"qn:scenario", "9100"})) << "another project's scenario stays";
  // The first session is closed so that the next one reads everything from the service, which
  // shows the reset was stored and not just applied in memory.
  a->Close();

  // A second session sees the rebuilt model and no scenarios.
  auto again = Open();
  EXPECT_EQ(again->EventXml.GetAttribute("bidoptimizationrevision"), "8");
  EXPECT_EQ(again->ScenarioListXml.SelectNodes("qn:scenarios/qn:scenario").Length(), 0);
}

// Recomputes the grand total from the solution's awards and compares it with the pivot table laid
// out from the exported text.
TEST_F(ModelCommands, ThePivotTableOfTheSolvedScenarioSumsItsAwards) {
  auto a = Open();
  TOptimizationNode* node = SelectScenario(*a, "9001");
  ASSERT_TRUE(node);
  EXPECT_TRUE(a->ActionStates().PivotGrid);
  std::string title;
  const std::string text = a->PivotGridText(title);
  EXPECT_EQ(title, "Project #P-101: Steel tender -- Lowest cost");
  TPivotGridData data;
  data.LoadFromText(text);
  const TXMLNodeList awards = node->Element.SelectNodes("op:solution/op:award");
  // One record for each award: a lost or doubled record would shift the total, and the count names
  // that cause first.
  ASSERT_EQ(data.Records().size(), static_cast<size_t>(awards.Length()));
  double expected = 0;
  // An award is worth its unit bid times its quantity, so 700 units at a bid of 2 would add 1400.
  for (const TXMLNode& award : awards)
    expected += XmlStrToFloat(award.GetAttribute("bidamount")) * XmlStrToFloat(award.GetAttribute("quantity"));
  const TPivotLayout layout = data.Layout();
  // The last row holds the grand totals and its last column the total over all columns, so the
  // corner cell sums every record. The label is in the first cell of the same row.
  const TPivotCell& grand = layout.Cells.back().back();
  EXPECT_TRUE(grand.IsNumber);
  // The report test puts this scenario's total at 3505243.2. Neighbouring doubles there lie about
  // 5e-10 apart, so the rounding of some twenty additions stays well within the tolerance.
  EXPECT_NEAR(grand.Number, expected, 1e-6);
  EXPECT_EQ(layout.Cells.back().front().Text, "Grand Total");
  // The freight scenario's selection was made for it on the way.
  EXPECT_TRUE(a->EventXml.SelectSingleNode("op:freightselection/op:freightbidder[@eventattendeeid='505']"));
}

// Exports in two steps, choosing the name and then writing, and shows that a locked file is turned
// down in the first step.
TEST_F(ModelCommands, TheSolutionWorkbookIsWrittenAndOpenedUnlessTheFileIsHeldOpen) {
  auto a = Open();
  SelectScenario(*a, "9001");
  const std::string workbook = File("solution.xlsx");
  std::string fileName;
  Prompt.ExpectFileName(workbook);
  ASSERT_TRUE(a->ChooseExportFile(fileName));
  a->ExportDataToFile(fileName);
  // The export opens the finished workbook through the launcher hook, exactly once.
  EXPECT_EQ(Opened, std::vector<std::string>{workbook});
  const std::map<std::string, std::string> dump = sheettest::DumpWorkbook(workbook);
  EXPECT_EQ(sheettest::Get(dump, "0.name"), "Solution");
  EXPECT_EQ(sheettest::Get(dump, "0.cells.B2"), "text|Lowest cost");
  EXPECT_EQ(sheettest::Get(dump, "0.cells.B3"), "text|Optimal");
  EXPECT_EQ(sheettest::Get(dump, "0.cells.A7"), "text|Plant North");
  EXPECT_EQ(sheettest::Get(dump, "0.cells.D7"), "number|700");
  // Rows 7 to 28 are 22 rows, as many as the scenario has awards, so the sum belongs in row 29.
  // Another number of awards in the sample would move this cell.
  EXPECT_EQ(sheettest::Get(dump, "0.formulas.F29"), "=SUM(F7:F28)");

  // Held open (locked) by another program: refused before anything is written.
  const int fd = ::open(workbook.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // flock ties the lock to the open file description, so it conflicts with another open of the
  // file even within this process. That lets the test play the other program, and closing the
  // descriptor releases the lock.
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  Prompt.ExpectFileName(workbook);
  try {
    a->ChooseExportFile(fileName);
    ADD_FAILURE() << "not refused";
  } catch (const std::exception& error) {
    EXPECT_NE(std::string(error.what()).find("it is open in another application"), std::string::npos);
  }
  ::close(fd);
  // With the lock gone, cancelling the dialog is an ordinary false and not an error.
  Prompt.ExpectFileNameCancel();
  EXPECT_FALSE(a->ChooseExportFile(fileName));
}

// Builds the database for the selected scenario, for the compared ones and for the model alone,
// and checks the added keys by joining on them.
TEST_F(ModelCommands, TheScenarioReportsTablesJoinOnTheirKeys) {
  auto a = Open();
  SelectScenario(*a, "9001");
  // One scenario: its awards join their solution, entry and item; the freight selection joins
  // its carriers.
  ChosenFile = File("single.dat");
  // The number picks the content: 0 the model, 1 the selected scenario, 2 the compared ones. With
  // false the database is written to ChosenFile; true asks for the report itself to run.
  a->CustomReport(1, false);
  ASSERT_TRUE(fs::exists(ChosenFile));
  ASSERT_FALSE(WaitTexts.empty());
  EXPECT_EQ(WaitTexts.front(), "Preparing database for custom reports...\r\nCan take a few minutes.");
  // These are inner joins, so an award whose key finds no partner drops out and lowers the count
  // and the sum, while a key that isn't unique raises them. Getting 22 rows with the right total
  // rules out both.
  EXPECT_EQ(Query(ChosenFile,
                  "SELECT s.boscenarioid, s.status, count(*), round(sum(w.quantity * w.bidamount), 2) "
                  "FROM ScenarioSolution s JOIN ScenarioAward w ON w.boscenarioid = s.boscenarioid AND "
                  "w.scenariosolutionid = s.scenariosolutionid JOIN ItemGroupItem e ON e.boitemgroupitemid = "
                  "w.boitemgroupitemid JOIN Item i ON i.boitemid = e.boitemid"),
            "9001|1|22|3505243.2\n");
  // Counted from the session's model, so the expected row follows the computed freight selection.
  // It has to be above zero, as an inner join without matches gives no row at all and not "505|0".
  const int carried = a->EventXml.SelectNodes("op:freightselection/op:freightbidder/op:freightbidderitemgroup").Length();
  EXPECT_GT(carried, 0);
  EXPECT_EQ(Query(ChosenFile,
                  "SELECT b.eventattendeeid, count(g.boitemgroupid) FROM ScenarioFreightBidder b JOIN "
                  "ScenarioFreightBidderItemGroup g ON g.boscenarioid = b.boscenarioid AND g.freightbidderid = "
                  "b.freightbidderid GROUP BY b.eventattendeeid"),
            "505|" + std::to_string(carried) + "\n");
  EXPECT_EQ(Query(ChosenFile, "SELECT count(*) FROM Attendee"), "6\n") << "the model follows the scenario";

  // The compared scenarios: only those the Compare menu checks (the baseline and 9002); the
  // constraint of 9002 joins its allocation on the constraint's number.
  a->ToggleCompared("9002");
  // Moves the selection off the scenario, so what the next report holds comes from the comparison
  // and not from a selected scenario.
  a->Select(a->FindNodeOfKind(okPublished));
  ChosenFile = File("compared.dat");
  a->CustomReport(2, false);
  EXPECT_EQ(Query(ChosenFile, "SELECT boscenarioid, name FROM Scenario ORDER BY boscenarioid"),
            "9001|Lowest cost\n9002|At most two bidders, Bids Inc 30 %\n");
  // The share is the second constraint of 9002, hence the 2, and its allocation repeats that
  // number. The number is unique only within a scenario, so the join needs boscenarioid as well.
  EXPECT_EQ(Query(ChosenFile,
                  "SELECT c.boscenarioid, c.name, c.scenarioallocationid, l.percent FROM ScenarioConstraint c "
                  "JOIN ScenarioAllocation l ON l.boscenarioid = c.boscenarioid AND l.scenarioallocationid = "
                  "c.scenarioallocationid"),
            "9002|Bids Inc share|2|30.0\n");
  EXPECT_EQ(Query(ChosenFile, "SELECT boscenarioid, boitemgroupitemid FROM ScenarioExcludeItem"), "9002|506\n");
  EXPECT_EQ(Query(ChosenFile, "SELECT DISTINCT boscenarioid FROM ScenarioFreightBidder"), "9001\n")
      << "9002 ships no freight";

  // The model's own report: its tables without scenario keys.
  ChosenFile = File("model.dat");
  a->CustomReport(0, false);
  // In SQLite a comparison yields 1 or 0, so the second value counts the items with a positive
  // quantity: all 20.
  EXPECT_EQ(Query(ChosenFile, "SELECT count(*), sum(quantity > 0) FROM Item"), "20|20\n");
  // Running without a chosen template builds the database and stops there.
  a->CustomReport(1, true);
  try {
    a->CustomReport(3, true);
    ADD_FAILURE() << "an unknown report ran";
  } catch (const std::exception& error) {
    EXPECT_EQ(std::string(error.what()), "Invalid custom report selected.  Please, contact your system administrator");
  }
}

// Works on the report class directly, with a small model and scenario, to check the numbering that
// the joins above rely on.
TEST_F(ModelCommands, TheKeyedCopyNumbersTheScenariosPartsAndLeavesTheModelsSelectionOut) {
  TBidOptimizationAnalysisCustomReports reports(BuiltPath("Tabulary"));
  // The model carries a freight selection of its own for bidder 1, there only to show that it
  // doesn't reach the table data.
  reports.SetModel(
      "<op:event xmlns:op='quarnel-optimization-1.0' bomodeltypeid='1'><op:items/>"
      "<op:freightselection><op:freightbidder eventattendeeid='1'/></op:freightselection></op:event>");
  // The %s is filled in below. The third constraint alone has children, so a number restarted for
  // each parent would show as 1 where 3 is expected.
  const std::string scenario =
      "<qn:scenario xmlns:qn='quarnel-node-2.2' xmlns:op='quarnel-optimization-1.0' boscenarioid='77' received='%s'>"
      "<op:scenario freightselectiontypeid='2'><op:attributes><op:attribute attributeid='x'><op:attributelink "
      "applicationid='5'/></op:attribute><op:attribute attributeid='y'/></op:attributes><op:constraints>"
      "<op:constraint constraintid='a'/><op:constraint constraintid='b'/><op:constraint constraintid='c'>"
      "<op:allocation percent='10'/><op:factor number='1'/></op:constraint></op:constraints></op:scenario>"
      "<op:solution><op:award boitemgroupitemid='1'/></op:solution></qn:scenario>";
  // Not received: keys but no freight selection (which would need the style sheet's output).
  reports.Initialize(CustomReportContextSingleScenario, StringReplace(scenario, "%s", "false", rfReplaceAll));
  const TXMLNode data = LoadXML(reports.TableData());
  // The reparsed document knows no prefixes for its XPath queries, so both are registered before
  // the first selection.
  EnsureSelectionNamespace(data, "op", "xmlns:op='quarnel-optimization-1.0'");
  EnsureSelectionNamespace(data, "qn", "xmlns:qn='quarnel-node-2.2'");
  const TXMLNode third = data.SelectSingleNode("qn:scenario/op:scenario/op:constraints/op:constraint[3]");
  // The union takes the constraint itself and both its children, which all need the scenario's
  // identifier for their joins.
  for (const TXMLNode& element : third.SelectNodes(".|op:allocation|op:factor")) {
    EXPECT_EQ(element.GetAttribute("boscenarioid"), "77");
  }
  // The constraint gets its position under two names, one for the join with its allocations and
  // one for the join with its factors. Each child then carries only the name that fits it, with
  // the parent's number.
  EXPECT_EQ(third.GetAttribute("scenarioallocationid"), "3");
  EXPECT_EQ(third.GetAttribute("scenariofactorid"), "3");
  EXPECT_EQ(GetNodeText(third, "op:allocation/@scenarioallocationid"), "3");
  EXPECT_EQ(GetNodeText(third, "op:factor/@scenariofactorid"), "3");
  // Attributes are numbered by position too, so the second gets 2, and a link carries the number
  // of the attribute it sits in.
  EXPECT_EQ(GetNodeText(data, "qn:scenario/op:scenario/op:attributes/op:attribute[2]/@scenarioattributeid"), "2");
  EXPECT_EQ(GetNodeText(data, "qn:scenario/op:scenario/op:attributes/op:attribute[1]/op:attributelink/@scenarioattributeid"),
            "1");
  EXPECT_EQ(GetNodeText(data, "qn:scenario/op:solution/op:award/@scenariosolutionid"), "1");
  EXPECT_EQ(GetNodeText(data, "qn:scenario/op:scenario/@boscenarioid"), "77");
  // The double slash searches the whole document, so this covers the scenario's part and the
  // model's part at once.
  EXPECT_EQ(data.SelectNodes("//op:freightselection").Length(), 0) << "neither computed nor the model's";
  EXPECT_TRUE(data.SelectSingleNode("op:event/op:items")) << "the model follows";

  // A data text that is not XML: the parse error, with the wait form closed.
  EXPECT_ANY_THROW(reports.Initialize(CustomReportContextSingleScenario, "<qn:scenario"));
}

}  // namespace
