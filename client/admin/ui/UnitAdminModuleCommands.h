#pragma once
// Puts the audit-log window and the subdomain options dialog where the main window's module
// commands call them; the program does it once at start-up.

void InstallAdminModuleCommands();
