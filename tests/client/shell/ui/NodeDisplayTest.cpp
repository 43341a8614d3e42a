// The selected node's page and the page call-backs, over a navigation tree loaded from the
// stand-in service and a headless browser.

#include <gtest/gtest.h>

#include <fpu_control.h>

#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/shell/UnitPageActionForm.h"
#include "client/core/UnitQVDataParser.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/shell/UnitQuarnelNavigation.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelServerUI.h"
#include "client/shell/ui/UnitQuarnelNodeDisplay.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/client/shell/NavigationTestSupport.h"
#include "tools/localservice/LocalService.h"
#include "tests/TestPaths.h"

namespace {

// Runs a node display against a real navigation tree while a fake host records what the display
// asks of it: pages loaded, charts fetched, pulse refreshes, live event starts, bid form reads and
// trigger runs. The fixture points the global settings at a temporary folder, starts a local
// service and expands the tree down to a project. Tests then select a node, sometimes under a
// borrowed kind, and read the result from the recorded page or from the input document the test
// display kept. The later tests go the other way, sending action names, form data and download
// events as a page would. Selection has to come before the kind or the subdomain version is
// changed, because selecting loads data of its own.
const std::string XslFolder = SourceDir() + "/tests/client/shell/ui/data/display/";

// The themes differ in which elements they list: qn:currentevents appears under "other" alone, so
// with "default" active that element has no sheet. The listed elements share one sheet name, which
// is why the tests can read the same paragraph ids whatever element is shown.
constexpr const char* Catalogue =
    "<qnxsl:definitions xmlns:qnxsl=\"quarnel-2.2-xsl\">"
    "<qnxsl:theme name=\"other\" href=\"other/\"><qnxsl:stylesheet node=\"qn:currentevents\" href=\"params.xsl\"/></qnxsl:theme>"
    "<qnxsl:theme name=\"default\" href=\"default/\">"
    "<qnxsl:stylesheet node=\"qn:connection\" href=\"params.xsl\"/>"
    "<qnxsl:stylesheet node=\"qn:event\" href=\"params.xsl\"/>"
    "<qnxsl:stylesheet node=\"qn:documents\" href=\"params.xsl\"/>"
    "<qnxsl:stylesheet node=\"qn:document\" href=\"params.xsl\"/>"
    "<qnxsl:stylesheet node=\"qn:attachment\" href=\"params.xsl\"/>"
    "</qnxsl:theme></qnxsl:definitions>";

// The text of the page element with that id in the last page ("" when missing).
std::string PageValue(const std::string& html, const std::string& id) {
  // The tag is matched as literal text, so a paragraph with a further attribute or other quoting
  // would not be found.
  const std::string open = "<p id=\"" + id + "\">";
  const size_t start = html.find(open);
  // Distinct from the empty string, so an assertion can tell an element that is absent from one
  // that is present without text.
  if (start == std::string::npos) return "(missing)";
  const size_t end = html.find("</p>", start);
  // The text between the tags is returned as raw markup with entities left in place, so an
  // ampersand in a value reads as "&amp;" in the expectations.
  return html.substr(start + open.size(), end - start - open.size());
}

// Keeps a copy of the HTML and base address of the pages loaded, so a test can compare the number
// of loads before and after a call. Navigations to an address do not come through here; tests
// catch those with OnBeforeNavigate.
class TRecordingBrowser : public HeadlessBrowser {
public:
  struct TPage {
    std::string Html;
    std::string Base;
  };
  std::vector<TPage> Pages;
  void LoadHTML(const std::string& html, const std::string& baseUrl) override {
    // Recorded before the inherited load, because that load can set off the download call-backs; a
    // page loaded from within them then still lands after this one.
    Pages.push_back({html, baseUrl});
    HeadlessBrowser::LoadHTML(html, baseUrl);
  }
};

class TEchoObject : public IXSLExtensionObject {
public:
  TXSLValue Invoke(const std::string& method, const std::vector<TXSLValue>& arguments) override {
    // Calling "Echo" with "x" gives "echo:x", a text the style sheet could not get from the input
    // document. Another method, or a call without arguments, gives "?".
    return method == "Echo" && !arguments.empty() ? "echo:" + arguments[0].AsString() : std::string("?");
  }
};

// The main window as the tree and the display see it.
class TFakeHost : public TFakeNavigationTreeHost, public INodeDisplayHost {
public:
  // The action list is a member but is tied to the window passed in, so that window has to outlive
  // the host. The fixture declares Window ahead of Host for this.
  explicit TFakeHost(QWidget& window) : Actions(&window, "ActionList") {}

  // Display.
  TQuarnelNavigationTree* Tree = nullptr;
  TRecordingBrowser Browser;
  TActionList Actions;
  TNodeDisplayFlags Flags;
  std::string ChartsXml = "<qn:fusionchartsinfo xmlns:qn=\"quarnel-node-2.2\" palette=\"1\"/>";
  int ChartsRequests = 0;
  std::vector<std::string> PulseRefreshes;
  bool PulseVisible = false;
  std::vector<std::string> LiveEventStarts;
  int TriggerRuns = 0;

