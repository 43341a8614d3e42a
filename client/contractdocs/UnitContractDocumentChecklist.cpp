/*
 * Drives a document's generation from open variation choices to a written preview. Initialize
 * hands the caller's selection to the converter and validates only if that selection is complete;
 * the outcome, kept in FValidated and the converter, decides whether WritePreview may run.
 * IsComplete asks the selection afresh, but validation results date from the last Initialize, so
 * changed choices need another Initialize before they count.
 */
#include "client/contractdocs/UnitContractDocumentChecklist.h"

#include <sys/stat.h>

#include "client/contractdocs/UnitContractDocumentRevisionRows.h"
#include "client/contractdocs/UnitQVTextStyle.h"
#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/RunFiles.h"

bool ChooseFirstVariations(TContractDocumentVariationSelection& selection) {
  bool changed = false;
  TContractClauseVariationSelectionList& list = selection.GetClauseSelections();
  for (int i = 0; i < list.Count(); ++i) {
    TContractClauseVariationSelection& clause = list.GetItem(i);
    // Clauses without any available variation are passed over, because GetItem(0) would throw on
    // an empty list. The list is sorted, so item 0 has the lowest sortorder.
    if (!clause.NeedsChoice() || clause.HasChoice() || clause.GetAvailableVariations().Count() == 0) continue;
    clause.SetSelectedVariation(clause.GetAvailableVariations().GetItem(0));
    changed = true;
  }
  return changed;
}

TContractDocumentChecklist::TContractDocumentChecklist(TQVContract& contract, TQVContractType& type,
                                                       TContractDocumentVariationSelection& selection,
                                                       TQVSchemaFieldDefinitions* definitions)
    : FContract(&contract), FType(&type), FSelection(&selection), FDefinitions(definitions) {}

TContractDocumentChecklist::~TContractDocumentChecklist() = default;

std::string TContractDocumentChecklist::Tr(const char* literal) { return Translate(NsContractDocumentCreation, literal); }

std::string TContractDocumentChecklist::PreviewFileName(std::string_view contractName) {
  std::string name;
  // Bytes are tested one at a time, so a UTF-8 letter beyond ASCII drops out whole: "Café/2.1"
  // gives "Caf2.1.docx".
  for (char c : contractName)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '.') name += c;
  // A name of dots alone would make a hidden file or none at all.
  if (name.find_first_not_of(". ") == std::string::npos) name = Tr(SDefaultContractFileName);
  return name + ".docx";
}

void TContractDocumentChecklist::Initialize() {
  FConverter.Initialize(FContract, FType, FSelection->Template(), FDefinitions, FSelection);
  // Cleared before validating, so that an exception from Validate leaves the checklist
  // unvalidated.
  FValidated = false;
  if (FSelection->IsComplete()) {
    FConverter.Validate();
    FValidated = true;
  }
}

bool TContractDocumentChecklist::HasVariations() { return FSelection->NeedsAnyChoice(); }

bool TContractDocumentChecklist::IsComplete() { return FSelection->IsComplete() && FValidated; }

bool TContractDocumentChecklist::IsValid() { return FValidated && FConverter.Validation.IsValid(); }

std::vector<TChecklistValidationRow> TContractDocumentChecklist::ValidationRows() {
  std::vector<TChecklistValidationRow> rows;
  if (!IsComplete()) return rows;
  for (const std::string& error : FConverter.Validation.Errors) rows.push_back({0, error});
  for (const std::string& warning : FConverter.Validation.Warnings) rows.push_back({1, warning});
  if (rows.empty()) rows.push_back({2, Translate(NsContractDocumentCreation, SMessageValidationSuccessful)});
  return rows;
}

std::string TContractDocumentChecklist::WritePreview() {
  if (!CanPreview()) throw EContractToDocxConverterError(Tr(SErrorCannotGeneratePreview));
  // This also resets FPreviewed, so if the write below fails, CanSaveRevision refuses until a
  // later preview succeeds.
  DiscardPreview();
  const std::string folder = TContractTempFiles::MakeTempFolder();
  const std::string path = folder + PreviewFileName(FContract->GetName().GetAsString());
  try {
    FConverter.SaveToFile(path);
  } catch (...) {
    // Removes a partly written file together with its fresh folder before the error goes on to the
    // caller.
    TContractTempFiles::DeleteTempFile(path);
    throw;
  }
  ::chmod(path.c_str(), S_IRUSR);
  RegisterClientWrittenFile(path);
  RecordWrittenFile(path);
  // Recorded only after the write has succeeded, so PreviewFile never names a failed attempt.
  FPreviewFile = path;
  FPreviewed = true;
  return path;
}

void TContractDocumentChecklist::DiscardPreview() {
  if (!FPreviewFile.empty()) TContractTempFiles::DeleteTempFile(FPreviewFile);
  FPreviewFile.clear();
  FPreviewed = false;
}
