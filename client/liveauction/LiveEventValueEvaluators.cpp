/*
 * Works out what a lot is worth to an attendee by evaluating the lot's formula. Names in it
 * resolve to a bid value, read from a bid or a default, or to another lot, which is evaluated in
 * turn. A name that cannot be resolved counts as 1 and makes the evaluation return false.
 * EvaluateLot picks the way: compiled steps for the plain case, a general evaluator otherwise, and
 * a solved formula when a viewer is to see a lot through its transparent bid value. The variants
 * change which amount is read, while the formula cache, the lots in progress and the bidder record
 * are shared by nested evaluations.
 */
#include "client/liveauction/LiveEventValueEvaluators.h"

#include <algorithm>
#include <typeinfo>

#include "client/liveauction/LiveEventBids.h"

// ---- Formula evaluators ------------------------------------------------------------------------

TFormulaPostfixCache::TLease::TLease(TSimpleFormulaParser* parser, bool* lent,
                                     std::unique_ptr<TSimpleFormulaParser> own)
    : FParser(parser), FLent(lent), FOwn(std::move(own)) {}

// The source gives up both pointers, so the parser is handed back once, by the lease that ends up
// holding it.
TFormulaPostfixCache::TLease::TLease(TLease&& other) noexcept
    : FParser(other.FParser), FLent(other.FLent), FOwn(std::move(other.FOwn)) {
  other.FParser = nullptr;
  other.FLent = nullptr;
}

TFormulaPostfixCache::TLease::~TLease() {
  // Without a flag the parser is the lease's own and goes away with it; there is nothing to hand
  // back.
  if (!FLent) return;
  // The handler may refer to objects of the borrower, so it must not stay on a parser that the
  // cache will lend again.
  FParser->SetOnGetVariable({});
  *FLent = false;
}

// Finds the cached conversion of a formula or makes it. The last entry used is tried first, which
// saves the search when the same formula is evaluated for many attendees in a row.
TFormulaPostfixCache::TEntry& TFormulaPostfixCache::EntryOf(const std::string& formula) {
  if (FLast && FLast->first == formula) return FLast->second;
  const auto found = FEntries.find(formula);
  if (found != FEntries.end()) {
    FLast = &*found;
    return found->second;
  }
  auto parser = NewLiveEventFormulaParser();
  parser->SetFormula(formula);
  // A formula that does not convert raises here, as its evaluation would, and is not kept.
  std::string postfix = parser->GetPostfixFormula();
  // The entry is added after the conversion has succeeded, so a formula that raises leaves no
  // half-filled entry behind.
  const auto added = FEntries.try_emplace(formula).first;
  added->second.Postfix = std::move(postfix);
  added->second.Parser = std::move(parser);
  FLast = &*added;
  return added->second;
}

// Hands over the converted form, so the parser need not convert the formula again.
void TFormulaPostfixCache::Prepare(TSimpleFormulaParser& parser, const std::string& formula) {
  parser.SetPostfixFormula(EntryOf(formula).Postfix);
}

TFormulaPostfixCache::TLease TFormulaPostfixCache::Borrow(const std::string& formula) {
  TEntry& entry = EntryOf(formula);
  // Two lots can have the same formula text, and one may be evaluated while the other is still
  // running. The inner one gets its own parser, because sharing would overwrite the state of the
  // outer one.
  if (entry.Lent) {
    auto own = NewLiveEventFormulaParser();
    own->SetPostfixFormula(entry.Postfix);
    // Taken before the move in the return statement, since the order in which arguments are
    // evaluated is not fixed.
    TSimpleFormulaParser* raw = own.get();
    return TLease(raw, nullptr, std::move(own));
  }
  // Values found in an earlier evaluation must not be taken for this one's.
  entry.Parser->ClearVariables();
  entry.Lent = true;
  return TLease(entry.Parser.get(), &entry.Lent, nullptr);
}

void TBaseLotFormulaEvaluator::PrepareParser(TSimpleFormulaParser& parser, const std::string& formula) {
  if (FPostfixCache)
    FPostfixCache->Prepare(parser, formula);
  else
    parser.SetFormula(formula);
}

