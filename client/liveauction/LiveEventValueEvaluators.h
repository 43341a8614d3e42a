#pragma once
// What a bid value or a lot is worth for one attendee: a bid value is the attendee's latest bid
// (or its default), a lot its formula over bid values and other lots. Variants use original
// values, quantities, the bids as they stood at an earlier bid, or show another bidder's lot
// value in a viewing bidder's terms.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "client/liveauction/BidderValueList.h"
#include "client/liveauction/LiveEvent.h"

class TBaseLotFormulaEvaluator;

// Resolves a formula variable (name without delimiters) for an attendee; a handler that resolves
// it sets value and handled.
using TLotVariableEvent = std::function<void(TBaseLotFormulaEvaluator& sender, const std::string& name,
                                             Extended& value, bool& handled, const TLiveEventAttendee* attendee)>;

// The postfix form of each formula text met while one question is answered, and a parser that
// holds it, lent to one evaluation at a time.
class TFormulaPostfixCache {
public:
  // A parser with the formula and no variables, given back when the lease ends.
  class TLease {
  public:
    TLease(TLease&& other) noexcept;
    TLease(const TLease&) = delete;
    TLease& operator=(const TLease&) = delete;
    TLease& operator=(TLease&&) = delete;
    ~TLease();
    TSimpleFormulaParser& operator*() const { return *FParser; }
    TSimpleFormulaParser* operator->() const { return FParser; }

  private:
    friend class TFormulaPostfixCache;
    TLease(TSimpleFormulaParser* parser, bool* lent, std::unique_ptr<TSimpleFormulaParser> own);
    TSimpleFormulaParser* FParser;
    bool* FLent;  // the kept parser's flag, or none for a parser of its own
    std::unique_ptr<TSimpleFormulaParser> FOwn;
  };

  // Gives a new parser the formula, as its postfix form when that is known.
  void Prepare(TSimpleFormulaParser& parser, const std::string& formula);
  // The kept parser of the formula when it is free, otherwise (a formula met again while it is
  // being evaluated) a new one.
  TLease Borrow(const std::string& formula);

private:
  struct TEntry {
    std::string Postfix;
    std::unique_ptr<TSimpleFormulaParser> Parser;
    bool Lent = false;
  };
  TEntry& EntryOf(const std::string& formula);

  std::unordered_map<std::string, TEntry> FEntries;
  // Most questions evaluate one formula for attendee after attendee.
  std::pair<const std::string, TEntry>* FLast = nullptr;
};

class TBaseLotFormulaEvaluator : public TLiveEventObject {
public:
  const TLotVariableEvent& GetOnGetVariable() const { return FOnGetVariable; }
  void SetOnGetVariable(TLotVariableEvent handler) { FOnGetVariable = std::move(handler); }
  void SetPostfixCache(TFormulaPostfixCache* cache) { FPostfixCache = cache; }

protected:
  void PrepareParser(TSimpleFormulaParser& parser, const std::string& formula);
  TFormulaPostfixCache* PostfixCache() const { return FPostfixCache; }

private:
  TLotVariableEvent FOnGetVariable;
  TFormulaPostfixCache* FPostfixCache = nullptr;
};

class TBaseLiveEventFormulaEvaluator : public TBaseLotFormulaEvaluator {
public:
  // The parser's lookup: a variable no handler resolves counts 1.0 and makes the result
  // incomplete.
  virtual void GetVariable(TSimpleFormulaParser& sender, const std::string& name, Extended& value, bool& handled);
  // The formula's value for the attendee; false when some variable was not resolved. Errors of
  // the formula pass through.
  virtual bool Evaluate(const std::string& formula, const TLiveEventAttendee* attendee, Extended& value);
  bool EvaluateFormula(const std::string& formula, const TLiveEventAttendee* attendee, Extended& value) {
    return Evaluate(formula, attendee, value);
  }
  const TLiveEventAttendee* GetAttendee() const { return FAttendee; }
  bool GetComplete() const { return FComplete; }

private:
  const TLiveEventAttendee* FAttendee = nullptr;
  bool FComplete = false;
};

