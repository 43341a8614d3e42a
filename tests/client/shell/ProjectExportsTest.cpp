// The project exports, custom-report commands and project deletion over the stand-in service:
// the report data a sealed or unpublished bid never reaches, the export style sheets' files read
// back, the data workbook with and without its project and spreadsheet fields, the report
// command's failures, the list copy's text and a deletion answered both ways and seen again
// after a reload.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/shell/UnitProcessXMLDisplay.h"
#include "client/shell/UnitProjectExports.h"
#include "client/shell/UnitQuarnelNavigation.h"
#include "client/shell/UnitQuarnelWindowRoutines.h"
#include "platform/com/ComABI.h"
#include "platform/os/Folders.h"
#include "platform/sheet/Workbook.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/core/QnTestSupport.h"
#include "tests/client/shell/NavigationTestSupport.h"
#include "tools/localservice/LocalStore.h"
#include "tests/TestPaths.h"

namespace {

namespace fs = std::filesystem;
using namespace permission_test;

// Runs the list copy, export, report and deletion code and compares the results with projects the
// tests build themselves. ReportProject makes the XML, which is either put into the service's
// store or passed in directly; results are read back from written files, recorded calls or the
// store. Report builder, bid fields and project fields are supplied through
// SetProjectExportEntryPoints, which is shared by the whole process, as is the style sheet folder,
// so the fixture resets both after each test. Prompts and errors are compared through Text, in the
// same translation the code under test shows.
std::string Text(const char* literal) { return Translate(ProjectExportsNamespace, literal); }

// An empty result means that nothing was thrown, so a test can compare success and failure in one
// check by expecting an empty text. Exceptions not derived from std::exception pass through.
std::string ErrorOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const std::exception& error) {
    return error.what();
  }
  return {};
}

// ---- List copies ------------------------------------------------------------------------------

TEST(ListCopyText, ColumnsThenOneLinePerItemWithAnEmptyCellForEachMissingSubItem) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Columns;
    std::vector<TListCopyItem> Items;
    std::string Text;
  };
  // The first column is the item's own name, so three columns leave room for two sub-items: B
  // without any gives B and two tabs. The heading line is written even without columns, as a bare
  // line break. In that case A has no sub-item and gets no tab, while B gets a tab but not the
  // text of its sub-item.
  const TCase cases[] = {
      {"full rows", {"Name", "Start", "End"}, {{"A", {"1", "2"}}, {"B", {"3", "4"}}},
       "Name\tStart\tEnd\r\nA\t1\t2\r\nB\t3\t4\r\n"},
      {"fewer sub-items than columns", {"Name", "Start", "End"}, {{"A", {"1"}}, {"B", {}}},
       "Name\tStart\tEnd\r\nA\t1\t\r\nB\t\t\r\n"},
      {"sub-items beyond the columns are left out", {"Name", "Start"}, {{"A", {"1", "extra"}}},
       "Name\tStart\r\nA\t1\r\n"},
      {"no columns", {}, {{"A", {}}, {"B", {"1"}}}, "\r\nA\r\nB\t\r\n"},
      {"no items", {"Name"}, {}, "Name\r\n"},
  };
  for (const TCase& c : cases) EXPECT_EQ(ListCopyText(c.Columns, c.Items), c.Text) << c.Name;
}

// ---- Over the stand-in ------------------------------------------------------------------------

