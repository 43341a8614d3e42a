// The contract module's workspace through the stand-in over HTTPS: the triggers a new contract
// receives from its type, approval rules and approvals with the service's refusals, the folder
// trees and moves, the dashboard's figures against a count of the sample files, and the module's
// user settings, each saved in one session and seen in the next.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractApprovalRules.h"
#include "client/contracts/UnitQVContractDashboard.h"
#include "client/contracts/UnitQVContractFolders.h"
#include "client/contracts/UnitQVContractManagementUserSettings.h"
#include "client/contracts/UnitQVContractTriggers.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/contracts/UnitQVContracts.h"
#include "tests/TestPaths.h"
#include "tests/client/contracts/ContractServiceFixture.h"
#include "tools/localservice/LocalStore.h"

namespace {

namespace wf = contract_workflow;
using contract_test::ErrorOf;
using ContractWorkspace = contract_test::ContractService;

// Reads the bytes as they are, without line end conversion. A file that cannot be opened gives an
// empty text and no error at this point.
std::string SampleFile(const std::string& name) {
  std::ifstream in(SourceDir() + "/tools/localservice/data/answers/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Makes an object from little more than its element and id, to be filled by a request. Some tests
// put the changed values into the XML as well and send the object directly.
template <class T>
std::unique_ptr<T> Blank(const std::string& xml) {
  return TQVDataObjectFactory::CreateObjectFromXML<T>(permission_test::WithQn(xml), true);
}

// Asks the service anew at each call, so a result never shows changes that an earlier object holds
// but has not saved.
std::unique_ptr<TQVContractAdministration> Administration(TQuarnelServer& session) {
  auto administration = Blank<TQVContractAdministration>("<qn:contractadministration/>");
  RequestDataObject(session, *administration);
  return administration;
}

// The reference points into the administration, which must outlive it. A missing type throws and
// so ends the test, where a null result would have to be checked by each caller.
TQVContractType& TypeOf(TQVContractAdministration& administration, const std::string& id) {
  TQVContractTypeList& types = administration.GetContractTypes().GetList();
  for (int i = 0; i < types.Count(); ++i)
    if (types.GetItem(i).GetContractTypeID().GetAsString() == id) return types.GetItem(i);
  throw std::runtime_error("no type " + id);
}

// Follows the triggers from type 7101 through the client's copy, the save and a new session. What
// is checked at the end comes from the service, so a copy that existed only in the client's memory
// would not pass.
TEST_F(ContractWorkspace, ANewContractKeepsTheTriggersItReceivedFromItsTypeInTheNextSession) {
  auto first = Session();
  auto administration = Administration(*first);
  TQVContractType& type = TypeOf(*administration, "7101");
  auto contract = TQVContract::Create();
  contract->GetContractTypeID().SetAsString("7101");
  contract->GetName().SetAsString("Northwind Packaging - stretch hoods 2027");
  // The contract gets one party of its own with user 42 as owner before it is saved.
  TQVContractParty& own = contract->GetParties().AddParty();
  own.GetCompanyID().SetAsString("420");
  TQVContractPartyAttendee& owner = own.AddAttendee();
  owner.GetUserID().SetAsString("42");
  owner.GetIsOwner().SetAsBoolean(true);
  // Copying happens on the client before the save. The count is asserted at once, so that a failed
  // copy is told apart from a failed save.
  contract->CopyTypeTriggers(type);
  ASSERT_EQ(contract->GetTriggers().GetList().Count(), 3);
  ASSERT_TRUE(UpdateDataObject(*first, *contract));
  // The update writes the id given by the service back into the object; an integer here shows that
  // the contract was stored and no longer carries a temporary id.
  const std::string id = contract->GetContractID().GetAsString();
  ASSERT_TRUE(IsIntegerText(id));

  // Read through another session, so the checks below see the stored record.
  auto again = Contract(*Session(), id);
  TQVContractTriggerList& triggers = again->GetTriggers().GetList();
  ASSERT_EQ(triggers.Count(), 3);
  std::set<std::string> ids;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(triggers.GetItem(i).GetContractID().GetAsString(), id);
    // A copied trigger belongs to the contract. A type id left on it would tie it to the type as
    // well.
    EXPECT_FALSE(triggers.GetItem(i).GetContractTypeID().HasValue());
    ids.insert(triggers.GetItem(i).GetContractTriggerID().GetAsString());
    EXPECT_NO_THROW(triggers.GetItem(i).Validate()) << i;
  }
  EXPECT_EQ(ids.count("7411") + ids.count("7412") + ids.count("7413"), 0u) << "copies, not the type's own";
  TQVContractTrigger& mail = triggers.GetItem(0);
  ASSERT_NE(dynamic_cast<TQVContractEmailTrigger*>(&mail), nullptr);
  ASSERT_EQ(mail.GetTimes().GetList().Count(), 1);
  EXPECT_EQ(mail.GetTimes().GetList().GetItem(0).GetTimeSpan().GetAsFloat(), -60.0);
  // The nested records must follow the new trigger id. A time that still named the type's trigger
  // would belong to the wrong parent after the save.
  EXPECT_EQ(mail.GetTimes().GetList().GetItem(0).GetContractTriggerID().GetAsString(), mail.GetContractTriggerID().GetAsString());
  ASSERT_EQ(mail.GetAttendees().GetList().Count(), 2);
  EXPECT_EQ(mail.GetAttendees().GetList().GetItem(0).GetEmailAddress().GetAsString(), "legal@buyer.example");
  EXPECT_FALSE(mail.GetAttendees().GetList().GetItem(1).GetContractPartyAttendeeID().HasValue());
  EXPECT_EQ(mail.GetEmailDocument().GetSubject().GetAsString(), "Master services agreement expires in 60 days");
  // The mail document is copied too and has an id of its own, so changing the contract's mail does
  // not change the type's.
  EXPECT_NE(mail.GetEmailDocumentID().GetAsString(), "7491");
  // The third trigger shows that check list options come along together with their checked state.
  TQVContractTrigger& checklist = triggers.GetItem(2);
  ASSERT_EQ(checklist.GetCheckListOptions().GetList().Count(), 2);
  EXPECT_TRUE(checklist.GetCheckListOptions().GetList().GetItem(0).IsChecked());
  // The type keeps its own triggers.
  EXPECT_EQ(TypeOf(*Administration(*Session()), "7101").GetTriggers().GetList().Count(), 3);
}

// Changes a stored trigger, adds one, removes one and finally sends one of a kind that the service
// does not know, reading the contract again after each save.
TEST_F(ContractWorkspace, AContractsTriggersAreChangedAndAnUnknownKindIsRefused) {
  auto first = Session();
  auto contract = Contract(*first, "7001");
  ASSERT_EQ(contract->GetTriggers().GetList().Count(), 1);
  TQVContractTrigger& label = contract->GetTriggers().GetList().GetItem(0);
  label.GetTimes().AddTime().GetTimeSpan().SetAsFloat(-1);
  // The levels are a set of bits, one for each enumerated level, so two levels are joined with or.
  label.SetExtendedLevels((1 << catlOwner) | (1 << catlInternal));
  // The class passed in decides what kind of trigger is made. The test never sets the kind itself
  // and expects to find it in the stored record.
  TQVContractTrigger& change = contract->GetTriggers().AddTrigger(TQVContractFieldChangeTrigger::ClassInfo);
  change.GetSchemaFieldID().SetAsString("106");
  change.GetIntegerValue().SetAsInteger(60);
  change.GetTimes().AddTime().GetSchemaFieldID().SetAsString("108");
  ASSERT_TRUE(UpdateDataObject(*first, *contract));

  auto again = Contract(*Session(), "7001");
  TQVContractTriggerList& triggers = again->GetTriggers().GetList();
  ASSERT_EQ(triggers.Count(), 2);
  // One time was stored and one was added, so two come back: the save adds to the stored times and
  // does not replace them.
  EXPECT_EQ(triggers.GetItem(0).GetTimes().GetList().Count(), 2);
  EXPECT_EQ(triggers.GetItem(0).GetExtendedLevels(), (1 << catlOwner) | (1 << catlInternal));
  ASSERT_NE(dynamic_cast<TQVContractFieldChangeTrigger*>(&triggers.GetItem(1)), nullptr);
  EXPECT_EQ(triggers.GetItem(1).GetContractTriggerTypeID().GetKind(), cctFieldChange) << "written from the class";
  EXPECT_EQ(triggers.GetItem(1).GetIntegerValue().GetAsInteger(), 60);

  // Removing a stored trigger flags it; the service drops it.
  triggers.GetItem(0).GetIsDeleted().SetAsBoolean(true);
  ASSERT_TRUE(UpdateDataObject(*first, *again));
  EXPECT_EQ(Contract(*Session(), "7001")->GetTriggers().GetList().Count(), 1);

  auto odd = Contract(*first, "7002");
  // A normal trigger is built first, so the document is complete apart from the kind that is
  // exchanged in its text below.
  odd->GetTriggers().AddTrigger(TQVContractLabelTrigger::ClassInfo).GetContractUserTagID().SetTag(1);
  std::string xml = odd->GetXML();
  const size_t kind = xml.find("contracttriggertypeid=\"");
  // A trigger whose kind the client never writes (its text taken directly).
  if (kind == std::string::npos) {
    // The 20 characters replaced are exactly "<qn:contracttrigger " with its space, so the new
    // attribute becomes the first one and the others stay as they are.
    xml.replace(xml.find("<qn:contracttrigger "), 20, "<qn:contracttrigger contracttriggertypeid=\"7\" ");
  } else {
    // The 24 characters are the 23 of contracttriggertypeid=" and one digit. The closing quote is
    // kept, which is why the new text has none; a kind of two digits would leave its second digit
    // behind.
    xml.replace(kind, 24, "contracttriggertypeid=\"7");
  }
  // The altered text goes into a new contract as a whole. Setting it through the trigger object
  // would bring back the kind that belongs to its class.
  auto raw = TQVContract::Create();
  raw->SetXML(xml);
  EXPECT_EQ(ErrorOf([&] { UpdateDataObject(*first, *raw); }), "Unknown contract trigger type");
  EXPECT_EQ(Contract(*Session(), "7002")->GetTriggers().GetList().Count(), 0) << "nothing was stored";
}

// Adds a rule, moves one and deletes one in a single save. Rule 7421 goes from first to second
// place, and the count stays at two because one rule arrives and one leaves.
TEST_F(ContractWorkspace, ApprovalRulesSavedWithTheAdministrationAreSeenInTheNextSession) {
  auto first = Session();
  auto administration = Administration(*first);
  TQVContractApprovalRuleList& rules = administration->GetApprovalRules().GetList();
  ASSERT_EQ(rules.Count(), 2);
  EXPECT_EQ(rules.GetItem(0).GetContractApprovalRuleID().GetAsString(), "7421");
  // The criteria are a search document kept as text in the rule, so the test looks for the value
  // inside the text.
  EXPECT_NE(rules.GetItem(0).GetRuleCriteria().GetAsString().find("value=\"7101\""), std::string::npos);
  EXPECT_NE(rules.GetItem(1).GetRuleCriteria().GetAsString().find("value=\"paper\""), std::string::npos);
  EXPECT_EQ(rules.GetItem(1).GetApproverLastName().GetAsString(), "Tester");

  // Only the approver's id is set. The names and the company checked later can therefore come only
  // from the service.
  TQVContractApprovalRule& added = administration->GetApprovalRules().AddRule();
  added.GetApproverID().SetAsString("42");
  added.GetSortOrder().SetAsInteger(0);
  added.GetRuleCriteria().SetAsString(
      "<qn:contractsearch xmlns:qn=\"quarnel-node-2.2\"><qn:searchclausegroup operator=\"0\"><qn:searchclauses>"
      "<qn:contractsearchclause contractsearchfield=\"2\" operator=\"0\" value=\"7103\"/></qn:searchclauses>"
      "</qn:searchclausegroup></qn:contractsearch>");
  // The new rule was added after the two stored ones, so indexes 0 and 1 still mean those. Sort
  // order 1 makes room for the new rule at 0.
  rules.GetItem(0).GetSortOrder().SetAsInteger(1);
  rules.GetItem(1).GetIsDeleted().SetAsBoolean(true);
  ASSERT_TRUE(UpdateDataObject(*first, *administration));

  auto again = Administration(*Session());
  TQVContractApprovalRuleList& saved = again->GetApprovalRules().GetList();
  ASSERT_EQ(saved.Count(), 2) << "the deleted rule is gone";
  EXPECT_TRUE(IsIntegerText(saved.GetItem(0).GetContractApprovalRuleID().GetAsString()));
  EXPECT_NE(saved.GetItem(0).GetContractApprovalRuleID().GetAsString(), "7421") << "the new rule comes first";
  EXPECT_EQ(saved.GetItem(0).GetApproverFirstName().GetAsString(), "Tess") << "the service names the approver";
  EXPECT_EQ(saved.GetItem(0).GetApproverCompanyName().GetAsString(), "Buyer Ltd");
  EXPECT_NE(saved.GetItem(0).GetRuleCriteria().GetAsString().find("value=\"7103\""), std::string::npos);
  EXPECT_EQ(saved.GetItem(1).GetContractApprovalRuleID().GetAsString(), "7421");
  // The rules travel inside the administration object, so the save must not add or lose contract
  // types on the way.
  EXPECT_EQ(again->GetContractTypes().GetList().Count(), administration->GetContractTypes().GetList().Count());
}

// Each case changes the first rule and expects the service's own message. The stored approver is
// read again after each one, so a refusal that had saved part of the change would show.
TEST_F(ContractWorkspace, TheServiceRefusesRuleChangesWithoutTheRightOrWithAnApproverWhoCannotApprove) {
  struct TCase {
    const char* Name;
    const char* User;
    const char* Password;
    const char* Approver;  // of the changed rule
    std::string Error;
  } cases[] = {
      {"no right to change rules", "bidder", "bidder", "42", "You do not have permission to change the contract approval rules."},
      {"no approver", "tester", "secret", "", "Please specify an approver."},
      {"unknown approver", "tester", "secret", "999", "The user 999 does not exist; it may have been deleted."},
      {"approver without Contract Management", "tester", "secret", "501",
       "This user does not have access to Contract Management and therefore cannot approve contracts.  Please grant this "
       "user access to Contract Management or select a different user."},
  };
  for (const TCase& c : cases) {
    auto session = Session(c.User, c.Password);
    // Loaded through the default session and sent through the session of the case, so the refusal
    // concerns the saving and not the reading.
    auto administration = Administration(*Session());
    TQVContractApprovalRule& rule = administration->GetApprovalRules().GetList().GetItem(0);
    rule.GetApproverID().SetAsString(c.Approver);
    // The first case keeps approver 42, so without the new sort order its rule would be unchanged
    // and the save would be accepted, as the end of this test shows.
    rule.GetSortOrder().SetAsInteger(5);
    EXPECT_EQ(ErrorOf([&] { UpdateDataObject(*session, *administration); }), c.Error) << c.Name;
    EXPECT_EQ(Administration(*Session())->GetApprovalRules().GetList().GetItem(0).GetApproverID().GetAsString(), "42")
        << c.Name << ": the stored rule is as it was";
  }
  // Saving the administration with the rules unchanged needs no right to change rules.
  auto bidder = Session("bidder", "bidder");
  auto unchanged = Administration(*Session());
  EXPECT_EQ(ErrorOf([&] { UpdateDataObject(*bidder, *unchanged); }), "");
}

// Maps each approval id to its state, read from the XML attributes: 0 is pending, and the tests
// below find 1 after an approval and 2 after a rejection.
std::map<std::string, std::string> ApprovalStates(TQuarnelServer& session, const std::string& contractId) {
  auto approvals = Blank<TQVContractApprovals>("<qn:contractapprovals contractid=\"" + contractId + "\"/>");
  RequestDataObject(session, *approvals);
  std::map<std::string, std::string> states;
  const TXMLNode element = LoadXML(approvals->GetXML());
  for (const TXMLNode& approval : ChildElements(element))
    states[approval.GetAttribute("contractapprovalid")] = approval.GetAttribute("approvalstateid");
  // A map keeps one entry for each id, so unequal counts reveal a repeated id or an element that
  // did not reach the list.
  EXPECT_EQ(static_cast<size_t>(approvals->GetList().Count()), states.size());
  return states;
}

// The order of the cases matters, because they share one store: contract 7035 must still be in
// Approval when the bidder is refused, and the tester approves it only afterwards.
TEST_F(ContractWorkspace, APendingApproverApprovesOrRejectsAndOnlyInApproval) {
  auto tester = Session();
  EXPECT_EQ(ApprovalStates(*tester, "7013"), (std::map<std::string, std::string>{{"7431", "0"}}));
  EXPECT_EQ(ApprovalStates(*tester, "7035"), (std::map<std::string, std::string>{{"7432", "0"}, {"7433", "0"}}));
  EXPECT_TRUE(ApprovalStates(*tester, "7002").empty());

  struct TCase {
    const char* Name;
    const char* User;
    const char* Password;
    const char* Contract;
    wf::TAction Action;
    std::string Error;
    int State;  // afterwards
  } cases[] = {
      {"someone who is no approver and may not act for others", "bidder", "bidder", "7035", wf::caApprove,
       "You are not authorized to perform this transition.", 2},
      {"approve outside Approval", "tester", "secret", "7001", wf::caApprove, "The specified transition is invalid.", 1},
      {"the approver approves", "tester", "secret", "7035", wf::caApprove, "", 4},
      {"the approver rejects", "tester", "secret", "7013", wf::caReject, "", 3},
  };
  for (const TCase& c : cases) {
    auto session = Session(c.User, c.Password);
    // The contract comes from the default session, while the transition is sent by the user of the
    // case, so the service decides on the sender's rights.
    auto contract = Contract(*Session(), c.Contract);
    auto& transitions = contract->GetStateTransitions();
    // Stays null if the client refuses the action. Approving 7001 in Drafting ends there, while
    // the bidder's approval is a valid step from state 2 and is refused only by the service.
    TQVContractStateTransition* transition = nullptr;
    try {
      transition = &transitions.AddTransition(c.Action);
    } catch (const EQVContractError& error) {
      EXPECT_EQ(error.what(), c.Error) << c.Name << ": refused by the client already";
    }
    if (transition) EXPECT_EQ(ErrorOf([&] { UpdateDataObject(*session, *transition); }), c.Error) << c.Name;
    // Read from the service again, because the transition may have changed the client's copy even
    // where the service refused it.
    EXPECT_EQ(Contract(*Session(), c.Contract)->GetContractStateID().GetState(), c.State) << c.Name;
  }
  // One approval by the tester settles both pending entries of contract 7035.
  EXPECT_EQ(ApprovalStates(*tester, "7035"), (std::map<std::string, std::string>{{"7432", "1"}, {"7433", "1"}}));
  EXPECT_EQ(ApprovalStates(*tester, "7013"), (std::map<std::string, std::string>{{"7431", "2"}}));
}

// ---- Folders and the dashboard --------------------------------------------------------------

std::vector<std::string> ContractIds(TQVContracts& contracts) {
  std::vector<std::string> ids;
  for (int i = 0; i < contracts.GetList().Count(); ++i) ids.push_back(contracts.GetList().GetItem(i).GetContractID().GetAsString());
  return ids;
}

// Takes the common base class, so it serves the root folder and the folders below it. The names
// keep the order of the list.
std::vector<std::string> FolderNames(TQVContractFolderBase& node) {
  std::vector<std::string> names;
  for (int i = 0; i < node.GetFolders().GetList().Count(); ++i)
    names.push_back(node.GetFolders().GetList().GetItem(i).GetName().GetAsString());
  return names;
}

// Returns a reference into the node, so the dashboard that holds the tree must stay alive. A
// missing folder throws, which lets calls be nested without checks in between.
TQVContractFolder& FolderNamed(TQVContractFolderBase& node, const std::string& name) {
  for (int i = 0; i < node.GetFolders().GetList().Count(); ++i)
    if (node.GetFolders().GetList().GetItem(i).GetName().GetAsString() == name) return node.GetFolders().GetList().GetItem(i);
  throw std::runtime_error("no folder " + name);
}

std::unique_ptr<TQVContractDashboard> Dashboard(TQuarnelServer& session) {
  auto dashboard = Blank<TQVContractDashboard>("<qn:contractdashboard/>");
  RequestDataObject(session, *dashboard);
  return dashboard;
}

// The root folder of a dashboard root, asked for as the tree does.
TQVContractRootFolder& LoadRoot(TQuarnelServer& session, TQVContractDashboardRoot& root) {
  TQVContractRootFolder& folder = root.GetRootFolder();
  // Asks the service only once for each folder object. To see what another session changed, a test
  // has to start from a new dashboard.
  if (!folder.GetReceived().GetAsBoolean()) RequestDataObject(session, folder);
  return folder;
}

// Returns the folder it was given, filled if it was not before, so that opening a path is a chain
// of Open and FolderNamed calls from the root down.
TQVContractFolder& Open(TQuarnelServer& session, TQVContractFolder& folder) {
  if (!folder.GetReceived().GetAsBoolean()) RequestDataObject(session, folder);
  return folder;
}

// Walks the shared tree level by level and then the user's own. Each folder lists the contracts
// that stand directly in it: Packaging has 7020, its sub-folder has 7012, and 7001 and 7010 stand
// one level deeper.
TEST_F(ContractWorkspace, TheFolderTreesHoldTheSampleContractsAndTheOwnTreeIsItsUsersAlone) {
  auto session = Session();
  auto dashboard = Dashboard(*session);
  TQVContractRootFolder& shared = LoadRoot(*session, dashboard->GetAllContracts());
  EXPECT_EQ(FolderNames(shared), (std::vector<std::string>{"Packaging", "Services"}));
  TQVContractFolder& packaging = Open(*session, FolderNamed(shared, "Packaging"));
  EXPECT_EQ(FolderNames(packaging), (std::vector<std::string>{"Cartons and trays", "Films and wraps"}));
  EXPECT_EQ(ContractIds(packaging.GetContracts()), (std::vector<std::string>{"7020"}));
  TQVContractFolder& cartons = Open(*session, FolderNamed(packaging, "Cartons and trays"));
  EXPECT_EQ(ContractIds(cartons.GetContracts()), (std::vector<std::string>{"7012"}));
  TQVContractFolder& north = Open(*session, FolderNamed(cartons, "Northern Europe"));
  EXPECT_EQ(ContractIds(north.GetContracts()), (std::vector<std::string>{"7001", "7010"}));
  EXPECT_EQ(north.GetContracts().GetList().GetItem(0).GetParties().GetList().Count(), 2) << "full records";
  EXPECT_TRUE(north.GetFolders().GetList().Count() == 0);
  // The root must not repeat contracts that stand in a folder. 7013 stands in a folder of the own
  // tree, and that keeps it out of the shared root too.
  for (const std::string& id : ContractIds(shared.GetContracts()))
    EXPECT_TRUE(id != "7001" && id != "7012" && id != "7013") << id << " stands in a folder";

  TQVContractRootFolder& own = LoadRoot(*session, dashboard->GetMyContracts());
  EXPECT_EQ(FolderNames(own), (std::vector<std::string>{"Follow up this week"}));
  EXPECT_EQ(ContractIds(Open(*session, FolderNamed(own, "Follow up this week")).GetContracts()),
            (std::vector<std::string>{"7013", "7035"}));

  auto bidder = Session("bidder", "bidder");
  auto theirs = Dashboard(*bidder);
  EXPECT_TRUE(FolderNames(LoadRoot(*bidder, theirs->GetMyContracts())).empty());
  // Folder 7406 exists in the tester's own tree, yet the bidder gets the same answer as for a
  // folder that does not exist.
  auto foreign = Blank<TQVContractFolder>("<qn:contractfolder contractfolderid=\"7406\"/>");
  EXPECT_EQ(ErrorOf([&] { RequestDataObject(*bidder, *foreign); }),
            "The contract folder 7406 does not exist; it may have been deleted.");
}

// One session makes a folder, renames it and moves two contracts into it; the next session finds
// the folder by its new name and the contracts in it.
TEST_F(ContractWorkspace, FoldersMadeRenamedAndFilledInOneSessionAreSeenInTheNext) {
  auto first = Session();
  auto dashboard = Dashboard(*first);
  TQVContractRootFolder& shared = LoadRoot(*first, dashboard->GetAllContracts());
  TQVContractFolder& packaging = Open(*first, FolderNamed(shared, "Packaging"));
  TQVContractFolder& made = packaging.GetFolders().AddFolder();
  // The proposed name depends on the folders already in the parent, and here nothing stands in the
  // way of "New Folder".
  made.GetName().SetAsString(TQVContractFolder::MakeNewFolderName(packaging));
  made.ValidateInFolder(packaging);
  ASSERT_TRUE(UpdateDataObject(*first, made));
  // The first save replaces the temporary id with the service's. It has to come before the moves,
  // which name the folder by this id.
  const std::string madeId = made.GetContractFolderID().GetAsString();
  ASSERT_TRUE(IsIntegerText(madeId));
  EXPECT_EQ(made.GetName().GetAsString(), "New Folder");
  made.GetName().SetAsString("Labels and sleeves");
  made.ValidateInFolder(packaging);
  // The second save sends the same object, which now has a stored id, so it renames the folder and
  // makes no second one.
  ASSERT_TRUE(UpdateDataObject(*first, made));
  // The moves are collected in one object and saved together. Each names the contract, the target
  // folder and the tree, and the folder must belong to that tree.
  auto moves = TQVMoveContracts::Create();
  for (const char* id : {"7001", "7005"}) {
    TQVMoveContract& move = moves->AddMove();
    move.GetContractID().SetAsString(id);
    move.GetContractFolderID().SetAsString(madeId);
    move.GetAccessLevel().SetLevel(calAllContracts);
  }
  ASSERT_TRUE(UpdateDataObject(*first, *moves));

  auto second = Session();
  auto seen = Dashboard(*second);
  TQVContractFolder& again = Open(*second, FolderNamed(Open(*second, FolderNamed(LoadRoot(*second, seen->GetAllContracts()), "Packaging")),
                                                       "Labels and sleeves"));
  EXPECT_EQ(again.GetContractFolderID().GetAsString(), madeId);
  // The test never sets the parent itself; adding the folder to Packaging's list was enough for
  // the service to store 7401.
  EXPECT_EQ(again.GetParentContractFolderID().GetAsString(), "7401");
  EXPECT_EQ(ContractIds(again.GetContracts()), (std::vector<std::string>{"7001", "7005"}));
  // Goes down to the folder where 7001 stood before. A contract has one place in the tree, so the
  // move must take it out here and leave 7010 alone.
  TQVContractFolder& north = Open(*second, FolderNamed(Open(*second, FolderNamed(Open(*second, FolderNamed(LoadRoot(*second, seen->GetAllContracts()), "Packaging")), "Cartons and trays")), "Northern Europe"));
  EXPECT_EQ(ContractIds(north.GetContracts()), (std::vector<std::string>{"7010"})) << "7001 left its old folder";
}

// The XML goes straight to the service, without the client's ValidateInFolder, so the messages are
// the service's own. An id such as new-1 asks for a new folder and a number changes a stored one;
// access level 0 is the shared tree and 1 the user's own.
TEST_F(ContractWorkspace, TheServiceRefusesFolderChangesThatBreakATree) {
  auto session = Session();
  struct TCase {
    const char* Name;
    std::string Xml;
    std::string Error;
  } cases[] = {
      {"a sibling's name", "<qn:contractfolder contractfolderid=\"new-1\" name=\"Services\" accesslevel=\"0\"/>",
       "There is already a folder with this name."},
      {"a slash in the name", "<qn:contractfolder contractfolderid=\"new-1\" name=\"Cartons/trays\" accesslevel=\"0\"/>",
       "The folder contains invalid characters.  Characters allowed are all numbers, letters, spaces, underscores, and hypens."},
      {"no name", "<qn:contractfolder contractfolderid=\"7405\" name=\"\"/>", "Please specify a folder name"},
      {"into the other tree", "<qn:contractfolder contractfolderid=\"new-1\" name=\"Mine\" accesslevel=\"0\" parentcontractfolderid=\"7406\"/>",
       "A folder cannot be moved into the other tree of contracts."},
      {"a shared folder made one's own", "<qn:contractfolder contractfolderid=\"7405\" accesslevel=\"1\"/>",
       "A folder cannot be moved into the other tree of contracts."},
      {"into its own sub-folder", "<qn:contractfolder contractfolderid=\"7401\" parentcontractfolderid=\"7403\"/>",
       "A folder cannot be moved into itself."},
      {"under an unknown folder", "<qn:contractfolder contractfolderid=\"new-1\" name=\"Lost\" parentcontractfolderid=\"9999\"/>",
       "The contract folder 9999 does not exist; it may have been deleted."},
  };
  for (const TCase& c : cases) {
    // The object carries only the attributes named in the case, so a stored folder is changed in
    // these alone.
    auto folder = Blank<TQVContractFolder>(c.Xml);
    EXPECT_EQ(ErrorOf([&] { UpdateDataObject(*session, *folder); }), c.Error) << c.Name;
  }
  // A move is held to the same border between the trees: it names the shared tree but a folder of
  // the own one, and the two must agree.
  auto moves = TQVMoveContracts::Create();
  TQVMoveContract& move = moves->AddMove();
  move.GetContractID().SetAsString("7002");
  move.GetContractFolderID().SetAsString("7406");
  move.GetAccessLevel().SetLevel(calAllContracts);
  EXPECT_EQ(ErrorOf([&] { UpdateDataObject(*session, *moves); }), "The contract folder 7406 belongs to the other tree of contracts.");

  // Nothing changed: the tree is the sample's.
  auto dashboard = Dashboard(*Session());
  TQVContractRootFolder& shared = LoadRoot(*session, dashboard->GetAllContracts());
  EXPECT_EQ(FolderNames(shared), (std::vector<std::string>{"Packaging", "Services"}));
  EXPECT_EQ(FolderNames(Open(*session, FolderNamed(shared, "Packaging"))), (std::vector<std::string>{"Cartons and trays", "Films and wraps"}));
}

// Removes the folder that holds 7012 and, one level down, 7001 and 7010. All three must turn up at
// the root, including those from the sub-folder that went with its parent.
TEST_F(ContractWorkspace, ARemovedFolderTakesItsSubFoldersAndLeavesItsContractsAtTheRoot) {
  auto session = Session();
  auto dashboard = Dashboard(*session);
  TQVContractRootFolder& shared = LoadRoot(*session, dashboard->GetAllContracts());
  TQVContractFolder& cartons = Open(*session, FolderNamed(Open(*session, FolderNamed(shared, "Packaging")), "Cartons and trays"));
  // A folder is removed by flagging it and saving it; the service then drops it from the tree.
  cartons.GetIsDeleted().SetAsBoolean(true);
  ASSERT_TRUE(UpdateDataObject(*session, cartons));

  // A new dashboard is needed, since the folders opened above count as received and would not be
  // asked for again.
  auto seen = Dashboard(*Session());
  TQVContractRootFolder& root = LoadRoot(*session, seen->GetAllContracts());
  EXPECT_EQ(FolderNames(Open(*session, FolderNamed(root, "Packaging"))), (std::vector<std::string>{"Films and wraps"}));
  const std::vector<std::string> atRoot = ContractIds(root.GetContracts());
  for (const char* id : {"7001", "7010", "7012"})
    EXPECT_NE(std::find(atRoot.begin(), atRoot.end(), id), atRoot.end()) << id;
  auto gone = Blank<TQVContractFolder>("<qn:contractfolder contractfolderid=\"7403\"/>");
  EXPECT_EQ(ErrorOf([&] { RequestDataObject(*session, *gone); }), "The contract folder 7403 does not exist; it may have been deleted.");
}

// The sample files read on their own: each contract's type, owner, state and whether its user
// mark is "read", and the access level the sample places it at.
struct TSampleContract {
  std::string Type, Owner, State, Assignee;
  // A contract without a user mark stays unread.
  bool Read = false;
  // Contracts that the dashboard sample does not place belong to the shared tree, which has level
  // 0.
  std::string Level = "0";
};

// Builds the expected figures from the raw files, using neither the service's counting nor the
// client's, so that both can be held against it.
std::map<std::string, TSampleContract> SampleContracts() {
  std::map<std::string, TSampleContract> contracts;
  std::vector<TXMLNode> all = ChildElements(LoadXML(SampleFile("contractsamples.xml")));
  // The contract fixtures of the other tests share the store.
  for (const char* single : {"contract.xml", "contractwithparties.xml"}) all.push_back(LoadXML(SampleFile(single)));
  for (const TXMLNode& contract : all) {
    // The id is the key, so if two files held the same contract, the one read later would
    // overwrite these fields and the contract would still count once.
    TSampleContract& entry = contracts[contract.GetAttribute("contractid")];
    entry.Type = contract.GetAttribute("contracttypeid");
    entry.Owner = contract.GetAttribute("owneruserid");
    // An absent state counts as 1, in line with the state property, which reads it as Drafting.
    entry.State = contract.GetAttribute("contractstateid").empty() ? "1" : contract.GetAttribute("contractstateid");
    entry.Assignee = contract.GetAttribute("assigneeid");
    for (const TXMLNode& child : ChildElements(contract))
      if (child.NodeName() == "qn:contractusersettings") entry.Read = child.GetAttribute("contractusermarkid") == "1";
  }
  // Read last, since its entries set the level on contracts collected above.
  const TXMLNode placed = LoadXML(SampleFile("contractdashboardsamples.xml"));
  for (const TXMLNode& child : ChildElements(placed))
    if (child.NodeName() == "qn:movecontract") contracts[child.GetAttribute("contractid")].Level = child.GetAttribute("accesslevel");
  return contracts;
}

// Turns one of the three breakdowns into a map from id to count, so that comparing it does not
// depend on the order of the items. Any other word gives an empty map.
std::map<std::string, int> Counted(TQVContractStatistics& statistics, const char* what) {
  std::map<std::string, int> counts;
  // Compared as a std::string, because two C strings would be compared by address.
  if (std::string(what) == "type")
    for (int i = 0; i < statistics.GetContractsByType().GetList().Count(); ++i) {
      TQVContractByType& item = statistics.GetContractsByType().GetList().GetItem(i);
      counts[item.GetContractTypeID().GetAsString()] = item.GetContractCount().GetAsInteger();
    }
  if (std::string(what) == "owner")
    for (int i = 0; i < statistics.GetContractsByOwner().GetList().Count(); ++i) {
      TQVContractByOwner& item = statistics.GetContractsByOwner().GetList().GetItem(i);
      counts[item.GetUserID().GetAsString()] = item.GetContractCount().GetAsInteger();
    }
  if (std::string(what) == "state")
    for (int i = 0; i < statistics.GetContractsByState().GetList().Count(); ++i) {
      TQVContractByState& item = statistics.GetContractsByState().GetList().GetItem(i);
      counts[std::to_string(item.GetContractStateID().GetState())] = item.GetContractCount().GetAsInteger();
    }
  return counts;
}

// Checks three sources against one another for each tree: the sample files, the figures sent by
// the service and those the client computes from the list of contracts.
TEST_F(ContractWorkspace, TheDashboardsFiguresAreThoseOfTheStoredContracts) {
  auto session = Session();
  const std::map<std::string, TSampleContract> samples = SampleContracts();
  auto dashboard = Dashboard(*session);
  // The two roots have different classes, and a braced list needs one element type, hence the
  // casts to their common base.
  for (TQVAccessLevelContracts* root : {static_cast<TQVAccessLevelContracts*>(&dashboard->GetAllContracts()),
                                        static_cast<TQVAccessLevelContracts*>(&dashboard->GetMyContracts())}) {
    const std::string level = std::to_string(root->AccessLevel());
    int count = 0, unread = 0;
    std::map<std::string, int> byType, byOwner, byState;
    for (const auto& [id, sample] : samples) {
      if (sample.Level != level) continue;
      ++count;
      unread += sample.Read ? 0 : 1;
      // Only types that occur get an entry, so the comparison below also fails if the service
      // sends a type with a count of zero.
      ++byType[sample.Type];
      ++byOwner[sample.Owner];
      ++byState[sample.State];
    }
    // What the service counted ...
    TQVContractStatistics& served = root->GetStatistics();
    EXPECT_TRUE(served.GetAreStatisticsAvailable().GetAsBoolean()) << level;
    EXPECT_EQ(served.GetContractCount().GetAsInteger(), count) << level;
    EXPECT_EQ(served.GetUnreadCount().GetAsInteger(), unread) << level;
    EXPECT_EQ(Counted(served, "type"), byType) << level;
    EXPECT_EQ(Counted(served, "owner"), byOwner) << level;
    EXPECT_EQ(Counted(served, "state"), byState) << level;
    // ... and what the client computes from the level's list.
    TQVContractsByAccessLevel& flat = root->GetContractsByAccessLevel();
    // The flat list is requested separately, since the client can compute only from contracts it
    // has received.
    RequestDataObject(*session, flat);
    auto computed = Blank<TQVContractStatistics>("<qn:contractstatistics/>");
    computed->Compute(flat.GetList());
    EXPECT_EQ(computed->GetContractCount().GetAsInteger(), count) << level;
    EXPECT_EQ(computed->GetUnreadCount().GetAsInteger(), unread) << level;
    EXPECT_EQ(Counted(*computed, "type"), byType) << level;
    EXPECT_EQ(Counted(*computed, "state"), byState) << level;
    // The maps above ignore the order, so it is compared here item by item.
    for (int i = 0; i < served.GetContractsByType().GetList().Count(); ++i)
      EXPECT_EQ(served.GetContractsByType().GetList().GetItem(i).GetContractTypeID().GetAsString(),
                computed->GetContractsByType().GetList().GetItem(i).GetContractTypeID().GetAsString())
          << level << ": the same order";
  }
  // These two are 7013 and 7035, the contracts in the user's own folder.
  EXPECT_EQ(dashboard->GetMyContracts().GetStatistics().GetContractCount().GetAsInteger(), 2);

  // The assigned contracts are those the service assigns to the signed-in user.
  int assigned = 0;
  for (const auto& [id, sample] : samples) assigned += sample.Assignee == "42" ? 1 : 0;
  EXPECT_EQ(dashboard->GetMyAssignedContracts().GetContracts().GetList().Count(), assigned);

  // A contract moved into the own tree counts there at once.
  auto moves = TQVMoveContracts::Create();
  // Contract 7002 goes from the shared tree into folder 7406, with the access level that fits this
  // folder, which raises the own count from 2 to 3.
  TQVMoveContract& move = moves->AddMove();
  move.GetContractID().SetAsString("7002");
  move.GetContractFolderID().SetAsString("7406");
  move.GetAccessLevel().SetLevel(calMyContracts);
  ASSERT_TRUE(UpdateDataObject(*session, *moves));
  // The own tree is requested directly and through a new session, so the figure comes from the
  // service's store and not from the dashboard loaded before the move.
  auto mine = Blank<TQVMyContracts>("<qn:mycontracts/>");
  RequestDataObject(*Session(), *mine);
  EXPECT_EQ(mine->GetStatistics().GetContractCount().GetAsInteger(), 3);
}

// ---- The module's user settings -------------------------------------------------------------

std::unique_ptr<TQVContractManagementUserSettings> Settings(TQuarnelServer& session, const std::string& user = "42") {
  // The user and the subdomain together name the record. The values 42 and 7 match the key under
  // which the test later writes a record straight into the store.
  auto settings = Blank<TQVContractManagementUserSettings>("<qn:contractmanagementusersettings userid=\"" + user +
                                                           "\" subdomainid=\"7\"/>");
  RequestDataObject(session, *settings);
  return settings;
}

// Takes one user's settings through a normal round trip, a damaged width, an unreadable record and
// a request by another user.
TEST_F(ContractWorkspace, TheGridAndFilterSettingsComeBackInTheNextSessionAndADamagedValueCostsOnlyItself) {
  auto first = Session();
  auto settings = Settings(*first);
  EXPECT_EQ(settings->GetGridSettings().GetColumns().Count(), 0) << "nothing stored yet";
  // The ids 2, 0, 5 are in neither ascending nor descending order, so a service that sorted the
  // columns by id would be noticed.
  struct TColumn {
    const char* Id;
    bool Visible;
    int Width;
  } layout[] = {{"2", true, 240}, {"0", false, 80}, {"5", true, 120}};
  for (const TColumn& c : layout) {
    TQVGridColumnSettings& column = settings->GetGridSettings().AddColumn();
    column.GetColumnID().SetAsString(c.Id);
    column.GetVisible().SetAsBoolean(c.Visible);
    column.GetWidth().SetAsInteger(c.Width);
    // Only column 5, the last one, is sorted, and it is checked at index 2 after the round trip.
    column.GetSorted().SetAsBoolean(std::string(c.Id) == "5");
    column.GetSortAscending().SetAsBoolean(false);
  }
  settings->GetEnabledFilters().AddFilter().GetContractFilterID().SetAsString("31");
  ASSERT_TRUE(UpdateDataObject(*first, *settings));

  auto again = Settings(*Session());
  TQVGridColumnSettingsList& columns = again->GetGridSettings().GetColumns();
  ASSERT_EQ(columns.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(columns.GetItem(i).GetColumnID().GetAsString(), layout[i].Id) << "in display order";
    EXPECT_EQ(columns.GetItem(i).IsVisible(), layout[i].Visible) << i;
    EXPECT_EQ(columns.GetItem(i).WidthOrZero(), layout[i].Width) << i;
  }
  EXPECT_TRUE(columns.GetItem(2).IsSorted());
  EXPECT_NE(again->GetEnabledFilters().GetList().FindByKey("31"), nullptr);
  // The query finds no modified attribute anywhere in the document and so gives an empty node. A
  // stored marker would make unchanged settings look edited in the next session.
  EXPECT_EQ(LoadXML(again->GetXML()).SelectSingleNode("//@modified"), TXMLNode()) << "no change marker was stored";
  // Another user has settings of their own.
  EXPECT_EQ(Settings(*Session("bidder", "bidder"), "43")->GetGridSettings().GetColumns().Count(), 0);

  // A width another writer damaged: that column falls back, the rest stays.
  columns.GetItem(0).GetWidth().Parser().SetAttribute("width", "wide");
  // The service takes the record with "wide" as a width. The damage shows only on reading, where
  // this column falls back to 0 and the column with 120 and the filter are kept.
  ASSERT_TRUE(UpdateDataObject(*first, *again));
  auto damaged = Settings(*Session());
  EXPECT_EQ(damaged->GetGridSettings().GetColumns().GetItem(0).WidthOrZero(), 0);
  EXPECT_EQ(damaged->GetGridSettings().GetColumns().GetItem(2).WidthOrZero(), 120);
  EXPECT_EQ(damaged->GetEnabledFilters().GetList().Count(), 1);

  // A stored record the service cannot read reads as the default.
  Service->Store().SetMetaValue("contractmanagementusersettings/7/42", "<qn:contractmanagementusersettings");
  // The stored text is an element that is never closed, so it cannot be parsed. The answer is a
  // record without columns that still names its user, and the request does not fail.
  auto unreadable = Settings(*Session());
  EXPECT_EQ(unreadable->GetGridSettings().GetColumns().Count(), 0);
  EXPECT_EQ(unreadable->GetUserID().GetAsString(), "42");

  // The bidder signs in correctly but asks for the record of user 42, so the refusal depends on
  // whose settings are asked for.
  EXPECT_EQ(ErrorOf([&] { Settings(*Session("bidder", "bidder"), "42"); }),
            "The contract management settings of another user cannot be read or changed.");
}

}  // namespace
