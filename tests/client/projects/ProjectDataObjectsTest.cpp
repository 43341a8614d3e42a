// The project data objects: properties and defaults, lazily made children with their keys,
// settings, currency formats, sealed state and the project's sums.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/projects/UnitQVProject.h"
#include "platform/rtl/SysUtils.h"
#include "tests/client/projects/ProjectsTestSupport.h"

namespace {

using namespace projects_test;


// Parses small pieces of project XML into data objects and checks what their getters, lazily made
// children and calculations give back. Most tests run a table of cases: the factory builds a fresh
// object per case, the test calls it, then compares property values or the object's XML parsed
// anew. The fixture installs the namespace declarations the parsers need to resolve the qn prefix
// and restores the old ones afterwards, so these tests have to run under it. Unless a test passes
// other attributes, the project's id is 101, and the expected keys of its children rest on that
// number.
std::unique_ptr<TQVProject> Project(const std::string& inner, const std::string& attributes = " internaleventid=\"101\"") {
  return TQVDataObjectFactory::CreateObjectFromXML<TQVProject>(
      "<qn:event " + Qn + attributes + ">" + inner + "</qn:event>", true);
}

// Looks at the object through its serialised XML, parsed into a separate tree, so a change counts
// only once it has reached the XML. When the path matches nothing the result is an empty string,
// which is why callers assert presence by comparing with "".
std::string Element(TQVDataObject& object, const std::string& xpath) {
  const TXMLNode root = LoadXML(object.GetXML());
  // Has to come before the selection, because the paths passed in use the qn prefix.
  EnsureQnSelection(root);
  const TXMLNode found = root.SelectSingleNode(xpath);
  return found ? found.Xml() : std::string();
}

using ProjectDataObjects = TDataObjectTest;

}  // namespace

TEST_F(ProjectDataObjects, PropertiesReadTheirAttributesAndKeepTheirDefaults) {
  auto item = TQVDataObjectFactory::CreateObjectFromXML<TQVItem>(
      "<qn:item " + Qn + " internalitemid=\"7\" originalprice=\"2.5\" quantity=\"4\" pricedperunits=\"per 100\"/>", true);
  EXPECT_EQ(item->GetIDProperty()->GetAsString(), "7");
  EXPECT_DOUBLE_EQ(item->GetOriginalPrice().GetAsFloat(), 2.5);
  EXPECT_EQ(item->GetPricedPerUnits().GetAsString(), "per 100") << "a text, not a number";
  // An absent number reports no value, while the absent name below reads as empty text; neither
  // raises.
  EXPECT_FALSE(item->GetWeight().HasValue());
  EXPECT_EQ(item->GetName().GetAsString(), "");

  auto lot = TQVDataObjectFactory::CreateObjectFromXML<TQVLot>("<qn:lot " + Qn + " internallotid=\"3\" lotid=\"2\"/>", true);
  EXPECT_TRUE(lot->GetCanOpen().GetAsBoolean()) << "canopen defaults to true";
  // The attribute is absent until here, so this also shows that a written false wins over the
  // default of true.
  lot->GetCanOpen().SetAsBoolean(false);
  EXPECT_FALSE(lot->GetCanOpen().GetAsBoolean());
  EXPECT_EQ(lot->GetLotID().GetAsInteger(), 2);
  EXPECT_EQ(lot->GetIDProperty()->GetAsString(), "3");

  auto state = TQVDataObjectFactory::CreateObjectFromXML<TQVProjectSealedBidState>(
      "<qn:projectsealedbidstate " + Qn + " internaleventid=\"5\"/>", true);
  // This object has no id property of its own, so code handling data objects in general must be
  // ready for a null here. Its internaleventid is still an ordinary property.
  EXPECT_EQ(state->GetIDProperty(), nullptr);
  EXPECT_EQ(state->GetInternalEventID().GetAsInteger(), 5);
}

