// The projects tree walked with the arrow keys as the window system hands them over: keys pressed
// while a project loads wait until it has loaded, then each takes the next project, and the
// commands and the navigation pane are those of the project the tree shows.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <QApplication>
#include <QtGui/qpa/qwindowsysteminterface.h>

#include "client/core/UnitQuarnelDataFiles.h"
#include "client/shell/UnitQuarnelNavigation.h"
#include "client/shell/ui/UnitFormNavigation.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitTreeView.h"
#include "tests/TestFolders.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/RoadTestSupport.h"
#include "tools/localservice/LocalService.h"

namespace {

namespace fs = std::filesystem;

class ProjectTreeKeys : public road_test::TRoad {
protected:
  void SetUp() override {
    TRoad::SetUp();
    Options.StateFile = road_test::Folder() + "/tree-keys.sqlite";
    fs::remove(Options.StateFile);
    Service = StartTestService(false, Options);
    road_test::SaveDemoConnection(Service->Host(), "Sample");
    OpenWindow();
  }
  void TearDown() override {
    TRoad::TearDown();
    Service.reset();
  }

  TNavigationNode* CurrentProjects() {
    return FindNode([](TNavigationNode& node) { return node.Kind() == nkCurrentEvents; });
  }
  TNavigationNode* FindNode(const std::function<bool(TNavigationNode&)>& match) {
    TNavigationNode* found = nullptr;
    Window->NavigationTree().ForEachNode([&](TNavigationNode& node) {
      if (!found && match(node)) found = &node;
    });
    return found;
  }
  // A key the window system queues, as it does for a key pressed while the program is busy.
  void QueueKey(Qt::Key key) {
    QWindow* window = Window->windowHandle();
    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(window, QEvent::KeyPress,
                                                                                          key, Qt::NoModifier);
    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(window, QEvent::KeyRelease,
                                                                                          key, Qt::NoModifier);
  }

  TLocalServiceOptions Options;
  std::unique_ptr<TLocalService> Service;
};

TEST_F(ProjectTreeKeys, KeysPressedWhileProjectsLoadEachTakeTheNextProjectWithItsCommands) {
  Window->setGeometry(0, 0, 1400, 900);
  Window->show();
  Window->activateWindow();
  QApplication::setActiveWindow(Window.get());
  TFrameQuarnelTreeView& view = *Window->FrameQuarnelTreeView;
  TNavigationNode* current = CurrentProjects();
  ASSERT_NE(current, nullptr);
  view.ExpandNode(current);
  view.SelectNode(current);
  ASSERT_GE(current->Count(), 3);
  TNavigationNode* third = current->Child(2);
  ASSERT_EQ(third->Element().GetAttribute("internaleventid"), "610");
  view.TreeView->setFocus();
  QCoreApplication::processEvents();

  // Three presses at once: the first project loads while the other two wait in the queue.
  for (int i = 0; i < 3; ++i) QueueKey(Qt::Key_Down);
  app_test::WaitFor([&] { return view.Selected() == third && !view.IsBusy(); }, 20000);
  for (int pass = 0; pass < 5; ++pass) QCoreApplication::processEvents();
  ASSERT_EQ(view.Selected(), third) << "every press moved the selection on, not only to "
                                    << (view.Selected() ? view.Selected()->Caption() : std::string("nothing"));
  EXPECT_EQ(view.TreeView->Selected(), view.TreeNodeOf(third));

  TAction* edit = Window->ActionList->FindAction("ActionEditEventProperties", true);
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(edit->Enabled()) << "Edit Project follows the project shown";
  // What the window shows is what it works out afresh for the selection.
  const bool shown = edit->Enabled();
  Window->UpdateCommandStates();
  EXPECT_EQ(edit->Enabled(), shown);

  IWebBrowser* navigation = Window->FrameNavigation->WebBrowser;
  ASSERT_NE(navigation, nullptr);
  EXPECT_TRUE(app_test::WaitFor(
      [&] { return navigation->GetBodyText().find("Edit project") != std::string::npos; }, 20000))
      << "the navigation pane shows the project's group: " << navigation->GetBodyText();
  Window->grab().save(QString::fromStdString(TestOutputPath("road-tree-keys-610.png")));
}

}  // namespace
