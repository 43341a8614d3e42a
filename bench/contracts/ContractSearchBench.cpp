// The client-side contract search evaluator over 1 000, 10 000 and 100 000 loaded contracts
// against an anchor of libxml2 and the C++ library alone: the same text parsed into a libxml2
// tree outside the timing, and a hand-written loop over its elements that tests the same ten
// conditions, in the same order and with the same stops, on the attributes as they stand (lower
// case by hand, ASCII data). Before anything is timed both sides must find the same contracts
// (by id) at every size. Goal: the evaluator at most 3x the anchor (CPU medians of interleaved
// repetitions).

#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/contracts/UnitContractSearchEvaluator.h"
#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractSearch.h"
#include "client/contracts/UnitQVContracts.h"
#include "client/core/UnitQVDataObject.h"
#include "client/schemas/UnitQVSchemaSearch.h"
#include "client/schemas/UnitSchemaDataObjects.h"
#include "client/shell/UnitQVCustomSearch.h"

namespace {

const char* const Words[] = {"carton", "film", "pallet", "label", "paper", "tray", "wrap", "box"};

std::string ContractsXml(int count) {
  std::string xml = "<qn:contracts xmlns:qn=\"quarnel-node-2.2\">";
  for (int i = 0; i < count; ++i) {
    const std::string id = std::to_string(7000 + i);
    xml += "<qn:contract contractid=\"" + id + "\" contracttypeid=\"" + std::to_string(7101 + i % 3) + "\" name=\"Supplier " +
           id + " - " + Words[i % 8] + " supply\" description=\"Agreement for " + Words[(i + 3) % 8] +
           "\" contractstateid=\"" + std::to_string(1 + i % 5) + "\" ownerfirstname=\"" + (i % 7 ? "Tess" : "Hal") +
           "\" ownerlastname=\"Tester\"><qn:contractparties contractid=\"" + id +
           "\"><qn:contractparty contractpartyid=\"" + id + "1\" name=\"Party " + Words[(i + 5) % 8] +
           "\"><qn:contractpartyattendee contractpartyattendeeid=\"" + id + "2\" firstname=\"Zoe\" lastname=\"Zane" +
           std::to_string(i % 10) + "\"/></qn:contractparty></qn:contractparties></qn:contract>";
  }
  return xml + "</qn:contracts>";
}

std::string Clause(int field, int op, const std::string& value) {
  return "<qn:contractsearchclause contractsearchfield=\"" + std::to_string(field) + "\" operator=\"" + std::to_string(op) +
         "\" value=\"" + value + "\"/>";
}

// Ten clauses: nine under the root's AND, the last two of them in an OR group.
std::string SearchXml() {
  return "<qn:contractsearch xmlns:qn=\"quarnel-node-2.2\"><qn:searchclausegroup operator=\"0\"><qn:searchclauses>" +
         Clause(0, 7, "zzz") + Clause(1, 6, "agreement") + Clause(8, 1, "nobody") + Clause(9, 0, "TESTER") +
         Clause(0, 8, "supplier") + Clause(12, 1, "9") + Clause(5, 6, "party") + Clause(7, 8, "zane") +
         "</qn:searchclauses><qn:searchclausegroup operator=\"1\"><qn:searchclauses>" + Clause(2, 0, "7101") +
         Clause(0, 10, "film supply") + "</qn:searchclauses></qn:searchclausegroup></qn:searchclausegroup></qn:contractsearch>";
}

// ---- The anchor: libxml2's tree and a hand loop ------------------------------------------------

// An attribute's text as libxml2 holds it (one text child), without a copy; empty when absent.
std::string_view Attr(const xmlNode* node, const char* name) {
  for (const xmlAttr* a = node->properties; a; a = a->next)
    if (std::strcmp(reinterpret_cast<const char*>(a->name), name) == 0)
      return a->children && a->children->content ? reinterpret_cast<const char*>(a->children->content) : "";
  return {};
}

bool IsElement(const xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// The text in ASCII lower case, in a buffer the loop reuses.
std::string_view Lower(std::string_view text, std::string& buffer) {
  buffer.assign(text);
  for (char& c : buffer)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return buffer;
}

struct TAnchor {
  explicit TAnchor(const std::string& xml)
      : Doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_HUGE)) {}
  ~TAnchor() { xmlFreeDoc(Doc); }

  bool Contains(std::string_view value, std::string_view clause) { return Lower(value, Buffer).find(clause) != std::string_view::npos; }
  bool StartsWith(std::string_view value, std::string_view clause) { return Lower(value, Buffer).starts_with(clause); }
  bool EndsWith(std::string_view value, std::string_view clause) { return Lower(value, Buffer).ends_with(clause); }
  bool Is(std::string_view value, std::string_view clause) { return Lower(value, Buffer) == clause; }
  static bool Deleted(const xmlNode* node) { return Attr(node, "isdeleted") == "1"; }