// A project of the test's own in the stand-in's store: a workflow, a published, an unpublished
// and an unmarked bid, and a copy of the unpublished one as its bidder's current bid.
std::string ReportProject(const std::string& id, const std::string& unsealed) {
  // The id is the prefix of the lot and bid ids: 880 gives lot 8801 and bids 88001, 88002 and
  // 88003. An empty unsealed date makes a sealed project. Bid 02 is there twice, in the history
  // and in its bidder's metadata, so a filter that looks only at the history is caught. The quotes
  // and the comma in the names put the escaping of each export format to the test.
  return std::string("<qn:event ") + Qn + " internaleventid=\"" + id + "\" eventid=\"P-" + id +
         "\" name=\"Report &quot;project&quot;\" unsealeddatetime=\"" + unsealed +
         "\"><qn:eventworkflow stage=\"2\"/><qn:lotgroups><qn:lotgroup><qn:lot internallotid=\"" + id +
         "1\" lotid=\"L1\" name=\"Boxes\"><qn:bidhistory>"
         "<qn:bid bidid=\"" + id + "01\" eventattendeeid=\"71\" ispublished=\"1\" bidamount=\"120\" wexelamount=\"118\" "
         "biddiscount=\"2\" biddatetime=\"2026-12-15T09:00:00\"/>"
         "<qn:bid bidid=\"" + id + "02\" eventattendeeid=\"72\" ispublished=\"0\" bidamount=\"90\"/>"
         "<qn:bid bidid=\"" + id + "03\" eventattendeeid=\"72\" bidamount=\"110\" biddatetime=\"2026-12-15T09:05:00\"/>"
         "</qn:bidhistory></qn:lot></qn:lotgroup></qn:lotgroups><qn:attendees>"
         "<qn:attendee eventattendeeid=\"71\" userid=\"43\" companyname=\"Bids, &quot;Inc&quot;\" firstname=\"Bea\" lastname=\"Bidder\"/>"
         "<qn:attendee eventattendeeid=\"72\" userid=\"44\" companyname=\"Box Co\" firstname=\"Bo\" lastname=\"Boxer\">"
         "<qn:metadata><qn:bid bidid=\"" + id + "02\" bidamount=\"90\"/></qn:metadata></qn:attendee>"
         "</qn:attendees></qn:event>";
}

// Gives each test a signed-in session, a private folder for its files and the source tree's
// English style sheets.
class ProjectExports : public ::testing::Test {
protected:
  void SetUp() override {
    // The root folder is a global, so the old value is kept and put back in TearDown.
    FSavedXslRoot = GXslRootFolder;
    GXslRootFolder = SourceDir() + "/xslroot/en/";
    Folder = MakePrivateTempSubfolder("projectexports-");
  }
  void TearDown() override {
    GXslRootFolder = FSavedXslRoot;
    // The entry points hold lambdas that capture locals of a test or the fixture itself; they must
    // go before those do.
    SetProjectExportEntryPoints({});
    std::error_code ignored;
    // With an error code, a failed clean-up neither throws nor fails the test.
    fs::remove_all(Folder, ignored);
  }
  // Writes to the store directly and not through the session, so the number of requests a test
  // counts is not affected.
  void StoreProject(const std::string& id, const std::string& unsealed) {
    World.Service->Store().PutObject(LoadXML(ReportProject(id, unsealed)));
  }
  // Holds only the id, so everything else seen in a result was fetched from the service.
  TXMLNode Request(const std::string& id) {
    return LoadXML(std::string("<qn:event ") + Qn + " internaleventid=\"" + id + "\"/>");
  }

  TSignedInWorld World;
  // Tests append file names to it directly, so it has to end in a separator.
  std::string Folder;

private:
  std::string FSavedXslRoot;
};

