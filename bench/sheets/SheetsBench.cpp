// 1. ReadWorksheetAsCsvLines on a 65 536 x 10 .xls sheet (numbers, integers and texts) against a
//    bare FreeXL loop that opens the same file and reads every cell as text.
// 2. The extra-field extraction of one table field (100, 1 000 and 10 000 identifiers x 10
//    fields) from 20 bid workbooks against a bare pass with libzip and libxml2's xmlTextReader
//    alone that reads the same table (header row, identifier column, values) from the same files.
//    Before timing, the extractor's results are checked to hold the values the bare pass read,
//    under the same field names and identifiers, at each size.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <benchmark/benchmark.h>
#include <freexl.h>
#include <libxml/xmlreader.h>
#include <zip.h>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/projects/UnitExcelBidFieldExtractor.h"
#include "client/projects/UnitQVEventExcelBidFields.h"
#include "client/projects/UnitQuarnelExcelUtilities.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Times the sheet code beside hand-written passes over the same files, in two groups. CsvFile
// writes one large sheet, which the CSV conversion, the plain workbook load and the FreeXL loop
// open again on every round. BidWorkbooks writes the table workbooks for each size, and
// TableFields describes to the extractor where their table lies. SameTables has to run before
// either table benchmark starts its loop: it compares the extractor's values with those of
// ReadTablesBare and, on the way, fills the function-local caches, so that no workbook is written
// while the clock runs.
constexpr int CsvRows = 65'536;
constexpr int CsvCols = 10;
constexpr int Fields = 10;
constexpr int Workbooks = 20;

std::string Folder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "sheetsbench.XXXXXX").string();
    // mkdtemp fills in the X's in the buffer it is given, hence the writable string. The static
    // keeps one folder for the whole run.
    return std::string(mkdtemp(pattern.data()));
  }();
  return folder;
}

const std::string& CsvFile() {
  static const std::string file = [] {
    const std::string path = Folder() + "/lines.xls";
    TSheetWorkbook book;
    TSheetWorksheet& sheet = book.Sheet(0);
    for (int r = 0; r < CsvRows; ++r)
      for (int c = 0; c < CsvCols; ++c) {
        // Columns 0, 3, 6 and 9 hold integers, 1, 4 and 7 quotients, and 2, 5 and 8 texts whose
        // quotes the CSV has to double. Row 65533 starts with 655330, 65533 + 1/7 and row 65533
        // "2"; its column 7 is 65533 + 7/7, a whole 65534. BM_ReadWorksheetAsCsvLines spells out
        // this row, so the two must change together.
        if (c % 3 == 0) sheet.SetNumber(c, r, r * 10 + c);
        else if (c % 3 == 1) sheet.SetNumber(c, r, r + c / 7.0);
        else sheet.SetText(c, r, "row " + std::to_string(r) + " \"" + std::to_string(c) + "\"");
      }
    book.SaveToFile(path);
    return path;
  }();
  return file;
}

void BM_ReadWorksheetAsCsvLines(benchmark::State& state) {
  const std::string& file = CsvFile();
  // One list serves all rounds, so with more than one round the row count checked below also needs
  // each call to replace the lines, not add to them.
  TStringList lines;
  for (auto _ : state) {
    ReadWorksheetAsCsvLines(file, 0, lines);
    benchmark::DoNotOptimize(lines.Count());
  }
  // A faster conversion must still be the same: every row, each kind of cell as written.
  if (lines.Count() != CsvRows ||
      lines[CsvRows - 3] != "\"655330\",\"65533.1428571429\",\"row 65533 \"\"2\"\"\",\"655333\",\"65533.5714285714\","
                            "\"row 65533 \"\"5\"\"\",\"655336\",\"65534\",\"row 65533 \"\"8\"\"\",\"655339\"")
    state.SkipWithError(("the lines are not those of the sheet: " + (lines.Count() > 3 ? lines[CsvRows - 3] : "")).c_str());
}

// What the workbook layer's reader alone takes of the conversion (for reading the figures).
void BM_WorkbookLoadOnly(benchmark::State& state) {
  const std::string& file = CsvFile();
  for (auto _ : state) {
    TSheetWorkbook book;
    book.LoadFromFile(file);
    benchmark::DoNotOptimize(book.Sheet(0).LastRow());
  }
}