  // Dereferenced without a check: the tree needs the host to be built, so the fixture fills in the
  // pointer right afterwards and before it creates the display.
  TQuarnelNavigationTree& NavigationTree() override { return *Tree; }
  IWebBrowser& CentralBrowser() override { return Browser; }
  TActionList& MainActionList() override { return Actions; }
  TNodeDisplayFlags& DisplayFlags() override { return Flags; }
  std::string GetFusionChartsInfoXml() override {
    ++ChartsRequests;
    return ChartsXml;
  }
  bool PulseViewVisible() override { return PulseVisible; }
  // Keeps just the element name, enough to show that a refresh happened and for which element.
  void RefreshPulseView(const TXMLNode& nodeXml) override { PulseRefreshes.push_back(nodeXml.NodeName()); }
  void StartLiveEventView(TNavigationNode& node) override { LiveEventStarts.push_back(node.Caption()); }
  int BidFormReads = 0;
  void HandleLiveEventBidForm(TNavigationNode&) override { ++BidFormReads; }
  void ExecuteEventTriggersAction() override { ++TriggerRuns; }
};

// The display with an extension object of its own and the input document kept for the test.
class TTestDisplay : public TQuarnelNodeDisplay {
public:
  using TQuarnelNodeDisplay::TQuarnelNodeDisplay;
  // Weak, so that the test does not keep the object alive itself: expired() then tells whether the
  // display let go of it. A pointer that was never set is expired as well, which is the case for a
  // node shown without a style sheet.
  std::weak_ptr<IXSLExtensionObject> LastObject;
  TXMLNode LastRoot;
  TXMLNode LastInput;

protected:
  std::shared_ptr<IXSLExtensionObject> CreateExtensionObject() override {
    // The local pointer is gone once this returns, leaving the caller as the sole owner.
    auto object = std::make_shared<TEchoObject>();
    LastObject = object;
    return object;
  }
  std::string TransformInput(const TXSLProcessor& processor, const TXMLNode& input) override {
    // Captured before the inherited call, so the nodes are at hand even if the transformation
    // fails. They refer to the display's working document, which lets tests walk upwards from the
    // input to the root.
    LastInput = input;
    LastRoot = input.OwnerDocument().FirstChild();
    return TQuarnelNodeDisplay::TransformInput(processor, input);
  }
};

// Order matters throughout: globals are saved before they are changed, the service gets its
// connection answer before the tree expands, and the tree exists before the display. Teardown goes
// back in the opposite direction.
class NodeDisplayTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetPacketKey(LocalServiceTestPacketKey());
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the X
    // characters.
    char pattern[] = "/tmp/nodedisplay-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    FFolder = std::string(pattern) + "/";
    std::filesystem::create_directories(FFolder + "webroot");
    std::filesystem::create_directories(FFolder + "appdata");
    // Must run before the first assignment below and list the globals in the same order as the
    // std::tie in TearDown.
    Saved = {GXslDefinitions, GThemeName, GXslRootFolder, GWebRootFolder, GApplicationDataFolder,
             GQVDataObjectXMLNamespaces, GDebugXml, GAdministratorView, GPermissionUserType, GBrowserVersion};
    GDebugXml = true;  // the style sheets and caches are plain XML
    GXslDefinitions = LoadXML(Catalogue);
    // Without these declarations, paths with a qn: or qnxsl: prefix could not be resolved in this
    // document. The settings document below needs the same call.
    SetDocumentSelectionNamespaces(GXslDefinitions.OwnerDocument(), QuarnelDataNamespaceDeclarations);
    GThemeName = "default";
    GXslRootFolder = XslFolder;
    GWebRootFolder = FFolder + "webroot/";
    GApplicationDataFolder = FFolder + "appdata/";
    GQVDataObjectXMLNamespaces = QuarnelDataNamespaceDeclarations;
    GAdministratorView = false;
    GPermissionUserType = 0;
    GBrowserVersion = 11.0;
    // Leaving the download masking restores the start-up word, which the hub records.
    FSavedFpuWord = GSavedFpuControlWord;
    fpu_control_t word = 0;
    // Reads the control word the test process is really running with, so that leaving the masking
    // puts back the current state and not some other value.
    _FPU_GETCW(word);
    GSavedFpuControlWord = static_cast<uint32_t>(word);

