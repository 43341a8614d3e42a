// Spreadsheet bidding: a project's bid cell map (qn:excelbidcells), its extra workbook fields
// (qn:eventexcelbidfields), its bidders' final uploaded workbooks (qn:finalexcelbids, each with
// a url on the download path) and qn:submitbids, which stores an uploaded workbook as the
// bidder's final one or stores the bids read out of one. The bid project 610 starts with a map,
// three fields and two workbooks, the live auction 640 with a map and a field and no workbook
// (answers/excelbidseed.xml).

#include <algorithm>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "platform/rtl/SysUtils.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

std::string DecodeBase64(const std::string& text) {
  std::string out;
  int bits = 0, value = 0;
  for (unsigned char c : text) {
    int digit = -1;
    if (c >= 'A' && c <= 'Z') digit = c - 'A';
    else if (c >= 'a' && c <= 'z') digit = c - 'a' + 26;
    else if (c >= '0' && c <= '9') digit = c - '0' + 52;
    else if (c == '+') digit = 62;
    else if (c == '/') digit = 63;
    if (digit < 0) continue;  // blanks, line breaks, padding
    value = (value << 6) | digit;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((value >> bits) & 0xFF);
    }
  }
  return out;
}

void EnsureSeed(TServiceCall& call) {
  if (call.Store.IsSeeded("excelbids")) return;
  EnsureBidProject(call);
  call.Store.Transaction([&] {
    call.Store.MarkSeeded("excelbids");
    const std::string text = call.Fixture("excelbidseed");
    if (text.empty()) return;
    for (const TXMLNode& child : ChildElements(LoadXML(text))) {
      if (child.NodeName() == "qn:workbook")
        call.Store.PutFile(child.GetAttribute("name"), DecodeBase64(child.Text()), {});
      else
        call.Store.PutObject(child);
    }
  });
}

bool IsOwnElement(const std::string& name) {
  return name == "qn:excelbidcells" || name == "qn:eventexcelbidfields" || name == "qn:finalexcelbids";
}

// The stored element of the project, or an empty one.
TXMLNode ProjectElement(TServiceCall& call, const std::string& element, const std::string& projectId) {
  TXMLNode stored = StoredObject(call.Store, {element, projectId});
  if (stored) return stored;
  stored = LoadXML("<" + element + " " + QnDeclaration + "/>");
  stored.SetAttribute("internaleventid", projectId);
  return stored;
}

// Final workbooks as a client sees them: the download address instead of the stored name.
TXMLNode ForClient(TServiceCall& call, const TXMLNode& element) {
  const TXMLNode copy = LoadXML(element.Xml());
  if (copy.NodeName() != "qn:finalexcelbids") return copy;
  for (const TXMLNode& bid : ChildElements(copy)) {
    const std::string stored = bid.GetAttribute("storedfile");
    if (stored.empty()) continue;
    bid.SetAttribute("url", DownloadBase(call) + QueryEscape(stored));
    bid.RemoveAttribute("storedfile");
  }
  return copy;
}

std::string ProjectIdOf(const TXMLNode& element) {
  const std::string id = element.GetAttribute("internaleventid");
  if (!IsIntegerText(id)) throw ELocalServiceRefusal("The request names no project.");
  return id;
}

// A data-object request for one of this module's lists asks by project; a project without one
// gets an empty list rather than "deleted". Other objects go on.
TServiceAnswer RequestObject(TServiceCall& call) {
  const TXMLNode object = UnpackedObject(ParseRequest(call));
  if (!IsOwnElement(object.NodeName())) return {};
  EnsureSeed(call);
  const TXMLNode stored = ProjectElement(call, object.NodeName(), ProjectIdOf(object));
  return {true, PackedObjectAnswer(ForClient(call, stored).Xml()), {}};
}

// <qn:excelbidcells internaleventid="..."/> asks for the map; with entries it replaces it.
TServiceAnswer BidCells(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  EnsureSeed(call);
  const std::string projectId = ProjectIdOf(request);
  if (!ChildElements(request).empty()) {
    for (const TXMLNode& entry : ChildElements(request))
      if (entry.NodeName() != "qn:excelbidcell" || !IsIntegerText(entry.GetAttribute("internallotid")))
        throw ELocalServiceRefusal("A bid cell names no lot.");
    call.Store.Transaction([&] {
      if (!call.Store.HasObject({"qn:event", projectId}))
        throw ELocalServiceRefusal("The project " + projectId + " does not exist.");
      call.Store.PutObject(request);
    });
  }
  return {true, ProjectElement(call, "qn:excelbidcells", projectId).Xml(), {}};
}

