#include "platform/ui/UnitTerminationSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include <QSocketNotifier>

#include "platform/rtl/Exceptions.h"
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
