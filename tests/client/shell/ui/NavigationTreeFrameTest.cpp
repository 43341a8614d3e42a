// The navigation tree frame against the stand-in service: the widget follows the model through
// connecting, lazy loading, refused and quiet selections, deletions and language changes, and
// draws demonstration projects apart.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/shell/UnitQuarnelNavigation.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelServerUI.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/client/shell/NavigationTestSupport.h"
#include "tools/localservice/LocalService.h"

namespace {

using TFrameHost = TFakeNavigationTreeHost;

class NavigationTreeFrame : public ::testing::Test {
protected:
  void SetUp() override {
    SetPacketKey(LocalServiceTestPacketKey());
    Service = StartTestService(false);
    GQuarnelServer = std::make_unique<TQuarnelServer>("nav-frame-session");
    GQuarnelServer->SetUI(&UI);
    Settings = LoadXML(
        "<qn:settings xmlns:qn=\"quarnel-node-2.2\"><qn:connections>"
        "<qn:connection name=\"Local\" server=\"" + Service->Host() +
        "\" username=\"tester\" transport=\"XMLHTTP\" encryption=\"Native\"/>"
        "<qn:connection name=\"Other\" server=\"" + Service->Host() +
        "\" username=\"demo\" transport=\"XMLHTTP\" encryption=\"Native\"/>"
        "</qn:connections></qn:settings>");
    SetDocumentSelectionNamespaces(Settings.OwnerDocument(), "xmlns:qn=\"quarnel-node-2.2\"");
    Host.Connections = Settings.SelectSingleNode("qn:connections");
    // The service echoes the connection's attributes, with the password the prompt proved.
    TXMLNode answer = LoadXML(ReadAnswerFixture("navigation-connection.xml"));
    const TXMLNode sent = Host.Connections.SelectSingleNode("qn:connection[@name = 'Local']");
    for (const TXMLNode& attribute : sent.Attributes())
      if (!answer.HasAttribute(attribute.NodeName())) answer.SetAttribute(attribute.NodeName(), attribute.NodeValue());
    answer.SetAttribute("password", EncryptString("secret"));
    Service->SetAnswer("connection", answer.Xml());
    // The forum without the fixture's leading comment: the answer's first child is the data.
    Service->SetAnswer("eventforum", "<qn:eventforum xmlns:qn=\"quarnel-node-2.2\" messagecount=\"2\"/>");

    // Whatever a handler raised is shown to the user: here it fails the test.
    auto prompt = std::make_unique<TScriptedQuarnelPrompt>();
    prompt->OnUnexpected = [this](const std::string& problem) { Shown.push_back(problem); };
    InstallQuarnelPrompt(std::move(prompt));

    Frame = std::make_unique<TFrameQuarnelTreeView>(nullptr, Host);
    Frame->AfterConstruction();
    Frame->resize(320, 640);
    Frame->show();
  }
  void TearDown() override {
    Frame.reset();
    GQuarnelServer.reset();
    InstallQuarnelPrompt(nullptr);
    EXPECT_TRUE(Shown.empty()) << Shown.front();
  }

  TNavigationNode* Connection() { return Frame->Root()->Child(0); }
  TNavigationNode* OtherConnection() { return Frame->Root()->Child(1); }
  static TNavigationNode* ChildOfKind(TNavigationNode* node, int kind) {
    for (int i = 0; node && i < node->Count(); ++i)
      if (node->Child(i)->Kind() == kind) return node->Child(i);
    return nullptr;
  }
  std::vector<std::string> RequestRoots() const {
    std::vector<std::string> roots;
    for (const auto& request : Service->Requests()) roots.push_back(request.RootName);
    return roots;
  }
  // Connected, with the current projects listed.
  TNavigationNode* OpenCurrentProjects() {
    Frame->InitializeTree();
    Frame->ExpandNode(Connection());
    TNavigationNode* current = ChildOfKind(Connection(), nkCurrentEvents);
    if (current) Frame->ExpandNode(current);
    return current;
  }

