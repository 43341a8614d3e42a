// The supplier-network results grid re-sorting 500, 5 000 and 50 000 companies on a column (the
// name, an integer field, a text field) against an anchor of libxml2 and the C++ library alone:
// the same companies read from the same text, each one's keys taken once (name folded to lower
// case, the integer field as a number or missing, the text field folded, the id), and
// std::stable_sort of those keys with the same order (missing values first, ties by name without
// regard to case, then id, ascending in both directions). Both orders are checked to agree before
// anything is timed. Goal: the grid at most 2x the anchor on every column (CPU medians of
// interleaved repetitions).

#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/core/UnitQVDataObject.h"
#include "client/schemas/UnitQVQuickSchemaInstance.h"
#include "client/schemas/UnitSchemaDataObjects.h"
#include "client/suppliers/UnitQVCompany.h"
#include "client/suppliers/UnitSupplierNetworkResults.h"

namespace {

const char* const Words[] = {"alder", "Baltic", "cobalt", "Delta", "ember", "Fjord", "granite", "Harbor"};
const char* const Countries[] = {"Poland", "sweden", "Finland", "germany", "Italy", "norway"};
constexpr const char* Qn = "xmlns:qn=\"quarnel-node-2.2\"";

std::string CompaniesXml(int count) {
  std::string xml = std::string("<qn:companies ") + Qn + ">";
  for (int i = 0; i < count; ++i) {
    const int n = (i * 7919) % count;
    xml += "<qn:company companyid=\"" + std::to_string(77001 + n) + "\" name=\"" + Words[n % 8] + " supply " +
           std::to_string(n % 613) + "\" permissionusertypeid=\"1\"><qn:quickschemainstance hassafefieldnames=\"true\"";
    if (n % 13 != 0) xml += " Field_801=\"" + std::to_string((n * 37) % 900) + "\"";
    xml += " Field_802=\"" + std::string(Countries[n % 6]) + "\"/></qn:company>";
  }
  return xml + "</qn:companies>";
}

std::string Prop(xmlNodePtr node, const char* name) {
  xmlChar* value = xmlGetProp(node, BAD_CAST name);
  std::string text = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return text;
}

std::string Folded(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The anchor's rows: each company's keys, taken once from the text.
struct TAnchorRow {
  std::string Name;     // folded
  bool HasEmployees;    // Field_801
  int Employees;
  std::string Country;  // Field_802, folded; empty when missing
  std::string Id;
};

std::vector<TAnchorRow> AnchorRows(const std::string& xml) {
  std::vector<TAnchorRow> rows;
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
  for (xmlNodePtr company = xmlDocGetRootElement(doc)->children; company; company = company->next) {
    if (company->type != XML_ELEMENT_NODE) continue;
    TAnchorRow row{Folded(Prop(company, "name")), false, 0, {}, Prop(company, "companyid")};
    for (xmlNodePtr instance = company->children; instance; instance = instance->next) {
      if (instance->type != XML_ELEMENT_NODE) continue;
      const std::string employees = Prop(instance, "Field_801");
      row.HasEmployees = !employees.empty();
      row.Employees = std::atoi(employees.c_str());
      row.Country = Folded(Prop(instance, "Field_802"));
    }
    rows.push_back(std::move(row));
  }
  xmlFreeDoc(doc);
  return rows;
}

struct TWorld {
  std::unique_ptr<TQVCompanies> Companies;
  std::unique_ptr<TQVSchemas> Schemas;
  std::unique_ptr<TQVSchemaFieldDefinitions> Definitions;
  TSupplierNetworkResultsModel Grid;
  std::vector<TAnchorRow> Rows;

  explicit TWorld(int count) {
    GQVDataObjectXMLNamespaces = Qn;
    RegisterSchemaDataObjects();
    RegisterCompanyDataObjects();
    const std::string xml = CompaniesXml(count);
    Companies = TQVDataObjectFactory::CreateObjectFromXML<TQVCompanies>(xml, true);
    Schemas = TQVDataObjectFactory::CreateObjectFromXML<TQVSchemas>(
        std::string("<qn:schemas ") + Qn +
            "><qn:schema schemaid=\"1\"><qn:schemapage><qn:schemafield schemafielddefinitionid=\"801\"/>"
            "<qn:schemafield schemafielddefinitionid=\"802\"/></qn:schemapage></qn:schema></qn:schemas>",
        true);
    Definitions = TQVDataObjectFactory::CreateObjectFromXML<TQVSchemaFieldDefinitions>(
        std::string("<qn:schemafielddefinitions ") + Qn +
            "><qn:schemafielddefinition schemafielddefinitionid=\"801\" schemafieldtypeid=\"5\" fieldname=\"Employees\"/>"
            "<qn:schemafielddefinition schemafielddefinitionid=\"802\" schemafieldtypeid=\"0\" fieldname=\"Country\"/>"
            "</qn:schemafielddefinitions>",
        true);
    Grid.SetDefinitions(Definitions.get(), Schemas.get(), nullptr);
    Grid.SetCompanies(&Companies->GetList());
    Rows = AnchorRows(xml);
  }

  void GridSort(int tag, bool ascending) { Grid.Sort(Grid.ColumnByTag(tag), ascending); }

  void AnchorSort(int tag, bool ascending) {
    const auto compare = [tag](const TAnchorRow& a, const TAnchorRow& b) -> int {
      if (tag == sncName) return a.Name.compare(b.Name);
      if (tag == 801) {
        if (!a.HasEmployees || !b.HasEmployees) return int(a.HasEmployees) - int(b.HasEmployees);
        return a.Employees - b.Employees;
      }
      if (a.Country.empty() || b.Country.empty()) return int(!a.Country.empty()) - int(!b.Country.empty());
      return a.Country.compare(b.Country);
    };
    std::stable_sort(Rows.begin(), Rows.end(), [&](const TAnchorRow& a, const TAnchorRow& b) {
      const int result = compare(a, b);
      if (result != 0) return ascending ? result < 0 : result > 0;
      const int tie = a.Name.compare(b.Name);
      return tie != 0 ? tie < 0 : a.Id < b.Id;
    });
  }
};

TWorld& World(benchmark::State& state) {
  static std::map<int64_t, std::unique_ptr<TWorld>> worlds;
  auto& world = worlds[state.range(1)];
  if (!world) world = std::make_unique<TWorld>(static_cast<int>(state.range(1)));
  return *world;
}

constexpr int Tags[] = {sncName, 801, 802};

bool SameOrder(benchmark::State& state) {
  TWorld& world = World(state);
  for (int tag : Tags)
    for (bool ascending : {true, false}) {
      world.GridSort(tag, ascending);
      world.AnchorSort(tag, ascending);
      for (size_t row = 0; row < world.Rows.size(); ++row)
        if (world.Grid.RowCompany(static_cast<int>(row)).GetCompanyID().GetAsString() != world.Rows[row].Id) {
          state.SkipWithError("the grid and the anchor disagree");
          return false;
        }
    }
  return true;
}

// The arguments: the column (name, integer field, text field) and the number of companies.
void Sizes(benchmark::internal::Benchmark* b) {
  for (int count : {500, 5000, 50000})
    for (int column = 0; column < 3; ++column) b->Args({column, count});
}

void BM_GridSort(benchmark::State& state) {
  if (!SameOrder(state)) return;
  bool ascending = true;
  for (auto _ : state) {
    World(state).GridSort(Tags[state.range(0)], ascending = !ascending);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_GridSort)->Apply(Sizes)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_AnchorSort(benchmark::State& state) {
  if (!SameOrder(state)) return;
  bool ascending = true;
  for (auto _ : state) {
    World(state).AnchorSort(Tags[state.range(0)], ascending = !ascending);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_AnchorSort)->Apply(Sizes)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
