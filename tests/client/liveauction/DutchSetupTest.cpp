// The Dutch set-up's model: the lots-and-items commands on a live event, the lot dialog's
// interval table and estimates against hand-computed ladders, the item and live-event dialogs'
// writing rules, and the validations with their messages.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/liveauction/LiveEvent.h"
#include "client/liveauction/UnitMediatorQVDutchItemProperties.h"
#include "client/liveauction/UnitMediatorQVDutchLotProperties.h"
#include "client/liveauction/UnitMediatorQVDutchLotsAndItems.h"
#include "client/liveauction/UnitMediatorQVLiveEventProperties.h"
#include "client/liveauction/UnitQVLiveEvent.h"
#include "platform/rtl/SysUtils.h"
#include "tests/client/projects/MemoryClipboard.h"
#include "tools/localservice/LocalService.h"
#include "tests/client/projects/ProjectsTestSupport.h"

namespace {

using namespace projects_test;

// The exchange rate of 2 and the two significant digits are checked further down: created lots
// take over the digits, and the item dialog multiplies prices by the rate.
const char* const Project =
    "<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"101\" currencyid=\"0\" significantdigits=\"2\" "
    "exchangerate=\"2\"/>";

// A stored Dutch event starting 2026-10-01 09:00 UTC: lot 1 "Coils" (saved, with its saved item
// and window), lot 2 "Sheets" (saved, without item).
std::string StoredEvent(const std::string& extraAttributes = "") {
  // The extra attributes are pasted into the root tag right after a quoted value, so a non-empty
  // string must begin with a space. The pause time and the 12 paused seconds are there so that
  // tests can see them being reset. The internal ids mark records as saved, and the paste test
  // checks that copies lose them.
  return "<qn:liveevent2 xmlns:qn=\"quarnel-node-2.2\" liveeventid=\"301\" liveeventtypeid=\"2\" name=\"Steel\" "
         "starttime=\"2026-10-01T09:00:00\" liveeventbidvalueunitid=\"1\" pausedatetime=\"2026-10-01T09:05:00\"" +
         extraAttributes +
         ">"
         "<qn:dutchliveevent startbidwindowindex=\"1\" startinterval=\"1\" prebufferseconds=\"30\"/>"
         "<qn:liveeventbidvalueunits><qn:liveeventbidvalueunit liveeventbidvalueunitid=\"1\" liveeventid=\"301\"/>"
         "</qn:liveeventbidvalueunits>"
         "<qn:liveeventbidvalues>"
         "<qn:liveeventbidvalue liveeventbidvalueid=\"11\" liveeventid=\"301\" bidvalueindex=\"1\" "
         "displayname=\"Coil price\" fieldname=\"BidValue1\" liveeventbidvalueunitid=\"1\" internalitemid=\"7\">"
         "<qn:item internalitemid=\"7\" description=\"Hot-rolled\"/></qn:liveeventbidvalue>"
         "</qn:liveeventbidvalues>"
         "<qn:liveeventlots>"
         "<qn:liveeventlot liveeventlotid=\"21\" liveeventid=\"301\" lotindex=\"1\" displayname=\"Coils\" "
         "fieldname=\"Lot1\" formula=\"%BidValue1%\" liveeventbidvalueunitid=\"1\" internallotid=\"5\">"
         "<qn:dutchliveeventlot minprice=\"100\" maxprice=\"150\" priceinterval=\"10\"/></qn:liveeventlot>"
         "<qn:liveeventlot liveeventlotid=\"22\" liveeventid=\"301\" lotindex=\"2\" displayname=\"Sheets\" "
         "fieldname=\"Lot2\" formula=\"0\" liveeventbidvalueunitid=\"1\">"
         "<qn:dutchliveeventlot minprice=\"200\" maxprice=\"260\" priceinterval=\"20\"/></qn:liveeventlot>"
         "</qn:liveeventlots>"
         "<qn:liveeventbidwindows>"
         "<qn:liveeventbidwindow liveeventbidwindowid=\"31\" liveeventid=\"301\" bidwindowindex=\"1\" "
         "secondspaused=\"12\" internallotgroupid=\"3\">"
         "<qn:liveeventbidwindowlots><qn:liveeventbidwindowlot liveeventbidwindowid=\"31\" liveeventlotid=\"21\"/>"
         "</qn:liveeventbidwindowlots>"
         "<qn:liveeventbidwindowbidvalues>"
         "<qn:liveeventbidwindowbidvalue liveeventbidwindowid=\"31\" liveeventbidvalueid=\"11\"/>"
         "</qn:liveeventbidwindowbidvalues>"
         "<qn:dutchliveeventbidwindow timeintervalseconds=\"60\" closetypeid=\"0\"/></qn:liveeventbidwindow>"
         "<qn:liveeventbidwindow liveeventbidwindowid=\"32\" liveeventid=\"301\" bidwindowindex=\"2\">"
         "<qn:liveeventbidwindowlots><qn:liveeventbidwindowlot liveeventbidwindowid=\"32\" liveeventlotid=\"22\"/>"
         "</qn:liveeventbidwindowlots>"
         "<qn:dutchliveeventbidwindow timeintervalseconds=\"120\" closetypeid=\"2\"/></qn:liveeventbidwindow>"
         "</qn:liveeventbidwindows>"
         "</qn:liveevent2>";
}

class DutchSetup : public TDataObjectTest {
protected:
  // The order is needed: the data object types are registered before the factory builds the event
  // from XML, and the mediator comes last because it works on that event.
  void SetUp() override {
    TDataObjectTest::SetUp();
    RegisterLiveEventDataObjects();
    // The clipboard's payload is enciphered with the packet key.
    SetPacketKey(LocalServiceTestPacketKey());
    Event = TQVDataObjectFactory::CreateObjectFromXML<TQVLiveEvent>(StoredEvent(), true);
    Mediator = std::make_unique<TMediatorQVDutchLotsAndItems>(*Event, Project, Clipboard);
  }

