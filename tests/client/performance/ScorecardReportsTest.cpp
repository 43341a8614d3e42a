// The reports window's model: the report tree with its page addresses, the site's sign-in
// state, the filter over a copy of the results, and the workbook exports read back by the
// project's reader and by Python's zipfile (the archive and each workbook's sheet XML).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVPermissions.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/performance/UnitScorecardReports.h"
#include "platform/browser/BrowserUrls.h"
#include "platform/os/Folders.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sheet/Workbook.h"
#include "tests/TestPaths.h"
#include "tests/client/performance/PerformanceTestSupport.h"
#include "client/core/UnitQuarnelDataFiles.h"

using namespace performance_test;

namespace {

// Builds one small scorecard, with its definitions and four kinds of report, and lets the tests
// read it back through the report tree, the sign-in pages, the filter, the file names, the print
// layout and the workbooks. The expected numbers come from one session: subject 11 is scored 4 and
// 3, which gives 3.5, and the calculated metric doubles that to 7; subject 13 has a single 2.5.
// Subject 12 is marked deleted and field 504 is hidden, so each test also shows how its part
// treats those two.
class ScorecardReports : public TScorecardTest {
protected:
  void SetUp() override {
    TScorecardTest::SetUp();
    // The source tree's style sheets are plain XML.
    FSavedDebugXml = GDebugXml;
    GDebugXml = true;
    FSavedXsl = GXslRootFolder;
    // Both globals outlive the test, so their old values are kept in the fixture and TearDown puts
    // them back; otherwise later tests in the same process would load their style sheets from this
    // folder.
    GXslRootFolder = SourceDir() + "/xslroot/en/";
    // Fields 501 and 504 have type 6 and can carry a score. Field 503 has type 10, a statement,
    // and is expected in none of the metric lists.
    Fields = Load<TQVSchemaFieldDefinitions>(
        "<qn:schemafielddefinitions schematypeid=\"2\">"
        "<qn:schemafielddefinition schemafielddefinitionid=\"501\" schemafieldtypeid=\"6\" fieldname=\"A\" displayname=\"On-time delivery\"/>"
        "<qn:schemafielddefinition schemafielddefinitionid=\"504\" schemafieldtypeid=\"6\" fieldname=\"R\" displayname=\"Responsiveness\"/>"
        "<qn:schemafielddefinition schemafielddefinitionid=\"503\" schemafieldtypeid=\"10\" fieldname=\"Note\" displayname=\"Statement\"/>"
        "</qn:schemafielddefinitions>");
    // The formula names field A by its fieldname, not by its id. The display name is 101
    // characters long, one more than the 100 a tree caption may have, so that the tree test sees
    // it cut.
    Metrics = Load<TQVScorecardMetricDefinitions>(
        "<qn:scorecardmetricdefinitions><qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"1\" fieldname=\"Twice\" "
        "formulatypeid=\"0\" formula=\"%A% * 2\" displayname=\"" + std::string(101, 'x') + "\"/></qn:scorecardmetricdefinitions>");
    // Builds one complete evaluation with a single answer to field 501. Attendee and subject
    // joined make the id, so attendee 2 on subject 11 gives "211"; this stays unique because each
    // pair is used once, in session 21.
    const auto evaluation = [](const char* attendee, const char* subject, const char* value) {
      const std::string id = std::string(attendee) + subject;
      return "<qn:scorecardevaluation scorecardevaluationid=\"" + id + "\" scorecardattendeeid=\"" + attendee +
             "\" scorecardsubjectid=\"" + subject + "\" schemainstanceid=\"" + id + "\" iscomplete=\"1\"><qn:schemainstance schemainstanceid=\"" +
             id + "\"><qn:schemainstancevalue schemafielddefinitionid=\"501\" schemafieldtypeid=\"6\" decimalvalue=\"" + value +
             "\"/></qn:schemainstance></qn:scorecardevaluation>";
    };
    Results = Load<TQVScorecardResults>("<qn:scorecardresults scorecardid=\"7\"/>");
    // Results gets plain pointers here while the fixture's unique_ptr members go on owning the
    // definitions, so Fields and Metrics have to stay alive as long as Results is used.
    Results->SetFieldDefinitions(Fields.get());
    Results->SetMetricDefinitions(Metrics.get());
    // Session 21 holds the three evaluations and session 22 has none. Both attendees are marked as
    // submitted in session 21. No weights are given, so the answers 4 and 3 for subject 11 count
    // alike and make 3.5.
    Results->GetScorecard().SetXML(permission_test::WithQn(
        "<qn:scorecard scorecardid=\"7\" name=\"Logistics\" schemaid=\"70\"><qn:scorecardattendees>"
        "<qn:scorecardattendee scorecardattendeeid=\"1\" companyid=\"420\"/><qn:scorecardattendee scorecardattendeeid=\"2\" companyid=\"420\"/>"
        "</qn:scorecardattendees><qn:scorecardsubjects>"
        "<qn:scorecardsubject scorecardsubjectid=\"11\" name=\"Acme &amp; Co.\"/>"
        "<qn:scorecardsubject scorecardsubjectid=\"12\" name=\"Gone\" isdeleted=\"1\"/>"
        "<qn:scorecardsubject scorecardsubjectid=\"13\" name=\"Brix\"/>"
        "</qn:scorecardsubjects><qn:scorecardmetrics><qn:scorecardmetric scorecardmetricdefinitionid=\"1\"/></qn:scorecardmetrics>"
        "<qn:schema schemaid=\"70\" received=\"1\"><qn:schemapage schemapageid=\"71\">"
        "<qn:schemafield schemafieldid=\"81\" schemafielddefinitionid=\"501\"/>"
        "<qn:schemafield schemafieldid=\"83\" schemafielddefinitionid=\"503\"/>"
        "<qn:schemafield schemafieldid=\"84\" schemafielddefinitionid=\"504\" isvisible=\"0\"/>"
        "</qn:schemapage></qn:schema><qn:scorecardsessions>"
        "<qn:scorecardsession scorecardsessionid=\"21\" name=\"H1\" assessmentstarttime=\"2026-01-01T00:00:00\" assessmentendtime=\"2026-06-30T00:00:00\">"
        "<qn:scorecardsessionattendees scorecardsessionid=\"21\">"
        "<qn:scorecardsessionattendee scorecardsessionid=\"21\" scorecardattendeeid=\"1\" isevaluationsubmitted=\"1\"/>"
        "<qn:scorecardsessionattendee scorecardsessionid=\"21\" scorecardattendeeid=\"2\" isevaluationsubmitted=\"1\"/>"
        "</qn:scorecardsessionattendees><qn:scorecardevaluations includeallevaluationdata=\"1\">" +
        evaluation("1", "11", "4") + evaluation("2", "11", "3") + evaluation("1", "13", "2.5") +
        "</qn:scorecardevaluations></qn:scorecardsession>"
        "<qn:scorecardsession scorecardsessionid=\"22\" name=\"H2\" assessmentstarttime=\"2026-07-01T00:00:00\" assessmentendtime=\"2026-12-31T00:00:00\">"
        "<qn:scorecardevaluations includeallevaluationdata=\"1\"/></qn:scorecardsession>"
        "</qn:scorecardsessions></qn:scorecard>"));
    // Prepare comes last, after both sets of definitions and the scorecard are in place.
    Results->Prepare();
    // The four reports cover the combinations of the two flags: neither, subject only, metric only
    // and both. Where an address has several "%s", they stand for subject, field and metric in
    // that order, as the expected addresses in the tree test show.
    Reports = Load<TQVScorecardReports>(
        "<qn:scorecardreports>"
        "<qn:scorecardreport scorecardreportid=\"1\" name=\"Summary\" baseurl=\"https://h/r/\" url=\"sum.asp?x=%s\"/>"
        "<qn:scorecardreport scorecardreportid=\"2\" name=\"Subject\" baseurl=\"https://h/r/\" url=\"s.asp?s=%s\" isforspecificsubject=\"1\"/>"
        "<qn:scorecardreport scorecardreportid=\"3\" name=\"Metric\" baseurl=\"https://h/r/\" url=\"m.asp?f=%s&amp;m=%s\" isforspecificmetric=\"1\"/>"
        "<qn:scorecardreport scorecardreportid=\"4\" name=\"Both\" baseurl=\"https://h/r/\" url=\"b.asp?s=%s&amp;f=%s&amp;m=%s\" "
        "isforspecificsubject=\"1\" isforspecificmetric=\"1\"/></qn:scorecardreports>");
  }
  // Undoes SetUp in reverse: the two globals first, then the base class.
  void TearDown() override {
    GXslRootFolder = FSavedXsl;
    GDebugXml = FSavedDebugXml;
    TScorecardTest::TearDown();
  }

