#pragma once
// The custom reports' windows: the document library on the context's report-template root, the
// shared wait form and the file dialog.

// Installs them behind SetCustomReportsUI.
void InstallCustomReportsUI();