  // Every model node has exactly one widget node in the same place, with its caption, kind,
  // children flag and expansion, and the widget selects what the model selects.
  void ExpectWidgetMirrorsModel() {
    int modelNodes = 0;
    Frame->Tree().ForEachNode([&](TNavigationNode& node) {
      ++modelNodes;
      TTreeNode* treeNode = Frame->TreeNodeOf(&node);
      ASSERT_NE(treeNode, nullptr) << node.Caption();
      EXPECT_EQ(Frame->NodeOf(treeNode), &node);
      EXPECT_EQ(treeNode->Text(), node.Caption());
      EXPECT_EQ(treeNode->ImageIndex(), node.Kind()) << node.Caption();
      EXPECT_EQ(treeNode->SelectedIndex(), node.Kind());
      // A node with children shows the mark whatever its flag says.
      EXPECT_EQ(treeNode->HasChildren(), node.HasChildrenFlag() || node.HasChildren()) << node.Caption();
      EXPECT_EQ(treeNode->Expanded(), node.Expanded()) << node.Caption();
      EXPECT_EQ(treeNode->Parent(), Frame->TreeNodeOf(node.Parent())) << node.Caption();
      EXPECT_EQ(treeNode->Index(), node.Index()) << node.Caption();
      EXPECT_EQ(treeNode->Count(), node.Count()) << node.Caption();
    });
    EXPECT_EQ(Frame->TreeView->NodeCount(), modelNodes);
    EXPECT_EQ(Frame->TreeView->Selected(), Frame->TreeNodeOf(Frame->Selected()));
  }

  void Mouse(QEvent::Type type, TNavigationNode* node, Qt::MouseButton button) {
    TTreeNode* treeNode = Frame->TreeNodeOf(node);
    ASSERT_NE(treeNode, nullptr);
    Frame->TreeView->scrollToItem(treeNode);
    const QRect rect = Frame->TreeView->visualItemRect(treeNode);
    ASSERT_FALSE(rect.isEmpty());
    const QPointF point(rect.left() + 30, rect.center().y());
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, point, Frame->TreeView->viewport()->mapToGlobal(point), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(Frame->TreeView->viewport(), &event);
  }
  void Click(TNavigationNode* node, Qt::MouseButton button) {
    Mouse(QEvent::MouseButtonPress, node, button);
    Mouse(QEvent::MouseButtonRelease, node, button);
  }

