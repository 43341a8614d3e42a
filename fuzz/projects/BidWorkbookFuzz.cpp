// A bidder's bid workbook read back through the project's bid cell map (a standard lot, an
// item-bid lot over two sheets, an excluded lot and a lot of whole numbers): the workbook is a
// file or a recipe the target writes (see WorkbookInput.h). Only the reader's and the bid
// rules' errors may come out, with no request; a request names the bidder and only mapped lots.
// Seeds: fuzz/projects/workbook-seeds and the sheet layer's fixtures.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/projects/UnitWorkbookBids.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/projects/WorkbookInput.h"
#include "platform/rtl/Exceptions.h"
#include "platform/xml/XmlDom.h"

namespace {

const char* const ProjectXml =
    "<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"42\"><qn:attendees>"
    "<qn:attendee userid=\"17\" eventattendeeid=\"71\"><qn:exclude internallotid=\"3\"/></qn:attendee>"
    "</qn:attendees><qn:lotgroups><qn:lotgroup>"
    "<qn:lot internallotid=\"1\" lotid=\"L1\" lottypeid=\"1\" significantdigits=\"2\"/>"
    "<qn:lot internallotid=\"2\" lotid=\"L2\" lottypeid=\"2\" significantdigits=\"2\"><qn:items>"
    "<qn:item internalitemid=\"21\" itemid=\"1\" quantity=\"5\" pricedper=\"1\"/>"
    "<qn:item internalitemid=\"22\" itemid=\"2\" quantity=\"3\" pricedper=\"100\"/>"
    "</qn:items></qn:lot>"
    "<qn:lot internallotid=\"3\" lotid=\"L3\" lottypeid=\"1\" significantdigits=\"2\"/>"
    "<qn:lot internallotid=\"4\" lotid=\"L4\" lottypeid=\"1\" significantdigits=\"0\"/>"
    "</qn:lotgroup></qn:lotgroups></qn:event>";

const char* const CellMapXml =
    "<qn:excelbidcells xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"42\">"
    "<qn:excelbidcell internallotid=\"1\" worksheet=\"Bids\" cell=\"B2\"/>"
    "<qn:excelbidcell internallotid=\"2\" internalitemid=\"21\" worksheet=\" bids \" cell=\"c3\"/>"
    "<qn:excelbidcell internallotid=\"2\" internalitemid=\"22\" worksheet=\"Items\" cell=\"C4\"/>"
    "<qn:excelbidcell internallotid=\"3\" worksheet=\"Bids\" cell=\"B4\"/>"
    "<qn:excelbidcell internallotid=\"4\" worksheet=\"Bids\" cell=\"B5\"/>"
    "</qn:excelbidcells>";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256 * 1024) return 0;
  static const TXMLNode project = LoadXML(ProjectXml);
  static const TXMLNode cellMap = LoadXML(CellMapXml);
  std::string file;
  try {
    file = FuzzWorkbookFile(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const EQuarnelError&) {
    return 0;
  }
  if (file.empty()) return 0;
  std::string xml = "stale";
  try {
    BuildSubmitBidsFromWorkbook(file, project, cellMap, "17", xml);
  } catch (const EQuarnelError&) {
    FuzzRequire(xml.empty(), "a refused workbook gives no request");
    return 0;
  }
  if (xml.empty()) return 0;
  const TXMLNode request = LoadXML(xml);
  EnsureQnSelection(request);
  FuzzRequire(GetAttribute(request, "eventattendeeid") == "71", "the request names the bidder");
  static const std::set<std::string> mapped = {"1", "2", "4"};
  for (const TXMLNode& bid : request.SelectNodes("qn:bid"))
    FuzzRequire(mapped.count(GetAttribute(bid, "internallotid")) == 1, "bids only on mapped lots the bidder may bid on");
  return 0;
}
