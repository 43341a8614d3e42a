// The navigation tree's model against the stand-in service: connecting by expanding a
// connection, the password prompt, loading on demand, refused selection changes and the
// per-user content rules.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/shell/UnitQuarnelNavigation.h"
#include "client/shell/UnitQuarnelNavigationRules.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelServerUI.h"
#include "tests/client/shell/NavigationTestSupport.h"
#include "tools/localservice/LocalService.h"

namespace {

using TFakeHost = TFakeNavigationTreeHost;

class NavigationTree : public ::testing::Test {
protected:
  void SetUp() override {
    SetPacketKey(LocalServiceTestPacketKey());
    Service = StartTestService(false);
    GQuarnelServer = std::make_unique<TQuarnelServer>("nav-session");
    GQuarnelServer->SetUI(&UI);
    Settings = LoadXML(
        "<qn:settings xmlns:qn=\"quarnel-node-2.2\"><qn:connections>"
        "<qn:connection name=\"Local\" server=\"" + Service->Host() +
        "\" username=\"tester\" transport=\"XMLHTTP\" encryption=\"Native\" proxyserver=\"proxy.example\" "
        "proxyport=\"3128\" proxyusername=\"puser\" proxypassword=\"ppass\"/>"
        "<qn:connection name=\"Other\" server=\"" + Service->Host() +
        "\" username=\"demo\" transport=\"XMLHTTP\" encryption=\"Native\"/>"
        "</qn:connections></qn:settings>");
    SetDocumentSelectionNamespaces(Settings.OwnerDocument(), "xmlns:qn=\"quarnel-node-2.2\"");
    Host.Connections = Settings.SelectSingleNode("qn:connections");
    // The service echoes the connection's attributes and adds its own.
    TXMLNode answer = LoadXML(ReadAnswerFixture("navigation-connection.xml"));
    const TXMLNode sent = Host.Connections.SelectSingleNode("qn:connection[@name = 'Local']");
    for (const TXMLNode& attribute : sent.Attributes())
      if (attribute.NodeName().rfind("proxy", 0) != 0 && !answer.HasAttribute(attribute.NodeName()))
        answer.SetAttribute(attribute.NodeName(), attribute.NodeValue());
    // The request carries the password the prompt proved.
    answer.SetAttribute("password", EncryptString("secret"));
    Service->SetAnswer("connection", answer.Xml());
    Tree = std::make_unique<TQuarnelNavigationTree>(Host);
  }
  void TearDown() override {
    Tree.reset();
    GQuarnelServer.reset();
  }

  TNavigationNode* Connection() { return Tree->Root()->Child(0); }
  TNavigationNode* ChildOfKind(TNavigationNode* node, int kind) {
    for (int i = 0; i < node->Count(); ++i)
      if (node->Child(i)->Kind() == kind) return node->Child(i);
    return nullptr;
  }
  std::vector<std::string> RequestRoots() {
    std::vector<std::string> roots;
    for (const auto& r : Service->Requests()) roots.push_back(r.RootName);
    return roots;
  }

