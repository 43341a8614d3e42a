// The installation's own data as the repository holds it: the style-sheet catalogue names files
// that exist, every style sheet compiles, and the stand-in's sample answers shown through their
// style sheets give HTML that parses without a single error.

#include <gtest/gtest.h>

#include <libxml/HTMLparser.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "platform/xml/XmlDom.h"
#include "platform/xml/XmlXslt.h"
#include "tools/localservice/LocalService.h"
#include "tests/TestPaths.h"

namespace {

namespace fs = std::filesystem;

// Runs the repository's data files through the real loader, XSLT engine and HTML parser, so a
// broken catalogue entry, style sheet or sample answer fails here. The fixture switches the global
// GDebugXml on for each test, then offers loaders for the catalogue and the sample answers. A page
// check goes from an answer element to its style sheet through StylesheetOf, to HTML through
// ShowThrough, and to a list of parser complaints through HtmlErrors, which has to come out empty.
// The remaining tests compare paths, image headers or transformed XML directly.
const std::string Source = SourceDir();
// Built from Source, which is initialised first because it stands above in the same file. Both
// roots end in a slash, since callers append relative paths by plain concatenation.
const std::string XslRoot = Source + "/xslroot/en/";
const std::string WebRoot = Source + "/webroot/";

// Binary mode keeps line-end translation away from the PNG bytes. A file that cannot be opened
// gives an empty string rather than an exception, so the caller has to check the size or the
// content.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The repository's files are plain XML: read them as the development layout does.
class InstallationData : public ::testing::Test {
protected:
  void SetUp() override {
    // The flag is global to the process, so the earlier value is kept and put back by TearDown;
    // otherwise tests that run later in the same program would inherit the plain XML mode.
    FDebugXml = GDebugXml;
    GDebugXml = true;
  }
  void TearDown() override { GDebugXml = FDebugXml; }

  static TXMLNode Catalogue() { return LoadDataFile(Source + "/data/xsl.ini"); }

  static TXMLNode Fixture(const std::string& name) {
    return LoadDataFile(DefaultLocalServiceDataFolder() + "/answers/" + name);
  }

  // The catalogue's style sheet for an element name; empty when there is none.
  static std::string StylesheetOf(const std::string& nodeName) {
    // The element name is set between double quotes inside the XPath, so it must not contain one.
    // Only the theme named "default" is searched: "qn:event" asks for the stylesheet entry with
    // node="qn:event" and returns its href, a path relative to XslRoot.
    return GetAttribute(
        Catalogue().SelectSingleNode("qnxsl:theme[@name=\"default\"]/qnxsl:stylesheet[@node=\"" + nodeName + "\"]"),
        "href");
  }

  // The element shown as the main window shows a node: a copy below the session's root element,
  // with the trail of the tree and the other parameters the pages read.
  static std::string ShowThrough(const std::string& stylesheet, const TXMLNode& element) {
    const TXMLNode root = LoadDataXml("<root thinclient=\"false\" sessionid=\"s\"/>");
    // A DOM node belongs to one document, so the element is imported, with all its descendants,
    // before it can hang below this root. The caller's element stays where it was.
    const TXMLNode input = root.AppendChild(root.OwnerDocument().ImportNode(element, true));
    // Position 0 is the shown element and higher positions lead up to the top. The ampersand in
    // the parent's name is there to prove escaping: once parsed it is a bare character, and the
    // page has to write it as an entity again.
    const TXMLNode trail = LoadDataXml(
        "<qn:topnavigation xmlns:qn=\"quarnel-node-2.2\"><qn:navigation position=\"0\" text=\"Shown\"/>"
        "<qn:navigation position=\"1\" text=\"Parent &amp; Co\"/><qn:navigation position=\"2\" text=\"Top\"/>"
        "</qn:topnavigation>");
    TXSLProcessor processor = GetStylesheet(XslRoot + stylesheet).CreateProcessor();
    processor.AddParameter("TopNavigation", trail.OwnerDocument().DocumentElement());
    processor.AddParameter("Now", std::string("2030-01-01T12:00:00"));
    processor.AddParameter("PermissionUserTypeID", 0);
    // The event is the one from event.xml whatever element is being shown, even one from another
    // fixture.
    processor.AddParameter("GEvent", Fixture("event.xml"));
    // The transformation starts at the copy, not at the root, yet the root's attributes remain
    // reachable from it as its parent.
    return processor.Transform(input);
  }

