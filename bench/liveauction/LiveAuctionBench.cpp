// One question of the auction engine: every bidder's value of a lot over 10 bid values (1 000
// bidders, 10 000 bids), the ranking, and the validation of one proposed bid. The anchor in the
// same run is the bare arithmetic: 1 000 evaluations of the lot formula's postfix form with its
// variables set, and a stable sort of the 1 000 records. Goal: the whole at most twice the anchor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/core/SimpleFormulaParser.h"
#include "client/liveauction/BidderValueList.h"
#include "client/liveauction/LiveEvent.h"
#include "client/liveauction/LiveEventBids.h"
#include "client/liveauction/LiveEventProposedBid.h"
#include "client/liveauction/LiveEventValueEvaluators.h"

namespace {

constexpr int BidValueCount = 10;
constexpr int BidderCount = 1000;
constexpr int BidCount = 10000;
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
  TAuction() {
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
      event.GetBids().AddBid(n, bidder, value, Now - 0.4 + n * 1e-6, 100 + (n * 37) % 500, nullptr, nullptr);
    }
  }
  ~TAuction() { SetUTCClock({}); }

  TLiveEvent event;
  std::vector<TLiveEventBidValue*> values;
  std::vector<TLiveEventBidder*> bidders;
  TLiveEventLot* lot = nullptr;
};

TAuction& Auction() {
  static TAuction auction;
  return auction;
}

void BM_EngineQuestion(benchmark::State& state) {
  TAuction& auction = Auction();
  for (auto _ : state) {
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
    bid.SetSubmitter(auction.bidders[0]);
    bid.SetBidder(auction.bidders[0]);
    bid.SetBidValue(auction.values[3]);
    bid.SetAmount(250);
    benchmark::DoNotOptimize(auction.event.ValidateBid(bid));
    benchmark::DoNotOptimize(ranking.GetValue(0).Value);
  }
}

void BM_Anchor(benchmark::State& state) {
  TAuction& auction = Auction();
  TSimpleFormulaParser parser;
  parser.SetVariableDelimiter("%");
  parser.SetFormula(LotFormula);
  parser.SetPostfixFormula(parser.GetPostfixFormula());
  for (int i = 0; i < BidValueCount; ++i) parser.SetVariable("V" + std::to_string(i), 100 + i);
  std::vector<TBidderValue> records;
  for (const TLiveEventBidder* bidder : auction.bidders) records.push_back({true, bidder->GetId(), 0, 0});
  for (auto _ : state) {
    std::vector<TBidderValue> sorted = records;
    for (TBidderValue& record : sorted) record.Value = parser.Evaluate();
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TBidderValue& a, const TBidderValue& b) { return a.Value < b.Value; });
    benchmark::DoNotOptimize(sorted.front().Value);
  }
}

}  // namespace

BENCHMARK(BM_Anchor)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(BM_EngineQuestion)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
