// The contract trigger windows' rules without a window, and the contract e-mail merge helper:
// execution-time rows, recipient states, the order and captions of listed triggers, a type's
// triggers carried by a temporary contract, field-change values, and the merge document and
// field set of a contract e-mail.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/contracts/UnitContractTriggerEditing.h"
#include "client/contracts/UnitQVContractEmailUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/documents/UnitDocumentDataObjects.h"
#include "client/schemas/UnitSchemaDataObjects.h"
#include "platform/xml/XmlDom.h"
#include "tests/TestPaths.h"
#include "tests/client/core/DataObjectTestSupport.h"
#include "tests/client/core/PermissionTestSupport.h"

namespace {

// The tests share one contract type and the field definitions. A placed field points to its
// definition by id, and the definition gives the name: field 9622 has definition 108, ExpiryDate,
// and field 9623 has definition 103, AutoRenewal.
class ContractTriggerEditing : public dataobject_test::TDataObjectTest {
protected:
  void SetUp() override {
    TDataObjectTest::SetUp();
    // The field set is a zv: document.
    GQVDataObjectXMLNamespaces = QuarnelDataNamespaceDeclarations;
    // The three registrations come before the first Object call, which builds its result through
    // the data object factory.
    RegisterSchemaDataObjects();
    RegisterDocumentDataObjects();
    RegisterContractDataObjects();
    // The definitions are read from the local service's answer data. Field names such as
    // ExpiryDate and option texts such as New York in the expected results come from that file, so
    // a change there can break these tests.
    definitions = Object<TQVSchemaFieldDefinitions>(
        LoadXMLFile(test_paths::SourceDir() + "/tools/localservice/data/answers/schemafielddefinitions.xml").Xml());
    // Deletion is covered at both levels: field 9629 is deleted on a live page, while field 9631
    // carries no flag but stands on a deleted page. Field 9629 also repeats date definition 108,
    // so it would show up as a second ExpiryDate if it were not skipped.
    types = Object<TQVContractTypes>(
        "<qn:contracttypes><qn:contracttype contracttypeid=\"7102\" name=\"Non-disclosure agreement\" received=\"1\">"
        "<qn:schema schemaid=\"9602\" received=\"1\"><qn:schemapage schemapageid=\"9611\" name=\"Terms\">"
        "<qn:schemafield schemafieldid=\"9621\" schemafielddefinitionid=\"101\"/>"
        "<qn:schemafield schemafieldid=\"9622\" schemafielddefinitionid=\"108\"/>"
        "<qn:schemafield schemafieldid=\"9623\" schemafielddefinitionid=\"103\"/>"
        "<qn:schemafield schemafieldid=\"9629\" schemafielddefinitionid=\"108\" isdeleted=\"1\"/></qn:schemapage>"
        "<qn:schemapage schemapageid=\"9612\" name=\"Commercial\">"
        "<qn:schemafield schemafieldid=\"9624\" schemafielddefinitionid=\"102\"/>"
        "<qn:schemafield schemafieldid=\"9625\" schemafielddefinitionid=\"105\"/>"
        "<qn:schemafield schemafieldid=\"9626\" schemafielddefinitionid=\"106\"/>"
        "<qn:schemafield schemafieldid=\"9627\" schemafielddefinitionid=\"107\"/>"
        "<qn:schemafield schemafieldid=\"9628\" schemafielddefinitionid=\"110\"/>"
        "<qn:schemafield schemafieldid=\"9630\" schemafielddefinitionid=\"112\"/></qn:schemapage>"
        "<qn:schemapage schemapageid=\"9613\" name=\"Old\" isdeleted=\"1\">"
        "<qn:schemafield schemafieldid=\"9631\" schemafielddefinitionid=\"104\"/></qn:schemapage></qn:schema>"
        "</qn:contracttype></qn:contracttypes>");
    // Points into the list owned by types, so it is valid only while types lives and keeps this
    // item.
    type = &types->GetList().GetItem(0);
  }
  template <class T>
  static std::unique_ptr<T> Object(const std::string& xml) {
    return TQVDataObjectFactory::CreateObjectFromXML<T>(permission_test::WithQn(xml), true);
  }
  // Gives the message of the exception, or an empty string when nothing was thrown, so a missing
  // error fails the comparison with the expected text.
  static std::string ErrorOf(const std::function<void()>& run) {
    try {
      run();
    } catch (const std::exception& error) {
      return error.what();
    }
    return {};
  }
  // An internal party with the owner and a colleague, an external party with one attendee, a
  // deleted attendee and a deleted party.
  std::unique_ptr<TQVContract> PartiesContract() {
    // Attendee 31 has no deleted flag of its own, only its party has one, and it has no e-mail
    // address. The trigger's recipient list leaves it out, while AddRecipients still makes an
    // entry for it with an empty address.
    return Object<TQVContract>(
        "<qn:contract contractid=\"7002\" contracttypeid=\"7102\" name=\"Harbor Box Co. - stretch film 2027\">"
        "<qn:contractparties contractid=\"7002\">"
        "<qn:contractparty contractpartyid=\"1\" name=\"Harrowgate Metals\" permissionusertypeid=\"0\">"
        "<qn:contractpartyattendee contractpartyattendeeid=\"11\" contractpartyid=\"1\" firstname=\"Dana\" lastname=\"Whitfield\""
        " companyname=\"Harrowgate Metals\" email=\"dana@buyer.example\" isowner=\"1\"/>"
        "<qn:contractpartyattendee contractpartyattendeeid=\"12\" contractpartyid=\"1\" firstname=\"Ari\" lastname=\"Benn\""
        " companyname=\"Harrowgate Metals\" email=\"ari@buyer.example\"/>"
        "<qn:contractpartyattendee contractpartyattendeeid=\"13\" contractpartyid=\"1\" firstname=\"Old\" lastname=\"Hand\""
        " email=\"old@buyer.example\" isdeleted=\"1\"/></qn:contractparty>"
        "<qn:contractparty contractpartyid=\"2\" name=\"Harbor Box Co.\" permissionusertypeid=\"1\">"
        "<qn:contractpartyattendee contractpartyattendeeid=\"21\" contractpartyid=\"2\" firstname=\"Lee\" lastname=\"Harbor\""
        " companyname=\"Harbor Box Co.\" email=\"lee@harborbox.example\"/></qn:contractparty>"
        "<qn:contractparty contractpartyid=\"3\" name=\"Gone Ltd\" permissionusertypeid=\"1\" isdeleted=\"1\">"
        "<qn:contractpartyattendee contractpartyattendeeid=\"31\" contractpartyid=\"3\" firstname=\"No\" lastname=\"One\"/>"
        "</qn:contractparty></qn:contractparties></qn:contract>");
  }

