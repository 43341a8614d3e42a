#pragma once
// A window's action list as the link executor sees it: the first action of the name (without
// regard to case) runs as a click runs it, its update first; a disabled action does not run.

#include <optional>
#include <string>

#include "client/shell/UnitWebBrowserLinkExecutor.h"

class TActionList;

class TActionListLinkTarget : public IWebBrowserActionList {
public:
  // The list is not owned; it must outlive the target.
  explicit TActionListLinkTarget(TActionList* list) : FList(list) {}
  std::optional<bool> ExecuteActionByName(const std::string& name) override;

private:
  TActionList* FList;
};
