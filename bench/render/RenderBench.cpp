// Rendering a project of 1 000 lots with a plain style sheet (no extension calls): the client's
// display pipeline (the cached template from GetStylesheet, a processor, the cache's Transform,
// then the display post-processing of the page) against libxslt's xsltApplyStylesheet with the
// same sheet compiled once in the same process. The transform alone and the post-processing
// alone are beside them. Each benchmark runs 20 times; compare CPU medians. Before timing, the
// client's transform is checked to give the page libxslt gives, and the pipeline to give the
// post-processed page.

#include <benchmark/benchmark.h>
#include <libxml/tree.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "GLOBAL/UnitMSXMLCache.h"
#include "client/shell/UnitProcessXMLDisplay.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "platform/os/Folders.h"

namespace {

// ProjectXml divides this by 100 and writes that many groups of 100 lots, so 1000 gives 10 groups.
// Keep it a multiple of 100: 1050 would still give 1000 lots.
constexpr int LotCount = 1000;

// The text begins right after the opening parenthesis because an XML declaration must be the very
// first thing in a document. Each lot emits two qn:process elements, one for money and one for a
// date. The transform copies them into the page as they stand, and the display post-processing
// replaces them later.
const char* SheetText = R"XSL(<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="qn">
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:param name="Now" select="'2024-05-01T00:00:00'"/>
  <xsl:template match="/">
    <html><head><title><xsl:value-of select="qn:event/@name"/></title></head>
      <body>
        <h1><xsl:value-of select="qn:event/@name"/> (<xsl:value-of select="count(//qn:lot)"/> lots)</h1>
        <xsl:apply-templates select="qn:event/qn:lotgroups/qn:lotgroup"/>
      </body>
    </html>
  </xsl:template>
  <xsl:template match="qn:lotgroup">
    <h2><xsl:value-of select="@name"/></h2>
    <table class="lots">
      <tr><th>No.</th><th>Lot</th><th>Quantity</th><th>Start</th><th>Reserve</th><th>Closes</th><th>Items</th></tr>
      <xsl:apply-templates select="qn:lot"/>
    </table>
  </xsl:template>
  <xsl:template match="qn:lot">
    <tr>
      <xsl:attribute name="class">
        <xsl:choose>
          <xsl:when test="@status = 'open'">open</xsl:when>
          <xsl:otherwise>closed</xsl:otherwise>
        </xsl:choose>
      </xsl:attribute>
      <td><xsl:value-of select="@lotnumber"/></td>
      <td><a href="javascript:void(0)" id="lot{@internallotid}"><xsl:value-of select="@name"/></a></td>
      <td><xsl:value-of select="format-number(@quantity, '#,##0')"/></td>
      <td>
        <qn:process type="money">
          <qn:param name="amount"><xsl:value-of select="@startprice"/></qn:param>
          <qn:param name="currencycode"><xsl:value-of select="@currencycode"/></qn:param>
        </qn:process>
      </td>
      <td><xsl:value-of select="format-number(@reserveprice, '#,##0.00')"/></td>
      <td><qn:process type="date"><xsl:value-of select="@closedate"/></qn:process></td>
      <td>
        <xsl:for-each select="qn:items/qn:item">
          <span class="item"><xsl:value-of select="@name"/> x <xsl:value-of select="@quantity"/></span>
        </xsl:for-each>
      </td>
    </tr>
  </xsl:template>
</xsl:stylesheet>
)XSL";

