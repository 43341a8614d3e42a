/*
 * Loads long contract lists and search results in two stages, and defines the request and update
 * objects around them. The first request brings short records, from which the contract ids are
 * read in order. FetchBatch then asks for the full records, at most BatchSize at a time, and the
 * collected XML replaces the object's text in one step. Both loaders share StartTag and
 * FetchBatch; they differ in that a search keeps its other child elements.
 */
#include "client/contracts/UnitQVContracts.h"

#include "client/contracts/UnitQVContractSearch.h"

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "platform/rtl/SysUtils.h"

namespace {
using Cls = TQVDataObjectClass;

template <class TItem, class TParent>
TItem& NewItem(TParent& parent) {
  // The reference is taken before the move empties the pointer. The parent owns the item from then
  // on, so the reference must not outlive it.
  std::unique_ptr<TItem> item = TItem::CreateNewChild(parent);
  TItem& added = *item;
  parent.AddItem(std::move(item));
  return added;
}

// Searching backwards from position 0 tests the beginning only: xmlns:qn matches, while xmlnsx
// does not.
bool IsNamespaceDeclaration(const std::string& name) { return name == "xmlns" || name.rfind("xmlns:", 0) == 0; }

// The start tag of the list element as it now stands, with the data-object namespace.
std::string StartTag(const TXMLNode& element) {
  std::string tag = "<" + element.NodeName() + " xmlns:qn=\"quarnel-node-2.2\"";
  for (const TXMLNode& attribute : element.Attributes()) {
    const std::string name = attribute.NodeName();
    // The qn prefix is already declared above, and declaring it twice in one tag would make the
    // XML ill-formed.
    if (IsNamespaceDeclaration(name)) continue;
    tag += " " + name + "=\"";
    AppendXMLEncoded(tag, attribute.NodeValue());
    tag += "\"";
  }
  return tag + ">";
}

// Fetches the full records of the ids and appends their XML in the answer's order.
void FetchBatch(TQuarnelServer& server, std::vector<std::string>& ids, std::string& out) {
  // The callers make a last call after their loop, when the ids may just have been used up.
  // Without this return, pop_back would run on an empty string.
  if (ids.empty()) return;
  std::string joined;
  for (const std::string& id : ids) joined += id + ",";
  // Ids 4 and 9 give "4,9," and then "4,9". A comma left at the end would make Validate reject the
  // list for its empty last entry.
  joined.pop_back();
  // Empties the caller's vector for the next batch; the ids now live in the joined text.
  ids.clear();
  std::unique_ptr<TQVContractsByIDs> request = TQVContractsByIDs::Create();
  request->GetIDs().SetAsString(joined);
  // Throws before the server is asked if an id is not a whole number or is -1.
  request->Validate();
  RequestDataObject(server, *request);
  const TXMLNode answer = LoadXML(request->GetXML());
  // Only what the answer holds is appended, so a contract the server leaves out also disappears
  // from the rebuilt list.
  for (TXMLNode child = answer.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT && child.NodeName() == "qn:contract") out += child.Xml();
}
}  // namespace

const Cls TQVContracts::ClassInfo =
    Cls::Of<TQVContracts>("TQVContracts").WithElementName("qn:contracts").WithList(TQVContractList::ClassInfo, "qn:contract");
const Cls TQVContractsByIDs::ClassInfo = Cls::Of<TQVContractsByIDs>("TQVContractsByIDs").WithElementName("qn:contractsbyids");
const Cls TQVMoveContract::ClassInfo = Cls::Of<TQVMoveContract>("TQVMoveContract").WithElementName("qn:movecontract");
const TQVDataObjectListClass TQVMoveContractList::ClassInfo =
    TQVDataObjectListClass::Of<TQVMoveContractList>("TQVMoveContractList").WithItemClass(TQVMoveContract::ClassInfo);
const Cls TQVMoveContracts::ClassInfo = Cls::Of<TQVMoveContracts>("TQVMoveContracts")
                                            .WithElementName("qn:movecontracts")
                                            .WithList(TQVMoveContractList::ClassInfo, "qn:movecontract");
const Cls TQVUpdateContracts::ClassInfo = Cls::Of<TQVUpdateContracts>("TQVUpdateContracts")
                                              .WithElementName("qn:updatecontracts")
                                              .WithList(TQVContractList::ClassInfo, "qn:contract");
const Cls TQVUpdateContractListAttendees::ClassInfo =
    Cls::Of<TQVUpdateContractListAttendees>("TQVUpdateContractListAttendees").WithElementName("qn:updatecontractlistattendees");
const Cls TQVContractUpdates::ClassInfo = Cls::Of<TQVContractUpdates>("TQVContractUpdates")
                                              .WithElementName("qn:contractupdates")
                                              .WithList(TQVContractList::ClassInfo, "qn:contract");
const Cls TQVContractBySequence::ClassInfo =
    Cls::Of<TQVContractBySequence>("TQVContractBySequence").WithElementName("qn:contractbysequence");
