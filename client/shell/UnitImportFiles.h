#pragma once
// What the import wizards read: delimited text files in whatever encoding a spreadsheet program
// exported them, or the rows of a workbook's worksheet through the spreadsheet entry points, and
// what the file page shows for a chosen file name.

#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Classes.h"

// The text of a file's bytes as UTF-8: a UTF-8 byte-order mark is dropped, a UTF-16 one (either
// byte order) converts the rest, and text that is not valid UTF-8 is read as Windows-1252.
std::string DecodeImportText(std::string_view bytes);

// One line per line of the file, decoded as above; EInOutError when it cannot be read.
void LoadImportTextLines(const std::string& fileName, TStringList& lines);

// A workbook gives one line per row of the worksheet (values in double quotes, separated by
// commas); any other file is read as text lines.
void LoadImportLines(const std::string& fileName, int worksheetIndex, TStringList& lines);

// The file page after the file name changed.
struct TImportFileChoice {
  bool IsWorkbook = false;
  // The workbook could not be read: the list shows the "(invalid Excel file)" item alone.
  bool InvalidWorkbook = false;
  std::vector<std::string> Worksheets;
  bool WorksheetsEnabled = false;
  bool NextEnabled = false;
};

TImportFileChoice ChooseImportFile(const std::string& fileName);

// The delimiter of the radio item (0 comma, 1 tab, 2 semicolon, else the edit's text) and the
// qualifier of the list item (0 double quote, 1 single quote, else none).
std::string ImportDelimiterOfChoice(int itemIndex, const std::string& otherText);
std::string ImportQualifierOfChoice(int itemIndex);
