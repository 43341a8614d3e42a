/*
 * Writes a grid to a workbook file with a styled header row, typed cells and column widths fitted
 * to the text. Both public exports go through Run, which clears the target file, copies the
 * non-image columns row by row while tracking the widest text, then sets widths and saves. They
 * differ only in whether columns hidden in the grid are hidden in the sheet too. The helpers
 * translate pixels to sheet width units and locale date formats to sheet codes.
 */
#include "client/contracts/UnitNextGridExportToExcel.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Utf8Text.h"
#include "platform/sheet/Workbook.h"

namespace {

// A character of the default font is about 7 pixels wide, plus 5 pixels of cell padding.
constexpr int CharPixels = 7;
// Added once per text, not per character, and taken off again in PixelsToUnits.
constexpr int PaddingPixels = 5;

// Pixels a text needs, counting characters rather than bytes.
int TextPixels(const std::string& text) {
  // Ten characters need 10 * 7 + 5 = 75 pixels. Counting bytes would make columns with accented or
  // non-Latin text too wide.
  return Utf8CharacterCount(text) * CharPixels + PaddingPixels;
}

// The locale's date or time format in the sheet's codes: minutes are "mm" there, the half-day
// marker "AM/PM".
std::string SheetDateCodes(std::string format) {
  // The search resumes behind the inserted text, so a replacement is never scanned again. "hh:nn
  // AMPM" ends up as "hh:mm AM/PM".
  const auto replace = [&](const std::string& from, const std::string& to) {
    for (size_t at = format.find(from); at != std::string::npos; at = format.find(from, at + to.size()))
      format.replace(at, from.size(), to);
  };
  replace("AMPM", "AM/PM");
  replace("ampm", "AM/PM");
  replace("nn", "mm");
  return format;
}

// Number format of a date-time value: date, time or both by the parts it has.
std::string DateFormatOf(double value) {
  // The whole part is the date and the fraction the time: 45000.25 gets both formats, 0.25 the
  // time alone. Zero has neither part and falls through to the date format.
  const double whole = std::floor(value);
  const bool hasDate = whole != 0;
  // The tolerance keeps rounding noise in the fraction from turning a pure date into a date with
  // time.
  const bool hasTime = std::fabs(value - whole) > 1e-9;
  const TFormatSettings& settings = FormatSettings();
  const std::string date = SheetDateCodes(settings.ShortDateFormat);
  const std::string time = SheetDateCodes(settings.ShortTimeFormat);
  if (hasDate && hasTime) return date + " " + time;
  if (hasTime) return time;
  return date;
}

}  // namespace

int TNextGridExportToExcel::PixelsToUnits(int pixels) {
  // A unit is 1/256 of a character. 75 pixels give (75 - 5) / 7 = 10 characters, so 2560 units;
  // widths below the padding give 0 instead of a negative value.
  const double characters = std::max(0.0, (pixels - PaddingPixels) / static_cast<double>(CharPixels));
  return static_cast<int>(std::lround(characters * 256));
}

int TNextGridExportToExcel::UnitsToPixels(int units) {
  return static_cast<int>(std::lround(units / 256.0 * CharPixels)) + PaddingPixels;
}

void TNextGridExportToExcel::Export(TGridExportSource& grid, const std::string& fileName, const std::string& sheetName) {
  Run(grid, fileName, sheetName, false);
}

void TNextGridExportToExcel::ExportAllColumns(TGridExportSource& grid, const std::string& fileName,
                                              const std::string& sheetName) {
  Run(grid, fileName, sheetName, true);
}

void TNextGridExportToExcel::Run(TGridExportSource& grid, const std::string& fileName, const std::string& sheetName,
                                 bool showHidden) {
  // A file that is in use elsewhere is refused before anything is written.
  std::error_code error;
  if (std::filesystem::exists(fileName, error)) {
    if (!std::filesystem::remove(fileName, error) || error)
      throw EQuarnelError(Format(SErrorExportFileLocked, {fileName}));
  }
  TSheetWorkbook book;
  TSheetWorksheet& sheet = book.AddSheet(sheetName);
  // Maps sheet columns to grid columns. Leaving out image columns closes the gaps, so k is the
  // position in the sheet and columns[k] the one in the grid.
  std::vector<int> columns;
  for (int col = 0; col < grid.ColumnCount(); ++col)
    if (grid.ColumnKind(col) != TGridExportKind::gekImage) columns.push_back(col);

  TSheetStyle header;
  header.Bold = true;
  header.FillColor = book.Palette().Nearest(0xCCCCCC);
  header.Borders[ssBottom] = {sblThin, book.Palette().Nearest(0x000000)};
  std::vector<int> widths(columns.size(), 0);
  for (size_t k = 0; k < columns.size(); ++k) {
    const std::string caption = grid.ColumnHeader(columns[k]);
    sheet.SetText(static_cast<int>(k), 0, caption);
    sheet.SetStyle(static_cast<int>(k), 0, header);
    widths[k] = TextPixels(caption);
  }
  const int rows = grid.RowCount();
  for (int row = 0; row < rows; ++row) {
    // Sheet row 0 holds the header, so grid row 0 goes to sheet row 1.
    const int sheetRow = row + 1;
    for (size_t k = 0; k < columns.size(); ++k) {
      const int col = columns[k];
      const std::string text = grid.CellText(col, row);
      if (text.empty()) continue;
      const int sheetCol = static_cast<int>(k);
      double number = 0;
      const TGridExportKind kind = grid.ColumnKind(col);
      // A typed column whose cell yields no number falls back to its text, so the content is not
      // lost.
      if (kind != TGridExportKind::gekText && grid.CellNumber(col, row, number)) {
        if (kind == TGridExportKind::gekInteger) number = std::round(number);
        sheet.SetNumber(sheetCol, sheetRow, number);
        if (kind == TGridExportKind::gekDateTime) {
          TSheetStyle date;
          date.NumberFormat = DateFormatOf(number);
          sheet.SetStyle(sheetCol, sheetRow, date);
        }
      } else {
        sheet.SetText(sheetCol, sheetRow, text);
      }
      // Measured on the grid's text even for numeric cells, because that is the string the user
      // saw.
      widths[k] = std::max(widths[k], TextPixels(text));
    }
    // Rows hidden in the grid are still written, and they count towards the widths.
    if (!grid.RowVisible(row)) sheet.SetRowHidden(sheetRow, true);
  }
  for (size_t k = 0; k < columns.size(); ++k) {
    // The limits keep a nearly empty column visible and stop one long text from stretching its
    // column without end.
    const int pixels = std::clamp(widths[k], MinColumnPixels, MaxColumnPixels);
    sheet.SetColumnWidth(static_cast<int>(k), PixelsToUnits(pixels));
    if (!showHidden && !grid.ColumnVisible(columns[k])) sheet.SetColumnHidden(static_cast<int>(k), true);
  }
  // Only the sheet added above stays.
  while (book.SheetCount() > 1) book.DeleteSheet(0);
  book.SaveToFile(fileName);
}
