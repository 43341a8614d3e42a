/*
 * Answers the program's prompts with Qt dialogs and manages one shared wait form. Messages, text
 * queries, file and colour choices each run modally under the window PromptParent picks, and what
 * the user entered reaches the caller's variables only when the dialog is accepted. The wait form
 * is made on the first ShowWait, updated by the SetWait calls and destroyed by HideWait.
 * ShowWaitCancel can either open that form or borrow one that is already up; FWaitShownForCancel
 * remembers which, so that HideWaitCancel closes only a form it opened.
 */
#include "platform/ui/QtPrompt.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitQuarnelApplication.h"

namespace {

// The order counts: MessageDlg adds its buttons in this sequence, and DefaultMessageDlgButton
// falls back to the first entry that is offered.
constexpr TMsgDlgBtn AllButtons[] = {
    TMsgDlgBtn::mbYes,    TMsgDlgBtn::mbNo,      TMsgDlgBtn::mbOK,      TMsgDlgBtn::mbCancel,
    TMsgDlgBtn::mbAbort,  TMsgDlgBtn::mbRetry,   TMsgDlgBtn::mbIgnore,  TMsgDlgBtn::mbAll,
    TMsgDlgBtn::mbNoToAll, TMsgDlgBtn::mbYesToAll, TMsgDlgBtn::mbHelp, TMsgDlgBtn::mbClose};

QString ApplicationTitle() {
  const QString title = QGuiApplication::applicationDisplayName();
  return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

// The built-in wait form: animation, text, progress bar and a Cancel button that stays hidden
// until SetCancel supplies a handler. Its callers are busy and do not return to the event loop, so
// most updates call processEvents to get painted. Other handlers can therefore run inside these
// calls.
class TBasicWaitForm : public IWaitForm {
public:
  TBasicWaitForm() : FForm(std::make_unique<TForm>()) {
    FForm->SetName("FormWait");
    FForm->SetBorderStyle(TFormBorderStyle::bsToolWindow);
    FForm->SetPosition(TPosition::poScreenCenter);
    auto* layout = new QVBoxLayout(FForm.get());
    FLabel = new QLabel(FForm.get());
    FLabel->setObjectName("LabelText");
    FLabel->setTextFormat(Qt::PlainText);
    FLabel->setAlignment(Qt::AlignCenter);
    FLabel->setWordWrap(true);
    FAnimate = new TAnimate(FForm.get(), "Animate");
    FProgressBar = new TProgressBar(FForm.get(), "ProgressBar");
    layout->addWidget(FAnimate, 0, Qt::AlignHCenter);
    layout->addWidget(FLabel);
    layout->addWidget(FProgressBar);
    FCancel = new QPushButton(QStringLiteral("Cancel"), FForm.get());
    FCancel->setObjectName("ButtonCancel");
    FCancel->setVisible(false);
    layout->addWidget(FCancel, 0, Qt::AlignRight);
    // Captures the shared holder, not the function in it, so SetCancel can swap or remove the
    // handler without connecting again. An empty holder makes the click do nothing.
    QObject::connect(FCancel, &QPushButton::clicked, FCancel, [onCancel = FOnCancel] {
      if (*onCancel) (*onCancel)();
    });
    FForm->resize(320, 140);
  }

  void ShowWait(const std::string& caption, const std::string& text, int animation,
                bool showProgress) override {
    FForm->SetCaption(caption);
    FProgressBar->setVisible(showProgress);
    FProgressBar->SetPosition(0);
    FLabel->setText(QString::fromStdString(text));
    // Only 1 to 8 are converted to a TCommonAVI; 0 or 9, for example, shows no animation.
    FAnimate->SetCommonAVI(animation >= 1 && animation <= 8 ? static_cast<TCommonAVI>(animation)
                                                            : TCommonAVI::aviNone);
    FAnimate->SetActive(true);
    FForm->Show();
    QCoreApplication::processEvents();
  }

  void SetMessageText(const std::string& text) override {
    FLabel->setText(QString::fromStdString(text));
    QCoreApplication::processEvents();
  }

  void SetProgressMin(int value) override { FProgressBar->SetMin(value); }
  void SetProgressMax(int value) override { FProgressBar->SetMax(value); }

  // An empty function withdraws the offer: the button disappears and the form stops being modal.
  // The handler is stored before the button shows, so an early click already finds it.
  void SetCancel(std::function<void()> onCancel) override {
    *FOnCancel = std::move(onCancel);
    const bool offered = static_cast<bool>(*FOnCancel);
    FCancel->setVisible(offered);
    // While Cancel is offered the form is application modal, so clicks reach it and not the other
    // windows.
    SetShownWindowModal(FForm.get(), offered);
    QCoreApplication::processEvents();
  }

  void SetProgressPosition(int value) override {
    // An unchanged position returns early, which spares a tight loop from running the event queue
    // on every step.
    if (FProgressBar->Position() == value) return;
    FProgressBar->SetPosition(value);
    QCoreApplication::processEvents();
  }

private:
  // Owns the window and, through Qt's parent links, the widgets below; the raw pointers are valid
  // as long as this form lives.
  std::unique_ptr<TForm> FForm;
  QLabel* FLabel;
  TAnimate* FAnimate;
  TProgressBar* FProgressBar;
  QPushButton* FCancel;
  std::shared_ptr<std::function<void()>> FOnCancel = std::make_shared<std::function<void()>>();
};

}  // namespace

std::unique_ptr<IWaitForm> CreateBasicWaitForm() { return std::make_unique<TBasicWaitForm>(); }

std::string MessageDlgCaption(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::mtWarning: return "Warning";
    case TMsgDlgType::mtError: return "Error";
    case TMsgDlgType::mtInformation: return "Information";
    case TMsgDlgType::mtConfirmation: return "Confirm";
    // A custom message has no caption of its own and takes the application's title.
    case TMsgDlgType::mtCustom: break;
  }
  return ApplicationTitle().toStdString();
}

