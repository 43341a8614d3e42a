#pragma once
// The company search frame: the search grid with its tool bar, which executes the search and
// saves it as a named saved search of the signed-in user.

#include <functional>
#include <memory>

#include "client/suppliers/UnitQVCompanySearch.h"
#include "platform/ui/UnitQuarnelFrame.h"

class TAction;
class TActionList;
class TCompanySearchGridHelper;
class TFrameSearchGrid;
class TQVSchemaFieldDefinitions;
class TQVSchemas;
class TToolBar;

inline constexpr const char* SCCaptionCreateSavedSearch = "_CCaptionCreateSavedSearch|Create Saved Search";
inline constexpr const char* SCPromptCreateSavedSearch = "_CPromptCreateSavedSearch|Enter the name of the saved search:";
inline constexpr int CompanySearchGridHelpContext = 4660;

class TFrameQVCompanySearchGrid : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVCompanySearchGrid(QWidget* parent = nullptr);
  ~TFrameQVCompanySearchGrid() override;

  // Both are the caller's. AllowSave shows and enables the two save actions.
  void Initialize(TQVSchemaFieldDefinitions* definitions, TQVSchemas* schemas, bool allowSave);
  // Forgets the loaded saved search.
  void LoadSearch(TQVCompanySearch& companySearch);
  // The saved search stays the caller's; Save sends it.
  void LoadSavedSearch(TQVCompanySavedSearch& savedSearch);
  void ClearSavedSearch();
  TQVCompanySavedSearch* SavedSearch() const { return FSavedSearch; }
  // A new search from the grid (validated); the caller owns it.
  std::unique_ptr<TQVCompanySearch> GetCompanySearch();
  // The search last executed.
  TQVCompanySearch& CompanySearch() const { return *FCompanySearch; }
  TCompanySearchGridHelper& Helper() const { return *FHelper; }

  std::function<void(TFrameQVCompanySearchGrid* sender, TQVCompanySearch& search)> OnExecuteSearch;
  std::function<void(TFrameQVCompanySearchGrid* sender, TQVCompanySavedSearch& savedSearch)> OnSavedSearchCreated;

  TFrameSearchGrid* FrameSearchGrid = nullptr;
  TToolBar* ToolBar = nullptr;
  TActionList* ActionList = nullptr;
  TAction* ActionExecuteSearch = nullptr;
  TAction* ActionSaveSearchAs = nullptr;
  TAction* ActionSaveSearch = nullptr;
  TAction* ActionHelp = nullptr;

private:
  void ExecuteSearch();
  void SaveSearchAs();
  void SaveSearch();
  void UpdateSaveActions();

  std::unique_ptr<TCompanySearchGridHelper> FHelper;
  std::unique_ptr<TQVCompanySearch> FCompanySearch;
  TQVCompanySavedSearch* FSavedSearch = nullptr;
  bool FAllowSave = false;
};