void TBaseLiveEventFormulaEvaluator::GetVariable(TSimpleFormulaParser&, const std::string& name, Extended& value,
                                                 bool& handled) {
  if (!handled && GetOnGetVariable()) GetOnGetVariable()(*this, name, value, handled, FAttendee);
  // One unresolved name is enough to mark the whole evaluation incomplete; later names cannot undo
  // that.
  FComplete = FComplete && handled;
  if (!handled) {
    // A neutral 1 lets the formula run to its end without dividing by a missing zero. The caller
    // learns from the false result that the value is not complete.
    value = 1.0L;
    handled = true;
  }
}

// Returns whether all names that were read could be resolved; value is set in either case unless
// the evaluation raises. A cached parser is borrowed when there is a cache, otherwise a fresh one
// converts the formula.
bool TBaseLiveEventFormulaEvaluator::Evaluate(const std::string& formula, const TLiveEventAttendee* attendee,
                                              Extended& value) {
  FAttendee = attendee;
  const auto evaluate = [this, &value](TSimpleFormulaParser& parser) {
    // Each variable is looked up once per evaluation, however often the formula names it.
    constexpr size_t LocalSlots = 32;
    struct TKnown {
      TBaseLiveEventFormulaEvaluator* Self;
      TSimpleFormulaParser* Parser;
      // One bit per local slot tells whether its value has been found, so the slots must not
      // outnumber the 32 bits.
      uint32_t Mask = 0;
      Extended Values[LocalSlots] = {};
      // Slots beyond the local ones, with a flag for found: slot 35 is kept at index 3.
      std::vector<std::pair<bool, Extended>> More;
      Extended Read(size_t slot, const std::string& name) {
        if (slot < LocalSlots) {
          if (Mask & (1u << slot)) return Values[slot];
        } else if (slot - LocalSlots < More.size() && More[slot - LocalSlots].first) {
          return More[slot - LocalSlots].second;
        }
        Extended v = 0;
        bool handled = false;
        // Unresolved names come back as 1 and are remembered like the others, so the handler is
        // asked about them once too.
        Self->GetVariable(*Parser, name, v, handled);
        if (slot < LocalSlots) {
          Values[slot] = v;
          Mask |= 1u << slot;
        } else {
          if (More.size() <= slot - LocalSlots) More.resize(slot - LocalSlots + 1);
          More[slot - LocalSlots] = {true, v};
        }
        return v;
      }
    } known{this, &parser};
    // Reset for each run, since the flag is only ever lowered while names are read.
    FComplete = true;
    value = parser.EvaluateReading([&known](size_t slot, const std::string& name) { return known.Read(slot, name); });
  };
  if (TFormulaPostfixCache* cache = PostfixCache()) {
    // The lease lasts until the end of this block and returns the parser even when the evaluation
    // raises.
    const TFormulaPostfixCache::TLease parser = cache->Borrow(formula);
    evaluate(*parser);
  } else {
    const std::unique_ptr<TSimpleFormulaParser> parser = NewLiveEventFormulaParser();
    parser->SetFormula(formula);
    evaluate(*parser);
  }
  return FComplete;
}

// The formula is chosen per attendee, so the same lot can be worked out differently for two of
// them.
bool TLotFormulaEvaluator::EvaluateLot(const TLiveEventLot& lot, const TLiveEventAttendee* attendee, Extended& value) {
  return Evaluate(lot.FormulaFor(attendee), attendee, value);
}

// ---- Transparent lot values --------------------------------------------------------------------

void TTransparentLotFormulaEvaluator::GetLotVariable(TBaseLotFormulaEvaluator&, const std::string& name,
                                                     Extended& value, bool& handled,
                                                     const TLiveEventAttendee* attendee) {
  if (!handled && FOnGetLotVariable) FOnGetLotVariable(*this, name, value, handled, attendee);
}

void TTransparentLotFormulaEvaluator::GetViewerVariable(TSimpleFormulaParser&, const std::string& name,
                                                        Extended& value, bool& handled) {
  // Names are resolved for the viewer here, not for the attendee whose lot is being shown.
  if (!handled && FOnGetViewerVariable) FOnGetViewerVariable(*this, name, value, handled, FViewer);
  FComplete = FComplete && handled;
  if (!handled) {
    value = 1.0L;
    handled = true;
  }
}

