// Writing a live event into its project element: identities, lot groups, lots and items with
// the engine's times, the removal of deleted parts and of a deleted live event, and the refusal
// of standard windows and lots before anything is written.

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/liveauction/UnitQVLiveEvent.h"
#include "tests/client/liveauction/LiveAuctionTestSupport.h"
#include "tests/client/projects/ProjectsTestSupport.h"
#include "tools/localservice/LocalService.h"

namespace {

using namespace projects_test;

// A saved live event: lot 21 (Coils) over BV1 and BV2 and lot 22 (Sheets) over BV2, both in
// window 31 starting at 09:00 with two 60-second intervals; window 32 holds lot 22 as well.
// Window 33, lot 29 and bid value 19 are flagged deleted.
std::string LiveEventXml(const std::string& eventAttributes, const std::string& extraWindows = "",
                         const std::string& extraRecords = "") {
  // The attributes are inserted as they stand, so the caller supplies the leading space. Extra
  // records land among the bid values and extra windows after window 33. Both live lots run from
  // 120 down to 100 in steps of 10, which makes (120 - 100) / 10 = 2 intervals of 60 seconds, and
  // the 30 prebuffer seconds match the gap expected between two windows.
  return "<qn:liveevent2 " + Qn + eventAttributes +
         " liveeventtypeid=\"2\" starttime=\"2026-10-01T09:00:00\">"
         "<qn:dutchliveevent startbidwindowindex=\"1\" prebufferseconds=\"30\"/>"
         "<qn:liveeventunits><qn:liveeventunit liveeventunitid=\"1\" suffix=\"t\"/></qn:liveeventunits>"
         "<qn:liveeventbidvalues>"
         "<qn:liveeventbidvalue liveeventbidvalueid=\"11\" bidvalueindex=\"1\" displayname=\"Coil price\" "
         "fieldname=\"BV1\" internalitemid=\"I11\" quantity=\"120\" quantityperbidvalue=\"1\" liveeventunitid=\"1\" originalvalue=\"540\">"
         "<qn:item description=\"Hot-rolled coil\" partnumber=\"HRC-2\" pricedperunits=\"kg\" weight=\"3\"/>"
         "</qn:liveeventbidvalue>"
         "<qn:liveeventbidvalue liveeventbidvalueid=\"12\" bidvalueindex=\"2\" displayname=\"Shared\" "
         "fieldname=\"BV2\" internalitemid=\"I12\"><qn:item description=\"Freight\" pricedperunits=\"lot\"/></qn:liveeventbidvalue>"
         "<qn:liveeventbidvalue liveeventbidvalueid=\"19\" bidvalueindex=\"3\" fieldname=\"BV9\" "
         "internalitemid=\"I19\" isdeleted=\"1\"/>" +
         extraRecords +
         "</qn:liveeventbidvalues>"
         "<qn:liveeventlots>"
         "<qn:liveeventlot liveeventlotid=\"21\" lotindex=\"1\" displayname=\"Coils\" fieldname=\"Lot1\" internallotid=\"L21\" "
         "formula=\"%BV1% + %BV2%\"><qn:dutchliveeventlot minprice=\"100\" maxprice=\"120\" priceinterval=\"10\"/>"
         "</qn:liveeventlot>"
         "<qn:liveeventlot liveeventlotid=\"22\" lotindex=\"2\" displayname=\"Sheets\" fieldname=\"Lot2\" internallotid=\"L22\" "
         "formula=\"%BV2%\"><qn:dutchliveeventlot minprice=\"100\" maxprice=\"120\" priceinterval=\"10\"/>"
         "</qn:liveeventlot>"
         "<qn:liveeventlot liveeventlotid=\"29\" lotindex=\"3\" fieldname=\"Lot9\" internallotid=\"L29\" "
         "isdeleted=\"1\"/>"
         "</qn:liveeventlots>"
         "<qn:liveeventbidwindows>"
         "<qn:liveeventbidwindow liveeventbidwindowid=\"31\" bidwindowindex=\"1\" pendingseconds=\"15\" "
         "internallotgroupid=\"LG1\">"
         "<qn:dutchliveeventbidwindow timeintervalseconds=\"60\"/>"
         "<qn:liveeventbidwindowlots>"
         "<qn:liveeventbidwindowlot liveeventbidwindowid=\"31\" liveeventlotid=\"21\"/>"
         "<qn:liveeventbidwindowlot liveeventbidwindowid=\"31\" liveeventlotid=\"22\"/>"
         "</qn:liveeventbidwindowlots></qn:liveeventbidwindow>"
         "<qn:liveeventbidwindow liveeventbidwindowid=\"32\" bidwindowindex=\"2\" internallotgroupid=\"LG2\">"
         "<qn:dutchliveeventbidwindow timeintervalseconds=\"60\"/>"
         "<qn:liveeventbidwindowlots><qn:liveeventbidwindowlot liveeventbidwindowid=\"32\" liveeventlotid=\"22\"/>"
         "</qn:liveeventbidwindowlots></qn:liveeventbidwindow>" +
         "<qn:liveeventbidwindow liveeventbidwindowid=\"33\" bidwindowindex=\"3\" internallotgroupid=\"LG3\" "
         "isdeleted=\"1\"/>" +
         extraWindows +
         "</qn:liveeventbidwindows>"
         "</qn:liveevent2>";
}

// Braced GUIDs numbered in order of appearance, so that new keys can be compared.
std::string Normalized(const std::string& xml) {
  // Matches braced GUIDs with upper-case digits and nothing else, so plain keys such as "LG1" stay
  // readable in the expected text. It is static so that the expression is compiled once.
  static const std::regex guid(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\})");
  std::string out;
  std::vector<std::string> seen;
  auto begin = std::sregex_iterator(xml.begin(), xml.end(), guid);
  size_t last = 0;
  for (auto it = begin; it != std::sregex_iterator(); ++it) {
    const std::string text = it->str();
    // The position of first appearance is the number, so a key used in several places gets the
    // same number in each: A, B, A becomes {G1}, {G2}, {G1}. Links between parent and child keys
    // can thus be compared although the keys themselves change from run to run.
    auto found = std::find(seen.begin(), seen.end(), text);
    if (found == seen.end()) found = seen.insert(seen.end(), text);
    // Copies the text between the previous match and this one, then the number in place of the
    // GUID.
    out += xml.substr(last, static_cast<size_t>(it->position()) - last) + "{G" +
           std::to_string(found - seen.begin() + 1) + "}";
    last = static_cast<size_t>(it->position() + it->length());
  }
  // Adds what follows the last match; text without a GUID comes back unchanged.
  return out + xml.substr(last);
}

