// Company triggers: the class each element becomes, ids handed to new children, removal, and
// what the trigger windows decide on their inputs (recipients, criteria, times, change fields,
// schedules) with their refusals.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitSMUtilities.h"
#include "client/schemas/UnitSchemaDataObjects.h"
#include "client/suppliers/UnitCompanyTriggerEditing.h"
#include "client/suppliers/UnitCompanyTriggerWizard.h"
#include "client/suppliers/UnitQVCompany.h"
#include "platform/rtl/SysUtils.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "platform/xml/XmlXslt.h"
#include "tests/client/core/CoreTestSupport.h"
#include "tests/client/core/SourceStyleSheetsTest.h"
#include "tests/client/suppliers/SupplierTestTexts.h"

namespace {

// Common base of the tests in this suite and of the editor and wizard fixtures further down. It
// puts a known namespace declaration into the global and registers the data object classes, so a
// test can write a piece of XML and get typed objects back.
class CompanyTriggers : public ::testing::Test {
protected:
  void SetUp() override {
    // The global outlives a single test, so its value is kept before being overwritten. Without
    // the restore in TearDown, tests of other suites in the same process would run with this
    // suite's namespace.
    FSaved = GQVDataObjectXMLNamespaces;
    GQVDataObjectXMLNamespaces = Qn;
    // The factories look classes up by registration, so both calls have to come before the first
    // object is built from XML. SetUp runs once per test, which means registering again must do no
    // harm.
    RegisterSchemaDataObjects();
    RegisterCompanyDataObjects();
  }
  void TearDown() override { GQVDataObjectXMLNamespaces = FSaved; }