  bool FDebugXml = false;
};

// Called back by libxml2 for each error; context is the vector that HtmlErrors registered. An
// entry reads like "12: message", and a missing message becomes "?" because a null pointer must
// not be added to a string.
void CollectError(void* context, const xmlError* error) {
  auto* errors = static_cast<std::vector<std::string>*>(context);
  errors->push_back(std::to_string(error->line) + ": " + (error->message ? error->message : "?"));
}

// Every complaint of libxml2's HTML parser about the page (unclosed or stray tags, bad
// entities, ...).
std::vector<std::string> HtmlErrors(const std::string& html) {
  std::vector<std::string> errors;
  // The handler's error parameter is const in some libxml2 releases and not in others; the cast
  // lets one function serve both. The registration holds the address of a local vector.
  xmlSetStructuredErrorFunc(&errors, reinterpret_cast<xmlStructuredErrorFunc>(&CollectError));
  htmlParserCtxtPtr context = htmlNewParserCtxt();
  htmlDocPtr document = htmlCtxtReadMemory(context, html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                                           HTML_PARSE_NONET);
  // These two entries cover a parser that gives up or marks the page as malformed without calling
  // the handler. The second is added only when nothing else was reported, so it never clutters
  // real messages.
  if (!document) errors.push_back("no document");
  if (context->wellFormed == 0 && errors.empty()) errors.push_back("not well-formed");
  // The document is not freed along with the parser context, so each is released by itself.
  // xmlFreeDoc accepts null, which is the case after a failed parse.
  xmlFreeDoc(document);
  htmlFreeParserCtxt(context);
  // The handler must be cleared before returning, or a later libxml2 error would write into a
  // vector that no longer exists.
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  return errors;
}

// One string with a complaint per line lets the tests compare against "" and print the whole list
// when that fails. No complaints give the empty string.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

}  // namespace

// Walks the whole tree below xslroot, so sheets of every language folder are tried. A sheet that
// throws is recorded under its path and the loop goes on to the next one.
TEST_F(InstallationData, EveryStyleSheetCompilesWithItsIncludes) {
  int count = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Source + "/xslroot")) {
    if (entry.path().extension() != ".xsl") continue;
    SCOPED_TRACE(entry.path().string());
    ++count;
    EXPECT_NO_THROW((void)GetStylesheet(entry.path().string()).CreateProcessor());
  }
  // Without this the test would pass on a tree that holds no style sheet.
  EXPECT_GT(count, 0);
}

// The table below says where each kind of reference lives and which folder it is relative to; the
// loop joins the two and asks the file system.
TEST_F(InstallationData, TheCatalogueNamesFilesThatExist) {
  const TXMLNode catalogue = Catalogue();
  struct TReference {
    const char* XPath;
    const char* Attribute;
    // Points at one of the root constants above, which outlive the table.
    const std::string* Root;
    bool Folder;
  };
  // The predicates such as [@href] restrict a row to elements that carry the attribute, since a
  // form or wizard may have only some of them. Note that htmlhref names a folder on a form but a
  // file on a wizard.
  const TReference references[] = {
      {"qnxsl:theme", "href", &WebRoot, true},
      {"qnxsl:theme/qnxsl:stylesheet", "href", &XslRoot, false},
      {"qnxsl:forms/qnxsl:form[@href]", "href", &XslRoot, false},
      {"qnxsl:forms/qnxsl:form[@htmlhref]", "htmlhref", &WebRoot, true},
      {"qnxsl:forms/qnxsl:form[@html]", "html", &WebRoot, false},
      {"qnxsl:wizards/qnxsl:wizard[@logo]", "logo", &WebRoot, false},
      {"qnxsl:wizards/qnxsl:wizard[@href]", "href", &XslRoot, false},
      {"qnxsl:wizards/qnxsl:wizard[@htmlhref]", "htmlhref", &WebRoot, false},
  };
  for (const TReference& reference : references) {
    for (const TXMLNode& element : catalogue.SelectNodes(reference.XPath)) {
      const std::string path = *reference.Root + element.GetAttribute(reference.Attribute);
      SCOPED_TRACE(element.Xml());
      EXPECT_TRUE(reference.Folder ? fs::is_directory(path) : fs::is_regular_file(path)) << path;
    }
  }
  // The element names are unique within the theme: a second entry would never be reached.
  std::vector<std::string> nodes;
  // The query gathers the entries of all themes into one list, so a name repeated in a second
  // theme fails as well.
  for (const TXMLNode& entry : catalogue.SelectNodes("qnxsl:theme/qnxsl:stylesheet")) {
    const std::string node = entry.GetAttribute("node");
    // Counted before the name is added, so an entry is compared only with those ahead of it.
    EXPECT_EQ(std::count(nodes.begin(), nodes.end(), node), 0) << node;
    nodes.push_back(node);
  }
  // The two forms the views read, exactly as the views read them.
  EXPECT_EQ(GetAttribute(catalogue.SelectSingleNode("qnxsl:forms/qnxsl:form[@name=\"navigation\"]"), "form"),
            "NavigationForm");
  EXPECT_EQ(GetAttribute(catalogue.SelectSingleNode("qnxsl:forms/qnxsl:form[@name=\"pulse\"]"), "html"),
            "pulse/pulse.html");
}

