/*
 * Turns the data records of a live event into the engine objects that the bid logic works on.
 * LoadLiveEventEngine has one factory pick the engine class and another the matching loader, then
 * runs that loader over the whole event. A loader checks the classes of its source and target,
 * copies plain values, and then fills child lists or resolves links by looking up ids in engine
 * lists. Those lists must already be filled, so the order in TLiveEventLoader::LoadChildren is
 * binding. Errors pass to the caller, and the unfinished engine event is freed on the way.
 */
#include "client/liveauction/LiveEventLoaders.h"

#include <type_traits>
#include <vector>

#include "client/liveauction/LiveEventBids.h"
#include "platform/rtl/SysUtils.h"

// ---- Class names -------------------------------------------------------------------------------

namespace {

// The engine classes a loader may be given, most derived first.
#define LIVE_EVENT_ENGINE_CLASSES(X)                                                                    \
  X(TDutchLiveEvent, "TObject.TLiveEventObject.TLiveEvent.TDutchLiveEvent")                             \
  X(TLiveEvent, "TObject.TLiveEventObject.TLiveEvent")                                                  \
  X(TDutchLiveEventLot, "TObject.TLiveEventObject.TLiveEventLot.TDutchLiveEventLot")                    \
  X(TLiveEventLot, "TObject.TLiveEventObject.TLiveEventLot")                                            \
  X(TDutchLiveEventBidWindow, "TObject.TLiveEventObject.TLiveEventBidWindow.TDutchLiveEventBidWindow")  \
  X(TLiveEventBidWindow, "TObject.TLiveEventObject.TLiveEventBidWindow")                                \
  X(TLiveEventBidder, "TObject.TLiveEventObject.TLiveEventAttendee.TLiveEventBidder")                   \
  X(TLiveEventAttendee, "TObject.TLiveEventObject.TLiveEventAttendee")                                  \
  X(TLiveEventBidValue, "TObject.TLiveEventObject.TLiveEventBidValue")                                  \
  X(TLiveEventBidUnit, "TObject.TLiveEventObject.TUnitOfMeasurement.TLiveEventBidUnit")                 \
  X(TLiveEventBidValueUnit, "TObject.TLiveEventObject.TUnitOfMeasurement.TLiveEventBidValueUnit")       \
  X(TLiveEventBid, "TObject.TLiveEventObject.TLiveEventBid")                                            \
  X(TLiveEventAttendees, "TObject.TLiveEventObject.TLiveEventAttendees")                                \
  X(TLiveEventBids, "TObject.TLiveEventObject.TLiveEventBids")                                          \
  X(TLiveEventBidValues, "TObject.TObjectIndexList.TLiveEventBidValues")                                \
  X(TLiveEventLots, "TObject.TObjectIndexList.TLiveEventLots")                                          \
  X(TLiveEventBidWindows, "TObject.TObjectIndexList.TLiveEventBidWindows")                              \
  X(TLiveEventBidUnits, "TObject.TObjectIndexList.TLiveEventBidUnits")                                  \
  X(TLiveEventBidValueUnits, "TObject.TObjectIndexList.TLiveEventBidValueUnits")                        \
  X(TLiveEventInstantMessenger, "TObject.TLiveEventInstantMessenger")                                   \
  X(TLiveEventMessenger, "TObject.TLiveEventMessenger")

// There is no general body, only the specialisations generated from the table, so a loader whose
// target class is absent from LIVE_EVENT_ENGINE_CLASSES breaks the build instead of failing at run
// time.
template <class T>
const char* EngineClassName();
// The same table feeds this lookup by type and the matching in QualifiedClassName, so the expected
// and the actual engine class in an error message are spelled alike.
#define LIVE_EVENT_ENGINE_NAME(Cls, Name) \
  template <>                             \
  const char* EngineClassName<Cls>() {    \
    return Name;                          \
  }
LIVE_EVENT_ENGINE_CLASSES(LIVE_EVENT_ENGINE_NAME)
#undef LIVE_EVENT_ENGINE_NAME

template <class T>
const TLoaderSourceClass& SourceOf() {
  // Built once for each T on first use and kept until the program ends, so callers may hold on to
  // the returned reference.
  static const TLoaderSourceClass cls{QualifiedClassName(T::ClassInfo), [](const TLoaderSource& source) {
                                        // The branch is settled at compile time by the base class
                                        // of T. A source of the other kind has a null pointer here
                                        // and fails the test instead of being followed.
                                        // InheritsFrom also lets records and lists of derived
                                        // classes pass.
                                        if constexpr (std::is_base_of_v<TQVDataObject, T>)
                                          return source.Object != nullptr && source.Object->InheritsFrom(T::ClassInfo);
                                        else
                                          return source.List != nullptr &&
                                                 source.List->ClassType().InheritsFrom(T::ClassInfo);
                                      }};
  return cls;
}

template <class T>
const TLoaderTargetClass& TargetOf() {
  // As yields null for an object of another class. CheckClasses turns that into an error, which is
  // what allows TargetAs to follow the pointer without a test.
  static const TLoaderTargetClass cls{EngineClassName<T>(),
                                      [](const TLoaderTarget& target) { return target.As<T>() != nullptr; }};
  return cls;
}

// The loaders check their classes before they read, so the casts below hold.
template <class T>
T& SourceAs(const TLoaderSource& source) {
  // Picks the pointer by the same compile-time rule as SourceOf. The static_cast checks nothing
  // itself, so T has to be the class that the loader names in SourceClass, or a base of it.
  if constexpr (std::is_base_of_v<TQVDataObject, T>)
    return static_cast<T&>(*source.Object);
  else
    return static_cast<T&>(*source.List);
}

template <class T>
T& TargetAs(const TLoaderTarget& target) {
  // Valid only after CheckClasses has passed, since the result of As is followed without a null
  // test.
  return *target.As<T>();
}

// The downcast is unchecked, so a list given to LoadRecords may hold only records derived from
// TQVLiveEventRecord.
bool IsDeleted(TQVDataObject& record) { return static_cast<TQVLiveEventRecord&>(record).GetIsDeleted().GetAsBoolean(); }

// A record list into an engine list: cleared, then each live record made and loaded in list
// order. An object whose load fails is freed; those added before stay.
template <class TEngineList, class TMake, class TMakeLoader>
void LoadRecords(TQVDataObjectList& records, TEngineList& engineList, TMake make, TMakeLoader makeLoader) {
  // Loading into a filled list therefore replaces its contents instead of adding to them.
  engineList.Clear();
  for (int i = 0; i < records.Count(); ++i) {
    TQVDataObject& record = records.GetItem(i);
    // A deleted record gets no engine object, so its id cannot be found in the engine list later.
    // Code that walks the records itself, like the bid window loader, has to skip deleted ones
    // too.
    if (IsDeleted(record)) continue;
    // make picks the engine class and makeLoader the loader, both from the same record. The two
    // must agree, because Load refuses an object that is not of the loader's target class.
    auto object = make(record);
    std::unique_ptr<TBaseLiveEventLoader> loader = makeLoader(record);
    // Loading comes before adding, so the engine list never receives a half-read object. If the
    // second of three records fails, the list ends with the first object alone and the exception
    // goes on to the caller.
    loader->Load(record, *object);
    engineList.Add(std::move(object));
  }
}

// Returns null when no attendee has the id, unlike FindByID of the attendee list, where a missing
// id is an error. The first match wins.
TLiveEventAttendee* FindAttendee(TLiveEvent& event, const std::string& id) {
  TLiveEventAttendees& attendees = event.GetAttendees();
  for (int i = 0; i < attendees.Count(); ++i)
    if (attendees.GetAttendee(i)->GetId() == id) return attendees.GetAttendee(i);
  return nullptr;
}

}  // namespace

