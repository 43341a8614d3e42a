#include "platform/ui/UnitTerminationSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QWidget>

#include "platform/rtl/Exceptions.h"
#include "platform/ui/QtNetworkWait.h"
#include "platform/ui/UnitQuarnelApplication.h"

namespace {

constexpr int TerminationSignals[] = {SIGTERM, SIGINT};

// Read end, write end. Only write() on the write end happens in the signal handler.
int GPipe[2] = {-1, -1};
struct sigaction GPrevious[2];

extern "C" void OnTerminationSignal(int signal) {
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(signal);
  // Nothing can be done when the pipe is full: a signal is pending in it already.
  [[maybe_unused]] const ssize_t written = write(GPipe[1], &number, 1);
  errno = saved;
}

}  // namespace

TTerminationSignals::TTerminationSignals(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), FOnSignal(std::move(onSignal)) {
  if (GPipe[0] >= 0) throw EQuarnelError("The termination signals are watched already.");
  if (pipe2(GPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    GPipe[0] = GPipe[1] = -1;
    throw EQuarnelError("The termination signals cannot be watched.");
  }
  FNotifier = new QSocketNotifier(GPipe[0], QSocketNotifier::Read, this);
  connect(FNotifier, &QSocketNotifier::activated, this, [this] { ReadSignals(); });
  for (size_t i = 0; i < std::size(TerminationSignals); ++i) {
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    // The default action comes back after the first delivery.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(TerminationSignals[i], &action, &GPrevious[i]);
  }
}

TTerminationSignals::~TTerminationSignals() {
  for (size_t i = 0; i < std::size(TerminationSignals); ++i) sigaction(TerminationSignals[i], &GPrevious[i], nullptr);
  delete FNotifier;
  close(GPipe[0]);
  close(GPipe[1]);
  GPipe[0] = GPipe[1] = -1;
}

void TTerminationSignals::ReadSignals() {
  unsigned char numbers[16];
  ssize_t count;
  while ((count = read(GPipe[0], numbers, sizeof numbers)) > 0) {
    for (ssize_t i = 0; i < count; ++i) {
      if (FOnSignal) SafeCall(this, [this, signal = int(numbers[i])] { FOnSignal(signal); });
    }
  }
}

TOrderlyEnd::TOrderlyEnd(std::function<void()> closeMain, std::function<void()> lastSave, int graceMs, QObject* parent)
    : QObject(parent), FCloseMain(std::move(closeMain)), FLastSave(std::move(lastSave)), FGraceMs(graceMs) {
  FSteps.setInterval(100);
  connect(&FSteps, &QTimer::timeout, this, [this] { SafeCall(this, [this] { Step(); }); });
  FGrace.setSingleShot(true);
  connect(&FGrace, &QTimer::timeout, this, [this] { GiveUp(); });
}

void TOrderlyEnd::Begin() {
  if (FBegun) return;
  FBegun = true;
  FGrace.start(FGraceMs);
  FSteps.start();
  SafeCall(this, [this] { Step(); });
}

void TOrderlyEnd::Step() {
  // A window waiting on the service is not closed under it: the exchange ends first, as its
  // Cancel ends it, and leaves nothing half done.
  if (MainThreadWaitsOnNetwork()) {
    CancelMainThreadNetworkWait();
    return;
  }
  if (QWidget* modal = QApplication::activeModalWidget()) {
    // A question waits for its answer; a window closed already is still closing or said no.
    if (qobject_cast<QMessageBox*>(modal) || modal == FClosedModal) return;
    FClosedModal = modal;
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      modal->close();
    }
    return;
  }
  if (FMainClosed) return;
  FMainClosed = true;
  if (FCloseMain) FCloseMain();
}

void TOrderlyEnd::GiveUp() {
  FSteps.stop();
  SafeCall(this, [this] {
    if (FLastSave) FLastSave();
  });
  // Every loop ends, the modal ones included, and none starts again.
  QCoreApplication::exit(0);
}
