#pragma once
// The project wizard's live event of a Dutch project: a TQVLiveEvent behind the wizard's own
// interface, so that the projects module needs nothing of the live-auction module.

#include <memory>

#include "client/projects/UnitEventSetupDocument.h"

class TQVLiveEvent;

class TEventSetupLiveEvent : public IEventSetupLiveEvent {
public:
  TEventSetupLiveEvent();
  ~TEventSetupLiveEvent() override;

  std::string LiveEventID() override;
  void SetLiveEventID(const std::string& id) override;
  void SetSubdomainID(const std::string& id) override;
  void RequestFromService(TQuarnelServer& server) override;
  void ApplyToEventXML(const TXMLNode& eventNode) override;
  void SetIsDeleted(bool value) override;
  void SetInstantMessengerEnabled(bool value) override;
  bool Modified() override;
  std::string Xml() override;

  TQVLiveEvent& Event() { return *FEvent; }

private:
  std::unique_ptr<TQVLiveEvent> FEvent;
};

// Puts the factory in place for the wizard (called at start).
void InstallEventSetupLiveEvent();