  // Wraps trigger elements in a list that belongs to company 9201, so a test spells out just the
  // part it is about. The caller owns the result and keeps it alive while using references taken
  // from its list.
  static std::unique_ptr<TQVCompanyTriggers> Triggers(const std::string& inner) {
    return TQVDataObjectFactory::CreateObjectFromXML<TQVCompanyTriggers>(
        std::string("<qn:companytriggers ") + Qn + " companyid=\"9201\">" + inner + "</qn:companytriggers>", true);
  }

private:
  // Value of the global namespace declaration before SetUp, written back by TearDown.
  std::string FSaved;
};

// The companytriggertypeid attribute picks the C++ class: missing or 0 gives the e-mail trigger, 1
// the field change trigger, and 2 is refused. Code that casts a list item relies on this mapping.
TEST_F(CompanyTriggers, EachTriggerElementBecomesTheClassItsTypeNames) {
  auto triggers = Triggers(
      "<qn:companytrigger companytriggerid=\"1\"/>"
      "<qn:companytrigger companytriggerid=\"2\" companytriggertypeid=\"1\" schemafielddefinitionid=\"203\"/>"
      "<qn:companytrigger companytriggerid=\"3\" companytriggertypeid=\"0\"/>");
  TQVCompanyTriggerList& list = triggers->GetList();
  ASSERT_EQ(list.Count(), 3);
  // This element has no type attribute at all. The third element says 0 explicitly and must report
  // the same type code.
  EXPECT_NE(dynamic_cast<TQVCompanyEmailTrigger*>(&list.GetItem(0)), nullptr) << "no type reads as e-mail";
  auto* change = dynamic_cast<TQVCompanyFieldChangeTrigger*>(&list.GetItem(1));
  ASSERT_NE(change, nullptr);
  EXPECT_EQ(change->GetSchemaFieldDefinitionID().GetText(), "203");
  EXPECT_EQ(change->TriggerTypeCode(), cttFieldChange);
  EXPECT_EQ(list.GetItem(2).TriggerTypeCode(), cttEmail);

  // Building the list around an unknown type succeeds, since this call stands outside ErrorOf. The
  // error is expected when the item itself is asked for.
  auto unknown = Triggers("<qn:companytrigger companytriggerid=\"4\" companytriggertypeid=\"2\"/>");
  EXPECT_EQ(ErrorOf([&] { unknown->GetList().GetItem(0); }), SUnknownCompanyTriggerType);
  // Through the registry as well.
  const auto registered = CreateRegisteredDataObject(std::string("<qn:companytrigger ") + Qn + " companytriggertypeid=\"1\"/>");
  EXPECT_NE(dynamic_cast<TQVCompanyFieldChangeTrigger*>(registered.get()), nullptr);
  // A type id that is not a number must fail too. The check accepts whatever error text comes, as
  // the wording is not fixed here.
  EXPECT_NE(ErrorOf([&] { CreateRegisteredDataObject(std::string("<qn:companytrigger ") + Qn + " companytriggertypeid=\"x\"/>"); }),
            "");
}

// A trigger created in the session has to be usable before it is stored. It therefore gets a
// temporary id, and children made under it carry that id as their link to the parent.
TEST_F(CompanyTriggers, ANewTriggerNeedsATypeAndHandsItsTemporaryIdToItsChildren) {
  auto triggers = Triggers("");
  // ClassInfo decides the C++ class but does not fill in the type id. Validate keeps refusing the
  // trigger until the type id is set, even though the object is already an e-mail trigger.
  TQVCompanyTrigger& trigger = triggers->AddTrigger(TQVCompanyEmailTrigger::ClassInfo);
  EXPECT_EQ(MessageOf([&] { trigger.Validate(); }), Text(SErrorNoTriggerType));
  trigger.GetCompanyTriggerTypeID().SetValue(cttEmail);
  EXPECT_TRUE(trigger.Validate());

  const std::string id = trigger.GetCompanyTriggerID().GetAsString();
  // Asserted first because the comparisons below are about handing down a temporary id. The id is
  // checked on the times container, on a time added to it and on a new actor.
  ASSERT_TRUE(trigger.GetCompanyTriggerID().IsTemporaryID());
  EXPECT_EQ(trigger.GetTimes().GetCompanyTriggerID().GetText(), id);
  TQVCompanyTriggerTime& time = trigger.GetTimes().AddTime();
  EXPECT_EQ(time.GetCompanyTriggerID().GetText(), id);
  EXPECT_EQ(trigger.GetActors().AddActor().GetCompanyTriggerID().GetText(), id);
  // An execution time without attributes: days, relative to a profile date field, enabled.
  EXPECT_EQ(time.GetTimeType().GetAsInteger(), ttDays);
  EXPECT_EQ(time.GetCompanyTriggerTimeType().GetAsInteger(), ctttProfileDateField);
  EXPECT_TRUE(time.GetIsEnabled().GetAsBoolean());
}

// Reading the e-mail document must not look like an edit. Trigger 8501 brings its document along
// in the XML, while 8507 has none and gets one when it is asked for; both documents must stay
// unmodified.
TEST_F(CompanyTriggers, LinkingTheEmailDocumentDoesNotFlagItChanged) {
  auto triggers = Triggers(
      "<qn:companytrigger companytriggerid=\"8501\" emaildocumentid=\"8505\"><qn:emaildocument emaildocumentid=\"8505\" "
      "subject=\"Expiry\"/></qn:companytrigger><qn:companytrigger companytriggerid=\"8507\"/>");
  TQVEmailDocument& stored = triggers->GetList().GetItem(0).GetEmailDocument();
  EXPECT_EQ(stored.GetSubject().GetText(), "Expiry");
  EXPECT_FALSE(stored.IsModified());
  TQVCompanyTrigger& bare = triggers->GetList().GetItem(1);
  // The getter has a side effect here: it makes the missing document and links the trigger to it
  // by id.
  TQVEmailDocument& made = bare.GetEmailDocument();
  EXPECT_EQ(bare.GetEmailDocumentID().GetText(), made.GetEmailDocumentID().GetText()) << "the new id goes to the trigger";
  EXPECT_FALSE(made.IsModified());
}

// Removal works in two ways. A trigger added in this session leaves the list and the XML, while a
// stored one stays in the list with its deleted flag set, so the list count is not the number of
// triggers a user sees.
TEST_F(CompanyTriggers, RemovalTakesOutNewTriggersAndFlagsStoredOnes) {
  auto triggers = Triggers("<qn:companytrigger companytriggerid=\"8501\"/>");
  TQVCompanyTrigger& fresh = triggers->AddTrigger(TQVCompanyEmailTrigger::ClassInfo);
  fresh.GetCompanyTriggerTypeID().SetValue(cttEmail);
  ASSERT_EQ(triggers->GetList().Count(), 2);
  // The count goes from 2 to 1. The reference to the removed trigger is not used after this call.
  triggers->RemoveTrigger(fresh);
  EXPECT_EQ(triggers->GetList().Count(), 1);
  // The stored trigger has no type attribute, so the new one was the sole source of this text. Not
  // finding it shows that the element left the XML along with the object.
  EXPECT_EQ(triggers->GetXML().find("companytriggertypeid"), std::string::npos) << "its element went too";
  TQVCompanyTrigger& stored = triggers->GetList().GetItem(0);
  triggers->RemoveTrigger(stored);
  EXPECT_EQ(triggers->GetList().Count(), 1);
  EXPECT_TRUE(stored.GetIsDeleted().GetAsBoolean());
  EXPECT_TRUE(ShownTriggers(triggers->GetList()).empty()) << "deleted triggers are not shown";
}

// A trigger belongs either to a company or to a profile. Copying writes the target's own id and
// clears the id of the other level: company 9201 to profile gives schema 22 and no company, and
// profile to company 9202 gives that company and no schema.
TEST_F(CompanyTriggers, CopiesBetweenTheLevelsTakeTheTargetsIds) {
  auto company = Triggers(
      "<qn:companytrigger companytriggerid=\"8509\" companyid=\"9201\" companyprofiletriggerid=\"8510\" schemaid=\"21\" "
      "companytriggertypeid=\"1\"/>");
  auto profile = TQVDataObjectFactory::CreateObjectFromXML<TQVCompanyProfileTriggers>(
      std::string("<qn:companyprofiletriggers ") + Qn + " schemaid=\"22\"/>", true);
  TQVCompanyTrigger& up = profile->CopyTrigger(company->GetList().GetItem(0));
  // The copy keeps the class of its source, which was chosen by type 1.
  EXPECT_NE(dynamic_cast<TQVCompanyFieldChangeTrigger*>(&up), nullptr);
  EXPECT_EQ(up.GetSchemaID().GetText(), "22");
  EXPECT_FALSE(up.GetCompanyID().HasValue());
  // The source was itself linked to profile trigger 8510. That link must not travel with the copy.
  EXPECT_FALSE(up.GetCompanyProfileTriggerID().HasValue());
  auto other = TQVDataObjectFactory::CreateObjectFromXML<TQVCompanyTriggers>(
      std::string("<qn:companytriggers ") + Qn + " companyid=\"9202\"/>", true);
  TQVCompanyTrigger& down = other->CopyTrigger(up);
  EXPECT_EQ(down.GetCompanyID().GetText(), "9202");
  EXPECT_FALSE(down.GetSchemaID().HasValue());
  // Rewriting the ids during the copy does not count as a modification.
  EXPECT_FALSE(down.IsModified());
}

// The caption of an e-mail trigger follows from the status attribute it carries: a completion
// status, a review status (0 counts as set), or neither, which reads as a date trigger. A field
// change trigger shows the name of its field.
TEST_F(CompanyTriggers, PageCaptionsAndOrder) {
  auto definitions = TQVDataObjectFactory::CreateObjectFromXML<TQVSchemaFieldDefinitions>(
      std::string("<qn:schemafielddefinitions ") + Qn +
          "><qn:schemafielddefinition schemafielddefinitionid=\"203\" schemafieldtypeid=\"2\" fieldname=\"DiverseSupplier\"/>"
          "</qn:schemafielddefinitions>",
      true);
  // Field 999 is not among the definitions, so its caption has an empty name instead of raising an
  // error. Trigger 10 has a companyprofiletriggerid, which adds the profile-level suffix.
  auto triggers = Triggers(
      "<qn:companytrigger companytriggerid=\"9\" companytriggertypeid=\"1\" schemafielddefinitionid=\"203\"/>"
      "<qn:companytrigger companytriggerid=\"8\" companytriggertypeid=\"0\" reviewstatusid=\"0\"/>"
      "<qn:companytrigger companytriggerid=\"10\" companytriggertypeid=\"0\" completionstatusid=\"2\" "
      "companyprofiletriggerid=\"5\"/>"
      "<qn:companytrigger companytriggerid=\"11\" companytriggertypeid=\"0\"/>"
      "<qn:companytrigger companytriggerid=\"12\" companytriggertypeid=\"1\" schemafielddefinitionid=\"999\"/>");
  std::vector<std::string> captions;
  for (TQVCompanyTrigger* trigger : ShownTriggers(triggers->GetList()))
    captions.push_back(trigger->GetCompanyTriggerID().GetText() + " " + TriggerCaption(*trigger, definitions.get()));
  // E-mail triggers (type 0) come before field changes (type 1). Ids compare as text within a
  // type, so "10" and "11" precede "8", and "12" precedes "9".
  const std::vector<std::string> expected = {"10 Completion status (Profile-Level)", "11 Date", "8 Review status",
                                             "12 Change value of field \"\"", "9 Change value of field \"DiverseSupplier\""};
  EXPECT_EQ(captions, expected) << "by type, then by id as text";
  // GetItem counts in document order and not in the shown order. Item 2 is trigger 10, which comes
  // from a profile and is refused with the message passed in; item 1 is trigger 8, which passes
  // and yields an empty message.
  EXPECT_EQ(MessageOf([&] { CheckCompanyLevel(triggers->GetList().GetItem(2), SErrorCannotDeleteProfileLevelTrigger); }),
            Text(SErrorCannotDeleteProfileLevelTrigger));
  EXPECT_EQ(MessageOf([&] { CheckCompanyLevel(triggers->GetList().GetItem(1), SErrorCannotDeleteProfileLevelTrigger); }), "");
}

// ---- "Schedule the Trigger Time" ----------------------------------------------------------------

TEST_F(CompanyTriggers, ScheduleShowsAndWritesSpansInTheirUnit) {
  // A span is stored in days whatever its unit; timetype says how to present it. Each case gives
  // the stored attributes and the amount, direction and unit they must be shown as.
  struct TCase {
    const char* Time;  // attributes of the element
    int Amount;
    // Direction is kept apart from the amount, which is shown without a sign: true for a positive
    // stored span, false for a negative one and for zero.
    bool After;
    int Unit;
    const char* Text;
  };
  // Worked through: 0.25 days * 24 is 6 hours, 1.5 days * 24 is 36 hours, and -60 days / 30 is 2
  // months before. An element without span and unit reads as 0 days before.
  const TCase cases[] = {
      {"timespan=\"0.25\" timetype=\"1\"", 6, true, ttHours, "6 hour(s) after"},
      {"timespan=\"-3\" timetype=\"2\"", 3, false, ttDays, "3 day(s) before"},
      {"timespan=\"1.5\" timetype=\"1\"", 36, true, ttHours, "36 hour(s) after"},
      {"timespan=\"-60\" timetype=\"4\"", 2, false, ttMonths, "2 month(s) before"},
      {"", 0, false, ttDays, "0 day(s) before"},
  };
  for (const TCase& c : cases) {
    const TXMLNode time = LoadXML(std::string("<qn:companytriggertime ") + Qn + " schemafielddefinitionid=\"204\" " + c.Time + "/>");
    const TTriggerTimeSchedule shown = ReadTriggerTimeSchedule(time);
    EXPECT_EQ(shown.Amount, c.Amount) << c.Time;
    EXPECT_EQ(shown.After, c.After) << c.Time;
    EXPECT_EQ(shown.Unit, c.Unit) << c.Time;
    EXPECT_EQ(TriggerTimeText(time, NsScheduleTime), c.Text);
  }
  // Saved unchanged, a quarter day stays a quarter day; two weeks before are -14 days.
  const TXMLNode quarter = LoadXML(std::string("<qn:companytriggertime ") + Qn +
                                   " schemafielddefinitionid=\"204\" timespan=\"0.25\" timetype=\"1\" isenabled=\"1\"/>");
  // The quarter day is read as 6 hours and written back as 6 / 24 = 0.25. Writing sets the
  // modified flag even though the values come out the same.
  WriteTriggerTimeSchedule(quarter, ReadTriggerTimeSchedule(quarter));
  EXPECT_EQ(quarter.GetAttribute("timespan"), "0.25");
  EXPECT_EQ(quarter.GetAttribute("modified"), "true");
  // A fresh element is already marked as new, before a schedule is written into it.
  const TXMLNode fresh = NewTriggerTimeElement();
  EXPECT_EQ(fresh.GetAttribute("isnew"), "true");
  // The stored span is 2 * 7 = 14 days with a minus for "before". The unit is kept beside it as 3,
  // so the schedule can later be shown in weeks again.
  WriteTriggerTimeSchedule(fresh, {"204", 2, false, ttWeeks, true, false});
  EXPECT_EQ(fresh.GetAttribute("timespan"), "-14");
  EXPECT_EQ(fresh.GetAttribute("timetype"), "3");
  EXPECT_EQ(fresh.GetAttribute("isenabled"), "1");
}

// The schedule is checked before the element is touched, so a refusal must leave it exactly as it
// was. A date field is required, and the amount has to lie from 0 to 999.
TEST_F(CompanyTriggers, ScheduleRefusesAMissingDateFieldAndAnOffsetOutOfRange) {
  struct TCase {
    TTriggerTimeSchedule Schedule;
    std::string Error;
  };
  // The limit applies to the amount in its own unit: 999 years is accepted while 1000 days is not.
  // A negative amount is refused because the direction has its own flag.
  const TCase cases[] = {
      {{"", 3, true, ttDays, true, false}, Text(SDateRequired)},
      {{"204", 1000, true, ttDays, true, false}, "The time span must be a whole number from 0 to 999."},
      {{"204", -1, true, ttDays, true, false}, "The time span must be a whole number from 0 to 999."},
      {{"204", 999, true, ttYears, true, false}, ""},
  };
  for (const TCase& c : cases) {
    // The span of 5 is a marker: if it is still there after a refusal, nothing was written.
    const TXMLNode time = LoadXML(std::string("<qn:companytriggertime ") + Qn + " timespan=\"5\"/>");
    EXPECT_EQ(ErrorOf([&] { WriteTriggerTimeSchedule(time, c.Schedule); }), c.Error) << c.Schedule.Amount;
    if (!c.Error.empty()) EXPECT_EQ(time.GetAttribute("timespan"), "5") << "nothing written";
  }
}

// ---- "Fields to Change Wizard" ------------------------------------------------------------------

TEST_F(CompanyTriggers, ChangeFieldsWriteTheValueAttributeOfTheirTypeAndRefuseWhatDoesNotFit) {
  // One definition for each kind of field the writer handles, told apart by schemafieldtypeid: 0
  // short text, 2 check, 4 option, 5 integer, 6 decimal, 7 date. The option field also lists its
  // choices, whose ids are what gets stored.
  const TXMLNode definitions = LoadXML(
      std::string("<qn:schemafielddefinitions ") + Qn +
      "><qn:schemafielddefinition schemafielddefinitionid=\"201\" schemafieldtypeid=\"0\" fieldname=\"DunsNumber\"/>"
      "<qn:schemafielddefinition schemafielddefinitionid=\"202\" schemafieldtypeid=\"4\" fieldname=\"CompanySize\">"
      "<qn:schemafielddefinitionoption schemafielddefinitionoptionid=\"1031\" optionvalue=\"Fewer than 50\"/>"
      "<qn:schemafielddefinitionoption schemafielddefinitionoptionid=\"1032\" optionvalue=\"50 to 500\"/>"
      "</qn:schemafielddefinition>"
      "<qn:schemafielddefinition schemafielddefinitionid=\"203\" schemafieldtypeid=\"2\" fieldname=\"DiverseSupplier\"/>"
      "<qn:schemafielddefinition schemafielddefinitionid=\"204\" schemafieldtypeid=\"7\" fieldname=\"InsuranceExpiry\"/>"
      "<qn:schemafielddefinition schemafielddefinitionid=\"206\" schemafieldtypeid=\"5\" fieldname=\"Employees\"/>"
      "<qn:schemafielddefinition schemafielddefinitionid=\"207\" schemafieldtypeid=\"6\" fieldname=\"Turnover\"/>"
      "</qn:schemafielddefinitions>");
  // The queries below use the qn: prefix, so the loaded node is prepared for prefixed selection
  // first.
  EnsureQnSelection(definitions);
  // Value is the text as the user sees it, Attribute names the typed attribute it must land in,
  // Stored is the form it takes there, and Type is the kind written next to it.
  struct TCase {
    const char* Field;
    std::string Value;
    const char* Attribute;  // empty: refused
    const char* Stored;
    const char* Type;
  };
  // The stored form can differ from the entered text: "True" becomes 1 and "50 to 500" becomes
  // option id 1032. The whole text has to fit the type, so "42 people" is refused despite its
  // leading number, and so is an empty date.
  const TCase cases[] = {
      {"203", "True", "bitvalue", "1", "check"},
      {"203", "False", "bitvalue", "0", "check"},
      {"202", "50 to 500", "schemafielddefinitionoptionid", "1032", "option"},
      {"202", "Huge", "", "", ""},
      {"201", "123456789", "shorttextvalue", "123456789", "shorttext"},
      {"206", "42", "integervalue", "42", "integer"},
      {"206", "42 people", "", "", ""},
      {"207", "1.5", "decimalvalue", "1.5", "decimal"},
      {"207", "lots", "", "", ""},
      {"204", "2027-01-31T23:00:00", "datevalue", "2027-01-31T23:00:00", "date"},
      {"204", "next Tuesday", "", "", ""},
      {"204", "", "", "", ""},
  };
  for (const TCase& c : cases) {
    const TXMLNode definition =
        definitions.SelectSingleNode(std::string("qn:schemafielddefinition[@schemafielddefinitionid = '") + c.Field + "']");
    // The element starts with an old short text value, which serves two checks: it must survive a
    // refused write, and it must be gone after a successful write of another type.
    const TXMLNode element = LoadXML(std::string("<qn:companytriggerchangefield ") + Qn + " shorttextvalue=\"old\"/>");
    const std::string error = ErrorOf([&] { WriteChangeField(element, definition, c.Value); });
    if (std::string(c.Attribute).empty()) {
      EXPECT_NE(error, "") << c.Field << " " << c.Value;
      EXPECT_EQ(element.GetAttribute("shorttextvalue"), "old") << "nothing written";
      continue;
    }
    ASSERT_EQ(error, "") << c.Field << " " << c.Value;
    EXPECT_EQ(element.GetAttribute(c.Attribute), c.Stored) << c.Value;
    EXPECT_EQ(element.GetAttribute("type"), c.Type);
    // The entered text is kept in value beside the typed attribute. For the option field that
    // means "50 to 500" here and 1032 in schemafielddefinitionoptionid.
    EXPECT_EQ(element.GetAttribute("value"), c.Value);
    EXPECT_EQ(element.GetAttribute("schemafielddefinitionid"), c.Field);
    EXPECT_EQ(element.GetAttribute("modified"), "true");
    // Reading back must return the text the user entered and not the stored code, so a check gives
    // "True" and not 1.
    EXPECT_EQ(ChangeFieldValue(element, definition), c.Value);
    // The short text case is left out because there the attribute holds the new value itself.
    if (std::string(c.Attribute) != "shorttextvalue") EXPECT_FALSE(element.HasAttribute("shorttextvalue")) << "one value only";
  }
  const TXMLNode date = definitions.SelectSingleNode("qn:schemafielddefinition[@schemafielddefinitionid = '204']");
  // The loop accepts any non-empty error for a refusal. This one pins the wording for dates,
  // including the quoted input.
  EXPECT_EQ(ErrorOf([&] { WriteChangeField(LoadXML(std::string("<qn:companytriggerchangefield ") + Qn + "/>"), date, "soon"); }),
            "\"soon\" is not a date.");
}

// ---- "Company Trigger: Send E-mail" -------------------------------------------------------------

class EmailTriggerEditor : public CompanyTriggers {
protected:
  // The base SetUp has to run first, as it sets the namespace and registers the classes the two
  // objects below are built from.
  void SetUp() override {
    CompanyTriggers::SetUp();
    // Vogel stands before Keller in the XML, so a test that finds Keller in row 0 proves that the
    // editor sorts by name.
    Company = TQVDataObjectFactory::CreateObjectFromXML<TQVCompany>(
        std::string("<qn:company ") + Qn +
            " companyid=\"9201\" name=\"Nordwerk\"><qn:users companyid=\"9201\">"
            "<qn:user userid=\"602\" firstname=\"Marta\" lastname=\"Vogel\" companyname=\"Nordwerk\" email=\"m@n.example\"/>"
            "<qn:user userid=\"601\" firstname=\"Jonas\" lastname=\"Keller\" companyname=\"Nordwerk\" email=\"j@n.example\"/>"
            "</qn:users></qn:company>",
        true);
    // Two date fields, one of them deleted. The editor may offer 204 alone, which makes entry 0 of
    // its date field list InsuranceExpiry.
    Definitions = TQVDataObjectFactory::CreateObjectFromXML<TQVSchemaFieldDefinitions>(
        std::string("<qn:schemafielddefinitions ") + Qn +
            "><qn:schemafielddefinition schemafielddefinitionid=\"204\" schemafieldtypeid=\"7\" fieldname=\"InsuranceExpiry\"/>"
            "<qn:schemafielddefinition schemafielddefinitionid=\"205\" schemafieldtypeid=\"7\" fieldname=\"Old\" isdeleted=\"1\"/>"
            "</qn:schemafielddefinitions>",
        true);
  }
  // Builds trigger 8501 as it looks when it has been received from the service. Children go into
  // inner; extra attributes, such as a status, go into the opening tag. The caller owns the result
  // and keeps it alive while the editor is open.
  std::unique_ptr<TQVCompanyEmailTrigger> Stored(const std::string& inner, const std::string& attributes = {}) {
    return TQVDataObjectFactory::CreateObjectFromXML<TQVCompanyEmailTrigger>(
        std::string("<qn:companytrigger ") + Qn + " companytriggerid=\"8501\" received=\"true\" " + attributes + ">" + inner +
            "</qn:companytrigger>",
        true);
  }
  std::unique_ptr<TQVCompany> Company;
  std::unique_ptr<TQVSchemaFieldDefinitions> Definitions;
  // The framework makes a new fixture object for each test, so every test starts with an editor
  // that has not been opened.
  TCompanyEmailTriggerEditor Editor;
};

// Passing no trigger opens the editor on a new one, with the completion criterion and no status
// chosen (-1). Commit reports one problem at a time, the missing document ahead of the missing
// status, and can be called again once that problem is solved.
TEST_F(EmailTriggerEditor, ANewTriggerAsksForTheDocumentFirstThenForTheStatus) {
  Editor.Open(nullptr, *Company, Definitions.get());
  EXPECT_EQ(Editor.Criterion(), TCompanyEmailTriggerEditor::ecCompletion);
  EXPECT_EQ(Editor.CompletionIndex(), -1);
  ASSERT_EQ(Editor.DateFieldEntries().size(), 1u) << "deleted fields and, without a schema, the submission date are left out";
  ASSERT_EQ(Editor.Recipients().size(), 2u);
  EXPECT_EQ(Editor.Recipients()[0].Name, "Jonas Keller (Nordwerk)") << "by name";
  EXPECT_EQ(MessageOf([&] { Editor.Commit(); }), Text(SErrorNoEmailDocument));
  Editor.SetEmailDocumentXml(std::string("<qn:emaildocument ") + Qn + " subject=\"Hello\" body=\"Text\"/>");
  EXPECT_EQ(Editor.Subject(), "Hello");
  EXPECT_EQ(MessageOf([&] { Editor.Commit(); }), Text(SNoCompletionStatus));
  // The index counts from 0 while stored completion statuses count from 1, so index 1 is saved as
  // "2".
  Editor.SetCompletionIndex(1);
  EXPECT_EQ(MessageOf([&] { Editor.Commit(); }), "");
  EXPECT_EQ(Editor.Trigger().GetCompletionStatusID().GetText(), "2") << "Submitted";
  EXPECT_EQ(Editor.Trigger().GetCompanyTriggerTypeID().GetText(), "0");
  EXPECT_EQ(Editor.Trigger().GetCompanyID().GetText(), "9201");
  // The document came in as XML without an id, so there is no fixed value to compare with. What
  // matters is that trigger and document agree.
  EXPECT_EQ(Editor.Trigger().GetEmailDocumentID().GetText(), Editor.Trigger().GetEmailDocument().GetEmailDocumentID().GetText());
}

// Each criterion has its own requirement: a review trigger needs a status, and a date trigger
// needs at least one time and a date field for it. The stored trigger has an e-mail document, so
// Commit gets past that check to the criterion.
TEST_F(EmailTriggerEditor, CriteriaAreRefusedInOrder) {
  struct TCase {
    TCompanyEmailTriggerEditor::TCriterion Criterion;
    int Status;
    bool AddTime;
    std::string Error;
  };
  const TCase cases[] = {
      {TCompanyEmailTriggerEditor::ecReview, -1, false, Text(SNoReviewStatus)},
      {TCompanyEmailTriggerEditor::ecReview, 2, false, ""},
      {TCompanyEmailTriggerEditor::ecDate, -1, false, Text(SNoTriggerTimes)},
      {TCompanyEmailTriggerEditor::ecDate, -1, true, Text(SErrorNoTimeFieldSpecified)},
  };
  for (const TCase& c : cases) {
    // A new editor for each case keeps the criterion and the times of one row from reaching the
    // next.
    TCompanyEmailTriggerEditor editor;
    auto trigger = Stored("<qn:emaildocument subject=\"S\"/>");
    editor.Open(trigger.get(), *Company, Definitions.get());
    editor.SetCriterion(c.Criterion);
    editor.SetReviewIndex(c.Status);
    // The added row has no date field yet. It therefore passes the "no times" check and fails on
    // the missing field.
    if (c.AddTime) editor.AddTime();
    EXPECT_EQ(ErrorOf([&] { editor.Commit(); }), c.Error) << c.Criterion << " " << c.Status;
  }
}

// A deleted time must not make this a date trigger. The trigger has one time in its XML, but the
// editor leaves it out of the grid and opens on the completion status instead, where stored status
// 1 is index 0.
TEST_F(EmailTriggerEditor, ASingleDeletedTimeOpensOnTheCompletionCriterion) {
  auto trigger = Stored(
      "<qn:companytriggertimes><qn:companytriggertime companytriggertimeid=\"8502\" isdeleted=\"1\" timespan=\"-30\"/>"
      "</qn:companytriggertimes>",
      "completionstatusid=\"1\"");
  Editor.Open(trigger.get(), *Company, Definitions.get());
  EXPECT_EQ(Editor.Criterion(), TCompanyEmailTriggerEditor::ecCompletion);
  EXPECT_EQ(Editor.CompletionIndex(), 0) << "Saved";
  EXPECT_TRUE(Editor.Times().empty());
}

// Company users come first, sorted by name, followed by recipients from elsewhere: Keller is row
// 0, Vogel row 1 and Tester row 2. Tester is not a user of this company, so the choice of all
// company users does not cover that row.
TEST_F(EmailTriggerEditor, AllUsersGreysTheCompanyUsersAndStoresThemDeleted) {
  auto trigger = Stored(
      "<qn:emaildocument subject=\"S\"/><qn:companytriggeractors><qn:companytriggeractor companytriggeractorid=\"8504\" "
      "actoruserid=\"601\" isdeleted=\"0\"/><qn:companytriggeractor companytriggeractorid=\"8513\" actoruserid=\"42\" "
      "isdeleted=\"0\"><qn:user userid=\"42\" firstname=\"Tess\" lastname=\"Tester\" companyname=\"Buyer Ltd\"/>"
      "</qn:companytriggeractor></qn:companytriggeractors>",
      "reviewstatusid=\"1\"");
  Editor.Open(trigger.get(), *Company, Definitions.get());
  // A reference into the editor, so the checks after SetAllUsers and ToggleRecipient see the
  // current rows and not a copy from before.
  std::vector<TCompanyEmailTriggerEditor::TRecipientRow>& rows = Editor.Recipients();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_TRUE(rows[0].Checked) << "Keller is a recipient";
  EXPECT_FALSE(rows[1].Checked) << "Vogel never was";
  EXPECT_FALSE(rows[2].CompanyUser);
  EXPECT_EQ(rows[2].Name, "Tess Tester (Buyer Ltd)");
  // Rows for the company's own users can be unticked but not taken out of the list.
  EXPECT_EQ(MessageOf([&] { Editor.RemoveRecipient(0); }), Text(SErrorCannotRemoveCompanyUser));

  Editor.SetAllUsers(true);
  EXPECT_TRUE(Editor.IsFixed(0));
  EXPECT_TRUE(Editor.IsFixed(1));
  EXPECT_FALSE(Editor.IsFixed(2));
  Editor.ToggleRecipient(0);  // fixed rows do not change
  EXPECT_TRUE(rows[0].Checked);
  Editor.ToggleRecipient(2);  // an individually chosen recipient is unticked
  ASSERT_EQ(MessageOf([&] { Editor.Commit(); }), "");
  TQVCompanyTriggerActors& actors = Editor.Trigger().GetActors();
  // The choice of all users is stored on the trigger as actor type 2.
  EXPECT_EQ(Editor.Trigger().GetCompanyActorTypeID().GetText(), "2");
  // The three arrive here by different routes: 601 was stored as an active recipient, 602 had no
  // actor element and gets one that is flagged at once, and 42 was unticked above.
  for (const char* user : {"601", "602", "42"})
    EXPECT_TRUE(actors.FindByUser(user)->GetIsDeleted().GetAsBoolean()) << user;
  // The caller's trigger is untouched.
  EXPECT_EQ(trigger->GetCompanyActorTypeID().GetText(), "");
}

// Ticking and unticking does not return to the starting state. Before, Vogel had no actor element;
// afterwards there is one with the deleted flag, so code that counts actors has to look at the
// flag.
TEST_F(EmailTriggerEditor, UncheckingAUserWhoWasNeverARecipientStoresADeletedRecipient) {
  auto trigger = Stored("<qn:emaildocument subject=\"S\"/>", "reviewstatusid=\"0\"");
  Editor.Open(trigger.get(), *Company, Definitions.get());
  Editor.ToggleRecipient(1);  // Vogel on
  Editor.ToggleRecipient(1);  // and off
  ASSERT_EQ(MessageOf([&] { Editor.Commit(); }), "");
  TQVCompanyTriggerActor* vogel = Editor.Trigger().GetActors().FindByUser("602");
  ASSERT_NE(vogel, nullptr);
  EXPECT_TRUE(vogel->GetIsDeleted().GetAsBoolean());
  // User 602 already has a row and is skipped. The result fits the row index of the added user, as
  // rows 0 and 1 belong to the company users.
  EXPECT_EQ(Editor.AddRecipients(std::string("<qn:users ") + Qn + "><qn:user userid=\"602\"/><qn:user userid=\"77\" "
                                 "firstname=\"Ada\" lastname=\"Added\" email=\"ada@x.example\"/></qn:users>"),
            2)
      << "only the user not yet listed is added";
  // Row 2 may go because it is no company user. The row disappears from the editor, but the actor
  // stays in the trigger with its deleted flag set.
  Editor.RemoveRecipient(2);
  EXPECT_EQ(Editor.Recipients().size(), 2u);
  EXPECT_TRUE(Editor.Trigger().GetActors().FindByUser("77")->GetIsDeleted().GetAsBoolean());
}

// Follows one stored time through the grid: shown as 60 days after, refused when too long, saved
// as 2 months before, and finally dropped when the trigger changes to a status criterion.
TEST_F(EmailTriggerEditor, TimesGridShowsAndStoresDaysAndMonths) {
  auto trigger = Stored(
      "<qn:emaildocument subject=\"S\"/><qn:companytriggertimes companytriggerid=\"8501\"><qn:companytriggertime "
      "companytriggertimeid=\"8502\" schemafielddefinitionid=\"204\" timespan=\"60\" timetype=\"2\" isenabled=\"1\"/>"
      "</qn:companytriggertimes>");
  Editor.Open(trigger.get(), *Company, Definitions.get());
  ASSERT_EQ(Editor.Criterion(), TCompanyEmailTriggerEditor::ecDate);
  ASSERT_EQ(Editor.Times().size(), 1u);
  // Assigning to this reference edits the grid row itself. It is not used any more once AddTime
  // has extended the list.
  TCompanyEmailTriggerEditor::TTimeRow& row = Editor.Times()[0];
  EXPECT_EQ(row.Span, 60);
  EXPECT_EQ(row.Unit, ttDays);
  EXPECT_TRUE(row.After);
  // An index into the editor's date field entries; 0 is InsuranceExpiry, the one field on offer.
  EXPECT_EQ(row.FieldEntry, 0);
  row.Span = 400;
  // For days, the grid stops at 365, a tighter limit than the 999 of the schedule dialog. After
  // the refusal the row can be corrected and committed again.
  EXPECT_EQ(ErrorOf([&] { Editor.Commit(); }), "The time span must be a whole number from 0 to 365.");
  row.Span = 2;
  row.Unit = ttMonths;
  row.After = false;
  ASSERT_EQ(ErrorOf([&] { Editor.Commit(); }), "");
  TQVCompanyTriggerTime& time = Editor.Trigger().GetTimes().GetList().GetItem(0);
  // Two months before is stored as -(2 * 30) = -60 days, with the unit kept separately so that it
  // shows as months again.
  EXPECT_DOUBLE_EQ(time.GetTimeSpan().GetAsFloat(), -60);
  EXPECT_EQ(time.GetTimeType().GetAsInteger(), ttMonths);

  // A status criterion takes the stored time out by flag and a new one out of the list.
  const int added = Editor.AddTime();
  // The new row is completed with a date field, so that its later disappearance is due to the
  // criterion and not to missing input.
  Editor.Times()[static_cast<size_t>(added)].FieldEntry = 0;
  // -1 stands for no selected row. The call answers with a message and leaves the list as it is.
  EXPECT_EQ(MessageOf([&] { Editor.RemoveTime(-1); }), Text(SErrorNoRowSelectedToRemove));
  Editor.SetCriterion(TCompanyEmailTriggerEditor::ecReview);
  Editor.SetReviewIndex(0);
  ASSERT_EQ(ErrorOf([&] { Editor.Commit(); }), "");
  // Of the two times before the commit one is left: the stored 8502, flagged as deleted. The one
  // added in this session is gone.
  ASSERT_EQ(Editor.Trigger().GetTimes().GetList().Count(), 1);
  EXPECT_TRUE(Editor.Trigger().GetTimes().GetList().GetItem(0).GetIsDeleted().GetAsBoolean());
}

// The editor needs at least one date to offer and refuses to open without one. A trigger with a
// schema id always brings the profile submission date along, so it opens even when no date fields
// are defined.
TEST_F(EmailTriggerEditor, WithoutDateFieldsTheDialogCannotOpenUnlessTheTriggerHasAProfileType) {
  auto none = TQVDataObjectFactory::CreateObjectFromXML<TQVSchemaFieldDefinitions>(
      std::string("<qn:schemafielddefinitions ") + Qn + "/>", true);
  EXPECT_EQ(MessageOf([&] { Editor.Open(nullptr, *Company, none.get()); }), Text(SErrorNoDateFields));
  auto typed = Stored("", "schemaid=\"21\"");
  Editor.Open(typed.get(), *Company, none.get());
  ASSERT_EQ(Editor.DateFieldEntries().size(), 1u);
  EXPECT_EQ(Editor.DateFieldEntries()[0].Name, "Profile Submission Date");
}

// ---- "Company Trigger Wizard" -------------------------------------------------------------------

class TriggerWizard : public CompanyTriggers {
protected:
  // Returned as text because the wizard loads XML strings and not data objects. The two users
  // differ in useroptions.
  static std::string Company() {
    return std::string("<qn:company ") + Qn +
           " companyid=\"9201\" name=\"Nordwerk\"><qn:users>"
           "<qn:user userid=\"601\" firstname=\"Jonas\" lastname=\"Keller\" email=\"j@n.example\" useroptions=\"4\"/>"
           "<qn:user userid=\"602\" firstname=\"Marta\" lastname=\"Vogel\" email=\"m@n.example\" useroptions=\"1\"/>"
           "</qn:users></qn:company>";
  }
  // Field 204 is the sole definition here. Tests that use change fields 202 or 203 give the name
  // on the change field element itself.
  static std::string Definitions() {
    return std::string("<qn:schemafielddefinitions ") + Qn +
           "><qn:schemafielddefinition schemafielddefinitionid=\"204\" schemafieldtypeid=\"7\" fieldname=\"InsuranceExpiry\"/>"
           "</qn:schemafielddefinitions>";
  }
  // Text of a trigger with id 8501, with room for extra attributes and child elements.
  static std::string Trigger(const std::string& attributes, const std::string& inner = {}) {
    return std::string("<qn:companytrigger ") + Qn + " companytriggerid=\"8501\" " + attributes + ">" + inner +
           "</qn:companytrigger>";
  }
  // Parses the XML the wizard hands out, so the checks look at what a caller would receive. It is
  // called more than once on the same wizard in some tests, so fetching the result must not use it
  // up.
  static TXMLNode Finished(TCompanyTriggerWizard& wizard) {
    const TXMLNode trigger = LoadXML(wizard.GetTriggerXml());
    EnsureQnSelection(trigger);
    return trigger;
  }
  TCompanyTriggerWizard Wizard;
};

// Load takes the candidates, the trigger, the company and the field definitions, in that order. An
// empty trigger means a new one, which opens with an e-mail on a date, set to run.
TEST_F(TriggerWizard, ANewTriggerOpensOnEmailDateAndRunWithTheSubscribersLevel) {
  Wizard.Load({}, {}, Company(), Definitions());
  EXPECT_EQ(Wizard.Activity(), TCompanyTriggerWizard::waSendEmail);
  EXPECT_EQ(Wizard.Criterion(), TCompanyTriggerWizard::wcDate);
  EXPECT_TRUE(Wizard.RunTrigger());
  EXPECT_EQ(Wizard.ActorLevel(), 1);
  // Pages count from 0. The date criterion has a third page, while a review trigger ends on page
  // 1, as a later test shows.
  EXPECT_EQ(Wizard.LastPage(), 2);
  EXPECT_FALSE(Wizard.Changed()) << "Finish waits for a change";
  EXPECT_EQ(Wizard.Caption(), "Company Trigger Wizard (Nordwerk)");
  ASSERT_EQ(Wizard.Participants().size(), 2u);
  EXPECT_EQ(Wizard.Participants()[0].Name, "Keller, Jonas") << "the subscriber first";
  // Grey marks a participant who is covered by the chosen level and not picked individually.
  EXPECT_EQ(Wizard.Participants()[0].Check, TCompanyTriggerWizard::wkGrey);
  EXPECT_EQ(Wizard.Participants()[1].Check, TCompanyTriggerWizard::wkUnchecked);
  // Loading alone leaves the wizard unchanged; the first real edit is what turns the flag on.
  Wizard.SetRunTrigger(false);
  EXPECT_TRUE(Wizard.Changed());
  EXPECT_EQ(Finished(Wizard).GetAttribute("companyid"), "9201");
  TCompanyTriggerWizard all;
  // Without a company the trigger applies to all companies, so the caption changes and no
  // companyid is written.
  all.Load({}, {}, {}, Definitions());
  EXPECT_EQ(all.Caption(), "All Companies Trigger Wizard");
  EXPECT_FALSE(all.Trigger().HasAttribute("companyid"));
}

// Page 0 can be left once its criterion is complete. The two status criteria need a chosen status,
// while a date trigger passes without one.
TEST_F(TriggerWizard, LeavingTheFirstPageNeedsTheChosenStatus) {
  struct TCase {
    TCompanyTriggerWizard::TCriterion Criterion;
    int Status;
    std::string Error;
  };
  const TCase cases[] = {
      {TCompanyTriggerWizard::wcCompletion, -1, "Select a status."},
      {TCompanyTriggerWizard::wcReview, -1, "Select a status."},
      {TCompanyTriggerWizard::wcReview, 2, ""},
      {TCompanyTriggerWizard::wcDate, -1, ""},
  };
  for (const TCase& c : cases) {
    TCompanyTriggerWizard wizard;
    wizard.Load({}, {}, Company(), Definitions());
    wizard.SetCriterion(c.Criterion);
    // In the cases with -1 no index is set, which leaves the wizard in its state right after the
    // criterion was picked.
    if (c.Status >= 0) wizard.SetReviewIndex(c.Status);
    EXPECT_EQ(ErrorOf([&] { wizard.CheckLeavePage(0); }), c.Error) << c.Criterion;
  }
}

// The trigger has a review status and also two times, one stored and one new with an empty id. The
// status decides the criterion, so the times no longer apply and are taken out when the result is
// fetched.
TEST_F(TriggerWizard, AReviewTriggerFinishesOnTheToDoPageWithItsTimesTakenOut) {
  Wizard.Load({}, Trigger("reviewstatusid=\"2\"",
                          "<qn:companytriggertimes><qn:companytriggertime companytriggertimeid=\"8502\" timespan=\"-3\" "
                          "timetype=\"2\"/><qn:companytriggertime companytriggertimeid=\"\" isnew=\"true\" timespan=\"1.5\" "
                          "timetype=\"1\"/></qn:companytriggertimes>"),
              Company(), Definitions());
  EXPECT_EQ(Wizard.Criterion(), TCompanyTriggerWizard::wcReview);
  EXPECT_EQ(Wizard.LastPage(), 1);
  // A copy of the rows as they stand before the result is fetched. Both times are still listed at
  // this point: -3 days reads as 3 days before, and 1.5 days in hours as 36 hours after.
  const std::vector<TCompanyTriggerWizard::TTimeRow> times = Wizard.Times();
  ASSERT_EQ(times.size(), 2u);
  EXPECT_EQ(times[0].Text, "3 day(s) before");
  EXPECT_EQ(times[1].Text, "36 hour(s) after");
  const TXMLNode trigger = Finished(Wizard);
  const TXMLNodeList left = trigger.SelectNodes("qn:companytriggertimes/qn:companytriggertime");
  ASSERT_EQ(left.Length(), 1) << "the new time is removed";
  // The time that remains is the stored one, kept in the XML with its deleted flag.
  EXPECT_EQ(left[0].GetAttribute("isdeleted"), "true");
  EXPECT_EQ(trigger.GetAttribute("reviewstatusid"), "2");
  EXPECT_FALSE(trigger.HasAttribute("completionstatusid"));
}

// A field change trigger repeats the field id and value of its change field in its own attributes.
// Turning it into an e-mail trigger has to clear those and flag the change field, or the type and
// the data would contradict each other.
TEST_F(TriggerWizard, AFieldChangeTriggerTurnedIntoAnEmailLosesItsFieldAndFlagsItsChangeFields) {
  Wizard.Load({}, Trigger("companytriggertypeid=\"1\" reviewstatusid=\"2\" schemafielddefinitionid=\"203\" bitvalue=\"0\"",
                          "<qn:companytriggerchangefields><qn:companytriggerchangefield schemafielddefinitionid=\"203\" "
                          "name=\"DiverseSupplier\" value=\"False\" bitvalue=\"0\"/></qn:companytriggerchangefields>"),
              Company(), Definitions());
  EXPECT_EQ(Wizard.Activity(), TCompanyTriggerWizard::waSetField);
  EXPECT_FALSE(Wizard.MayAddChangeField()) << "one field per trigger";
  Wizard.SetActivity(TCompanyTriggerWizard::waSendEmail);
  const TXMLNode trigger = Finished(Wizard);
  EXPECT_EQ(trigger.GetAttribute("companytriggertypeid"), "0");
  EXPECT_FALSE(trigger.HasAttribute("schemafielddefinitionid"));
  EXPECT_FALSE(trigger.HasAttribute("bitvalue"));
  EXPECT_EQ(trigger.SelectSingleNode("qn:companytriggerchangefields/qn:companytriggerchangefield").GetAttribute("isdelete"), "true");
}

// The change field and the time are built here the way their dialogs would deliver them, then
// handed to the wizard, which links them into the trigger.
TEST_F(TriggerWizard, ChangeFieldsAndTimesComeFromTheirDialogs) {
  Wizard.Load({}, Trigger("companytriggertypeid=\"1\""), Company(), Definitions());
  ASSERT_TRUE(Wizard.MayAddChangeField());
  const TXMLNode field = LoadXML(std::string("<qn:companytriggerchangefield ") + Qn +
                                 " schemafielddefinitionid=\"202\" name=\"CompanySize\" schemafielddefinitionoptionid=\"1032\" "
                                 "value=\"50 to 500\"/>");
  // -1 adds the field as a new entry instead of replacing an existing row.
  Wizard.SetChangeField(field, -1);
  EXPECT_FALSE(Wizard.MayAddChangeField());
  const TXMLNode time = NewTriggerTimeElement();
  WriteTriggerTimeSchedule(time, {"204", 2, false, ttWeeks, true, false});
  // The empty second node says that there is no earlier time to replace.
  Wizard.SetTime(time, TXMLNode());
  ASSERT_EQ(Wizard.Times().size(), 1u);
  // The row shows the field's name, looked up in the definitions by id 204.
  EXPECT_EQ(Wizard.Times()[0].Field, "InsuranceExpiry");
  const TXMLNode trigger = Finished(Wizard);
  // The field id and its option are copied from the change field to the trigger itself.
  EXPECT_EQ(trigger.GetAttribute("schemafielddefinitionid"), "202");
  EXPECT_EQ(trigger.GetAttribute("schemafielddefinitionoptionid"), "1032");
  // The loaded trigger had no list of change fields, so the wizard creates one and marks it as
  // new.
  EXPECT_EQ(trigger.SelectSingleNode("qn:companytriggerchangefields").GetAttribute("isnew"), "true");
  // The time was created without knowing its trigger. The wizard fills in the parent's id when it
  // takes the time over.
  EXPECT_EQ(trigger.SelectSingleNode("qn:companytriggertimes/qn:companytriggertime").GetAttribute("companytriggerid"), "8501");
  // Deleting the new list's field takes it out.
  Wizard.DeleteChangeField(0);
  EXPECT_TRUE(Wizard.ChangeFields().empty());
}

// With actor type 2 the company's users are grey, and toggling them has no effect. A participant
// from elsewhere stays an individual choice, and unticking that one flags the stored actor instead
// of removing it.
TEST_F(TriggerWizard, AllCompanyUsersAreGreyAndAChosenParticipantUncheckedIsFlaggedDeleted) {
  Wizard.Load({}, Trigger("companyactortypeid=\"2\"",
                          "<qn:companytriggeractors><qn:companytriggeractor companytriggeractorid=\"8504\" actoruserid=\"42\" "
                          "firstname=\"Tess\" lastname=\"Tester\"/></qn:companytriggeractors>"),
              Company(), Definitions());
  ASSERT_EQ(Wizard.Participants().size(), 3u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Wizard.Participants()[static_cast<size_t>(i)].Check, TCompanyTriggerWizard::wkGrey);
    Wizard.ToggleParticipant(i);
    EXPECT_EQ(Wizard.Participants()[static_cast<size_t>(i)].Check, TCompanyTriggerWizard::wkGrey) << "cannot be unchecked";
  }
  EXPECT_EQ(Wizard.Participants()[2].Check, TCompanyTriggerWizard::wkChecked);
  Wizard.ToggleParticipant(2);
  const TXMLNode trigger = Finished(Wizard);
  const TXMLNode tess = trigger.SelectSingleNode("qn:companytriggeractors/qn:companytriggeractor[@actoruserid = '42']");
  EXPECT_EQ(tess.GetAttribute("isdeleted"), "1");
  EXPECT_EQ(trigger.GetAttribute("companyactortypeid"), "2");
  // A participant added from the picker may be deleted; one never stored goes altogether.
  Wizard.AddParticipants(std::string("<qn:users ") + Qn + "><qn:user userid=\"77\" firstname=\"Ada\" lastname=\"Added\"/></qn:users>");
  ASSERT_EQ(Wizard.Participants().size(), 4u);
  // Row 2 is stored already and can just be unticked, while row 3 was added in this session and
  // may be deleted.
  EXPECT_FALSE(Wizard.MayDeleteParticipant(2));
  ASSERT_TRUE(Wizard.MayDeleteParticipant(3));
  Wizard.DeleteParticipants({3});
  // The lookup must find nothing: a node from a query without a match tests as false.
  EXPECT_FALSE(Finished(Wizard).SelectSingleNode("qn:companytriggeractors/qn:companytriggeractor[@actoruserid = '77']"));
}

