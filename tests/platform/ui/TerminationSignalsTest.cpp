// SIGTERM and SIGINT reach the event loop as a handler call that may close a form as the close
// box does; a second signal has the default action again; the previous actions come back.

#include <gtest/gtest.h>

#include <signal.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>

#include "UiTestSupport.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitTerminationSignals.h"

namespace {

class TFormClosingTest : public TForm {
public:
  using TForm::TForm;
  int CloseQueries = 0;

protected:
  void FormCloseQuery(bool& canClose) override {
    ++CloseQueries;
    canClose = true;
  }
};

void ProcessEventsUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

bool HasDefaultAction(int signal) {
  struct sigaction current {};
  sigaction(signal, nullptr, &current);
  return current.sa_handler == SIG_DFL;
}

class TerminationSignalsTest : public UiTest, public ::testing::WithParamInterface<int> {};

TEST_P(TerminationSignalsTest, TheSignalClosesTheFormOnTheEventLoop) {
  const int signal = GetParam();
  ASSERT_TRUE(HasDefaultAction(signal));
  QPointer<TFormClosingTest> form = CreateForm<TFormClosingTest>().release();
  form->show();
  std::vector<int> received;
  {
    TTerminationSignals watch([&](int number) {
      received.push_back(number);
      form->Close();
    });
    EXPECT_FALSE(HasDefaultAction(signal));
    ASSERT_EQ(raise(signal), 0);
    // The signal handler itself did nothing but note the signal.
    EXPECT_TRUE(received.empty());
    ProcessEventsUntil([&] { return !received.empty(); });
    EXPECT_EQ(received, std::vector<int>{signal});
    EXPECT_EQ(form->CloseQueries, 1);
    EXPECT_FALSE(form->isVisible());
    // A second signal would end the program at once.
    EXPECT_TRUE(HasDefaultAction(signal));
  }
  EXPECT_TRUE(HasDefaultAction(signal));
  delete form;
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignalsTest, ::testing::Values(SIGTERM, SIGINT));

TEST(TerminationSignalsOnce, ASecondWatchIsRefused) {
  TTerminationSignals first([](int) {});
  EXPECT_THROW(TTerminationSignals([](int) {}), EQuarnelError);
}

}  // namespace