  // Members are destroyed in reverse order of declaration, so Results goes before the definitions
  // it was given pointers to. Keep Fields and Metrics above it.
  std::unique_ptr<TQVSchemaFieldDefinitions> Fields;
  std::unique_ptr<TQVScorecardMetricDefinitions> Metrics;
  std::unique_ptr<TQVScorecardResults> Results;
  std::unique_ptr<TQVScorecardReports> Reports;
  std::string FSavedXsl;
  bool FSavedDebugXml = false;
};

// Runs a script with one argument, which the script sees as sys.argv[1], and returns what it
// printed. Error output is joined in, so a Python traceback shows up in the message of the failed
// check. If the pipe cannot be opened the result is empty.
std::string RunPython(const std::string& script, const std::string& argument) {
  const std::string path = GetTempFolder() + "screp-read.py";
  // The stream is a temporary that is destroyed at the end of this statement, so the script is
  // written out and closed before Python opens it.
  std::ofstream(path) << script;
  std::string output;
  if (FILE* pipe = popen(("/usr/bin/python3 '" + path + "' '" + argument + "' 2>&1").c_str(), "r")) {
    // fgets takes at most 511 characters at a time; a longer line arrives in pieces and is joined
    // again in output.
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    // pclose waits for Python to end, so the script file is deleted only after its last use.
    pclose(pipe);
  }
  DeleteFile(path);
  return output;
}

// The first sheet's cells as "A1=value" lines, read with zipfile and the XML parser alone.
constexpr const char* ReadSheetScript = R"(import sys, zipfile, xml.etree.ElementTree as ET
ns = {'m': 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'}
z = zipfile.ZipFile(sys.argv[1])
shared = []
if 'xl/sharedStrings.xml' in z.namelist():
    for si in ET.fromstring(z.read('xl/sharedStrings.xml')).findall('m:si', ns):
        shared.append(''.join(t.text or '' for t in si.iter('{%s}t' % ns['m'])))
for c in ET.fromstring(z.read('xl/worksheets/sheet1.xml')).iter('{%s}c' % ns['m']):
    v = c.find('m:v', ns)
    t = c.find('m:is/m:t', ns)
    value = t.text if t is not None else (v.text if v is not None else '')
    if c.get('t') == 's': value = shared[int(value)]
    print(c.get('r') + '=' + value)
)";

// Compares the tree as a text table of level, caption and address. Level 0 is a report, level 1 a
// subject or a metric, level 2 a metric below a subject. Calculated metrics come before the input
// fields, and the hidden field 504 is listed while the statement 503 is not. Subject 12 has
// isdeleted set in the fixture and still has its nodes in the expected table.
TEST_F(ScorecardReports, TreeListsReportsSubjectsAndMetricsWithTheirAddresses) {
  const std::vector<TScorecardReportNode> nodes = BuildScorecardReportTree(*Reports, *Results);
  std::string table;
  // Captions are cut to 8 characters to keep the table narrow: "On-time delivery" becomes "On-time
  // " with its space, which is why two spaces stand before its address.
  for (const TScorecardReportNode& node : nodes)
    table += std::to_string(node.Level) + " " + node.Caption.substr(0, 8) + " " + node.URL + "\n";
  // The plain report keeps its "%s"; a metric node outside a subject has an empty subject id;
  // deleted subjects are left out by the results; 101 characters are cut to 97 and "...".
  EXPECT_EQ(table,
            "0 Summary https://h/r/sum.asp?x=%s\n"
            "0 Subject https://h/r/s.asp?s=\n"
            "1 Acme & C https://h/r/s.asp?s=11\n"
            "1 Gone https://h/r/s.asp?s=12\n"
            "1 Brix https://h/r/s.asp?s=13\n"
            "0 Metric https://h/r/m.asp?f=&m=\n"
            "1 xxxxxxxx https://h/r/m.asp?f=&m=1\n"
            "1 On-time  https://h/r/m.asp?f=501&m=\n"
            "1 Responsi https://h/r/m.asp?f=504&m=\n"
            "0 Both https://h/r/b.asp?s=&f=&m=\n"
            "1 Acme & C https://h/r/b.asp?s=11&f=&m=\n"
            "2 xxxxxxxx https://h/r/b.asp?s=11&f=&m=1\n"
            "2 On-time  https://h/r/b.asp?s=11&f=501&m=\n"
            "2 Responsi https://h/r/b.asp?s=11&f=504&m=\n"
            "1 Gone https://h/r/b.asp?s=12&f=&m=\n"
            "2 xxxxxxxx https://h/r/b.asp?s=12&f=&m=1\n"
            "2 On-time  https://h/r/b.asp?s=12&f=501&m=\n"
            "2 Responsi https://h/r/b.asp?s=12&f=504&m=\n"
            "1 Brix https://h/r/b.asp?s=13&f=&m=\n"
            "2 xxxxxxxx https://h/r/b.asp?s=13&f=&m=1\n"
            "2 On-time  https://h/r/b.asp?s=13&f=501&m=\n"
            "2 Responsi https://h/r/b.asp?s=13&f=504&m=\n");
  // Node 6 is the calculated metric under "Metric": Summary, Subject, its three subjects and
  // Metric itself take 0 to 5. The caption is 97 + 3 = 100 characters long.
  EXPECT_EQ(nodes[6].Caption, std::string(97, 'x') + "...");
}

// Walks through the sign-in. The first PageFor returns the login page and leaves the site waiting;
// a second request during the wait throws; DownloadComplete with the awaited address ends it;
// after that PageFor returns the form that posts the results.
TEST_F(ScorecardReports, SiteSignsInOnceThenPostsTheResults) {
  TScorecardReportSite site;
  int logins = 0;
  // Stands in for the login page and counts its calls. The word "secret" in it lets the checks
  // below tell a login page from a results page.
  const auto login = [&logins](const std::string& url) {
    ++logins;
    return "<form action=\"login\"><input name=\"password\" value=\"secret\"/><input name=\"redirect\" value=\"" + url + "\"/></form>";
  };
  EXPECT_NE(site.PageFor(*Results, "https://h/r/a", login).find("secret"), std::string::npos);
  EXPECT_FALSE(site.IsReady());
  EXPECT_NE(MessageOf([&] { site.PageFor(*Results, "https://h/r/b", login); }).find("cannot navigate"), std::string::npos);
  site.DownloadComplete("https://h/r/other");  // the login page itself: not there yet
  EXPECT_FALSE(site.SignedIn());
  // This is the address given to the first PageFor call. It ends the sign-in, where the other
  // address above left SignedIn false.
  site.DownloadComplete("https://h/r/a");
  EXPECT_TRUE(site.SignedIn());
  const std::string post = site.PageFor(*Results, "https://h/r/b", login);
  // PageFor was called three times and the login callback ran once, so neither the refused request
  // nor the one after sign-in asked for a login page.
  EXPECT_EQ(logins, 1);
  EXPECT_EQ(post.find("secret"), std::string::npos);
  EXPECT_NE(post.find("name=\"scorecardresults\""), std::string::npos);
  // The reduced results carry the scorecard without its content.
  EXPECT_EQ(post.find("scorecardevaluation "), std::string::npos);
}

// Takes the filter through a full use: load, sort, check and uncheck, validate, and hand the
// result back. The filter works on its own copy, so the fixture's Results must stay as it is until
// SetXML takes the copy over.
TEST_F(ScorecardReports, FilterEditsACopyAndRefusesTooLittle) {
  Results->GetSubjects().GetItems();
  TScorecardReportFilter filter;
  filter.Load(*Results);
  using Tab = TScorecardFilterTab;
  // Each subject row is written as name, deleted or not, and checked or not. Gone is second in the
  // scorecard but last here, so the row numbers used below are 0 for Acme, 1 for Brix and 2 for
  // Gone.
  std::string subjects, metrics;
  for (int i = 0; i < int(filter.Rows(Tab::sftSubjects).size()); ++i)
    subjects += filter.Rows(Tab::sftSubjects)[size_t(i)].Columns[0] + "|" + filter.Rows(Tab::sftSubjects)[size_t(i)].Columns[1] +
                "|" + (filter.IsChecked(Tab::sftSubjects, i) ? "x" : "-") + " ";
  EXPECT_EQ(subjects, "Acme & Co.|No|x Brix|No|x Gone|Yes|- ");
  EXPECT_EQ(filter.Results().GetSubjects().GetItems().Count(), 2) << "the deleted subject leaves the copy";
  // The statement is never a metric row; the hidden field still is.
  for (const TScorecardFilterRow& row : filter.Rows(Tab::sftMetrics)) metrics += row.Columns[0].substr(0, 7) + (row.Calculated ? "*" : "") + " ";
  EXPECT_EQ(metrics, "xxxxxxx* On-time Respons ");
  // Sessions sort by their end at first; sorting twice by start reverses.
  filter.Sort(Tab::sftSessions, 1, false);
  // H1 starts in January and H2 in July, so H2 in row 0 means the sort above put the later start
  // first.
  EXPECT_EQ(filter.Rows(Tab::sftSessions)[0].Columns[0], "H2");
  // A sort column outside the sessions tab's range throws instead of leaving the rows as they were
  // without a word.
  EXPECT_NE(MessageOf([&] { filter.Sort(Tab::sftSessions, 3, true); }).find("invalid sort column"), std::string::npos);

  // Checking the deleted subject copies it in; unchecking removes the copy again.
  filter.Toggle(Tab::sftSubjects, 2);
  EXPECT_NE(filter.Results().GetSubjects().GetItems().FindByKey("12"), nullptr);
  filter.Toggle(Tab::sftSubjects, 2);
  EXPECT_EQ(filter.Results().GetSubjects().GetItems().FindByKey("12"), nullptr);
  // The count of 3 includes the deleted subject, which the fixture's results list and the filter's
  // copy left out on loading.
  EXPECT_EQ(Results->GetSubjects().GetItems().Count(), 3) << "the window's results are untouched";

  // Validate looks at the state left by the last change: with no session checked it throws, and it
  // is the message that tells which tab is short.
  filter.SetAll(Tab::sftSessions, false);
  EXPECT_NE(MessageOf([&] { filter.Validate(); }).find("at least one session"), std::string::npos);
  filter.SetAll(Tab::sftSessions, true);
  filter.Toggle(Tab::sftSubjects, 1);  // Brix out
  // One subject, Acme, and both sessions are still checked. That is enough, so this call must not
  // throw; an exception here would fail the test.
  filter.Validate();
  // Takes the filtered copy over into the fixture's results as XML. From here on Results has one
  // subject, and its scores must come from the new content.
  Results->SetXML(filter.Results().GetXML());
  EXPECT_EQ(Results->GetSubjects().GetItems().Count(), 1);
  std::string reduced;
  Results->GetReducedXML(reduced);
  EXPECT_EQ(reduced.find("scorecardsubject scorecardsubjectid=\"13\""), std::string::npos) << reduced;
  std::string xml;
  Results->GetResultsXML(xml);
  // Subject 11 kept both its evaluations through the filter, so its score is (4 + 3) / 2 = 3.5 as
  // before.
  EXPECT_NE(xml.find("score=\"3.5\""), std::string::npos) << "the taken-over results compute again: " << xml;
}

// Checks two helpers of the exports: the file name made from a subject's name, and the numbers by
// which the fields are shown.
TEST_F(ScorecardReports, SubjectFileNamesAndMetricNumbers) {
  // Ampersand, full stop and comma each turn into a space, so " & " becomes three spaces; the
  // hyphen stays. The two-byte Ü turns into one space. The limit of 150 covers the name together
  // with " - Scorecard": 160 letters are cut to 150 and the suffix is lost, while ".xlsx" is still
  // added.
  const std::pair<std::string, std::string> cases[] = {
      {"Acme & Co., Ltd.", "Acme   Co   Ltd  - Scorecard.xlsx"},
      {"Über-Bau", " ber-Bau - Scorecard.xlsx"},
      {std::string(160, 'a'), std::string(150, 'a') + ".xlsx"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(ScorecardSubjectFileName(name), expected) << name;
  const std::string numbers = ScorecardMetricNumbersXML(Results->GetScorecard());
  // Field 81 is the first on the first page, hence 1.1. The hidden field 84 has no position of its
  // own and gets -1 after its page number.
  EXPECT_NE(numbers.find("schemafieldid=\"81\" schemafielddefinitionid=\"501\" number=\"1.1\""), std::string::npos) << numbers;
  EXPECT_NE(numbers.find("schemafieldid=\"84\" schemafielddefinitionid=\"504\" number=\"1.-1\""), std::string::npos) << numbers;
}

// The report page on paper: 0.75 inch on every side in the printer's dots, portrait, and the
// header and footer texts as each page gets them.
TEST_F(ScorecardReports, ReportPagesPrintWithTheirMarginsHeaderAndFooter) {
  const TBrowserPrintLayout layout = ScorecardReportsPrintLayout();
  EXPECT_FALSE(layout.Landscape);
  // 0.75 inch times the resolution: 54 dots at 72 dpi, 225 at 300 and 450 at 600. The millimetres
  // below are 0.75 * 25.4 = 19.05.
  const std::pair<int, TPrintMargins> dots[] = {{72, {54, 54, 54, 54}}, {300, {225, 225, 225, 225}}, {600, {450, 450, 450, 450}}};
  for (const auto& [dpi, margins] : dots) EXPECT_EQ(PrintMarginsInDots(layout, dpi), margins) << dpi;
  EXPECT_DOUBLE_EQ(PrintMarginsInMillimetres(layout).Top, 19.05);

  const TPrintHeader page = ScorecardReportsPrintHeader();
  const struct {
    int Page, Pages;
    TPrintHeaderParts Header, Footer;
  } cases[] = {
      {1, 1, {"Subject detail", "", "Page 1 of 1"}, {"", "", "17.12.2026"}},
      {2, 3, {"Subject detail", "", "Page 2 of 3"}, {"", "", "17.12.2026"}},
  };
  for (const auto& c : cases) {
    // Title, address, page, page count and date all go in, and the layout's text decides which of
    // them appear: the title on the left and the page count on the right of the header, the date
    // on the right of the footer.
    const TPrintHeaderParts header = ExpandPrintHeader(page.Header, "Subject detail", "https://s/r", c.Page, c.Pages, "17.12.2026");
    const TPrintHeaderParts footer = ExpandPrintHeader(page.Footer, "Subject detail", "https://s/r", c.Page, c.Pages, "17.12.2026");
    EXPECT_EQ(header.Left, c.Header.Left);
    EXPECT_EQ(header.Right, c.Header.Right);
    EXPECT_EQ(footer.Left, c.Footer.Left);
    EXPECT_EQ(footer.Center, "");
    EXPECT_EQ(footer.Right, c.Footer.Right);
  }
}

// Writes one subject's workbook, the archive with a workbook for each subject, and the comparison
// workbook, and reads them back. Python's plain zip and XML reading does not share code with the
// writer, so an error made alike in the project's writer and reader would still show.
TEST_F(ScorecardReports, WorkbooksAndTheArchiveReadBack) {
  const std::string folder = GetTempFolder() + "screp-export/";
  ForceDirectories(folder);
  std::vector<TQVScorecardSubject*> subjects;
  // Collects the subjects that are not deleted, in scorecard order: Acme, then Brix. The pointers
  // belong to the scorecard's list, which must not change while they are used.
  for (int i = 0; i < Results->GetScorecard().GetSubjects().GetItems().Count(); ++i)
    if (!Results->GetScorecard().GetSubjects().GetItems().GetItem(i).GetIsDeleted().GetAsBoolean())
      subjects.push_back(&Results->GetScorecard().GetSubjects().GetItems().GetItem(i));
  ASSERT_EQ(subjects.size(), 2u);

  const std::string single = folder + "acme.xlsx";
  WriteScorecardSubjectWorkbook(*Results, *subjects[0], {}, single);
  TSheetWorkbook book;
  book.LoadFromFile(single);
  // Column and row count from 0 here, column first: (2, 4) is the cell that Python reads as C5
  // below.
  const TSheetCell* score = book.Sheet(0).Cell(2, 4);
  ASSERT_NE(score, nullptr);
  EXPECT_DOUBLE_EQ(score->Number, 3.5);
  const std::string python = RunPython(ReadSheetScript, single);
  EXPECT_NE(python.find("A1=Logistics"), std::string::npos) << python;
  EXPECT_NE(python.find("A2=Acme & Co."), std::string::npos) << python;
  EXPECT_NE(python.find("C5=3.5"), std::string::npos) << python;
  EXPECT_NE(python.find("C6=7"), std::string::npos) << python << " (the calculated metric: 3.5 * 2)";

  const std::string archive = folder + "reports.zip";
  const size_t before = RunPython("import os,sys\nprint(len(os.listdir(sys.argv[1])))", GetTempFolder()).size();
  WriteScorecardSubjectArchive(*Results, subjects, {}, archive);
  // The entry names follow the same rule as ScorecardSubjectFileName, so "Acme & Co." becomes
  // "Acme   Co ". The names are sorted first, so the order of the entries in the archive does not
  // matter.
  EXPECT_EQ(RunPython("import sys,zipfile\nprint(sorted(zipfile.ZipFile(sys.argv[1]).namelist()))", archive),
            "['Acme   Co  - Scorecard.xlsx', 'Brix - Scorecard.xlsx']\n");
  EXPECT_EQ(RunPython("import os,sys\nprint(len(os.listdir(sys.argv[1])))", GetTempFolder()).size(), before)
      << "no temporary workbook is left";

  const std::string comparison = folder + "results.xlsx";
  ExportScorecardResultsToExcel(*Results, comparison);
  const std::string rows = RunPython(ReadSheetScript, comparison);
  // Row 3 holds the headings, with the field's number before its name. The subjects follow from
  // row 4: Acme with 3.5, then Brix with 2.5.
  EXPECT_NE(rows.find("C3=1.1 On-time delivery"), std::string::npos) << rows;
  EXPECT_NE(rows.find("B4=Acme & Co."), std::string::npos) << rows;
  EXPECT_NE(rows.find("C4=3.5"), std::string::npos) << rows;
  EXPECT_NE(rows.find("E4=7"), std::string::npos) << rows << " (the calculated metric after both input metrics)";
  EXPECT_NE(rows.find("C5=2.5"), std::string::npos) << rows;
  DeleteFile(single);
  DeleteFile(archive);
  DeleteFile(comparison);
}

// The workbooks' columns as wide as their headings want, in characters as openpyxl reads them.
constexpr const char* ReadWidthsScript = R"(import sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
for letter in 'ABCDEF':
    dimension = sheet.column_dimensions.get(letter)
    if dimension is not None and dimension.width:
        print('%s=%.1f' % (letter, dimension.width))
)";

// Reads the column widths of both kinds of workbook with openpyxl and compares them with a table
// of expected widths.
TEST_F(ScorecardReports, WorkbookColumnsAreAsWideAsTheirHeadingsWant) {
  const std::string folder = GetTempFolder() + "screp-widths/";
  ForceDirectories(folder);
  const std::string single = folder + "acme.xlsx";
  WriteScorecardSubjectWorkbook(*Results, Results->GetScorecard().GetSubjects().GetItems().GetItem(0), {}, single);
  const std::string comparison = folder + "results.xlsx";
  ExportScorecardResultsToExcel(*Results, comparison);
  const struct {
    const char* Name;
    std::string File;
    std::vector<std::pair<char, double>> Widths;
  } workbooks[] = {
      {"subject workbook", single, {{'A', 24}, {'B', 40}, {'C', 12}, {'D', 20}, {'E', 50}}},
      {"comparison workbook", comparison, {{'A', 24}, {'B', 30}, {'C', 18}, {'D', 18}}},
  };
  for (const auto& workbook : workbooks) {
    SCOPED_TRACE(workbook.Name);
    const std::string widths = RunPython(ReadWidthsScript, workbook.File);
    for (const auto& [letter, characters] : workbook.Widths) {
      // The script prints one line such as "A=24.0" for a column with a width and nothing for one
      // without, so a letter that is not found means the width was not written.
      const size_t at = widths.find(std::string(1, letter) + "=");
      ASSERT_NE(at, std::string::npos) << letter << " has no width:\n" << widths;
      // Skips the letter and the equals sign; atof then stops at the end of the line.
      const double read = std::atof(widths.c_str() + at + 2);
      // Up to one character of difference is accepted: a width of 24.7 passes for 24, 25.1 does
      // not.
      EXPECT_NEAR(read, characters, 1.0) << letter << ":\n" << widths;
    }
  }
  DeleteFile(single);
  DeleteFile(comparison);
}

}  // namespace
