// What a shown page hands the client: the link executor's two inputs (action names and their
// encoded parameters, decoded into name=value lines) and the addresses of its links (percent
// decoding, file addresses, resolution against the page's base). A page may put anything there;
// only actions of the executor's own list may run, and the fields are emptied after reading.
//
// Input: the action names, the parameters, a link and a base address, cut at NUL bytes.
// Seeds: fuzz/links/seeds.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "client/shell/UnitWebBrowserLinkExecutor.h"
#include "fuzz/FuzzSupport.h"
#include "platform/browser/BrowserUrls.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

namespace {

const char* PageHtml =
    "<html><body><a id=\"go\" href=\"javascript:void(0)\">go</a>"
    "<input type=\"hidden\" id=\"WebBrowserLinkExecutorActionName\" value=\"\"/>"
    "<input type=\"hidden\" id=\"WebBrowserLinkExecutorParameters\" value=\"\"/></body></html>";

class TListedActions : public IWebBrowserActionList {
public:
  std::optional<bool> ExecuteActionByName(const std::string& name) override {
    for (const char* action : {"ActionOpen", "ActionClose"})
      if (SameText(action, name)) {
        ++Ran;
        return true;
      }
    return std::nullopt;
  }
  int Ran = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> parts = FuzzSplit(std::string_view(reinterpret_cast<const char*>(data), size), 4);
  parts.resize(4);

  TStringList lines;
  TWebBrowserLinkExecutor::DecodeParameters(parts[1], lines);

  HeadlessBrowser browser;
  TListedActions actions;
  {
    TWebBrowserLinkExecutor executor(&browser, &actions);
    browser.LoadHTML(PageHtml, "");
    browser.SetElementValue(LinkExecutorActionNameField, parts[0]);
    browser.SetElementValue(LinkExecutorParametersField, parts[1]);
    try {
      executor.ExecutePendingActions();
    } catch (const EQuarnelError&) {
    }
    FuzzRequire(browser.GetElementValue(LinkExecutorActionNameField).value_or("").empty() &&
                    browser.GetElementValue(LinkExecutorParametersField).value_or("").empty(),
                "the inputs are emptied");
    (void)executor.IntegerParam("id");
  }

  (void)PercentDecode(parts[2]);
  (void)UrlScheme(parts[2]);
  (void)StripUrlFragment(parts[2]);
  if (std::optional<std::string> path = FileUrlToPath(parts[2])) (void)PathToFileUrl(*path);
  (void)NormalizeBrowserAddress(parts[2]);
  const std::string resolved = ResolveUrl(parts[2], parts[3]);
  (void)ResolveUrl(resolved, parts[3]);
  return 0;
}
