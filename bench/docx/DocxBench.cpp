// Converting a 165 KB contract HTML to Word and saving it, against two anchors in the same run:
// a bare pass over the same input (libxml2 parsing the HTML into a tree, then libzip deflating
// the package's part texts, made beforehand, into an archive file), and an independent writer,
// python-docx in a child process, writing the same paragraphs, runs, lists, tables, fields and
// page breaks (timed per document inside the child, the interpreter's start left out). Before
// timing, the texts of the paragraphs and table cells of the converted document and of
// python-docx's are checked to be the same (read back with python-docx).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// One top-level clause block of the contract, with its sub-clauses, lists, tables, fields,
// restarts and page breaks.
std::string ClauseHtml(int i) {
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
  std::string body = Clause(content + sub, true);
  if (i % 10 == 9) body += "<div class=\"ContractClauseRestartNumbering\"></div>";
  if (i % 25 == 24) body += "<div class=\"ContractClausePageBreak\"></div>";
  return body;
}

size_t ClauseHtmlSize(int i) { return ClauseHtml(i).size(); }

// Clause blocks until it reaches the size.
const std::string& ContractHtml() {
  static const std::string html = [] {
    std::string body;
    for (int i = 0; body.size() < 165 * 1024; ++i) body += ClauseHtml(i);
    return "<div class=\"ContractClauseDocumentRoot\">" + body + "</div>";
  }();
  return html;
}

// The same content as lines for the python-docx writer, one block a line, fields split by tabs:
// "P" runs (each run "flags:text", flags of b, i and u), "N"/"B" a numbered/bulleted list item
// with its level and text, "T" a table row (cells; a cell "2:text" spans two columns), "I" an
// indented paragraph, "F" a paragraph ending in a page-number field, "R" a page break.
const std::string& ContractLines() {
  static const std::string lines = [] {
    // As many clauses as ContractHtml holds: its loop stops on the HTML's size.
    int count = 0;
    for (size_t html = 0; html < 165 * 1024; ++count) html += ClauseHtmlSize(count);
    std::string out;
    for (int i = 0; i < count; ++i) {
      const std::string n = std::to_string(i);
      out += "F\tb:Clause " + n + "\t: \u2013 general terms of page \n";
      out += "P\t:Continuation text of the clause with enough words to be a real paragraph.\n";
      if (i % 4 == 0) out += "N\t0\tfirst point\nN\t0\tsecond point\nB\t1\tdetail\n";
      if (i % 5 == 0) out += "T\t2:Item\tPrice\nT\tSteel\tt\t12.50\n";
      for (int j = 0; j < 3; ++j)
        out += "P\t:The Supplier shall deliver item " + n + "." + std::to_string(j) +
               " to the site named in the \tb:Order\t:, \ti:free of charge\t: and within \tu:ten working days\t:.\n"
               "I\t:Any delay & its cause is reported at once.\n";
      if (i % 25 == 24) out += "R\n";
    }
    return out;
  }();
  return lines;
}

std::string TargetFile(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(::getpid()) + ".docx")).string();
}

bool SameContent(benchmark::State& state);

