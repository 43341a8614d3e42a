// The analysis window's model over the stand-in's sample project 101: the tree, the commands'
// states by node and rights, the lock and the MSXML 4 mode, scenarios run through the queue on
// both solvers against an optimum computed here, stopping a run, run errors as messages, the
// clipboard, the order and the baseline comparison.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelUserLocks.h"
#include "client/optimization/UnitBidOptimizationAnalysis.h"
#include "platform/rtl/MainLoop.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/optimization/ScenarioTestSupport.h"
#include "tools/localservice/LocalStore.h"

using namespace scenario_test;

namespace {

constexpr const char* Op = "quarnel-optimization-1.0";

// The cheapest award of every entry of a model without rules, worked out from the bids here:
// an entry bid before the item bid of the same bidder, prices per unit of the item's pricedper.
std::string CheapestAwards(const TXMLNode& event, const std::set<std::string>& excluded = {}) {
  EnsureSelectionNamespace(event, "op", "xmlns:op='quarnel-optimization-1.0'");
  std::string text;
  for (const TXMLNode& entry : event.SelectNodes("op:itemgroups/op:itemgroup/op:itemgroupitem")) {
    const std::string id = entry.GetAttribute("boitemgroupitemid");
    if (excluded.count(id) || XmlStrToFloat(entry.GetAttribute("quantity")) <= 0) continue;
    const TXMLNode item = event.SelectSingleNode("op:items/op:item[@boitemid='" + entry.GetAttribute("boitemid") + "']");
    const double per = item.GetAttribute("pricedper").empty() ? 1 : XmlStrToFloat(item.GetAttribute("pricedper"));
    std::string best;
    double bestPrice = 0;
    for (const TXMLNode& bid : event.SelectNodes("op:bids/op:bid")) {
      TXMLNode price = bid.SelectSingleNode("op:biditem[@boitemgroupitemid='" + id + "']");
      if (!price) price = bid.SelectSingleNode("op:biditem[@boitemid='" + entry.GetAttribute("boitemid") + "']");
      if (!price) continue;
      const double unit = XmlStrToFloat(price.GetAttribute("bidamount")) / per;
      if (best.empty() || unit < bestPrice) {
        best = bid.GetAttribute("eventattendeeid");
        bestPrice = unit;
      }
    }
    text += (text.empty() ? "" : " ") + id + ">" + best + "=" + entry.GetAttribute("quantity");
  }
  return text;
}

template <class Condition>
bool PumpUntil(TManualLoop& loop, Condition condition) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    loop.WaitAndRunPending(20);
  }
  return true;
}

// The rights of a test: project permissions on project 101 and subdomain permissions.
struct TRights {
  std::set<int> Project;
  std::set<int> Subdomain;
  bool Inside = false;
};

TRights AllRights() { return {{801, 802, 803, 804, 806, 807}, {402, 403, 404, 405, 415, 416}, false}; }

class Analysis : public ::testing::Test, public permission_test::TSignedInWorld {
protected:
  Analysis() {
    GXslRootFolder = SourceDir() + "/xslroot/en/";
    SetQuarnelUserLockUI(&LockUI);
  }
  ~Analysis() override {
    SetQuarnelUserLockUI(nullptr);
    GXslRootFolder = FXslRoot;
    SetSolverChoice(FChoice);
  }

  TBidOptimizationAnalysisServices Services() {
    TBidOptimizationAnalysisServices services = DefaultBidOptimizationAnalysisServices();
    services.UserId = [] { return std::string("42"); };
    services.InsideSubdomain = [this] { return Rights.Inside; };
    services.SubdomainPermission = [this](int permission) { return Rights.Subdomain.count(permission) > 0; };
    services.ProjectPermission = [this](int permission, int) { return Rights.Project.count(permission) > 0; };
    services.AttendeePermission = SampleAttendeePermission;
    return services;
  }
  std::unique_ptr<TBidOptimizationAnalysis> Open() {
    auto analysis = std::make_unique<TBidOptimizationAnalysis>(Services(), &Loop);
    analysis->OnError = [this](const std::string& text) { Errors.push_back(text); };
    EXPECT_TRUE(analysis->Open(LoadXML("<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"101\" unsealeddatetime=\"2026-10-01T12:00:00\"/>")));
    return analysis;
  }
  static TOptimizationNode* Find(TOptimizationNode* node, const std::function<bool(TOptimizationNode*)>& test) {
    if (!node) return nullptr;
    if (test(node)) return node;
    for (auto& child : node->Children)
      if (TOptimizationNode* found = Find(child.get(), test)) return found;
    return nullptr;
  }
  static TOptimizationNode* Scenario(TBidOptimizationAnalysis& a, const std::string& id) {
    return Find(a.Root(), [&](TOptimizationNode* n) {
      return IsScenarioKind(n->Kind) && n->Element.GetAttribute("boscenarioid") == id;
    });
  }
  static TOptimizationNode* ChildOfKind(TOptimizationNode* node, int kind) {
    return Find(node, [&](TOptimizationNode* n) { return n->Kind == kind; });
  }
  TXMLNode Stored(const std::string& id) {
    const std::optional<std::string> xml = Service->Store().ObjectXml({"qn:scenario", id});
    if (!xml) return {};
    const TXMLNode scenario = LoadXML(*xml);
    EnsureSelectionNamespace(scenario, "op", "xmlns:op='quarnel-optimization-1.0'");
    return scenario;
  }
  std::string StoredAwards(const std::string& id) {
    const TXMLNode scenario = Stored(id);
    return scenario ? Awards(scenario.SelectSingleNode("op:solution")) : std::string();
  }
  // Runs the scenario through the queue to its end; the service's status checks do not wait.
  void RunToEnd(TBidOptimizationAnalysis& a, TOptimizationNode* node) {
    const int job = a.Queue().AddJob("", "");
    a.Queue().GetJobHandler(job).Wait = [](int, const std::atomic<bool>&) {};
    node->Element.SetAttribute("queueid", std::to_string(job));
    a.Select(node);
    a.RunScenario(node);
    ASSERT_TRUE(PumpUntil(Loop, [&] { return !a.Queue().Busy() && a.RunningJobId < 0 && !a.Queue().Pending().size(); }));
    Loop.RunPending();
  }

