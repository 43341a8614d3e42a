// 100 000 cells (10 000 rows of 5 numbers and 5 texts, numbers in a "#,##0.00" Arial 10 style, texts
// in the default format) written to
// .xlsx through TExcelXMLReader, through a bare libxlsxwriter loop and through openpyxl in a
// child process (timed per document inside the child, interpreter start left out); then read
// back through TSheetWorkbook and through a bare libzip + xmlTextReader pass that resolves the
// shared strings into the same cells. Before timing, every written file is read back by the bare
// reader and must hold the same cells, and TSheetWorkbook must read the same cells as the bare
// reader. Run with --benchmark_repetitions=20 (the default here) and compare the CPU medians.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <sys/resource.h>

#include <benchmark/benchmark.h>
#include <libxml/xmlreader.h>
#include <xlsxwriter.h>
#include <zip.h>

#include "client/shell/ExcelXMLReader.h"

namespace {

constexpr int Rows = 10'000;
constexpr int Cols = 10;

std::string Folder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "sheetbench.XXXXXX").string();
    return std::string(mkdtemp(pattern.data()));
  }();
  return folder;
}

std::string Text(int row, int col) { return "item " + std::to_string(row) + "/" + std::to_string(col); }
double Number(int row, int col) { return row * 10 + col + 0.25; }

const std::string& Description() {
  static const std::string xml = [] {
    std::string s = "<ex:styles><ex:style name=\"num\" number-format=\"#,##0.00\"/></ex:styles><ex:workbook>"
                    "<ex:worksheet name=\"Data\">";
    for (int r = 1; r <= Rows; ++r) {
      for (int c = 0; c < Cols; ++c) {
        const std::string ref = SheetColumnName(c) + std::to_string(r);
        if (c < 5) s += "<ex:cell cell=\"" + ref + "\" style=\"num\" value=\"" + FloatToStrDot(Number(r, c)) + "\"/>";
        else s += "<ex:cell cell=\"" + ref + "\" value=\"" + Text(r, c) + "\"/>";
      }
    }
    return s + "</ex:worksheet></ex:workbook>";
  }();
  return xml;
}

bool SameSheets(benchmark::State& state);

void WriteThroughReader(benchmark::State& state) {
  if (!SameSheets(state)) return;
  const std::string file = Folder() + "/reader.xlsx";
  for (auto _ : state) {
    TExcelXMLReader reader;
    reader.SetUTF8Input(true);
    reader.LoadFromString(Description());
    reader.SaveToFile(file);
  }
}

void WriteBare(const std::string& file) {
  lxw_workbook* book = workbook_new(file.c_str());
  lxw_worksheet* sheet = workbook_add_worksheet(book, "Data");
  lxw_format* num = workbook_add_format(book);
  format_set_num_format(num, "#,##0.00");
  format_set_font_name(num, "Arial");
  format_set_font_size(num, 10);
  // The texts in the workbook's default format, as TExcelXMLReader writes cells without a style.
  for (int r = 1; r <= Rows; ++r) {
    for (int c = 0; c < Cols; ++c) {
      if (c < 5) worksheet_write_number(sheet, r - 1, c, Number(r, c), num);
      else worksheet_write_string(sheet, r - 1, c, Text(r, c).c_str(), nullptr);
    }
  }
  workbook_close(book);
}

void WriteBareLibxlsxwriter(benchmark::State& state) {
  if (!SameSheets(state)) return;
  const std::string file = Folder() + "/bare.xlsx";
  for (auto _ : state) WriteBare(file);
}

const std::string& ReaderFile() {
  static const std::string file = [] {
    const std::string path = Folder() + "/reader-read.xlsx";
    TExcelXMLReader reader;
    reader.SetUTF8Input(true);
    reader.LoadFromString(Description());
    reader.SaveToFile(path);
    return path;
  }();
  return file;
}

std::string ReadEntry(zip_t* zip, const char* name) {
  std::string data;
  zip_file_t* entry = zip_fopen(zip, name, 0);
  if (entry == nullptr) return data;
  char buffer[65536];
  zip_int64_t got;
  while ((got = zip_fread(entry, buffer, sizeof buffer)) > 0) data.append(buffer, static_cast<size_t>(got));
  zip_fclose(entry);
  return data;
}

