/*
 * Drives the real update window through a Qt event loop, with recorder scripts standing for the
 * installer and the client program. Each test builds a form from a list of command-line arguments,
 * shows it and pumps events through RunUntil, since timers, animation and closing advance as
 * events are handled. A held mutex plays the running client, and marker files in the log folder
 * tell when the installer started and ended. Results are read from the prompt's errors, the count
 * of OnClosed calls and the files left in the package folder.
 */
#include "updater/UnitFormUpdrift.h"

#include <memory>
#include <set>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/os/NamedMutex.h"
#include "tests/updater/UpdriftTestSupport.h"

namespace {

using namespace updrift_test;

// Keeps the messages in a list instead of opening a dialog, so a test runs on without a user and
// can compare the exact texts.
class TScriptedPrompt : public IUpdriftPrompt {
public:
  void ShowError(const std::string& message) override { Errors.push_back(message); }
  std::vector<std::string> Errors;
};

class FormUpdriftTest : public TUpdriftFixture {
protected:
  // Widgets need a QApplication, so one is made for the whole suite. It keeps references to argc
  // and argv, which is why these are static and not locals. The offscreen platform is chosen when
  // the environment names none, so no display is needed.
  static void SetUpTestSuite() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "test_updater";
    static char* argv[] = {name, nullptr};
    FApplication = std::make_unique<QApplication>(argc, argv);
  }
  // Destroys the application while the test runner is still active, not during the destruction of
  // statics after main.
  static void TearDownTestSuite() { FApplication.reset(); }

  // Runs the event loop until done holds or timeoutMs passed.
  static bool RunUntil(const std::function<bool()>& done, int timeoutMs) {
    // Tests done before the time, so a condition that already holds succeeds at once. A done that
    // returns false throughout turns this into a plain "pump events for timeoutMs", as several
    // tests use it.
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
      if (timer.elapsed() > timeoutMs) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
  }

  static std::unique_ptr<QApplication> FApplication;
};

std::unique_ptr<QApplication> FormUpdriftTest::FApplication;

TEST_F(FormUpdriftTest, SmallUpdatingBoxWithAPlayingAnimation) {
  TScriptedPrompt prompt;
  TFormUpdrift form({}, &prompt);
  EXPECT_EQ(form.windowTitle(), "Updating...");
  EXPECT_EQ(form.size(), QSize(319, 85));
  EXPECT_TRUE(form.windowFlags().testFlag(Qt::Tool));
  EXPECT_EQ(form.LabelWait->text(), "Updating the Application:  Please Wait...");
  EXPECT_EQ(form.AnimateCopy->geometry().top(), 0);
  EXPECT_EQ(form.AnimateCopy->width(), 319);
  EXPECT_LT(form.AnimateCopy->geometry().bottom(), form.LabelWait->geometry().top());
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_LE((form.frameGeometry().center() - screen.center()).manhattanLength(), 2);

  form.show();
  EXPECT_TRUE(form.AnimateCopy->Active());
  std::set<int> frames;
  // The result may be ignored: on a timeout the set holds fewer than four frames and the check
  // below fails.
  RunUntil([&] {
    frames.insert(form.AnimateCopy->Frame());
    return frames.size() >= 4;
  }, 3000);
  EXPECT_GE(frames.size(), 4u);
  for (int frame : frames) {
    EXPECT_GE(frame, TAnimateFileCopy::StartFrame);
    EXPECT_LE(frame, TAnimateFileCopy::StopFrame);
  }
}

TEST_F(FormUpdriftTest, MissingPackageIsShownAndTheWindowStays) {
  TScriptedPrompt prompt;
  TFormUpdrift form({}, &prompt);
  int closed = 0;
  form.OnClosed = [&] { ++closed; };
  form.show();
  ASSERT_TRUE(RunUntil([&] { return !prompt.Errors.empty(); }, 3000));
  // Pumps for another 200 ms so that a second error or an unwanted close would have time to show
  // up.
  RunUntil([] { return false; }, 200);
  EXPECT_EQ(prompt.Errors, std::vector<std::string>{"No installation package was specified.  Please try again."});
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(closed, 0);
  form.close();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(closed, 1);
}