  TRights Rights = AllRights();
  TManualLoop Loop;
  TScriptedQuarnelPrompt Prompt;
  TQuarnelPromptScope Scope{Prompt};
  TScriptedQuarnelUserLockUI LockUI;
  std::vector<std::string> Errors;

private:
  std::string FXslRoot = GXslRootFolder;
  uint8_t FChoice = SolverChoice();
};

TEST_F(Analysis, TheTreeShowsTheGroupsTheSampleScenariosAndTheirNodesOnceLoaded) {
  auto a = Open();
  ASSERT_TRUE(a->Root());
  std::vector<int> groups;
  for (auto& child : a->Root()->Children) groups.push_back(child->Kind);
  EXPECT_EQ(groups, (std::vector<int>{okPublished, okMyScenarios, okUnpublished, okScenarioComparison}));
  EXPECT_EQ(a->MyAttendeeId, "500");
  EXPECT_TRUE(a->IsAttendee);
  EXPECT_EQ(a->BaselineScenarioId, 9001) << "the first published scenario";
  TOptimizationNode* published = Scenario(*a, "9001");
  ASSERT_TRUE(published);
  EXPECT_EQ(published->Parent->Kind, okPublished);
  EXPECT_TRUE(published->HasChildren);
  EXPECT_TRUE(published->Children.empty()) << "listed without content";
  EXPECT_EQ(Scenario(*a, "9002")->Parent->Kind, okMyScenarios);
  // The bidders got the colour table's entries in order; the carrier is no bidder.
  EXPECT_EQ(a->EventXml.SelectSingleNode("op:attendees/op:attendee[@eventattendeeid='501']").GetAttribute("color"), "#FF0000");
  EXPECT_EQ(a->EventXml.SelectSingleNode("op:attendees/op:attendee[@eventattendeeid='506']").GetAttribute("color"), "#0000FF");

  Service->ClearRequests();
  a->Expand(published);
  a->Expand(published);
  EXPECT_EQ(RequestsOf("scenario").size(), 1u) << "expanding again sends nothing";
  std::vector<int> kinds;
  for (auto& child : published->Children) kinds.push_back(child->Kind);
  // A freight scenario of a freight model: the freight reports too.
  EXPECT_EQ(kinds, (std::vector<int>{1, 7, 9, 24, 32, 26, 28, 29, 34, 30, 27, 25, 31}));
  EXPECT_EQ(published->Element.GetAttribute("received"), "true");

  // Without 801 there is no "My Scenarios", without 802 no "Unpublished Scenarios".
  Rights.Project = {};
  a->BuildTree();
  groups.clear();
  for (auto& child : a->Root()->Children) groups.push_back(child->Kind);
  EXPECT_EQ(groups, (std::vector<int>{okPublished, okScenarioComparison}));
}