bool TTransparentLotFormulaEvaluator::EvaluateLotValue(const TLiveEventLot& lot, const TLiveEventAttendee* attendee,
                                                       Extended& value) {
  // A value set from outside replaces the lot's formula altogether and counts as complete.
  if (FHasKnownLotValue) {
    value = FKnownLotValue;
    return true;
  }
  // A separate evaluator keeps the completeness of the lot's own formula apart from that of the
  // viewer's formula solved afterwards.
  TLotFormulaEvaluator evaluator;
  evaluator.SetPostfixCache(PostfixCache());
  evaluator.SetOnGetVariable([this](TBaseLotFormulaEvaluator& sender, const std::string& name, Extended& v,
                                    bool& handled, const TLiveEventAttendee* a) {
    GetLotVariable(sender, name, v, handled, a);
  });
  return evaluator.EvaluateLot(lot, attendee, value);
}

namespace {

// Whether the postfix text holds the variable token (wrapped in "%"), as the solver matches it.
bool HoldsVariable(const TSimpleFormulaParser& parser, const std::string& postfix, const std::string& wrapped) {
  const std::unique_ptr<TFormulaStringParser> tokenizer = parser.CreateTokenizer();
  tokenizer->SetText(postfix);
  std::string token;
  uint8_t kind = 0;
  while (tokenizer->NextToken(token, kind))
    if (kind == tkVariable && token == wrapped) return true;
  return false;
}

}  // namespace

// Finds the transparent bid value that would give the viewer the same lot value. The viewer's
// formula is solved for that variable and the known lot value is put in. If that formula is the
// transparent value times 4 and the lot value is 200, the result is 50.
bool TTransparentLotFormulaEvaluator::SolveTransparentValue(const TLiveEventLot& lot, const TLiveEventAttendee*,
                                                            Extended& value, Extended lotValue,
                                                            const TLiveEventAttendee* viewer) {
  FViewer = viewer;
  const std::unique_ptr<TSimpleFormulaParser> parser = NewLiveEventFormulaParser();
  PrepareParser(*parser, lot.FormulaFor(viewer));
  parser->SetOnGetVariable([this](TSimpleFormulaParser& sender, const std::string& name, Extended& v, bool& handled) {
    GetViewerVariable(sender, name, v, handled);
  });
  FComplete = true;
  const std::string transparent = lot.GetTransparentBidValue()->GetFieldName();
  const std::string solved = parser->SolveFor(transparent, lot.GetFieldName());
  // The solver hands back a formula without the variable unchanged; the viewer would then be
  // shown his own lot value, so a missing transparent bid value is an error here.
  if (!HoldsVariable(*parser, parser->GetPostfixFormula(), "%" + transparent + "%"))
    throw EQuarnelError(Format(SFormulaVariableMissing, {"%" + transparent + "%"}));
  // Replaces the formula only after the check above, which has to look at the original one.
  parser->SetPostfixFormula(solved);
  // In the solved formula the lot's own field name stands for the lot value; the other names go to
  // the viewer handler.
  parser->SetVariable(lot.GetFieldName(), lotValue);
  value = parser->Evaluate();
  return FComplete;
}

bool TTransparentLotFormulaEvaluator::Evaluate(const TLiveEventLot& lot, const TLiveEventAttendee* attendee,
                                               Extended& value, const TLiveEventAttendee* viewer) {
  FAttendee = attendee;
  FViewer = viewer;
  Extended lotValue = 0;
  // An incomplete lot value is passed on as it is, because solving from it would give a misleading
  // figure.
  if (!EvaluateLotValue(lot, attendee, lotValue)) {
    value = lotValue;
    return false;
  }
  return SolveTransparentValue(lot, attendee, value, lotValue, viewer);
}

// ---- Value evaluators --------------------------------------------------------------------------

TLiveEventValueEvaluator::TLiveEventValueEvaluator(TLiveEvent& event, const TLiveEventAttendee* viewer)
    : FEvent(&event), FViewer(viewer) {}

std::unique_ptr<TLiveEventValueEvaluator> TLiveEventValueEvaluator::Create(TLiveEvent& event,
                                                                           const TLiveEventAttendee* viewer) {
  return std::make_unique<TLiveEventValueEvaluator>(event, viewer);
}