TEST_F(InstallationData, EveryLanguageHasItsStyleSheetFolder) {
  const TXMLNode languages = LoadDataFile(Source + "/data/languages.ini");
  // The loop below would pass on an empty list; requiring "en" rules that out, and "en" is also
  // the folder XslRoot points to.
  ASSERT_FALSE(languages.SelectSingleNode("qnini:language[@id = \"en\"]").IsEmpty());
  for (const TXMLNode& language : languages.SelectNodes("qnini:language"))
    EXPECT_TRUE(fs::is_directory(Source + "/xslroot/" + language.GetAttribute("id"))) << language.Xml();
}

TEST_F(InstallationData, TheNodeImageStripHoldsOneCellPerNodeKind) {
  const std::string png = ReadBytes(WebRoot + "images/nodetypes.png");
  // 24 bytes cover what is read below: 8 of signature, 4 of chunk length, 4 of chunk type, then 4
  // each for width and height. Stopping here keeps the indexing in range.
  ASSERT_GE(png.size(), 24u);
  ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // PNG stores its integers with the high byte first. Each char goes through uint8_t because a
  // signed char of 0x80 or more would otherwise spread its sign over the upper bits. The bytes 00
  // 00 03 70 give 3 * 256 + 112 = 880.
  const auto be32 = [&](size_t at) {
    return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
           (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
  };
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  // The strip is a single row of 55 cells, each 16 pixels square, hence 880 by 16. A cell added to
  // the image needs the count changed here.
  EXPECT_EQ(be32(16), 55u * 16u);
  EXPECT_EQ(be32(20), 16u);
}

// Each sample answer through the style sheet of its element: the page parses cleanly and
// carries what the user came for, links included.
struct TPageCase {
  const char* Fixture;
  const char* Select;  // the shown element within the fixture; "." for the fixture's root
  // Literal pieces of the serialised HTML, searched for case by case and with exact spelling, so a
  // change in quoting or escaping counts as a failure.
  std::vector<std::string> Expected;
};

// Adds the parameter to the fixture, so the table-driven test can use its static helpers while the
// plain tests stay on InstallationData.
class InstallationPages : public InstallationData, public ::testing::WithParamInterface<TPageCase> {};

// Follows one table row from fixture to page. The two ASSERTs stop early, because without an
// element or a style sheet there is nothing to transform.
TEST_P(InstallationPages, SampleAnswersBecomeCleanPages) {
  const TPageCase& c = GetParam();
  const TXMLNode element = Fixture(c.Fixture).SelectSingleNode(c.Select);
  ASSERT_FALSE(element.IsEmpty());
  const std::string stylesheet = StylesheetOf(element.NodeName());
  ASSERT_FALSE(stylesheet.empty()) << element.NodeName();
  // Shown as the tree shows it: every entry below has its node (a page offers no link to an entry
  // without one).
  for (const TXMLNode& entry : element.SelectNodes(".//*")) entry.SetAttribute("treenode", "true");
  // ShowThrough works on a copy of the element, so the treenode marks have to be in place before
  // this call.
  const std::string html = ShowThrough(stylesheet, element);
  EXPECT_EQ(Joined(HtmlErrors(html)), "") << html;
  // These three are expected of every page whatever the row says: the form, the escaped trail and
  // the refresh action.
  EXPECT_NE(html.find("name=\"ActionForm\""), std::string::npos);
  EXPECT_NE(html.find("Parent &amp; Co"), std::string::npos) << "the trail";
  EXPECT_NE(html.find("qnAction('ActionRefresh'"), std::string::npos);
  for (const std::string& expected : c.Expected) EXPECT_NE(html.find(expected), std::string::npos) << expected << "\n" << html;
}

// The paths start at the fixture's root element and XPath positions count from 1, so qn:lot[2] is
// the second lot. Tests are named by position, Case0 onwards; a row inserted in the middle renames
// those after it.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, InstallationPages,
    ::testing::Values(
        TPageCase{"connection.xml", ".", {"qn:projects/qn:currentevents", "Task List"}},
        TPageCase{"currentevents.xml", ".", {"Steel tender", "qnAction('event', 'context=qn:event[@internaleventid=101]')",
                                             "class=\"demo\""}},
        TPageCase{"historicalevents.xml", ".", {"Old tender", "qn:event[@internaleventid=90]"}},
        TPageCase{"event.xml", ".", {"P-101 Steel tender", "Lots (3)", "context=qn:eventpackage/qn:documents"}},
        TPageCase{"event.xml", "qn:lotgroups", {"Sheets", "qn:lotgroups/qn:lotgroup/qn:lot[@internallotid=2]"}},
        TPageCase{"event.xml", "qn:lotgroups/qn:lotgroup/qn:lot[2]", {"2: Sheets"}},
        TPageCase{"event.xml", "qn:attendees", {"Bea Bidder", "qn:attendees/qn:attendee[@eventattendeeid=501]"}},
        TPageCase{"event.xml", "qn:attendees/qn:attendee[1]", {"Buyer Ltd"}},
        TPageCase{"event.xml", "qn:eventpackage/qn:documents", {"Everyone", "[@eventdocumentid=3]"}},
        TPageCase{"event.xml", "qn:eventpackage/qn:documents/qn:document[1]", {"Internal"}},
        TPageCase{"event.xml", "qn:eventpackage/qn:attachments", {"Draft", "[@attachmentid=2]"}},
        TPageCase{"event.xml", "qn:eventpackage/qn:attachments/qn:attachment[1]", {"Published"}},
        TPageCase{"eventforum.xml", ".", {"No questions have been asked yet.", "ActionSubmitForumQuestion"}},
        TPageCase{"tasklist.xml", ".", {"Review the bids on Coils"}}),
    [](const ::testing::TestParamInfo<TPageCase>& info) { return "Case" + std::to_string(info.index); });

