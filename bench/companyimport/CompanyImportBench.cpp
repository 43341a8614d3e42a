// The company import on a 10 000-row .xlsx (seven columns, three users per company): the
// worksheet read as the import wizard reads it, the rows mapped from the header, and every row
// built into the import batch; against an anchor of libzip, libxml2 and the C++ library alone that
// reads the same sheet (shared strings and cells), takes the columns by the header's names and
// builds the same batch (a company per new name, its users under it) as a libxml2 tree. Both
// batches are checked, before timing, to hold the same companies with the same users in the same
// order. Goal: the import at most 3x the anchor (CPU medians of interleaved repetitions).

#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/core/UnitQVDataParser.h"
#include "client/projects/UnitQuarnelExcelUtilities.h"
#include "client/suppliers/UnitCompanyImport.h"
#include "platform/rtl/Classes.h"
#include "platform/sheet/Workbook.h"

namespace {

constexpr int kRows = 10000;

const std::string& File() {
  static const std::string file = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "companyimportbench.XXXXXX").string();
    const std::string path = std::string(mkdtemp(pattern.data())) + "/suppliers.xlsx";
    TSheetWorkbook book;
    TSheetWorksheet& sheet = book.Sheet(0);
    sheet.SetName("Suppliers");
    const char* header[] = {"Company Name", "Keywords", "First Name", "Last Name", "Email Address", "Phone", "Notes"};
    for (int c = 0; c < 7; ++c) sheet.SetText(c, 0, header[c]);
    for (int r = 1; r <= kRows; ++r) {
      const std::string n = std::to_string(r);
      const std::string company = std::to_string((r - 1) / 3);
      sheet.SetText(0, r, "Company " + company);
      sheet.SetText(1, r, "steel coil");
      sheet.SetText(2, r, "First" + n);
      sheet.SetText(3, r, "Last" + n);
      sheet.SetText(4, r, "user" + n + "@company" + company + ".example");
      sheet.SetText(5, r, "+44 20 7946 " + n);
      sheet.SetText(6, r, "Met at the fair");
    }
    book.SaveToFile(path);
    return path;
  }();
  return file;
}

void Register() {
  static const bool done = [] {
    GQVDataObjectXMLNamespaces = "xmlns:qn=\"quarnel-node-2.2\"";
    RegisterCompanyDataObjects();
    return true;
  }();
  (void)done;
}

// The batch of the import: its companies, or none when a row was refused.
std::unique_ptr<TQVImportCompanies> ImportIntoBatch() {
  TStringList read;
  ReadWorksheetAsCsvLines(File(), 0, read);
  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(read.Count()));
  for (int i = 0; i < read.Count(); ++i) lines.push_back(read[i]);
  TQVImportListModel model;
  BuildCompanyImportFieldList(model.FieldList(), citCompaniesAndUsers, {}, nullptr);
  model.SetRecords(lines, 1, ",", "\"");
  model.AutoMapColumns();
  TCompanyImportSettings settings;
  settings.RoleId = "15";
  settings.SubdomainId = "7";
  settings.Fields = &model.FieldList();
  std::unique_ptr<TQVImportCompanies> batch = TQVImportCompanies::Create();
  TCompanyImportBuilder builder(*batch, settings);
  builder.Begin();
  const TQVImportOutcome outcome =
      model.ImportRows([&](TFrameQVImportRecord& record, bool&) { builder.ImportRecord(record); }, {});
  builder.End();
  if (outcome.InvalidCount != 0) return nullptr;
  return batch;
}

// ---- The anchor: libzip, libxml2 and the C++ library ------------------------------------------

std::string ZipEntry(zip_t* archive, const char* name) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat(archive, name, 0, &stat) != 0) return {};
  zip_file_t* file = zip_fopen(archive, name, 0);
  if (!file) return {};
  std::string bytes(static_cast<size_t>(stat.size), '\0');
  const zip_int64_t read = zip_fread(file, bytes.data(), bytes.size());
  zip_fclose(file);
  bytes.resize(read > 0 ? static_cast<size_t>(read) : 0);
  return bytes;
}

const char* Named(xmlNodePtr node, const char* name) {
  return node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0
             ? name
             : nullptr;
}

std::string TextOf(xmlNodePtr node) {
  xmlChar* text = xmlNodeGetContent(node);
  std::string result = text ? reinterpret_cast<const char*>(text) : "";
  xmlFree(text);
  return result;
}

std::string Prop(xmlNodePtr node, const char* name) {
  xmlChar* value = xmlGetProp(node, BAD_CAST name);
  std::string text = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return text;
}

// The column number of a cell reference ("C12": 2).
int ColumnOf(const std::string& reference) {
  int column = 0;
  for (char c : reference) {
    if (c < 'A' || c > 'Z') break;
    column = column * 26 + (c - 'A' + 1);
  }
  return column - 1;
}

xmlDocPtr ReadPart(const std::string& bytes) {
  return xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
}

