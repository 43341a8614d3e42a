#pragma once
// What the search grid edits: its own search (root "(match any)"), and the rules the grid's
// cells follow that need no widget: which field names and operator captions a cell offers, the
// field a name picks, and the check of a clause after its context, field or operator changed.

#include <memory>
#include <string>
#include <vector>

#include "client/shell/UnitSearchGridModel.h"

class TMediatorSearchGrid {
public:
  TMediatorSearchGrid() : FSearch(std::make_unique<TSearch>(ggoMatchAny)) {}

  TSearch& Search() const { return *FSearch; }
  TSearchClauseGroup& RootGroup() const { return FSearch->RootGroup(); }
  TSearchContextList& Contexts() const { return FSearch->Contexts(); }

  // A new clause of the group, in the first context when the search has one.
  TSearchClause& AddClause(TSearchClauseGroup& group);
  TSearchClauseGroup& AddGroup(TSearchClauseGroup& group);
  void Assign(const TSearch& search) { FSearch->Assign(search); }
  void Validate() const { FSearch->RootGroup().Validate(); }

  // The names of all fields of all contexts, context by context.
  std::vector<std::string> FieldNames() const;
  // Those whose name contains the text (case-insensitive).
  std::vector<std::string> FieldNamesContaining(const std::string& text) const;
  // The captions of the grid operators the clause's field allows, in number order.
  static std::vector<std::string> OperatorCaptionsFor(const TSearchClause& clause);
  // The grid number of a caption; 0 when it is none.
  static int OperatorOfCaption(const std::string& caption);
  static int GroupOperatorOfCaption(const std::string& caption);
  // The first context with a field of that name (case-insensitive) sets the clause's context and
  // field; false when none has one.
  bool SelectField(TSearchClause& clause, const std::string& fieldName) const;

  // What the check of a clause leaves of its cells after its context, field or operator changed.
  struct TClauseCheck {
    bool ClearField = false;
    bool ClearOperator = false;
    bool ClearValue = false;
  };
  // The check applied to the clause: a field outside its context goes; an operator the field
  // does not allow (or any operator without a field) goes; a value stays only when the field
  // accepts it and shows it as the value cell does.
  static TClauseCheck CheckClause(TSearchClause& clause, const std::string& operatorCell,
                                  const std::string& valueCell);

private:
  std::unique_ptr<TSearch> FSearch;
};