  std::unique_ptr<TLocalService> Service;
  TScriptedQuarnelServerUI UI;
  TXMLNode Settings;
  TFrameHost Host;
  std::unique_ptr<TFrameQuarnelTreeView> Frame;
  std::vector<std::string> Shown;
};

TEST_F(NavigationTreeFrame, ExpandingAConnectionConnectsAndTheWidgetFollows) {
  std::vector<std::string> updated;
  Frame->OnUpdatedTreeNode = [&](TFrameQuarnelTreeView* tree, TNavigationNode* node) {
    EXPECT_EQ(tree, Frame.get());
    updated.push_back(node ? node->Caption() : std::string());
  };
  Frame->InitializeTree();
  ASSERT_EQ(Frame->TreeView->TopLevelCount(), 1);
  TTreeNode* root = Frame->TreeView->TopLevelNode(0);
  EXPECT_EQ(root->Text(), "Bidvane Server Connections");
  EXPECT_TRUE(root->Expanded());
  EXPECT_EQ(Frame->TreeView->Selected(), root);
  ASSERT_EQ(root->Count(), 2);
  EXPECT_EQ(root->Item(0)->ImageIndex(), nkConnection);
  EXPECT_TRUE(root->Item(0)->HasChildren());  // children come when it is opened
  EXPECT_EQ(Service->RequestCount(), 0u);
  ExpectWidgetMirrorsModel();

  // Opening the connection in the widget asks for the password, proves it, then connects.
  Frame->ExpandNode(Connection());
  EXPECT_EQ(Host.Prompts.size(), 1u);
  const auto roots = RequestRoots();
  ASSERT_GE(roots.size(), 2u);
  EXPECT_EQ(roots[0], "test");
  EXPECT_EQ(roots[1], "connection");
  EXPECT_EQ(Host.Saves, 1);
  TTreeNode* connection = Frame->TreeNodeOf(Connection());
  EXPECT_EQ(connection->ImageIndex(), nkConnectionConnected);
  EXPECT_TRUE(connection->Expanded());
  std::vector<int> kinds;
  for (int i = 0; i < connection->Count(); ++i) kinds.push_back(connection->Item(i)->ImageIndex());
  EXPECT_EQ(kinds, (std::vector<int>{nkCurrentEvents, nkHistoricalEvents, nkTaskList}));
  EXPECT_EQ(connection->Item(0)->Text(), "Current Projects");
  EXPECT_FALSE(updated.empty());
  ExpectWidgetMirrorsModel();
}

TEST_F(NavigationTreeFrame, ACancelledPasswordLeavesTheConnectionClosed) {
  Host.AnswerPrompt = false;
  Frame->InitializeTree();
  Frame->ExpandNode(Connection());
  TTreeNode* connection = Frame->TreeNodeOf(Connection());
  EXPECT_FALSE(connection->Expanded());
  EXPECT_EQ(connection->Count(), 0);
  EXPECT_TRUE(connection->HasChildren());
  EXPECT_EQ(connection->ImageIndex(), nkConnection);
  EXPECT_EQ(Service->RequestCount(), 0u);
  ExpectWidgetMirrorsModel();
}

TEST_F(NavigationTreeFrame, ProjectsLoadWhenOpenedAndDemoProjectsAreDrawnApart) {
  Frame->InitializeTree();
  Frame->ExpandNode(Connection());
  TNavigationNode* current = ChildOfKind(Connection(), nkCurrentEvents);
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(Frame->TreeNodeOf(current)->Count(), 0);
  Service->ClearRequests();
  Frame->ExpandNode(current);
  EXPECT_EQ(RequestRoots(), (std::vector<std::string>{"currentevents"}));
  TTreeNode* list = Frame->TreeNodeOf(current);
  ASSERT_EQ(list->Count(), 6);
  EXPECT_TRUE(list->Expanded());
  TTreeNode* steel = list->Item(0);
  TTreeNode* paper = list->Item(1);
  EXPECT_EQ(steel->Text(), "P-101 Steel tender");
  EXPECT_EQ(paper->ImageIndex(), nkEvent);
  // isdemo="1": italics and grey; the other project plain.
  EXPECT_TRUE(paper->font(0).italic());
  EXPECT_TRUE(paper->data(0, Qt::ForegroundRole).isValid());
  EXPECT_FALSE(steel->font(0).italic());
  EXPECT_FALSE(steel->data(0, Qt::ForegroundRole).isValid());
  EXPECT_TRUE(TFrameQuarnelTreeView::IsDemoNode(Frame->NodeOf(paper)));
  // Only a project is a demonstration, whatever its element says.
  current->Element().SetAttribute("isdemo", "1");
  EXPECT_FALSE(TFrameQuarnelTreeView::IsDemoNode(current));

  // A project opened by the user loads its content; its children appear in the widget.
  Service->ClearRequests();
  Frame->ExpandNode(Frame->NodeOf(steel));
  EXPECT_EQ(RequestRoots(), (std::vector<std::string>{"event"}));
  EXPECT_GT(steel->Count(), 0);
  ExpectWidgetMirrorsModel();
}

// Opening a folder whose data is its project's (the lots) refreshes the project, and the
// branches above stay open; the node opened is reported updated, as any other.
TEST_F(NavigationTreeFrame, OpeningTheLotsKeepsTheBranchesAboveOpen) {
  Frame->InitializeTree();
  Frame->ExpandNode(Connection());
  TNavigationNode* current = ChildOfKind(Connection(), nkCurrentEvents);
  ASSERT_NE(current, nullptr);
  Frame->ExpandNode(current);
  ASSERT_GT(current->Count(), 0);
  TNavigationNode* project = current->Child(0);
  Frame->ExpandNode(project);
  TNavigationNode* lots = ChildOfKind(project, nkLotGroups);
  ASSERT_NE(lots, nullptr);
  std::vector<TNavigationNode*> updated;
  Frame->OnUpdatedTreeNode = [&updated](TFrameQuarnelTreeView*, TNavigationNode* node) { updated.push_back(node); };
  Frame->SelectNode(lots);
  Frame->ExpandNode(lots);
  for (TNavigationNode* open : {Connection(), current, project}) {
    EXPECT_TRUE(open->Expanded()) << open->Caption();
    EXPECT_TRUE(Frame->TreeNodeOf(open)->Expanded()) << open->Caption();
  }
  EXPECT_EQ(Frame->Selected(), lots);
  ExpectWidgetMirrorsModel();
}

TEST_F(NavigationTreeFrame, UserSelectionsAreRefusedWhileBusyAndByTheHandler) {
  Frame->InitializeTree();
  std::vector<TNavigationNode*> changes;
  Frame->OnTreeViewChange = [&](TTreeView* sender, TNavigationNode* node) {
    EXPECT_EQ(sender, Frame->TreeView);
    changes.push_back(node);
  };
  bool refusedWhileBusy = false;
  Host.DuringPrompt = [&] {
    // The user clicks another connection while the first one loads.
    Click(OtherConnection(), Qt::LeftButton);
    refusedWhileBusy = Frame->IsBusy() && Frame->TreeView->Selected() != Frame->TreeNodeOf(OtherConnection());
  };
  Frame->ExpandNode(Connection());
  EXPECT_TRUE(refusedWhileBusy);
  EXPECT_NE(Frame->Selected(), OtherConnection());
  Host.DuringPrompt = nullptr;
  ExpectWidgetMirrorsModel();

  // The main window may refuse a change too; the widget stays where it was.
  TNavigationNode* before = Frame->Selected();
  int asked = 0;
  Frame->OnTreeViewChanging = [&](TTreeView*, TNavigationNode* node, bool& allow) {
    ++asked;
    EXPECT_EQ(node, OtherConnection());
    allow = false;
  };
  changes.clear();
  Click(OtherConnection(), Qt::LeftButton);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Frame->Selected(), before);
  EXPECT_TRUE(changes.empty());
  ExpectWidgetMirrorsModel();

