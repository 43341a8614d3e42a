/*
 * Holds one process-wide set of callbacks, empty until installed and replaced as a whole by each
 * install.
 */
#include "client/contracts/ui/UnitContractDocumentsEntryPoints.h"

#include <utility>

namespace {

TContractDocumentsEntryPoints& DocumentsEntryPoints() {
  // Built on first use, so the order of static initialisation does not matter.
  static TContractDocumentsEntryPoints entryPoints;
  return entryPoints;
}

}  // namespace

void SetContractDocumentsEntryPoints(TContractDocumentsEntryPoints entryPoints) {
  DocumentsEntryPoints() = std::move(entryPoints);
}

const TContractDocumentsEntryPoints& GetContractDocumentsEntryPoints() { return DocumentsEntryPoints(); }
