// The main window's shared routines over a navigation tree filled by the stand-in service: project
// sub-nodes, projects by id, the project-schema and once-requested caches, the search panel's
// binding and the tree commands.

#include <gtest/gtest.h>

#include <filesystem>

#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitModuleEntryPoints.h"
#include "client/schemas/UnitQVSchema.h"
#include "client/shell/UnitForumCommands.h"
#include "client/shell/UnitQuarnelNavigation.h"
#include "client/shell/UnitQuarnelWindowRoutines.h"
#include "tests/client/shell/NavigationTestSupport.h"
#include "tests/client/core/PermissionTestSupport.h"

namespace {

using namespace permission_test;

// The tree's prompts are refused and the program has no version.
class TTreeHost : public TFakeNavigationTreeHost {
public:
  TTreeHost() {
    AnswerPrompt = false;
    Version.clear();
  }
};

class TRoutinesHost : public IWindowRoutinesHost {
public:
  // Calls are kept as text in the order they arrive, so a test can compare the whole sequence at
  // once.
  std::vector<std::string> Calls;
  void StopLiveEvent() override { Calls.push_back("StopLiveEvent"); }
  // A null node stands for a connection still to be created. The two methods below read the node's
  // caption without a check and need a real one.
  void EditConnection(TNavigationNode* node) override {
    Calls.push_back("EditConnection " + (node ? node->Caption() : std::string("(new)")));
  }
  void DeleteConnection(TNavigationNode* node) override { Calls.push_back("DeleteConnection " + node->Caption()); }
  void SubmitProfile(TNavigationNode* node) override { Calls.push_back("SubmitProfile " + node->Caption()); }
  void ExecuteAction(const std::string& name) override { Calls.push_back(name); }
};

// The two ids differ on purpose, 101 against P-101, so a lookup that reads the wrong attribute
// finds nothing. The inner markup becomes the project's child elements.
std::string Event(const std::string& id, const std::string& inner = {}) {
  return "<qn:event internaleventid=\"" + id + "\" eventid=\"P-" + id + "\" name=\"Project " + id + "\">" + inner +
         "</qn:event>";
}

// Two projects of the connection (only the second has a forum), a Subdomains folder whose
// subdomain holds project 999, and after it the subdomain the user may enter with project 555.
std::string ConnectionAnswer(const TLocalService& service) {
  // Server, user name and password agree with the connection that the fixture's SetUp writes into
  // the settings. The attendees element of project 101 is marked as received, while project 102
  // has none; ProjectAttendeesReceived is checked against exactly this difference.
  return "<qn:connection xmlns:qn=\"quarnel-node-2.2\" name=\"Local\" server=\"" + service.Host() +
         "\" username=\"tester\" password=\"" + EncryptString("secret") +
         "\" transport=\"XMLHTTP\" encryption=\"Native\" subdomain=\"acme\" subdomainid=\"7\" userid=\"42\" "
         "companyid=\"420\">"
         "<qn:projects><qn:currentevents>" +
         Event("101", "<qn:attendees received=\"true\"/>") + Event("102", "<qn:eventforum/>") +
         "</qn:currentevents></qn:projects>"
         "<qn:subdomain name=\"child\" subdomainid=\"8\" subdomainaccess=\"63\"><qn:projects><qn:currentevents>" +
         Event("555") +
         "</qn:currentevents></qn:projects></qn:subdomain>"
         "<qn:subdomains><qn:subdomain name=\"listed\" subdomainid=\"9\" subdomainaccess=\"63\"><qn:currentevents>" +
         Event("999") + "</qn:currentevents></qn:subdomain></qn:subdomains></qn:connection>";
}

// The test definitions with sub-module 0 reaching 120, so that the award right (115) exists.
void DefineProjectPermissions() {
  std::string xml = DefinitionsXml();
  const std::string anchor = "name=\"Sub 0\">";
  std::string extra;
  // Adds enums 10 to 19 under the names P111 to P120; the award right P115 is thus enum 14.
  for (int e = 10; e < 20; ++e)
    extra += "<qn:permission enum=\"" + IntToStr(e) + "\" name=\"P" + IntToStr(101 + e) + "\"/>";
  // Every occurrence of the anchor gets the extra rights. The search goes on behind the inserted
  // text, because the string has grown by that length.
  for (size_t at = xml.find(anchor); at != std::string::npos; at = xml.find(anchor, at + anchor.size() + extra.size()))
    xml.insert(at + anchor.size(), extra);
  // The fixture's World exists before SetUp calls this, so definitions may already be loaded. They
  // are dropped first and then read again from the file written in between; in another order the
  // new rights would not take effect.
  FinalizeQuarnelPermissions();
  SaveDataFile(xml, GDataFolder + "permissions.ini");
  InitializeQuarnelPermissions();
}

class WindowRoutines : public ::testing::Test {
protected:
  // The answers have to be in place before the tree is expanded, because expanding the connection
  // is what asks the service for them. The connection in the settings carries only the sign-in
  // details; its projects and subdomains arrive with the connection answer. The tests then start
  // with that connection selected.
  void SetUp() override {
    DefineProjectPermissions();
    World.Service->SetAnswer("permissionroles", RolesXml({{1, 0, 0, {{4, 0x3FF, 0x3FF}, {0, 0xFF, 0xFF}}}}));
    World.Service->SetAnswer("permissions", PermissionsXml(7, 0, 1, 42));
    World.Service->SetAnswer("connection", ConnectionAnswer(*World.Service));
    Settings = QnElement("<qn:settings><qn:connections><qn:connection name=\"Local\" server=\"" +
                         World.Service->Host() + "\" username=\"tester\" password=\"" + EncryptString("secret") +
                         "\" transport=\"XMLHTTP\" encryption=\"Native\"/></qn:connections></qn:settings>");
    // This node belongs to the Settings document, which is a member so that it lasts as long as
    // the tree that uses it.
    Host.Connections = Settings.SelectSingleNode("qn:connections");
    Tree = std::make_unique<TQuarnelNavigationTree>(Host);
    Tree->InitializeTree();
    ASSERT_TRUE(Tree->Expand(Connection()));
    ASSERT_TRUE(Tree->Select(Connection()));
  }

