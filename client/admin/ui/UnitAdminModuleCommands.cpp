/*
 * Turns an audit-log request into a search and opens it in its own window, and enters that
 * function and the subdomain options dialog in the table of module commands.
 */
#include "client/admin/ui/UnitAdminModuleCommands.h"

#include "client/admin/UnitQVAuditLog.h"
#include "client/admin/ui/UnitFormQVAuditLog.h"
#include "client/admin/ui/UnitFormSubdomainOptions.h"
#include "client/shell/UnitModuleCommands.h"

// The window copies the search; it stays open, not modal, until the user closes it.
void ShowAuditLogWindow(const TAuditLogRequest& request, QWidget* owner) {
  auto search = TQVAuditLogSearch::Create();
  // The criteria are tested for presence, not value, so an object id of 0 still reaches the
  // search.
  if (request.ObjectType) search->GetObjectTypeID().SetEnumValue(*request.ObjectType);
  if (request.ObjectId) search->GetObjectID().SetAsInteger(*request.ObjectId);
  if (!request.ExternalId.empty()) search->GetObjectExternalID().SetAsString(request.ExternalId);
  if (request.UserId) search->GetUserID().SetAsInteger(*request.UserId);
  auto* form = new TFormQVAuditLog(owner);
  form->AfterConstruction();
  try {
    form->ShowSearch(*search, request.Bound);
  } catch (...) {
    // No caller gets a pointer to the form, so it must be disposed of here before the error goes
    // on.
    form->deleteLater();
    throw;
  }
}

void InstallAdminModuleCommands() {
  UpdateModuleCommandEntryPoints([](TModuleCommandEntryPoints& points) {
    points.ShowAuditLog = ShowAuditLogWindow;
    points.SubdomainOptions = [](const std::function<void()>& dropProjectSchema) {
      return ExecuteSubdomainOptions(dropProjectSchema);
    };
  });
}
