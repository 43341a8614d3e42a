/*
 * Copies searches between the grid's model and stored searches, walking the tree of clause groups
 * recursively in either direction. On the way out, each grid clause's field decides the class of
 * the stored clause, which in turn fixes the typed property that receives the value text. On the
 * way back, each stored clause is matched against the fields in the grid search's contexts. The
 * two value functions at the top turn grid text into typed properties and back. They have to agree
 * with each other on formats, as do the paired operator mappings.
 */
#include "client/schemas/UnitSearchGridConverters.h"

#include "client/schemas/UnitQVSchemaSearch.h"
#include "platform/rtl/SysUtils.h"

// Picks the setter by the property's runtime type. Empty text is tested first, so it clears a
// property of any kind, even one that the chain below would reject with an exception.
void WriteGridValue(TQVProperty& property, const std::string& text) {
  if (text.empty()) {
    property.Clear();
  } else if (auto* string = dynamic_cast<TQVStringProperty*>(&property)) {
    string->SetAsString(text);
  } else if (auto* integer = dynamic_cast<TQVIntegerProperty*>(&property)) {
    // Goes through a float so that text with a fraction is accepted and rounded instead of failing
    // as an integer: a value of 12.7 is stored as 13.
    integer->SetAsInteger(static_cast<int>(Round(StrToFloat(text))));
  } else if (auto* number = dynamic_cast<TQVFloatProperty*>(&property)) {
    number->SetAsFloat(static_cast<double>(StrToFloat(text)));
  } else if (auto* boolean = dynamic_cast<TQVBooleanProperty*>(&property)) {
    // Only the exact text "1" means true; other non-empty text, "true" included, is stored as
    // false. ReadGridValue writes the same "1" and "0".
    boolean->SetAsBoolean(text == "1");
  } else if (auto* dateTime = dynamic_cast<TQVDateTimeProperty*>(&property)) {
    // Dates travel as the plain number of the UTC date-time, not as formatted date text, and
    // ReadGridValue returns them in the same form.
    dateTime->SetAsUTCDateTime(static_cast<double>(StrToFloat(text)));
  } else if (auto* enumeration = dynamic_cast<TQVEnumerationProperty*>(&property)) {
    enumeration->SetAsInteger(StrToInt(text));
  } else {
    throw EQuarnelError(SPropertyTypeNotImplemented);
  }
}

// The inverse of WriteGridValue. A property without a value gives empty text before its type is
// looked at, so an unsupported type throws only when it holds something. A property kind added to
// one function needs its branch in the other.
std::string ReadGridValue(TQVProperty& property) {
  if (!property.HasValue()) return {};
  if (auto* string = dynamic_cast<TQVStringProperty*>(&property)) return string->GetAsString();
  if (auto* integer = dynamic_cast<TQVIntegerProperty*>(&property)) return IntToStr(integer->GetAsInteger());
  if (auto* enumeration = dynamic_cast<TQVEnumerationProperty*>(&property)) return IntToStr(enumeration->GetAsInteger());
  if (auto* number = dynamic_cast<TQVFloatProperty*>(&property)) return FloatToStr(number->GetAsFloat());
  if (auto* boolean = dynamic_cast<TQVBooleanProperty*>(&property)) return boolean->GetAsBoolean() ? "1" : "0";
  if (auto* dateTime = dynamic_cast<TQVDateTimeProperty*>(&property)) return FloatToStr(dateTime->GetAsUTCDateTime());
  throw EQuarnelError(SPropertyTypeNotImplemented);
}

// ---- Grid to stored ---------------------------------------------------------------------------------

int TGridSearchToQVCustomSearch::MapGroupOperator(int gridOperator) const {
  return gridOperator == ggoMatchAll ? sgoAnd : sgoOr;
}

// Grid operator 5 is stored as 4. goNone and anything below it is stored as 0, and a stored 0
// comes back as grid operator 1.
int TGridSearchToQVCustomSearch::MapClauseOperator(int gridOperator) const {
  return gridOperator <= goNone ? 0 : gridOperator - 1;
}

// Recurses through ConvertChildGroups, which calls back here for each nested group, and ends at
// groups without children. Child groups and clauses are added in the grid's order.
void TGridSearchToQVCustomSearch::ConvertGroup(TQVSearchClauseGroup& group, const TSearchClauseGroup& gridGroup) {
  group.SetOperator(MapGroupOperator(gridGroup.Operator()));
  ConvertChildGroups(group, gridGroup);
  ConvertClauses(group, gridGroup);
}