    Service = StartTestService(false);
    GQuarnelServer = std::make_unique<TQuarnelServer>("display-session");
    GQuarnelServer->SetUI(&UI);
    Settings = LoadXML("<qn:settings xmlns:qn=\"quarnel-node-2.2\"><qn:connections><qn:connection name=\"Local\" "
                       "server=\"" + Service->Host() +
                       "\" username=\"tester\" transport=\"XMLHTTP\" encryption=\"Native\"/>"
                       "</qn:connections></qn:settings>");
    SetDocumentSelectionNamespaces(Settings.OwnerDocument(), QuarnelDataNamespaceDeclarations);
    Host = std::make_unique<TFakeHost>(Window);
    Host->Connections = Settings.SelectSingleNode("qn:connections");
    TXMLNode answer = LoadXML(ReadAnswerFixture("navigation-connection.xml"));
    // Copies the settings' connection attributes, such as the name, server and user name, onto the
    // canned answer. An attribute the fixture already has wins.
    for (const TXMLNode& attribute : Host->Connections.FirstChild().Attributes())
      if (!answer.HasAttribute(attribute.NodeName())) answer.SetAttribute(attribute.NodeName(), attribute.NodeValue());
    // Stored encrypted, as the client expects to find it; the dashboard test later sees the plain
    // "secret" again in the posted data.
    answer.SetAttribute("password", EncryptString("secret"));
    Service->SetAnswer("connection", answer.Xml());

    // The tree and the display both take the host by reference, and the display reaches the tree
    // through the host's pointer, hence this sequence.
    Tree = std::make_unique<TQuarnelNavigationTree>(*Host);
    Host->Tree = Tree.get();
    Display = std::make_unique<TTestDisplay>(*Host);
    Display->BindBrowser(Host->Browser);

    Tree->InitializeTree();
    // Children are there once their parent is expanded, so the path is opened one level at a time:
    // connection, current events, first project. The helpers below rely on it, since Project()
    // dereferences what it finds. A failed assertion here keeps the test body from running.
    ASSERT_TRUE(Tree->Expand(Connection()));
    TNavigationNode* current = ChildOfKind(Connection(), nkCurrentEvents);
    ASSERT_NE(current, nullptr);
    ASSERT_TRUE(Tree->Expand(current));
    ASSERT_GE(current->Count(), 1);
    ASSERT_TRUE(Tree->Expand(current->Child(0)));
  }
  void TearDown() override {
    // The display goes first and the host last of the three, because the first two refer to the
    // host. The server follows, while the UI object it points to is still alive.
    Display.reset();
    Tree.reset();
    Host.reset();
    GQuarnelServer.reset();
    std::tie(GXslDefinitions, GThemeName, GXslRootFolder, GWebRootFolder, GApplicationDataFolder,
             GQVDataObjectXMLNamespaces, GDebugXml, GAdministratorView, GPermissionUserType, GBrowserVersion) = Saved;
    std::filesystem::remove_all(FFolder);
    GSavedFpuControlWord = FSavedFpuWord;
  }

  TNavigationNode* Connection() { return Tree->Root()->Child(0); }
  static TNavigationNode* ChildOfKind(TNavigationNode* node, int kind) {
    // A null node is accepted and gives nullptr, so lookups can be chained without a check in
    // between. With several children of the same kind, the first one wins.
    for (int i = 0; node && i < node->Count(); ++i)
      if (node->Child(i)->Kind() == kind) return node->Child(i);
    return nullptr;
  }
  // Searched afresh on each call and by kind, so a test that changes the kind of a node on this
  // path would no longer find it here.
  TNavigationNode* Project() { return ChildOfKind(Connection(), nkCurrentEvents)->Child(0); }
  TNavigationNode* Documents() { return ChildOfKind(Project(), nkDocuments); }
  TNavigationNode* Attachment() { return ChildOfKind(Project(), nkAttachments)->Child(0); }
  // Selects the node (before a kind is changed, so the tree fetches nothing) and shows it.
  std::string Show(TNavigationNode* node, int kind = -1) {
    EXPECT_TRUE(Tree->Select(node));
    GQuarnelServer->SetSubdomainVersion(0);  // selecting loads the connection's; no dashboards here
    // The borrowed kind is put back after the display has run, since Documents() and Attachment()
    // find their nodes by kind.
    const int oldKind = node->Kind();
    // With the default of -1 the node keeps its own kind. Setting another one changes how the
    // display treats the node but not its XML.
    if (kind >= 0) node->SetKind(kind);
    const size_t before = Host->Browser.Pages.size();
    Display->ShowSelectedNode();
    node->SetKind(oldKind);
    // Compares the counts and not the last page, so an earlier page is not mistaken for a new one.
    // "(no page)" also comes back when the display navigated to an address.
    return Host->Browser.Pages.size() > before ? Host->Browser.Pages.back().Html : std::string("(no page)");
  }
  // Puts a page with the action form into the browser; its download runs the form.
  void LoadActionPage(const std::string& name, const std::string& data) {
    // Name and data go into the attributes unescaped, so neither may contain a double quote.
    Host->Browser.LoadHTML("<html><body><form name=\"ActionForm\"><input type=\"hidden\" name=\"ActionName\" value=\"" +
                               name + "\"/><input type=\"hidden\" name=\"ActionData\" value=\"" + data +
                               "\"/></form></body></html>",
                           "");
  }

  std::string FFolder;
  uint32_t FSavedFpuWord = 0;
  // Five of the members are strings and two are bools, so a swapped pair would still compile and
  // restore the wrong global. Keep the order equal to the two lists in SetUp and TearDown.
  std::tuple<TXMLNode, std::string, std::string, std::string, std::string, std::string, bool, bool, int, double> Saved;
  std::unique_ptr<TLocalService> Service;
  // The server keeps a plain pointer to this, so the server has to be reset before the fixture is
  // destroyed.
  TScriptedQuarnelServerUI UI;
  TXMLNode Settings;
  QWidget Window;
  std::unique_ptr<TFakeHost> Host;
  std::unique_ptr<TQuarnelNavigationTree> Tree;
  std::unique_ptr<TTestDisplay> Display;
};

