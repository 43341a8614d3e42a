/*
 * Holds the single factory behind the create function; a later set replaces it, and setting an
 * empty function withdraws it.
 */
#include "client/shell/UnitClassificationTree.h"

namespace {

TClassificationTreeViewHandlerFactory& ClassificationHandlerFactory() {
  static TClassificationTreeViewHandlerFactory factory;
  return factory;
}

}  // namespace

void SetClassificationTreeViewHandlerFactory(TClassificationTreeViewHandlerFactory factory) { ClassificationHandlerFactory() = std::move(factory); }

bool HasClassificationTreeViewHandler() { return static_cast<bool>(ClassificationHandlerFactory()); }

std::unique_ptr<IClassificationTreeViewHandler> CreateClassificationTreeViewHandler(IClassificationTree& tree,
                                                                                   bool hookEvents, int imageBase) {
  // Calling an empty std::function would throw std::bad_function_call, so it is tested first and
  // the caller gets null.
  return ClassificationHandlerFactory() ? ClassificationHandlerFactory()(tree, hookEvents, imageBase) : nullptr;
}
