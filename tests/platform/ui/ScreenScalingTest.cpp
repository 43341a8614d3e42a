#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include <cstdlib>
#include <memory>

#include "platform/ui/UnitQuarnelBrowserClasses.h"

namespace {

constexpr const char* ChildVariable = "QUARNEL_UI_EXPECTED_SCREEN_DPI";

class TFormScaled : public TQuarnelForm {
public:
  TFormScaled() { resize(600, 400); }
};

}  // namespace

// Runs in a child process with the screen's resolution set: the window ends up scaled by the
// screen's factor exactly once, by Qt or by the form, whichever scales.
// Disabled in a normal run; the parent test runs it in the child.
TEST(ScreenScalingChild, DISABLED_ScalesWindowsOnce) {
  const char* expected = std::getenv(ChildVariable);
  if (!expected) GTEST_SKIP() << "runs only as the child of ScreenScaling";
  const double screenDpi = std::atof(expected);
  const double devicePixelRatio = QGuiApplication::primaryScreen()->devicePixelRatio();
  EXPECT_DOUBLE_EQ(ScreenPixelsPerInch() * devicePixelRatio, screenDpi);
  auto form = CreateForm<TFormScaled>();
  EXPECT_DOUBLE_EQ(form->width() * devicePixelRatio, 600 * screenDpi / 96);
  EXPECT_DOUBLE_EQ(form->height() * devicePixelRatio, 400 * screenDpi / 96);
}

TEST(ScreenScaling, QtsOwnScalingIsCountedOnce) {
  const struct {
    const char* Name;
    QStringList Environment;
  } cases[] = {
      {"Qt scales", {"QT_FONT_DPI=144"}},
      {"the form scales", {"QT_FONT_DPI=144", "QT_ENABLE_HIGHDPI_SCALING=0"}},
  };
  for (const auto& c : cases) {
    QProcess child;
    QStringList environment = QProcess::systemEnvironment();
    environment << "QT_QPA_PLATFORM=offscreen" << QString("%1=144").arg(ChildVariable)
                << c.Environment;
    child.setEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests",
                 "--gtest_filter=ScreenScalingChild.DISABLED_ScalesWindowsOnce"});
    ASSERT_TRUE(child.waitForFinished(60000)) << c.Name;
    EXPECT_EQ(child.exitCode(), 0) << c.Name << "\n"
                                   << child.readAllStandardOutput().toStdString();
  }
}
