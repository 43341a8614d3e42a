#pragma once
// Fill a fresh auction engine from a live-event document in one pass: one loader per kind of
// record, copying the record's attributes into its engine object and handing its children to
// the loaders below it. Factories pick the plain or Dutch engine object and loader from the
// records' types, and bidder or attendee from the attendee's rights.

#include <memory>
#include <string>
#include <variant>

#include "client/liveauction/DutchLiveEvent.h"
#include "client/liveauction/LiveEvent.h"
#include "client/liveauction/LiveEventMessengers.h"
#include "client/liveauction/UnitQVLiveEvent.h"

inline constexpr const char* SInvalidLoaderClasses = "Invalid Classes: %s and %s";
inline constexpr const char* SInvalidLotID = "Invalid LotID: %s";
inline constexpr const char* SInvalidBidValueID = "Invalid BidValueID: %s";
inline constexpr const char* SBidMarker = "%BidAmount%";
// The right that makes a live-event attendee a bidder.
inline constexpr int LiveEventBidderPermission = 1205;

// What a loader reads: a data object or a data-object list.
struct TLoaderSource {
  TLoaderSource(TQVDataObject& object) : Object(&object) {}
  TLoaderSource(TQVDataObjectList& list) : List(&list) {}
  TQVDataObject* Object = nullptr;
  TQVDataObjectList* List = nullptr;
};

// What a loader fills: an engine object, an engine list or a messenger.
struct TLoaderTarget {
  TLoaderTarget(TLiveEventObject& object) : Ptr(&object) {}
  TLoaderTarget(TObjectIndexList& list) : Ptr(&list) {}
  TLoaderTarget(TLiveEventInstantMessenger& messenger) : Ptr(&messenger) {}
  TLoaderTarget(TLiveEventMessenger& messenger) : Ptr(&messenger) {}
  std::variant<TLiveEventObject*, TObjectIndexList*, TLiveEventInstantMessenger*, TLiveEventMessenger*> Ptr;

  template <class T>
  T* As() const {
    return std::visit(
        [](auto* p) -> T* {
          using P = std::remove_pointer_t<decltype(p)>;
          if constexpr (std::is_same_v<P, T> || std::is_base_of_v<T, P>)
            return p;
          else if constexpr (std::is_polymorphic_v<P> && std::is_base_of_v<P, T>)
            return dynamic_cast<T*>(p);
          else
            return nullptr;
        },
        Ptr);
  }
};

// A class as a loader names it: its qualified name (ancestors first, joined by ".") and the
// test whether an object is an instance of it.
struct TLoaderSourceClass {
  std::string QualifiedName;
  bool (*IsInstance)(const TLoaderSource& source);
};
struct TLoaderTargetClass {
  std::string QualifiedName;
  bool (*IsInstance)(const TLoaderTarget& target);
};

// "TObject.TQVObject.TQVDataObject.TQVLiveEvent" and the like.
std::string QualifiedClassName(const TQVDataObjectClass& cls);
std::string QualifiedClassName(const TQVDataObjectListClass& cls);
std::string QualifiedClassName(const TLoaderSource& source);
std::string QualifiedClassName(const TLoaderTarget& target);

class TBaseLiveEventLoader {
public:
  TBaseLiveEventLoader(TLiveEvent& engineEvent, TQVLiveEvent& liveEvent)
      : FEngineEvent(&engineEvent), FLiveEvent(&liveEvent) {}
  virtual ~TBaseLiveEventLoader() = default;
  TBaseLiveEventLoader(const TBaseLiveEventLoader&) = delete;
  TBaseLiveEventLoader& operator=(const TBaseLiveEventLoader&) = delete;

