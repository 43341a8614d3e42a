#pragma once
// Whether one loaded contract matches a contract search, decided on the client: the AND/OR walk
// of the search's groups, one evaluator per contract field found through a registry by the
// clause's exact class, and the flattened-instance evaluator for custom fields. The stand-in
// service answers searches with this same code, so both sides agree.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "client/contracts/UnitQVContractSearch.h"
#include "client/schemas/UnitSchemaSearchEvaluator.h"
#include "client/schemas/UnitSearchEvaluator.h"

inline constexpr const char* SUnknownSearchClauseToEvaluate = "Unknown search clause to evaluate: %s";
inline constexpr const char* SUnknownContractSearchClauseClass = "Unknown contract search clause class: %s";

class TContractSearchClauseEvaluator : public TSearchClauseEvaluatorBase {
public:
  using TSearchClauseEvaluatorBase::TSearchClauseEvaluatorBase;
  virtual bool Evaluate(TQVContract& contract) = 0;

  // The contract's text against the clause by the text rules; the clause's operator and value
  // are read once, on first use.
  bool MatchText(const std::string& text);

protected:
  // The code of an enumeration as text, empty when the attribute is absent.
  bool EvaluateCodeAsText(TQVEnumerationProperty& property);

private:
  bool FTextRead = false;
  int FOperator = 0;
  std::string FClauseText;
};

// What the registry keeps of an evaluator class: the clause class it handles and how to make one.
struct TContractSearchClauseEvaluatorClass {
  const char* Name;
  const TQVDataObjectClass& (*ClauseClass)();
  std::unique_ptr<TContractSearchClauseEvaluator> (*Create)(TQVCustomSearchClause& clause);
};

// Every contract-field evaluator class, in registration order.
const std::vector<TContractSearchClauseEvaluatorClass>& ContractSearchClauseEvaluatorClasses();

class TContractSearchClauseEvaluatorRegistry {
public:
  // Keyed by the clause class's name; the first registration of a name wins.
  void Register(const TContractSearchClauseEvaluatorClass& evaluatorClass);
  // Under the exact class name of the clause's own class; a subclass is not found.
  const TContractSearchClauseEvaluatorClass* FindForClause(const TQVCustomSearchClause& clause) const;
  int Count() const { return static_cast<int>(FNames.size()); }

private:
  std::vector<std::string> FNames;
  std::vector<TContractSearchClauseEvaluatorClass> FClasses;
};

// The program's registry, filled with every contract-field evaluator on first use.
TContractSearchClauseEvaluatorRegistry& ContractSearchClauseEvaluatorRegistry();

class TContractSearchClauseEvaluatorFactory {
public:
  // A contract clause's evaluator, or the flattened-instance evaluator of a custom-field clause.
  static std::unique_ptr<TSearchClauseEvaluatorBase> CreateEvaluator(TQVCustomSearchClause& clause,
                                                                     TQVSchemaFieldDefinitions* fieldDefinitions);
};

class TContractSearchEvaluator : public TCustomSearchEvaluatorBase {
public:
  // Neither is owned; the definitions are those of the contracts' custom fields (may be null
  // when the search has no custom-field clause). The search keeps its clauses while the
  // evaluator lives: each clause's evaluator is made once and serves every contract.
  TContractSearchEvaluator(TQVContractSearch& search, TQVSchemaFieldDefinitions* fieldDefinitions)
      : TCustomSearchEvaluatorBase(search), FFieldDefinitions(fieldDefinitions) {}

  bool EvaluateClause(TQVCustomSearchClause& clause) override;
  // Custom-field clauses read the contract's flattened instance as it stands.
  bool EvaluateContract(TQVContract& contract);

private:
  TQVSchemaFieldDefinitions* FFieldDefinitions;
  TQVContract* FContract = nullptr;
  // They hold nothing of a contract, so a failure spoils none of them.
  std::unordered_map<const TQVCustomSearchClause*, std::unique_ptr<TSearchClauseEvaluatorBase>> FEvaluators;
};

// The search in a stored criteria text (the XML of a qn:contractsearch); raises on bad XML or
// another element.
std::unique_ptr<TQVContractSearch> ContractSearchFromCriteria(const std::string& criteriaXml);

// Whether the contract meets the stored criteria text (empty: every contract); custom fields read
// the contract's flattened instance, refreshed from the definitions when they are given.
bool ContractMeetsCriteria(const std::string& criteriaXml, TQVContract& contract, TQVSchemaFieldDefinitions* fieldDefinitions);
