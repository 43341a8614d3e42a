// Converting a 165 KB contract HTML to Word and saving it, against a bare pass over the same
// input in the same run: libxml2 parsing the HTML into a tree, then libzip deflating the
// package's part texts (made beforehand) into an archive file.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <libxml/parser.h>
#include <zip.h>

#include "client/contractdocs/UnitHtmlToDocx.h"
#include "client/contractdocs/UnitHtmlToDocxContract.h"

namespace {

std::string Clause(const std::string& content, bool numbered) {
  return std::string("<div class=\"ContractClause\" indented=\"0\" numbered=\"") + (numbered ? "1" : "0") + "\">" +
         content + "</div>";
}

// Clause blocks with sub-clauses, formatted text, lists, tables and fields, until it reaches
// the size.
const std::string& ContractHtml() {
  static const std::string html = [] {
    std::string body;
    for (int i = 0; body.size() < 165 * 1024; ++i) {
      const std::string n = std::to_string(i);
      std::string sub;
      for (int j = 0; j < 3; ++j)
        sub += Clause("<p>The Supplier shall deliver item " + n + "." + std::to_string(j) +
                          " to the site named in the <b>Order</b>, <i>free of charge</i> and within "
                          "<span style=\"text-decoration: underline\">ten working days</span>.</p>"
                          "<p style=\"padding-left: 30px\">Any delay &amp; its cause is reported at once.</p>",
                      true);
      std::string content = "<p><strong>Clause " + n + "</strong> &#8211; general terms of page "
                            "<span class=\"mce_DocumentField_PageNumber\">1</span></p>"
                            "<p>Continuation text of the clause with enough words to be a real paragraph.</p>";
      if (i % 4 == 0) content += "<ol><li>first point</li><li>second point<ul><li>detail</li></ul></li></ol>";
      if (i % 5 == 0)
        content += "<table><tr><td colspan=\"2\">Item</td><td>Price</td></tr><tr><td>Steel</td><td>t</td>"
                   "<td style=\"text-align:right\">12.50</td></tr></table>";
      body += Clause(content + sub, true);
      if (i % 10 == 9) body += "<div class=\"ContractClauseRestartNumbering\"></div>";
      if (i % 25 == 24) body += "<div class=\"ContractClausePageBreak\"></div>";
    }
    return "<div class=\"ContractClauseDocumentRoot\">" + body + "</div>";
  }();
  return html;
}

std::string TargetFile(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(::getpid()) + ".docx")).string();
}

void BM_ConvertHtmlAndSaveToFile(benchmark::State& state) {
  RegisterHtmlToDocxNodeClasses();
  RegisterContractHtmlNodeClasses();
  const std::string& html = ContractHtml();
  const std::string target = TargetFile("bench-docx-");
  for (auto _ : state) {
    THtmlToDocxConverter converter;
    converter.ConvertHtml(html);
    converter.SaveToFile(target);
  }
  state.counters["html_bytes"] = static_cast<double>(html.size());
  state.counters["docx_bytes"] = static_cast<double>(std::filesystem::file_size(target));
  // BENCH_DOCX_KEEP=<path> keeps the package, to compare the parts of two builds.
  if (const char* keep = std::getenv("BENCH_DOCX_KEEP"))
    std::filesystem::copy_file(target, keep, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove(target);
}
BENCHMARK(BM_ConvertHtmlAndSaveToFile)->Unit(benchmark::kMillisecond);

void BM_BarePass_LibXml2TreeAndLibzip(benchmark::State& state) {
  RegisterHtmlToDocxNodeClasses();
  RegisterContractHtmlNodeClasses();
  const std::string wrapped = "<root>" + ContractHtml() + "</root>";
  // The parts' texts, written beforehand.
  THtmlToDocxConverter converter;
  converter.ConvertHtml(ContractHtml());
  std::vector<std::pair<std::string, std::string>> parts;
  for (const TDocxInternalFile* part : converter.GetDocxFile().Parts()) parts.emplace_back(part->GetFileName(), part->GetXML());
  const std::string target = TargetFile("bench-docx-bare-");
  for (auto _ : state) {
    xmlDocPtr document = xmlReadMemory(wrapped.data(), static_cast<int>(wrapped.size()), nullptr, "UTF-8", XML_PARSE_NONET);
    if (!document) state.SkipWithError("libxml2 could not parse the HTML");
    xmlFreeDoc(document);
    int error = 0;
    zip_t* archive = zip_open(target.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto& [name, text] : parts) {
      zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
      const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE);
      zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
    }
    if (zip_close(archive) != 0) state.SkipWithError("libzip could not write the archive");
  }
  std::filesystem::remove(target);
}
BENCHMARK(BM_BarePass_LibXml2TreeAndLibzip)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