// ---- Showing the selected node ------------------------------------------------------------------

TEST_F(NodeDisplayTest, ANodeWithoutAStyleSheetShowsItsXmlWithTheThemesBase) {
  TNavigationNode* current = ChildOfKind(Connection(), nkCurrentEvents);
  const std::string page = Show(current);
  // The catalogue has a sheet for qn:currentevents only in another theme.
  EXPECT_NE(page.find("<qn:currentevents"), std::string::npos) << page;
  EXPECT_NE(page.find("P-101"), std::string::npos);
  // The base is the web root plus the theme's href, here "default/", so relative addresses in the
  // XML page resolve inside the theme's folder.
  EXPECT_EQ(Host->Browser.Pages.back().Base, GWebRootFolder + "default/");
  EXPECT_TRUE(Display->LastObject.expired());
}

TEST_F(NodeDisplayTest, AStyledNodeSeesItsParametersAndTheExtensionObject) {
  // The pulse view counts as visible here so that showing the project must refresh it; the check
  // near the end expects one refresh, for qn:event.
  Host->PulseVisible = true;
  const std::string page = Show(Project());
  EXPECT_EQ(PageValue(page, "element"), "qn:event");
  EXPECT_EQ(PageValue(page, "top"), "4:" + Project()->Caption());  // project, folder, connection, root
  EXPECT_EQ(PageValue(page, "usertype"), "0");
  EXPECT_EQ(PageValue(page, "ext"), "echo:x");
  EXPECT_EQ(PageValue(page, "postdata"), "-");
  // The object went with its transformation.
  EXPECT_TRUE(Display->LastObject.expired());
  // The input sits under the session's root, which carries the time in UTC.
  ASSERT_TRUE(Display->LastRoot);
  EXPECT_EQ(Display->LastRoot.NodeName(), "root");
  EXPECT_EQ(Display->LastRoot.GetAttribute("sessionid"), GQuarnelServer->SessionId());
  EXPECT_EQ(Display->LastRoot.GetAttribute("currenttime"), PageValue(page, "now"));
  // The sheet reaches the root's attributes from the shown node.
  EXPECT_EQ(PageValue(page, "session"), GQuarnelServer->SessionId());
  EXPECT_EQ(PageValue(page, "time"), PageValue(page, "now"));
  const std::string nowUtc = FormatDateTime("yyyy-mm-dd\"T\"hh:nn", NowUTC());
  // The first 13 characters run from the year to the hour, as in "2001-02-03T04": ten for the
  // date, one for the T and two for the hour. Minutes are left out because the clock moves on
  // between rendering and this line.
  EXPECT_EQ(PageValue(page, "now").substr(0, 13), nowUtc.substr(0, 13));
  EXPECT_EQ(Host->PulseRefreshes, std::vector<std::string>{"qn:event"});
  // The shown node's XML is never changed by rendering.
  EXPECT_FALSE(Project()->Element().HasAttribute("currenttime"));
}

TEST_F(NodeDisplayTest, IsSuperUserOnlyInTheAdministratorView) {
  // The attribute is planted on the session's XML, from which the root of the input is made. With
  // the administrator view off it must not reach the style sheet.
  GQuarnelServer->SessionXml().SetAttribute("issuperuser", "true");  // a stale value is dropped
  Show(Project());
  EXPECT_FALSE(Display->LastRoot.HasAttribute("issuperuser"));
  GAdministratorView = true;
  Show(Project());
  EXPECT_EQ(Display->LastRoot.GetAttribute("issuperuser"), "true");
}

// What the page should print for one kind: "-", "0" or an empty text mean that the parameter was
// not filled for it. Event tells whether the project's event id is expected.
struct TKindParameters {
  int Kind;
  const char* Graphs;
  const char* Classes;
  const char* Charts;
  bool Event;
};