  virtual const TLoaderSourceClass& SourceClass() const;
  virtual const TLoaderTargetClass& TargetClass() const;
  // Raises "Invalid Classes" naming the object's class and the expected one.
  virtual void CheckClasses(const TLoaderSource& source, const TLoaderTarget& target);
  virtual void LoadProperties(const TLoaderSource&, const TLoaderTarget&) {}
  virtual void LoadChildren(const TLoaderSource&, const TLoaderTarget&) {}
  // Check, properties, children; errors pass to the caller.
  virtual void Load(const TLoaderSource& source, const TLoaderTarget& target);

  TLiveEvent& EngineEvent() const { return *FEngineEvent; }
  TQVLiveEvent& LiveEvent() const { return *FLiveEvent; }

private:
  TLiveEvent* FEngineEvent;
  TQVLiveEvent* FLiveEvent;
};

#define LIVE_EVENT_LOADER(Name, Base)                                                  \
  class Name : public Base {                                                           \
  public:                                                                              \
    using Base::Base;                                                                  \
    const TLoaderSourceClass& SourceClass() const override;                           \
    const TLoaderTargetClass& TargetClass() const override;

LIVE_EVENT_LOADER(TLiveEventLoader, TBaseLiveEventLoader)
  void LoadProperties(const TLoaderSource& source, const TLoaderTarget& target) override;
  void LoadChildren(const TLoaderSource& source, const TLoaderTarget& target) override;
  // Then TLiveEvent::Loaded.
  void Load(const TLoaderSource& source, const TLoaderTarget& target) override;
};

LIVE_EVENT_LOADER(TDutchLiveEventLoader, TLiveEventLoader)
  void LoadProperties(const TLoaderSource& source, const TLoaderTarget& target) override;
};

LIVE_EVENT_LOADER(TLiveEventBidValueUnitsLoader, TBaseLiveEventLoader)
  void LoadChildren(const TLoaderSource& source, const TLoaderTarget& target) override;
};

LIVE_EVENT_LOADER(TLiveEventBidValueUnitLoader, TBaseLiveEventLoader)
  void LoadProperties(const TLoaderSource& source, const TLoaderTarget& target) override;
};

LIVE_EVENT_LOADER(TLiveEventUnitsLoader, TBaseLiveEventLoader)
  void LoadChildren(const TLoaderSource& source, const TLoaderTarget& target) override;
};

LIVE_EVENT_LOADER(TLiveEventUnitLoader, TBaseLiveEventLoader)
  void LoadProperties(const TLoaderSource& source, const TLoaderTarget& target) override;
};

LIVE_EVENT_LOADER(TLiveEventBidValuesLoader, TBaseLiveEventLoader)
  void LoadChildren(const TLoaderSource& source, const TLoaderTarget& target) override;
};

LIVE_EVENT_LOADER(TLiveEventBidValueLoader, TBaseLiveEventLoader)
  void LoadProperties(const TLoaderSource& source, const TLoaderTarget& target) override;
  void LoadChildren(const TLoaderSource& source, const TLoaderTarget& target) override;
};

LIVE_EVENT_LOADER(TLiveEventAttendeesLoader, TBaseLiveEventLoader)
  void LoadChildren(const TLoaderSource& source, const TLoaderTarget& target) override;
};

LIVE_EVENT_LOADER(TLiveEventAttendeeLoader, TBaseLiveEventLoader)
  void LoadProperties(const TLoaderSource& source, const TLoaderTarget& target) override;
};

LIVE_EVENT_LOADER(TLiveEventBidderLoader, TLiveEventAttendeeLoader)
  void LoadProperties(const TLoaderSource& source, const TLoaderTarget& target) override;
};

LIVE_EVENT_LOADER(TLiveEventLotsLoader, TBaseLiveEventLoader)
  void LoadChildren(const TLoaderSource& source, const TLoaderTarget& target) override;
};

LIVE_EVENT_LOADER(TLiveEventLotLoader, TBaseLiveEventLoader)
  void LoadProperties(const TLoaderSource& source, const TLoaderTarget& target) override;
  void LoadChildren(const TLoaderSource& source, const TLoaderTarget& target) override;
};

