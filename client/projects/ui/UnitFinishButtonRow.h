#pragma once
// The wizard button row of the project module's one-page dialogs: Back stays disabled and the
// Next button is the dialog's Finish.

#include "client/shell/ui/UnitWizardButtons.h"

template <class TDialog>
void CreateFinishButtonRow(TDialog& dialog, QBoxLayout* layout, int helpContext) {
  const TWizardButtonRow row = CreateWizardButtonRow(
      &dialog, layout, helpContext,
      {[] {}, [&dialog] { dialog.ActionBack->SetEnabled(false); }, [&dialog] { dialog.ActionFinishExecute(); },
       [&dialog] { dialog.ActionFinishUpdate(); }, [&dialog] { dialog.ActionHelpExecute(); }});
  dialog.ActionList = row.ActionList;
  dialog.ActionBack = row.ActionBack;
  dialog.ActionFinish = row.ActionNext;
  dialog.ActionFinish->setObjectName("ActionFinish");
  dialog.ActionFinish->SetCaption("Finish");
  dialog.ActionHelp = row.ActionHelp;
  dialog.ButtonBack = row.ButtonBack;
  dialog.ButtonFinish = row.ButtonNext;
  dialog.ButtonFinish->setObjectName("ButtonFinish");
  dialog.ButtonCancel = row.ButtonCancel;
  dialog.ButtonHelp = row.ButtonHelp;
}
