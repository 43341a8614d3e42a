/*
 * Builds two kinds of closing row: one extends AddOkCancelRow with a Help button that the caller
 * connects, the other uses TButtons, whose modal results reach the form through TButton::Click.
 */
#include "platform/ui/UnitDialogButtonRows.h"

#include <utility>

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QPushButton>

#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitForms.h"

QHBoxLayout* AddOkCancelHelpRow(QWidget* dialog, QBoxLayout* layout, QPushButton*& ok, QPushButton*& cancel,
                                QPushButton*& help) {
  QHBoxLayout* row = AddOkCancelRow(dialog, layout, ok, cancel);
  help = new QPushButton("Help", dialog);
  help->setObjectName("ButtonHelp");
  row->addWidget(help);
  return row;
}

QHBoxLayout* AddModalOkCancelRow(TForm* form, QBoxLayout* layout, TButton*& ok, TButton*& cancel,
                                 std::function<bool()> check) {
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  ok = new TButton(form, "ButtonOK", "OK");
  ok->SetDefault(true);
  ok->SetModalResult(mrOk);
  // Without a check OnClick stays empty, and Click ends after handing over mrOk.
  if (check)
    ok->OnClick = [form, check = std::move(check)](TButton*) {
      // Click has already given the form mrOk at this point, so a refusal must take it back.
      if (!check()) form->SetModalResult(mrNone);
    };
  cancel = new TButton(form, "ButtonCancel", "Cancel");
  cancel->SetCancel(true);
  cancel->SetModalResult(mrCancel);
  row->addWidget(ok);
  row->addWidget(cancel);
  layout->addLayout(row);
  return row;
}
