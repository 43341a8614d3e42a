// What the contract module decides before it sends a change: the workflow links' checks and the
// records they add, the assign candidates, a changed contract placed by the enabled move and hide
// filters, the import's rows into contracts, and the upload of imported contracts in batches.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/contracts/UnitContractFilterPlacement.h"
#include "client/contracts/UnitContractImport.h"
#include "client/contracts/UnitContractWorkflowActions.h"
#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractDashboard.h"
#include "client/contracts/UnitQVContractFolders.h"
#include "client/contracts/UnitQVContractManagementUserSettings.h"
#include "client/contracts/UnitQVContractSearch.h"
#include "client/contracts/UnitQVContractStateMachine.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/contracts/UnitQVContracts.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQVUsers.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/shell/UnitFrameQVImportData.h"
#include "tests/client/contracts/ContractServiceFixture.h"
#include "tests/client/core/DataObjectTestSupport.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tools/localservice/LocalStore.h"

namespace {

namespace wf = contract_workflow;
// The stand-in fixture under a name of this file's own.
class ContractChangesService : public contract_test::ContractService {};

// Builds an object straight from an XML fragment, so that a test can set just the attributes its
// check reads, without a service. Fragments use the qn prefix without declaring it, which is why
// each one goes through WithQn.
template <class T>
std::unique_ptr<T> ChangeObject(const std::string& xml) {
  return TQVDataObjectFactory::CreateObjectFromXML<T>(permission_test::WithQn(xml), true);
}

// Gives an empty string when nothing was thrown, so one comparison checks both that a call fails
// and what it says. Exceptions not derived from std::exception pass through and fail the test.
std::string RaisedText(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& error) {
    return error.what();
  }
  return {};
}

// ---- Workflow checks ----------------------------------------------------------------------------

class ContractWorkflowChecks : public dataobject_test::TDataObjectTest {
protected:
  void SetUp() override {
    TDataObjectTest::SetUp();
    // Has to come before the first ChangeObject, because the factory can only build classes it
    // knows.
    RegisterContractDataObjects();
  }
};

TEST_F(ContractWorkflowChecks, NotesTravelWithBrTagsForEveryKindOfLineBreak) {
  // A CR followed by LF is one break, not two: the last row holds two such pairs and gives two
  // tags. A lone LF and a lone CR, as in the fourth row, count as one break each.
  const struct {
    const char* Typed;
    const char* Sent;
  } cases[] = {
      {"", ""},
      {"One line", "One line"},
      {"Prices checked.\r\nVolumes agreed.", "Prices checked.<br />Volumes agreed."},
      {"a\nb\rc", "a<br />b<br />c"},
      {"\r\n\r\n", "<br /><br />"},
  };
  for (const auto& c : cases) EXPECT_EQ(TContractWorkflowActions::NoteForService(c.Typed), c.Sent) << c.Typed;
}

TEST_F(ContractWorkflowChecks, OnlyAContractAssignedToAnotherUserNeedsTheRightToActForOthers) {
  // 42 is the current user. Without an assignee, or when that user is the assignee, there is
  // nothing to check even though the right is missing. For 502, someone else, the right decides
  // between a question and a refusal.
  const struct {
    const char* Assignee;
    bool MayActOnOthers;
    const char* Outcome;  // "" no check, "confirm", or the refusal
  } cases[] = {
      {"", false, ""},
      {"42", false, ""},
      {"502", true, "confirm"},
      {"502", false, "You are not authorized to perform this transition."},
  };
  for (const auto& c : cases) {
    // For an unassigned contract the attribute is left out altogether, so the check meets a
    // missing value and not an empty one.
    auto contract = ChangeObject<TQVContract>(std::string("<qn:contract contractid=\"1\"") +
                                        (*c.Assignee ? std::string(" assigneeid=\"") + c.Assignee + "\"" : "") + "/>");
    std::string outcome;
    try {
      // CheckAssignee answers in three ways: false when there is nothing to ask, true when the
      // user has to confirm, and an exception as the refusal. Folding them into one string lets a
      // single table column cover all three.
      outcome = TContractWorkflowActions::CheckAssignee(*contract, "42", c.MayActOnOthers) ? "confirm" : "";
    } catch (const std::exception& error) {
      outcome = error.what();
    }
    EXPECT_EQ(outcome, c.Outcome) << c.Assignee << " " << c.MayActOnOthers;
  }
}

