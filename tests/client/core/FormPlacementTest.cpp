// Window placement in the settings store: the PosLTWHM value and its fallbacks, the modes, the
// older variant, and the monitor fit that keeps a restored window reachable.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "client/core/UnitFormPlacement.h"
#include "platform/rtl/Exceptions.h"

namespace fs = std::filesystem;

namespace {

// A window on a set of monitors, without a display.
class TFakeWindow : public IPlacementWindow {
public:
  // The class name doubles as the key name when no name is given, so it must match the default of
  // Key() for the tests to find what was written.
  std::string ClassName() const override { return Class; }
  int Left() const override { return Rect.Left; }
  int Top() const override { return Rect.Top; }
  int Width() const override { return Rect.Width; }
  int Height() const override { return Rect.Height; }
  // The setters log their names in Calls as well as changing Rect, so a test can check the order
  // and number of the moves, not just where the window ends up.
  void SetLeft(int value) override {
    Rect.Left = value;
    Calls.push_back("Left");
  }
  void SetTop(int value) override {
    Rect.Top = value;
    Calls.push_back("Top");
  }
  void SetWidth(int value) override {
    Rect.Width = value;
    Calls.push_back("Width");
  }
  void SetHeight(int value) override {
    Rect.Height = value;
    Calls.push_back("Height");
  }
  bool Maximized() const override { return IsMaximized; }
  // Sets the flag and leaves Rect alone, so a restore can be checked for both its rectangle and
  // its maximised state.
  void Maximize() override { IsMaximized = true; }
  // Returns the same rectangle whether or not the window is maximised, which is why saving a
  // maximised window is expected to store 10,20,300,400 unchanged.
  TPlacementRect NormalRect() const override { return Rect; }
  bool ShowingModal() const override { return Modal; }
  void RemoveMinimizeButton() override { MinimizeButton = false; }
  std::vector<TPlacementRect> Monitors() const override { return MonitorRects; }
  TPlacementRect Desktop() const override { return DesktopRect; }