std::string Attribute(xmlTextReaderPtr reader, const char* name) {
  xmlChar* value = xmlTextReaderGetAttribute(reader, BAD_CAST name);
  std::string text = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return text;
}

// One cell as the bare reader found it: its reference and its text or number.
struct TBareCell {
  std::string Ref;
  bool IsNumber = false;
  double Number = 0;
  std::string Text;
  std::string Style;  // the cell format's index (s), as the file has it
};

// The cells of the first sheet with libzip and xmlTextReader alone: the shared strings first,
// then every <c> of the sheet with its value (shared, inline or a number).
std::vector<TBareCell> ReadCellsBare(const std::string& file) {
  std::vector<TBareCell> cells;
  int error = 0;
  zip_t* zip = zip_open(file.c_str(), ZIP_RDONLY, &error);
  if (zip == nullptr) return cells;
  std::vector<std::string> shared;
  {
    // openpyxl writes its texts inline, without this part.
    const std::string data = ReadEntry(zip, "xl/sharedStrings.xml");
    xmlTextReaderPtr reader =
        data.empty() ? nullptr
                     : xmlReaderForMemory(data.data(), static_cast<int>(data.size()), nullptr, nullptr, XML_PARSE_NONET);
    int depthOfSi = -1;
    while (reader && xmlTextReaderRead(reader) == 1) {
      const int type = xmlTextReaderNodeType(reader);
      const char* name = reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader));
      if (type == XML_READER_TYPE_ELEMENT && std::strcmp(name, "si") == 0) {
        shared.emplace_back();
        depthOfSi = xmlTextReaderDepth(reader);
      } else if ((type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE) && depthOfSi >= 0) {
        shared.back() += reinterpret_cast<const char*>(xmlTextReaderConstValue(reader));
      }
    }
    if (reader) xmlFreeTextReader(reader);
  }
  const std::string data = ReadEntry(zip, "xl/worksheets/sheet1.xml");
  zip_discard(zip);
  xmlTextReaderPtr reader = xmlReaderForMemory(data.data(), static_cast<int>(data.size()), nullptr, nullptr, XML_PARSE_NONET);
  std::string cellType;
  bool inValue = false;
  while (reader && xmlTextReaderRead(reader) == 1) {
    const int type = xmlTextReaderNodeType(reader);
    const char* name = reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader));
    if (type == XML_READER_TYPE_ELEMENT) {
      if (std::strcmp(name, "c") == 0) {
        cells.push_back({Attribute(reader, "r"), false, 0, {}, Attribute(reader, "s")});
        cellType = Attribute(reader, "t");
      } else if (std::strcmp(name, "v") == 0 || std::strcmp(name, "t") == 0) {
        inValue = !xmlTextReaderIsEmptyElement(reader);
      }
    } else if (type == XML_READER_TYPE_END_ELEMENT) {
      inValue = false;
    } else if ((type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE) && inValue &&
               !cells.empty()) {
      const char* value = reinterpret_cast<const char*>(xmlTextReaderConstValue(reader));
      TBareCell& cell = cells.back();
      if (cellType == "s") {
        const size_t index = std::strtoul(value, nullptr, 10);
        if (index < shared.size()) cell.Text = shared[index];
      } else if (cellType.empty() || cellType == "n") {
        cell.IsNumber = true;
        cell.Number = std::strtod(value, nullptr);
      } else {
        cell.Text += value;
      }
    }
  }
  if (reader) xmlFreeTextReader(reader);
  return cells;
}

// The cells the description holds, in sheet order.
std::vector<TBareCell> ExpectedCells() {
  std::vector<TBareCell> cells;
  for (int r = 1; r <= Rows; ++r)
    for (int c = 0; c < Cols; ++c) {
      const std::string ref = SheetColumnName(c) + std::to_string(r);
      if (c < 5) cells.push_back({ref, true, Number(r, c), {}});
      else cells.push_back({ref, false, 0, Text(r, c)});
    }
  return cells;
}

bool SameCells(const std::vector<TBareCell>& a, const std::vector<TBareCell>& b, bool sameStyles = false) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].Ref != b[i].Ref || a[i].IsNumber != b[i].IsNumber || a[i].Text != b[i].Text ||
        std::fabs(a[i].Number - b[i].Number) > 1e-9 * std::fabs(b[i].Number) ||
        (sameStyles && a[i].Style != b[i].Style))
      return false;
  return true;
}

