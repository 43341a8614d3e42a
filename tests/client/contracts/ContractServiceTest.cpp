// Contracts through the stand-in over HTTPS: its sample contracts as the data objects read them,
// changes one session saves and a second session sees, transitions the service checks by the
// same rules and rights, the requests on many contracts, and the full-record loader's requests.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractTriggers.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/contracts/UnitQVContracts.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelServer.h"
#include "platform/http/HttpClient.h"
#include "platform/rtl/SysUtils.h"
#include "tests/client/contracts/ContractServiceFixture.h"
#include "tests/client/core/DataObjectTestSupport.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tools/localservice/LocalService.h"
#include "tools/localservice/LocalStore.h"
#include "tools/localservice/TestCertificate.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

namespace wf = contract_workflow;
using contract_test::ContractService;
using contract_test::ErrorOf;

// Loads the whole list through the service and replays the history of the contracts numbered 7001
// to 7040 against the client's own rule table, so the sample data and the client's rules must
// agree. The totals collected on the way are compared after the loop.
TEST_F(ContractService, TheSampleContractsFollowTheWorkflowTheyAreIn) {
  auto session = Session();
  auto list = TQVContracts::Create();
  TContractPagination::LoadContracts(*list, session.get());
  TQVContractList& contracts = list->GetList();
  std::set<int> states, types;
  int samples = 0;
  for (int i = 0; i < contracts.Count(); ++i) {
    TQVContract& contract = contracts.GetItem(i);
    const std::string id = contract.GetContractID().GetAsString();
    // The ids are compared as text, which orders ids of equal length as numbers: "9302" sorts
    // after "7040" and is skipped. A longer id such as "70015" would also fall inside the range,
    // and the count of 40 below would then fail.
    if (id < "7001" || id > "7040") continue;
    ++samples;
    EXPECT_TRUE(contract.GetReceived().GetAsBoolean()) << id;
    states.insert(contract.GetContractStateID().GetState());
    // The set compares numbers, so the id is converted; std::stoi throws on text that does not
    // start with a number, which fails the test.
    types.insert(std::stoi(contract.GetContractTypeID().GetAsString()));
    // The history is a walk the rule table allows, ending in the contract's state.
    TQVContractStateTransitionList& history = contract.GetStateTransitions().GetList();
    // ASSERT leaves the test body at once, because the next line takes item 0, which an empty
    // history does not have. The checks after it use EXPECT, so one bad contract does not hide the
    // others.
    ASSERT_GE(history.Count(), 1) << id;
    EXPECT_EQ(history.GetItem(0).GetToStateID().GetState(), 1) << id;
    // Starts at 1 because each step is compared with the one before it: with three entries the
    // pairs are 0 and 1, then 1 and 2. The first entry has no predecessor, so its target state is
    // checked above instead.
    for (int k = 1; k < history.Count(); ++k) {
      TQVContractStateTransition& step = history.GetItem(k);
      EXPECT_EQ(step.GetFromStateID().GetState(), history.GetItem(k - 1).GetToStateID().GetState()) << id;
      // The rule table gets the state the step leaves and the action taken, and must return the
      // same target state the step has on record.
      EXPECT_EQ(ContractTransitionTarget(step.GetFromStateID().GetState(), step.GetTransitionID().GetAction()),
                step.GetToStateID().GetState())
          << id << " step " << k;
    }
    // The current state is held twice, as the contract's own attribute and as the end of its
    // history. A sample changed in one place and not in the other fails here.
    EXPECT_EQ(contract.GetStateTransitions().GetCurrentState(), contract.GetContractStateID().GetState()) << id;
    EXPECT_NO_THROW(contract.Validate()) << id;
    EXPECT_GE(contract.GetNotes().GetList().Count(), 1) << id;
    EXPECT_GE(contract.GetDocuments().GetList().Count(), 1) << id;
    EXPECT_EQ(contract.GetOwner()->GetUserID().GetAsString(), "42") << id;
  }
  // Guards the loop above: if no id fell in the range, the checks inside would pass without having
  // run. 7001 to 7040 inclusive makes 40.
  EXPECT_EQ(samples, 40);
  // A set drops duplicates, so this asks that each of the states 1 to 11 occurs in at least one
  // sample and that no other state does.
  EXPECT_EQ(states, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(types, (std::set<int>{7101, 7102, 7103}));

  // An object made from a bare element serves as the request, and RequestDataObject fills the same
  // object with the reply.
  auto typeList = TQVDataObjectFactory::CreateObjectFromXML<TQVContractTypes>(permission_test::WithQn("<qn:contracttypes/>"), true);
  RequestDataObject(*session, *typeList);
  std::vector<std::string> names;
  for (int i = 0; i < typeList->GetList().Count(); ++i) names.push_back(typeList->GetList().GetItem(i).GetName().GetAsString());
  // By their place in the list; the older sample type has none.
  EXPECT_EQ(names, (std::vector<std::string>{"Supply agreement", "Master services agreement", "Non-disclosure agreement",
                                             "Framework purchase agreement"}));
}

// Every contract of the sample subdomain, the older samples too, is of a stored type and has a
// named owner: the dashboard shows no "(no type)" row and no unnamed owner.
TEST_F(ContractService, EverySampleContractHasATypeAndAnOwner) {
  auto session = Session();
  auto typeList = TQVDataObjectFactory::CreateObjectFromXML<TQVContractTypes>(permission_test::WithQn("<qn:contracttypes/>"), true);
  RequestDataObject(*session, *typeList);
  // Collected as a set, so the count taken for a contract's type below is either 0 or 1.
  std::set<std::string> typeIds;
  for (int i = 0; i < typeList->GetList().Count(); ++i) typeIds.insert(typeList->GetList().GetItem(i).GetContractTypeID().GetAsString());
  auto list = TQVContracts::Create();
  TContractPagination::LoadContracts(*list, session.get());
  TQVContractList& contracts = list->GetList();
  // More than 40 contracts must come back, since the numbered samples alone make 40 and the older
  // ones have to be in the list too. It also keeps the loop from passing on an empty list.
  ASSERT_GT(contracts.Count(), 40);
  for (int i = 0; i < contracts.Count(); ++i) {
    TQVContract& contract = contracts.GetItem(i);
    const std::string id = contract.GetContractID().GetAsString();
    EXPECT_EQ(typeIds.count(contract.GetContractTypeID().GetAsString()), 1u)
        << id << " is of type \"" << contract.GetContractTypeID().GetAsString() << "\"";
    EXPECT_FALSE(contract.GetOwnerUserID().GetAsString().empty()) << id;
    // Trimmed first, so that an owner name made of blanks counts as no name.
    EXPECT_FALSE(Trim(contract.GetOwnerName()).empty()) << id;
  }
}

// Every attribute of the object's own element that none of its properties reads, as
// "where/@name"; the getters must have been called first.
void Unread(TQVDataObject& object, const std::string& where, std::vector<std::string>& findings) {
  // The object is written out and parsed again, so the loop sees the attributes as they stand in
  // the XML, whether or not a property exists for them. Attributes of child elements are not
  // looked at; callers pass those objects in separately.
  const TXMLNode element = LoadXML(object.GetXML());
  for (const TXMLNode& attribute : element.Attributes()) {
    const std::string name = attribute.NodeName();
    // The client's own change marker is no sample attribute.
    if (name == "xmlns" || name.rfind("xmlns:", 0) == 0 || name == "modified") continue;
    // An attribute whose name no property carries becomes a finding such as "7001/party/@color". A
    // getter the caller forgot to call shows up the same way, so a finding may point at the
    // caller's list and not at the class.
    TQVProperty* property = object.Properties().FindProperty(name);
    if (property == nullptr) {
      findings.push_back(where + "/@" + name);
      continue;
    }
    // The value is read for the conversion alone and then dropped. An exception is turned into a
    // finding so that one unreadable attribute does not end the walk over the rest.
    try {
      (void)property->GetAsSQL();
    } catch (const std::exception&) {
      findings.push_back(where + "/@" + name + " cannot be read");
    }
  }
}

// Every element under the object that is none of the named children, as "where/name".
void UnknownChildren(TQVDataObject& object, const std::string& where, const std::set<std::string>& known,
                     std::vector<std::string>& findings) {
  // Looks at the direct children and goes no deeper. Text and comment nodes are passed over by the
  // node type, and names are compared with their prefix as written, so the known set must hold
  // "qn:contractnotes" and not "contractnotes".
  const TXMLNode element = LoadXML(object.GetXML());
  for (TXMLNode child = element.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT && known.count(child.NodeName()) == 0)
      findings.push_back(where + "/" + child.NodeName() + ": no object reads it");
}

// Used for the triggers of a contract and for those of a contract type, with the prefix telling
// them apart in the findings. It walks down from the trigger list to times, recipients, email and
// checklist options.
void ReadTriggers(TQVContractTriggers& triggers, const std::string& where, std::vector<std::string>& findings) {
  // The list exists for the getter calls inside it, and the loop body does nothing. The calls have
  // to come before Unread, which looks the properties up by name. The same pattern returns for
  // each object below.
  for (TQVProperty* p : std::initializer_list<TQVProperty*>{&triggers.GetContractID(), &triggers.GetContractTypeID()}) (void)p;
  Unread(triggers, where + "/triggers", findings);
  for (int i = 0; i < triggers.GetList().Count(); ++i) {
    TQVContractTrigger& t = triggers.GetList().GetItem(i);
    // A new trigger property has to be added to this list as well, or its attribute is reported as
    // one that nothing reads.
    for (TQVProperty* p : std::initializer_list<TQVProperty*>{
             &t.GetContractTriggerID(), &t.GetContractTriggerTypeID(), &t.GetContractID(), &t.GetContractTypeID(),
             &t.GetIsEnabled(), &t.GetIsDeleted(), &t.GetReceived(), &t.GetExtendedAttendeeLevel(), &t.GetEmailDocumentID(),
             &t.GetContractUserTagID(), &t.GetSchemaFieldID(), &t.GetShortTextValue(), &t.GetLongTextValue(),
             &t.GetIntegerValue(), &t.GetDecimalValue(), &t.GetDateValue(), &t.GetBitValue(),
             &t.GetSchemaFieldDefinitionOptionID(), &t.GetBitOptionValuesXML()})
      (void)p;
    Unread(t, where + "/trigger", findings);
    // The three names are the children the code below goes on to read. Another child element in a
    // sample trigger is reported, so this set has to grow together with the reading code.
    UnknownChildren(t, where + "/trigger", {"qn:contracttriggertimes", "qn:contracttriggerattendees", "qn:emaildocument"},
                    findings);
    TQVContractTriggerTimes& times = t.GetTimes();
    Unread(times, where + "/times", findings);
    for (int k = 0; k < times.GetList().Count(); ++k) {
      TQVContractTriggerTime& time = times.GetList().GetItem(k);
      for (TQVProperty* p : std::initializer_list<TQVProperty*>{
               &time.GetContractTriggerTimeID(), &time.GetContractTriggerID(), &time.GetSchemaFieldID(), &time.GetTimeSpan(),
               &time.GetTimeType(), &time.GetIsEnabled(), &time.GetExecutedDateTime(), &time.GetIsDeleted()})
        (void)p;
      Unread(time, where + "/time", findings);
    }
    // Recipients are handled like the times above: first the attributes of the container, then
    // those of the entries in it.
    TQVContractTriggerAttendees& recipients = t.GetAttendees();
    Unread(recipients, where + "/recipients", findings);
    for (int k = 0; k < recipients.GetList().Count(); ++k) {
      TQVContractTriggerAttendee& r = recipients.GetList().GetItem(k);
      for (TQVProperty* p : std::initializer_list<TQVProperty*>{&r.GetContractTriggerAttendeeID(), &r.GetContractTriggerID(),
                                                                &r.GetContractPartyAttendeeID(), &r.GetEmailAddress(),
                                                                &r.GetIsDeleted()})
        (void)p;
      Unread(r, where + "/recipient", findings);
    }
    // The email document is asked for on triggers of the email kind alone; other kinds skip this
    // block.
    if (t.TriggerKind() == cctEmail) {
      TQVEmailDocument& mail = t.GetEmailDocument();
      for (TQVProperty* p : std::initializer_list<TQVProperty*>{&mail.GetEmailDocumentID(), &mail.GetSubject(), &mail.GetBody(),
                                                                &mail.GetIsHTML(), &mail.GetFieldXML(), &mail.GetAttachmentsXML()})
        (void)p;
      Unread(mail, where + "/email", findings);
    }
    // The checklist options come from the XML held in this one property, so they are walked only
    // when it has a value.
    if (t.GetBitOptionValuesXML().HasValue()) {
      TQVContractTriggerFieldChangeCheckListOptionList& options = t.GetCheckListOptions().GetList();
      for (int k = 0; k < options.Count(); ++k) {
        TQVContractTriggerFieldChangeCheckListOption& option = options.GetItem(k);
        for (TQVProperty* p : std::initializer_list<TQVProperty*>{&option.GetSchemaFieldDefinitionOptionID(), &option.GetBitValue()})
          (void)p;
        Unread(option, where + "/checklist", findings);
      }
    }
  }
}

// Returns one flat list of findings, empty when all was read, so a test can compare it with an
// empty vector and have the differences printed. The contract must already be loaded, as nothing
// is requested here.
std::vector<std::string> ReadEverything(TQVContract& contract) {
  std::vector<std::string> findings;
  // This call also covers the contract's id property, which is why the list below does not name
  // it. The id then begins the findings of this contract.
  const std::string id = contract.GetContractID().GetAsString();
  for (TQVProperty* p : std::initializer_list<TQVProperty*>{
           &contract.GetContractTypeID(), &contract.GetName(), &contract.GetDescription(), &contract.GetContractStateID(),
           &contract.GetAssignedAt(), &contract.GetAssigneeID(), &contract.GetAssigneeFirstName(),
           &contract.GetAssigneeLastName(), &contract.GetOwnerUserID(), &contract.GetOwnerFirstName(),
           &contract.GetOwnerLastName(), &contract.GetSchemaInstanceID(), &contract.GetIsDeleted(), &contract.GetReceived()})
    (void)p;
  Unread(contract, id, findings);
  TQVContractParties& parties = contract.GetParties();
  Unread(parties, id + "/parties", findings);
  // Parties are nested two deep: a party's own attributes are read first, then those of its
  // attendees, which are reported under the contract's id as "/attendee" without naming the party.
  for (int i = 0; i < parties.GetList().Count(); ++i) {
    TQVContractParty& party = parties.GetList().GetItem(i);
    for (TQVProperty* p : std::initializer_list<TQVProperty*>{&party.GetContractPartyID(), &party.GetContractID(),
                                                              &party.GetCompanyID(), &party.GetName(),
                                                              &party.GetPermissionUserTypeID(), &party.GetIsDeleted()})
      (void)p;
    Unread(party, id + "/party", findings);
    for (int k = 0; k < party.GetAttendees().Count(); ++k) {
      TQVContractPartyAttendee& a = party.GetAttendees().GetItem(k);
      for (TQVProperty* p : std::initializer_list<TQVProperty*>{
               &a.GetContractPartyAttendeeID(), &a.GetContractPartyID(), &a.GetContractID(), &a.GetUserID(),
               &a.GetFirstName(), &a.GetLastName(), &a.GetCompanyName(), &a.GetEmail(), &a.GetIsOwner(), &a.GetIsDeleted()})
        (void)p;
      Unread(a, id + "/attendee", findings);
    }
  }
  // Notes, documents and transitions follow the same steps: call the getters of the container's
  // entries, then compare the properties with the attributes in the XML.
  TQVContractNotes& notes = contract.GetNotes();
  Unread(notes, id + "/notes", findings);
  for (int i = 0; i < notes.GetList().Count(); ++i) {
    TQVContractNote& n = notes.GetList().GetItem(i);
    for (TQVProperty* p : std::initializer_list<TQVProperty*>{&n.GetContractNoteID(), &n.GetContractID(), &n.GetUserID(),
                                                              &n.GetFirstName(), &n.GetLastName(), &n.GetCompanyName(),
                                                              &n.GetNotes(), &n.GetNoteTime()})
      (void)p;
    Unread(n, id + "/note", findings);
  }
  TQVContractDocuments& documents = contract.GetDocuments();
  Unread(documents, id + "/documents", findings);
  for (int i = 0; i < documents.GetList().Count(); ++i) {
    TQVContractDocument& d = documents.GetList().GetItem(i);
    for (TQVProperty* p : std::initializer_list<TQVProperty*>{&d.GetContractDocumentID(), &d.GetContractID(),
                                                              &d.GetLibraryDocumentID(), &d.GetExternalLinkURL(),
                                                              &d.GetExternalLinkText(), &d.GetIsDeleted()})
      (void)p;
    Unread(d, id + "/document", findings);
  }
  TQVContractStateTransitions& history = contract.GetStateTransitions();
  Unread(history, id + "/transitions", findings);
  for (int i = 0; i < history.GetList().Count(); ++i) {
    TQVContractStateTransition& t = history.GetList().GetItem(i);
    // The transition's note and document revision are covered here by their ids; the objects
    // behind those ids are not opened.
    for (TQVProperty* p : std::initializer_list<TQVProperty*>{
             &t.GetContractStateTransitionID(), &t.GetContractID(), &t.GetFromStateID(), &t.GetToStateID(),
             &t.GetTransitionID(), &t.GetTransitionedByID(), &t.GetContractNoteID(), &t.GetContractDocumentRevisionID(),
             &t.GetAssigneeID()})
      (void)p;
    Unread(t, id + "/transition", findings);
  }
  // The user's marks are one object and not a list, so there is no loop here.
  TQVContractUserSettings& marks = contract.GetUserSettings();
  for (TQVProperty* p : std::initializer_list<TQVProperty*>{&marks.GetContractUserSettingID(), &marks.GetContractID(),
                                                            &marks.GetContractUserMarkID(), &marks.GetContractUserTagID()})
    (void)p;
  Unread(marks, id + "/marks", findings);
  ReadTriggers(contract.GetTriggers(), id, findings);
  // Every child element is one the contract reads (its document revisions are read by the
  // contract documents' classes, whose tests load them).
  UnknownChildren(contract, id,
                  {"qn:contractparties", "qn:contractnotes", "qn:contractdocuments", "qn:contractstatetransitions",
                   "qn:contractusersettings", "qn:contracttriggers", "qn:contractdocumentrevisions"},
                  findings);
  return findings;
}

// Fetches the forty samples one by one by id, so the objects checked come from single requests and
// not from the list loader. The contract types are walked afterwards by the same helpers.
TEST_F(ContractService, EverySampleAttributeHasAPropertyThatReadsIt) {
  auto session = Session();
  for (int id = 7001; id <= 7040; ++id) {
    auto contract = Contract(*session, std::to_string(id));
    EXPECT_EQ(ReadEverything(*contract), std::vector<std::string>{}) << id;
  }
  auto types = TQVDataObjectFactory::CreateObjectFromXML<TQVContractTypes>(permission_test::WithQn("<qn:contracttypes/>"), true);
  RequestDataObject(*session, *types);
  for (int i = 0; i < types->GetList().Count(); ++i) {
    TQVContractType& type = types->GetList().GetItem(i);
    // As in the helpers above, the getters run before Unread. The type's triggers then go through
    // the function that also reads a contract's triggers.
    for (TQVProperty* p : std::initializer_list<TQVProperty*>{
             &type.GetContractTypeID(), &type.GetName(), &type.GetDescription(), &type.GetSchemaID(), &type.GetSortOrder(),
             &type.GetAutoNameSchemaFieldDefinitionID(), &type.GetIsDeleted(), &type.GetReceived()})
      (void)p;
    std::vector<std::string> findings;
    Unread(type, type.GetName().GetAsString(), findings);
    ReadTriggers(type.GetTriggers(), type.GetName().GetAsString(), findings);
    UnknownChildren(type, type.GetName().GetAsString(), {"qn:contracttriggers", "qn:schema", "qn:contractdocumenttemplate"},
                    findings);
    EXPECT_EQ(findings, std::vector<std::string>{});
    // Pins the trigger count of one type. Without it the walk over the triggers would also pass if
    // the types arrived with none.
    if (type.GetContractTypeID().GetAsString() == "7101") EXPECT_EQ(type.GetTriggers().GetList().Count(), 3);
  }
}

// Collects several kinds of change on one contract, saves them in one update and reads them back
// through a new session. The checks therefore cover what the store holds and not what the first
// object remembers.
TEST_F(ContractService, PartiesNotesAndDocumentsSavedInOneSessionAreSeenInTheNext) {
  auto first = Session();
  auto contract = Contract(*first, "7001");
  // Stops if the sample is not the expected one, since the steps below rely on its documents and
  // notes.
  ASSERT_EQ(contract->GetName().GetAsString(), "Northwind Packaging - corrugated cartons 2026");
  auto user = TQVDataObjectFactory::CreateObjectFromXML<TQVUser>(
      permission_test::WithQn("<qn:user userid=\"503\" firstname=\"Lena\" lastname=\"Lake\" companyname=\"Lakeside Films\" "
                              "email=\"lena.lake@lakesidefilms.example\"/>"),
      true);
  TQVContractParty& party = contract->GetParties().AddParty();
  party.GetCompanyID().SetAsString("5030");
  party.GetName().SetAsString("Lakeside Films");
  party.GetPermissionUserTypeID().SetAsInteger(cputExternal);
  // The attendee takes its fields from the user object built above. The display name checked
  // later, "Lakeside Films (Lena Lake)", is put together from the company and the two names.
  party.AddAttendee().SetFromUser(*user);
  // Line breaks have to be converted before they are stored: "\r\n" is kept as "<br />", the form
  // in which the second session finds this note.
  contract->GetNotes().AddNote().GetNotes().SetAsString(ContractTextToStored("Second supplier invited.\r\nQuote due Friday."));
  TQVContractDocument& link = contract->GetDocuments().AddDocument();
  link.GetExternalLinkURL().SetAsString("https://docs.buyer.example/contracts/7001/quality.pdf");
  link.GetExternalLinkText().SetAsString("Quality annex");
  // Index 1 still means the sample's second document, because the new link was added at the end.
  // The stored list goes from three to four with the link and back to three with this removal.
  RemoveContractChild(contract->GetDocuments().GetList(), contract->GetDocuments().GetList().GetItem(1));
  contract->GetDescription().SetAsString(ContractTextToStored("Cartons for the northern plants.\r\nTwo suppliers."));
  // The party, its attendee, the note, the link, the removal and the description all travel in
  // this one call.
  ASSERT_TRUE(UpdateDataObject(*first, *contract));

  auto second = Session();
  auto again = Contract(*second, "7001");
  EXPECT_EQ(ContractTextFromStored(again->GetDescription().GetAsString()), "Cartons for the northern plants.\r\nTwo suppliers.");
  // Looked up by company and not by position, as the id the party had on the client is not the one
  // it has now.
  TQVContractParty* added = again->GetParties().FindPartyByCompany("5030", false);
  ASSERT_NE(added, nullptr);
  EXPECT_TRUE(IsIntegerText(added->GetContractPartyID().GetAsString())) << "the service gave the party its id";
  TQVContractPartyAttendee* attendee = again->FindAttendeeByUser("503", false);
  ASSERT_NE(attendee, nullptr);
  // The attendee must point at the id the service gave its party. If only the party's id were
  // replaced, the attendee would be left attached to an id that no longer exists.
  EXPECT_EQ(attendee->GetContractPartyID().GetAsString(), added->GetContractPartyID().GetAsString());
  EXPECT_EQ(attendee->GetDisplayName(), "Lakeside Films (Lena Lake)");
  TQVContractNoteList& notes = again->GetNotes().GetList();
  // The sample's one note plus the one added. The new note is last, so it is checked at index 1.
  ASSERT_EQ(notes.Count(), 2);
  EXPECT_EQ(notes.GetItem(1).GetNotes().GetAsString(), "Second supplier invited.<br />Quote due Friday.");
  // The client set nothing but the text of the note; the user, the names and the time come from
  // the service.
  EXPECT_EQ(notes.GetItem(1).GetUserID().GetAsString(), "42") << "the service signs the note";
  EXPECT_EQ(notes.GetItem(1).GetLastName().GetAsString(), "Tester");
  EXPECT_TRUE(notes.GetItem(1).GetNoteTime().HasValue());
  TQVContractDocumentList& documents = again->GetDocuments().GetList();
  ASSERT_EQ(documents.Count(), 3) << "the flagged price schedule is gone, the annex is there";
  EXPECT_EQ(documents.GetItem(0).GetNameProperty().GetAsString(), "Terms and conditions");
  EXPECT_EQ(documents.GetItem(1).GetNameProperty().GetAsString(), "Carton drawing");
  EXPECT_EQ(documents.GetItem(2).GetNameProperty().GetAsString(), "Quality annex");
  EXPECT_EQ(again->GetXML().find("modified"), std::string::npos) << "no change marker stored";
}

// One submit is accepted, then two transitions are refused for different reasons. The last part
// reads the contract again to show that the accepted one alone left a trace.
TEST_F(ContractService, ATransitionTheRulesAllowMovesTheStoredStateARefusedOneChangesNothing) {
  auto first = Session();
  auto contract = Contract(*first, "7012");  // Drafting, unassigned
  ASSERT_EQ(contract->GetContractStateID().GetState(), wf::csDrafting);
  // Read before the submit, so this copy goes on showing Drafting after the stored contract has
  // moved on. It stands for a second user with an outdated view.
  auto stale = Contract(*first, "7012");
  TQVContractStateTransition& submit = contract->GetStateTransitions().AddTransition(wf::caSubmit);
  submit.GetNote().GetNotes().SetAsString(ContractTextToStored("Ready for approval.\r\nPrices checked."));
  // The transition is sent as an object of its own; the contract around it is not saved. The reply
  // fills in the transition's id and the user who made it, as the next two checks show.
  ASSERT_TRUE(UpdateDataObject(*first, submit));
  EXPECT_TRUE(IsIntegerText(submit.GetContractStateTransitionID().GetAsString()));
  EXPECT_EQ(submit.GetTransitionedByID().GetAsString(), "42");

  // A session that still sees Drafting may not cancel: the service holds Approval.
  TQVContractStateTransition& cancel = stale->GetStateTransitions().AddTransition(wf::caCancel);
  EXPECT_EQ(ErrorOf([&] { UpdateDataObject(*first, cancel); }), "The specified transition is invalid.");

  // An action that is no number, sent past the client's own checks.
  auto odd = TQVDataObjectFactory::CreateObjectFromXML<TQVContractStateTransition>(
      permission_test::WithQn("<qn:contractstatetransition contractid=\"7012\" fromstateid=\"2\" transitionid=\"x\"/>"), true);
  // UpdateDataObjectXML builds the request and SendRequest passes it on as it is. ParseReply is
  // needed as well, since it is part of the path on which the service's error text is raised as an
  // exception.
  EXPECT_EQ(ErrorOf([&] { first->ParseReply(first->SendRequest(UpdateDataObjectXML(*odd), false)); }),
            "The specified transition is invalid.");

  auto second = Session();
  auto again = Contract(*second, "7012");
  EXPECT_EQ(again->GetContractStateID().GetState(), wf::csApproval);
  EXPECT_EQ(again->GetContractStateID().GetDisplayText(), "Approval");
  // A null result stops the test here, because the next lines use the pointer.
  TQVContractStateTransition* last = again->GetStateTransitions().GetLastTransition();
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->GetTransitionID().GetAction(), wf::caSubmit);
  EXPECT_EQ(last->GetNote().GetNotes().GetAsString(), "Ready for approval.<br />Prices checked.");
  // Two entries: the creation and the submit. A refused transition that was recorded all the same
  // would make it three.
  EXPECT_EQ(again->GetStateTransitions().GetList().Count(), 2);
}

