/*
 * Keeps one process-wide set of command callbacks behind a mutex; readers take a copy, so a
 * command runs outside the lock and a later replacement leaves it intact.
 */
#include "client/shell/UnitProjectCommandEntryPoints.h"

#include <mutex>
#include <utility>

namespace {

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

TProjectCommandEntryPoints& Points() {
  static TProjectCommandEntryPoints points;
  return points;
}

}  // namespace

void SetProjectCommandEntryPoints(TProjectCommandEntryPoints points) {
  std::lock_guard<std::mutex> guard(Lock());
  Points() = std::move(points);
}

TProjectCommandEntryPoints GetProjectCommandEntryPoints() {
  std::lock_guard<std::mutex> guard(Lock());
  return Points();
}
