#pragma once
// What contract management asks of the contract document windows: they live above this module
// and install themselves at start-up (InstallContractDocumentsEntryPoints), as the clause
// library page does. Nothing installed: the Document tab says documents are not available and a
// rejection carries no revision.

#include <functional>
#include <string>

class IContractPropertiesTab;
class TQVContract;
class TQVContractStateTransition;

struct TContractDocumentsEntryPoints {
  // The contract properties dialog's "Document" tab; the dialog takes it into its tab sheet.
  std::function<IContractPropertiesTab*()> CreateDocumentsTab;
  // The revision a transition carries filled from a local file, numbered and uploaded.
  std::function<void(TQVContract& contract, TQVContractStateTransition& transition, const std::string& path)>
      AttachRevisionFile;
  // The contract's document revision of that id opened (viewOnly) or downloaded; false when the
  // contract has no such revision.
  std::function<bool(TQVContract& contract, const std::string& revisionId, bool viewOnly)> OpenRevision;
};
void SetContractDocumentsEntryPoints(TContractDocumentsEntryPoints entryPoints);
const TContractDocumentsEntryPoints& GetContractDocumentsEntryPoints();
