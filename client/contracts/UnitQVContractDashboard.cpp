/*
 * Holds five collections of the contract dashboard, each built as a child of the dashboard when
 * its getter is first called and then reused. Clearing the cache destroys them, so the next getter
 * call builds a new one. Removing a contract is passed on to four of the five.
 */
#include "client/contracts/UnitQVContractDashboard.h"

#include "client/core/UnitQVDataObjectRegistry.h"

const TQVDataObjectClass TQVContractDashboard::ClassInfo =
    TQVDataObjectClass::Of<TQVContractDashboard>("TQVContractDashboard").WithElementName("qn:contractdashboard");

TQVContractDashboard::~TQVContractDashboard() = default;

// References handed out earlier by the getters dangle after this call; fetch the collections
// again.
void TQVContractDashboard::ClearCache() {
  FMyContracts.reset();
  FAllContracts.reset();
  FMyAssignedContracts.reset();
  FSavedSearches.reset();
  FFilters.reset();
}

TQVMyContracts& TQVContractDashboard::GetMyContracts() {
  if (!FMyContracts) FMyContracts = TQVMyContracts::CreateChild(*this);
  return *FMyContracts;
}

TQVAllContracts& TQVContractDashboard::GetAllContracts() {
  if (!FAllContracts) FAllContracts = TQVAllContracts::CreateChild(*this);
  return *FAllContracts;
}

TQVMyAssignedContracts& TQVContractDashboard::GetMyAssignedContracts() {
  if (!FMyAssignedContracts) FMyAssignedContracts = TQVMyAssignedContracts::CreateChild(*this);
  return *FMyAssignedContracts;
}

TQVContractSavedSearches& TQVContractDashboard::GetSavedSearches() {
  if (!FSavedSearches) FSavedSearches = TQVContractSavedSearches::CreateChild(*this);
  return *FSavedSearches;
}

TQVContractFilters& TQVContractDashboard::GetFilters() {
  if (!FFilters) FFilters = TQVContractFilters::CreateChild(*this);
  return *FFilters;
}

void TQVContractDashboard::RemoveContract(TQVContract& contract) {
  // Going through the getters means that a collection not built yet is created here first, so none
  // of the four calls needs a null check.
  GetMyContracts().RemoveContract(contract);
  GetAllContracts().RemoveContract(contract);
  GetSavedSearches().RemoveContract(contract);
  GetFilters().RemoveContract(contract);
}

void RegisterContractDashboardDataObjects() { RegisterDataObjectClass(TQVContractDashboard::ClassInfo); }
