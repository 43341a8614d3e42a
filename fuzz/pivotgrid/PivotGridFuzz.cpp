// The pivot grid's reading of a pivot document and the pivot laid out from it on hostile text.
// Only the XML parser's and the pivot's own errors may come out; a layout's rows are all as wide
// as its first, and the header rows and columns lie inside it.
//
// Input: one byte that moves the fields between areas (two bits a field), then the document.
// Seeds: fuzz/pivotgrid/seeds.

#include <cstddef>
#include <cstdint>
#include <string>

#include "client/optimization/UnitPivotGridData.h"
#include "fuzz/FuzzSupport.h"
#include "platform/xml/XmlDom.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 64 * 1024) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  TPivotGridData pivot;
  try {
    pivot.LoadFromText(text);
  } catch (const EPivotGridError&) {
    return 0;
  } catch (const EXMLError&) {
    return 0;
  }
  const TPivotArea areas[4] = {TPivotArea::Row, TPivotArea::Column, TPivotArea::Data, TPivotArea::Hidden};
  for (size_t i = 0; i < pivot.Fields().size() && i < 4; ++i)
    pivot.MoveField(static_cast<int>(i), areas[(data[0] >> (2 * i)) & 3]);
  if (!pivot.Fields().empty() && (data[0] & 0x80)) pivot.Fields()[0].Excluded.insert("");
  const TPivotLayout layout = pivot.Layout();
  for (const auto& row : layout.Cells)
    FuzzRequire(static_cast<int>(row.size()) == layout.ColumnCount(), "rows of one width");
  FuzzRequire(layout.HeaderRows <= layout.RowCount() && layout.HeaderColumns <= layout.ColumnCount(),
              "headers inside the grid");
  return 0;
}
