// The optimisation data grids' and the item group grid's paste on hostile clipboard text. Only
// the grid's own refusal may come out; a refused paste leaves every cell as it was, and an
// accepted one leaves only numbers of at least 0 in the quantity grid.
//
// Input: one byte for the target cell (row in the low nibble, column in the high one), then the
// clipboard text. Seeds: fuzz/optimizationpaste/seeds.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/optimization/UnitBidOptimizationDataImport.h"
#include "client/optimization/UnitBidOptimizationItemGroupProperties.h"
#include "fuzz/FuzzSupport.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr const char* Model =
    "<op:event xmlns:op=\"quarnel-optimization-1.0\"><op:items>"
    "<op:item boitemid=\"1\" id=\"1\" name=\"A\"/><op:item boitemid=\"2\" id=\"2\" name=\"B\"/>"
    "<op:item boitemid=\"3\" id=\"3\" name=\"C\"/></op:items><op:itemgroups>"
    "<op:itemgroup boitemgroupid=\"10\" id=\"1\" name=\"N\"><op:itemgroupitem boitemgroupitemid=\"5\" boitemid=\"1\" "
    "quantity=\"4\"/></op:itemgroup><op:itemgroup boitemgroupid=\"11\" id=\"2\" name=\"S\"/></op:itemgroups></op:event>";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 16 * 1024) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const int row = data[0] & 0x0F, column = data[0] >> 4;
  const TXMLNode model = LoadXML(Model);
  TBidOptimizationQuantityGrid grid;
  grid.Initialize(model, 1, 2);
  if (row < grid.RowCount() && column < grid.ColumnCount()) {
    std::vector<std::string> before;
    for (int r = 0; r < grid.RowCount(); ++r)
      for (int c = 0; c < grid.ColumnCount(); ++c) before.push_back(grid.Cell(r, c));
    bool refused = false;
    try {
      grid.Paste(text, row, column);
    } catch (const EQuarnelError&) {
      refused = true;
    }
    size_t index = 0;
    for (int r = 0; r < grid.RowCount(); ++r) {
      for (int c = 0; c < grid.ColumnCount(); ++c, ++index) {
        const std::string cell = grid.Cell(r, c);
        if (refused) FuzzRequire(cell == before[index], "a refused paste changes nothing");
        Extended value = 0;
        FuzzRequire(cell.empty() || (TryStrToFloat(cell, value) && value >= 0), "only numbers of at least 0");
      }
    }
    grid.GetXml();
  }
  TBidOptimizationItemGroupProperties group;
  group.Load(LoadXML(Model).FirstChild().NextSibling().FirstChild().Xml(), model);
  group.Paste(text, row % 3, 1 + column % 2);
  try {
    group.GetItemGroupXml();
  } catch (const EQuarnelError&) {
  }
  return 0;
}