  TNavigationNode* Connection() { return Tree->Root()->Child(0); }
  TNavigationNode* Current() { return Child(Child(Connection(), nkProjects), nkCurrentEvents); }
  // Looks at direct children only. A null parent gives null, so calls can be nested, as Current
  // does, without a check at each level.
  static TNavigationNode* Child(TNavigationNode* node, int kind) {
    for (int i = 0; node && i < node->Count(); ++i)
      if (node->Child(i)->Kind() == kind) return node->Child(i);
    return nullptr;
  }
  // Follows the tree's own order from the parent and stops at the first node that is no longer
  // below it. Projects at any depth under the parent are found, and a project of a neighbouring
  // branch is not.
  TNavigationNode* Project(TNavigationNode* parent, const std::string& id) {
    for (TNavigationNode* n = NextNodeInTree(parent); n && n->HasAncestor(parent); n = NextNodeInTree(n))
      if (n->Kind() == nkEvent && n->Element().GetAttribute("internaleventid") == id) return n;
    return nullptr;
  }
  // An empty string means that nothing is selected or that the selected node is no project.
  std::string SelectedId() const {
    return Tree->Selected() ? Tree->Selected()->Element().GetAttribute("internaleventid") : std::string();
  }

  TSignedInWorld World;
  TTreeHost Host;
  TXMLNode Settings;
  // Declared last and so destroyed first, while the host it was created with still exists.
  std::unique_ptr<TQuarnelNavigationTree> Tree;
};

TEST_F(WindowRoutines, ProjectSubNodesStayInsideTheirProject) {
  TNavigationNode* current = Current();
  Tree->Expand(current);
  TNavigationNode* first = Project(current, "101");
  TNavigationNode* second = Project(current, "102");
  ASSERT_TRUE(first && second);
  // Both projects are expanded, which puts the second one's forum into the tree behind the first.
  // A search that simply ran on in tree order would then return it for the first project.
  Tree->Expand(first);
  Tree->Expand(second);
  TNavigationNode* forum = Child(second, nkEventForum);
  ASSERT_NE(forum, nullptr);
  EXPECT_EQ(FindProjectSubNode(first, nkEventForum), nullptr) << "the next project's forum is not this one's";
  EXPECT_EQ(FindProjectSubNode(second, nkEventForum), forum);
  EXPECT_EQ(FindProjectSubNode(forum, nkEventForum), forum) << "from inside the project too";
  EXPECT_EQ(FindProjectSubNode(current, nkEventForum), nullptr) << "no project above the node";

  EXPECT_TRUE(ProjectAttendeesReceived(first));
  EXPECT_FALSE(ProjectAttendeesReceived(second));
  // The folder of current projects is not inside a project, so there are no attendees to speak of.
  EXPECT_FALSE(ProjectAttendeesReceived(current));
}

TEST_F(WindowRoutines, SelectProjectByIdWalksSubdomainsButNotTheSubdomainsFolder) {
  // 102 belongs to the connection itself, 555 to the subdomain below it, 999 sits only in the
  // Subdomains folder, and 404 exists nowhere.
  struct {
    const char* Id;
    bool Found;
  } cases[] = {{"102", true}, {"555", true}, {"999", false}, {"404", false}};
  for (const auto& c : cases) {
    // The search starts from the selection, and a successful row has moved it, so each row goes
    // back to the connection.
    ASSERT_TRUE(Tree->Select(Connection()));
    EXPECT_EQ(SelectProjectById(*Tree, c.Id, true), c.Found) << c.Id;
    if (c.Found) {
      EXPECT_EQ(SelectedId(), c.Id);
      // The last argument asked for the project to be expanded. A project without children cannot
      // be, and counts as done.
      EXPECT_TRUE(Tree->Selected()->Expanded() || !Tree->Selected()->HasChildren()) << c.Id;
    } else {
      // A search without a result must leave the user where he was.
      EXPECT_EQ(Tree->Selected(), Connection()) << c.Id;
    }
  }
  // From inside a subdomain its own projects are found.
  ASSERT_TRUE(Tree->Select(Child(Connection(), nkSubdomain)));
  EXPECT_TRUE(SelectProjectById(*Tree, "555", true));
  EXPECT_EQ(SelectedId(), "555");
  // Project 999 was not found from the connection, but it is found once the selection is in its
  // own subdomain: the folder is left out of the search only from above.
  TNavigationNode* listed = Child(Child(Connection(), nkSubdomains), nkSubdomain);
  ASSERT_NE(listed, nullptr);
  ASSERT_TRUE(Tree->Select(listed));
  EXPECT_TRUE(SelectProjectById(*Tree, "999", false));
  EXPECT_EQ(SelectedId(), "999");
}

TEST_F(WindowRoutines, FindProjectNodeByIdFallsBackToTheChildSubdomain) {
  TNavigationNode* found = FindProjectNodeById(*Tree, "101");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->Element().GetAttribute("internaleventid"), "101");

