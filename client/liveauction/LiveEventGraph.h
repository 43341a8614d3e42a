#pragma once
// The bid graph window as the live-event poller drives it. The program's factory makes the graph
// window (liveauction/ui); without one the poller works with the null graph, which shows nothing.

#include <functional>
#include <memory>
#include <string>

#include "platform/xml/XmlDom.h"

class ILiveEventGraph {
public:
  virtual ~ILiveEventGraph() = default;
  virtual void SetWidth(int width) = 0;
  virtual void SetImageFileName(const std::string& path) = 0;
  virtual void SetOnHelp(std::function<void()> handler) = 0;
  virtual void SetOnImageSaved(std::function<void()> handler) = 0;
  // Whether the viewer may see bidders' names, and bids, in this event.
  virtual void CheckNamePermission(const TXMLNode& event) = 0;
  virtual void CheckBidsPermission(const TXMLNode& event) = 0;
  virtual void ShowLot(const TXMLNode& event, int lotId) = 0;
  virtual void SetLot(int lotId) = 0;
  // The poller's newest copy of the event document.
  virtual void UpdateGraph(const TXMLNode& event) = 0;
  virtual void ShowAndBringToFront() = 0;
};

class TNullLiveEventGraph : public ILiveEventGraph {
public:
  void SetWidth(int) override {}
  void SetImageFileName(const std::string&) override {}
  void SetOnHelp(std::function<void()>) override {}
  void SetOnImageSaved(std::function<void()>) override {}
  void CheckNamePermission(const TXMLNode&) override {}
  void CheckBidsPermission(const TXMLNode&) override {}
  void ShowLot(const TXMLNode&, int) override {}
  void SetLot(int) override {}
  void UpdateGraph(const TXMLNode&) override {}
  void ShowAndBringToFront() override {}
};

using TLiveEventGraphFactory = std::function<std::unique_ptr<ILiveEventGraph>()>;