// A part of the package as it stands.
std::string Part(const std::string& file, const char* name) {
  int error = 0;
  zip_t* zip = zip_open(file.c_str(), ZIP_RDONLY, &error);
  if (zip == nullptr) return {};
  std::string data = ReadEntry(zip, name);
  zip_discard(zip);
  return data;
}

// The cells TSheetWorkbook read, in the bare reader's form.
std::vector<TBareCell> CellsOf(const TSheetWorkbook& book) {
  std::vector<TBareCell> cells;
  const TSheetWorksheet& sheet = book.Sheet(0);
  for (const auto& [place, cell] : sheet.Cells()) {
    if (cell.Type == sctEmpty) continue;
    const bool number = cell.Type == sctInteger || cell.Type == sctFloat;
    cells.push_back({SheetColumnName(place.second) + std::to_string(place.first + 1), number,
                     number ? cell.Number : 0, number ? std::string() : cell.Text});
  }
  return cells;
}

// ---- openpyxl in a child process ------------------------------------------------------------

// The same cells and styles with openpyxl: the script times each document itself (wall and
// CPU of its own process) and prints both, so that the interpreter's start is left out.
const char* const OpenpyxlScript = R"PY(
import sys, time
from openpyxl import Workbook
from openpyxl.styles import Font
rows, cols, target = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
font = Font(name="Arial", size=10)
wall, cpu = time.perf_counter(), time.process_time()
book = Workbook()
sheet = book.active
sheet.title = "Data"
for r in range(1, rows + 1):
    for c in range(cols):
        cell = sheet.cell(row=r, column=c + 1)
        if c < 5:
            cell.value = r * 10 + c + 0.25
            cell.number_format = "#,##0.00"
            cell.font = font
        else:
            cell.value = "item %d/%d" % (r, c)
book.save(target)
print(time.perf_counter() - wall, time.process_time() - cpu)
)PY";

// Python with openpyxl: Debian's, not whatever python3 comes first on the path.
const char* const Python = "/usr/bin/python3";

struct TChildTimes {
  bool Ok = false;
  double Wall = 0, Cpu = 0;
};

TChildTimes WriteWithOpenpyxl(const std::string& target) {
  const std::string script = Folder() + "/write_openpyxl.py";
  if (!std::filesystem::exists(script)) std::ofstream(script) << OpenpyxlScript;
  const std::string command = std::string(Python) + " '" + script + "' " + std::to_string(Rows) + " " +
                              std::to_string(Cols) + " '" + target + "'";
  TChildTimes times;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    times.Ok = std::fscanf(pipe, "%lf %lf", &times.Wall, &times.Cpu) == 2;
    times.Ok = pclose(pipe) == 0 && times.Ok;
  }
  return times;
}

// Once before timing: every writer wrote the cells of the description, and the workbook reader
// reads the cells the bare reader reads.
bool SameSheets(benchmark::State& state) {
  static const std::string verdict = [] {
    const std::vector<TBareCell> expected = ExpectedCells();
    const std::string reader = Folder() + "/check-reader.xlsx", bare = Folder() + "/check-bare.xlsx",
                      python = Folder() + "/check-openpyxl.xlsx";
    {
      TExcelXMLReader writer;
      writer.SetUTF8Input(true);
      writer.LoadFromString(Description());
      writer.SaveToFile(reader);
    }
    if (!SameCells(ReadCellsBare(reader), expected)) return std::string("TExcelXMLReader wrote other cells");
    WriteBare(bare);
    if (!SameCells(ReadCellsBare(bare), expected)) return std::string("libxlsxwriter wrote other cells");
    // Both through libxlsxwriter: the same cell formats and the same formats behind them.
    if (!SameCells(ReadCellsBare(bare), ReadCellsBare(reader), true) ||
        Part(bare, "xl/styles.xml") != Part(reader, "xl/styles.xml"))
      return std::string("TExcelXMLReader and libxlsxwriter wrote other cell formats");
    if (!WriteWithOpenpyxl(python).Ok) return std::string("openpyxl did not run (" + std::string(Python) + ")");
    if (!SameCells(ReadCellsBare(python), expected)) return std::string("openpyxl wrote other cells");
    TSheetWorkbook book;
    book.LoadFromFile(ReaderFile());
    if (!SameCells(CellsOf(book), ReadCellsBare(ReaderFile())))
      return std::string("TSheetWorkbook read other cells than the bare reader");
    return std::string();
  }();
  if (!verdict.empty()) state.SkipWithError(verdict.c_str());
  return verdict.empty();
}

