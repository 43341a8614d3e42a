#pragma once
// Table questions without widgets: the eq:table as the editor keeps it (rows, columns and one
// cell per grid position, each cell a small question with its own id), the grid operations of
// the "Table Editor" panel, the column widths, copying one cell's settings to other cells, and
// the editor's side of the grid page (which cell the properties panel shows, the counts and the
// header switches). The page itself is the installation's style sheet; what the editor reads
// back from it comes in as TTablePage.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/questionnaires/UnitQuestionnaireEditor.h"

inline constexpr const char* STableHeaderPlaceholder = "&lt;click to edit&gt;";
inline constexpr const char* SPromptDeleteTableRow =
    "_CPromptDeleteTableRow|Are you sure you want to delete the entire row of the selected cell?  You cannot undo this "
    "action!";
inline constexpr const char* SPromptDeleteTableColumn =
    "_CPromptDeleteTableColumn|Are you sure you want to delete the entire column of the selected cell?  You cannot "
    "undo this action!";
inline constexpr const char* SCaptionColumnHeadersOn = "_CCaptionColumnHeadersOn|Column Headers On";
inline constexpr const char* SCaptionColumnHeadersOff = "_CCaptionColumnHeadersOff|Column Headers Off";
inline constexpr const char* SCaptionRowHeadersOn = "_CCaptionRowHeadersOn|Row Headers On";
inline constexpr const char* SCaptionRowHeadersOff = "_CCaptionRowHeadersOff|Row Headers Off";
inline constexpr const char* SRowHeaderColumnCaption = "_CRowHeaderColumnCaption|(row headers)";
inline constexpr const char* STableEditorSheet = "questionnaire/TableEditor.xsl";
inline constexpr const char* STableCopyCellsSheet = "questionnaire/TableCopyCells.xsl";
inline constexpr int MaxTableCount = 1000;

// The grid page's table "QuestionTable" as read back: per HTML row its cells, each with the inner
// HTML of the cell's first child element (the header text) and the cell's client width.
struct TTablePageCell {
  std::string Html;
  double Width = 0;
};
struct TTablePage {
  double TableWidth = 0;
  std::vector<std::vector<TTablePageCell>> Rows;
};

// ---- The element -----------------------------------------------------------------------------------

// A new table: headers on, scoring on, one row, one column and one short-answer cell.
TXMLNode NewTableElement(const TXMLDocument& document);
int TableRowCount(const TXMLNode& table);
int TableColumnCount(const TXMLNode& table);
TXMLNode TableCell(const TXMLNode& table, int row, int col);
// selectedrow / selectedcol, 0 when absent.
int TableSelectedRow(const TXMLNode& table);
int TableSelectedColumn(const TXMLNode& table);

struct TTableShape {
  int Rows = 1;
  int Columns = 1;
  bool RowHeaders = true;
  bool ColumnHeaders = true;
};
// Headers and widths from the page (when given, under the table's stored header flags), the new
// header flags, rows, columns and cells brought in line with the shape; never-saved cells outside
// the grid go, saved ones stay. Widths are normalised.
void SyncTable(const TXMLNode& table, const TTablePage* page, const TTableShape& shape,
               const std::function<int()>& nextQuestionId);
// Columns without a width share what is left; the total is scaled to 100.
void NormaliseColumnWidths(const TXMLNode& table);
// A new row before row r (a new column before column c) of never-saved cells; the selection
// moves with the cells.
void InsertTableRow(const TXMLNode& table, int r, const std::function<int()>& nextQuestionId);
void InsertTableColumn(const TXMLNode& table, int c, const std::function<int()>& nextQuestionId);
void DeleteTableRow(const TXMLNode& table, int r);
void DeleteTableColumn(const TXMLNode& table, int c);
// Row r changes places with row r - 1 (column c with column c - 1).
void SwapTableRows(const TXMLNode& table, int r);
void SwapTableColumns(const TXMLNode& table, int c);

// The widths submenu: the row headers' width (with row headers) and one item per column.
struct TTableWidthItem {
  std::string Caption;
  int Width = 0;
};
std::vector<TTableWidthItem> TableWidthItems(const TXMLNode& table);
void ApplyTableWidths(const TXMLNode& table, const std::vector<int>& widths);

// The copy-cells page's source: the table inside a copy of the survey reduced to the table's
// section without its other items.
TXMLNode CopyCellsSource(const std::string& surveyXml, const std::string& tableXml);
// A copy of the table in which every selected grid position (1-based row, column) takes the
// selected cell's settings, keeping its own questionid, row and col.
std::string CopyTableCellSettings(const std::string& tableXml, const std::vector<std::pair<int, int>>& targets);

// The grid page of the table: a copy with every text cleaned of what a page may not run, the
// cells' option sets named, and focused written; transformed with the installation's sheet.
std::string RenderTableEditorPage(const TXMLNode& table, const TXMLNode& questionnaire, bool focused);
// The copy-cells page of the table inside the survey.
std::string RenderCopyCellsPage(const std::string& surveyXml, const std::string& tableXml);

// ---- The editor's side ----------------------------------------------------------------------------------

struct TTableActionStates {
  bool NewTable = false;
  bool InsertTable = false;
  bool NewTableSub = false;
  bool Counts = false;   // the count edits and the header switches
  bool CopyCell = false;
  bool InsertRow = false;
  bool InsertColumn = false;
  bool DeleteRow = false;
  bool DeleteColumn = false;
  bool MoveRowUp = false;
  bool MoveRowDown = false;
  bool MoveColumnLeft = false;
  bool MoveColumnRight = false;
};

class TQuestionnaireTableEditor {
public:
  explicit TQuestionnaireTableEditor(TQuestionnaireEditorModel& model) : FModel(model) {}

  // The window's reader of the grid page; nothing when the page cannot be read.
  std::function<std::optional<TTablePage>()> ReadPage;

  TXMLNode Table() const;  // the selected table, or nothing
  bool CellSelected() const { return static_cast<bool>(SelectedCell()); }
  TXMLNode SelectedCell() const;
  TTableActionStates States() const;

  // What the toolbar shows; loaded from the table whenever it or a cell is shown (and before
  // anything is synchronised with another table than the last one).
  TTableShape Shape;
  void LoadShape();

  bool CreateNewTableQuestion(bool subQuestion, bool insert);
  // The properties panel into the cell it shows or into the table, then the table synchronised.
  bool SaveCurrentTableCell();
  // The page's click on a cell: the panel stored first.
  bool SelectTableCell(int col, int row);
  // The table's own settings in the panel: the cell selection dropped.
  bool ShowTableProperties(bool saveFirst = true);
  // Leaving the table node: the selection attributes go.
  static void ForgetSelection(const TXMLNode& table);

  void Sync();
  // A change of a count edit; true when the selected cell fell outside and the table is shown.
  bool ResizeTable(int rows, int columns);
  void InsertRow();
  void InsertColumn();
  // After the window's confirmation.
  void DeleteRow();
  void DeleteColumn();
  void MoveRowUp();
  void MoveRowDown();
  void MoveColumnLeft();
  void MoveColumnRight();
  void SetRowHeaders(bool on);
  void SetColumnHeaders(bool on);
  void ApplyWidths(const std::vector<int>& widths);
  // The copy-cells dialog's result in place of the table.
  void ReplaceTable(const std::string& tableXml);

private:
  std::function<int()> IdSource();
  void ShowSelectedCell();
  TQuestionnaireEditorModel& FModel;
  // The table the shape was loaded from.
  TXMLNode FShapeOf;
};
