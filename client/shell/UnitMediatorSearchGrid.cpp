/*
 * Supplies the search grid's cells with their choices and keeps a clause consistent when one of
 * its parts changes. Names and captions travel as cell text: the list methods produce them, and
 * SelectField and the OfCaption methods turn them back into fields and numbers. CheckClause then
 * removes what no longer fits and reports which cells to clear.
 */
#include "client/shell/UnitMediatorSearchGrid.h"

#include "platform/rtl/SysUtils.h"

TSearchClause& TMediatorSearchGrid::AddClause(TSearchClauseGroup& group) {
  TSearchClause& clause = group.AddClause();
  // With no contexts the clause is left without one until SelectField sets it.
  if (Contexts().Count() > 0) clause.SetContext(&Contexts().ContextAt(0));
  return clause;
}

TSearchClauseGroup& TMediatorSearchGrid::AddGroup(TSearchClauseGroup& group) { return group.AddGroup(); }

std::vector<std::string> TMediatorSearchGrid::FieldNames() const { return FieldNamesContaining({}); }

std::vector<std::string> TMediatorSearchGrid::FieldNamesContaining(const std::string& text) const {
  const std::string wanted = AnsiLowerCase(text);
  std::vector<std::string> names;
  for (int c = 0; c < Contexts().Count(); ++c) {
    const TSearchFieldList& fields = Contexts().ContextAt(c).Fields();
    for (int f = 0; f < fields.Count(); ++f) {
      const std::string& name = fields.FieldAt(f).GetName();
      // A name that occurs in two contexts is listed twice, though SelectField resolves it to the
      // first context in both cases.
      if (wanted.empty() || AnsiLowerCase(name).find(wanted) != std::string::npos) names.push_back(name);
    }
  }
  return names;
}

std::vector<std::string> TMediatorSearchGrid::OperatorCaptionsFor(const TSearchClause& clause) {
  std::vector<std::string> captions;
  if (!clause.Field()) return captions;
  for (int op = 0; op < static_cast<int>(OperatorCaptions.size()); ++op)
    if (clause.Field()->IsOperatorAllowed(op)) captions.push_back(OperatorCaptions[op]);
  return captions;
}

int TMediatorSearchGrid::OperatorOfCaption(const std::string& caption) {
  // Starts at 1 because number 0 is goNone, which is also the answer for an unknown caption.
  for (int op = 1; op < static_cast<int>(OperatorCaptions.size()); ++op)
    if (caption == OperatorCaptions[op]) return op;
  return goNone;
}

int TMediatorSearchGrid::GroupOperatorOfCaption(const std::string& caption) {
  for (int op = 0; op < static_cast<int>(GroupOperatorCaptions.size()); ++op)
    if (caption == GroupOperatorCaptions[op]) return op;
  // Number 0 is a real group operator here, so an unknown caption needs -1.
  return -1;
}

bool TMediatorSearchGrid::SelectField(TSearchClause& clause, const std::string& fieldName) const {
  for (int c = 0; c < Contexts().Count(); ++c) {
    TSearchContext& context = Contexts().ContextAt(c);
    if (TSearchField* field = context.Fields().FieldByName(fieldName)) {
      // Context and field are set together, because CheckClause drops a field that its clause's
      // context does not contain.
      clause.SetContext(&context);
      clause.SetField(field);
      return true;
    }
  }
  return false;
}

TMediatorSearchGrid::TClauseCheck TMediatorSearchGrid::CheckClause(TSearchClause& clause,
                                                                   const std::string& operatorCell,
                                                                   const std::string& valueCell) {
  TClauseCheck check;
  // The order matters: the operator is judged by the field that survives this step, and the value
  // by both. A field that is dropped therefore takes the operator and any value with it.
  if (clause.Field() && (!clause.Context() || clause.Context()->Fields().IndexOfField(clause.Field()) < 0)) {
    clause.SetField(nullptr);
    check.ClearField = true;
  }
  const int shown = OperatorOfCaption(operatorCell);
  // The operator is judged by the cell's caption, not by the clause. A caption that names no
  // operator leaves the clause's operator alone as long as there is a field.
  if (!clause.Field() || (shown != goNone && !clause.Field()->IsOperatorAllowed(shown))) {
    clause.SetOperator(goNone);
    check.ClearOperator = true;
  }
  if (!clause.Value().empty()) {
    // The display text can depend on the operator, so a value that is still valid is dropped when
    // it would now read differently from its cell.
    const bool keep = clause.Field() && clause.Field()->IsValidValue(clause.Value()) &&
                      clause.Field()->DisplayValue(clause.Value(), clause.Operator()) == valueCell;
    if (!keep) {
      clause.SetValue({});
      check.ClearValue = true;
    }
  }
  return check;
}
