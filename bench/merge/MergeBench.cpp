// TZorvaneProcessor::Process of a subject and a 20 KB body holding the placeholders of 40
// value-of and 2 transform fields, for 1 000 recipients, the "Recipient" node set before each,
// against a bare loop in the same run that makes the same libxml2 XPath selections, runs the
// same compiled style sheets with libxslt and makes the same replacements. Goal: at most 1.5
// times the bare loop. Building the recipients and compiling happen outside the timed part.

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <strings.h>

#include <cstring>

#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/documents/ZorvaneProcessor.h"

namespace {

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

std::string Select(int field) {
  return field < kAttributes ? "@a" + std::to_string(field) : "c" + std::to_string(field - kAttributes);
}
std::string FieldName(int field) { return "R:" + std::to_string(field); }
std::string TransformName(int t) { return "T:" + std::to_string(t); }

struct TFixture {
  std::string FieldSet, Subject, Body;
  std::vector<std::string> Recipients;

  TFixture() {
    FieldSet = std::string("<zv:processor xmlns:zv=\"") + QuarnelMergeFieldNamespaceURI + "\" xmlns:xsl=\"" + kXsl +
               "\"><zv:parameters/><zv:fields>";
    std::vector<std::string> placeholders;
    for (int f = 0; f < kAttributes + kElements; ++f) {
      FieldSet += "<zv:field name=\"" + FieldName(f) + "\"><zv:value-of node=\"Recipient\" select=\"" + Select(f) +
                  "\"/></zv:field>";
      placeholders.push_back("%" + FieldName(f) + "%");
    }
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
    while (Body.size() < 20 * 1024) {
      Body += filler;
      Body += placeholders[next % placeholders.size()] + " ";
      ++next;
    }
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

void BM_Process(benchmark::State& state) {
  std::vector<TXMLNode> recipients;
  for (const std::string& xml : Fixture().Recipients) recipients.push_back(LoadXML(xml));
  TZorvaneProcessor processor;
  processor.LoadFromXML(Fixture().FieldSet);
  size_t total = 0;
  for (auto _ : state) {
    for (const TXMLNode& recipient : recipients) {
      processor.SetParameterNode("Recipient", recipient);
      total += processor.Process(Fixture().Subject).size();
      total += processor.Process(Fixture().Body).size();
    }
  }
  benchmark::DoNotOptimize(total);
}

// ASCII case-insensitive search, as the processor's placeholders are matched: memchr to each
// '%' that opens a placeholder, then the comparison.
size_t FindNoCase(const std::string& text, const std::string& needle, size_t from) {
  if (needle.empty() || text.size() < needle.size()) return std::string::npos;
  const char* const begin = text.data();
  const char* const last = begin + (text.size() - needle.size());
  for (const char* at = begin + from; at <= last;) {
    at = static_cast<const char*>(std::memchr(at, needle[0], static_cast<size_t>(last - at) + 1));
    if (at == nullptr) break;
    if (strncasecmp(at + 1, needle.data() + 1, needle.size() - 1) == 0) return static_cast<size_t>(at - begin);
    ++at;
  }
  return std::string::npos;
}

void ReplaceNoCase(std::string& text, const std::string& needle, const std::string& value) {
  size_t at = FindNoCase(text, needle, 0);
  if (at == std::string::npos) return;
  std::string result;
  size_t from = 0;
  while (at != std::string::npos) {
    result.append(text, from, at - from);
    result += value;
    from = at + needle.size();
    at = FindNoCase(text, needle, from);
  }
  result.append(text, from, std::string::npos);
  text.swap(result);
}

std::string TrimControls(const std::string& text) {
  size_t start = 0, end = text.size();
  while (start < end && static_cast<unsigned char>(text[start]) <= ' ') ++start;
  while (end > start && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.substr(start, end - start);
}

void BM_BareLoop(benchmark::State& state) {
  std::vector<xmlDocPtr> recipients;
  for (const std::string& xml : Fixture().Recipients)
    recipients.push_back(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8", 0));
  std::vector<xsltStylesheetPtr> sheets;
  for (const char* templates : kTemplates) {
    const std::string text = std::string("<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"") + kXsl +
                             "\"><xsl:output omit-xml-declaration=\"yes\"/>" + templates + "</xsl:stylesheet>";
    sheets.push_back(xsltParseStylesheetDoc(xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8", 0)));
  }
  std::vector<std::string> selects, placeholders;
  for (int f = 0; f < kAttributes + kElements; ++f) {
    selects.push_back(Select(f));
    placeholders.push_back("%" + FieldName(f) + "%");
  }
  for (int t = 0; t < 2; ++t) placeholders.push_back("%" + TransformName(t) + "%");

  size_t total = 0;
  for (auto _ : state) {
    for (xmlDocPtr doc : recipients) {
      std::vector<std::string> values;
      xmlXPathContextPtr context = xmlXPathNewContext(doc);
      context->node = xmlDocGetRootElement(doc);
      for (const std::string& select : selects) {
        std::string value;
        xmlXPathObjectPtr result = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(select.c_str()), context);
        if (result && result->nodesetval && result->nodesetval->nodeNr > 0) {
          xmlChar* content = xmlNodeGetContent(result->nodesetval->nodeTab[0]);
          value = reinterpret_cast<const char*>(content);
          xmlFree(content);
        }
        xmlXPathFreeObject(result);
        values.push_back(std::move(value));
      }
      xmlXPathFreeContext(context);
      for (xsltStylesheetPtr sheet : sheets) {
        xmlDocPtr result = xsltApplyStylesheet(sheet, doc, nullptr);
        xmlChar* text = nullptr;
        int length = 0;
        xsltSaveResultToString(&text, &length, result, sheet);
        values.push_back(TrimControls(text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(length)) : std::string()));
        xmlFree(text);
        xmlFreeDoc(result);
      }
      for (const std::string* source : {&Fixture().Subject, &Fixture().Body}) {
        std::string text = *source;
        for (size_t f = 0; f < placeholders.size(); ++f) ReplaceNoCase(text, placeholders[f], values[f]);
        total += text.size();
      }
    }
  }
  benchmark::DoNotOptimize(total);
  for (xsltStylesheetPtr sheet : sheets) xsltFreeStylesheet(sheet);
  for (xmlDocPtr doc : recipients) xmlFreeDoc(doc);
}

}  // namespace

BENCHMARK(BM_Process)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareLoop)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(10)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
