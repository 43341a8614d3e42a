#pragma once
// The wait form shown around long operations: a centred, word-wrapped text, one of the standard
// shell animations and an optional progress bar. The shared, nested instance is driven through
// the prompt (ShowWaitForm in UnitQuarnelShellUtilitiesUI.h); modules also make their own.

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/QtPrompt.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QLabel;
class QPushButton;
class TAnimate;
class TProgressBar;

class TFormWait : public TQuarnelForm, public IWaitForm {
  Q_OBJECT

public:
  explicit TFormWait(QWidget* owner = nullptr);
  // The animation stops with the form.
  ~TFormWait() override;

  // Caption and text; the progress bar shows (at 0) when showProgress is set; the animation by
  // number (0 none ... 8 delete file), centred and running. The form is shown without being
  // modal, brought to front and painted at once.
  void ShowWait(const std::string& caption, const std::string& text, int animation,
                bool showProgress) override;
  void SetMessageText(const std::string& text) override;
  void SetProgressMin(int value) override;
  void SetProgressMax(int value) override;
  // Changes the bar only when the value differs.
  void SetProgressPosition(int value) override;
  // The Cancel button at the bottom right; the form is modal while it shows.
  void SetCancel(std::function<void()> onCancel) override;

  QLabel* LabelText;
  TAnimate* Animate;
  TProgressBar* ProgressBar;
  QPushButton* ButtonCancel;

private:
  std::shared_ptr<std::function<void()>> FOnCancel = std::make_shared<std::function<void()>>();
};

// Makes TFormWait the wait form of the Qt prompt.
void InstallFormWait(TQtPrompt& prompt);