// The handler holds this evaluator by address and may be used only while the evaluator exists.
TLotVariableEvent TLiveEventValueEvaluator::ResolveHandler() {
  return [this](TBaseLotFormulaEvaluator& sender, const std::string& name, Extended& value, bool& handled,
                const TLiveEventAttendee* attendee) { ResolveVariable(sender, name, value, handled, attendee); };
}

// Drops what was remembered by name. Those entries point at bid values and lots, which may have
// changed, and FLastCompiled points into the map being emptied. The revisions noted at the end
// tell later calls when this is needed again.
void TLiveEventValueEvaluator::ForgetNames() {
  FCompiledLots.clear();
  FLastCompiled = nullptr;
  FNamedVariables.clear();
  FNamedIndex.clear();
  FNextNamed = 0;
  FNamedBidValuesRevision = FEvent->GetBidValues().Revision();
  FNamedLotsRevision = FEvent->GetLots().Revision();
}

const TLiveEventValueEvaluator::TNamedVariable& TLiveEventValueEvaluator::LookUpNamedVariable(
    const std::string& name) {
  auto at = FNamedIndex.find(name);
  if (at == FNamedIndex.end()) {
    const TLiveEventBidValue* bidValue = FEvent->GetBidValues().FindByFieldName(name);
    // A bid value takes precedence over a lot with the same field name.
    const TLiveEventLot* lot = bidValue ? nullptr : FEvent->GetLots().FindByFieldName(name);
    // A name that matches neither is stored too, with two null pointers, so it is not searched for
    // again.
    FNamedVariables.push_back({name, bidValue, lot});
    at = FNamedIndex.emplace(name, FNamedVariables.size() - 1).first;
  }
  FNextNamed = at->second + 1;
  return FNamedVariables[at->second];
}

void TLiveEventValueEvaluator::ResolveVariable(TBaseLotFormulaEvaluator&, const std::string& name, Extended& value,
                                               bool& handled, const TLiveEventAttendee* attendee) {
  handled = false;
  // Copied out: a lot's evaluation adds names.
  const TNamedVariable& named = NamedVariable(name);
  const TLiveEventBidValue* bidValue = named.BidValue;
  const TLiveEventLot* lot = named.Lot;
  if (bidValue) {
    handled = EvaluateBidValue(*bidValue, attendee, value);
  } else if (lot) {
    // Leads back into EvaluateLot, whose list of lots in progress stops circular references.
    handled = EvaluateLot(*lot, attendee, value);
  }
}

void TLiveEventValueEvaluator::ResolveViewerVariable(TBaseLotFormulaEvaluator& sender, const std::string& name,
                                                     Extended& value, bool& handled,
                                                     const TLiveEventAttendee* attendee) {
  ResolveVariable(sender, name, value, handled, attendee);
}

// A bid comes first and the default second. With neither, value is left as it was and the result
// is false.
bool TLiveEventValueEvaluator::EvaluateBidValue(const TLiveEventBidValue& bidValue, const TLiveEventAttendee* attendee,
                                                Extended& value) {
  bool result = false;
  if (const TLiveEventBid* bid = FindBid(attendee, bidValue)) {
    value = bid->GetBaseAmount();
    // Defaults are not noted, as they have no bid number.
    NoteBid(attendee, *bid);
    result = true;
  } else if (bidValue.HasDefaultValue()) {
    value = bidValue.GetDefaultValue();
    result = true;
  }
  // Listeners are told about failures as well; the flag says whether the value means anything.
  NotifyValue(bidValue, attendee, result, value);
  return result;
}

void TLiveEventValueEvaluator::NotifyValue(const TLiveEventBidValue& bidValue, const TLiveEventAttendee* attendee,
                                           bool handled, Extended value) {
  if (FOnValue) FOnValue(*this, bidValue, attendee, handled, value);
}

TLiveEventBid* TLiveEventValueEvaluator::FindBid(const TLiveEventAttendee* attendee, const TLiveEventBidValue& bidValue) {
  return FEvent->GetBids().LatestBid(attendee, &bidValue);
}

// Fixes the value of one lot. It takes effect where that lot is shown through its transparent bid
// value, and the lot is matched by address.
void TLiveEventValueEvaluator::SetLotOverride(const TLiveEventLot* lot, Extended value) {
  FOverrideLot = lot;
  FOverrideValue = value;
}

