#pragma once
// A workbook shown as a grid, one tab per visible sheet, with whole columns, rows or the sheet
// selected by a press on the headers. The bid field dialogs and the bid-cell mapper show their
// sample workbooks in it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/sheet/Workbook.h"
#include "platform/ui/UnitQuarnelFrame.h"
#include "platform/ui/UnitStringGrid.h"

class QTabBar;

// One header row and column over a whole sheet.
inline constexpr int ExcelGridRowCount = MaxSheetRows + 1;
inline constexpr int ExcelGridColCount = MaxSheetColumns + 1;

// The grid's selection with Left <= Right and Top <= Bottom.
void GetNormalizedGridSelection(const TStringGrid* grid, TGridRect& rect);

class TFrameExcelFile : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameExcelFile(QWidget* owner = nullptr);
  ~TFrameExcelFile() override;

  // An empty workbook with the one sheet "Sheet1".
  void NewWorkbook();
  // Raises what the reader raises; the workbook shown before stays.
  void LoadFromFile(const std::string& fileName);
  TSheetWorkbook& Workbook() { return *FWorkbook; }

  int TabCount() const { return static_cast<int>(FTabSheetMap.size()); }
  std::string TabCaption(int tab) const;
  // The workbook index of the sheet a tab shows.
  int TabSheetIndex(int tab) const;
  int ActiveTab() const;
  void SetActiveTab(int tab);
  // The tab captioned with the name (exactly, or ignoring case); -1 when none.
  int FindTab(const std::string& sheetName, bool ignoreCase = false) const;
  // The sheet of the active tab; nullptr without tabs.
  TSheetWorksheet* GetActiveSheet() const;
  // The untrimmed name of the active tab's sheet.
  std::string ActiveSheetName() const;

  // False when both are empty, no tab carries the name or the reference is invalid; otherwise
  // shows the tab and moves the current cell to the reference.
  bool ShowCell(const std::string& sheetName, const std::string& reference, bool ignoreCase = false);
  // Shows the start cell and selects up to the end cell (the start when the end is empty).
  bool SelectRange(const std::string& sheetName, const std::string& startReference,
                   const std::string& endReference);
  TGridRect GetSelection() const;

  // The header letters and numbers, and the active sheet's formatted cell texts.
  std::string GetCellDisplayText(int col, int row) const;

  // After the tabs were rebuilt for another workbook.
  std::function<void(TFrameExcelFile* sender)> OnTabsRebuilt;

  QTabBar* TabControl;
  TStringGrid* Grid;

private:
  void RebuildTabs();
  void FixedCellMouseDown(int col, int row, bool& handled);

  std::unique_ptr<TSheetWorkbook> FWorkbook;
  std::vector<int> FTabSheetMap;
};