// The values are derived from the lot's id, so each run builds the same document. For g = 2 and i
// = 4 the id is 205: quantity 1000 + 1435 = 2435, start price 2665.5, reserve 2255.25, status open
// because 205 % 3 is 1, and closing day 10 + 5 = 15. The day stays within 10 to 29, valid for
// June.
std::string ProjectXml() {
  std::string s = "<qn:event xmlns:qn=\"quarnel-node-2.2\" eventid=\"77\" name=\"Metals 2024\">\n<qn:lotgroups>\n";
  for (int g = 0; g < LotCount / 100; ++g) {
    s += "<qn:lotgroup name=\"Group " + std::to_string(g + 1) + "\">\n";
    for (int i = 0; i < 100; ++i) {
      const int id = g * 100 + i + 1;
      const std::string n = std::to_string(id);
      // The strings are joined without any escaping, so the ampersand in the name has to be
      // written as an entity here.
      s += "<qn:lot internallotid=\"" + n + "\" lotnumber=\"L-" + n + "\" name=\"Copper &amp; tin lot " + n +
           "\" quantity=\"" + std::to_string(1000 + id * 7) + "\" startprice=\"" + std::to_string(id * 13) +
           ".5\" reserveprice=\"" + std::to_string(id * 11) + ".25\" currencycode=\"EUR\" status=\"" +
           (id % 3 == 0 ? "closed" : "open") + "\" closedate=\"2024-06-" + std::to_string(10 + id % 20) +
           "T12:00:00\"><qn:items><qn:item name=\"Cathode\" quantity=\"" + std::to_string(id % 50 + 1) +
           "\"/><qn:item name=\"Wire\" quantity=\"" + std::to_string(id % 30 + 2) + "\"/></qn:items></qn:lot>\n";
    }
    s += "</qn:lotgroup>\n";
  }
  return s + "</qn:lotgroups>\n</qn:event>\n";
}

struct TFixture {
  std::string SheetPath;
  TXMLNode Project;
  // Compiled once by the constructor and shared by TransformLibxslt and the libxslt benchmark, so
  // compiling is outside their timed loops.
  xsltStylesheetPtr Raw = nullptr;
  // The transformed page before post-processing: the input of BM_RenderPostProcess and the source
  // of the page_bytes counter.
  std::string Page;
  std::unique_ptr<TProcessXMLDisplay> Display;

  // The order matters: the global settings and the cache come first, the sheet is written before
  // it is loaded, and the project is loaded before the transform that fills Page.
  TFixture() {
    GDebugXml = true;  // the sheet is a plain file
    SetLocalTimeZone("UTC");
    GMSXMLCache = std::make_unique<TMSXMLCache>(true, true);
    SheetPath = GetTempFolder() + "project.xsl";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the loads below read it.
    std::ofstream(SheetPath) << SheetText;
    Project = LoadXML(ProjectXml());
    // The yardstick compiles the same resolved sheet once.
    TXMLNode resolved = LoadStylesheetResolved(SheetPath);
    // A compiled stylesheet takes over its document and may change the tree while compiling, so
    // libxslt gets a deep copy instead of the tree that resolved refers to.
    Raw = xsltParseStylesheetDoc(xmlCopyDoc(resolved.Raw()->doc, 1));
    Page = GMSXMLCache->Transform(Project, GetStylesheet(SheetPath).CreateProcessor());
    Display = std::make_unique<TProcessXMLDisplay>(TXMLNode());
  }
};

// Built on the first call. SamePages makes that call before any timed loop, so the setup is not
// measured.
TFixture& Fixture() {
  static TFixture fixture;
  return fixture;
}

std::string TransformLibxslt(TFixture& f) {
  xmlDocPtr result = xsltApplyStylesheet(f.Raw, f.Project.Raw()->doc, nullptr);
  xmlChar* buffer = nullptr;
  int length = 0;
  // The sheet is passed again because its xsl:output element decides how the result is written,
  // here as HTML in UTF-8.
  xsltSaveResultToString(&buffer, &length, result, f.Raw);
  // An empty result can leave the buffer null, which becomes an empty string.
  std::string page = buffer ? std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length)) : "";
  xmlFree(buffer);
  xmlFreeDoc(result);
  return page;
}

// The three passes one after the other, the post-processing's reference.
class TThreePassDisplay : public TProcessXMLDisplay {
public:
  using TProcessXMLDisplay::TProcessXMLDisplay;
  std::string ThreePasses(std::string_view text) { return ProcessThreePasses(text, false); }
};

