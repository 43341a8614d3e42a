/*
 * Lets the user choose one company folder in a modal dialog. Execute loads the embedded tree frame
 * before the window is shown, and callers read the choice back through SelectedFolder. OK and a
 * double-click in the tree share one path, ButtonOKClick, which closes the dialog only with a
 * folder selected.
 */
#include "client/suppliers/ui/UnitFormQVCompanyFolderSelect.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "client/suppliers/ui/UnitFrameQVCompanyFolderSelect.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitQuarnelApplication.h"

TFormQVCompanyFolderSelect::TFormQVCompanyFolderSelect(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormQVCompanyFolderSelect");
  SetCaption("Select Folder");
  SetPosition(TPosition::poScreenCenter);
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  resize(360, 420);
  auto* layout = new QVBoxLayout(this);
  Frame = CreateFrame<TFrameQVCompanyFolderSelect>(this);
  layout->addWidget(Frame, 1);
  QHBoxLayout* buttons = AddOkCancelRow(this, layout, ButtonOK, ButtonCancel);
  buttons->addStretch(1);
  ButtonOK->setDefault(true);
  connect(ButtonOK, &QPushButton::clicked, this, [this] { SafeCall(this, [this] { ButtonOKClick(); }); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  // Clicking the button in code gives a double-click the same folder check and SafeCall wrapper as
  // OK.
  Frame->OnDblClick = [this](TFrameQVCompanyFolderSelect*) { ButtonOK->click(); };
}

bool TFormQVCompanyFolderSelect::Execute() {
  Frame->Load();
  return ShowModal() == mrOk;
}

TQVCompanyCategory* TFormQVCompanyFolderSelect::SelectedFolder() const { return Frame->SelectedFolder(); }

void TFormQVCompanyFolderSelect::ButtonOKClick() {
  // Throwing before the modal result is set keeps the dialog open.
  if (!SelectedFolder()) throw EQuarnelError(TranslatedText(SErrorMustSelectFolder));
  SetModalResult(mrOk);
}