// Fixture for the apply tests: Document builds a live event from XML and Project parses a fresh
// project element, so each test changes its own copies.
class LiveEventApply : public TDataObjectTest {
protected:
  static std::unique_ptr<TQVLiveEvent> Document(const std::string& xml) {
    return TQVDataObjectFactory::CreateObjectFromXML<TQVLiveEvent>(xml, true);
  }
  static TXMLNode Project(const std::string& xml) { return LoadXML(xml); }
};

// Date values count in days, so a time is a fraction of 1440 minutes: 09:00 is 540 / 1440 = 0.375.
TDateTime At(int h, int m) { return EncodeDate(2026, 10, 1) + (h * 60 + m) / 1440.0; }

// The cast is to a reference, so a lot without a Dutch helper ends the test with an exception
// instead of going on without prices. The values give two price steps, the same ladder as in the
// saved live event.
void SetPrices(TQVLiveEventLot& lot) {
  auto& prices = dynamic_cast<TQVDutchLiveEventLotHelper&>(lot.GetHelper());
  prices.GetMinPrice().SetAsFloat(100);
  prices.GetMaxPrice().SetAsFloat(120);
  prices.GetPriceInterval().SetAsFloat(10);
}

// A new live event made as the Dutch set-up makes one: lot 1 over both bid values in window 1,
// lot 2 over the second in windows 1 and 2, lot 3 over the second in window 2, window 3 empty.
std::unique_ptr<TQVLiveEvent> NewLiveEvent() {
  auto live = TQVLiveEvent::Create();
  // The type comes before any lot or window is added, because the casts on their helpers below
  // demand the Dutch kind.
  live->GetLiveEventTypeID().SetAsInteger(LiveEventTypeDutch);
  live->GetStartTime().SetAsUTCDateTime(At(9, 0));
  TQVLiveEventBidValue& coil = live->AddBidValue();
  coil.GetDisplayName().SetAsString("Coil price");
  coil.GetQuantity().SetAsFloat(120);
  coil.GetItem().Parser().SetAttribute("description", "Hot-rolled coil");
  TQVLiveEventBidValue& freight = live->AddBidValue();
  freight.GetDisplayName().SetAsString("Freight");
  TQVLiveEventLot* lots[3];
  // The formulas refer to the bid values by field names that nothing here sets, so they rely on
  // AddBidValue naming them BidValue1 and BidValue2 in order.
  const char* formulas[] = {"%BidValue1% + %BidValue2%", "%BidValue2%", "%BidValue2% * 2"};
  for (int i = 0; i < 3; ++i) {
    // The addresses are kept while further lots are added, so the live event must hold its lots
    // where they do not move; the same goes for the windows below.
    lots[i] = &live->AddLot();
    lots[i]->GetDisplayName().SetAsString("Lot " + std::to_string(i + 1));
    lots[i]->GetFormula().SetAsString(formulas[i]);
    SetPrices(*lots[i]);
  }
  TQVLiveEventBidWindow* windows[3];
  for (auto*& window : windows) {
    window = &live->AddBidWindow();
    dynamic_cast<TQVDutchLiveEventBidWindowHelper&>(window->GetHelper()).GetTimeIntervalSeconds().SetAsInteger(60);
  }
  // Lot 2 is put into two windows on purpose, to show that it is written once, under the first
  // window that holds it.
  windows[0]->AddLot(lots[0]);
  windows[0]->AddLot(lots[1]);
  windows[1]->AddLot(lots[1]);
  windows[1]->AddLot(lots[2]);
  return live;
}