TEST_F(ContractWorkflowChecks, TheOverrideDialogRefusesItsOwnStateAndApprovalEitherWay) {
  // The third row fixes the order of the checks: from Approval to Approval is reported as no new
  // state chosen, not as a transition out of Approval. A null error means the override is allowed.
  const struct {
    int State;
    int Chosen;
    const char* Error;
  } cases[] = {
      {wf::csDrafting, wf::csDrafting, SErrorNewStateNotSelected},
      {wf::csApproval, wf::csImplemented, SErrorCannotTransitionFromApproval},
      {wf::csApproval, wf::csApproval, SErrorNewStateNotSelected},
      {wf::csRejected, wf::csApproval, SErrorCannotTransitionToApproval},
      {wf::csRejected, wf::csRevising, nullptr},
      {wf::csCanceled, wf::csDrafting, nullptr},
  };
  for (const auto& c : cases) {
    const char* error = TContractWorkflowActions::OverrideError(c.State, c.Chosen);
    // Both sides map null to an empty string, so the same comparison serves the allowed and the
    // refused rows.
    EXPECT_STREQ(error ? error : "", c.Error ? c.Error : "") << c.State << " -> " << c.Chosen;
  }
}

TEST_F(ContractWorkflowChecks, AssigningTheCurrentAssigneeOrUnassignedAgainIsNoChange) {
  // An empty id stands for nobody. It is therefore no change for the contract without an assignee,
  // but it is one for the contract assigned to 501.
  auto unassigned = ChangeObject<TQVContract>("<qn:contract contractid=\"1\"/>");
  EXPECT_STREQ(TContractWorkflowActions::AssignError(*unassigned, ""), SErrorAssigneeNoChange);
  EXPECT_EQ(TContractWorkflowActions::AssignError(*unassigned, "501"), nullptr);
  auto assigned = ChangeObject<TQVContract>("<qn:contract contractid=\"1\" assigneeid=\"501\"/>");
  EXPECT_STREQ(TContractWorkflowActions::AssignError(*assigned, "501"), SErrorAssigneeNoChange);
  EXPECT_EQ(TContractWorkflowActions::AssignError(*assigned, ""), nullptr) << "unassigning is a change";
}

TEST_F(ContractWorkflowChecks, ATransitionTheStateMachineRefusesAddsNothing) {
  // The contract is in state 1, reached by its one recorded transition from 0. From there the
  // state machine refuses approval and accepts canceling, so the same object serves both halves of
  // the test.
  auto contract = ChangeObject<TQVContract>(
      "<qn:contract contractid=\"5\" contractstateid=\"1\"><qn:contractstatetransitions contractid=\"5\">"
      "<qn:contractstatetransition contractstatetransitionid=\"1\" contractid=\"5\" fromstateid=\"0\" tostateid=\"1\"/>"
      "</qn:contractstatetransitions></qn:contract>");
  EXPECT_EQ(RaisedText([&] { TContractWorkflowActions::AddTransition(*contract, wf::caApprove, "x", ""); }),
            "The specified transition is invalid.");
  // Still the one transition from the XML: the refusal has to come before anything is added, or
  // the contract would carry a record that cannot be sent.
  EXPECT_EQ(contract->GetStateTransitions().GetList().Count(), 1);
  // The result is a reference to the new record, which carries the contract's id and the note with
  // its line break already converted. AddNote treats its text the same way.
  TQVContractStateTransition& cancel = TContractWorkflowActions::AddTransition(*contract, wf::caCancel, "Not needed\r\nany more", "");
  EXPECT_EQ(cancel.GetContractID().GetAsString(), "5");
  EXPECT_EQ(cancel.GetNote().GetNotes().GetAsString(), "Not needed<br />any more");
  TQVContractNote& note = TContractWorkflowActions::AddNote(*contract, "Two\r\nlines");
  EXPECT_EQ(note.GetContractID().GetAsString(), "5");
  EXPECT_EQ(note.GetNotes().GetAsString(), "Two<br />lines");
}

// ---- Through the stand-in -----------------------------------------------------------------------

