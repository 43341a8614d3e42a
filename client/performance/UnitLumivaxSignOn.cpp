/*
 * Builds the form post that signs a user in to the portal, recognises the portal's refusal from
 * the address it ends on, and supplies a script that tidies the page. The functions share no
 * state: the values for one attempt all come in as arguments.
 */
#include "client/performance/UnitLumivaxSignOn.h"

#include "platform/rtl/Exceptions.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/SysUtils.h"

TLumivaxSignOn BuildLumivaxSignOn(const std::string& portalFormat, const std::string& authenticationUrl,
                                  const std::string& rootSubdomain, const std::string& userName,
                                  const std::string& plainPassword) {
  if (portalFormat.empty()) throw EQuarnelError(Translate("TFrameQVLumivax", SLumivaxNotAvailable));
  // The same subdomain goes into the portal address and into the form, so the default is settled
  // before either is built.
  const std::string subdomain = rootSubdomain.empty() ? std::string("default") : rootSubdomain;
  const std::string portal = FormatPortalAddress(portalFormat, subdomain);
  // Whether the password may be included is judged by the address the form is posted to, not by
  // the portal's.
  return {authenticationUrl,
          PortalSignOnBody(portal, "lumivax", subdomain, userName, plainPassword, IsHttpsAddress(authenticationUrl))};
}

bool IsLumivaxTicketRefused(const std::string& url) {
  // The text may stand anywhere in the address, but its case must match.
  return StringReplace(url, "%20", " ", rfReplaceAll).find("Ticket could not be validated") != std::string::npos;
}

const std::string& LumivaxTidyScript() {
  // The link and the picker are hidden before the row test, which counts an element as hidden only
  // by its own inline style. Picker options with the value -1 are not documents: values -1 and 5
  // make one real document, so that picker is hidden.
  static const std::string script = R"JS((function () {
  try {
    var hidden = function (e) { return e.style.display === "none"; };
    var links = document.getElementsByTagName("a");
    for (var i = 0; i < links.length; i++)
      if ((links[i].getAttribute("href") || "").toLowerCase().indexOf("logout") >= 0) {
        links[i].style.display = "none";
        break;
      }
    var pickers = document.getElementsByName("docpicker");
    for (var p = 0; p < pickers.length; p++) {
      if (pickers[p].tagName.toLowerCase() !== "select") continue;
      var real = 0;
      for (var o = 0; o < pickers[p].children.length; o++) {
        var option = pickers[p].children[o];
        if (option.tagName.toLowerCase() === "option" && Number(option.value) > -1) real++;
      }
      if (real < 2) pickers[p].style.display = "none";
      break;
    }
    var main = document.getElementById("MainMain");
    if (main && main.rows && main.rows.length > 0) {
      var row = main.rows[0], all = true;
      for (var c = 0; c < row.cells.length && all; c++) {
        var inner = row.cells[c].getElementsByTagName("*");
        for (var k = 0; k < inner.length; k++)
          if (!hidden(inner[k])) { all = false; break; }
      }
      if (all) row.style.display = "none";
    }
  } catch (e) {}
})();)JS";
  return script;
}