TEST_F(NodeDisplayTest, KindParametersAreGivenOnlyToTheirKinds) {
  // The two qn:subdomainclass elements in this answer are what the page counts, giving "2" for the
  // three class and category kinds and "0" for the others.
  Service->SetAnswer("subdomaininfo",
                     "<qn:subdomaininfo xmlns:qn=\"quarnel-node-2.2\" subdomaininforevision=\"1\"><qn:subdomainclasses>"
                     "<qn:subdomainclass/><qn:subdomainclass/></qn:subdomainclasses></qn:subdomaininfo>");
  const TKindParameters cases[] = {
      {nkDocuments, "-", "0", "", false},        {nkConnectionConnected, "graphs", "0", "", false},
      {nkSubdomain, "graphs", "0", "", false},   {nkSubdomainClasses, "-", "2", "", false},
      {nkSubdomainClass, "-", "2", "", false},   {nkSubdomainCategory, "-", "2", "", false},
      {nkEventAward, "-", "0", "qn:fusionchartsinfo", true},
  };
  for (const TKindParameters& c : cases) {
    // Names the kind in a failure message, as the same expectations run for seven kinds.
    SCOPED_TRACE(c.Kind);
    // The documents node renders qn:eventpackage/qn:documents inside its project's copy.
    const std::string page = Show(Documents(), c.Kind);
    // Stays qn:documents for all the cases, because the borrowed kind changes the parameters and
    // not the element being rendered.
    EXPECT_EQ(PageValue(page, "element"), "qn:documents");
    const std::string graphs = PageValue(page, "graphs");
    // The parameter is a folder below the temporary web root, so just its last part can be
    // compared: the trailing delimiter is cut off first, as otherwise the name after it would be
    // empty. A "-" is taken as it is.
    EXPECT_EQ(graphs == "-" ? graphs : ExtractFileName(ExcludeTrailingPathDelimiter(graphs)), c.Graphs);
    EXPECT_EQ(PageValue(page, "classes"), c.Classes);
    EXPECT_EQ(PageValue(page, "charts"), c.Charts);
    EXPECT_EQ(PageValue(page, "event"), c.Event ? "101" : "");
  }
  // Of the seven kinds shown, nkEventAward alone may ask the host for the charts XML; a request
  // for another kind would raise the count even if the page hid it.
  EXPECT_EQ(Host->ChartsRequests, 1);
}

TEST_F(NodeDisplayTest, OwnerLevelTwoRendersTheElementInsideTheGrandparentsCopy) {
  TNavigationNode* attachment = Attachment();
  ASSERT_EQ(attachment->Data().OwnerLevel(), 2);
  // The node's own XML only chooses the style sheet; the page shows the element the paths find.
  TXMLNode own = LoadXML("<qn:attachment xmlns:qn=\"quarnel-node-2.2\" name=\"Own copy\"/>");
  // Kept for two reasons: the siblings are counted in the real tree, and the node gets this
  // element back at the end.
  const TXMLNode inTree = attachment->Element();
  // The substitute has the right element name but another name attribute, so "Published" on the
  // page proves that the element came from the owner's copy and not from the node's own XML.
  attachment->Data().SetXmlNode(own);
  std::string page = Show(attachment);
  EXPECT_EQ(PageValue(page, "element"), "qn:attachment");
  EXPECT_EQ(PageValue(page, "name"), "Published");
  // The owner's surroundings are there for the sheet: the project above, the other attachments.
  EXPECT_EQ(PageValue(page, "owner"), Project()->Element().GetAttribute("eventid"));
  EXPECT_EQ(PageValue(page, "siblings"),
            IntToStr(inTree.ParentNode().SelectNodes("*").Length()));
  EXPECT_EQ(PageValue(page, "session"), GQuarnelServer->SessionId());
  // Inside the copy: qn:event/qn:eventpackage/qn:attachments/qn:attachment under the root.
  const TXMLNode projectCopy = Display->LastInput.ParentNode().ParentNode().ParentNode();
  EXPECT_EQ(projectCopy.NodeName(), "qn:event");
  EXPECT_TRUE(projectCopy.ParentNode().IsSameNode(Display->LastRoot));
  EXPECT_FALSE(projectCopy.IsSameNode(Project()->Element()));

  // A path that finds nothing leaves the page as it was.
  attachment->Data().SetDataPath("qn:attachment[@attachmentid = '999']");
  const size_t pages = Host->Browser.Pages.size();
  EXPECT_EQ(Show(attachment), "(no page)");
  EXPECT_EQ(Host->Browser.Pages.size(), pages);
  attachment->Data().SetXmlNode(inTree);
}

TEST_F(NodeDisplayTest, PostDataLeavesTheInputExceptForLiveEventViews) {
  TNavigationNode* document = Documents()->Child(0);
  // The inner call adds qn:url with its address and returns it, and the outer one puts qn:postdata
  // inside, giving the path qn:url/qn:postdata used below.
  AppendElement(AppendElement(document->Element(), "qn:url", "https://service.example/page"), "qn:postdata", "a=1&b=2");
  struct {
    int Kind;
    const char* PostData;
    bool Stays;
  } cases[] = {{nkDocument, "a=1&b=2", false}, {nkLiveEvent2, "-", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Kind);
    const std::string page = Show(document, c.Kind);
    // For nkDocument the sheet gets the post data as a parameter and prints it escaped, so a=1&b=2
    // reads a=1&amp;b=2. For nkLiveEvent2 no parameter is expected and the element stays in the
    // input.
    EXPECT_EQ(PageValue(page, "postdata"), std::string(c.PostData) == "-" ? "-" : "a=1&amp;b=2");
    EXPECT_EQ(static_cast<bool>(Display->LastInput.SelectSingleNode("qn:url/qn:postdata")), c.Stays);
    // Only the copy loses it.
    EXPECT_TRUE(document->Element().SelectSingleNode("qn:url/qn:postdata"));
  }
}

