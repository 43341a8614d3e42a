/*
 * Edits the approval rule list in place and keeps the sort order of the shown rules equal to their
 * row, counted from 0. Rows are found by skipping deleted rules, so a row number and a list index
 * can differ. Deleting and moving change the list first and renumber last.
 */
#include "client/contracts/UnitContractApprovalRulesEditing.h"

#include <algorithm>

#include "client/contracts/UnitQVContractStateMachine.h"
#include "client/core/UnitQVPermissions.h"
#include "client/core/UnitQVUsers.h"
#include "client/core/UnitQuarnelTranslationManager.h"

std::vector<TQVContractApprovalRule*> ShownApprovalRules(TQVContractApprovalRules& rules) {
  std::vector<TQVContractApprovalRule*> shown;
  TQVContractApprovalRuleList& list = rules.GetList();
  for (int i = 0; i < list.Count(); ++i)
    if (!list.GetItem(i).GetIsDeleted().GetAsBoolean()) shown.push_back(&list.GetItem(i));
  return shown;
}

void RenumberApprovalRules(TQVContractApprovalRules& rules) {
  const std::vector<TQVContractApprovalRule*> shown = ShownApprovalRules(rules);
  for (size_t i = 0; i < shown.size(); ++i) {
    TQVIntegerProperty& order = shown[i]->GetSortOrder();
    // A missing order is written even for row 0, and a matching one is left alone so that a rule
    // already in place is not touched.
    if (!order.HasValue() || order.GetAsInteger() != static_cast<int>(i)) order.SetAsInteger(static_cast<int>(i));
  }
}

void DeleteApprovalRules(TQVContractApprovalRules& rules, const std::vector<TQVContractApprovalRule*>& doomed) {
  for (TQVContractApprovalRule* rule : doomed) {
    if (rule->IsNew())
      rules.GetList().Remove(*rule);
    else
      rule->GetIsDeleted().SetAsBoolean(true);
  }
  RenumberApprovalRules(rules);
}

bool MoveApprovalRule(TQVContractApprovalRules& rules, TQVContractApprovalRule& rule, int direction) {
  const std::vector<TQVContractApprovalRule*> shown = ShownApprovalRules(rules);
  const auto at = std::find(shown.begin(), shown.end(), &rule);
  if (at == shown.end()) return false;
  const long position = at - shown.begin();
  const long target = position + direction;
  if (direction == 0 || target < 0 || target >= static_cast<long>(shown.size())) return false;
  // Swap the two elements in the document and the list.
  TQVContractApprovalRuleList& list = rules.GetList();
  TQVContractApprovalRule& other = *shown[static_cast<size_t>(target)];
  // The contents change places, not the objects: after a move the caller's reference holds the
  // neighbour's rule. Both texts are taken before either is set, or one rule would end up in both
  // places.
  const std::string mine = rule.TQVDataObject::GetXML();
  const std::string theirs = other.TQVDataObject::GetXML();
  rule.SetXML(theirs);
  other.SetXML(mine);
  (void)list;
  // The sort orders travelled with the contents: moving row 2 up leaves 0, 2, 1, which becomes 0,
  // 1, 2 again here.
  RenumberApprovalRules(rules);
  return true;
}

std::string ApproverText(TQVContractApprovalRule& rule) {
  if (!rule.GetApproverID().HasValue()) return {};
  std::string text = SFormatApprover;
  // Each pass fills the leftmost placeholder still there, so the parts must stand in the order
  // company, first name, last name.
  for (const std::string& part : {rule.GetApproverCompanyName().GetAsString(), rule.GetApproverFirstName().GetAsString(),
                                  rule.GetApproverLastName().GetAsString()})
    text.replace(text.find("%s"), 2, part);
  return text;
}

void SetApproverFromUser(TQVContractApprovalRule& rule, TQVUser& user, TQVPermissionRoles& roles) {
  if (!user.GetPermissions().HasPermission(PermissionContractManagementAccess, roles, 0))
    throw EQVContractError(Translate("TFormQVContractApprovalRuleProperties", SErrorUserCannotViewContracts));
  rule.GetApproverID().SetAsString(user.GetUserID().GetAsString());
  rule.GetApproverFirstName().SetAsString(user.GetFirstName().GetAsString());
  rule.GetApproverLastName().SetAsString(user.GetLastName().GetAsString());
  rule.GetApproverCompanyName().SetAsString(user.GetCompanyName().GetAsString());
}