// A project with something for each rule. Its event ids 999 and 5 differ from the live event's 101
// and 301, so an overwritten identity would show. The "old" names are there to be replaced, LG3,
// L29 and I19 match records flagged deleted, and LG9 with L99 belongs to no record of the live
// event and must survive.
const std::string SavedProject =
    "<qn:event " + Qn + " internaleventid=\"999\" liveeventid=\"5\"><qn:lotgroups>"
    "<qn:lotgroup internallotgroupid=\"LG1\" name=\"old\">"
    "<qn:lot internallotid=\"L21\" name=\"old\"><qn:items><qn:item internalitemid=\"I11\" name=\"old\"/></qn:items>"
    "</qn:lot><qn:lot internallotid=\"L29\"/></qn:lotgroup>"
    "<qn:lotgroup internallotgroupid=\"LG3\"/>"
    "<qn:lotgroup internallotgroupid=\"LG9\"><qn:lot internallotid=\"L99\"><qn:items><qn:item internalitemid=\"I19\"/>"
    "</qn:items></qn:lot></qn:lotgroup>"
    "</qn:lotgroups></qn:event>";

TEST_F(LiveEventApply, ANewLiveEventLinksItsIdentityAndWritesEveryPartOnce) {
  // The engine reads a set time a month before the start, so the expected window times do not
  // depend on when the test runs.
  TTestClock clock(EncodeDate(2026, 9, 1));
  auto live = NewLiveEvent();
  const TXMLNode project = Project("<qn:event " + Qn + "/>");
  // The project element has no identity yet, so the live event makes one and writes it to the
  // project, together with keys for its groups, lots and items. The engine's times chain up:
  // window 1 runs from 09:00:00 to 09:02:00, window 2 follows 30 seconds later until 09:04:30, and
  // the empty window 3 starts and ends at 09:05:00.
  live->ApplyToEventXML(project);
  // Bid value 2 is written once, under lot 1; lot 2 once, under window 1; window 3 is an empty
  // group with the engine's times.
  std::string expected =
      R"(<qn:event xmlns:qn="quarnel-node-2.2" internaleventid="{G1}" liveeventid="%LIVEEVENTID%">)"
      R"(<qn:lotgroups modified="true">)"
      R"(<qn:lotgroup internallotgroupid="{G2}" modified="true" internaleventid="{G1}" lotgroupid="1" name="1" starttime="2026-10-01T09:00:00" endtime="2026-10-01T09:02:00" pendingtime="0" autoextendseconds="0" autoextendtype="0" spotlightseconds="0" pendingseconds="0">)"
      R"(<qn:lot internallotid="{G3}" modified="true" internallotgroupid="{G2}" lotid="1" lottypeid="1" name="Lot 1" currencyid="0" minimumbiddecrement="1" isminimumbiddecrementpercent="0" minimumbidderdecrement="1" isminimumbidderdecrementpercent="0" perunitpricing="1" itemlevelbidding="1" canopen="1" bidtietype="1" boitemgroupitemid="0">)"
      R"(<qn:items modified="true">)"
      R"(<qn:item internalitemid="{G4}" modified="true" internallotid="{G3}" internallotgroupid="{G2}" itemid="1" name="Coil price" description="Hot-rolled coil" quantity="120" ceilingprice="0" startprice="0" qualificationprice="0"/>)"
      R"(<qn:item internalitemid="{G5}" modified="true" internallotid="{G3}" internallotgroupid="{G2}" itemid="2" name="Freight" ceilingprice="0" startprice="0" qualificationprice="0"/>)"
      R"(</qn:items>)"
      R"(</qn:lot>)"
      R"(<qn:lot internallotid="{G6}" modified="true" internallotgroupid="{G2}" lotid="2" lottypeid="1" name="Lot 2" currencyid="0" minimumbiddecrement="1" isminimumbiddecrementpercent="0" minimumbidderdecrement="1" isminimumbidderdecrementpercent="0" perunitpricing="1" itemlevelbidding="1" canopen="1" bidtietype="1" boitemgroupitemid="0"/>)"
      R"(</qn:lotgroup>)"
      R"(<qn:lotgroup internallotgroupid="{G7}" modified="true" internaleventid="{G1}" lotgroupid="2" name="2" starttime="2026-10-01T09:02:30" endtime="2026-10-01T09:04:30" pendingtime="0" autoextendseconds="0" autoextendtype="0" spotlightseconds="0" pendingseconds="0">)"
      R"(<qn:lot internallotid="{G8}" modified="true" internallotgroupid="{G7}" lotid="3" lottypeid="1" name="Lot 3" currencyid="0" minimumbiddecrement="1" isminimumbiddecrementpercent="0" minimumbidderdecrement="1" isminimumbidderdecrementpercent="0" perunitpricing="1" itemlevelbidding="1" canopen="1" bidtietype="1" boitemgroupitemid="0"/>)"
      R"(</qn:lotgroup>)"
      R"(<qn:lotgroup internallotgroupid="{G9}" modified="true" internaleventid="{G1}" lotgroupid="3" name="3" starttime="2026-10-01T09:05:00" endtime="2026-10-01T09:05:00" pendingtime="0" autoextendseconds="0" autoextendtype="0" spotlightseconds="0" pendingseconds="0"/>)"
      R"(</qn:lotgroups>)"
      R"(</qn:event>)";
  // The live event's id is known only at run time and is not turned into a number by Normalized,
  // so it is filled in here; 13 is the length of the placeholder with both percent signs.
  expected.replace(expected.find("%LIVEEVENTID%"), 13, live->GetLiveEventID().GetAsString());
  EXPECT_EQ(expected, Normalized(project.Xml()));
  const std::string key = live->GetInternalEventID().GetAsString();
  // 32 hex digits, 4 hyphens and 2 braces make 38 characters.
  EXPECT_EQ(38u, key.size());
  EXPECT_EQ(key, GetAttribute(project, "internaleventid"));
  // The keys made stay in the live event, so that the next call finds the same nodes.
  EnsureQnSelection(project);
  // XPath positions count from 1 and GetItem from 0, so lotgroup[2] is compared with item 1.
  EXPECT_EQ(GetAttribute(SelectNode(project, "qn:lotgroups/qn:lotgroup[2]"), "internallotgroupid"),
            live->GetBidWindows().GetItem(1).GetInternalLotGroupID().GetAsString());
  // The index applies within each group, and group 1 alone has two lots, so this picks lot 2.
  EXPECT_EQ(GetAttribute(SelectNode(project, "qn:lotgroups/qn:lotgroup/qn:lot[2]"), "internallotid"),
            live->GetLots().GetItem(1).GetInternalLotID().GetAsString());
  const std::string once = Normalized(project.Xml());
  // Applying twice must leave the text the same: a node that was not found again would be added a
  // second time and change it.
  live->ApplyToEventXML(project);
  EXPECT_EQ(once, Normalized(project.Xml())) << "a second call finds every node again";
}

