/*
 * Helpers that request handlers share for turning request text into XML nodes, moving objects in
 * and out of their packed text form, reading the store and building URLs. Incoming objects are
 * decoded, expanded and then parsed, and parse or unpack failures there become
 * ELocalServiceRefusal. The second half loads sample projects from fixtures into the store on
 * first need. Clocked projects are moved in time by one shift, which is computed once and kept in
 * the store's meta values so that later loads agree with earlier ones.
 */
#include "tools/localservice/handlers/Handlers.h"

#include <cctype>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelCompression.h"
#include "platform/rtl/SysUtils.h"

// The document handle ends with this call, so callers depend on the returned root alone to keep
// the tree alive. If an attribute name is repeated, the later value wins.
TXMLNode NewElement(const std::string& name, const std::vector<std::pair<std::string, std::string>>& attributes) {
  const TXMLDocument document = CreateDOMDocument();
  const TXMLNode element = document.SetDocumentElement(document.CreateElement(name, "quarnel-node-2.2"));
  for (const auto& [attribute, value] : attributes) element.SetAttribute(attribute, value);
  return element;
}

TXMLNode ParseRequest(const TServiceCall& call) {
  try {
    return LoadXML(call.Request.RequestXml);
  } catch (const std::exception&) {
    throw ELocalServiceRefusal("The request is not well-formed XML.");
  }
}

std::string PackObjectText(const std::string& xml) { return EncodeSixBitText(CompressString(xml, true)); }

// Undoes PackObjectText in reverse order, six-bit decoding first and expansion second; the two
// must change together.
std::string UnpackObjectText(const std::string& packed) { return ExpandString(DecodeSixBitText(packed), true); }

TXMLNode UnpackedObject(const TXMLNode& request) {
  std::string packed;
  // Packed text may be split over several text and CDATA nodes, so the direct children are joined
  // in document order before decoding.
  for (TXMLNode child = request.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_CDATA_SECTION || child.NodeType() == NODE_TEXT) packed += child.NodeValue();
  if (packed.empty()) throw ELocalServiceRefusal("The request carries no object.");
  std::string text;
  try {
    text = UnpackObjectText(packed);
  } catch (const std::exception&) {
    throw ELocalServiceRefusal("The request's object could not be unpacked.");
  }
  try {
    return LoadXML(text);
  } catch (const std::exception&) {
    throw ELocalServiceRefusal("The request's object is not well-formed XML.");
  }
}

std::string PackedObjectAnswer(const std::string& objectXml) {
  std::string answer = std::string("<qn:dataobject ") + QnDeclaration;
  // An empty object is answered as a bare element, with no packed text inside.
  if (objectXml.empty()) return answer + "/>";
  return answer + "><![CDATA[" + PackObjectText(objectXml) + "]]></qn:dataobject>";
}

// Gives a null node when the key isn't stored, so callers must test the result before using it.
TXMLNode StoredObject(TLocalStore& store, const TStoreKey& key) {
  const std::optional<std::string> xml = store.ObjectXml(key);
  return xml ? LoadXML(*xml) : TXMLNode();
}

// Builds a fresh qn:event holding only the id and the project's package. The package parameter is
// an output: it is set to the node inside the returned update, so edits made through it show up
// there.
TXMLNode ProjectPackageUpdate(TServiceCall& call, const std::string& eventId, TXMLNode& package) {
  const TXMLNode event = StoredObject(call.Store, {"qn:event", eventId});
  const TXMLNode update = LoadXML(std::string("<qn:event ") + QnDeclaration + "/>");
  update.SetAttribute("internaleventid", eventId);
  EnsureQnSelection(update);
  TXMLNode stored;
  if (event) {
    EnsureQnSelection(event);
    stored = event.SelectSingleNode("qn:eventpackage");
  }
  package = stored ? AppendNodeCopy(stored, update) : AppendElement(update, "qn:eventpackage");
  // The objects inside stay where they are; only the wrappers travel.
  std::vector<TXMLNode> pending{package};
  // Walks the tree with an explicit stack. A removed child is never pushed, so nothing below it is
  // visited.
  while (!pending.empty()) {
    const TXMLNode node = pending.back();
    pending.pop_back();
    for (const TXMLNode& child : ChildElements(node)) {
      // A known element goes if its type has no key attribute or if its key is filled in. A known
      // element with an empty key stays and is searched like a wrapper.
      const std::string key = call.Store.KeyAttribute(child.NodeName());
      if (call.Store.IsKnown(child.NodeName()) && (key.empty() || !child.GetAttribute(key).empty()))
        node.RemoveChild(child);
      else
        pending.push_back(child);
    }
  }
  EnsureQnSelection(package);
  return update;
}

std::string SubdomainId(TServiceCall& call) {
  try {
    return LoadXML(call.Fixture("connection")).GetAttribute("subdomainid");
  } catch (const std::exception&) {
    // A connection fixture that can't be loaded or parsed counts as having no subdomain.
    return {};
  }
}

TXMLNode SignedInUser(TServiceCall& call) {
  if (call.UserId.empty()) return {};
  return StoredObject(call.Store, {"qn:user", call.UserId});
}

std::string UserDisplayName(TLocalStore& store, const std::string& userId) {
  const TXMLNode user = StoredObject(store, {"qn:user", userId});
  // Falls back to the raw id when the user isn't stored.
  if (!user) return userId;
  return user.GetAttribute("firstname") + " " + user.GetAttribute("lastname");
}

