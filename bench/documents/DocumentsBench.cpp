// TProjectDocumentContent::BuildDocumentHTML of a content with 40 chapters, 400 sections and 100
// database fields over a project copy, against a bare loop in the same run that takes the same
// assembled document and, with libxml2 and libxslt alone, parses, compiles and applies each
// field's sheet, parses its output into the field's place, then compiles and applies the
// document style sheet. Goal: at most 1.3 times the bare loop. Loading the content happens
// outside the timed part.

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/documents/UnitProjectDocument.h"

namespace {

constexpr int kChapters = 40;
constexpr int kSectionsPerChapter = 10;
// The count runs across chapters, not within each one: numbers 0 to 399 hold 100 multiples of 4.
// Changing a chapter or section count changes the number of fields too.
constexpr int kFieldEvery = 4;  // one database field in every fourth section: 100 fields
constexpr const char* kXsl = "http://www.w3.org/1999/XSL/Transform";

// The section template copies the children of bp:text and any span standing directly in the
// section. That span is what a field leaves behind once its sheet has run, so a field that
// produced another element would drop out of the HTML.
const std::string kDocumentSheet =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
    "xmlns:bp=\"urn:quarnel:project-document:1\" exclude-result-prefixes=\"bp\">"
    "<xsl:output method=\"html\" encoding=\"UTF-8\"/>"
    "<xsl:template match=\"/bp:document\"><xsl:apply-templates select=\"bp:chapter\"/></xsl:template>"
    "<xsl:template match=\"bp:chapter\"><h1><xsl:value-of select=\"@chapternumber\"/>. <xsl:value-of "
    "select=\"@title\"/></h1><xsl:apply-templates select=\"bp:section\"/></xsl:template>"
    "<xsl:template match=\"bp:section\"><h2><xsl:value-of select=\"@sectionnumber\"/> <xsl:value-of "
    "select=\"@title\"/></h2><xsl:copy-of select=\"bp:text/node() | span\"/></xsl:template>"
    "</xsl:stylesheet>";

// Each field is a complete stylesheet with its own namespace declarations, so it can be cut out
// and compiled alone. It has no xsl:output and its root is a span, so the result is serialized as
// XML with one root element, which BareHTML can parse again. The number keeps the fields
// distinguishable, so a swapped or missing field shows up in the comparison.
std::string Field(int n) {
  return "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
         "xmlns:qn=\"quarnel-node-2.2\"><xsl:param name=\"title\"/><xsl:template match=\"/\"><span class=\"field\">" +
         std::to_string(n) + ": <xsl:value-of select=\"$title\"/> <xsl:value-of select=\"qn:event/@name\"/> "
         "<xsl:value-of select=\"count(qn:event/qn:lot)\"/></span></xsl:template></xsl:stylesheet>";
}

std::string ContentText() {
  std::string text = "<bp:template xmlns:bp=\"urn:quarnel:project-document:1\" xmlns:xsl=\"" + std::string(kXsl) +
                     "\" version=\"1\"><bp:document><xsl:stylesheet version=\"1.0\"><xsl:template match=\"/\">"
                     "<html><body/></html></xsl:template></xsl:stylesheet></bp:document><bp:xsl>" +
                     kDocumentSheet + "</bp:xsl>";
  int field = 0;
  for (int c = 0; c < kChapters; ++c) {
    text += "<bp:chapter title=\"Chapter " + std::to_string(c) + "\">";
    for (int s = 0; s < kSectionsPerChapter; ++s) {
      text += "<bp:section title=\"Section " + std::to_string(c) + "." + std::to_string(s) +
              "\"><bp:text><p>Please quote the goods of this section with their unit prices and delivery "
              "times; every quotation must name its validity.</p><p>Second paragraph.</p></bp:text>";
      // With 10 sections a chapter, chapter 0 gets fields in sections 0, 4 and 8, chapter 1
      // (numbers 10 to 19) in sections 2 and 6, and so on in turn: 20 pairs of 5 make 100.
      if ((c * kSectionsPerChapter + s) % kFieldEvery == 0) text += Field(field++);
      text += "</bp:section>";
    }
    text += "</bp:chapter>";
  }
  return text + "</bp:template>";
}

std::string ProjectText() {
  std::string text = "<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"101\" name=\"Steel tender\">";
  for (int i = 0; i < 20; ++i) text += "<qn:lot internallotid=\"" + std::to_string(i) + "\" name=\"Lot\"/>";
  return text + "</qn:event>";
}

struct TFixture {
  TProjectDocumentContent Content{TDocumentTexts{}};
  TXMLNode Project;
  std::string AssembledText;  // the assembly before its fields run
  // The content has to be loaded before it can be assembled, and the text is taken once here so
  // that the bare loop is not charged for the assembly.
  TFixture() {
    Content.Load(ContentText(), "Bench");
    Project = MakeProjectCopy(LoadXML(ProjectText()));
    // As a document of its own, so that the fields' namespace declarations travel with it.
    AssembledText = Content.AssembleDocument(nullptr, true).OwnerDocument().DocumentElement().Xml();
  }
};

// Built on the first call and shared by both benchmarks. SameHTML makes that call before the timed
// loops start.
TFixture& Fixture() {
  static TFixture fixture;
  return fixture;
}

// The sheet is needed along with the result because its output settings decide the method and
// encoding, so callers free the sheet only afterwards.
std::string Serialize(xmlDocPtr result, xsltStylesheetPtr sheet) {
  xmlChar* out = nullptr;
  int length = 0;
  xsltSaveResultToString(&out, &length, result, sheet);
  std::string text(reinterpret_cast<const char*>(out), static_cast<size_t>(length));
  xmlFree(out);
  return text;
}

// The bare libxml2 and libxslt calls: the same document's HTML; empty when a field does not compile.
std::string BareHTML(const TFixture& f, xmlDocPtr project) {
  // Parameters are name and value pairs ended by a null, and each value is an XPath expression.
  // The inner quotes make RFQ a string literal; without them it would select elements named RFQ.
  const char* params[] = {"title", "'RFQ'", nullptr};
  // Parsed anew on each call, because the loop below replaces nodes in this tree.
  xmlDocPtr assembled =
      xmlReadMemory(f.AssembledText.data(), static_cast<int>(f.AssembledText.size()), nullptr, nullptr, 0);
  xmlXPathContextPtr context = xmlXPathNewContext(assembled);
  xmlXPathRegisterNs(context, BAD_CAST "xsl", BAD_CAST kXsl);
  xmlXPathObjectPtr fields = xmlXPathEvalExpression(BAD_CAST "//xsl:stylesheet", context);
  // The node pointers are copied out so that the XPath objects can be freed before the tree
  // changes. The nodes themselves belong to the assembled document.
  std::vector<xmlNodePtr> nodes;
  for (int i = 0; fields->nodesetval && i < fields->nodesetval->nodeNr; ++i)
    nodes.push_back(fields->nodesetval->nodeTab[i]);
  xmlXPathFreeObject(fields);
  xmlXPathFreeContext(context);
  for (xmlNodePtr field : nodes) {
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlNodeDump(buffer, assembled, field, 0, 0);
    xmlDocPtr sheetDoc = xmlReadMemory(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                                       xmlBufferLength(buffer), nullptr, nullptr, 0);
    xmlBufferFree(buffer);
    xsltStylesheetPtr sheet = sheetDoc ? xsltParseStylesheetDoc(sheetDoc) : nullptr;
    if (!sheet) {
      xmlFreeDoc(assembled);
      return {};
    }
    xmlDocPtr result = xsltApplyStylesheet(sheet, project, params);
    const std::string output = Serialize(result, sheet);
    xmlFreeDoc(result);
    // This also frees sheetDoc, which the compiled sheet owns.
    xsltFreeStylesheet(sheet);
    xmlDocPtr parsed = xmlReadMemory(output.data(), static_cast<int>(output.size()), nullptr, nullptr, 0);
    // A deep copy made for the assembled document, so the parsed output can be freed on its own.
    xmlNodePtr copy = xmlDocCopyNode(xmlDocGetRootElement(parsed), assembled, 1);
    // Replacing only unlinks the old field, so it is freed separately.
    xmlReplaceNode(field, copy);
    xmlFreeNode(field);
    xmlFreeDoc(parsed);
  }
  // Parsed on each call because the compiled sheet takes the document over and frees it with
  // itself.
  xmlDocPtr documentSheetDoc =
      xmlReadMemory(kDocumentSheet.data(), static_cast<int>(kDocumentSheet.size()), nullptr, nullptr, 0);
  xsltStylesheetPtr documentSheet = xsltParseStylesheetDoc(documentSheetDoc);
  xmlDocPtr html = xsltApplyStylesheet(documentSheet, assembled, nullptr);
  std::string text = Serialize(html, documentSheet);
  xmlFreeDoc(html);
  xsltFreeStylesheet(documentSheet);
  xmlFreeDoc(assembled);
  return text;
}

// Goes through text so that libxml2 has its own tree of the same project copy. The caller frees
// it.
xmlDocPtr BareProject(const TFixture& f) {
  const std::string projectText = f.Project.Xml();
  return xmlReadMemory(projectText.data(), static_cast<int>(projectText.size()), nullptr, nullptr, 0);
}

// Once before timing: the editor and the bare calls give the same HTML, byte for byte.
bool SameHTML(benchmark::State& state) {
  // The static runs the comparison once per process, and the second benchmark reuses the verdict.
  // An empty verdict means agreement.
  static const std::string verdict = [] {
    TFixture& f = Fixture();
    const std::string product = f.Content.BuildDocumentHTML(f.Project, "RFQ", TXMLNode(), nullptr, true);
    xmlDocPtr project = BareProject(f);
    const std::string bare = BareHTML(f, project);
    xmlFreeDoc(project);
    if (bare.empty()) return std::string("a field does not compile");
    if (bare != product) return std::string("the editor and the bare calls give different HTML");
    return std::string();
  }();
  if (!verdict.empty()) state.SkipWithError(verdict.c_str());
  return verdict.empty();
}

void BM_BuildDocumentHTML(benchmark::State& state) {
  if (!SameHTML(state)) return;
  TFixture& f = Fixture();
  size_t size = 0;
  for (auto _ : state) {
    const std::string html = f.Content.BuildDocumentHTML(f.Project, "RFQ", TXMLNode(), nullptr, true);
    size = html.size();
    benchmark::DoNotOptimize(size);
  }
  state.counters["html_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_BuildDocumentHTML)->Unit(benchmark::kMillisecond);

void BM_BareLoop(benchmark::State& state) {
  if (!SameHTML(state)) return;
  TFixture& f = Fixture();
  // Parsed once outside the timing, as the other side also reuses a project that is already
  // loaded.
  xmlDocPtr project = BareProject(f);
  size_t size = 0;
  for (auto _ : state) {
    size = BareHTML(f, project).size();
    benchmark::DoNotOptimize(size);
  }
  xmlFreeDoc(project);
  state.counters["html_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_BareLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