// Identity flows both ways here: the project has an event key but no live event id, so the live
// event takes over 101 and the project receives the live event's id.
TEST_F(LiveEventApply, ANewLiveEventTakesTheProjectsIdentity) {
  auto live = NewLiveEvent();
  const TXMLNode project = Project("<qn:event " + Qn + " internaleventid=\"101\"/>");
  live->ApplyToEventXML(project);
  EXPECT_EQ("101", live->GetInternalEventID().GetAsString());
  EXPECT_EQ(live->GetLiveEventID().GetAsString(), GetAttribute(project, "liveeventid"));
}

TEST_F(LiveEventApply, ASavedLiveEventUpdatesInPlaceAndMovesItsDeletedParts) {
  // The live event brings its own identity, 301 and 101, and the project already has another, so
  // neither side is changed. The groups nevertheless get 101, the live event's key, as their
  // internaleventid.
  auto live = Document(LiveEventXml(" liveeventid=\"301\" internaleventid=\"101\""));
  const TXMLNode project = Project(SavedProject);
  // Parts are matched by key: LG1, L21 and I11 are found and updated where they stand, LG2, L22
  // and I12 are created. The expected text marks the created nodes, and the lists that received
  // them, with modified="true", while the updated ones go without it.
  live->ApplyToEventXML(project);
  // The identities stay; a new bid value item goes under the lot that writes it first; lot 22
  // stays under window 1's group when window 2 finds it; items keep no quantity they lack.
  const std::string expected =
      R"(<qn:event xmlns:qn="quarnel-node-2.2" internaleventid="999" liveeventid="5">)"
      R"(<qn:lotgroups modified="true">)"
      R"(<qn:lotgroup internallotgroupid="LG1" name="1" internaleventid="101" lotgroupid="1" starttime="2026-10-01T09:00:00" endtime="2026-10-01T09:02:00" pendingtime="0" autoextendseconds="0" autoextendtype="0" spotlightseconds="0" pendingseconds="15">)"
      R"(<qn:lot internallotid="L21" name="Coils" internallotgroupid="LG1" lotid="1" lottypeid="1" currencyid="0" minimumbiddecrement="1" isminimumbiddecrementpercent="0" minimumbidderdecrement="1" isminimumbidderdecrementpercent="0" perunitpricing="1" itemlevelbidding="1" canopen="1" bidtietype="1" boitemgroupitemid="0">)"
      R"(<qn:items modified="true">)"
      R"(<qn:item internalitemid="I11" name="Coil price" internallotid="L21" internallotgroupid="LG1" itemid="1" description="Hot-rolled coil" partnumber="HRC-2" quantity="120" pricedper="1" pricedperunits="t" originalprice="540" ceilingprice="0" startprice="0" qualificationprice="0" weight="3"/>)"
      R"(<qn:item internalitemid="I12" modified="true" internallotid="L21" internallotgroupid="LG1" itemid="2" name="Shared" description="Freight" pricedperunits="lot" ceilingprice="0" startprice="0" qualificationprice="0"/>)"
      R"(</qn:items>)"
      R"(</qn:lot>)"
      R"(<qn:lot internallotid="L22" modified="true" internallotgroupid="LG1" lotid="2" lottypeid="1" name="Sheets" currencyid="0" minimumbiddecrement="1" isminimumbiddecrementpercent="0" minimumbidderdecrement="1" isminimumbidderdecrementpercent="0" perunitpricing="1" itemlevelbidding="1" canopen="1" bidtietype="1" boitemgroupitemid="0"/>)"
      R"(</qn:lotgroup>)"
      R"(<qn:lotgroup internallotgroupid="LG9">)"
      R"(<qn:lot internallotid="L99">)"
      R"(<qn:items/>)"
      R"(</qn:lot>)"
      R"(</qn:lotgroup>)"
      R"(<qn:lotgroup internallotgroupid="LG2" modified="true" internaleventid="101" lotgroupid="2" name="2" starttime="2026-10-01T09:02:30" endtime="2026-10-01T09:04:30" pendingtime="0" autoextendseconds="0" autoextendtype="0" spotlightseconds="0" pendingseconds="0"/>)"
      R"(</qn:lotgroups>)"
      R"(<qn:deletions>)"
      R"(<qn:lotgroup xmlns:qn="quarnel-node-2.2" internallotgroupid="LG3" deleted="true"/>)"
      R"(<qn:lot xmlns:qn="quarnel-node-2.2" internallotid="L29" deleted="true"/>)"
      R"(<qn:item xmlns:qn="quarnel-node-2.2" internalitemid="I19" deleted="true"/>)"
      R"(</qn:deletions>)"
      R"(</qn:event>)";
  // Compared without Normalized, as every record brings its own key. Item I11 is priced per "t",
  // the suffix of its unit, not per the "kg" on its item element; I12 has no unit and keeps "lot".
  // The deleted parts leave their places, I19 even from a foreign lot, and end up in the deletions
  // list as bare keys: group, lot, item.
  EXPECT_EQ(expected, project.Xml());
}