void TLiveEventValueEvaluator::NoteBid(const TLiveEventAttendee* attendee, const TLiveEventBid& bid) {
  // The id is compared as well, so a different object for the same attendee still counts. The
  // record keeps the highest bid number seen, whatever order the bids are read in.
  if (attendee && (attendee == FRecordAttendee || attendee->GetId() == FRecord.AttendeeId))
    FRecord.BidNumber = std::max(FRecord.BidNumber, bid.GetNumber());
}

bool TLiveEventValueEvaluator::EvaluateLot(const TLiveEventLot& lot, const TLiveEventAttendee* attendee,
                                           Extended& value) {
  const std::pair<const TLiveEventLot*, const TLiveEventAttendee*> key(&lot, attendee);
  // The same lot for the same attendee is already being worked out further up, so the formulas run
  // in a circle. The inner one counts as an unresolved 1, which makes the outer results incomplete
  // instead of recursing without end. The same lot for another attendee is not a circle.
  if (std::find(FLotsInProgress.begin(), FLotsInProgress.end(), key) != FLotsInProgress.end()) {
    value = 1.0L;
    return false;
  }
  FLotsInProgress.push_back(key);
  // Removes the entry on each way out, including an exception; a leftover entry would make later
  // evaluations look circular.
  struct TPop {
    std::vector<std::pair<const TLiveEventLot*, const TLiveEventAttendee*>>& Stack;
    ~TPop() { Stack.pop_back(); }
  } pop{FLotsInProgress};

  // Without a viewer, or without a transparent bid value to solve for, the lot's value itself is
  // the answer.
  if (!FViewer || !lot.GetTransparentBidValue()) {
    // The compiled way reads bids directly and would pass over what a derived class overrides, so
    // it is kept for exactly this class. The test is made on first use, because within the base
    // constructor the type would still be the base class.
    if (FPlainReads < 0) FPlainReads = typeid(*this) == typeid(TLiveEventValueEvaluator) ? 1 : 0;
    // The compiled way does not notify, so a listener calls for the general one.
    if (FPlainReads == 1 && !FOnValue) {
      TCompiledLotFormula& compiled = CompiledLotFormula(lot.FormulaFor(attendee));
      if (compiled.Steps) return EvaluateCompiled(compiled, attendee, value);
    }
    TLotFormulaEvaluator evaluator;
    evaluator.SetPostfixCache(&FPostfixCache);
    evaluator.SetOnGetVariable(ResolveHandler());
    return evaluator.EvaluateLot(lot, attendee, value);
  }
  TTransparentLotFormulaEvaluator evaluator;
  evaluator.SetPostfixCache(&FPostfixCache);
  // The override replaces the attendee's side of the calculation; the viewer's formula is still
  // solved.
  if (&lot == FOverrideLot) evaluator.SetKnownLotValue(FOverrideValue);
  evaluator.SetOnGetLotVariable(ResolveHandler());
  evaluator.SetOnGetViewerVariable([this](TBaseLotFormulaEvaluator& sender, const std::string& name, Extended& v,
                                          bool& handled, const TLiveEventAttendee* a) {
    ResolveViewerVariable(sender, name, v, handled, a);
  });
  return evaluator.Evaluate(lot, attendee, value, FViewer);
}