TEST_F(NodeDisplayTest, AReportLinkIsPostedWithItsValuesEncodedOrAnEmptyBody) {
  std::vector<std::pair<std::string, std::string>> navigations;
  // Notes the address and the posted body, then cancels, so nothing is fetched from these made-up
  // addresses.
  Host->Browser.OnBeforeNavigate = [&](const std::string& url, const std::string& post, bool& cancel) {
    navigations.emplace_back(url, post);
    cancel = true;
  };
  TNavigationNode* document = Documents()->Child(0);
  const TXMLNode url = AppendElement(document->Element(), "qn:url", "https://reports.example/r");
  Show(document, nkLiveEvent2Report);
  // Added between the two calls: the first report link has no qn:postdata and is posted with an
  // empty body, the second has values to encode.
  AppendElement(url, "qn:postdata", "q=a b&n=x/y");
  Show(document, nkLiveEvent2Report);
  ASSERT_EQ(navigations.size(), 2u);
  EXPECT_EQ(navigations[0].first, "https://reports.example/r");
  EXPECT_EQ(navigations[0].second, "");
  // Encoding is done value by value: "a b" becomes "a+b" and "x/y" becomes "x%2Fy", while the =
  // and & that separate the pairs stay as they are.
  EXPECT_EQ(navigations[1].second, "q=a+b&n=x%2Fy");
  EXPECT_TRUE(Host->Browser.Pages.empty());
}

TEST_F(NodeDisplayTest, DashboardsGetTheCredentialsOnlyOverHttps) {
  std::vector<std::pair<std::string, std::string>> navigations;
  Host->Browser.OnBeforeNavigate = [&](const std::string& url, const std::string& post, bool& cancel) {
    navigations.emplace_back(url, post);
    cancel = true;
  };
  TFormatSettings settings = FormatSettings();
  // Fixed formats, so that the expected localedateformat does not depend on the machine: "d/m/yyyy
  // hh:nn" is sent as d%2Fm%2Fyyyy+hh%3Ann. The scope object puts the former settings back when
  // the test ends.
  settings.ShortDateFormat = "d/m/yyyy";
  settings.LongTimeFormat = "hh:nn";
  TFormatSettingsScope scope(settings);
  const TXMLNode dashboard = AppendElement(Connection()->Element(), "qn:dashboardurl");
  dashboard.SetAttribute("postdata", "board=1");
  for (const char* address : {"http://dash.example/d", "https://dash.example/d"}) {
    dashboard.SetAttribute("url", address);
    ASSERT_TRUE(Tree->Select(Connection()));
    // Has to follow Select, which loads the connection's own version and would overwrite this one.
    // Show() is not used here because it sets the version to 0, which turns dashboards off.
    GQuarnelServer->SetSubdomainVersion(8.4);
    Display->ShowSelectedNode();
  }
  ASSERT_EQ(navigations.size(), 2u);
  EXPECT_EQ(navigations[0].first, "http://dash.example/d");
  EXPECT_EQ(navigations[0].second, "board=1&localedateformat=d%2Fm%2Fyyyy+hh%3Ann");
  // The same dashboard with the https address: user name and decrypted password are put between
  // the dashboard's own post data and the date format. The http request above must carry neither.
  EXPECT_EQ(navigations[1].second, "board=1&username=tester&password=secret&localedateformat=d%2Fm%2Fyyyy+hh%3Ann");
  EXPECT_TRUE(Host->Browser.Pages.empty());
}

TEST_F(NodeDisplayTest, NothingIsShownWhileAQuestionnaireRunsUnderTheOldEngine) {
  // The flag stays set for both attempts, so the browser version alone makes the difference: 5.5
  // shows nothing, 6.0 shows the page.
  Host->Flags.QuestionnaireDialogRunning = true;
  GBrowserVersion = 5.5;
  EXPECT_EQ(Show(Project()), "(no page)");
  GBrowserVersion = 6.0;
  EXPECT_NE(Show(Project()), "(no page)");
}

// ---- Page call-backs ----------------------------------------------------------------------------

