// The window and control routines of the supplier-management and contract-management windows:
// placement of real windows saved and restored, the normal rectangle, list-view clearing and
// column fitting, silent setters, and the XML text-file aid with its wait form.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/shell/ui/UnitQuarnelContractManagementUtilities.h"
#include "client/shell/ui/UnitQuarnelShellUtilitiesUI.h"
#include "client/shell/ui/UnitSMFormUtilities.h"
#include "platform/os/Folders.h"
#include "platform/os/Registry.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitListView.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Turns a throwing call into text that a test can compare: the message of the std::exception that
// was caught, or an empty string when the call returned normally. An exception of another type
// passes through and fails the test.
template <class F>
std::string Failure(F&& call) {
  try {
    call();
  } catch (const std::exception& error) {
    return error.what();
  }
  return {};
}

// The placement routines file a window under its class name when the caller gives none, so this
// name reappears in the key strings of the tests below and must change together with them.
class TFormPlaced : public TForm {
  Q_OBJECT

public:
  using TForm::TForm;
};

// Runs each test with XDG_CONFIG_HOME pointing at a scratch folder and puts the variable back
// afterwards.
class PlacementHelpersTest : public UiTest {
protected:
  PlacementHelpersTest() {
    FFolder = fs::temp_directory_path() / ("placement-helpers-" + std::to_string(::getpid()));
    // The process id keeps parallel runs apart, but tests in one process share the folder name, so
    // leftovers are removed before a test starts.
    fs::remove_all(FFolder);
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    FHadConfig = saved != nullptr;
    // The text is copied because the pointer from getenv may become invalid at the setenv below.
    // The flag keeps a variable that was unset apart from one that was set to an empty text.
    if (saved) FSavedConfig = saved;
    setenv("XDG_CONFIG_HOME", FFolder.c_str(), 1);
  }
  ~PlacementHelpersTest() override {
    if (FHadConfig) {
      setenv("XDG_CONFIG_HOME", FSavedConfig.c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    fs::remove_all(FFolder);
  }
  // Reads a stored value back through the registry class, independently of the placement routines.
  // The text "(no key)" keeps a missing key apart from an empty value.
  static std::string Stored(const std::string& key, const std::string& value) {
    TRegistry registry(HKEY_CURRENT_USER);
    if (!registry.OpenKeyReadOnly("\\Software\\Quarnel\\Forms\\" + key)) return "(no key)";
    return registry.ReadString(value);
  }

private:
  fs::path FFolder;
  std::string FSavedConfig;
  bool FHadConfig = false;
};

TEST_F(PlacementHelpersTest, AWindowsPlaceIsSavedAndRestored) {
  {
    auto form = CreateForm<TFormPlaced>();
    form->move(30, 40);
    form->resize(320, 240);
    form->show();
    // Mode "w" writes. The value holds left, top, width, height and a last field that is 0 for a
    // normal window and 1 for a maximised one.
    EXPECT_EQ(SaveRestoreFormPlacement(form.get(), "w"), nullptr);
    EXPECT_EQ(Stored("TFormPlaced", "PosLTWHM"), "30,40,320,240,0");
    SaveRestoreFormPlacement(form.get(), "w", "Named");
    EXPECT_EQ(Stored("Named", "PosLTWHM"), "30,40,320,240,0");
  }
  // The first form is gone by now, so position and size can come only from the store.
  auto restored = CreateForm<TFormPlaced>();
  SaveRestoreFormPlacement(restored.get(), "r");
  EXPECT_EQ(restored->pos(), QPoint(30, 40));
  EXPECT_EQ(restored->size(), QSize(320, 240));

  // A place far off every screen comes back to the desktop's corner area.
  {
    TRegistry registry(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKey("\\Software\\Quarnel\\Forms\\TFormPlaced", true));
    registry.WriteString("PosLTWHM", "90000,40,320,240,0");
  }
  auto lost = CreateForm<TFormPlaced>();
  SaveRestoreFormPlacement(lost.get(), "r");
  const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
  // Only the left edge, 90000, is out of reach, yet both coordinates are replaced. On a 1000 by
  // 800 desktop at 0,0 the window would land at 50,40, a twentieth of each side.
  EXPECT_EQ(lost->x(), desktop.x() + desktop.width() / 20);
  EXPECT_EQ(lost->y(), desktop.y() + desktop.height() / 20);

  // Maximised windows keep their normal rectangle in the store.
  {
    TRegistry registry(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKey("\\Software\\Quarnel\\Forms\\TFormPlaced", true));
    registry.WriteString("PosLTWHM", "30,40,320,240,1");
  }
  auto maximised = CreateForm<TFormPlaced>();
  SaveRestoreFormPlacement(maximised.get(), "r");
  EXPECT_TRUE(maximised->windowState() & Qt::WindowMaximized);

  EXPECT_THROW(SaveRestoreFormPlacement(static_cast<QWidget*>(nullptr), "r"), EAssertionFailed);
}

TEST_F(PlacementHelpersTest, TheOlderVariantOnAWindow) {
  auto form = CreateForm<TFormPlaced>();
  form->move(5, 6);
  form->resize(300, 200);
  SaveRestoreFormPlacementOld(form.get(), "write");
  TRegistry registry(HKEY_CURRENT_USER);
  ASSERT_TRUE(registry.OpenKeyReadOnly("\\Software\\Quarnel\\Forms\\TFormPlaced"));
  // This variant stores separate integers under names such as Left and Width, where the newer one
  // packs a single text.
  EXPECT_EQ(registry.ReadInteger("Left"), 5);
  EXPECT_EQ(registry.ReadInteger("Width"), 300);

  auto restored = CreateForm<TFormPlaced>();
  restored->resize(111, 222);
  // The "w-" in the mode leaves the width out: 111 stays, while the height goes from 222 to the
  // stored 200.
  SaveRestoreFormPlacementOld(restored.get(), "read w-");
  EXPECT_EQ(restored->pos(), QPoint(5, 6));
  EXPECT_EQ(restored->size(), QSize(111, 200));
}

TEST_F(PlacementHelpersTest, NormalRectangleOfWindowsOnly) {
  EXPECT_EQ(Failure([] { GetNormalRect(nullptr); }), "GetNormalRect(0) failed 1400");
  QWidget window;
  auto* child = new QWidget(&window);
  // A child widget is refused like a null one. Its message is searched for the error part only,
  // because the text before it is not fixed here.
  EXPECT_NE(Failure([&] { GetNormalRect(child); }).find("failed 1400"), std::string::npos);
  window.move(12, 13);
  window.resize(200, 100);
  const TPlacementRect rect = GetNormalRect(&window);
  EXPECT_EQ(rect, (TPlacementRect{12, 13, 200, 100}));
}

TEST_F(PlacementHelpersTest, ListViewsAreClearedAndTheirColumnsFitted) {
  TListView list;
  list.AddColumn("Name", 100);
  list.AddColumn("Value", 300);
  for (int i = 0; i < 3; ++i) list.AddItem("row")->SetData(std::make_shared<int>(i));
  std::weak_ptr<int> watched;
  {
    // The list becomes the only owner once this block ends, so the weak pointer expires only if
    // clearing really releases the row's data.
    auto shared = std::make_shared<int>(9);
    watched = shared;
    list.Items(1)->SetData(shared);
  }
  ClearListView(&list, true);
  EXPECT_EQ(list.ItemCount(), 0);
  EXPECT_TRUE(watched.expired());

  // Leaves 404 pixels for the columns after the scroll bar and a margin of 4. The old widths 100
  // and 300 are scaled by 404/400, which gives 101 and 303.
  list.resize(404 + list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list) + 4, 200);
  FitListViewColumns(&list);
  EXPECT_EQ(list.ColumnWidth(0), 101);
  EXPECT_EQ(list.ColumnWidth(1), 303);
}

TEST_F(PlacementHelpersTest, SilentSettersLeaveTheHandlersOut) {
  QCheckBox check;
  QLineEdit edit;
  int toggled = 0;
  int edited = 0;
  QObject::connect(&check, &QCheckBox::toggled, [&] { ++toggled; });
  QObject::connect(&edit, &QLineEdit::textChanged, [&] { ++edited; });
  SetCheckedSilently(&check, true);
  SetEditTextSilently(&edit, "quiet");
  EXPECT_TRUE(check.isChecked());
  EXPECT_EQ(Str(edit.text()), "quiet");
  EXPECT_EQ(toggled, 0);
  EXPECT_EQ(edited, 0);
  // Both calls must change the value, since Qt sends no signal when a check box or line edit is
  // set to what it already holds. One count each shows that the signals work again after the
  // silent setters.
  check.setChecked(false);
  edit.setText("loud");
  EXPECT_EQ(toggled, 1) << "the handlers are back";
  EXPECT_EQ(edited, 1);

  QComboBox combo;
  SetComboDropDownWidth(&combo, 333);
  EXPECT_EQ(combo.view()->minimumWidth(), 333);
}

TEST_F(PlacementHelpersTest, XmlTextFileClosesTheWaitFormOnEveryWayOut) {
  std::vector<std::string> opened;
  // Stands in for the desktop: records each address and succeeds for the first one only, as the
  // size is 1 just after the first push. The second call therefore takes the failing path.
  SetShellOpenLauncher([&](const std::string& address, std::string& error) {
    opened.push_back(address);
    error = "no desktop";
    return opened.size() == 1;
  });
  // Opens an outer level first, so the later count of 0 shows that the routine closes more than
  // the level it opened itself.
  ShowWaitForm("Outer", "Still open");
  const std::string path = ShowXmlAsTextFile("name&amp;more", "<a><b/></a>", true);
  // The entity in the given name is decoded before it becomes a file name: "name&amp;more" ends up
  // as "name&more.txt".
  EXPECT_EQ(fs::path(path).filename().string(), "name&more.txt");
  EXPECT_EQ(fs::path(path).parent_path().string() + "/", GetTempFolder());
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), IndentXMLText("<a><b/></a>") + "\r\n");
  EXPECT_EQ(Prompt.WaitLog.empty(), false);
  EXPECT_EQ(Prompt.WaitCaption, "Please Wait");
  EXPECT_EQ(GWaitFormCount, 0) << "every level still open is closed";
  EXPECT_FALSE(Prompt.WaitVisible);
  EXPECT_EQ(opened.size(), 1u);

  // Opening fails: the file stays and the wait form is gone all the same.
  EXPECT_THROW(ShowXmlAsTextFile("second", "<a/>", false), EShellOpenError);
  EXPECT_EQ(GWaitFormCount, 0);
  EXPECT_FALSE(Prompt.WaitVisible);
  fs::remove(path);
  // The launcher holds a reference to the local vector, so it must be taken out before the test
  // returns.
  SetShellOpenLauncher({});
  ForgetClientWrittenFiles();
}

}  // namespace

#include "PlacementHelpersTest.moc"
