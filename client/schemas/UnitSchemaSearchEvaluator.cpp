/*
 * Decides whether a record meets a saved search clause, by the type of the field the clause names.
 * EvaluateInstance keeps the instance, resolves the definition and passes the matching property to
 * EvaluateProperty, which picks the comparison; the check list comparison goes back to the kept
 * instance for its text. Definition and option are looked up once per evaluator, so changes to the
 * clause after the first evaluation have no effect on them. The definitions are held by pointer
 * and must outlive the evaluator.
 */
#include "client/schemas/UnitSchemaSearchEvaluator.h"

#include "client/core/UnitQuarnelTranslationManager.h"

// Asking for a schema clause here is what makes the static_cast in GetSchemaClause valid.
TSchemaSearchClauseEvaluatorBase::TSchemaSearchClauseEvaluatorBase(TQVSchemaSearchClause& schemaClause,
                                                                   TQVSchemaFieldDefinitions& definitions)
    : TSearchClauseEvaluatorBase(schemaClause), FDefinitions(&definitions) {}

TQVSchemaFieldDefinition* TSchemaSearchClauseEvaluatorBase::GetFieldDefinition() {
  if (!FFieldDefinitionLooked) {
    // Set before the lookup, so a miss is remembered too and not searched again for the next
    // record.
    FFieldDefinitionLooked = true;
    TQVIntegerProperty& id = GetSchemaClause().GetSchemaFieldDefinitionID();
    if (id.HasValue()) FFieldDefinition = FDefinitions->FindByID(IntToStr(id.GetAsInteger()));
  }
  return FFieldDefinition;
}

TQVSchemaFieldDefinitionOption* TSchemaSearchClauseEvaluatorBase::GetSelectedOption() {
  if (!FSelectedOptionLooked) {
    FSelectedOptionLooked = true;
    // The cast gives nullptr both for a missing definition and for one without options. The
    // clause's value is then read as an option id, not as the option's text.
    auto* definition = dynamic_cast<TQVOptionSchemaFieldDefinition*>(GetFieldDefinition());
    TQVProperty* value = Clause().ValueProperty();
    if (definition != nullptr && value != nullptr) {
      const std::string wanted = value->GetText();
      TQVSchemaFieldDefinitionOptionList& options = definition->GetOptions();
      for (int i = 0; i < options.Count(); ++i) {
        TQVSchemaFieldDefinitionOption& option = options.GetItem(i);
        if (option.GetSchemaFieldDefinitionOptionID().GetAsString() == wanted) {
          FSelectedOption = &option;
          break;
        }
      }
    }
  }
  return FSelectedOption;
}

void TSchemaSearchClauseEvaluatorBase::RaiseFieldMissing() {
  throw EQuarnelError(Format(Translate(SchemaSearchEvaluatorNamespace, SErrorSearchFieldMissing),
                             {GetSchemaClause().GetSchemaFieldDefinitionID().GetText()}));
}

bool TSchemaSearchClauseEvaluatorBase::EvaluateProperty(TQVProperty* property) {
  TQVSchemaFieldDefinition* definition = GetFieldDefinition();
  if (definition == nullptr) {
    // A check list without its definition is false; any other kind cannot be decided.
    if (GetSchemaClause().GetSchemaFieldTypeID().GetAsInteger() == sftCheckList) return false;
    RaiseFieldMissing();
  }
  // The definition's type decides, not the type stored in the clause, which is read only when the
  // definition is gone. RaiseFieldMissing does not return, so definition is set here.
  switch (definition->GetSchemaFieldTypeID().GetAsInteger()) {
    case sftShortText:
    case sftLongText:
    case sftSequence: return EvaluateString(property);
    case sftCheckBox: return EvaluateBoolean(property);
    case sftRadioGroup:
    case sftDropdownBox: return EvaluateOption(property);
    case sftInteger: return EvaluateInteger(property);
    case sftNumeric: return EvaluateFloat(property);
    case sftDateTime: return EvaluateDateTime(property);
    case sftCheckList: return EvaluateCheckList();
    default: throw EQuarnelError(SFieldTypeNotSupported);
  }
}

std::unique_ptr<TSchemaSearchClauseEvaluatorBase> TQuickSchemaSearchClauseEvaluator::Create(
    TQVSchemaSearchClause& schemaClause, TQVSchemaFieldDefinitions& definitions) {
  return std::make_unique<TQuickSchemaSearchClauseEvaluator>(schemaClause, definitions);
}

// The record holds option text while the clause holds an option id, so the id is first resolved to
// its text. Case is ignored: with "Red" chosen, a record with "red" meets soEquals and fails
// soNotEquals. Without a property, soIsBlank alone is true.
bool TQuickSchemaSearchClauseEvaluator::EvaluateOption(TQVProperty* stringProperty) {
  const int op = Clause().GetOperator();
  if (op == soIsBlank && (stringProperty == nullptr || !stringProperty->HasValue())) return true;
  if (stringProperty == nullptr) return false;
  TQVSchemaFieldDefinitionOption* option = GetSelectedOption();
  if (option == nullptr) return false;
  const bool same = LowerCase(option->GetOptionValue().GetAsString()) == LowerCase(stringProperty->GetText());
  return same ? op == soEquals : op == soNotEquals;
}

bool TQuickSchemaSearchClauseEvaluator::EvaluateCheckList() {
  TQVSchemaFieldDefinition* definition = GetFieldDefinition();
  if (definition == nullptr) return false;
  std::string ticked;
  if (FInstance != nullptr) {
    const std::string name = FInstance->GetAttributeNameForDefinition(*definition);
    // ticked stays empty when the definition has no usable attribute name, which then counts as
    // nothing ticked.
    if (TQVQuickSchemaInstance::IsAttributeName(name)) ticked = FInstance->GetStringAttribute(name).GetText();
  }
  const int op = Clause().GetOperator();
  if (op == soIsBlank && ticked.empty()) return true;
  TQVSchemaFieldDefinitionOption* option = GetSelectedOption();
  if (option == nullptr) return false;
  // Whole option texts only: "Re" is not in "Red, Green".
  const bool found =
      (", " + ticked + ", ").find(", " + option->GetOptionValue().GetAsString() + ", ") != std::string::npos;
  // An empty list never contains the option, so soNotContains is true for it. Unlike
  // EvaluateOption, the search is case-sensitive.
  return found ? op == soContains : op == soNotContains;
}

bool TQuickSchemaSearchClauseEvaluator::EvaluateInstance(TQVQuickSchemaInstance& instance) {
  // Must be set before EvaluateProperty, because EvaluateCheckList gets no property and reads the
  // instance from here.
  FInstance = &instance;
  TQVSchemaFieldDefinition* definition = GetFieldDefinition();
  // There is no property to fetch without a definition; EvaluateProperty then answers false for a
  // check list and raises for other types.
  if (definition == nullptr) return EvaluateProperty(nullptr);
  return EvaluateProperty(instance.GetValuePropertyForDefinition(*definition));
}