// Tries the same kinds of transition as a supplier user and as the administrator. What differs is
// the user's rights, so a refusal followed by a success on the same contract shows that the right
// decided it.
TEST_F(ContractService, TheServiceChecksTheAssigneeAndOverrideRights) {
  // A supplier user holds neither 313 nor 314.
  Service->Store().PutLogin({"nora", "north", "501"}, true);
  auto supplier = Session("nora", "north");
  auto assigned = Contract(*supplier, "7001");  // Drafting, assigned to Tess Tester
  TQVContractStateTransition& submit = assigned->GetStateTransitions().AddTransition(wf::caSubmit);
  // The submit itself is a step the workflow allows from Drafting. It is refused because the
  // contract is assigned to another user.
  EXPECT_EQ(ErrorOf([&] { UpdateDataObject(*supplier, submit); }), "You are not authorized to perform this transition.");
  auto unassigned = Contract(*supplier, "7012");
  // An unassigned contract is chosen so that the assignee check cannot answer first and the
  // refusal comes from the override right.
  TQVContractStateTransition& override = unassigned->GetStateTransitions().AddTransition(wf::caOverride);
  // An override names its target state itself, while the submit above sets none.
  override.GetToStateID().SetState(wf::csImplemented);
  EXPECT_EQ(ErrorOf([&] { UpdateDataObject(*supplier, override); }),
            "You do not have permission to override the contract status.  Please contact your system administrator.");

  // The administrator acts on a contract assigned to a supplier (313) and overrides (314), but
  // not into Approval.
  auto admin = Session();
  auto approval = Contract(*admin, "7002");  // Approval, assigned to Hal Harbor
  ASSERT_EQ(approval->GetAssigneeID().GetAsString(), "502");
  ASSERT_TRUE(UpdateDataObject(*admin, approval->GetStateTransitions().AddTransition(wf::caApprove)));
  // The same contract and the same target state on which the supplier user was refused above.
  auto implemented = Contract(*admin, "7012");
  TQVContractStateTransition& adminOverride = implemented->GetStateTransitions().AddTransition(wf::caOverride);
  adminOverride.GetToStateID().SetState(wf::csImplemented);
  ASSERT_TRUE(UpdateDataObject(*admin, adminOverride));
  auto intoApproval = Contract(*admin, "7014");  // Rejected
  TQVContractStateTransition& sneaky = intoApproval->GetStateTransitions().AddTransition(wf::caOverride);
  sneaky.GetToStateID().SetState(wf::csApproval);
  // Searches for the sentence and does not compare the whole text, so the service may put other
  // words around it.
  EXPECT_NE(ErrorOf([&] { UpdateDataObject(*admin, sneaky); }).find("You cannot directly override into the approval status."),
            std::string::npos);

  // Read in a new session: 7001 and 7014 keep their states after the refusals, while 7002 and 7012
  // have moved.
  auto next = Session();
  EXPECT_EQ(Contract(*next, "7001")->GetContractStateID().GetState(), wf::csDrafting);
  EXPECT_EQ(Contract(*next, "7002")->GetContractStateID().GetState(), wf::csApproved);
  EXPECT_EQ(Contract(*next, "7012")->GetContractStateID().GetState(), wf::csImplemented);
  EXPECT_EQ(Contract(*next, "7014")->GetContractStateID().GetState(), wf::csRejected);
}