TEST_F(ProjectExports, ReportDataKeepsOutTheWorkflowUnpublishedBidsAndASealedProjectsAmounts) {
  struct TCase {
    const char* Name;
    std::string Id;
    std::string Unsealed;
    bool Amounts;
  };
  // The two projects differ only in the unsealed date. Both must lose the workflow and the
  // unpublished bid; only the sealed one loses its amounts too.
  const TCase cases[] = {{"sealed", "880", "", false}, {"unsealed", "881", "2026-12-15T10:00:00", true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    StoreProject(c.Id, c.Unsealed);
    const TXMLNode data = RequestReportData(*GQuarnelServer, Request(c.Id));
    ASSERT_TRUE(data);
    EXPECT_EQ(data.GetAttribute("internaleventid"), c.Id);
    EXPECT_FALSE(data.SelectSingleNode("qn:eventworkflow"));
    std::vector<std::string> bids;
    // Searches the whole document, so the copy of bid 02 in the attendee's metadata would turn up
    // here as well.
    for (const TXMLNode& bid : data.SelectNodes("//qn:bid")) {
      bids.push_back(bid.GetAttribute("bidid"));
      // Only bid 01 is stored with all three amounts; bid 03 has just bidamount, which is checked
      // for both bids below.
      for (const char* name : {"bidamount", "wexelamount", "biddiscount"})
        if (bid.GetAttribute("bidid") == c.Id + "01") EXPECT_EQ(bid.HasAttribute(name), c.Amounts) << name;
      EXPECT_EQ(bid.HasAttribute("bidamount"), c.Amounts);
      EXPECT_TRUE(bid.HasAttribute("biddatetime")) << "only the amounts go";
    }
    // Bid 03 has no ispublished at all and stays: only an explicit 0 takes a bid out. For project
    // 880 that leaves 88001 and 88003.
    EXPECT_EQ(bids, (std::vector<std::string>{c.Id + "01", c.Id + "03"})) << "the unpublished bid and its copy are gone";
    EXPECT_EQ(World.RequestsOf("event").size(), 1u);
    // The next case expects exactly one event request again, so the record is emptied.
    World.Service->ClearRequests();
  }
}

TEST_F(ProjectExports, ExportStyleSheetsWriteTheProjectAsXmlAndTheBestBidsAsCsv) {
  StoreProject("882", "2026-12-15T10:00:00");
  // Fetched with a plain request and not through RequestReportData, so the unpublished bid is
  // still there; the three bids and the 90 below depend on it.
  const TXMLNode data = GQuarnelServer->ParseReply(GQuarnelServer->SendRequest(Request("882").Xml()));
  const TXMLNode roles = LoadXML(std::string("<qn:permissionroles ") + Qn + "/>");
  struct TCase {
    const char* Sheet;
    const char* File;
  };
  for (const TCase& c : {TCase{EventXMLStylesheet, "project.xml"}, TCase{EventCSVStylesheet, "project.csv"}}) {
    SCOPED_TRACE(c.Sheet);
    const std::string path = Folder + c.File;
    // The stream closes at the end of the statement, so the file is complete when it is opened
    // again below. Binary mode on both sides keeps the line ends as they were written.
    std::ofstream(path, std::ios::binary) << ExportXmlText(data, ExportStylesheetPath(c.Sheet), roles);
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (std::string(c.File) == "project.xml") {
      const TXMLNode back = LoadXMLFile(path);
      EnsureQnSelection(back);
      EXPECT_EQ(back.NodeName(), "qn:event");
      // The quotes are escaped in the file and must come back as plain characters.
      EXPECT_EQ(back.GetAttribute("name"), "Report \"project\"");
      // The path runs through bidhistory, so the copy in the metadata is not counted.
      EXPECT_EQ(back.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot/qn:bidhistory/qn:bid").Count(), 3);
      // The navigation tree uses received to mark what is loaded; it does not belong in an
      // exported file.
      EXPECT_FALSE(back.HasAttribute("received"));
    } else {
      // Bea's only bid; Box Co's lowest of 90 and 110.
      EXPECT_EQ(text.str(),
                "\"Lot ID\",\"Lot Name\",\"Company\",\"First Name\",\"Last Name\",\"Best Bid\",\"Bid Date\"\n"
                "\"L1\",\"Boxes\",\"Bids, \"\"Inc\"\"\",\"Bea\",\"Bidder\",\"120\",\"2026-12-15T09:00:00\"\n"
                "\"L1\",\"Boxes\",\"Box Co\",\"Bo\",\"Boxer\",\"90\",\"\"\n");
    }
  }
}

// ---- The data workbook --------------------------------------------------------------------------

void* XformixLibrary() {
  // Loaded once per process and kept, so every test gets the same handle. RTLD_NOW makes an
  // unresolved symbol fail here and not at a later call. The result is null on failure, which
  // SetUp checks.
  static void* handle = dlopen(BuiltPath("Xformix"), RTLD_NOW | RTLD_LOCAL);
  return handle;
}

// The extension library registered in a class registry of the test's own, and the projects
// module's bid fields and project fields given by the test.
class ProjectWorkbook : public ProjectExports {
protected:
  void SetUp() override {
    // Comes first because it makes the folder used for the configuration path below.
    ProjectExports::SetUp();
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // An unset variable and an empty one are different, so a flag records which it was. The value
    // is copied because setenv may invalidate the pointer from getenv.
    FHadConfig = old != nullptr;
    if (FHadConfig) FConfig = old;
    // Must come before the registration, so that the classes are registered below the test's
    // folder and not in the user's own configuration.
    setenv("XDG_CONFIG_HOME", (Folder + "config").c_str(), 1);
    // A fatal failure here skips the test body, but TearDown still runs and restores the
    // environment.
    ASSERT_NE(XformixLibrary(), nullptr) << dlerror();
    ASSERT_EQ(reinterpret_cast<QDllRegisterServer>(dlsym(XformixLibrary(), QCOM_DLLREGISTERSERVER))(), QCOM_S_OK);
    TProjectExportEntryPoints points;
    // Reads BidFields when called, so a test can switch it between cases without setting the entry
    // points again. An empty node stands for a project without bid fields. The file id 71 is Bea's
    // eventattendeeid and Boxes is the lot's name in ReportProject, which ties the value 14 to her
    // bid.
    points.FinalBidFields = [this](const std::string& id) {
      BidFieldProjects.push_back(id);
      return BidFields ? LoadXML(
                             std::string("<qn:excelbidfieldresults ") + Qn +
                             "><qn:file id=\"71\"><qn:field fieldname=\"Lead time\" fieldtype=\"1\">"
                             "<qn:cell identifier=\"Boxes\" value=\"14\"/></qn:field></qn:file></qn:excelbidfieldresults>")
                       : TXMLNode();
    };
    // Records instance and schema as one text, such as 77/3, and returns the instance with its
    // values, the schema and the field definitions. Priority holds the option id 1043, which the
    // workbook must show as High.
    points.ProjectFields = [this](const std::string& instance, const std::string& schema) {
      FieldRequests.push_back(instance + "/" + schema);
      return TProjectFieldDocuments{
          LoadXML(std::string("<qn:quickschemainstance ") + Qn + " schemainstanceid=\"" + instance +
                  "\" CostCentre=\"CC-7\" Priority=\"1043\"/>"),
          LoadXML(std::string("<qn:schema ") + Qn + " schemaid=\"" + schema + "\"/>"),
          LoadXML(ReadAnswerFixture("schemafielddefinitions-project.xml"))};
    };
    SetProjectExportEntryPoints(std::move(points));
  }
  // Restores the variable before the base fixture removes the folder it points into. A variable
  // that was unset is unset again, not left empty.
  void TearDown() override {
    if (FHadConfig)
      setenv("XDG_CONFIG_HOME", FConfig.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    ProjectExports::TearDown();
  }

  // Set by the test before each export.
  bool BidFields = false;
  std::vector<std::string> BidFieldProjects;
  std::vector<std::string> FieldRequests;

private:
  bool FHadConfig = false;
  std::string FConfig;
};

// The text of the first cell of column B whose column A holds the caption; empty without one.
std::string ValueOf(const TSheetWorksheet& sheet, const std::string& caption) {
  // LastRow is the index of the last row, so it is included. RawText takes the column first and
  // then the row.
  for (int row = 0; row <= sheet.LastRow(); ++row)
    if (sheet.RawText(0, row) == caption) return sheet.RawText(1, row);
  return {};
}

TEST_F(ProjectWorkbook, WorkbookHoldsTheProjectAndBidsWithProjectAndSpreadsheetFieldsWhenThereAreAny) {
  struct TCase {
    const char* Name;
    std::string InstanceId;
    bool BidFields;
    const char* File;
  };
  // Covers every pairing of project fields and bid fields, and both file formats, twice each.
  const TCase cases[] = {
      {"both kinds of field", "77", true, "both.xlsx"},
      {"no schema instance", "", true, "nofields.xlsx"},
      {"no bid fields", "78", false, "nobids.xls"},
      {"neither", "", false, "neither.xls"},
  };
  TProcessXMLDisplay display{TXMLNode()};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    BidFields = c.BidFields;
    // Emptied for each case, whereas BidFieldProjects runs on and is counted once after the loop.
    FieldRequests.clear();
    const TXMLNode project = LoadXML(ReportProject("883", "2026-12-15T10:00:00"));
    // Without an id the attribute is left off altogether, as for a project that has no schema
    // instance.
    if (!c.InstanceId.empty()) project.SetAttribute("schemainstanceid", c.InstanceId);
    const std::string file = Folder + c.File;
    ExportProjectDataToWorkbook(GQuarnelServer->SessionXml(), project, file, display);

    TSheetWorkbook workbook;
    // Read back from disk, so writing and reading of each format are checked along with the
    // content.
    workbook.LoadFromFile(file);
    std::vector<std::string> names;
    for (int i = 0; i < workbook.SheetCount(); ++i) names.push_back(workbook.Sheet(i).Name());
    // The order counts: the sheets are picked by index below, and the bid field sheet is added
    // after the three fixed ones.
    std::vector<std::string> expected = {"Project", "Lots", "Bids"};
    if (c.BidFields) expected.push_back("Spreadsheet Bid Fields");
    EXPECT_EQ(names, expected);
    const TSheetWorksheet& sheet = workbook.Sheet(0);
    EXPECT_EQ(sheet.RawText(1, 0), "Report \"project\"");
    EXPECT_EQ(ValueOf(sheet, "Project ID"), "P-883");
    const bool fields = !c.InstanceId.empty();
    // The subdomain's project schema is the sample subdomain's (3).
    EXPECT_EQ(FieldRequests, fields ? std::vector<std::string>{c.InstanceId + "/3"}
                                    : std::vector<std::string>{});
    // ValueOf gives an empty text for a missing caption, so the same check covers the cases
    // without project fields.
    EXPECT_EQ(ValueOf(sheet, "Cost centre"), fields ? "CC-7" : "");
    EXPECT_EQ(ValueOf(sheet, "Priority"), fields ? "High" : "") << "an option shows its text";
    const TSheetWorksheet& bids = workbook.Sheet(2);
    EXPECT_EQ(bids.RawText(2, 1), "Bids, \"Inc\"");
    // Column 3 holds the amounts: row 1 is Bea's 120, and row 2 is 90, the lower of Box Co's 90
    // and 110.
    EXPECT_EQ(bids.RawText(3, 1), "120");
    EXPECT_EQ(bids.RawText(3, 2), "90");
    if (c.BidFields) {
      // The fourth sheet exists only in these cases; asking for index 3 in the others would go
      // past the last one.
      const TSheetWorksheet& extra = workbook.Sheet(3);
      EXPECT_EQ(extra.RawText(1, 1), "Lead time");
      EXPECT_EQ(extra.RawText(3, 1), "14");
    }
  }
  // Four copies of 883, one for each case: the bid fields are asked for even where the answer is
  // empty.
  EXPECT_EQ(BidFieldProjects, std::vector<std::string>(4, "883"));
}

TEST_F(ProjectWorkbook, DataIsTheProjectAppendedToTheSessionDocument) {
  const TXMLNode project = LoadXML(ReportProject("884", ""));
  // Returns the project element inside the combined document, so the session's part is reached
  // through its parent. Both inputs must come out unchanged.
  const TXMLNode data = WorkbookProjectData(GQuarnelServer->SessionXml(), project);
  EXPECT_EQ(data.ParentNode().NodeName(), "root");
  EXPECT_EQ(data.ParentNode().GetAttribute("sessionid"), "perm-session");
  EXPECT_FALSE(data.IsSameNode(project)) << "a copy: the tree's element stays where it is";
  EXPECT_FALSE(GQuarnelServer->SessionXml().HasChildNodes()) << "the session's document is not changed";
}

// ---- Custom reports -------------------------------------------------------------------------------

class TFakeReportBuilder : public IProjectReportBuilder {
public:
  // Writes to a list owned by the test, because the builder itself is gone once the command
  // returns.
  explicit TFakeReportBuilder(std::vector<std::string>& calls) : Calls(calls) {}
  bool Initialize(int contextType, const std::string& data) override {
    // Missing data adds a word to the entry, so an expected plain "Initialize 0" also proves that
    // report data was passed.
    Calls.push_back("Initialize " + std::to_string(contextType) + (data.empty() ? " empty" : ""));
    return true;
  }
  void BuildDatabase(bool forRunning) override {
    // Recorded before the throw, so the failing step is the last one in the list.
    Calls.push_back(std::string("BuildDatabase ") + (forRunning ? "run" : "save"));
    if (FailBuild) throw EQuarnelError("the library failed");
  }
  bool SelectTemplate() override {
    Calls.push_back("SelectTemplate");
    // An empty template stands for a user who chose none.
    return !Template.empty();
  }
  std::string TemplateXML() const override { return Template; }
  void SetTemplateKind(int kind) override { Calls.push_back("SetTemplateKind " + std::to_string(kind)); }
  void RunReport() override { Calls.push_back("RunReport"); }
  bool SaveDatabaseAs() override {
    Calls.push_back("SaveDatabaseAs");
    return true;
  }

  std::vector<std::string>& Calls;
  bool FailBuild = false;
  std::string Template;
};

TEST_F(ProjectExports, ProjectReportRunsTheChosenTemplateAndAnyFailureSaysTheDatabaseFailed) {
  StoreProject("885", "");
  struct TCase {
    const char* Name;
    bool FailBuild;
    std::string Template;
    bool Result;
    std::vector<std::string> Calls;
    std::string Error;
  };
  // The steps every run goes through up to the choice of a template; with appends what a case
  // expects after them.
  const std::string start[] = {"Initialize 0", "BuildDatabase run", "SelectTemplate"};
  const auto with = [&start](std::vector<std::string> more) {
    std::vector<std::string> calls(std::begin(start), std::end(start));
    calls.insert(calls.end(), more.begin(), more.end());
    return calls;
  };
  // The template's librarydocumentfiletypesetid becomes the kind: 0 gives SetTemplateKind 0 and 1
  // gives SetTemplateKind 1. Choosing no template is not an error, just a false result. The
  // unreadable text is not empty, so it counts as chosen and fails only when parsed, before a kind
  // is set.
  const TCase cases[] = {
      {"spreadsheet template", false, "<qn:librarydocument librarydocumentfiletypesetid=\"0\" " + std::string(Qn) + "/>",
       true, with({"SetTemplateKind 0", "RunReport"}), ""},
      {"other template", false, "<qn:librarydocument librarydocumentfiletypesetid=\"1\" " + std::string(Qn) + "/>",
       true, with({"SetTemplateKind 1", "RunReport"}), ""},
      {"no template chosen", false, "", false, with({}), ""},
      {"failed build", true, "", false, {"Initialize 0", "BuildDatabase run"}, Text(SReportFailMessage)},
      {"unreadable template document", false, "<unclosed", false, with({}), Text(SReportFailMessage)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> calls;
    TProjectExportEntryPoints points;
    // Captures the locals of this pass by reference, which works because the next pass, or the
    // code after the loop, replaces the entry point before it is called again.
    points.CreateReportBuilder = [&] {
      auto builder = std::make_unique<TFakeReportBuilder>(calls);
      builder->FailBuild = c.FailBuild;
      builder->Template = c.Template;
      return builder;
    };
    SetProjectExportEntryPoints(std::move(points));
    // Stays false when the command throws, which is the result expected for the failing cases.
    bool result = false;
    EXPECT_EQ(ErrorOf([&] { result = RunProjectReport(*GQuarnelServer, Request("885")); }), c.Error);
    EXPECT_EQ(result, c.Result);
    EXPECT_EQ(calls, c.Calls);
  }

  // A failed request is a failure of the report too.
  World.Service->PushStatusHead(TLocalService::ErrorHead("Try again later."));
  std::vector<std::string> calls;
  TProjectExportEntryPoints points;
  points.CreateReportBuilder = [&] { return std::make_unique<TFakeReportBuilder>(calls); };
  SetProjectExportEntryPoints(std::move(points));
  // The queued error answers the request for the report data, so the command fails before the
  // builder gets a single call.
  EXPECT_EQ(ErrorOf([&] { RunProjectReport(*GQuarnelServer, Request("885")); }), Text(SReportFailMessage));
  EXPECT_TRUE(calls.empty());

  std::vector<std::string> saved;
  // points was moved from above; assigning the member gives it a builder again.
  points.CreateReportBuilder = [&] { return std::make_unique<TFakeReportBuilder>(saved); };
  SetProjectExportEntryPoints(std::move(points));
  EXPECT_TRUE(ExportProjectReportDatabase(*GQuarnelServer, Request("885")));
  // Saving needs the data but no template, and the command leaves the building to SaveDatabaseAs.
  EXPECT_EQ(saved, (std::vector<std::string>{"Initialize 0", "SaveDatabaseAs"}));

  SetProjectExportEntryPoints({});
  // A program without a report builder gets its own message, not the general one for a failed
  // report.
  EXPECT_EQ(ErrorOf([&] { RunProjectReport(*GQuarnelServer, Request("885")); }), Text(SErrorNoReportBuilder));
}

// ---- Deleting a project ---------------------------------------------------------------------------

class TRefusingTreeHost : public TFakeNavigationTreeHost {
public:
  // Concerns only what the tree asks its host; the questions of DeleteProject go to the callback
  // each test passes in.
  TRefusingTreeHost() {
    AnswerPrompt = false;
    Version.clear();
  }
};

// Builds a navigation tree with a single connection and opens it down to the folder of current
// projects, whose children come from the service.
class ProjectDeletion : public ::testing::Test {
protected:
  void SetUp() override {
    // The connection is answered with its folder of current projects marked as not received, so
    // the list itself has to be fetched by the refresh below.
    World.Service->SetAnswer("connection",
                             "<qn:connection " + std::string(Qn) + " name=\"Local\" server=\"" + World.Service->Host() +
                                 "\" username=\"tester\" password=\"" + EncryptString("secret") +
                                 "\" transport=\"XMLHTTP\" encryption=\"Native\" subdomain=\"acme\" subdomainid=\"7\" "
                                 "userid=\"42\"><qn:projects><qn:currentevents received=\"false\"/></qn:projects>"
                                 "</qn:connection>");
    Settings = LoadXML("<qn:settings " + std::string(Qn) + "><qn:connections><qn:connection name=\"Local\" server=\"" +
                       World.Service->Host() + "\" username=\"tester\" password=\"" + EncryptString("secret") +
                       "\" transport=\"XMLHTTP\" encryption=\"Native\"/></qn:connections></qn:settings>");
    EnsureQnSelection(Settings);
    // Points into Settings, which is therefore a member and lives as long as the host.
    Host.Connections = Settings.SelectSingleNode("qn:connections");
    Tree = std::make_unique<TQuarnelNavigationTree>(Host);
    // The order matters: the connection's node exists only after this call, and the folder that
    // Current looks for only after the connection is expanded.
    Tree->InitializeTree();
    ASSERT_TRUE(Tree->Expand(Connection()));
    ASSERT_NE(Current(), nullptr);
    Tree->RefreshNode(Current(), true, true);
    Tree->Expand(Current());
    // The listed projects, taken as loaded: picking an unloaded one fetches it, and its
    // children ask for rights (the award's 115) that this world's definitions do not hold.
    for (int i = 0; i < Current()->Count(); ++i) Current()->Child(i)->Element().SetAttribute("received", "true");
  }
  TNavigationNode* Connection() { return Tree->Root()->Child(0); }
  // A null node gives null, so Current can chain two lookups and still return null when the upper
  // folder is missing.
  static TNavigationNode* Child(TNavigationNode* node, int kind) {
    for (int i = 0; node && i < node->Count(); ++i)
      if (node->Child(i)->Kind() == kind) return node->Child(i);
    return nullptr;
  }
  TNavigationNode* Current() { return Child(Child(Connection(), nkProjects), nkCurrentEvents); }
  // Read from the nodes in tree order, so a comparison checks the order as well as the ids.
  std::vector<std::string> ListedIds() {
    std::vector<std::string> ids;
    for (int i = 0; i < Current()->Count(); ++i) ids.push_back(Current()->Child(i)->Element().GetAttribute("internaleventid"));
    return ids;
  }
  // Gives null for a project that is not listed. Look nodes up again after a refresh or deletion
  // instead of keeping the pointer.
  TNavigationNode* ProjectNode(const std::string& id) {
    for (int i = 0; i < Current()->Count(); ++i)
      if (Current()->Child(i)->Element().GetAttribute("internaleventid") == id) return Current()->Child(i);
    return nullptr;
  }

  TSignedInWorld World;
  // Declared before Tree, which was given a reference to it, so it is destroyed after the tree.
  TRefusingTreeHost Host;
  TXMLNode Settings;
  std::unique_ptr<TQuarnelNavigationTree> Tree;
};

TEST_F(ProjectDeletion, OnlyTwoOKsDeleteAndTheNodeAboveIsSelectedAndTheProjectStaysGone) {
  ASSERT_EQ(ListedIds(), (std::vector<std::string>{"101", "102", "610", "620", "630", "640"}));
  struct TCase {
    const char* Name;
    std::vector<bool> Answers;
    bool Deleted;
  };
  // The case that deletes has to come last, since the others need project 102 to be there still.
  const TCase cases[] = {
      {"cancelled at the question", {false}, false},
      {"cancelled at the warning", {true, false}, false},
      {"both answered OK", {true, true}, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TNavigationNode* project = ProjectNode("102");
    ASSERT_NE(project, nullptr);
    ASSERT_TRUE(Tree->Select(project));
    // Found before the call, because a successful deletion takes the project's node out of the
    // tree.
    TNavigationNode* above = NodeBeforeInTreeOrder(project);
    World.Service->ClearRequests();
    std::vector<std::pair<std::string, bool>> asked;
    size_t answer = 0;
    int shown = 0;
    const bool deleted = DeleteProject(
        *GQuarnelServer, *Tree, *project,
        [&](const std::string& text, bool warning) {
          asked.emplace_back(text, warning);
          // Hands out the case's answers in turn; the size of asked then shows that no question
          // follows a cancel.
          return c.Answers[answer++];
        },
        [&] { ++shown; });
    EXPECT_EQ(deleted, c.Deleted);
    // Fatal, because the entries are read by index below.
    ASSERT_EQ(asked.size(), c.Answers.size());
    // The flag tells the two apart: first the plain question, then the warning.
    EXPECT_EQ(asked[0], std::make_pair(Text(SPromptDeleteEvent), false));
    if (asked.size() > 1) EXPECT_EQ(asked[1], std::make_pair(Text(SWarningDeleteEvent), true));
    const std::vector<std::string> sent = World.RequestsOf("update");
    EXPECT_EQ(sent.size(), c.Deleted ? 1u : 0u) << "nothing is sent before both OKs";
    EXPECT_EQ(World.Service->Store().HasObject({"qn:event", "102"}), !c.Deleted);
    if (!c.Deleted) {
      // After a cancel the node is still in the tree and still selected, so the pointer may be
      // compared.
      EXPECT_EQ(Tree->Selected(), project);
      continue;
    }
    EXPECT_NE(sent[0].find("<qn:deleteevent"), std::string::npos) << sent[0];
    EXPECT_NE(sent[0].find("internaleventid=\"102\""), std::string::npos) << sent[0];
    // The node before 102 in tree order is 101, which must take over the selection.
    EXPECT_EQ(Tree->Selected(), above);
    EXPECT_EQ(above->Element().GetAttribute("internaleventid"), "101") << "the project above it";
    EXPECT_EQ(ListedIds(), (std::vector<std::string>{"101", "610", "620", "630", "640"}));
    EXPECT_FALSE(Current()->Element().SelectSingleNode("qn:event[@internaleventid = '102']"))
        << "its XML left the folder's";
    EXPECT_EQ(shown, 1);
  }
  // Reloaded, the folder lists what the service keeps.
  Tree->RefreshNode(Current(), true, true);
  // The list now comes from the service again, so a project removed only from the tree would be
  // back.
  EXPECT_EQ(ListedIds(), (std::vector<std::string>{"101", "610", "620", "630", "640"}));
}

TEST_F(ProjectDeletion, ARefusedDeletionLeavesTheProjectInTheTree) {
  TNavigationNode* project = ProjectNode("101");
  ASSERT_NE(project, nullptr);
  ASSERT_TRUE(Tree->Select(project));
  // Someone else deleted it already.
  World.Service->Store().Transaction([&] {
    // Deletes in the store behind the client's back, under the signed-in user's id 42, so the tree
    // still lists a project the service no longer has.
    World.Service->Store().ApplyUpdate(LoadXML(std::string("<qn:event ") + Qn + " internaleventid=\"101\" deleted=\"true\"/>"),
                                       "42");
  });
  const std::string error = ErrorOf([&] {
    // Both questions are answered OK, so the request really goes out. The last callback is left
    // empty, since a refused deletion must not reach it.
    DeleteProject(*GQuarnelServer, *Tree, *project, [](const std::string&, bool) { return true; }, {});
  });
  EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
  // The refusal came as an exception before the tree was touched, so node, selection and list stay
  // as they were.
  EXPECT_EQ(Tree->Selected(), project);
  EXPECT_EQ(ListedIds(), (std::vector<std::string>{"101", "102", "610", "620", "630", "640"}));
}

}  // namespace