void TGridSearchToQVCustomSearch::ConvertChildGroups(TQVSearchClauseGroup& group,
                                                     const TSearchClauseGroup& gridGroup) {
  for (int i = 0; i < gridGroup.GroupCount(); ++i) ConvertGroup(group.AddChildGroup(), gridGroup.Group(i));
}

void TGridSearchToQVCustomSearch::ConvertClauses(TQVSearchClauseGroup& group, const TSearchClauseGroup& gridGroup) {
  for (int i = 0; i < gridGroup.ClauseCount(); ++i) {
    const TSearchClause& clause = gridGroup.Clause(i);
    // The class must be known before the clause is added, since the clause is created as that
    // class and its value property depends on it.
    ConvertClause(group.AddClause(ClauseClassFor(clause)), clause);
  }
}

// Throws for a clause without a field, or whose field refers to neither a template clause nor a
// field definition, which aborts the whole conversion.
const TQVDataObjectClass& TGridSearchToQVCustomSearch::ClauseClassFor(const TSearchClause& clause) const {
  TQVDataObject* reference = clause.Field() ? clause.Field()->GetDataObject() : nullptr;
  if (auto* templateClause = dynamic_cast<TQVCustomSearchClause*>(reference)) return templateClause->ClassType();
  if (auto* definition = dynamic_cast<TQVSchemaFieldDefinition*>(reference))
    return TQVSchemaSearchClauseFactory::GetClassForDefinition(*definition);
  throw EQuarnelError(SUnknownReferenceObject);
}

// A schema clause needs a field here, because clause.Field() is used without a null test.
// ConvertClauses meets this by calling ClauseClassFor first, which throws when the field is
// missing.
void TGridSearchToQVCustomSearch::ConvertClause(TQVCustomSearchClause& target, const TSearchClause& clause) {
  if (auto* schemaClause = dynamic_cast<TQVSchemaSearchClause*>(&target)) {
    if (auto* definition = dynamic_cast<TQVSchemaFieldDefinition*>(clause.Field()->GetDataObject())) {
      // The definition keeps its ID as text and the clause as an integer, so text that is not a
      // number raises here. FieldMatches converts the other way when it looks the field up again.
      schemaClause->GetSchemaFieldDefinitionID().SetAsInteger(
          StrToInt(definition->GetSchemaFieldDefinitionID().GetAsString()));
      schemaClause->GetSchemaFieldTypeID().SetAsInteger(definition->GetSchemaFieldTypeID().GetAsInteger());
    }
    // The definition ID alone does not tell a document's expiration date, effective date and file
    // name apart, so the kind of grid field is recorded as well. FieldMatches needs it to find the
    // same field again.
    if (auto* document = dynamic_cast<TQVSchemaSearchClauseDocument*>(&target)) {
      if (dynamic_cast<TSearchFieldDocumentExpirationDate*>(clause.Field()))
        document->GetSearchField().SetValue(sdfExpirationDate);
      else if (dynamic_cast<TSearchFieldDocumentEffectiveDate*>(clause.Field()))
        document->GetSearchField().SetValue(sdfEffectiveDate);
      else if (dynamic_cast<TSearchFieldDocumentFileName*>(clause.Field()))
        document->GetSearchField().SetValue(sdfFileName);
    }
  }
  target.SetOperator(MapClauseOperator(clause.Operator()));
  // A clause kind may have no value property; its grid text is then not stored.
  if (TQVProperty* value = target.ValueProperty()) WriteGridValue(*value, clause.Value());
}

// The search is owned by the unique_ptr from the start, so a partly filled one is freed if a
// clause throws during conversion.
std::unique_ptr<TQVCustomSearch> TGridSearchToQVCustomSearch::Convert(const TSearch& gridSearch) {
  std::unique_ptr<TQVCustomSearch> search = TQVDataObject::As<TQVCustomSearch>(SearchClass().Create());
  ConvertGroup(search->RootGroup(), gridSearch.RootGroup());
  return search;
}

// ---- Stored to grid ---------------------------------------------------------------------------------

int TQVCustomSearchToGridSearch::MapGroupOperator(int storedOperator) const {
  return storedOperator == sgoAnd ? ggoMatchAll : ggoMatchAny;
}