void BM_BareFreeXL(benchmark::State& state) {
  const std::string& file = CsvFile();
  for (auto _ : state) {
    const void* handle = nullptr;
    if (freexl_open(file.c_str(), &handle) != FREEXL_OK) state.SkipWithError("freexl_open");
    freexl_select_active_worksheet(handle, 0);
    unsigned int rows = 0;
    unsigned short cols = 0;
    freexl_worksheet_dimensions(handle, &rows, &cols);
    size_t total = 0;
    char buffer[64];
    std::string text;
    for (unsigned int r = 0; r < rows; ++r)
      for (unsigned short c = 0; c < cols; ++c) {
        FreeXL_CellValue value;
        freexl_get_cell_value(handle, r, c, &value);
        switch (value.type) {
          case FREEXL_CELL_INT: text = std::to_string(value.value.int_value); break;
          case FREEXL_CELL_DOUBLE:
            // Fifteen significant digits, as in the texts the CSV check expects: 65533 + 1/7
            // becomes 65533.1428571429.
            std::snprintf(buffer, sizeof buffer, "%.15g", value.value.double_value);
            text = buffer;
            break;
          case FREEXL_CELL_NULL: text.clear(); break;
          default: text = value.value.text_value; break;
        }
        total += text.size();
      }
    freexl_close(handle);
    benchmark::DoNotOptimize(total);
  }
}

// A table at B2: the header row names the fields, column B the identifiers. Once per size.
const std::vector<std::string>& BidWorkbooks(int identifiers) {
  static std::map<int, std::vector<std::string>> made;
  // A map leaves its elements in place when others are added, so the reference returned for one
  // size stays valid once the next is made. A list with entries means the files are already
  // written.
  std::vector<std::string>& files = made[identifiers];
  if (files.empty()) {
    std::vector<std::string>& paths = files;
    for (int w = 0; w < Workbooks; ++w) {
      const std::string path = Folder() + "/bid" + std::to_string(identifiers) + "-" + std::to_string(w) + ".xlsx";
      TSheetWorkbook book;
      TSheetWorksheet& sheet = book.Sheet(0);
      sheet.SetName("Bids");
      // Cells are addressed column first, from zero: (1, 1) is B2, the field names fill C2 to L2
      // and the identifiers go down from B3. ReadTableBare and TableFields both depend on this
      // layout.
      sheet.SetText(1, 1, "Lot");
      for (int f = 0; f < Fields; ++f) sheet.SetText(2 + f, 1, "Field " + std::to_string(f));
      for (int i = 0; i < identifiers; ++i) {
        sheet.SetText(1, 2 + i, "L" + std::to_string(i));
        // Workbook 3, identifier 42, field 7 holds 3000 + 42 + 0.7 = 3042.7. Beyond 1000
        // identifiers numbers recur between workbooks (workbook 0, identifier 1000 and workbook 1,
        // identifier 0 both give 1000), so a value is only told apart together with its workbook.
        for (int f = 0; f < Fields; ++f) sheet.SetNumber(2 + f, 2 + i, w * 1000.0 + i + f / 10.0);
      }
      book.SaveToFile(path);
      paths.push_back(path);
    }
  }
  return files;
}

bool SameTables(benchmark::State& state, int identifiers);
TQVEventExcelBidFields& TableFields(int identifiers);

void BM_ExtractTableField(benchmark::State& state) {
  const int identifiers = static_cast<int>(state.range(0));
  if (!SameTables(state, identifiers)) return;
  const std::vector<std::string>& files = BidWorkbooks(identifiers);
  for (auto _ : state) {
    TExcelBidFieldExtractor extractor(TableFields(identifiers));
    // The index serves as the workbook's id here and in ReadTablesBare; the results can be matched
    // only while both use the same one.
    for (size_t w = 0; w < files.size(); ++w) extractor.AddFile(files[w], std::to_string(w));
    benchmark::DoNotOptimize(extractor.GetResults());
  }
}

// Unpacks a whole entry into memory. An absent entry gives an empty string; a read error, a
// negative count, ends the loop just as the end of the data does.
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

// "B12" -> column 1, row 11 (zero-based).
void ParseRef(const char* ref, int& col, int& row) {
  col = 0;
  // The letters are base 26 digits from 1 to 26. For AA10 the first A gives 1, the second 1 * 26 +
  // 1 = 27, less one is column 26; the digits left over give row 10 - 1 = 9.
  for (; *ref >= 'A' && *ref <= 'Z'; ++ref) col = col * 26 + (*ref - 'A' + 1);
  --col;
  row = std::atoi(ref) - 1;
}

// One value of the table: workbook, field name, identifier, number.
using TTableValue = std::tuple<std::string, std::string, std::string, double>;

