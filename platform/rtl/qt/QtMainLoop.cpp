#include "platform/rtl/qt/QtMainLoop.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>

TQtMainLoop::TQtMainLoop() : FContext(std::make_unique<QObject>()) {}

TQtMainLoop::~TQtMainLoop() = default;  // the timers are children of the context

void TQtMainLoop::Post(std::function<void()> work) {
  QMetaObject::invokeMethod(FContext.get(), std::move(work), Qt::QueuedConnection);
}

int TQtMainLoop::StartTimer(int intervalMs, std::function<void()> tick) {
  auto* timer = new QTimer(FContext.get());
  timer->setInterval(intervalMs);
  QObject::connect(timer, &QTimer::timeout, FContext.get(), std::move(tick));
  timer->start();
  const int id = FNextId++;
  FTimers[id] = timer;
  return id;
}

void TQtMainLoop::StopTimer(int id) {
  const auto found = FTimers.find(id);
  if (found == FTimers.end()) return;
  found->second->stop();
  // A tick may stop its own timer: free it once control is back in the loop.
  found->second->deleteLater();
  FTimers.erase(found);
}

bool TQtMainLoop::IsMainThread() const { return QThread::currentThread() == FContext->thread(); }