  // 555 is not among the connection's own projects, so this result can only come from the second
  // step; the ancestor check below confirms the branch.
  TNavigationNode* inChild = FindProjectNodeById(*Tree, "555");
  ASSERT_NE(inChild, nullptr);
  EXPECT_EQ(inChild->Element().GetAttribute("internaleventid"), "555");
  EXPECT_TRUE(inChild->HasAncestor(Child(Connection(), nkSubdomain)));

  // The callback answers whether subdomains may be entered. When it says no, the second step is
  // left out and the same id that was found above gives null.
  EXPECT_EQ(FindProjectNodeById(*Tree, "555", [] { return false; }), nullptr) << "without the subdomain right";
  EXPECT_EQ(FindProjectNodeById(*Tree, "999"), nullptr) << "listed subdomains are not searched";
  // A page's id never becomes XPath.
  EXPECT_EQ(FindProjectNodeById(*Tree, "101] | //qn:event[1"), nullptr);

  // Goes one step further than the lookup: the project is selected as well.
  EXPECT_TRUE(ActionLoadEventExecute(*Tree, "102"));
  EXPECT_EQ(SelectedId(), "102");
}

TEST_F(WindowRoutines, NavigateToParentByLevels) {
  TNavigationNode* current = Current();
  TNavigationNode* project = Project(current, "102");
  ASSERT_TRUE(Tree->Select(project));
  const int depth = 4;  // project, current projects, projects, connection, root
  // Five levels from a project that has four above it. The request is refused as a whole and does
  // not stop at the root, so the selection stays on the project.
  EXPECT_FALSE(ActionNavigateTreeNodeParentExecute(*Tree, depth + 1)) << "past the root";
  EXPECT_EQ(Tree->Selected(), project);
  // Zero levels is refused too, not treated as a move that succeeds without effect.
  EXPECT_FALSE(ActionNavigateTreeNodeParentExecute(*Tree, 0));
  EXPECT_TRUE(ActionNavigateTreeNodeParentExecute(*Tree, 1));
  EXPECT_EQ(Tree->Selected(), current);
  // One level up led to the current projects; three more pass the projects folder and the
  // connection and end at the root.
  EXPECT_TRUE(ActionNavigateTreeNodeParentExecute(*Tree, 3));
  EXPECT_EQ(Tree->Selected(), Tree->Root());
}

