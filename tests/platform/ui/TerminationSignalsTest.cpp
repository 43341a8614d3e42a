// SIGTERM and SIGINT reach the event loop as a handler call that may close a form as the close
// box does; a second signal has the default action again; the previous actions come back.

#include <gtest/gtest.h>

#include <signal.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include "UiTestSupport.h"
#include "platform/ui/QtPrompt.h"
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

// A dialog of the program: closing it means Cancel unless its close query says no, silently or
// after asking about its edits.
class TFormEditing : public TForm {
public:
  using TForm::TForm;
  enum class TOnClose { Closes, Refuses, Asks } OnClose = TOnClose::Closes;
  std::vector<std::string>* Log = nullptr;

protected:
  void FormCloseQuery(bool& canClose) override {
    switch (OnClose) {
      case TOnClose::Closes:
        Log->push_back("dialog closed");
        return;
      case TOnClose::Refuses:
        canClose = false;
        Log->push_back("dialog refused");
        return;
      case TOnClose::Asks:
        Log->push_back("asked");
        canClose = MessageDlg("Save the changes?", TMsgDlgType::mtConfirmation, mbYesNo) == mrYes;
        Log->push_back(canClose ? "dialog closed" : "dialog refused");
        return;
    }
  }
};

// The program's loop with a main window and a modal dialog open when the end is asked for.
struct TEndRun {
  TQtPrompt QtPrompt;
  TQuarnelPromptScope Scope{QtPrompt};
  std::vector<std::string> Log;
  int Result = -1;
  TModalResult DialogResult = mrNone;
  bool MainShownAfter = true;

  void Run(TFormEditing::TOnClose onClose, int graceMs) {
    QPointer<TFormClosingTest> main = CreateForm<TFormClosingTest>().release();
    main->show();
    TOrderlyEnd end([&] {
      Log.push_back("main closed");
      main->Close();
    }, [&] { Log.push_back("last save"); }, graceMs);
    QTimer::singleShot(0, [&] {
      auto dialog = CreateForm<TFormEditing>(main.data());
      dialog->OnClose = onClose;
      dialog->Log = &Log;
      QTimer::singleShot(50, [&] { end.Begin(); });
      DialogResult = dialog->ShowModal();
      Log.push_back("dialog returned");
    });
    // The program's own loop, which ends when its last window closes.
    Result = QApplication::exec();
    MainShownAfter = main && main->isVisible();
    delete main;
  }
  bool Logged(const std::string& entry) const { return std::find(Log.begin(), Log.end(), entry) != Log.end(); }
};

TEST(OrderlyEnd, TheModalDialogIsCancelledBeforeTheMainWindowCloses) {
  TEndRun run;
  run.Run(TFormEditing::TOnClose::Closes, 60000);
  EXPECT_EQ(run.Result, 0);
  EXPECT_EQ(run.DialogResult, mrCancel);
  EXPECT_EQ(run.Log, (std::vector<std::string>{"dialog closed", "dialog returned", "main closed"}));
  EXPECT_FALSE(run.MainShownAfter);
  EXPECT_FALSE(run.Logged("last save"));
}

TEST(OrderlyEnd, WhatStillStandsAfterTheGracePeriodIsSavedAndEveryLoopEnds) {
  for (const auto onClose : {TFormEditing::TOnClose::Refuses, TFormEditing::TOnClose::Asks}) {
    const bool asks = onClose == TFormEditing::TOnClose::Asks;
    SCOPED_TRACE(asks ? "its question waits for the user" : "the dialog says no");
    TEndRun run;
    run.Run(onClose, 300);
    EXPECT_EQ(run.Result, 0);
    // Asked once and left for the user, not answered for them; a dialog that says no stays.
    EXPECT_EQ(std::count(run.Log.begin(), run.Log.end(), "asked"), asks ? 1 : 0) << ::testing::PrintToString(run.Log);
    EXPECT_FALSE(run.Logged("dialog closed"));
    EXPECT_TRUE(run.Logged("last save"));
    EXPECT_FALSE(run.Logged("main closed"));
  }
}

}  // namespace
