/*
 * Wraps one live-event data object and passes the wizard's reads and writes on to it. The object
 * starts as an empty liveevent2 element, can be filled by the setters or by a request to the
 * service, and is read back as XML or applied to an event node.
 */
#include "client/liveauction/UnitEventSetupLiveEvent.h"

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/liveauction/UnitQVLiveEvent.h"
#include "platform/rtl/SysUtils.h"

TEventSetupLiveEvent::TEventSetupLiveEvent()
    : FEvent(TQVDataObjectFactory::CreateObjectFromXML<TQVLiveEvent>(
          "<qn:liveevent2 xmlns:qn=\"quarnel-node-2.2\" />", false)) {}

// Defined here, where TQVLiveEvent is a complete type: the header only declares it, and unique_ptr
// needs the full class to delete it.
TEventSetupLiveEvent::~TEventSetupLiveEvent() = default;

std::string TEventSetupLiveEvent::LiveEventID() {
  // Reading the key property would make a temporary one; only a stored id counts here.
  const std::string id = GetAttribute(LoadXML(FEvent->GetXML()), "liveeventid");
  // A missing or non-numeric id comes back as an empty string, a numeric one as its stored text.
  int value = 0;
  return TryStrToInt(id, value) ? id : std::string();
}

void TEventSetupLiveEvent::SetLiveEventID(const std::string& id) { FEvent->GetLiveEventID().SetAsString(id); }

void TEventSetupLiveEvent::SetSubdomainID(const std::string& id) { FEvent->GetSubdomainID().SetAsString(id); }

void TEventSetupLiveEvent::RequestFromService(TQuarnelServer& server) { RequestDataObject(server, *FEvent); }

void TEventSetupLiveEvent::ApplyToEventXML(const TXMLNode& eventNode) { FEvent->ApplyToEventXML(eventNode); }

void TEventSetupLiveEvent::SetIsDeleted(bool value) { FEvent->GetIsDeleted().SetAsBoolean(value); }

void TEventSetupLiveEvent::SetInstantMessengerEnabled(bool value) {
  FEvent->GetInstantMessengerEnabled().SetAsBoolean(value);
}

bool TEventSetupLiveEvent::Modified() { return FEvent->IsModified(); }

std::string TEventSetupLiveEvent::Xml() { return FEvent->GetXML(); }

void InstallEventSetupLiveEvent() {
  SetEventSetupLiveEventFactory([] { return std::make_unique<TEventSetupLiveEvent>(); });
}
