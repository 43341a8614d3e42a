/*
 * Fills the supplier tab with one companies-and-users workspace and passes the tab's calls on to
 * it.
 */
#include "client/suppliers/ui/UnitFrameSupplierManagement.h"

#include <QVBoxLayout>

#include "client/suppliers/ui/UnitFrameCompaniesAndUsers.h"

TFrameSupplierManagement::TFrameSupplierManagement(QWidget* parent) : TFrameQVSupplierManagement(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Workspace = new TFrameCompaniesAndUsers(this);
  Workspace->ShowDashboard = true;
  layout->addWidget(Workspace);
}

void TFrameSupplierManagement::ShowDashboard() { Workspace->Initialize(wmBrowse); }

void TFrameSupplierManagement::FocusTree() { Workspace->FocusTree(); }

// Registers a function and not a finished frame, so the tab can be built later through its base
// type, without the caller naming this class.
void InstallSupplierManagementFrame() {
  SetSupplierManagementFrameFactory([](QWidget* parent) -> TFrameQVSupplierManagement* {
    return new TFrameSupplierManagement(parent);
  });
}
