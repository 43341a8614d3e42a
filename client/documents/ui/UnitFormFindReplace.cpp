/*
 * Runs find and replace steps over a browser's document. The form collects the texts and options,
 * while FState, a TFindReplaceEngine, does the searching and keeps the progress. Each action
 * button sets FState.Mode and then calls RunStep, and a failed step ends the modal dialog. Execute
 * returns nothing, so a caller learns how it went from State().
 */
#include "client/documents/ui/UnitFormFindReplace.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "client/shell/ui/UnitLongLivedForms.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelPrompt.h"

TFormFindReplace::TFormFindReplace(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormFindReplace");
  SetCaption("Find and Replace");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);

  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout();
  auto* grid = new QGridLayout();
  LabelFind = new QLabel("Fi&nd what:", this);
  LabelFind->setObjectName("LabelFind");
  EditFind = new QLineEdit(this);
  EditFind->setObjectName("EditFind");
  EditFind->setMinimumWidth(240);
  LabelFind->setBuddy(EditFind);
  LabelReplace = new QLabel("Re&place with:", this);
  LabelReplace->setObjectName("LabelReplace");
  EditReplace = new QLineEdit(this);
  EditReplace->setObjectName("EditReplace");
  LabelReplace->setBuddy(EditReplace);
  grid->addWidget(LabelFind, 0, 0);
  grid->addWidget(EditFind, 0, 1);
  grid->addWidget(LabelReplace, 1, 0);
  grid->addWidget(EditReplace, 1, 1);
  left->addLayout(grid);
  CheckBoxWholeWord = new QCheckBox("Match &whole word only", this);
  CheckBoxWholeWord->setObjectName("CheckBoxWholeWord");
  CheckBoxMatchCase = new QCheckBox("Match &case", this);
  CheckBoxMatchCase->setObjectName("CheckBoxMatchCase");
  left->addWidget(CheckBoxWholeWord);
  left->addWidget(CheckBoxMatchCase);
  left->addStretch();
  layout->addLayout(left);

  auto* buttons = new QVBoxLayout();
  ButtonFindNext = new TButton(this, "ButtonFindNext", "&Find Next");
  ButtonFindNext->SetDefault(true);
  ButtonFindNext->OnClick = [this](TButton*) { ButtonFindNextClick(); };
  ButtonReplace = new TButton(this, "ButtonReplace", "&Replace");
  ButtonReplace->OnClick = [this](TButton*) { ButtonReplaceClick(); };
  ButtonReplaceAll = new TButton(this, "ButtonReplaceAll", "Replace &All");
  ButtonReplaceAll->OnClick = [this](TButton*) { ButtonReplaceAllClick(); };
  ButtonCancel = new TButton(this, "ButtonCancel", "Cancel");
  ButtonCancel->SetCancel(true);
  ButtonCancel->OnClick = [this](TButton*) { ButtonCancelClick(); };
  for (TButton* button : {ButtonFindNext, ButtonReplace, ButtonReplaceAll, ButtonCancel}) buttons->addWidget(button);
  buttons->addStretch();
  layout->addLayout(buttons);
  // EditFind is still empty and its handler is not connected yet, so the action buttons are
  // switched off by hand.
  ButtonFindNext->setEnabled(false);
  ButtonReplace->setEnabled(false);
  ButtonReplaceAll->setEnabled(false);

  connect(EditFind, &QLineEdit::textChanged, this, [this] { EditFindChange(); });
  // The engine reports a document that cannot be edited through this callback, which leaves the
  // message box to the form. Capturing this works because FState is a member of the same form.
  FState.OnNotEditable = [this] {
    MessageDlg(TranslatedText(SCannotReplace), TMsgDlgType::mtInformation, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  };
}

void TFormFindReplace::EditFindChange() {
  const bool any = !Trim(EditFind->text().toStdString()).empty();
  ButtonFindNext->setEnabled(any);
  ButtonReplace->setEnabled(any);
  ButtonReplaceAll->setEnabled(any);
}

// Recomputes the buttons at each showing, as the find text can be left over from an earlier use.
void TFormFindReplace::FormShow() { EditFindChange(); }

// Reads the boxes and options anew at each step, so changes made between two clicks take effect on
// the next one.
bool TFormFindReplace::RunStep() {
  bool ok = FState.Step(EditFind->text().toStdString(), EditReplace->text().toStdString(),
                        CheckBoxWholeWord->isChecked(), CheckBoxMatchCase->isChecked());
  // Execute can run a step before the window is shown; there is no modal loop to end then, and the
  // false result alone stops it.
  if (!ok && IsModal()) SetModalResult(mrCancel);
  return ok;
}

// Begin must come first, because it gives the engine the browser that the step works on. With a
// find text already present, a failed first step returns without showing the window.
void TFormFindReplace::Execute(IWebBrowser& browser) {
  FState.Begin(browser);
  if (!EditFind->text().isEmpty() && !RunStep()) return;
  ShowModal();
}

void TFormFindReplace::ButtonFindNextClick() {
  FState.Mode = TFindReplaceEngine::fmFindNext;
  RunStep();
}

void TFormFindReplace::ButtonReplaceClick() {
  FState.Mode = TFindReplaceEngine::fmReplace;
  RunStep();
}

// Sets a flag besides the mode, so the request stays recorded in the state after this click.
void TFormFindReplace::ButtonReplaceAllClick() {
  FState.ReplaceAllRequested = true;
  FState.Mode = TFindReplaceEngine::fmReplaceAll;
  RunStep();
}

// A failed step also ends with mrCancel; the Cancelled flag is what marks that the user pressed
// the button.
void TFormFindReplace::ButtonCancelClick() {
  FState.Cancelled = true;
  SetModalResult(mrCancel);
}

// qobject_cast gives nullptr both when the global is null and when it holds a form of another
// class, so callers must check the result.
TFormFindReplace* FindReplaceForm() { return qobject_cast<TFormFindReplace*>(FormFindReplace); }

void InstallFindReplaceForm() {
  // The form is created without an owner widget and handed over as a unique_ptr, so whoever calls
  // the factory owns it.
  SetFindReplaceFormFactory([] { return std::unique_ptr<TQuarnelForm>(CreateForm<TFormFindReplace>()); });
}
