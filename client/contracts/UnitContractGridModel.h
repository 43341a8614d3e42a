#pragma once
// What the contract grid shows and does, without a widget: the fixed columns and one column per
// contract field, cells written only when a row is first drawn, the read and unread marks and
// the tags (each change sent to the service at once), sorting with its tie-breaks, the quick
// search that runs 1000 ms after the last keystroke, the user's hide and move filters (hide-filter
// results go stale every five minutes), the column layout as grid settings, and the export of the
// list to a workbook. The frame in ui/ draws it and forwards the user's clicks.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/contracts/UnitNextGridExportToExcel.h"
#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractManagementUserSettings.h"
#include "client/contracts/UnitQVContractSearch.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "platform/rtl/Utf8Text.h"

class TLoopTimer;
class TMainLoop;
class TQuarnelServer;

inline constexpr const char* SContractGridNamespace = "TFrameQVContractManagementContractGrid";

inline constexpr const char* SCaptionContractGlyph = "_CMenuItemCaptionContractGlyph|[icon]";
inline constexpr const char* SCaptionContractName = "_CCaptionContractName|Contract Name";
inline constexpr const char* SCaptionContractDescription = "_CCaptionContractDescription|Contract Description";
inline constexpr const char* SCaptionContractType = "_CCaptionContractType|Contract Type";
inline constexpr const char* SCaptionContractOwner = "_CCaptionContractOwner|Contract Owner";
inline constexpr const char* SCaptionContractAssignee = "_CCaptionContractAssignee|Assignee";
inline constexpr const char* SCaptionContractAssignedAt = "_CCaptionContractAssignedAt|Assigned At";
inline constexpr const char* SCaptionContractStatus = "_CCaptionContractStatus|Status";
inline constexpr const char* SProgressTextRefreshing = "_CProgressTextRefreshing|Refreshing contracts...";
inline constexpr const char* SProgressTextSort = "_CProgressTextSort|Sorting contracts...";
inline constexpr const char* SProgressTextApplyingFilters = "_CProgressTextApplyingFilters|Applying filters...";
inline constexpr const char* SProgressTextPopulating = "_CProgressTextPopulating|Populating all rows...";
inline constexpr const char* SErrorUnknownSortColumn = "_CErrorUnknownSortColumn|Unknown sort column";
inline constexpr const char* SExportToExcelSheetName = "_CExportToExcelSheetName|Contract List";
inline constexpr const char* SErrorSelectedContractsCannotBeDeleted =
    "_CErrorSelectedContractsCannotBeDeleted|The currently selected list of contracts cannot be deleted.  Please adjust "
    "your selection and try again.";
inline constexpr const char* SPromptDeleteSelectedContracts =
    "_CPromptDeleteSelectedContracts|Are you sure you want to delete the selected contract(s)?";
inline constexpr const char* SErrorNoContractFilters = "The contract filters have not yet been specified";

// Tags of the fixed columns; a field column's tag is its definition's id.
enum : int {
  cgcGlyph = 0,
  cgcName = -1,
  cgcDescription = -2,
  cgcType = -3,
  cgcOwner = -4,
  cgcStatus = -5,
  cgcAssignee = -6,
  cgcAssignedAt = -7,
};

// Glyph images: 0 none, 1 unread, 2 to-do, 3 important.
enum : int { cgiNone = 0, cgiUnread = 1, cgiToDo = 2, cgiImportant = 3 };

inline constexpr int QuickSearchDelayMs = 1000;
inline constexpr int FilterResultsLifetimeMs = 300000;
inline constexpr int DefaultContractColumnWidth = 150;
inline constexpr int GlyphColumnWidth = 24;

struct TContractGridColumn {
  int Tag = 0;
  std::string Caption;
  // The definition of a field column (not owned).
  TQVSchemaFieldDefinition* Definition = nullptr;
  TGridExportKind Kind = TGridExportKind::gekText;
  bool Visible = true;
  int Width = DefaultContractColumnWidth;
  bool Sorted = false;
  bool Ascending = true;
  bool IsFixed() const { return Tag <= 0; }
};

class TContractGridModel : public TGridExportSource {
public:
  // Timers run on the loop; without one the quick search waits for Enter and filter results
  // never go stale by themselves.
  explicit TContractGridModel(TMainLoop* loop);
  ~TContractGridModel() override;
  TContractGridModel(const TContractGridModel&) = delete;
  TContractGridModel& operator=(const TContractGridModel&) = delete;

