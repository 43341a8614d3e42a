#pragma once
// What the Approvals tab does to the administration's working list of approval rules: the rows
// it shows (rules not deleted, in list order), removal (a new rule leaves the list, a saved one
// is flagged), moves by one row, renumbering, the approver's text and the check that a chosen
// user may approve contracts.

#include <string>
#include <vector>

#include "client/contracts/UnitQVContractApprovalRules.h"

class TQVPermissionRoles;
class TQVUser;

inline constexpr const char* SErrorUserCannotViewContracts =
    "_CErrorUserCannotViewContracts|This user does not have access to Contract Management and therefore cannot approve "
    "contracts.  Please grant this user access to Contract Management or select a different user.";
inline constexpr const char* SFormatApprover = "%s (%s %s)";
// Access to Contract Management.
inline constexpr int PermissionContractManagementAccess = 301;

// The rules a row stands for, in list order.
std::vector<TQVContractApprovalRule*> ShownApprovalRules(TQVContractApprovalRules& rules);
// Every shown rule gets its row position as sortorder, written only where it differs.
void RenumberApprovalRules(TQVContractApprovalRules& rules);
// The rules leave the list when new, else are flagged deleted; then the rest is renumbered.
void DeleteApprovalRules(TQVContractApprovalRules& rules, const std::vector<TQVContractApprovalRule*>& doomed);
// Moves a shown rule one row up (-1) or down (+1) among the shown ones; false when it cannot.
bool MoveApprovalRule(TQVContractApprovalRules& rules, TQVContractApprovalRule& rule, int direction);
// "Company (First Last)", empty without an approver.
std::string ApproverText(TQVContractApprovalRule& rule);
// The user (as the service sends it, with its permissions) becomes the approver; raises the
// translated SErrorUserCannotViewContracts, leaving the rule as it was, when the user's role
// among the roles of module 0 lacks access to Contract Management.
void SetApproverFromUser(TQVContractApprovalRule& rule, TQVUser& user, TQVPermissionRoles& roles);
