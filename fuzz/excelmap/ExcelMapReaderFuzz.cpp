// A bidder's workbook read through a spreadsheet bid map into the bid grid: only the workbook
// reader's or the import's own refusal may come out; a refused import leaves every amount as it
// was, and an accepted one leaves only numbers in the mapped rows.
//
// Input: the workbook file. Seeds: tests/client/optimization/fixtures.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataParser.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/optimization/UnitBidOptimizationItemBidProperties.h"
#include "client/optimization/UnitQVBidOptimizationExcelMaps.h"
#include "fuzz/FuzzSupport.h"
#include "platform/rtl/Exceptions.h"

namespace {

constexpr const char* Model =
    "<op:event xmlns:op=\"quarnel-optimization-1.0\" internaleventid=\"1\"><op:items>"
    "<op:item boitemid=\"1\" id=\"1\" name=\"A\"/><op:item boitemid=\"2\" id=\"2\" name=\"B\"/>"
    "<op:item boitemid=\"3\" id=\"3\" name=\"C\"/></op:items><op:itemgroups>"
    "<op:itemgroup boitemgroupid=\"10\" id=\"1\" name=\"N\"><op:itemgroupitem boitemgroupitemid=\"5\" boitemid=\"1\"/>"
    "</op:itemgroup></op:itemgroups><op:bids><op:bid eventattendeeid=\"9\">"
    "<op:biditem bobiditemid=\"1\" boitemid=\"2\" bidamount=\"4\"/></op:bid></op:bids></op:event>";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The data objects make their elements with the service's namespace declarations.
  GQVDataObjectXMLNamespaces = QuarnelDataNamespaceDeclarations;
  const std::string path = FuzzScratchFolder() + "book.xlsx";
  FuzzWriteFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
  auto map = TQVBidOptimizationExcelMap::Create();
  map->GetName().SetAsString("Fuzz");
  const std::vector<std::pair<std::string, std::string>> cells = {{"1", "C2"}, {"2", "c3"}, {"3", "ZZZZ99999999"}};
  for (const auto& [item, cell] : cells) {
    auto& mapped = dynamic_cast<TQVBidOptimizationExcelMappedItem&>(map->GetMapData().CreateNewItem());
    mapped.GetItemID().SetAsString(item);
    mapped.GetWorksheet().SetAsString(" prices ");
    mapped.GetCell().SetAsString(cell);
  }
  auto& entry = dynamic_cast<TQVBidOptimizationExcelMappedItem&>(map->GetMapData().CreateNewItem());
  entry.GetItemGroupItemID().SetAsString("5");
  entry.GetWorksheet().SetAsString("Sheet1");
  entry.GetCell().SetAsString("A1");

  TBidOptimizationItemBidProperties bids;
  bids.LoadModel(LoadXML(Model));
  bids.LoadBids("9");
  std::vector<std::string> before;
  for (int row = 0; row < bids.RowCount(); ++row) before.push_back(bids.Row(row).Amount);
  try {
    bids.ImportExcelFile(*map, path);
  } catch (const EQuarnelError&) {
    for (int row = 0; row < bids.RowCount(); ++row)
      FuzzRequire(bids.Row(row).Amount == before[static_cast<size_t>(row)], "a refused import changed an amount");
    return 0;
  }
  for (int row = 0; row < bids.RowCount(); ++row) {
    std::string xml;
    FuzzRequire(ReadShownBidAmount(bids.Row(row).Amount, xml), "an imported amount is no number");
  }
  // The bids written from the grid parse again.
  (void)LoadXML(bids.GetBidsXml());
  return 0;
}