// For a free formula text.
class TLiveEventFormulaEvaluator : public TBaseLiveEventFormulaEvaluator {};

class TLotFormulaEvaluator : public TBaseLiveEventFormulaEvaluator {
public:
  // The attendee's formula of the lot.
  virtual bool EvaluateLot(const TLiveEventLot& lot, const TLiveEventAttendee* attendee, Extended& value);
};

// Another bidder's lot value as the amount the viewer would have to bid on the lot's transparent
// bid value, with his own other values, to reach it under his own formula.
class TTransparentLotFormulaEvaluator : public TBaseLotFormulaEvaluator {
public:
  TTransparentLotFormulaEvaluator() = default;

  // The lot's value for the attendee: the known value when one is set.
  virtual bool EvaluateLotValue(const TLiveEventLot& lot, const TLiveEventAttendee* attendee, Extended& value);
  // The viewer's formula solved for the transparent bid value, at the given lot value.
  virtual bool SolveTransparentValue(const TLiveEventLot& lot, const TLiveEventAttendee* attendee, Extended& value,
                                     Extended lotValue, const TLiveEventAttendee* viewer);
  virtual bool Evaluate(const TLiveEventLot& lot, const TLiveEventAttendee* attendee, Extended& value,
                        const TLiveEventAttendee* viewer);

  void SetKnownLotValue(Extended x) {
    FKnownLotValue = x;
    FHasKnownLotValue = true;
  }
  void SetOnGetLotVariable(TLotVariableEvent handler) { FOnGetLotVariable = std::move(handler); }
  void SetOnGetViewerVariable(TLotVariableEvent handler) { FOnGetViewerVariable = std::move(handler); }
  bool GetComplete() const { return FComplete; }

  void GetLotVariable(TBaseLotFormulaEvaluator& sender, const std::string& name, Extended& value, bool& handled,
                      const TLiveEventAttendee* attendee);
  void GetViewerVariable(TSimpleFormulaParser& sender, const std::string& name, Extended& value, bool& handled);

private:
  const TLiveEventAttendee* FAttendee = nullptr;
  const TLiveEventAttendee* FViewer = nullptr;
  bool FComplete = false;
  bool FHasKnownLotValue = false;
  Extended FKnownLotValue = 0;
  TLotVariableEvent FOnGetLotVariable;
  TLotVariableEvent FOnGetViewerVariable;
};

class TLiveEventValueEvaluator;

// Called after every bid value evaluation.
using TBidValueEvent = std::function<void(TLiveEventValueEvaluator& sender, const TLiveEventBidValue& bidValue,
                                          const TLiveEventAttendee* attendee, bool handled, Extended value)>;
// The constructor of an evaluator class, for callers that are given the class.
using TLiveEventValueEvaluatorClass =
    std::unique_ptr<TLiveEventValueEvaluator> (*)(TLiveEvent& event, const TLiveEventAttendee* viewer);

// Serves one question at a time: create it, ask, free it.
class TLiveEventValueEvaluator : public TLiveEventObject {
public:
  TLiveEventValueEvaluator(TLiveEvent& event, const TLiveEventAttendee* viewer);
  static std::unique_ptr<TLiveEventValueEvaluator> Create(TLiveEvent& event, const TLiveEventAttendee* viewer);