// The result ends in "?file=", ready for the file name to be appended. The scheme follows "/ssl"
// in the request path, whereas ServiceAddress goes by the Https flag. If Host occurs more than
// once, the last one wins.
std::string DownloadBase(const TServiceCall& call) {
  std::string host = "127.0.0.1";
  for (const auto& [name, value] : call.Request.Headers)
    if (SameText(name, "Host")) host = value;
  const bool ssl = call.Request.Path.find("/ssl") != std::string::npos;
  return std::string(ssl ? "https://" : "http://") + host + LocalServiceDownloadPath + "?file=";
}

std::string ServiceAddress(const TServiceCall& call) {
  std::string host = "127.0.0.1";
  for (const auto& [name, value] : call.Request.Headers)
    if (SameText(name, "Host")) host = value;
  return std::string(call.Request.Https ? "https://" : "http://") + host;
}

std::string QueryEscape(const std::string& text) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  // The unsigned type keeps bytes above 127 valid for isalnum and as an index into digits. A
  // space, 0x20, becomes "%20", and a multi-byte character is escaped byte by byte.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

TXMLNode ListWithCurrentProjects(TServiceCall& call, const std::string& projectId, const std::string& name) {
  const TXMLNode current = LoadXML(std::string("<qn:currentevents ") + QnDeclaration + "><qn:event/></qn:currentevents>");
  const TXMLNode listed = current.FirstChild();
  listed.SetAttribute("internaleventid", projectId);
  listed.SetAttribute("name", name);
  listed.SetAttribute("received", "false");
  call.Store.ApplyUpdate(current, call.UserId);
  // Serialising and parsing again gives the caller a separate document with the listed event as
  // its root.
  return LoadXML(listed.Xml());
}

std::string UTCText(TDateTime time) { return DateTimeToISO(time); }

namespace {

constexpr const char* SampleClockShiftName = "sample clock shift";

bool IsDateTimeText(const std::string& text) {
  // Here 'd' stands for any digit and other characters must match exactly. "2024-01-31T09:30:00"
  // passes; a bare date or a trailing "Z" fails on length.
  static const char* pattern = "dddd-dd-ddTdd:dd:dd";
  if (text.size() != std::char_traits<char>::length(pattern)) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    if (pattern[i] == 'd' ? !digit : text[i] != pattern[i]) return false;
  }
  return true;
}

// A clocked project's times move by the sample clock's shift as it joins the store.
void EnsureSeededProject(TServiceCall& call, const char* fixture, bool clocked) {
  if (call.Store.IsSeeded(fixture)) return;
  // The clock must be fixed before the project is stored. The first FixSampleClock call shifts
  // clocked projects already in the store, so storing this one earlier would shift it twice.
  const double shift = clocked ? FixSampleClock(call.Store, call.Now()) : 0;
  call.Store.Transaction([&] {
    // The mark is set before the root is checked, so a fixture whose root isn't qn:event is not
    // tried again.
    call.Store.MarkSeeded(fixture);
    const TXMLNode project = LoadXML(call.Fixture(fixture));
    if (project.NodeName() != "qn:event") return;
    if (clocked) ShiftSampleTimes(project, shift);
    call.Store.PutObject(project);
  });
}

}  // namespace

// Moves date-time attributes of the element and all its descendants by a shift in days; text
// content is left alone. A shift of 0.5 turns 08:00:00 into 20:00:00 on the same day.
void ShiftSampleTimes(const TXMLNode& element, double shift) {
  if (shift == 0) return;
  for (const TXMLNode& attribute : element.Attributes()) {
    const std::string value = attribute.NodeValue();
    if (IsDateTimeText(value)) element.SetAttribute(attribute.NodeName(), UTCText(ISOToDateTime(value) + shift));
  }
  for (TXMLNode child = element.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT) ShiftSampleTimes(child, shift);
}

double FixSampleClock(TLocalStore& store, TDateTime now) {
  double shift = 0;
  store.Transaction([&] {
    // Once a shift is kept, now no longer matters and stored objects aren't moved again.
    if (const std::optional<std::string> kept = store.MetaValue(SampleClockShiftName)) {
      shift = StrToIntDef(*kept, 0) / 1440.0;
      return;
    }
    // Rounding to whole minutes makes the kept text reproduce exactly the shift applied now. A gap
    // of 1.5 days is kept as "2160" and reads back as 2160 / 1440 = 1.5.
    const long long minutes = std::llround((now - ISOToDateTime(SampleMoment)) * 1440.0);
    store.SetMetaValue(SampleClockShiftName, std::to_string(minutes));
    shift = minutes / 1440.0;
    std::vector<TStoreKey> clocked = store.Objects("qn:liveevent2");
    // Projects not yet stored are passed over here; EnsureSeededProject shifts them when they are
    // loaded.
    for (const char* project : {DutchProjectId, LiveAuctionProjectId, SpreadsheetAuctionProjectId})
      if (store.HasObject({"qn:event", project})) clocked.push_back({"qn:event", project});
    for (const TStoreKey& key : clocked) {
      const TXMLNode object = StoredObject(store, key);
      if (!object) continue;
      ShiftSampleTimes(object, shift);
      store.PutObject(object);
    }
  });
  return shift;
}

void EnsureBidProject(TServiceCall& call) { EnsureSeededProject(call, "bidproject", false); }

// Ids other than these four do nothing. The bid project is the one loaded with its fixture times
// unchanged.
void EnsureLazyProject(TServiceCall& call, const std::string& projectId) {
  if (projectId == BidProjectId) EnsureSeededProject(call, "bidproject", false);
  else if (projectId == DutchProjectId) EnsureSeededProject(call, "dutchproject", true);
  else if (projectId == LiveAuctionProjectId) EnsureSeededProject(call, "liveauction", true);
  else if (projectId == SpreadsheetAuctionProjectId) EnsureSeededProject(call, "spreadsheetauction", true);
}