TEST_F(FormUpdriftTest, UpdatesWhenTheClientHasEndedAndKeepsAnimating) {
  const std::string package = FPackages + "/update.dat";
  WriteFile(package, RecorderScript(FLog, "installer", "0.6"), 0600);
  const std::string client = WriteClient();
  auto mutex = std::make_unique<TNamedMutex>(CClientMutexName);
  ASSERT_TRUE(mutex->Held());

  TScriptedPrompt prompt;
  TFormUpdrift form({Quoted(package), Quoted(client)}, &prompt);
  int closed = 0;
  form.OnClosed = [&] { ++closed; };
  form.show();

  bool startedBeforeRelease = true;
  // Lets the client "end" after 400 ms from within the event loop, noting first whether the
  // installer had already started without waiting for it.
  QTimer::singleShot(400, [&] {
    startedBeforeRelease = Exists(FLog + "/installer.started");
    mutex.reset();
  });
  std::set<int> framesDuringInstall;
  bool visibleAfterCloseAttempt = false;
  QTimer sampler;
  sampler.setInterval(30);
  QObject::connect(&sampler, &QTimer::timeout, [&] {
    // Samples count only between the installer's two marker files. The close is tried in that
    // span, and a window that ignores it leaves the flag true, so it is not tried again.
    if (Exists(FLog + "/installer.started") && !Exists(FLog + "/installer.done")) {
      framesDuringInstall.insert(form.AnimateCopy->Frame());
      if (!visibleAfterCloseAttempt) {
        form.close();
        visibleAfterCloseAttempt = form.isVisible();
      }
    }
  });
  sampler.start();
  ASSERT_TRUE(RunUntil([&] { return closed > 0; }, 15000));
  sampler.stop();

  EXPECT_FALSE(startedBeforeRelease);
  EXPECT_TRUE(prompt.Errors.empty());
  EXPECT_TRUE(visibleAfterCloseAttempt) << "the window stays while the installer runs";
  EXPECT_GE(framesDuringInstall.size(), 3u) << "the animation plays during the installer";
  const TRun installer = ReadRun(FLog, "installer");
  ASSERT_TRUE(installer.Done);
  EXPECT_EQ(installer.Program, FPackages + "/update.exe");
  EXPECT_EQ(installer.Arguments, std::vector<std::string>{"/SILENT"});
  EXPECT_EQ(FilesIn(FPackages), std::vector<std::string>{"Tarvix Browser"});
  EXPECT_TRUE(WaitUntil([&] { return ReadRun(FLog, "client").Done; }, 5000));
  EXPECT_FALSE(form.isVisible());
}

TEST_F(FormUpdriftTest, ClosingDuringTheWaitEndsWithoutUpdating) {
  const std::string package = FPackages + "/update.dat";
  WriteFile(package, RecorderScript(FLog, "installer", "0"), 0600);
  TNamedMutex mutex(CClientMutexName);
  QElapsedTimer timer;
  {
    TFormUpdrift form({Quoted(package)}, nullptr);
    int closed = 0;
    form.OnClosed = [&] { ++closed; };
    form.show();
    RunUntil([] { return false; }, 200);
    form.close();
    EXPECT_EQ(closed, 1);
    // OnClosed has already been counted, so the time measured is that of the form's destructor at
    // the end of this block.
    timer.start();
  }
  EXPECT_LT(timer.elapsed(), 1000) << "the worker stops when the window goes";
  RunUntil([] { return false; }, 200);
  EXPECT_FALSE(Exists(FLog + "/installer.started"));
  // The package still has its .dat name, so not even the rename was done.
  EXPECT_EQ(FilesIn(FPackages), std::vector<std::string>{"update.dat"});
}

}  // namespace