// The link puts the name inside an XPath literal that itself sits in a single-quoted script
// string, so an apostrophe in the name would end a string too soon.
TEST_F(InstallationData, TheConnectionListQuotesNamesForTheScriptItRunsIn) {
  const TXMLNode connections = LoadDataXml(
      "<qn:connections xmlns:qn=\"quarnel-node-2.2\"><qn:connection name=\"Local\" server=\"a\"/>"
      "<qn:connection name=\"O'Brien &lt;x&gt;\" server=\"b\"/></qn:connections>");
  const std::string html = ShowThrough(StylesheetOf("qn:connections"), connections);
  EXPECT_EQ(Joined(HtmlErrors(html)), "") << html;
  // In the page each apostrophe around Local is preceded by a backslash; the doubled backslash is
  // only C++ spelling.
  EXPECT_NE(html.find("context=qn:connection[@name=\\'Local\\']"), std::string::npos) << html;
  // A name the script string cannot hold is shown without a link.
  EXPECT_NE(html.find("O'Brien &lt;x&gt;"), std::string::npos);
  // Neither the escaped nor the raw form of the name may turn up in a link.
  EXPECT_EQ(html.find("O\\'Brien"), std::string::npos);
  EXPECT_EQ(html.find("[@name=\\'O'Brien"), std::string::npos);
}