void WriteOpenpyxlChild(benchmark::State& state) {
  if (!SameSheets(state)) return;
  const std::string file = Folder() + "/openpyxl.xlsx";
  double cpu = 0;
  for (auto _ : state) {
    const TChildTimes times = WriteWithOpenpyxl(file);
    if (!times.Ok) {
      state.SkipWithError("openpyxl failed");
      break;
    }
    state.SetIterationTime(times.Wall);
    cpu += times.Cpu;
  }
  // The child's own CPU time per document; the CPU column is the parent's, waiting.
  state.counters["child_cpu_ms"] = benchmark::Counter(cpu * 1e3, benchmark::Counter::kAvgIterations);
}

void ReadThroughWorkbook(benchmark::State& state) {
  if (!SameSheets(state)) return;
  for (auto _ : state) {
    TSheetWorkbook book;
    book.LoadFromFile(ReaderFile());
    benchmark::DoNotOptimize(book.Sheet(0).LastRow());
  }
}

void ReadBareLibzipXmlReader(benchmark::State& state) {
  if (!SameSheets(state)) return;
  for (auto _ : state) benchmark::DoNotOptimize(ReadCellsBare(ReaderFile()).size());
}

// ---- One write in a fresh process ----------------------------------------------------------

// In the child: the description made first (both sides, so that both processes stand alike),
// then one document written; prints the write's CPU seconds and how far it raised the
// process's peak resident memory (KiB).
int WriteOnceInThisProcess(const std::string& side, const std::string& file) {
  const std::string& description = Description();
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  if (side == "reader") {
    TExcelXMLReader reader;
    reader.SetUTF8Input(true);
    reader.LoadFromString(description);
    reader.SaveToFile(file);
  } else {
    WriteBare(file);
  }
  getrusage(RUSAGE_SELF, &after);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  const double cpu = seconds(after.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_utime) - seconds(before.ru_stime);
  std::printf("%.6f %ld\n", cpu, after.ru_maxrss - before.ru_maxrss);
  return 0;
}

template <bool ThroughReader>
void WriteInFreshProcess(benchmark::State& state) {
  if (!SameSheets(state)) return;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string file = Folder() + (ThroughReader ? "/fresh-reader.xlsx" : "/fresh-bare.xlsx");
  const std::string command =
      "'" + self + "' --write-once=" + (ThroughReader ? "reader" : "bare") + " '" + file + "'";
  double peak = 0;
  for (auto _ : state) {
    double cpu = 0;
    long kib = 0;
    bool ok = false;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      ok = std::fscanf(pipe, "%lf %ld", &cpu, &kib) == 2;
      ok = pclose(pipe) == 0 && ok;
    }
    if (!ok) {
      state.SkipWithError("the child process did not write");
      break;
    }
    state.SetIterationTime(cpu);
    peak = std::max(peak, static_cast<double>(kib) / 1024.0);
  }
  // The most the write raised the child's peak resident memory.
  state.counters["peak_rss_MiB"] = peak;
}

void WriteThroughReaderFresh(benchmark::State& state) { WriteInFreshProcess<true>(state); }
void WriteBareLibxlsxwriterFresh(benchmark::State& state) { WriteInFreshProcess<false>(state); }

}  // namespace

BENCHMARK(WriteThroughReaderFresh)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(WriteBareLibxlsxwriterFresh)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(WriteThroughReader)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(20)->ReportAggregatesOnly(true);
BENCHMARK(WriteBareLibxlsxwriter)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(20)->ReportAggregatesOnly(true);
BENCHMARK(WriteOpenpyxlChild)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(ReadThroughWorkbook)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(20)->ReportAggregatesOnly(true);
BENCHMARK(ReadBareLibzipXmlReader)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(20)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
  const std::string_view once = "--write-once=";
  if (argc == 3 && std::string_view(argv[1]).substr(0, once.size()) == once)
    return WriteOnceInThisProcess(std::string(argv[1] + once.size()), argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