TXMLNode AttendeeOf(TServiceCall& call, const std::string& projectId, const std::string& userId) {
  for (const TStoreKey& key : call.Store.Objects("qn:attendee")) {
    const std::optional<TStoreKey> parent = call.Store.ParentOf(key);
    if (!parent || parent->Element != "qn:event" || parent->Id != projectId) continue;
    const TXMLNode attendee = StoredObject(call.Store, key);
    if (attendee && attendee.GetAttribute("userid") == userId) return attendee;
  }
  return {};
}

std::string NextExcelBidId(TServiceCall& call) {
  long long highest = 6300;
  for (const TStoreKey& key : call.Store.Objects("qn:finalexcelbids"))
    for (const TXMLNode& bid : ChildElements(StoredObject(call.Store, key))) {
      const std::string id = bid.GetAttribute("excelbidid");
      if (IsIntegerText(id)) highest = std::max(highest, std::stoll(id));
    }
  return std::to_string(highest + 1);
}

// The uploaded workbook becomes the bidder's final one (replacing an earlier one).
std::string StoreUploadedWorkbook(TServiceCall& call, const TXMLNode& request, const std::string& projectId) {
  const std::string userId = request.GetAttribute("userid");
  const TXMLNode attendee = AttendeeOf(call, projectId, userId);
  if (!attendee) throw ELocalServiceRefusal("The user " + userId + " is not a bidder of this project.");
  const std::string uploaded = request.GetAttribute("uploadedfilename");
  if (uploaded.empty() || !call.Store.File(uploaded))
    throw ELocalServiceRefusal("The workbook was not uploaded.");
  const std::string attendeeId = attendee.GetAttribute("eventattendeeid");
  TXMLNode answer;
  call.Store.Transaction([&] {
    const TXMLNode list = ProjectElement(call, "qn:finalexcelbids", projectId);
    TXMLNode bid;
    for (const TXMLNode& child : ChildElements(list))
      if (child.GetAttribute("eventattendeeid") == attendeeId) bid = child;
    if (!bid) {
      bid = AppendElement(list, "qn:excelbid");
      bid.SetAttribute("excelbidid", NextExcelBidId(call));
      bid.SetAttribute("eventattendeeid", attendeeId);
    }
    const std::string name = request.GetAttribute("filename");
    bid.SetAttribute("filename", name.empty() ? uploaded : name);
    bid.SetAttribute("storedfile", uploaded);
    call.Store.PutObject(list);
    answer = ForClient(call, list);
  });
  for (const TXMLNode& bid : ChildElements(answer))
    if (bid.GetAttribute("eventattendeeid") == attendeeId) return bid.Xml();
  return {};
}

// Each qn:bid goes through the bids module's own handler, all in one transaction: a refused
// bid stores none of them.
std::string StoreBids(TServiceCall& call, const TXMLNode& request) {
  TRequestHandler bidHandler = nullptr;
  for (const TServiceModule& module : ServiceModules())
    if (std::string(module.Name) == "bids")
      for (const auto& [kind, handler] : module.Requests)
        if (kind == "bid") bidHandler = handler;
  if (!bidHandler) throw ELocalServiceRefusal("Bids are not taken.");
  std::string answers;
  call.Store.Transaction([&] {
    for (const TXMLNode& bid : ChildElements(request)) {
      if (bid.BaseName() != "bid") continue;
      TLocalServiceRequest single = call.Request;
      single.RequestXml = bid.Xml();
      single.RootName = "bid";
      TServiceCall inner{call.Store, single, call.UserId, call.Fixture, call.Clock};
      const TServiceAnswer answer = bidHandler(inner);
      if (!answer.Error.empty()) throw ELocalServiceRefusal(answer.Error);
      answers += answer.Payload;
    }
  });
  return answers;
}

TServiceAnswer SubmitBids(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  const std::string projectId = ProjectIdOf(request);
  EnsureSeed(call);
  EnsureLazyProject(call, projectId);
  if (!call.Store.HasObject({"qn:event", projectId}))
    throw ELocalServiceRefusal("The project " + projectId + " does not exist.");
  std::string content;
  if (request.GetAttribute("updatedfile") == "true")
    content = StoreUploadedWorkbook(call, request, projectId);
  else
    content = StoreBids(call, request);
  std::string answer = std::string("<qn:submitbids ") + QnDeclaration + " internaleventid=\"" + projectId +
                       "\" status=\"ok\"";
  return {true, content.empty() ? answer + "/>" : answer + ">" + content + "</qn:submitbids>", {}};
}

}  // namespace

TServiceModule ExcelBidsModule() {
  return {
      "excelbids",
      {{"qn:excelbidcells", "internaleventid"},
       {"qn:eventexcelbidfields", "internaleventid"},
       {"qn:eventexcelbidfield", "eventexcelbidfieldid"},
       {"qn:finalexcelbids", "internaleventid"}},
      {},
      {},
      {{"requestdataobject", RequestObject}, {"excelbidcells", BidCells}, {"submitbids", SubmitBids}},
  };
}
