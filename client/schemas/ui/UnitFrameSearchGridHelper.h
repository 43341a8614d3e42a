#pragma once
// Fills a search grid's contexts with search fields (the module's fixed context and one of
// custom fields made from field definitions), loads a stored search into the grid and writes
// the grid's search back into a stored search object.

#include <memory>

#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/schemas/UnitSearchGridConverters.h"

class TFrameSearchGrid;

inline constexpr const char* SFrameSearchGridHelperNamespace = "UnitFrameSearchGridHelper";
inline constexpr const char* SCSchemaSearchContext = "_CSchemaSearchContext|Custom Fields";
inline constexpr const char* SCFormatSchemaFieldName = "_CFormatSchemaFieldName|Custom Field: %s";
inline constexpr const char* SCFormatAttachmentFileName = "_CFormatAttachmentFileName|%s File Name";
inline constexpr const char* SCFormatAttachmentExpireDate = "_CFormatAttachmentExpireDate|%s Expiration Date";

class TFrameSearchGridHelper {
public:
  explicit TFrameSearchGridHelper(TFrameSearchGrid& grid) : FGrid(&grid) {}
  virtual ~TFrameSearchGridHelper();
  TFrameSearchGridHelper(const TFrameSearchGridHelper&) = delete;
  TFrameSearchGridHelper& operator=(const TFrameSearchGridHelper&) = delete;

  // The module's own contexts; none in the base.
  virtual void AddFixedContexts() {}
  virtual void AddCustomFieldContext();
  // A new search whose root group is "(match any)".
  virtual void ResetSearch();
  // A new search with the contexts, shown in the grid; the grid's root group.
  virtual TSearchClauseGroup& BuildEmptySearch();
  // The stored search shown in the grid over the contexts BuildEmptySearch made.
  virtual void LoadSearch(TQVCustomSearch& customSearch);
  // The grid's search (validated) written into the target through its XML.
  virtual void SaveSearchTo(TQVDataObject& target);

  TFrameSearchGrid& Grid() const { return *FGrid; }
  TSearch* Search() const { return FSearch.get(); }
  // Not owned; set by the owner.
  TQVSchemaFieldDefinitions* Definitions = nullptr;
  bool UseDisplayNames = true;
  bool PrefixCustomFields = true;
  bool IncludeDeletedDefinitions = true;
  bool IncludeDeletedOptions = true;

protected:
  virtual std::unique_ptr<TQVCustomSearchToGridSearch> CreateLoadConverter() const;
  virtual std::unique_ptr<TGridSearchToQVCustomSearch> CreateSaveConverter() const;
  void SetSearch(std::unique_ptr<TSearch> search) { FSearch = std::move(search); }

private:
  TFrameSearchGrid* FGrid;
  std::unique_ptr<TSearch> FSearch;
};
