#pragma once
// The search grid helper of contract searches: the "Contract" context with the contract's own
// fields (the types as a list of their names), then the custom fields, and the contract
// converters. Conditions that the client evaluates leave out the workflow's fields.

#include <memory>
#include <vector>

#include "client/contracts/UnitQVContractType.h"
#include "client/schemas/ui/UnitFrameSearchGridHelper.h"

inline constexpr const char* SContractSearchGridNamespace = "TContractManagementSearchGridHelper";
inline constexpr const char* SCContractSearchContext = "_CContractSearchContext|Contract";

class TContractManagementSearchGridHelper : public TFrameSearchGridHelper {
public:
  explicit TContractManagementSearchGridHelper(TFrameSearchGrid& grid);
  ~TContractManagementSearchGridHelper() override;

  void AddFixedContexts() override;
  // The root group and its child groups start as "(match all)".
  void ResetSearch() override;
  // Stores both (not owned) and builds the empty search.
  void Initialize(TQVSchemaFieldDefinitions* definitions, TQVContractTypes* contractTypes);

  // Not owned.
  TQVContractTypes* ContractTypes = nullptr;
  // Without the status, the assignee's names and the assignment time.
  bool ExcludeWorkflowFields = false;

protected:
  std::unique_ptr<TQVCustomSearchToGridSearch> CreateLoadConverter() const override;
  std::unique_ptr<TGridSearchToQVCustomSearch> CreateSaveConverter() const override;

private:
  // The template clauses behind the contract fields; they outlive every search that points to them.
  std::vector<std::unique_ptr<TQVDataObject>> FTemplates;
};