std::string QualifiedClassName(const TQVDataObjectClass& cls) {
  std::string name(cls.ClassName());
  // Walks up the parents and puts each name in front. For a class B whose parent A has no parent
  // of its own, the name grows from B to A.B, and the result is TObject.TQVObject.A.B.
  for (const TQVDataObjectClass* parent = cls.ClassParent(); parent; parent = parent->ClassParent())
    name = std::string(parent->ClassName()) + "." + name;
  return "TObject.TQVObject." + name;
}

// Works like the variant for records, but list classes stand directly under TObject: B with the
// parent A gives TObject.A.B, without the TQVObject step.
std::string QualifiedClassName(const TQVDataObjectListClass& cls) {
  std::string name(cls.ClassName());
  for (const TQVDataObjectListClass* parent = cls.ClassParent(); parent; parent = parent->ClassParent())
    name = std::string(parent->ClassName()) + "." + name;
  return "TObject." + name;
}

std::string QualifiedClassName(const TLoaderSource& source) {
  // The record goes first when there is one. Otherwise the list pointer is followed without a
  // test, so a source must carry one of the two.
  return source.Object ? QualifiedClassName(source.Object->ClassType()) : QualifiedClassName(source.List->ClassType());
}

std::string QualifiedClassName(const TLoaderTarget& target) {
// Every row of the table becomes one test, and the first hit returns. A Dutch event also answers
// to TLiveEvent, so with the base class higher in the table it would be reported as a plain event.
// A target that matches no row is called just TObject.
#define LIVE_EVENT_ENGINE_MATCH(Cls, Name) \
  if (target.As<Cls>()) return Name;
  LIVE_EVENT_ENGINE_CLASSES(LIVE_EVENT_ENGINE_MATCH)
#undef LIVE_EVENT_ENGINE_MATCH
  return "TObject";
}

// ---- The base ----------------------------------------------------------------------------------

const TLoaderSourceClass& TBaseLiveEventLoader::SourceClass() const { return SourceOf<TQVDataObject>(); }

// Accepts any target, so a loader that keeps this default is limited by its source class only. The
// loaders listed under LIVE_EVENT_LOADER_CLASSES replace it with their own class.
const TLoaderTargetClass& TBaseLiveEventLoader::TargetClass() const {
  static const TLoaderTargetClass any{"TObject", [](const TLoaderTarget&) { return true; }};
  return any;
}

// The source is tested first, so when both are wrong the error speaks of the source. The message
// gets the actual class path first and the expected one second, and the actual path is worked out
// only when a test fails.
void TBaseLiveEventLoader::CheckClasses(const TLoaderSource& source, const TLoaderTarget& target) {
  const TLoaderSourceClass& sourceClass = SourceClass();
  if (!sourceClass.IsInstance(source))
    throw EQuarnelError(Format(SInvalidLoaderClasses, {QualifiedClassName(source), sourceClass.QualifiedName}));
  const TLoaderTargetClass& targetClass = TargetClass();
  if (!targetClass.IsInstance(target))
    throw EQuarnelError(Format(SInvalidLoaderClasses, {QualifiedClassName(target), targetClass.QualifiedName}));
}

// The fixed frame of a load. The check has to come first because the casts in the two hooks rely
// on it. Children come last, so a child loader can count on the parent's own values being set.
// Subclasses normally override the hooks and leave this order alone.
void TBaseLiveEventLoader::Load(const TLoaderSource& source, const TLoaderTarget& target) {
  CheckClasses(source, target);
  LoadProperties(source, target);
  LoadChildren(source, target);
}

// Gives a loader the pair of classes that CheckClasses enforces. A new loader needs a row below,
// and its engine class needs a row in LIVE_EVENT_ENGINE_CLASSES.
#define LIVE_EVENT_LOADER_CLASSES(Loader, Source, Target)                                            \
  const TLoaderSourceClass& Loader::SourceClass() const { return SourceOf<Source>(); }             \
  const TLoaderTargetClass& Loader::TargetClass() const { return TargetOf<Target>(); }

