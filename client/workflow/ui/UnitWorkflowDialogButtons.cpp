/*
 * Appends a wizard's button row to a layout and returns the four new buttons through reference
 * parameters.
 */
#include "client/workflow/ui/UnitWorkflowDialogButtons.h"

#include <QBoxLayout>

#include "platform/ui/UnitControls.h"

void AddWizardButtons(QWidget* dialog, QBoxLayout* layout, TButton*& help, TButton*& back, TButton*& forward,
                      const char* forwardName, const char* forwardCaption, TButton*& cancel) {
  auto* buttons = new QHBoxLayout();
  help = new TButton(dialog, "ButtonHelp", "Help");
  back = new TButton(dialog, "ButtonBack", "< Back");
  forward = new TButton(dialog, forwardName, forwardCaption);
  forward->SetDefault(true);
  cancel = new TButton(dialog, "ButtonCancel", "Cancel");
  // Only Cancel gets a modal result here; what the others do is left to the caller.
  cancel->SetModalResult(mrCancel);
  cancel->SetCancel(true);
  buttons->addWidget(help);
  // Takes the spare width, separating Help from the navigation buttons.
  buttons->addStretch(1);
  buttons->addWidget(back);
  buttons->addWidget(forward);
  buttons->addWidget(cancel);
  // The row has no parent until this call hands it to the layout.
  layout->addLayout(buttons);
}
