#pragma once
// What the main window's administration commands call in the administration module: the audit
// log (of the selected node, or a search of its own), the permission roles' editor and the report
// manager. The module sits above the shell and puts them in place when the program links it in;
// until then the commands stay unavailable.

#include <functional>
#include <string>

#include "platform/xml/XmlDom.h"

struct TAdminCommandEntryPoints {
  // The audit log of a tree node's object (its element and the name the tree shows).
  std::function<void(const TXMLNode& element, const std::string& displayName)> ViewAuditLog;
  // The audit log of what a user did (object type 0), by the user's id and user name.
  std::function<void(const std::string& userId, const std::string& userName)> ViewUserActivityAuditLog;
  // The permission roles' editor; true when roles were saved.
  std::function<bool()> EditPermissionRoles;
  // The report manager's window.
  std::function<void()> ReportManager;
};

void SetAdminCommandEntryPoints(TAdminCommandEntryPoints points);
TAdminCommandEntryPoints GetAdminCommandEntryPoints();