// The Dutch loaders read the same record classes as the plain ones and differ only in the target.
// Their additional settings come from the helper object of the record.
LIVE_EVENT_LOADER_CLASSES(TLiveEventLoader, TQVLiveEvent, TLiveEvent)
LIVE_EVENT_LOADER_CLASSES(TDutchLiveEventLoader, TQVLiveEvent, TDutchLiveEvent)
LIVE_EVENT_LOADER_CLASSES(TLiveEventBidValueUnitsLoader, TQVLiveEventBidValueUnitList, TLiveEventBidValueUnits)
LIVE_EVENT_LOADER_CLASSES(TLiveEventBidValueUnitLoader, TQVLiveEventBidValueUnit, TLiveEventBidValueUnit)
LIVE_EVENT_LOADER_CLASSES(TLiveEventUnitsLoader, TQVLiveEventUnitList, TLiveEventBidUnits)
LIVE_EVENT_LOADER_CLASSES(TLiveEventUnitLoader, TQVLiveEventUnit, TLiveEventBidUnit)
LIVE_EVENT_LOADER_CLASSES(TLiveEventBidValuesLoader, TQVLiveEventBidValueList, TLiveEventBidValues)
LIVE_EVENT_LOADER_CLASSES(TLiveEventBidValueLoader, TQVLiveEventBidValue, TLiveEventBidValue)
LIVE_EVENT_LOADER_CLASSES(TLiveEventAttendeesLoader, TQVLiveEventAttendeeList, TLiveEventAttendees)
LIVE_EVENT_LOADER_CLASSES(TLiveEventAttendeeLoader, TQVLiveEventAttendee, TLiveEventAttendee)
LIVE_EVENT_LOADER_CLASSES(TLiveEventBidderLoader, TQVLiveEventAttendee, TLiveEventBidder)
LIVE_EVENT_LOADER_CLASSES(TLiveEventLotsLoader, TQVLiveEventLotList, TLiveEventLots)
LIVE_EVENT_LOADER_CLASSES(TLiveEventLotLoader, TQVLiveEventLot, TLiveEventLot)
LIVE_EVENT_LOADER_CLASSES(TDutchLiveEventLotLoader, TQVLiveEventLot, TDutchLiveEventLot)
LIVE_EVENT_LOADER_CLASSES(TLiveEventBidWindowsLoader, TQVLiveEventBidWindowList, TLiveEventBidWindows)
LIVE_EVENT_LOADER_CLASSES(TLiveEventBidWindowLoader, TQVLiveEventBidWindow, TLiveEventBidWindow)
LIVE_EVENT_LOADER_CLASSES(TDutchLiveEventBidWindowLoader, TQVLiveEventBidWindow, TDutchLiveEventBidWindow)
LIVE_EVENT_LOADER_CLASSES(TLiveEventBidsLoader, TQVLiveEventBidList, TLiveEventBids)
LIVE_EVENT_LOADER_CLASSES(TLiveEventBidLoader, TQVLiveEventBid, TLiveEventBid)
LIVE_EVENT_LOADER_CLASSES(TLiveEventInstantMessengerLoader, TQVLiveEventInstantMessages, TLiveEventInstantMessenger)
LIVE_EVENT_LOADER_CLASSES(TLiveEventMessengerLoader, TQVLiveEventMessages, TLiveEventMessenger)
#undef LIVE_EVENT_LOADER_CLASSES

// ---- The event ---------------------------------------------------------------------------------

void TLiveEventLoader::LoadProperties(const TLoaderSource& source, const TLoaderTarget& target) {
  TQVLiveEvent& liveEvent = SourceAs<TQVLiveEvent>(source);
  TLiveEvent& event = TargetAs<TLiveEvent>(target);
  // Engine times are UTC. A local time here would be shifted against the UTC clock that the bid
  // window status reads.
  event.SetStartTime(liveEvent.GetStartTime().GetAsUTCDateTime());
  // A stored pause time is the only sign of a pause. Without one the flag becomes false and the
  // engine's pause time is not touched, so that time has a meaning only while the event is paused.
  const bool paused = liveEvent.GetPauseDateTime().HasValue();
  if (paused) event.SetPauseTime(liveEvent.GetPauseDateTime().GetAsUTCDateTime());
  event.SetPaused(paused);
}

void TLiveEventLoader::LoadChildren(const TLoaderSource& source, const TLoaderTarget& target) {
  TQVLiveEvent& liveEvent = SourceAs<TQVLiveEvent>(source);
  TLiveEvent& event = TargetAs<TLiveEvent>(target);
  // Later lists refer to records of earlier ones.
  TLiveEventBidValueUnitsLoader(event, LiveEvent()).Load(liveEvent.GetBidValueUnits(), event.GetBidValueUnits());
  // Has to be filled, like the bid value units before it, ahead of the bid values, whose loader
  // looks up both kinds of unit by id.
  TLiveEventUnitsLoader(event, LiveEvent()).Load(liveEvent.GetUnits(), event.GetBidUnits());
  // Lots may name a transparent bid value, and windows and bids refer to bid values as well, so
  // this list has to be complete before those three.
  TLiveEventBidValuesLoader(event, LiveEvent()).Load(liveEvent.GetBidValues(), event.GetBidValues());
  // Has to precede the lots, whose formula overrides are filed under an engine attendee, and also
  // the bids and instant messages, which look up their parties here.
  TLiveEventAttendeesLoader(event, LiveEvent()).Load(liveEvent.GetAttendees(), event.GetAttendees());
  // Has to precede the windows, which collect their lots from this list and raise an error for one
  // they cannot find.
  TLiveEventLotsLoader(event, LiveEvent()).Load(liveEvent.GetLots(), event.GetLots());
  TLiveEventBidWindowsLoader(event, LiveEvent()).Load(liveEvent.GetBidWindows(), event.GetBidWindows());
  // Each bid is resolved against attendees, bid values and both unit lists, so the bids come after
  // all of them.
  TLiveEventBidsLoader(event, LiveEvent()).Load(liveEvent.GetBids(), event.GetBids());
  TLiveEventInstantMessengerLoader(event, LiveEvent())
      .Load(liveEvent.GetInstantMessages(), event.GetInstantMessenger());
  TLiveEventMessengerLoader(event, LiveEvent()).Load(liveEvent.GetMessages(), event.GetMessenger());
}

void TLiveEventLoader::Load(const TLoaderSource& source, const TLoaderTarget& target) {
  TBaseLiveEventLoader::Load(source, target);
  // Called once, when all lists and links are in place. An exception during the load skips it, so
  // the event is never told that it is complete when it is not.
  TargetAs<TLiveEvent>(target).Loaded();
}

