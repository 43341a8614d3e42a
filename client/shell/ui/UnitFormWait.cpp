/*
 * Shows a small window with a text, an animation and an optional bar while a caller is busy. Long
 * work on the user-interface thread would keep the window from painting, so changes to the text,
 * position and Cancel button end in processEvents. Handlers of other pending events can therefore
 * run inside these calls, and callers must be ready for that.
 */
#include "client/shell/ui/UnitFormWait.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include "platform/ui/UnitControls.h"

namespace {

constexpr int FormClientWidth = 320;
constexpr int FormClientHeight = 150;
constexpr int AnimationTop = 52;

}  // namespace

TFormWait::TFormWait(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormWait");
  SetCaption("Please Wait");
  SetBorderStyle(TFormBorderStyle::bsToolWindow);
  SetPosition(TPosition::poScreenCenter);
  resize(FormClientWidth, FormClientHeight);

  LabelText = new QLabel(this);
  LabelText->setObjectName("LabelText");
  LabelText->setAlignment(Qt::AlignCenter);
  LabelText->setWordWrap(true);
  LabelText->setGeometry(8, 8, FormClientWidth - 16, 40);

  Animate = new TAnimate(this, "Animate");
  Animate->move((FormClientWidth - TAnimate::AnimationWidth) / 2, AnimationTop);

  ProgressBar = new TProgressBar(this, "ProgressBar");
  ProgressBar->setGeometry(8, FormClientHeight - 26, FormClientWidth - 16, 16);
  ProgressBar->setVisible(false);

  ButtonCancel = new QPushButton(QStringLiteral("Cancel"), this);
  ButtonCancel->setObjectName("ButtonCancel");
  ButtonCancel->setGeometry(FormClientWidth - 88, FormClientHeight - 30, 80, 24);
  ButtonCancel->setVisible(false);
  // The handler holds its own reference to the shared function holder. SetCancel replaces the
  // content, not the holder, so one connection made here serves every later callback, and an empty
  // one is skipped.
  connect(ButtonCancel, &QPushButton::clicked, this, [onCancel = FOnCancel] {
    if (*onCancel) (*onCancel)();
  });
}

TFormWait::~TFormWait() { Animate->SetActive(false); }

void TFormWait::ShowWait(const std::string& caption, const std::string& text, int animation,
                         bool showProgress) {
  SetCaption(caption);
  ProgressBar->setVisible(showProgress);
  ProgressBar->SetPosition(0);
  LabelText->setText(QString::fromStdString(text));
  // Only 1 to 8 are cast to the enumeration; 0, 9 or a negative number shows no animation.
  Animate->SetCommonAVI(animation >= 1 && animation <= 8 ? static_cast<TCommonAVI>(animation)
                                                         : TCommonAVI::aviNone);
  // Division rounds toward zero, as the form's other positions do.
  Animate->move((ClientWidth() - Animate->width()) / 2, AnimationTop);
  Animate->SetActive(true);
  Show();
  QCoreApplication::processEvents();
}

void TFormWait::SetMessageText(const std::string& text) {
  LabelText->setText(QString::fromStdString(text));
  QCoreApplication::processEvents();
}

void TFormWait::SetCancel(std::function<void()> onCancel) {
  *FOnCancel = std::move(onCancel);
  // An empty function withdraws the button. The bar is then 320 - 16 = 304 wide; with the button
  // it is 216, ending at 224, 8 pixels before the button's left edge at 232.
  const bool offered = static_cast<bool>(*FOnCancel);
  ButtonCancel->setVisible(offered);
  // The bar makes room for the button beside it.
  ProgressBar->setGeometry(8, FormClientHeight - 26, FormClientWidth - 16 - (offered ? 88 : 0), 16);
  SetShownWindowModal(this, offered);
  QCoreApplication::processEvents();
}

void TFormWait::SetProgressMin(int value) { ProgressBar->SetMin(value); }

void TFormWait::SetProgressMax(int value) { ProgressBar->SetMax(value); }

void TFormWait::SetProgressPosition(int value) {
  // Repeated values return before processEvents, so a tight loop reporting the same position
  // doesn't pay for event handling each time.
  if (ProgressBar->Position() == value) return;
  ProgressBar->SetPosition(value);
  QCoreApplication::processEvents();
}

// Each call of the factory creates a new form, and the returned unique_ptr makes the caller its
// owner.
void InstallFormWait(TQtPrompt& prompt) {
  prompt.SetWaitFormFactory([]() -> std::unique_ptr<IWaitForm> { return CreateForm<TFormWait>(); });
}
