// The navigation tree against the stand-in service, signed in with the sample roles: report
// lists through their style sheets, the classification branch under Projects, the award node's
// data object, the profile checks and moving an edited project by its status.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitModuleEntryPoints.h"
#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/shell/UnitQuarnelNavigation.h"
#include "client/core/UnitQuarnelServer.h"
#include "tests/client/core/CoreTestSupport.h"
#include "tests/client/core/QnTestSupport.h"
#include "tests/client/shell/NavigationTestSupport.h"
#include "tests/client/core/PermissionTestSupport.h"

// The award class as the projects module declares it; the tree knows it only by its name.
class TQVEventAward : public TQVDataObject {
  QV_DATA_OBJECT(TQVEventAward, TQVDataObject)

public:
  // The id is read from the eventawardid attribute, which is all that the project's own award
  // element holds before the request.
  TQVIDProperty* GetIDProperty() override { return &GetPropertyNoDefault<TQVIDProperty>("eventawardid"); }
};
// Ties the class name to the element qn:eventaward. This alone does not make the class known to
// the registry; the award test registers it.
const TQVDataObjectClass TQVEventAward::ClassInfo =
    TQVDataObjectClass::Of<TQVEventAward>("TQVEventAward").WithElementName("qn:eventaward");

namespace {

using namespace permission_test;

// The tree's prompts are refused: every test signs on with a saved password.
class TFakeHost : public TFakeNavigationTreeHost {
public:
  TFakeHost() { AnswerPrompt = false; }
};

// Stands in for the profile wizard without a window. The setters ignore what they are given, and
// Execute decides the outcome by the flag from the constructor.
class TFakeProfileWizard : public IProfileWizard {
public:
  explicit TFakeProfileWizard(bool finish) : FFinish(finish) {}
  void SetHtmlPage(const std::string&) override {}
  void SetFormName(const std::string&) override {}
  void SetStylesheet(const std::string&) override {}
  // The result is marked as answered even when the wizard reports a cancel. A caller that ignored
  // the return value would then send an update, which the profile test would notice.
  // ResultDocument has content only after this call.
  bool Execute(const std::string& wizardXml) override {
    FResult = LoadXML(wizardXml);
    FResult.SetAttribute("answered", "yes");
    return FFinish;
  }
  TXMLNode ResultDocument() const override { return FResult; }

private:
  bool FFinish;
  TXMLNode FResult;
};

// Only the opening tag; WriteSheet adds the closing one. The qn prefix must be bound to the
// namespace of the data, or the match and select paths in the sheets find nothing.
const char* Sheet = "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
                    "xmlns:qn=\"quarnel-node-2.2\">";

class NavigationFeatures : public ::testing::Test {
protected:
  // The order matters: the globals are saved before they are changed, and the answers, definitions
  // and connections are ready before the tree is created at the end.
  void SetUp() override {
    World = std::make_unique<TSignedInWorld>("42");
    Service = World->Service.get();
    // mkdtemp writes the generated name into its argument, so this has to be a writable array and
    // not a string literal.
    char pattern[] = "/tmp/quarnel-navfeatures-XXXXXX";
    Folder = mkdtemp(pattern);
    SavedXsl = GXslRootFolder;
    SavedAppData = GApplicationDataFolder;
    SavedDefinitions = GXslDefinitions;
    // File names are appended directly to the folder, so the closing slash is needed.
    GXslRootFolder = Folder + "/xsl/";
    GApplicationDataFolder = Folder + "/appdata/";
    std::filesystem::create_directories(GXslRootFolder + "default");

    // The password is stored encrypted, as a saved connection has it. Since the host refuses
    // prompts, a password that could not be used would make the sign-on fail instead of asking.
    Settings = QnElement(std::string("<qn:settings ") + Qn + "><qn:connections><qn:connection name=\"Local\" server=\"" +
                         Service->Host() + "\" username=\"tester\" password=\"" + EncryptString("secret") +
                         "\" transport=\"XMLHTTP\" encryption=\"Native\"/></qn:connections></qn:settings>");
    Host.Connections = Settings.SelectSingleNode("qn:connections");
    // The classes differ in eventsetting: 0 and 1 appear under Projects, 2 does not. Of the
    // statuses, 1 is open and 2 is closed, which is what moving a project by its status depends
    // on.
    Service->SetAnswer("subdomaininfo",
                       std::string("<qn:subdomaininfo ") + Qn +
                           "><qn:subdomainclasses>"
                           "<qn:subdomainclass subdomainclassid=\"1\" name=\"Region\" description=\"Where\" eventsetting=\"1\">"
                           "<qn:subdomaincategory subdomaincategoryid=\"11\" name=\"North\"/></qn:subdomainclass>"
                           "<qn:subdomainclass subdomainclassid=\"2\" name=\"Trade\" eventsetting=\"0\"/>"
                           "<qn:subdomainclass subdomainclassid=\"3\" name=\"Internal\" eventsetting=\"2\"/>"
                           "</qn:subdomainclasses><qn:eventstatuses><qn:eventstatus eventstatusid=\"1\" isclosed=\"0\"/>"
                           "<qn:eventstatus eventstatusid=\"2\" isclosed=\"1\"/></qn:eventstatuses></qn:subdomaininfo>");
    // Sub-module 0 defines permissions up to 120 here, so that 115 (the award) exists.
    std::string definitions = DefinitionsXml();
    // The new entries are inserted right behind the opening tag of "Sub 0". The loop runs e from
    // 10 to 19 and names them P111 to P120, so the award's permission 115 is enum 14.
    const std::string sub0 = "name=\"Sub 0\">";
    std::string more;
    for (int e = 10; e < 20; ++e)
      more += "<qn:permission enum=\"" + IntToStr(e) + "\" name=\"P" + IntToStr(101 + e) + "\"/>";
    definitions.insert(definitions.find(sub0) + sub0.size(), more);
    SaveDataFile(definitions, GDataFolder + "permissions.ini");
    // The sample user administers the subdomain: every subdomain right.
    Service->SetAnswer("permissionroles", RolesXml({{1, 0, 0, {{0, 0xFFFFFFFFu}, {4, 0xFFFFFFFFu}}}}));
    // Object 7 is the subdomainid that Connect answers and role 1 is the only role defined above,
    // so the user gets the administrator's rights on exactly that subdomain.
    Service->SetAnswer("permissions", PermissionsXml(7, pmoSubdomain, 1, 42));
    // A project without children is the default. Tests that need some call SetEvent again before
    // they open the project.
    SetEvent("");
    Tree = std::make_unique<TQuarnelNavigationTree>(Host);
  }
  // The tree goes first, because it works with the host and the session. The wizard factory is
  // cleared because the one a test sets refers to that test's local variables. The folder is
  // removed without throwing, so a leftover file cannot fail a test.
  void TearDown() override {
    Tree.reset();
    SetProfileWizardFactory({});
    GXslRootFolder = SavedXsl;
    GApplicationDataFolder = SavedAppData;
    GXslDefinitions = SavedDefinitions;
    World.reset();
    std::error_code ignored;
    std::filesystem::remove_all(Folder, ignored);
  }

