#pragma once
// The prompt interface shown with Qt's dialogs: message and input boxes, file and colour
// dialogs, the modal loop of forms and the wait form. Prompts appear over the window whose
// operation asks (see TPromptOwnerScope), else over the active window.

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/UnitQuarnelPrompt.h"

class QWidget;

// The wait form as the prompt drives it; the shell may put its own form in place of the basic
// one (SetWaitFormFactory).
class IWaitForm {
public:
  virtual ~IWaitForm() = default;
  // Caption, text, the animation by number and whether the progress bar shows (set to 0); the
  // form is shown without being modal, brought to front and painted at once.
  virtual void ShowWait(const std::string& caption, const std::string& text, int animation,
                        bool showProgress) = 0;
  virtual void SetMessageText(const std::string& text) = 0;
  virtual void SetProgressMin(int value) = 0;
  virtual void SetProgressMax(int value) = 0;
  virtual void SetProgressPosition(int value) = 0;
  // A Cancel button that runs onCancel when clicked; empty takes it away. While it is shown the
  // form is application-modal.
  virtual void SetCancel(std::function<void()> onCancel) { (void)onCancel; }
};

// Makes a shown top-level window application-modal, or not modal again (Qt applies a window's
// modality when it is shown, so a shown one is shown again).
void SetShownWindowModal(QWidget* window, bool modal);

using TWaitFormFactory = std::function<std::unique_ptr<IWaitForm>()>;

// A plain wait window: a word-wrapped text, the animation and the progress bar.
std::unique_ptr<IWaitForm> CreateBasicWaitForm();

class TQtPrompt : public IQuarnelPrompt {
public:
  TQtPrompt();
  ~TQtPrompt() override;

  void SetWaitFormFactory(TWaitFormFactory factory) { FWaitFormFactory = std::move(factory); }
  const TWaitFormFactory& WaitFormFactory() const { return FWaitFormFactory; }

  void ShowMessage(const std::string& text) override;
  TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                          int helpContext = 0, bool stayOnTop = false) override;
  bool InputQuery(const std::string& caption, const std::string& prompt,
                  std::string& value) override;
  bool PromptForFileName(TFileDialogRequest& request) override;
  bool PromptForColor(TColor& color) override;
  TModalResult RunModal(IModalForm& form) override;
  void ShowWait(const std::string& caption, const std::string& text, int animation,
                bool showProgress) override;
  void SetWaitText(const std::string& text) override;
  void SetWaitProgressMin(int value) override;
  void SetWaitProgressMax(int value) override;
  void SetWaitProgressPosition(int value) override;
  // Frees the wait form.
  void HideWait() override;
  // A wait the user may end: the wait form (shown with the caption and text when none is) gets a
  // Cancel button that runs onCancel, and keeps the other windows from input meanwhile.
  // HideWaitCancel takes the button away again, and the form when ShowWaitCancel showed it.
  void ShowWaitCancel(const std::string& caption, const std::string& text, std::function<void()> onCancel);
  void HideWaitCancel();

  // The window a prompt is shown over now.
  static QWidget* PromptParent();

private:
  TWaitFormFactory FWaitFormFactory;
  std::unique_ptr<IWaitForm> FWaitForm;
  bool FWaitShownForCancel = false;
};

// The caption of a message box of the type: "Warning", "Error", "Information", "Confirm", or the
// application's title for mtCustom.
std::string MessageDlgCaption(TMsgDlgType type);
// The caption of a message-box button ("&Yes", "OK", "N&o to All" ...).
std::string MessageDlgButtonCaption(TMsgDlgBtn button);
// The buttons Enter and Escape choose: OK, else Yes, else the first; Cancel, else No, else OK.
TMsgDlgBtn DefaultMessageDlgButton(TMsgDlgButtons buttons);
TMsgDlgBtn CancelMessageDlgButton(TMsgDlgButtons buttons);