TEST_F(ContractChangesService, EachLinkRecordIsTheOneTheServiceChecksAndKeeps) {
  auto session = Session();
  auto drafting = Contract(*session, "7012");  // Drafting, unassigned
  UpdateDataObject(*session, TContractWorkflowActions::AddNote(*drafting, "Checked the prices.\r\nAll fine."));
  UpdateDataObject(*session, TContractWorkflowActions::AddAssignment(*drafting, "501", "Please confirm."));
  // Submitting takes the contract from Drafting to Approval, the state checked in the second
  // session. The note and the assignee are empty here, so the assignment to 501 made just before
  // has to remain.
  UpdateDataObject(*session, TContractWorkflowActions::AddTransition(*drafting, wf::caSubmit, "", ""));
  // The service refuses what the rules refuse: the override right is the administrator's, and
  // no override leads into Approval.
  auto rejected = Contract(*session, "7014");
  // AddOverride builds the record although its target is Approval; the check in OverrideError is
  // not part of it. That lets the record reach the service, whose own refusal is what this step is
  // about.
  TQVContractStateTransition& sneaky = TContractWorkflowActions::AddOverride(*rejected, wf::csApproval, "");
  EXPECT_NE(contract_test::ErrorOf([&] { UpdateDataObject(*session, sneaky); }).find("You cannot directly override into the approval status."),
            std::string::npos);
  // The contract is fetched again because the object above still holds the refused record. The
  // fetched one lives until the end of the statement, long enough for the record inside it to be
  // sent.
  UpdateDataObject(*session, TContractWorkflowActions::AddOverride(*Contract(*session, "7014"), wf::csRevising, "Reopened"));

  // The results are read through a second session, so they show what the service has kept and not
  // what the objects above were changed to locally.
  auto next = Session();
  auto again = Contract(*next, "7012");
  EXPECT_EQ(again->GetContractStateID().GetState(), wf::csApproval);
  EXPECT_EQ(again->GetAssigneeID().GetAsString(), "501");
  TQVContractNoteList& notes = again->GetNotes().GetList();
  ASSERT_GT(notes.Count(), 0);
  bool found = false;
  // The contract may have other notes, so the loop looks for a match anywhere in the list instead
  // of relying on a position.
  for (int i = 0; i < notes.Count(); ++i) found = found || notes.GetItem(i).GetNotes().GetAsString() == "Checked the prices.<br />All fine.";
  EXPECT_TRUE(found);
  EXPECT_EQ(Contract(*next, "7014")->GetContractStateID().GetState(), wf::csRevising);
}

TEST_F(ContractChangesService, AssignCandidatesAreOfTheDialogsKindOnceEachWithTheOwnerFirst) {
  auto session = Session();
  auto contract = Contract(*session, "7001");
  // The flag picks the kind of dialog: false collects sponsors, whose user type is 0, and true
  // collects suppliers, whose type is 1.
  for (const bool supplier : {false, true}) {
    TContractAssignCandidates candidates;
    // Both callbacks are set before Collect, which depends on them: one loads a user's details,
    // the other tells whether the user may be assigned a contract. Here everyone may, so the right
    // filters nobody out.
    candidates.RequestUser = [&](TQVUser& user) { RequestDataObject(*session, user); };
    candidates.HoldsAssignRight = [](TQVUser&) { return true; };
    candidates.Collect(*contract, supplier);
    std::set<std::string> ids;
    for (const auto& candidate : candidates.Items()) {
      EXPECT_EQ(candidate.User->GetPermissionUserTypeID().GetAsInteger(), supplier ? 1 : 0) << candidate.Display;
      // The second member of insert's result is false when the id was already in the set, so a
      // user listed twice fails here.
      EXPECT_TRUE(ids.insert(candidate.User->GetUserID().GetAsString()).second) << "listed twice: " << candidate.Display;
    }
    // The owner can only be first where the owner is a candidate at all. A contract without an
    // owner, or one whose owner is not in the list, has nothing to check here.
    if (!supplier && contract->GetOwnerUserID().HasValue() && candidates.Count() > 0 &&
        candidates.IndexOf(contract->GetOwnerUserID().GetAsString()) >= 0) {
      EXPECT_EQ(candidates.Items().front().User->GetUserID().GetAsString(), contract->GetOwnerUserID().GetAsString());
    }
  }
  // Without the right to be assigned a contract, a sponsor is no candidate.
  TContractAssignCandidates none;
  none.RequestUser = [&](TQVUser& user) { RequestDataObject(*session, user); };
  none.HoldsAssignRight = [](TQVUser&) { return false; };
  // Collects for a copy made from the contract's XML, while the lookup below asks the original.
  // The list itself may hold users; what it may not hold is somebody who already attends the
  // contract.
  none.Collect(*ChangeObject<TQVContract>(contract->GetXML()), false);
  for (const auto& candidate : none.Items())
    EXPECT_FALSE(contract->FindAttendeeByUser(candidate.User->GetUserID().GetAsString(), false))
        << "an attendee without the right: " << candidate.Display;
}

// ---- Filters ------------------------------------------------------------------------------------

