/*
 * Fills a table of four callbacks that open the administration windows and installs it in one
 * call, so code that uses the table needs none of the form classes. Both audit-log entries turn
 * their arguments into a search request and share the window function that the module commands
 * use.
 */
#include "client/admin/ui/UnitAdminEntryPoints.h"

#include "client/admin/UnitQVAuditLog.h"
#include "client/admin/ui/UnitAdminModuleCommands.h"
#include "client/admin/ui/UnitFormPermissions.h"
#include "client/admin/ui/UnitFormQVAuditLog.h"
#include "client/admin/ui/UnitFormReportManager.h"
#include "client/shell/UnitAdminCommandEntryPoints.h"
#include "client/shell/UnitModuleCommands.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitForms.h"

void InstallAdminCommandEntryPoints() {
  TAdminCommandEntryPoints points;
  // The same object a tree node's command opens; the caller's name for it shown as its id.
  points.ViewAuditLog = [](const TXMLNode& element, const std::string& displayName) {
    TAuditLogRequest request = AuditLogRequestOf(&element);
    // With an empty name, the external id that AuditLogRequestOf set stays in place.
    if (!displayName.empty()) request.ExternalId = displayName;
    ShowAuditLogWindow(request, nullptr);
  };
  points.ViewUserActivityAuditLog = [](const std::string& userId, const std::string& userName) {
    TAuditLogRequest request;
    request.Bound = true;
    request.ObjectType = altNone;
    // Text that is not a number becomes 0 and is still set as a user id.
    request.UserId = StrToIntDef(userId, 0);
    request.ExternalId = userName;
    ShowAuditLogWindow(request, nullptr);
  };
  points.EditPermissionRoles = [] {
    auto form = CreateForm<TFormPermissions>();
    return form->EditRoles();
  };
  points.ReportManager = [] { ShowReportManager(); };
  SetAdminCommandEntryPoints(std::move(points));
}