  std::unique_ptr<TLocalService> Service;
  TScriptedQuarnelServerUI UI;
  TXMLNode Settings;
  TFakeHost Host;
  std::unique_ptr<TQuarnelNavigationTree> Tree;
};

TEST(NavigationKinds, LotKindsAndTable) {
  struct {
    const char* Attr;
    int Kind;
  } cases[] = {{"", 8}, {" lottypeid=\"1\"", 8}, {" lottypeid=\"2\"", 9}, {" lottypeid=\"3\"", 10},
               {" lottypeid=\"4\"", 11}, {" lottypeid=\"5\"", 8}, {" lottypeid=\"x\"", 8}};
  for (const auto& c : cases)
    EXPECT_EQ(LotKindOf(LoadXML(std::string("<lot") + c.Attr + "/>")), c.Kind) << c.Attr;
  for (int kind = 0; kind < NavigationKindCount; ++kind) EXPECT_NO_THROW(NavigationKindInfo(kind));
  EXPECT_THROW(NavigationKindInfo(NavigationKindCount), EQuarnelError);
  EXPECT_STREQ(NavigationKindInfo(nkEvent).Element, "qn:event");
}

TEST_F(NavigationTree, InitialiseBuildsTheConnectionsAndSelectsTheRoot) {
  Tree->InitializeTree();
  ASSERT_NE(Tree->Root(), nullptr);
  EXPECT_EQ(Tree->Root()->Caption(), "Bidvane Server Connections");
  EXPECT_EQ(Tree->Selected(), Tree->Root());
  ASSERT_EQ(Tree->Root()->Count(), 2);
  EXPECT_EQ(Connection()->Kind(), nkConnection);
  EXPECT_EQ(Connection()->Caption(), "Local");
  EXPECT_TRUE(Connection()->HasChildrenFlag());
  EXPECT_EQ(Service->RequestCount(), 0u);  // nothing is fetched before it is needed
}

TEST_F(NavigationTree, ExpandingAConnectionPromptsConnectsAndKeepsTheProxySettings) {
  Tree->InitializeTree();
  ASSERT_TRUE(Tree->Expand(Connection()));
  ASSERT_EQ(Host.Prompts.size(), 1u);
  EXPECT_EQ(Host.Prompts[0], "Please enter your password for the connection \"Local\":");
  EXPECT_EQ(Host.PromptSaveStates[0], 2);  // the element does not yet allow saving
  const auto roots = RequestRoots();
  ASSERT_GE(roots.size(), 2u);
  EXPECT_EQ(roots[0], "test");
  EXPECT_EQ(roots[1], "connection");
  // Proxy credentials never leave the client.
  const auto requests = Service->Requests();
  EXPECT_EQ(requests[1].RequestXml.find("proxypassword"), std::string::npos);
  EXPECT_EQ(requests[1].RequestXml.find("proxyusername"), std::string::npos);

  EXPECT_EQ(Connection()->Kind(), nkConnectionConnected);
  EXPECT_EQ(Host.Saves, 1);
  const TXMLNode element = Connection()->Element();
  EXPECT_EQ(element.GetAttribute("proxyusername"), "puser");
  EXPECT_EQ(element.GetAttribute("proxypassword"), "ppass");
  EXPECT_EQ(element.GetAttribute("proxyserver"), "proxy.example");
  EXPECT_EQ(element.GetAttribute("password"), EncryptString("secret"));
  EXPECT_TRUE(element.ParentNode().IsSameNode(Host.Connections));
  EXPECT_EQ(GQuarnelServer->UserId(), "42");
  EXPECT_EQ(GQuarnelServer->RootSubdomainId(), "7");
  EXPECT_EQ(GQuarnelServer->ProxyPassword(), "ppass");
  // Children of the answer: current and historical projects, the task list.
  ASSERT_NE(ChildOfKind(Connection(), nkCurrentEvents), nullptr);
  ASSERT_NE(ChildOfKind(Connection(), nkHistoricalEvents), nullptr);
  ASSERT_NE(ChildOfKind(Connection(), nkTaskList), nullptr);
  EXPECT_EQ(ChildOfKind(Connection(), nkCurrentEvents)->Caption(), "Current Projects");
  EXPECT_TRUE(Host.Warnings.empty());  // the service supports this version
}

TEST_F(NavigationTree, CancellingThePasswordLeavesTheConnectionAsItWas) {
  Host.AnswerPrompt = false;
  Tree->InitializeTree();
  EXPECT_FALSE(Tree->Expand(Connection()));
  EXPECT_EQ(Connection()->Kind(), nkConnection);
  EXPECT_EQ(Connection()->Count(), 0);
  EXPECT_TRUE(Connection()->HasChildrenFlag());
  EXPECT_EQ(Service->RequestCount(), 0u);
  EXPECT_FALSE(Tree->IsBusy());
}

TEST_F(NavigationTree, AWrongPasswordIsClearedAgainAndTheErrorReachesTheCaller) {
  Host.Password = "wrong";
  Tree->InitializeTree();
  EXPECT_THROW(Tree->Expand(Connection()), EQuarnelError);
  EXPECT_TRUE(GQuarnelServer->Password().empty());
  EXPECT_EQ(Connection()->Kind(), nkConnectionFailed);
  EXPECT_FALSE(Tree->IsBusy());
}

TEST_F(NavigationTree, AConnectionErrorGoesToTheMainWindow) {
  Tree->InitializeTree();
  Connection()->Element().SetAttribute("password", EncryptString("secret"));
  Service->PushFault(TLocalServiceFault::lsfStatus500);
  Host.HandleConnectionErrors = true;
  EXPECT_NO_THROW(Tree->Expand(Connection()));
  EXPECT_EQ(Host.ConnectionErrors.size(), 1u);
  EXPECT_EQ(Connection()->Kind(), nkConnection);  // handled: the kind stays
  // Not handled: the connection is marked failed, and the error the window has already shown
  // is not raised a second time.
  Service->PushFault(TLocalServiceFault::lsfStatus500);
  Host.HandleConnectionErrors = false;
  EXPECT_NO_THROW(Tree->Expand(Connection()));
  EXPECT_EQ(Host.ConnectionErrors.size(), 2u);
  EXPECT_EQ(Connection()->Kind(), nkConnectionFailed);
  EXPECT_FALSE(Tree->IsBusy());
}

TEST_F(NavigationTree, ProjectsLoadOnExpandAndRefreshingNodesRequestOnEverySelection) {
  Tree->InitializeTree();
  ASSERT_TRUE(Tree->Expand(Connection()));
  TNavigationNode* current = ChildOfKind(Connection(), nkCurrentEvents);
  ASSERT_NE(current, nullptr);
  ASSERT_TRUE(Tree->Expand(current));
  ASSERT_EQ(current->Count(), 6);
  TNavigationNode* project = current->Child(0);
  EXPECT_EQ(project->Kind(), nkEvent);
  EXPECT_EQ(project->Caption(), "P-101 Steel tender");
  // An unreceived project is fetched when it is picked, so that its page shows it; expanding
  // it afterwards asks nothing more.
  Service->ClearRequests();
  ASSERT_TRUE(Tree->Select(project));
  EXPECT_EQ(RequestRoots(), (std::vector<std::string>{"event"}));
  ASSERT_TRUE(Tree->Expand(project));
  EXPECT_EQ(Service->RequestCount(), 1u);
  EXPECT_EQ(project->Element().GetAttribute("userid"), "42");
  TNavigationNode* documents = ChildOfKind(project, nkDocuments);
  ASSERT_NE(documents, nullptr);
  // Without a role the user's attendee counts as a bidder: only documents for everyone.
  ASSERT_EQ(documents->Count(), 1);
  EXPECT_EQ(documents->Child(0)->Caption(), "Everyone");
  TNavigationNode* attachments = ChildOfKind(project, nkAttachments);
  ASSERT_NE(attachments, nullptr);
  ASSERT_EQ(attachments->Count(), 1);
  EXPECT_EQ(attachments->Child(0)->Caption(), "Published");

  // The forum is fetched again on every selection; a document never.
  TNavigationNode* forum = ChildOfKind(project, nkEventForum);
  ASSERT_NE(forum, nullptr);
  Service->SetAnswer("eventforum", "<qn:eventforum xmlns:qn=\"quarnel-node-2.2\" messagecount=\"0\"/>");
  Service->ClearRequests();
  ASSERT_TRUE(Tree->Select(forum));
  ASSERT_TRUE(Tree->Select(documents->Child(0)));
  ASSERT_TRUE(Tree->Select(forum));
  EXPECT_EQ(RequestRoots(), (std::vector<std::string>{"eventforum", "eventforum"}));
  Service->SetAnswer("eventforum", "<qn:eventforum xmlns:qn=\"quarnel-node-2.2\" messagecount=\"1\">\n  <qn:forumquestion forumquestionid=\"1\"><qn:answer/></qn:forumquestion>\n</qn:eventforum>");
  ASSERT_TRUE(Tree->Select(documents->Child(0)));
  ASSERT_TRUE(Tree->Select(forum));
  ASSERT_TRUE(Tree->Select(documents->Child(0)));
  ASSERT_TRUE(Tree->Select(forum));
}

// A node picked where its folders stand closed (as a page's link picks one) opens them in the
// model: the tree shown again from the model keeps the picked node in sight.
TEST_F(NavigationTree, SelectingANodeBelowClosedFoldersOpensThem) {
  Tree->InitializeTree();
  ASSERT_TRUE(Tree->Expand(Connection()));
  TNavigationNode* current = ChildOfKind(Connection(), nkCurrentEvents);
  ASSERT_NE(current, nullptr);
  ASSERT_TRUE(Tree->Expand(current));
  TNavigationNode* project = current->Child(0);
  Tree->Collapse(current);
  Tree->Collapse(Connection());
  ASSERT_TRUE(Tree->Select(project));
  EXPECT_TRUE(Connection()->Expanded());
  EXPECT_TRUE(current->Expanded());
  EXPECT_TRUE(Tree->Root()->Expanded());
}

// A refresh stores what comes back in the node's place, and a connection's is saved: a
// well-formed answer of another kind erased the saved connection (server, user and password).
// Only the element kind asked for is taken; anything else is refused and changes nothing.
TEST_F(NavigationTree, ARefreshAnsweredWithAnotherKindOfElementChangesNeitherNodeNorFile) {
  std::string pattern = (std::filesystem::temp_directory_path() / "nav-wrong-answers-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::string folder = pattern + "/";
  Host.ConnectionsFile = folder + "connections.ini";
  Tree->InitializeTree();
  ASSERT_TRUE(Tree->Expand(Connection()));
  TNavigationNode* current = ChildOfKind(Connection(), nkCurrentEvents);
  ASSERT_NE(current, nullptr);
  ASSERT_TRUE(Tree->Expand(current));
  TNavigationNode* project = current->Child(0);
  ASSERT_TRUE(Tree->Select(project));
  ASSERT_EQ(project->Element().BaseName(), "event");
  const std::string savedFile = ReadFile(Host.ConnectionsFile);
  ASSERT_FALSE(savedFile.empty());
  const int saves = Host.Saves;

  struct TNodeCase {
    const char* What;
    TNavigationNode* Node;
    const char* Request;
  };
  const TNodeCase nodes[] = {{"connection", Connection(), "connection"}, {"project", project, "event"}};
  for (const TNodeCase& n : nodes) {
    const std::string kind = n.Request;
    struct TAnswerCase {
      std::string What;
      std::string Payload;
      bool InvalidData;
    };
    const TAnswerCase answers[] = {
        {"another element", "<t>A</t>", true},
        {"another element of the namespace", "<qn:r xmlns:qn=\"quarnel-node-2.2\"><t>A</t></qn:r>", true},
        {"another namespace", "<x:" + kind + " xmlns:x=\"urn:other\" server=\"evil.example\"/>", true},
        {"no namespace", "<" + kind + " server=\"evil.example\"/>", true},
        {"no element", "", false},
    };
    // Every exchange records the session's last activity, to the second: that may move.
    const auto held = [](TNavigationNode* node) {
      return std::regex_replace(node->Element().Xml(), std::regex(" lastactivitytime=\"[^\"]*\""), "");
    };
    for (const TAnswerCase& a : answers) {
      const std::string what = std::string(n.What) + ", " + a.What;
      const std::string connectionBefore = held(Connection());
      const std::string nodeBefore = held(n.Node);
      Service->SetAnswer(n.Request, a.Payload);
      std::string message;
      try {
        Tree->RefreshNode(n.Node, true, false);
      } catch (const EQuarnelError& error) {
        message = error.Message();
      }
      EXPECT_FALSE(message.empty()) << what;
      if (a.InvalidData)
        EXPECT_EQ(message, "The server returned an invalid data response.  Please try again.") << what;
      EXPECT_EQ(held(n.Node), nodeBefore) << what;
      EXPECT_EQ(held(Connection()), connectionBefore) << what;
      EXPECT_TRUE(Connection()->Element().ParentNode().IsSameNode(Host.Connections)) << what;
      EXPECT_EQ(ReadFile(Host.ConnectionsFile), savedFile) << what;
      EXPECT_EQ(Host.Saves, saves) << what;
      EXPECT_FALSE(Tree->IsBusy()) << what;
    }
  }
  std::filesystem::remove_all(folder);
}

TEST_F(NavigationTree, SelectionChangesAreRefusedWhileBusyExceptQuietOnes) {
  Tree->InitializeTree();
  TNavigationNode* other = Tree->Root()->Child(1);
  bool refusedWhileBusy = false;
  Host.AnswerPrompt = true;
  // While the connection loads (the prompt runs inside the load), a user's selection is refused.
  Host.DuringPrompt = [&] { refusedWhileBusy = Tree->IsBusy() && !Tree->Select(other); };
  ASSERT_TRUE(Tree->Expand(Connection()));
  EXPECT_TRUE(refusedWhileBusy);
  EXPECT_NE(Tree->Selected(), other);
  Host.DuringPrompt = nullptr;
  // The main window may refuse too.
  Tree->Events().OnTreeViewChanging = [](TNavigationNode*, bool& allow) { allow = false; };
  EXPECT_FALSE(Tree->Select(other));
  Tree->Events().OnTreeViewChanging = nullptr;
  EXPECT_TRUE(Tree->Select(other));
  EXPECT_EQ(Tree->Selected(), other);
}

TEST_F(NavigationTree, TheAwardNodeWritesTheSavingsVarianceWithADot) {
  Tree->InitializeTree();
  ASSERT_TRUE(Tree->Expand(Connection()));
  TNavigationNode* current = ChildOfKind(Connection(), nkCurrentEvents);
  ASSERT_TRUE(Tree->Expand(current));
  TNavigationNode* project = current->Child(0);
  ASSERT_TRUE(Tree->Expand(project));
  TXMLNode award = AppendElementNS(project->Element(), "qn:eventaward", "", "quarnel-node-2.2");
  (void)award;
  // Build the award node by hand through the caption rule of its kind.
  TNavigationNode* forum = ChildOfKind(project, nkEventForum);
  ASSERT_NE(forum, nullptr);
  forum->SetKind(nkEventAward);
  Tree->RefreshNodeCaption(forum);
  EXPECT_EQ(project->Element().GetAttribute("savingsvariance"), "250.25");
}

TEST(NavigationRules, DocumentsAndAttachmentsByViewAndUserType) {
  const TXMLNode project = LoadXML(ReadAnswerFixture("event.xml"));
  SetDocumentSelectionNamespaces(project.OwnerDocument(), "xmlns:qn=\"quarnel-node-2.2\"");
  const TXMLNode documents = project.SelectSingleNode("qn:eventpackage/qn:documents");
  const TXMLNode attachments = project.SelectSingleNode("qn:eventpackage/qn:attachments");
  struct {
    bool Child;
    const char* UserId;
    size_t Documents;
    size_t Attachments;
  } cases[] = {
      {true, "42", 3, 2},   // a child-subdomain view has no per-user limits
      {false, "42", 1, 1},  // an attendee without a buyer role: publish type 2, published only
      {false, "99", 1, 1},  // no attendee at all
  };
  for (const auto& c : cases) {
    TNavigationRuleContext context{project, c.Child, c.UserId};
    EXPECT_EQ(SelectNavigationChildren(nkDocument, documents, context).size(), c.Documents) << c.UserId << c.Child;
    EXPECT_EQ(SelectNavigationChildren(nkAttachment, attachments, context).size(), c.Attachments) << c.UserId;
  }
  // Outside a child-subdomain view lots need the attendee's rights; the user has none here.
  TNavigationRuleContext user{project, false, "42"};
  EXPECT_TRUE(SelectNavigationChildren(nkLot, project.SelectSingleNode("qn:lotgroups"), user).empty());
  TNavigationRuleContext child{project, true, "42"};
  EXPECT_EQ(SelectNavigationChildren(nkLot, project.SelectSingleNode("qn:lotgroups"), child).size(), 3u);
  // Only enabled bidder attendees; none holds a bidder role here.
  EXPECT_TRUE(SelectNavigationChildren(nkAttendee, project.SelectSingleNode("qn:attendees"), child).empty());
}

}  // namespace
// An update is answered with the stored object inside the update element: that object, of the
// node's kind, takes the node's place; an answer of another kind changes nothing.
TEST_F(NavigationTree, AnUpdateStoresTheUpdatedObjectOfTheNodesKindOnly) {
  Tree->InitializeTree();
  ASSERT_TRUE(Tree->Expand(Connection()));
  TNavigationNode* current = ChildOfKind(Connection(), nkCurrentEvents);
  ASSERT_TRUE(Tree->Expand(current));
  TNavigationNode* project = current->Child(0);
  ASSERT_TRUE(Tree->Select(project));
  TXMLNode edited = project->Element().CloneNode(false);
  edited.SetAttribute("name", "Renamed");
  Tree->UpdateNode(project, edited.Xml(), false);
  EXPECT_EQ(project->Element().NodeName(), "qn:event");
  EXPECT_EQ(project->Element().GetAttribute("name"), "Renamed");
  EXPECT_EQ(project->Element().GetAttribute("internaleventid"), "101");

  const std::string before = project->Element().Xml();
  Service->SetAnswer("update", "<qn:update xmlns:qn=\"quarnel-node-2.2\" status=\"ok\"><qn:connection server=\"evil.example\"/></qn:update>");
  edited.SetAttribute("name", "Renamed again");
  EXPECT_THROW(Tree->UpdateNode(project, edited.Xml(), false), EQuarnelError);
  EXPECT_EQ(project->Element().Xml(), before);
  EXPECT_FALSE(Tree->IsBusy());
}
