// TItemImport::Finish in the lots-and-items mode on 10 000 delimited lines (one lot per row, two
// decrement columns, 100 lot groups with times), from the lines and the column mapping to the lot
// groups' text, against a bare loop in the same run that does the import's work with its own
// code and plain libxml2: it splits the lines, checks every row (names, times, numbers), checks
// that each lot keeps one decrement per column and each lot group one pair of times, reads the
// times and writes them in UTC, numbers every lot group, lot and item with a random id, builds
// the same lot groups, lots and items and writes the text. Before timing both texts must hold the
// same elements and attributes (ids compared by where they first appear).
// Goal: at most 3 times the bare loop. Reading the file is outside both timed parts.

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "client/projects/UnitItemImport.h"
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

std::string ProductImport(TAlwaysOk& ok) {
  TItemImport import("", 0, false);
  import.Mode = TItemImportMode::imLotsAndItems;
  import.SetLines(Lines());
  for (size_t c = 0; c < kCodes.size(); ++c) import.SetColumnCode(static_cast<int>(c), kCodes[c]);
  if (!import.Finish(ok)) return {};
  return import.GetLotGroupsXML();
}

// ---- The bare loop's own code ----

// A delimited line: "," between cells, '"' around a cell, "" for a quote inside one.
void SplitCells(const std::string& line, std::vector<std::string>& cells) {
  cells.clear();
  std::string cell;
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c != '"') cell += c;
      else if (i + 1 < line.size() && line[i + 1] == '"') cell += line[++i];
      else quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      cells.push_back(std::move(cell));
      cell.clear();
    } else {
      cell += c;
    }
  }
  cells.push_back(std::move(cell));
}

bool IsNumber(const std::string& text) {
  if (text.empty()) return false;
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  return *end == 0;
}

// "m/d/yyyy h:nn:ss AM" local time (the lines' date form) as seconds since the epoch; only
// checked without seconds.
bool ReadLocalTime(const std::string& text, time_t* seconds) {
  tm fields{};
  char half[3] = {};
  int used = 0;
  if (std::sscanf(text.c_str(), "%d/%d/%d %d:%d:%d %2s%n", &fields.tm_mon, &fields.tm_mday, &fields.tm_year,
                  &fields.tm_hour, &fields.tm_min, &fields.tm_sec, half, &used) != 7 ||
      static_cast<size_t>(used) != text.size() || fields.tm_hour < 1 || fields.tm_hour > 12)
    return false;
  const bool pm = half[0] == 'P' && half[1] == 'M';
  if (!pm && !(half[0] == 'A' && half[1] == 'M')) return false;
  fields.tm_hour = fields.tm_hour % 12 + (pm ? 12 : 0);
  fields.tm_year -= 1900;
  fields.tm_mon -= 1;
  if (fields.tm_mon < 0 || fields.tm_mon > 11 || fields.tm_mday < 1 || fields.tm_mday > 31 || fields.tm_min > 59 ||
      fields.tm_sec > 59)
    return false;
  if (!seconds) return true;
  fields.tm_isdst = -1;
  *seconds = mktime(&fields);
  return *seconds != -1;
}

std::string UtcText(time_t seconds) {
  tm fields{};
  gmtime_r(&seconds, &fields);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &fields);
  return text;
}

