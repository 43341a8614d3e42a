#pragma once
// A grid written as a one-sheet workbook: a bold grey header row over the grid's rows, each
// cell by its column's kind (dates as dates, numbers as numbers), rows hidden in the grid hidden
// in the sheet, columns fitted to their contents within 50 and 500 pixels. ".xlsx" (any case)
// is an Excel 2007 workbook, any other name the binary format.
//
// The grid is read through TGridExportSource, so the exporter needs no widget.

#include <memory>
#include <string>

#include "platform/rtl/SysUtils.h"

inline constexpr const char* SErrorExportFileLocked =
    "The file \"%s\" already exists and cannot be deleted.  If the file is open, please close it and try again.";

enum class TGridExportKind { gekText, gekFloat, gekInteger, gekDateTime, gekImage };

class TGridExportSource {
public:
  virtual ~TGridExportSource() = default;
  virtual int ColumnCount() = 0;
  virtual std::string ColumnHeader(int col) = 0;
  virtual TGridExportKind ColumnKind(int col) = 0;
  virtual bool ColumnVisible(int col) = 0;
  virtual int RowCount() = 0;
  virtual bool RowVisible(int row) = 0;
  // The cell as the grid shows it; an empty text writes no cell.
  virtual std::string CellText(int col, int row) = 0;
  // The value behind a number or date cell; false when the text is to be written as text.
  virtual bool CellNumber(int col, int row, double& value) = 0;
};

class TNextGridExportToExcel {
public:
  // The columns keep the grid's visibility.
  void Export(TGridExportSource& grid, const std::string& fileName, const std::string& sheetName);
  // Every exported column shown.
  void ExportAllColumns(TGridExportSource& grid, const std::string& fileName, const std::string& sheetName);

  // Pixel widths are kept within these.
  static constexpr int MinColumnPixels = 50;
  static constexpr int MaxColumnPixels = 500;
  // The sheet's column width units (1/256 of a character) for a width in pixels, and back.
  static int PixelsToUnits(int pixels);
  static int UnitsToPixels(int units);

private:
  void Run(TGridExportSource& grid, const std::string& fileName, const std::string& sheetName, bool showHidden);
};