// The ampersand marks the shortcut letter; "N&o to All" uses O, so it does not clash with "&No" in
// the same box.
std::string MessageDlgButtonCaption(TMsgDlgBtn button) {
  switch (button) {
    case TMsgDlgBtn::mbYes: return "&Yes";
    case TMsgDlgBtn::mbNo: return "&No";
    case TMsgDlgBtn::mbOK: return "OK";
    case TMsgDlgBtn::mbCancel: return "Cancel";
    case TMsgDlgBtn::mbAbort: return "&Abort";
    case TMsgDlgBtn::mbRetry: return "&Retry";
    case TMsgDlgBtn::mbIgnore: return "&Ignore";
    case TMsgDlgBtn::mbAll: return "&All";
    case TMsgDlgBtn::mbNoToAll: return "N&o to All";
    case TMsgDlgBtn::mbYesToAll: return "Yes to &All";
    case TMsgDlgBtn::mbHelp: return "&Help";
    case TMsgDlgBtn::mbClose: return "&Close";
  }
  return {};
}

// Prefers OK, then Yes, then the first offered entry of AllButtons: for No and Cancel that is No.
// An empty set gives OK.
TMsgDlgBtn DefaultMessageDlgButton(TMsgDlgButtons buttons) {
  if (buttons.Contains(TMsgDlgBtn::mbOK)) return TMsgDlgBtn::mbOK;
  if (buttons.Contains(TMsgDlgBtn::mbYes)) return TMsgDlgBtn::mbYes;
  for (TMsgDlgBtn button : AllButtons)
    if (buttons.Contains(button)) return button;
  return TMsgDlgBtn::mbOK;
}

// The answer need not be in the set. For Retry and Ignore it is OK, so MessageDlg marks no escape
// button, and Qt then gives the Escape key no effect.
TMsgDlgBtn CancelMessageDlgButton(TMsgDlgButtons buttons) {
  if (buttons.Contains(TMsgDlgBtn::mbCancel)) return TMsgDlgBtn::mbCancel;
  if (buttons.Contains(TMsgDlgBtn::mbNo)) return TMsgDlgBtn::mbNo;
  return TMsgDlgBtn::mbOK;
}

TQtPrompt::TQtPrompt() : FWaitFormFactory(CreateBasicWaitForm) {}

TQtPrompt::~TQtPrompt() = default;

// Falls back to the active window, which is null when none of the program's windows is active; the
// dialog then opens without a parent.
QWidget* TQtPrompt::PromptParent() {
  if (QWidget* owner = CurrentPromptOwner()) return owner;
  return QApplication::activeWindow();
}

