#pragma once
// The contract module's dashboard record: the user's own and the shared contracts with their
// folder trees, and the contracts assigned to the user.

#include <memory>

#include "client/contracts/UnitQVContractFolders.h"
#include "client/contracts/UnitQVContractSearch.h"

class TQVContractDashboard : public TQVDataObject {
  QV_DATA_OBJECT(TQVContractDashboard, TQVDataObject)
public:
  ~TQVContractDashboard() override;
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  void ClearCache() override;
  TQVMyContracts& GetMyContracts();
  TQVAllContracts& GetAllContracts();
  TQVMyAssignedContracts& GetMyAssignedContracts();
  // The user's saved searches and filters.
  TQVContractSavedSearches& GetSavedSearches();
  TQVContractFilters& GetFilters();
  // Drops the contract from the folder trees of both roots and from the results of the saved
  // searches and filters; the assigned contracts stay.
  void RemoveContract(TQVContract& contract);

private:
  std::unique_ptr<TQVMyContracts> FMyContracts;
  std::unique_ptr<TQVAllContracts> FAllContracts;
  std::unique_ptr<TQVMyAssignedContracts> FMyAssignedContracts;
  std::unique_ptr<TQVContractSavedSearches> FSavedSearches;
  std::unique_ptr<TQVContractFilters> FFilters;
};

// The dashboard's registration, after the module's own.
void RegisterContractDashboardDataObjects();
