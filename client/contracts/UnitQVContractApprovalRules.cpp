#include "client/contracts/UnitQVContractApprovalRules.h"

namespace {
using Cls = TQVDataObjectClass;
using ListCls = TQVDataObjectListClass;
}  // namespace

const Cls TQVContractApprovalRule::ClassInfo =
    Cls::Of<TQVContractApprovalRule>("TQVContractApprovalRule").WithElementName("qn:contractapprovalrule");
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

bool TQVContractApprovalRule::Validate() {
  if (!GetApproverID().HasValue()) throw EQVContractError(Translate(SErrorRuleHasNoApprover));
  return true;
}

TQVContractApprovalRule& TQVContractApprovalRules::AddRule() {
  return GetList().GetItem(AddItem(TQVContractApprovalRule::CreateNewChild(*this)));
}