// The table at B2 of one workbook's first sheet with libzip and xmlTextReader alone: the header
// row names the fields, column B the identifiers, shared strings resolved.
void ReadTableBare(const std::string& file, const std::string& id, int identifierCount, std::vector<TTableValue>& out) {
  int error = 0;
  zip_t* zip = zip_open(file.c_str(), ZIP_RDONLY, &error);
  if (zip == nullptr) return;
  std::vector<std::string> shared;
  const std::string strings = ReadEntry(zip, "xl/sharedStrings.xml");
  if (xmlTextReaderPtr reader =
          xmlReaderForMemory(strings.data(), static_cast<int>(strings.size()), nullptr, nullptr, XML_PARSE_NONET)) {
    // Cells refer to shared strings by position, so they are collected in document order. Each si
    // element opens a new string and every text node is added to the last one, which joins a
    // string stored as several formatted runs.
    while (xmlTextReaderRead(reader) == 1) {
      const int type = xmlTextReaderNodeType(reader);
      if (type == XML_READER_TYPE_ELEMENT &&
          std::strcmp(reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader)), "si") == 0)
        shared.emplace_back();
      else if (type == XML_READER_TYPE_TEXT && !shared.empty())
        shared.back() += reinterpret_cast<const char*>(xmlTextReaderConstValue(reader));
    }
    xmlFreeTextReader(reader);
  }
  const std::string sheet = ReadEntry(zip, "xl/worksheets/sheet1.xml");
  zip_discard(zip);
  std::vector<std::string> fieldNames(Fields);
  std::vector<std::string> identifiers(static_cast<size_t>(identifierCount));
  // Laid out identifier by identifier: identifier 42, field 7 is at 42 * 10 + 7 = 427.
  std::vector<double> values(static_cast<size_t>(identifierCount * Fields), NAN);
  xmlTextReaderPtr reader = xmlReaderForMemory(sheet.data(), static_cast<int>(sheet.size()), nullptr, nullptr, XML_PARSE_NONET);
  int col = 0, row = 0;
  bool sharedCell = false, inValue = false;
  while (reader && xmlTextReaderRead(reader) == 1) {
    const int type = xmlTextReaderNodeType(reader);
    if (type == XML_READER_TYPE_ELEMENT) {
      const char* name = reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader));
      if (std::strcmp(name, "c") == 0) {
        xmlChar* ref = xmlTextReaderGetAttribute(reader, BAD_CAST "r");
        xmlChar* t = xmlTextReaderGetAttribute(reader, BAD_CAST "t");
        // A cell without a reference counts as A1, which lies outside the table, so nothing is
        // stored for it.
        ParseRef(ref ? reinterpret_cast<const char*>(ref) : "A1", col, row);
        sharedCell = t != nullptr && std::strcmp(reinterpret_cast<const char*>(t), "s") == 0;
        // xmlTextReaderGetAttribute returns copies that the caller frees; the strings from the
        // Const calls belong to the reader and must not be freed.
        xmlFree(ref);
        xmlFree(t);
      } else {
        // An empty v element has no end event to lower the flag again, so it must not raise it.
        // Any other element lowers it, which keeps a formula's text from being read as a value.
        inValue = std::strcmp(name, "v") == 0 && !xmlTextReaderIsEmptyElement(reader);
      }
    } else if (type == XML_READER_TYPE_END_ELEMENT) {
      inValue = false;
    } else if (type == XML_READER_TYPE_TEXT && inValue) {
      const char* text = reinterpret_cast<const char*>(xmlTextReaderConstValue(reader));
      // The numbers start at C3, column 2 and row 2 from zero, which becomes field 0, item 0. The
      // corner text in B2 gives -1 for both, so the range tests drop it.
      const int field = col - 2, item = row - 2;
      if (sharedCell) {
        const size_t index = std::strtoul(text, nullptr, 10);
        const std::string value = index < shared.size() ? shared[index] : std::string();
        if (row == 1 && field >= 0 && field < Fields) fieldNames[static_cast<size_t>(field)] = value;
        if (col == 1 && item >= 0 && item < identifierCount) identifiers[static_cast<size_t>(item)] = value;
      } else if (field >= 0 && field < Fields && item >= 0 && item < identifierCount) {
        values[static_cast<size_t>(item * Fields + field)] = std::strtod(text, nullptr);
      }
    }
  }
  if (reader) xmlFreeTextReader(reader);
  for (int i = 0; i < identifierCount; ++i)
    for (int f = 0; f < Fields; ++f)
      out.emplace_back(id, fieldNames[static_cast<size_t>(f)], identifiers[static_cast<size_t>(i)],
                       values[static_cast<size_t>(i * Fields + f)]);
}

std::vector<TTableValue> ReadTablesBare(int identifiers) {
  std::vector<TTableValue> values;
  const std::vector<std::string>& files = BidWorkbooks(identifiers);
  for (size_t w = 0; w < files.size(); ++w) ReadTableBare(files[w], std::to_string(w), identifiers, values);
  return values;
}

