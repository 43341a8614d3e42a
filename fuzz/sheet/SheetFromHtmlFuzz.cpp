// A page's HTML turned into a worksheet (the Excel export of a browser page): only the
// conversion's own errors come out, a page the HTML check refuses leaves the sheet as it was,
// the cells land inside the sheet's bounds, the merges of spanned cells never overlap and only
// the one picture file the caller allows becomes a picture, inside the sheet.
// Seeds: fuzz/xml/html-seeds.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/sheet/SheetFromHtml.h"
#include "platform/sheet/Workbook.h"
#include "platform/xml/XmlMarkupLimits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256 * 1024) return 0;
  const std::string html(reinterpret_cast<const char*>(data), size);
  TSheetWorkbook book;
  TSheetWorksheet& sheet = book.Sheet(0);
  sheet.SetText(0, 0, "before");
  const std::string refusal = HtmlMarkupRefusal(html);
  try {
    HtmlToWorksheet(html, sheet, [](const std::string& src) { return src == "chart.png"; });
    FuzzRequire(refusal.empty(), "refused pages are not converted");
  } catch (const ESheetError& error) {
    if (!refusal.empty()) {
      FuzzRequire(error.what() == refusal, "the refusal's message");
      FuzzRequire(sheet.Cells().size() == 1, "a refused page leaves the sheet as it was");
    }
  }
  for (const auto& [key, cell] : sheet.Cells()) {
    FuzzRequire(key.first >= 0 && key.first < MaxSheetRows && key.second >= 0 && key.second < MaxSheetColumns,
                "cells inside the sheet");
    (void)sheet.FormattedText(key.second, key.first);
  }
  for (const TSheetImage& image : sheet.Images())
    FuzzRequire(image.FileName == "chart.png" && image.Row >= 0 && image.Row < MaxSheetRows && image.Col == 0,
                "only allowed pictures, inside the sheet");
  const auto& merges = sheet.Merges();
  for (size_t i = 0; i < merges.size(); ++i) {
    const TSheetRange& m = merges[i];
    FuzzRequire(m.FirstCol >= 0 && m.FirstCol <= m.LastCol && m.LastCol < MaxSheetColumns && m.FirstRow >= 0 &&
                    m.FirstRow <= m.LastRow && m.LastRow < MaxSheetRows,
                "merges inside the sheet");
    // Pairs only for a page of modest size, to keep a run fast.
    for (size_t j = i + 1; j < merges.size() && merges.size() <= 2000; ++j) {
      const TSheetRange& o = merges[j];
      FuzzRequire(o.LastCol < m.FirstCol || o.FirstCol > m.LastCol || o.LastRow < m.FirstRow || o.FirstRow > m.LastRow,
                  "merges never overlap");
    }
  }
  return 0;
}
