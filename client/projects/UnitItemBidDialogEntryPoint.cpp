/*
 * Holds the one item-bid dialog factory in a function-local static, so registering works even
 * during static initialisation.
 */
#include "client/projects/UnitItemBidDialogEntryPoint.h"

#include <utility>

namespace {

TItemBidDialogFactory& Factory() {
  static TItemBidDialogFactory factory;
  return factory;
}

}  // namespace

void SetItemBidDialogFactory(TItemBidDialogFactory factory) { Factory() = std::move(factory); }

const TItemBidDialogFactory& ItemBidDialogFactory() { return Factory(); }
