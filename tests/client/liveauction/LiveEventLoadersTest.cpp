// Loading the auction engine from a live-event document: the factories' choices, defaults of
// absent attributes, deleted records, overrides, ordering and every failure of a load.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/liveauction/LiveEventBids.h"
#include "client/liveauction/LiveEventLoaders.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/liveauction/LiveAuctionTestSupport.h"
#include "tests/client/projects/ProjectsTestSupport.h"

namespace {

using namespace projects_test;

// Role 11 holds the bidder right; an attendee without permissions is no bidder.
std::string Bidder(int userId) {
  // Belongs inside an attendee element. The role grants nothing by itself; its rights come from
  // the permissionroles answer that SetUp gives the service.
  return permission_test::PermissionsXml(301, 1, 11, userId, {}, false, false);
}

// Extra content goes before the fixed children, so a repeated element comes first in the document.
// The failure cases rely on this: a second qn:dutchliveevent with start index 2 is the one the
// load follows.
std::string EventXml(const std::string& typeAttributes = " liveeventtypeid=\"2\"", const std::string& extra = "") {
  // The records are out of order on purpose, with lot indexes running 3, 1, 2, 2, 4, so that
  // sorting shows. Bid values, lots, attendees and bids each hold one deleted record. Attendee and
  // user identifiers overlap: 43 is the user of attendee 41 and also the identifier of the deleted
  // attendee.
  return "<qn:liveevent2 " + Qn + " liveeventid=\"301\" starttime=\"2026-10-01T09:00:00\"" + typeAttributes +
         ">" + extra +
         "<qn:dutchliveevent startbidwindowindex=\"1\"/>"
         "<qn:liveeventbidvalueunits><qn:liveeventbidvalueunit liveeventbidvalueunitid=\"1\" prefix=\"EUR \" "
         "currencyid=\"3\"/></qn:liveeventbidvalueunits>"
         "<qn:liveeventunits><qn:liveeventunit liveeventunitid=\"1\" suffix=\" t\"/></qn:liveeventunits>"
         "<qn:liveeventbidvalues>"
         "<qn:liveeventbidvalue liveeventbidvalueid=\"11\" bidvalueindex=\"2\" fieldname=\"BV1\" quantity=\"120\" "
         "liveeventbidvalueunitid=\"1\" liveeventunitid=\"1\" originalvalue=\"540\" minvalue=\"1\" "
         "bidderscanview=\"1\" bidderscanmodify=\"1\"/>"
         "<qn:liveeventbidvalue liveeventbidvalueid=\"12\" bidvalueindex=\"1\" fieldname=\"BV2\"/>"
         "<qn:liveeventbidvalue liveeventbidvalueid=\"13\" bidvalueindex=\"3\" fieldname=\"BV3\" isdeleted=\"1\"/>"
         "</qn:liveeventbidvalues>"
         "<qn:liveeventlots>"
         "<qn:liveeventlot liveeventlotid=\"23\" lotindex=\"3\" fieldname=\"Lot3\" formula=\"%BV3%\"/>"
         "<qn:liveeventlot liveeventlotid=\"21\" lotindex=\"1\" fieldname=\"Lot1\" formula=\"%BV1% * 2\" "
         "liveeventbidvalueunitid=\"1\" biddirectionid=\"1\" transparentbidvalueid=\"11\">"
         "<qn:dutchliveeventlot minprice=\"480\" maxprice=\"560\" priceinterval=\"5\" pricegap=\"1\"/>"
         "</qn:liveeventlot>"
         "<qn:liveeventlot liveeventlotid=\"22\" lotindex=\"2\" fieldname=\"Lot2\" formula=\"%BV2%\"/>"
         "<qn:liveeventlot liveeventlotid=\"24\" lotindex=\"2\" fieldname=\"Lot4\" formula=\"%BV2%\" "
         "liveeventlottypeid=\"1\"/>"
         "<qn:liveeventlot liveeventlotid=\"25\" lotindex=\"4\" fieldname=\"Lot5\" formula=\"1\" isdeleted=\"1\"/>"
         "</qn:liveeventlots>"
         "<qn:liveeventbidwindows>"
         "<qn:liveeventbidwindow liveeventbidwindowid=\"31\" bidwindowindex=\"1\" pendingseconds=\"15\">"
         "<qn:liveeventbidwindowlots>"
         "<qn:liveeventbidwindowlot liveeventbidwindowid=\"31\" liveeventlotid=\"22\"/>"
         "<qn:liveeventbidwindowlot liveeventbidwindowid=\"31\" liveeventlotid=\"21\"/>"
         "<qn:liveeventbidwindowlot liveeventbidwindowid=\"31\" liveeventlotid=\"25\"/>"
         "</qn:liveeventbidwindowlots>"
         "<qn:liveeventbidwindowbidvalues>"
         "<qn:liveeventbidwindowbidvalue liveeventbidwindowid=\"31\" liveeventbidvalueid=\"13\"/>"
         "<qn:liveeventbidwindowbidvalue liveeventbidwindowid=\"31\" liveeventbidvalueid=\"12\"/>"
         "<qn:liveeventbidwindowbidvalue liveeventbidwindowid=\"31\" liveeventbidvalueid=\"11\"/>"
         "</qn:liveeventbidwindowbidvalues>"
         "</qn:liveeventbidwindow>"
         "<qn:liveeventbidwindow liveeventbidwindowid=\"32\" bidwindowindex=\"2\" liveeventbidwindowtypeid=\"1\"/>"
         "</qn:liveeventbidwindows>"
         "<qn:liveeventattendees>"
         "<qn:liveeventattendee liveeventattendeeid=\"41\" userid=\"43\" bidderid=\"2\" isenabled=\"1\" "
         "companyname=\"Bids Inc\" firstname=\"Bea\" lastname=\"Bidder\">" +
         Bidder(43) +
         "</qn:liveeventattendee>"
         "<qn:liveeventattendee liveeventattendeeid=\"42\" userid=\"45\" companyname=\"Buyer\" firstname=\"Bo\" "
         "lastname=\"Buy\"/>"
         "<qn:liveeventattendee liveeventattendeeid=\"43\" userid=\"47\" isdeleted=\"1\">" +
         Bidder(47) +
         "</qn:liveeventattendee>"
         "</qn:liveeventattendees>"
         "<qn:liveeventbids>"
         "<qn:liveeventbid liveeventbidid=\"51\" liveeventattendeeid=\"41\" liveeventbidvalueid=\"11\" amount=\"535\" "
         "liveeventbidvalueunitid=\"1\" biddatetime=\"2026-10-01T09:04:00\"/>"
         "<qn:liveeventbid liveeventbidid=\"52\" liveeventattendeeid=\"42\" liveeventbidvalueid=\"12\" "
         "amount=\"7\"/>"
         "<qn:liveeventbid liveeventbidid=\"53\" liveeventattendeeid=\"41\" liveeventbidvalueid=\"13\" "
         "amount=\"9\"/>"
         "<qn:liveeventbid liveeventbidid=\"54\" liveeventattendeeid=\"41\" liveeventbidvalueid=\"11\" "
         "amount=\"530\" isdeleted=\"1\"/>"
         "</qn:liveeventbids>"
         "<qn:liveeventlotoverrides>"
         "<qn:liveeventlotoverride liveeventlotid=\"21\" liveeventattendeeid=\"41\" formula=\"%bidamount% + "
         "%BidAmount% + 1\"/>"
         "</qn:liveeventlotoverrides>"
         "<qn:liveeventinstantmessages>"
         "<qn:liveeventinstantmessage liveeventinstantmessageid=\"61\" fromuserid=\"43\" touserid=\"45\" "
         "messagetext=\"Hello\" instantmessagerevision=\"4\"/>"
         "<qn:liveeventinstantmessage liveeventinstantmessageid=\"62\" fromuserid=\"43\" touserid=\"99\" "
         "messagetext=\"To nobody\"/>"
         "</qn:liveeventinstantmessages>"
         "<qn:messages><qn:message messageid=\"71\" eventattendeeid=\"-1\" messagetext=\"Closing soon\"/>"
         "<qn:message messageid=\"72\" eventattendeeid=\"41\" messagetext=\"Welcome\"/></qn:messages>"
         "</qn:liveevent2>";
}

// Each test parses a document, loads an engine from it and looks at the engine. The signed-in
// world must exist during the load, because whether an attendee becomes a bidder depends on the
// roles its service returns.
class LiveEventLoaders : public TDataObjectTest {
protected:
  void SetUp() override {
    TDataObjectTest::SetUp();
    World = std::make_unique<permission_test::TSignedInWorld>("43");
    // Without this answer role 11 would have no rights, and attendee 41 would be loaded as a plain
    // attendee instead of a bidder.
    World->Service->SetAnswer("permissionroles",
                              permission_test::RolesXml({{11, 1, 1, {{11, permission_test::Bits({4})}}}}));
  }
  void TearDown() override {
    // Released before the base class tears down, in the reverse order of SetUp.
    World.reset();
    TDataObjectTest::TearDown();
  }
  static std::unique_ptr<TQVLiveEvent> Document(const std::string& xml) {
    return TQVDataObjectFactory::CreateObjectFromXML<TQVLiveEvent>(xml, true);
  }
  // The load's error, or "" when it loads.
  static std::string LoadError(const std::string& xml) {
    // The document is parsed outside the try block, so malformed test XML fails the test directly
    // and is not taken for an error of the load.
    auto document = Document(xml);
    try {
      // The engine is dropped at once, since only the text of the failure matters here.
      LoadLiveEventEngine(*document);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }

  std::unique_ptr<permission_test::TSignedInWorld> World;
};

// One document covers the whole load. Records that leave attributes out show the defaults, and
// links to deleted records show what is dropped and what is kept with a null reference.
TEST_F(LiveEventLoaders, TheWholeEventWithDefaultsOrderAndDeletions) {
  auto document = Document(EventXml());
  const std::unique_ptr<TLiveEvent> engine = LoadLiveEventEngine(*document);
  auto* dutch = dynamic_cast<TDutchLiveEvent*>(engine.get());
  ASSERT_NE(dutch, nullptr);
  EXPECT_EQ(30, dutch->GetPreBufferSeconds()) << "the Dutch settings' default";
  // The document has no start time for automatic bids, and that absence is what switches them off.
  EXPECT_FALSE(dutch->GetAutomaticBidsAllowed());

  // Bid values and lots sorted by index, ties in list order; deleted records absent.
  TLiveEventBidValues& bidValues = engine->GetBidValues();
  ASSERT_EQ(2, bidValues.Count());
  // Value 12 has index 1 and value 11 has index 2, so 12 comes first although the document lists
  // it second. Value 13 is deleted and missing.
  EXPECT_EQ("12", bidValues.GetItem(0)->GetId());
  TLiveEventBidValue& coil = *bidValues.FindByID("11");
  EXPECT_EQ(120, coil.GetQuantity());
  // The three flags follow the attributes present: value 11 has an original and a minimum value
  // but no maximum. A limit that was not given is thus distinct from a limit of 0.
  EXPECT_TRUE(coil.HasOriginalValue());
  EXPECT_TRUE(coil.HasMinValue());
  EXPECT_FALSE(coil.HasMaxValue());
  EXPECT_EQ("EUR ", coil.GetBidValueUnit()->GetPrefix());
  EXPECT_EQ(" t", coil.GetBidUnit()->GetSuffix());
  TLiveEventBidValue& sheet = *bidValues.FindByID("12");
  // A missing quantity counts as 1, not 0.
  EXPECT_EQ(1, sheet.GetQuantity());
  EXPECT_EQ(1, sheet.GetQuantityPerBidValue());
  EXPECT_FALSE(sheet.HasOriginalValue());
  EXPECT_FALSE(sheet.GetBiddersCanView());
  EXPECT_FALSE(sheet.GetBiddersCanModify());
  EXPECT_EQ(nullptr, sheet.GetBidValueUnit());

  TLiveEventLots& lots = engine->GetLots();
  ASSERT_EQ(4, lots.Count());
  std::string order;
  for (int i = 0; i < lots.Count(); ++i) order += lots.GetLot(i)->GetId() + " ";
  // Lots 22 and 24 share index 2 and keep their document order, so the sort has to be stable. Lot
  // 23 stands first in the document but has index 3 and ends up last, and the deleted lot 25 is
  // absent.
  EXPECT_EQ("21 22 24 23 ", order);
  auto* coils = dynamic_cast<TDutchLiveEventLot*>(lots.FindByID("21"));
  ASSERT_NE(coils, nullptr);
  EXPECT_EQ(480, coils->GetMinPrice());
  EXPECT_EQ(1, coils->GetPriceGap());
  // Compares addresses: the lot refers to the very bid value held by the engine, not to a copy.
  EXPECT_EQ(&coil, coils->GetTransparentBidValue());
  auto* sheets = dynamic_cast<TDutchLiveEventLot*>(lots.FindByID("22"));
  ASSERT_NE(sheets, nullptr) << "a lot without a type is Dutch";
  // Lot 22 has no element with Dutch prices, so its maximum price is 0 and its interval 1.
  EXPECT_EQ(0, sheets->GetMaxPrice());
  EXPECT_EQ(1, sheets->GetPriceInterval());
  EXPECT_EQ(nullptr, sheets->GetTransparentBidValue());
  EXPECT_EQ(nullptr, dynamic_cast<TDutchLiveEventLot*>(lots.FindByID("24")));

  // Attendees: the one with the right is a bidder; the deleted one is absent.
  TLiveEventAttendees& attendees = engine->GetAttendees();
  ASSERT_EQ(2, attendees.Count());
  ASSERT_EQ(1, attendees.BidderCount());
  TLiveEventBidder& bea = *attendees.GetBidder(0);
  EXPECT_EQ("Bids Inc (Bea Bidder)", bea.GetDisplayName());
  // The alias is derived from the bidder identifier, here 2 giving B, and not from the attendee's
  // name.
  EXPECT_EQ("B", bea.GetAlias());
  EXPECT_FALSE(attendees.FindByID("42")->GetEnabled()) << "no isenabled: disabled";

  // The override replaces the marker in either case, for its attendee only.
  EXPECT_EQ("(%BV1% * 2) + (%BV1% * 2) + 1", coils->FormulaFor(&bea));
  EXPECT_EQ("%BV1% * 2", coils->FormulaFor(attendees.FindByID("42")));

  // Windows: links followed in list order, deleted lots and bid values left out; the types.
  TLiveEventBidWindows& windows = engine->GetBidWindows();
  ASSERT_EQ(2, windows.Count());
  auto* first = dynamic_cast<TDutchLiveEventBidWindow*>(windows.GetWindow(0));
  ASSERT_NE(first, nullptr);
  // The window record has no Dutch element, so the interval, close type and buffer below are
  // defaults, while the pending seconds come from the record itself.
  EXPECT_EQ(180, first->GetIntervalSeconds());
  EXPECT_EQ(0, first->GetCloseType());
  EXPECT_EQ(30, first->GetPreBufferSeconds());
  EXPECT_EQ(15, first->GetPendingSeconds());
  ASSERT_EQ(2, first->GetLots().Count());
  // The links name lot 22 before lot 21, yet 21 comes first: the order is that of the event's
  // lots, not of the links. The link to the deleted lot 25 is skipped without an error.
  EXPECT_EQ("21", first->GetLots().GetLot(0)->GetId());
  EXPECT_EQ("22", first->GetLots().GetLot(1)->GetId());
  ASSERT_EQ(2, first->GetBidValues().Count());
  // Value 11 comes first here although the engine's own list begins with 12. The window follows
  // the order of the records in the document and is not sorted by index.
  EXPECT_EQ("11", first->GetBidValues().GetItem(0)->GetId());
  EXPECT_EQ(nullptr, dynamic_cast<TDutchLiveEventBidWindow*>(windows.GetWindow(1)));
  EXPECT_TRUE(first->GetPositionedByStart());
  // The start index 1 picks the window with index 1. Times are counted in days, so nine o'clock is
  // 9 / 24 after midnight.
  EXPECT_EQ(EncodeDate(2026, 10, 1) + 9 / 24.0, first->GetStartTime()) << "the start window starts the event";

  // Bids: the deleted one is absent, one on a non-bidder has no attendee, one on a deleted bid
  // value none.
  TLiveEventBids& bids = engine->GetBids();
  // Four bids less the deleted one. A bid whose attendee or bid value cannot be used is still
  // loaded, with that reference left null, so code that walks the bids has to expect null for
  // both.
  ASSERT_EQ(3, bids.Count());
  EXPECT_EQ(&bea, bids.FindBid(51)->GetAttendee());
  EXPECT_EQ(535, bids.FindBid(51)->GetAmount());
  EXPECT_EQ(nullptr, bids.FindBid(52)->GetAttendee());
  EXPECT_EQ(nullptr, bids.FindBid(53)->GetBidValue());

  // Messages: the one to a user outside the event is not filed; the -1 message has no
  // attendee of that user.
  ASSERT_EQ(1, engine->GetInstantMessenger().GetMessages().Count());
  EXPECT_EQ(4, engine->GetInstantMessenger().GetMessages().GetItem(0)->GetRevision());
  ASSERT_EQ(2, engine->GetMessenger().GetMessages().Count());
  EXPECT_EQ(71, engine->GetMessenger().GetMessages().GetItem(0)->GetMessageId());
  EXPECT_EQ(nullptr, engine->GetMessenger().GetMessages().GetItem(0)->GetAttendee());
}

// Only type 2 gives a Dutch event. A missing type, 0, 1 and the unknown 5 all fall back to the
// plain engine and the plain loader.
TEST_F(LiveEventLoaders, TheFactoriesFollowTheTypes) {
  struct TCase {
    const char* Attributes;
    bool Dutch;
  } cases[] = {{"", false}, {" liveeventtypeid=\"0\"", false}, {" liveeventtypeid=\"1\"", false},
               {" liveeventtypeid=\"2\"", true}, {" liveeventtypeid=\"5\"", false}};
  for (const TCase& c : cases) {
    auto document = Document(EventXml(c.Attributes));
    std::unique_ptr<TLiveEvent> engine = TLiveEventEngineFactory::CreateEvent(*document);
    EXPECT_EQ(c.Dutch, dynamic_cast<TDutchLiveEvent*>(engine.get()) != nullptr) << c.Attributes;
    // The engine and the loader come from separate factories and have to agree, because a Dutch
    // loader rejects a plain engine.
    std::unique_ptr<TBaseLiveEventLoader> loader = TLiveEventLoaderFactory::CreateLoader(*document, *engine);
    EXPECT_EQ(c.Dutch, dynamic_cast<TDutchLiveEventLoader*>(loader.get()) != nullptr) << c.Attributes;
    // The same content, including its Dutch elements, also loads into a plain event and gives the
    // same four lots.
    loader->Load(*document, *engine);
    EXPECT_EQ(4, engine->GetLots().Count());
  }
}

// The settings are changed through the document's helpers before the load, so the values pass from
// helper to engine and override the defaults seen in the test above.
TEST_F(LiveEventLoaders, TheDutchSettingsWhenPresent) {
  auto document = Document(EventXml());
  auto& settings = dynamic_cast<TQVDutchLiveEventHelper&>(document->GetHelper());
  // Giving a start time is what allows automatic bids; no separate switch is set here.
  settings.GetAutomaticBidStartTime().SetAsUTCDateTime(EncodeDate(2026, 10, 1));
  settings.GetPreBufferSeconds().SetAsInteger(5);
  auto& window = dynamic_cast<TQVDutchLiveEventBidWindowHelper&>(document->GetBidWindows().GetItem(0).GetHelper());
  window.GetTimeIntervalSeconds().SetAsInteger(60);
  window.GetCloseTypeID().SetAsInteger(2);
  // An explicit 0 has to survive as 0. It must not be taken for a missing value and replaced by
  // the default of 30 or by the event's 5.
  window.GetPreBufferSeconds().SetAsInteger(0);
  // Half a day after midnight, that is noon. A pause time in the document makes the loaded event
  // paused.
  document->GetPauseDateTime().SetAsUTCDateTime(EncodeDate(2026, 10, 1) + 0.5);
  const std::unique_ptr<TLiveEvent> engine = LoadLiveEventEngine(*document);
  auto& dutch = dynamic_cast<TDutchLiveEvent&>(*engine);
  EXPECT_TRUE(dutch.GetAutomaticBidsAllowed());
  EXPECT_EQ(EncodeDate(2026, 10, 1), dutch.GetAutomaticBidStartTime());
  EXPECT_EQ(5, dutch.GetPreBufferSeconds());
  EXPECT_TRUE(dutch.GetPaused());
  EXPECT_EQ(EncodeDate(2026, 10, 1) + 0.5, dutch.GetPauseTime());
  auto& first = dynamic_cast<TDutchLiveEventBidWindow&>(*engine->GetBidWindows().GetWindow(0));
  EXPECT_EQ(60, first.GetIntervalSeconds());
  EXPECT_EQ(2, first.GetCloseType());
  EXPECT_EQ(0, first.GetPreBufferSeconds());
}

// Bid and message identifiers must be integers, so new1, x and an empty attendee fail in
// conversion. Deleted attendees are not in the engine, so a lookup for one yields -1, which the
// list rejects as an index. Window 2 has type 1, so it cannot be the Dutch start window.
TEST_F(LiveEventLoaders, EachFailureWithItsMessage) {
  struct TCase {
    const char* Name;
    std::string Xml;
    std::string Expected;
  } cases[] = {
      {"bid id", EventXml(" liveeventtypeid=\"2\"",
                          "<qn:liveeventbids><qn:liveeventbid liveeventbidid=\"new1\"/></qn:liveeventbids>"),
       "'new1' is not a valid integer value"},
      {"message id", EventXml(" liveeventtypeid=\"2\"",
                              "<qn:messages><qn:message messageid=\"x\" eventattendeeid=\"41\"/></qn:messages>"),
       "'x' is not a valid integer value"},
      {"message attendee", EventXml(" liveeventtypeid=\"2\"", "<qn:messages><qn:message messageid=\"1\"/></qn:messages>"),
       "'' is not a valid integer value"},
      {"override of a deleted attendee",
       EventXml(" liveeventtypeid=\"2\"",
                "<qn:liveeventlotoverrides><qn:liveeventlotoverride liveeventlotid=\"22\" liveeventattendeeid=\"43\" "
                "formula=\"1\"/></qn:liveeventlotoverrides>"),
       Format(SListIndexError, {-1})},
      {"message from a deleted attendee",
       EventXml(" liveeventtypeid=\"2\"",
                "<qn:liveeventinstantmessages><qn:liveeventinstantmessage liveeventinstantmessageid=\"1\" "
                "fromuserid=\"47\" touserid=\"43\"/></qn:liveeventinstantmessages>"),
       Format(SListIndexError, {-1})},
      {"plain start window",
       EventXml(" liveeventtypeid=\"2\"", "<qn:dutchliveevent startbidwindowindex=\"2\"/>"),
       "The specified starting bid window is not Dutch."},
  };
  // Every case loads a document of its own, so one failure leaves nothing behind for the next. An
  // expected text that comes back empty means the load succeeded.
  for (const TCase& c : cases) EXPECT_EQ(c.Expected, LoadError(c.Xml)) << c.Name;
}

// Loads one window into an engine filled only in part, to show which link is resolved first. With
// no lots the load stops at lot 21; with lots but no bid values it gets past the lots and stops at
// bid value 11.
TEST_F(LiveEventLoaders, AWindowsLinksMustResolve) {
  auto document = Document(EventXml());
  TQVLiveEventBidWindow& record = document->GetBidWindows().GetItem(0);
  struct TCase {
    bool WithLots;
    std::string Expected;
  } cases[] = {{false, "Invalid LotID: 21"}, {true, "Invalid BidValueID: 11"}};
  // The errors name 21 and 11, though the links start with 22 and 13. The loader goes through the
  // event's records in document order and leaves out the deleted value 13.
  for (const TCase& c : cases) {
    TDutchLiveEvent engine;
    // Attendees go in before the lots because lot 21 has an override for attendee 41, and an
    // override whose attendee is missing from the engine fails the load.
    if (c.WithLots) TLiveEventAttendeesLoader(engine, *document).Load(document->GetAttendees(), engine.GetAttendees());
    // Lot 21 names bid value 11 as its transparent value, which this engine lacks. The lots load
    // all the same; only the window's link to it is an error.
    if (c.WithLots) TLiveEventLotsLoader(engine, *document).Load(document->GetLots(), engine.GetLots());
    TDutchLiveEventBidWindow window(engine);
    EXPECT_EQ(c.Expected, MessageOf<EQuarnelError>([&] {
                TDutchLiveEventBidWindowLoader(engine, *document).Load(record, window);
              }));
  }
}

// Loaders check the classes of the record and of the target when they run, since the mismatched
// pairs below compile. The message gives the class received first and the class required second.
TEST_F(LiveEventLoaders, ClassesAreCheckedByTheirQualifiedNames) {
  auto document = Document(EventXml());
  TLiveEvent plain;
  EXPECT_EQ("Invalid Classes: TObject.TLiveEventObject.TLiveEvent and "
            "TObject.TLiveEventObject.TLiveEvent.TDutchLiveEvent",
            MessageOf<EQuarnelError>([&] { TDutchLiveEventLoader(plain, *document).Load(*document, plain); }));
  // A Dutch lot is a valid target for the lot loader, so the error below can only come from the
  // record, which is a bid value instead of a lot.
  TDutchLiveEventLot lot(plain);
  EXPECT_EQ("Invalid Classes: TObject.TQVObject.TQVDataObject.TQVLiveEventRecord.TQVLiveEventBidValue and "
            "TObject.TQVObject.TQVDataObject.TQVLiveEventRecord.TQVLiveEventLot",
            MessageOf<EQuarnelError>([&] {
              TLiveEventLotLoader(plain, *document).Load(document->GetBidValues().GetItem(0), lot);
            }));
  // The name lists the ancestors from the root down, joined by dots. The event derives straight
  // from TQVDataObject, whereas lots and bid values have TQVLiveEventRecord in between.
  EXPECT_EQ("TObject.TQVObject.TQVDataObject.TQVLiveEvent", QualifiedClassName(TQVLiveEvent::ClassInfo));
}

}  // namespace