TEST_F(NodeDisplayTest, AnActionRunsWithItsTagAndTheFormIsCleared) {
  ASSERT_TRUE(Tree->Select(Project()));
  std::vector<int> tags;
  Host->Actions.AddAction("ActionEditQuestionnaire", "Edit", [&](TAction* a) { tags.push_back(a->Tag()); });
  bool enabled = false;
  // The update handler disables the action whenever it is asked, so the action exists but cannot
  // run. Had it run, it would have left a -1 in the list.
  Host->Actions.AddAction("ActionDisabled", "Disabled", [&](TAction*) { tags.push_back(-1); },
                          [&](TAction* a) { a->SetEnabled(enabled); });
  LoadActionPage("ActionEditQuestionnaire", "42");
  EXPECT_EQ(tags, std::vector<int>{42});
  // With both fields emptied, a later download of the same page finds no action to repeat.
  EXPECT_EQ(Host->Browser.GetFormFieldValue("ActionForm", "ActionName"), std::string());
  EXPECT_EQ(Host->Browser.GetFormFieldValue("ActionForm", "ActionData"), std::string());

  // Names are found without regard to case; an unknown name does nothing.
  EXPECT_NO_THROW(Display->ExecutePageAction("ActionEDITQuestionnaire", ""));
  // A name starting with "Action" that the list does not know is passed over silently, unlike an
  // unknown tree target, which raises EPageActionRefused.
  EXPECT_NO_THROW(Display->ExecutePageAction("ActionNotThere", "1"));
  EXPECT_EQ(tags, (std::vector<int>{42, 42}));

  // An action that does not run says so.
  TScriptedQuarnelPrompt prompt;
  prompt.ExpectMessageDlg("This action is not available at this time.", mrOk);
  TQuarnelPromptScope scope(prompt);
  Display->ExecutePageAction("ActionDisabled", "");
  EXPECT_TRUE(prompt.Done());
  EXPECT_EQ(tags.size(), 2u);
  // The data has to be a whole number to become the tag, so "x" fails in the conversion before the
  // action runs.
  EXPECT_THROW(Display->ExecutePageAction("ActionEditQuestionnaire", "x"), EConvertError);
}

TEST_F(NodeDisplayTest, TreeTargetsSelectTheNodeTheirContextFinds) {
  // Data is a list of name=value pairs parted by & or by &amp;, of which just the context pair
  // matters here. So "x=1&context=qn:lotgroup/qn:lot[@internallotid = 3]" with the name lotgroups
  // selects qn:lotgroups[qn:lotgroup/qn:lot[@internallotid = 3]], the node captioned "Lots". For
  // event and connection the context is instead a path below that node, and without one the node
  // itself is selected.
  struct {
    const char* Name;
    const char* Data;
    const char* Caption;
  } cases[] = {
      // Element targets select qn:<name>[<context>] in the project's XML.
      {"lotgroups", "context=qn:lotgroup/qn:lot/@lotid='2'", "Lots"},
      {"lotgroups", "x=1&context=qn:lotgroup/qn:lot[@internallotid = 3]", "Lots"},
      {"lotgroups", "x=1&amp;context=qn:lotgroup/qn:lot[@internallotid = 3]&amp;y=2", "Lots"},
      {"lotgroups", "", "Lots"},
      {"event", "", "P-101 Steel tender"},
      {"event", "context=qn:eventpackage/qn:attachments", "Attachments"},
      {"connection", "context=qn:currentevents", "Current Projects"},
      {"connections", "", "Bidvane Server Connections"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " " + c.Data);
    // Starts from a document below the project each time, so the target has to be looked up from
    // an ancestor and the previous case's result cannot satisfy the check.
    ASSERT_TRUE(Tree->Select(Documents()->Child(0)));
    ASSERT_NO_THROW(Display->ExecutePageAction(c.Name, c.Data));
    ASSERT_NE(Tree->Selected(), nullptr);
    EXPECT_EQ(Tree->Selected()->Caption(), c.Caption);
  }
  EXPECT_TRUE(Project()->Expanded());
  EXPECT_EQ(Host->TriggerRuns, 0);
  ASSERT_TRUE(Tree->Select(Documents()->Child(0)));
  Display->ExecutePageAction("openpendingtriggers", "");
  // This target has two effects: it moves the selection up to the connection and runs the event
  // triggers once. The zero checked just before shows that the other targets leave the triggers
  // alone.
  EXPECT_EQ(Tree->Selected(), Connection());
  EXPECT_EQ(Host->TriggerRuns, 1);
}

TEST_F(NodeDisplayTest, TreeTargetsThatFindNothingAreRefused) {
  // Covers an id that matches no lot, an element that does not exist, names that are more than a
  // plain element name, an unclosed quote in the context and a path without a result. All of them
  // must end in the same refusal and message.
  const char* cases[][2] = {
      {"lotgroups", "context=qn:lotgroup/qn:lot/@lotid='L9'"},
      {"nothing", ""},
      {"lotgroups]|//qn:event[1", ""},  // a name that would change the expression
      {"qn:lotgroups", ""},
      {"lotgroups", "context=@x='1"},  // the page's broken expression
      {"event", "context=qn:notthere"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c[0]) + " " + c[1]);
    ASSERT_TRUE(Tree->Select(Documents()->Child(0)));
    try {
      Display->ExecutePageAction(c[0], c[1]);
      // Reached when the call returns normally, which would mean that the target was accepted.
      ADD_FAILURE() << "no error";
    } catch (const EPageActionRefused& e) {
      EXPECT_STREQ(e.what(), "This action is not available at this time.");
    }
    // The refusal has to come before the selection is touched, so the user stays on the document.
    EXPECT_EQ(Tree->Selected(), Documents()->Child(0));
  }
}