LIVE_EVENT_LOADER(TDutchLiveEventLotLoader, TLiveEventLotLoader)
  void LoadProperties(const TLoaderSource& source, const TLoaderTarget& target) override;
};

LIVE_EVENT_LOADER(TLiveEventBidWindowsLoader, TBaseLiveEventLoader)
  void LoadChildren(const TLoaderSource& source, const TLoaderTarget& target) override;
};

LIVE_EVENT_LOADER(TLiveEventBidWindowLoader, TBaseLiveEventLoader)
  void LoadProperties(const TLoaderSource& source, const TLoaderTarget& target) override;
  void LoadChildren(const TLoaderSource& source, const TLoaderTarget& target) override;
};

LIVE_EVENT_LOADER(TDutchLiveEventBidWindowLoader, TLiveEventBidWindowLoader)
  void LoadProperties(const TLoaderSource& source, const TLoaderTarget& target) override;
};

LIVE_EVENT_LOADER(TLiveEventBidsLoader, TBaseLiveEventLoader)
  void LoadChildren(const TLoaderSource& source, const TLoaderTarget& target) override;
};

LIVE_EVENT_LOADER(TLiveEventBidLoader, TBaseLiveEventLoader)
  void LoadProperties(const TLoaderSource& source, const TLoaderTarget& target) override;
};

LIVE_EVENT_LOADER(TLiveEventInstantMessengerLoader, TBaseLiveEventLoader)
  void LoadChildren(const TLoaderSource& source, const TLoaderTarget& target) override;
};

LIVE_EVENT_LOADER(TLiveEventMessengerLoader, TBaseLiveEventLoader)
  void LoadChildren(const TLoaderSource& source, const TLoaderTarget& target) override;
};

#undef LIVE_EVENT_LOADER

// ---- Factories ---------------------------------------------------------------------------------

struct TLiveEventEngineFactory {
  // "liveeventtypeid" 2: a Dutch event.
  static std::unique_ptr<TLiveEvent> CreateEvent(TQVLiveEvent& liveEvent);
};
struct TLiveEventLoaderFactory {
  static std::unique_ptr<TBaseLiveEventLoader> CreateLoader(TQVLiveEvent& liveEvent, TLiveEvent& engineEvent);
};
struct TLiveEventLotEngineFactory {
  // "liveeventlottypeid" 0 (also when absent): a Dutch lot.
  static std::unique_ptr<TLiveEventLot> CreateLot(TQVLiveEventLot& lot, TLiveEvent& owner);
};
struct TLiveEventLotLoaderFactory {
  static std::unique_ptr<TBaseLiveEventLoader> CreateLoader(TQVLiveEvent& liveEvent, TQVLiveEventLot& lot,
                                                            TLiveEvent& engineEvent);
};
struct TLiveEventBidWindowEngineFactory {
  // "liveeventbidwindowtypeid" 0 (also when absent): a Dutch window.
  static std::unique_ptr<TLiveEventBidWindow> CreateBidWindow(TLiveEvent& owner, TQVLiveEventBidWindow& window);
};
struct TLiveEventBidWindowLoaderFactory {
  static std::unique_ptr<TBaseLiveEventLoader> CreateLoader(TQVLiveEvent& liveEvent, TQVLiveEventBidWindow& window,
                                                            TLiveEvent& engineEvent);
};
struct TLiveEventAttendeeEngineFactory {
  // An attendee with the bidder right becomes a bidder.
  static std::unique_ptr<TLiveEventAttendee> CreateAttendee(TQVLiveEventAttendee& attendee);
};
struct TLiveEventAttendeeLoaderFactory {
  static std::unique_ptr<TBaseLiveEventLoader> CreateLoader(TQVLiveEvent& liveEvent, TQVLiveEventAttendee& attendee,
                                                            TLiveEvent& engineEvent);
};

// The engine of a live event, built and loaded: what ApplyToEventXML and the Dutch set-up use.
std::unique_ptr<TLiveEvent> LoadLiveEventEngine(TQVLiveEvent& liveEvent);