// Load checks element names both at the root and inside the lists: a company in place of the
// trigger is refused, and so is a user placed directly among the actors.
TEST_F(TriggerWizard, AnElementOfAnotherNameIsRefused) {
  EXPECT_NE(ErrorOf([&] { Wizard.Load({}, std::string("<qn:company ") + Qn + "/>", Company(), Definitions()); }), "");
  EXPECT_NE(ErrorOf([&] {
              Wizard.Load({}, Trigger("", "<qn:companytriggeractors><qn:user userid=\"1\"/></qn:companytriggeractors>"), Company(),
                          Definitions());
            }),
            "");
}

}  // namespace

namespace {

// Covers the state kept for undoing participant changes. Jonas is row 0 and Marta row 1; Marta is
// the stored participant, and the trigger has no level.
TEST_F(TriggerWizard, UndoPutsBackTheSavedParticipantsWithNoLevelChosen) {
  Wizard.Load({}, Trigger("companyactortypeid=\"0\"",
                          "<qn:companytriggeractors><qn:companytriggeractor companytriggeractorid=\"1\" "
                          "actoruserid=\"602\"/></qn:companytriggeractors>"),
              Company(), Definitions());
  ASSERT_EQ(Wizard.Participants().size(), 2u);
  // Takes the state that UndoParticipants goes back to, so it has to be called before the first
  // change.
  Wizard.SaveParticipants();
  Wizard.ToggleParticipant(1);  // Marta unchecked
  Wizard.ToggleParticipant(0);  // Jonas checked
  Wizard.UndoParticipants();
  // Inside the wizard -1 means that no level is chosen; in the XML the same state is written as 0.
  EXPECT_EQ(Wizard.ActorLevel(), -1);
  std::vector<int> checks;
  for (const TCompanyTriggerWizard::TParticipantRow& row : Wizard.Participants()) checks.push_back(row.Check);
  EXPECT_EQ(checks, (std::vector<int>{TCompanyTriggerWizard::wkUnchecked, TCompanyTriggerWizard::wkChecked}))
      << "as saved: Marta a participant, Jonas not";
  EXPECT_EQ(Finished(Wizard).GetAttribute("companyactortypeid"), "0") << "no level stores 0";
}

// The candidates are drawn from the trigger's own actors. User 700 has name and address on the
// actor element, 701 has them on the nested user, and 702 is deleted and left out. The result uses
// one set of attribute names for both.
TEST_F(TriggerWizard, TheTriggersOwnActorsAreTheCandidates) {
  const std::string trigger = Trigger(
      "", "<qn:companytriggeractors>"
          "<qn:companytriggeractor actoruserid=\"700\" firstname=\"Ada\" lastname=\"Outside\" emailaddress=\"ada@x.example\"/>"
          "<qn:companytriggeractor actoruserid=\"701\"><qn:user userid=\"701\" firstname=\"Bo\" lastname=\"Filled\" "
          "email=\"bo@x.example\"/></qn:companytriggeractor>"
          "<qn:companytriggeractor actoruserid=\"702\" isdeleted=\"1\"/></qn:companytriggeractors>");
  const TXMLNode candidates = LoadXML(CandidateActorsXml(trigger));
  EnsureQnSelection(candidates);
  std::vector<std::string> rows;
  for (const TXMLNode& c : candidates.SelectNodes("qn:companyactor"))
    rows.push_back(c.GetAttribute("userid") + " " + c.GetAttribute("lastname") + " " + c.GetAttribute("email"));
  EXPECT_EQ(rows, (std::vector<std::string>{"700 Outside ada@x.example", "701 Filled bo@x.example"}));
  // Users 700 and 701 occur both as candidates and as actors of the trigger, yet each gets one
  // row: 2 company users + 2 candidates = 4.
  Wizard.Load(CandidateActorsXml(trigger), trigger, Company(), Definitions());
  EXPECT_EQ(Wizard.Participants().size(), 4u) << "the company's two users and the two candidates";
}

}  // namespace