  virtual void ResolveVariable(TBaseLotFormulaEvaluator& sender, const std::string& name, Extended& value,
                               bool& handled, const TLiveEventAttendee* attendee);
  virtual void ResolveViewerVariable(TBaseLotFormulaEvaluator& sender, const std::string& name, Extended& value,
                                     bool& handled, const TLiveEventAttendee* attendee);
  // False when the value is not valid. A lot met again while it is being evaluated for the same
  // attendee (formulas that refer to each other in a circle) counts as unresolved.
  virtual bool EvaluateLot(const TLiveEventLot& lot, const TLiveEventAttendee* attendee, Extended& value);
  virtual bool EvaluateBidValue(const TLiveEventBidValue& bidValue, const TLiveEventAttendee* attendee,
                                Extended& value);
  virtual bool EvaluateFormula(const std::string& formula, const TLiveEventAttendee* attendee, Extended& value);
  virtual void NotifyValue(const TLiveEventBidValue& bidValue, const TLiveEventAttendee* attendee, bool handled,
                           Extended value);
  virtual TLiveEventBid* FindBid(const TLiveEventAttendee* attendee, const TLiveEventBidValue& bidValue);
  virtual void SetLotOverride(const TLiveEventLot* lot, Extended value);
  virtual void NoteBid(const TLiveEventAttendee* attendee, const TLiveEventBid& bid);

  bool EvaluateLotValue(const TLiveEventLot& lot, const TLiveEventAttendee* attendee, Extended& value) {
    return EvaluateLot(lot, attendee, value);
  }
  bool EvaluateBidderValue(const TLiveEventLot& lot, const TLiveEventAttendee* attendee, TBidderValue& record);
  void ResetBidderValue(const TLiveEventAttendee* attendee);

  TLiveEvent& GetEvent() const { return *FEvent; }
  const TLiveEventAttendee* GetViewer() const { return FViewer; }
  const TBidderValue& GetRecord() const { return FRecord; }
  void SetOnValue(TBidValueEvent handler) { FOnValue = std::move(handler); }

protected:
  // value * Quantity / QuantityPerBidValue, with the platform's division errors.
  static Extended ExtendByQuantity(const TLiveEventBidValue& bidValue, Extended value);
  TLotVariableEvent ResolveHandler();

private:
  TLiveEvent* FEvent;
  const TLiveEventAttendee* FViewer;
  TBidderValue FRecord;
  const TLiveEventAttendee* FRecordAttendee = nullptr;  // whose Id is Record.AttendeeId
  TBidValueEvent FOnValue;
  const TLiveEventLot* FOverrideLot = nullptr;
  Extended FOverrideValue = 0;
  TFormulaPostfixCache FPostfixCache;
  std::vector<std::pair<const TLiveEventLot*, const TLiveEventAttendee*>> FLotsInProgress;
  // What each variable name stands for, found once and kept while the event's bid values and
  // lots stay as they are. Formulas read their names in the same order for every attendee, so
  // the entry after the last one asked for is tried before the map.
  struct TNamedVariable {
    std::string Name;
    const TLiveEventBidValue* BidValue;
    const TLiveEventLot* Lot;
  };
  const TNamedVariable& NamedVariable(const std::string& name) {
    if (FEvent->GetBidValues().Revision() != FNamedBidValuesRevision ||
        FEvent->GetLots().Revision() != FNamedLotsRevision)
      ForgetNames();
    // The next entry, or the first again once a formula's names were all read.
    if (FNextNamed >= FNamedVariables.size()) FNextNamed = 0;
    if (FNextNamed < FNamedVariables.size() && SameName(FNamedVariables[FNextNamed].Name, name))
      return FNamedVariables[FNextNamed++];
    return LookUpNamedVariable(name);
  }
  // Variable names are short: a loop beats a call to compare.
  static bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  const TNamedVariable& LookUpNamedVariable(const std::string& name);
  void ForgetNames();