  // Allowed: asked once, then the model selects and reports the change.
  asked = 0;
  Frame->OnTreeViewChanging = [&](TTreeView*, TNavigationNode*, bool&) { ++asked; };
  Frame->SelectNode(OtherConnection());
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Frame->Selected(), OtherConnection());
  EXPECT_EQ(changes, (std::vector<TNavigationNode*>{OtherConnection()}));
  ExpectWidgetMirrorsModel();
}

TEST_F(NavigationTreeFrame, RightClickSelectsQuietlyAndOpensTheMenuOnlyWhenNotBusy) {
  auto* menu = new TPopupMenu(Frame.get(), "PopupMenuTree");
  menu->addAction(QStringLiteral("Refresh"));
  int popups = 0;
  menu->OnPopup = [&](TPopupMenu*) { ++popups; };
  Frame->SetPopupMenu(menu);
  int doubleClicks = 0;
  Frame->OnTreeViewDblClick = [&](TTreeView* sender) {
    EXPECT_EQ(sender, Frame->TreeView);
    ++doubleClicks;
  };
  Frame->InitializeTree();

  Click(OtherConnection(), Qt::RightButton);
  EXPECT_EQ(Frame->Selected(), OtherConnection());
  EXPECT_EQ(popups, 1);
  menu->close();
  ExpectWidgetMirrorsModel();

  // While the tree loads, a right click still selects, but no menu opens.
  Host.DuringPrompt = [&] {
    ASSERT_TRUE(Frame->IsBusy());
    Click(Frame->Root(), Qt::RightButton);
  };
  Frame->ExpandNode(Connection());
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(Frame->Selected(), Frame->Root());
  EXPECT_EQ(Connection()->Kind(), nkConnectionConnected);
  ExpectWidgetMirrorsModel();

  Click(Connection(), Qt::LeftButton);
  Mouse(QEvent::MouseButtonDblClick, Connection(), Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, Connection(), Qt::LeftButton);
  EXPECT_EQ(doubleClicks, 1);
}

