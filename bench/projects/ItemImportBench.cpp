// TItemImport::Finish in the lots-and-items mode on 10 000 delimited lines (one lot per row, two
// decrement columns, 100 lot groups with times), against a bare loop in the same run that splits
// the same lines and builds the same lot groups, lots and items with plain libxml2 calls.
// Goal: at most 3 times the bare loop. Reading the file is outside both timed parts.

#include <benchmark/benchmark.h>
#include <libxml/tree.h>

#include <map>
#include <string>
#include <vector>

#include "client/projects/UnitItemImport.h"
#include "client/shell/UnitFrameQVImportData.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr int kRows = 10000;
constexpr int kGroups = 100;

class TAlwaysOk : public IItemImportQuestions {
public:
  bool ConfirmWarning(const std::string&) override { return true; }
};

const std::vector<int> kCodes = {ifLotGroupName, ifLotGroupStartTime, ifLotGroupEndTime, ifLotName, ifItemName,
                                 ifPartNumber,   ifStartPrice,        ifEstimatedUnits,  ifBidDecrementNominal,
                                 ifBidderDecrementPercent};

const std::vector<std::string>& Lines() {
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> result;
    const std::string start = DateTimeToStr(Date() + 1 + 9.0 / 24);
    const std::string end = DateTimeToStr(Date() + 1 + 10.0 / 24);
    for (int i = 0; i < kRows; ++i) {
      const std::string n = std::to_string(i);
      result.push_back("\"Group " + std::to_string(i % kGroups) + "\",\"" + start + "\",\"" + end + "\",\"Lot " + n +
                       "\",\"Item " + n + "\",\"P-" + n + "\",12.5,3,\"" + std::to_string(i % 7 + 1) + "\",2");
    }
    return result;
  }();
  return lines;
}

void BM_ImportFinish(benchmark::State& state) {
  TAlwaysOk ok;
  for (auto _ : state) {
    TItemImport import("", 0, false);
    import.Mode = TItemImportMode::imLotsAndItems;
    import.SetLines(Lines());
    for (size_t c = 0; c < kCodes.size(); ++c) import.SetColumnCode(static_cast<int>(c), kCodes[c]);
    if (!import.Finish(ok)) state.SkipWithError("import refused");
    benchmark::DoNotOptimize(import.GetLotsXML());
  }
}

void Prop(xmlNodePtr node, const char* name, const std::string& value) {
  xmlNewProp(node, BAD_CAST name, BAD_CAST value.c_str());
}

void BM_BareLoop(benchmark::State& state) {
  for (auto _ : state) {
    xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
    xmlNodePtr groups = xmlNewNode(nullptr, BAD_CAST "lotgroups");
    xmlNsPtr ns = xmlNewNs(groups, BAD_CAST "quarnel-node-2.2", BAD_CAST "qn");
    xmlSetNs(groups, ns);
    xmlDocSetRootElement(doc, groups);
    std::map<std::string, xmlNodePtr> groupByName;
    for (const std::string& line : Lines()) {
      const std::vector<std::string> cells = SplitLine(line, ",", "\"", false);
      xmlNodePtr& group = groupByName[cells[0]];
      if (!group) {
        group = xmlNewChild(groups, ns, BAD_CAST "lotgroup", nullptr);
        Prop(group, "internallotgroupid", "{00000000-0000-0000-0000-000000000000}");
        Prop(group, "name", cells[0]);
        Prop(group, "starttime", cells[1]);
        Prop(group, "endtime", cells[2]);
      }
      xmlNodePtr lot = xmlNewChild(group, ns, BAD_CAST "lot", nullptr);
      Prop(lot, "internallotid", "00000000-0000-0000-0000-000000000000");
      Prop(lot, "name", cells[3]);
      Prop(lot, "minimumbiddecrement", cells[8]);
      Prop(lot, "isminimumbiddecrementpercent", "0");
      Prop(lot, "minimumbidderdecrement", cells[9]);
      Prop(lot, "isminimumbidderdecrementpercent", "1");
      xmlNodePtr items = xmlNewChild(lot, ns, BAD_CAST "items", nullptr);
      xmlNodePtr item = xmlNewChild(items, ns, BAD_CAST "item", nullptr);
      Prop(item, "internalitemid", "00000000-0000-0000-0000-000000000000");
      Prop(item, "name", cells[4]);
      Prop(item, "partnumber", cells[5]);
      Prop(item, "startprice", cells[6]);
      Prop(item, "quantity", cells[7]);
    }
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
}

BENCHMARK(BM_ImportFinish)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
