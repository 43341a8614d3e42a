/*
 * Keeps one process-wide set of entry points: setting replaces the whole set, getting returns a
 * copy.
 */
#include "client/shell/UnitAdminCommandEntryPoints.h"

#include <utility>

namespace {

TAdminCommandEntryPoints& Points() {
  static TAdminCommandEntryPoints points;
  return points;
}

}  // namespace

void SetAdminCommandEntryPoints(TAdminCommandEntryPoints points) { Points() = std::move(points); }

TAdminCommandEntryPoints GetAdminCommandEntryPoints() { return Points(); }