class ContractFilterPlacementTest : public dataobject_test::TDataObjectTest {
protected:
  // The search classes are registered along with the contract ones because the filters in these
  // tests contain searches with clauses of their own.
  void SetUp() override {
    TDataObjectTest::SetUp();
    RegisterContractDataObjects();
    RegisterSearchDataObjects();
    RegisterContractSearchDataObjects();
    Definitions = TQVSchemaFieldDefinitions::Create();
    // Contract 900 starts under all contracts with its old name, while folder 61 lies under the
    // other root, whose access level is 1. A move therefore has to take it out of one root and put
    // it into a folder of the other. The lists are marked as received, so they count as loaded.
    Dashboard = ChangeObject<TQVContractDashboard>(
        "<qn:contractdashboard>"
        "<qn:mycontracts><qn:contractrootfolder accesslevel=\"1\" received=\"1\"><qn:contracts received=\"1\"/>"
        "<qn:contractfolders accesslevel=\"1\"><qn:contractfolder contractfolderid=\"61\" accesslevel=\"1\" name=\"Urgent\" "
        "received=\"1\"><qn:contracts received=\"1\"/></qn:contractfolder></qn:contractfolders></qn:contractrootfolder>"
        "</qn:mycontracts>"
        "<qn:allcontracts><qn:contractrootfolder accesslevel=\"0\" received=\"1\"><qn:contracts received=\"1\">"
        "<qn:contract contractid=\"900\" name=\"Old name\"/></qn:contracts></qn:contractrootfolder></qn:allcontracts>"
        "</qn:contractdashboard>");
  }

  // A filter over the contract's name: contains the text.
  static std::string Filter(const std::string& id, const std::string& name, const std::string& text, const std::string& move) {
    // The move argument is ready-made attribute text with its leading space. With an access level
    // and a folder id the filter moves contracts; when it is empty, the filter hides them.
    return "<qn:contractfilter contractfilterid=\"" + id + "\" name=\"" + name + "\" received=\"1\"" + move +
           "><qn:contractsearch received=\"1\"><qn:searchclausegroup operator=\"0\"><qn:searchclauses>"
           "<qn:contractsearchclause contractsearchfield=\"0\" operator=\"6\" value=\"" +
           text + "\"/></qn:searchclauses></qn:searchclausegroup><qn:searchresults/></qn:contractsearch></qn:contractfilter>";
  }

  // Filters must be set by the test beforehand. Enabled is built anew on each call, while
  // Dashboard keeps its changes from one call to the next. The alerts are returned, but what would
  // go to the service is added to Sent, which the caller has to clear itself.
  std::vector<std::string> Apply(TQVContract& contract, const std::vector<std::string>& enabledIds) {
    std::string enabled = "<qn:contractmanagementenabledfilters>";
    for (const std::string& id : enabledIds) enabled += "<qn:contractmanagementenabledfilter contractfilterid=\"" + id + "\"/>";
    Enabled = ChangeObject<TQVContractManagementEnabledFilters>(enabled + "</qn:contractmanagementenabledfilters>");
    TContractFilterPlacement placement(*Filters, *Enabled, Definitions.get(), *Dashboard);
    std::vector<std::string> alerts;
    placement.ShowAlert = [&](const std::string& text, int delay) {
      EXPECT_EQ(delay, 5000);
      alerts.push_back(text);
    };
    placement.Send = [&](TQVDataObject& object) { Sent.push_back(object.GetXML()); };
    placement.Apply({&contract});
    return alerts;
  }

  std::unique_ptr<TQVSchemaFieldDefinitions> Definitions;
  std::unique_ptr<TQVContractDashboard> Dashboard;
  std::unique_ptr<TQVContractFilters> Filters;
  std::unique_ptr<TQVContractManagementEnabledFilters> Enabled;
  std::vector<std::string> Sent;
};