TEST_F(NodeDisplayTest, DownloadCompleteDoesNotReenterAndAlwaysLeavesTheMasking) {
  ASSERT_TRUE(Tree->Select(Project()));
  int runs = 0;
  Host->Actions.AddAction("ActionPump", "Pump", [&](TAction*) {
    ++runs;
    // The action pumps messages and the browser reports another download meanwhile.
    EXPECT_TRUE(Host->Flags.InDownloadComplete);
    // This load reports a finished download while the first one is still being handled. The
    // InDownloadComplete flag makes the inner call return at once; without it the action would
    // start itself again without end.
    LoadActionPage("ActionPump", "");
  });
  LoadActionPage("ActionPump", "");
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(Host->Flags.InDownloadComplete);

  // Masking is entered for company profiles and left on completion or on the next begin.
  const int before = GFpuMaskCount;
  TNavigationNode* document = Documents()->Child(0);
  ASSERT_TRUE(Tree->Select(document));
  document->SetKind(nkCompanyProfile);
  Display->WebBrowserDownloadBegin();
  // A second begin without a completion in between must not stack up: the count stays one above
  // the start, and a single completion brings it back.
  Display->WebBrowserDownloadBegin();
  EXPECT_EQ(GFpuMaskCount, before + 1);
  Display->WebBrowserDownloadComplete();
  EXPECT_EQ(GFpuMaskCount, before);
  Display->WebBrowserDownloadBegin();
  // The kind changes while masking is still on, as when the user moves to another node before the
  // download ends. The next begin then has to leave the masking and, for this kind, not enter it
  // again.
  document->SetKind(nkDocument);
  Display->WebBrowserDownloadBegin();
  EXPECT_FALSE(Host->Flags.DownloadMasking);
  EXPECT_EQ(GFpuMaskCount, before);
}

// The live page's own load is no bid; every download after it is the page's bid form sent, also
// before the first poll has answered (a lot picked at once on the page moves the graph to it).
TEST_F(NodeDisplayTest, TheLivePagesBidFormIsReadOnEveryDownloadAfterThePageCompleted) {
  TNavigationNode* document = Documents()->Child(0);
  ASSERT_TRUE(Tree->Select(document));
  document->SetKind(nkLiveEvent);
  // Just selected, the page of the node before still shown: its downloads are no bid.
  Host->Flags.ForceFullRedisplay = true;
  Host->Flags.DocumentComplete = true;
  Display->WebBrowserDownloadComplete();
  EXPECT_EQ(Host->BidFormReads, 0) << "the page before";
  Host->Flags.DocumentComplete = false;
  Display->WebBrowserDownloadComplete();
  EXPECT_EQ(Host->BidFormReads, 0) << "the page's own load";
  // The page's own report is what opens the way for bids. Setting DocumentComplete by hand above,
  // with the redisplay pending, was not enough.
  Display->ExecutePageAction("loaded", "");
  ASSERT_TRUE(Host->Flags.DocumentComplete);
  Display->WebBrowserDownloadComplete();
  EXPECT_EQ(Host->BidFormReads, 1) << "the form sent before the first poll's answer";
  Host->Flags.ForceFullRedisplay = false;
  Display->WebBrowserDownloadComplete();
  EXPECT_EQ(Host->BidFormReads, 2);
  // The flags still allow a read, so the unchanged count comes from the node's kind alone.
  document->SetKind(nkDocument);
  Display->WebBrowserDownloadComplete();
  EXPECT_EQ(Host->BidFormReads, 2) << "no live event";
}

TEST_F(NodeDisplayTest, DocumentCompleteStartsTheLiveEventViewUnlessItsConnectionFailed) {
  TNavigationNode* document = Documents()->Child(0);
  ASSERT_TRUE(Tree->Select(document));
  // Sent three times in this test: for a plain document, for a live event and for a live event
  // with a connection error. The first sets the DocumentComplete flag without starting a view, the
  // second starts one, and the third must not add another, which leaves a single entry in the
  // list.
  Display->ExecutePageAction("loaded", "");
  EXPECT_TRUE(Host->Flags.DocumentComplete);
  EXPECT_TRUE(Host->LiveEventStarts.empty());
  document->SetKind(nkLiveEvent);
  Display->ExecutePageAction("loaded", "");
  document->Element().SetAttribute("connectionerror", "true");
  Display->ExecutePageAction("loaded", "");
  document->SetKind(nkDocument);
  EXPECT_EQ(Host->LiveEventStarts, std::vector<std::string>{document->Caption()});
}

TEST_F(NodeDisplayTest, ForumAttachmentsAreNotAvailableYet) {
  ASSERT_TRUE(Tree->Select(Project()));
  EXPECT_THROW(Display->OpenForumAttachment(7, true), EForumAttachmentNotAvailable);
}

}  // namespace