void TQtPrompt::ShowMessage(const std::string& text) {
  MessageDlg(text, TMsgDlgType::mtCustom, {TMsgDlgBtn::mbOK});
}

TModalResult TQtPrompt::MessageDlg(const std::string& text, TMsgDlgType type,
                                   TMsgDlgButtons buttons, int, bool stayOnTop) {
  // A box needs at least one button to be answered, so an empty set becomes a single OK.
  if (buttons.Empty()) buttons = {TMsgDlgBtn::mbOK};
  QMessageBox box(PromptParent());
  box.setWindowTitle(QString::fromStdString(MessageDlgCaption(type)));
  // Texts carry names from the service and from files: shown as typed, never read as markup.
  box.setTextFormat(Qt::PlainText);
  box.setText(QString::fromStdString(text));
  switch (type) {
    case TMsgDlgType::mtWarning: box.setIcon(QMessageBox::Warning); break;
    case TMsgDlgType::mtError: box.setIcon(QMessageBox::Critical); break;
    case TMsgDlgType::mtInformation: box.setIcon(QMessageBox::Information); break;
    case TMsgDlgType::mtConfirmation: box.setIcon(QMessageBox::Question); break;
    case TMsgDlgType::mtCustom: box.setIcon(QMessageBox::NoIcon); break;
  }
  if (stayOnTop) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  const TMsgDlgBtn defaultButton = DefaultMessageDlgButton(buttons);
  const TMsgDlgBtn cancelButton = CancelMessageDlgButton(buttons);
  std::vector<std::pair<QPushButton*, TMsgDlgBtn>> shown;
  for (TMsgDlgBtn button : AllButtons) {
    if (!buttons.Contains(button)) continue;
    // Every button gets the same neutral role, so Qt cannot tell by itself which one is the
    // default or the escape button; both are set explicitly below.
    QPushButton* pushButton = box.addButton(
        QString::fromStdString(MessageDlgButtonCaption(button)), QMessageBox::ActionRole);
    shown.emplace_back(pushButton, button);
    if (button == defaultButton) box.setDefaultButton(pushButton);
    if (button == cancelButton) box.setEscapeButton(pushButton);
  }
  box.exec();
  // With custom buttons the return value of exec does not identify the choice, so the clicked
  // button is looked up in the list of shown ones.
  QAbstractButton* clicked = box.clickedButton();
  for (const auto& [pushButton, button] : shown)
    if (pushButton == clicked) return ModalResultOfButton(button);
  // Reached when no shown button was clicked; the box then counts as cancelled.
  return ModalResultOfButton(cancelButton);
}

