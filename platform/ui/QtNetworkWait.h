#pragma once
// The main thread's wait for the network: while one of its exchanges runs, the windows keep
// painting (input stays queued); after ShowAfterMs the wait form shows with a Cancel button that
// ends the exchange at the next poll. What runs meanwhile may not start another wait on the
// network (it is refused as in an idle pass).

#include <chrono>
#include <memory>

#include "platform/http/HttpClient.h"

class TQtNetworkWait : public IHttpWait {
public:
  static constexpr int ShowAfterMs = 1000;

  void Begin() override;
  bool Poll() override;
  void End() override;

  bool Shown() const { return FShown; }

private:
  int FDepth = 0;
  bool FShown = false;
  std::chrono::steady_clock::time_point FStarted;
  std::shared_ptr<bool> FCancelled = std::make_shared<bool>(false);
};

// Whether the main thread waits on the network now, and a way to end that wait as its Cancel
// does (an orderly end of the program ends the exchange before it closes any window).
bool MainThreadWaitsOnNetwork();
void CancelMainThreadNetworkWait();

// The texts of the wait form it shows.
inline constexpr const char* SNetworkWaitCaption = "Please Wait";
inline constexpr const char* SNetworkWaitText = "Waiting for the server...";

// Installs a wait for the calling thread for the scope.
class TQtNetworkWaitScope {
public:
  TQtNetworkWaitScope() { InstallHttpWait(&FWait); }
  ~TQtNetworkWaitScope() { InstallHttpWait(nullptr); }
  TQtNetworkWaitScope(const TQtNetworkWaitScope&) = delete;
  TQtNetworkWaitScope& operator=(const TQtNetworkWaitScope&) = delete;

private:
  TQtNetworkWait FWait;
};