  bool AnyParty(const xmlNode* contract) {
    for (const xmlNode* group = contract->children; group; group = group->next)
      if (IsElement(group, "contractparties"))
        for (const xmlNode* party = group->children; party; party = party->next)
          if (IsElement(party, "contractparty") && !Deleted(party) && Contains(Attr(party, "name"), "party")) return true;
    return false;
  }

  bool AnyAttendee(const xmlNode* contract) {
    for (const xmlNode* group = contract->children; group; group = group->next)
      if (IsElement(group, "contractparties"))
        for (const xmlNode* party = group->children; party; party = party->next) {
          if (!IsElement(party, "contractparty") || Deleted(party)) continue;
          for (const xmlNode* attendee = party->children; attendee; attendee = attendee->next)
            if (IsElement(attendee, "contractpartyattendee") && !Deleted(attendee) &&
                StartsWith(Attr(attendee, "lastname"), "zane"))
              return true;
        }
    return false;
  }

  bool Matches(const xmlNode* c) {
    const std::string_view name = Attr(c, "name");
    if (Contains(name, "zzz")) return false;
    if (!Contains(Attr(c, "description"), "agreement")) return false;
    if (Is(Attr(c, "ownerfirstname"), "nobody")) return false;
    if (!Is(Attr(c, "ownerlastname"), "tester")) return false;
    if (!StartsWith(name, "supplier")) return false;
    // The state as the number it reads as.
    const std::string_view state = Attr(c, "contractstateid");
    if (!state.empty() && std::atoi(std::string(state).c_str()) == 9) return false;
    if (!AnyParty(c)) return false;
    if (!AnyAttendee(c)) return false;
    return Is(Attr(c, "contracttypeid"), "7101") || EndsWith(name, "film supply");
  }

  template <class F>
  int Loop(F&& found) {
    int count = 0;
    for (const xmlNode* c = xmlDocGetRootElement(Doc)->children; c; c = c->next)
      if (c->type == XML_ELEMENT_NODE && Matches(c)) {
        ++count;
        found(Attr(c, "contractid"));
      }
    return count;
  }

  xmlDocPtr Doc;
  std::string Buffer;
};

struct TWorld {
  explicit TWorld(int count) : Anchor(ContractsXml(count)) {
    GQVDataObjectXMLNamespaces = "xmlns:qn=\"quarnel-node-2.2\"";
    RegisterSchemaDataObjects();
    RegisterSearchDataObjects();
    RegisterSchemaSearchDataObjects();
    RegisterContractSearchDataObjects();
    Contracts = TQVDataObjectFactory::CreateObjectFromXML<TQVContracts>(ContractsXml(count), true);
    Search = TQVDataObjectFactory::CreateObjectFromXML<TQVContractSearch>(SearchXml(), true);
  }

  template <class F>
  int Evaluate(F&& found) {
    TContractSearchEvaluator evaluator(*Search, nullptr);
    int count = 0;
    TQVContractList& list = Contracts->GetList();
    for (int i = 0; i < list.Count(); ++i)
      if (evaluator.EvaluateContract(list.GetItem(i))) {
        ++count;
        found(list.GetItem(i));
      }
    return count;
  }

  std::unique_ptr<TQVContracts> Contracts;
  std::unique_ptr<TQVContractSearch> Search;
  TAnchor Anchor;
};

TWorld& World(benchmark::State& state) {
  static std::map<int64_t, std::unique_ptr<TWorld>> worlds;
  auto& world = worlds[state.range(0)];
  if (!world) world = std::make_unique<TWorld>(static_cast<int>(state.range(0)));
  return *world;
}

// Once per size before timing: the same contracts found, in the same order, neither none nor all.
bool SameResults(benchmark::State& state) {
  static std::map<int64_t, bool> verdicts;
  const auto known = verdicts.find(state.range(0));
  bool same = known != verdicts.end() && known->second;
  if (known == verdicts.end()) {
    TWorld& world = World(state);
    std::vector<std::string> evaluated, looped;
    world.Evaluate([&](TQVContract& c) { evaluated.push_back(c.GetContractID().GetAsString()); });
    world.Anchor.Loop([&](std::string_view id) { looped.emplace_back(id); });
    same = evaluated == looped && !evaluated.empty() && evaluated.size() < static_cast<size_t>(state.range(0));
    verdicts[state.range(0)] = same;
  }
  if (!same) state.SkipWithError("the evaluator and the anchor found other contracts");
  return same;
}

void BM_EvaluateSearch(benchmark::State& state) {
  if (!SameResults(state)) return;
  TWorld& world = World(state);
  for (auto _ : state) benchmark::DoNotOptimize(world.Evaluate([](TQVContract&) {}));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_AnchorSearch(benchmark::State& state) {
  if (!SameResults(state)) return;
  TWorld& world = World(state);
  for (auto _ : state) benchmark::DoNotOptimize(world.Anchor.Loop([](std::string_view) {}));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The argument is the number of contracts.
BENCHMARK(BM_EvaluateSearch)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_AnchorSearch)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