  TQVLiveEventLot& Lot(const std::string& id) { return *Event->GetLots().FindByID(id); }
  // LiveLots lists the lots by lot index and leaves out those flagged as deleted, so the names
  // show both order and presence.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (TQVLiveEventLot* lot : Mediator->LiveLots()) names.push_back(lot->GetDisplayName().GetAsString());
    return names;
  }
  // Counts in the event's serialized XML and not in the objects, so a test sees what would be
  // stored, including records that are kept but flagged as deleted.
  int Count(const std::string& xpath) {
    const TXMLNode root = LoadXML(Event->GetXML());
    EnsureQnSelection(root);
    return root.SelectNodes(xpath).Length();
  }

  TMemoryClipboard Clipboard;
  std::unique_ptr<TQVLiveEvent> Event;
  // Declared last and therefore destroyed first, while the event and the clipboard it was given
  // still exist.
  std::unique_ptr<TMediatorQVDutchLotsAndItems> Mediator;
};

// ---- Editor commands -------------------------------------------------------------------------

TEST_F(DutchSetup, SetupRefusesEmptyOrBrokenProjectDataAndTakesTheProjectCurrency) {
  for (const char* bad : {"", "   ", "<qn:event"})
    EXPECT_EQ(ErrorOf([&] { TMediatorQVDutchLotsAndItems(*Event, bad, Clipboard); }), "The event data is invalid.")
        << bad;
  // This document is well-formed and passes the first check; it fails later, when the currency id
  // is converted to a number, and so gives a different message.
  EXPECT_EQ(ErrorOf([&] {
              TMediatorQVDutchLotsAndItems(*Event, "<qn:event xmlns:qn=\"quarnel-node-2.2\" currencyid=\"x\"/>",
                                           Clipboard);
            }),
            "'x' is not a valid integer value");
  // The event's own unit is reused; an event without one gets a new unit it points at.
  EXPECT_EQ(Event->GetBidValueUnits().Count(), 1);
  auto bare = TQVDataObjectFactory::CreateObjectFromXML<TQVLiveEvent>(
      "<qn:liveevent2 xmlns:qn=\"quarnel-node-2.2\" liveeventtypeid=\"2\"/>", true);
  // Constructing the mediator is enough to add the missing unit; no command has to be called.
  TMediatorQVDutchLotsAndItems other(*bare, Project, Clipboard);
  ASSERT_EQ(bare->GetBidValueUnits().Count(), 1);
  EXPECT_EQ(bare->GetLiveEventBidValueUnitID().GetAsString(),
            bare->GetBidValueUnits().GetItem(0).GetLiveEventBidValueUnitID().GetAsString());
}

TEST_F(DutchSetup, MovingLotsSwapsLotAndWindowIndexesAndResetsThePause) {
  // Each window has to follow its lot: window 31 holds lot 21, so both go to index 2. If just the
  // lots changed places, the order shown would differ from the order in which the windows run.
  Mediator->SwapLots(Lot("21"), Lot("22"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"Sheets", "Coils"}));
  EXPECT_EQ(Event->GetBidWindows().FindByID("31")->GetBidWindowIndex().GetAsInteger(), 2);
  EXPECT_EQ(Event->GetBidWindows().FindByID("32")->GetBidWindowIndex().GetAsInteger(), 1);
  EXPECT_FALSE(Event->GetPauseDateTime().HasValue());
  // The stored 12 paused seconds belonged to the old order, so they are cleared together with the
  // event's pause time.
  EXPECT_EQ(Event->GetBidWindows().FindByID("31")->GetSecondsPaused().GetAsFloat(), 0);
  // Renumbering after a drop gives lots and windows the same indexes.
  Mediator->SetLotIndex(Lot("21"), 1);
  Mediator->SetLotIndex(Lot("22"), 2);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Coils", "Sheets"}));
  EXPECT_EQ(Event->GetBidWindows().FindByID("32")->GetBidWindowIndex().GetAsInteger(), 2);
}