void BM_ConvertHtmlAndSaveToFile(benchmark::State& state) {
  if (!SameContent(state)) return;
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

// ---- python-docx in a child process ---------------------------------------------------------

// "write lines target": the lines of ContractLines as a document, timed inside the process (wall
// and CPU), the two figures printed. "texts a b": the paragraph and cell texts of both documents
// compared, "same" printed when they agree (white space runs as one space, field results left
// out), else the first difference.
const char* const DocxScript = R"PY(
import re, sys, time
from docx import Document
from docx.enum.text import WD_BREAK
from docx.oxml import OxmlElement
from docx.oxml.ns import qn
from docx.shared import Pt

def add_runs(paragraph, parts):
    for part in parts:
        flags, _, text = part.partition(":")
        run = paragraph.add_run(text)
        run.bold = "b" in flags or None
        run.italic = "i" in flags or None
        run.underline = "u" in flags or None

def write(lines_file, target):
    lines = open(lines_file, encoding="utf-8").read().splitlines()
    wall, cpu = time.perf_counter(), time.process_time()
    doc = Document()
    table = None
    for line in lines:
        kind, *fields = line.split("\t")
        if kind != "T":
            table = None
        if kind in ("P", "F", "I"):
            paragraph = doc.add_paragraph()
            if kind == "I":
                paragraph.paragraph_format.left_indent = Pt(22.5)
            add_runs(paragraph, fields)
            if kind == "F":
                field = OxmlElement("w:fldSimple")
                field.set(qn("w:instr"), "PAGE")
                paragraph._p.append(field)
        elif kind in ("N", "B"):
            level = int(fields[0])
            style = ("List Number" if kind == "N" else "List Bullet") + (" %d" % (level + 1) if level else "")
            doc.add_paragraph(fields[1], style=style)
        elif kind == "T":
            if table is None:
                table = doc.add_table(rows=0, cols=3)
            cells = table.add_row().cells
            column = 0
            for field in fields:
                span, colon, text = field.partition(":")
                if not (colon and span.isdigit()):
                    span, text = "1", field
                cell = cells[column]
                if int(span) > 1:
                    cell = cell.merge(cells[column + int(span) - 1])
                cell.text = text
                column += int(span)
        elif kind == "R":
            doc.add_paragraph().add_run().add_break(WD_BREAK.PAGE)
    doc.save(target)
    print(time.perf_counter() - wall, time.process_time() - cpu)

def texts(path):
    doc = Document(path)
    out = [re.sub(r"\s+", " ", p.text).strip() for p in doc.paragraphs]
    for table in doc.tables:
        for row in table.rows:
            seen = []
            for cell in row.cells:
                if cell._tc not in seen:
                    seen.append(cell._tc)
                    out.append(re.sub(r"\s+", " ", cell.text).strip())
    return [t for t in out if t]

if sys.argv[1] == "write":
    write(sys.argv[2], sys.argv[3])
else:
    a, b = texts(sys.argv[2]), texts(sys.argv[3])
    if a == b:
        print("same")
    else:
        for i, (x, y) in enumerate(zip(a + [""] * len(b), b + [""] * len(a))):
            if x != y:
                print("text %d: %r / %r (%d / %d texts)" % (i, x, y, len(a), len(b)))
                break
)PY";

// Python with python-docx: Debian's, not whatever python3 comes first on the path.
const char* const Python = "/usr/bin/python3";

// The script, the content lines and the documents, removed when the program ends.
struct TScratch {
  std::string Folder;
  TScratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bench-docx-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    Folder = pattern;
    std::ofstream(Folder + "/write_docx.py") << DocxScript;
    std::ofstream(Folder + "/contract.txt", std::ios::binary) << ContractLines();
  }
  ~TScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(Folder, ignored);
  }
};

const std::string& ScratchFolder() {
  static const TScratch scratch;
  return scratch.Folder;
}

std::string RunPython(const std::string& arguments) {
  const std::string command = std::string(Python) + " '" + ScratchFolder() + "/write_docx.py' " + arguments;
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    if (pclose(pipe) != 0) out = "failed: " + out;
  }
  return out;
}

// Once before timing: the converted document and python-docx's hold the same texts.
bool SameContent(benchmark::State& state) {
  static const std::string verdict = [] {
    RegisterHtmlToDocxNodeClasses();
    RegisterContractHtmlNodeClasses();
    const std::string converted = ScratchFolder() + "/converted.docx", written = ScratchFolder() + "/python.docx";
    THtmlToDocxConverter converter;
    converter.ConvertHtml(ContractHtml());
    converter.SaveToFile(converted);
    const std::string wrote = RunPython("write '" + ScratchFolder() + "/contract.txt' '" + written + "'");
    if (wrote.rfind("failed", 0) == 0) return "python-docx did not write: " + wrote;
    const std::string compared = RunPython("texts '" + converted + "' '" + written + "'");
    return compared == "same\n" ? std::string() : "the documents differ: " + compared;
  }();
  if (!verdict.empty()) state.SkipWithError(verdict.c_str());
  return verdict.empty();
}

void BM_PythonDocxChild(benchmark::State& state) {
  if (!SameContent(state)) return;
  const std::string target = ScratchFolder() + "/python-timed.docx";
  double cpu = 0;
  for (auto _ : state) {
    double wall = 0, used = 0;
    const std::string out = RunPython("write '" + ScratchFolder() + "/contract.txt' '" + target + "'");
    if (std::sscanf(out.c_str(), "%lf %lf", &wall, &used) != 2) {
      state.SkipWithError(("python-docx failed: " + out).c_str());
      break;
    }
    state.SetIterationTime(wall);
    cpu += used;
  }
  // The child's own CPU time per document; the CPU column is the parent's, waiting.
  state.counters["child_cpu_ms"] = benchmark::Counter(cpu * 1e3, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PythonDocxChild)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_BarePass_LibXml2TreeAndLibzip(benchmark::State& state) {
  if (!SameContent(state)) return;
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
