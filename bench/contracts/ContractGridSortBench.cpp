// The contract grid re-sorting 10 000 contracts on a column against std::stable_sort of the same
// rows with a comparator that reads the same property of each contract and breaks ties the same
// way (name, then id). Both orders are checked to agree before anything is timed; BM_Ratio
// times both in one run and reports their ratio (goal: at most 2x).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "client/contracts/UnitContractGridModel.h"
#include "client/contracts/UnitQVContracts.h"
#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataParser.h"
#include "client/schemas/UnitSchemaDataObjects.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr int kContracts = 10000;
const char* const Words[] = {"carton", "film", "pallet", "label", "paper", "tray", "wrap", "box"};

std::string ContractsXml() {
  std::string xml = "<qn:contracts xmlns:qn=\"quarnel-node-2.2\">";
  for (int i = 0; i < kContracts; ++i) {
    const std::string id = std::to_string(7000 + (i * 7919) % kContracts);
    xml += "<qn:contract contractid=\"" + id + "\" contracttypeid=\"" + std::to_string(7101 + i % 3) + "\" name=\"" +
           Words[i % 8] + " supply " + std::to_string(i % 97) + "\" contractstateid=\"" + std::to_string(1 + i % 11) +
           "\" ownerfirstname=\"Tess\" ownerlastname=\"Tester\"/>";
  }
  return xml + "</qn:contracts>";
}

struct TWorld {
  // The grid makes data objects as it is built: the prefix comes first.
  bool Namespaces = (GQVDataObjectXMLNamespaces = "xmlns:qn=\"quarnel-node-2.2\"", true);
  std::unique_ptr<TQVContracts> Contracts;
  TContractGridModel Grid{nullptr};
  std::vector<TQVContract*> Rows;
  int StatusColumn = 0;

  TWorld() {
    RegisterSchemaDataObjects();
    Contracts = TQVDataObjectFactory::CreateObjectFromXML<TQVContracts>(ContractsXml(), true);
    Grid.SetContractList(&Contracts->GetList());
    StatusColumn = Grid.ColumnByTag(cgcStatus);
    for (int i = 0; i < Contracts->GetList().Count(); ++i) Rows.push_back(&Contracts->GetList().GetItem(i));
  }

  void GridSort(bool ascending) { Grid.Sort(StatusColumn, ascending); }

  void PlainSort(bool ascending) {
    std::stable_sort(Rows.begin(), Rows.end(), [ascending](TQVContract* a, TQVContract* b) {
      int result = static_cast<int>(a->GetContractStateID().GetState()) - static_cast<int>(b->GetContractStateID().GetState());
      if (result == 0) {
        int tie = AnsiCompareText(a->GetName().GetAsString(), b->GetName().GetAsString());
        if (tie == 0) tie = a->GetContractID().GetAsString().compare(b->GetContractID().GetAsString());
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

bool SameOrder(benchmark::State& state) {
  for (bool ascending : {true, false}) {
    World().GridSort(ascending);
    World().PlainSort(ascending);
    for (int row = 0; row < kContracts; ++row)
      if (&World().Grid.RowContract(row) != World().Rows[row]) {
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
    World().GridSort(ascending = !ascending);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_GridSort)->Unit(benchmark::kMillisecond);

void BM_StableSort(benchmark::State& state) {
  bool ascending = true;
  for (auto _ : state) {
    World().PlainSort(ascending = !ascending);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_StableSort)->Unit(benchmark::kMillisecond);

void BM_Ratio(benchmark::State& state) {
  if (!SameOrder(state)) return;
  using Clock = std::chrono::steady_clock;
  Clock::duration grid{}, plain{};
  bool ascending = true;
  for (auto _ : state) {
    ascending = !ascending;
    const auto start = Clock::now();
    World().GridSort(ascending);
    const auto middle = Clock::now();
    World().PlainSort(ascending);
    plain += Clock::now() - middle;
    grid += middle - start;
  }
  state.counters["ratio"] = static_cast<double>(grid.count()) / static_cast<double>(plain.count());
}
BENCHMARK(BM_Ratio)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
