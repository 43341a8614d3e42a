#pragma once
// The closing row the workflow's wizard-like dialogs share.

class QBoxLayout;
class QWidget;
class TButton;

// "Help" at the left, then "< Back", the forward button (the default, named and captioned as
// given) and "Cancel" (closes with Cancel), added at the foot of layout.
void AddWizardButtons(QWidget* dialog, QBoxLayout* layout, TButton*& help, TButton*& back, TButton*& forward,
                      const char* forwardName, const char* forwardCaption, TButton*& cancel);
