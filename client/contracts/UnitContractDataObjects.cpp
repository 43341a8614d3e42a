// The module's registration: every contract class under its element name, in one order.

#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractStateMachine.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/contracts/UnitQVContracts.h"
#include "client/core/UnitQVDataObjectRegistry.h"

void RegisterContractDataObjects() {
  for (const TQVDataObjectClass* cls : {
           &TQVContractPartyAttendee::ClassInfo,    &TQVContractParty::ClassInfo,
           &TQVContractParties::ClassInfo,          &TQVContractDocument::ClassInfo,
           &TQVContractDocuments::ClassInfo,        &TQVContractUserSettings::ClassInfo,
           &TQVContractNote::ClassInfo,             &TQVContractNotes::ClassInfo,
           &TQVContract::ClassInfo,                 &TQVContracts::ClassInfo,
           &TQVMoveContract::ClassInfo,             &TQVMoveContracts::ClassInfo,
           &TQVUpdateContracts::ClassInfo,          &TQVContractType::ClassInfo,
           &TQVContractTypes::ClassInfo,            &TQVContractAdministration::ClassInfo,
           &TQVUpdateContractListAttendees::ClassInfo, &TQVContractsByIDs::ClassInfo,
           &TQVContractBySequence::ClassInfo,       &TQVContractUpdates::ClassInfo,
           &TQVContractFields::ClassInfo,           &TQVContractStateTransition::ClassInfo,
           &TQVContractStateTransitions::ClassInfo, &TQVContractAssignedAction::ClassInfo,
           &TQVContractAssignHistory::ClassInfo,    &TQVContractLink::ClassInfo,
           &TQVContractLinks::ClassInfo,
       })
    RegisterDataObjectClass(*cls);
}
