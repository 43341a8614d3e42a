// The client-side contract search evaluator over 10 000 loaded contracts against a hand-written
// loop that tests the same ten conditions, in the same order and with the same stops, on the
// same parsed values (the contracts' typed properties). Both sides are checked to find the same
// contracts before anything is timed; BM_Ratio times both in one run and reports their ratio.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "client/contracts/UnitContractSearchEvaluator.h"
#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractSearch.h"
#include "client/contracts/UnitQVContracts.h"
#include "client/core/UnitQVDataObject.h"
#include "client/schemas/UnitQVSchemaSearch.h"
#include "client/schemas/UnitSchemaDataObjects.h"
#include "client/shell/UnitQVCustomSearch.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr int kContracts = 10000;

const char* const Words[] = {"carton", "film", "pallet", "label", "paper", "tray", "wrap", "box"};

std::string ContractsXml() {
  std::string xml = "<qn:contracts xmlns:qn=\"quarnel-node-2.2\">";
  for (int i = 0; i < kContracts; ++i) {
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

struct TWorld {
  TWorld() {
    GQVDataObjectXMLNamespaces = "xmlns:qn=\"quarnel-node-2.2\"";
    RegisterSchemaDataObjects();
    RegisterSearchDataObjects();
    RegisterSchemaSearchDataObjects();
    RegisterContractSearchDataObjects();
    Contracts = TQVDataObjectFactory::CreateObjectFromXML<TQVContracts>(ContractsXml(), true);
    Search = TQVDataObjectFactory::CreateObjectFromXML<TQVContractSearch>(SearchXml(), true);
    // Parse once: both sides then read the same loaded objects.
    Evaluate();
    HandLoop();
  }

  int Evaluate() {
    TContractSearchEvaluator evaluator(*Search, nullptr);
    int found = 0;
    TQVContractList& list = Contracts->GetList();
    for (int i = 0; i < list.Count(); ++i) found += evaluator.EvaluateContract(list.GetItem(i)) ? 1 : 0;
    return found;
  }

  static bool Contains(const std::string& value, const char* clause) { return LowerCase(value).find(clause) != std::string::npos; }
  static bool StartsWith(const std::string& value, const char* clause) { return LowerCase(value).rfind(clause, 0) == 0; }
  static bool EndsWith(const std::string& value, const std::string& clause) {
    const std::string text = LowerCase(value);
    return text.size() >= clause.size() && text.compare(text.size() - clause.size(), clause.size(), clause) == 0;
  }

  static bool AnyParty(TQVContract& contract) {
    TQVContractPartyList& parties = contract.GetParties().GetList();
    for (int i = 0; i < parties.Count(); ++i)
      if (!parties.GetItem(i).GetIsDeleted().GetAsBoolean() && Contains(parties.GetItem(i).GetName().GetAsString(), "party"))
        return true;
    return false;
  }

  static bool AnyAttendee(TQVContract& contract) {
    TQVContractPartyList& parties = contract.GetParties().GetList();
    for (int i = 0; i < parties.Count(); ++i) {
      TQVContractParty& party = parties.GetItem(i);
      if (party.GetIsDeleted().GetAsBoolean()) continue;
      TQVContractPartyAttendeeList& attendees = party.GetAttendees();
      for (int j = 0; j < attendees.Count(); ++j)
        if (!attendees.GetItem(j).GetIsDeleted().GetAsBoolean() &&
            StartsWith(attendees.GetItem(j).GetLastName().GetAsString(), "zane"))
          return true;
    }
    return false;
  }

  static bool Matches(TQVContract& c) {
    if (Contains(c.GetName().GetAsString(), "zzz")) return false;
    if (!Contains(c.GetDescription().GetAsString(), "agreement")) return false;
    if (LowerCase(c.GetOwnerFirstName().GetAsString()) == "nobody") return false;
    if (LowerCase(c.GetOwnerLastName().GetAsString()) != "tester") return false;
    if (!StartsWith(c.GetName().GetAsString(), "supplier")) return false;
    TQVContractStateProperty& state = c.GetContractStateID();
    if ((state.HasValue() ? IntToStr(state.GetAsInteger()) : std::string()) == "9") return false;
    if (!AnyParty(c)) return false;
    if (!AnyAttendee(c)) return false;
    return LowerCase(c.GetContractTypeID().GetAsString()) == "7101" || EndsWith(c.GetName().GetAsString(), "film supply");
  }

  int HandLoop() {
    int found = 0;
    TQVContractList& list = Contracts->GetList();
    for (int i = 0; i < list.Count(); ++i) found += Matches(list.GetItem(i)) ? 1 : 0;
    return found;
  }

  std::unique_ptr<TQVContracts> Contracts;
  std::unique_ptr<TQVContractSearch> Search;
};

TWorld& World() {
  static TWorld world;
  return world;
}

bool SameResults(benchmark::State& state) {
  const int evaluated = World().Evaluate(), looped = World().HandLoop();
  if (evaluated == looped && evaluated > 0 && evaluated < kContracts) return true;
  state.SkipWithError(("the two sides disagree: " + std::to_string(evaluated) + " against " + std::to_string(looped)).c_str());
  return false;
}

void BM_EvaluateSearch(benchmark::State& state) {
  if (!SameResults(state)) return;
  for (auto _ : state) benchmark::DoNotOptimize(World().Evaluate());
  state.SetItemsProcessed(state.iterations() * kContracts);
}
BENCHMARK(BM_EvaluateSearch)->Unit(benchmark::kMillisecond);

void BM_HandLoop(benchmark::State& state) {
  if (!SameResults(state)) return;
  for (auto _ : state) benchmark::DoNotOptimize(World().HandLoop());
  state.SetItemsProcessed(state.iterations() * kContracts);
}
BENCHMARK(BM_HandLoop)->Unit(benchmark::kMillisecond);

// Both in one run, alternating, so that the machine's load falls on both alike; goal: ratio <= 3.
void BM_Ratio(benchmark::State& state) {
  if (!SameResults(state)) return;
  using Clock = std::chrono::steady_clock;
  Clock::duration evaluator{}, loop{};
  for (auto _ : state) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(World().Evaluate());
    const auto middle = Clock::now();
    benchmark::DoNotOptimize(World().HandLoop());
    loop += Clock::now() - middle;
    evaluator += middle - start;
  }
  state.counters["ratio"] = static_cast<double>(evaluator.count()) / static_cast<double>(loop.count());
}
BENCHMARK(BM_Ratio)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
