// A project's and a lot's advanced settings: loading with defaults, the carrying rules of a
// project change, a lot inheriting what equals its project, dates in UTC shown in local time,
// the preliminary due-date check and the defaults request.

#include <gtest/gtest.h>

#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/projects/UnitEventAdvancedSettings.h"
#include "tests/client/projects/ProjectsTestSupport.h"

namespace {

using projects_test::Qn;

// Berlin stands before Universal here, while the first test expects the names the other way round,
// so a model that merely kept the document's order would fail. The two currencies differ in every
// attribute, which lets a test see whether a change of currency reaches all of them.
const std::string Locale =
    "<qn:locale " + Qn + "><qn:currencies>"
    "<qn:currency currencyid=\"1\" currencyname=\"US Dollar\" currencycode=\"USD\" currencysymbol=\"$\" currencybeforeamount=\"1\"/>"
    "<qn:currency currencyid=\"2\" currencyname=\"Euro\" currencycode=\"EUR\" currencysymbol=\"E\" currencybeforeamount=\"0\"/>"
    "</qn:currencies><qn:timezones>"
    "<qn:timezone timezoneid=\"3\" display=\"(UTC+01:00) Berlin\"/><qn:timezone timezoneid=\"1\" display=\"(UTC) Universal\"/>"
    "</qn:timezones></qn:locale>";

// The values give each carrying rule a case on either side. Lot 11 repeats the project's terms and
// seconds and lot 12 differs in both; group 1 repeats the 60 seconds and group 2 does not. The
// second group starts before the first, and the project itself before both, which matters for the
// due-date check.
const std::string SettingsProjectXml =
    "<qn:event " + Qn + " eventtype=\"0\" paymentterms=\"Net 30\" autoextendseconds=\"60\" currencyid=\"1\" "
    "currencyname=\"US Dollar\" currencycode=\"USD\" currencysymbol=\"$\" currencybeforeamount=\"1\" "
    "starttime=\"2026-03-02T09:00:00\" creationdatetime=\"2026-01-10T08:00:00\"><qn:lotgroups>"
    "<qn:lotgroup lotgroupid=\"1\" autoextendseconds=\"60\" starttime=\"2026-03-02T10:00:00\">"
    "<qn:lot internallotid=\"11\" paymentterms=\"Net 30\" autoextendseconds=\"60\"/>"
    "<qn:lot internallotid=\"12\" paymentterms=\"Net 60\" autoextendseconds=\"45\"/></qn:lotgroup>"
    "<qn:lotgroup lotgroupid=\"2\" autoextendseconds=\"45\" starttime=\"2026-03-02T09:30:00\"/>"
    "</qn:lotgroups></qn:event>";

class EventAdvancedSettings : public ::testing::Test {
protected:
  // All fixed dates in these tests fall in winter, when Berlin is one hour ahead of UTC, so 08:00
  // stored is 09:00 shown. With no fixed zone the expected local times would depend on the machine
  // running the tests.
  void SetUp() override { SetLocalTimeZone("Europe/Berlin"); }
  // The zone is set through a free function and not held by the fixture, so it would outlast the
  // test unless it is put back here.
  void TearDown() override { SetLocalTimeZone(""); }
  // Makes the node ready for path queries with the qn prefix. A test that reads only the root's
  // own attributes can do with LoadXML alone.
  TXMLNode Node(const std::string& xml) {
    const TXMLNode node = LoadXML(xml);
    EnsureQnSelection(node);
    return node;
  }
  TEventAdvancedSettings Settings;
  TXMLNode LocaleNode = LoadXML(Locale);
  // Since 15:30 is not noon, the defaults meaning today at noon can be told from the one meaning
  // now.
  TDateTime Now = EncodeDateTime(2026, 2, 1, 15, 30, 0, 0);
};

TEST_F(EventAdvancedSettings, MissingOrUnreadableSettingsShowTheDefaults) {
  // Several attributes are unusable, each in its own way: text in place of a number, a negative
  // percentage, a zone that the locale does not list. The readable 125 and 1.25 stand among them
  // to show that one bad value does not discard its neighbours.
  Settings.Load(asmProject,
                "<qn:event " + Qn + " eventtype=\"2\" autoextendseconds=\"x\" spotlightseconds=\"125\" "
                "safetynetpercent=\"-1\" autoextendtype=\"7\" timezoneid=\"99\" exchangerate=\"1.25\"/>",
                "", LocaleNode, Now);
  const TAdvancedSettingValues& values = Settings.Loaded();
  EXPECT_EQ(values.AutoExtendSeconds, 60);
  EXPECT_EQ(values.SpotlightSeconds, 125);
  EXPECT_EQ(values.PendingSeconds, 120);
  EXPECT_FALSE(values.AllBids);
  // A stored -1 says that the net is off and is no percentage. The value shown falls back to 20,
  // so that there is a usable number when the net is switched on again.
  EXPECT_EQ(values.SafetyNetPercent, 20);
  EXPECT_FALSE(values.SafetyNetOn);
  EXPECT_EQ(values.TimeZoneID, "") << "an unknown zone selects nothing";
  EXPECT_DOUBLE_EQ(values.ExchangeRate, 1.25);
  EXPECT_EQ(values.ContractLength, 12);
  EXPECT_EQ(values.DecisionPeriod, 30);
  EXPECT_EQ(values.ShipmentDate, 60);
  EXPECT_EQ(Settings.TimeZoneNames(), (std::vector<std::string>{"(UTC) Universal", "(UTC+01:00) Berlin"}));
  // Without a forum end, start or creation date: today at noon and now.
  EXPECT_FALSE(values.ForumEndSet);
  EXPECT_DOUBLE_EQ(values.ForumEnd, EncodeDateTime(2026, 2, 1, 12, 0, 0, 0));
  EXPECT_DOUBLE_EQ(values.PreliminaryBidDue, EncodeDateTime(2026, 2, 1, 12, 0, 0, 0));
  EXPECT_DOUBLE_EQ(values.Creation, Now);
  EXPECT_FALSE(values.HasPublish);
}

TEST_F(EventAdvancedSettings, AProjectChangeIsCarriedToLotsAndGroupsThatHeldTheOldValue) {
  Settings.Load(asmProject, SettingsProjectXml, "", LocaleNode, Now);
  // A copy is edited, which leaves Settings with the old values to compare against when Write
  // decides who follows the change.
  TAdvancedSettingValues values = Settings.Loaded();
  values.PaymentTerms = "Net 45";
  values.AutoExtendSeconds = 90;
  Settings.Write(values, {});
  const TXMLNode project = Node(Settings.GetEventXML());
  // Paths start at the project node, "." being the project itself. Lot 11 held the old 60 seconds
  // and moves to 90, while lot 12 keeps its 45 although the project changed.
  struct TCase {
    const char* Path;
    const char* Attribute;
    const char* Expected;
  } cases[] = {
      {".", "paymentterms", "Net 45"},
      {"qn:lotgroups/qn:lotgroup/qn:lot[@internallotid='11']", "paymentterms", "Net 45"},
      {"qn:lotgroups/qn:lotgroup/qn:lot[@internallotid='12']", "paymentterms", "Net 60"},
      {".", "autoextendseconds", "90"},
      {"qn:lotgroups/qn:lotgroup[@lotgroupid='1']", "autoextendseconds", "90"},
      {"qn:lotgroups/qn:lotgroup[@lotgroupid='2']", "autoextendseconds", "45"},
      {"qn:lotgroups/qn:lotgroup/qn:lot[@internallotid='11']", "autoextendseconds", "90"},
      {"qn:lotgroups/qn:lotgroup/qn:lot[@internallotid='12']", "autoextendseconds", "45"},
      // Not a group setting: groups never get it.
      {"qn:lotgroups/qn:lotgroup[@lotgroupid='1']", "paymentterms", ""},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(std::string(test.Path) + "@" + test.Attribute);
    // A missing attribute reads as empty text, which is how the last row shows that the group got
    // no payment terms.
    EXPECT_EQ(GetAttribute(project.SelectSingleNode(test.Path), test.Attribute), test.Expected);
  }
  // Unchanged historical dates get no "modified" companion; the stored UTC text stays.
  EXPECT_EQ(GetAttribute(project, "creationdatetime"), "2026-01-10T08:00:00");
  EXPECT_FALSE(project.HasAttribute("creationdatetimemodified"));
}

TEST_F(EventAdvancedSettings, DatesAreStoredInUTCAndShownInLocalTime) {
  Settings.Load(asmProject, SettingsProjectXml, "", LocaleNode, Now);
  TAdvancedSettingValues values = Settings.Loaded();
  EXPECT_DOUBLE_EQ(values.Creation, EncodeDateTime(2026, 1, 10, 9, 0, 0, 0));
  // Types 0 and 2 close the forum at the start by default.
  EXPECT_DOUBLE_EQ(values.ForumEnd, EncodeDateTime(2026, 3, 2, 10, 0, 0, 0));
  // One day later than the loaded date, so this counts as a change and brings the "modified"
  // companion with it. 09:00 in Berlin goes back to 08:00 UTC.
  values.Creation = EncodeDateTime(2026, 1, 11, 9, 0, 0, 0);
  // ForumEnd still holds the default derived from the project's start, 10:00 local. Turning on the
  // flag alone is enough to have it stored, as 09:00 UTC.
  values.ForumEndSet = true;
  values.AcceptPreliminaryBids = true;
  values.PreliminaryBidDue = EncodeDateTime(2026, 3, 1, 18, 0, 0, 0);
  Settings.Write(values, {false, true, true});
  const TXMLNode project = Node(Settings.GetEventXML());
  EXPECT_EQ(GetAttribute(project, "creationdatetime"), "2026-01-11T08:00:00");
  EXPECT_EQ(GetAttribute(project, "creationdatetimemodified"), "true");
  EXPECT_EQ(GetAttribute(project, "forumenddatetime"), "2026-03-02T09:00:00");
  EXPECT_EQ(GetAttribute(project, "preliminarybidduedate"), "2026-03-01T17:00:00");
  EXPECT_EQ(GetAttribute(project, "acceptpreliminarybids"), "1");
}

TEST_F(EventAdvancedSettings, ALotKeepsOnlyWhatDiffersFromItsProject) {
  // The lot has no autoextendseconds of its own. Writing it must not turn the inherited 60 into an
  // attribute, or the lot would stop following its project.
  Settings.Load(asmLot, SettingsProjectXml,
                "<qn:lot " + Qn + " internallotid=\"11\" paymentterms=\"Net 90\" currencyid=\"2\" currencyname=\"Euro\" "
                "currencycode=\"EUR\" currencysymbol=\"E\" currencybeforeamount=\"0\" exchangerate=\"2\"/>",
                LocaleNode, Now);
  TAdvancedSettingValues values = Settings.Loaded();
  EXPECT_EQ(values.PaymentTerms, "Net 90");
  EXPECT_EQ(values.CurrencyID, "2");
  // Only the id is changed, yet all five currency attributes must leave the lot, because together
  // they now equal the project's dollar.
  values.CurrencyID = "1";
  values.ContractLength = 24;
  // The project states no exchange rate, so 1.25 has nothing to equal and stays on the lot.
  values.ExchangeRate = 1.25;
  {
    // With a comma as decimal separator, a number formatted for display would be written as
    // "1,25". The stored text must keep its dot whatever the user's settings are.
    TFormatSettings comma = FormatSettings();
    comma.DecimalSeparator = ',';
    comma.ThousandSeparator = '.';
    TFormatSettingsScope scope(comma);
    Settings.Write(values, {true, true, false});
  }
  const TXMLNode lot = Node(Settings.GetLotXML());
  for (const char* name : {"currencyid", "currencyname", "currencycode", "currencysymbol", "currencybeforeamount",
                           "autoextendseconds", "forumenddatetime"})
    EXPECT_FALSE(lot.HasAttribute(name)) << name;
  EXPECT_EQ(GetAttribute(lot, "paymentterms"), "Net 90");
  EXPECT_EQ(GetAttribute(lot, "contractlength"), "24");
  EXPECT_EQ(GetAttribute(lot, "exchangerate"), "1.25");
  // The expected text goes through the parser as well, so that only content is compared and not
  // the way the literal was typed.
  EXPECT_EQ(Settings.GetEventXML(), Node(SettingsProjectXml).Xml()) << "a lot edit leaves the project";
}

TEST_F(EventAdvancedSettings, SafetyNetWritesMinusOneWhileOff) {
  // The net is stored as a percentage only when it is both on and enabled; the disabled flag wins
  // over a net that is switched on.
  struct TCase {
    bool On, Enabled;
    const char* Expected;
  } cases[] = {{true, true, "20"}, {false, true, "-1"}, {true, false, "-1"}};
  for (const TCase& test : cases) {
    // Loaded again for each row, because Write changes the settings held and the next row must
    // start from -1.
    Settings.Load(asmProject, "<qn:event " + Qn + " safetynetpercent=\"-1\"/>", "", LocaleNode, Now);
    TAdvancedSettingValues values = Settings.Loaded();
    values.SafetyNetOn = test.On;
    Settings.Write(values, {false, test.Enabled, false});
    EXPECT_EQ(GetAttribute(Node(Settings.GetEventXML()), "safetynetpercent"), test.Expected);
  }
}

TEST_F(EventAdvancedSettings, ADueDateAfterTheEarliestGroupStartIsRefused) {
  Settings.Load(asmProject, SettingsProjectXml, "", LocaleNode, Now);
  TAdvancedSettingValues values = Settings.Loaded();
  values.AcceptPreliminaryBids = true;
  // The earliest group starts at 09:30 UTC, 10:30 in Berlin.
  struct TCase {
    TDateTime Due;
    bool Enabled, TooLate;
  } cases[] = {
      {EncodeDateTime(2026, 3, 2, 10, 30, 0, 0), true, false},
      {EncodeDateTime(2026, 3, 2, 10, 31, 0, 0), true, true},
      {EncodeDateTime(2026, 3, 2, 10, 31, 0, 0), false, false},
  };
  for (const TCase& test : cases) {
    values.PreliminaryBidDue = test.Due;
    EXPECT_EQ(Settings.PreliminaryDueTooLate(values, {false, true, test.Enabled}), test.TooLate);
  }
}

TEST_F(EventAdvancedSettings, DefaultsCarryTheSettingsButNoDates) {
  Settings.Load(asmProject, SettingsProjectXml, "", LocaleNode, Now);
  TAdvancedSettingValues values = Settings.Loaded();
  // The project names no zone, so finding 3 in the result proves that the defaults come from the
  // values passed in and not from the loaded XML.
  values.TimeZoneID = "3";
  const TXMLNode defaults = LoadXML(Settings.DefaultsXML(values, {false, true, false}));
  EXPECT_EQ(defaults.NodeName(), "qn:useradvancedsettings");
  EXPECT_EQ(GetAttribute(defaults, "paymentterms"), "Net 30");
  EXPECT_EQ(GetAttribute(defaults, "timezoneid"), "3");
  EXPECT_EQ(GetAttribute(defaults, "currencycode"), "USD");
  EXPECT_EQ(GetAttribute(defaults, "acceptpreliminarybids"), "0");
  EXPECT_FALSE(defaults.HasAttribute("exchangerate"));
  EXPECT_FALSE(defaults.HasAttribute("forumenddatetime"));
  EXPECT_FALSE(defaults.HasAttribute("creationdatetime"));
}

}  // namespace