// The transition carries the new assignee along, so one update changes both the state and the
// person the contract is assigned to.
TEST_F(ContractService, SendingToTheSupplierAssignsTheSupplierUser) {
  auto session = Session();
  auto approved = Contract(*session, "7004");  // Approved
  ASSERT_EQ(approved->GetContractStateID().GetState(), wf::csApproved);
  TQVContractStateTransition& send = approved->GetStateTransitions().AddTransition(wf::caSendToSupplier);
  send.GetAssigneeID().SetAsString("504");
  ASSERT_TRUE(UpdateDataObject(*session, send));
  // The temporary session ends with this statement, while the contract it loaded lives on, so the
  // checks below work on the loaded record alone.
  auto again = Contract(*Session(), "7004");
  EXPECT_EQ(again->GetContractStateID().GetState(), wf::csSupplierApproval);
  EXPECT_EQ(again->GetAssigneeName(), "Cal Credit");
}

// Sends a note and then an assignment without the contract they were added to. Each has to find
// its way into the stored contract by itself.
TEST_F(ContractService, ANoteOrAnAssignmentSentOnItsOwnJoinsItsContract) {
  auto session = Session();
  auto contract = Contract(*session, "7009");
  TQVContractNote& note = contract->GetNotes().AddNote();
  note.GetNotes().SetAsString(ContractTextToStored("Call with the supplier on Monday."));
  ASSERT_TRUE(UpdateDataObject(*session, note));
  EXPECT_TRUE(IsIntegerText(note.GetContractNoteID().GetAsString()));
  // The assignment has a note of its own, which is sent inside the action and not through the
  // contract's notes.
  TQVContractAssignedAction& assignment = contract->GetAssignHistory().AddAction();
  assignment.GetUserID().SetAsString("501");
  assignment.GetNote().GetNotes().SetAsString("Please confirm the volumes.");
  ASSERT_TRUE(UpdateDataObject(*session, assignment));

  auto again = Contract(*Session(), "7009");
  TQVContractNoteList& notes = again->GetNotes().GetList();
  // The last note is still the one about the call, although the assignment with its own note was
  // sent after it. That second note is found in the assignment history below.
  EXPECT_EQ(notes.GetItem(notes.Count() - 1).GetNotes().GetAsString(), "Call with the supplier on Monday.");
  EXPECT_EQ(notes.GetItem(notes.Count() - 1).GetFirstName().GetAsString(), "Tess");
  EXPECT_EQ(again->GetAssigneeName(), "Nora North");
  ASSERT_NE(again->GetAssignHistory().GetLastAction(), nullptr);
  EXPECT_EQ(again->GetAssignHistory().GetLastAction()->GetNote().GetNotes().GetAsString(), "Please confirm the volumes.");
}

