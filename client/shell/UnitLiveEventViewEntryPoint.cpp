/*
 * Keeps one replaceable factory for the whole process; the getter returns a reference to it, not a
 * copy.
 */
#include "client/shell/UnitLiveEventViewEntryPoint.h"

namespace {
TLiveEventViewFactory& Factory() {
  static TLiveEventViewFactory factory;
  return factory;
}
}  // namespace

void SetLiveEventViewFactory(TLiveEventViewFactory factory) { Factory() = std::move(factory); }
const TLiveEventViewFactory& LiveEventViewFactory() { return Factory(); }