class TGuids {
public:
  std::string Next() {
    uint64_t high = (FEngine() & 0xFFFFFFFFFFFF0FFFull) | 0x4000ull;
    uint64_t low = (FEngine() & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
    char text[40];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX", static_cast<unsigned>(high >> 32),
                  static_cast<unsigned>((high >> 16) & 0xFFFF), static_cast<unsigned>(high & 0xFFFF),
                  static_cast<unsigned>(low >> 48), static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
    return text;
  }

private:
  std::mt19937_64 FEngine{std::random_device{}()};
};

void Prop(xmlNodePtr node, const char* name, const std::string& value) {
  xmlNewProp(node, BAD_CAST name, BAD_CAST value.c_str());
}

// Columns as kCodes maps them.
enum { cGroup, cStart, cEnd, cLot, cItem, cPart, cPrice, cUnits, cLotDecrement, cBidderDecrement, cColumns };

std::string BareImport(TGuids& guids) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(Lines().size());
  for (const std::string& line : Lines()) {
    rows.emplace_back();
    SplitCells(line, rows.back());
    rows.back().resize(cColumns);
  }
  // Every row: names present, times read, numbers numeric.
  std::vector<bool> valid(rows.size(), true);
  for (size_t r = 0; r < rows.size(); ++r) {
    const auto& cells = rows[r];
    bool ok = !cells[cItem].empty() && !cells[cGroup].empty();
    for (const int c : {cStart, cEnd}) ok = ok && (cells[c].empty() || ReadLocalTime(cells[c], nullptr));
    for (const int c : {cPrice, cUnits, cLotDecrement, cBidderDecrement}) ok = ok && (cells[c].empty() || IsNumber(cells[c]));
    valid[r] = ok;
  }
  // One decrement per column for each lot, one pair of times for each lot group.
  struct TFirst {
    std::string A, B;
  };
  std::unordered_map<std::string, TFirst> lotDecrements, groupTimes;
  for (size_t r = 0; r < rows.size(); ++r) {
    if (!valid[r]) continue;
    const auto& cells = rows[r];
    const auto lot = lotDecrements.try_emplace(cells[cLot], TFirst{cells[cLotDecrement], cells[cBidderDecrement]});
    if (!lot.second && (lot.first->second.A != cells[cLotDecrement] || lot.first->second.B != cells[cBidderDecrement]))
      return "conflicting decrements";
    const auto group = groupTimes.try_emplace(cells[cGroup], TFirst{cells[cStart], cells[cEnd]});
    if (!group.second && (group.first->second.A != cells[cStart] || group.first->second.B != cells[cEnd]))
      return "conflicting times";
  }

  xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
  xmlNodePtr groups = xmlNewNode(nullptr, BAD_CAST "lotgroups");
  xmlNsPtr ns = xmlNewNs(groups, BAD_CAST "quarnel-node-2.2", BAD_CAST "qn");
  xmlSetNs(groups, ns);
  xmlDocSetRootElement(doc, groups);
  struct TGroup {
    xmlNodePtr Node;
    std::string Id;
  };
  std::unordered_map<std::string, TGroup> groupByName;
  std::unordered_map<std::string, xmlNodePtr> itemsOfLot;
  for (size_t r = 0; r < rows.size(); ++r) {
    if (!valid[r]) continue;
    const auto& cells = rows[r];
    TGroup& group = groupByName[cells[cGroup]];
    if (!group.Node) {
      time_t start = 0, end = 0;
      ReadLocalTime(cells[cStart], &start);
      ReadLocalTime(cells[cEnd], &end);
      if (start > end) return "ends before it starts";
      group.Id = "{" + guids.Next() + "}";
      group.Node = xmlNewChild(groups, ns, BAD_CAST "lotgroup", nullptr);
      Prop(group.Node, "internallotgroupid", group.Id);
      Prop(group.Node, "name", cells[cGroup].substr(0, 200));
      Prop(group.Node, "autoextendseconds", "60");
      Prop(group.Node, "spotlightseconds", "120");
      Prop(group.Node, "pendingseconds", "120");
      Prop(group.Node, "autoextendtype", "1");
      Prop(group.Node, "modified", "true");
      Prop(group.Node, "starttime", UtcText(start));
      Prop(group.Node, "endtime", UtcText(end));
      Prop(group.Node, "pendingtime", UtcText(end + 120));
    }
    xmlNodePtr& items = itemsOfLot[cells[cLot]];
    if (!items) {
      xmlNodePtr lot = xmlNewChild(group.Node, ns, BAD_CAST "lot", nullptr);
      Prop(lot, "internallotid", guids.Next());
      Prop(lot, "lottypeid", "1");
      Prop(lot, "perunitpricing", "1");
      Prop(lot, "minimumbiddecrement", cells[cLotDecrement].empty() ? "0" : cells[cLotDecrement]);
      Prop(lot, "minimumbidderdecrement", cells[cBidderDecrement].empty() ? "0" : cells[cBidderDecrement]);
      Prop(lot, "isminimumbiddecrementpercent", "0");
      Prop(lot, "isminimumbidderdecrementpercent", cells[cBidderDecrement].empty() ? "0" : "1");
      Prop(lot, "canopen", "1");
      Prop(lot, "bidtietype", "1");
      Prop(lot, "modified", "true");
      Prop(lot, "parentlotgroupid", group.Id);
      Prop(lot, "name", cells[cLot].substr(0, 200));
      items = xmlNewChild(lot, ns, BAD_CAST "items", nullptr);
    }
    xmlNodePtr item = xmlNewChild(items, ns, BAD_CAST "item", nullptr);
    Prop(item, "internalitemid", guids.Next());
    Prop(item, "modified", "true");
    Prop(item, "name", cells[cItem].substr(0, 200));
    Prop(item, "partnumber", cells[cPart].substr(0, 200));
    Prop(item, "startprice", cells[cPrice]);
    Prop(item, "pricedper", "1");
    Prop(item, "quantity", cells[cUnits].empty() ? "1" : cells[cUnits]);
  }
  xmlChar* text = nullptr;
  int size = 0;
  xmlDocDumpMemory(doc, &text, &size);
  std::string result(reinterpret_cast<const char*>(text), static_cast<size_t>(size));
  xmlFree(text);
  xmlFreeDoc(doc);
  return result;
}

