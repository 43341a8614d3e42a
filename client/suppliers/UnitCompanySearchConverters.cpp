/*
 * Carries company search clauses between stored searches and the search grid, adding the
 * company-specific part to the base converters. One direction copies the schema id into the
 * clause, and the other compares it to find the field a stored clause belongs to.
 */
#include "client/suppliers/UnitCompanySearchConverters.h"

void TGridSearchToQVCompanySearch::ConvertClause(TQVCustomSearchClause& target, const TSearchClause& clause) {
  if (auto* company = dynamic_cast<TQVCompanySearchClause*>(&target)) company->GetSearchField();
  if (auto* status = dynamic_cast<TQVCompanySearchClauseProfileOptionStatus*>(&target)) {
    // The schema id comes from the field's data object; if that is not a profile status, the
    // target's id is left alone.
    if (auto* source = dynamic_cast<TQVCompanySearchClauseProfileOptionStatus*>(clause.Field()->GetDataObject()))
      status->GetSchemaID().SetAsString(source->GetSchemaID().GetAsString());
  }
  TGridSearchToQVCustomSearch::ConvertClause(target, clause);
}

bool TQVCompanySearchToGridSearch::FieldMatches(const TSearchField& field, TQVCustomSearchClause& clause) const {
  auto* stored = dynamic_cast<TQVCompanySearchClause*>(&clause);
  auto* reference = dynamic_cast<TQVCompanySearchClause*>(field.GetDataObject());
  if (!stored || !reference) return TQVCustomSearchToGridSearch::FieldMatches(field, clause);
  if (stored->GetSearchField().GetAsInteger() != reference->GetSearchField().GetAsInteger()) return false;
  auto* storedStatus = dynamic_cast<TQVCompanySearchClauseProfileOptionStatus*>(stored);
  auto* referenceStatus = dynamic_cast<TQVCompanySearchClauseProfileOptionStatus*>(reference);
  // With equal kinds, schemas "3" and "5" do not match; clauses without a schema match on kind
  // alone.
  if (storedStatus && referenceStatus)
    return storedStatus->GetSchemaID().GetAsString() == referenceStatus->GetSchemaID().GetAsString();
  return true;
}
