// The module's registration: every contract class under its element name, in one order.

#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractApprovalRules.h"
#include "client/contracts/UnitQVContractFolders.h"
#include "client/contracts/UnitQVContractManagementUserSettings.h"
#include "client/contracts/UnitQVContractStateMachine.h"
#include "client/contracts/UnitQVContractTriggers.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/contracts/UnitQVContracts.h"
#include "client/core/UnitQVDataObjectRegistry.h"

// Runs two plain batches with the trigger's selector registration between them. Classes go in
// strictly in written order, and since an element claimed twice stays with its first class, moving
// an entry ahead of another can change which class that element yields.
void RegisterContractDataObjects() {
  // Takes addresses, so no class description is copied on this side; the list itself has to last
  // just for the call.
  const auto registerAll = [](std::initializer_list<const TQVDataObjectClass*> classes) {
    // The pointer is dereferenced without a check, so an entry must not be null. The entries below
    // are addresses of static members, which cannot be null.
    for (const TQVDataObjectClass* cls : classes) RegisterDataObjectClass(*cls);
  };
  // TQVContractStatistics has to stay ahead of TQVContractDashboardRootStatistics, the last entry:
  // with the two swapped, the dashboard class would be the one kept for their element.
  registerAll({
      &TQVContractPartyAttendee::ClassInfo,    &TQVContractParty::ClassInfo,
      &TQVContractParties::ClassInfo,          &TQVContractDocument::ClassInfo,
      &TQVContractDocuments::ClassInfo,        &TQVContractUserSettings::ClassInfo,
      &TQVContractNote::ClassInfo,             &TQVContractNotes::ClassInfo,
      &TQVContract::ClassInfo,                 &TQVContracts::ClassInfo,
      &TQVContractFolder::ClassInfo,           &TQVContractFolders::ClassInfo,
      &TQVContractRootFolder::ClassInfo,       &TQVMyContracts::ClassInfo,
      &TQVAllContracts::ClassInfo,             &TQVMyAssignedContracts::ClassInfo,
      &TQVMoveContract::ClassInfo,             &TQVMoveContracts::ClassInfo,
      &TQVUpdateContracts::ClassInfo,          &TQVContractType::ClassInfo,
      &TQVContractTypes::ClassInfo,            &TQVContractAdministration::ClassInfo,
      &TQVContractManagementUserSettings::ClassInfo, &TQVContractByType::ClassInfo,
      &TQVContractsByType::ClassInfo,          &TQVContractByOwner::ClassInfo,
      &TQVContractsByOwner::ClassInfo,         &TQVContractsByState::ClassInfo,
      &TQVImportantContracts::ClassInfo,       &TQVToDoContracts::ClassInfo,
      &TQVContractDashboardMyAssignedContracts::ClassInfo, &TQVContractSavedSearchCount::ClassInfo,
      &TQVContractSavedSearchCounts::ClassInfo, &TQVContractStatistics::ClassInfo,
      // Same element as the statistics: the registry keeps the first.
      &TQVContractDashboardRootStatistics::ClassInfo,
  });
  // The trigger goes in together with a factory, which the lambda cannot pass on because it takes
  // class descriptions alone. That is why this class stands outside both lists.
  RegisterDataObjectClassSelector(TQVContractTrigger::ClassInfo, GQVContractTriggerFactory);
  // The collection of triggers is registered after the trigger class itself. A new contract class
  // needs an entry in one of the two lists, or this function does not register it.
  registerAll({
      &TQVContractTriggers::ClassInfo,         &TQVContractTriggerTime::ClassInfo,
      &TQVContractTriggerTimes::ClassInfo,     &TQVContractTriggerAttendee::ClassInfo,
      &TQVContractTriggerAttendees::ClassInfo, &TQVUpdateContractListAttendees::ClassInfo,
      &TQVContractsByAccessLevel::ClassInfo,   &TQVContractsByIDs::ClassInfo,
      &TQVContractBySequence::ClassInfo,       &TQVContractUpdates::ClassInfo,
      &TQVContractFields::ClassInfo,           &TQVContractStateTransition::ClassInfo,
      &TQVContractStateTransitions::ClassInfo, &TQVContractApprovalRule::ClassInfo,
      &TQVContractApprovalRules::ClassInfo,    &TQVContractApproval::ClassInfo,
      &TQVContractApprovals::ClassInfo,        &TQVContractAssignedAction::ClassInfo,
      &TQVContractAssignHistory::ClassInfo,    &TQVContractLink::ClassInfo,
      &TQVContractLinks::ClassInfo,
  });
}