// The style sheet's output is itself XML: a list whose entries name further style sheets. The test
// follows those references and renders the project through each.
TEST_F(InstallationData, TheReportListNamesReportsThatRenderTheProject) {
  const TXMLNode input = LoadDataXml("<root userid=\"42\"><qn:reports xmlns:qn=\"quarnel-node-2.2\"/></root>");
  const TXMLNode project = Fixture("event.xml");
  struct {
    const char* UserId;
    int Reports;
  } cases[] = {{"42", 2}, {"77", 1}};
  for (const auto& c : cases) {
    // The same input document is reused; only the user changes, and with it the number of reports
    // expected, 2 for user 42 and 1 for user 77.
    input.SetAttribute("userid", c.UserId);
    TXSLProcessor processor = GetStylesheet(XslRoot + "default/reports.xsl").CreateProcessor();
    processor.AddParameter("event", project);
    processor.AddParameter("GPermissionsXML", std::string());
    const TXMLNode result = LoadDataXml(processor.Transform(input));
    EXPECT_TRUE(fs::is_directory(WebRoot + result.GetAttribute("href"))) << result.Xml();
    const TXMLNodeList reports = result.SelectNodes("//qn:report");
    // Fatal, so a wrong count ends the test before any report is rendered.
    ASSERT_EQ(reports.Length(), c.Reports) << c.UserId;
    for (const TXMLNode& report : reports) {
      SCOPED_TRACE(report.Xml());
      EXPECT_FALSE(report.GetAttribute("name").empty());
      // A report's href is relative to XslRoot, as ShowThrough requires.
      const std::string html = ShowThrough(report.GetAttribute("href"), project);
      EXPECT_EQ(Joined(HtmlErrors(html)), "") << html;
      EXPECT_NE(html.find("Steel tender"), std::string::npos);
    }
  }
}

// Six ids go in and 99 is the one that must vanish.
TEST_F(InstallationData, TheLiveEventReportListKeepsOnlyTheReportsItNames) {
  std::string reports;
  for (const char* id : {"1", "2", "3", "4", "12", "99"})
    reports += std::string("<qn:liveevent2report reportid=\"") + id + "\"><qn:url type=\"3\"/></qn:liveevent2report>";
  // The fragments use the qn prefix without declaring it, so they become valid XML only inside
  // this wrapper.
  const TXMLNode input = LoadDataXml("<root userid=\"42\"><qn:liveevent2reports xmlns:qn=\"quarnel-node-2.2\">" +
                                     reports + "</qn:liveevent2reports></root>");
  const TXMLNode result =
      LoadDataXml(GetStylesheet(XslRoot + "default/liveevent2reports.xsl").CreateProcessor().Transform(input));
  std::vector<std::string> kept;
  for (const TXMLNode& report : result.SelectNodes("//qn:liveevent2report")) {
    // The input gives no names, so a name found here was supplied by the style sheet.
    EXPECT_FALSE(report.GetAttribute("name").empty()) << report.Xml();
    kept.push_back(report.GetAttribute("reportid"));
  }
  // Comparing whole vectors also pins the order, which has to follow the input.
  EXPECT_EQ(kept, (std::vector<std::string>{"1", "2", "3", "4", "12"}));
}

// Runs the style sheet in its "preprocess" mode, whose result is a request and not a page. The
// blanks around the mail address must go while the other attribute passes through unchanged.
TEST_F(InstallationData, AccountRequestsPassThePreprocessingTrimmed) {
  const TXMLNode request =
      LoadDataXml("<qn:emailusername xmlns:qn=\"quarnel-node-2.2\" emailaddress=\"  ann@example.com \" subdomain=\"demo\"/>");
  TXSLProcessor processor = GetStylesheetInMode(XslRoot + "default/forgotusername.xsl", "preprocess").CreateProcessor();
  const TXMLNode sent = LoadDataXml(processor.Transform(request));
  EXPECT_EQ(sent.NodeName(), "qn:emailusername");
  // Checked beside the name because NodeName shows only the prefix, which could be bound to
  // another namespace.
  EXPECT_EQ(sent.NamespaceURI(), "quarnel-node-2.2");
  EXPECT_EQ(sent.GetAttribute("emailaddress"), "ann@example.com");
  EXPECT_EQ(sent.GetAttribute("subdomain"), "demo");
}

// Neither page depends on a sample answer: the first needs only an empty about element, the second
// is read as it lies on disk.
TEST_F(InstallationData, TheAboutPageAndTheBlankPageParseCleanly) {
  const std::string about =
      GetStylesheet(XslRoot + "about/about.xsl").CreateProcessor().Transform(LoadDataXml("<about/>"));
  EXPECT_EQ(Joined(HtmlErrors(about)), "") << about;
  EXPECT_EQ(Joined(HtmlErrors(ReadBytes(WebRoot + "blank.html"))), "");
  EXPECT_TRUE(fs::is_regular_file(WebRoot + "default/images/splash.gif"));
}
