#pragma once
// The Back, Next, Cancel and Help row that the wizards share, with the actions behind it.

#include <functional>

class QBoxLayout;
class QWidget;
class TAction;
class TActionList;
class TButton;

// A button that runs its action and follows the action's caption and enabled state.
void BindButton(TButton* button, TAction* action);

struct TWizardButtonRow {
  TActionList* ActionList;
  TAction* ActionBack;
  TAction* ActionNext;
  TAction* ActionHelp;
  TButton* ButtonBack;
  TButton* ButtonNext;
  TButton* ButtonCancel;
  TButton* ButtonHelp;
};

struct TWizardButtonHandlers {
  std::function<void()> BackExecute;
  std::function<void()> BackUpdate;
  std::function<void()> NextExecute;
  std::function<void()> NextUpdate;
  std::function<void()> HelpExecute;
};

// Creates the action list, the three actions and the four buttons on form, and appends the
// button row to layout.
TWizardButtonRow CreateWizardButtonRow(QWidget* form, QBoxLayout* layout, int helpContext,
                                       TWizardButtonHandlers handlers);