  // The connection answer: the request's own attributes, the sample subdomain's, and children.
  void Connect(const std::string& children) {
    // The values are read from the host's connection at each call, so the answer repeats what the
    // client has now, such as the server address and the encrypted password.
    std::string attributes;
    // Only what the client keeps of its own: an earlier answer's attributes come again below.
    for (const char* name : {"name", "server", "username", "password", "transport", "encryption"})
      attributes += std::string(" ") + name + "=\"" +
                    Host.Connections.SelectSingleNode("qn:connection").GetAttribute(name) + "\"";
    Service->SetAnswer("connection", std::string("<qn:connection ") + Qn + attributes +
                                         " subdomain=\"acme\" subdomainid=\"7\" subdomainaccess=\"63\" "
                                         "subdomainversion=\"8.5\" userid=\"42\" companyid=\"420\">" +
                                         children + "</qn:connection>");
    // The tree is rebuilt from the host's connections, so a test may connect several times with
    // different children. Node pointers from before the call must not be used afterwards; look
    // them up again.
    Tree->InitializeTree();
    // Expanding the connection is what signs on. A failed ASSERT here leaves only this helper and
    // the test goes on, so the first failure reported is the one to look at.
    ASSERT_TRUE(Tree->Expand(Connection()));
    ASSERT_EQ(Connection()->Kind(), nkConnectionConnected);
  }
  void SetEvent(const std::string& children) {
    // The two savings values are there for the award test, which expects their difference, 10 - 4
    // = 6, as savingsvariance.
    Service->SetAnswer("event", std::string("<qn:event ") + Qn +
                                    " internaleventid=\"101\" eventid=\"P-101\" name=\"Steel tender\" "
                                    "implementedsavings=\"10\" projectedsavings=\"4\">" + children + "</qn:event>");
  }
  // received="false" marks a folder whose content has still to be fetched, so it is loaded when
  // the tree first opens it.
  static std::string Projects() {
    return "<qn:projects permissionusertypeid=\"0\"><qn:subdomaineventclasses received=\"false\"/>"
           "<qn:currentevents received=\"false\"/><qn:historicalevents received=\"false\"/></qn:projects>";
  }
  // Projects > Current Projects > the first project, loaded.
  TNavigationNode* OpenProject() {
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. No test sets
    // the answer for the project list: its first entry is P-101, whose id 101 is also the one in
    // SetEvent's answer.
    TNavigationNode* current = Kind(Kind(Connection(), nkProjects), nkCurrentEvents);
    EXPECT_TRUE(Tree->Expand(current));
    TNavigationNode* project = current->Child(0);
    Tree->Expand(project);  // a project without children stays collapsed
    EXPECT_NE(project->Element().GetAttribute("received"), "false");
    return project;
  }
  // The name is relative to the style sheet folder. SetUp creates only "default" below it, so a
  // sheet in another subfolder needs that folder made first.
  void WriteSheet(const std::string& name, const std::string& body) {
    WriteFile(GXslRootFolder + name, std::string(Sheet) + body + "</xsl:stylesheet>");
  }

