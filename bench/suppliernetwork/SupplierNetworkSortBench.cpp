// The supplier-network results grid re-sorting 5 000 companies on a column (the name, an integer
// field, a text field) against std::stable_sort of the same company pointers with a comparator
// that reads the same value of each company's flattened record and breaks ties the same way (name
// without regard to case, then id, ascending in both directions). Both orders are checked to
// agree before anything is timed; BM_Ratio times both in one run and reports their ratio, the
// worst over the three columns (goal: at most 2x).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "client/core/UnitQVDataObject.h"
#include "client/schemas/UnitQVQuickSchemaInstance.h"
#include "client/schemas/UnitSchemaDataObjects.h"
#include "client/suppliers/UnitQVCompany.h"
#include "client/suppliers/UnitSupplierNetworkResults.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr int kCompanies = 5000;
const char* const Words[] = {"alder", "Baltic", "cobalt", "Delta", "ember", "Fjord", "granite", "Harbor"};
const char* const Countries[] = {"Poland", "sweden", "Finland", "germany", "Italy", "norway"};
constexpr const char* Qn = "xmlns:qn=\"quarnel-node-2.2\"";

std::string CompaniesXml() {
  std::string xml = std::string("<qn:companies ") + Qn + ">";
  for (int i = 0; i < kCompanies; ++i) {
    const int n = (i * 7919) % kCompanies;
    xml += "<qn:company companyid=\"" + std::to_string(77001 + n) + "\" name=\"" + Words[n % 8] + " supply " +
           std::to_string(n % 613) + "\" permissionusertypeid=\"1\"><qn:quickschemainstance hassafefieldnames=\"true\"";
    if (n % 13 != 0) xml += " Field_801=\"" + std::to_string((n * 37) % 900) + "\"";
    xml += " Field_802=\"" + std::string(Countries[n % 6]) + "\"/></qn:company>";
  }
  return xml + "</qn:companies>";
}

struct TWorld {
  std::unique_ptr<TQVCompanies> Companies;
  std::unique_ptr<TQVSchemas> Schemas;
  std::unique_ptr<TQVSchemaFieldDefinitions> Definitions;
  TSupplierNetworkResultsModel Grid;
  std::vector<TQVCompany*> Rows;

  TWorld() {
    GQVDataObjectXMLNamespaces = Qn;
    RegisterSchemaDataObjects();
    RegisterCompanyDataObjects();
    Companies = TQVDataObjectFactory::CreateObjectFromXML<TQVCompanies>(CompaniesXml(), true);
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
    for (int i = 0; i < Companies->GetList().Count(); ++i) Rows.push_back(&Companies->GetList().GetItem(i));
  }

  void GridSort(int tag, bool ascending) { Grid.Sort(Grid.ColumnByTag(tag), ascending); }

  // The same rows by the same key, read from the company in the comparator.
  void PlainSort(int tag, bool ascending) {
    const std::string attribute = tag == sncName ? std::string() : "Field_" + std::to_string(tag);
    const auto value = [&attribute](TQVCompany* company) {
      return company->GetQuickSchemaInstance().GetStringAttribute(attribute).GetAsString();
    };
    std::stable_sort(Rows.begin(), Rows.end(), [&](TQVCompany* a, TQVCompany* b) {
      int result = 0;
      if (tag == sncName) {
        result = AnsiCompareText(a->GetName().GetAsString(), b->GetName().GetAsString());
      } else {
        const std::string left = value(a), right = value(b);
        if (left.empty() || right.empty()) result = (left.empty() ? 0 : 1) - (right.empty() ? 0 : 1);
        else if (tag == 801) result = StrToInt(left) - StrToInt(right);
        else result = AnsiCompareText(left, right);
      }
      if (result == 0) {
        int tie = AnsiCompareText(a->GetName().GetAsString(), b->GetName().GetAsString());
        if (tie == 0) tie = a->GetCompanyID().GetAsString().compare(b->GetCompanyID().GetAsString());
        return tie < 0;
      }
      return ascending ? result < 0 : result > 0;
    });
  }
};

TWorld& World() {
  static TWorld world;
  return world;
}

constexpr int Tags[] = {sncName, 801, 802};

bool SameOrder(benchmark::State& state) {
  for (int tag : Tags)
    for (bool ascending : {true, false}) {
      World().GridSort(tag, ascending);
      World().PlainSort(tag, ascending);
      for (int row = 0; row < kCompanies; ++row)
        if (&World().Grid.RowCompany(row) != World().Rows[static_cast<size_t>(row)]) {
          state.SkipWithError("the grid and std::stable_sort disagree");
          return false;
        }
    }
  return true;
}

void BM_GridSort(benchmark::State& state) {
  if (!SameOrder(state)) return;
  bool ascending = true;
  for (auto _ : state) {
    World().GridSort(Tags[state.range(0)], ascending = !ascending);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_GridSort)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_StableSort(benchmark::State& state) {
  bool ascending = true;
  for (auto _ : state) {
    World().PlainSort(Tags[state.range(0)], ascending = !ascending);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_StableSort)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_Ratio(benchmark::State& state) {
  if (!SameOrder(state)) return;
  using Clock = std::chrono::steady_clock;
  Clock::duration grid[3]{}, plain[3]{};
  bool ascending = true;
  for (auto _ : state) {
    ascending = !ascending;
    for (int i = 0; i < 3; ++i) {
      const auto start = Clock::now();
      World().GridSort(Tags[i], ascending);
      const auto middle = Clock::now();
      World().PlainSort(Tags[i], ascending);
      plain[i] += Clock::now() - middle;
      grid[i] += middle - start;
    }
  }
  double worst = 0;
  for (int i = 0; i < 3; ++i) worst = std::max(worst, static_cast<double>(grid[i].count()) / static_cast<double>(plain[i].count()));
  state.counters["ratio"] = worst;
}
BENCHMARK(BM_Ratio)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
