// One question of the auction engine: every bidder's value of a lot over 10 bid values (100, 1 000
// and 10 000 bidders with ten bids each), the ranking, and the validation of one proposed bid. The
// anchor in the same run does the same work without the engine's code: from the same bids it takes each
// bidder's latest bid per bid value (the default where there is none), evaluates the lot formula
// with an evaluator of its own, sorts by value, bid time and bid number, and checks the proposed
// bid against the window and the bid value's limits. Both are checked once, before timing, to
// rank the same bidders with the same values and bid numbers. Goal: the question at most 1.5x the
// anchor at every size (CPU time), and at most 11x per tenfold size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/liveauction/BidderValueList.h"
#include "client/liveauction/LiveEvent.h"
#include "client/liveauction/LiveEventBids.h"
#include "client/liveauction/LiveEventProposedBid.h"
#include "client/liveauction/LiveEventValueEvaluators.h"

namespace {

constexpr int BidValueCount = 10;
constexpr int BidsPerBidder = 10;
constexpr TDateTime Now = 45000.5;

const char* const LotFormula =
    "%V0% * 1.05 + %V1% + %V2% * 2 - %V3% + %V4% / 4 + %V5% * %V6% / 100 + %V7% + %V8% + %V9%";

class TBenchWindow : public TLiveEventBidWindow {
public:
  using TLiveEventBidWindow::TLiveEventBidWindow;
  TDateTime GetStartTime() const override { return Now - 0.5; }
  TDateTime GetCloseTime() const override { return Now + 0.5; }
};

struct TAuction {
  explicit TAuction(int bidderCount) : BidderCount(bidderCount), BidCount(bidderCount * BidsPerBidder) {
    SetUTCClock([] { return Now; });
    for (int i = 0; i < BidValueCount; ++i) {
      auto value = std::make_unique<TLiveEventBidValue>();
      value->SetId("bv" + std::to_string(i));
      value->SetFieldName("V" + std::to_string(i));
      value->SetBidValueIndex(i);
      value->SetDefaultValue(10 + i);
      value->SetMinValue(1);
      value->SetMaxValue(100000);
      value->SetSignificantDigits(2);
      values.push_back(event.GetBidValues().Add(std::move(value)));
    }
    auto lot = std::make_unique<TLiveEventLot>(event);
    lot->SetId("lot1");
    lot->SetFieldName("Lot1");
    lot->SetFormula(LotFormula);
    this->lot = event.GetLots().Add(std::move(lot));
    auto window = std::make_unique<TBenchWindow>(event);
    window->SetId("w1");
    for (TLiveEventBidValue* value : values) window->GetBidValues().Add(*value);
    window->GetLots().Add(*this->lot);
    event.GetBidWindows().Add(std::move(window));
    for (int i = 0; i < BidderCount; ++i) {
      auto bidder = std::make_unique<TLiveEventBidder>();
      bidder->SetId("att" + std::to_string(i));
      bidder->SetBidderNumber(i + 1);
      bidders.push_back(static_cast<TLiveEventBidder*>(event.GetAttendees().Add(std::move(bidder))));
    }
    // Bids spread over bidders and bid values; numbers rise with time.
    for (int n = 1; n <= BidCount; ++n) {
      TLiveEventBidder* bidder = bidders[static_cast<size_t>((n * 7919) % BidderCount)];
      TLiveEventBidValue* value = values[static_cast<size_t>((n * 31) % BidValueCount)];
      const TDateTime time = Now - 0.4 + n * 1e-6;
      const int amount = 100 + (n * 37) % 500;
      event.GetBids().AddBid(n, bidder, value, time, amount, nullptr, nullptr);
      rawBids.push_back({n, (n * 7919) % BidderCount, (n * 31) % BidValueCount, time, amount});
    }
  }
  ~TAuction() { SetUTCClock({}); }