TEST_F(ProjectDataObjects, ChildrenAreMadeOnFirstUseWithTheirOwnersKeys) {
  struct TCase {
    const char* Name;
    std::function<void(TQVProject&)> Get;
    const char* Element;
    // The settings hold the project's id as applicationid, beside application type 3, where the
    // other two collections use internaleventid.
    std::vector<std::pair<const char*, const char*>> Attributes;
  } cases[] = {
      {"lots", [](TQVProject& p) { p.GetLots(); }, "qn:lots", {{"internaleventid", "101"}}},
      {"attendees", [](TQVProject& p) { p.GetAttendees(); }, "qn:eventattendees", {{"internaleventid", "101"}}},
      {"settings", [](TQVProject& p) { p.GetSettings(); }, "qn:eventsettings",
       {{"applicationid", "101"}, {"applicationtypeid", "3"}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto project = Project("");
    c.Get(*project);
    c.Get(*project);  // the second call finds the same child
    const TXMLNode root = LoadXML(project->GetXML());
    // The project starts with no children, so exactly one proves both halves: zero would mean the
    // getter left nothing in the XML, two that the second call made a duplicate. It is an ASSERT
    // because the lines below read that first child.
    ASSERT_EQ(root.ChildNodes().Length(), 1);
    const TXMLNode child = root.FirstChild();
    EXPECT_EQ(child.NodeName(), c.Element);
    for (const auto& [name, value] : c.Attributes) EXPECT_EQ(child.GetAttribute(name), value) << name;
  }

  // An existing element is taken as it is; the lot's items carry the lot's id.
  auto project = Project("<qn:lots><qn:lot internallotid=\"9\"><qn:items><qn:item internalitemid=\"1\"/></qn:items></qn:lot></qn:lots>");
  TQVLot& lot = project->GetLots().GetList().GetItem(0);
  EXPECT_EQ(lot.GetItems().GetList().Count(), 1);
  // The items element in the XML has no internallotid, so the 9 can only come from the lot around
  // it.
  EXPECT_EQ(lot.GetItems().GetInternalLotID().GetAsString(), "9");
  EXPECT_EQ(&project->GetLots().GetList().GetItem(0), &lot) << "the list keeps every item once built";
  // ClearCache frees the children; they are made again over the same elements.
  project->ClearCache();
  // The walk starts again from the project because the lot reference taken above does not outlive
  // ClearCache.
  EXPECT_EQ(project->GetLots().GetList().GetItem(0).GetItems().GetList().GetItem(0).GetInternalItemID().GetAsString(), "1");
}

TEST_F(ProjectDataObjects, ANewLotGoesIntoTheProjectsFirstLotGroup) {
  auto empty = Project("");
  // The project has neither lotgroups nor a lotgroup, so creating the lot has to make both levels
  // before it can place the lot.
  TQVLot::CreateNewChild(*empty)->GetName().SetAsString("A");
  EXPECT_NE(Element(*empty, "qn:lotgroups/qn:lotgroup/qn:lot[@name = 'A']"), "");

  auto grouped = Project("<qn:lotgroups><qn:lotgroup n=\"1\"/><qn:lotgroup n=\"2\"/></qn:lotgroups>");
  // With two groups present the lot joins the one marked n=1, and no check of the name in the
  // second group is needed since the path names the group.
  TQVLot::CreateNewChild(*grouped)->GetName().SetAsString("B");
  EXPECT_NE(Element(*grouped, "qn:lotgroups/qn:lotgroup[@n = '1']/qn:lot[@name = 'B']"), "");

  // Under a collection the lot is appended to the collection itself.
  auto project = Project("");
  TQVLots& lots = project->GetLots();
  // The type of owner decides the place: the same call given the lots collection writes under
  // qn:lots, not under qn:lotgroups.
  TQVLot::CreateNewChild(lots)->GetName().SetAsString("C");
  EXPECT_NE(Element(*project, "qn:lots/qn:lot[@name = 'C']"), "");
}

TEST_F(ProjectDataObjects, AddingASettingChecksItsNameFirst) {
  auto project = Project("<qn:eventsettings><qn:eventsetting internaleventsettingid=\"1\" name=\"currencyid\" "
                         "settingvalue=\"3\"/></qn:eventsettings>");
  TQVEventSettings& settings = project->GetSettings();
  struct TCase {
    const char* Name;
    const char* Error;
  } refused[] = {
      {"CurrencyID", "The new setting specified already exists for this project."},
      {"colour", "The setting type name provided is invalid."},
  };
  // "CurrencyID" collides with the existing "currencyid", so the comparison ignores case. The
  // count staying at 1 shows that both refusals happen before any element is added.
  for (const TCase& c : refused) {
    EXPECT_EQ(ErrorOf([&] { settings.AddSetting(c.Name); }), c.Error) << c.Name;
    EXPECT_EQ(settings.GetList().Count(), 1) << "nothing appended";
  }
  TQVEventSetting& rate = settings.AddSetting("exchangerate");
  // The caller gives only the name; the type id 21 is looked up from it, and the application keys
  // are those of the owning settings.
  EXPECT_EQ(rate.GetEventSettingTypeID().GetAsInteger(), 21);
  EXPECT_EQ(rate.GetApplicationTypeID().GetAsInteger(), 3);
  EXPECT_EQ(rate.GetApplicationID().GetAsString(), "101");
  EXPECT_EQ(rate.GetName().GetAsString(), "exchangerate");
  // Comparing addresses shows that the lookup, which also ignores case, returns the object
  // AddSetting handed out and not a second one over the same element.
  EXPECT_EQ(settings.FindByName("EXCHANGERATE"), &rate);
  EXPECT_TRUE(rate.Validate());

  int id = 0;
  const std::pair<const char*, int> types[] = {{"autoextendseconds", 1}, {"RefreshEventSeconds", 22}, {"currencyid", 16}};
  for (const auto& [name, expected] : types) {
    // An ASSERT, because after a failed lookup the id could still be the one left by the previous
    // name.
    ASSERT_TRUE(TQVEventSettings::FindSettingTypeID(name, id)) << name;
    EXPECT_EQ(id, expected) << name;
  }
  EXPECT_FALSE(TQVEventSettings::FindSettingTypeID("", id));
}

TEST_F(ProjectDataObjects, ASettingNeedsItsApplicationAndType) {
  struct TCase {
    const char* Attributes;
    const char* Error;
  } cases[] = {
      {"applicationid=\"1\" eventsettingtypeid=\"4\"", "Please specify an application type."},
      {"applicationtypeid=\"3\" eventsettingtypeid=\"4\"", "Please specify an application ID."},
      {"applicationtypeid=\"3\" applicationid=\"1\"", "Please specify an event setting type ID."},
      {"", "Please specify an application type."},
      {"applicationtypeid=\"3\" applicationid=\"1\" eventsettingtypeid=\"4\"", ""},
  };
  // The checks run in a fixed order: application type, application ID, then setting type. With no
  // attributes at all, three values are missing but only the first is reported. The last case has
  // all three and raises nothing, which ErrorOf returns as empty text.
  for (const TCase& c : cases) {
    auto setting = TQVDataObjectFactory::CreateObjectFromXML<TQVEventSetting>(
        "<qn:eventsetting " + Qn + " " + c.Attributes + "/>", true);
    EXPECT_EQ(ErrorOf([&] { setting->Validate(); }), c.Error) << c.Attributes;
  }
}

TEST_F(ProjectDataObjects, CurrencyFormats) {
  struct TCase {
    const char* Currency;  // attributes of the currency of id 3
    const char* Settings;  // the project's settings
    const char* Symbol;
    const char* Code;
    // True unless currencybeforeamount is "0": both a missing attribute and the unusable "x" leave
    // the symbol in front.
    bool Before;
    // Taken from the significantdigits setting, 3 in the second case, and 0 where the project has
    // no such setting.
    int Digits;
  } cases[] = {
      {"currencychar=\"163\" currencycode=\"GBP\"", "<qn:eventsetting name=\"currencyid\" settingvalue=\"3\"/>",
       "\xC2\xA3", "GBP \xC2\xA3", true, 0},
      {"currencychar=\"128\" currencycode=\"EUR\" currencybeforeamount=\"0\"",
       "<qn:eventsetting name=\"currencyid\" settingvalue=\"3\"/><qn:eventsetting name=\"significantdigits\" settingvalue=\"3\"/>",
       "\xE2\x82\xAC", "EUR \xE2\x82\xAC", false, 3},
      // Only the low 8 bits count: 419 is 163.
      {"currencychar=\"419\" currencycode=\"GBP\"", "<qn:eventsetting name=\"currencyid\" settingvalue=\"3\"/>",
       "\xC2\xA3", "GBP \xC2\xA3", true, 0},
      // A code the code page has no character for, or none at all: the currency's own symbol.
      {"currencychar=\"129\" currencysymbol=\"kr\" currencycode=\"SEK\"",
       "<qn:eventsetting name=\"currencyid\" settingvalue=\"3\"/>", "kr", "SEK kr", true, 0},
      {"currencysymbol=\"$\" currencycode=\"USD\" currencybeforeamount=\"x\"",
       "<qn:eventsetting name=\"currencyid\" settingvalue=\"3\"/>", "$", "USD $", true, 0},
      {"currencycode=\"CHF\"", "<qn:eventsetting name=\"currencyid\" settingvalue=\"3\"/>", "", "CHF", true, 0},
      // No currency setting (id 0) or an id the table lacks: nothing to show, the symbol first.
      {"currencycode=\"CHF\"", "", "", "", true, 0},
      {"currencycode=\"CHF\"", "<qn:eventsetting name=\"currencyid\" settingvalue=\"3&quot;] | //*[@currencyid = &quot;3\"/>",
       "", "", true, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Currency + std::string(" / ") + c.Settings);
    // Only currency 3 carries the case's attributes, so an empty code in the last two cases proves
    // it was not picked. The final id contains quotes and a second path; joined unescaped into a
    // query it would find currency 3 and give CHF, so it has to be matched as one piece of text.
    const TXMLNode locale = LoadXML("<qn:localedefinitions " + Qn + "><qn:currencies><qn:currency currencyid=\"3\" " +
                                    c.Currency + "/><qn:currency currencyid=\"0\"/></qn:currencies></qn:localedefinitions>");
    auto project = Project(std::string("<qn:eventsettings>") + c.Settings + "</qn:eventsettings>");
    const TCurrencyFormatData format = project->GetCurrencyFormat(locale);
    EXPECT_EQ(format.CurrencySymbol, c.Symbol);
    // The code is the currency code, a space and the symbol, as in "GBP £"; with no symbol the
    // space goes too, leaving just "CHF".
    EXPECT_EQ(format.CurrencyCode, c.Code);
    EXPECT_EQ(format.SymbolBeforeAmount, c.Before);
    EXPECT_EQ(format.SignificantDigits, c.Digits);
  }

  // Computed once: later changes of the settings are not seen.
  const TXMLNode locale = LoadXML("<qn:localedefinitions " + Qn +
                                  "><qn:currencies><qn:currency currencyid=\"3\" currencycode=\"GBP\"/></qn:currencies>"
                                  "</qn:localedefinitions>");
  auto project = Project("<qn:eventsettings><qn:eventsetting name=\"currencyid\" settingvalue=\"3\"/></qn:eventsettings>");
  EXPECT_EQ(project->GetCurrencyFormat(locale).CurrencyCode, "GBP");
  project->GetSettings().FindByName("currencyid")->GetSettingValue().SetAsString("4");
  // Clearing the cache does not discard the computed format. The locale has no currency 4, so a
  // fresh computation would give an empty code instead of GBP.
  project->ClearCache();
  EXPECT_EQ(project->GetCurrencyFormat(locale).CurrencyCode, "GBP");

  // A new project is needed because the one above already holds its format. The digits are read
  // even though no currency is set, and text that is not a number raises out of GetCurrencyFormat.
  auto bad = Project("<qn:eventsettings><qn:eventsetting name=\"significantdigits\" settingvalue=\"two\"/></qn:eventsettings>");
  EXPECT_EQ(ErrorOf([&] { bad->GetCurrencyFormat(locale); }), "'two' is not a valid integer value");
}

TEST_F(ProjectDataObjects, SealedStateAndItsUtcTime) {
  // New York is hours away from UTC all year, so a local time stored by mistake would miss the
  // five-second tolerance below by far.
  SetLocalTimeZone("America/New_York");
  auto state = TQVDataObjectFactory::CreateObjectFromXML<TQVProjectSealedBidState>(
      "<qn:projectsealedbidstate " + Qn + " internaleventid=\"5\"/>", true);
  // With no unsealed time recorded the project counts as sealed.
  EXPECT_TRUE(state->IsSealed());
  state->SetSealed(true);
  EXPECT_EQ(state->GetUnsealedDateTime().GetText(), "") << "no change, nothing written";
  const TDateTime before = NowUTC();
  state->SetSealed(false);
  EXPECT_FALSE(state->IsSealed());
  const TDateTime stored = state->GetUnsealedDateTime().GetAsUTCDateTime();
  // A TDateTime counts days, so 5.0 / 86400 is five seconds.
  EXPECT_NEAR(stored, before, 5.0 / 86400) << "stored as UTC: " << state->GetUnsealedDateTime().GetText();
  // The same stored value read as local time; the tolerance of 1e-9 days, about 0.09 milliseconds,
  // only absorbs rounding.
  EXPECT_NEAR(state->GetUnsealedDateTime().GetAsDateTime(), UTCToLocalDateTime(stored), 1e-9);
  // Copied before the second unsealing, so that a rewritten time would show as a different text.
  const std::string text = state->GetUnsealedDateTime().GetText();
  state->SetSealed(false);
  EXPECT_EQ(state->GetUnsealedDateTime().GetText(), text) << "unsealing again keeps the time";
  state->SetSealed(true);
  EXPECT_TRUE(state->IsSealed());
  // The checks above are EXPECTs, which do not leave the test, so a failed one still reaches this
  // line and the New York zone is not left set.
  SetLocalTimeZone("");
}

TEST_F(ProjectDataObjects, AttendeeDisplayNames) {
  struct TCase {
    const char* Attributes;
    bool WithCompany;
    const char* Expected;
  } cases[] = {
      {"firstname=\"Ann\" lastname=\"Lee\" companyname=\"Acme\"", true, "Ann Lee (Acme)"},
      {"firstname=\"Ann\" lastname=\"Lee\" companyname=\"Acme\"", false, "Ann Lee"},
      {"", false, " "},
      {"firstname=\"J\xC3\xB6rg\"", true, "J\xC3\xB6rg  ()"},
  };
  // The parts are joined without trimming: first name, space, last name, then " (company)" if
  // asked for. Empty parts keep their separators, so no names give a single space, and a first
  // name alone gives two spaces before "()".
  for (const TCase& c : cases) {
    auto attendee = TQVDataObjectFactory::CreateObjectFromXML<TQVEventAttendee>(
        "<qn:eventattendee " + Qn + " " + c.Attributes + "/>", true);
    EXPECT_EQ(attendee->GetDisplayName(c.WithCompany), c.Expected) << c.Attributes;
  }
  auto attendee = TQVDataObjectFactory::CreateObjectFromXML<TQVEventAttendee>(
      "<qn:eventattendee " + Qn + " eventattendeeid=\"4\"><qn:permissions permissionroleid=\"2\"/></qn:eventattendee>", true);
  EXPECT_EQ(attendee->GetPermissions().GetPermissionRoleID().GetAsString(), "2");
}

TEST_F(ProjectDataObjects, SavingsVarianceAndItemsOriginalValue) {
  struct TSavings {
    const char* Attributes;
    bool Has;
    double Variance;
  } savings[] = {
      {" projectedsavings=\"100\" implementedsavings=\"120\"", true, 20},
      {" projectedsavings=\"100.5\" implementedsavings=\"50\"", true, -50.5},
      {" projectedsavings=\"100\"", false, 0},
      {" implementedsavings=\"120\"", false, 0},
  };
  for (const TSavings& c : savings) {
    // Starting at -1 shows that the result is set to 0 even when the function returns false.
    Extended variance = -1;
    // The variance is implemented minus projected savings: 120 - 100 = 20, and 50 - 100.5 = -50.5.
    // Both attributes must be present; one alone gives false.
    EXPECT_EQ(Project("", c.Attributes)->GetSavingsVariance(variance), c.Has) << c.Attributes;
    EXPECT_DOUBLE_EQ(variance, c.Variance) << c.Attributes;
  }
  // The projected amount is the first argument; swapping the two would flip the sign.
  EXPECT_DOUBLE_EQ(CalcSavingsVariance(100, 120), 20);

  struct TItems {
    const char* Lots;
    bool Has;
    double Total;
  } items[] = {
      {"<qn:lot><qn:items><qn:item originalprice=\"2.5\" quantity=\"4\"/><qn:item originalprice=\"1\"/></qn:items></qn:lot>"
       "<qn:lot><qn:items><qn:item originalprice=\"3\" quantity=\"2\"/></qn:items></qn:lot>",
       true, 16},
      {"<qn:lot><qn:items><qn:item quantity=\"4\"/><qn:item originalprice=\"1\"/></qn:items></qn:lot>", false, 0},
      {"", false, 0},
  };
  for (const TItems& c : items) {
    Extended total = -1;
    // Price times quantity is summed over all lots, counting only items that have both: 2.5 * 4 +
    // 3 * 2 = 16, with the item that has a price but no quantity left out. If no item has both,
    // the answer is false and the total 0.
    EXPECT_EQ(Project(std::string("<qn:lots>") + c.Lots + "</qn:lots>")->GetItemsOriginalValue(total), c.Has) << c.Lots;
    EXPECT_DOUBLE_EQ(total, c.Total) << c.Lots;
  }
}

TEST_F(ProjectDataObjects, ForeignCurrencyLots) {
  struct TCase {
    const char* Settings;
    const char* Lots;
    bool Foreign;
  } cases[] = {
      {"<qn:eventsetting name=\"currencyid\" settingvalue=\"3\"/>", "<qn:lot currencyid=\"3\"/><qn:lot/>", false},
      {"<qn:eventsetting name=\"currencyid\" settingvalue=\"3\"/>", "<qn:lot currencyid=\"0\"/><qn:lot currencyid=\"2\"/>", true},
      {"", "<qn:lot currencyid=\"0\"/>", false},
      {"", "<qn:lot currencyid=\"1\"/>", true},
      {"<qn:eventsetting name=\"currencyid\" settingvalue=\"3\"/>", "", false},
  };
  // A lot is foreign when its currency is neither missing nor 0 and differs from the project's. In
  // the second case the lot with 0 does not count, but 2 against 3 does. A project without a
  // currency setting treats any such currency as foreign, here 1, and a project with no lots has
  // none.
  for (const TCase& c : cases)
    EXPECT_EQ(Project(std::string("<qn:eventsettings>") + c.Settings + "</qn:eventsettings><qn:lots>" + c.Lots +
                      "</qn:lots>")
                  ->HasForeignCurrencyLots(),
              c.Foreign)
        << c.Settings << c.Lots;
}

TEST_F(ProjectDataObjects, RegisteredUnderTheirElementNames) {
  // Has to run before the lookups below, which find a class by element name in the registry.
  RegisterProjectDataObjects();
  const std::pair<const char*, const TQVDataObjectClass*> classes[] = {
      {"qn:event", &TQVProject::ClassInfo},
      {"qn:lot", &TQVLot::ClassInfo},
      {"qn:items", &TQVItems::ClassInfo},
      {"qn:eventsettings", &TQVEventSettings::ClassInfo},
      {"qn:projectsealedbidstate", &TQVProjectSealedBidState::ClassInfo},
  };
  for (const auto& [element, cls] : classes) {
    auto object = CreateRegisteredDataObject("<" + std::string(element) + " " + Qn + "/>");
    ASSERT_NE(object, nullptr) << element;
    // Classes are compared by the address of their ClassInfo, so this checks the exact class, not
    // merely a related one.
    EXPECT_EQ(&object->ClassType(), cls) << element;
  }
  EXPECT_EQ(QVDataObjectRegistry().IndexOf("qn:lots") >= 0, true);
}