  std::string Class = "TFakeForm";
  // The starting bounds show up in expectations wherever a stored field is missing: 640 or 480 in
  // a result means that the size was left alone.
  TPlacementRect Rect{100, 100, 640, 480};
  bool IsMaximized = false;
  bool Modal = false;
  bool MinimizeButton = true;
  // Monitor and desktop describe the same single screen; a test that changes one must keep the
  // other in step, because the fit takes both.
  std::vector<TPlacementRect> MonitorRects{{0, 0, 1920, 1080}};
  TPlacementRect DesktopRect{0, 0, 1920, 1080};
  std::vector<std::string> Calls;
};

// Points XDG_CONFIG_HOME at an empty folder for the length of one test, so stored values neither
// leak between tests nor touch the user's own settings.
class FormPlacementTest : public ::testing::Test {
protected:
  void SetUp() override {
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // Copied at once, because the pointer from getenv may no longer be valid after the setenv
    // below.
    if (saved) FSavedConfig = saved;
    // Tells an unset variable from one set to empty text; TearDown must unset the first and put
    // back the second.
    FHadConfig = saved != nullptr;
    // The process id keeps test programs running in parallel apart. Tests within one process share
    // the path, hence the removal before it is created.
    FFolder = fs::temp_directory_path() / ("placement-test-" + std::to_string(::getpid()));
    fs::remove_all(FFolder);
    fs::create_directories(FFolder);
    setenv("XDG_CONFIG_HOME", FFolder.c_str(), 1);
  }
  void TearDown() override {
    if (FHadConfig) {
      setenv("XDG_CONFIG_HOME", FSavedConfig.c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    fs::remove_all(FFolder);
  }

  // The key of a window in the store, opened for writing.
  static std::unique_ptr<TRegistry> Key(const std::string& name = "TFakeForm") {
    auto registry = std::make_unique<TRegistry>(HKEY_CURRENT_USER);
    // A failed open is reported but does not stop the test; the registry object is returned either
    // way. In Key()->ReadString(...) it is a temporary that is destroyed at the end of the
    // statement.
    EXPECT_TRUE(registry->OpenKey("\\Software\\Quarnel\\Forms\\" + name, true));
    return registry;
  }

private:
  fs::path FFolder;
  std::string FSavedConfig;
  bool FHadConfig = false;
};

TEST_F(FormPlacementTest, WriteStoresTheNormalRectangleAndRestoreGivesItBack) {
  TFakeWindow window;
  window.Rect = {10, 20, 300, 400};
  // Without "+" in the mode no key is handed back.
  EXPECT_EQ(SaveRestoreFormPlacement(&window, "w"), nullptr);
  EXPECT_EQ(Key()->ReadString("PosLTWHM"), "10,20,300,400,0");

  window.IsMaximized = true;
  SaveRestoreFormPlacement(&window, "w");
  EXPECT_EQ(Key()->ReadString("PosLTWHM"), "10,20,300,400,1");

  // A new window starts at 100,100,640,480 and not maximised, so the values checked below can come
  // from nowhere but the store.
  TFakeWindow restored;
  SaveRestoreFormPlacement(&restored, "r");
  EXPECT_EQ(restored.Rect, (TPlacementRect{10, 20, 300, 400}));
  EXPECT_TRUE(restored.IsMaximized);
  // The whole log is compared: one call per setter in this order, so setting a coordinate a second
  // time would fail the test.
  EXPECT_EQ(restored.Calls, (std::vector<std::string>{"Left", "Top", "Width", "Height"}));
}

struct TRestoreCase {
  const char* Name;
  const char* PosLTWHM;  // nullptr: no value
  // Single named integers written beside PosLTWHM. They are consulted per field, where the
  // combined value has no usable one.
  std::vector<std::pair<const char*, int>> Older;
  TPlacementRect Expected;
  bool Maximized;
};

// The fixture already derives from Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class FormPlacementRestoreTest : public FormPlacementTest, public ::testing::WithParamInterface<TRestoreCase> {};

TEST_P(FormPlacementRestoreTest, FieldsFallBackToTheOlderValuesThenToTheWindow) {
  const TRestoreCase& c = GetParam();
  {
    // The block destroys the key before the restore opens the same one.
    std::unique_ptr<TRegistry> key = Key();
    if (c.PosLTWHM) key->WriteString("PosLTWHM", c.PosLTWHM);
    for (const auto& [name, value] : c.Older) key->WriteInteger(name, value);
  }
  TFakeWindow window;  // 100, 100, 640, 480
  SaveRestoreFormPlacement(&window, "r");
  EXPECT_EQ(window.Rect, c.Expected);
  EXPECT_EQ(window.IsMaximized, c.Maximized);
}

// Each field falls back by itself. In "x,20,,400,0" the left edge is unreadable and becomes the
// older 5, the top is 20, the empty width has no older value and stays 640, and the height is 400.
// The fifth field beats IsMax when present; with four fields IsMax decides.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormPlacementRestoreTest,
    ::testing::Values(
        TRestoreCase{"AllFive", "10,20,300,400,0", {}, {10, 20, 300, 400}, false},
        TRestoreCase{"TwoFieldsAndOlderSize", "10,20", {{"Width", 333}, {"Height", 444}}, {10, 20, 333, 444}, false},
        TRestoreCase{"TwoFieldsOnly", "10,20", {}, {10, 20, 640, 480}, false},
        TRestoreCase{"NotNumbers", "x,20,,400,0", {{"Left", 5}}, {5, 20, 640, 400}, false},
        TRestoreCase{"OlderValuesOnly", nullptr, {{"Left", 1}, {"Top", 2}, {"Width", 300}, {"Height", 4}}, {1, 2, 300, 4},
                     false},
        TRestoreCase{"OlderMaximised", "10,20,300,400", {{"IsMax", 1}}, {10, 20, 300, 400}, true},
        TRestoreCase{"MaximisedField", "10,20,300,400,1", {{"IsMax", 0}}, {10, 20, 300, 400}, true},
        TRestoreCase{"NothingStored", nullptr, {}, {100, 100, 640, 480}, false}),
    [](const ::testing::TestParamInfo<TRestoreCase>& info) { return std::string(info.param.Name); });

// The steps share one window and one key, so their order matters: the later writes expect the
// 50,60,200,100 that the first restore put into the window.
TEST_F(FormPlacementTest, ModesDecideWhatHappens) {
  TFakeWindow window;
  window.Rect = {10, 20, 300, 400};
  Key()->WriteString("PosLTWHM", "50,60,200,100,0");

  // "rw" restores and does not write.
  SaveRestoreFormPlacement(&window, "rw");
  EXPECT_EQ(window.Rect, (TPlacementRect{50, 60, 200, 100}));
  EXPECT_EQ(Key()->ReadString("PosLTWHM"), "50,60,200,100,0");

  // A window shown modally loses its minimise button on restore, unless "N" says otherwise.
  window.Modal = true;
  // Runs before the plain "r", since nothing in the fake gives the button back once it is removed.
  SaveRestoreFormPlacement(&window, "rN");
  EXPECT_TRUE(window.MinimizeButton);
  SaveRestoreFormPlacement(&window, "r");
  EXPECT_FALSE(window.MinimizeButton);

  // "+" hands over the open key.
  std::unique_ptr<TQuarnelRegistry> open = SaveRestoreFormPlacement(&window, "w+");
  // An assertion that ends the test, because the next lines dereference the pointer.
  ASSERT_NE(open, nullptr);
  EXPECT_TRUE(open->HasOpenKey());
  EXPECT_EQ(open->CurrentPath(), "Software\\Quarnel\\Forms\\TFakeForm");
  // The value can already be read through the returned key, so the write comes before the
  // handover.
  EXPECT_EQ(open->ReadString("PosLTWHM"), "50,60,200,100,0");

  // A given key name replaces the class name.
  SaveRestoreFormPlacement(&window, "w", "SearchDialog");
  EXPECT_EQ(Key("SearchDialog")->ReadString("PosLTWHM"), "50,60,200,100,0");

  // Both variants must refuse a null window with an assertion failure rather than use it.
  EXPECT_THROW(SaveRestoreFormPlacement(nullptr, "r"), EAssertionFailed);
  EXPECT_THROW(SaveRestoreFormPlacementOld(nullptr, "read"), EAssertionFailed);
}

TEST_F(FormPlacementTest, ValuesOfTheWrongKindCountAsAbsent) {
  {
    std::unique_ptr<TRegistry> key = Key();
    // An integer where text is expected, and text where an integer is expected: both count as
    // missing, so left, top and width stay 100, 100 and 640. Height has the right kind and gives
    // 222.
    key->WriteInteger("PosLTWHM", 5);
    key->WriteString("Width", "wide");
    key->WriteInteger("Height", 222);
  }
  TFakeWindow window;
  EXPECT_NO_THROW(SaveRestoreFormPlacement(&window, "r"));
  EXPECT_EQ(window.Rect, (TPlacementRect{100, 100, 640, 222}));
}

TEST_F(FormPlacementTest, TheOlderVariantReadsAndWritesItsOwnValues) {
  TFakeWindow window;
  window.Rect = {11, 22, 333, 444};
  // "w-" leaves the width out of the write, so the key gets no Width value while the other three
  // are stored.
  SaveRestoreFormPlacementOld(&window, "write w-");
  {
    std::unique_ptr<TRegistry> key = Key();
    EXPECT_EQ(key->ReadInteger("Left"), 11);
    EXPECT_EQ(key->ReadInteger("Top"), 22);
    EXPECT_FALSE(key->ValueExists("Width"));
    EXPECT_EQ(key->ReadInteger("Height"), 444);
    EXPECT_FALSE(key->ReadBool("IsMax"));
    EXPECT_FALSE(key->ValueExists("PosLTWHM"));
    // Supplies the width that the write skipped, so the read below has something to find.
    key->WriteInteger("Width", 555);
  }

  TFakeWindow restored;
  SaveRestoreFormPlacementOld(&restored, "read h-");
  // "h-" ignores the stored height of 444 and the window keeps its own 480; the width of 555 is
  // taken.
  EXPECT_EQ(restored.Rect, (TPlacementRect{11, 22, 555, 480}));
  EXPECT_FALSE(restored.IsMaximized);

  Key()->WriteBool("IsMax", true);
  TFakeWindow maximised;
  EXPECT_NE(SaveRestoreFormPlacementOld(&maximised, "read+"), nullptr);
  EXPECT_TRUE(maximised.IsMaximized);
}

struct TFitCase {
  const char* Name;
  // The height is 0 in the cases because FitToMonitors is not given one.
  TPlacementRect Window;  // left, top, width
  std::vector<TPlacementRect> Monitors;
  int Left;
  int Top;
};

class MonitorFitTest : public ::testing::TestWithParam<TFitCase> {};

TEST_P(MonitorFitTest, RestoredWindowsStayReachable) {
  const TFitCase& c = GetParam();
  int left = c.Window.Left;
  int top = c.Window.Top;
  TPlacementRect desktop{0, 0, 1920, 1080};
  // The desktop has to span both monitors: 1920 + 1920 = 3840. The expected default position
  // follows from it, a twentieth of each side: 96,54 for one monitor and 192,54 for two.
  if (c.Monitors.size() > 1) desktop = {0, 0, 3840, 1080};
  FitToMonitors(left, top, c.Window.Width, c.Monitors, desktop);
  EXPECT_EQ(left, c.Left);
  EXPECT_EQ(top, c.Top);
}

const std::vector<TPlacementRect> OneMonitor{{0, 0, 1920, 1080}};
const std::vector<TPlacementRect> TwoMonitors{{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}};

// A window that still touches a monitor is pulled in until 80 pixels are reachable: 1920 - 80 =
// 1840 on the right, -220 + 300 = 80 on the left, 1080 - 80 = 1000 at the bottom. One that lies
// wholly to the right or below goes to the default position, and a negative top becomes 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, MonitorFitTest,
    ::testing::Values(
        TFitCase{"Inside", {10, 20, 300, 0}, OneMonitor, 10, 20},
        TFitCase{"FarRightGoesToTheDefault", {2000, 20, 300, 0}, OneMonitor, 96, 54},
        TFitCase{"LeftEdgeNearTheRightBorder", {1870, 20, 300, 0}, OneMonitor, 1840, 20},
        TFitCase{"MostlyLeftOfTheMonitor", {-290, 20, 300, 0}, OneMonitor, -220, 20},
        TFitCase{"NearTheBottom", {10, 1050, 300, 0}, OneMonitor, 10, 1000},
        TFitCase{"BelowEveryMonitor", {10, 1100, 300, 0}, OneMonitor, 96, 54},
        TFitCase{"AboveTheTopComesDown", {10, -50, 300, 0}, OneMonitor, 10, 0},
        TFitCase{"OnTheSecondMonitor", {2500, 20, 300, 0}, TwoMonitors, 2500, 20},
        TFitCase{"RightOfBothMonitors", {4000, 20, 300, 0}, TwoMonitors, 192, 54}),
    [](const ::testing::TestParamInfo<TFitCase>& info) { return std::string(info.param.Name); });

TEST_F(FormPlacementTest, RestoreFitsTheWindowUnlessItIsMaximised) {
  // The same numbers as in the right border case above, now through the store: 1870 becomes 1840.
  Key()->WriteString("PosLTWHM", "1870,20,300,400,0");
  TFakeWindow window;
  SaveRestoreFormPlacement(&window, "r");
  EXPECT_EQ(window.Rect, (TPlacementRect{1840, 20, 300, 400}));

  // 5000 lies beyond the monitor and would become 96 if the fit ran.
  Key()->WriteString("PosLTWHM", "5000,20,300,400,1");
  TFakeWindow maximised;
  SaveRestoreFormPlacement(&maximised, "r");
  EXPECT_EQ(maximised.Rect.Left, 5000) << "a maximised window is not moved";
  EXPECT_TRUE(maximised.IsMaximized);
}

}  // namespace
