#pragma once
// The headless browser runs no script, so a click on a link of an installed page would do
// nothing the page's own script does. This stands in for those scripts, as the pages write them:
// the workflow's qnLink(this) (the link's data-action and data-data), the action form's
// qnAction(name, data), both of which fill the action form and submit it, and the link
// executor's runAction / RunLink(name, parameters), which fill its two inputs and let the link
// be followed. Everything after that is the browser's own: the click's page request, its events
// and whatever the window bound to them.

#include <regex>
#include <string>

#include "platform/browser/HeadlessBrowser.h"

namespace page_links {

inline void EmulatePageScripts(HeadlessBrowser& browser) {
  browser.SetClickScript([&browser](const std::string& script, const TRangeElement& link) {
    const auto submit = [&browser](const std::string& name, const std::string& data) {
      browser.SetFormFieldValue("ActionForm", "ActionName", name);
      browser.SetFormFieldValue("ActionForm", "ActionData", data);
      browser.SubmitForm("ActionForm");
      return false;
    };
    std::smatch call;
    if (script.find("qnLink(this)") != std::string::npos)
      return submit(link.Attribute("data-action").value_or(""), link.Attribute("data-data").value_or(""));
    static const std::regex actionForm(R"(qnAction\('([^']*)',\s*'([^']*)'\))");
    if (std::regex_search(script, call, actionForm)) return submit(call[1], call[2]);
    static const std::regex executor(R"((?:runAction|RunLink)\('([^']*)',\s*'([^']*)'\))");
    if (std::regex_search(script, call, executor)) {
      browser.SetElementValue("WebBrowserLinkExecutorActionName", call[1]);
      browser.SetElementValue("WebBrowserLinkExecutorParameters", call[2]);
    }
    return true;
  });
}

}  // namespace page_links