  std::unique_ptr<TQVSchemaFieldDefinitions> definitions;
  std::unique_ptr<TQVContractTypes> types;
  TQVContractType* type = nullptr;
};

TEST_F(ContractTriggerEditing, OnlyShownDateFieldsOfTheTypeTimeATrigger) {
  std::vector<std::string> names;
  // Name and field id are joined so that the check also shows which placement was taken: 9622, not
  // the deleted 9629 with the same definition.
  for (const TContractTriggerFieldChoice& choice : ContractTriggerTimeFields(type, definitions.get()))
    names.push_back(choice.FieldName + "@" + choice.Field->GetSchemaFieldID().GetAsString());
  EXPECT_EQ(names, (std::vector<std::string>{"ExpiryDate@9622"}));
  names.clear();
  // The choices follow the order of pages and of fields on each page, not the definition ids: 101,
  // 108, 103, then 102 from the second page.
  for (const TContractTriggerFieldChoice& choice : ContractTriggerChangeFields(type, definitions.get()))
    names.push_back(choice.FieldName);
  // Not the attachment field, nothing of a deleted page or field.
  EXPECT_EQ(names, (std::vector<std::string>{"ContractNumber", "ExpiryDate", "AutoRenewal", "ScopeOfWork", "GoverningLaw",
                                             "NoticeDays", "AnnualValue", "Regions"}));
  // Without a type there are no choices, and this is not an error.
  EXPECT_TRUE(ContractTriggerTimeFields(nullptr, definitions.get()).empty());
}

TEST_F(ContractTriggerEditing, TimeRowsStoreSignedDaysAndShowThemAgain) {
  // Holds the one choice ExpiryDate. The rows below leave FieldIndex at its default, which has to
  // select this entry for 9622 to be stored.
  const std::vector<TContractTriggerFieldChoice> choices = ContractTriggerTimeFields(type, definitions.get());
  // The stored span is in days for both units, negative for before, with a month taken as 30 days.
  // The stored type only keeps the unit to show: 4 for months, 2 for days. So 3 months before
  // becomes -90 with type 4, and 1.5 months after becomes 45.
  struct TCase {
    double span;
    bool months, after;
    double storedSpan;
    int storedType;
  };
  for (const TCase& c : std::vector<TCase>{{3, true, false, -90, 4}, {10, false, true, 10, 2}, {0, false, true, 0, 2},
                                           {1.5, true, true, 45, 4}}) {
    auto time = Object<TQVContractTriggerTime>("<qn:contracttriggertime/>");
    TContractTriggerTimeRow row;
    row.Span = c.span;
    row.Months = c.months;
    row.After = c.after;
    row.Enabled = false;
    StoreContractTriggerTime(row, choices, *time);
    EXPECT_DOUBLE_EQ(time->GetTimeSpan().GetAsFloat(), c.storedSpan) << c.span;
    EXPECT_EQ(time->GetTimeType().GetTimeType(), c.storedType) << c.span;
    EXPECT_EQ(time->GetSchemaFieldID().GetAsString(), "9622");
    EXPECT_FALSE(time->GetIsEnabled().GetAsBoolean());
    // Reading back turns the days into the shown unit again, so -90 with type 4 gives a span of 3
    // in months, without its sign.
    const TContractTriggerTimeRow shown = ShowContractTriggerTime(*time, choices);
    EXPECT_DOUBLE_EQ(shown.Span, c.span);
    EXPECT_EQ(shown.Months, c.months);
    // A span of 0 reads as "before".
    EXPECT_EQ(shown.After, c.after && c.span != 0) << c.span;
  }
  // A stored unit other than 2 and 4 shows as days; a field no longer on the type shows the first.
  auto odd = Object<TQVContractTriggerTime>("<qn:contracttriggertime schemafieldid=\"555\" timespan=\"-7\" timetype=\"3\"/>");
  // Field 555 is not among the choices and type 3 is not a known unit, yet the row can still be
  // shown: 7 days before, on the first field.
  const TContractTriggerTimeRow shown = ShowContractTriggerTime(*odd, choices);
  EXPECT_FALSE(shown.Months);
  EXPECT_DOUBLE_EQ(shown.Span, 7);
  EXPECT_EQ(shown.FieldIndex, 0);
  TContractTriggerTimeRow none;
  // An index of -1 means that no field is selected. Storing such a row is refused with a message
  // meant for the user.
  none.FieldIndex = -1;
  EXPECT_EQ(ErrorOf([&] { StoreContractTriggerTime(none, choices, *odd); }),
            "Please specify a time field to use for each execution time.");
}

// State 0 is unticked, 1 is ticked for this attendee alone, and 3 is ticked and greyed because a
// group includes the attendee. The group wins over the single tick: Ari has a record and shows 1,
// but 3 as soon as All Internal is set.
TEST_F(ContractTriggerEditing, RecipientStatesFollowTheGroupsAndKeepIndividualChecks) {
  std::unique_ptr<TQVContract> contract = PartiesContract();
  auto trigger = Object<TQVContractEmailTrigger>(
      "<qn:contracttrigger contracttriggerid=\"5\" contracttriggertypeid=\"0\"><qn:contracttriggerattendees contracttriggerid=\"5\">"
      "<qn:contracttriggerattendee contracttriggerattendeeid=\"51\" contractpartyattendeeid=\"12\"/>"
      "<qn:contracttriggerattendee contracttriggerattendeeid=\"52\" emailaddress=\"legal@buyer.example\"/>"
      "<qn:contracttriggerattendee contracttriggerattendeeid=\"53\" emailaddress=\"gone@buyer.example\" isdeleted=\"1\"/>"
      "</qn:contracttriggerattendees></qn:contracttrigger>");
  // The items are built afresh from the trigger on each call, so the states show what the trigger
  // holds and not what an earlier list of items remembers.
  const auto states = [&] {
    std::vector<std::string> shown;
    for (auto& item : ContractTriggerAttendeeItems(*trigger, *contract))
      shown.push_back(item->Name() + "=" + std::to_string(item->State()));
    return shown;
  };
  struct TCase {
    TContractTriggerAttendeeLevels levels;
    std::vector<std::string> expected;
  };
  // Each group is one bit of the levels value. Attendees come sorted by name, Lee, Ari, Dana, and
  // not in party order. The last entry is record 52, which has an e-mail address but no contract
  // attendee; no group changes it, and the deleted record 53 is not listed.
  for (const TCase& c : std::vector<TCase>{
           {0, {"Harbor Box Co. (Lee Harbor)=0", "Harrowgate Metals (Ari Benn)=1", "Harrowgate Metals (Dana Whitfield)=0",
                "(unknown)=1"}},
           {1 << catlOwner, {"Harbor Box Co. (Lee Harbor)=0", "Harrowgate Metals (Ari Benn)=1", "Harrowgate Metals (Dana Whitfield)=3",
                             "(unknown)=1"}},
           {1 << catlInternal, {"Harbor Box Co. (Lee Harbor)=0", "Harrowgate Metals (Ari Benn)=3",
                                "Harrowgate Metals (Dana Whitfield)=3", "(unknown)=1"}},
           {1 << catlExternal, {"Harbor Box Co. (Lee Harbor)=3", "Harrowgate Metals (Ari Benn)=1",
                                "Harrowgate Metals (Dana Whitfield)=0", "(unknown)=1"}},
           {1 << catlAll, {"Harbor Box Co. (Lee Harbor)=3", "Harrowgate Metals (Ari Benn)=3", "Harrowgate Metals (Dana Whitfield)=3",
                           "(unknown)=1"}}}) {
    trigger->SetExtendedLevels(c.levels);
    EXPECT_EQ(states(), c.expected) << int(c.levels);
  }
  // Lee ticked on its own; leaving the page with All Internal ticked drops Ari's own record.
  trigger->SetExtendedLevels(1 << catlInternal);
  // The toggles below go by position: 0 is Lee, who is external and unticked, and 1 is Ari, greyed
  // by the internal group.
  auto items = ContractTriggerAttendeeItems(*trigger, *contract);
  items[0]->ToggleState();
  items[1]->ToggleState();  // greyed: ignored
  // Toggling changes the items only; the trigger gets the result here. Ari's state 3 is saved as
  // not individually included, so once the group is cleared he shows 0 although he had a record of
  // his own before.
  SaveContractTriggerAttendeeItems(items);
  // Back to no groups: Lee keeps the individual check, Ari is no longer included.
  trigger->SetExtendedLevels(0);
  EXPECT_EQ(states(), (std::vector<std::string>{"Harbor Box Co. (Lee Harbor)=1", "Harrowgate Metals (Ari Benn)=0",
                                                "Harrowgate Metals (Dana Whitfield)=0", "(unknown)=1"}));
  // Every listed contract attendee now has a record; the deleted one none.
  int records = 0;
  TQVContractTriggerAttendeeList& list = trigger->GetAttendees().GetList();
  // The comparison adds 1 for each record that names attendee 13, the deleted one.
  for (int i = 0; i < list.Count(); ++i) records += list.GetItem(i).GetContractPartyAttendeeID().GetAsString() == "13";
  EXPECT_EQ(records, 0);
}

// The kinds come in the order 0, 1, 2, and within a kind the ids are compared without regard to
// case: a1 stands before B1, which a plain byte comparison would turn round. The deleted d4 is not
// listed.
TEST_F(ContractTriggerEditing, TriggersAreListedByKindThenIdWithTheirCaptions) {
  auto triggers = Object<TQVContractTriggers>(
      "<qn:contracttriggers contractid=\"7002\">"
      "<qn:contracttrigger contracttriggerid=\"b2\" contracttriggertypeid=\"2\" schemafieldid=\"9623\"/>"
      "<qn:contracttrigger contracttriggerid=\"B1\" contracttriggertypeid=\"0\"/>"
      "<qn:contracttrigger contracttriggerid=\"a1\" contracttriggertypeid=\"0\"/>"
      "<qn:contracttrigger contracttriggerid=\"c3\" contracttriggertypeid=\"1\" contractusertagid=\"2\"/>"
      "<qn:contracttrigger contracttriggerid=\"d4\" contracttriggertypeid=\"1\" isdeleted=\"1\"/>"
      "<qn:contracttrigger contracttriggerid=\"e5\" contracttriggertypeid=\"2\" schemafieldid=\"404040\"/>"
      "</qn:contracttriggers>");
  std::vector<std::string> shown;
  // For a field change the caption goes from the trigger's field id to the type's field and on to
  // the definition's name: 9623 leads to 103 and AutoRenewal. Field 404040 is not on the type, so
  // its caption has an empty name instead of failing.
  for (TQVContractTrigger* trigger : ListedContractTriggers(*triggers))
    shown.push_back(trigger->GetContractTriggerID().GetAsString() + ": " + ContractTriggerCaption(*trigger, type, definitions.get()));
  EXPECT_EQ(shown, (std::vector<std::string>{"a1: Send an e-mail", "B1: Send an e-mail", "c3: Set label as \"Important\"",
                                             "b2: Change value of field \"AutoRenewal\"", "e5: Change value of field \"\""}));
}

TEST_F(ContractTriggerEditing, ATypesTriggersTravelThroughATemporaryContractAndBack) {
  // The trigger starts out owned by the type: the type's id stands both on the list and on the
  // trigger itself, and both places have to change on the way to the contract and back.
  type->GetTriggers().SetXML(permission_test::WithQn(
      "<qn:contracttriggers contracttypeid=\"7102\"><qn:contracttrigger contracttriggerid=\"7415\" contracttriggertypeid=\"1\""
      " contracttypeid=\"7102\" contractusertagid=\"1\" extendedattendeelevel=\"1\" received=\"1\"><qn:contracttriggertimes>"
      "<qn:contracttriggertime contracttriggertimeid=\"7445\" schemafieldid=\"9622\" timespan=\"-14\"/></qn:contracttriggertimes>"
      "</qn:contracttrigger></qn:contracttriggers>"));
  // The temporary contract needs an id of its own, because its triggers refer to their owner by
  // it. The type id is cleared on the list and on each trigger, so that they have one owner at a
  // time.
  std::unique_ptr<TQVContract> contract = ContractForTypeTriggers(*type);
  const std::string contractId = contract->GetContractID().GetAsString();
  ASSERT_FALSE(contractId.empty());
  TQVContractTrigger& stored = contract->GetTriggers().GetList().GetItem(0);
  EXPECT_EQ(stored.GetContractID().GetAsString(), contractId);
  EXPECT_FALSE(stored.GetContractTypeID().HasValue());
  EXPECT_FALSE(contract->GetTriggers().GetContractTypeID().HasValue());
  // One made on the contract joins it.
  TQVContractTrigger& added = contract->GetTriggers().AddTrigger(TQVContractEmailTrigger::ClassInfo);
  added.GetReceived().SetAsBoolean(false);
  // The way back swaps the owners again: the type id 7102 is set and the contract id cleared, on
  // the list and on every trigger, including the one that never belonged to the type.
  std::unique_ptr<TQVContractTriggers> back = TypeTriggersFromContract(*contract, type);
  ASSERT_EQ(back->GetList().Count(), 2);
  EXPECT_EQ(back->GetContractTypeID().GetAsString(), "7102");
  EXPECT_FALSE(back->GetContractID().HasValue());
  for (int i = 0; i < back->GetList().Count(); ++i) {
    EXPECT_EQ(back->GetList().GetItem(i).GetContractTypeID().GetAsString(), "7102");
    EXPECT_FALSE(back->GetList().GetItem(i).GetContractID().HasValue());
  }
  // The returned list must also pass its own validation, not just carry the right ids.
  EXPECT_TRUE(back->Validate());
}

TEST_F(ContractTriggerEditing, AFieldChangeKeepsOnlyTheValueOfTheChosenFieldsType) {
  // The trigger starts with two values of different types, so that the test can see both disappear
  // when a date is saved.
  auto trigger = Object<TQVContractFieldChangeTrigger>(
      "<qn:contracttrigger contracttriggertypeid=\"2\" schemafieldid=\"9623\" bitvalue=\"1\" shorttextvalue=\"x\"/>");
  TQVSchemaFieldDefinition* date = definitions->FindByID("108");
  TQVSchemaFieldDefinition* regions = definitions->FindByID("110");
  // Both definitions are dereferenced below, so the test stops here if the data file no longer has
  // them.
  ASSERT_TRUE(date && regions);
  auto instance = TQVSchemaInstance::Create();
  TQVSchemaInstanceValue& value = instance->AddValue(*date);
  // The definition passed in decides which value is read, not the field id on the trigger. The
  // trigger has a bit and a text but no date, so the loaded value stays empty.
  LoadFieldChangeValue(*trigger, *date, value);
  EXPECT_FALSE(value.GetValueProperty()->HasValue());
  value.Parser().SetAttribute("datevalue", "2027-03-31T12:00:00");
  // Saving writes the value that fits the definition and clears those of other types. Without
  // that, a trigger switched to another field would still carry the old field's value.
  SaveFieldChangeValue(*trigger, *date, value);
  EXPECT_EQ(trigger->GetDateValue().GetText(), "2027-03-31T12:00:00");
  EXPECT_FALSE(trigger->GetBitValue().HasValue());
  EXPECT_FALSE(trigger->GetShortTextValue().HasValue());
  // A check list keeps its ticked options as XML, and reads them back.
  TQVSchemaInstanceValue& list = instance->AddValue(*regions);
  // The cast to a reference throws if AddValue did not make a check list value for this
  // definition.
  auto& checkList = dynamic_cast<TQVSchemaInstanceValueCheckList&>(list);
  checkList.AddOptionValue().GetSchemaFieldDefinitionOptionID().SetAsString("1022");
  SaveFieldChangeValue(*trigger, *regions, list);
  EXPECT_FALSE(trigger->GetDateValue().HasValue());
  // Parsed twice: the attribute of the trigger holds a whole XML document as text, which LoadXML
  // then reads on its own.
  const TXMLNode root = LoadXML(LoadXML(trigger->GetXML()).GetAttribute("bitoptionvaluesxml"));
  ASSERT_EQ(root.SelectNodes("*").Count(), 1);
  EXPECT_EQ(root.SelectNodes("*")[0].GetAttribute("schemafielddefinitionoptionid"), "1022");
  // Clearing the other values must leave the trigger's kind in place.
  EXPECT_EQ(LoadXML(trigger->GetXML()).GetAttribute("contracttriggertypeid"), "2");
}

TEST_F(ContractTriggerEditing, TheMergeDocumentCarriesTypeOwnerExternalPartiesAndCustomFields) {
  struct TCase {
    const char* name;
    std::string partiesXml;
    std::string owner;      // firstname|lastname|companyname, empty: the user element has none
    std::string companies;  // absent when empty
    std::string attendees;
  };
  // Party type 0 marks the own side and 1 an external party. Only the attendee with isowner set
  // can fill the user element.
  const std::string internal =
      "<qn:contractparty contractpartyid=\"1\" name=\"Buyer Ltd\" permissionusertypeid=\"0\">"
      "<qn:contractpartyattendee contractpartyattendeeid=\"11\" firstname=\"Dana\" lastname=\"Whitfield\" companyname=\"Buyer Ltd\""
      " isowner=\"1\"/></qn:contractparty>";
  // Two external parties show how names are joined, with a comma and a space in party order. The
  // deleted attendee 22 must not appear among them.
  const std::string external =
      "<qn:contractparty contractpartyid=\"2\" name=\"Harbor Box Co.\" permissionusertypeid=\"1\">"
      "<qn:contractpartyattendee contractpartyattendeeid=\"21\" firstname=\"Lee\" lastname=\"Harbor\"/>"
      "<qn:contractpartyattendee contractpartyattendeeid=\"22\" firstname=\"Gone\" lastname=\"Away\" isdeleted=\"1\"/></qn:contractparty>"
      "<qn:contractparty contractpartyid=\"3\" name=\"Lakeside Films\" permissionusertypeid=\"1\">"
      "<qn:contractpartyattendee contractpartyattendeeid=\"31\" firstname=\"Sam\" lastname=\"Lake\"/></qn:contractparty>";
  for (const TCase& c : std::vector<TCase>{
           {"owner and two external parties", internal + external, "Dana|Whitfield|Buyer Ltd", "Harbor Box Co., Lakeside Films",
            "Lee Harbor, Sam Lake"},
           {"no owner", external, "", "Harbor Box Co., Lakeside Films", "Lee Harbor, Sam Lake"},
           {"no external party", internal, "Dana|Whitfield|Buyer Ltd", "", ""}}) {
    // Name and long text contain escaped characters, to show that the merge document holds the
    // plain text. The value for definition 999 has no match in the definitions and must be
    // dropped.
    auto contract = Object<TQVContract>(
        "<qn:contract contractid=\"7002\" contracttypeid=\"7102\" name=\"Stretch &amp; film\" description=\"NDA\">"
        "<qn:contractparties contractid=\"7002\">" + c.partiesXml + "</qn:contractparties>"
        "<qn:schemainstance schemainstanceid=\"9\" received=\"1\">"
        "<qn:schemainstancevalue schemafielddefinitionid=\"101\" schemafieldtypeid=\"0\" shorttextvalue=\"NDA-7\"/>"
        "<qn:schemainstancevalue schemafielddefinitionid=\"102\" schemafieldtypeid=\"1\" longtextvalue=\"Film &lt;b&gt;\"/>"
        "<qn:schemainstancevalue schemafielddefinitionid=\"103\" schemafieldtypeid=\"2\" bitvalue=\"1\"/>"
        "<qn:schemainstancevalue schemafielddefinitionid=\"105\" schemafieldtypeid=\"4\" schemafielddefinitionoptionid=\"1012\"/>"
        "<qn:schemainstancevalue schemafielddefinitionid=\"106\" schemafieldtypeid=\"5\" integervalue=\"45\"/>"
        "<qn:schemainstancevalue schemafielddefinitionid=\"108\" schemafieldtypeid=\"7\" datevalue=\"2027-03-31T12:00:00\"/>"
        "<qn:schemainstancevalue schemafielddefinitionid=\"999\" schemafieldtypeid=\"0\" shorttextvalue=\"orphan\"/>"
        "</qn:schemainstance></qn:contract>");
    const TXMLNode merge = TQVContractEmailUtilities::BuildMergeDocument(*contract, *type, *definitions);
    EXPECT_EQ(merge.GetAttribute("name"), "Stretch & film") << c.name;
    EXPECT_EQ(GetNodeText(merge, "qn:contracttype/@name"), "Non-disclosure agreement") << c.name;
    const TXMLNode user = merge.SelectSingleNode("qn:contracttype/qn:user");
    // The user element is there even without an owner, only without attributes. The same goes for
    // the external party element below.
    ASSERT_TRUE(user) << c.name;
    const std::string owner = user.HasAttribute("firstname")
                                  ? user.GetAttribute("firstname") + "|" + user.GetAttribute("lastname") + "|" +
                                        user.GetAttribute("companyname")
                                  : std::string();
    EXPECT_EQ(owner, c.owner) << c.name;
    const TXMLNode party = merge.SelectSingleNode("qn:externalparty");
    ASSERT_TRUE(party) << c.name;
    // A missing company name means no attribute at all, not an empty one, so presence is checked
    // apart from the value.
    EXPECT_EQ(party.HasAttribute("companyname"), !c.companies.empty()) << c.name;
    EXPECT_EQ(party.GetAttribute("companyname"), c.companies) << c.name;
    EXPECT_EQ(party.GetAttribute("attendeename"), c.attendees) << c.name;
    // Custom values become attributes named after their fields. Each value is turned into text by
    // its type: option 1012 gives its caption New York, and the integer gives 45.
    const TXMLNode fields = merge.SelectSingleNode("qn:schemafields");
    EXPECT_EQ(fields.GetAttribute("ContractNumber"), "NDA-7");
    EXPECT_EQ(fields.GetAttribute("ScopeOfWork"), "Film <b>");
    EXPECT_EQ(fields.GetAttribute("GoverningLaw"), "New York");
    EXPECT_EQ(fields.GetAttribute("NoticeDays"), "45");
    // The wording for a ticked box is left open here; it only has to be some text.
    EXPECT_FALSE(fields.GetAttribute("AutoRenewal").empty());
    // The long date of the regional settings, not the stored text.
    const std::string date = fields.GetAttribute("ExpiryDate");
    EXPECT_NE(date.find("March"), std::string::npos) << date;
    EXPECT_NE(date.find("2027"), std::string::npos) << date;
    EXPECT_EQ(date.find("2027-03"), std::string::npos) << date;
    // Seven values go in and six attributes come out. Counting all attributes also catches one
    // that was added under an unexpected name.
    EXPECT_EQ(fields.SelectNodes("@*").Count(), 6) << "the value without a definition is left out";
  }
}

// The eight fixed fields come first, then nine custom ones in page order. Unlike the choices for a
// field change, these include the attachment field, SignedCopy.
TEST_F(ContractTriggerEditing, TheFieldSetListsTheFixedFieldsThenOneCustomFieldPerPlacedField) {
  const TXMLNode set = LoadXML(TQVContractEmailUtilities::FieldXML(*type, *definitions));
  std::vector<std::string> names;
  // Matching by local name keeps the query independent of the prefix the field set uses.
  for (const TXMLNode& field : set.SelectNodes("//*[local-name() = 'field']")) names.push_back(field.GetAttribute("name"));
  EXPECT_EQ(names, (std::vector<std::string>{"Contract:Name", "Contract:Description", "Contract:Type", "Owner:FirstName",
                                             "Owner:LastName", "Owner:Company", "ExternalParty:CompanyName",
                                             "ExternalParty:AttendeeName", "Custom:ContractNumber", "Custom:ExpiryDate",
                                             "Custom:AutoRenewal", "Custom:ScopeOfWork", "Custom:GoverningLaw",
                                             "Custom:NoticeDays", "Custom:AnnualValue", "Custom:Regions", "Custom:SignedCopy"}));
  EXPECT_EQ(set.SelectNodes("//*[local-name() = 'parameter']").Count(), 1);
  // A field name that would change what the select reads is left out.
  definitions->FindByID("101")->GetFieldName().SetAsString("x] | //*[@a");
  const std::string odd = TQVContractEmailUtilities::FieldXML(*type, *definitions);
  EXPECT_EQ(odd.find("x]"), std::string::npos);
  EXPECT_EQ(LoadXML(odd).SelectNodes("//*[local-name() = 'field']").Count(), 16);
  // This looks at the set parsed before the name was changed, and shows the form each select
  // takes: the field's name as an attribute of qn:schemafields.
  EXPECT_EQ(set.SelectNodes("//*[local-name() = 'value-of'][@select = 'qn:schemafields/@Regions']").Count(), 1);
}

TEST_F(ContractTriggerEditing, RecipientsAndLinksGoIntoTheEmail) {
  std::unique_ptr<TQVContract> contract = PartiesContract();
  TQVContractEmailHelper helper(*contract, *definitions, *type);
  // The argument chooses the kind of recipient; 1 comes out as cc for everyone added by this call.
  helper.AddRecipients(1);
  std::vector<std::string> recipients;
  for (const TXMLNode& recipient : helper.Email().SelectNodes("qn:recipients/qn:recipient"))
    recipients.push_back(recipient.GetAttribute("address") + "/" + recipient.GetAttribute("type"));
  // The deleted attendee gets nothing; the deleted party's attendee without an address has none.
  EXPECT_EQ(recipients, (std::vector<std::string>{"dana@buyer.example/cc", "ari@buyer.example/cc", "lee@harborbox.example/cc", "/cc"}));
  auto link = Object<TQVContractDocument>(
      "<qn:contractdocument contractdocumentid=\"4\" externallinkurl=\"https://docs.example/a?b=1&amp;c=2\""
      " externallinktext=\"Drawing &lt;v2&gt;\"/>");
  // A document with an external link is written into the body as an anchor and adds no attachment.
  TQVContractEmailUtilities::AddDocument(*link, helper.Email());
  const std::string html = GetNodeText(helper.Email(), "qn:body/@html");
  // Reading the attribute already undoes one level of XML escaping, so what remains belongs to the
  // HTML: the address and the link text were escaped when the anchor was built, and v2 cannot act
  // as a tag.
  EXPECT_EQ(html, "<br /><a href=\"https://docs.example/a?b=1&amp;c=2\">Drawing &lt;v2&gt;</a>");
  EXPECT_EQ(GetNodeText(helper.Email(), "qn:body/@text"), html);
  EXPECT_EQ(helper.Email().SelectNodes("qn:attachments/qn:attachment").Count(), 0);
  // Reset clears the recipients, so the helper can start on another e-mail without carrying over
  // the earlier ones.
  helper.Reset();
  EXPECT_EQ(helper.Email().SelectNodes("qn:recipients/qn:recipient").Count(), 0);
}

}  // namespace
