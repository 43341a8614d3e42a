#pragma once
// What the optimisation dialogs share: the white header with its bold title and description, and
// the wizard's Back, Next, Cancel and Help row with Back and Next bound to the dialog's handlers.

#include "client/shell/ui/UnitWizardButtons.h"

class QBoxLayout;
class QLabel;
class QWidget;

struct TOptimizationDialogHeader {
  QWidget* Panel;
  QLabel* Title;
  QLabel* Description;
};

// The header panel appended to layout; the description may be empty.
TOptimizationDialogHeader AddOptimizationDialogHeader(QWidget* form, QBoxLayout* layout, const char* title,
                                                      const char* description);
