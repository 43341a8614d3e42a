#pragma once
// The results of a supplier-network search as a grid: a tick, an image and the name of each
// company, one column per visible profile field of the network's profile types, the tick states
// (companies imported already cannot be ticked), the cell texts, sorting with its tie-breaks and
// the column chooser's pages. No widget here: the results grid frame shows this model.

#include <memory>
#include <string>
#include <vector>

class TQVCompany;
class TQVCompanies;
class TQVCompanyList;
class TQVSchemaFieldDefinition;
class TQVSchemaFieldDefinitions;
class TQVSchemas;
class TQVSupplierNetworkImportedCompanies;

inline constexpr const char* SSupplierNetworkResultsNamespace = "TFrameQVSupplierNetworkResultsGrid";
inline constexpr const char* SCaptionCompanyName = "_CCaptionCompanyName|Company Name";

// Tick states of a row; only the first two change.
inline constexpr int snsUnticked = 1;
inline constexpr int snsTicked = 2;
inline constexpr int snsImported = 4;

// Column tags; a field column's tag is its definition's id.
inline constexpr int sncTick = 0;
inline constexpr int sncImage = -1;
inline constexpr int sncName = -2;

// Cell texts longer than this end in "...".
inline constexpr size_t SupplierNetworkCellLimit = 200;

struct TSupplierNetworkColumn {
  int Tag = 0;
  std::string Header;
  TQVSchemaFieldDefinition* Definition = nullptr;  // field columns only
  bool Visible = true;
};

// One row: its company, whether its cells were written yet, and its tick state.
class TCompanyGridRowHelper {
public:
  TQVCompany* Company = nullptr;
  bool Filled = false;
  int State = snsUnticked;
  std::vector<std::string> Cells;
  bool CanChange() const { return State == snsUnticked || State == snsTicked; }
};

// A page of the column chooser: its caption and the columns it offers.
struct TSupplierNetworkChooserPage {
  std::string Caption;
  std::vector<int> Columns;
};

class TSupplierNetworkResultsModel {
public:
  TSupplierNetworkResultsModel();
  ~TSupplierNetworkResultsModel();

  // All three stay the caller's. Updates the rows' imported states and rebuilds the columns.
  void SetDefinitions(TQVSchemaFieldDefinitions* definitions, TQVSchemas* schemas,
                      TQVSupplierNetworkImportedCompanies* imported);
  // The list stays the caller's; rebuilds the rows, sorted again by the sorted column.
  void SetCompanies(TQVCompanyList* list);
  // Recomputes every row's state.
  void SetImportedCompanies(TQVSupplierNetworkImportedCompanies* imported);

  int ColumnCount() const { return static_cast<int>(FColumns.size()); }
  const TSupplierNetworkColumn& Column(int index) const { return FColumns.at(static_cast<size_t>(index)); }
  int ColumnByTag(int tag) const;
  void SetColumnVisible(int index, bool visible);

  int RowCount() const { return static_cast<int>(FRows.size()); }
  bool HasRows() const { return !FRows.empty(); }
  TCompanyGridRowHelper& Row(int index) { return *FRows.at(static_cast<size_t>(index)); }
  TQVCompany& RowCompany(int index) { return *Row(index).Company; }
  // The text of a cell; the row's cells are written on first use (the tick and image cells are empty).
  std::string CellText(int column, int row);
  // A field cell's text for the company (see the cell rules in the .cpp).
  static std::string FieldCellText(TQVCompany& company, TQVSchemaFieldDefinition& definition);

  // 1 <-> 2; false when the row's state is fixed.
  bool Toggle(int row);
  // The space bar: the first row toggles, every further one that can change takes its new state.
  void ToggleRows(const std::vector<int>& rows);
  void CheckAll();
  void UncheckAll();
  // Copies of the ticked companies in row order; the caller owns them.
  std::unique_ptr<TQVCompanies> GetCheckedCompanies();

  // Sorts by the column; it becomes the sorted one.
  void Sort(int column, bool ascending);
  int SortColumn() const { return ColumnByTag(FSortTag); }
  bool SortAscending() const { return FSortAscending; }

  // The pages of the column chooser (the name column comes before them).
  std::vector<TSupplierNetworkChooserPage> ChooserPages();

private:
  void RebuildColumns();
  void FillRow(TCompanyGridRowHelper& row);
  int StateFor(TQVCompany& company);

  TQVCompanyList* FList = nullptr;
  TQVSchemaFieldDefinitions* FDefinitions = nullptr;
  TQVSchemas* FSchemas = nullptr;
  TQVSupplierNetworkImportedCompanies* FImported = nullptr;
  std::vector<TSupplierNetworkColumn> FColumns;
  std::vector<std::unique_ptr<TCompanyGridRowHelper>> FRows;
  int FSortTag = sncName;
  bool FSortAscending = true;
};
