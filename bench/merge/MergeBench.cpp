// TZorvaneProcessor::Process of a subject and a 20 KB body holding the placeholders of 40
// value-of and 2 transform fields, for 1 000 recipients, the "Recipient" node set before each,
// against a bare loop in the same run that makes the same libxml2 XPath selections (compiled
// once), runs the same compiled style sheets with libxslt and makes the same replacements in one
// pass over each text. Goal: at most 1.5 times the bare loop. Building the recipients and
// compiling happen outside the timed part; both sides are checked once, before timing, to give
// the same merged texts for every recipient.

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <cctype>
#include <cstring>

#include <string>
#include <unordered_map>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/documents/ZorvaneProcessor.h"

namespace {

// Upper end of the benchmark range as well: both Run loops index Recipients by count without a
// check, so no argument may exceed it.
constexpr int kRecipients = 1000;
constexpr int kAttributes = 30;
constexpr int kElements = 10;  // 30 + 10 value-of fields
constexpr const char* kXsl = "http://www.w3.org/1999/XSL/Transform";

// The templates of the two transform fields.
const char* const kTemplates[] = {
    "<xsl:template match=\"/\"><xsl:value-of select=\"concat(recipient/@a0, ' ', recipient/@a1)\"/></xsl:template>",
    "<xsl:template match=\"/\"><xsl:for-each select=\"recipient/*\"><xsl:value-of select=\".\"/><xsl:text>; "
    "</xsl:text></xsl:for-each></xsl:template>",
};

// Fields 0 to 29 select attributes and 30 to 39 child elements, numbered from zero again: field 3
// gives "@a3", field 31 gives "c1". The paths are relative, so they need the recipient element as
// context node.
std::string Select(int field) {
  return field < kAttributes ? "@a" + std::to_string(field) : "c" + std::to_string(field - kAttributes);
}
std::string FieldName(int field) { return "R:" + std::to_string(field); }
std::string TransformName(int t) { return "T:" + std::to_string(t); }

// The inputs both sides share as plain text; each side parses them for itself, so neither gains
// from the other's parsed form.
struct TFixture {
  std::string FieldSet, Subject, Body;
  std::vector<std::string> Recipients;

