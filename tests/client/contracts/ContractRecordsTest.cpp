// The contract module's records without a service: triggers (their kinds, validation, their own
// text and the copies a new contract receives), approval rules, folders and their names, the
// statistics computed from a list, and the grid and filter settings, damaged ones included.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractApprovalRules.h"
#include "client/contracts/UnitQVContractDashboard.h"
#include "client/contracts/UnitQVContractFolders.h"
#include "client/contracts/UnitQVContractManagementUserSettings.h"
#include "client/contracts/UnitQVContractTriggers.h"
#include "client/contracts/UnitQVContractType.h"
#include "tests/client/core/DataObjectTestSupport.h"
#include "tests/client/core/PermissionTestSupport.h"

namespace {

using ContractRecords = dataobject_test::TDataObjectTest;

// Parses one XML fragment into a record of type T, passing it through WithQn first so that most
// fragments can use the qn prefix without declaring it. The returned pointer owns the whole object
// tree. The tests keep plain references into that tree, so the pointer has to stay in scope for as
// long as they are used.
template <class T>
std::unique_ptr<T> Object(const std::string& xml) {
  return TQVDataObjectFactory::CreateObjectFromXML<T>(permission_test::WithQn(xml), true);
}

// The text a literal shows without a translation.
std::string Shown(const char* literal) {
  // The text is cut at the first bar: "Key|No label" gives "No label", and a literal without a bar
  // comes back whole. Expected messages go through here because Raised returns the displayed text,
  // not the literal with its prefix.
  const std::string text = literal;
  const size_t bar = text.find('|');
  return bar == std::string::npos ? text : text.substr(bar + 1);
}

// The message a call raises; empty when it passes.
template <class F>
std::string Raised(F&& call) {
  // An exception that does not derive from std::exception is not caught and fails the test by
  // itself. One with an empty message would look the same as a call that passed, so the
  // comparisons rely on errors having text.
  try {
    call();
    return {};
  } catch (const std::exception& error) {
    return error.what();
  }
}

// The owner argument is raw attribute text for the opening tag, such as contractid="5", and items
// is the XML of the triggers placed inside. An empty owner gives a list that belongs to neither a
// contract nor a type.
std::unique_ptr<TQVContractTriggers> Triggers(const std::string& owner, const std::string& items) {
  return Object<TQVContractTriggers>("<qn:contracttriggers xmlns:qn=\"quarnel-node-2.2\" " + owner + ">" + items +
                                     "</qn:contracttriggers>");
}

TEST_F(ContractRecords, EachTriggerIsValidatedByItsKindThenByWhatEveryTriggerNeeds) {
  // These fragments are put together into the rows below. The live and the deleted version differ
  // in the isdeleted flag, so a row using the deleted one shows that validation counts live
  // entries and not just the presence of the element.
  const std::string time = "<qn:contracttriggertimes><qn:contracttriggertime contracttriggertimeid=\"1\"/></qn:contracttriggertimes>";
  const std::string deletedTime =
      "<qn:contracttriggertimes><qn:contracttriggertime contracttriggertimeid=\"1\" isdeleted=\"1\"/></qn:contracttriggertimes>";
  const std::string recipient =
      "<qn:contracttriggerattendees><qn:contracttriggerattendee contracttriggerattendeeid=\"1\" emailaddress=\"a@b.example\"/>"
      "</qn:contracttriggerattendees>";
  const std::string deletedRecipient =
      "<qn:contracttriggerattendees><qn:contracttriggerattendee contracttriggerattendeeid=\"1\" isdeleted=\"1\"/>"
      "</qn:contracttriggerattendees>";
  const std::string mail = "<qn:emaildocument emaildocumentid=\"9\" subject=\"Due\" body=\"Soon\"/>";
  // A row gives one trigger and the error its validation should stop at. The received attribute
  // matters: the first e-mail row has neither times nor recipients and passes because it is not
  // received, while received rows need a live time. Where several things are missing, the expected
  // error fixes the order of the checks: a field-change trigger with neither field nor owner
  // reports the field.
  struct TCase {
    const char* Name;
    std::string Xml;
    const char* Error;  // nullptr: valid
  } cases[] = {
      {"summary e-mail without times or recipients", "<qn:contracttrigger contracttriggerid=\"1\" contracttriggertypeid=\"0\" contractid=\"5\"/>", nullptr},
      {"both owners", "<qn:contracttrigger contracttriggerid=\"1\" contracttriggertypeid=\"2\" contractid=\"5\" contracttypeid=\"7\" schemafieldid=\"3\"/>",
       SErrorTriggerCannotBeAssignedToBoth},
      {"no owner", "<qn:contracttrigger contracttriggerid=\"1\" contracttriggertypeid=\"2\" schemafieldid=\"3\"/>",
       SErrorTriggerMustBeAssignedToOne},
      {"received without a live time", "<qn:contracttrigger contracttriggerid=\"1\" contracttriggertypeid=\"2\" contractid=\"5\" schemafieldid=\"3\" received=\"1\">" + deletedTime + "</qn:contracttrigger>",
       SErrorNoTriggerTimes},
      {"received field change with a time", "<qn:contracttrigger contracttriggerid=\"1\" contracttriggertypeid=\"2\" contractid=\"5\" schemafieldid=\"3\" received=\"1\">" + time + "</qn:contracttrigger>",
       nullptr},
      {"field change without its field", "<qn:contracttrigger contracttriggerid=\"1\" contracttriggertypeid=\"2\" contracttypeid=\"7\"/>",
       SErrorNoSchemaFieldSpecified},
      {"field change without field and owner: the kind first", "<qn:contracttrigger contracttriggerid=\"1\" contracttriggertypeid=\"2\"/>",
       SErrorNoSchemaFieldSpecified},
      {"e-mail to all attendees needs no recipient", "<qn:contracttrigger contracttriggerid=\"1\" contracttriggertypeid=\"0\" contractid=\"5\" extendedattendeelevel=\"2\" received=\"1\" emaildocumentid=\"9\">" + time + mail + "</qn:contracttrigger>",
       nullptr},
      {"e-mail without groups and only a deleted recipient", "<qn:contracttrigger contracttriggerid=\"1\" contracttriggertypeid=\"0\" contractid=\"5\" received=\"1\" emaildocumentid=\"9\">" + time + deletedRecipient + mail + "</qn:contracttrigger>",
       SErrorNoTriggerAttendees},
      {"e-mail to one recipient", "<qn:contracttrigger contracttriggerid=\"1\" contracttriggertypeid=\"0\" contractid=\"5\" received=\"1\" emaildocumentid=\"9\">" + time + recipient + mail + "</qn:contracttrigger>",
       nullptr},
      {"label without its label", "<qn:contracttrigger contracttriggerid=\"1\" contracttriggertypeid=\"1\" contractid=\"5\" extendedattendeelevel=\"1\"/>",
       SErrorNoLabelSpecified},
      {"label with recipients but no group", "<qn:contracttrigger contracttriggerid=\"1\" contracttriggertypeid=\"1\" contractid=\"5\" contractusertagid=\"2\">" + recipient + "</qn:contracttrigger>",
       SErrorNoLabelTriggerAttendees},
      {"label for the owner", "<qn:contracttrigger contracttriggerid=\"1\" contracttriggertypeid=\"1\" contractid=\"5\" contractusertagid=\"2\" extendedattendeelevel=\"1\"/>",
       nullptr},
  };
  for (const TCase& c : cases) {
    // The trigger is read through a list because the list turns the kind attribute into the
    // derived class whose Validate is under test. The list must outlive the reference taken from
    // it two lines further on.
    auto list = Triggers("contractid=\"5\"", c.Xml);
    ASSERT_EQ(list->GetList().Count(), 1) << c.Name;
    TQVContractTrigger& trigger = list->GetList().GetItem(0);
    EXPECT_EQ(Raised([&] { trigger.Validate(); }), c.Error ? Shown(c.Error) : std::string()) << c.Name;
  }
  // The list needs exactly one owner before it looks at its triggers.
  for (const char* owner : {"", "contractid=\"5\" contracttypeid=\"7\""})
    EXPECT_EQ(Raised([&] { Triggers(owner, "")->Validate(); }), Shown(SErrorTriggersMustHaveContractOrType)) << owner;
  // This trigger lacks both its label and an attendee group, and the label error is the one
  // expected, so the label is checked before the groups. The message reaches the caller unchanged
  // through the list's own Validate.
  auto typeList = Triggers("contracttypeid=\"7\"", "<qn:contracttrigger contracttriggerid=\"1\" contracttriggertypeid=\"1\" contracttypeid=\"7\"/>");
  EXPECT_EQ(Raised([&] { typeList->Validate(); }), Shown(SErrorNoLabelSpecified)) << "the first invalid trigger stops it";
}

TEST_F(ContractRecords, TheKindPicksTheClassAndTheTriggersOwnTextCarriesIt) {
  // The first trigger has no kind attribute and the others carry 1 and 2, so the three items cover
  // the default and both explicit alternatives. The casts check the dynamic class, which decides
  // which validation and which written kind apply.
  auto list = Triggers("contractid=\"5\"",
                       "<qn:contracttrigger contracttriggerid=\"1\"/>"
                       "<qn:contracttrigger contracttriggerid=\"2\" contracttriggertypeid=\"1\"/>"
                       "<qn:contracttrigger contracttriggerid=\"3\" contracttriggertypeid=\"2\"/>");
  EXPECT_NE(dynamic_cast<TQVContractEmailTrigger*>(&list->GetList().GetItem(0)), nullptr) << "absent kind reads as e-mail";
  EXPECT_NE(dynamic_cast<TQVContractLabelTrigger*>(&list->GetList().GetItem(1)), nullptr);
  EXPECT_NE(dynamic_cast<TQVContractFieldChangeTrigger*>(&list->GetList().GetItem(2)), nullptr);
  // Building the list with the unknown kind 3 happens outside Raised and must not throw; the error
  // comes when the item is fetched. A list holding such a trigger can therefore still be loaded.
  auto odd = Triggers("contractid=\"5\"", "<qn:contracttrigger contracttriggerid=\"1\" contracttriggertypeid=\"3\"/>");
  EXPECT_EQ(Raised([&] { odd->GetList().GetItem(0); }), SUnknownContractTriggerType);

  // A field-change trigger whose attribute says e-mail, with check-list values changed.
  auto changed = Triggers(
      "contractid=\"5\"",
      "<qn:contracttrigger contracttriggerid=\"4\" contracttriggertypeid=\"2\" bitoptionvaluesxml=\"&lt;qn:checklistroot "
      "xmlns:qn=&quot;quarnel-node-2.2&quot;&gt;&lt;qn:checklist schemafielddefinitionoptionid=&quot;1022&quot; "
      "bitvalue=&quot;1&quot;/&gt;&lt;/qn:checklistroot&gt;\"/>");
  TQVContractTrigger& fieldChange = changed->GetList().GetItem(0);
  // The attribute now disagrees with the object's class. The XML written further down must still
  // carry the field-change kind, or reading it back would create an e-mail trigger and its
  // field-change data would sit in the wrong class.
  fieldChange.GetContractTriggerTypeID().SetKind(cctEmail);
  // The options come from an XML document stored as escaped text inside the bitoptionvaluesxml
  // attribute. It holds one option, 1022, with its bit set.
  TQVContractTriggerFieldChangeCheckListOptions& options = fieldChange.GetCheckListOptions();
  ASSERT_EQ(options.GetList().Count(), 1);
  EXPECT_TRUE(options.GetList().GetItem(0).IsChecked());
  // The edits are made on the parsed options and no call stores them back, so GetXML has to write
  // the current options into the attribute. Option 1022 goes from checked to unchecked and 1024 is
  // added as checked, which covers a changed and a new entry.
  options.GetList().GetItem(0).SetChecked(false);
  options.AddOption().GetSchemaFieldDefinitionOptionID().SetAsString("1024");
  options.GetList().GetItem(1).SetChecked(true);
  // The round trip goes through a fresh list, so what follows is read from the written text alone
  // and not from state left in the first object.
  auto copy = Object<TQVContractTriggers>("<qn:contracttriggers xmlns:qn=\"quarnel-node-2.2\" contractid=\"5\">" + fieldChange.GetXML() + "</qn:contracttriggers>");
  TQVContractTrigger& again = copy->GetList().GetItem(0);
  EXPECT_EQ(again.GetContractTriggerTypeID().GetKind(), cctFieldChange);
  ASSERT_EQ(again.GetCheckListOptions().GetList().Count(), 2);
  EXPECT_FALSE(again.GetCheckListOptions().GetList().GetItem(0).IsChecked());
  EXPECT_EQ(again.GetCheckListOptions().GetList().GetItem(1).GetSchemaFieldDefinitionOptionID().GetAsString(), "1024");
  EXPECT_TRUE(again.GetCheckListOptions().GetList().GetItem(1).IsChecked());

  // Attendee groups as a set of levels.
  again.SetExtendedLevels((1 << catlOwner) | (1 << catlExternal));
  // The levels are bit positions and the attribute stores the mask as a number: 9 is 8 + 1, that
  // is bits 3 and 0. Passing a level number instead of its shifted bit would select other groups.
  EXPECT_EQ(again.GetExtendedAttendeeLevel().GetAsInteger(), 9);
  EXPECT_EQ(again.GetExtendedLevels(), (1 << catlOwner) | (1 << catlExternal));
}

TEST_F(ContractRecords, ANewContractReceivesTheTypesLiveTriggersWithTheirTimesAndFreeAddresses) {
  // The type mixes live and deleted entries at three depths: trigger 12, time 42 and recipient 53
  // are marked deleted. Since the copy treats these depths differently, the counts checked later
  // tell which rule was applied where.
  auto type = Object<TQVContractType>(
      "<qn:contracttype contracttypeid=\"7\"><qn:contracttriggers contracttypeid=\"7\">"
      "<qn:contracttrigger contracttriggerid=\"11\" contracttriggertypeid=\"0\" contracttypeid=\"7\" isenabled=\"0\" "
      "extendedattendeelevel=\"1\" emaildocumentid=\"91\" received=\"1\">"
      "<qn:contracttriggertimes contracttriggerid=\"11\">"
      "<qn:contracttriggertime contracttriggertimeid=\"41\" contracttriggerid=\"11\" schemafieldid=\"108\" timespan=\"-60\" timetype=\"4\"/>"
      "<qn:contracttriggertime contracttriggertimeid=\"42\" contracttriggerid=\"11\" schemafieldid=\"108\" timespan=\"-14\" "
      "executeddatetime=\"2026-03-02T08:00:00\" isdeleted=\"1\"/></qn:contracttriggertimes>"
      "<qn:contracttriggerattendees contracttriggerid=\"11\">"
      "<qn:contracttriggerattendee contracttriggerattendeeid=\"51\" emailaddress=\"legal@buyer.example\"/>"
      "<qn:contracttriggerattendee contracttriggerattendeeid=\"52\" contractpartyattendeeid=\"74001\"/>"
      "<qn:contracttriggerattendee contracttriggerattendeeid=\"53\" emailaddress=\"old@buyer.example\" isdeleted=\"1\"/>"
      "</qn:contracttriggerattendees>"
      "<qn:emaildocument emaildocumentid=\"91\" subject=\"Expires soon\" body=\"Renew?\" ishtml=\"1\"/></qn:contracttrigger>"
      "<qn:contracttrigger contracttriggerid=\"12\" contracttriggertypeid=\"1\" contracttypeid=\"7\" contractusertagid=\"2\" isdeleted=\"1\"/>"
      "<qn:contracttrigger contracttriggerid=\"13\" contracttriggertypeid=\"2\" contracttypeid=\"7\" schemafieldid=\"106\" integervalue=\"45\"/>"
      "</qn:contracttriggers></qn:contracttype>");
  auto contract = Object<TQVContract>("<qn:contract contractid=\"5\" contracttypeid=\"7\"/>");
  // The source is the type passed in, and the copies end up in the contract's own trigger list.
  // The references taken below point into the contract, not into the type.
  contract->CopyTypeTriggers(*type);
  TQVContractTriggerList& copies = contract->GetTriggers().GetList();
  ASSERT_EQ(copies.Count(), 2) << "the deleted label trigger stays behind";

  TQVContractTrigger& mail = copies.GetItem(0);
  EXPECT_NE(dynamic_cast<TQVContractEmailTrigger*>(&mail), nullptr);
  // The owner is switched, not added: the copy gets contract 5 and loses type 7. Keeping both ids
  // would make the copy fail validation, which accepts exactly one owner.
  EXPECT_EQ(mail.GetContractID().GetAsString(), "5");
  EXPECT_FALSE(mail.GetContractTypeID().HasValue());
  // The copy counts as new although trigger 11 was an existing record. Its settings still come
  // along, including the disabled state, so a trigger switched off in the type does not start out
  // enabled in the contract.
  EXPECT_TRUE(mail.IsNew());
  EXPECT_FALSE(mail.GetIsEnabled().GetAsBoolean());
  EXPECT_EQ(mail.GetExtendedLevels(), 1);
  TQVContractTriggerTimeList& times = mail.GetTimes().GetList();
  ASSERT_EQ(times.Count(), 2) << "deleted times too";
  EXPECT_EQ(times.GetItem(0).GetTimeSpan().GetAsFloat(), -60.0);
  EXPECT_EQ(times.GetItem(0).GetTimeType().GetTimeType(), 4);
  EXPECT_FALSE(times.GetItem(1).GetIsDeleted().GetAsBoolean()) << "the flag is not among the copied values";
  EXPECT_EQ(times.GetItem(1).GetExecutedDateTime().GetText(), "2026-03-02T08:00:00");
  // A copied time refers to the copied trigger and does not keep the link it had in the type. The
  // two ids are compared with each other because the value given to a new trigger is not fixed.
  EXPECT_EQ(times.GetItem(1).GetContractTriggerID().GetAsString(), mail.GetContractTriggerID().GetAsString());
  TQVContractTriggerAttendeeList& recipients = mail.GetAttendees().GetList();
  // Recipients 51 and 52 are copied and 53 is skipped, so this list filters deleted entries where
  // the list of times does not.
  ASSERT_EQ(recipients.Count(), 2) << "the deleted recipient stays behind";
  EXPECT_EQ(recipients.GetItem(0).GetEmailAddress().GetAsString(), "legal@buyer.example");
  EXPECT_FALSE(recipients.GetItem(1).GetContractPartyAttendeeID().HasValue()) << "the attendee link is not copied";
  TQVEmailDocument& document = mail.GetEmailDocument();
  EXPECT_EQ(document.GetSubject().GetAsString(), "Expires soon");
  EXPECT_TRUE(document.GetIsHTML().GetAsBoolean());
  // Two things must hold together: the document gets an id other than 91, and the trigger's
  // reference follows it. If the reference kept the old value, the contract's trigger would still
  // point at the type's document.
  EXPECT_NE(document.GetEmailDocumentID().GetAsString(), "91") << "a document of its own";
  EXPECT_EQ(mail.GetEmailDocumentID().GetAsString(), document.GetEmailDocumentID().GetAsString());

  // Trigger 13 was third in the type and is second here, because the skipped trigger 12 leaves no
  // gap. Its kind, field and comparison value have to survive for the copy to watch the same
  // change.
  TQVContractTrigger& change = copies.GetItem(1);
  EXPECT_NE(dynamic_cast<TQVContractFieldChangeTrigger*>(&change), nullptr);
  EXPECT_EQ(change.GetSchemaFieldID().GetAsString(), "106");
  EXPECT_EQ(change.GetIntegerValue().GetAsInteger(), 45);
  // Validating the whole list confirms that the copied pieces fit together: one owner per trigger,
  // a live time and a recipient group for the received e-mail trigger, and a field for the
  // field-change trigger.
  EXPECT_NO_THROW(contract->GetTriggers().Validate());
}

TEST_F(ContractRecords, ApprovalRulesNeedAnApproverAndKeepTheServicesOrder) {
  auto rules = Object<TQVContractApprovalRules>(
      "<qn:contractapprovalrules><qn:contractapprovalrule contractapprovalruleid=\"2\" sortorder=\"5\" approverid=\"42\"/>"
      "<qn:contractapprovalrule contractapprovalruleid=\"1\" sortorder=\"0\"/></qn:contractapprovalrules>");
  // The XML gives sortorder 5 before sortorder 0, and the first item is still rule 2. Position in
  // the list follows the order of arrival, so code that needs the sort order must not take it from
  // the index.
  ASSERT_EQ(rules->GetList().Count(), 2);
  EXPECT_EQ(rules->GetList().GetItem(0).GetContractApprovalRuleID().GetAsString(), "2");
  EXPECT_NO_THROW(rules->GetList().GetItem(0).Validate());
  EXPECT_EQ(Raised([&] { rules->GetList().GetItem(1).Validate(); }), Shown(SErrorRuleHasNoApprover));
  TQVContractApprovalRule& added = rules->AddRule();
  const std::string criteria = "<qn:contractsearch xmlns:qn=\"quarnel-node-2.2\"><qn:searchclausegroup operator=\"0\"/></qn:contractsearch>";
  added.GetRuleCriteria().SetAsString(criteria);
  // GetText returns the stored form and GetAsString the readable one. Comparing the criteria
  // through GetText would never match the text that was set.
  EXPECT_NE(added.GetRuleCriteria().GetText(), criteria) << "stored compressed";
  EXPECT_EQ(added.GetRuleCriteria().GetAsString(), criteria);
  auto administration = Object<TQVContractAdministration>("<qn:contractadministration xmlns:qn=\"quarnel-node-2.2\">" + rules->GetXML() + "</qn:contractadministration>");
  // Two rules were loaded and one was added, which makes three. Rule 1 is among them although its
  // own Validate rejects it, so writing the XML does not filter out invalid rules.
  EXPECT_EQ(administration->GetApprovalRules().GetList().Count(), 3);
}

TEST_F(ContractRecords, FolderNamesAreCheckedAgainstTheirSiblings) {
  auto root = Object<TQVContractRootFolder>(
      "<qn:contractrootfolder accesslevel=\"0\"><qn:contractfolders>"
      "<qn:contractfolder contractfolderid=\"1\" name=\"New Folder\"/>"
      "<qn:contractfolder contractfolderid=\"2\" name=\"New Folder 1\" isdeleted=\"1\"/>"
      "<qn:contractfolder contractfolderid=\"3\" name=\"Packaging\"/></qn:contractfolders></qn:contractrootfolder>");
  // The plain name is taken by folder 1 and the suffix 1 by the deleted folder 2, so the search
  // goes on to the first free number, 2.
  EXPECT_EQ(TQVContractFolder::MakeNewFolderName(*root), "New Folder 2") << "deleted folders keep their names";
  auto other = Object<TQVContractRootFolder>(
      "<qn:contractrootfolder><qn:contractfolders><qn:contractfolder contractfolderid=\"1\" name=\"new folder\"/>"
      "</qn:contractfolders></qn:contractrootfolder>");
  EXPECT_EQ(TQVContractFolder::MakeNewFolderName(*other), "New Folder") << "names compare with their case";

  // Id is the id of the folder under test. Id 9 belongs to none of the siblings, so any equal name
  // is a clash, while id 3 is the sibling already called Packaging and must not clash with itself.
  // The accepted first row has letters, digits, spaces, a hyphen and an underscore; a slash, a dot
  // and a letter outside ASCII are refused.
  struct TCase {
    const char* Id;
    const char* Name;
    const char* Error;
  } cases[] = {
      {"9", "Cartons - trays_2026", nullptr},
      {"9", "", SErrorEmptyFolderName},
      {"9", "Cartons/trays", SErrorFolderInvalidChars},
      {"9", "v1.2", SErrorFolderInvalidChars},
      {"9", "M\xC3\xA4rz", SErrorFolderInvalidChars},
      {"9", "Packaging", SErrorDuplicateFolderName},
      {"3", "Packaging", nullptr},  // renamed to its own name
      {"9", "packaging", nullptr},
  };
  for (const TCase& c : cases) {
    // The folder is built on its own and never added to the root. ValidateInFolder receives the
    // siblings through its argument, so the rows cannot influence one another.
    auto folder = Object<TQVContractFolder>(std::string("<qn:contractfolder contractfolderid=\"") + c.Id + "\"/>");
    folder->GetName().SetAsString(c.Name);
    EXPECT_EQ(Raised([&] { folder->ValidateInFolder(*root); }), c.Error ? Shown(c.Error) : std::string()) << c.Name;
  }
  // This comes after the loop because it changes the root's folder list, which the rows above
  // compare names against.
  TQVContractFolder& added = root->GetFolders().AddFolder();
  EXPECT_EQ(added.GetAccessLevel().GetLevel(), 0);
  EXPECT_FALSE(added.GetParentContractFolderID().HasValue()) << "a top folder has no parent";
  // One level down the parent link is filled in from the containing folder, whereas the folder
  // added directly under the root has none.
  TQVContractFolder& sub = added.GetFolders().AddFolder();
  EXPECT_EQ(sub.GetParentContractFolderID().GetAsString(), added.GetContractFolderID().GetAsString());
}

TEST_F(ContractRecords, AFolderIsAskedForWithoutItsContentsAndForgetsOnlyWhatItReceived) {
  // Contract 2 appears three times: in the root, in folder A and in folder B. A is marked received
  // and B is not, although B's contract list is. This separates the folder's own flag from that of
  // its list in the checks below.
  auto root = Object<TQVContractRootFolder>(
      "<qn:contractrootfolder accesslevel=\"1\" received=\"1\">"
      "<qn:contracts received=\"1\"><qn:contract contractid=\"1\"/><qn:contract contractid=\"2\"/></qn:contracts>"
      "<qn:contractstatistics contractcount=\"2\"/>"
      "<qn:contractfolders>"
      "<qn:contractfolder contractfolderid=\"10\" name=\"A\" received=\"1\"><qn:contracts received=\"1\"><qn:contract contractid=\"2\"/>"
      "</qn:contracts></qn:contractfolder>"
      "<qn:contractfolder contractfolderid=\"11\" name=\"B\"><qn:contracts received=\"1\"><qn:contract contractid=\"2\"/>"
      "</qn:contracts></qn:contractfolder>"
      "</qn:contractfolders></qn:contractrootfolder>");
  // The request carries the attributes that identify the folder and leaves out contracts,
  // statistics and subfolders. It is parsed again so that the check concerns its structure and not
  // its exact text.
  const TXMLNode request = LoadXML(root->GetRequestXML());
  EXPECT_EQ(request.NodeName(), "qn:contractrootfolder");
  EXPECT_EQ(request.GetAttribute("accesslevel"), "1");
  EXPECT_FALSE(request.HasChildNodes());
  EXPECT_EQ(root->GetContracts().GetList().Count(), 2) << "the object keeps its contents";

  // The contract to remove is a separate object that shares only its id with those in the lists,
  // so the match goes by id and not by address.
  auto removed = Object<TQVContract>("<qn:contract contractid=\"2\"/>");
  root->RemoveContract(*removed);
  TQVContractFolderList& folders = root->GetFolders().GetList();
  // The root goes from two contracts to one and folder A from one to none. A single call on the
  // root reaches the received subfolders too, so callers need not visit them.
  EXPECT_EQ(root->GetContracts().GetList().Count(), 1);
  EXPECT_EQ(folders.GetItem(0).GetContracts().GetList().Count(), 0);
  EXPECT_EQ(folders.GetItem(1).GetContracts().GetList().Count(), 1) << "a folder not received is left alone";

  // Invalidating clears the received flag in the root and in A, but B keeps its flag because the
  // folder itself was not received.
  root->InvalidateContracts();
  EXPECT_FALSE(root->GetContracts().GetReceived().GetAsBoolean());
  EXPECT_FALSE(folders.GetItem(0).GetContracts().GetReceived().GetAsBoolean());
  EXPECT_TRUE(folders.GetItem(1).GetContracts().GetReceived().GetAsBoolean());
  // The XML gives A's contract list no parent id, so the value 10 comes from the folder. It has to
  // be there after invalidation, when the list no longer counts as received and must still say
  // which folder it belongs to.
  EXPECT_EQ(folders.GetItem(0).GetContracts().GetParentContractFolderID().GetAsString(), "10");

  // The access level is not in the XML: it is fixed by the class, 1 here and 0 for the class
  // below, and it applies to the root folder and to the contracts listed by level.
  auto mine = Object<TQVMyContracts>("<qn:mycontracts received=\"1\"><qn:contractstatistics/></qn:mycontracts>");
  EXPECT_EQ(mine->GetRootFolder().GetAccessLevel().GetLevel(), 1);
  EXPECT_FALSE(LoadXML(mine->GetRequestXML()).HasChildNodes());
  EXPECT_EQ(mine->GetContractsByAccessLevel().GetAccessLevel().GetLevel(), 1);
  auto all = Object<TQVAllContracts>("<qn:allcontracts/>");
  EXPECT_EQ(all->GetRootFolder().GetAccessLevel().GetLevel(), 0);
}

// Builds one contract for the statistics test. The names are derived from the owner id, so owner 7
// is F7 L7 and a wrong grouping shows in the name as well. In the checks below, mark 0 counts as
// unread, tag 2 as important and tag 1 as to do. An empty assignee still writes the attribute, and
// such a contract counts as assigned to nobody.
std::string StatContract(const std::string& id, const std::string& type, const std::string& owner, int state, int mark,
                         int tag, const std::string& assignee = "") {
  return "<qn:contract contractid=\"" + id + "\" contracttypeid=\"" + type + "\" owneruserid=\"" + owner +
         "\" ownerfirstname=\"F" + owner + "\" ownerlastname=\"L" + owner + "\" contractstateid=\"" + std::to_string(state) +
         "\" assigneeid=\"" + assignee + "\"><qn:contractusersettings contractusermarkid=\"" + std::to_string(mark) +
         "\" contractusertagid=\"" + std::to_string(tag) + "\"/></qn:contract>";
}

TEST_F(ContractRecords, StatisticsCountLargestGroupsFirstAndTiesInTheOrderFirstSeen) {
  auto empty = Object<TQVContracts>("<qn:contracts/>");
  auto statistics = Object<TQVContractStatistics>("<qn:contractstatistics/>");
  // An empty list is a valid result: the statistics become available with a count of zero. A
  // reader can thus tell "no contracts" from "not computed yet".
  statistics->ComputeFromContracts(*empty);
  EXPECT_TRUE(statistics->GetAreStatisticsAvailable().GetAsBoolean());
  EXPECT_EQ(statistics->GetContractCount().GetAsInteger(), 0);
  EXPECT_EQ(statistics->GetContractsByType().GetList().Count(), 0);

  // Types 1, 2, 3 with 2, 5 and 2 contracts, first seen in that order.
  std::string items;
  // The loop gives contract i + 1 the type at index i. The first three belong to owner 42 and the
  // other six to owner 7; odd indexes get state 2 (four contracts) and even ones state 5 (five
  // contracts). Contract 1 is unread and important, contract 5 is to do, and contract 4 is
  // assigned to user 42.
  const char* types[] = {"1", "2", "3", "2", "1", "2", "2", "3", "2"};
  for (int i = 0; i < 9; ++i)
    items += StatContract(std::to_string(i + 1), types[i], i < 3 ? "42" : "7", i % 2 ? 2 : 5, i == 0 ? 0 : 1,
                          i == 0 ? 2 : (i == 4 ? 1 : 0), i == 3 ? "42" : "");
  auto list = Object<TQVContracts>("<qn:contracts>" + items + "</qn:contracts>");
  // The user must be set before computing, since the assigned contracts are chosen by comparing
  // each assignee with this id.
  statistics->GetMyAssignedContracts().GetUserID().SetAsString("42");
  statistics->ComputeFromContracts(*list);
  EXPECT_EQ(statistics->GetContractCount().GetAsInteger(), 9);
  EXPECT_EQ(statistics->GetUnreadCount().GetAsInteger(), 1);
  std::vector<std::pair<std::string, int>> byType;
  for (int i = 0; i < statistics->GetContractsByType().GetList().Count(); ++i) {
    TQVContractByType& item = statistics->GetContractsByType().GetList().GetItem(i);
    byType.emplace_back(item.GetContractTypeID().GetAsString(), item.GetContractCount().GetAsInteger());
  }
  // Type 2 leads with five contracts although type 1 was seen first. Types 1 and 3 tie at two and
  // keep the order of their first appearance, so the sort has to be stable.
  EXPECT_EQ(byType, (std::vector<std::pair<std::string, int>>{{"2", 5}, {"1", 2}, {"3", 2}}));
  TQVContractByOwnerList& byOwner = statistics->GetContractsByOwner().GetList();
  ASSERT_EQ(byOwner.Count(), 2);
  // Owner 7 first appears at the fourth contract but has six against three, so the size decides
  // before the order of appearance.
  EXPECT_EQ(byOwner.GetItem(0).GetUserID().GetAsString(), "7");
  EXPECT_EQ(byOwner.GetItem(0).GetLastName().GetAsString(), "L7");
  EXPECT_EQ(byOwner.GetItem(0).GetContractCount().GetAsInteger(), 6);
  TQVContractByStateList& byState = statistics->GetContractsByState().GetList();
  ASSERT_EQ(byState.Count(), 2);
  EXPECT_EQ(byState.GetItem(0).GetContractStateID().GetState(), 5);
  EXPECT_EQ(byState.GetItem(0).GetContractCount().GetAsInteger(), 5);
  // A contract without a state attribute is in Drafting and counts with the others there.
  auto drafts = Object<TQVContracts>("<qn:contracts><qn:contract contractid=\"1\" contractstateid=\"1\"/><qn:contract contractid=\"2\"/>"
                                     "<qn:contract contractid=\"3\" contractstateid=\"4\"/></qn:contracts>");
  auto draftStatistics = Object<TQVContractStatistics>("<qn:contractstatistics/>");
  draftStatistics->ComputeFromContracts(*drafts);
  ASSERT_EQ(draftStatistics->GetContractsByState().GetList().Count(), 2);
  // Contracts 1 and 2 form one group of two and contract 3 a group of one. A separate group for
  // the missing attribute would have given three groups above.
  EXPECT_EQ(draftStatistics->GetContractsByState().GetList().GetItem(0).GetContractCount().GetAsInteger(), 2);
  // The unread contract labelled important counts as unread and among the important ones.
  ASSERT_EQ(statistics->GetImportantContracts().GetList().Count(), 1);
  EXPECT_EQ(statistics->GetImportantContracts().GetList().GetItem(0).GetContractID().GetAsString(), "1");
  ASSERT_EQ(statistics->GetToDoContracts().GetList().Count(), 1);
  EXPECT_EQ(statistics->GetToDoContracts().GetList().GetItem(0).GetContractID().GetAsString(), "5");
  ASSERT_EQ(statistics->GetMyAssignedContracts().GetList().Count(), 1);
  EXPECT_EQ(statistics->GetMyAssignedContracts().GetList().GetItem(0).GetContractID().GetAsString(), "4");

  // Computed again: the groups are replaced, not added to.
  statistics->ComputeFromContracts(*list);
  // Appending on the second run would leave six type groups and two important contracts instead of
  // three and one.
  EXPECT_EQ(statistics->GetContractsByType().GetList().Count(), 3);
  EXPECT_EQ(statistics->GetImportantContracts().GetList().Count(), 1);
}

TEST_F(ContractRecords, GridSettingsReadDamagedValuesAsTheirDefaultsAndFiltersByTheirFilter) {
  auto settings = Object<TQVContractManagementUserSettings>(
      "<qn:contractmanagementusersettings userid=\"42\" subdomainid=\"7\"><qn:gridsettings>"
      "<qn:gridcolumnsettings columnid=\"3\" width=\"120\" sorted=\"1\" sortascending=\"0\"/>"
      "<qn:gridcolumnsettings columnid=\"1\" visible=\"0\" width=\"wide\" sorted=\"maybe\"/>"
      "<qn:gridcolumnsettings columnid=\"2\" visible=\"true\" width=\"-5\" sortascending=\"true\"/>"
      "</qn:gridsettings><qn:contractmanagementenabledfilters>"
      "<qn:contractmanagementenabledfilter contractfilterid=\"31\"/><qn:contractmanagementenabledfilter contractfilterid=\"310\"/>"
      "</qn:contractmanagementenabledfilters></qn:contractmanagementusersettings>");
  TQVGridColumnSettingsList& columns = settings->GetGridSettings().GetColumns();
  ASSERT_EQ(columns.Count(), 3);
  // The rows follow the order of the XML. Column 3 lacks the visible attribute and is shown.
  // Column 1 has the width "wide" and the sorted value "maybe", which read as 0 and false. Column
  // 2 shows that "true" is accepted as well as "1", and that a width of -5 reads as 0.
  struct TExpected {
    const char* Id;
    bool Visible;
    int Width;
    bool Sorted;
    bool Ascending;
  } expected[] = {{"3", true, 120, true, false}, {"1", false, 0, false, false}, {"2", true, 0, false, true}};
  for (int i = 0; i < 3; ++i) {
    TQVGridColumnSettings& column = columns.GetItem(i);
    EXPECT_EQ(column.GetColumnID().GetAsString(), expected[i].Id);
    EXPECT_EQ(column.IsVisible(), expected[i].Visible) << i;
    EXPECT_EQ(column.WidthOrZero(), expected[i].Width) << i;
    EXPECT_EQ(column.IsSorted(), expected[i].Sorted) << i;
    EXPECT_EQ(column.IsSortAscending(), expected[i].Ascending) << i;
  }
  // The key of a column is its columnid, not its position: key 1 finds the item at index 1 because
  // that column comes second in the XML. The lookup returns the list's own object, so changes made
  // through it stay in the settings.
  EXPECT_EQ(columns.FindByKey("1"), &columns.GetItem(1));
  TQVContractManagementEnabledFilterList& filters = settings->GetEnabledFilters().GetList();
  ASSERT_NE(filters.FindByKey("310"), nullptr);
  // FindByKey returns a more general type, so the cast is needed to reach the filter id. It is
  // valid because this list holds enabled filters.
  EXPECT_EQ(static_cast<TQVContractManagementEnabledFilter*>(filters.FindByKey("310"))->GetContractFilterID().GetAsString(), "310");
  // Keys are compared whole. Both 31 and 310 begin with 3, and neither may be found for it.
  EXPECT_EQ(filters.FindByKey("3"), nullptr);
  settings->GetEnabledFilters().AddFilter().GetContractFilterID().SetAsString("3");
  // The filter was added first and got its id afterwards, and the lookup still finds it. The
  // search therefore has to use the current id and not one remembered when the filter was added.
  EXPECT_NE(filters.FindByKey("3"), nullptr);
  TQVGridColumnSettings& added = settings->GetGridSettings().AddColumn();
  added.GetColumnID().SetAsString("4");
  // The reference taken at the start sees the new column, so AddColumn extends the same list and
  // does not replace it.
  EXPECT_EQ(columns.Count(), 4);
  EXPECT_TRUE(added.GetVisible().GetAsBoolean()) << "a column without the attribute is visible";
}

}  // namespace