// Covers three requests that act on several contracts at once: moving them, updating them and
// adding attendees. The three use different contracts, 7003 to 7008, so no step disturbs the
// result of another.
TEST_F(ContractService, MovedUpdatedAndReattendedContractsAreSeenInTheNextSession) {
  auto first = Session();
  // Move two contracts into the user's own contracts.
  auto moves = TQVMoveContracts::Create();
  for (const char* id : {"7003", "7004"}) {
    TQVMoveContract& move = moves->AddMove();
    move.GetContractID().SetAsString(id);
    move.GetAccessLevel().SetLevel(1);
  }
  ASSERT_TRUE(UpdateDataObject(*first, *moves));

  // Rename two in one update.
  auto five = Contract(*first, "7005");
  auto six = Contract(*first, "7006");
  five->GetName().SetAsString("Credit Pack Ltd. - office paper 2027 (renewed)");
  six->GetName().SetAsString("Paper Co - shrink sleeves 2028 (renewed)");
  // The update is put together from the XML of the two changed contracts under one root element.
  // The count checked next confirms that both were read back as contracts before anything is sent.
  auto many = TQVDataObjectFactory::CreateObjectFromXML<TQVUpdateContracts>(
      "<qn:updatecontracts xmlns:qn=\"quarnel-node-2.2\">" + five->GetXML() + six->GetXML() + "</qn:updatecontracts>", true);
  ASSERT_EQ(many->GetList().Count(), 2);
  ASSERT_TRUE(UpdateDataObject(*first, *many));

  // Add the same colleague of the supplier to two contracts' supplier parties.
  std::string parties;
  for (const char* id : {"7007", "7008"}) {
    auto contract = Contract(*first, id);
    // Party 1 is the supplier's in these samples. The index has to match the one used in the final
    // checks.
    TQVContractParty& supplierParty = contract->GetParties().GetList().GetItem(1);
    TQVContractPartyAttendee& colleague = supplierParty.AddAttendee();
    colleague.GetUserID().SetAsString("42");
    colleague.GetFirstName().SetAsString("Tess");
    colleague.GetLastName().SetAsString("Tester");
    // Only the parties' XML is collected. In the request below the contracts appear as elements
    // that carry just an id, followed by both sets of parties.
    parties += contract->GetParties().GetXML();
  }
  auto attendees = TQVDataObjectFactory::CreateObjectFromXML<TQVUpdateContractListAttendees>(
      "<qn:updatecontractlistattendees xmlns:qn=\"quarnel-node-2.2\"><qn:contract contractid=\"7007\"/><qn:contract "
      "contractid=\"7008\"/>" + parties + "</qn:updatecontractlistattendees>",
      true);
  // Two sets of parties, one for 7007 and one for 7008. A set lost in parsing would otherwise show
  // up much later as a missing attendee.
  ASSERT_EQ(attendees->GetPartiesList().Count(), 2);
  ASSERT_TRUE(UpdateDataObject(*first, *attendees));

  auto second = Session();
  // The access level on the request element chooses the list: 1 for the user's own contracts, 0
  // for the shared ones read further down.
  auto own = TQVDataObjectFactory::CreateObjectFromXML<TQVContracts>(permission_test::WithQn("<qn:contracts accesslevel=\"1\"/>"), true);
  TContractPagination::LoadContracts(*own, second.get());
  // Exactly the two moved contracts, which also shows that no sample was in the user's own list
  // before. ASSERT protects the item access that follows.
  ASSERT_EQ(own->GetList().Count(), 2);
  EXPECT_EQ(own->GetList().GetItem(0).GetContractID().GetAsString(), "7003");
  EXPECT_EQ(own->GetList().GetItem(1).GetParties().GetList().Count(), 2) << "full records";
  // A move must also take the contract out of the list it came from; a copy left behind would be
  // found here. The loop looks for 7003 alone.
  auto shared = TQVDataObjectFactory::CreateObjectFromXML<TQVContracts>(permission_test::WithQn("<qn:contracts accesslevel=\"0\"/>"), true);
  TContractPagination::LoadContracts(*shared, second.get());
  for (int i = 0; i < shared->GetList().Count(); ++i)
    EXPECT_NE(shared->GetList().GetItem(i).GetContractID().GetAsString(), "7003");
  EXPECT_EQ(Contract(*second, "7005")->GetName().GetAsString(), "Credit Pack Ltd. - office paper 2027 (renewed)");
  EXPECT_EQ(Contract(*second, "7006")->GetName().GetAsString(), "Paper Co - shrink sleeves 2028 (renewed)");
  for (const char* id : {"7007", "7008"}) {
    auto contract = Contract(*second, id);
    // The attendee the sample had plus the one added. A count of one would mean that the service
    // had replaced the list or ignored the addition.
    EXPECT_EQ(contract->GetParties().GetList().GetItem(1).GetAttendees().Count(), 2) << id;
    EXPECT_NE(contract->GetParties().GetList().GetItem(1).FindAttendeeByUserID("42", false), nullptr) << id;
  }
}

