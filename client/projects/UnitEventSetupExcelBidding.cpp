/*
 * Keeps an event's bid-cell map and turns spreadsheet bidding on and off in the event XML. The map
 * comes from the document when the event is flagged as carrying one, otherwise from a member cache
 * filled by a server request. Enable hands event and map to a mapper callback, attaches the
 * returned map and fields, and only then sets the switch in both the document object and the event
 * attribute. Disable clears these two and leaves the attached nodes.
 */
#include "client/projects/UnitEventSetupExcelBidding.h"

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/projects/UnitEventSetupDocument.h"

TEventSetupExcelBidding::TEventSetupExcelBidding(TEventSetupDocument& document) : FDocument(document) {}

TXMLNode TEventSetupExcelBidding::GetExcelBidCells() {
  const TXMLNode& event = FDocument.EventXML();
  EnsureQnSelection(event);
  // A map the wizard attached lives in the document; the document may have been replaced since
  // (the advanced settings), so it is found there again rather than kept by node.
  if (GetAttribute(event, "updatedexcelbidcells") == "1") {
    const TXMLNode attached = event.SelectSingleNode("qn:excelbidcells");
    if (attached) return FExcelBidCells = attached;
  }
  // An empty reply leaves the cache empty, so the next call asks the server again.
  if (!FExcelBidCells) {
    const TXMLNode request = LoadXML(std::string("<qn:excelbidcells ") + QnNamespaceDeclaration + " />");
    const std::string projectId = GetAttribute(event, "internaleventid");
    // A project the service has not numbered yet (a new one) has no map there: it starts empty.
    if (projectId.empty() || projectId.find_first_not_of("0123456789") != std::string::npos) {
      EnsureQnSelection(request);
      return FExcelBidCells = request;
    }
    request.SetAttribute("internaleventid", projectId);
    TQuarnelServer& server = FDocument.Server();
    FExcelBidCells = server.ParseReply(server.SendRequest(request.Xml()));
    if (FExcelBidCells) EnsureQnSelection(FExcelBidCells);
  }
  return FExcelBidCells;
}

bool TEventSetupExcelBidding::CanSwitch() const {
  const TXMLNode& event = FDocument.EventXML();
  if (!event) return false;  // nothing loaded yet
  EnsureQnSelection(event);
  return static_cast<bool>(event.SelectSingleNode("qn:lotgroups/qn:lotgroup/qn:lot/qn:items/qn:item"));
}

bool TEventSetupExcelBidding::CanDisable() const { return FDocument.ExcelBiddingEnabled(); }

bool TEventSetupExcelBidding::Enable(const TRunExcelBidMapper& runMapper) {
  const TXMLNode cells = GetExcelBidCells();
  const TXMLNode& event = FDocument.EventXML();
  const TExcelBidMapperResult result = runMapper(event.Xml(), cells ? cells.Xml() : std::string());
  // A cancelled mapper leaves here before the event is touched; at most the cached map has been
  // filled.
  if (!result.Ok) return false;
  const TXMLNode map = LoadXML(result.ExcelBidCellsXml);
  // An attached map is replaced in place, so enabling repeatedly keeps a single map in the event.
  const TXMLNode attached = GetAttribute(event, "updatedexcelbidcells") == "1" ? event.SelectSingleNode("qn:excelbidcells")
                                                                            : TXMLNode();
  FExcelBidCells = attached ? ReplaceNode(attached, map) : AppendNodeCopy(map, event);
  EnsureQnSelection(FExcelBidCells);
  // Without this flag the next Enable would not find the attached map and would append a second
  // one.
  event.SetAttribute("updatedexcelbidcells", "1");
  for (const TXMLNode& fields : event.SelectNodes("qn:eventexcelbidfields")) DetachNode(fields);
  if (!result.EventExcelBidFieldsXml.empty()) AppendNodeCopy(LoadXML(result.EventExcelBidFieldsXml), event);
  FDocument.SetExcelBidding(true);
  event.SetAttribute("allowexcelbids", "1");
  if (Switched) Switched(true);
  return true;
}

void TEventSetupExcelBidding::Disable() {
  FDocument.SetExcelBidding(false);
  FDocument.EventXML().SetAttribute("allowexcelbids", "0");
  if (Switched) Switched(false);
}
