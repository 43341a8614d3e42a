// Contract records without a service: their validations as tables, the removal rule, line breaks,
// the children's links to their parents, contract types with their schema, and the id list of a
// full-record request.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/contracts/UnitQVContracts.h"
#include "tests/client/core/DataObjectTestSupport.h"
#include "tests/client/core/PermissionTestSupport.h"

namespace {

using ContractData = dataobject_test::TDataObjectTest;

// The unique_ptr owns the whole tree, so the references that tests take from its getters hold only
// while the returned object lives.
template <class T>
std::unique_ptr<T> Object(const std::string& xml) {
  return TQVDataObjectFactory::CreateObjectFromXML<T>(permission_test::WithQn(xml), true);
}

// The message of the validation's error; empty when it passes.
std::string ValidationError(TQVDataObject& object) {
  // A refusal arrives as an exception, not as a false return. Should Validate return false without
  // throwing, EXPECT_TRUE records a failure although the empty string still comes back. An
  // exception that is not an EQVContractError passes through and fails the running test.
  try {
    EXPECT_TRUE(object.Validate());
    return {};
  } catch (const EQVContractError& error) {
    return error.what();
  }
}

// Compared as a whole against the thrown text, so the double blanks between the sentences count.
const std::string NoOwner =
    "The contract has no owner.  Please select an owner before continuing.  If there are no parties or attendees, "
    "please create them first.";

TEST_F(ContractData, AContractNeedsATypeThenAnOwner) {
  // The first row lacks both type and owner and expects the type message, which pins the order of
  // the two checks. The two deleted rows both carry isowner="1": a deletion mark on the attendee
  // or on the party around it is enough to make that owner not count.
  struct TCase {
    const char* Name;
    std::string Xml;
    std::string Error;
  } cases[] = {
      {"no type, no parties", "<qn:contract contractid=\"5\"/>", "Please specify a type for this contract."},
      {"no parties", "<qn:contract contractid=\"5\" contracttypeid=\"7\"/>", NoOwner},
      {"owner deleted",
       "<qn:contract contractid=\"5\" contracttypeid=\"7\"><qn:contractparties><qn:contractparty contractpartyid=\"1\">"
       "<qn:contractpartyattendee contractpartyattendeeid=\"2\" isowner=\"1\" isdeleted=\"1\"/></qn:contractparty>"
       "</qn:contractparties></qn:contract>",
       NoOwner},
      {"owner in a deleted party",
       "<qn:contract contractid=\"5\" contracttypeid=\"7\"><qn:contractparties><qn:contractparty contractpartyid=\"1\" "
       "isdeleted=\"1\"><qn:contractpartyattendee contractpartyattendeeid=\"2\" isowner=\"1\"/></qn:contractparty>"
       "</qn:contractparties></qn:contract>",
       NoOwner},
      {"owned",
       "<qn:contract contractid=\"5\" contracttypeid=\"7\"><qn:contractparties><qn:contractparty contractpartyid=\"1\">"
       "<qn:contractpartyattendee contractpartyattendeeid=\"2\" isowner=\"1\"/></qn:contractparty>"
       "</qn:contractparties></qn:contract>",
       ""},
  };
  for (const TCase& c : cases) {
    // Each row gets its own contract, so nothing one validation leaves behind can reach the next
    // row.
    auto contract = Object<TQVContract>(c.Xml);
    EXPECT_EQ(ValidationError(*contract), c.Error) << c.Name;
  }
}

TEST_F(ContractData, NotesDocumentsAndLinksRefuseWhatTheyCannotStore) {
  // A link text counts as external data: beside library document 3 it conflicts just as a URL
  // does. On its own it does not make a document, because text without a URL leaves nothing to
  // open. A link needs both ids, and they must differ, so 5 to 5 is refused and 5 to 6 passes.
  struct TCase {
    const char* Xml;
    const char* Error;
  } cases[] = {
      {"<qn:contractnote notes=\"x\"/>", "No contract ID has been specified for this note."},
      {"<qn:contractnote contractid=\"5\"/>", "Please specify the contents of the note."},
      {"<qn:contractnote contractid=\"5\" notes=\"Agreed\"/>", ""},
      {"<qn:contractdocument librarydocumentid=\"3\" externallinkurl=\"https://x.example\"/>",
       "A document cannot refer to both an internal document and an external URL."},
      {"<qn:contractdocument librarydocumentid=\"3\" externallinktext=\"Terms\"/>",
       "A document cannot refer to both an internal document and an external URL."},
      {"<qn:contractdocument externallinktext=\"Terms\"/>",
       "Please define an internal or external document for this contract document."},
      {"<qn:contractdocument librarydocumentid=\"3\"/>", ""},
      {"<qn:contractdocument externallinkurl=\"https://x.example\"/>", ""},
      {"<qn:contractlink linkedcontractid=\"6\"/>", "ContractID is required"},
      {"<qn:contractlink contractid=\"5\"/>", "LinkedContractID is required"},
      {"<qn:contractlink contractid=\"5\" linkedcontractid=\"5\"/>", "Two different contracts must be specified"},
      {"<qn:contractlink contractid=\"5\" linkedcontractid=\"6\"/>", ""},
  };
  for (const TCase& c : cases) {
    const std::string xml = permission_test::WithQn(c.Xml);
    // Held by the base class because the three kinds share only the Validate call made through it.
    std::unique_ptr<TQVDataObject> object;
    // The element name in the row's text selects the class to build. Whatever matches neither of
    // the first two names is built as a link, so a row for a further element needs its own branch
    // here.
    if (xml.find("qn:contractnote") != std::string::npos)
      object = TQVDataObjectFactory::CreateObjectFromXML<TQVContractNote>(xml, true);
    else if (xml.find("qn:contractdocument") != std::string::npos)
      object = TQVDataObjectFactory::CreateObjectFromXML<TQVContractDocument>(xml, true);
    else
      object = TQVDataObjectFactory::CreateObjectFromXML<TQVContractLink>(xml, true);
    EXPECT_EQ(ValidationError(*object), c.Error) << c.Xml;
  }
}

TEST_F(ContractData, NamesOfOwnerAssigneeAndAttendee) {
  auto contract = Object<TQVContract>(
      "<qn:contract contractid=\"5\" ownerfirstname=\"Tess\" ownerlastname=\"Tester\" assigneefirstname=\"Nora\" "
      "assigneelastname=\"North\"/>");
  // The owner's name is built from the name attributes alone, with no owner id in the record. The
  // assignee's name is different and depends on its id.
  EXPECT_EQ(contract->GetOwnerName(), "Tess Tester");
  EXPECT_EQ(contract->GetAssigneeName(), "(unassigned)") << "names without an assignee id";
  // Setting the id is the only change between the two checks, so it alone switches the result from
  // the placeholder to the stored names.
  contract->GetAssigneeID().SetAsString("501");
  EXPECT_EQ(contract->GetAssigneeName(), "Nora North");

  auto user = Object<TQVUser>(
      "<qn:user userid=\"501\" firstname=\"Nora\" lastname=\"North\" companyname=\"Northwind\" email=\"n@x.example\"/>");
  // The party comes from the contract's own list, which is how it takes contract id 5 without
  // being told. The attendee added below gets its party and contract ids the same way.
  TQVContractParty& party = contract->GetParties().AddParty();
  EXPECT_EQ(party.GetContractID().GetAsString(), "5");
  TQVContractPartyAttendee& attendee = party.AddAttendee();
  attendee.SetFromUser(*user);
  // The new party's id is not given in the test's XML, so the attendee's link is compared with
  // whatever id the party holds, not with a literal.
  EXPECT_EQ(attendee.GetContractPartyID().GetAsString(), party.GetContractPartyID().GetAsString());
  EXPECT_EQ(attendee.GetContractID().GetAsString(), "5");
  EXPECT_EQ(attendee.GetDisplayName(), "Northwind (Nora North)");
  EXPECT_EQ(attendee.GetFullName(), "Nora North");
  // The attendee's permissions take their keys from two sides: the user id 501 from the user just
  // copied in, and the object id 5 from the contract.
  EXPECT_EQ(attendee.GetPermissions().GetPermissionModuleID().GetAsInteger(), 3);
  EXPECT_EQ(attendee.GetPermissions().GetUserID().GetAsString(), "501");
  EXPECT_EQ(attendee.GetPermissions().GetObjectID().GetAsString(), "5");
  // Comparing addresses shows that the lookups return the very object added above and not a copy,
  // so edits through a found attendee reach the contract.
  EXPECT_EQ(contract->FindAttendeeByUser("501", false), &attendee);
  EXPECT_EQ(contract->GetParties().FindAttendee(attendee.GetContractPartyAttendeeID().GetAsString()), &attendee);
}

TEST_F(ContractData, FindingAttendeesAndPartiesSkipsDeletedOnesUnlessAsked) {
  // User 42 appears twice, and each place is blocked differently: attendee 11 is live but sits in
  // deleted party 1, while attendee 21 is itself deleted in live party 2. Company 31 stands on
  // both parties, one deleted and one live.
  auto contract = Object<TQVContract>(
      "<qn:contract contractid=\"5\"><qn:contractparties contractid=\"5\">"
      "<qn:contractparty contractpartyid=\"1\" companyid=\"31\" isdeleted=\"1\">"
      "<qn:contractpartyattendee contractpartyattendeeid=\"11\" userid=\"42\"/></qn:contractparty>"
      "<qn:contractparty contractpartyid=\"2\" companyid=\"31\">"
      "<qn:contractpartyattendee contractpartyattendeeid=\"21\" userid=\"42\" isdeleted=\"1\"/>"
      "<qn:contractpartyattendee contractpartyattendeeid=\"22\" userid=\"43\"/></qn:contractparty>"
      "</qn:contractparties></qn:contract>");
  TQVContractParties& parties = contract->GetParties();
  // Turns a null result into an empty string, so that a miss can be compared like any other id.
  auto id = [](TQVContractPartyAttendee* attendee) {
    return attendee ? attendee->GetContractPartyAttendeeID().GetAsString() : std::string();
  };
  EXPECT_EQ(id(parties.FindAttendeeByUser("42", false)), "");
  // With deleted ones included both places match, and the first in list order wins: 11 from party
  // 1 before 21 from party 2.
  EXPECT_EQ(id(parties.FindAttendeeByUser("42", true)), "11");
  EXPECT_EQ(id(parties.FindAttendeeByUser("43", false)), "22");
  // The lookup by attendee id takes no flag, so a caller that wants live attendees only must check
  // the deletion marks itself.
  EXPECT_EQ(id(parties.FindAttendee("11")), "11") << "deleted parties included";
  // Skipping deleted party 1 leaves party 2 as the match. With deleted parties included, the next
  // line gets party 1, as it comes first.
  EXPECT_EQ(parties.FindPartyByCompany("31", false)->GetContractPartyID().GetAsString(), "2");
  EXPECT_EQ(parties.FindPartyByCompany("31", true)->GetContractPartyID().GetAsString(), "1");
  EXPECT_EQ(parties.FindPartyByCompany("99", true), nullptr);
}

TEST_F(ContractData, ANewChildLeavesItsListAStoredOneIsFlagged) {
  auto contract = Object<TQVContract>(
      "<qn:contract contractid=\"5\"><qn:contractdocuments contractid=\"5\">"
      "<qn:contractdocument contractdocumentid=\"8\" externallinkurl=\"https://x.example\"/></qn:contractdocuments>"
      "</qn:contract>");
  TQVContractDocuments& documents = contract->GetDocuments();
  TQVContractDocument& added = documents.AddDocument();
  EXPECT_EQ(added.GetContractID().GetAsString(), "5");
  EXPECT_EQ(documents.GetList().Count(), 2);
  // The added document was never stored, so removal takes it out of the list and the count falls
  // from 2 to 1. The reference is not used after this call.
  RemoveContractChild(documents.GetList(), added);
  EXPECT_EQ(documents.GetList().Count(), 1);
  EXPECT_EQ(contract->GetXML().find("qn:contractdocument contractdocumentid=\"0"), std::string::npos);
  TQVContractDocument& stored = documents.GetList().GetItem(0);
  // Same call, other outcome: document 8 came with its id in the XML, so it stays in the list with
  // its deletion flag set.
  RemoveContractChild(documents.GetList(), stored);
  EXPECT_EQ(documents.GetList().Count(), 1) << "the stored one travels with the update";
  EXPECT_TRUE(stored.GetIsDeleted().GetAsBoolean());
}

TEST_F(ContractData, LineBreaksTravelAsBrAndShowAsOneBlankInCells) {
  // A "\r\n" pair is one break, not two, which the row with two pairs and two tags proves. A lone
  // "\n" and a lone "\r" each count as a break too.
  struct TCase {
    const char* Text;
    const char* Stored;
  } cases[] = {{"One\r\nTwo", "One<br />Two"}, {"One\nTwo\rThree", "One<br />Two<br />Three"},
               {"\r\n\r\n", "<br /><br />"}, {"Plain", "Plain"}, {"", ""}};
  for (const TCase& c : cases) EXPECT_EQ(ContractTextToStored(c.Text), c.Stored) << c.Stored;
  // Reading back accepts the tag in either case and writes "\r\n" for each one. A text that came
  // in with a bare "\n" therefore returns with "\r\n", so the round trip does not keep the
  // original kind of break.
  EXPECT_EQ(ContractTextFromStored("One<br />Two<BR />Three"), "One\r\nTwo\r\nThree");
  EXPECT_EQ(ContractTextForCell("One<br />Two"), "One Two");
}

TEST_F(ContractData, ChildrenTakeTheirContractsKeys) {
  // Only the contract carries keys here. Each child list and record below is reached through a
  // getter and must show 5, or 77 for the schema instance, without any XML of its own.
  auto contract = Object<TQVContract>("<qn:contract contractid=\"5\" schemainstanceid=\"77\"/>");
  EXPECT_EQ(contract->GetNotes().GetContractID().GetAsString(), "5");
  EXPECT_EQ(contract->GetNotes().AddNote().GetContractID().GetAsString(), "5");
  EXPECT_EQ(contract->GetAssignHistory().AddAction().GetContractID().GetAsString(), "5");
  EXPECT_EQ(contract->GetStateTransitions().GetContractID().GetAsString(), "5");
  EXPECT_EQ(contract->GetUserSettings().GetContractID().GetAsString(), "5");
  EXPECT_EQ(contract->GetUserSettings().GetContractUserTagID().GetTag(), 0);
  EXPECT_EQ(contract->GetQuickSchemaInstance().GetSchemaInstanceID().GetAsString(), "77");

  // The action has no nested note or user element. Its contractnoteid and userid attributes supply
  // the keys of the note and user that the getters return.
  auto action = Object<TQVContractAssignedAction>(
      "<qn:contractassignedaction contractassignedactionid=\"3\" contractid=\"5\" userid=\"42\" contractnoteid=\"9\"/>");
  EXPECT_EQ(action->GetNote().GetContractNoteID().GetAsString(), "9");
  EXPECT_EQ(action->GetNote().GetContractID().GetAsString(), "5");
  EXPECT_EQ(action->GetUser().GetUserID().GetAsString(), "42");

  auto document = Object<TQVContractDocument>("<qn:contractdocument contractdocumentid=\"8\"/>");
  // Must be asked before GetLibraryDocument, because that getter changes the answer: it provides a
  // library document and writes its id into this record, after which the document counts as
  // internal.
  EXPECT_FALSE(document->IsInternal());
  const std::string libraryId = document->GetLibraryDocument().GetLibraryDocumentID().GetAsString();
  EXPECT_EQ(document->GetLibraryDocumentID().GetAsString(), libraryId) << "a new library document names itself";
  EXPECT_TRUE(document->IsInternal());
  EXPECT_EQ(document->GetLibraryDocument().GetLibraryDocumentTypeID().GetAsInteger(), 3);
  auto external = Object<TQVContractDocument>(
      "<qn:contractdocument externallinkurl=\"https://x.example/a.pdf\" externallinktext=\"Terms\"/>");
  EXPECT_EQ(external->GetNameProperty().GetAsString(), "Terms");
  EXPECT_EQ(external->GetURL(), "https://x.example/a.pdf");
  // For an external document this getter reports null, so callers have to test the result before
  // using it.
  EXPECT_EQ(external->GetInternalDocument(), nullptr);
}

TEST_F(ContractData, AContractListRemovesTheContractOfTheSameId) {
  auto list = Object<TQVContracts>(
      "<qn:contracts><qn:contract contractid=\"1\"/><qn:contract contractid=\"2\"/><qn:contract contractid=\"3\"/></qn:contracts>");
  // A separate object that shares only the id, which shows that the match goes by id and not by
  // address.
  auto other = Object<TQVContract>("<qn:contract contractid=\"2\"/>");
  list->RemoveContract(*other);
  ASSERT_EQ(list->GetList().Count(), 2);
  // Contract 3 moves up from index 2 to index 1, so the remaining order is kept. Contract 2 is
  // gone from the list and the XML outright, unlike a stored child, which stays behind as deleted.
  EXPECT_EQ(list->GetList().GetItem(1).GetContractID().GetAsString(), "3");
  EXPECT_EQ(list->GetXML().find("contractid=\"2\""), std::string::npos);
  auto unknown = Object<TQVContract>("<qn:contract contractid=\"9\"/>");
  list->RemoveContract(*unknown);
  EXPECT_EQ(list->GetList().Count(), 2);
}

TEST_F(ContractData, AFullRecordRequestNeedsIntegerIds) {
  // Every piece between commas must be a non-negative integer. "7001," fails on the empty piece at
  // its end, "7001,,7002" on the one in the middle, and "7001,-1" shows that one bad id spoils the
  // list.
  struct TCase {
    const char* Ids;
    bool Valid;
  } cases[] = {{"7001", true}, {"7001,7002", true}, {"", false}, {"7001,", false},
               {"7001,,7002", false}, {"abc", false}, {"-1", false}, {"7001,-1", false}};
  for (const TCase& c : cases) {
    auto request = TQVContractsByIDs::Create();
    request->GetIDs().SetAsString(c.Ids);
    if (c.Valid)
      EXPECT_TRUE(request->Validate()) << c.Ids;
    else
      EXPECT_EQ(ValidationError(*request), "One or more of the specified contract IDs is invalid.") << c.Ids;
  }
}

TEST_F(ContractData, TheManyAttendeesRequestListsContractsAndParties) {
  // Contracts and party lists are siblings directly under the request, and each getter collects
  // its own kind. The contractid on a party list tells which contract it belongs to.
  auto request = Object<TQVUpdateContractListAttendees>(
      "<qn:updatecontractlistattendees><qn:contract contractid=\"1\"/><qn:contract contractid=\"2\"/>"
      "<qn:contractparties contractid=\"1\"/><qn:contractparties contractid=\"2\"/></qn:updatecontractlistattendees>");
  ASSERT_EQ(request->GetContracts().Count(), 2);
  EXPECT_EQ(request->GetContracts().GetItem(1).GetContractID().GetAsString(), "2");
  ASSERT_EQ(request->GetPartiesList().Count(), 2);
  EXPECT_EQ(request->GetPartiesList().GetItem(0).GetContractID().GetAsString(), "1");
}

// Type and schema both get schemaid 60, so they agree from the start. The schema attributes are
// pasted in as raw text and must bring their own names and quotes; an empty autoName leaves the
// type without a naming field.
std::string TypeWithSchema(const std::string& autoName, const std::string& schemaAttributes, const std::string& pages) {
  return "<qn:contracttype contracttypeid=\"7101\" name=\"Services\" schemaid=\"60\" autonameschemafielddefinitionid=\"" +
         autoName + "\"><qn:schema schemaid=\"60\" " + schemaAttributes + ">" + pages + "</qn:schema></qn:contracttype>";
}

std::string Page(bool deleted, const std::string& fields) {
  // The explicit std::string is needed because a literal cannot be added to the character pointer
  // the conditional yields.
  return std::string("<qn:schemapage schemapageid=\"1\" isdeleted=\"") + (deleted ? "1" : "0") + "\">" + fields +
         "</qn:schemapage>";
}

// The definition id is what the type's naming field is matched against; the field's own id is
// fixed, as no test depends on it.
std::string Field(const std::string& definition, bool deleted) {
  return "<qn:schemafield schemafieldid=\"1\" schemafielddefinitionid=\"" + definition + "\" isdeleted=\"" +
         (deleted ? "1" : "0") + "\"/>";
}

TEST_F(ContractData, TheNamingFieldMustStandOnALivePageOfALoadedSchema) {
  const std::string nameError =
      "The Contract Name field is currently set to a field that is not in this contract type.  The field has probably "
      "been removed from this contract type.  Please select a different field and try again.";
  // The naming field is checked only when the schema has been both received and opened. Two rows
  // name field 91 on an empty page and still pass, one because the schema lacks the received mark,
  // the other because nobody called GetSchema.
  struct TCase {
    const char* Name;
    std::string Xml;
    bool LoadSchema;
    std::string Error;
  } cases[] = {
      {"on a live page", TypeWithSchema("91", "received=\"1\"", Page(false, Field("91", false))), true, ""},
      {"only on a deleted page", TypeWithSchema("91", "received=\"1\"", Page(true, Field("91", false))), true, nameError},
      {"deleted on its page", TypeWithSchema("91", "received=\"1\"", Page(false, Field("91", true))), true, nameError},
      {"schema not received", TypeWithSchema("91", "", Page(false, "")), true, ""},
      {"schema never opened", TypeWithSchema("91", "received=\"1\"", Page(false, "")), false, ""},
      {"no naming field", TypeWithSchema("", "received=\"1\"", Page(false, "")), true, ""},
      {"no name", "<qn:contracttype contracttypeid=\"7101\"/>", false, "Please specify a name for this contract type."},
  };
  for (const TCase& c : cases) {
    auto type = Object<TQVContractType>(c.Xml);
    // Called for its effect, with the result dropped: it opens the schema, and without it the rows
    // expecting nameError would pass validation.
    if (c.LoadSchema) type->GetSchema();
    EXPECT_EQ(ValidationError(*type), c.Error) << c.Name;
  }
}

TEST_F(ContractData, TheTypesSchemaIsAContractSchemaInStepWithTheType) {
  auto fresh = Object<TQVContractType>("<qn:contracttype name=\"New\"/>");
  // The type has no schema element, so this call supplies the schema, and the type's own schema id
  // is filled from it. The id check below relies on this call having come first.
  TQVContractSchema& schema = fresh->GetSchema();
  EXPECT_EQ(schema.GetSchemaTypeID().GetText(), "0");
  EXPECT_EQ(fresh->GetSchemaID().GetAsString(), schema.GetSchemaID().GetAsString()) << "a new type takes the schema's id";
  // The ids disagree on purpose, 60 on the type and 61 on the nested schema, to show which side
  // gives way.
  auto stored = Object<TQVContractType>(
      "<qn:contracttype contracttypeid=\"7101\" schemaid=\"60\"><qn:schema schemaid=\"61\"/></qn:contracttype>");
  EXPECT_EQ(stored->GetSchema().GetSchemaID().GetAsString(), "60") << "a stored type's schema id wins";

  auto types = Object<TQVContractTypes>("<qn:contracttypes/>");
  // The name is set through the returned reference, on the type that already stands in the list.
  types->AddType().GetName().SetAsString("Framework");
  EXPECT_EQ(types->GetList().Count(), 1);
  auto administration = Object<TQVContractAdministration>(
      "<qn:contractadministration><qn:contracttypes><qn:contracttype contracttypeid=\"7101\"/></qn:contracttypes>"
      "</qn:contractadministration>");
  EXPECT_EQ(administration->GetContractTypes().GetList().Count(), 1);
  EXPECT_EQ(administration->GetFieldDefinitions().GetSchemaTypeID().GetText(), "0");
  // Type 7101 has no name and would be refused by its own validation, so a pass here proves that
  // the check does not descend into the types. Callers must validate each type themselves.
  EXPECT_TRUE(administration->Validate()) << "the record validates none of its types";
}

}  // namespace