void TDutchLiveEventLoader::LoadProperties(const TLoaderSource& source, const TLoaderTarget& target) {
  TLiveEventLoader::LoadProperties(source, target);
  // The Dutch settings sit in a helper of the record. The cast is to a reference, so a helper of
  // another type raises std::bad_cast and ends the load instead of giving null.
  auto& settings = dynamic_cast<TQVDutchLiveEventHelper&>(SourceAs<TQVLiveEvent>(source).GetHelper());
  TDutchLiveEvent& event = TargetAs<TDutchLiveEvent>(target);
  event.SetAutomaticBidStartTime(settings.GetAutomaticBidStartTime().GetAsUTCDateTime());
  event.SetStartWindowIndex(settings.GetStartBidWindowIndex().GetAsInteger());
  event.SetStartInterval(settings.GetStartInterval().GetAsInteger());
  // The presence of a start time doubles as the switch. An event with an automatic bid start time
  // allows automatic bids and one without it does not, so the time set above counts only together
  // with this flag.
  event.SetAutomaticBidsAllowed(settings.GetAutomaticBidStartTime().HasValue());
  // Taken as stored, without the fallback that the Dutch bid windows have for a missing value.
  event.SetPreBufferSeconds(settings.GetPreBufferSeconds().GetAsInteger());
}

// ---- Units -------------------------------------------------------------------------------------

void TLiveEventBidValueUnitsLoader::LoadChildren(const TLoaderSource& source, const TLoaderTarget& target) {
  // Every record gets the same engine class and the same loader here, so both callbacks ignore the
  // record and no factory is involved.
  LoadRecords(
      SourceAs<TQVLiveEventBidValueUnitList>(source), TargetAs<TLiveEventBidValueUnits>(target),
      [](TQVDataObject&) { return std::make_unique<TLiveEventBidValueUnit>(); },
      [this](TQVDataObject&) { return std::make_unique<TLiveEventBidValueUnitLoader>(EngineEvent(), LiveEvent()); });
}

void TLiveEventBidValueUnitLoader::LoadProperties(const TLoaderSource& source, const TLoaderTarget& target) {
  TQVLiveEventBidValueUnit& record = SourceAs<TQVLiveEventBidValueUnit>(source);
  TLiveEventBidValueUnit& unit = TargetAs<TLiveEventBidValueUnit>(target);
  // The id stays text, because bid values, lots and bids look the unit up by the text of their own
  // reference field.
  unit.SetId(record.GetLiveEventBidValueUnitID().GetAsString());
  unit.SetPrefix(record.GetPrefix().GetAsString());
  unit.SetSuffix(record.GetSuffix().GetAsString());
}

void TLiveEventUnitsLoader::LoadChildren(const TLoaderSource& source, const TLoaderTarget& target) {
  LoadRecords(
      SourceAs<TQVLiveEventUnitList>(source), TargetAs<TLiveEventBidUnits>(target),
      [](TQVDataObject&) { return std::make_unique<TLiveEventBidUnit>(); },
      [this](TQVDataObject&) { return std::make_unique<TLiveEventUnitLoader>(EngineEvent(), LiveEvent()); });
}

void TLiveEventUnitLoader::LoadProperties(const TLoaderSource& source, const TLoaderTarget& target) {
  TQVLiveEventUnit& record = SourceAs<TQVLiveEventUnit>(source);
  TLiveEventBidUnit& unit = TargetAs<TLiveEventBidUnit>(target);
  // Unit ids and bid value unit ids come from different fields and are looked up in different
  // lists, so the same id may occur in both without a clash.
  unit.SetId(record.GetLiveEventUnitID().GetAsString());
  unit.SetPrefix(record.GetPrefix().GetAsString());
  unit.SetSuffix(record.GetSuffix().GetAsString());
}

// ---- Bid values --------------------------------------------------------------------------------

void TLiveEventBidValuesLoader::LoadChildren(const TLoaderSource& source, const TLoaderTarget& target) {
  TLiveEventBidValues& bidValues = TargetAs<TLiveEventBidValues>(target);
  LoadRecords(
      SourceAs<TQVLiveEventBidValueList>(source), bidValues,
      [](TQVDataObject&) { return std::make_unique<TLiveEventBidValue>(); },
      [this](TQVDataObject&) { return std::make_unique<TLiveEventBidValueLoader>(EngineEvent(), LiveEvent()); });
  // LoadRecords leaves the objects in record order, so the list is put into its own order once,
  // after the last one is in.
  bidValues.Sort();
}

void TLiveEventBidValueLoader::LoadProperties(const TLoaderSource& source, const TLoaderTarget& target) {
  TQVLiveEventBidValue& record = SourceAs<TQVLiveEventBidValue>(source);
  TLiveEventBidValue& bidValue = TargetAs<TLiveEventBidValue>(target);
  bidValue.SetId(record.GetLiveEventBidValueID().GetAsString());
  bidValue.SetDisplayName(record.GetDisplayName().GetAsString());
  bidValue.SetFieldName(record.GetFieldName().GetAsString());
  bidValue.SetQuantity(record.GetQuantity().GetAsFloat());
  bidValue.SetQuantityPerBidValue(record.GetQuantityPerBidValue().GetAsFloat());
  bidValue.SetBidValueIndex(record.GetBidValueIndex().GetAsInteger());
  // A limit or value the record holds no text for stays unset.
  const auto optional = [](TQVFloatProperty& property, auto set, auto flag) {
    if (property.HasValue())
      set(property.GetAsFloat());
    else
      flag(false);
  };
  optional(
      record.GetOriginalValue(), [&](double v) { bidValue.SetOriginalValue(v); },
      [&](bool b) { bidValue.SetHasOriginalValue(b); });
  optional(
      record.GetMinValue(), [&](double v) { bidValue.SetMinValue(v); }, [&](bool b) { bidValue.SetHasMinValue(b); });
  optional(
      record.GetMaxValue(), [&](double v) { bidValue.SetMaxValue(v); }, [&](bool b) { bidValue.SetHasMaxValue(b); });
  optional(
      record.GetDefaultValue(), [&](double v) { bidValue.SetDefaultValue(v); },
      [&](bool b) { bidValue.SetHasDefaultValue(b); });
  bidValue.SetSignificantDigits(record.GetSignificantDigits().GetAsInteger());
  bidValue.SetBiddersCanView(record.GetBiddersCanView().GetAsBoolean());
  bidValue.SetBiddersCanModify(record.GetBiddersCanModify().GetAsBoolean());
  bidValue.SetAlwaysUseNewestBid(record.GetAlwaysUseNewestBid().GetAsBoolean());
}