// Saves a new contract and checks what the service decides by itself: the starting state, the
// first history entry and the ids.
TEST_F(ContractService, ANewContractStartsInDraftingWithItsCreationOnRecord) {
  auto session = Session();
  auto contract = NewOwnedContract("7102", "Reams Ltd - kraft paper 2027");
  contract->GetContractStateID().SetState(wf::csImplemented);  // not the client's to set
  ASSERT_TRUE(UpdateDataObject(*session, *contract));
  // The id is read from the object that was just saved, so the update must have written the
  // service's number back into it.
  const std::string id = contract->GetContractID().GetAsString();
  ASSERT_TRUE(IsIntegerText(id)) << id;

  auto again = Contract(*Session(), id);
  EXPECT_EQ(again->GetContractStateID().GetState(), wf::csDrafting);
  // The state follows from the history too, so the service must have recorded the creation as a
  // transition and not just set the attribute.
  EXPECT_EQ(again->GetStateTransitions().GetCurrentState(), wf::csDrafting);
  EXPECT_EQ(again->GetOwner()->GetUserID().GetAsString(), "42");
  EXPECT_EQ(again->GetOwner()->GetContractID().GetAsString(), id) << "the temporary id was replaced";
  // What needs no type on the client is still refused by the service.
  auto typeless = TQVDataObjectFactory::CreateObjectFromXML<TQVContract>(
      permission_test::WithQn("<qn:contract contractid=\"NEW-1\" name=\"No type\"/>"), true);
  // Sent as raw XML, past the client's update call, so that the refusal is the service's own.
  EXPECT_EQ(ErrorOf([&] { session->ParseReply(session->SendRequest(UpdateDataObjectXML(*typeless), false)); }), "Please specify a type for this contract.");
}