// ---- The check ----

// Elements with their attributes in name order, ids (values in braces or 36 characters with
// dashes) replaced by the order of their first appearance; namespace declarations left out.
void Canonical(xmlNodePtr node, std::map<std::string, int>& ids, std::string& out) {
  for (; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    out += "<";
    out += reinterpret_cast<const char*>(node->name);
    std::map<std::string, std::string> attributes;
    for (xmlAttrPtr a = node->properties; a; a = a->next) {
      xmlChar* value = xmlNodeListGetString(node->doc, a->children, 1);
      attributes[reinterpret_cast<const char*>(a->name)] = value ? reinterpret_cast<const char*>(value) : "";
      xmlFree(value);
    }
    for (auto& [name, value] : attributes) {
      std::string bare = value.size() == 38 && value.front() == '{' ? value.substr(1, 36) : value;
      if (bare.size() == 36 && bare[8] == '-' && bare[13] == '-' && bare[18] == '-' && bare[23] == '-')
        value = "#" + std::to_string(ids.try_emplace(bare, static_cast<int>(ids.size())).first->second);
      out += " " + name + "=\"" + value + "\"";
    }
    out += ">";
    Canonical(node->children, ids, out);
    out += "</>";
  }
}

std::string Canonical(const std::string& xml) {
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
  if (!doc) return "unreadable";
  std::map<std::string, int> ids;
  std::string out;
  Canonical(xmlDocGetRootElement(doc), ids, out);
  xmlFreeDoc(doc);
  return out;
}

bool SameResult(benchmark::State& state) {
  static const bool same = [] {
    TAlwaysOk ok;
    TGuids guids;
    const std::string product = Canonical(ProductImport(ok));
    const std::string bare = Canonical(BareImport(guids));
    if (product == bare) return true;
    size_t at = 0;
    while (at < product.size() && at < bare.size() && product[at] == bare[at]) ++at;
    std::fprintf(stderr, "import:    ...%s\nbare loop: ...%s\n", product.substr(at > 80 ? at - 80 : 0, 240).c_str(),
                 bare.substr(at > 80 ? at - 80 : 0, 240).c_str());
    return false;
  }();
  if (!same) state.SkipWithError("the import and the bare loop build different lot groups");
  return same;
}

void BM_ImportFinish(benchmark::State& state) {
  if (!SameResult(state)) return;
  TAlwaysOk ok;
  for (auto _ : state) {
    const std::string xml = ProductImport(ok);
    if (xml.empty()) state.SkipWithError("import refused");
    benchmark::DoNotOptimize(xml.data());
  }
}

void BM_BareLoop(benchmark::State& state) {
  if (!SameResult(state)) return;
  TGuids guids;
  for (auto _ : state) {
    const std::string xml = BareImport(guids);
    benchmark::DoNotOptimize(xml.data());
  }
}

BENCHMARK(BM_ImportFinish)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
