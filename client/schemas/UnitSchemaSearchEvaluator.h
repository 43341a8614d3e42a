#pragma once
// Schema clauses evaluated on the client: the clause's field definition and chosen option
// resolved once from the definitions, the record's value taken by the definition's field type,
// and the flattened-instance form that contract rules are checked against.

#include <memory>
#include <string>

#include "client/schemas/UnitQVQuickSchemaInstance.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/schemas/UnitQVSchemaSearch.h"
#include "client/schemas/UnitSearchEvaluator.h"

inline constexpr const char* SFieldTypeNotSupported =
    "This field type is not supported within the search clause evaluation.";
// A clause whose field was deleted since the search was saved: no silent pass or fail.
inline constexpr const char* SErrorSearchFieldMissing =
    "_CErrorSearchFieldMissing|The field %s of this search no longer exists.  The search cannot be evaluated.";
inline constexpr const char* SchemaSearchEvaluatorNamespace = "UnitSchemaSearchEvaluator";

class TSchemaSearchClauseEvaluatorBase;
using TSchemaSearchClauseEvaluatorClass = std::unique_ptr<TSchemaSearchClauseEvaluatorBase> (*)(
    TQVSchemaSearchClause& schemaClause, TQVSchemaFieldDefinitions& definitions);

class TSchemaSearchClauseEvaluatorBase : public TSearchClauseEvaluatorBase {
public:
  TSchemaSearchClauseEvaluatorBase(TQVSchemaSearchClause& schemaClause, TQVSchemaFieldDefinitions& definitions);

  // By the field type of the clause's definition; tree, statement and attachment fields raise
  // SFieldTypeNotSupported, a clause whose definition is gone SErrorSearchFieldMissing.
  bool EvaluateProperty(TQVProperty* property) override;
  virtual bool EvaluateOption(TQVProperty* stringProperty) { return EvaluateString(stringProperty); }
  virtual bool EvaluateCheckList() = 0;

  // Looked up once; nullptr when no definition has the clause's id.
  TQVSchemaFieldDefinition* GetFieldDefinition();
  // The option of an option definition whose id is the text of the clause's value; nullptr
  // for other definitions or when none matches. Looked up once.
  TQVSchemaFieldDefinitionOption* GetSelectedOption();
  TQVSchemaSearchClause& GetSchemaClause() { return static_cast<TQVSchemaSearchClause&>(Clause()); }

protected:
  // The translated SErrorSearchFieldMissing with the clause's definition id.
  [[noreturn]] void RaiseFieldMissing();

private:
  TQVSchemaFieldDefinitions* FDefinitions;
  TQVSchemaFieldDefinition* FFieldDefinition = nullptr;
  TQVSchemaFieldDefinitionOption* FSelectedOption = nullptr;
  bool FFieldDefinitionLooked = false;
  bool FSelectedOptionLooked = false;
};

// Against a flattened instance: option fields hold the option's text, check lists the ticked
// options' texts joined with ", ".
class TQuickSchemaSearchClauseEvaluator : public TSchemaSearchClauseEvaluatorBase {
public:
  using TSchemaSearchClauseEvaluatorBase::TSchemaSearchClauseEvaluatorBase;
  static std::unique_ptr<TSchemaSearchClauseEvaluatorBase> Create(TQVSchemaSearchClause& schemaClause,
                                                                  TQVSchemaFieldDefinitions& definitions);

  bool EvaluateOption(TQVProperty* stringProperty) override;
  bool EvaluateCheckList() override;
  bool EvaluateInstance(TQVQuickSchemaInstance& instance);

private:
  TQVQuickSchemaInstance* FInstance = nullptr;
};
