#pragma once
// The main window's supplier tab: the companies-and-users workspace in browse mode with its
// dashboard.

#include "client/shell/ui/UnitModuleFrames.h"

class TFrameCompaniesAndUsers;

class TFrameSupplierManagement : public TFrameQVSupplierManagement {
  Q_OBJECT

public:
  explicit TFrameSupplierManagement(QWidget* parent = nullptr);

  void ShowDashboard() override;
  void FocusTree() override;

  TFrameCompaniesAndUsers* Workspace = nullptr;
};

// Puts the tab's frame factory in place (the start-up hub calls it).
void InstallSupplierManagementFrame();