// The values of the extractor's results: qn:file/@id, qn:field/@fieldname, qn:cell/@identifier
// and @value.
std::vector<TTableValue> ResultValues(const TXMLNode& results) {
  std::vector<TTableValue> values;
  for (TXMLNode file = results.FirstChild(); file; file = file.NextSibling()) {
    if (file.BaseName() != "file") continue;
    const std::string id = file.GetAttribute("id");
    for (TXMLNode field = file.FirstChild(); field; field = field.NextSibling())
      for (TXMLNode cell = field.FirstChild(); cell; cell = cell.NextSibling())
        if (cell.BaseName() == "cell")
          values.emplace_back(id, field.GetAttribute("fieldname"), cell.GetAttribute("identifier"),
                              static_cast<double>(StrToFloatDot(cell.GetAttribute("value"))));
  }
  return values;
}

// Once per size before timing: the extractor's results hold the values the bare pass read.
bool SameTables(benchmark::State& state, int identifiers) {
  static std::map<int, bool> checked;
  const auto found = checked.find(identifiers);
  // The framework may call a benchmark function several times to settle its iteration count, so
  // the verdict is kept per size and shared by both table benchmarks. A return inside the lambda
  // only decides that verdict; the error is set below, on every call.
  const bool same = found != checked.end() ? found->second : checked[identifiers] = [identifiers] {
    TExcelBidFieldExtractor extractor(TableFields(identifiers));
    const std::vector<std::string>& files = BidWorkbooks(identifiers);
    for (size_t w = 0; w < files.size(); ++w) extractor.AddFile(files[w], std::to_string(w));
    std::vector<TTableValue> extracted = ResultValues(extractor.GetResults());
    std::vector<TTableValue> bare = ReadTablesBare(identifiers);
    // The two sides may list the table in different orders, so both are sorted by workbook, field
    // and identifier. These compare as text, 10 before 2, which does no harm as it is the same on
    // both sides.
    std::sort(extracted.begin(), extracted.end());
    std::sort(bare.begin(), bare.end());
    // For 100 identifiers each side must hold 20 * 100 * 10 = 20000 values. Equal sizes also let
    // the loop below use one index for both.
    if (extracted.size() != bare.size() || bare.size() != static_cast<size_t>(Workbooks * identifiers * Fields))
      return false;
    for (size_t i = 0; i < bare.size(); ++i) {
      const auto& [w1, f1, i1, v1] = extracted[i];
      const auto& [w2, f2, i2, v2] = bare[i];
      // Names must match exactly, numbers to a billionth of the bare value: 3042.7 allows about
      // 0.000003, while 0 allows no difference.
      if (w1 != w2 || f1 != f2 || i1 != i2 || std::fabs(v1 - v2) > 1e-9 * std::fabs(v2)) return false;
    }
    return true;
  }();
  if (!same) state.SkipWithError("the extractor's results are not the values the bare pass read");
  return same;
}

TQVEventExcelBidFields& TableFields(int identifiers) {
  static std::map<int, std::unique_ptr<TQVEventExcelBidFields>> made;
  std::unique_ptr<TQVEventExcelBidFields>& fields = made[identifiers];
  if (!fields) {
    GQVDataObjectXMLNamespaces = QuarnelDataNamespaceDeclarations;
    // The selection runs from the corner B2 to the table's last cell, counted from one: for 100
    // identifiers column 12, row 102, which BidWorkbooks wrote as (11, 101). The worksheet name
    // must be the one set there.
    fields = TQVDataObjectFactory::CreateObjectFromXML<TQVEventExcelBidFields>(
        "<qn:eventexcelbidfields xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"1\"><qn:eventexcelbidfield "
        "eventexcelbidfieldselectiontypeid=\"1\" valueworksheet=\"Bids\" valuestartcell=\"B2\" valueendcell=\"" +
            MakeCellReference(2 + Fields, 2 + identifiers) + "\"/></qn:eventexcelbidfields>",
        true);
  }
  return *fields;
}

void BM_BareTableReads(benchmark::State& state) {
  const int identifiers = static_cast<int>(state.range(0));
  if (!SameTables(state, identifiers)) return;
  for (auto _ : state) benchmark::DoNotOptimize(ReadTablesBare(identifiers).size());
}

BENCHMARK(BM_ReadWorksheetAsCsvLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkbookLoadOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFreeXL)->Unit(benchmark::kMillisecond);
// The sizes are those of BM_BareTableReads, so the figures pair up. The largest reads 20 * 10000 *
// 10 = 2000000 values a round.
BENCHMARK(BM_ExtractTableField)->Arg(100)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareTableReads)->Arg(100)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