  // The session; the global one when none is set.
  std::function<TQuarnelServer&()> Session;
  // Asks the user to confirm (OK and Cancel); true on OK.
  std::function<bool(const std::string& text)> Confirm;

  // Events.
  std::function<void()> OnSelectionChanged;
  // The rows, their order or their visibility changed: a view draws them all again.
  std::function<void()> OnRowsChanged;
  // One row's cells or marks changed.
  std::function<void(int row)> OnRowChanged;
  // The columns were rebuilt.
  std::function<void()> OnColumnsChanged;
  std::function<void(const std::string& text, int percent)> OnProgress;
  std::function<void(int rows, int hidden)> OnFiltersApplied;
  std::function<void()> OnMoveFilterExecuted;
  // The filter menu changed.
  std::function<void()> OnFiltersChanged;

  // ---- Inputs ----
  // Keeps them (not owned) and rebuilds the columns, first capturing the current layout.
  void SetFieldDefinitions(TQVSchemaFieldDefinitions* definitions);
  // Keeps them (not owned) and refills.
  void SetContractTypes(TQVContractTypes* types);
  // Copies the settings and rebuilds the columns from them.
  void LoadGridSettings(TQVGridSettings& settings);
  // The current layout as a fresh settings object.
  std::unique_ptr<TQVGridSettings> CaptureGridSettings();
  // Shows the list (not owned); nullptr empties the grid.
  void SetContractList(TQVContractList* list);
  TQVContractList* ContractList() const { return FList; }

  // ---- Columns ----
  int ColumnCount() override { return static_cast<int>(FColumns.size()); }
  const TContractGridColumn& Column(int col) const { return FColumns.at(col); }
  int ColumnByTag(int tag) const;
  void SetColumnWidth(int col, int width);
  // Hides or shows the column and refills.
  void SetColumnVisible(int col, bool visible);
  // The column to position (0 = first), as the user drags a header.
  void MoveColumn(int from, int to);
  // The column menu's caption of a column.
  std::string ColumnMenuCaption(int col) const;

  // ---- Rows ----
  int RowCount() override { return static_cast<int>(FRows.size()); }
  TQVContract& RowContract(int row) { return *FRows.at(row).Contract; }
  bool RowVisible(int row) override { return FRows.at(row).Visible; }
  int VisibleRowCount() const;
  // The cell as shown; writes the row's cells first when it has not been drawn.
  const std::string& Cell(int col, int row);
  // Writes every cell of the row; force writes a drawn row again.
  void WriteRow(int row, bool force);
  bool RowDrawn(int row) const { return FRows.at(row).Drawn; }
  int Glyph(int row);
  bool IsUnread(int row);
  // The row's background as 0xRRGGBB: white, or by the tag light yellow (to-do) and light red
  // (important).
  uint32_t RowColor(int row);
  int FindRow(const std::string& contractId) const;

  // ---- Sorting ----
  // Sorts by the column in the direction; the column becomes the sorted one.
  void Sort(int col, bool ascending);
  // The grid's comparison of two contracts under a column: below zero when a comes first.
  int Compare(int col, TQVContract& a, TQVContract& b);

  // ---- Selection ----
  void SelectRow(int row, bool keep);
  bool SelectContract(const std::string& contractId, bool keep);
  void SetRowSelected(int row, bool selected);
  void ClearSelection();
  bool RowSelected(int row) const { return FRows.at(row).Selected; }
  bool HasSelection() const;
  // Selected and visible, in row order.
  std::vector<TQVContract*> SelectedContracts();
  // The one selected contract; nullptr unless exactly one.
  TQVContract* SelectedContract();
  // The user picked a cell of the row: with one row selected it becomes read.
  void SelectCell(int row);

  // ---- Marks and tags ----
  // A change is sent at once; a value the row already has does nothing. A failed send leaves
  // the row as it was and raises.
  void SetRowRead(int row, bool read);
  void SetRowTag(int row, int tag);
  void MarkSelected(bool read);
  void TagSelected(int tag);

  // ---- Quick search ----
  // Keeps the text and (re)starts the 1000 ms timer.
  void SetQuickSearchText(const std::string& text);
  // Enter in the box: the filters apply at once.
  void AcceptQuickSearch();
  const std::string& QuickSearchText() const { return FQuickSearchText; }
  bool QuickSearchPending() const;