TEST_F(WindowRoutines, PropertiesAndRefreshGoByTheNodeKind) {
  TRoutinesHost routines;
  // The selection is still the connection from SetUp, so this opens the connection's own settings.
  ActionPropertiesExecute(*Tree, routines);
  TNavigationNode* current = Current();
  ASSERT_TRUE(Tree->Select(current));
  // A node without properties of its own hands on to its project's settings command (which is
  // off where there is no project).
  ActionPropertiesExecute(*Tree, routines);
  // Passes no node, which the host records as a new connection whatever is selected.
  ActionCreateConnectionExecute(routines);
  EXPECT_EQ(routines.Calls,
            (std::vector<std::string>{"EditConnection Local", "ActionEditEventProperties", "EditConnection (new)"}));

  // Refresh reloads the node and expands it again; the action is enabled again on every way out.
  Tree->Expand(current);
  std::vector<bool> enabled;
  // The new answer contains only project 103. Finding 103 and no longer finding 101 shows that the
  // node's old children were replaced and not added to.
  World.Service->SetAnswer("currentevents", "<qn:currentevents xmlns:qn=\"quarnel-node-2.2\">" + Event("103") +
                                                "</qn:currentevents>");
  ActionRefreshExecute(*Tree, routines, [&](bool on) { enabled.push_back(on); });
  EXPECT_EQ(enabled, (std::vector<bool>{false, true}));
  EXPECT_TRUE(current->Expanded());
  EXPECT_NE(Project(current, "103"), nullptr);
  EXPECT_EQ(Project(current, "101"), nullptr);

  // Makes the next request fail. The refresh must raise the error and still call the callback with
  // true on the way out, or the action would stay disabled after one failed request.
  World.Service->PushStatusHead(TLocalService::ErrorHead("gone"));
  EXPECT_THROW(ActionRefreshExecute(*Tree, routines, [&](bool on) { enabled.push_back(on); }), EQuarnelError);
  EXPECT_EQ(enabled.back(), true);
}

TEST_F(WindowRoutines, SearchPanelFollowsTheConnectionOfTheSelection) {
  struct TPanel : IEventSearchPanel {
    std::vector<std::string> Calls;
    void SetConnection(const std::string& caption) override { Calls.push_back("connection " + caption); }
    void SetSubdomain(const std::string& name) override { Calls.push_back("subdomain " + name); }
    void SetSearchEnabled(bool allowed) override { Calls.push_back(allowed ? "enabled" : "disabled"); }
  } panel;
  SetupEventSearchPanel(panel, Current(), GQuarnelServer.get());
  // The same server object is passed as before, so the difference comes from the node alone: the
  // root has no connection above it, and the panel must be emptied and switched off instead of
  // keeping the former values.
  SetupEventSearchPanel(panel, Tree->Root(), GQuarnelServer.get());
  EXPECT_EQ(panel.Calls, (std::vector<std::string>{"connection Local", "subdomain acme", "enabled", "connection ",
                                                   "subdomain ", "disabled"}));
}

// ---- Caches -------------------------------------------------------------------------------------

std::string SchemaAnswer() {
  // The schema travels as packed text inside a CDATA section. Its id 33 is the one the subdomain
  // info names. The first page is hidden and the second page's first field is deleted, so the very
  // last field is the only one that can count as visible.
  return "<qn:dataobject xmlns:qn=\"quarnel-node-2.2\"><![CDATA[" +
         PackText("<qn:schema xmlns:qn=\"quarnel-node-2.2\" schemaid=\"33\" name=\"Project fields\" received=\"1\">"
                  "<qn:schemapage isvisible=\"0\"><qn:schemafield/></qn:schemapage>"
                  "<qn:schemapage><qn:schemafield isdeleted=\"1\"/><qn:schemafield/></qn:schemapage></qn:schema>") +
         "]]></qn:dataobject>";
}