// Returns the entry for a formula, compiling it when needed. An entry without steps means that the
// formula has to go the general way. Such entries are kept, so the attempt is not repeated at each
// evaluation.
TLiveEventValueEvaluator::TCompiledLotFormula& TLiveEventValueEvaluator::CompiledLotFormula(
    const std::string& formula) {
  // Compiled entries hold pointers to bid values, so a change in either list discards them before
  // they are used.
  if (FEvent->GetBidValues().Revision() != FNamedBidValuesRevision ||
      FEvent->GetLots().Revision() != FNamedLotsRevision)
    ForgetNames();
  // Steps read numbers with the decimal separator of their time.
  const auto current = [](const TCompiledLotFormula& compiled) {
    return !compiled.Steps || compiled.Steps->DecimalSeparator == FormatSettings().DecimalSeparator;
  };
  if (FLastCompiled && FLastCompiled->first == formula && current(FLastCompiled->second)) return FLastCompiled->second;
  const auto [at, added] = FCompiledLots.try_emplace(formula);
  FLastCompiled = &*at;
  TCompiledLotFormula& compiled = at->second;
  if (!added && current(compiled)) return compiled;
  // Clears an outdated entry before compiling it again, so that leaving early below cannot leave
  // old steps in place.
  compiled = {};
  try {
    auto steps = FPostfixCache.Borrow(formula)->CompiledFormula();
    std::vector<const TLiveEventBidValue*> bidValues;
    for (const auto& variable : steps->Variables) {
      const TLiveEventBidValue* bidValue = FEvent->GetBidValues().FindByFieldName(variable.Name);
      // A formula that names another lot stays without steps, as nested lots need the circle check
      // and viewer handling of EvaluateLot.
      if (!bidValue && FEvent->GetLots().FindByFieldName(variable.Name)) return compiled;
      // A name that matches nothing is entered as null, which keeps the positions in line with the
      // variable slots.
      bidValues.push_back(bidValue);
    }
    size_t reads = 0;
    for (const auto& step : steps->Steps) reads += step.Op == TSimpleFormulaParser::TCompiledFormula::opVariable;
    // With as many reads as variables there is nothing to remember between reads: A + B has two of
    // each, while A * A has two reads of one variable.
    compiled.EachReadOnce = reads == steps->Variables.size();
    // Set after the steps that can raise, so a failure leaves the entry without steps.
    compiled.Steps = std::move(steps);
    compiled.BidValues = std::move(bidValues);
  } catch (const std::exception&) {
    // The general way raises it where it should.
  }
  return compiled;
}

// Does directly what EvaluateBidValue and NoteBid do through calls, so a change to the order of
// bid, default and unresolved there has to be made here as well.
bool TLiveEventValueEvaluator::EvaluateCompiled(TCompiledLotFormula& compiled, const TLiveEventAttendee* attendee,
                                                Extended& value) {
  bool complete = true;
  const bool record = attendee && (attendee == FRecordAttendee || attendee->GetId() == FRecord.AttendeeId);
  TLiveEventBids& bids = FEvent->GetBids();
  const std::vector<const TLiveEventBidValue*>& bidValues = compiled.BidValues;
  // Row numbers hold for one state of the bids; a different stamp means they have to be looked up
  // again.
  if (compiled.RowsStamp != bids.RowsStamp()) {
    // Slots without a bid value keep 0, which is not used, because fetch tests the bid value
    // first.
    compiled.Rows.assign(bidValues.size(), 0);
    for (size_t slot = 0; slot < bidValues.size(); ++slot)
      if (bidValues[slot]) compiled.Rows[slot] = bids.RowNumber(bidValues[slot]);
    compiled.RowsStamp = bids.RowsStamp();
  }
  const size_t* rows = compiled.Rows.data();
  TLiveEventBid* const* latest = bids.LatestBidsOf(attendee);
  const auto fetch = [&](uint32_t slot) -> Extended {
    // The value and result of an unresolved name, as in the general way.
    Extended v = 1.0L;
    bool handled = false;
    if (const TLiveEventBidValue* bidValue = bidValues[slot]) {
      if (const TLiveEventBid* bid = latest[rows[slot]]) {
        v = bid->GetBaseAmount();
        // Noted for the attendee of the bidder record alone; record is settled once, before the
        // reads begin.
        if (record) FRecord.BidNumber = std::max(FRecord.BidNumber, bid->GetNumber());
        handled = true;
      } else if (bidValue->HasDefaultValue()) {
        v = bidValue->GetDefaultValue();
        handled = true;
      }
    }
    complete = complete && handled;
    return v;
  };
  if (compiled.EachReadOnce) {
    value = TSimpleFormulaParser::Run(*compiled.Steps, fetch);
    return complete;
  }
  // Each variable is read once per evaluation, when the steps first need it, as the general way
  // reads it.
  constexpr size_t LocalSlots = 32;
  // Left unset on purpose: a slot is read only after its bit in mask says that it was filled.
  Extended known[LocalSlots];
  uint32_t mask = 0;
  std::vector<std::pair<bool, Extended>> more;
  value = TSimpleFormulaParser::Run(*compiled.Steps, [&](uint32_t slot) -> Extended {
    if (slot < LocalSlots) {
      if (mask & (1u << slot)) return known[slot];
      known[slot] = fetch(slot);
      mask |= 1u << slot;
      return known[slot];
    }
    if (more.size() <= slot - LocalSlots) more.resize(slot - LocalSlots + 1);
    auto& [seen, v] = more[slot - LocalSlots];
    // The flag is set after the fetch, so a slot counts as seen once its value is there.
    if (!seen) v = fetch(slot), seen = true;
    return v;
  });
  return complete;
}