TEST_F(DutchSetup, DeletingSavedRecordsFlagsThemAndNewRecordsLeaveTheDocument) {
  // A new lot and its window go at once; the saved ones stay untouched.
  TQVLiveEventLot& created = Mediator->CreateLot();
  // New lots are appended after the two stored ones. Creating a lot also creates its window, hence
  // three windows below.
  EXPECT_EQ(created.GetLotIndex().GetAsInteger(), 3);
  EXPECT_EQ(created.GetSignificantDigits().GetAsInteger(), 2);
  EXPECT_EQ(Event->GetBidWindows().Count(), 3);
  Mediator->DeleteLot(&created);
  // Records that were never saved are removed outright, since there is nothing stored that would
  // have to be deleted later.
  EXPECT_EQ(Event->GetLots().Count(), 2);
  EXPECT_EQ(Event->GetBidWindows().Count(), 2);

  // A saved lot with its saved item: lot, window, item and link are flagged, lot 2 moves up.
  Mediator->DeleteLot(&Lot("21"));
  // Saved records stay in the document with isdeleted='1', so the stored event still says which
  // ones to delete. Lot, window, item and link each need the flag, because they are separate
  // records.
  EXPECT_EQ(Count("qn:liveeventlots/qn:liveeventlot[@isdeleted='1']"), 1);
  EXPECT_EQ(Count("qn:liveeventbidwindows/qn:liveeventbidwindow[@isdeleted='1']"), 1);
  EXPECT_EQ(Count("qn:liveeventbidvalues/qn:liveeventbidvalue[@isdeleted='1']"), 1);
  EXPECT_EQ(Count("qn:liveeventbidwindows/qn:liveeventbidwindow[@liveeventbidwindowid='31']"
                  "/qn:liveeventbidwindowlots/qn:liveeventbidwindowlot[@isdeleted='1']"),
            1);
  // The remaining lot closes the gap in the numbering, and its window gets the same new index.
  EXPECT_EQ(Lot("22").GetLotIndex().GetAsInteger(), 1);
  EXPECT_EQ(Event->GetBidWindows().FindByID("32")->GetBidWindowIndex().GetAsInteger(), 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Sheets"}));
}

TEST_F(DutchSetup, DeletingAnItemDetachesItFromItsLotAndWindow) {
  Mediator->DeleteBidValue(Event->GetBidValues().FindByID("11"));
  // A formula of "0" is how a lot without item is written, as stored lot 22 shows. Leaving the old
  // formula would make the lot refer to a deleted bid value.
  EXPECT_EQ(Lot("21").GetFormula().GetAsString(), "0");
  EXPECT_EQ(Mediator->GetLotBidValue(Lot("21")), nullptr);
  EXPECT_EQ(Count("qn:liveeventbidvalues/qn:liveeventbidvalue[@liveeventbidvalueid='11'][@isdeleted='1']"), 1);
  // The link may be flagged or gone; what matters is that no window in the whole document keeps an
  // active one.
  EXPECT_EQ(Count("//qn:liveeventbidwindowbidvalue[not(@isdeleted)]"), 0);
}

TEST_F(DutchSetup, ItemsMoveOnlyToLotsWithoutItem) {
  TQVLiveEventBidValue* item = Event->GetBidValues().FindByID("11");
  Mediator->MoveBidValue(*item, Lot("22"));
  // Comparing pointers shows that the item itself was moved and not replaced by a copy. The window
  // links move with it, from window 31 to window 32.
  EXPECT_EQ(Mediator->GetLotBidValue(Lot("22")), item);
  EXPECT_EQ(Mediator->GetLotBidValue(Lot("21")), nullptr);
  EXPECT_TRUE(Event->GetBidWindows().FindByID("32")->ContainsBidValue(item));
  EXPECT_FALSE(Event->GetBidWindows().FindByID("31")->ContainsBidValue(item));
  EXPECT_EQ(ErrorOf([&] { Mediator->CheckLotHasNoItem(Lot("22")); }), "This lot already has an item.");
}

TEST_F(DutchSetup, CopiedLotPastedTwiceGivesTwoIndependentLotsWithTheirOwnWindowsAndItems) {
  // One copy serves two pastes, first onto the event and then onto another lot. Both targets
  // append a new lot at the end, so the pasted lots are at positions 2 and 3 of the list, with
  // indexes 3 and 4.
  Mediator->Copy(Lot("21"));
  ASSERT_TRUE(Mediator->CanPaste(Event.get()));
  ASSERT_TRUE(Mediator->Paste(Event.get()));
  ASSERT_TRUE(Mediator->Paste(&Lot("22")));
  const std::vector<TQVLiveEventLot*> lots = Mediator->LiveLots();
  ASSERT_EQ(lots.size(), 4u);
  std::vector<std::string> fields, windows, items;
  for (size_t i = 2; i < 4; ++i) {
    TQVLiveEventLot& lot = *lots[i];
    EXPECT_EQ(lot.GetDisplayName().GetAsString(), "Copy of Coils");
    EXPECT_EQ(lot.GetLotIndex().GetAsInteger(), static_cast<int>(i) + 1);
    // The copy gets a temporary id and loses the saved internal ids. If it kept them, storing it
    // could be mistaken for a change to the original lot, window or item.
    EXPECT_TRUE(lot.GetLiveEventLotID().IsTemporaryID());
    EXPECT_TRUE(lot.GetInternalLotID().GetAsString().empty());
    TQVLiveEventBidWindow* window = Mediator->GetLotBidWindow(lot);
    TQVLiveEventBidValue* item = Mediator->GetLotBidValue(lot);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(window->GetBidWindowIndex().GetAsInteger(), lot.GetLotIndex().GetAsInteger());
    EXPECT_TRUE(window->GetInternalLotGroupID().GetAsString().empty());
    // The interval length is stored in the window and not in the lot, so this shows that the
    // settings of window 31 were copied too.
    EXPECT_EQ(dynamic_cast<TQVDutchLiveEventBidWindowHelper&>(window->GetHelper()).GetTimeIntervalSeconds().GetAsInteger(),
              60);
    // The window holds the pasted item and nothing of the original's.
    EXPECT_EQ(window->GetBidValueLinks().Count(), 1);
    EXPECT_TRUE(window->ContainsBidValue(item));
    EXPECT_EQ(item->GetDisplayName().GetAsString(), "Copy of Coil price");
    EXPECT_TRUE(item->GetInternalItemID().GetAsString().empty());
    // The formula has to name the pasted item's own field. A formula copied unchanged would still
    // read "%BidValue1%" and make the new lot follow the original's price.
    EXPECT_EQ(lot.GetFormula().GetAsString(), "%" + item->GetFieldName().GetAsString() + "%");
    fields.push_back(lot.GetFieldName().GetAsString());
    windows.push_back(window->GetLiveEventBidWindowID().GetAsString());
    items.push_back(item->GetLiveEventBidValueID().GetAsString());
  }
  EXPECT_EQ(fields, (std::vector<std::string>{"Lot3", "Lot4"}));
  EXPECT_NE(windows[0], windows[1]);
  EXPECT_NE(items[0], items[1]);
  // The original keeps its window and item.
  EXPECT_EQ(Event->GetBidWindows().FindByID("31")->GetBidValueLinks().Count(), 1);
  // The whole event still loads into the engine (every link names a record).
  EXPECT_EQ(Mediator->GetIntervalCount(*Mediator->GetLotBidWindow(*lots[3])), 5);
}

TEST_F(DutchSetup, CutLotPastedAfterItsDeletionLoadsAndAnItemPastesOnlyOntoAFreeLot) {
  TQVLiveEventLot& created = Mediator->CreateLot();
  Mediator->AttachBidValue(created, Mediator->CreateBidValue(*Event));
  // The copy is taken while the lot still exists, and the lot is deleted after the paste, which is
  // the order of a cut and paste in the editor.
  Mediator->Copy(created);
  // The editor deletes the cut node after the paste; the new item's link must not survive.
  ASSERT_TRUE(Mediator->Paste(Event.get()));
  Mediator->DeleteLot(&created);
  // Loading resolves each link to its record, so a link left over from the deleted unsaved item
  // would make it fail.
  EXPECT_NO_THROW(LoadDutchEngine(*Event));

  Mediator->Copy(*Event->GetBidValues().FindByID("11"));
  // An item needs a lot to belong to, and a lot holds one item at most. Lot 21 is taken and the
  // event itself is no lot, which leaves lot 22 as the one valid target here.
  EXPECT_FALSE(Mediator->CanPaste(&Lot("21")));
  EXPECT_FALSE(Mediator->CanPaste(Event.get()));
  EXPECT_TRUE(Mediator->CanPaste(&Lot("22")));
  ASSERT_TRUE(Mediator->Paste(&Lot("22")));
  TQVLiveEventBidValue* pasted = Mediator->GetLotBidValue(Lot("22"));
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(pasted->GetDisplayName().GetAsString(), "Copy of Coil price");
  EXPECT_TRUE(Event->GetBidWindows().FindByID("32")->ContainsBidValue(pasted));
}

TEST_F(DutchSetup, EditingThroughACopyChangesNothingUntilTheCopyIsTakenOver) {
  // The copy is a complete event of its own, so edits to its lots stay out of the original until
  // ReplaceLot brings them over.
  std::unique_ptr<TQVLiveEvent> copy = Mediator->CopyLiveEvent(*Event);
  copy->GetLots().FindByID("21")->GetDisplayName().SetAsString("Changed");
  EXPECT_EQ(Lot("21").GetDisplayName().GetAsString(), "Coils");
  // Taking over a lot whose prices changed resets the pause.
  TQVLiveEventLot& copied = *copy->GetLots().FindByID("21");
  // Raising the maximum from 150 to 170 lengthens the ladder from five intervals to seven, so a
  // pause recorded on the old ladder no longer fits.
  dynamic_cast<TQVDutchLiveEventLotHelper&>(copied.GetHelper()).GetMaxPrice().SetAsFloat(170);
  Mediator->ReplaceLot(copied, Lot("21"));
  EXPECT_EQ(Lot("21").GetDisplayName().GetAsString(), "Changed");
  EXPECT_FALSE(Event->GetPauseDateTime().HasValue());
  // Exactly one lot has the new name in the document: the original was updated and no second lot
  // was added.
  EXPECT_EQ(Count("qn:liveeventlots/qn:liveeventlot[@displayname='Changed']"), 1);
}

TEST_F(DutchSetup, PreviewOfALotCarriesItsLadderAndCloseType) {
  const TXMLNode lot = LoadXML(Mediator->GetPreviewXML(Lot("21")));
  EXPECT_EQ(lot.GetAttribute("numberofintervals"), "5");
  // The lot has no significant digits of its own.
  EXPECT_EQ(lot.GetAttribute("startingrange"), "100-110");
  EXPECT_EQ(lot.GetAttribute("finalrange"), "140-150");
  EXPECT_EQ(lot.GetAttribute("timeinterval"), "60");
  EXPECT_EQ(lot.GetAttribute("closetype"), "Immediate with Bid");
  // A lot without prices: "-" and one interval.
  TQVLiveEventLot& created = Mediator->CreateLot();
  const TXMLNode empty = LoadXML(Mediator->GetPreviewXML(created));
  // A new lot has equal prices, which the engine counts as one interval even without a price step.
  // The ranges are shown as "-" so that they don't look like real prices.
  EXPECT_EQ(empty.GetAttribute("startingrange"), "-");
  EXPECT_EQ(empty.GetAttribute("finalrange"), "-");
  EXPECT_EQ(empty.GetAttribute("numberofintervals"), "1");
}

TEST_F(DutchSetup, ValidationRefusesNoLotsAndLotsWithoutItemAndIgnoresDeletedLots) {
  std::string message;
  // Lot "Coils" has an item and passes, so the message names "Sheets", the first lot without one.
  EXPECT_FALSE(Mediator->Validate(message));
  EXPECT_EQ(message, "Lot \"Sheets\" must contain an item before continuing.");
  Mediator->DeleteLot(&Lot("22"));
  EXPECT_TRUE(Mediator->Validate(message));
  // The message still held the previous refusal; a successful validation must empty it.
  EXPECT_EQ(message, "");
  Mediator->DeleteLot(&Lot("21"));
  // Both lots are still in the document but flagged as deleted, so counting the stored records
  // would wrongly find two.
  EXPECT_FALSE(Mediator->Validate(message));
  EXPECT_EQ(message, "The project must have at least one Dutch lot.  Please try again.");
}

// ---- Lot dialog ------------------------------------------------------------------------------

struct TLadderCase {
  // Ranges lists the table's rows from top to bottom, so a falling ladder starts with its highest
  // range. LengthSeconds is given separately because it cannot always be derived from the number
  // of rows: the gap cases have seven rows but end after six intervals, 360 seconds.
  int Direction;
  int CloseType;
  double Min, Max, Step, Gap;
  std::vector<std::string> Ranges;
  long long LengthSeconds;
};

TEST_F(DutchSetup, IntervalTableMatchesTheHandComputedLadder) {
  const TLadderCase cases[] = {
      // Rising from the minimum, 60 s a step: five steps of 10.
      {0, 0, 100, 150, 10, 0, {"100.00-110.00", "110.00-120.00", "120.00-130.00", "130.00-140.00", "140.00-150.00"}, 300},
      // Falling from the maximum: the same steps from the top.
      {1, 0, 100, 150, 10, 0, {"140.00-150.00", "130.00-140.00", "120.00-130.00", "110.00-120.00", "100.00-110.00"}, 300},
      // Without bids every closing kind ends with the final price's interval.
      {0, 2, 100, 150, 10, 0, {"100.00-110.00", "110.00-120.00", "120.00-130.00", "130.00-140.00", "140.00-150.00"}, 300},
      {1, 2, 100, 130, 10, 0, {"120.00-130.00", "110.00-120.00", "100.00-110.00"}, 180},
      // Gaps: 90 / 15 is whole, so a seventh interval 190-190; the final price lies in the sixth.
      {0, 0, 100, 190, 10, 5,
       {"100.00-110.00", "115.00-125.00", "130.00-140.00", "145.00-155.00", "160.00-170.00", "175.00-185.00",
        "190.00-190.00"},
       360},
      {1, 2, 100, 190, 10, 5,
       {"180.00-190.00", "165.00-175.00", "150.00-160.00", "135.00-145.00", "120.00-130.00", "105.00-115.00",
        "100.00-100.00"},
       360},
      // Equal prices: exactly one row.
      {0, 0, 120, 120, 10, 0, {"120.00-120.00"}, 60},
  };
  // The event stores its start in UTC and the dialog shows local time, so the expected start is
  // converted as well. Without that the test would pass in the UTC time zone alone.
  const TDateTime start = UTCToLocalDateTime(EncodeDate(2026, 10, 1) + EncodeTime(9, 0, 0, 0));
  for (const TLadderCase& c : cases) {
    SCOPED_TRACE("direction " + std::to_string(c.Direction) + " close " + std::to_string(c.CloseType) + " max " +
                 std::to_string(c.Max) + " gap " + std::to_string(c.Gap));
    // Each case starts from a newly built event, since the dialog writes its settings into the lot
    // and window it is given.
    auto event = TQVDataObjectFactory::CreateObjectFromXML<TQVLiveEvent>(StoredEvent(), true);
    TQVLiveEventLot& lot = *event->GetLots().FindByID("21");
    TQVLiveEventBidWindow& window = *event->GetBidWindows().FindByID("31");
    TQVLiveEventBidValue& item = *event->GetBidValues().FindByID("11");
    // Two digits make the prices appear as "100.00"; the stored item does not set any.
    item.GetSignificantDigits().SetAsInteger(2);
    dynamic_cast<TQVDutchLiveEventLotHelper&>(lot.GetHelper()).GetPriceGap().SetAsFloat(c.Gap);
    lot.GetBidDirectionID().SetAsInteger(c.Direction);
    // The stored pause and its 12 paused seconds would shift the times, so both are cleared before
    // the rows are compared with a start of exactly 09:00 UTC.
    event->GetPauseDateTime().Clear();
    window.GetSecondsPaused().SetAsFloat(0);
    TMediatorQVDutchLotProperties dialog(lot, LoadXML(Project), *event, window, &item);
    dialog.SetMinimumPrice(c.Min);
    dialog.SetMaximumPrice(c.Max);
    dialog.SetPriceInterval(c.Step);
    dialog.SetCloseType(c.CloseType);
    // The table is not updated by the setters here; it is computed once the prices, step and close
    // type are in place.
    dialog.ComputeIntervals();
    ASSERT_EQ(dialog.GetIntervalCount(), static_cast<int>(c.Ranges.size()));
    for (int i = 0; i < dialog.GetIntervalCount(); ++i) {
      const TBidInterval& row = dialog.GetInterval(i);
      EXPECT_EQ(row.LowerPrice + "-" + row.UpperPrice, c.Ranges[static_cast<size_t>(i)]) << "row " << i + 1;
      // Row i starts i minutes after the event. The factor 86400 turns the day fraction into
      // seconds, and rounding removes the floating-point error.
      EXPECT_EQ(std::llround((row.StartTime - start) * 86400), i * 60LL) << "row " << i + 1;
      EXPECT_EQ(std::llround((row.EndTime - row.StartTime) * 86400), 60LL) << "row " << i + 1;
    }
    long long length = 0;
    ASSERT_TRUE(dialog.GetEstimatedLengthSeconds(length));
    // The length runs to the close of the final price's interval. From 100 to 190 with a step of
    // 15 that is interval 6, so 6 * 60 = 360 seconds, although the table has a seventh row.
    EXPECT_EQ(length, c.LengthSeconds);
    EXPECT_EQ(dialog.GetEstimatedStart(), DateTimeToStr(start));
    EXPECT_EQ(dialog.GetEstimatedEnd(), DateTimeToStr(start + c.LengthSeconds / 86400.0));
  }
}

TEST_F(DutchSetup, LotDialogFieldsValidationAndTheTemporaryItem) {
  TQVLiveEventLot& lot = Mediator->CreateLot();
  TQVLiveEventBidWindow& window = *Mediator->GetLotBidWindow(lot);
  const int valuesBefore = Event->GetBidValues().Count();
  {
    // With no item passed, the dialog adds a temporary bid value so that the ladder can be
    // computed. The surrounding block ends the dialog's life before the checks below, because its
    // destructor is what removes that value.
    TMediatorQVDutchLotProperties dialog(lot, Mediator->ProjectElement(), *Event, window, nullptr);
    EXPECT_TRUE(dialog.HasTemporaryItem());
    EXPECT_EQ(Event->GetBidValues().Count(), valuesBefore + 1);
    EXPECT_TRUE(dialog.IsModified());
    // Fractions of a second are cut off and not rounded: 5.9 becomes 5.
    dialog.SetTimeInterval(2, 5.9);
    EXPECT_EQ(dialog.GetTimeIntervalMinutes(), 2);
    EXPECT_EQ(dialog.GetTimeIntervalSeconds(), 5);
    std::string message;
    // Each row breaks one rule and sets all four fields, so nothing carries over from the row
    // before. In the third row both prices are 0, which is a valid range, and so the check for a
    // zero maximum is reached.
    const struct {
      const char* Name;
      double Min, Max, Step;
      const char* Message;
    } refusals[] = {
        {"", 1, 2, 1, "The lot name cannot be blank. Please set the lot name and try again."},
        {"Plates", 20, 10, 1,
         "The minimum price must be less than or equal to the amount of the maximum price.  Please adjust the setting "
         "and try again."},
        {"Plates", 0, 0, 1, "The maximum price cannot be zero. Please adjust the setting and try again."},
        {"Plates", 10, 20, 0, "The bid interval must be greater than zero.  Please adjust the setting and try again."},
        {"Plates", 10, 20, 5, ""},
    };
    for (const auto& r : refusals) {
      dialog.SetLotName(r.Name);
      dialog.SetMinimumPrice(r.Min);
      dialog.SetMaximumPrice(r.Max);
      dialog.SetPriceInterval(r.Step);
      EXPECT_EQ(dialog.Validate(message), std::string(r.Message).empty());
      EXPECT_EQ(message, r.Message);
    }
    // A range the engine refuses leaves the table empty instead of failing.
    dialog.SetMinimumPrice(30);
    dialog.ComputeIntervals();
    // The last valid row left the maximum at 20, so a minimum of 30 turns the range around. The
    // table is emptied, and the dialog stays usable while the user is still typing. The zero step
    // below is handled in the same way.
    EXPECT_EQ(dialog.GetIntervalCount(), 0);
    dialog.SetMinimumPrice(10);
    dialog.SetPriceInterval(0);
    dialog.ComputeIntervals();
    EXPECT_EQ(dialog.GetIntervalCount(), 0);
  }
  // Closing the dialog of a lot without item leaves no bid value behind.
  EXPECT_EQ(Event->GetBidValues().Count(), valuesBefore);
  // The temporary item leaves no trace in the lot or the window either: a formula or link that
  // still named it would refer to a missing record.
  EXPECT_EQ(lot.GetFormula().GetAsString(), "0");
  EXPECT_EQ(window.GetBidValueLinks().Count(), 0);
}

TEST_F(DutchSetup, AdvancedCurrencyAddsOneUnitAndReusesItAfterwards) {
  TQVLiveEventLot& lot = Lot("21");
  TQVLiveEventBidValue& item = *Event->GetBidValues().FindByID("11");
  TMediatorQVDutchLotProperties dialog(lot, Mediator->ProjectElement(), *Event, *Event->GetBidWindows().FindByID("31"),
                                       &item);
  const TXMLNode advanced = LoadXML(dialog.GetAdvancedLotXML());
  EXPECT_EQ(advanced.GetAttribute("haslotitem"), "1");
  EXPECT_EQ(advanced.GetAttribute("currencyid"), "0");
  // Currency 4 has no unit in the event yet, so a second one is added. The lot and its item must
  // share it, or the ladder and the bids would be in different currencies.
  dialog.ApplyAdvancedSettings(LoadXML("<qn:lot xmlns:qn=\"quarnel-node-2.2\" significantdigits=\"3\" currencyid=\"4\"/>"));
  EXPECT_EQ(lot.GetSignificantDigits().GetAsInteger(), 3);
  ASSERT_EQ(Event->GetBidValueUnits().Count(), 2);
  const std::string added = item.GetLiveEventBidValueUnitID().GetAsString();
  EXPECT_EQ(lot.GetLiveEventBidValueUnitID().GetAsString(), added);
  // The event's own unit stays in use; going back reuses it and no third unit is made.
  dialog.SetItemCurrency(0);
  // Unit 1 is the event's own and stands for the project's currency 0, so it is found again and
  // not created a second time.
  EXPECT_EQ(item.GetLiveEventBidValueUnitID().GetAsString(), "1");
  dialog.SetItemCurrency(4);
  EXPECT_EQ(Event->GetBidValueUnits().Count(), 2);
}

// ---- Item dialog -----------------------------------------------------------------------------

TEST_F(DutchSetup, ItemDialogMapsPricesUnitsAndDescription) {
  TQVLiveEventBidValue& item = *Event->GetBidValues().FindByID("11");
  item.GetOriginalValue().SetAsFloat(10);
  TMediatorQVDutchItemProperties dialog(*Event, item);
  const double rate = ExchangeRateOf(Mediator->GetExchangeRate());
  EXPECT_EQ(rate, 2);
  // The event stores prices before conversion: the dialog shows 10 * 2 = 20 and divides by the
  // rate when writing. Writing back the price just read must therefore leave 10 unchanged, and
  // entering 30 stores 15.
  EXPECT_EQ(dialog.GetOriginalPrice(rate), 20);
  dialog.SetOriginalPrice(dialog.GetOriginalPrice(rate), rate);
  EXPECT_EQ(item.GetOriginalValue().GetAsFloat(), 10);
  dialog.SetOriginalPrice(30, rate);
  EXPECT_EQ(item.GetOriginalValue().GetAsFloat(), 15);
  // An empty exchange rate counts as 1, so prices pass through unchanged and a division by zero
  // cannot arise.
  EXPECT_EQ(ExchangeRateOf(""), 1);

  // No unit yet: a new, empty one at once; OK reuses exactly "boxes" and adds "Boxes".
  EXPECT_EQ(dialog.GetUnitSuffix(), "");
  // Reading the suffix is enough to add the empty unit, so even a getter of this dialog can change
  // the event.
  ASSERT_EQ(Event->GetUnits().Count(), 1);
  dialog.SetUnitSuffix("boxes");
  // A new suffix adds a unit and leaves the existing one as it was, because other items may use
  // the same unit. The lookup is case-sensitive, which is why "Boxes" makes a third.
  EXPECT_EQ(Event->GetUnits().Count(), 2);
  const std::string boxes = item.GetLiveEventUnitID().GetAsString();
  dialog.SetUnitSuffix("boxes");
  EXPECT_EQ(item.GetLiveEventUnitID().GetAsString(), boxes);
  dialog.SetUnitSuffix("Boxes");
  EXPECT_EQ(Event->GetUnits().Count(), 3);
  EXPECT_NE(item.GetLiveEventUnitID().GetAsString(), boxes);

  dialog.SetDescription("first\r\nsecond");
  // Line breaks are stored as HTML and turned back into CR LF when read, so the text box shows
  // what was typed.
  EXPECT_EQ(item.GetItem().GetDescription().GetAsString(), "first<br />second");
  EXPECT_EQ(dialog.GetDescription(), "first\r\nsecond");
  // A weight that was never set is reported as no value, which keeps it apart from a weight of 0.
  EXPECT_FALSE(dialog.GetWeight().has_value());
  dialog.SetWeight(2.5);
  EXPECT_EQ(dialog.GetWeight(), 2.5);

  std::string message;
  dialog.SetItemName("");
  dialog.SetPricedPer(0);
  // Both fields are wrong at this point. The "priced per" check comes first, so the blank name is
  // reported only after that field is corrected.
  EXPECT_FALSE(dialog.Validate(message));
  EXPECT_EQ(message, "The \"priced per\" field cannot be zero.  If you are unsure, enter a \"1\".");
  dialog.SetPricedPer(1);
  EXPECT_FALSE(dialog.Validate(message));
  EXPECT_EQ(message, "The \"name\" field cannot be blank.  Please enter a \"name\" and try again.");
}

// ---- Live-event dialog -----------------------------------------------------------------------

TEST_F(DutchSetup, DirectionAndLotBufferGoIntoEveryRecord) {
  TMediatorQVLiveEventProperties general(*Event);
  general.SetDirection(1);
  // The direction is stored in the event, the lots and the bid values, and the records have to
  // agree, since a lot rising in one place and falling in another would have no clear ladder.
  // Turning it around also voids a recorded pause.
  EXPECT_EQ(Event->GetBidDirectionID().GetAsInteger(), 1);
  EXPECT_EQ(Lot("22").GetBidDirectionID().GetAsInteger(), 1);
  EXPECT_EQ(Event->GetBidValues().FindByID("11")->GetBidDirectionID().GetAsInteger(), 1);
  EXPECT_FALSE(Event->GetPauseDateTime().HasValue());

  TMediatorQVDutchLiveEventProperties times(*Event);
  times.SetLotBufferMinutes(2);
  times.SetLotBufferSeconds(15);
  // Minutes and seconds are entered apart but stored as one number: 2 * 60 + 15 = 135. Setting the
  // seconds must keep the minutes set before.
  EXPECT_EQ(dynamic_cast<TQVDutchLiveEventHelper&>(Event->GetHelper()).GetPreBufferSeconds().GetAsInteger(), 135);
  for (const char* id : {"31", "32"})
    EXPECT_EQ(dynamic_cast<TQVDutchLiveEventBidWindowHelper&>(Event->GetBidWindows().FindByID(id)->GetHelper())
                  .GetPreBufferSeconds()
                  .GetAsInteger(),
              135);
  EXPECT_EQ(times.GetLotNames(), (std::vector<std::string>{"Coils", "Sheets"}));
  // 10 to 20 in steps of 3 offers four intervals; equal prices none.
  auto& sheets = dynamic_cast<TQVDutchLiveEventLotHelper&>(Lot("22").GetHelper());
  sheets.GetMinPrice().SetAsFloat(10);
  sheets.GetMaxPrice().SetAsFloat(20);
  sheets.GetPriceInterval().SetAsFloat(3);
  // Indexes count from 0 here, so 1 is "Sheets". The range of 10 in steps of 3 gives 3.33, rounded
  // up to 4. For equal prices the estimate is 0, unlike the engine, which counts one interval.
  EXPECT_EQ(times.EstimateIntervalCount(1), 4);
  sheets.GetMaxPrice().SetAsFloat(10);
  EXPECT_EQ(times.EstimateIntervalCount(1), 0);
  // A stored event whose start has passed opens locked.
  EXPECT_TRUE(times.IsLocked());
}

TEST_F(DutchSetup, LiveEventDialogValidationMessages) {
  auto fresh = TQVDataObjectFactory::CreateObjectFromXML<TQVLiveEvent>(
      "<qn:liveevent2 xmlns:qn=\"quarnel-node-2.2\"/>", true);
  TMediatorQVLiveEventProperties general(*fresh);
  general.ApplyDefaults();
  EXPECT_EQ(general.GetName(), "Live Event");
  EXPECT_EQ(general.GetType(), LiveEventTypeDutch);
  std::string message;
  general.SetName("");
  // For an event that was never stored, the message just asks to complete the setup; for a stored
  // event it lists the missing fields by name.
  EXPECT_FALSE(general.Validate(message));
  EXPECT_EQ(message, "You must complete this initial setup");
  TMediatorQVDutchLiveEventProperties freshTimes(*fresh);
  EXPECT_FALSE(freshTimes.IsLocked());
  EXPECT_FALSE(freshTimes.Validate(message, false, false));
  EXPECT_EQ(message, "You must complete this initial setup");

  TMediatorQVLiveEventProperties stored(*Event);
  stored.SetName("");
  EXPECT_FALSE(stored.Validate(message));
  EXPECT_EQ(message, "The following fields are required: ('Event Name' ).");
  TMediatorQVDutchLiveEventProperties times(*Event);
  // The start time and the start lot are both missing, with index 0 meaning that no lot is chosen.
  // One message names both, so the user can correct them together.
  Event->GetStartTime().Clear();
  times.SetStartLotIndex(0);
  EXPECT_FALSE(times.Validate(message, false, false));
  EXPECT_EQ(message, "The following fields are required: ('Start Time' 'Start At').");
  times.SetStartTime(Now());
  times.SetStartLotIndex(1);
  // The required fields are filled now, so the check for automatic bids is reached. The second
  // argument says that such bids are wanted and the third whether they have a start date: true
  // with false is refused, true with true passes.
  EXPECT_FALSE(times.Validate(message, true, false));
  EXPECT_EQ(message, "Enter a start date for automatic proxy bids.");
  EXPECT_TRUE(times.Validate(message, true, true));
}

}  // namespace
