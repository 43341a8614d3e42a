// The contract grid re-sorting 1 000, 10 000 and 100 000 contracts on the Status column against
// an anchor of libxml2 and the C++ library alone: the same contracts read from the same text, each
// one's state, name folded to lower case and id taken once, and std::stable_sort of those keys
// with the same order (state, then name without regard to case, then id, ties ascending in both
// directions). Both orders are checked to agree before anything is timed. Goal: the grid at most
// 2x the anchor (CPU medians of interleaved repetitions).

#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/contracts/UnitContractGridModel.h"
#include "client/contracts/UnitQVContracts.h"
#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataParser.h"
#include "client/schemas/UnitSchemaDataObjects.h"

namespace {

const char* const Words[] = {"carton", "film", "pallet", "label", "paper", "tray", "wrap", "box"};

std::string ContractsXml(int count) {
  std::string xml = "<qn:contracts xmlns:qn=\"quarnel-node-2.2\">";
  for (int i = 0; i < count; ++i) {
    const std::string id = std::to_string(7000 + (i * 7919) % count);
    xml += "<qn:contract contractid=\"" + id + "\" contracttypeid=\"" + std::to_string(7101 + i % 3) + "\" name=\"" +
           Words[i % 8] + " supply " + std::to_string(i % 97) + "\" contractstateid=\"" + std::to_string(1 + i % 11) +
           "\" ownerfirstname=\"Tess\" ownerlastname=\"Tester\"/>";
  }
  return xml + "</qn:contracts>";
}

std::string Prop(xmlNodePtr node, const char* name) {
  xmlChar* value = xmlGetProp(node, BAD_CAST name);
  std::string text = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return text;
}

// The anchor's rows: each contract's keys, taken once from the text.
struct TAnchorRow {
  int State;
  std::string FoldedName;
  std::string Id;
};

std::string Folded(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::vector<TAnchorRow> AnchorRows(const std::string& xml) {
  std::vector<TAnchorRow> rows;
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
  for (xmlNodePtr node = xmlDocGetRootElement(doc)->children; node; node = node->next)
    if (node->type == XML_ELEMENT_NODE)
      rows.push_back({std::atoi(Prop(node, "contractstateid").c_str()), Folded(Prop(node, "name")), Prop(node, "contractid")});
  xmlFreeDoc(doc);
  return rows;
}

struct TWorld {
  // The grid makes data objects as it is built: the prefix comes first.
  bool Namespaces = (GQVDataObjectXMLNamespaces = "xmlns:qn=\"quarnel-node-2.2\"", true);
  std::unique_ptr<TQVContracts> Contracts;
  TContractGridModel Grid{nullptr};
  int StatusColumn = 0;
  std::vector<TAnchorRow> Rows;

  explicit TWorld(int count) {
    RegisterSchemaDataObjects();
    const std::string xml = ContractsXml(count);
    Contracts = TQVDataObjectFactory::CreateObjectFromXML<TQVContracts>(xml, true);
    Grid.SetContractList(&Contracts->GetList());
    StatusColumn = Grid.ColumnByTag(cgcStatus);
    Rows = AnchorRows(xml);
  }

  void GridSort(bool ascending) { Grid.Sort(StatusColumn, ascending); }

  void AnchorSort(bool ascending) {
    std::stable_sort(Rows.begin(), Rows.end(), [ascending](const TAnchorRow& a, const TAnchorRow& b) {
      if (a.State != b.State) return ascending ? a.State < b.State : a.State > b.State;
      const int tie = a.FoldedName.compare(b.FoldedName);
      return tie != 0 ? tie < 0 : a.Id < b.Id;
    });
  }
};

TWorld& World(benchmark::State& state) {
  static std::map<int64_t, std::unique_ptr<TWorld>> worlds;
  auto& world = worlds[state.range(0)];
  if (!world) world = std::make_unique<TWorld>(static_cast<int>(state.range(0)));
  return *world;
}

bool SameOrder(benchmark::State& state) {
  TWorld& world = World(state);
  for (bool ascending : {true, false}) {
    world.GridSort(ascending);
    world.AnchorSort(ascending);
    for (size_t row = 0; row < world.Rows.size(); ++row)
      if (world.Grid.RowContract(static_cast<int>(row)).GetContractID().GetAsString() != world.Rows[row].Id) {
        state.SkipWithError("the grid and the anchor disagree");
        return false;
      }
  }
  return true;
}

void BM_GridSort(benchmark::State& state) {
  if (!SameOrder(state)) return;
  bool ascending = true;
  for (auto _ : state) {
    World(state).GridSort(ascending = !ascending);
    benchmark::ClobberMemory();
  }
}

void BM_AnchorSort(benchmark::State& state) {
  if (!SameOrder(state)) return;
  bool ascending = true;
  for (auto _ : state) {
    World(state).AnchorSort(ascending = !ascending);
    benchmark::ClobberMemory();
  }
}

// The argument is the number of contracts.
BENCHMARK(BM_GridSort)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_AnchorSort)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
