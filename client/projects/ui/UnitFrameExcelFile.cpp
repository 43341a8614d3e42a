/*
 * Shows a workbook through a grid that asks for each cell text by callback, so a change of tab or
 * workbook needs a repaint and no copying of cells. FTabSheetMap ties the tabs to workbook sheets,
 * because hidden sheets get no tab; RebuildTabs renews the tabs and the map together for every new
 * workbook. Row 0 and column 0 of the grid are headers, so grid coordinates are one higher than
 * the sheet's.
 */
#include "client/projects/ui/UnitFrameExcelFile.h"

#include <QTabBar>
#include <QVBoxLayout>

#include "client/projects/UnitQuarnelExcelUtilities.h"
#include "platform/rtl/SysUtils.h"

void GetNormalizedGridSelection(const TStringGrid* grid, TGridRect& rect) {
  rect = NormalizedGridRect(grid->Selection());
}

TFrameExcelFile::TFrameExcelFile(QWidget* owner) : TQuarnelFrame(owner), FWorkbook(std::make_unique<TSheetWorkbook>()) {
  SetName("FrameExcelFile");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  Grid = new TStringGrid(this, "Grid");
  Grid->SetSize(ExcelGridColCount, ExcelGridRowCount);
  Grid->SetDefaultRowHeight(16);
  Grid->SetRangeSelect(true);
  Grid->OnGetCellText = [this](int col, int row) { return GetCellDisplayText(col, row); };
  Grid->OnFixedCellMouseDown = [this](TStringGrid*, int col, int row, bool& handled) {
    FixedCellMouseDown(col, row, handled);
  };
  // Wide enough for the last row's number.
  Grid->SetColWidth(0, Grid->fontMetrics().horizontalAdvance(QString::number(MaxSheetRows)) + 12);
  layout->addWidget(Grid, 1);
  TabControl = new QTabBar(this);
  TabControl->setObjectName("TabControl");
  TabControl->setShape(QTabBar::RoundedSouth);
  TabControl->setExpanding(false);
  TabControl->setUsesScrollButtons(true);
  layout->addWidget(TabControl);
  connect(TabControl, &QTabBar::currentChanged, this, [this] { Grid->InvalidateGrid(); });
  NewWorkbook();
}

TFrameExcelFile::~TFrameExcelFile() = default;

void TFrameExcelFile::NewWorkbook() {
  // The next line relies on Clear leaving a sheet at index 0.
  FWorkbook->Clear();
  FWorkbook->Sheet(0).SetName("Sheet1");
  RebuildTabs();
}

void TFrameExcelFile::LoadFromFile(const std::string& fileName) {
  // Read into a workbook of its own, so that a file the reader refuses leaves the shown one.
  auto workbook = std::make_unique<TSheetWorkbook>();
  workbook->LoadFromFile(fileName);
  // The old workbook is freed here, so sheet pointers from GetActiveSheet and references from
  // Workbook() must not be kept across a load.
  FWorkbook = std::move(workbook);
  RebuildTabs();
}

void TFrameExcelFile::RebuildTabs() {
  // Without the blocker, removing and adding tabs would signal currentChanged while the tabs and
  // FTabSheetMap disagree. The repaint is therefore asked for explicitly below.
  const QSignalBlocker blocker(TabControl);
  while (TabControl->count() > 0) TabControl->removeTab(0);
  FTabSheetMap.clear();
  for (int i = 0; i < FWorkbook->SheetCount(); ++i) {
    const TSheetWorksheet& sheet = FWorkbook->Sheet(i);
    if (sheet.Hidden()) continue;
    TabControl->addTab(QString::fromStdString(Trim(sheet.Name())));
    // With sheets 0, 1 and 2 where 1 is hidden, the map becomes {0, 2}, so tab 1 shows sheet 2.
    FTabSheetMap.push_back(i);
  }
  if (TabControl->count() > 0) TabControl->setCurrentIndex(0);
  Grid->InvalidateGrid();
  if (OnTabsRebuilt) OnTabsRebuilt(this);
}

