/*
 * Fills a search grid with the fields that contracts can be searched by and supplies the
 * converters between grid searches and contract searches. AddFixedContexts reads ContractTypes and
 * ExcludeWorkflowFields while it runs, so a later change to either does not alter fields already
 * added. Every field it adds points to a template clause that the helper keeps in FTemplates.
 */
#include "client/contracts/ui/UnitContractManagementSearchGridHelper.h"

#include "client/contracts/ContractWorkflowRules.h"
#include "client/contracts/UnitContractSearchConverters.h"
#include "client/contracts/UnitQVContractSearch.h"
#include "client/contracts/UnitQVContractStateMachine.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/SysUtils.h"

TContractManagementSearchGridHelper::TContractManagementSearchGridHelper(TFrameSearchGrid& grid)
    : TFrameSearchGridHelper(grid) {}

TContractManagementSearchGridHelper::~TContractManagementSearchGridHelper() = default;

void TContractManagementSearchGridHelper::Initialize(TQVSchemaFieldDefinitions* definitions,
                                                     TQVContractTypes* contractTypes) {
  // Both pointers are stored before the empty search is built, so the build cannot pick up the
  // values of an earlier call.
  Definitions = definitions;
  ContractTypes = contractTypes;
  BuildEmptySearch();
}

void TContractManagementSearchGridHelper::ResetSearch() { SetSearch(std::make_unique<TSearch>(ggoMatchAll)); }

void TContractManagementSearchGridHelper::AddFixedContexts() {
  TSearchContext& context =
      Search()->Contexts().AddContext(Translate(SContractSearchGridNamespace, SCContractSearchContext));
  TSearchFieldList& fields = context.Fields();
  // The second argument is an empty pointer that only carries the field class into the lambda
  // through element_type; its value is not used.
  const auto add = [&](std::unique_ptr<TQVContractSearchClause> clause, auto field) {
    using TField = typename decltype(field)::element_type;
    // The field takes the clause's raw address before the clause moves into FTemplates. Moving a
    // unique_ptr leaves the object where it is, so that address stays good. A repeated call
    // appends more templates and drops none.
    auto made = std::make_unique<TField>(clause->DisplayName(), clause.get());
    TField* raw = made.get();
    fields.AddField(std::move(made));
    FTemplates.push_back(std::move(clause));
    return raw;
  };
  add(TQVContractSearchClauseContractName::Create(), std::unique_ptr<TSearchFieldText>());
  add(TQVContractSearchClauseContractDescription::Create(), std::unique_ptr<TSearchFieldText>());
  auto* types = add(TQVContractSearchClauseContractType::Create(), std::unique_ptr<TSearchFieldOptionListSingle>());
  // Without a type list the field is still added, just with no options to pick.
  if (ContractTypes) {
    TQVContractTypeList& list = ContractTypes->GetList();
    for (int i = 0; i < list.Count(); ++i)
      types->AddOption(list.GetItem(i).GetContractTypeID().GetAsString(), list.GetItem(i).GetName().GetAsString());
  }
  if (!ExcludeWorkflowFields) {
    auto* states = add(TQVContractSearchClauseContractState::Create(), std::unique_ptr<TSearchFieldOptionListSingle>());
    // The option's key is the state number as text. The loop starts at csDrafting and stops before
    // StateCount, so a state numbered below csDrafting would not be offered.
    for (int state = contract_workflow::csDrafting; state < contract_workflow::StateCount; ++state)
      states->AddOption(IntToStr(state), TQVContractStateProperty::StateDisplayText(state));
  }
  add(TQVContractSearchClauseContractPartyName::Create(), std::unique_ptr<TSearchFieldText>());
  add(TQVContractSearchClauseAttendeeFirstName::Create(), std::unique_ptr<TSearchFieldText>());
  add(TQVContractSearchClauseAttendeeLastName::Create(), std::unique_ptr<TSearchFieldText>());
  add(TQVContractSearchClauseOwnerFirstName::Create(), std::unique_ptr<TSearchFieldText>());
  add(TQVContractSearchClauseOwnerLastName::Create(), std::unique_ptr<TSearchFieldText>());
  // The flag is tested a second time, not in one block, to keep the field order: status after
  // type, assignee after owner.
  if (!ExcludeWorkflowFields) {
    add(TQVContractSearchClauseAssigneeFirstName::Create(), std::unique_ptr<TSearchFieldText>());
    add(TQVContractSearchClauseAssigneeLastName::Create(), std::unique_ptr<TSearchFieldText>());
    add(TQVContractSearchClauseAssignedAt::Create(), std::unique_ptr<TSearchFieldDate>());
  }
  // A contract found by its number (the main window's contract links search this way).
  add(TQVContractSearchClauseContractID::Create(), std::unique_ptr<TSearchFieldID>());
}

std::unique_ptr<TQVCustomSearchToGridSearch> TContractManagementSearchGridHelper::CreateLoadConverter() const {
  return std::make_unique<TQVContractSearchToGridSearch>();
}

std::unique_ptr<TGridSearchToQVCustomSearch> TContractManagementSearchGridHelper::CreateSaveConverter() const {
  return std::make_unique<TGridSearchToQVContractSearch>();
}