  // The short way for a lot formula that names bid values only, taken by this class itself
  // without a value handler (a variant may read bids its own way): the formula's steps with each
  // variable's bid value found once, read as the general way reads it (latest bid, default,
  // else 1 and incomplete). Anything else takes the general way.
  struct TCompiledLotFormula {
    std::shared_ptr<const TSimpleFormulaParser::TCompiledFormula> Steps;  // none: the general way
    std::vector<const TLiveEventBidValue*> BidValues;  // per variable; none: the name means nothing
    std::vector<size_t> Rows;  // per variable, the bid store's row of its bid value
    uint64_t RowsStamp = ~uint64_t(0);  // the bid store's when Rows were found
    bool EachReadOnce = false;  // no variable named twice: nothing to remember within an evaluation
  };
  TCompiledLotFormula& CompiledLotFormula(const std::string& formula);
  bool EvaluateCompiled(TCompiledLotFormula& compiled, const TLiveEventAttendee* attendee, Extended& value);
  std::unordered_map<std::string, TCompiledLotFormula> FCompiledLots;
  std::pair<const std::string, TCompiledLotFormula>* FLastCompiled = nullptr;
  int FPlainReads = -1;  // whether this is the class itself, found on the first evaluation
  std::vector<TNamedVariable> FNamedVariables;
  std::unordered_map<std::string, size_t> FNamedIndex;
  size_t FNextNamed = 0;
  uint64_t FNamedBidValuesRevision = 0;
  uint64_t FNamedLotsRevision = 0;
};

// The bid values' original values; bids are not looked at.
class TLiveEventOriginalValueEvaluator : public TLiveEventValueEvaluator {
public:
  using TLiveEventValueEvaluator::TLiveEventValueEvaluator;
  static std::unique_ptr<TLiveEventValueEvaluator> Create(TLiveEvent& event, const TLiveEventAttendee* viewer);
  bool EvaluateBidValue(const TLiveEventBidValue& bidValue, const TLiveEventAttendee* attendee,
                        Extended& value) override;
};

// Latest bids or defaults, times the quantity per bid value.
class TLiveEventExtendedValueEvaluator : public TLiveEventValueEvaluator {
public:
  using TLiveEventValueEvaluator::TLiveEventValueEvaluator;
  static std::unique_ptr<TLiveEventValueEvaluator> Create(TLiveEvent& event, const TLiveEventAttendee* viewer);
  bool EvaluateBidValue(const TLiveEventBidValue& bidValue, const TLiveEventAttendee* attendee,
                        Extended& value) override;
};

class TLiveEventExtendedOriginalValueEvaluator : public TLiveEventOriginalValueEvaluator {
public:
  using TLiveEventOriginalValueEvaluator::TLiveEventOriginalValueEvaluator;
  static std::unique_ptr<TLiveEventValueEvaluator> Create(TLiveEvent& event, const TLiveEventAttendee* viewer);
  bool EvaluateBidValue(const TLiveEventBidValue& bidValue, const TLiveEventAttendee* attendee,
                        Extended& value) override;
};

// The bids as they stood at a bid number; the viewer's own values always come from his newest
// bids, and bid values flagged AlwaysUseNewestBid always use the newest bid.
class TLiveEventLotHistoricalValueEvaluator : public TLiveEventValueEvaluator {
public:
  using TLiveEventValueEvaluator::TLiveEventValueEvaluator;
  static std::unique_ptr<TLiveEventValueEvaluator> Create(TLiveEvent& event, const TLiveEventAttendee* viewer);

  // -1: no limit.
  void SetMaxBidNumber(int n) { FMaxBidNumber = n; }
  int GetMaxBidNumber() const { return FMaxBidNumber; }

  TLiveEventBid* FindBid(const TLiveEventAttendee* attendee, const TLiveEventBidValue& bidValue) override;
  void ResolveViewerVariable(TBaseLotFormulaEvaluator& sender, const std::string& name, Extended& value,
                             bool& handled, const TLiveEventAttendee* attendee) override;
  void NoteBid(const TLiveEventAttendee* attendee, const TLiveEventBid& bid) override;

private:
  int FMaxBidNumber = -1;
  bool FInViewerPass = false;
};

class TLiveEventExtendedHistoricalValueEvaluator : public TLiveEventLotHistoricalValueEvaluator {
public:
  using TLiveEventLotHistoricalValueEvaluator::TLiveEventLotHistoricalValueEvaluator;
  static std::unique_ptr<TLiveEventValueEvaluator> Create(TLiveEvent& event, const TLiveEventAttendee* viewer);
  bool EvaluateBidValue(const TLiveEventBidValue& bidValue, const TLiveEventAttendee* attendee,
                        Extended& value) override;
};
