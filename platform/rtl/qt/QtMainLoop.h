#pragma once
// TMainLoop over Qt's event loop: posted work and timers run on the thread that made the loop
// (the GUI thread).

#include <map>
#include <memory>

#include "platform/rtl/MainLoop.h"

class QObject;
class QTimer;

class TQtMainLoop : public TMainLoop {
public:
  TQtMainLoop();
  ~TQtMainLoop() override;
  void Post(std::function<void()> work) override;
  int StartTimer(int intervalMs, std::function<void()> tick) override;
  void StopTimer(int id) override;
  bool IsMainThread() const override;

private:
  std::unique_ptr<QObject> FContext;
  std::map<int, QTimer*> FTimers;
  int FNextId = 1;
};
