// The link executor over a window's real action list: names found without regard to case, update
// handlers consulted, disabled actions left alone.

#include <gtest/gtest.h>

#include <QWidget>
#include <string>
#include <vector>

#include "client/shell/ui/UnitWebBrowserActionListAdapter.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/ui/UnitActions.h"

namespace {

// Between them the four calls cover a run, a disabled action, an unknown name and the disabled
// action once it is allowed; the first is spelled in lower case although the action was added in
// mixed case.
TEST(LinkExecutorActionListTest, RunsActionsOfTheWindowsListAsAClickWould) {
  QWidget window;
  TActionList list(&window, "ActionListWebBrowser");
  std::vector<std::string> ran;
  // The Open handler captures this pointer by reference because the executor can only be built
  // after the list and its target; it must be set before an action runs.
  TWebBrowserLinkExecutor* executor = nullptr;
  list.AddAction("ActionOpenCompany", "Open", [&](TAction*) {
    ran.push_back("open " + executor->Params().Values("companyid"));
  });
  bool allowed = false;
  list.AddAction("ActionDelete", "Delete", [&](TAction*) { ran.push_back("delete"); },
                 [&](TAction* a) { a->SetEnabled(allowed); });

  TActionListLinkTarget target(&list);
  HeadlessBrowser browser;
  TWebBrowserLinkExecutor linkExecutor(&browser, &target);
  executor = &linkExecutor;

  EXPECT_TRUE(linkExecutor.ExecuteAction("actionopencompany", "companyid=12"));
  // The update handler has just disabled the action, so nothing is added to the record.
  EXPECT_FALSE(linkExecutor.ExecuteAction("ActionDelete", ""));
  EXPECT_FALSE(linkExecutor.ExecuteAction("ActionNotThere", ""));
  allowed = true;
  EXPECT_TRUE(linkExecutor.ExecuteAction("ActionDelete", ""));
  EXPECT_EQ(ran, (std::vector<std::string>{"open 12", "delete"}));
}

}  // namespace