  // ---- Filters ----
  // Requests the user's filters (at creation).
  void RequestFilterCollection();
  TQVContractFilters& FilterCollection() { return *FFilters; }
  TQVContractManagementEnabledFilters& EnabledFilters() { return *FEnabledFilters; }
  // Copies them and applies the filters.
  void SetEnabledFilters(TQVContractManagementEnabledFilters& enabled);
  bool IsFilterEnabled(const std::string& filterId);
  // The menu's items: id, caption and check of each filter not deleted.
  struct TFilterItem {
    std::string Id, Name;
    bool Checked = false;
  };
  std::vector<TFilterItem> FilterItems();
  // The user toggled a filter in the menu.
  void ToggleFilter(const std::string& filterId);
  void ApplyFilters();
  // F12: fresh results, the enabled move filters run on the service, then the filters apply.
  void RefreshFilters();
  // Every filter's search will be requested again.
  void ExpireFilterResults();
  // A filter created, saved or deleted elsewhere.
  void UpdateFilter(TQVContractFilter& filter);

  // ---- Deleting ----
  // The qn:updatecontracts sent (empty when nothing was).
  std::string DeleteSelected(bool confirm);

  // ---- Export ----
  void ExportSelectedColumns(const std::string& fileName);
  void ExportAllColumns(const std::string& fileName);

  // ---- Updates ----
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate() { --FUpdateCount; }
  bool IsUpdating() const { return FUpdateCount > 0; }

  // TGridExportSource
  std::string ColumnHeader(int col) override { return FColumns.at(col).Caption; }
  TGridExportKind ColumnKind(int col) override { return FColumns.at(col).Kind; }
  bool ColumnVisible(int col) override { return FColumns.at(col).Visible; }
  std::string CellText(int col, int row) override { return Cell(col, row); }
  bool CellNumber(int col, int row, double& value) override;

private:
  struct TRow {
    TQVContract* Contract = nullptr;
    bool Drawn = false;
    bool Visible = true;
    bool Selected = false;
    std::vector<std::string> Cells;
  };
  struct TUpdateScope;

  TQuarnelServer& Server();
  std::string Text(const char* literal) const;
  void Progress(const std::string& literal, int percent);
  void BuildColumns(bool capture);
  void Refill();
  std::string CellValue(const TContractGridColumn& column, TQVContract& contract);
  TQVProperty* FieldProperty(const TContractGridColumn& column, TQVContract& contract);
  std::string TypeName(TQVContract& contract);
  // What a sort compares of one contract under a column, read once: the objects' property
  // look-ups cost far more than the comparisons.
  struct TSortKey {
    enum TKind : uint8_t { skNumber, skTime, skText } Kind = skNumber;
    bool Has = true;  // a value to compare; contracts without one come first
    double Number = 0;
    TSortKeyBuffer::TKey Text;  // folded
    TSortKeyBuffer::TKey Name;  // folded
    TSortKeyBuffer::TKey Id;
  };
  TSortKey SortKeyOf(const TContractGridColumn& column, TQVContract& contract, TSortKeyBuffer& buffer);
  static int CompareKeys(const TSortKey& a, const TSortKey& b, bool ascending, const TSortKeyBuffer& buffer);
  bool MatchesQuickSearch(int row);
  void ExecuteMoveFilters(const std::vector<std::string>& filterIds);
  TQVContractFilter* FindFilter(const std::string& filterId);
  void NotifyRows();
  void NotifySelection();

  TQVSchemaFieldDefinitions* FDefinitions = nullptr;
  TQVContractTypes* FTypes = nullptr;
  TQVContractList* FList = nullptr;
  std::unique_ptr<TQVGridSettings> FGridSettings;
  std::unique_ptr<TQVContractFilters> FFilters;
  std::unique_ptr<TQVContractManagementEnabledFilters> FEnabledFilters;
  std::vector<TContractGridColumn> FColumns;
  std::vector<TRow> FRows;
  int FUpdateCount = 0;
  std::string FQuickSearchText;
  std::unique_ptr<TLoopTimer> FQuickSearchTimer;
  std::unique_ptr<TLoopTimer> FFilterTimer;
};
