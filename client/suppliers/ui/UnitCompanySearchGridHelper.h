#pragma once
// The search grid helper of company searches: the "Company" context (the two profile statuses of
// every profile schema, then the company name) before the custom fields, a root "(match all)",
// and the company converters.

#include <memory>
#include <vector>

#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/ui/UnitFrameSearchGridHelper.h"

inline constexpr const char* SCompanySearchGridNamespace = "TFrameQVCompanySearchGrid";
inline constexpr const char* SCCompanySearchContext = "_CCompanySearchContext|Company";
inline constexpr const char* SCCompletionStatusFieldName = "_CCompletionStatusFieldName|Profile: %s Completion Status";
inline constexpr const char* SCReviewStatusFieldName = "_CCompletionStatusFieldName|Profile: %s Review Status";
inline constexpr const char* SCCompanySearchCompanyName = "_CCompanySearchCompanyName|Company Name";
inline constexpr const char* SCArrayAssigned = "_CArray|Assigned";
inline constexpr const char* SCArraySaved = "_CArray|Saved";
inline constexpr const char* SCArraySubmitted = "_CArray|Submitted";
inline constexpr const char* SCArrayVerified = "_CArray|Verified";
inline constexpr const char* SCArrayUnverified = "_CArray|Unverified";
inline constexpr const char* SCArrayRejected = "_CArray|Rejected";

class TCompanySearchGridHelper : public TFrameSearchGridHelper {
public:
  explicit TCompanySearchGridHelper(TFrameSearchGrid& grid);
  ~TCompanySearchGridHelper() override;

  void AddFixedContexts() override;
  // The root group and so its child groups start as "(match all)".
  void ResetSearch() override;
  // Stores both (not owned) and builds the empty search.
  void Initialize(TQVSchemaFieldDefinitions* definitions, TQVSchemas* schemas);

  // Not owned; the company profile schemas.
  TQVSchemas* Schemas = nullptr;

protected:
  std::unique_ptr<TQVCustomSearchToGridSearch> CreateLoadConverter() const override;
  std::unique_ptr<TGridSearchToQVCustomSearch> CreateSaveConverter() const override;

private:
  // The template clauses behind the company fields; they outlive every search that points to them.
  std::vector<std::unique_ptr<TQVDataObject>> FTemplates;
};
