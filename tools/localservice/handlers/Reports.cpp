// Management reports: every report definition is answered with the projects it covers. Under
// "Subdomain Reports" (reporttype "subdomain") that is every project of the subdomain; otherwise
// the user's own, or with owneronly 0 also those the user administers. A selected category
// appended to the request narrows the projects to those classified in it.

#include <sstream>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

bool AdministeredBy(const TXMLNode& project, const std::string& userId) {
  std::istringstream admins(project.GetAttribute("admins"));
  std::string admin;
  while (admins >> admin)
    if (admin == userId) return true;
  return false;
}

TServiceAnswer ReportData(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  const std::string ownerOnly = request.GetAttribute("owneronly");
  if (ownerOnly != "0" && ownerOnly != "1") throw ELocalServiceRefusal("The report request has no owneronly flag.");
  const bool subdomain = request.GetAttribute("reporttype") == "subdomain";
  if (request.HasAttribute("reporttype") && !subdomain)
    throw ELocalServiceRefusal("Unknown report type \"" + request.GetAttribute("reporttype") + "\".");

  std::string categoryId;
  std::string categoryName;
  for (const TXMLNode& classes : ChildElements(request)) {
    if (classes.BaseName() != "subdomainclasses") continue;
    for (const TXMLNode& cls : ChildElements(classes))
      for (const TXMLNode& category : ChildElements(cls))
        if (category.BaseName() == "subdomaincategory") {
          categoryId = category.GetAttribute("subdomaincategoryid");
          categoryName = category.GetAttribute("name");
        }
  }

  const TXMLNode answer = LoadXML(std::string("<qn:reportmanagerreport ") + QnDeclaration + "/>");
  for (const TXMLNode& attribute : request.Attributes()) answer.SetAttribute(attribute.NodeName(), attribute.NodeValue());
  if (!categoryId.empty()) {
    answer.SetAttribute("subdomaincategoryid", categoryId);
    answer.SetAttribute("categoryname", categoryName);
  }
  const TXMLNode projects = LoadXML(call.Fixture("reportprojects"));
  for (const TXMLNode& project : ChildElements(projects)) {
    if (!subdomain) {
      const bool owner = project.GetAttribute("ownerid") == call.UserId;
      if (!owner && (ownerOnly == "1" || !AdministeredBy(project, call.UserId))) continue;
    }
    if (!categoryId.empty() && project.GetAttribute("subdomaincategoryid") != categoryId) continue;
    answer.AppendChild(project);
  }
  return {true, answer.Xml(), {}};
}

}  // namespace

TServiceModule ReportsModule() {
  return {"reports", {}, {}, {}, {{"reportmanagerreport", ReportData}}};
}
