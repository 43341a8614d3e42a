#include "platform/ui/QtNetworkWait.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "platform/rtl/MainLoop.h"
#include "platform/ui/QtPrompt.h"

namespace {
// The cancel flag of the wait under way on the main thread.
std::shared_ptr<bool> GWaitUnderWay;
}  // namespace

bool MainThreadWaitsOnNetwork() { return GWaitUnderWay != nullptr; }

void CancelMainThreadNetworkWait() {
  if (GWaitUnderWay) *GWaitUnderWay = true;
}

void TQtNetworkWait::Begin() {
  if (FDepth++ > 0) return;
  FStarted = std::chrono::steady_clock::now();
  FShown = false;
  FCancelled = std::make_shared<bool>(false);
  GWaitUnderWay = FCancelled;
}

bool TQtNetworkWait::Poll() {
  // A timer or a painted page must not wait on the network inside this wait.
  TNetworkWaitBan noNetwork;
  if (!FShown && std::chrono::steady_clock::now() - FStarted >= std::chrono::milliseconds(ShowAfterMs)) {
    FShown = true;
    // The program's wait form; a scripted prompt of a test shows none.
    if (auto* prompt = dynamic_cast<TQtPrompt*>(&AnsweringQuarnelPrompt()))
      prompt->ShowWaitCancel(SNetworkWaitCaption, SNetworkWaitText, [cancelled = FCancelled] { *cancelled = true; });
  }
  // Before the wait shows, input waits in the queue; then the modal wait form takes the clicks
  // (its Cancel among them) and keeps them from the other windows.
  QCoreApplication::processEvents(FShown ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents, 20);
  return *FCancelled;
}

void TQtNetworkWait::End() {
  if (FDepth <= 0 || --FDepth > 0) return;
  GWaitUnderWay.reset();
  if (!FShown) return;
  FShown = false;
  try {
    if (auto* prompt = dynamic_cast<TQtPrompt*>(&AnsweringQuarnelPrompt())) prompt->HideWaitCancel();
  } catch (...) {
    // Closing the wait must not turn the exchange's outcome into another failure.
  }
}