// The first sheet's rows as texts by column.
std::vector<std::vector<std::string>> SheetRows() {
  int error = 0;
  zip_t* archive = zip_open(File().c_str(), ZIP_RDONLY, &error);
  if (!archive) return {};
  std::vector<std::string> shared;
  if (xmlDocPtr strings = ReadPart(ZipEntry(archive, "xl/sharedStrings.xml"))) {
    for (xmlNodePtr si = xmlDocGetRootElement(strings)->children; si; si = si->next)
      if (Named(si, "si")) shared.push_back(TextOf(si));
    xmlFreeDoc(strings);
  }
  std::vector<std::vector<std::string>> rows;
  xmlDocPtr sheet = ReadPart(ZipEntry(archive, "xl/worksheets/sheet1.xml"));
  zip_close(archive);
  if (!sheet) return rows;
  for (xmlNodePtr part = xmlDocGetRootElement(sheet)->children; part; part = part->next) {
    if (!Named(part, "sheetData")) continue;
    for (xmlNodePtr row = part->children; row; row = row->next) {
      if (!Named(row, "row")) continue;
      std::vector<std::string>& cells = rows.emplace_back();
      for (xmlNodePtr cell = row->children; cell; cell = cell->next) {
        if (!Named(cell, "c")) continue;
        const int column = ColumnOf(Prop(cell, "r"));
        if (column < 0) continue;
        const std::string type = Prop(cell, "t");
        std::string text;
        for (xmlNodePtr inner = cell->children; inner; inner = inner->next) {
          if (Named(inner, "v")) {
            text = TextOf(inner);
            if (type == "s") {
              const size_t index = std::strtoul(text.c_str(), nullptr, 10);
              text = index < shared.size() ? shared[index] : std::string();
            }
          } else if (Named(inner, "is")) {
            text = TextOf(inner);
          }
        }
        if (cells.size() <= static_cast<size_t>(column)) cells.resize(static_cast<size_t>(column) + 1);
        cells[static_cast<size_t>(column)] = std::move(text);
      }
    }
  }
  xmlFreeDoc(sheet);
  return rows;
}

// The batch the anchor builds: a company for every new company name, the row's user under it.
xmlDocPtr AnchorBatch() {
  const std::vector<std::vector<std::string>> rows = SheetRows();
  xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
  xmlNodePtr root = xmlNewDocNode(doc, nullptr, BAD_CAST "importcompanies", nullptr);
  xmlDocSetRootElement(doc, root);
  if (rows.empty()) return doc;
  std::map<std::string, size_t> columnOf;
  for (size_t c = 0; c < rows[0].size(); ++c) columnOf[rows[0][c]] = c;
  const auto cell = [&](const std::vector<std::string>& row, const char* header) -> const std::string& {
    static const std::string none;
    const auto found = columnOf.find(header);
    return found != columnOf.end() && found->second < row.size() ? row[found->second] : none;
  };
  std::map<std::string, xmlNodePtr> users;
  for (size_t r = 1; r < rows.size(); ++r) {
    const std::vector<std::string>& row = rows[r];
    const std::string& name = cell(row, "Company Name");
    xmlNodePtr& holder = users[name];
    if (!holder) {
      xmlNodePtr company = xmlNewChild(root, nullptr, BAD_CAST "importcompany", nullptr);
      xmlNewProp(company, BAD_CAST "name", BAD_CAST name.c_str());
      xmlNewProp(company, BAD_CAST "keywords", BAD_CAST cell(row, "Keywords").c_str());
      holder = xmlNewChild(company, nullptr, BAD_CAST "users", nullptr);
    }
    xmlNodePtr user = xmlNewChild(holder, nullptr, BAD_CAST "user", nullptr);
    xmlNewProp(user, BAD_CAST "firstname", BAD_CAST cell(row, "First Name").c_str());
    xmlNewProp(user, BAD_CAST "lastname", BAD_CAST cell(row, "Last Name").c_str());
    xmlNewProp(user, BAD_CAST "emailaddress", BAD_CAST cell(row, "Email Address").c_str());
    xmlNewProp(user, BAD_CAST "phone", BAD_CAST cell(row, "Phone").c_str());
  }
  return doc;
}

// "Name: first last, ..." per company of a batch read with libxml2 (elements by local name).
std::vector<std::string> Shape(xmlNodePtr root) {
  std::vector<std::string> shape;
  for (xmlNodePtr company = root ? root->children : nullptr; company; company = company->next) {
    if (!Named(company, "importcompany")) continue;
    std::string text = Prop(company, "name") + ":";
    for (xmlNodePtr holder = company->children; holder; holder = holder->next)
      if (Named(holder, "users"))
        for (xmlNodePtr user = holder->children; user; user = user->next)
          if (Named(user, "user")) text += " " + Prop(user, "firstname") + " " + Prop(user, "lastname");
    shape.push_back(text);
  }
  return shape;
}

// Once before timing: the product's batch (its text read back with libxml2) and the anchor's.
bool SameBatches(benchmark::State& state) {
  static const bool same = [] {
    const std::unique_ptr<TQVImportCompanies> batch = ImportIntoBatch();
    if (!batch) return false;
    const std::string text = dynamic_cast<const TQVDataParserMSXML&>(batch->Parser()).GetNode().Xml();
    xmlDocPtr product = ReadPart(text);
    xmlDocPtr anchor = AnchorBatch();
    const std::vector<std::string> shape = Shape(product ? xmlDocGetRootElement(product) : nullptr);
    const bool equal = shape.size() == static_cast<size_t>((kRows + 2) / 3) && shape == Shape(xmlDocGetRootElement(anchor));
    xmlFreeDoc(product);
    xmlFreeDoc(anchor);
    return equal;
  }();
  if (!same) state.SkipWithError("the import and the anchor built different batches");
  return same;
}

void BM_ImportIntoBatch(benchmark::State& state) {
  Register();
  if (!SameBatches(state)) return;
  for (auto _ : state) benchmark::DoNotOptimize(ImportIntoBatch());
}

void BM_AnchorImport(benchmark::State& state) {
  Register();
  if (!SameBatches(state)) return;
  for (auto _ : state) {
    xmlDocPtr doc = AnchorBatch();
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
}

}  // namespace

BENCHMARK(BM_AnchorImport)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_ImportIntoBatch)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