// Changes one existing type and adds another, then saves both through the administration object
// that holds them, without an update for each type.
TEST_F(ContractService, TheAdministrationSavesItsTypesAsOneUnit) {
  auto first = Session();
  auto administration = TQVDataObjectFactory::CreateObjectFromXML<TQVContractAdministration>(
      permission_test::WithQn("<qn:contractadministration/>"), true);
  RequestDataObject(*first, *administration);
  TQVContractTypeList& types = administration->GetContractTypes().GetList();
  // ASSERT comes first because item 3 is changed next and the new type is expected right after the
  // four existing ones.
  ASSERT_EQ(types.Count(), 4);
  types.GetItem(3).GetDescription().SetAsString("Call-off purchases at prices agreed each year.");
  TQVContractType& added = administration->GetContractTypes().AddType();
  added.GetName().SetAsString("Consignment stock agreement");
  // With sort order 4 the new type comes back as item 4, the last of five.
  added.GetSortOrder().SetAsInteger(4);
  ASSERT_TRUE(UpdateDataObject(*first, *administration));

  auto again = TQVDataObjectFactory::CreateObjectFromXML<TQVContractAdministration>(
      permission_test::WithQn("<qn:contractadministration/>"), true);
  RequestDataObject(*Session(), *again);
  TQVContractTypeList& saved = again->GetContractTypes().GetList();
  ASSERT_EQ(saved.Count(), 5);
  EXPECT_EQ(saved.GetItem(3).GetDescription().GetAsString(), "Call-off purchases at prices agreed each year.");
  EXPECT_EQ(saved.GetItem(4).GetName().GetAsString(), "Consignment stock agreement");
  EXPECT_TRUE(IsIntegerText(saved.GetItem(4).GetContractTypeID().GetAsString()));
}