namespace {

// The triggers tab's view of one trigger: a recipient added in this session shows with its
// user's name and address before the service has filled them in on a save.
class CompanyTriggerView : public TSourceStyleSheetsTest {};

// The two inputs differ in where the name is found. Before the save it stands on the nested user
// alone; after it, on the actor element as well. The stylesheet has to produce the same text from
// both.
TEST_F(CompanyTriggerView, RecipientsShowTheirUserBeforeAndAfterTheSave) {
  const char* const Ns = "xmlns:qn=\"quarnel-node-2.2\"";
  const std::string added = std::string("<qn:companytrigger ") + Ns +
                            " companytriggerid=\"-1\" companytriggertypeid=\"0\" companyactortypeid=\"0\">"
                            "<qn:companytriggeractors><qn:companytriggeractor actoruserid=\"601\">"
                            "<qn:user userid=\"601\" firstname=\"Jonas\" lastname=\"Keller\" email=\"jk@nordwerk.example\"/>"
                            "</qn:companytriggeractor></qn:companytriggeractors></qn:companytrigger>";
  const std::string saved = std::string("<qn:companytrigger ") + Ns +
                            " companytriggerid=\"8\" companytriggertypeid=\"0\" companyactortypeid=\"0\">"
                            "<qn:companytriggeractors><qn:companytriggeractor actoruserid=\"601\" firstname=\"Jonas\" "
                            "lastname=\"Keller\" emailaddress=\"jk@nordwerk.example\">"
                            "<qn:user userid=\"601\" firstname=\"Jonas\" lastname=\"Keller\" email=\"jk@nordwerk.example\"/>"
                            "</qn:companytriggeractor></qn:companytriggeractors></qn:companytrigger>";
  for (const std::string& xml : {added, saved}) {
    // Runs the application's own stylesheet from the XSL root folder, so a change to that file can
    // break this test without any C++ change.
    const std::string html = GetStylesheet(GXslRootFolder + "suppliers/qvcompanytriggers.xsl")
                                 .CreateProcessor()
                                 .Transform(LoadXML(xml));
    // The angle brackets around the address are escaped in the HTML, so the search text has to
    // contain the entities.
    EXPECT_NE(html.find("Jonas Keller &lt;jk@nordwerk.example&gt;"), std::string::npos) << html;
    // Guards the order of the name parts: the first name has to come before the last name.
    EXPECT_EQ(html.find("Keller Jonas"), std::string::npos);
  }
}

}  // namespace
