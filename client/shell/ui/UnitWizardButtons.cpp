/*
 * Builds the button row of a wizard form: actions hold captions and behaviour, and the buttons
 * mirror them. Clicks go through the action to the caller's handlers, while changes to an action
 * flow back to its button. Cancel has no action and works by its modal result alone.
 */
#include "client/shell/ui/UnitWizardButtons.h"

#include <QBoxLayout>
#include <QHBoxLayout>

#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"

void BindButton(TButton* button, TAction* action) {
  button->OnClick = [action](TButton*) { action->Execute(); };
  // With the button as context, Qt drops the connection when the button is destroyed.
  QObject::connect(action, &QAction::changed, button, [button, action] {
    button->setEnabled(action->isEnabled());
    button->setText(action->text());
  });
  // The signal reports later changes only, so the present caption is copied once here.
  button->setText(action->text());
}

TWizardButtonRow CreateWizardButtonRow(QWidget* form, QBoxLayout* layout, int helpContext,
                                       TWizardButtonHandlers handlers) {
  TWizardButtonRow row{};
  row.ActionList = new TActionList(form, "ActionList");
  // Each lambda holds its own copy of a handler, since the parameter is gone after the return.
  row.ActionBack = row.ActionList->AddAction(
      "ActionBack", "< Back", [h = handlers.BackExecute](TAction*) { h(); },
      [h = handlers.BackUpdate](TAction*) { h(); });
  row.ActionNext = row.ActionList->AddAction(
      "ActionNext", "Next >", [h = handlers.NextExecute](TAction*) { h(); },
      [h = handlers.NextUpdate](TAction*) { h(); });
  row.ActionHelp =
      row.ActionList->AddAction("ActionHelp", "Help", [h = handlers.HelpExecute](TAction*) { h(); });
  row.ActionHelp->SetShortCut("F1");
  row.ActionHelp->SetHelpContext(helpContext);
  row.ButtonBack = new TButton(form, "ButtonBack");
  row.ButtonNext = new TButton(form, "ButtonNext");
  row.ButtonNext->SetDefault(true);
  row.ButtonCancel = new TButton(form, "ButtonCancel", "Cancel");
  row.ButtonCancel->SetModalResult(mrCancel);
  row.ButtonCancel->SetCancel(true);
  row.ButtonHelp = new TButton(form, "ButtonHelp");
  BindButton(row.ButtonBack, row.ActionBack);
  BindButton(row.ButtonNext, row.ActionNext);
  BindButton(row.ButtonHelp, row.ActionHelp);
  auto* buttons = new QHBoxLayout();
  // The stretch comes first and takes the spare width, keeping the buttons together at the row's
  // end.
  buttons->addStretch();
  for (TButton* button : {row.ButtonBack, row.ButtonNext, row.ButtonCancel, row.ButtonHelp})
    buttons->addWidget(button);
  layout->addLayout(buttons);
  return row;
}
