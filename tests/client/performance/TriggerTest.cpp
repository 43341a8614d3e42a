// Reminder and notification templates without a service: the alert action's class, the checks
// of every class in their order, the time units and the keys copied into new children.

#include <gtest/gtest.h>

#include <string>

#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "tests/client/performance/PerformanceTestSupport.h"

using namespace performance_test;

namespace {

using Trigger = TScorecardTest;

// Carries a subject, so it passes the action's e-mail check. As Action's default content it lets a
// case test something else without failing there first.
const std::string Email = "<qn:emaildocument subject=\"Due soon\" body=\"Please evaluate.\"/>";

// The attributes and the content go into the XML as they stand, so callers write their own quotes.
// Content that is passed replaces the default e-mail: a case that adds recipients has to pass
// Email + Recipient(...), or it would fail on the missing subject instead.
std::string Action(const std::string& attributes, const std::string& content = Email) {
  return "<qn:triggeralertaction triggeralertactionid=\"8071\" " + attributes + ">" + content + "</qn:triggeralertaction>";
}

// Builds a whole recipient list with one entry, which differs between calls only in its isdeleted
// flag. The first literal is wrapped in std::string because two character pointers can't be joined
// with +.
std::string Recipient(bool deleted) {
  return std::string("<qn:triggeralertactionpermissionconsts><qn:triggeralertactionpermissionconst permissionconst=\"1804\" "
                     "isdeleted=\"") + (deleted ? "1" : "0") + "\"/></qn:triggeralertactionpermissionconsts>";
}

TEST_F(Trigger, SessionRemindersGetTheScorecardAction) {
  // The name has to match exactly: other capitals, a longer name with the same beginning and an
  // empty name all give the plain action.
  struct TCase {
    const char* ObjectName;
    bool Scorecard;
  } cases[] = {{"qn:scorecardsession", true}, {"qn:ScorecardSession", false}, {"qn:scorecardsessionattendee", false}, {"", false}};
  for (const TCase& c : cases) {
    auto scheduled = Load<TQVScheduledTriggerTemplate>(std::string("<qn:scheduledtriggertemplate triggertemplateid=\"8061\" "
                                                                   "triggerobjectname=\"") + c.ObjectName + "\"/>");
    // The XML holds no action, yet the template hands one out, already carrying the template's key
    // 8061.
    TQVTriggerAlertAction& action = scheduled->GetAlertAction();
    EXPECT_EQ(dynamic_cast<TQVScorecardTriggerAlertAction*>(&action) != nullptr, c.Scorecard) << c.ObjectName;
    EXPECT_EQ(action.GetTriggerTemplateID().GetAsString(), "8061");
    auto copy = TQVTriggerAlertActionFactory::CreateActionCopy(*scheduled);
    // Compares the addresses of the class descriptions, which tells the exact class. Equal XML
    // alone need not show that the copy of a scorecard action had become a plain one.
    EXPECT_EQ(&copy->ClassType(), &action.ClassType()) << c.ObjectName;
    EXPECT_EQ(copy->GetXML(), action.GetXML());
  }
  const int index = QVDataObjectRegistry().IndexOf("qn:triggeralertaction");
  // Stops the test here when the class isn't registered, so that GetClass isn't called with a
  // negative index.
  ASSERT_GE(index, 0);
  EXPECT_EQ(&QVDataObjectRegistry().GetClass(index), &TQVTriggerAlertAction::ClassInfo)
      << "loaded on its own, the action is the plain one";
}

TEST_F(Trigger, AlertActionChecks) {
  // Each failing case is complete except for the value it tests. "no sender", for example, names
  // the executing user as recipient, so the missing recipients can't be what is reported.
  struct TCase {
    const char* Name;
    std::string Xml;
    const char* Literal;  // nullptr: valid
  } cases[] = {
      {"no subject", Action("alerteruserid=\"42\" alertexecutinguser=\"1\"", "<qn:emaildocument body=\"x\"/>"), "_CErrorNoSubject"},
      {"no sender", Action("alertexecutinguser=\"1\""), SErrorNoAlerterUserID},
      {"creator without id before recipients", Action("alerteruserid=\"42\" alertcreatoruser=\"1\""), SErrorNoCreatorUserID},
      {"nobody", Action("alerteruserid=\"42\""), SErrorNoAlertRecipients},
      {"only deleted recipients", Action("alerteruserid=\"42\"", Email + Recipient(true)), SErrorNoAlertRecipients},
      {"a recipient", Action("alerteruserid=\"42\"", Email + Recipient(false)), nullptr},
      {"the executing user", Action("alerteruserid=\"42\" alertexecutinguser=\"1\""), nullptr},
      {"the creator", Action("alerteruserid=\"42\" alertcreatoruser=\"1\" creatoruserid=\"42\""), nullptr},
  };
  for (const TCase& c : cases) {
    auto action = Load<TQVTriggerAlertAction>(c.Xml);
    const std::string message = MessageOf([&] { action->Validate(); });
    // The null test has to come first, since a std::string can't be made from a null pointer. A
    // literal with a '|' must give exactly its default text; one without only asks for some
    // message.
    if (c.Literal == nullptr)
      EXPECT_EQ(message, "") << c.Name;
    else if (std::string(c.Literal).find('|') == std::string::npos)
      EXPECT_FALSE(message.empty()) << c.Name << ": the e-mail's own message";
    else
      EXPECT_EQ(message, DefaultTextOfLiteral(c.Literal)) << c.Name;
  }
}

TEST_F(Trigger, TemplateChecksInTheirOrder) {
  // A valid action for all the cases, so that a message comes from the template or its times.
  const std::string action = Action("alerteruserid=\"42\" alertexecutinguser=\"1\"");
  const auto time = [](const std::string& attributes) {
    return "<qn:scheduledtriggertimetemplates><qn:scheduledtriggertimetemplate scheduledtriggertimetemplateid=\"8081\" " +
           attributes + "/></qn:scheduledtriggertimetemplates>";
  };
  // The order shows in cases with two gaps: "no object name" and "no date field" lack a time as
  // well, but the time isn't what is reported. Days that are missing are an error, while
  // timeindays="0" is a value and passes. The XML is left without its end tag, which the loop
  // adds.
  struct TCase {
    const char* Name;
    std::string Xml;
    const char* Literal;
  } cases[] = {
      {"no object name", "<qn:scheduledtriggertemplate triggertemplateid=\"8061\" datefield=\"evaluationendtime\">" + action,
       SErrorNoTriggerObjectName},
      {"no date field", "<qn:scheduledtriggertemplate triggertemplateid=\"8061\" triggerobjectname=\"qn:scorecardsession\">" + action,
       SErrorNoDateField},
      {"no time", "<qn:scheduledtriggertemplate triggertemplateid=\"8061\" triggerobjectname=\"qn:scorecardsession\" "
                  "datefield=\"evaluationendtime\">" + action, SErrorNoTimeTemplate},
      {"time without template id", "<qn:scheduledtriggertemplate triggertemplateid=\"8061\" triggerobjectname=\"qn:scorecardsession\" "
                                   "datefield=\"evaluationendtime\">" + action + time("timeindays=\"-2\" timetype=\"2\""),
       SErrorNoTriggerTemplateIDOfTime},
      {"time without days", "<qn:scheduledtriggertemplate triggertemplateid=\"8061\" triggerobjectname=\"qn:scorecardsession\" "
                            "datefield=\"evaluationendtime\">" + action + time("triggertemplateid=\"8061\" timetype=\"2\""),
       SErrorNoTimeInDays},
      {"time without unit", "<qn:scheduledtriggertemplate triggertemplateid=\"8061\" triggerobjectname=\"qn:scorecardsession\" "
                            "datefield=\"evaluationendtime\">" + action + time("triggertemplateid=\"8061\" timeindays=\"0\""),
       SErrorNoTimeType},
      {"zero days at the date", "<qn:scheduledtriggertemplate triggertemplateid=\"8061\" triggerobjectname=\"qn:scorecardsession\" "
                                "datefield=\"evaluationendtime\">" + action +
                                    time("triggertemplateid=\"8061\" timeindays=\"0\" timetype=\"2\""),
       nullptr},
      {"change trigger without object", "<qn:changetriggertemplate triggertemplateid=\"8062\" triggerobjectname=\"qn:x\">" + action +
                                            "<qn:changetriggers><qn:changetrigger triggerid=\"1\" triggertemplateid=\"8062\"/>"
                                            "</qn:changetriggers>",
       SErrorNoTriggerObjectID},
  };
  for (const TCase& c : cases) {
    // Takes the element name from between '<' and the first blank: for "<qn:changetriggertemplate
    // trigger..." the blank is at 25, so 24 characters are taken. Each case therefore needs a
    // blank straight after its element name.
    const std::string element = c.Xml.substr(1, c.Xml.find(' ') - 1);
    const std::string xml = c.Xml + "</" + element + ">";
    // Change templates have no registry entry: their lists make them.
    std::unique_ptr<TQVDataObject> object;
    if (element == "qn:changetriggertemplate")
      object = Load<TQVChangeTriggerTemplate>(xml);
    else
      object = CreateRegisteredDataObject(permission_test::WithQn(xml));
    EXPECT_EQ(MessageOf([&] { object->Validate(); }), c.Literal ? DefaultTextOfLiteral(c.Literal) : "") << c.Name;
  }
}

// Fills in one gap after another on the same trigger, so each message shows which check comes next
// once the earlier ones pass.
TEST_F(Trigger, ScheduledTriggersAndTheirTimes) {
  auto trigger = Load<TQVScheduledTrigger>("<qn:scheduledtrigger triggerid=\"9\"/>");
  EXPECT_EQ(MessageOf([&] { trigger->Validate(); }), DefaultTextOfLiteral(SErrorNoTriggerTemplateIDOfTrigger));
  trigger->GetTriggerTemplateID().SetAsString("8061");
  trigger->GetTriggerObjectID().SetAsString("8101");
  EXPECT_EQ(MessageOf([&] { trigger->Validate(); }), DefaultTextOfLiteral(SErrorNoDateValue));
  trigger->GetDateValue().SetAsUTCDateTime(EncodeDateTime(2026, 4, 15, 16, 0, 0, 0));
  EXPECT_EQ(MessageOf([&] { trigger->Validate(); }), DefaultTextOfLiteral(SErrorNoScheduledTriggerTimes));
  // The reference points to the new entry in the trigger's own list, so what is checked on it
  // below is what the trigger holds.
  TQVScheduledTriggerTime& time = trigger->GetTimes().AddTime();
  EXPECT_EQ(time.GetTriggerID().GetAsString(), "9") << "the trigger's key is copied";
  EXPECT_TRUE(trigger->Validate()) << "the times are counted, not checked";
  // The same entry fails its own check for want of a time template, although the trigger holding
  // it has just passed.
  EXPECT_EQ(MessageOf([&] { time.Validate(); }), DefaultTextOfLiteral(SErrorNoScheduledTriggerTimeTemplateID));
}

TEST_F(Trigger, TimeUnitsShowTheirDefaultTexts) {
  auto time = Load<TQVScheduledTriggerTimeTemplate>("<qn:scheduledtriggertimetemplate timetype=\"3\" timeindays=\"-14\"/>");
  EXPECT_EQ(time->GetTimeType().GetDisplayText(), "weeks");
  // The value is stored in days whatever the unit: -14 days shown in weeks is -14 / 7 = -2, with
  // its sign kept.
  EXPECT_DOUBLE_EQ(time->GetTimeInDays().GetValueIn(time->GetTimeType().GetAsInteger()), -2);
  // The refused call has to throw before it stores anything; the next line would show a half-done
  // change.
  EXPECT_THROW(time->GetTimeInDays().SetValueIn(6, 1), EQuarnelError);
  EXPECT_DOUBLE_EQ(time->GetTimeInDays().GetAsFloat(), -14) << "nothing written";
  auto scorecard = Load<TQVScorecard>("<qn:scorecard scorecardid=\"8001\"/>");
  TQVScorecardScheduledTriggers& reminders = scorecard->GetScheduledTriggers();
  EXPECT_TRUE(reminders.Validate());
  // A list made on its own has no scorecard to take a key from and fails, while the empty list
  // reached through scorecard 8001 above is valid.
  auto orphan = Load<TQVScorecardChangeTriggers>("<qn:scorecardchangetriggers/>");
  EXPECT_EQ(MessageOf([&] { orphan->Validate(); }), DefaultTextOfLiteral(SErrorNoScorecardID));
  TQVScheduledTriggerTemplate& added = reminders.AddTrigger();
  // A new reminder has only a temporary key. Its children must carry that same key, as it is what
  // ties them to their parent.
  EXPECT_TRUE(added.GetTriggerTemplateID().IsTemporaryID());
  EXPECT_EQ(added.GetTimeTemplates().AddTimeTemplate().GetTriggerTemplateID().GetAsString(),
            added.GetTriggerTemplateID().GetAsString());
  // The same rule one level down: a recipient takes the key of its alert action, not that of the
  // template.
  EXPECT_EQ(added.GetAlertAction().GetPermissionConsts().AddPermissionConst().GetTriggerAlertActionID().GetAsString(),
            added.GetAlertAction().GetTriggerAlertActionID().GetAsString());
}

}  // namespace
