#pragma once
// A page's HTML turned into a worksheet, the way a spreadsheet program takes a pasted page: a
// row per table row and a cell per td or th (row and column spans merged, th bold, cells that
// read as numbers written as numbers); text outside tables goes one row per block.

#include <string>

#include "platform/sheet/Workbook.h"

// Appends the page below the sheet's last used row. Raises ESheetError for a page that cannot be
// parsed at all and for one the HTML check refuses (HtmlMarkupRefusal), before the sheet changes.
void HtmlToWorksheet(const std::string& html, TSheetWorksheet& sheet);
