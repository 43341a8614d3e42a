#include "client/shell/ui/UnitFormSplashScreen.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QTimer>

#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "platform/os/Folders.h"
#include "platform/os/Versions.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelApplication.h"

namespace {

const char* const SCaptionCopyright = "_CCaptionCopyright|Copyright %s %s Quarnel. All rights reserved.";
const char* const SCaptionVersion = "_CCaptionVersion|v%s";

QLabel* MakeLabel(QWidget* parent, const char* name, int left, int top, int width, int height,
                  int pixelSize, Qt::Alignment alignment) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setGeometry(left, top, width, height);
  label->setAlignment(alignment | Qt::AlignVCenter);
  QFont font = label->font();
  // A pixel size, not a point size, keeps the text in proportion to the fixed pixel rectangles the
  // labels are given.
  font.setPixelSize(pixelSize);
  label->setFont(font);
  label->setStyleSheet("color: rgb(51, 51, 51); background: transparent;");
  return label;
}

int CurrentYear() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900: a value of 125 gives 2025.
  return local.tm_year + 1900;
}

}  // namespace

TFormSplashScreen::TFormSplashScreen(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormSplashScreen");
  SetBorderStyle(TFormBorderStyle::bsNone);
  SetPosition(TPosition::poScreenCenter);
  // Qt hides a visible widget when its window flags change, so they are set here, before
  // FormCreate shows the form.
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  setWindowFlag(Qt::SplashScreen, true);
  setFixedSize(449, 248);
  SetColor(RGB(247, 245, 247));

  ImageBackground = new QLabel(this);
  ImageBackground->setObjectName("ImageBackground");
  ImageBackground->setGeometry(0, 0, 449, 248);
  LabelTitle = MakeLabel(this, "LabelTitle", 1, 112, 444, 37, 24, Qt::AlignHCenter);
  LabelTitle->setText("Quarnel Bidvane Desktop");
  LabelVersion = MakeLabel(this, "LabelVersion", 1, 148, 444, 37, 24, Qt::AlignHCenter);
  LabelCopyright = MakeLabel(this, "LabelCopyright", 13, 228, 360, 16, 11, Qt::AlignLeft);
  LabelInitializing = MakeLabel(this, "LabelInitializing", 300, 228, 140, 16, 11, Qt::AlignRight);
  LabelInitializing->setText("Initializing...");
  LabelInitializing->hide();

  TimerClose = new QTimer(this);
  TimerClose->setObjectName("TimerClose");
  TimerClose->setInterval(3000);
  // Both timers repeat, so each handler stops its own timer first to run just once.
  TimerClose->setSingleShot(false);
  connect(TimerClose, &QTimer::timeout, this, [this] { SafeCall(this, [this] { TimerCloseTimer(); }); });
  TimerInitializing = new QTimer(this);
  TimerInitializing->setObjectName("TimerInitializing");
  TimerInitializing->setInterval(1000);
  connect(TimerInitializing, &QTimer::timeout, this,
          [this] { SafeCall(this, [this] { TimerInitializingTimer(); }); });
}

std::string TFormSplashScreen::ShortVersion(const std::string& version) {
  const auto first = version.find('.');
  if (first == std::string::npos) return {};
  const auto second = version.find('.', first + 1);
  if (second == std::string::npos) return {};
  return version.substr(0, second);
}

void TFormSplashScreen::FormCreate() {
  // GWebRootFolder has to be set by now and end with a separator, as the path is simply appended.
  // A missing or unreadable picture throws before the form is shown or a timer starts.
  const std::string picture = GWebRootFolder + "default/images/splash.gif";
  QPixmap pixmap;
  if (!QFile::exists(QString::fromStdString(picture)))
    throw EInOutError(Format(SFOpenError, {picture, std::string(std::strerror(ENOENT))}));
  if (!pixmap.load(QString::fromStdString(picture)))
    throw EInOutError(Format(SFOpenError, {picture, std::string("The picture cannot be read.")}));
  ImageBackground->setPixmap(pixmap);
  // The label takes the picture's size but the form stays 449 x 248, so a larger picture is cut
  // off at the right and bottom.
  ImageBackground->resize(pixmap.size());
  ImageBackground->lower();

  LabelCopyright->setText(QString::fromStdString(
      Format(TranslatedText(SCaptionCopyright), {std::string("\u00A9"), IntToStr(CurrentYear())})));
  LabelVersion->setText(QString::fromStdString(
      Format(TranslatedText(SCaptionVersion), {ShortVersion(GetFileVersion(GetApplicationFileName()))})));

  Show();
  raise();
  activateWindow();
  // Handles the pending paint messages now, so that the picture is drawn before the caller goes on
  // with its work. The timers start after this and count from a form already shown.
  if (auto* app = Application()) app->ProcessMessages();
  TimerClose->start();
  TimerInitializing->start();
}

void TFormSplashScreen::FormShow() {
  if (auto* app = Application()) app->ProcessMessages();
}

void TFormSplashScreen::TimerInitializingTimer() {
  TimerInitializing->stop();
  LabelInitializing->show();
}

void TFormSplashScreen::TimerCloseTimer() {
  // Stopped before Close, because closing leads to the form being freed, and the timer is its
  // child.
  TimerClose->stop();
  Close();
}

void TFormSplashScreen::FormClose(TCloseAction& action) { action = TCloseAction::caFree; }
