#pragma once
// Approval rules: each names one approver and holds its condition as the XML of a contract
// search, stored compressed. The rules travel with the administration record. The approvals of
// a contract are records the service sends; the client only loads them.

#include <memory>
#include <string>
#include <vector>

#include "client/contracts/UnitQVContractStateMachine.h"
#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectList.h"
#include "client/core/UnitQVProperties.h"

class TQVContract;
class TQVContractSearch;
class TQVContractTypes;
class TQVSchemaFieldDefinitions;

inline constexpr const char* SErrorRuleHasNoApprover = "_CErrorRuleHasNoApprover|Please specify an approver.";

class TQVContractApprovalRule : public TQVDataObject {
  QV_DATA_OBJECT(TQVContractApprovalRule, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return &GetContractApprovalRuleID(); }
  TQVIDProperty& GetContractApprovalRuleID() { return GetPropertyNoDefault<TQVIDProperty>("contractapprovalruleid"); }
  TQVForeignIDProperty& GetApproverID() { return GetPropertyNoDefault<TQVForeignIDProperty>("approverid"); }
  TQVStringProperty& GetApproverFirstName() { return GetProperty<TQVStringProperty>("approverfirstname", ""); }
  TQVStringProperty& GetApproverLastName() { return GetProperty<TQVStringProperty>("approverlastname", ""); }
  TQVStringProperty& GetApproverCompanyName() { return GetProperty<TQVStringProperty>("approvercompanyname", ""); }
  // The XML text of a qn:contractsearch.
  TQVCompressedStringProperty& GetRuleCriteria() { return GetPropertyNoDefault<TQVCompressedStringProperty>("rulecriteria"); }
  TQVIntegerProperty& GetSortOrder() { return GetProperty<TQVIntegerProperty>("sortorder", 0); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
  bool Validate() override;

  // The condition decoded; an empty one is an AND group with nothing in it.
  std::unique_ptr<TQVContractSearch> CreateCriteriaSearch();
  // Whether the contract meets the condition; custom fields read the contract's flattened
  // instance, refreshed from the definitions when they are given.
  bool Matches(TQVContract& contract, TQVSchemaFieldDefinitions* fieldDefinitions);
  std::string GetCriteriaDescription(TQVContractTypes* contractTypes, TQVSchemaFieldDefinitions* fieldDefinitions);
};

class TQVContractApprovalRuleList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVContractApprovalRuleList, TQVDataObjectList)
public:
  TQVContractApprovalRule& GetItem(int index) override { return ItemAs<TQVContractApprovalRule>(index); }
};

// In the order the service sends them.
class TQVContractApprovalRules : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVContractApprovalRules, TQVDataObjectListParent)
public:
  TQVContractApprovalRuleList& GetList() { return GetItemsAs<TQVContractApprovalRuleList>(); }
  TQVContractApprovalRule& AddRule();
  // Every rule the contract meets, in list order (deleted ones too: the service sends none);
  // the result list is emptied first. Returns how many were found.
  int GetMatchingRules(TQVContract& contract, TQVSchemaFieldDefinitions* fieldDefinitions,
                       std::vector<TQVContractApprovalRule*>& result);
};

class TQVContractApproval : public TQVDataObject {
  QV_DATA_OBJECT(TQVContractApproval, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return &GetContractApprovalID(); }
  TQVIDProperty& GetContractApprovalID() { return GetPropertyNoDefault<TQVIDProperty>("contractapprovalid"); }
};

class TQVContractApprovalList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVContractApprovalList, TQVDataObjectList)
public:
  TQVContractApproval& GetItem(int index) override { return ItemAs<TQVContractApproval>(index); }
};

class TQVContractApprovals : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVContractApprovals, TQVDataObjectListParent)
public:
  TQVContractApprovalList& GetList() { return GetItemsAs<TQVContractApprovalList>(); }
};
