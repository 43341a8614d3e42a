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

namespace {

// A window without owner that frees itself when closed.
void ShowAuditLog(TQVAuditLogSearch& search, bool runAtOnce) {
  auto* form = new TFormQVAuditLog();
  form->AfterConstruction();
  try {
    form->ShowSearch(search, runAtOnce);
  } catch (...) {
    form->deleteLater();
    throw;
  }
}

}  // namespace

void InstallAdminCommandEntryPoints() {
  TAdminCommandEntryPoints points;
  // The same object a tree node's command opens; the caller's name for it shown as its id.
  points.ViewAuditLog = [](const TXMLNode& element, const std::string& displayName) {
    TAuditLogRequest request = AuditLogRequestOf(&element);
    if (!displayName.empty()) request.ExternalId = displayName;
    ShowAuditLogWindow(request, nullptr);
  };
  points.ViewUserActivityAuditLog = [](const std::string& userId, const std::string& userName) {
    auto search = TQVAuditLogSearch::Create();
    search->GetObjectTypeID().SetEnumValue(altNone);
    search->GetUserID().SetAsInteger(StrToIntDef(userId, 0));
    search->GetObjectExternalID().SetAsString(userName);
    ShowAuditLog(*search, true);
  };
  points.EditPermissionRoles = [] {
    auto form = CreateForm<TFormPermissions>();
    return form->EditRoles();
  };
  points.ReportManager = [] { ShowReportManager(); };
  SetAdminCommandEntryPoints(std::move(points));
}
