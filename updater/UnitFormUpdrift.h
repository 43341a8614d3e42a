#pragma once
// The launcher's only window: a small "Updating..." box with the file-copy animation, which runs
// the wait for the client on a worker thread and the update when the worker has ended.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>
#include <QThread>
#include <QWidget>

#include "updater/UnitUpdrift.h"

class QLabel;
class QTimer;

// The message box of the application's error handler; tests give a scripted one.
class IUpdriftPrompt {
public:
  virtual ~IUpdriftPrompt() = default;
  virtual void ShowError(const std::string& message) = 0;
};

// The file-copy clip: a sheet flying from one folder to another, frame by frame on a timer.
class TAnimateFileCopy : public QWidget {
public:
  explicit TAnimateFileCopy(QWidget* parent);

  static constexpr int StartFrame = 1;
  static constexpr int StopFrame = 31;
  static constexpr int FrameInterval = 60;  // ms

  int Frame() const { return FFrame; }
  bool Active() const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void NextFrame();

  QTimer* FTimer;
  int FFrame = StartFrame;
};

// The worker that waits for the client; it frees itself when it ends.
class TUpdateThread : public QThread {
public:
  TUpdateThread(std::function<void()> body, QObject* parent);

protected:
  void run() override;

private:
  std::function<void()> FBody;
};

class TFormUpdrift : public QWidget, public IUpdriftView {
public:
  // prompt: where errors are shown; null for the message box.
  explicit TFormUpdrift(std::vector<std::string> arguments, IUpdriftPrompt* prompt = nullptr);
  ~TFormUpdrift() override;

  // Called once the window has closed (the program ends then).
  std::function<void()> OnClosed;

  void ShowError(const std::string& message) override;
  void ProcessMessages() override;
  void CloseView() override;

  TAnimateFileCopy* AnimateCopy;
  QLabel* LabelWait;

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void UpdateThreadFinished();

  std::unique_ptr<TUpdrift> FUpdrift;
  IUpdriftPrompt* FPrompt;
  QPointer<TUpdateThread> FUpdateThread;
  bool FBusy = false;
  bool FClosed = false;
};
