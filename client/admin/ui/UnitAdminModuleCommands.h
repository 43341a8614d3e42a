#pragma once
// Puts the audit-log window and the subdomain options dialog where the main window's module
// commands call them; the program does it once at start-up.

void InstallAdminModuleCommands();

struct TAuditLogRequest;
class QWidget;

// The audit-log window on the request, owned by owner (nullptr: by nobody), not modal; it frees
// itself when closed.
void ShowAuditLogWindow(const TAuditLogRequest& request, QWidget* owner);