TEST_F(ContractFilterPlacementTest, AChangedContractIsMovedOrHiddenByTheEnabledFiltersWithOneNotice) {
  // Filter 1 moves names with "urgent" to folder 61, filter 2 hides names with "2019" and filter 3
  // hides names with "urgent". A name with both words can thus match a move filter and a hide
  // filter at once.
  Filters = ChangeObject<TQVContractFilters>(
      "<qn:contractfilters>" + Filter("1", "Urgent ones", "urgent", " movetoaccesslevel=\"1\" movetocontractfolderid=\"61\"") +
      Filter("2", "Old stuff", "2019", "") + Filter("3", "Archive", "urgent", "") + "</qn:contractfilters>");
  // In the first row filters 1 and 2 both match, yet only the move is announced: a matching move
  // filter goes before the hiding ones. In the fourth row both hide filters match and share one
  // notice, named in list order. Id 9 belongs to no filter and is passed over without an error.
  const struct {
    const char* Name;
    std::vector<std::string> Enabled;
    const char* Alert;  // "" none
    bool Moved;
  } cases[] = {
      {"Paper urgent 2019", {"1", "2"}, "The contract \"Paper urgent 2019\" has been moved due to the following enabled filter(s): Urgent ones", true},
      {"Paper 2019", {"1", "2"}, "The contract \"Paper 2019\" has been hidden due to the following enabled filter(s): Old stuff", false},
      {"Paper urgent", {"2", "3"}, "The contract \"Paper urgent\" has been hidden due to the following enabled filter(s): Archive", false},
      {"Paper urgent 2019", {"2", "3"}, "The contract \"Paper urgent 2019\" has been hidden due to the following enabled filter(s): Old stuff, Archive", false},
      {"Paper urgent 2019", {}, "", false},
      {"Paper urgent", {"9"}, "", false},
  };
  for (const auto& c : cases) {
    // Sent collects across calls, so without this a move in the first row would still be counted
    // in the rows after it.
    Sent.clear();
    auto contract = ChangeObject<TQVContract>(std::string("<qn:contract contractid=\"900\" name=\"") + c.Name + "\"/>");
    const std::vector<std::string> alerts = Apply(*contract, c.Enabled);
    ASSERT_EQ(alerts.size(), *c.Alert ? 1u : 0u) << c.Name;
    if (*c.Alert) {
      EXPECT_EQ(alerts.front(), c.Alert);
    }
    EXPECT_EQ(Sent.size(), c.Moved ? 1u : 0u) << c.Name;
    if (c.Moved) {
      EXPECT_NE(Sent.front().find("contractfolderid=\"61\""), std::string::npos) << Sent.front();
      // Locally it sits in the target folder only.
      TQVContractFolder& urgent = Dashboard->GetMyContracts().GetRootFolder().GetFolders().GetList().GetItem(0);
      // The only folder under this root is 61. The contract must be in it once, and not in the
      // root's own list as well.
      EXPECT_EQ(urgent.GetContracts().GetList().Count(), 1);
      EXPECT_EQ(Dashboard->GetMyContracts().GetRootFolder().GetContracts().GetList().Count(), 0);
    }
  }
  // The hide filter's cached results follow the contract that now matches it, and let go of one
  // that no longer does.
  TQVContractFilter& old = *Filters->GetList().FindByKeyAs<TQVContractFilter>("2");
  // The entry comes from the fourth row. The sixth row's name lacks "2019", but filter 2 was not
  // enabled there, so its results were left as they were: only enabled filters are brought up to
  // date.
  EXPECT_EQ(old.GetSearch().Results().Count(), 1) << "the last contract matched the 2019 filter";
  auto renamed = ChangeObject<TQVContract>("<qn:contract contractid=\"900\" name=\"Paper 2020\"/>");
  // The name no longer contains "2019", and this time filter 2 is enabled, so the entry for
  // contract 900 has to go.
  Apply(*renamed, {"2"});
  EXPECT_EQ(old.GetSearch().Results().Count(), 0);
}

TEST_F(ContractFilterPlacementTest, AMoveFilterOfAnUnknownRootIsRefused) {
  // The name matches the filter, so placing the contract gets as far as looking up the target.
  // Access level 5 belongs to no root, and even a folder id that exists under another root does
  // not help.
  Filters = ChangeObject<TQVContractFilters>("<qn:contractfilters>" +
                                       Filter("1", "Elsewhere", "a", " movetoaccesslevel=\"5\" movetocontractfolderid=\"61\"") +
                                       "</qn:contractfilters>");
  auto contract = ChangeObject<TQVContract>("<qn:contract contractid=\"900\" name=\"a\"/>");
  EXPECT_EQ(RaisedText([&] { Apply(*contract, {"1"}); }), "Unknown root folder");
}

// ---- Import -------------------------------------------------------------------------------------

class ContractImportTest : public contract_test::ContractService {
protected:
  // The type is copied out of the list, because the list is destroyed when this method returns. An
  // entry of the list may not be fully loaded; a copy that is not marked as received is therefore
  // requested on its own. An unknown id throws, which ends the test with a clear cause.
  std::unique_ptr<TQVContractType> Type(TQuarnelServer& server, const std::string& id) {
    auto types = TQVContractTypes::Create();
    RequestDataObject(server, *types);
    auto* type = types->GetList().FindByKeyAs<TQVContractType>(id);
    if (!type) throw std::runtime_error("no contract type " + id);
    auto copy = TQVContractType::CreateCopy(*type);
    if (!copy->GetReceived().GetAsBoolean()) RequestDataObject(server, *copy);
    return copy;
  }
  std::unique_ptr<TQVUser> User(TQuarnelServer& server, const std::string& id) {
    auto user = TQVUser::Create();
    // The id has to be set before the request, since it is what tells the service which user is
    // wanted.
    user->GetUserID().SetAsString(id);
    RequestDataObject(server, *user);
    return user;
  }
  std::unique_ptr<TQVSchemaFieldDefinitions> Definitions(TQuarnelServer& server) {
    auto definitions = TQVSchemaFieldDefinitions::Create();
    // Set before the request for the same reason: an otherwise empty object would not say which
    // definitions to fetch.
    definitions->GetSchemaTypeID().SetAsInteger(0);
    RequestDataObject(server, *definitions);
    return definitions;
  }
};