  TNavigationNode* Connection() { return Tree->Root()->Child(0); }
  // Looks at direct children only and returns the first match. A null node gives null, so calls
  // can be nested and a missing parent shows up as a null result.
  static TNavigationNode* Kind(TNavigationNode* node, int kind) {
    if (!node) return nullptr;
    for (int i = 0; i < node->Count(); ++i)
      if (node->Child(i)->Kind() == kind) return node->Child(i);
    return nullptr;
  }
  static std::string Captions(TNavigationNode* node) {
    std::string captions;
    for (int i = 0; i < node->Count(); ++i) captions += (i ? "," : "") + node->Child(i)->Caption();
    return captions;
  }
  // The root element names of the requests in the order they arrived since the last ClearRequests.
  std::vector<std::string> Roots() {
    std::vector<std::string> roots;
    for (const auto& r : Service->Requests()) roots.push_back(r.RootName);
    return roots;
  }

  std::unique_ptr<TSignedInWorld> World;
  // Borrowed from World and no longer valid once World is reset.
  TLocalService* Service = nullptr;
  std::string Folder, SavedXsl, SavedAppData;
  TXMLNode SavedDefinitions;
  TXMLNode Settings;
  // Declared before the tree, which is built on it, so that the host is destroyed after the tree.
  TFakeHost Host;
  std::unique_ptr<TQuarnelNavigationTree> Tree;
};

TEST_F(NavigationFeatures, AReportListIsTransformedOnceAndRebuiltFromItsReports) {
  WriteSheet("default/reports.xsl",
             "<xsl:param name=\"event\"/><xsl:param name=\"GPermissionsXML\"/>"
             "<xsl:template match=\"/root\"><qn:reports href=\"reports/\">"
             "<qn:report name=\"Bids of {$event/@eventid} for {@userid}\"/>"
             "<xsl:if test=\"$GPermissionsXML/qn:permissionrole\"><qn:report name=\"Roles\"/></xsl:if>"
             "<xsl:if test=\"@issuperuser\"><qn:report name=\"Super\"/></xsl:if>"
             "</qn:reports></xsl:template>");
  // Replaces the administrator role with one that has no rights. The role still exists, so the
  // sheet writes "Roles", but the root element has no issuperuser and "Super" is left out.
  Service->SetAnswer("permissionroles", RolesXml({{1, 0, 0, {}}}));
  SetEvent("<qn:reports/>");
  Connect(Projects());
  TNavigationNode* project = OpenProject();
  TNavigationNode* reports = Kind(project, nkReports);
  ASSERT_NE(reports, nullptr);
  // Selecting the node is what runs the sheet. Its result goes into the project's empty qn:reports
  // element, href included, and the received mark records that this was done.
  ASSERT_TRUE(Tree->Select(reports));
  EXPECT_EQ(Captions(reports), "Bids of P-101 for 42,Roles");
  EXPECT_EQ(reports->Element().GetAttribute("href"), "reports/");
  EXPECT_EQ(reports->Element().GetAttribute("received"), "true");

  ASSERT_TRUE(Tree->Select(project));
  ASSERT_TRUE(Tree->Select(reports));
  // Selecting the list again and rebuilding it both have to go by the reports already in the
  // element. The count below is taken from the document, because twins there need not show in the
  // captions.
  Tree->RefreshNode(reports, false, true);
  EXPECT_EQ(Captions(reports), "Bids of P-101 for 42,Roles");
  EXPECT_EQ(reports->Element().SelectNodes("qn:report").Nodes().size(), 2u) << "no second transform";
}

TEST_F(NavigationFeatures, ALiveEventReportListKeepsTheReportsTheStyleSheetNames) {
  WriteSheet("default/liveevent2reports.xsl",
             "<xsl:template match=\"/root\"><qn:liveevent2reports href=\"live/\">"
             "<xsl:for-each select=\"qn:liveevent2reports/qn:liveevent2report[@reportid != '2' and @reportid != '4']\">"
             "<qn:liveevent2report reportid=\"{@reportid}\" name=\"Report {@reportid}\"/></xsl:for-each>"
             "</qn:liveevent2reports></xsl:template>");
  SetEvent("<qn:liveevent2reports/>");
  std::string answer = std::string("<qn:liveevent2reports ") + Qn + ">";
  for (const char* id : {"1", "2", "3", "4", "12"})
    answer += std::string("<qn:liveevent2report reportid=\"") + id + "\"><qn:url>http://x/" + id + "</qn:url></qn:liveevent2report>";
  Service->SetAnswer("liveevent2reports", answer + "</qn:liveevent2reports>");
  Connect(Projects());
  TNavigationNode* project = OpenProject();
  // The event has only the live list, so no node for ordinary reports is made.
  EXPECT_EQ(Kind(project, nkReports), nullptr);
  TNavigationNode* reports = Kind(project, nkLiveEvent2Reports);
  ASSERT_NE(reports, nullptr);
  Service->ClearRequests();
  ASSERT_TRUE(Tree->Select(reports));

  // The five defaults went to the service inside the list's element.
  const auto requests = World->RequestsOf("liveevent2reports");
  ASSERT_EQ(requests.size(), 1u);
  for (const char* part : {"reportid=\"1\"", "reportid=\"12\"", "type=\"7\"", "externallocationtype=\"0\""})
    EXPECT_NE(requests[0].find(part), std::string::npos) << part;
  EXPECT_EQ(Captions(reports), "Report 1,Report 3,Report 12");
  EXPECT_EQ(reports->Element().GetAttribute("href"), "live/");
  // The sheet writes only an id and a name, so the url can come only from the service's answer.
  // The sheet decides which reports stay and what they are called: 2 and 4 are dropped, and the
  // rest keep their content.
  EXPECT_EQ(GetNodeText(reports->Element(), "qn:liveevent2report[@reportid = '12']/qn:url"), "http://x/12")
      << "the service's report keeps its content";
}

TEST_F(NavigationFeatures, TheClassificationBranchHangsUnderProjectsAndGoesWithItsConnection) {
  Connect(Projects());
  TNavigationNode* projects = Kind(Connection(), nkProjects);
  ASSERT_NE(projects, nullptr);
  ASSERT_GE(projects->Count(), 3);
  TNavigationNode* root = projects->Child(0);
  ASSERT_EQ(root->Kind(), nkSubdomainClasses);
  EXPECT_EQ(root->Caption(), "Classifications");
  EXPECT_EQ(root->Element().NodeName(), "qn:subdomaineventclasses");
  EXPECT_EQ(root->Element().GetAttribute("received"), "true");
  // The one handler belongs to this connection's branch; the end of the test checks that it goes
  // when the connection is deleted.
  EXPECT_EQ(Tree->ClassificationHandlerCount(), 1);

  // The event filter: classes not hidden from projects.
  ASSERT_TRUE(Tree->Expand(root));
  // "Internal" has eventsetting 2 and is left out, while 0 and 1 both pass.
  EXPECT_EQ(Captions(root), "Region,Trade");
  TNavigationNode* region = root->Child(0);
  EXPECT_EQ(region->Kind(), nkSubdomainClass);
  EXPECT_EQ(region->Element().NodeName(), "qn:subdomaineventclass");
  EXPECT_EQ(region->Element().GetAttribute("description"), "Where");
  EXPECT_TRUE(region->Element().SelectSingleNode("qn:parentsubdomaincategories"));

  // Selecting a class loads its categories through the handler and asks the service for it.
  Service->SetAnswer("subdomaineventclass", std::string("<qn:subdomaineventclass ") + Qn +
                                                " subdomainclassid=\"1\" name=\"Region\" eventcount=\"3\"/>");
  // Cleared so that the check below sees only what selecting the class sends. "North" comes from
  // the subdomain information loaded earlier, so a single request is enough.
  Service->ClearRequests();
  ASSERT_TRUE(Tree->Select(region));
  EXPECT_EQ(Captions(region), "North");
  EXPECT_EQ(region->Child(0)->Kind(), nkSubdomainCategory);
  ASSERT_EQ(Roots(), std::vector<std::string>{"subdomaineventclass"});
  const std::string request = Service->LastRequest().RequestXml;
  EXPECT_NE(request.find("subdomaineventcategory"), std::string::npos) << request;
  // The answer is merged into the element already in the tree: the count is added and the node
  // stays the same.
  EXPECT_EQ(region->Element().GetAttribute("eventcount"), "3");

  // Rebuilding the branch finds the elements made before instead of adding twins.
  Tree->RefreshNode(root, false, true);
  // The rebuilt branch has to reuse the stored class elements. A twin of class 1 would raise the
  // count below to 2, and a fresh element would have lost the eventcount of 3.
  ASSERT_TRUE(Tree->Expand(root));
  EXPECT_EQ(Captions(root), "Region,Trade");
  EXPECT_EQ(root->Element().SelectNodes("qn:subdomaineventclass[@subdomainclassid = '1']").Nodes().size(), 1u);
  EXPECT_EQ(root->Child(0)->Element().GetAttribute("eventcount"), "3");

  Tree->DeleteNodeSafely(Connection());
  EXPECT_EQ(Tree->ClassificationHandlerCount(), 0);
}

TEST_F(NavigationFeatures, TheAwardIsRequestedAsADataObjectWithItsProjectsId) {
  // The registry outlives a single test, so the static makes the registration happen once per
  // process even when the test is repeated.
  static const bool registered = [] {
    RegisterDataObjectClass(TQVEventAward::ClassInfo);
    return true;
  }();
  (void)registered;
  SetEvent("<qn:eventaward eventawardid=\"9\"/>");
  // The object travels as packed text inside a CDATA section, both ways; the request is unpacked
  // the same way further down.
  Service->SetAnswer("requestdataobject",
                     std::string("<qn:dataobject ") + Qn + "><![CDATA[" +
                         PackText(std::string("<qn:eventaward ") + Qn +
                                  " eventawardid=\"9\" internaleventid=\"101\" totalaward=\"55.5\"/>") +
                         "]]></qn:dataobject>");
  std::vector<std::string> sent;
  int received = 0;
  // Set before Connect, so the sign-on is counted as well as the later requests. Each transmission
  // has to be followed by one receipt for the two counts to agree at the end.
  Tree->Events().OnTransmittingData = [&](const std::string& data) { sent.push_back(data); };
  Tree->Events().OnTransmittedData = [&] { ++received; };
  Connect(Projects());
  TNavigationNode* project = OpenProject();
  TNavigationNode* award = Kind(project, nkEventAward);
  ASSERT_NE(award, nullptr) << "permission 115 of the administrator role";
  EXPECT_EQ(project->Element().GetAttribute("savingsvariance"), "6");

  ASSERT_TRUE(Tree->Select(award));
  const TLocalServiceRequest request = Service->LastRequest();
  ASSERT_EQ(request.RootName, "requestdataobject");
  // The 9 is the length of the CDATA opening, so start is the first character of the packed text
  // and the length runs up to the closing brackets.
  const size_t start = request.RequestXml.find("<![CDATA[") + 9;
  const std::string object = UnpackText(request.RequestXml.substr(start, request.RequestXml.find("]]>") - start));
  // The award element in the project holds only its own id, so the project's id must have been
  // added when the request was made.
  EXPECT_NE(object.find("internaleventid=\"101\""), std::string::npos) << object;
  EXPECT_EQ(award->Element().GetAttribute("totalaward"), "55.5");
  // Taking in the answer must leave the award inside the project's element, since that link is how
  // it belongs to the project.
  EXPECT_TRUE(award->Element().ParentNode().IsSameNode(project->Element()));

  // The session reported every exchange to the tree's handlers.
  EXPECT_FALSE(sent.empty());
  EXPECT_EQ(static_cast<int>(sent.size()), received);
}

TEST_F(NavigationFeatures, ProfilesRevisedSinceTheUsersRevisionAreSubmittedThroughTheWizard) {
  GXslDefinitions = QnElement(
      "<qnxsl:definitions xmlns:qnxsl=\"quarnel-2.2-xsl\"><qnxsl:wizards><qnxsl:wizard node=\"qn:profile\" "
      "htmlhref=\"p.html\" form=\"P\" href=\"p.xsl\" converttowizard=\"to.xsl\" converttoprofile=\"back.xsl\"/>"
      "</qnxsl:wizards></qnxsl:definitions>");
  // Paths with the qnxsl prefix find nothing until the prefix is bound for this document.
  SetDocumentSelectionNamespaces(GXslDefinitions.OwnerDocument(), "xmlns:qnxsl=\"quarnel-2.2-xsl\"");
  // The two sheets carry the profile to the wizard's form and back. The second one copies the
  // answered attribute, so its presence in the update proves that the wizard's result was sent and
  // not the profile as it was loaded.
  WriteSheet("to.xsl", "<xsl:template match=\"/\"><wizard from=\"{*/@profileid}\" resultdata=\"{*/@resultdata}\"/>"
                       "</xsl:template>");
  WriteSheet("back.xsl", "<xsl:template match=\"/\"><qn:profile profileid=\"{*/@from}\" resultdata=\"{*/@resultdata}\" "
                         "answered=\"{*/@answered}\"/></xsl:template>");
  // Both profiles are behind: revision 3 against 2, and revision 1 against "x", which counts as 0.
  const std::string profiles =
      "<qn:profiles><qn:profile profileid=\"1\" name=\"Safety profile\" revision=\"3\" userrevision=\"2\"/>"
      "<qn:profile profileid=\"2\" name=\"Quality profile\" revision=\"1\" userrevision=\"x\"/></qn:profiles>";
  Service->SetAnswer("profile", std::string("<qn:profile ") + Qn +
                                    " profileid=\"1\" name=\"Safety profile\" revision=\"3\" userrevision=\"2\"/>");
  Service->SetAnswer("update", std::string("<qn:profile ") + Qn +
                                   " profileid=\"1\" name=\"Safety profile\" revision=\"3\" userrevision=\"3\"/>");
  struct {
    bool Finish;
    bool Result;
  } cases[] = {{false, false}, {true, true}};
  for (const auto& c : cases) {
    // The lambda refers to this pass's case, so the factory has to be set again in each pass.
    SetProfileWizardFactory([&] { return std::make_unique<TFakeProfileWizard>(c.Finish); });
    Host.Warnings.clear();
    Connect(profiles);
    TNavigationNode* node = Kind(Connection(), nkProfiles);
    ASSERT_NE(node, nullptr);
    Service->ClearRequests();
    // A cancel stops the check at the first profile, so there is one warning and the result is
    // false. With a finished wizard it goes on to the second, giving two warnings and true.
    EXPECT_EQ(Tree->CheckProfilesUpToDate(node), c.Result);
    // Only the older one, and "x" counts as revision 0, below 1.
    ASSERT_EQ(Host.Warnings.size(), 2u - (c.Finish ? 0u : 1u));
    EXPECT_EQ(Host.Warnings[0],
              "The Safety profile has recently been revised. You are required to update the profile before continuing.");
    const auto updates = World->RequestsOf("update");
    if (!c.Finish) {
      EXPECT_TRUE(updates.empty()) << "a cancelled wizard sends nothing";
      continue;
    }
    ASSERT_FALSE(updates.empty());
    EXPECT_NE(updates[0].find("answered=\"yes\""), std::string::npos) << updates[0];
    // None of the answers contains resultdata, so the client sets it on the way to the update.
    EXPECT_NE(updates[0].find("resultdata=\"profile\""), std::string::npos) << updates[0];
  }
  // Every profile current: nothing to say, false.
  Connect("<qn:profiles><qn:profile profileid=\"1\" name=\"Safety profile\" revision=\"3\" userrevision=\"3\"/></qn:profiles>");
  Host.Warnings.clear();
  // False is also what a cancelled wizard gives, so the result alone does not tell the two apart;
  // the empty warning list does.
  EXPECT_FALSE(Tree->CheckProfilesUpToDate(Kind(Connection(), nkProfiles)));
  EXPECT_TRUE(Host.Warnings.empty());
}

TEST_F(NavigationFeatures, UnsubmittedCompanyProfilesSelectTheirFolderWithAWarning) {
  struct {
    const char* Profiles;
    bool Warned;
  } cases[] = {
      {"<qn:companyprofile companyprofileid=\"1\"><qn:schema name=\"Tax\" isdeleted=\"0\"/></qn:companyprofile>", true},
      {"<qn:companyprofile companyprofileid=\"1\" uptodate=\"1\"><qn:schema name=\"Tax\" isdeleted=\"0\"/>"
       "</qn:companyprofile>", false},
  };
  for (const auto& c : cases) {
    Host.Warnings.clear();
    Connect(std::string("<qn:companyprofiles>") + c.Profiles + "</qn:companyprofiles>");
    TNavigationNode* node = Kind(Connection(), nkCompanyProfiles);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(Captions(node), "Tax");
    // The profile without uptodate brings the warning and moves the selection to the folder. In
    // the second case the live schema still puts "Tax" in the tree, but the profile is up to date,
    // so nothing happens.
    Tree->CheckCompanyProfilesSubmitted(node);
    EXPECT_EQ(Tree->Selected() == node, c.Warned);
    ASSERT_EQ(Host.Warnings.size(), c.Warned ? 1u : 0u);
    if (c.Warned)
      EXPECT_EQ(Host.Warnings[0],
                "Your company has been assigned company profiles that have not been submitted. You must complete and "
                "submit all required and rejected profiles to continue working.");
  }
}

TEST_F(NavigationFeatures, AClosedProjectMovesToHistoricalProjects) {
  // The project has to be in this list, because the moved node is expected to come from it. It
  // arrives with received="false", so its content is still to be loaded.
  Service->SetAnswer("historicalevents", std::string("<qn:historicalevents ") + Qn +
                                             "><qn:event internaleventid=\"101\" eventid=\"P-101\" name=\"Steel tender\" "
                                             "received=\"false\"/></qn:historicalevents>");
  Connect(Projects());
  TNavigationNode* projects = Kind(Connection(), nkProjects);
  TNavigationNode* current = Kind(projects, nkCurrentEvents);
  TNavigationNode* project = OpenProject();
  ASSERT_EQ(current->Count(), 6);
  // A handle on the folder's element, kept so that the document can be checked apart from the tree
  // nodes.
  const TXMLNode currentElement = current->Element();

  // Still open: it stays where it is, nothing is asked.
  Service->ClearRequests();
  // Only the status is passed in. Status 1 has isclosed="0" in the subdomain information, so the
  // project is not moved and the historical list is not requested.
  Tree->MoveProjectByStatus(QnElement("<qn:event eventstatusid=\"1\"/>"), project);
  EXPECT_EQ(current->Count(), 6);
  for (const std::string& root : Roots()) EXPECT_NE(root, "historicalevents");

  Tree->MoveProjectByStatus(QnElement("<qn:event eventstatusid=\"2\"/>"), project);
  // Looked up after the move, as is the project below it. The old project pointer is not used
  // again, because its node has left the current list.
  TNavigationNode* historical = Kind(projects, nkHistoricalEvents);
  EXPECT_EQ(Captions(current), "P-102 Paper tender,P-610 Packaging tender,P-620 Steel auction,P-630 Corrugated sheets auction,P-640 Carton board auction");
  EXPECT_FALSE(currentElement.SelectSingleNode("qn:event[@internaleventid = '101']")) << "its element left too";
  ASSERT_EQ(Captions(historical), "P-101 Steel tender");
  // The selection follows the project to its new place, so the user keeps looking at the same
  // project after closing it.
  EXPECT_EQ(Tree->Selected(), historical->Child(0));
  EXPECT_EQ(historical->Child(0)->Element().GetAttribute("received"), "");  // loaded again in its new place
}

}  // namespace