void TLiveEventBidValueLoader::LoadChildren(const TLoaderSource& source, const TLoaderTarget& target) {
  TQVLiveEventBidValue& record = SourceAs<TQVLiveEventBidValue>(source);
  TLiveEventBidValue& bidValue = TargetAs<TLiveEventBidValue>(target);
  // Both units are optional, and without an id the link of the new object stays as it was made.
  // The lookup runs in the engine event and not in the records, so it finds only units that are
  // already loaded.
  if (record.GetLiveEventBidValueUnitID().HasValue())
    bidValue.SetBidValueUnit(EngineEvent().GetBidValueUnits().FindByID(record.GetLiveEventBidValueUnitID().GetAsString()));
  if (record.GetLiveEventUnitID().HasValue())
    bidValue.SetBidUnit(EngineEvent().GetBidUnits().FindByID(record.GetLiveEventUnitID().GetAsString()));
}

// ---- Attendees ---------------------------------------------------------------------------------

void TLiveEventAttendeesLoader::LoadChildren(const TLoaderSource& source, const TLoaderTarget& target) {
  LoadRecords(
      SourceAs<TQVLiveEventAttendeeList>(source), TargetAs<TLiveEventAttendees>(target),
      [](TQVDataObject& record) {
        // The class depends on the bidder permission of the record, so the list can hold plain
        // attendees and bidders side by side.
        return TLiveEventAttendeeEngineFactory::CreateAttendee(static_cast<TQVLiveEventAttendee&>(record));
      },
      [this](TQVDataObject& record) {
        // Asks the same permission question as CreateAttendee, so a bidder object meets the bidder
        // loader and any other attendee the plain one.
        return TLiveEventAttendeeLoaderFactory::CreateLoader(LiveEvent(), static_cast<TQVLiveEventAttendee&>(record),
                                                             EngineEvent());
      });
}

void TLiveEventAttendeeLoader::LoadProperties(const TLoaderSource& source, const TLoaderTarget& target) {
  TQVLiveEventAttendee& record = SourceAs<TQVLiveEventAttendee>(source);
  TLiveEventAttendee& attendee = TargetAs<TLiveEventAttendee>(target);
  attendee.SetId(record.GetLiveEventAttendeeID().GetAsString());
  attendee.SetEnabled(record.GetIsEnabled().GetAsBoolean());
  // Company C with first name A and last name B gives "C (A B)". The brackets and the space are
  // added even when the names are empty.
  attendee.SetDisplayName(record.GetCompanyName().GetAsString() + " (" + record.GetFirstName().GetAsString() + " " +
                          record.GetLastName().GetAsString() + ")");
}

void TLiveEventBidderLoader::LoadProperties(const TLoaderSource& source, const TLoaderTarget& target) {
  TLiveEventAttendeeLoader::LoadProperties(source, target);
  // The plain attendee values are already set by the call above. Only a TLiveEventBidder takes a
  // number, which is why this loader accepts no other target.
  TargetAs<TLiveEventBidder>(target).SetBidderNumber(SourceAs<TQVLiveEventAttendee>(source).GetBidderID().GetAsInteger());
}

// ---- Lots --------------------------------------------------------------------------------------

void TLiveEventLotsLoader::LoadChildren(const TLoaderSource& source, const TLoaderTarget& target) {
  TLiveEventLots& lots = TargetAs<TLiveEventLots>(target);
  LoadRecords(
      SourceAs<TQVLiveEventLotList>(source), lots,
      [this](TQVDataObject& record) {
        // A lot is made with the engine event as its owner, unlike units, bid values and
        // attendees, which are made without one.
        return TLiveEventLotEngineFactory::CreateLot(static_cast<TQVLiveEventLot&>(record), EngineEvent());
      },
      [this](TQVDataObject& record) {
        return TLiveEventLotLoaderFactory::CreateLoader(LiveEvent(), static_cast<TQVLiveEventLot&>(record),
                                                        EngineEvent());
      });
  // Sorted once at the end, since LoadRecords keeps record order. The windows loaded next pick
  // their lots by id and do not depend on this order.
  lots.Sort();
}

void TLiveEventLotLoader::LoadProperties(const TLoaderSource& source, const TLoaderTarget& target) {
  TQVLiveEventLot& record = SourceAs<TQVLiveEventLot>(source);
  TLiveEventLot& lot = TargetAs<TLiveEventLot>(target);
  lot.SetId(record.GetLiveEventLotID().GetAsString());
  lot.SetLotIndex(record.GetLotIndex().GetAsInteger());
  lot.SetDisplayName(record.GetDisplayName().GetAsString());
  lot.SetFieldName(record.GetFieldName().GetAsString());
  lot.SetFormula(record.GetFormula().GetAsString());
  // Narrowed to one byte, so the stored direction id has to lie between 0 and 255 to arrive
  // unchanged.
  lot.SetBidDirection(static_cast<uint8_t>(record.GetBidDirectionID().GetAsInteger()));
  lot.SetSignificantDigits(record.GetSignificantDigits().GetAsInteger());
  // The brackets keep the lot's formula together inside an override. With the formula A+B and an
  // override that doubles the marker, the result is (A+B)*2; without them it would read A+B*2 and
  // double B alone.
  const std::string bracketed = "(" + lot.GetFormula() + ")";
  for (TQVLiveEventLotOverride* override : LiveEvent().GetLotOverridesOfLot(&record)) {
    // The marker is replaced wherever it occurs and in any letter case. An override without the
    // marker is taken as it stands, with nothing of the lot's own formula in it.
    std::string formula =
        StringReplace(override->GetFormula().GetAsString(), SBidMarker, bracketed, rfReplaceAll | rfIgnoreCase);
    // An attendee the engine does not hold is the list-index error.
    const TLiveEventAttendee* attendee =
        EngineEvent().GetAttendees().FindByID(override->GetLiveEventAttendeeID().GetAsString());
    lot.SetFormulaOverride(attendee, std::move(formula));
  }
}

