#pragma once
// The supplier-performance frame in a window of its own, maximised and modal.

#include "platform/ui/UnitQuarnelBrowserClasses.h"

class TFrameQVSupplierPerformanceManagement;

class TFormQVSupplierPerformanceManagement : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVSupplierPerformanceManagement(QWidget* owner = nullptr);

  // Loads the frame's scorecard tree, then shows the window maximised and modal.
  TModalResult Execute();

  // The window's texts and the frame's.
  void Translate() override;

  TFrameQVSupplierPerformanceManagement* FrameSupplierPerformanceManagement;
};