// Evaluates a formula that belongs to no lot, with names resolved as in lot formulas. Lots it
// names are evaluated in full.
bool TLiveEventValueEvaluator::EvaluateFormula(const std::string& formula, const TLiveEventAttendee* attendee,
                                               Extended& value) {
  TLiveEventFormulaEvaluator evaluator;
  evaluator.SetPostfixCache(&FPostfixCache);
  evaluator.SetOnGetVariable(ResolveHandler());
  return evaluator.Evaluate(formula, attendee, value);
}

// Has to run before an evaluation that is to be recorded, since NoteBid adds to whatever number
// the record holds. Without an attendee no bid is noted.
void TLiveEventValueEvaluator::ResetBidderValue(const TLiveEventAttendee* attendee) {
  ClearBidderValue(FRecord);
  FRecordAttendee = attendee;
  if (attendee) FRecord.AttendeeId = attendee->GetId();
}

// Evaluates a lot and reports with the value the highest number among the attendee's bids that
// went into it. The value is stored even when the evaluation is incomplete, so Valid has to be
// checked first.
bool TLiveEventValueEvaluator::EvaluateBidderValue(const TLiveEventLot& lot, const TLiveEventAttendee* attendee,
                                                   TBidderValue& record) {
  ResetBidderValue(attendee);
  Extended v = 0;
  const bool ok = EvaluateLot(lot, attendee, v);
  FRecord.Valid = ok;
  FRecord.Value = v;
  record = FRecord;
  return ok;
}

// Turns a price per pricing unit into the price of the whole quantity: 12 per 100 with a quantity
// of 250 gives 12 * 250 / 100 = 30. A pricing quantity of zero raises.
Extended TLiveEventValueEvaluator::ExtendByQuantity(const TLiveEventBidValue& bidValue, Extended value) {
  return DivideExtended(value * bidValue.GetQuantity(), bidValue.GetQuantityPerBidValue());
}

// ---- Variants ----------------------------------------------------------------------------------

std::unique_ptr<TLiveEventValueEvaluator> TLiveEventOriginalValueEvaluator::Create(TLiveEvent& event,
                                                                                   const TLiveEventAttendee* viewer) {
  return std::make_unique<TLiveEventOriginalValueEvaluator>(event, viewer);
}

// Reads the original value in place of a bid, so the result does not depend on the attendee and no
// bid is noted. Without an original value, value is left alone.
bool TLiveEventOriginalValueEvaluator::EvaluateBidValue(const TLiveEventBidValue& bidValue,
                                                        const TLiveEventAttendee* attendee, Extended& value) {
  const bool result = bidValue.HasOriginalValue();
  if (result) value = bidValue.GetOriginalValue();
  NotifyValue(bidValue, attendee, result, value);
  return result;
}

std::unique_ptr<TLiveEventValueEvaluator> TLiveEventExtendedValueEvaluator::Create(TLiveEvent& event,
                                                                                   const TLiveEventAttendee* viewer) {
  return std::make_unique<TLiveEventExtendedValueEvaluator>(event, viewer);
}

bool TLiveEventExtendedValueEvaluator::EvaluateBidValue(const TLiveEventBidValue& bidValue,
                                                        const TLiveEventAttendee* attendee, Extended& value) {
  const bool result = TLiveEventValueEvaluator::EvaluateBidValue(bidValue, attendee, value);
  if (result) value = ExtendByQuantity(bidValue, value);
  // The base has already notified with the unit value; this second call carries the extended one.
  NotifyValue(bidValue, attendee, result, value);
  return result;
}