bool TQtPrompt::InputQuery(const std::string& caption, const std::string& prompt,
                           std::string& value) {
  QInputDialog dialog(PromptParent());
  dialog.setWindowTitle(QString::fromStdString(caption));
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setLabelText(QString::fromStdString(prompt));
  dialog.setTextValue(QString::fromStdString(value));
  // QInputDialog offers no setting for the label's text format, so the label is found among its
  // children, after setLabelText has filled it.
  for (QLabel* label : dialog.findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
  if (dialog.exec() != QDialog::Accepted) return false;
  // Written only after acceptance, so a cancelled query leaves the caller's text as it was. An
  // accepted empty text still counts as an answer.
  value = dialog.textValue().toStdString();
  return true;
}

// The request carries both the settings and the answer. Files, FileName and FilterIndex change
// only when the dialog is accepted with at least one file.
bool TQtPrompt::PromptForFileName(TFileDialogRequest& request) {
  QFileDialog dialog(PromptParent(), QString::fromStdString(request.Title),
                     QString::fromStdString(request.InitialDir));
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  dialog.setAcceptMode(request.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Saving ignores AllowMultiSelect and FileMustExist. When opening, a multiple selection requires
  // existing files whatever FileMustExist says.
  if (request.Save) {
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's option is the negative of the request's, hence the inversion.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.OverwritePrompt);
  } else if (request.AllowMultiSelect) {
    dialog.setFileMode(QFileDialog::ExistingFiles);
  } else {
    dialog.setFileMode(request.FileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  }
  QStringList filters;
  for (const std::string& filter : QtNameFilters(request.Filter))
    filters.append(QString::fromStdString(filter));
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    // FilterIndex counts from 1: with three filters, 2 selects filters[1], while 0 or 7 falls back
    // to the first.
    const int index = request.FilterIndex >= 1 && request.FilterIndex <= filters.size()
                          ? request.FilterIndex - 1
                          : 0;
    dialog.selectNameFilter(filters[index]);
  }
  // Qt appends this suffix to a name typed without one.
  if (!request.DefaultExt.empty()) dialog.setDefaultSuffix(QString::fromStdString(request.DefaultExt));
  if (!request.FileName.empty()) dialog.selectFile(QString::fromStdString(request.FileName));
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return false;
  request.Files.clear();
  for (const QString& file : files) request.Files.push_back(file.toStdString());
  request.FileName = request.Files.front();
  const int chosen = filters.indexOf(dialog.selectedNameFilter());
  // Converts back to counting from 1. A filter not found in the list gives -1 and leaves the index
  // unchanged.
  if (chosen >= 0) request.FilterIndex = chosen + 1;
  return true;
}

bool TQtPrompt::PromptForColor(TColor& color) {
  const QColor chosen = QColorDialog::getColor(ColorToQColor(color), PromptParent());
  // A cancelled colour dialog returns an invalid colour; the caller's colour then stays.
  if (!chosen.isValid()) return false;
  color = QColorToColor(chosen);
  return true;
}

TModalResult TQtPrompt::RunModal(IModalForm& form) { return form.RunModalLoop(); }

void TQtPrompt::ShowWait(const std::string& caption, const std::string& text, int animation,
                         bool showProgress) {
  // An existing form is reused, so a second ShowWait changes the texts of the same window. An
  // empty factory falls back to the built-in form.
  if (!FWaitForm) FWaitForm = FWaitFormFactory ? FWaitFormFactory() : CreateBasicWaitForm();
  FWaitForm->ShowWait(caption, text, animation, showProgress);
}

// Without a wait form this does nothing, as do the progress setters below, so callers need not
// check whether a wait is showing.
void TQtPrompt::SetWaitText(const std::string& text) {
  if (FWaitForm) FWaitForm->SetMessageText(text);
}

void TQtPrompt::SetWaitProgressMin(int value) {
  if (FWaitForm) FWaitForm->SetProgressMin(value);
}

void TQtPrompt::SetWaitProgressMax(int value) {
  if (FWaitForm) FWaitForm->SetProgressMax(value);
}

void TQtPrompt::SetWaitProgressPosition(int value) {
  if (FWaitForm) FWaitForm->SetProgressPosition(value);
}

void TQtPrompt::HideWait() {
  FWaitForm.reset();
  // Reset with the form; a stale true would make a later HideWaitCancel close a wait that someone
  // else opened.
  FWaitShownForCancel = false;
}

// A wait already on screen keeps its caption and text and only gains the Cancel button.
void TQtPrompt::ShowWaitCancel(const std::string& caption, const std::string& text, std::function<void()> onCancel) {
  if (!FWaitForm) {
    // The "find folder" animation, as the shell's waits for the service show.
    ShowWait(caption, text, 1, false);
    FWaitShownForCancel = true;
  }
  FWaitForm->SetCancel(std::move(onCancel));
}

void TQtPrompt::HideWaitCancel() {
  if (FWaitShownForCancel) {
    HideWait();
    return;
  }
  // The form belongs to an earlier ShowWait, so only the Cancel offer is withdrawn and the wait
  // stays up.
  if (FWaitForm) FWaitForm->SetCancel(nullptr);
}

void SetShownWindowModal(QWidget* window, bool modal) {
  const Qt::WindowModality wanted = modal ? Qt::ApplicationModal : Qt::NonModal;
  // Leaves early when nothing would change, which avoids hiding and showing the window needlessly.
  if (!window || window->windowModality() == wanted) return;
  const bool shown = window->isVisible();
  // Qt applies a new modality only when a window is shown, so a visible one has to be hidden first
  // and shown again. Showing it again need not bring it to the front, hence the raise and the
  // activation. A hidden window just keeps the setting for its next show.
  if (shown) window->hide();
  window->setWindowModality(wanted);
  if (shown) {
    window->show();
    window->raise();
    window->activateWindow();
  }
}