const Cls TQVContractFields::ClassInfo = Cls::Of<TQVContractFields>("TQVContractFields").WithElementName("qn:contractfields");

TQVContract& TQVContracts::AddContract() { return NewItem<TQVContract>(*this); }

// Returns true or throws; one bad entry rejects the whole list.
bool TQVContractsByIDs::Validate() {
  const std::string ids = GetIDs().GetAsString();
  if (ids.empty()) throw EQVContractError(Translate(SErrorInvalidIDs));
  size_t start = 0;
  // For "5, 8" the first pass reads 5 and moves start to 2; the second finds no comma, trims the
  // rest to 8 and ends. For "5," the second pass starts at the end of the text, gets an empty
  // entry and throws.
  while (true) {
    const size_t comma = ids.find(',', start);
    const std::string entry = Trim(ids.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    int value = 0;
    if (!TryStrToInt(entry, value) || value == -1) throw EQVContractError(Translate(SErrorInvalidIDs));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return true;
}

TQVMoveContract& TQVMoveContracts::AddMove() { return NewItem<TQVMoveContract>(*this); }
TQVContract& TQVUpdateContracts::AddContract() { return NewItem<TQVContract>(*this); }

TQVUpdateContractListAttendees::~TQVUpdateContractListAttendees() = default;

// Frees both lists, so references from GetContracts and GetPartiesList must be fetched again
// afterwards.
void TQVUpdateContractListAttendees::ClearCache() {
  FContracts.reset();
  FPartiesList.reset();
}

TQVContractList& TQVUpdateContractListAttendees::GetContracts() {
  if (!FContracts) FContracts = TQVContractList::Create(*this, lsReuse, "qn:contract");
  return *FContracts;
}

TQVContractPartiesList& TQVUpdateContractListAttendees::GetPartiesList() {
  if (!FPartiesList) FPartiesList = TQVContractPartiesList::Create(*this, lsReuse, "qn:contractparties");
  return *FPartiesList;
}

// A null server means the global session. On return the object holds full records in place of the
// short ones.
void TContractPagination::LoadContracts(TQVContracts& contracts, TQuarnelServer* server) {
  TQuarnelServer& session = server != nullptr ? *server : *GQuarnelServer;
  // A list already received skips the first request, but its full records are still fetched by the
  // ids it holds.
  if (!contracts.GetReceived().GetAsBoolean()) {
    contracts.GetReturnFullRecords().SetAsBoolean(false);
    RequestDataObject(session, contracts);
  }
  const TXMLNode list = LoadXML(contracts.GetXML());
  // Built after the request, so the attributes the element has by then are carried into the new
  // text.
  std::string text = StartTag(list);
  std::vector<std::string> ids;
  for (TXMLNode child = list.FirstChild(); child; child = child.NextSibling()) {
    if (child.NodeType() != NODE_ELEMENT || child.NodeName() != "qn:contract") continue;
    ids.push_back(child.GetAttribute("contractid"));
    // If BatchSize were 50, 120 ids would go out as 50, 50 and 20, the last group by the call
    // after the loop. With exactly 100 ids that call would have nothing to do.
    if (static_cast<int>(ids.size()) == BatchSize) FetchBatch(session, ids, text);
  }
  FetchBatch(session, ids, text);
  text += "</" + list.NodeName() + ">";
  // Replaced only once all batches have succeeded; an exception on the way leaves the object's
  // earlier text in place.
  contracts.SetXML(text);
}

// Works like LoadContracts, but the contracts lie one level deeper, inside qn:searchresults.
void TContractPagination::LoadSearchResults(TQVContractSearch& search, TQuarnelServer* server) {
  TQuarnelServer& session = server != nullptr ? *server : *GQuarnelServer;
  if (!search.GetReceived().GetAsBoolean()) {
    search.GetReturnFullRecords().SetAsBoolean(false);
    RequestDataObject(session, search);
  }
  const TXMLNode element = LoadXML(search.GetXML());
  std::string text = StartTag(element);
  // Collected apart from the other children, which are copied unchanged, and written after them.
  // Because the element is opened here, the new text has exactly one, even when the answer had
  // none.
  std::string results = "<qn:searchresults>";
  for (TXMLNode child = element.FirstChild(); child; child = child.NextSibling()) {
    if (child.NodeType() != NODE_ELEMENT) continue;
    if (child.NodeName() != "qn:searchresults") {
      text += child.Xml();
      continue;
    }
    std::vector<std::string> ids;
    for (TXMLNode item = child.FirstChild(); item; item = item.NextSibling()) {
      if (item.NodeType() != NODE_ELEMENT || item.NodeName() != "qn:contract") continue;
      ids.push_back(item.GetAttribute("contractid"));
      if (static_cast<int>(ids.size()) == BatchSize) FetchBatch(session, ids, results);
    }
    // Sends the remainder before the next child is looked at, as the ids belong to this results
    // element alone.
    FetchBatch(session, ids, results);
  }
  text += results + "</qn:searchresults></" + element.NodeName() + ">";
  search.SetXML(text);
}
