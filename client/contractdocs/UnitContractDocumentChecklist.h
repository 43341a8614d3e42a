#pragma once
// What the "Document Generation Checklist" decides without its window: the converter over the
// contract, its type's template and the variation choices, the validation rows, which buttons
// are allowed, and the read-only preview file in a fresh folder of its own.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/contractdocs/UnitContractClauseVariationSelection.h"
#include "client/contractdocs/UnitContractToDocxConverter.h"

class TQVContract;
class TQVContractType;
class TQVSchemaFieldDefinitions;

inline constexpr const char* NsContractDocumentCreation = "TFormQVContractDocumentCreation";
inline constexpr const char* SDefaultContractFileName = "_CDefaultContractFileName|Contract";

// Every clause that still needs a choice gets its first available variation; true when any did.
bool ChooseFirstVariations(TContractDocumentVariationSelection& selection);

struct TChecklistValidationRow {
  int Icon = 0;  // 0 error, 1 warning, 2 success
  std::string Text;
};

class TContractDocumentChecklist {
public:
  TContractDocumentChecklist(TQVContract& contract, TQVContractType& type, TContractDocumentVariationSelection& selection,
                             TQVSchemaFieldDefinitions* definitions);
  ~TContractDocumentChecklist();
  TContractDocumentChecklist(const TContractDocumentChecklist&) = delete;
  TContractDocumentChecklist& operator=(const TContractDocumentChecklist&) = delete;

  static std::string Tr(const char* literal);
  // The contract's name with only A-Z, a-z, 0-9, blanks and "." kept ("Contract" when nothing
  // is left), and ".docx".
  static std::string PreviewFileName(std::string_view contractName);

  // The converter (re)initialised; validated when the selection is complete.
  void Initialize();
  bool HasVariations();
  bool IsComplete();
  bool IsValid();
  const TContractToDocxConverterValidation& Validation() const { return FConverter.Validation; }
  // The grid: errors, then warnings, else the success row; empty while choices are missing.
  std::vector<TChecklistValidationRow> ValidationRows();
  bool CanPreview() { return IsComplete() && IsValid(); }
  bool CanSaveRevision() { return IsComplete() && IsValid() && FPreviewed; }

  // Writes the document into a fresh folder (the old preview deleted first), read-only; the
  // path. Raises SErrorCannotGeneratePreview when not valid, and the writer's errors.
  std::string WritePreview();
  const std::string& PreviewFile() const { return FPreviewFile; }
  bool Previewed() const { return FPreviewed; }
  // Cancel: the preview file goes with its folder.
  void DiscardPreview();
  TContractDocumentVariationSelection& Selection() { return *FSelection; }
  TQVContractDocumentTemplate* Template() const { return FConverter.Template; }

private:
  TQVContract* FContract;
  TQVContractType* FType;
  TContractDocumentVariationSelection* FSelection;
  TQVSchemaFieldDefinitions* FDefinitions;
  TContractToDocxConverter FConverter;
  std::string FPreviewFile;
  bool FPreviewed = false;
  bool FValidated = false;
};