void TLiveEventLotLoader::LoadChildren(const TLoaderSource& source, const TLoaderTarget& target) {
  TQVLiveEventLot& record = SourceAs<TQVLiveEventLot>(source);
  TLiveEventLot& lot = TargetAs<TLiveEventLot>(target);
  // Every lot is expected to name a bid value unit, so its id is looked up without asking whether
  // there is one.
  lot.SetBidValueUnit(EngineEvent().GetBidValueUnits().FindByID(record.GetLiveEventBidValueUnitID().GetAsString()));
  // This link is optional, and without an id it is set to null explicitly.
  lot.SetTransparentBidValue(record.GetTransparentBidValueID().HasValue()
                                 ? EngineEvent().GetBidValues().FindByID(record.GetTransparentBidValueID().GetAsString())
                                 : nullptr);
}

void TDutchLiveEventLotLoader::LoadProperties(const TLoaderSource& source, const TLoaderTarget& target) {
  TLiveEventLotLoader::LoadProperties(source, target);
  // This loader is chosen by the type id of the lot and not by the type of the event, so the
  // helper has to fit the lot. A helper of another type raises std::bad_cast.
  auto& settings = dynamic_cast<TQVDutchLiveEventLotHelper&>(SourceAs<TQVLiveEventLot>(source).GetHelper());
  TDutchLiveEventLot& lot = TargetAs<TDutchLiveEventLot>(target);
  lot.SetMinPrice(settings.GetMinPrice().GetAsFloat());
  lot.SetMaxPrice(settings.GetMaxPrice().GetAsFloat());
  lot.SetPriceInterval(settings.GetPriceInterval().GetAsFloat());
  lot.SetPriceGap(settings.GetPriceGap().GetAsFloat());
}

// ---- Bid windows -------------------------------------------------------------------------------

void TLiveEventBidWindowsLoader::LoadChildren(const TLoaderSource& source, const TLoaderTarget& target) {
  TLiveEventBidWindows& windows = TargetAs<TLiveEventBidWindows>(target);
  LoadRecords(
      SourceAs<TQVLiveEventBidWindowList>(source), windows,
      [this](TQVDataObject& record) {
        // A window, like a lot, gets the engine event as its owner. Its type id decides between
        // the Dutch and the plain class, and the loader below is chosen by the same id.
        return TLiveEventBidWindowEngineFactory::CreateBidWindow(EngineEvent(),
                                                                 static_cast<TQVLiveEventBidWindow&>(record));
      },
      [this](TQVDataObject& record) {
        return TLiveEventBidWindowLoaderFactory::CreateLoader(LiveEvent(), static_cast<TQVLiveEventBidWindow&>(record),
                                                              EngineEvent());
      });
  // Puts the windows into the list's own order before Loaded is called on the event.
  windows.Sort();
}

void TLiveEventBidWindowLoader::LoadProperties(const TLoaderSource& source, const TLoaderTarget& target) {
  TQVLiveEventBidWindow& record = SourceAs<TQVLiveEventBidWindow>(source);
  TLiveEventBidWindow& window = TargetAs<TLiveEventBidWindow>(target);
  window.SetId(record.GetLiveEventBidWindowID().GetAsString());
  window.SetWindowIndex(record.GetBidWindowIndex().GetAsInteger());
  window.SetPendingSeconds(record.GetPendingSeconds().GetAsInteger());
  // Read as a float, so fractions of a second survive, while the pending time above is in whole
  // seconds.
  window.SetSecondsPaused(record.GetSecondsPaused().GetAsFloat());
}

void TLiveEventBidWindowLoader::LoadChildren(const TLoaderSource& source, const TLoaderTarget& target) {
  TQVLiveEventBidWindow& record = SourceAs<TQVLiveEventBidWindow>(source);
  TLiveEventBidWindow& window = TargetAs<TLiveEventBidWindow>(target);
  // In the order of the event's lists, whatever the order of the window's links.
  TQVLiveEventLotList& lots = LiveEvent().GetLots();
  // Walks the event's lots and asks the window about each one. With event lots 1, 2, 3 and links
  // stored as 3, 1, the window receives 1 and then 3.
  for (int i = 0; i < lots.Count(); ++i) {
    TQVLiveEventLot& lot = lots.GetItem(i);
    // The deletion test is needed besides the link test: a window may still link a deleted lot,
    // which has no engine object and would raise the error below.
    if (lot.GetIsDeleted().GetAsBoolean() || !record.ContainsLot(&lot)) continue;
    const std::string id = lot.GetLiveEventLotID().GetAsString();
    TLiveEventLot* engineLot = EngineEvent().GetLots().FindByID(id);
    // A linked live lot that the engine does not hold means the lots were not loaded before the
    // windows or came from other records. Stopping here keeps the window from silently lacking a
    // lot.
    if (!engineLot) throw EQuarnelError(Format(SInvalidLotID, {id}));
    window.GetLots().Add(*engineLot);
  }
  TQVLiveEventBidValueList& bidValues = LiveEvent().GetBidValues();
  // The same walk for the bid values: event order, deleted ones left out, and an error for a
  // linked live one that the engine does not hold.
  for (int i = 0; i < bidValues.Count(); ++i) {
    TQVLiveEventBidValue& bidValue = bidValues.GetItem(i);
    if (bidValue.GetIsDeleted().GetAsBoolean() || !record.ContainsBidValue(&bidValue)) continue;
    const std::string id = bidValue.GetLiveEventBidValueID().GetAsString();
    TLiveEventBidValue* engineBidValue = EngineEvent().GetBidValues().FindByID(id);
    if (!engineBidValue) throw EQuarnelError(Format(SInvalidBidValueID, {id}));
    window.GetBidValues().Add(*engineBidValue);
  }
}

void TDutchLiveEventBidWindowLoader::LoadProperties(const TLoaderSource& source, const TLoaderTarget& target) {
  TLiveEventBidWindowLoader::LoadProperties(source, target);
  // As with Dutch events and lots, a helper of another type raises std::bad_cast. The plain window
  // values are already set by then.
  auto& settings =
      dynamic_cast<TQVDutchLiveEventBidWindowHelper&>(SourceAs<TQVLiveEventBidWindow>(source).GetHelper());
  TDutchLiveEventBidWindow& window = TargetAs<TDutchLiveEventBidWindow>(target);
  window.SetIntervalSeconds(settings.GetTimeIntervalSeconds().GetAsInteger());
  // Narrowed to one byte like a lot's bid direction, so the stored id must not exceed 255.
  window.SetCloseType(static_cast<uint8_t>(settings.GetCloseTypeID().GetAsInteger()));
  // Only a missing value becomes 30. A stored 0 has a value and stays 0, so a window can still do
  // without the buffer.
  window.SetPreBufferSeconds(settings.GetPreBufferSeconds().HasValue() ? settings.GetPreBufferSeconds().GetAsInteger()
                                                                       : 30);
}