// Separates two cases: an id that is not a number refuses the whole request, even with a valid id
// beside it, while a well-formed id that is unknown is left out of the reply.
TEST_F(ContractService, AFullRecordRequestWithAnIdThatIsNoNumberIsRefused) {
  auto session = Session();
  auto byIds = TQVContractsByIDs::Create();
  byIds->GetIDs().SetAsString("7001,x");
  EXPECT_EQ(ErrorOf([&] { RequestDataObject(*session, *byIds); }), "One or more of the specified contract IDs is invalid.");
  // The same object is used again after the refusal. Four ids are asked for and 6999 is unknown,
  // so three contracts come back, with 9302 as the last at index 2.
  byIds->GetIDs().SetAsString("7001,7040,9302,6999");
  RequestDataObject(*session, *byIds);
  ASSERT_EQ(byIds->GetList().Count(), 3) << "an id the service does not know brings nothing";
  EXPECT_EQ(byIds->GetList().GetItem(2).GetContractID().GetAsString(), "9302");
}

// The contracts of the full-record requests the service saw, one id list per request.
std::vector<std::vector<std::string>> IdBatches(const TLocalService& service) {
  std::vector<std::vector<std::string>> batches;
  for (const TLocalServiceRequest& request : service.Requests()) {
    if (request.RootName != "requestdataobject") continue;
    // The object asked for is packed inside the request, so the request is parsed and unpacked
    // before the element name can be compared.
    const TXMLNode object = UnpackedObject(LoadXML(request.RequestXml));
    if (object.NodeName() != "qn:contractsbyids") continue;
    std::vector<std::string> ids;
    std::string text = object.GetAttribute("ids");
    // Splits the text at its commas. For "7001,7002" the loop takes "7001" and moves the start to
    // 5; the line after the loop adds the rest, "7002". An empty text would give one empty id and
    // not an empty batch.
    size_t start = 0;
    for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1) ids.push_back(text.substr(start, comma - start));
    ids.push_back(text.substr(start));
    batches.push_back(ids);
  }
  return batches;
}

