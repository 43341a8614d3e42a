/*
 * Gives no value when there is no list or no such action, otherwise what running it returned.
 */
#include "client/shell/ui/UnitWebBrowserActionListAdapter.h"

#include "platform/ui/UnitActions.h"

std::optional<bool> TActionListLinkTarget::ExecuteActionByName(const std::string& name) {
  TAction* action = FList != nullptr ? FList->FindAction(name, false) : nullptr;
  if (action == nullptr) return std::nullopt;
  return action->Execute();
}
