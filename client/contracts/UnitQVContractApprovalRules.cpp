/*
 * Ties the approval rule and approval types to their XML element names, and answers which rules a
 * contract meets. A rule keeps its condition as text; each question hands that text to the
 * contract search evaluator, and no decoded search is kept in the rule. The rules collection asks
 * its rules one by one and gathers those that match.
 */
#include "client/contracts/UnitQVContractApprovalRules.h"

#include "client/contracts/UnitContractSearchEvaluator.h"
#include "client/contracts/UnitQVContract.h"

namespace {
using Cls = TQVDataObjectClass;
using ListCls = TQVDataObjectListClass;
}  // namespace

const Cls TQVContractApprovalRule::ClassInfo =
    Cls::Of<TQVContractApprovalRule>("TQVContractApprovalRule").WithElementName("qn:contractapprovalrule");
// Objects at namespace scope in one source file are initialised from top to bottom, so the item
// class must stay above the list that takes it, and the list above its parent.
const ListCls TQVContractApprovalRuleList::ClassInfo =
    ListCls::Of<TQVContractApprovalRuleList>("TQVContractApprovalRuleList").WithItemClass(TQVContractApprovalRule::ClassInfo);
const Cls TQVContractApprovalRules::ClassInfo =
    Cls::Of<TQVContractApprovalRules>("TQVContractApprovalRules")
        .WithElementName("qn:contractapprovalrules")
        .WithList(TQVContractApprovalRuleList::ClassInfo, "qn:contractapprovalrule");
const Cls TQVContractApproval::ClassInfo =
    Cls::Of<TQVContractApproval>("TQVContractApproval").WithElementName("qn:contractapproval");
const ListCls TQVContractApprovalList::ClassInfo =
    ListCls::Of<TQVContractApprovalList>("TQVContractApprovalList").WithItemClass(TQVContractApproval::ClassInfo);
const Cls TQVContractApprovals::ClassInfo = Cls::Of<TQVContractApprovals>("TQVContractApprovals")
                                                .WithElementName("qn:contractapprovals")
                                                .WithList(TQVContractApprovalList::ClassInfo, "qn:contractapproval");

// Failure is reported by the exception, so a return is always true. The approver is the one thing
// checked; an empty condition passes.
bool TQVContractApprovalRule::Validate() {
  if (!GetApproverID().HasValue()) throw EQVContractError(Translate(SErrorRuleHasNoApprover));
  return true;
}

TQVContractApprovalRule& TQVContractApprovalRules::AddRule() {
  // AddItem's result serves as the index, so the caller gets the rule that now sits in the list.
  return GetList().GetItem(AddItem(TQVContractApprovalRule::CreateNewChild(*this)));
}

std::unique_ptr<TQVContractSearch> TQVContractApprovalRule::CreateCriteriaSearch() {
  return ContractSearchFromCriteria(GetRuleCriteria().GetAsString());
}

bool TQVContractApprovalRule::Matches(TQVContract& contract, TQVSchemaFieldDefinitions* fieldDefinitions) {
  return ContractMeetsCriteria(GetRuleCriteria().GetAsString(), contract, fieldDefinitions);
}

std::string TQVContractApprovalRule::GetCriteriaDescription(TQVContractTypes* contractTypes,
                                                            TQVSchemaFieldDefinitions* fieldDefinitions) {
  // The temporary search lives until the end of this statement, long enough for the returned
  // string to be made.
  return CreateCriteriaSearch()->Describe(fieldDefinitions, contractTypes);
}

// The pointers are borrowed from this collection's list. With three rules of which the first and
// third match, the result holds those two in that order and 2 is returned.
int TQVContractApprovalRules::GetMatchingRules(TQVContract& contract, TQVSchemaFieldDefinitions* fieldDefinitions,
                                               std::vector<TQVContractApprovalRule*>& result) {
  result.clear();
  TQVContractApprovalRuleList& rules = GetList();
  for (int i = 0; i < rules.Count(); ++i)
    if (rules.GetItem(i).Matches(contract, fieldDefinitions)) result.push_back(&rules.GetItem(i));
  return static_cast<int>(result.size());
}