// Counts the requests for a contract list itself; requests for full records by id have another
// element name and are counted by IdBatches.
size_t ListRequests(const TLocalService& service) {
  size_t count = 0;
  for (const TLocalServiceRequest& request : service.Requests())
    if (request.RootName == "requestdataobject" && UnpackedObject(LoadXML(request.RequestXml)).NodeName() == "qn:contracts") ++count;
  return count;
}

// Builds a list already marked as received, which makes the loader skip the list request and go
// straight to the records. The ids count up from 100000, so a count of 3 gives 100000 to 100002,
// none of them known to the service.
std::string ReceivedList(int count) {
  std::string xml = "<qn:contracts accesslevel=\"1\" parentcontractfolderid=\"12\" received=\"1\" returnfullrecords=\"0\">";
  for (int i = 0; i < count; ++i) xml += "<qn:contract contractid=\"" + std::to_string(100000 + i) + "\"/>";
  return permission_test::WithQn(xml + "</qn:contracts>");
}

// Follows the loader's two steps through the requests the service recorded: the list with light
// records, then the full records by id.
TEST_F(ContractService, TheLoaderFetchesAListNotYetReceivedWithLightRecordsThenTheFullOnes) {
  auto session = Session();
  // Drops what was recorded before this point, so the counts below belong to the loader alone.
  Service->ClearRequests();
  auto list = TQVContracts::Create();
  TContractPagination::LoadContracts(*list, session.get());
  EXPECT_EQ(ListRequests(*Service), 1u);
  for (const TLocalServiceRequest& request : Service->Requests())
    if (request.RootName == "requestdataobject" && UnpackedObject(LoadXML(request.RequestXml)).NodeName() == "qn:contracts") {
      // The flag must be off here, or the full records would be sent once with the list and again
      // by id.
      EXPECT_FALSE(IsTrueFlag(UnpackedObject(LoadXML(request.RequestXml)).GetAttribute("returnfullrecords")));
    }
  const auto batches = IdBatches(*Service);
  // One batch is enough because the list is far below 2000 ids. ASSERT keeps the access to batch 0
  // within bounds.
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0].size(), static_cast<size_t>(list->GetList().Count()));
  EXPECT_EQ(batches[0].front(), list->GetList().GetItem(0).GetContractID().GetAsString()) << "in the list's order";
  EXPECT_TRUE(list->GetReceived().GetAsBoolean());
  // The forty numbered samples and at least two older ones.
  EXPECT_GE(list->GetList().Count(), 42);
  bool sampleSeen = false;
  for (int i = 0; i < list->GetList().Count(); ++i) {
    TQVContract& contract = list->GetList().GetItem(i);
    if (contract.GetContractID().GetAsString() != "7001") continue;
    sampleSeen = true;
    EXPECT_EQ(contract.GetNotes().GetList().Count(), 1) << "full records after the light list";
    EXPECT_EQ(contract.GetParties().GetList().Count(), 2);
  }
  // Without this the loop above would pass if contract 7001 were not in the list at all.
  EXPECT_TRUE(sampleSeen);

  // Loaded once more: the list is received, so only the records are fetched again.
  Service->ClearRequests();
  TContractPagination::LoadContracts(*list, session.get());
  EXPECT_EQ(ListRequests(*Service), 0u);
  EXPECT_EQ(IdBatches(*Service).size(), 1u);
}

// Checks the batch limit on both sides of its edge. The lists hold made-up ids, so large counts
// need no stored contracts.
TEST_F(ContractService, TheLoaderAsksForAtMost2000ContractsAtATimeAndKeepsTheListsAttributes) {
  auto session = Session();
  // Pairs a list length with the batch sizes expected for it: 2000 ids fit in one request, 2001
  // need a second for the single id left over, and 4500 give 2000, 2000 and 500. An empty list
  // sends no request.
  struct TCase {
    int Contracts;
    std::vector<size_t> Batches;
  } cases[] = {{0, {}}, {1, {1}}, {2000, {2000}}, {2001, {2000, 1}}, {4500, {2000, 2000, 500}}};
  for (const TCase& c : cases) {
    Service->ClearRequests();
    auto list = TQVDataObjectFactory::CreateObjectFromXML<TQVContracts>(ReceivedList(c.Contracts), true);
    TContractPagination::LoadContracts(*list, session.get());
    std::vector<size_t> sizes;
    std::vector<std::vector<std::string>> batches = IdBatches(*Service);
    for (const auto& batch : batches) sizes.push_back(batch.size());
    EXPECT_EQ(sizes, c.Batches) << c.Contracts;
    // A list of no contracts makes no batch, and back() on an empty vector is undefined. For 4500
    // contracts the last id must be 104499, which shows that the final batch runs to the end of
    // the list.
    if (!batches.empty()) {
      EXPECT_EQ(batches.back().back(), std::to_string(100000 + c.Contracts - 1));
    }
    // The list came marked as received, so the loader must not ask for it again.
    EXPECT_EQ(ListRequests(*Service), 0u);
    EXPECT_EQ(list->GetAccessLevel().GetLevel(), 1);
    EXPECT_EQ(list->GetParentContractFolderID().GetAsString(), "12");
    EXPECT_TRUE(list->GetReceived().GetAsBoolean());
    // The contracts in the list are replaced by what the service returns, so unknown ids leave it
    // empty while the access level, the folder and the received mark stay.
    EXPECT_EQ(list->GetList().Count(), 0) << "the service knows none of them";
  }
}

}  // namespace
