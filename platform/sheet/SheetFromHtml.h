#pragma once
// A page's HTML turned into a worksheet, the way a spreadsheet program takes a pasted page: a
// row per table row and a cell per td or th (row and column spans merged, th bold, cells that
// read as numbers written as numbers); text outside tables goes one row per block.

#include <functional>
#include <string>

#include "platform/sheet/Workbook.h"

// Appends the page below the sheet's last used row. Raises ESheetError for a page that cannot be
// parsed at all and for one the HTML check refuses (HtmlMarkupRefusal), before the sheet changes.
// An img whose src the picture test accepts (a local file the caller wrote) becomes a picture
// in column A of its own rows, the rows its height attribute needs; other images are dropped, so
// a page cannot make the workbook carry any file it names.
using TSheetPictureTest = std::function<bool(const std::string& src)>;
void HtmlToWorksheet(const std::string& html, TSheetWorksheet& sheet, const TSheetPictureTest& isPicture = {});
