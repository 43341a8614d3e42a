#pragma once
// Writes a workbook description (the ex vocabulary: ex:styles, ex:workbook, ex:worksheet,
// ex:range, ex:cell, ex:comment) into a spreadsheet file through platform/sheet.
//
// Load the description into the reader, optionally set palette entries, then SaveToFile. A
// name ending in ".xlsx" (any case) gives an Office Open XML workbook, any other an Excel
// 97-2003 one. Nothing is written outside the sheet: a position before row 1 or column A is
// skipped, a range is clamped to the sheet, and a relative reference that leaves the sheet
// becomes #REF!. A sheet name the formats refuse raises ESheetError; a formula the .xls format
// cannot hold raises ESheetError naming the cell. The target file is replaced only by a
// complete workbook. A cell or range with type="string" is written as text even where its value
// reads as a number.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GLOBAL/FastXMLReader.h"
#include "platform/sheet/Workbook.h"

// The rectangle a cell or range element covers (0-based, inclusive).
struct TExcelXMLRange {
  TSheetWorksheet* Sheet = nullptr;
  int FirstRow = 0;
  int LastRow = 0;
  int FirstCol = 0;
  int LastCol = 0;
};

using TExcelXMLStyle = std::vector<std::pair<std::string, std::string>>;  // name=value, in order

// "$R[-1]C[0]$"-style tokens resolved against a 1-based base cell: B4 for base B5. A result off
// the sheet becomes "#REF!".
std::string TranslateRelativeReferences(const std::string& text, int baseCol, int baseRow);
// Upper-cases the formula and removes its blanks, leaving double-quoted literals as they are.
std::string NormalizeExcelFormula(const std::string& formula);
// The BIFF border line of a style word and width; -1 when the combination is not applied.
int ExcelBorderLine(const std::string& style, int width);

class TExcelXMLReader : public TFastXMLReader {
public:
  TExcelXMLReader();
  ~TExcelXMLReader() override;

  // The palette entry (8 to 63) gets the colour 0xRRGGBB in every file written afterwards.
  void SetPaletteColor(uint8_t index, uint32_t rgb);
  void SaveToFile(const std::string& fileName);

  bool UTF8Input() const { return FUTF8Input; }
  void SetUTF8Input(bool value) { FUTF8Input = value; }

  // The workbook of the save in progress (nullptr outside SaveToFile).
  TSheetWorkbook* Workbook() const { return FWorkbook.get(); }

protected:
  void ReadStyles();
  void ReadWorkbook();
  void ReadWorksheetContent(TSheetWorksheet& sheet, bool isEmpty);
  void WriteRangeContent(const TExcelXMLRange& range, const TExcelXMLStyle& attributes, bool isStart);
  void WriteComment(TSheetWorksheet& sheet, const TExcelXMLStyle& attributes, bool isStart);
  void ApplyStyle(const TExcelXMLRange& range, const TExcelXMLStyle& style);

public:
  struct TStyleOp;

private:
  struct TStyleEffect;
  // The changes a list makes to cell styles; heights and widths are set on the range's rows and
  // columns at once (none without a range). True when the list sets any.
  bool CollectStyleOps(const TExcelXMLRange* range, const TExcelXMLStyle& style, std::vector<TStyleOp>& ops);
  void ApplyStyleOps(const TExcelXMLRange& range, const std::vector<TStyleOp>& ops,
                     std::map<std::pair<int, uint8_t>, int>& results);
  // ApplyStyle for a list that lives as long as the save: the default and the named styles.
  void ApplyKeptStyle(const TExcelXMLRange& range, const TExcelXMLStyle& style);

  bool ReadCellPosition(const TExcelXMLStyle& attributes, int& col, int& row) const;
  bool ReadRangePosition(const TExcelXMLStyle& attributes, TExcelXMLRange& range) const;

  std::unique_ptr<TSheetWorkbook> FWorkbook;
  TExcelXMLStyle FDefaultStyle;
  std::map<std::string, TExcelXMLStyle> FNamedStyles;
  std::map<const TExcelXMLStyle*, std::unique_ptr<TStyleEffect>> FStyleEffects;
  TExcelXMLStyle FCellAttributes;
  std::map<uint8_t, uint32_t> FPalette;
  int FCurrentRow = 1;
  int FCurrentCol = 1;
  bool FUTF8Input = false;
};
