#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "client/liveauction/LiveEventValueEvaluators.h"
#include "tests/client/liveauction/LiveAuctionTestSupport.h"

namespace {

// Two bid values (Price with a default of 5, Freight without one) and a bidder A with bids.
class ValueEvaluators : public ::testing::Test {
protected:
  ValueEvaluators() : clock(45000.0) {
    price = AddBidValue(event, "bv1", "Price", 1);
    price->SetDefaultValue(5);
    freight = AddBidValue(event, "bv2", "Freight", 2);
    a = AddBidder(event, "a", 1);
    v = AddBidder(event, "v", 2);
  }

  struct TResult {
    bool Valid;
    Extended Value;
    int BidNumber;
  };
  TResult Evaluate(TLiveEventValueEvaluator& evaluator, const TLiveEventLot& lot, const TLiveEventAttendee* who) {
    TBidderValue record;
    const bool ok = evaluator.EvaluateBidderValue(lot, who, record);
    EXPECT_EQ(ok, record.Valid);
    return {ok, record.Value, record.BidNumber};
  }

  TTestClock clock;
  TLiveEvent event;
  TLiveEventBidValue* price;
  TLiveEventBidValue* freight;
  TLiveEventBidder* a;
  TLiveEventBidder* v;
};

TEST_F(ValueEvaluators, LatestBidsThenDefaultsThenOneForWhatNothingResolves) {
  TLiveEventLot* lot = AddLot(event, "l1", "Lot1", "%Price% * 2 + %Freight%");
  TLiveEventLot* unknown = AddLot(event, "l2", "Lot2", "%Price% * %Nothing%");
  TLiveEventLot* defaultsOnly = AddLot(event, "l3", "Lot3", "%Price% * 3");
  AddBid(event, 3, v, price, 1000);  // another bidder's bid does not count for a
  const struct {
    const char* Name;
    const TLiveEventLot* Lot;
    bool Valid;
    Extended Value;
  } before[] = {
      {"freight has neither bid nor default", lot, false, 11},
      {"an unknown variable counts 1", unknown, false, 5},
      {"defaults alone are valid", defaultsOnly, true, 15},
  };
  TLiveEventValueEvaluator evaluator(event, nullptr);
  for (const auto& c : before) {
    const TResult r = Evaluate(evaluator, *c.Lot, a);
    EXPECT_EQ(r.Valid, c.Valid) << c.Name;
    EXPECT_EQ(r.Value, c.Value) << c.Name;
    EXPECT_EQ(r.BidNumber, 0) << c.Name;
  }

  AddBid(event, 7, a, freight, 20);
  AddBid(event, 4, a, price, 10);
  AddBid(event, 2, a, price, 9);  // lower number: not the latest
  const TResult r = Evaluate(evaluator, *lot, a);
  EXPECT_TRUE(r.Valid);
  EXPECT_EQ(r.Value, 40);
  EXPECT_EQ(r.BidNumber, 7);
}

// A variable the formula names twice is looked up once per evaluation; a name that meant nothing
// means the bid value added under it afterwards, for the same evaluator.
TEST_F(ValueEvaluators, EachNameIsResolvedOncePerEvaluationAndFollowsNewBidValues) {
  TLiveEventLot* lot = AddLot(event, "l1", "Lot1", "%Price% * %Price% + %Duty%");
  AddBid(event, 1, a, price, 3);
  TLiveEventValueEvaluator evaluator(event, nullptr);
  int notified = 0;
  evaluator.SetOnValue([&](TLiveEventValueEvaluator&, const TLiveEventBidValue&, const TLiveEventAttendee*, bool,
                           Extended) { ++notified; });
  TResult r = Evaluate(evaluator, *lot, a);
  EXPECT_FALSE(r.Valid);  // Duty is nothing yet and counts 1
  EXPECT_EQ(r.Value, 10);
  EXPECT_EQ(notified, 1);

  TLiveEventBidValue* duty = AddBidValue(event, "bv3", "Duty", 3);
  duty->SetDefaultValue(4);
  notified = 0;
  r = Evaluate(evaluator, *lot, a);
  EXPECT_TRUE(r.Valid);
  EXPECT_EQ(r.Value, 13);
  EXPECT_EQ(notified, 2);
}

TEST_F(ValueEvaluators, OneEvaluatorGivesEachBidderHisOwnValues) {
  // The postfix form is kept per formula text; the variables are not.
  TLiveEventLot* lot = AddLot(event, "l1", "Lot1", "%Price% + %Freight%");
  AddBid(event, 1, a, price, 10);
  AddBid(event, 2, a, freight, 1);
  AddBid(event, 3, v, price, 20);
  AddBid(event, 4, v, freight, 2);
  TLiveEventValueEvaluator evaluator(event, nullptr);
  EXPECT_EQ(Evaluate(evaluator, *lot, a).Value, 11);
  EXPECT_EQ(Evaluate(evaluator, *lot, v).Value, 22);
  EXPECT_EQ(Evaluate(evaluator, *lot, a).BidNumber, 2);
  Extended value = 0;
  EXPECT_TRUE(evaluator.EvaluateFormula("%Price% - %Lot1%", v, value));
  EXPECT_EQ(value, -2);
}

TEST_F(ValueEvaluators, LotsUseOtherLotsAndOverrides) {
  AddLot(event, "l1", "Base", "%Price% + %Freight%", 1);
  TLiveEventLot* total = AddLot(event, "l2", "Total", "%Base% * 2", 2);
  AddBid(event, 1, a, price, 10);
  AddBid(event, 2, a, freight, 5);
  total->SetFormulaOverride(v, "%Base% * 3");
  total->SetFormulaOverride(v, "(" + total->GetFormula() + ") + 1");
  AddBid(event, 3, v, price, 1);
  AddBid(event, 4, v, freight, 1);
  TLiveEventValueEvaluator evaluator(event, nullptr);
  EXPECT_EQ(Evaluate(evaluator, *total, a).Value, 30);
  EXPECT_EQ(Evaluate(evaluator, *total, v).Value, 5);
  EXPECT_EQ(total->FormulaFor(nullptr), "%Base% * 2");
}

TEST_F(ValueEvaluators, LotsInACircleCountAsUnresolved) {
  TLiveEventLot* first = AddLot(event, "l1", "First", "%Second% + 1", 1);
  TLiveEventLot* second = AddLot(event, "l2", "Second", "%First% * 2 + %Price%", 2);
  TLiveEventValueEvaluator evaluator(event, nullptr);
  // First met again inside Second counts 1, which leaves Second incomplete, so Second counts 1
  // in First as well: First = 1 + 1.
  const TResult r = Evaluate(evaluator, *first, a);
  EXPECT_FALSE(r.Valid);
  EXPECT_EQ(r.Value, 2);
  const TResult s = Evaluate(evaluator, *second, a);
  EXPECT_FALSE(s.Valid);
  EXPECT_EQ(s.Value, 7);  // 1 * 2 + 5
  TLiveEventLot* self = AddLot(event, "l3", "Self", "%Self% + 1", 3);
  EXPECT_FALSE(Evaluate(evaluator, *self, a).Valid);

  // The same formula text met again while it is evaluated gets a parser of its own: Outer's
  // variables survive Inner's evaluation. Inner = 1 + 5 (itself unresolved), so Inner counts 1
  // in Outer: 1 + 5.
  TLiveEventLot* outer = AddLot(event, "l4", "Outer", "%Inner% + %Price%", 4);
  AddLot(event, "l5", "Inner", "%Inner% + %Price%", 5);
  const TResult o = Evaluate(evaluator, *outer, a);
  EXPECT_FALSE(o.Valid);
  EXPECT_EQ(o.Value, 6);
}

TEST_F(ValueEvaluators, FormulaErrorsPassThrough) {
  TLiveEventLot* broken = AddLot(event, "l1", "Broken", "%Price% +");
  TLiveEventLot* divides = AddLot(event, "l2", "Divides", "%Price% / (%Price% - 5)");
  TLiveEventValueEvaluator evaluator(event, nullptr);
  TBidderValue record;
  EXPECT_EQ(MessageOf<EQuarnelError>([&] { evaluator.EvaluateBidderValue(*broken, a, record); }),
            SFormulaOperandCount);
  // Twice: the second time from the kept postfix form.
  EXPECT_THROW(evaluator.EvaluateBidderValue(*broken, a, record), EQuarnelError);
  EXPECT_EQ(MessageOf<EZeroDivide>([&] { evaluator.EvaluateBidderValue(*divides, a, record); }), "Division by zero");
}

// The evaluator's own reads take a short way for lots over bid values only; any subclass takes
// the general one. Both must give the same bits, bid numbers, validity and errors, over the
// sample event's formulas and others, with random bids (some zero, some bidders without any).
class TGeneralWayEvaluator : public TLiveEventValueEvaluator {
public:
  using TLiveEventValueEvaluator::TLiveEventValueEvaluator;
};

TEST_F(ValueEvaluators, TheShortWayForBidValuesGivesTheGeneralWaysAnswers) {
  TLiveEventBidValue* sampleValues[] = {AddBidValue(event, "bv3", "BidValue1", 3),
                                        AddBidValue(event, "bv4", "BidValue2", 4),
                                        AddBidValue(event, "bv5", "BidValue3", 5)};
  sampleValues[1]->SetDefaultValue(0.25L);
  const char* const formulas[] = {
      "%BidValue1% * 120 + %BidValue3%",  // the sample event's lots
      "%BidValue2% * 80",
      "%Price% * 1.05 + %Freight% - %BidValue1% / 3 + %Price% * %BidValue2% / 100",
      "(%Price% - %BidValue2%) / (%BidValue3% - %Freight%)",  // divisions by zero
      "%Price% * %Nothing% + 2.5",                           // a name that means nothing
      "%Price% +",                                           // does not convert
      "7 / 3",
      "%Base% + %Price%",  // a lot: the general way in both
  };
  AddLot(event, "lb", "Base", "%Freight% * 2", 90);
  std::vector<TLiveEventLot*> lots;
  for (size_t i = 0; i < std::size(formulas); ++i)
    lots.push_back(AddLot(event, "f" + std::to_string(i), "F" + std::to_string(i), formulas[i],
                          static_cast<int>(i) + 10));
  std::vector<TLiveEventBidder*> bidders{a, v};
  for (int i = 0; i < 40; ++i) bidders.push_back(AddBidder(event, "b" + std::to_string(i), i + 3));
  TLiveEventBidValue* values[] = {price, freight, sampleValues[0], sampleValues[1], sampleValues[2]};
  std::mt19937 random(20261216);
  for (int n = 1; n <= 400; ++n) {
    TLiveEventBidder* bidder = bidders[random() % (bidders.size() - 5)];  // the last five bid nothing
    const Extended amount = random() % 8 == 0 ? 0 : static_cast<Extended>(random() % 100000) / 100;
    AddBid(event, n, bidder, values[random() % std::size(values)], amount);
  }

  struct TAnswer {
    bool Valid = false;
    Extended Value = 0;
    int BidNumber = 0;
    std::string Error;
  };
  const auto ask = [&](TLiveEventValueEvaluator& evaluator, const TLiveEventLot& lot, TLiveEventBidder* bidder) {
    TAnswer answer;
    TBidderValue record;
    try {
      answer.Valid = evaluator.EvaluateBidderValue(lot, bidder, record);
      answer.Value = record.Value;
      answer.BidNumber = record.BidNumber;
    } catch (const std::exception& e) {
      answer.Error = std::string(typeid(e).name()) + ": " + e.what();
    }
    return answer;
  };
  TLiveEventValueEvaluator shortWay(event, nullptr);
  TGeneralWayEvaluator generalWay(event, nullptr);
  int errors = 0, invalid = 0;
  for (int round = 0; round < 2; ++round)  // the second time from what each way kept
    for (const TLiveEventLot* lot : lots)
      for (TLiveEventBidder* bidder : bidders) {
        const TAnswer s = ask(shortWay, *lot, bidder);
        const TAnswer g = ask(generalWay, *lot, bidder);
        const std::string where = lot->GetFormula() + " for " + bidder->GetId();
        EXPECT_EQ(s.Error, g.Error) << where;
        EXPECT_EQ(s.Valid, g.Valid) << where;
        EXPECT_EQ(std::memcmp(&s.Value, &g.Value, 10), 0) << where << ": " << static_cast<double>(s.Value)
                                                         << " against " << static_cast<double>(g.Value);
        EXPECT_EQ(s.BidNumber, g.BidNumber) << where;
        errors += !g.Error.empty();
        invalid += g.Error.empty() && !g.Valid;
      }
  // The cases meant to be there are.
  EXPECT_GT(errors, static_cast<int>(bidders.size()) * 2);
  EXPECT_GT(invalid, 0);
}

TEST_F(ValueEvaluators, OriginalAndQuantityExtendedValues) {
  TLiveEventLot* lot = AddLot(event, "l1", "Lot1", "%Price% + %Freight%");
  price->SetOriginalValue(7);
  price->SetQuantity(10);
  price->SetQuantityPerBidValue(2);
  freight->SetQuantity(3);
  freight->SetQuantityPerBidValue(1);
  AddBid(event, 1, a, price, 4);
  AddBid(event, 2, a, freight, 6);
  const struct {
    const char* Name;
    TLiveEventValueEvaluatorClass Class;
    bool Valid;
    Extended Value;
  } cases[] = {
      {"plain", TLiveEventValueEvaluator::Create, true, 10},
      {"extended", TLiveEventExtendedValueEvaluator::Create, true, 4 * 5 + 6 * 3},
      {"original, freight without one", TLiveEventOriginalValueEvaluator::Create, false, 8},
      {"extended original", TLiveEventExtendedOriginalValueEvaluator::Create, false, 35 + 1},
      {"extended historical without limit", TLiveEventExtendedHistoricalValueEvaluator::Create, true, 38},
  };
  for (const auto& c : cases) {
    const auto evaluator = c.Class(event, nullptr);
    const TResult r = Evaluate(*evaluator, *lot, a);
    EXPECT_EQ(r.Valid, c.Valid) << c.Name;
    EXPECT_EQ(r.Value, c.Value) << c.Name;
  }
  // Original values need no attendee.
  freight->SetOriginalValue(2);
  Extended value = 0;
  EXPECT_TRUE(TLiveEventOriginalValueEvaluator(event, nullptr).EvaluateLotValue(*lot, nullptr, value));
  EXPECT_EQ(value, 9);
}

TEST_F(ValueEvaluators, QuantityPerBidValueOfZeroIsTheDivisionError) {
  TLiveEventLot* lot = AddLot(event, "l1", "Lot1", "%Price%");
  price->SetQuantity(10);
  AddBid(event, 1, a, price, 4);
  TBidderValue record;
  TLiveEventExtendedValueEvaluator extended(event, nullptr);
  EXPECT_EQ(MessageOf<EZeroDivide>([&] { extended.EvaluateBidderValue(*lot, a, record); }),
            "Floating point division by zero");
  price->SetQuantity(0);  // 0 / 0
  EXPECT_EQ(MessageOf<EInvalidOp>([&] { extended.EvaluateBidderValue(*lot, a, record); }),
            "Invalid floating point operation");
}

TEST_F(ValueEvaluators, HistoricalValuesStopAtABidNumber) {
  TLiveEventLot* lot = AddLot(event, "l1", "Lot1", "%Price% + %Freight%");
  AddBid(event, 2, a, price, 10);
  AddBid(event, 5, a, price, 20);
  AddBid(event, 3, a, freight, 1);
  AddBid(event, 6, a, freight, 2);
  const struct {
    int Max;
    bool NewestFreight;
    bool Valid;
    Extended Value;
    int BidNumber;
  } cases[] = {
      {-1, false, true, 22, 6}, {5, false, true, 21, 5}, {4, false, true, 11, 3}, {2, false, false, 11, 2},
      {1, false, false, 6, 0},  // no bid yet: Price's default and 1 for Freight
      {4, true, true, 12, 2},   // Freight always from its newest bid, which raises no bid number
  };
  for (const auto& c : cases) {
    freight->SetAlwaysUseNewestBid(c.NewestFreight);
    TLiveEventLotHistoricalValueEvaluator evaluator(event, nullptr);
    evaluator.SetMaxBidNumber(c.Max);
    const TResult r = Evaluate(evaluator, *lot, a);
    EXPECT_EQ(r.Valid, c.Valid) << c.Max;
    EXPECT_EQ(r.Value, c.Value) << c.Max;
    EXPECT_EQ(r.BidNumber, c.BidNumber) << c.Max;
  }
}

class TransparentValues : public ValueEvaluators {
protected:
  TransparentValues() {
    lot = AddLot(event, "l1", "Lot1", "%Price% + %Freight%");
    lot->SetTransparentBidValue(price);
    AddBid(event, 1, a, price, 100);
    AddBid(event, 2, a, freight, 20);
    AddBid(event, 3, v, freight, 30);
  }
  TLiveEventLot* lot;
};

TEST_F(TransparentValues, AnotherBiddersLotValueInTheViewersTerms) {
  TLiveEventValueEvaluator evaluator(event, v);
  // a's lot value 120, less v's own freight 30.
  TResult r = Evaluate(evaluator, *lot, a);
  EXPECT_TRUE(r.Valid);
  EXPECT_EQ(r.Value, 90);
  EXPECT_EQ(r.BidNumber, 2);  // the viewer's bids do not count

  lot->SetFormulaOverride(v, "%Price% * 2 + %Freight%");
  EXPECT_EQ(Evaluate(evaluator, *lot, a).Value, 45);

  evaluator.SetLotOverride(lot, 230);
  EXPECT_EQ(Evaluate(evaluator, *lot, a).Value, 100);

  // Without a viewer the plain value.
  TLiveEventValueEvaluator plain(event, nullptr);
  EXPECT_EQ(Evaluate(plain, *lot, a).Value, 120);
}

TEST_F(TransparentValues, IncompletePassesAreInvalid) {
  TLiveEventValueEvaluator evaluator(event, v);
  TLiveEventAttendee* nobody = AddBidder(event, "n", 3);
  // n has no freight: the first pass is incomplete (5 + 1).
  TResult r = Evaluate(evaluator, *lot, nobody);
  EXPECT_FALSE(r.Valid);
  EXPECT_EQ(r.Value, 6);
  // A viewer without freight: the second pass is incomplete, 120 - 1.
  TLiveEventValueEvaluator byNobody(event, nobody);
  r = Evaluate(byNobody, *lot, a);
  EXPECT_FALSE(r.Valid);
  EXPECT_EQ(r.Value, 119);
}

TEST_F(TransparentValues, SolverErrorsPassThrough) {
  TLiveEventValueEvaluator evaluator(event, v);
  TBidderValue record;
  lot->SetFormulaOverride(v, "%Freight% * 2");
  EXPECT_EQ(MessageOf<EQuarnelError>([&] { evaluator.EvaluateBidderValue(*lot, a, record); }),
            "The variable \"%Price%\" does not exist in the formula.");
  lot->SetFormulaOverride(v, "%Price% * %Price% + %Freight%");
  EXPECT_EQ(MessageOf<EQuarnelError>([&] { evaluator.EvaluateBidderValue(*lot, a, record); }),
            "The variable \"%Price%\" can only appear once in the formula.");
  // The solver's own check comes first.
  lot->SetFormulaOverride(v, "%Lot1% * %Freight%");
  EXPECT_EQ(MessageOf<EQuarnelError>([&] { evaluator.EvaluateBidderValue(*lot, a, record); }),
            "The variable name \"%Lot1%\" is already used in this formula.  The result variable specified must be "
            "unique to the formula.");
}

TEST_F(TransparentValues, HistoricalViewerUsesHisNewestBids) {
  AddBid(event, 8, v, freight, 50);
  AddBid(event, 9, a, price, 500);
  TLiveEventLotHistoricalValueEvaluator evaluator(event, v);
  evaluator.SetMaxBidNumber(3);
  // a as of bid 3: 120; the viewer's newest freight is 50.
  const TResult r = Evaluate(evaluator, *lot, a);
  EXPECT_EQ(r.Value, 70);
  EXPECT_EQ(r.BidNumber, 2);
}

}  // namespace
