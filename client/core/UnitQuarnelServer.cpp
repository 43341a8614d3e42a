/*
 * Carries XML requests to the service over HTTP and turns its answers into nodes or readers.
 * SendRequest first takes in redirects found by workers and checks the password time-out, then
 * wraps the request in an envelope, sends it, follows redirects, deciphers and expands the payload
 * and joins the pieces into one reply for ParseReply or ParseReplyFast. TExchangeScope brackets
 * each exchange with the busy counters and the transmit handlers. A worker copy made by CopyFrom
 * keeps away from the main thread's windows and nodes; it shares the redirect queue with its
 * source, which empties it at its next request.
 */
#include "client/core/UnitQuarnelServer.h"

#include <cctype>
#include <cstdio>
#include <map>

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelCompression.h"
#include "platform/http/HttpClient.h"
#include "client/core/UnitQuarnelRequestCancel.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/os/Versions.h"
#include "platform/rtl/MainLoop.h"

// Atomic because sessions on worker threads count here as well; FBusyCount is the count of a
// single session.
std::atomic<int> RequestsInProgress{0};

namespace {

// Every text the session shows, by namespace.
const std::pair<const char*, const char*> SessionTexts[] = {
    {QuarnelServerTextNamespace, SErrorHTTPTransport},   {QuarnelServerTextNamespace, SCannotDecryptError},
    {QuarnelServerTextNamespace, SCannotConnectError},   {QuarnelServerTextNamespace, SErrorInvalidXML},
    {QuarnelServerTextNamespace, SErrorServer},          {QuarnelServerTextNamespace, SErrorTooManyRedirects},
    {QuarnelServerTextNamespace, SErrorInvalidRedirect}, {PasswordDialogTextNamespace, SPromptPasswordTimeOut},
    {PasswordDialogTextNamespace, SErrorPasswordTimeout}, {PasswordDialogTextNamespace, SPasswordError},
    {QuarnelServerTextNamespace, SRequestCancelled},     {QuarnelServerTextNamespace, SUpdateCancelled},
};

// The line break keeps the two parts apart: without it "ab" with "c" and "a" with "bc" would give
// the same key.
std::string TextKey(const char* ns, const char* literal) { return std::string(ns) + '\n' + literal; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The position of the ">" that ends the tag starting at start, skipping quoted values; npos when
// the tag does not end.
size_t TagEnd(std::string_view text, size_t start) {
  // Holds the mark that opened the value, so an apostrophe within a double-quoted value does not
  // end it.
  char quote = 0;
  for (size_t i = start; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i;
    }
  }
  return std::string_view::npos;
}

uint8_t EncryptionKindOfName(const std::string& name) {
  // The match is exact: an empty, unknown or differently cased name selects SSL.
  return name == "Native" ? QuarnelEncryptionNative : QuarnelEncryptionSSL;
}

// The first child element of parent with that qualified name.
TXMLNode ChildElement(const TXMLNode& parent, std::string_view name) {
  for (TXMLNode child = parent.FirstChild(); child; child = child.NextSibling()) {
    if (child.NodeType() == NODE_ELEMENT && child.NodeName() == name) return child;
  }
  return {};
}

// The connection of the connections file with exactly that name, compared as text (never put
// into an XPath expression).
TXMLNode FindStoredConnection(const TXMLNode& settings, const std::string& name) {
  if (!settings) return {};
  TXMLNode root = settings;
  // Accepts either the document or its root element.
  if (root.NodeType() == NODE_DOCUMENT) root = TXMLDocument::FromNode(root).DocumentElement();
  const TXMLNode connections = ChildElement(root, "qn:connections");
  if (!connections) return {};
  for (TXMLNode child = connections.FirstChild(); child; child = child.NextSibling()) {
    if (child.NodeType() == NODE_ELEMENT && child.NodeName() == "qn:connection" &&
        child.GetAttribute("name") == name) {
      return child;
    }
  }
  return {};
}

// Moves the reader to the first element; false when the text has none.
bool ReadToFirstElement(TFastXMLReader& reader) {
  while (reader.Read()) {
    if (reader.NodeType() == fxStartElement || reader.NodeType() == fxEmptyElement) return true;
  }
  return false;
}

std::string NowISO() { return DateTimeToISO(NowUTC()); }

}  // namespace

// ---- Texts ------------------------------------------------------------------------------------

std::string TQuarnelServer::TranslatedText(const char* ns, const char* literal) const {
  // The translation manager belongs to the main thread: copies for workers carry their texts.
  if (FWorkerTexts) {
    // Filled by CopyFrom from SessionTexts. A text not listed there falls back to its default
    // wording, so a new session text must be added to that table to appear translated in workers.
    const auto found = FWorkerTexts->find(TextKey(ns, literal));
    if (found != FWorkerTexts->end()) return found->second;
    return DefaultTextOfLiteral(literal);
  }
  return Translate(ns, literal);
}

std::string TQuarnelServer::Text(const char* literal) const {
  return TranslatedText(QuarnelServerTextNamespace, literal);
}