// ---- Bids --------------------------------------------------------------------------------------

void TLiveEventBidsLoader::LoadChildren(const TLoaderSource& source, const TLoaderTarget& target) {
  TQVLiveEventBidList& records = SourceAs<TQVLiveEventBidList>(source);
  TLiveEventBids& bids = TargetAs<TLiveEventBids>(target);
  // Does by hand what LoadRecords does for other lists, because TLiveEventBids takes the parts of
  // a bid through AddBid and not a finished object. Clearing first keeps a second load from
  // doubling the bids.
  bids.Clear();
  for (int i = 0; i < records.Count(); ++i) {
    TQVLiveEventBid& record = records.GetItem(i);
    if (record.GetIsDeleted().GetAsBoolean()) continue;
    // A new temporary for each record, so a link that one bid lacks cannot be carried over from
    // the bid before it.
    TLiveEventBid bid;
    TLiveEventBidLoader(EngineEvent(), LiveEvent()).Load(record, bid);
    // The temporary ends with this pass of the loop, so only its parts are handed on and nothing
    // may keep its address.
    bids.AddBid(bid.GetNumber(), bid.GetAttendee(), bid.GetBidValue(), bid.GetBidTime(), bid.GetAmount(),
                bid.GetBidValueUnit(), bid.GetBidUnit());
  }
}

void TLiveEventBidLoader::LoadProperties(const TLoaderSource& source, const TLoaderTarget& target) {
  TQVLiveEventBid& record = SourceAs<TQVLiveEventBid>(source);
  TLiveEventBid& bid = TargetAs<TLiveEventBid>(target);
  TLiveEvent& event = EngineEvent();
  // The engine numbers bids by integer, and the bid history uses that number as an upper limit
  // when it values a lot. The stored id must therefore be numeric text; StrToInt raises an error
  // for anything else and ends the load.
  bid.SetNumber(StrToInt(record.GetLiveEventBidID().GetAsString()));
  // Only a bidder places bids in the engine.
  const std::string attendeeId = record.GetLiveEventAttendeeID().GetAsString();
  TLiveEventAttendees& attendees = event.GetAttendees();
  // Searches the bidders only, so the id of an attendee without the bidder permission matches
  // nobody and the bid's attendee stays unset. There is no early exit, so the last of several
  // equal ids would count.
  for (int i = 0; i < attendees.BidderCount(); ++i)
    if (attendees.GetBidder(i)->GetId() == attendeeId) bid.SetAttendee(attendees.GetBidder(i));
  bid.SetBidValue(event.GetBidValues().FindByID(record.GetLiveEventBidValueID().GetAsString()));
  // Both units are optional in a bid, and an absent one stays as the new bid object has it.
  if (record.GetLiveEventUnitID().HasValue())
    bid.SetBidUnit(event.GetBidUnits().FindByID(record.GetLiveEventUnitID().GetAsString()));
  if (record.GetLiveEventBidValueUnitID().HasValue())
    bid.SetBidValueUnit(event.GetBidValueUnits().FindByID(record.GetLiveEventBidValueUnitID().GetAsString()));
  bid.SetAmount(record.GetAmount().GetAsFloat());
  // UTC like the start and pause times of the event, so bid times can be compared with them
  // directly.
  bid.SetBidTime(record.GetBidDateTime().GetAsUTCDateTime());
}

// ---- Messages ----------------------------------------------------------------------------------

void TLiveEventInstantMessengerLoader::LoadChildren(const TLoaderSource& source, const TLoaderTarget& target) {
  // The source is the object around the messages and not the list itself, so the list has to be
  // fetched from it first.
  TQVLiveEventInstantMessageList& messages = SourceAs<TQVLiveEventInstantMessages>(source).GetList();
  TLiveEventInstantMessenger& messenger = TargetAs<TLiveEventInstantMessenger>(target);
  TQVLiveEventAttendeeList& attendees = LiveEvent().GetAttendees();
  // The engine attendee of a user: none when the user is no attendee of the event; an
  // attendee record that was not loaded is the list-index error.
  const auto engineAttendee = [&](const std::string& userId) -> TLiveEventAttendee* {
    TQVLiveEventAttendee* record = attendees.FindByUserID(userId);
    if (!record) return nullptr;
    return EngineEvent().GetAttendees().FindByID(record->GetLiveEventAttendeeID().GetAsString());
  };
  // Unlike the record lists and the bids, the messenger is not cleared first. LoadLiveEventEngine
  // starts from a new event, so there is nothing in it at that point.
  for (int i = 0; i < messages.Count(); ++i) {
    TQVLiveEventInstantMessage& record = messages.GetItem(i);
    TLiveEventAttendee* from = engineAttendee(record.GetFromUserID().GetAsString());
    TLiveEventAttendee* to = engineAttendee(record.GetToUserID().GetAsString());
    // A conversation needs both parties; a message to or from someone outside the event has
    // none to be filed under.
    if (!from || !to) continue;
    // Sender and recipient have the same type, so exchanging the two arguments would still compile
    // and turn the conversation round.
    messenger.Add(std::make_unique<TLiveEventInstantMessage>(
        record.GetLiveEventInstantMessageID().GetAsString(), from, to, record.GetMessageTime().GetAsUTCDateTime(),
        record.GetMessageText().GetAsString(), record.GetInstantMessageRevision().GetAsInteger()));
  }
}