class SchemaCache : public ::testing::Test {
protected:
  void SetUp() override {
    FSavedDataFolder = GApplicationDataFolder;
    // mkdtemp writes the final name over the six X characters, so it needs a buffer it may change;
    // afterwards the string holds the folder's real name.
    std::string pattern = (std::filesystem::temp_directory_path() / "quarnel-routines-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    Folder = pattern;
    // The data folder is a global, so it is pointed at a folder of this test's own and put back in
    // TearDown.
    GApplicationDataFolder = Folder + "/";
    World.Service->SetAnswer("subdomaininfo", "<qn:subdomaininfo xmlns:qn=\"quarnel-node-2.2\" "
                                              "subdomaininforevision=\"1\" projectschemaid=\"33\"/>");
    // The same revision as in the subdomain info above, so the info counts as up to date.
    World.Service->SetAnswer("getsubdomaininforevision", "<qn:getsubdomaininforevision "
                                                         "xmlns:qn=\"quarnel-node-2.2\" subdomaininforevision=\"1\"/>");
    World.Service->SetAnswer("requestdataobject", SchemaAnswer());
    InstallSchemaEntryPoints();
  }
  // The entry points and the data folder are shared by the whole process and would otherwise reach
  // the next test. The error code overload keeps a failed removal from throwing.
  void TearDown() override {
    SetSchemaEntryPoints({}, {});
    GApplicationDataFolder = FSavedDataFolder;
    std::error_code ignored;
    std::filesystem::remove_all(Folder, ignored);
  }
  // Counts the requests the service has received so far, failed ones included. The tests tell a
  // cached answer from a fetched one by this number.
  size_t SchemaRequests() { return World.RequestsOf("requestdataobject").size(); }

  TSignedInWorld World;
  std::string Folder;
  // Times are counted in days, so a second is 1/86400. The caches read this member through a
  // lambda, and a test lets time pass by adding to it.
  TDateTime Clock = 46000.5;

private:
  std::string FSavedDataFolder;
};

TEST_F(SchemaCache, FetchedAtMostOnceAMinute) {
  TProjectSchemaCache cache([this] { return Clock; });
  auto* schema = dynamic_cast<TQVSchema*>(cache.GetProjectSchema());
  ASSERT_NE(schema, nullptr);
  EXPECT_EQ(schema->GetName().GetAsString(), "Project fields");
  EXPECT_TRUE(schema->HasVisibleFields()) << "the second page's second field";
  EXPECT_EQ(SchemaRequests(), 1u);

  const double second = 1.0 / 86400.0;
  // 59 seconds after the fetch the same object is returned without a request. One second more
  // makes the full minute, and the schema is requested again.
  Clock += 59 * second;
  EXPECT_EQ(cache.GetProjectSchema(), schema);
  EXPECT_EQ(SchemaRequests(), 1u);
  Clock += 1 * second;
  ASSERT_NE(cache.GetProjectSchema(), nullptr);
  EXPECT_EQ(SchemaRequests(), 2u) << "a minute after the last fetch";

  // The clock stands still here, so only Clear can explain the third request.
  cache.Clear();
  cache.GetProjectSchema();
  EXPECT_EQ(SchemaRequests(), 3u) << "forgotten at once";
}

TEST_F(SchemaCache, NoProjectSchemaIsCachedTooAndFailuresRetry) {
  int infoCalls = 0;
  TXMLNode info = QnElement("<qn:subdomaininfo/>");
  // The second argument replaces the source of the subdomain info. It captures info by reference,
  // so the assignment further down changes what the cache is told next.
  TProjectSchemaCache cache([this] { return Clock; }, [&] { ++infoCalls; return info; });
  EXPECT_EQ(cache.GetProjectSchema(), nullptr);
  EXPECT_EQ(cache.GetProjectSchema(), nullptr);
  // Two calls but one look at the info: having no project schema is a result the cache remembers,
  // not a reason to ask again. Without a schema id nothing is requested from the service either.
  EXPECT_EQ(infoCalls, 1);
  EXPECT_EQ(SchemaRequests(), 0u);

  info = QnElement("<qn:subdomaininfo projectschemaid=\"33\"/>");
  // Needed because the remembered empty result would otherwise hide the new info, as the clock has
  // not moved.
  cache.Clear();
  World.Service->PushStatusHead(TLocalService::ErrorHead("schema locked"));
  EXPECT_THROW(cache.GetProjectSchema(), EQuarnelError);
  EXPECT_NE(cache.GetProjectSchema(), nullptr) << "the next call tries again";
  // One failed request and one that succeeded. The error was not remembered, so no minute had to
  // pass in between.
  EXPECT_EQ(SchemaRequests(), 2u);
}

TEST_F(SchemaCache, NothingIsFetchedWithoutTheCustomFieldsModule) {
  // Takes out what SetUp installed. The subdomain info still names schema 33, yet no request may
  // be sent for it.
  SetSchemaEntryPoints({}, {});
  TProjectSchemaCache cache([this] { return Clock; });
  EXPECT_EQ(cache.GetProjectSchema(), nullptr);
  EXPECT_EQ(SchemaRequests(), 0u);
}

// The factory runs for the failed attempt and again for the one that succeeds, giving two objects
// and two requests. GetAs loads on demand just as Get does, and the last Get finds the object
// already there and adds nothing to either count.
TEST_F(SchemaCache, RequestedOnceUntilARequestFails) {
  int made = 0;
  TRequestedOnceCache cache([&] {
    ++made;
    return std::unique_ptr<TQVDataObject>(TQVSchema::Create());
  });
  World.Service->PushStatusHead(TLocalService::ErrorHead("not now"));
  EXPECT_THROW(cache.Get(), EQuarnelError);
  EXPECT_FALSE(cache.Loaded());
  EXPECT_EQ(cache.GetAs<TQVSchema>().GetSchemaID().GetAsString(), "33");
  cache.Get();
  EXPECT_EQ(made, 2);
  EXPECT_EQ(SchemaRequests(), 2u);
}

TEST_F(WindowRoutines, TheEditSubmenusListPublicAttachmentsAndEveryDocument) {
  Tree->Expand(Current());
  TNavigationNode* project = Project(Current(), "101");
  ASSERT_TRUE(project);
  // The package is put straight into the project's element, so the menus are built from known
  // files without a request.
  AppendNodeCopy(QnElement("<qn:eventpackage><qn:documents>"
                           "<qn:document eventdocumentid=\"1\" name=\"Internal\"/><qn:document eventdocumentid=\"2\" name=\"Buyers\"/>"
                           "<qn:document eventdocumentid=\"3\" name=\"Everyone\"/></qn:documents><qn:attachments>"
                           "<qn:attachment attachmentid=\"1\" name=\"Published\" isprivate=\"0\"/>"
                           "<qn:attachment attachmentid=\"2\" name=\"Draft\" isprivate=\"0\"/>"
                           "<qn:attachment attachmentid=\"3\" name=\"Private\" isprivate=\"1\"/>"
                           "</qn:attachments></qn:eventpackage>"),
                 project->Element());
  // Writes each item as caption, tag, an off mark if disabled, and image index: Draft#2@26 is the
  // enabled item of attachment 2 with image 26.
  const auto captions = [](const std::vector<TProjectFileMenuItem>& items) {
    std::vector<std::string> texts;
    for (const TProjectFileMenuItem& item : items)
      texts.push_back(item.Caption + "#" + IntToStr(item.Tag) + (item.Enabled ? "" : " (off)") + "@" +
                      IntToStr(item.ImageIndex));
    return texts;
  };
  EXPECT_EQ(captions(ProjectAttachmentMenuItems(*Tree, *project)),
            (std::vector<std::string>{"Published#1@26", "Draft#2@26"}))
      << "the private attachment is not listed";
  EXPECT_EQ(captions(ProjectDocumentMenuItems(*Tree, *project)),
            (std::vector<std::string>{"Internal#1@29", "Buyers#2@29", "Everyone#3@29"}));
  // The way back from a menu item: the tag is the file's own id, not its position in the menu, and
  // leads to the element again.
  EXPECT_EQ(ProjectAttachmentOfItem(*project, 2).GetAttribute("name"), "Draft");
  EXPECT_EQ(ProjectDocumentOfItem(*project, 3).GetAttribute("name"), "Everyone");
  EXPECT_FALSE(ProjectAttachmentOfItem(*project, 77)) << "an item whose attachment is gone";

  // Without public attachments or documents one disabled item says so.
  const TXMLNode element = project->Element();
  // The paths below use the qn prefix, which has to be known to the document before they are run.
  EnsureQnSelection(element);
  const TXMLNodeList attachments = element.SelectNodes("qn:eventpackage/qn:attachments/qn:attachment");
  // Making the attachments private is enough to empty their menu, whereas documents have no such
  // filter and must be removed. The single item that remains has tag 0 and image -1 and leads to
  // no file.
  for (int i = 0; i < attachments.Length(); ++i) attachments.Item(i).SetAttribute("isprivate", "1");
  RemoveNodes(element, "qn:eventpackage/qn:documents/qn:document");
  EXPECT_EQ(captions(ProjectAttachmentMenuItems(*Tree, *project)),
            (std::vector<std::string>{"(no attachments)#0 (off)@-1"}));
  EXPECT_EQ(captions(ProjectDocumentMenuItems(*Tree, *project)), (std::vector<std::string>{"(no documents)#0 (off)@-1"}));
}

}  // namespace
