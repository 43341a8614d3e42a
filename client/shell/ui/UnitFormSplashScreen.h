#pragma once
// The splash window: shown over the main window while the client comes up, it shows
// "Initializing..." after one second and frees itself three seconds after it was created.

#include <string>

#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QLabel;
class QTimer;

class TFormSplashScreen : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormSplashScreen(QWidget* owner = nullptr);

  QLabel* ImageBackground = nullptr;
  QLabel* LabelTitle = nullptr;
  QLabel* LabelVersion = nullptr;
  QLabel* LabelCopyright = nullptr;
  QLabel* LabelInitializing = nullptr;
  QTimer* TimerClose = nullptr;
  QTimer* TimerInitializing = nullptr;

  // The version as the label shows it: the text before the second "." of a dotted version,
  // empty when it has fewer than two dots.
  static std::string ShortVersion(const std::string& version);

protected:
  void FormCreate() override;
  void FormShow() override;
  void FormClose(TCloseAction& action) override;

private:
  void TimerCloseTimer();
  void TimerInitializingTimer();
};
