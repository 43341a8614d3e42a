#pragma once
// The search grid's converters for contract searches: a grid clause made from a contract field
// becomes a clause of that field's class, and a stored contract clause finds the grid field of
// its field code.

#include "client/contracts/UnitQVContractSearch.h"
#include "client/schemas/UnitSearchGridConverters.h"

class TGridSearchToQVContractSearch : public TGridSearchToQVCustomSearch {
public:
  const TQVDataObjectClass& SearchClass() const override { return TQVContractSearch::ClassInfo; }
};

class TQVContractSearchToGridSearch : public TQVCustomSearchToGridSearch {
public:
  bool FieldMatches(const TSearchField& field, TQVCustomSearchClause& clause) const override;
};