std::string TFrameExcelFile::TabCaption(int tab) const {
  return tab >= 0 && tab < TabControl->count() ? TabControl->tabText(tab).toStdString() : std::string();
}

int TFrameExcelFile::TabSheetIndex(int tab) const {
  return tab >= 0 && tab < TabCount() ? FTabSheetMap[static_cast<size_t>(tab)] : -1;
}

int TFrameExcelFile::ActiveTab() const { return TabControl->currentIndex(); }

void TFrameExcelFile::SetActiveTab(int tab) {
  if (tab >= 0 && tab < TabControl->count()) TabControl->setCurrentIndex(tab);
}

int TFrameExcelFile::FindTab(const std::string& sheetName, bool ignoreCase) const {
  for (int i = 0; i < TabControl->count(); ++i) {
    // Captions were trimmed in RebuildTabs, so a sheet named " Bid " is found as "Bid".
    const std::string caption = TabCaption(i);
    if (ignoreCase ? AnsiSameText(caption, sheetName) : caption == sheetName) return i;
  }
  return -1;
}

TSheetWorksheet* TFrameExcelFile::GetActiveSheet() const {
  // Without tabs the current index is -1, which TabSheetIndex passes on as -1.
  const int index = TabSheetIndex(ActiveTab());
  return index >= 0 ? &FWorkbook->Sheet(index) : nullptr;
}

std::string TFrameExcelFile::ActiveSheetName() const {
  const TSheetWorksheet* sheet = GetActiveSheet();
  return sheet ? sheet->Name() : std::string();
}

bool TFrameExcelFile::ShowCell(const std::string& sheetName, const std::string& reference, bool ignoreCase) {
  if (sheetName.empty() && reference.empty()) return false;
  const int tab = FindTab(sheetName, ignoreCase);
  // Both checks come before any change, so a failed call leaves the tab and the current cell
  // alone.
  if (tab < 0 || !IsValidCellReference(reference)) return false;
  SetActiveTab(tab);
  Grid->SetCell(CellReferenceColumn(reference), CellReferenceRow(reference));
  return true;
}

bool TFrameExcelFile::SelectRange(const std::string& sheetName, const std::string& startReference,
                                  const std::string& endReference) {
  const std::string end = endReference.empty() ? startReference : endReference;
  // The end is checked first, so that an invalid end does not move the cell to the start.
  if (!IsValidCellReference(end) || !ShowCell(sheetName, startReference)) return false;
  Grid->SetSelection({Grid->Col(), Grid->Row(), CellReferenceColumn(end), CellReferenceRow(end)});
  return true;
}

TGridRect TFrameExcelFile::GetSelection() const {
  TGridRect rect;
  GetNormalizedGridSelection(Grid, rect);
  return rect;
}

std::string TFrameExcelFile::GetCellDisplayText(int col, int row) const {
  if (row == 0) return col >= 1 ? ColumnNumberToLetters(col) : std::string();
  if (col == 0) return std::to_string(row);
  const TSheetWorksheet* sheet = GetActiveSheet();
  // Grid cell (2, 3) shows sheet column 1, row 2.
  return sheet ? sheet->FormattedText(col - 1, row - 1) : std::string();
}

// A press on column header 3 selects {3, 1, 3, MaxSheetRows}; the corner, where both are 0,
// selects the whole sheet.
void TFrameExcelFile::FixedCellMouseDown(int col, int row, bool& handled) {
  TGridRect selection;
  if (row == 0 && col >= 1)
    selection = {col, 1, col, MaxSheetRows};
  else if (col == 0 && row >= 1)
    selection = {1, row, MaxSheetColumns, row};
  else
    selection = {1, 1, MaxSheetColumns, MaxSheetRows};
  // Painting is held back so that the steps between the old and the new selection do not show.
  Grid->setUpdatesEnabled(false);
  Grid->SetCell(selection.Left, selection.Top);
  Grid->SetSelection(selection);
  if (col == 0) Grid->SetLeftCol(1);
  if (row == 0) Grid->SetTopRow(1);
  Grid->setUpdatesEnabled(true);
  handled = true;
}