TEST_F(ContractImportTest, TheFieldsFollowTheTypesNamingField) {
  auto session = Session();
  auto definitions = Definitions(*session);
  // The fixed columns have negative names, -1 for the contract name and -3 for the attachments, so
  // they cannot clash with the type's own fields, which go by their ids, such as 101.
  TFrameQVImportFieldList fields;
  BuildContractImportFieldList(fields, *Type(*session, "7103"), *definitions);
  ASSERT_GE(fields.Count(), 3);
  EXPECT_EQ(fields.GetField(0)->Name, "-1");
  EXPECT_EQ(fields.GetField(0)->Caption, "Contract Name");
  EXPECT_TRUE(fields.GetField(0)->Required);
  EXPECT_EQ(fields.GetField(2)->Caption, "Attachment File Path");
  // A type that names its contracts from a field offers no name column.
  BuildContractImportFieldList(fields, *Type(*session, "7102"), *definitions);
  // The same list was filled a second time. The name column of the first type must be gone, so
  // building starts from an empty list, and -2 moves up to index 0.
  EXPECT_EQ(fields.IndexOfName("-1"), -1);
  EXPECT_EQ(fields.GetField(0)->Name, "-2");
  ASSERT_NE(fields.FieldByName("101"), nullptr) << "the naming field is among the type's fields";
}

TEST_F(ContractImportTest, RowsBecomeContractsOfTheOwnerAndABadAttachmentCellRefusesItsRow) {
  auto session = Session();
  auto definitions = Definitions(*session);
  auto type = Type(*session, "7103");
  TContractImportOwner owner;
  // A supplier cannot own contracts; the previous owner (none) stays.
  auto supplier = User(*session, "502");
  EXPECT_NE(RaisedText([&] { owner.SetOwner(*supplier, "1"); }).find("cannot be the contract owner because this user is not a sponsor"),
            std::string::npos);
  // The refused call must not leave half an owner behind, or the import could go on with a user
  // who may not own contracts.
  EXPECT_FALSE(owner.HasOwner());
  auto sponsor = User(*session, "42");
  // A sponsor without a role is refused as well. Role 31, given in the next call, is the one the
  // owner has to carry on the imported contract at the end of the test.
  EXPECT_NE(RaisedText([&] { owner.SetOwner(*sponsor, ""); }).find("You cannot make"), std::string::npos);
  owner.SetOwner(*sponsor, "31");
  ASSERT_TRUE(owner.HasOwner());

  TFrameQVImportFieldList fields;
  BuildContractImportFieldList(fields, *type, *definitions);
  auto batch = TQVUpdateContracts::Create();
  // The builder adds its contracts to the batch, so the batch is where the results are read. The
  // owner is set before the first record is imported, because each contract receives that owner.
  TContractImportBuilder builder(*batch, *type, owner, fields, *definitions);
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "contract-import-test";
  std::filesystem::create_directories(folder);
  const std::string a = (folder / "terms.pdf").string();
  const std::string b = (folder / "prices.xlsx").string();
  // The temporary stream is closed at the end of the statement, so the file is complete on disk
  // before the builder looks for it. The next line relies on the same.
  std::ofstream(a) << "terms";
  std::ofstream(b) << "prices";
  // The cell for -3 holds a list of paths separated by commas. The fields are looked up by name,
  // so the helper does not depend on the order of the columns.
  const auto row = [&](const std::string& name, const std::string& files) {
    TFrameQVImportRecord record;
    record.AddFieldValue(fields.FieldByName("-1"), name);
    record.AddFieldValue(fields.FieldByName("-2"), "Line one");
    record.AddFieldValue(fields.FieldByName("-3"), files);
    return record;
  };
  // The blanks around both paths have to be trimmed, or neither file would be found. In the second
  // record the cell is empty, which means no attachment and is accepted.
  EXPECT_TRUE(builder.ImportRecord(row("Cartons 2027", " " + a + " ,  " + b + " ")));
  EXPECT_TRUE(builder.ImportRecord(row("Trays 2027", "")));
  // An empty part between commas is treated as a path that does not exist, so the message then
  // shows an empty file name. A lone comma is refused for that reason, although an empty cell is
  // not. In the second row the first file exists and the message names the other one.
  const struct {
    std::string Cell;
    std::string Missing;
  } bad[] = {{a + ",," + b, ""}, {a + ", /no/such/file.pdf", "/no/such/file.pdf"}, {",", ""}};
  for (const auto& c : bad)
    EXPECT_EQ(RaisedText([&] { builder.ImportRecord(row("Bad", c.Cell)); }),
              "The file \"" + c.Missing + "\" does not exist.  Please ensure that the field contains the full path to the file.")
        << c.Cell;
  // Two good rows and three refused ones leave two contracts, including the refused rows whose
  // first path was valid: the files are checked before the contract is added.
  ASSERT_EQ(batch->GetList().Count(), 2) << "a refused row adds nothing";
  TQVContract& first = batch->GetList().GetItem(0);
  EXPECT_EQ(first.GetName().GetAsString(), "Cartons 2027");
  EXPECT_EQ(first.GetContractTypeID().GetAsString(), "7103");
  EXPECT_EQ(first.GetDocuments().GetList().Count(), 2);
  // The documents keep the order of the cell, so index 1 is prices.xlsx, and the document takes
  // the file's name without its extension.
  EXPECT_EQ(first.GetDocuments().GetList().GetItem(1).GetLibraryDocument().GetName().GetAsString(), "prices");
  // The owner is stored as an attendee of the contract with the owner flag set, and carries the
  // role that was given to SetOwner.
  TQVContractPartyAttendee* attendee = first.FindAttendeeByUser("42", false);
  ASSERT_NE(attendee, nullptr);
  EXPECT_TRUE(attendee->GetIsOwner().GetAsBoolean());
  EXPECT_EQ(attendee->GetPermissions().GetPermissionRoleID().GetAsString(), "31");
  std::filesystem::remove_all(folder);
}