// A live event whose keys name another project's parts (a copied or mislinked one) updates the
// project's own lot groups, lots and items at their places and takes over their keys.
TEST_F(LiveEventApply, KeysOfAnotherProjectUpdateTheProjectsOwnPartsAtTheirPlaces) {
  // The live event's keys LG1, L21 and I11 occur nowhere in this project, so matching by key finds
  // nothing and the places have to decide.
  auto live = Document(LiveEventXml(" liveeventid=\"301\" internaleventid=\"101\""));
  // The ids that count places, lotgroupid, lotid and itemid, agree with the live event's indexes 1
  // and 2. Itemid 2 is left out, so one bid value finds no counterpart. Group and lot keys share
  // the values 6201 and 6202, which shows that they are looked up by kind.
  const TXMLNode project = Project(
      "<qn:event " + Qn + " internaleventid=\"620\"><qn:lotgroups>"
      "<qn:lotgroup internallotgroupid=\"6201\" lotgroupid=\"1\">"
      "<qn:lot internallotid=\"6201\" lotid=\"1\"><qn:items><qn:item internalitemid=\"6211\" itemid=\"1\"/></qn:items>"
      "</qn:lot><qn:lot internallotid=\"6202\" lotid=\"2\"/></qn:lotgroup>"
      "<qn:lotgroup internallotgroupid=\"6202\" lotgroupid=\"2\"/>"
      "</qn:lotgroups></qn:event>");
  live->ApplyToEventXML(project);
  EnsureQnSelection(project);
  // Still two groups and two lots: the existing ones were updated and none was added beside them.
  EXPECT_EQ(2, project.SelectNodes("qn:lotgroups/qn:lotgroup").Length()) << project.Xml();
  EXPECT_EQ(2, project.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot").Length()) << project.Xml();
  EXPECT_EQ("Coils", GetAttribute(SelectNode(project, "qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = '6201']"), "name"));
  EXPECT_EQ("Sheets", GetAttribute(SelectNode(project, "qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = '6202']"), "name"));
  EXPECT_EQ("Coil price", GetAttribute(SelectNode(project, ".//qn:item[@internalitemid = '6211']"), "name"));
  // The bid value that has no item at its place gets a new one, under the lot that writes it first.
  EXPECT_EQ("6201", GetAttribute(SelectNode(project, ".//qn:item[@internalitemid = 'I12']"), "internallotid"));
  // The live event gives up its own keys for those of the parts it matched: LG1 becomes 6201, L21
  // becomes 6201 and I11 becomes 6211. Without this the next save would again have to go by place.
  EXPECT_EQ("6201", live->GetBidWindows().GetItem(0).GetInternalLotGroupID().GetAsString());
  EXPECT_EQ("6202", live->GetBidWindows().GetItem(1).GetInternalLotGroupID().GetAsString());
  EXPECT_EQ("6201", live->GetLots().GetItem(0).GetInternalLotID().GetAsString());
  EXPECT_EQ("6202", live->GetLots().GetItem(1).GetInternalLotID().GetAsString());
  EXPECT_EQ("6211", live->GetBidValues().GetItem(0).GetInternalItemID().GetAsString());
  // A second save finds every part by its key now.
  const std::string once = project.Xml();
  // The raw text can be compared, as the first call settled every key and no new ones are made.
  live->ApplyToEventXML(project);
  EXPECT_EQ(once, project.Xml());
}

TEST_F(LiveEventApply, ADeletedLiveEventRemovesItsTracesOnly) {
  // The same live event with its deleted flag set; applying it now removes instead of writing.
  auto live = Document(LiveEventXml(" liveeventid=\"301\" internaleventid=\"101\" isdeleted=\"1\""));
  // Besides the two lot groups, the project has an event wexel and two formulas, the second
  // already carrying a deleted mark with a value of its own, to show what happens to marks that
  // exist.
  const TXMLNode project = Project(
      "<qn:event " + Qn + " internaleventid=\"101\"><qn:lotgroups><qn:lotgroup internallotgroupid=\"LG1\"/>"
      "<qn:lotgroup internallotgroupid=\"LG2\"/></qn:lotgroups>"
      "<qn:eventwexels><qn:eventwexel eventwexelid=\"1\"/></qn:eventwexels>"
      "<qn:wexelformulas><qn:formulas><qn:formula formulaid=\"1\"/><qn:formula formulaid=\"2\" deleted=\"x\"/>"
      "</qn:formulas></qn:wexelformulas></qn:event>");
  live->ApplyToEventXML(project);
  // Groups and event wexels move to the deletions list and leave their empty containers behind.
  // Formulas stay where they are and are marked; the mark "x" is not overwritten. The project's
  // own event key remains.
  EXPECT_EQ(
      R"(<qn:event xmlns:qn="quarnel-node-2.2" internaleventid="101"><qn:lotgroups/><qn:eventwexels/>)"
      R"(<qn:wexelformulas><qn:formulas><qn:formula formulaid="1" deleted="true"/>)"
      R"(<qn:formula formulaid="2" deleted="x"/></qn:formulas></qn:wexelformulas><qn:deletions>)"
      R"(<qn:lotgroup xmlns:qn="quarnel-node-2.2" internallotgroupid="LG1" deleted="true"/>)"
      R"(<qn:lotgroup xmlns:qn="quarnel-node-2.2" internallotgroupid="LG2" deleted="true"/>)"
      R"(<qn:eventwexel xmlns:qn="quarnel-node-2.2" eventwexelid="1" deleted="true"/></qn:deletions></qn:event>)",
      project.Xml());
  // After the removal the live event forgets its links too. Its XML is searched for the attribute
  // names, so a key left on any record, whatever its value, is found.
  const std::string xml = live->GetXML();
  for (const char* key : {"internallotid", "internallotgroupid", "internalitemid"})
    EXPECT_EQ(std::string::npos, xml.find(key)) << key << " is left on a record, deleted ones included";
}

// The unsuitable window comes fourth, after windows that could be written, so an unchanged project
// shows that all of them are checked before the first change.
TEST_F(LiveEventApply, StandardWindowsAndLotsAreRefusedBeforeAnythingIsWritten) {
  // Each case adds a window and expects a message naming the culprit, by the window's index or by
  // the lot's display name.
  struct TCase {
    const char* Name;
    std::string ExtraWindows;
    std::string Expected;
  } cases[] = {
      {"standard window",
       "<qn:liveeventbidwindow liveeventbidwindowid=\"35\" bidwindowindex=\"4\" liveeventbidwindowtypeid=\"1\"/>",
       "The bid window 4 is not a Dutch bid window; only Dutch live events can be written into their project."},
      {"standard lot",
       "<qn:liveeventbidwindow liveeventbidwindowid=\"35\" bidwindowindex=\"4\"><qn:liveeventbidwindowlots>"
       "<qn:liveeventbidwindowlot liveeventbidwindowid=\"35\" liveeventlotid=\"26\"/></qn:liveeventbidwindowlots>"
       "</qn:liveeventbidwindow>",
       "The lot Plain is not a Dutch lot; only Dutch live events can be written into their project."},
  };
  for (const TCase& c : cases) {
    // The extra window goes into the base XML; the plain lot 26 is then added to both cases. In
    // the first case no window holds it, and the complaint is about the window.
    std::string xml = LiveEventXml(" liveeventid=\"301\" internaleventid=\"101\"", c.ExtraWindows);
    // A standard lot, held by a Dutch window in the second case.
    xml.replace(xml.find("</qn:liveeventlots>"), 0,
                "<qn:liveeventlot liveeventlotid=\"26\" lotindex=\"4\" displayname=\"Plain\" fieldname=\"Lot6\" "
                "liveeventlottypeid=\"1\" formula=\"1\"/>");
    auto live = Document(xml);
    const TXMLNode project = Project(SavedProject);
    // A wrong exception type would pass through MessageOf and fail the test; if nothing is raised,
    // the returned text does not match the expected message.
    EXPECT_EQ(c.Expected, MessageOf<EQuarnelError>([&] { live->ApplyToEventXML(project); })) << c.Name;
    // The constant is parsed and written out again, so that both sides have gone through the same
    // serialisation and differ only if the project was touched.
    EXPECT_EQ(LoadXML(SavedProject).Xml(), project.Xml()) << c.Name << ": nothing moved or written";
  }
}

// Shows how far an apply gets when the engine fails midway: the identity has been taken over, the
// lot groups have not been started.
TEST_F(LiveEventApply, AnEngineErrorEndsItAfterTheIdentity) {
  std::string xml = LiveEventXml("");
  // 23 is the length of the attribute with its quotes. The live event has no window with index 9,
  // so the engine fails when it looks for its starting window.
  xml.replace(xml.find("startbidwindowindex=\"1\""), 23, "startbidwindowindex=\"9\"");
  auto live = Document(xml);
  const TXMLNode project = Project("<qn:event " + Qn + " internaleventid=\"101\"/>");
  EXPECT_THROW(live->ApplyToEventXML(project), EListError);
  EXPECT_EQ("101", live->GetInternalEventID().GetAsString());
  // The query selects child elements, so attributes written to the project element itself are not
  // covered by this check.
  EXPECT_TRUE(project.SelectSingleNode("*").IsEmpty()) << "no lot group written";
}

}  // namespace