std::unique_ptr<TLiveEventValueEvaluator> TLiveEventExtendedOriginalValueEvaluator::Create(
    TLiveEvent& event, const TLiveEventAttendee* viewer) {
  return std::make_unique<TLiveEventExtendedOriginalValueEvaluator>(event, viewer);
}

bool TLiveEventExtendedOriginalValueEvaluator::EvaluateBidValue(const TLiveEventBidValue& bidValue,
                                                                const TLiveEventAttendee* attendee, Extended& value) {
  // The unit value comes from the original value here, and is notified there before it is
  // extended.
  const bool result = TLiveEventOriginalValueEvaluator::EvaluateBidValue(bidValue, attendee, value);
  if (result) value = ExtendByQuantity(bidValue, value);
  NotifyValue(bidValue, attendee, result, value);
  return result;
}

std::unique_ptr<TLiveEventValueEvaluator> TLiveEventLotHistoricalValueEvaluator::Create(
    TLiveEvent& event, const TLiveEventAttendee* viewer) {
  return std::make_unique<TLiveEventLotHistoricalValueEvaluator>(event, viewer);
}

TLiveEventBid* TLiveEventLotHistoricalValueEvaluator::FindBid(const TLiveEventAttendee* attendee,
                                                              const TLiveEventBidValue& bidValue) {
  // The newest bid is used when no limit is set, while the viewer's own names are resolved, and
  // for bid values marked to ignore history.
  if (FMaxBidNumber < 0 || FInViewerPass || bidValue.GetAlwaysUseNewestBid())
    return TLiveEventValueEvaluator::FindBid(attendee, bidValue);
  // The cell is in number order: the last bid not above the limit.
  const std::vector<TLiveEventBid*>& cell = GetEvent().GetBids().GetCell(attendee, &bidValue);
  // With bids 3, 5 and 9 and a limit of 6, the search stops at 9 and the one before it, 5, is
  // returned. A limit of 2 finds no bid, and the default applies if there is one.
  const auto after = std::upper_bound(cell.begin(), cell.end(), FMaxBidNumber,
                                      [](int n, const TLiveEventBid* b) { return n < b->GetNumber(); });
  return after == cell.begin() ? nullptr : *(after - 1);
}

void TLiveEventLotHistoricalValueEvaluator::ResolveViewerVariable(TBaseLotFormulaEvaluator& sender,
                                                                  const std::string& name, Extended& value,
                                                                  bool& handled, const TLiveEventAttendee* attendee) {
  // Marks the reads that follow as the viewer's, so FindBid leaves the limit aside and NoteBid
  // does not record them.
  FInViewerPass = true;
  struct TReset {
    bool& Flag;
    // Lowered by a destructor so that an exception cannot leave the flag up and switch the limit
    // off for later reads.
    ~TReset() { Flag = false; }
  } reset{FInViewerPass};
  TLiveEventValueEvaluator::ResolveViewerVariable(sender, name, value, handled, attendee);
}

void TLiveEventLotHistoricalValueEvaluator::NoteBid(const TLiveEventAttendee* attendee, const TLiveEventBid& bid) {
  // Bids read without regard to the limit are left out, as their numbers could lie above it and
  // distort the record.
  if (FInViewerPass || (bid.GetBidValue() && bid.GetBidValue()->GetAlwaysUseNewestBid())) return;
  TLiveEventValueEvaluator::NoteBid(attendee, bid);
}

std::unique_ptr<TLiveEventValueEvaluator> TLiveEventExtendedHistoricalValueEvaluator::Create(
    TLiveEvent& event, const TLiveEventAttendee* viewer) {
  return std::make_unique<TLiveEventExtendedHistoricalValueEvaluator>(event, viewer);
}

// Picks the bid under the history limit first and extends its amount by the quantity afterwards.
bool TLiveEventExtendedHistoricalValueEvaluator::EvaluateBidValue(const TLiveEventBidValue& bidValue,
                                                                  const TLiveEventAttendee* attendee, Extended& value) {
  const bool result = TLiveEventLotHistoricalValueEvaluator::EvaluateBidValue(bidValue, attendee, value);
  if (result) value = ExtendByQuantity(bidValue, value);
  NotifyValue(bidValue, attendee, result, value);
  return result;
}