  const int BidderCount, BidCount;
  TLiveEvent event;
  std::vector<TLiveEventBidValue*> values;
  std::vector<TLiveEventBidder*> bidders;
  TLiveEventLot* lot = nullptr;
  // The same bids as plain records, for the anchor.
  struct TRawBid {
    int Number, Bidder, Value;
    TDateTime Time;
    int Amount;
  };
  std::vector<TRawBid> rawBids;
};

// One auction per size, made when a benchmark of that size first runs.
TAuction& Auction(int bidderCount) {
  static std::map<int, std::unique_ptr<TAuction>> auctions;
  auto& auction = auctions[bidderCount];
  if (!auction) auction = std::make_unique<TAuction>(bidderCount);
  return *auction;
}

struct TRanked {
  std::string AttendeeId;
  int BidNumber;
  Extended Value;
  bool operator==(const TRanked&) const = default;
};

struct TAnswer {
  std::vector<TRanked> Ranking;
  bool Accepted = false;
};

constexpr int ProposedBidder = 0, ProposedValue = 3, ProposedAmount = 250;

// Out of line, so that instruction counts can be taken of each question alone.
[[gnu::noinline]] TAnswer EngineQuestion(TAuction& auction, bool keep) {
  TAnswer answer;
  TBidderValueList ranking(auction.event);
  {
    TLiveEventValueEvaluator evaluator(auction.event, nullptr);
    TBidderValue record;
    for (TLiveEventBidder* bidder : auction.bidders) {
      evaluator.EvaluateBidderValue(*auction.lot, bidder, record);
      ranking.Add(record);
    }
  }
  ranking.Sort(auction.lot->GetBidDirection());
  TLiveEventProposedBid bid(auction.event);
  bid.SetSubmitter(auction.bidders[ProposedBidder]);
  bid.SetBidder(auction.bidders[ProposedBidder]);
  bid.SetBidValue(auction.values[ProposedValue]);
  bid.SetAmount(ProposedAmount);
  answer.Accepted = auction.event.ValidateBid(bid);
  if (keep)
    for (int i = 0; i < ranking.Count(); ++i) {
      const TBidderValue& value = ranking.GetValue(i);
      answer.Ranking.push_back({value.AttendeeId, value.BidNumber, value.Value});
    }
  else
    benchmark::DoNotOptimize(ranking.GetValue(0).Value);
  return answer;
}

// The anchor's own formula evaluator: the infix text compiled once into postfix steps over
// numbers and variable slots, then run on a small stack.
class TAnchorFormula {
public:
  explicit TAnchorFormula(const std::string& text) : FText(text) {
    Expression();
    if (FAt != FText.size()) Fail();
  }
  Extended Evaluate(const Extended* variables) const {
    Extended stack[32];
    int top = 0;
    for (const TStep& step : FSteps) {
      switch (step.Kind) {
        case 'n': stack[top++] = step.Number; break;
        case 'v': stack[top++] = variables[step.Slot]; break;
        default: {
          const Extended b = stack[--top];
          Extended& a = stack[top - 1];
          switch (step.Kind) {
            case '+': a += b; break;
            case '-': a -= b; break;
            case '*': a *= b; break;
            default: a /= b; break;
          }
        }
      }
    }
    return stack[0];
  }

private:
  struct TStep {
    char Kind;
    int Slot;
    Extended Number;
  };
  [[noreturn]] static void Fail() {
    std::fputs("the anchor cannot read the lot formula\n", stderr);
    std::abort();
  }
  void Skip() {
    while (FAt < FText.size() && FText[FAt] == ' ') ++FAt;
  }
  void Expression() {
    Term();
    for (Skip(); FAt < FText.size() && (FText[FAt] == '+' || FText[FAt] == '-'); Skip()) {
      const char op = FText[FAt++];
      Term();
      FSteps.push_back({op, 0, 0});
    }
  }
  void Term() {
    Factor();
    for (Skip(); FAt < FText.size() && (FText[FAt] == '*' || FText[FAt] == '/'); Skip()) {
      const char op = FText[FAt++];
      Factor();
      FSteps.push_back({op, 0, 0});
    }
  }
  void Factor() {
    Skip();
    if (FAt >= FText.size()) Fail();
    if (FText[FAt] == '(') {
      ++FAt;
      Expression();
      Skip();
      if (FAt >= FText.size() || FText[FAt++] != ')') Fail();
    } else if (FText[FAt] == '%') {
      // %Vn%: bid value n.
      const size_t end = FText.find('%', FAt + 1);
      if (end == std::string::npos || FText[FAt + 1] != 'V') Fail();
      FSteps.push_back({'v', std::atoi(FText.c_str() + FAt + 2), 0});
      FAt = end + 1;
    } else {
      char* end = nullptr;
      const Extended number = std::strtold(FText.c_str() + FAt, &end);
      if (end == FText.c_str() + FAt) Fail();
      FSteps.push_back({'n', 0, number});
      FAt = static_cast<size_t>(end - FText.c_str());
    }
  }
  std::string FText;
  size_t FAt = 0;
  std::vector<TStep> FSteps;
};

struct TAnchorSetup {
  std::vector<std::string> Ids;
  std::vector<Extended> Defaults, Minimum, Maximum;
  TDateTime WindowStart, WindowClose;
  std::string Formula;
  uint8_t Direction;
};

[[gnu::noinline]] TAnswer AnchorQuestion(const TAuction& auction, const TAnchorSetup& setup, bool keep) {
  const TAnchorFormula formula(setup.Formula);
  const int BidderCount = auction.BidderCount;
  // Each bidder's latest bid per bid value: the highest number.
  std::vector<int> latest(static_cast<size_t>(BidderCount * BidValueCount), -1);
  const auto& bids = auction.rawBids;
  for (size_t i = 0; i < bids.size(); ++i) {
    int& slot = latest[static_cast<size_t>(bids[i].Bidder * BidValueCount + bids[i].Value)];
    if (slot < 0 || bids[static_cast<size_t>(slot)].Number < bids[i].Number) slot = static_cast<int>(i);
  }
  struct TKey {
    Extended Value;
    TDateTime Time;
    int BidNumber;
    int Bidder;
  };
  std::vector<TKey> keys(BidderCount);
  Extended variables[BidValueCount];
  for (int b = 0; b < BidderCount; ++b) {
    int number = 0;
    TDateTime time = 0;
    for (int v = 0; v < BidValueCount; ++v) {
      const int index = latest[static_cast<size_t>(b * BidValueCount + v)];
      if (index < 0) {
        variables[v] = setup.Defaults[static_cast<size_t>(v)];
        continue;
      }
      const auto& bid = bids[static_cast<size_t>(index)];
      variables[v] = bid.Amount;
      if (bid.Number > number) {
        number = bid.Number;
        time = bid.Time;
      }
    }
    keys[static_cast<size_t>(b)] = {formula.Evaluate(variables), time, number, b};
  }
  const bool lowerFirst = setup.Direction == 0;
  std::sort(keys.begin(), keys.end(), [lowerFirst](const TKey& x, const TKey& y) {
    if (x.Value != y.Value) return lowerFirst ? x.Value < y.Value : x.Value > y.Value;
    if (x.Time != y.Time) return x.Time < y.Time;
    if (x.BidNumber != y.BidNumber) return x.BidNumber < y.BidNumber;
    return x.Bidder < y.Bidder;
  });
  TAnswer answer;
  answer.Accepted = Now >= setup.WindowStart && Now <= setup.WindowClose &&
                    ProposedAmount >= setup.Minimum[ProposedValue] && ProposedAmount <= setup.Maximum[ProposedValue];
  if (keep)
    for (const TKey& key : keys)
      answer.Ranking.push_back({setup.Ids[static_cast<size_t>(key.Bidder)], key.BidNumber, key.Value});
  else
    benchmark::DoNotOptimize(keys.front().Value);
  return answer;
}

// The anchor's inputs, read once from the set-up as a caller would hold them.
TAnchorSetup MakeAnchorSetup(const TAuction& auction) {
    TAnchorSetup s;
    for (const TLiveEventBidder* bidder : auction.bidders) s.Ids.push_back(bidder->GetId());
    for (const TLiveEventBidValue* value : auction.values) {
      s.Defaults.push_back(value->GetDefaultValue());
      s.Minimum.push_back(value->GetMinValue());
      s.Maximum.push_back(value->GetMaxValue());
    }
    s.WindowStart = Now - 0.5;
    s.WindowClose = Now + 0.5;
    s.Formula = LotFormula;
    s.Direction = auction.lot->GetBidDirection();
    return s;
}

const TAnchorSetup& AnchorSetup(int bidderCount) {
  static std::map<int, TAnchorSetup> setups;
  auto found = setups.find(bidderCount);
  if (found == setups.end()) found = setups.emplace(bidderCount, MakeAnchorSetup(Auction(bidderCount))).first;
  return found->second;
}

// Once before timing: the same bidders in the same order with the same values and bid numbers,
// and the same verdict on the proposed bid.
bool SameAnswers(benchmark::State& state) {
  const int bidderCount = static_cast<int>(state.range(0));
  static std::map<int, bool> checked;
  auto found = checked.find(bidderCount);
  if (found == checked.end()) found = checked.emplace(bidderCount, [bidderCount] {
    const TAnswer engine = EngineQuestion(Auction(bidderCount), true);
    const TAnswer anchor = AnchorQuestion(Auction(bidderCount), AnchorSetup(bidderCount), true);
    if (engine.Accepted != anchor.Accepted || engine.Ranking.size() != anchor.Ranking.size()) return false;
    for (size_t i = 0; i < engine.Ranking.size(); ++i) {
      const TRanked& a = engine.Ranking[i];
      const TRanked& b = anchor.Ranking[i];
      if (a.AttendeeId != b.AttendeeId || a.BidNumber != b.BidNumber ||
          std::fabs(a.Value - b.Value) > 1e-9L * std::fabs(b.Value)) {
        std::fprintf(stderr, "place %zu: engine %s #%d %.12Lg, anchor %s #%d %.12Lg\n", i, a.AttendeeId.c_str(),
                     a.BidNumber, a.Value, b.AttendeeId.c_str(), b.BidNumber, b.Value);
        return false;
      }
    }
    return true;
  }()).first;
  const bool same = found->second;
  if (!same) state.SkipWithError("the engine and the anchor ranked differently");
  return same;
}

void BM_EngineQuestion(benchmark::State& state) {
  if (!SameAnswers(state)) return;
  TAuction& auction = Auction(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(EngineQuestion(auction, false).Accepted);
}

void BM_Anchor(benchmark::State& state) {
  if (!SameAnswers(state)) return;
  const TAuction& auction = Auction(static_cast<int>(state.range(0)));
  const TAnchorSetup& setup = AnchorSetup(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(AnchorQuestion(auction, setup, false).Accepted);
}

}  // namespace

// The argument is the number of bidders; each has ten bids on average.
BENCHMARK(BM_Anchor)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(BM_EngineQuestion)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
