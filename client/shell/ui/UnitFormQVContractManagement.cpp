/*
 * Runs the contract-management frame in a window: each Execute method first tells the frame what
 * to show and then enters the modal loop, and closing passes through FormCloseQuery.
 */
#include "client/shell/ui/UnitFormQVContractManagement.h"

#include <QVBoxLayout>

#include "client/shell/ui/UnitModuleFrames.h"
#include "platform/ui/UnitQuarnelPrompt.h"

TFormQVContractManagement::TFormQVContractManagement(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormQVContractManagement");
  SetCaption("Contract Management");
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  setWindowFlag(Qt::WindowSystemMenuHint, true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FrameContractManagement = CreateContractManagementFrame(this);
  layout->addWidget(FrameContractManagement);
  resize(800, 600);
}

TModalResult TFormQVContractManagement::ShowMaximisedModal() {
  // The maximised flag is added to the window's present state, so other state flags survive.
  setWindowState(windowState() | Qt::WindowMaximized);
  return ShowModal();
}

TModalResult TFormQVContractManagement::Execute() {
  FrameContractManagement->ShowDashboard();
  return ShowMaximisedModal();
}

TModalResult TFormQVContractManagement::ExecuteForContract(const std::string& text) {
  FrameContractManagement->OpenContractList(text);
  return ShowMaximisedModal();
}

// A save that succeeds leaves canClose as it came in. After an exception of whatever type, only
// the answer OK lets the window close; Cancel keeps it open.
void TFormQVContractManagement::FormCloseQuery(bool& canClose) {
  try {
    FrameContractManagement->SaveUserSettings();
  } catch (...) {
    canClose = QuarnelPrompt().MessageDlg(TranslatedText(SErrorSavingSettings), TMsgDlgType::mtInformation,
                                          mbOKCancel) == mrOk;
  }
}

void TFormQVContractManagement::Translate() {
  TQuarnelForm::Translate();
  FrameContractManagement->Translate();
}