// The states of the commands by the kind of node selected and the rights held.
TEST_F(Analysis, CommandStatesFollowTheNodeAndTheRights) {
  struct TCase {
    const char* Name;
    TRights Rights;
    const char* Node;  // "root", "published", "9001", "9001-award", "9002", "9002-limits"
    bool NewScenario, Delete, Copy, Cut, Run, Publish, PublishScenario, UnpublishScenario, NewModelElement, Edit;
  };
  const TRights none{{}, {}, false};
  const TRights create{{801}, {}, false};
  const TRights insideAll{{}, {402, 403, 404, 405}, true};
  const TRights insideCreateOnly{{801, 802, 803, 804}, {402}, true};
  const TCase cases[] = {
      {"root, all rights", AllRights(), "root", true, false, false, false, false, false, false, false, false, false},
      {"root, no rights", none, "root", false, false, false, false, false, false, false, false, false, false},
      {"published scenario", AllRights(), "9001", true, false, true, false, true, true, false, true, false, false},
      {"published scenario without 801 copies nothing", none, "9001", false, false, false, false, true, true, false, true, false, false},
      {"report below the published one", AllRights(), "9001-award", true, false, false, false, true, true, false, true, false, false},
      {"own unpublished scenario", AllRights(), "9002", true, true, true, true, true, true, true, false, true, true},
      {"own unpublished, only 801", create, "9002", true, true, true, true, true, true, true, false, true, true},
      {"limit constraints of the own one", create, "9002-limits", true, true, true, true, true, true, true, false, true, false},
      {"inside the subdomain with all four", insideAll, "9002", true, true, true, true, true, true, true, false, true, true},
      {"inside with 402 only: no new scenario", insideCreateOnly, "9002", false, true, true, true, true, true, true, false, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Rights = c.Rights;
    // The tree of the rights (My Scenarios needs project permission 801 in any case).
    Rights.Project.insert(801);
    auto a = Open();
    Rights = c.Rights;
    TOptimizationNode* node = a->Root();
    const std::string which = c.Node;
    if (which == "published") node = a->FindNodeOfKind(okPublished);
    if (which.rfind("9001", 0) == 0) node = Scenario(*a, "9001");
    if (which.rfind("9002", 0) == 0) node = Scenario(*a, "9002");
    ASSERT_TRUE(node);
    if (which.find('-') != std::string::npos) {
      a->Expand(node);
      node = which.find("award") != std::string::npos ? ChildOfKind(node, okAwardReport) : ChildOfKind(node, 11);
      ASSERT_TRUE(node);
    }
    a->Select(node);
    const TOptimizationActionStates s = a->ActionStates();
    EXPECT_EQ(s.NewScenario, c.NewScenario);
    EXPECT_EQ(s.Delete, c.Delete);
    EXPECT_EQ(s.Copy, c.Copy);
    EXPECT_EQ(s.Cut, c.Cut);
    EXPECT_EQ(s.RunScenario, c.Run);
    EXPECT_EQ(s.Publish, c.Publish);
    EXPECT_EQ(s.PublishScenario, c.PublishScenario);
    EXPECT_EQ(s.UnpublishScenario, c.UnpublishScenario);
    EXPECT_EQ(s.NewModelElement, c.NewModelElement);
    EXPECT_EQ(s.Edit, c.Edit);
    EXPECT_EQ(s.ExportData, which == "9001-award") << "only the solved scenario, once loaded, exports data";
    EXPECT_FALSE(s.StopScenario);
    EXPECT_FALSE(s.Paste) << "nothing copied yet";
  }
}

TEST_F(Analysis, TheLockOfTypeFourAndTheMsxml4ModeLastWhileTheWindowIsOpen) {
  ASSERT_FALSE(GUseMSXML4);
  auto a = Open();
  EXPECT_TRUE(GUseMSXML4);
  EXPECT_NE(GMSXML4Namespaces.find("quarnel-optimization-1.0"), std::string::npos);
  const std::vector<std::string> locks = RequestsOf("userlock");
  ASSERT_FALSE(locks.empty());
  const TXMLNode grant = LoadXML(locks.front());
  EXPECT_EQ(grant.GetAttribute("requesttype"), "grant");
  EXPECT_EQ(grant.GetAttribute("userlocktypeid"), "4");
  EXPECT_EQ(grant.GetAttribute("applicationid"), "42");

  // A second window of the same user meets the lock and is cancelled: not opened, mode as it was.
  LockUI.Answers.push_back(lcCancel);
  auto second = std::make_unique<TBidOptimizationAnalysis>(Services(), &Loop);
  EXPECT_FALSE(second->Open(LoadXML("<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"101\"/>")));
  ASSERT_EQ(LockUI.Dialogs.size(), 1u);
  EXPECT_NE(LockUI.Dialogs[0].Message.find("already accessing optimization"), std::string::npos);
  EXPECT_EQ(LockUI.Dialogs[0].ReadOnlyCaption, "&No");
  EXPECT_TRUE(GUseMSXML4) << "the first window is still open";

  Service->ClearRequests();
  a->Close();
  EXPECT_FALSE(GUseMSXML4);
  EXPECT_TRUE(GMSXML4Namespaces.empty());
  ASSERT_EQ(RequestsOf("userlock").size(), 1u);
  EXPECT_EQ(LoadXML(RequestsOf("userlock").front()).GetAttribute("requesttype"), "unlock");
  // Released: another window gets it.
  auto third = Open();
  EXPECT_TRUE(third->UserLock().Locked());
}

TEST_F(Analysis, AScenarioRunsThroughTheQueueOnBothSolversToTheCheapestAward) {
  for (const uint8_t choice : {SolverChoiceLocal, SolverChoiceService}) {
    SCOPED_TRACE(choice == SolverChoiceLocal ? "local solver" : "service's solver");
    SetSolverChoice(choice);
    auto a = Open();
    a->Select(a->FindNodeOfKind(okMyScenarios));
    a->NewScenario();
    TOptimizationNode* node = a->Selected();
    ASSERT_TRUE(node && node->Kind == okScenario);
    const std::string id = node->Element.GetAttribute("boscenarioid");
    ASSERT_FALSE(id.empty()) << "the service numbered the new scenario";
    // Plant North's coil is left out.
    TXMLNode model = node->Element.SelectSingleNode("op:scenario");
    AppendElementNS(AppendElementNS(model, "op:excludeitems", {}, Op), "op:excludeitem", {}, Op)
        .SetAttribute("boitemgroupitemid", "501");
    a->SaveScenarioNode(node, false);
    node = Scenario(*a, id);
    RunToEnd(*a, node);
    EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors.front());
    node = Scenario(*a, id);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->Kind, okScenario);
    EXPECT_FALSE(node->Element.HasAttribute("executing"));
    const std::string expected = CheapestAwards(LoadXML(SampleModel()), {"501"});
    EXPECT_EQ(StoredAwards(id), expected) << "the stored award is the cheapest one";
    EXPECT_EQ(Stored(id).SelectSingleNode("op:solution").GetAttribute("solver"),
              choice == SolverChoiceLocal ? "LPSolve" : "CPLEX");
    EXPECT_FALSE(Stored(id).HasAttribute("queueid")) << "the client's markers are not stored";
    EXPECT_FALSE(Stored(id).HasAttribute("treenodeid"));
    a->Close();

    // A new session finds the scenario with its award.
    auto again = Open();
    TOptimizationNode* loaded = Scenario(*again, id);
    ASSERT_TRUE(loaded);
    again->Expand(loaded);
    loaded = Scenario(*again, id);
    EXPECT_EQ(Awards(loaded->Element.SelectSingleNode("op:solution")), expected);
  }
}

