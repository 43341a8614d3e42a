#include "client/contracts/UnitQVContractDashboard.h"

#include "client/core/UnitQVDataObjectRegistry.h"

const TQVDataObjectClass TQVContractDashboard::ClassInfo =
    TQVDataObjectClass::Of<TQVContractDashboard>("TQVContractDashboard").WithElementName("qn:contractdashboard");

TQVContractDashboard::~TQVContractDashboard() = default;

void TQVContractDashboard::ClearCache() {
  FMyContracts.reset();
  FAllContracts.reset();
  FMyAssignedContracts.reset();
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

void TQVContractDashboard::RemoveContract(TQVContract& contract) {
  GetMyContracts().RemoveContract(contract);
  GetAllContracts().RemoveContract(contract);
}

void RegisterContractDashboardDataObjects() { RegisterDataObjectClass(TQVContractDashboard::ClassInfo); }