void TLiveEventMessengerLoader::LoadChildren(const TLoaderSource& source, const TLoaderTarget& target) {
  TQVLiveEventMessageList& messages = SourceAs<TQVLiveEventMessages>(source).GetList();
  TLiveEventMessenger& messenger = TargetAs<TLiveEventMessenger>(target);
  for (int i = 0; i < messages.Count(); ++i) {
    TQVLiveEventMessage& record = messages.GetItem(i);
    const std::string attendeeText = record.GetEventAttendeeID().GetAsString();
    const int attendeeId = StrToInt(attendeeText);
    // Both ids are converted before the message is added, so text that is no number in either of
    // them ends the load without adding this message.
    const int messageId = StrToInt(record.GetMessageID().GetAsString());
    TLiveEventAttendee* attendee = nullptr;
    if (attendeeId == -1)
      if (TQVLiveEventAttendee* user = LiveEvent().GetAttendees().FindByUserID(attendeeText))
        attendee = FindAttendee(EngineEvent(), user->GetLiveEventAttendeeID().GetAsString());
    // The message is added whether or not an attendee was found, so the attendee may be null here.
    // Instant messages differ in this, as they need both parties.
    messenger.Add(std::make_unique<TLiveEventMessage>(messageId, attendee, record.GetMessageDateTime().GetAsUTCDateTime(),
                                                      record.GetMessageText().GetAsString()));
  }
}

// ---- Factories ---------------------------------------------------------------------------------

std::unique_ptr<TLiveEvent> TLiveEventEngineFactory::CreateEvent(TQVLiveEvent& liveEvent) {
  // The loader factory below tests the same type id. If the two tests drifted apart, a Dutch
  // loader could meet a plain event, which Load refuses, or a plain loader a Dutch event, whose
  // settings would then stay unread without any error.
  if (liveEvent.GetLiveEventTypeID().GetAsInteger() == LiveEventTypeDutch) return std::make_unique<TDutchLiveEvent>();
  return std::make_unique<TLiveEvent>();
}

std::unique_ptr<TBaseLiveEventLoader> TLiveEventLoaderFactory::CreateLoader(TQVLiveEvent& liveEvent,
                                                                            TLiveEvent& engineEvent) {
  // Expects an engine event that CreateEvent made from this same record. The factory takes the
  // data event first, while the loaders take the engine event first.
  if (liveEvent.GetLiveEventTypeID().GetAsInteger() == LiveEventTypeDutch)
    return std::make_unique<TDutchLiveEventLoader>(engineEvent, liveEvent);
  return std::make_unique<TLiveEventLoader>(engineEvent, liveEvent);
}

std::unique_ptr<TLiveEventLot> TLiveEventLotEngineFactory::CreateLot(TQVLiveEventLot& lot, TLiveEvent& owner) {
  // Type id 0 gives the Dutch class and any other value the plain one. Each lot is judged by its
  // own id, not by the type of the event.
  if (lot.GetLiveEventLotTypeID().GetAsInteger() == 0) return std::make_unique<TDutchLiveEventLot>(owner);
  return std::make_unique<TLiveEventLot>(owner);
}

std::unique_ptr<TBaseLiveEventLoader> TLiveEventLotLoaderFactory::CreateLoader(TQVLiveEvent& liveEvent,
                                                                               TQVLiveEventLot& lot,
                                                                               TLiveEvent& engineEvent) {
  // Must stay the same test as in CreateLot, so that the price settings are read for exactly those
  // lots that can hold them.
  if (lot.GetLiveEventLotTypeID().GetAsInteger() == 0)
    return std::make_unique<TDutchLiveEventLotLoader>(engineEvent, liveEvent);
  return std::make_unique<TLiveEventLotLoader>(engineEvent, liveEvent);
}

std::unique_ptr<TLiveEventBidWindow> TLiveEventBidWindowEngineFactory::CreateBidWindow(TLiveEvent& owner,
                                                                                       TQVLiveEventBidWindow& window) {
  // The rule for windows matches that for lots: 0 is the Dutch class, and anything else is the
  // plain one.
  if (window.GetLiveEventBidWindowTypeID().GetAsInteger() == 0) return std::make_unique<TDutchLiveEventBidWindow>(owner);
  return std::make_unique<TLiveEventBidWindow>(owner);
}

std::unique_ptr<TBaseLiveEventLoader> TLiveEventBidWindowLoaderFactory::CreateLoader(TQVLiveEvent& liveEvent,
                                                                                     TQVLiveEventBidWindow& window,
                                                                                     TLiveEvent& engineEvent) {
  // Must stay the same test as in CreateBidWindow, because the Dutch loader accepts a Dutch window
  // only.
  if (window.GetLiveEventBidWindowTypeID().GetAsInteger() == 0)
    return std::make_unique<TDutchLiveEventBidWindowLoader>(engineEvent, liveEvent);
  return std::make_unique<TLiveEventBidWindowLoader>(engineEvent, liveEvent);
}

std::unique_ptr<TLiveEventAttendee> TLiveEventAttendeeEngineFactory::CreateAttendee(TQVLiveEventAttendee& attendee) {
  // The permission decides the class of the object, which cannot change afterwards. When an
  // attendee gains or loses the permission, the engine object has to be made anew.
  if (attendee.HasPermission(LiveEventBidderPermission)) return std::make_unique<TLiveEventBidder>();
  return std::make_unique<TLiveEventAttendee>();
}

std::unique_ptr<TBaseLiveEventLoader> TLiveEventAttendeeLoaderFactory::CreateLoader(TQVLiveEvent& liveEvent,
                                                                                    TQVLiveEventAttendee& attendee,
                                                                                    TLiveEvent& engineEvent) {
  // Has to use the same permission as CreateAttendee. The bidder loader refuses a plain attendee,
  // and the plain loader would leave a bidder without its number.
  if (attendee.HasPermission(LiveEventBidderPermission))
    return std::make_unique<TLiveEventBidderLoader>(engineEvent, liveEvent);
  return std::make_unique<TLiveEventAttendeeLoader>(engineEvent, liveEvent);
}

std::unique_ptr<TLiveEvent> LoadLiveEventEngine(TQVLiveEvent& liveEvent) {
  // The event is owned here until it is returned, so an exception during the load frees it and the
  // caller never receives a half-loaded engine.
  std::unique_ptr<TLiveEvent> engineEvent = TLiveEventEngineFactory::CreateEvent(liveEvent);
  const std::unique_ptr<TBaseLiveEventLoader> loader = TLiveEventLoaderFactory::CreateLoader(liveEvent, *engineEvent);
  // One call loads the whole tree, since the event loader makes the loaders for all lists itself.
  // The loader is needed only for this call and is freed on return.
  loader->Load(liveEvent, *engineEvent);
  return engineEvent;
}