// Once before timing: the client's transform gives libxslt's page, and the pipeline the page
// post-processed, byte for byte what the three passes give.
bool SamePages(benchmark::State& state) {
  // The static initialiser runs the comparison once per process; later benchmarks and repetitions
  // only read the stored answer.
  static const bool same = [] {
    TFixture& f = Fixture();
    const std::string page = GMSXMLCache->Transform(f.Project, GetStylesheet(f.SheetPath).CreateProcessor());
    const std::string html = f.Display->ProcessText(page, false);
    // Comparing html with page proves that post-processing changed something, and the search
    // proves that no processing element is left over.
    return page == TransformLibxslt(f) && html != page && html.find("qn:process") == std::string::npos &&
           html == TThreePassDisplay(TXMLNode()).ThreePasses(page);
  }();
  // SkipWithError does not leave the benchmark function, so callers must return when this function
  // gives false.
  if (!same) state.SkipWithError("the client's page is not libxslt's");
  return same;
}

void BM_RenderTransform_Client(benchmark::State& state) {
  if (!SamePages(state)) return;
  TFixture& f = Fixture();
  for (auto _ : state) {
    // Fetching the sheet and creating a processor are inside the loop, so their cost counts as
    // part of each client rendering.
    TXSLProcessor processor = GetStylesheet(f.SheetPath).CreateProcessor();
    std::string page = GMSXMLCache->Transform(f.Project, processor);
    benchmark::DoNotOptimize(page.data());
  }
  state.counters["page_bytes"] = static_cast<double>(f.Page.size());
}

void BM_RenderTransform_libxslt(benchmark::State& state) {
  if (!SamePages(state)) return;
  TFixture& f = Fixture();
  xmlDocPtr input = f.Project.Raw()->doc;
  for (auto _ : state) {
    xmlDocPtr result = xsltApplyStylesheet(f.Raw, input, nullptr);
    xmlChar* buffer = nullptr;
    int length = 0;
    // Serialising and freeing are timed too, but unlike TransformLibxslt the buffer is not copied
    // into a std::string.
    xsltSaveResultToString(&buffer, &length, result, f.Raw);
    benchmark::DoNotOptimize(buffer);
    xmlFree(buffer);
    xmlFreeDoc(result);
  }
}

// The display post-processing of the transformed page (2 000 processing elements).
void BM_RenderPostProcess(benchmark::State& state) {
  if (!SamePages(state)) return;
  TFixture& f = Fixture();
  for (auto _ : state) {
    std::string html = f.Display->ProcessText(f.Page, false);
    benchmark::DoNotOptimize(html.data());
  }
  // Throughput is counted on the input page, not on the HTML that comes out.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.Page.size()));
}

// The whole rendering as a module window runs it: transform, then post-processing.
void BM_RenderTransformAndPostProcess(benchmark::State& state) {
  if (!SamePages(state)) return;
  TFixture& f = Fixture();
  for (auto _ : state) {
    TXSLProcessor processor = GetStylesheet(f.SheetPath).CreateProcessor();
    // The transformed page is a temporary that lives until ProcessText has returned.
    std::string html = f.Display->ProcessText(GMSXMLCache->Transform(f.Project, processor), false);
    benchmark::DoNotOptimize(html.data());
  }
}

// Only the aggregates of the 20 repetitions are printed. Wall time decides how many iterations
// run, while the CPU column is still reported.
void Configure(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->Repetitions(20)->ReportAggregatesOnly(true)->UseRealTime();
}

BENCHMARK(BM_RenderTransform_Client)->Apply(Configure);
BENCHMARK(BM_RenderTransform_libxslt)->Apply(Configure);
BENCHMARK(BM_RenderPostProcess)->Apply(Configure);
BENCHMARK(BM_RenderTransformAndPostProcess)->Apply(Configure);

}  // namespace

// This expands to main, which must stand outside the unnamed namespace to be the program's entry
// point.
BENCHMARK_MAIN();
