#include "client/shell/ui/UnitFormQuarnelUserLock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/ui/UnitControls.h"

namespace {

// Puts a dialog in place of the installed one while Execute runs.
class TDialogScope : public IQuarnelUserLockUI {
public:
  // FSaved takes the installed dialog before the body replaces it. Read afterwards, it would point
  // at this scope itself and the earlier dialog would be lost.
  explicit TDialogScope(TFormQuarnelUserLock& form) : FForm(form), FSaved(&QuarnelUserLockUI()) {
    SetQuarnelUserLockUI(this);
  }
  // Runs on an exception from DecideChoice too, so no pointer to a destroyed scope stays
  // installed.
  ~TDialogScope() override { SetQuarnelUserLockUI(FSaved); }
  TDialogScope(const TDialogScope&) = delete;
  TDialogScope& operator=(const TDialogScope&) = delete;

  int ChooseLockAction(const std::string& message, const std::string& takeOwnershipCaption,
                       const std::string& readOnlyCaption, const std::string& cancelCaption) override {
    return FForm.ShowChoice(message, takeOwnershipCaption, readOnlyCaption, cancelCaption);
  }

private:
  TFormQuarnelUserLock& FForm;
  IQuarnelUserLockUI* FSaved;
};

}  // namespace

TFormQuarnelUserLock::TFormQuarnelUserLock(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormQuarnelUserLock");
  SetCaption(QuarnelUserLockDialogCaption);
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);

  auto* layout = new QVBoxLayout(this);
  LabelErrorMessage = new QLabel(this);
  LabelErrorMessage->setObjectName("LabelErrorMessage");
  LabelErrorMessage->setWordWrap(true);
  LabelErrorMessage->setMinimumWidth(420);
  ButtonTakeOwnership = new TButton(this, "ButtonTakeOwnership", "&Take Ownership");
  ButtonReadOnly = new TButton(this, "ButtonReadOnly", "&Read-Only");
  ButtonReadOnly->SetDefault(true);
  ButtonCancel = new TButton(this, "ButtonCancel", "&Cancel");
  ButtonCancel->SetCancel(true);
  // Cancel closes with mrOk like the other two, so the modal result only says that a button was
  // used; FChoice says which one.
  for (TButton* button : {ButtonTakeOwnership, ButtonReadOnly, ButtonCancel}) button->SetModalResult(mrOk);
  ButtonTakeOwnership->OnClick = [this](TButton* sender) { ButtonTakeOwnershipClick(sender); };
  ButtonReadOnly->OnClick = [this](TButton* sender) { ButtonReadOnlyClick(sender); };
  ButtonCancel->OnClick = [this](TButton* sender) { ButtonCancelClick(sender); };

  layout->addWidget(LabelErrorMessage, 1);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  buttons->addWidget(ButtonTakeOwnership);
  buttons->addWidget(ButtonReadOnly);
  buttons->addWidget(ButtonCancel);
  layout->addLayout(buttons);
}

void TFormQuarnelUserLock::ButtonTakeOwnershipClick(TButton*) { FChoice = lcTakeOwnership; }
void TFormQuarnelUserLock::ButtonReadOnlyClick(TButton*) { FChoice = lcReadOnly; }
void TFormQuarnelUserLock::ButtonCancelClick(TButton*) { FChoice = lcCancel; }

int TFormQuarnelUserLock::ShowChoice(const std::string& message, const std::string& takeOwnershipCaption,
                                     const std::string& readOnlyCaption, const std::string& cancelCaption) {
  ButtonTakeOwnership->SetCaption(takeOwnershipCaption);
  ButtonReadOnly->SetCaption(readOnlyCaption);
  ButtonCancel->SetCaption(cancelCaption);
  LabelErrorMessage->setText(QString::fromStdString(message));
  // The label wraps its text, so the height needed is known only once the message and captions are
  // set.
  adjustSize();
  // Execute and ShowChoice can run more than once on one form, so the choice of the previous run
  // is cleared first.
  FChoice = lcCancel;
  // Only a button closes with OK; the close box or Escape without one counts as cancel.
  if (ShowModal() != mrOk) return lcCancel;
  return FChoice;
}

int TFormQuarnelUserLock::Execute(TQuarnelUserLock& lock, const TXMLNode& answer) {
  TDialogScope scope(*this);
  return lock.DecideChoice(answer);
}

int TShellQuarnelUserLockUI::ChooseLockAction(const std::string& message, const std::string& takeOwnershipCaption,
                                              const std::string& readOnlyCaption, const std::string& cancelCaption) {
  auto form = CreateForm<TFormQuarnelUserLock>();
  return form->ShowChoice(message, takeOwnershipCaption, readOnlyCaption, cancelCaption);
}

void InstallQuarnelUserLockUI() {
  // Static because the locks keep a pointer to it after this function returns; a second call
  // installs the same object again.
  static TShellQuarnelUserLockUI ui;
  SetQuarnelUserLockUI(&ui);
}
