#pragma once
// The analytics portal's single sign-on: the form posted to the service's sign-on address, the
// answer that asks for another try, and the script that tidies the portal's page for a tab of
// the client.

#include <string>

inline constexpr const char* SLumivaxNotAvailable =
    "_CLumivaxNotAvailable|The Lumivax Portal is not available at this time.";
// Tries after the first when the portal does not accept the ticket.
inline constexpr int LumivaxSignOnRetries = 3;

struct TLumivaxSignOn {
  std::string Address;  // where the form goes
  std::string Body;     // application/x-www-form-urlencoded
};

// The post to authenticationUrl leading to the portal (portalFormat's "%s" replaced by the
// subdomain, "default" for a session without one). The password goes only to an https address.
// Raises SLumivaxNotAvailable (translated) when the service names no portal.
TLumivaxSignOn BuildLumivaxSignOn(const std::string& portalFormat, const std::string& authenticationUrl,
                                  const std::string& rootSubdomain, const std::string& userName,
                                  const std::string& plainPassword);
// Whether the page at that address is the portal's "Ticket could not be validated" (blanks
// written as %20 or as themselves).
bool IsLumivaxTicketRefused(const std::string& url);
// Hides the portal's log-out link, a document picker with fewer than two real documents and the
// first row of "MainMain" once everything in it is hidden; any failure inside is ignored.
const std::string& LumivaxTidyScript();