TEST_F(ContractImportTest, TheFilesTheRowsNameAreListedAndAreSendableOnlyWhileTheirGrantLasts) {
  auto session = Session();
  auto definitions = Definitions(*session);
  TQVImportListModel rows;
  BuildContractImportFieldList(rows.FieldList(), *Type(*session, "7103"), *definitions);
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "contract-import-files-test";
  std::filesystem::create_directories(folder);
  const std::string terms = (folder / "terms.pdf").string();
  const std::string prices = (folder / "prices.xlsx").string();
  const std::string missing = (folder / "missing.pdf").string();
  std::ofstream(terms) << "terms";
  std::ofstream(prices) << "prices";
  // The first line is the header and the records count from the one after it. The quotes keep the
  // commas of the last two rows inside one cell: the third record names two files, and the fourth
  // has two empty parts before its path.
  rows.SetRecords({"Contract Name,Attachment File Path", "Cartons," + terms, "Trays,", "Film,\"" + prices + " ,  " + missing + "\"",
                   "Labels,\",," + terms + "\""},
                  1, ",", "\"");
  ASSERT_EQ(rows.ColumnField(1), ContractImportKeyAttachments) << "the header maps the column";
  // The second record has no files and adds nothing, but it still counts, which is why the next
  // entries carry number 3. A file named by two records is listed twice, and a missing one is
  // listed with Exists false instead of being left out.
  const std::vector<TContractImportFile> files = ContractImportFiles(rows);
  std::vector<std::string> listed;
  for (const TContractImportFile& file : files)
    listed.push_back(file.Path + " #" + std::to_string(file.Record) + (file.Exists ? " yes" : " no"));
  // Record numbers as the invalid-records list gives them; empty parts are the row check's to refuse.
  EXPECT_EQ(listed, (std::vector<std::string>{terms + " #1 yes", prices + " #3 yes", missing + " #3 no", terms + " #4 yes"}));

  // A file the user chose elsewhere stays sendable after the grant; the others only during it.
  ASSERT_FALSE(IsUploadFileAllowed(terms)) << "a path a workbook names is no choice of the user";
  // Allowed before the grant begins. That separates the two files below: the grant covers both,
  // but only terms.pdf owes its permission to it.
  AllowUploadFile(prices);
  {
    // The grant lasts as long as this object. Its end takes back terms.pdf and has to leave
    // prices.xlsx, which was allowed before; a file not named in the list is not covered even
    // while it lasts.
    const TContractImportFileGrant grant({terms, prices});
    EXPECT_TRUE(IsUploadFileAllowed(terms));
    EXPECT_TRUE(IsUploadFileAllowed(prices));
    EXPECT_FALSE(IsUploadFileAllowed(missing));
  }
  EXPECT_FALSE(IsUploadFileAllowed(terms));
  EXPECT_TRUE(IsUploadFileAllowed(prices));
  // This permission is not tied to an object, so the test takes it back by hand, or it would still
  // hold for tests that run later.
  ForgetUploadFile(prices);
  std::filesystem::remove_all(folder);
}

