#pragma once
// The search grid's converters for company searches: company clauses carry their own kind and,
// for the profile statuses, the profile schema of the field they were made from.

#include "client/schemas/UnitSearchGridConverters.h"
#include "client/suppliers/UnitQVCompanySearch.h"

class TGridSearchToQVCompanySearch : public TGridSearchToQVCustomSearch {
public:
  void ConvertClause(TQVCustomSearchClause& target, const TSearchClause& clause) override;
  const TQVDataObjectClass& SearchClass() const override { return TQVCompanySearch::ClassInfo; }
};

class TQVCompanySearchToGridSearch : public TQVCustomSearchToGridSearch {
public:
  // Two company clauses match by kind and, for profile statuses, by schema.
  bool FieldMatches(const TSearchField& field, TQVCustomSearchClause& clause) const override;
};
