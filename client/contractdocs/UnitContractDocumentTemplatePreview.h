#pragma once
// What the template editor's "Preview in Word..." needs apart from its windows: the preview's
// file in the temporary folder, the trial contract type of a library clause, and the count of
// fields a trial contract can be given values for.

#include <string>

#include "client/contractdocs/UnitContractClauseVariationSelection.h"

class TQVContractType;
class TQVSchemaFieldDefinitions;

inline constexpr const char* SPreviewFileNameFormat = "temp_contract_%d.docx";

class TContractDocumentTemplatePreview {
public:
  // For n = 1, 2, ...: folder + "temp_contract_<n>.docx"; an existing file of that name is made
  // writable and deleted when possible; the first name then free is created exclusively (mode
  // 0600) and returned.
  static std::string CreatePreviewFile(const std::string& folder);
  // The clause-mode trial type: one page named pageName holding every custom field that a rule
  // of a clause of the selection tests (groups walked recursively, clauses before sub-groups),
  // each once, numbered by rows.
  static void FillClauseModeContractType(TQVContractType& contractType, TContractDocumentVariationSelection& selection,
                                         TQVSchemaFieldDefinitions* fieldDefinitions, const std::string& pageName);
  // The fields on shown pages that are shown themselves.
  static int CountShownFields(TQVContractType& contractType);
  // Without the clause selection window: each clause that still needs a choice takes its first
  // available variation (an optional clause stays in).
  static void ChooseFirstVariations(TContractDocumentVariationSelection& selection);
  // The file made read-only for everyone.
  static void SetReadOnly(const std::string& fileName);
};
