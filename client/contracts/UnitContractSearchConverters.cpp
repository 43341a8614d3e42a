/*
 * Pairs a stored contract clause with its grid field by comparing their field codes.
 */
#include "client/contracts/UnitContractSearchConverters.h"

#include "client/shell/UnitSearchGridModel.h"

// Negative codes do not match, even when equal. If either side is not a contract clause, the
// inherited test decides.
bool TQVContractSearchToGridSearch::FieldMatches(const TSearchField& field, TQVCustomSearchClause& clause) const {
  auto* stored = dynamic_cast<TQVContractSearchClause*>(&clause);
  auto* reference = dynamic_cast<TQVContractSearchClause*>(field.GetDataObject());
  if (!stored || !reference) return TQVCustomSearchToGridSearch::FieldMatches(field, clause);
  return stored->SearchFieldCode() >= 0 && stored->SearchFieldCode() == reference->SearchFieldCode();
}