std::string TQuarnelServer::PasswordText(const char* literal) const {
  return TranslatedText(PasswordDialogTextNamespace, literal);
}

// ---- Pieces of the exchange ---------------------------------------------------------------------

std::string QuarnelEscapeAttribute(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      // Tab and line ends go out as character references because an XML parser turns raw ones
      // within an attribute into blanks, which would change a password that holds them.
      case '\t': out += "&#9;"; break;
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      default: out += c;
    }
  }
  return out;
}

// Takes the first element of that name out of text and returns it: "A<qn:pulse/>B" gives
// "<qn:pulse/>" and leaves "AB". When the element is missing or does not end, the result is empty
// and text is untouched. The first closing tag ends the block, so the element must not contain
// another of its own name.
std::string CutQuarnelBlock(std::string& text, std::string_view name) {
  std::string open = "<";
  open += name;
  size_t start = 0;
  while (true) {
    start = text.find(open, start);
    if (start == std::string::npos) return {};
    const size_t after = start + open.size();
    if (after >= text.size()) return {};
    const char c = text[after];
    // The name must end here, or a search for "qn:pages" would also stop at "<qn:pagesize>".
    if (IsBlank(c) || c == '>' || c == '/') break;
    start = after;
  }
  const size_t tagEnd = TagEnd(text, start);
  if (tagEnd == std::string::npos) return {};
  size_t blockEnd;
  // A slash right before ">" marks an empty element, which has no closing tag to look for.
  if (text[tagEnd - 1] == '/') {
    blockEnd = tagEnd + 1;
  } else {
    std::string close = "</";
    close += name;
    close += '>';
    const size_t end = text.find(close, tagEnd);
    if (end == std::string::npos) return {};
    blockEnd = end + close.size();
  }
  std::string block = text.substr(start, blockEnd - start);
  text.erase(start, blockEnd - start);
  return block;
}

// Cuts an answer such as <sv id="1"></sv>DATA<qn:pulse/> into Head <sv id="1">, Payload DATA and
// Pulse <qn:pulse/>. The closing tag is dropped, so Head is not well-formed alone and whoever
// parses it must add "</sv>" again. Without that tag there is no head and the text, less the two
// blocks, is the payload.
TQuarnelAnswerParts SplitQuarnelAnswer(std::string answer) {
  TQuarnelAnswerParts parts;
  const size_t headEnd = answer.find("</sv>");
  if (headEnd != std::string::npos) {
    parts.HasHead = true;
    parts.Head = answer.substr(0, headEnd);
    answer.erase(0, headEnd + 5);
  }
  // Both blocks must go before the payload is deciphered or expanded, since they stand beside it
  // as plain markup.
  parts.Pulse = CutQuarnelBlock(answer, "qn:pulse");
  parts.Pages = CutQuarnelBlock(answer, "qn:pages");
  parts.Payload = std::move(answer);
  return parts;
}

std::string QuarnelRedirectTarget(std::string_view head) {
  // A cheap text search spares ordinary answers the parse. It proves nothing by itself, as the
  // words may stand in a deeper element, so the attributes of the first element are read below.
  // Empty means no redirect, also when href is missing.
  if (head.find(" error=\"true\"") == std::string_view::npos ||
      head.find(" type=\"redirect\"") == std::string_view::npos) {
    return {};
  }
  TFastXMLReader reader;
  reader.LoadFromString(std::string(head));
  if (!ReadToFirstElement(reader)) return {};
  if (reader.GetAttribute("error") != "true" || reader.GetAttribute("type") != "redirect") return {};
  return reader.GetAttribute("href");
}