namespace {

// The stand-in's sample: the Dutch project P-620 and its live event 301, whose keys are the
// project's own: saving updates the project's lot group, lots and items in place.
TEST_F(LiveEventApply, TheSampleLiveEventIntoTheSampleProject) {
  const std::string answers = DefaultLocalServiceDataFolder() + "/answers/";
  // Document takes text, so the file is parsed and serialised once before the live event is built
  // from it.
  auto live = Document(LoadXMLFile(answers + "liveevent2.xml").Xml());
  const TXMLNode project = LoadXMLFile(answers + "dutchproject.xml");
  EnsureQnSelection(project);
  // The precondition of this test: both samples carry the same event key, so nothing has to be
  // linked first.
  EXPECT_EQ(GetAttribute(project, "internaleventid"), live->GetInternalEventID().GetAsString());
  live->ApplyToEventXML(project);
  EXPECT_EQ("620", GetAttribute(project, "internaleventid"));
  // One lot group, the project's own, with its times from the engine. No attendee is a bidder
  // outside a session, so the ladder runs to its final price: 16 intervals of 3 minutes.
  ASSERT_EQ(1, project.SelectNodes("qn:lotgroups/qn:lotgroup").Length());
  // Selected by the project's own key, so a group newly made under another key would not be found.
  const TXMLNode group = SelectNode(project, "qn:lotgroups/qn:lotgroup[@internallotgroupid = '6201']");
  // Stops here if the group is missing, since the attribute checks below would then say nothing
  // useful.
  ASSERT_FALSE(group.IsEmpty());
  EXPECT_EQ("2026-10-01T09:00:00", GetAttribute(group, "starttime"));
  // 16 intervals of 3 minutes are 48 minutes after the start at 09:00.
  EXPECT_EQ("2026-10-01T09:48:00", GetAttribute(group, "endtime"));
  EXPECT_EQ("30", GetAttribute(group, "pendingseconds"));
  // Two lots and three items in all: a part that failed to match would have been added and raised
  // these counts.
  EXPECT_EQ(2, project.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot").Length());
  EXPECT_EQ(3, project.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot/qn:items/qn:item").Length());
  // 6201 is the lot's key here, although the lot group above has the same number; the path keeps
  // the two apart.
  const TXMLNode coil = SelectNode(project, "qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = '6201']/qn:items/"
                                            "qn:item[@internalitemid = '6211']");
  ASSERT_FALSE(coil.IsEmpty());
  EXPECT_EQ("Hot-rolled coil", GetAttribute(coil, "description"));
  // The suffix is taken over as it stands, including its leading blank, so the text is " t" and
  // not "t".
  EXPECT_EQ(" t", GetAttribute(coil, "pricedperunits")) << "the unit's suffix";
  EXPECT_EQ("120", GetAttribute(coil, "quantity"));
}

}  // namespace