TEST_F(ContractWorkflowChecks, TwentyFiveImportedContractsGoInBatchesOfTenAndAFailureNamesItsRecords) {
  // The number of batches sent so far is compared with this value. -1 never matches, so everything
  // goes through; 1 lets the first batch pass and stops the second.
  for (const int failing : {-1, 1}) {
    auto contracts = TQVUpdateContracts::Create();
    for (int i = 0; i < 25; ++i) contracts->AddContract().GetName().SetAsString("Contract " + std::to_string(i));
    std::vector<int> sizes;
    std::vector<int> progress;
    const auto send = [&](TQVUpdateContracts& batch) {
      // A size is recorded only for a batch that was taken, so the length of the list is the
      // zero-based index of the batch now being sent.
      if (static_cast<int>(sizes.size()) == failing) throw EQuarnelError("The service is busy.");
      // Recorded before the ids are made, so the first batch counts as 1. An id is 8000 plus 100
      // for each batch plus the position: contract 24 is at position 4 of the third batch and gets
      // 8304, and contract 9 gets 8109.
      sizes.push_back(batch.GetList().Count());
      // The service answers with the stored contracts, ids given.
      for (int i = 0; i < batch.GetList().Count(); ++i)
        batch.GetList().GetItem(i).GetContractID().SetAsString(std::to_string(8000 + static_cast<int>(sizes.size()) * 100 + i));
    };
    const std::string error = RaisedText([&] { UploadContractsInBatches(*contracts, send, [&](int p) { progress.push_back(p); }); });
    if (failing < 0) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(sizes, (std::vector<int>{10, 10, 5}));
      // Progress is reported after each batch as a share of all contracts: 10 of 25 is 40, 20 of
      // 25 is 80, and the last five complete the 100.
      EXPECT_EQ(progress, (std::vector<int>{40, 80, 100}));
      EXPECT_EQ(contracts->GetList().GetItem(24).GetContractID().GetAsString(), "8304");
    } else {
      EXPECT_EQ(sizes, (std::vector<int>{10}));
      EXPECT_NE(error.find("while attempting to import contract records 10 to 20."), std::string::npos) << error;
      EXPECT_NE(error.find("\r\n\r\nThe service is busy."), std::string::npos) << error;
      // The ids given by the service come back into the caller's own list. After a failure, a
      // contract with an id is thus one that is already stored, and those without an id are still
      // to be sent.
      EXPECT_EQ(contracts->GetList().GetItem(9).GetContractID().GetAsString(), "8109") << "the first batch is stored";
      EXPECT_FALSE(contracts->GetList().GetItem(10).GetContractID().HasValue());
    }
  }
}

TEST_F(ContractImportTest, ImportedContractsAreStoredAndSeenInTheNextSession) {
  auto session = Session();
  auto definitions = Definitions(*session);
  auto type = Type(*session, "7103");
  TContractImportOwner owner;
  owner.SetOwner(*User(*session, "42"), "31");
  TFrameQVImportFieldList fields;
  BuildContractImportFieldList(fields, *type, *definitions);
  auto batch = TQVUpdateContracts::Create();
  TContractImportBuilder builder(*batch, *type, owner, fields, *definitions);
  // Twelve records make one full batch of ten and a second one of two. The contract checked below
  // is the last, so its id has to come back from the second batch.
  for (int i = 1; i <= 12; ++i) {
    TFrameQVImportRecord record;
    record.AddFieldValue(fields.FieldByName("-1"), "Imported frame agreement " + std::to_string(i));
    ASSERT_TRUE(builder.ImportRecord(record));
  }
  size_t batches = 0;
  // Each batch really goes to the service here. The progress callback at the end of the call is
  // empty, which UploadContractsInBatches has to accept.
  UploadContractsInBatches(*batch, [&](TQVUpdateContracts& part) {
    ++batches;
    UpdateDataObject(*session, part);
  }, {});
  EXPECT_EQ(batches, 2u);
  const std::string id = batch->GetList().GetItem(11).GetContractID().GetAsString();
  // The id must be one that the service has given before it is used to fetch the contract.
  ASSERT_TRUE(IsIntegerText(id));
  // Read through a new session, so that the contract comes from the service's store and not from
  // the batch.
  auto again = Contract(*Session(), id);
  EXPECT_EQ(again->GetName().GetAsString(), "Imported frame agreement 12");
  EXPECT_EQ(again->GetContractStateID().GetState(), wf::csDrafting);
  EXPECT_NE(again->FindAttendeeByUser("42", false), nullptr);
}

}  // namespace