// Accepts a host or a bracketed address with an optional port, and nothing else, because the name
// is put straight into a URL by EndpointUrl. "host:443" and "[::1]:8080" pass; "host/path",
// "user@host", "[]" and "host:" do not. The port is checked for form only: one to five digits.
bool IsQuarnelServerName(std::string_view server) {
  if (server.empty()) return false;
  size_t i = 0;
  if (server[0] == '[') {
    const size_t close = server.find(']');
    if (close == std::string_view::npos || close == 1) return false;
    for (size_t k = 1; k < close; ++k) {
      const char c = server[k];
      if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.')) return false;
    }
    i = close + 1;
  } else {
    while (i < server.size()) {
      const char c = server[i];
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_') ++i;
      else break;
    }
    if (i == 0) return false;
  }
  if (i == server.size()) return true;
  if (server[i] != ':') return false;
  const std::string_view port = server.substr(i + 1);
  if (port.empty() || port.size() > 5) return false;
  for (char c : port) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

void TQuarnelRedirectHandOff::Post(TRedirect redirect) {
  std::lock_guard<std::mutex> guard(FLock);
  FPending.push_back(std::move(redirect));
}

std::vector<TQuarnelRedirectHandOff::TRedirect> TQuarnelRedirectHandOff::Take() {
  std::lock_guard<std::mutex> guard(FLock);
  std::vector<TRedirect> taken;
  // Swapping under the lock empties the queue in one step, so a redirect is handed out once and
  // workers wait only briefly.
  taken.swap(FPending);
  return taken;
}

// ---- The session ----------------------------------------------------------------------------

TQuarnelServer::TQuarnelServer(std::string sessionId)
    : FRedirects(std::make_shared<TQuarnelRedirectHandOff>()), FSessionId(std::move(sessionId)) {
  FSessionDocument = CreateDOMDocument();
  // The id is escaped by hand because it becomes part of markup that is parsed here; the setters
  // below go through SetAttribute instead.
  FSessionXml = LoadXMLIntoDocument(
      FSessionDocument, "<root thinclient=\"false\" sessionid=\"" + QuarnelEscapeAttribute(FSessionId) + "\" />");
  CreateTransport();
}

TQuarnelServer::~TQuarnelServer() = default;

// This and the three setters that follow write the field and the session element together.
// Assigning the field alone would leave the old id in FSessionXml.
void TQuarnelServer::SetCompanyId(std::string value) {
  FCompanyId = std::move(value);
  FSessionXml.SetAttribute("companyid", FCompanyId);
}

void TQuarnelServer::SetUserId(std::string value) {
  FUserId = std::move(value);
  FSessionXml.SetAttribute("userid", FUserId);
}

void TQuarnelServer::SetSubdomainId(std::string value) {
  FSubdomainId = std::move(value);
  FSessionXml.SetAttribute("subdomainid", FSubdomainId);
}

void TQuarnelServer::SetSessionId(std::string value) {
  FSessionId = std::move(value);
  FSessionXml.SetAttribute("sessionid", FSessionId);
}

void TQuarnelServer::SetSubdomainAccess(int32_t value) {
  FSubdomainAccess = value;
  // Only the low six bits become flags: 0x45 gives 0x05. The full number stays in
  // FSubdomainAccess.
  FAccessFlags = TQuarnelAccessFlags(static_cast<unsigned long>(static_cast<uint32_t>(value) & 0x3Fu));
}

std::string TQuarnelServer::EffectiveLanguageId() const {
  // A session without its own language follows the global one, also when that changes during the
  // run.
  return FLanguageId.empty() ? GCurrentLanguage : FLanguageId;
}

void TQuarnelServer::SetTransportKind(uint8_t kind) {
  // Keeps the present transport, including one put in by SetTransport, when the kind does not
  // change.
  if (kind == FTransportKind) return;
  FTransportKind = kind;
  CreateTransport();
}

void TQuarnelServer::CreateTransport() { InstallTransport(CreateHTTPTransport(FTransportKind)); }

void TQuarnelServer::SetTransport(std::unique_ptr<THTTPTransport> transport) {
  InstallTransport(std::move(transport));
}

void TQuarnelServer::InstallTransport(std::unique_ptr<THTTPTransport> transport) {
  // The old transport must still exist here, as the new one takes over its state. The test covers
  // the constructor, where there is none yet.
  if (FTransport) transport->Assign(*FTransport);
  // The handler keeps a bare this; that holds because the session owns the transport. A transport
  // handed elsewhere would need another handler.
  transport->SetOnError([this](THTTPTransport& sender, int status, const std::string& message) {
    HandleTransportError(sender, status, message);
  });
  FTransport = std::move(transport);
}

void TQuarnelServer::HandleTransportError(THTTPTransport&, int code, const std::string& message) {
  // Throws out of the transport's own call; ExchangeAndSplit then puts the connection text around
  // this message.
  throw EHTTPTransportError(Format(Text(SErrorHTTPTransport), {code, message}));
}

// ---- Loading and copying ----------------------------------------------------------------------

void TQuarnelServer::LoadConnection(const TXMLNode& connection) {
  const auto attr = [&](const char* name) { return connection.GetAttribute(name); };
  FConnectionName = attr("name");
  FUserName = attr("username");
  FPassword = attr("password");
  FSubdomain = attr("subdomain");
  SetSubdomainAccess(StrToIntDef(attr("subdomainaccess"), 0));
  Extended version = 0;
  FSubdomainVersion = TryStrToFloatDot(attr("subdomainversion"), version) ? version : 0;
  // A redirect recorded earlier by RecordRedirectOnConnectionNode wins over the configured server,
  // so the session starts where the last one was sent.
  const std::string redirected = attr("redirectedserver");
  FServer = redirected.empty() ? attr("server") : redirected;
  SetCompanyId(attr("companyid"));
  SetUserId(attr("userid"));
  FRootCompanyId = attr("rootcompanyid");
  FRootUserId = attr("rootuserid");
  SetSubdomainId(attr("subdomainid"));
  SetProxyServer(attr("proxyserver"));
  SetProxyPort(StrToIntDef(attr("proxyport"), 0));
  SetProxyUserName(attr("proxyusername"));
  SetProxyPassword(attr("proxypassword"));
  // Anything but "false", a missing attribute included, allows GET.
  FAllowGet = attr("proxysafe") != "false";
  SetTransportKind(static_cast<uint8_t>(HTTPTransportKindOfName(attr("transport"))));
  FEncryptionKind = EncryptionKindOfName(attr("encryption"));

  FPasswordTimeoutNode = ChildElement(connection, "qn:passwordtimeoutrequest");
  // Nothing to fetch when the connection already holds the time-out data, or when there is no user
  // to ask for.
  if (FPasswordTimeoutNode || FUserId.empty()) return;

  std::string reply;
  // Envelope and address are built from the fields set above, so this must stay after them. The
  // password check is skipped because this request fetches the very node the check reads.
  SendRequest(QuarnelPasswordTimeoutRequest, false, reply, true);
  const TXMLNode answer = ParseReply(reply);
  if (!answer || answer.NodeType() != NODE_ELEMENT) return;
  // Whether the password is saved is known from the connections file, not from the service. For a
  // connection not found there the value is empty, which CheckPasswordTimeout reads as not saved.
  const TXMLNode stored = FindStoredConnection(UI().LoadConnectionsDocument(), FConnectionName);
  ::SetAttribute(answer, "savepassword", stored ? stored.GetAttribute("savepassword") : std::string());
  // The answer belongs to another document: what the connection holds is the copy.
  FPasswordTimeoutNode = connection.AppendChild(answer);
}

void TQuarnelServer::CopyFrom(const TQuarnelServer& source, TQuarnelServerCopyMode mode) {
  FConnectionName = source.FConnectionName;
  FUserName = source.FUserName;
  FPassword = source.FPassword;
  FServer = source.FServer;
  FSubdomain = source.FSubdomain;
  FAccessFlags = source.FAccessFlags;
  FSubdomainVersion = source.FSubdomainVersion;
  SetTransportKind(source.FTransportKind);
  FEncryptionKind = source.FEncryptionKind;
  SetCompanyId(source.FCompanyId);
  SetUserId(source.FUserId);
  FRootCompanyId = source.FRootCompanyId;
  FRootUserId = source.FRootUserId;
  SetSubdomainId(source.FSubdomainId);
  SetProxyServer(source.ProxyServer());
  SetProxyPort(source.ProxyPort());
  SetProxyUserName(source.ProxyUserName());
  SetProxyPassword(source.ProxyPassword());
  FAllowGet = source.FAllowGet;
  FBusyCursor = source.FBusyCursor;
  FVersion = source.FVersion;
  FCobrand = source.FCobrand;
  SetSessionId(source.FSessionId);

  // On the same thread the copy shares the window interface, the handlers and the time-out node
  // itself, so activity in either session postpones the time-out of both.
  if (mode == TQuarnelServerCopyMode::cmSameThread) {
    FUI = source.FUI;
    FWorkerCopy = source.FWorkerCopy;
    FWorkerTexts = source.FWorkerTexts;
    // A copy of a worker copy must go on posting to the main session's queue; a copy of a main
    // session keeps its own.
    if (FWorkerCopy) FRedirects = source.FRedirects;
    FLanguageId = source.FLanguageId;
    FOnTransmittingData = source.FOnTransmittingData;
    FOnTransmittedData = source.FOnTransmittedData;
    FPasswordTimeoutNode = source.FPasswordTimeoutNode;
    return;
  }

  // Nothing of the main thread's may be touched from the worker: no windows, no handlers of the
  // shell, no node of the navigation tree's document, no language that may switch meanwhile.
  FUI = nullptr;
  FWorkerCopy = true;
  // A worker copy as source already carries its texts. Otherwise Translate is called here, so a
  // worker copy of a main session has to be made on the main thread, before the work is handed
  // over.
  if (source.FWorkerTexts) {
    FWorkerTexts = source.FWorkerTexts;
  } else {
    auto texts = std::make_shared<std::map<std::string, std::string>>();
    for (const auto& [ns, literal] : SessionTexts) (*texts)[TextKey(ns, literal)] = Translate(ns, literal);
    FWorkerTexts = std::move(texts);
  }
  // The shared queue is how a redirect met by the worker gets back to the session it was copied
  // from.
  FRedirects = source.FRedirects;
  FLanguageId = source.EffectiveLanguageId();
  FOnTransmittingData = nullptr;
  FOnTransmittedData = nullptr;
  FPasswordTimeoutNode.Clear();
  if (source.FPasswordTimeoutNode) {
    // A deep copy in a document of its own: the worker can update the activity time without
    // touching the original. It is the root there and has no connection element above it.
    TXMLDocument own = CreateDOMDocument();
    FPasswordTimeoutNode = own.SetDocumentElement(own.ImportNode(source.FPasswordTimeoutNode, true));
  }
}

// ---- Sending ----------------------------------------------------------------------------------

std::string TQuarnelServer::BuildEnvelope(const std::string& request) const {
  // The browser and Windows versions are filled in only while the session has no user id;
  // afterwards both attributes are sent empty.
  const bool withoutUser = FUserId.empty();
  const std::string browserVersion = withoutUser ? Trim(GetIEVersion()) : std::string();
  const std::string windowsVersion = withoutUser ? GetWindowsVersionNumber() : std::string();
  const std::pair<const char*, std::string> attributes[] = {
      {"username", FUserName},
      {"password", FPassword},
      {"subdomain", FSubdomain},
      {"userid", FUserId},
      {"version", FVersion},
      {"companyid", FCompanyId},
      {"cobrand", FCobrand},
      {"langid", EffectiveLanguageId()},
      // A day count with "." whatever the locale, so the service can read it back.
      {"id", FloatToStrDot(Now())},
      {"desktopwebbrowserversion", browserVersion},
      {"windowsversion", windowsVersion},
  };
  std::string envelope;
  envelope.reserve(request.size() + 512);
  envelope += "<cl";
  for (const auto& [name, value] : attributes) {
    envelope += ' ';
    envelope += name;
    envelope += "=\"";
    envelope += QuarnelEscapeAttribute(value);
    envelope += '"';
  }
  envelope += '>';
  // Inserted as it stands, unlike the attribute values, so the request must already be well-formed
  // markup.
  envelope += request;
  envelope += "</cl>";
  return envelope;
}

std::string TQuarnelServer::EndpointUrl() const {
  // The native kind uses plain http, its envelope being enciphered by ExchangeAndSplit; other
  // kinds leave that to https. The address is built from FServer at each call, so it follows a
  // redirect.
  if (FEncryptionKind == QuarnelEncryptionNative) return "http://" + FServer + QuarnelNativeEndpointPath;
  return "https://" + FServer + QuarnelSslEndpointPath;
}

std::string TQuarnelServer::SendRequest(const std::string& request, bool useGet) {
  std::string reply;
  SendRequest(request, useGet, reply);
  return reply;
}

void TQuarnelServer::SendUpdate(const std::string& fragment, std::string& reply) {
  // The opening "<qn:update" is also what ExchangeAndSplit searches for when it chooses the text
  // of a cancelled request; change both together.
  SendRequest("<qn:update xmlns:qn=\"quarnel-node-2.2\">" + fragment + "</qn:update>", false, reply);
}

TXMLNode TQuarnelServer::SendUpdateForItem(const std::string& fragment) {
  std::string reply;
  SendUpdate(fragment, reply);
  TXMLNode answer = ParseReply(reply);
  // Unwraps one more level: for <sv><qn:update><a/></qn:update></sv> ParseReply gives the update
  // and this gives <a/>. An update without an element gives a null node, and an answer of another
  // name is returned as it is.
  if (answer && answer.NodeName() == "qn:update") {
    TXMLNode item = answer.FirstChild();
    while (item && item.NodeType() != NODE_ELEMENT) item = item.NextSibling();
    answer = item;
  }
  return answer;
}

void TQuarnelServer::SendRequest(const std::string& request, bool useGet, std::string& reply,
                                 bool skipPasswordCheck, const std::string& url) {
  // Done first, so that this request already goes to the server a worker was sent to.
  if (!FWorkerCopy) ApplyPendingRedirects();
  // May prompt, and throws when the user gives up. It stands before the scope opens, so no counter
  // or busy cursor is left behind.
  if (!FUserId.empty() && !skipPasswordCheck) CheckPasswordTimeout();
  // Cleared before anything is sent: after a failure the caller finds an empty reply, not that of
  // an earlier request.
  reply.clear();
  TExchangeScope exchange(*this, request);
  try {
    TQuarnelAnswerParts parts = ExchangeAndSplit(request, useGet, url);
    // Expansion failures are the container's own and are not wrapped.
    std::string payload = ExpandString(parts.Payload, true);
    if (parts.HasHead) {
      reply.reserve(parts.Head.size() + payload.size() + parts.Pulse.size() + parts.Pages.size() + 5);
      // Head was left open by SplitQuarnelAnswer, so the pieces appended here end up inside the
      // root: <sv id="1">, the payload, pulse, pages and then the closing tag.
      reply = std::move(parts.Head);
      reply += payload;
      reply += parts.Pulse;
      reply += parts.Pages;
      reply += "</sv>";
    } else {
      reply = std::move(payload);
    }
  } catch (...) {
    // The destructor lowers the counters but does not call OnTransmittedData, so Finish is needed
    // on this path too to pair the handler calls.
    exchange.Finish(reply);
    throw;
  }
  exchange.Finish(reply);
}

TQuarnelServer::TExchangeScope::TExchangeScope(TQuarnelServer& server, const std::string& data) : FServer(server) {
  // A command's update and the idle pass answer from what they have; they never wait on the
  // service (the window would not take input while they did, pass after pass).
  if (NetworkWaitsBanned()) {
    // Thrown before any counter is raised. As the constructor does not complete, no destructor
    // runs and there is nothing to undo.
    CountRefusedNetworkWait();
    std::fprintf(stderr, "A request was refused while the commands were updated: %.120s\n", data.c_str());
    throw EAbort();
  }
  FCursorChanged = server.FBusyCursor && server.UI().ShowBusyCursor();
  ++RequestsInProgress;
  ++server.FBusyCount;
  try {
    if (server.FOnTransmittingData) server.FOnTransmittingData(nullptr, data);
  } catch (...) {
    // A throwing constructor gets no destructor call, so the counters and the cursor must be put
    // back by hand.
    Finish({});
    throw;
  }
}

TQuarnelServer::TExchangeScope::~TExchangeScope() {
  if (FDown) return;
  try {
    CountersDown();
  } catch (...) {
    // Restoring the cursor must not end the program while an exception unwinds.
  }
}

void TQuarnelServer::TExchangeScope::CountersDown() {
  if (FDown) return;
  // Set before the work, so that an exception from restoring the cursor cannot lead to a second
  // decrement by the destructor.
  FDown = true;
  --RequestsInProgress;
  --FServer.FBusyCount;
  if (FCursorChanged) FServer.UI().RestoreDefaultCursor();
}

void TQuarnelServer::TExchangeScope::Finish(const std::string& reply) {
  // Counters go down before the handler runs, so the handler sees this exchange as ended and a
  // throw from it leaves no count behind. FFinished keeps the handler from being called twice.
  CountersDown();
  if (FFinished) return;
  FFinished = true;
  if (FServer.FOnTransmittedData) FServer.FOnTransmittedData(nullptr, reply);
}

// Chooses the size limit from the name of the request's root element: for <?xml
// version="1.0"?><qn:test/> the name is "test", which is among the small kinds. 0 means no limit
// of its own, so the process-wide one applies; text without an element also gives 0.
int64_t QuarnelAnswerLimitOf(std::string_view request) {
  static constexpr std::string_view smallKinds[] = {
      "test",          "passwordtimeoutrequest", "connection",       "permissions", "changepassword", "userlock",
      "resourcelibrary", "resourceauthentication", "lumivax", "lumivaxauthentication"};
  // The root element's name: past a declaration, comments and blanks.
  size_t at = 0;
  for (;;) {
    at = request.find('<', at);
    if (at == std::string_view::npos || at + 1 >= request.size()) return 0;
    if (request[at + 1] != '?' && request[at + 1] != '!') break;
    ++at;
  }
  const size_t end = request.find_first_of(" \t\r\n/>", at + 1);
  std::string_view name = request.substr(at + 1, end == std::string_view::npos ? std::string_view::npos : end - at - 1);
  // The prefix is dropped before comparing, so "qn:connection" and "connection" count alike.
  if (const size_t colon = name.find(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
  for (const std::string_view kind : smallKinds)
    if (name == kind) return QuarnelSmallAnswerBytes;
  return 0;
}

TQuarnelAnswerParts TQuarnelServer::ExchangeAndSplit(const std::string& request, bool useGet,
                                                     const std::string& url) {
  TQuarnelAnswerParts parts;
  // The request's own bound, for its exchanges only: downloads through the same transport keep
  // the process-wide one.
  struct TAnswerBound {
    TQuarnelServer& Server;
    // Runs on thrown paths as well; 0 hands the transport back to the process-wide limit.
    ~TAnswerBound() {
      if (Server.FTransport) Server.FTransport->SetMaxAnswerBytes(0);
    }
  } bound{*this};
  FTransport->SetMaxAnswerBytes(QuarnelAnswerLimitOf(request));
  try {
    // Only the natively enciphered envelope (6-bit text) can travel in a URL as it stands.
    bool get = useGet && FAllowGet && FEncryptionKind == QuarnelEncryptionNative;
    // One pass for each server asked. The envelope is built anew every time, since its time stamp
    // is to be current, and a GET that was refused stays off through the reference given to
    // Exchange.
    for (int redirects = 0;; ++redirects) {
      std::string data = BuildEnvelope(request);
      const std::string address = url.empty() ? EndpointUrl() : url;
      if (FEncryptionKind == QuarnelEncryptionNative) data = EncryptString(data);
      FTransport->SetUserAgentParam(FUserId);
      parts = SplitQuarnelAnswer(Exchange(address, data, get));
      if (!parts.HasHead) break;
      // The closing tag cut off by SplitQuarnelAnswer is put back so that the head can be parsed.
      const std::string target = QuarnelRedirectTarget(parts.Head + "</sv>");
      // Other errors in the head are not handled here; they stay in the reply for ParseReply to
      // report.
      if (target.empty()) break;
      // With a limit of n, n redirects are followed and the next one raises, which ends two
      // servers pointing at each other.
      if (redirects >= MaxQuarnelRedirects) {
        throw EQuarnelServerError(Format(Text(SErrorTooManyRedirects), {MaxQuarnelRedirects}));
      }
      // Checked before FollowRedirect, which makes the name the session's server and may record it
      // on the connection node.
      if (!IsQuarnelServerName(target)) throw EQuarnelServerError(Format(Text(SErrorInvalidRedirect), {target}));
      FollowRedirect(target);
    }
    if (FEncryptionKind == QuarnelEncryptionNative) {
      // Enciphered text does not begin with "<", so such a payload came back in clear and cannot
      // be deciphered. An empty payload is allowed.
      if (!parts.Payload.empty() && parts.Payload[0] == '<') throw EQuarnelServerError(Text(SCannotDecryptError));
      parts.Payload = DecryptText(parts.Payload, true);
    }
    // A packed answer is held to the same bound as it would be expanded, before it is.
    const int64_t limit = FTransport->MaxAnswerBytes() > 0 ? FTransport->MaxAnswerBytes() : HttpMaxAnswerBytes();
    if (ExpandedLengthOf(parts.Payload) > static_cast<std::uint64_t>(limit))
      throw EQuarnelServerError(HttpAnswerTooLargeError(limit));
  } catch (EHTTPTransportCancelled& cancelled) {
    // Not a failure to communicate: the user chose to stop waiting.
    const bool update = request.find("<qn:update") != std::string::npos;
    cancelled.SetMessage(Text(update ? SUpdateCancelled : SRequestCancelled));
    throw;
  } catch (EQuarnelError& error) {
    // Changes the message on the caught object and rethrows it, so callers can still catch the
    // specific type. Errors raised within the try, such as a bad redirect, get the same wrapping.
    error.SetMessage(Format(Text(SCannotConnectError), {error.Message()}));
    throw;
  } catch (const std::exception& error) {
    throw EQuarnelServerError(Format(Text(SCannotConnectError), {std::string(error.what())}));
  }
  return parts;
}

std::string TQuarnelServer::Exchange(const std::string& url, const std::string& data, bool& useGet) {
  if (useGet) {
    FTransport->SetPostData(std::string());
    FTransport->SetUrl(url + "?data=" + data);
    try {
      return FTransport->GetToString();
    } catch (const EQuarnelError&) {
      // 414 is HTTP's "URI Too Long". Only that status leads to the POST below, with the same
      // data; FAllowGet keeps the session on POST and useGet tells the caller's loop. Other
      // failures go on up.
      if (FTransport->LastStatus() != 414) throw;
      // The address is too long for some hop on the way: POST from now on.
      FAllowGet = false;
      useGet = false;
    }
  }
  FTransport->SetUrl(url);
  FTransport->SetPostData("data=" + data);
  return FTransport->PostToString();
}

void TQuarnelServer::FollowRedirect(const std::string& server) {
  if (FWorkerCopy) {
    // The navigation tree belongs to the main thread; it learns of the redirect from there.
    FRedirects->Post({FConnectionName, FServer, server});
    FServer = server;
    return;
  }
  FServer = server;
  RecordRedirectOnConnectionNode(FConnectionName, server);
}

void TQuarnelServer::RecordRedirectOnConnectionNode(const std::string& connectionName,
                                                    const std::string& server) {
  const TXMLNode node = UI().CurrentConnectionNode();
  if (!node || node.NodeType() != NODE_ELEMENT) return;
  // Only the connection this session speaks for.
  if (!connectionName.empty() && node.GetAttribute("name") != connectionName) return;
  // LoadConnection prefers this attribute to "server", so the redirect outlasts this session
  // object for as long as the node keeps it.
  node.SetAttribute("redirectedserver", server);
  UI().ConnectionNodeChanged(node);
}

void TQuarnelServer::ApplyPendingRedirects() {
  if (FWorkerCopy) return;
  for (const TQuarnelRedirectHandOff::TRedirect& redirect : FRedirects->Take()) {
    // Followed only while this session is still on the server the worker left. If two workers both
    // report A to B, the second changes nothing here; A to B followed by B to C ends at C. The
    // node is updated in either case.
    if (redirect.ConnectionName == FConnectionName && redirect.FromServer == FServer) FServer = redirect.ToServer;
    RecordRedirectOnConnectionNode(redirect.ConnectionName, redirect.ToServer);
  }
}

// ---- Password time-out ----------------------------------------------------------------------

void TQuarnelServer::CheckPasswordTimeout() {
  // Without the service's answer there is no time-out to hold the session to.
  const TXMLNode node = FPasswordTimeoutNode;
  if (!node || node.NodeType() != NODE_ELEMENT) return;

  // The stored time belongs to another user, so the clock restarts for this one instead of
  // prompting at once.
  if (node.GetAttribute("userid") != FUserId) {
    node.SetAttribute("userid", FUserId);
    node.SetAttribute("lastactivitytime", NowISO());
  }

  // A missing or unreadable time-out means none.
  Extended timeout = 0;
  if (!TryStrToFloatDot(Trim(node.GetAttribute("forcepasswordtimeoutseconds")), timeout)) timeout = 0;
  const bool canSave = node.GetAttribute("cansavepasswords") == "1";
  const bool saved = node.GetAttribute("savepassword") == "1";
  const double elapsed = SecondsDifference(NowUTC(), ISOToDateTime(node.GetAttribute("lastactivitytime")));

  // Prompts only when the password is not kept saved. With a time-out of 900 and the last activity
  // 1000 seconds ago an unsaved password is asked for; at exactly 900 it is not, nor with 0 or
  // less.
  if ((!canSave || !saved) && timeout > 0 && elapsed > timeout) {
    const int initialState = !canSave ? PasswordSaveStateNotOffered
                                      : (saved ? PasswordSaveStateSaved : PasswordSaveStateNotSaved);
    const std::string prompt = PasswordText(SPromptPasswordTimeOut);
    while (true) {
      std::string entry;
      int saveState = initialState;
      // Giving up the prompt throws, so the request that started the check is never sent. A wrong
      // entry shows a message and asks again, with entry and save state reset.
      if (!UI().PromptPassword(prompt, entry, saveState)) {
        throw EQuarnelServerError(PasswordText(SErrorPasswordTimeout));
      }
      // FPassword holds the enciphered form, so the entry is enciphered and compared here without
      // asking the service.
      if (EncryptString(entry) == FPassword) {
        if (saveState == PasswordSaveStateSaved && canSave) {
          node.SetAttribute("savepassword", "1");
          // The flag is kept on the connection element too. In a worker copy the node is the root
          // of its document, so its parent is no element and this step is skipped.
          const TXMLNode connection = node.ParentNode();
          if (connection && connection.NodeType() == NODE_ELEMENT) connection.SetAttribute("savepassword", "1");
          UI().SaveConnections();
        }
        break;
      }
      UI().ShowMessage(PasswordText(SPasswordError), TQuarnelMessageKind::mkError);
    }
  }
  // Each request that passes the check counts as activity, even if sending it fails later.
  node.SetAttribute("lastactivitytime", NowISO());
}

// ---- Parsing answers ------------------------------------------------------------------------

std::string TQuarnelServer::ReplyErrorText(const std::string& text) const {
  return Format(Text(SErrorServer), {FServer, text});
}

TXMLNode TQuarnelServer::ParseReply(const std::string& reply, bool returnRoot) {
  FPasswordChanged = false;
  TXMLNode root;
  try {
    root = LoadXML(reply);
  } catch (const EXMLError&) {
    throw EQuarnelServerError(Text(SErrorInvalidXML));
  }
  if (!root) throw EQuarnelServerError(Text(SErrorInvalidXML));

  // The normal result is the first child of the root, not the root itself. It is null for an empty
  // answer and need not be an element, so callers check the node type.
  if (root.GetAttribute("error") != "true") return returnRoot ? root : root.FirstChild();

  const std::string type = root.GetAttribute("type");
  if (type == "upgrade") {
    // An accepted upgrade returns the error root without throwing, whatever returnRoot says; a
    // declined one ends in the error below.
    if (UI().OfferUpgrade(root.GetAttribute("updrifthref"), true)) return root;
  } else if (type == "passwordexpired" && FOnPasswordExpired) {
    bool handled = false;
    FOnPasswordExpired(*this, handled);
    // Set whenever the handler ran, handled or not, and lowered at the start of the next parse. A
    // null result with this flag up thus differs from an empty answer.
    FPasswordChanged = true;
    if (handled) return {};
  }
  throw EQuarnelServerError(ReplyErrorText(root.Text()));
}

void TQuarnelServer::CheckAnswerKind(const TXMLNode& answer, const TXMLNode& stored) const {
  // Compares local name and namespace, so a different prefix does no harm. A null node or one that
  // is no element raises the same error.
  if (!answer || answer.NodeType() != NODE_ELEMENT || answer.BaseName() != stored.BaseName() ||
      answer.NamespaceURI() != stored.NamespaceURI())
    throw EQuarnelServerError(Text(SErrorInvalidXML));
}

// Follows the rules of ParseReply with a reader in place of a document. nullptr stands for an
// empty answer or an expired password that was handled; otherwise the reader stands on the first
// child, or on the root when that is asked for.
std::unique_ptr<TFastXMLReader> TQuarnelServer::ParseReplyFast(const std::string& reply, bool returnRoot) {
  FPasswordChanged = false;
  auto reader = std::make_unique<TFastXMLReader>();
  reader->LoadFromString(reply);
  if (!ReadToFirstElement(*reader)) throw EQuarnelServerError(Text(SErrorInvalidXML));

  if (reader->GetAttribute("error") == "true") {
    const std::string type = reader->GetAttribute("type");
    if (type == "upgrade") {
      if (UI().OfferUpgrade(reader->GetAttribute("updrifthref"), true)) return reader;
    } else if (type == "passwordexpired" && FOnPasswordExpired) {
      bool handled = false;
      FOnPasswordExpired(*this, handled);
      FPasswordChanged = true;
      if (handled) return nullptr;
    }
    // An empty element has no text to read, so the error then carries an empty one.
    const std::string text = reader->NodeType() == fxStartElement ? Trim(reader->ReadElementText()) : std::string();
    throw EQuarnelServerError(ReplyErrorText(text));
  }

  if (returnRoot) return reader;
  if (reader->NodeType() != fxStartElement) return nullptr;
  if (!reader->Read() || reader->NodeType() == fxEndElement) return nullptr;
  // The child is taken out as text and loaded again, so the caller's reader ends with that child
  // and does not run on into its siblings or the root's closing tag.
  std::string child = reader->ReadElementXML();
  reader->LoadFromString(std::move(child));
  reader->Read();
  return reader;
}
