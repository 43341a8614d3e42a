#include "tools/localservice/handlers/Handlers.h"

#include <cctype>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelCompression.h"
#include "platform/rtl/SysUtils.h"

TXMLNode ParseRequest(const TServiceCall& call) {
  try {
    return LoadXML(call.Request.RequestXml);
  } catch (const std::exception&) {
    throw ELocalServiceRefusal("The request is not well-formed XML.");
  }
}

std::string PackObjectText(const std::string& xml) { return EncodeSixBitText(CompressString(xml, true)); }

std::string UnpackObjectText(const std::string& packed) { return ExpandString(DecodeSixBitText(packed), true); }

TXMLNode UnpackedObject(const TXMLNode& request) {
  std::string packed;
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
  if (objectXml.empty()) return answer + "/>";
  return answer + "><![CDATA[" + PackObjectText(objectXml) + "]]></qn:dataobject>";
}

TXMLNode StoredObject(TLocalStore& store, const TStoreKey& key) {
  const std::optional<std::string> xml = store.ObjectXml(key);
  return xml ? LoadXML(*xml) : TXMLNode();
}

TXMLNode SignedInUser(TServiceCall& call) {
  if (call.UserId.empty()) return {};
  return StoredObject(call.Store, {"qn:user", call.UserId});
}

std::string UserDisplayName(TLocalStore& store, const std::string& userId) {
  const TXMLNode user = StoredObject(store, {"qn:user", userId});
  if (!user) return userId;
  return user.GetAttribute("firstname") + " " + user.GetAttribute("lastname");
}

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
  return LoadXML(listed.Xml());
}

namespace {

void EnsureSeededProject(TServiceCall& call, const char* fixture) {
  if (call.Store.IsSeeded(fixture)) return;
  call.Store.Transaction([&] {
    call.Store.MarkSeeded(fixture);
    const TXMLNode project = LoadXML(call.Fixture(fixture));
    if (project.NodeName() == "qn:event") call.Store.PutObject(project);
  });
}

}  // namespace

void EnsureBidProject(TServiceCall& call) { EnsureSeededProject(call, "bidproject"); }

void EnsureLazyProject(TServiceCall& call, const std::string& projectId) {
  if (projectId == BidProjectId) EnsureSeededProject(call, "bidproject");
  else if (projectId == DutchProjectId) EnsureSeededProject(call, "dutchproject");
}
