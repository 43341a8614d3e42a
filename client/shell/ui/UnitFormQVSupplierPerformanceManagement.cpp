/*
 * Runs the supplier-performance frame in a window; Execute refreshes the frame before the modal
 * loop starts, so an exception from the refresh leaves the method without the window having been
 * shown.
 */
#include "client/shell/ui/UnitFormQVSupplierPerformanceManagement.h"

#include <QVBoxLayout>

#include "client/shell/ui/UnitModuleFrames.h"

TFormQVSupplierPerformanceManagement::TFormQVSupplierPerformanceManagement(QWidget* owner)
    : TQuarnelForm(owner) {
  SetName("FormQVSupplierPerformanceManagement");
  SetCaption("Supplier Performance Management");
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  setWindowFlag(Qt::WindowSystemMenuHint, true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FrameSupplierPerformanceManagement = CreateSupplierPerformanceFrame(this);
  layout->addWidget(FrameSupplierPerformanceManagement);
  resize(800, 600);
}

TModalResult TFormQVSupplierPerformanceManagement::Execute() {
  FrameSupplierPerformanceManagement->Refresh();
  // Adds the maximised flag to the present state rather than replacing it, so other state flags
  // are kept.
  setWindowState(windowState() | Qt::WindowMaximized);
  return ShowModal();
}

void TFormQVSupplierPerformanceManagement::Translate() {
  TQuarnelForm::Translate();
  FrameSupplierPerformanceManagement->Translate();
}