TEST_F(NavigationTreeFrame, SelectingADeepNodeLoadsItsAncestorsFromTheTopDown) {
  TNavigationNode* current = OpenCurrentProjects();
  ASSERT_NE(current, nullptr);
  TNavigationNode* project = current->Child(0);
  Frame->ExpandNode(project);
  TNavigationNode* forum = ChildOfKind(project, nkEventForum);
  ASSERT_NE(forum, nullptr);
  // The list and the project become placeholders again, as after a change on the service.
  current->Element().SetAttribute("received", "false");
  project->Element().SetAttribute("received", "false");
  Service->ClearRequests();
  Click(forum, Qt::LeftButton);
  EXPECT_EQ(RequestRoots(), (std::vector<std::string>{"currentevents", "event", "eventforum"}));
  EXPECT_EQ(Frame->Selected(), forum);
  ExpectWidgetMirrorsModel();
  // The forum is fetched again on every selection; a document never.
  TNavigationNode* documents = ChildOfKind(project, nkDocuments);
  ASSERT_NE(documents, nullptr);
  ASSERT_GT(documents->Count(), 0);
  Service->ClearRequests();
  Click(documents->Child(0), Qt::LeftButton);
  Click(forum, Qt::LeftButton);
  EXPECT_EQ(RequestRoots(), (std::vector<std::string>{"eventforum"}));
  ExpectWidgetMirrorsModel();
}

TEST_F(NavigationTreeFrame, DeletionsKeepTheWidgetInStep) {
  TNavigationNode* current = OpenCurrentProjects();
  ASSERT_NE(current, nullptr);
  TNavigationNode* project = current->Child(0);
  Frame->ExpandNode(project);
  const int below = [&] {
    int count = 0;
    std::function<void(TNavigationNode*)> walk = [&](TNavigationNode* node) {
      ++count;
      for (int i = 0; i < node->Count(); ++i) walk(node->Child(i));
    };
    walk(project);
    return count;
  }();
  ASSERT_GT(below, 1);
  TNavigationNode* documents = ChildOfKind(project, nkDocuments);
  Frame->SelectNode(documents);
  ASSERT_EQ(Frame->Selected(), documents);

  std::vector<TNavigationNode*> deleted;
  Frame->OnTreeViewDeletion = [&](TTreeView*, TNavigationNode* node) { deleted.push_back(node); };
  // The selection lies below: the parent of the deleted node is selected first.
  Frame->DeleteNodeSafely(project);
  EXPECT_EQ(static_cast<int>(deleted.size()), below);
  EXPECT_EQ(deleted.back(), project);
  EXPECT_EQ(Frame->Selected(), current);
  EXPECT_EQ(Frame->TreeNodeOf(project), nullptr);
  ASSERT_EQ(Frame->TreeNodeOf(current)->Count(), 5);
  ExpectWidgetMirrorsModel();

  // Deleting an unselected node leaves the selection alone.
  TNavigationNode* tasks = ChildOfKind(Connection(), nkTaskList);
  ASSERT_NE(tasks, nullptr);
  Frame->DeleteNodeSafely(tasks);
  EXPECT_EQ(Frame->Selected(), current);
  ExpectWidgetMirrorsModel();

  // Clearing a connection's children selects the connection when the selection was below it.
  Frame->DeleteChildNodes(Connection());
  EXPECT_EQ(Frame->Selected(), Connection());
  EXPECT_EQ(Frame->TreeNodeOf(Connection())->Count(), 0);
  ExpectWidgetMirrorsModel();

  // A new initialisation rebuilds the connections under the same root.
  Frame->InitializeTree();
  EXPECT_EQ(Frame->TreeView->TopLevelCount(), 1);
  ExpectWidgetMirrorsModel();
}