// Stored codes from 0 to soWithinPastDays move up by one, so 4 becomes grid operator 5. A negative
// or higher code becomes goEquals.
int TQVCustomSearchToGridSearch::MapClauseOperator(int storedOperator) const {
  return storedOperator >= 0 && storedOperator <= soWithinPastDays ? storedOperator + 1 : goEquals;
}

void TQVCustomSearchToGridSearch::ConvertGroup(TSearchClauseGroup& gridGroup, TQVSearchClauseGroup& group) {
  gridGroup.SetOperator(MapGroupOperator(group.GetOperator()));
  ConvertChildGroups(gridGroup, group);
  ConvertClauses(gridGroup, group);
}

void TQVCustomSearchToGridSearch::ConvertChildGroups(TSearchClauseGroup& gridGroup, TQVSearchClauseGroup& group) {
  TQVSearchClauseGroupList& groups = group.ChildGroups();
  for (int i = 0; i < groups.Count(); ++i) ConvertGroup(gridGroup.AddGroup(), groups.GetGroup(i));
}

// A grid clause is added for every stored clause, even one whose field is not found; it still
// receives its operator and value.
void TQVCustomSearchToGridSearch::ConvertClauses(TSearchClauseGroup& gridGroup, TQVSearchClauseGroup& group) {
  TQVSearchClauseList& clauses = group.Clauses();
  for (int i = 0; i < clauses.Count(); ++i) ConvertClause(clauses.GetClause(i), gridGroup.AddClause());
}

// Reads FGridSearch, so Convert must have set it. The clause is given the addresses of the context
// and field inside the grid search, not copies made here.
void TQVCustomSearchToGridSearch::FindField(TQVCustomSearchClause& clause, TSearchClause& target) {
  TSearchContextList& contexts = FGridSearch->Contexts();
  for (int c = 0; c < contexts.Count(); ++c) {
    TSearchContext& context = contexts.ContextAt(c);
    for (int f = 0; f < context.Fields().Count(); ++f) {
      TSearchField& field = context.Fields().FieldAt(f);
      if (FieldMatches(field, clause)) {
        target.SetContext(&context);
        target.SetField(&field);
        return;
      }
    }
  }
}

// Matches schema clauses that carry a definition ID; anything else is no match unless a derived
// converter overrides this.
bool TQVCustomSearchToGridSearch::FieldMatches(const TSearchField& field, TQVCustomSearchClause& clause) const {
  auto* definition = dynamic_cast<TQVSchemaFieldDefinition*>(field.GetDataObject());
  auto* schemaClause = dynamic_cast<TQVSchemaSearchClause*>(&clause);
  if (!definition || !schemaClause || !schemaClause->GetSchemaFieldDefinitionID().HasValue()) return false;
  // Compared as decimal text: a stored 42 matches a definition whose ID reads "42".
  if (definition->GetSchemaFieldDefinitionID().GetAsString() !=
      IntToStr(schemaClause->GetSchemaFieldDefinitionID().GetAsInteger()))
    return false;
  if (auto* document = dynamic_cast<TQVSchemaSearchClauseDocument*>(&clause)) {
    // For a document clause the ID is not enough: the field must also be of the kind recorded by
    // ConvertClause. Any other search field value matches nothing.
    switch (document->GetSearchField().GetValue()) {
      case sdfEffectiveDate: return dynamic_cast<const TSearchFieldDocumentEffectiveDate*>(&field) != nullptr;
      case sdfExpirationDate: return dynamic_cast<const TSearchFieldDocumentExpirationDate*>(&field) != nullptr;
      case sdfFileName: return dynamic_cast<const TSearchFieldDocumentFileName*>(&field) != nullptr;
      default: return false;
    }
  }
  return true;
}

void TQVCustomSearchToGridSearch::ConvertClause(TQVCustomSearchClause& clause, TSearchClause& target) {
  FindField(clause, target);
  target.SetOperator(MapClauseOperator(clause.GetOperator()));
  TQVProperty* value = clause.ValueProperty();
  target.SetValue(value ? ReadGridValue(*value) : std::string());
}

// FGridSearch is set first because FindField reads it deep in the recursion. The root group is
// cleared before filling, as the converters add groups and clauses and would otherwise append to
// the earlier ones.
void TQVCustomSearchToGridSearch::Convert(TQVCustomSearch& customSearch, TSearch& gridSearch) {
  FGridSearch = &gridSearch;
  gridSearch.RootGroup().Clear();
  ConvertGroup(gridSearch.RootGroup(), customSearch.RootGroup());
}