  TFixture() {
    FieldSet = std::string("<zv:processor xmlns:zv=\"") + QuarnelMergeFieldNamespaceURI + "\" xmlns:xsl=\"" + kXsl +
               "\"><zv:parameters/><zv:fields>";
    std::vector<std::string> placeholders;
    for (int f = 0; f < kAttributes + kElements; ++f) {
      // The node name "Recipient" has to match the one TProcessorSide::Run passes to
      // SetParameterNode.
      FieldSet += "<zv:field name=\"" + FieldName(f) + "\"><zv:value-of node=\"Recipient\" select=\"" + Select(f) +
                  "\"/></zv:field>";
      placeholders.push_back("%" + FieldName(f) + "%");
    }
    // The 2 is the length of kTemplates, repeated where TBareSide fills FieldIndex. They must
    // change together, since the bare loop stores one value for each sheet.
    for (int t = 0; t < 2; ++t) {
      FieldSet += "<zv:field name=\"" + TransformName(t) + "\"><zv:transform node=\"Recipient\">" + kTemplates[t] +
                  "</zv:transform></zv:field>";
      placeholders.push_back("%" + TransformName(t) + "%");
    }
    FieldSet += "</zv:fields></zv:processor>";
    Subject = "Award notice for %R:0% %R:1% of %R:2%";
    const std::string filler =
        "Thank you for taking part in this sourcing event. We have reviewed every bid with care and write to tell "
        "you the outcome and the next steps that follow from it.\r\n";
    size_t next = 0;
    // A round adds about 170 bytes, so some 120 rounds fill the body and each of the 42
    // placeholders occurs at least twice. The size is tested before appending, so the body ends
    // slightly above 20 * 1024 bytes.
    while (Body.size() < 20 * 1024) {
      Body += filler;
      Body += placeholders[next % placeholders.size()] + " ";
      ++next;
    }
    // Every value carries its recipient's number, such as a3="value 3 of 5", so a value left over
    // from the recipient before shows up in the comparison.
    for (int r = 0; r < kRecipients; ++r) {
      std::string xml = "<recipient";
      for (int a = 0; a < kAttributes; ++a)
        xml += " a" + std::to_string(a) + "=\"value " + std::to_string(a) + " of " + std::to_string(r) + "\"";
      xml += ">";
      for (int e = 0; e < kElements; ++e)
        xml += "<c" + std::to_string(e) + ">text " + std::to_string(e) + " of " + std::to_string(r) + "</c" +
               std::to_string(e) + ">";
      Recipients.push_back(xml + "</recipient>");
    }
  }
};

const TFixture& Fixture() {
  static const TFixture fixture;
  return fixture;
}

// The merged subject and body of every recipient, through the processor.
struct TProcessorSide {
  std::vector<TXMLNode> Recipients;
  TZorvaneProcessor Processor;
  TProcessorSide() {
    for (const std::string& xml : Fixture().Recipients) Recipients.push_back(LoadXML(xml));
    Processor.LoadFromXML(Fixture().FieldSet);
  }
  template <typename TSink>
  void Run(size_t count, TSink&& sink) {
    // The node set once serves both texts. Subject goes before body, the order TBareSide::Run also
    // keeps, because SameTexts compares the two sequences place by place.
    for (size_t r = 0; r < count; ++r) {
      const TXMLNode& recipient = Recipients[r];
      Processor.SetParameterNode("Recipient", recipient);
      sink(Processor.Process(Fixture().Subject));
      sink(Processor.Process(Fixture().Body));
    }
  }
};

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Cuts spaces and control characters from both ends: the second template's output ends in "; " and
// keeps only the ";". The unsigned cast keeps UTF-8 bytes above 127 from counting as negative and
// being cut.
std::string TrimControls(const std::string& text) {
  size_t start = 0, end = text.size();
  while (start < end && static_cast<unsigned char>(text[start]) <= ' ') ++start;
  while (end > start && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.substr(start, end - start);
}

// The bare loop: XPath selections compiled once, the sheets compiled once, and every text
// filled in one pass that looks each %name% up (ASCII case-insensitively) among the fields.
struct TBareSide {
  std::vector<xmlDocPtr> Recipients;
  std::vector<xsltStylesheetPtr> Sheets;
  std::vector<xmlXPathCompExprPtr> Selects;
  std::unordered_map<std::string, size_t> FieldIndex;  // lower-cased name -> place in Values
  // Selections come first, then sheets: R:0 to R:39 take places 0 to 39, T:0 and T:1 take 40 and
  // 41. Run writes by position, so it must follow the order in which the constructor fills
  // FieldIndex.
  std::vector<std::string> Values;
  // Reused for each merged text to keep its capacity; a sink that needs the text after its call
  // has to copy it.
  std::string Text;

  TBareSide() {
    for (const std::string& xml : Fixture().Recipients)
      Recipients.push_back(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8", 0));
    for (const char* templates : kTemplates) {
      const std::string text = std::string("<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"") + kXsl +
                               "\"><xsl:output omit-xml-declaration=\"yes\"/>" + templates + "</xsl:stylesheet>";
      // The style sheet takes over its parsed document, so the destructor frees only the sheet.
      Sheets.push_back(
          xsltParseStylesheetDoc(xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8", 0)));
    }
    for (int f = 0; f < kAttributes + kElements; ++f) {
      Selects.push_back(xmlXPathCompile(reinterpret_cast<const xmlChar*>(Select(f).c_str())));
      // The size is read before the insertion, so each new name gets the next free place, starting
      // at 0.
      FieldIndex.emplace(Lower(FieldName(f)), FieldIndex.size());
    }
    for (int t = 0; t < 2; ++t) FieldIndex.emplace(Lower(TransformName(t)), FieldIndex.size());
    Values.resize(FieldIndex.size());
  }
  ~TBareSide() {
    for (xmlXPathCompExprPtr select : Selects) xmlXPathFreeCompExpr(select);
    for (xsltStylesheetPtr sheet : Sheets) xsltFreeStylesheet(sheet);
    for (xmlDocPtr doc : Recipients) xmlFreeDoc(doc);
  }

  // Copies the text between known placeholders and puts in their values, which are not scanned
  // again for placeholders.
  void Fill(const std::string& source, std::string& out) {
    out.clear();
    std::string key;
    size_t from = 0;
    for (size_t at = source.find('%'); at != std::string::npos; at = source.find('%', at + 1)) {
      const size_t end = source.find('%', at + 1);
      // A last '%' without a partner is plain text; the final append copies it.
      if (end == std::string::npos) break;
      key.assign(source, at + 1, end - at - 1);
      for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      const auto found = FieldIndex.find(key);
      // An unknown name stays in the text, and its closing '%' is tried as the next opening one.
      // In "50% of %R:0%" the key " of " fails, then "r:0" is found from the second '%'.
      if (found == FieldIndex.end()) continue;
      out.append(source, from, at - from);
      out += Values[found->second];
      from = end + 1;
      at = end;
    }
    out.append(source, from, std::string::npos);
  }

  template <typename TSink>
  void Run(size_t count, TSink&& sink) {
    for (size_t r = 0; r < count; ++r) {
      xmlDocPtr doc = Recipients[r];
      size_t next = 0;
      xmlXPathContextPtr context = xmlXPathNewContext(doc);
      // With the document node as context, "@a0" and "c0" would find nothing.
      context->node = xmlDocGetRootElement(doc);
      for (xmlXPathCompExprPtr select : Selects) {
        std::string& value = Values[next++];
        // Values outlives the recipient, so a selection without a match must leave an empty
        // string, not the previous text.
        value.clear();
        xmlXPathObjectPtr result = xmlXPathCompiledEval(select, context);
        if (result && result->nodesetval && result->nodesetval->nodeNr > 0) {
          xmlChar* content = xmlNodeGetContent(result->nodesetval->nodeTab[0]);
          value = reinterpret_cast<const char*>(content);
          xmlFree(content);
        }
        xmlXPathFreeObject(result);
      }
      xmlXPathFreeContext(context);
      for (xsltStylesheetPtr sheet : Sheets) {
        xmlDocPtr result = xsltApplyStylesheet(sheet, doc, nullptr);
        xmlChar* text = nullptr;
        int length = 0;
        xsltSaveResultToString(&text, &length, result, sheet);
        // Places 40 and 41, as next runs on from the selections. An empty result may leave text
        // null, which becomes an empty string.
        Values[next++] = TrimControls(
            text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(length)) : std::string());
        xmlFree(text);
        xmlFreeDoc(result);
      }
      for (const std::string* source : {&Fixture().Subject, &Fixture().Body}) {
        Fill(*source, Text);
        sink(Text);
      }
    }
  }
};

TProcessorSide& ProcessorSide() {
  static TProcessorSide side;
  return side;
}
TBareSide& BareSide() {
  static TBareSide side;
  return side;
}

// Once before timing: the same merged subject and body for every recipient.
bool SameTexts(benchmark::State& state) {
  // Runs once per process, over all 1 000 recipients, and its first call also builds both sides,
  // so parsing and compiling stay out of the timing loops.
  static const bool same = [] {
    std::vector<std::string> processed, bare;
    ProcessorSide().Run(kRecipients, [&](const std::string& text) { processed.push_back(text); });
    BareSide().Run(kRecipients, [&](const std::string& text) { bare.push_back(text); });
    // Two sides that both left the placeholders standing would compare equal, so the first subject
    // must also be free of '%'.
    return processed == bare && !processed.empty() && processed[0].find('%') == std::string::npos;
  }();
  if (!same) state.SkipWithError("the processor and the bare loop merged different texts");
  return same;
}

// The argument is the number of recipients: 10, 100 or 1 000.
void BM_Process(benchmark::State& state) {
  if (!SameTexts(state)) return;
  size_t total = 0;
  // One iteration merges the first range(0) recipients; summing the sizes gives the texts a use
  // that the compiler cannot drop.
  for (auto _ : state)
    ProcessorSide().Run(static_cast<size_t>(state.range(0)), [&](const std::string& text) { total += text.size(); });
  benchmark::DoNotOptimize(total);
}

void BM_BareLoop(benchmark::State& state) {
  if (!SameTexts(state)) return;
  size_t total = 0;
  for (auto _ : state)
    BareSide().Run(static_cast<size_t>(state.range(0)), [&](const std::string& text) { total += text.size(); });
  benchmark::DoNotOptimize(total);
}

}  // namespace

// Steps of ten from 10 to kRecipients give the arguments 10, 100 and 1 000. Both registrations
// need the same range and repetitions for their rows to be comparable.
BENCHMARK(BM_Process)->RangeMultiplier(10)->Range(10, kRecipients)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareLoop)->RangeMultiplier(10)->Range(10, kRecipients)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