TEST_F(NavigationTreeFrame, LookLanguageChangeAndHiding) {
  OpenCurrentProjects();
  EXPECT_EQ(Frame->TreeView->Color(), RGB(238, 242, 250));
  // Shown: the look of the tree helpers; rows of 20 pixels with 16 x 16 images.
  EXPECT_EQ(Frame->TreeView->indentation(), 10);
  EXPECT_EQ(Frame->TreeView->visualItemRect(Frame->TreeNodeOf(Connection())).height(), NavigationItemHeight);

  // A language change sets every caption again, also ones that went astray.
  TNavigationNode* current = ChildOfKind(Connection(), nkCurrentEvents);
  current->SetCaption("stale");
  Frame->Root()->SetCaption("stale");
  Frame->Translate();
  EXPECT_EQ(Frame->TreeNodeOf(current)->Text(), "Current Projects");
  EXPECT_EQ(Frame->TreeNodeOf(Frame->Root())->Text(), "Bidvane Server Connections");

  // A hidden frame keeps its nodes.
  const int nodes = Frame->TreeView->NodeCount();
  Frame->hide();
  EXPECT_EQ(Frame->TreeView->NodeCount(), nodes);
  Frame->show();
  EXPECT_EQ(Frame->TreeView->NodeCount(), nodes);
  EXPECT_EQ(Frame->TreeView->indentation(), 10);
  ExpectWidgetMirrorsModel();
}

// The node pictures come from the web root's strip, one 16 x 16 cell per kind; without the file
// every kind still has a picture.
TEST(NavigationTreeFrameImages, FromTheStripOrDrawn) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  struct TRestore {
    std::string Saved = GWebRootFolder;
    ~TRestore() { GWebRootFolder = Saved; }
  } restore;
  GWebRootFolder = root.path().toStdString() + "/";
  struct {
    bool WithStrip;
  } cases[] = {{false}, {true}};
  for (const auto& c : cases) {
    if (c.WithStrip) {
      ASSERT_TRUE(QDir(root.path()).mkpath("images"));
      QImage strip(NavigationKindCount * NavigationImageSize, NavigationImageSize, QImage::Format_RGB32);
      QPainter painter(&strip);
      for (int kind = 0; kind < NavigationKindCount; ++kind)
        painter.fillRect(kind * NavigationImageSize, 0, NavigationImageSize, NavigationImageSize,
                         QColor(kind * 4, 255 - kind * 4, 100));
      painter.end();
      ASSERT_TRUE(strip.save(QString::fromStdString(GWebRootFolder + NavigationImagesFile)));
    }
    TFrameHost host;
    TFrameQuarnelTreeView frame(nullptr, host);
    ASSERT_EQ(frame.ImageListNodeTypes->Count(), NavigationKindCount) << c.WithStrip;
    EXPECT_EQ(frame.TreeView->Images(), frame.ImageListNodeTypes);
    for (int kind : {0, 1, 6, 31, 54}) {
      const QImage image = frame.ImageListNodeTypes->Icon(kind).pixmap(NavigationImageSize).toImage();
      ASSERT_FALSE(image.isNull()) << kind;
      if (c.WithStrip)
        EXPECT_EQ(image.pixelColor(8, 8), QColor(kind * 4, 255 - kind * 4, 100)) << kind;
    }
  }
}

}  // namespace