TEST_F(Analysis, ARunningScenarioStopsWhenAsked) {
  SetSolverChoice(SolverChoiceService);
  auto a = Open();
  TOptimizationNode* node = Scenario(*a, "9001");
  a->Expand(node);
  node = Scenario(*a, "9001");
  // The stand-in's solver keeps this model running until it is cancelled.
  node->Element.SetAttribute("name", "standin-slow");
  const int job = a->Queue().AddJob("", "");
  std::atomic<int> waits{0};
  a->Queue().GetJobHandler(job).Wait = [&waits](int, const std::atomic<bool>& stop) {
    ++waits;
    while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  node->Element.SetAttribute("queueid", std::to_string(job));
  a->Select(node);
  a->RunScenario(node);
  ASSERT_TRUE(PumpUntil(Loop, [&] { return a->RunningJobId == job && waits > 0; }));
  EXPECT_EQ(Scenario(*a, "9001")->Kind, okScenarioRunning);
  EXPECT_TRUE(a->ActionStates().StopScenario);
  EXPECT_FALSE(a->ActionStates().RunScenario);
  Prompt.ExpectMessageDlg("stop the currently running scenario", mrOk);
  a->StopScenario();
  ASSERT_TRUE(PumpUntil(Loop, [&] { return a->RunningJobId < 0 && !a->Queue().Busy(); }));
  Loop.RunPending();
  EXPECT_EQ(Scenario(*a, "9001")->Kind, okScenario);
  EXPECT_EQ(RequestsOf("solverequest").size() >= 3, true);
  bool cancelled = false;
  for (const std::string& request : RequestsOf("solverequest"))
    cancelled = cancelled || request.find("cancelmodel") != std::string::npos;
  EXPECT_TRUE(cancelled) << "the service was told to cancel";
  // Stopping when nothing runs does nothing.
  Prompt.ExpectMessageDlg("stop the currently running scenario", mrOk);
  a->StopScenario();
  EXPECT_TRUE(Prompt.Done());
}

TEST_F(Analysis, RunErrorsBecomeTheScenariosMessageAndStatus) {
  SetSolverChoice(SolverChoiceLocal);
  auto a = Open();
  // A rule of a type the installed model builder does not know, added to the sample's
  // constrained scenario.
  TOptimizationNode* constrained = Scenario(*a, "9002");
  a->Expand(constrained);
  constrained = Scenario(*a, "9002");
  const TXMLNode quality = AppendElementNS(constrained->Element.SelectSingleNode("op:scenario/op:constraints"),
                                           "op:constraint", {}, Op);
  quality.SetAttribute("constrainttypeid", "4");
  quality.SetAttribute("name", "Quality first");
  RunToEnd(*a, constrained);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_NE(Errors[0].find("\"Quality first\" is of type 4"), std::string::npos) << Errors[0];
  EXPECT_EQ(Scenario(*a, "9002")->Kind, okScenario);
  EXPECT_FALSE(Stored("9002").SelectSingleNode("op:solution")) << "nothing was saved";

  // A custom rule no award can meet: the run ends infeasible, stored with that status.
  Errors.clear();
  a->Select(a->FindNodeOfKind(okMyScenarios));
  a->NewScenario();
  TOptimizationNode* node = a->Selected();
  const std::string id = node->Element.GetAttribute("boscenarioid");
  const TXMLNode constraints = node->Element.SelectSingleNode("op:scenario/op:constraints");
  const TXMLNode rule = AppendElementNS(constraints, "op:constraint", {}, Op);
  rule.SetAttribute("constraintid", "C-9");
  rule.SetAttribute("constrainttypeid", "0");
  rule.SetAttribute("name", "Almost nothing");
  rule.SetAttribute("constraint", "s.t. AlmostNothing: sum{i in I, b in B} AVolumeAwarded[i, b] <= 1;");
  a->SaveScenarioNode(node, false);
  RunToEnd(*a, Scenario(*a, id));
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_NE(Errors[0].find("has no solution"), std::string::npos) << Errors[0];
  EXPECT_EQ(Stored(id).SelectSingleNode("op:solution").GetAttribute("status"), "3");
}

// The constraint commands: a new rule appended through its editor, an edited one put in place,
// both saved with the scenario (whose award must be found again), and a type without an editor.
TEST_F(Analysis, ConstraintsAreEditedThroughTheirEditorsAndSavedWithTheScenario) {
  auto a = Open();
  TOptimizationNode* scenario = Scenario(*a, "9002");
  a->Expand(scenario);
  a->Select(Scenario(*a, "9002"));
  std::vector<int> opened;
  std::string handed;
  a->ConstraintEditor = [&](int type, const std::string& xml, const TXMLNode& event, const TXMLNode& node, std::string& result) {
    opened.push_back(type);
    handed = xml;
    EXPECT_EQ(event.GetAttribute("internaleventid"), "101");
    EXPECT_EQ(node.GetAttribute("boscenarioid"), "9002");
    const TXMLNode rule = LoadXML(xml);
    rule.SetAttribute("name", type == 2 ? "Bids Inc at most 1000 t" : "At most three bidders");
    if (type == 2) rule.SetAttribute("amounttype", "max");
    if (type == 5) rule.SetAttribute("maxbidders", "3");
    result = rule.Xml();
    return true;
  };
  EXPECT_TRUE(a->NewConstraint(2));
  EXPECT_NE(handed.find("constrainttypeid=\"2\""), std::string::npos) << handed;
  TXMLNode stored = Stored("9002");
  EXPECT_TRUE(stored.SelectSingleNode("op:scenario/op:constraints/op:constraint[@name = 'Bids Inc at most 1000 t'][@amounttype = 'max']"));
  EXPECT_FALSE(stored.SelectSingleNode("op:solution"));
  // The existing exclusion, edited in place: still two exclusions' worth of rules, one changed.
  TOptimizationNode* node = Scenario(*a, "9002");
  const TXMLNode exclusion = node->Element.SelectSingleNode("op:scenario/op:constraints/op:constraint[@constraintid = 'C-1']");
  ASSERT_TRUE(exclusion);
  EXPECT_TRUE(a->EditConstraintElement(exclusion, false));
  stored = Stored("9002");
  EXPECT_EQ(stored.SelectNodes("op:scenario/op:constraints/op:constraint").Length(), 3);
  EXPECT_EQ(stored.SelectSingleNode("op:scenario/op:constraints/op:constraint[@constraintid = 'C-1']").GetAttribute("maxbidders"), "3");
  EXPECT_EQ(opened, (std::vector<int>{2, 5}));
  // A constraint type without an editor.
  const TXMLNode unknown = LoadXML("<op:constraint xmlns:op='quarnel-optimization-1.0' constrainttypeid='4'/>");
  try {
    a->EditConstraintElement(unknown, true);
    ADD_FAILURE() << "opened";
  } catch (const EQuarnelError& error) {
    EXPECT_STREQ(error.what(), "Unknown constraint type");
  }
  // Cancelled: nothing changes.
  a->ConstraintEditor = [](int, const std::string&, const TXMLNode&, const TXMLNode&, std::string&) { return false; };
  EXPECT_FALSE(a->NewConstraint(1));
  EXPECT_EQ(Stored("9002").SelectNodes("op:scenario/op:constraints/op:constraint").Length(), 3);
}

TEST_F(Analysis, TheClipboardCopiesCutsAndPastesWhatTheNodeHolds) {
  auto a = Open();
  TOptimizationNode* scenario = Scenario(*a, "9002");
  a->Expand(scenario);
  scenario = Scenario(*a, "9002");
  // Two limit constraints and an allocation in the own scenario.
  const TXMLNode constraints = scenario->Element.SelectSingleNode("op:scenario/op:constraints");
  for (const char* id : {"L-1", "L-2"}) {
    const TXMLNode limit = AppendElementNS(constraints, "op:constraint", {}, Op);
    limit.SetAttribute("constraintid", id);
    limit.SetAttribute("constrainttypeid", "2");
    limit.SetAttribute("name", std::string("Limit ") + id);
  }
  a->SaveScenarioNode(scenario, false);
  scenario = Scenario(*a, "9002");
  TOptimizationNode* limits = ChildOfKind(scenario, 11);
  ASSERT_TRUE(limits);
  EXPECT_EQ(limits->Children.size(), 2u);
  a->Select(limits);
  a->CopySelected();
  const TXMLNode copied = LoadXML(a->ClipboardXml);
  EXPECT_EQ(copied.NodeName(), "op:constraints");
  EXPECT_EQ(copied.ChildNodes().Length(), 2) << "only the limit constraints";
  EXPECT_EQ(a->ClipboardXml.find("treenode"), std::string::npos);
  EXPECT_TRUE(a->ActionStates().Paste);

  // Cutting them removes exactly those; pasting brings them back with new ids.
  a->CutSelected();
  TXMLNode stored = Stored("9002");
  EXPECT_EQ(stored.SelectNodes("op:scenario/op:constraints/op:constraint").Length(), 2) << "the sample's own two stay";
  a->Select(Scenario(*a, "9002"));
  a->Paste();
  stored = Stored("9002");
  ASSERT_EQ(stored.SelectNodes("op:scenario/op:constraints/op:constraint[@constrainttypeid='2']").Length(), 2);
  for (const TXMLNode& limit : stored.SelectNodes("op:scenario/op:constraints/op:constraint[@constrainttypeid='2']"))
    EXPECT_NE(limit.GetAttribute("constraintid").rfind("L-", 0), 0u) << "a new id";

  // A copied scenario carries no solution; pasted, it is a new, unpublished one of the user.
  TOptimizationNode* solved = Scenario(*a, "9001");
  a->Select(solved);
  a->CopySelected();
  EXPECT_EQ(a->ClipboardXml.find("op:solution"), std::string::npos);
  const std::vector<TStoreKey> before = Service->Store().Objects("qn:scenario");
  a->Select(a->FindNodeOfKind(okPublished));
  a->Paste();
  const std::vector<TStoreKey> after = Service->Store().Objects("qn:scenario");
  ASSERT_EQ(after.size(), before.size() + 1);
  TOptimizationNode* pasted = nullptr;
  for (auto& child : a->FindNodeOfKind(okMyScenarios)->Children)
    if (child->Element.GetAttribute("name") == "Lowest cost") pasted = child.get();
  ASSERT_TRUE(pasted) << "under My Scenarios";
  EXPECT_EQ(pasted->Element.GetAttribute("publishtypeid"), "0");
  EXPECT_NE(pasted->Element.GetAttribute("boscenarioid"), "9001");
  EXPECT_FALSE(pasted->Element.SelectSingleNode("op:solution"));

  // Text that is no element of the vocabulary is refused.
  a->ClipboardXml = "<qn:event xmlns:qn=\"quarnel-node-2.2\"/>";
  a->Select(Scenario(*a, "9002"));
  EXPECT_THROW(a->Paste(), EQuarnelError);
  a->ClipboardXml = "not xml";
  EXPECT_THROW(a->Paste(), EQuarnelError);
}

TEST_F(Analysis, MovingScenariosAndSavingTheOrderNumbersTheIdleOnes) {
  auto a = Open();
  // Two more scenarios of the user.
  for (int i = 0; i < 2; ++i) {
    a->Select(a->FindNodeOfKind(okMyScenarios));
    a->NewScenario();
  }
  TOptimizationNode* mine = a->FindNodeOfKind(okMyScenarios);
  ASSERT_EQ(mine->Children.size(), 4u);  // the sample's 9002 and 9003, and the two new ones
  TOptimizationNode* last = mine->Children.back().get();
  const std::string lastId = last->Element.GetAttribute("boscenarioid");
  a->Select(mine->Children[2].get());
  EXPECT_TRUE(a->ActionStates().MoveDown);
  a->MoveSelected(false);  // the last but one goes to the end
  EXPECT_EQ(mine->Children[2]->Element.GetAttribute("boscenarioid"), lastId);
  EXPECT_TRUE(a->ActionStates().SaveOrder);
  // The listing follows the tree.
  std::vector<std::string> listed;
  for (const TXMLNode& s : a->ScenarioListXml.SelectNodes("qn:scenarios/qn:scenario")) listed.push_back(s.GetAttribute("boscenarioid"));
  EXPECT_EQ(listed.back(), mine->Children[3]->Element.GetAttribute("boscenarioid"));

  Service->ClearRequests();
  a->SaveScenarioOrder();
  EXPECT_FALSE(a->ActionStates().SaveOrder);
  const std::vector<std::string> updates = RequestsOf("update");
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_NE(updates[0].find("qn:scenarioorder"), std::string::npos);
  // 9001 is first (0) under Published; then the user's four.
  EXPECT_EQ(Stored("9001").GetAttribute("treevieworderid"), "0");
  EXPECT_EQ(Stored(lastId).GetAttribute("treevieworderid"), "3");
  EXPECT_EQ(Stored(mine->Children[3]->Element.GetAttribute("boscenarioid")).GetAttribute("treevieworderid"), "4");
}

TEST_F(Analysis, TheBaselineComparisonShowsEachScenarioBesideTheBaseline) {
  SetSolverChoice(SolverChoiceLocal);
  auto a = Open();
  a->Select(a->FindNodeOfKind(okMyScenarios));
  a->NewScenario();
  TOptimizationNode* node = a->Selected();
  const std::string id = node->Element.GetAttribute("boscenarioid");
  AppendElementNS(AppendElementNS(node->Element.SelectSingleNode("op:scenario"), "op:excludeitems", {}, Op),
                  "op:excludeitem", {}, Op)
      .SetAttribute("boitemgroupitemid", "501");
  a->SaveScenarioNode(node, false);
  RunToEnd(*a, Scenario(*a, id));

  // The baseline menu lists the published one checked, then the user's own.
  const std::vector<TScenarioMenuItem> baseline = a->BaselineMenu();
  ASSERT_GE(baseline.size(), 3u);
  EXPECT_EQ(baseline[0].ScenarioId, "9001");
  EXPECT_TRUE(baseline[0].Checked);
  EXPECT_TRUE(baseline[1].Separator);
  a->ToggleCompared(id);
  const std::vector<TScenarioMenuItem> compare = a->CompareMenu();
  EXPECT_FALSE(compare[0].Enabled) << "the baseline cannot be unchecked";

  node = Scenario(*a, id);
  TOptimizationNode* award = ChildOfKind(node, okAwardReport);
  ASSERT_TRUE(award);
  a->Select(award);
  const std::string html = a->RenderSelected();
  const TXMLNode comparison = Scenario(*a, id)->Element.SelectSingleNode("op:scenario/op:scenariocomparison");
  ASSERT_TRUE(comparison);
  ASSERT_EQ(comparison.SelectNodes("op:comparescenario").Length(), 2);
  const TXMLNode own = comparison.SelectSingleNode("op:comparescenario[1]");
  const TXMLNode base = comparison.SelectSingleNode("op:comparescenario[@baseline='1']");
  EXPECT_EQ(base.GetAttribute("boscenarioid"), "9001");
  // Leaving out 700 t at 598.40 saves 418,880.00.
  EXPECT_NEAR(XmlStrToFloat(base.GetAttribute("objectivevalue")) - XmlStrToFloat(own.GetAttribute("objectivevalue")),
              418880, 1e-6);
  EXPECT_NE(html.find("\xE2\x82\xAC-418,880.00"), std::string::npos) << "the difference in the page";
  EXPECT_NE(html.find("Lowest cost (baseline)"), std::string::npos);

  // The project's comparison report: both side by side.
  a->Select(a->FindNodeOfKind(okScenarioComparison));
  const std::string report = a->RenderSelected();
  EXPECT_NE(report.find("Winners by entry"), std::string::npos);
  EXPECT_NE(report.find("\xE2\x82\xAC-418,880.00"), std::string::npos);

  // Deleting the baseline resets it to none.
  a->Select(Scenario(*a, "9001"));
  EXPECT_FALSE(a->ActionStates().Delete) << "published";
  a->Select(Scenario(*a, id));
  a->ChooseBaseline(id);
  Prompt.ExpectMessageDlg("delete the selected scenario", mrOk);
  a->DeleteSelected();
  EXPECT_EQ(a->BaselineScenarioId, -1);
  EXPECT_TRUE(a->ComparedScenarioIds.empty());
  EXPECT_FALSE(Stored(id)) << "deleted in the store";
  EXPECT_FALSE(Scenario(*a, id));
}

TEST_F(Analysis, PageCallBacksSelectNodesOrRunActions) {
  auto a = Open();
  TOptimizationNode* scenario = Scenario(*a, "9002");
  a->Select(scenario);
  // An XPath below the scenario selects that element's node.
  a->ExecuteWebAction("op:scenario/op:constraints/op:constraint[@constraintid='C-1']", "");
  ASSERT_TRUE(a->Selected());
  EXPECT_EQ(a->Selected()->Kind, okConstraint);
  EXPECT_EQ(a->Selected()->Element.GetAttribute("name"), "At most two bidders");
  // One that selects nothing, or is no XPath, is not available.
  EXPECT_THROW(a->ExecuteWebAction("op:scenario/op:constraints/op:constraint[@constraintid='none']", ""), EQuarnelError);
  EXPECT_THROW(a->ExecuteWebAction("op:scenario/((", ""), EQuarnelError);
  // An action that does not run says so; an unknown one does nothing.
  std::vector<std::string> ran;
  a->RunAction = [&](const std::string& name) {
    ran.push_back(name);
    return name == "ActionEditConstraintWeb" ? 2 : 0;
  };
  Prompt.ExpectMessageDlg("This action is not available at this time.", mrOk);
  a->ExecuteWebAction("ActionEditConstraintWeb", "C-1");
  EXPECT_EQ(a->WebActionData, "C-1");
  a->ExecuteWebAction("ActionNoSuchThing", "x");
  EXPECT_EQ(ran, (std::vector<std::string>{"ActionEditConstraintWeb", "ActionNoSuchThing"}));
  EXPECT_TRUE(Prompt.Done());
}

// Each group page lists the scenarios of its group only, an attendee's page that attendee's
// unpublished ones. Beside the sample's two, a colleague of the buyer who may create scenarios
// (listed under "Unpublished Scenarios") holds a published and an unpublished one, and the
// carrier, who is listed nowhere, an unpublished one.
TEST_F(Analysis, GroupAndAttendeePagesListTheirOwnScenarios) {
  auto a = Open();
  // The sample's scenarios are all the buyer's own: nobody's are left to "Unpublished Scenarios".
  a->Select(ChildOfKind(a->Root(), okUnpublished));
  EXPECT_NE(a->RenderSelected().find("There are no scenarios here."), std::string::npos);
  // The model's page counts and lists its four bidders; the carrier, who has a colour of its own, bids nothing.
  a->Select(a->Root());
  const std::string model = a->RenderSelected();
  EXPECT_NE(model.find("<th>Bidders</th><td>4</td>"), std::string::npos);
  EXPECT_EQ(model.find("Harbor Box Co."), std::string::npos);

  a->EventXml.SelectSingleNode("op:attendees").AppendChild(LoadXML(
      "<op:attendee xmlns:op=\"quarnel-optimization-1.0\" xmlns:qn=\"quarnel-node-2.2\" eventattendeeid=\"510\""
      " userid=\"50\" isenabled=\"1\" companyname=\"Buyer Ltd\" firstname=\"Per\" lastname=\"Planner\">"
      "<qn:permissions objectid=\"101\" permissionmoduleid=\"1\" permissionroleid=\"1\" userid=\"50\"/></op:attendee>"));
  const TXMLNode listing = a->ScenarioListXml.SelectSingleNode("qn:scenarios");
  for (const char* scenario : {"boscenarioid=\"9101\" eventattendeeid=\"510\" name=\"Colleague draft\" publishtypeid=\"0\"",
                               "boscenarioid=\"9102\" eventattendeeid=\"510\" name=\"Colleague published\" publishtypeid=\"2\"",
                               "boscenarioid=\"9103\" eventattendeeid=\"505\" name=\"Carrier draft\" publishtypeid=\"0\""})
    listing.AppendChild(
        LoadXML(std::string("<qn:scenario xmlns:qn=\"quarnel-node-2.2\" received=\"false\" ") + scenario + "/>"));
  a->BuildTree();
  ASSERT_TRUE(ChildOfKind(a->Root(), okAttendee));
  EXPECT_EQ(ChildOfKind(a->Root(), okAttendee)->Element.GetAttribute("eventattendeeid"), "510");

  const std::vector<std::string> names = {"Lowest cost", "At most two bidders, Bids Inc 30 %", "Colleague draft",
                                          "Colleague published", "Carrier draft"};
  struct TCase {
    int Kind;
    std::set<std::string> Listed;
  };
  const TCase cases[] = {
      {okRoot, {names.begin(), names.end()}},
      {okPublished, {"Lowest cost", "Colleague published"}},
      {okMyScenarios, {"At most two bidders, Bids Inc 30 %"}},
      {okUnpublished, {"Colleague draft"}},
      {okAttendee, {"Colleague draft"}},
  };
  for (const TCase& c : cases) {
    a->Select(ChildOfKind(a->Root(), c.Kind));
    const std::string html = a->RenderSelected();
    for (const std::string& name : names)
      EXPECT_EQ(html.find("<td>" + name + "</td>") != std::string::npos, c.Listed.count(name) > 0)
          << "kind " << c.Kind << ": " << name;
  }
}

// A run that found no award has no total cost on the scenario's page; an infeasible one names
// the constraints the solver found could not be met, or says that the solver does not name them.
TEST_F(Analysis, ARunWithoutAnAwardShowsNoTotalAndNamesWhatCouldNotBeMet) {
  auto a = Open();
  TOptimizationNode* node = Scenario(*a, "9001");
  ASSERT_TRUE(node);
  struct TCase {
    const char* What;
    const char* Solution;
    const char* Shown;  // the row of constraints not met, or none
  };
  const TCase cases[] = {
      {"a local run that names its rows",
       "<op:solution status='3' objectivevalue='1E30' solver='LPSolve'><op:infeasibility>"
       "<op:constraint name='Demand[I21]' infeasible='1'/><op:constraint name='C0P1A1Low' infeasible='1'/>"
       "</op:infeasibility></op:solution>",
       "<tr><th>Constraints not met</th><td>Demand[I21], C0P1A1Low</td></tr>"},
      {"the service's solver, which names none",
       "<op:solution status='3' objectivevalue='1E30' solver='CPLEX' error='CPLEX Error  1217: No solution exists.'/>",
       "<tr><th>Constraints not met</th><td>The solver does not name them.</td></tr>"},
      {"an unbounded run", "<op:solution status='4' objectivevalue='-1E30' solver='LPSolve'/>", nullptr},
      {"a stopped run", "<op:solution status='7' objectivevalue='1E30' solver='LPSolve'/>", nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TXMLNode element = node->Element;
    EnsureSelectionNamespace(element, "op", "xmlns:op='quarnel-optimization-1.0'");
    RemoveNodes(element, "op:solution");
    // "<op:solution " and the rest, with the namespace declared.
    element.AppendChild(LoadXML("<op:solution xmlns:op='quarnel-optimization-1.0' " + std::string(c.Solution).substr(13)));
    a->Select(node);
    const std::string html = a->RenderSelected();
    EXPECT_NE(html.find("<tr><th>Total cost</th><td>-</td></tr>"), std::string::npos) << html;
    EXPECT_EQ(html.find("1,000,000,000"), std::string::npos) << html;
    if (c.Shown) EXPECT_NE(html.find(c.Shown), std::string::npos) << html;
    else EXPECT_EQ(html.find("Constraints not met"), std::string::npos) << html;
  }
}

// A scenario's description keeps its line breaks (stored as "<br />") as line breaks, and its
// text stays text.
TEST_F(Analysis, TheDescriptionShowsItsLineBreaksAndNoMarkup) {
  auto a = Open();
  TOptimizationNode* node = Scenario(*a, "9001");
  ASSERT_TRUE(node);
  node->Element.SetAttribute("description", "First line<br />Second <b>line</b> & more<br />");
  a->Select(node);
  const std::string html = a->RenderSelected();
  EXPECT_NE(html.find("<p>First line<br>Second &lt;b&gt;line&lt;/b&gt; &amp; more<br></p>"), std::string::npos) << html;
  EXPECT_EQ(html.find("&lt;br /&gt;"), std::string::npos);
  EXPECT_EQ(html.find("<b>"), std::string::npos);
}

TEST_F(Analysis, EveryNodeKindRendersItsPage) {
  auto a = Open();
  TOptimizationNode* solved = Scenario(*a, "9001");
  a->Expand(solved);
  solved = Scenario(*a, "9001");
  std::vector<TOptimizationNode*> nodes;
  std::function<void(TOptimizationNode*)> all = [&](TOptimizationNode* n) {
    nodes.push_back(n);
    for (auto& child : n->Children) all(child.get());
  };
  all(a->Root());
  std::set<int> kinds;
  for (TOptimizationNode* n : nodes) {
    a->Select(n);
    const std::string html = a->RenderSelected();
    EXPECT_NE(html.find("<h1>"), std::string::npos) << "kind " << n->Kind;
    EXPECT_NE(html.find("id=\"ActionName\""), std::string::npos) << "kind " << n->Kind;
    kinds.insert(n->Kind);
  }
  EXPECT_GE(kinds.size(), 20u);
  // The award report of the solved scenario: a row per award and the total with its savings.
  a->Select(ChildOfKind(Scenario(*a, "9001"), okAwardReport));
  const std::string award = a->RenderSelected();
  EXPECT_NE(award.find("Paper Co"), std::string::npos);
  EXPECT_NE(award.find("\xE2\x82\xAC" "3,505,243.20"), std::string::npos) << "the total cost";
  // Against the original prices (given per the items' pricedper units), worked out from the sample
  // outside the program: 3,181,790.00 for the awards that have one, 227,106.80 saved.
  EXPECT_NE(award.find("\xE2\x82\xAC" "3,181,790.00"), std::string::npos) << "the original cost";
  EXPECT_NE(award.find("\xE2\x82\xAC" "227,106.80"), std::string::npos) << "the savings";
}

}  // namespace

// Attributes and adjustments go through their dialogs: a new one joins its scenario's list, an
// edited one takes the old one's place, and either saves the scenario without its award.
TEST_F(Analysis, AttributesAndAdjustmentsAreEditedThroughTheirDialogsAndSavedWithTheScenario) {
  auto a = Open();
  std::string seenXml;
  a->AttributeEditor = [&](const std::string& xml, const TXMLNode&, const TXMLNode& scenario, std::string& result) {
    seenXml = xml;
    EXPECT_EQ(scenario.GetAttribute("boscenarioid"), "9002");
    result = "<op:attribute xmlns:op=\"quarnel-optimization-1.0\" attributeid=\"AT-9\" attributetypeid=\"0\" name=\"Locals\">"
             "<op:attributelink applicationid=\"501\"/></op:attribute>";
    return true;
  };
  a->Select(Scenario(*a, "9002"));
  ASSERT_TRUE(a->EditAttributeElement(TXMLNode()));
  EXPECT_TRUE(seenXml.empty()) << "a new attribute starts empty";
  TXMLNode stored = Stored("9002");
  EXPECT_TRUE(stored.SelectSingleNode("op:scenario/op:attributes/op:attribute[@attributeid='AT-9']/op:attributelink[@applicationid='501']"));

  // The page of 9003 names its adjustment: the dialog edits it in place.
  a->AdjustmentEditor = [&](const std::string& xml, const TXMLNode&, const TXMLNode&, std::string& result) {
    const TXMLNode edited = LoadXML(xml);
    EXPECT_EQ(edited.GetAttribute("adjustmentid"), "AD-1");
    edited.SetAttribute("amount", "-4");
    result = edited.Xml();
    return true;
  };
  a->Select(Scenario(*a, "9003"));
  a->WebActionData = "AD-1";
  ASSERT_TRUE(a->EditAdjustmentWeb());
  stored = Stored("9003");
  ASSERT_EQ(stored.SelectNodes("op:scenario/op:adjustments/op:adjustment").Length(), 1);
  EXPECT_EQ(stored.SelectSingleNode("op:scenario/op:adjustments/op:adjustment").GetAttribute("amount"), "-4");
  // One the scenario does not hold is not available; a cancelled dialog changes nothing.
  a->WebActionData = "AD-404";
  Prompt.ExpectMessageDlg("This action is not available at this time.", mrOk);
  EXPECT_FALSE(a->EditAdjustmentWeb());
  EXPECT_TRUE(Prompt.Done());
  a->AdjustmentEditor = [](const std::string&, const TXMLNode&, const TXMLNode&, std::string&) { return false; };
  EXPECT_FALSE(a->EditAdjustmentElement(TXMLNode()));
  EXPECT_EQ(Stored("9003").SelectNodes("op:scenario/op:adjustments/op:adjustment").Length(), 1);
}
