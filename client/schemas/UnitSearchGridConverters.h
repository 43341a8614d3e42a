#pragma once
// Between the search grid's model and stored searches, in both directions. Values travel
// through each clause kind's typed value property; numbers in the grid are in the user's
// locale, numbers in the stored search are machine text.

#include <memory>
#include <string>

#include "client/shell/UnitQVCustomSearch.h"
#include "client/shell/UnitSearchGridModel.h"

inline constexpr const char* SUnknownReferenceObject = "Unknown reference object";
inline constexpr const char* SPropertyTypeNotImplemented = "Property type not implemented";

// The grid's search as a new stored search. One instance per conversion; derived converters
// name their search class and add to the clause conversion.
class TGridSearchToQVCustomSearch {
public:
  virtual ~TGridSearchToQVCustomSearch() = default;

  // "(match any)" is OR, "(match all)" AND.
  virtual int MapGroupOperator(int gridOperator) const;
  // Grid number n is the stored code n - 1 (none is 0).
  virtual int MapClauseOperator(int gridOperator) const;
  virtual void ConvertGroup(TQVSearchClauseGroup& group, const TSearchClauseGroup& gridGroup);
  virtual void ConvertClause(TQVCustomSearchClause& target, const TSearchClause& clause);
  virtual void ConvertChildGroups(TQVSearchClauseGroup& group, const TSearchClauseGroup& gridGroup);
  virtual void ConvertClauses(TQVSearchClauseGroup& group, const TSearchClauseGroup& gridGroup);
  // A template clause gives its own class, a field definition the class of its field type.
  virtual const TQVDataObjectClass& ClauseClassFor(const TSearchClause& clause) const;
  virtual const TQVDataObjectClass& SearchClass() const { return TQVCustomSearch::ClassInfo; }
  // A new stand-alone search of SearchClass; the caller owns it.
  std::unique_ptr<TQVCustomSearch> Convert(const TSearch& gridSearch);
};

// A stored search into the grid's model, whose contexts supply the fields.
class TQVCustomSearchToGridSearch {
public:
  virtual ~TQVCustomSearchToGridSearch() = default;

  virtual int MapGroupOperator(int storedOperator) const;
  virtual int MapClauseOperator(int storedOperator) const;
  virtual void ConvertGroup(TSearchClauseGroup& gridGroup, TQVSearchClauseGroup& group);
  virtual void ConvertClause(TQVCustomSearchClause& clause, TSearchClause& target);
  virtual void ConvertChildGroups(TSearchClauseGroup& gridGroup, TQVSearchClauseGroup& group);
  virtual void ConvertClauses(TSearchClauseGroup& gridGroup, TQVSearchClauseGroup& group);
  // The first field of the contexts, in order, that matches the stored clause; none leaves the
  // grid clause without context and field.
  virtual void FindField(TQVCustomSearchClause& clause, TSearchClause& target);
  virtual bool FieldMatches(const TSearchField& field, TQVCustomSearchClause& clause) const;
  // Empties the grid search's root group (its contexts stay) and fills it.
  void Convert(TQVCustomSearch& customSearch, TSearch& gridSearch);

protected:
  TSearch* FGridSearch = nullptr;
};

// The grid's value text written into a typed property, and back (empty: no value).
void WriteGridValue(TQVProperty& property, const std::string& text);
std::string ReadGridValue(TQVProperty& property);
