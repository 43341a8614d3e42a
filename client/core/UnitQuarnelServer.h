#pragma once
// The server session: the identity of one connection, the transport and encryption kinds, and
// the one way the client talks to the hosted service. SendRequest wraps a request in the
// envelope "cl", enciphers it under the native encryption, sends it, splits the answer into
// status head, payload and side blocks, follows redirects and returns the answer deciphered and
// expanded; ParseReply and ParseReplyFast turn that text into a node or a reader and error
// answers into exceptions, upgrade offers or the expired-password notice.
//
// A session is used by one thread at a time. The global session and copies made on the main
// thread talk to the shell through IQuarnelServerUI; copies for worker threads get the null UI,
// their own password time-out node and no transmit handlers, and hand the redirects they meet
// to the main thread (ApplyPendingRedirects).

#include <atomic>
#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/UnitHTTPTransport.h"
#include "client/core/UnitQuarnelServerUI.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

class TFastXMLReader;

QUARNEL_DECLARE_ERROR(EQuarnelServerError, EQuarnelError)

// Translation namespaces of the session's texts and of the password time-out texts.
inline constexpr const char* QuarnelServerTextNamespace = "UnitQuarnelBrowserClasses";
inline constexpr const char* PasswordDialogTextNamespace = "TPasswordDialog";

inline constexpr const char* SErrorHTTPTransport = "_CErrorHTTPTransport|HTTP Transport Error: %d -- %s";
inline constexpr const char* SCannotDecryptError = "_CCannotDecryptError|An invalid data packet was received.";
inline constexpr const char* SCannotConnectError =
    "_CCannotConnectError|The system cannot communicate with the server.  The following error "
    "occurred:\r\n\r\n%s\r\n\r\nPlease check your Internet connection and try again.  If the problem "
    "persists, please contact the server administrator.";
inline constexpr const char* SErrorInvalidXML =
    "_CErrorInvalidXML|The server returned an invalid data response.  Please try again.";
inline constexpr const char* SErrorServer =
    "_CErrorServer|The server \"%s\" returned the following error:\r\n\r\n%s\r\n\r\nPlease try again.";
inline constexpr const char* SPromptPasswordTimeOut =
    "_CPromptPasswordTimeOut|Your password has timed out, please re-enter to continue:";
inline constexpr const char* SErrorPasswordTimeout =
    "_CErrorPasswordTimeout|You will be unable to continue with this session without re-entering "
    "your password";
inline constexpr const char* SPasswordError = "_CPasswordError|Invalid password.  Please try again.";
inline constexpr const char* SErrorTooManyRedirects =
    "_CErrorTooManyRedirects|The server redirected the request more than %d times.";
inline constexpr const char* SErrorInvalidRedirect =
    "_CErrorInvalidRedirect|The server redirected the request to \"%s\", which is not a server name.";

inline constexpr const char* QuarnelNodeNamespaceURI = "quarnel-node-2.2";
inline constexpr const char* QuarnelSslEndpointPath = "/quarnelisapi/quarnelisapi.dll/ssl";
inline constexpr const char* QuarnelNativeEndpointPath = "/quarnelisapi/quarnelisapi.dll/main";
inline constexpr const char* QuarnelPasswordTimeoutRequest =
    "<qn:passwordtimeoutrequest xmlns:qn=\"quarnel-node-2.2\" />";

// The bound of an answer to a request of a kind whose answers are small by nature (sign-in, the
// connection's own element, rights, locks, the password's state and change, the portals'
// addresses): a few elements with their attributes, and the pulse and pages blocks any answer may
// carry, so far below the process-wide limit that a hostile answer cannot cost much memory.
inline constexpr int64_t QuarnelSmallAnswerBytes = int64_t{1024} * 1024;
// The answer limit of a request by the local name of its root element: QuarnelSmallAnswerBytes
// for the small kinds, 0 (the process-wide limit) for every other.
int64_t QuarnelAnswerLimitOf(std::string_view request);

// Successive redirects one request follows before it fails.
inline constexpr int MaxQuarnelRedirects = 10;

// Encryption kinds.
inline constexpr uint8_t QuarnelEncryptionSSL = 0;
inline constexpr uint8_t QuarnelEncryptionNative = 1;

// Exchanges of all sessions in progress; the main window shows "Ready" only at 0.
extern std::atomic<int> RequestsInProgress;

// Sender is always nullptr.
using TQuarnelServerTransmitEvent = std::function<void(void* sender, const std::string& data)>;
class TQuarnelServer;
using TQuarnelPasswordExpiredEvent = std::function<void(TQuarnelServer& sender, bool& handled)>;

// Bits 0 to 5 of the subdomain access value; their meaning belongs to the modules.
using TQuarnelAccessFlags = std::bitset<6>;

enum class TQuarnelServerCopyMode {
  cmSameThread,    // a private session of a window: same UI, shared time-out node
  cmWorkerThread,  // for another thread: null UI, own time-out node, no transmit handlers
};

// ---- Pieces of the exchange (exported for tests) -----------------------------------------------

// Attribute-value escaping for the envelope: & < > " ' and tab, LF, CR.
std::string QuarnelEscapeAttribute(std::string_view value);

// Cuts the first element named name ("qn:pulse") out of text and returns it: an empty element
// "<name .../>" alone, otherwise everything from its start tag through the first "</name>"
// after it. Only that exact name counts ("<qn:pagesize" is not "<qn:pages"). A start tag
// without its end tag is left where it is and nothing is returned.
std::string CutQuarnelBlock(std::string& text, std::string_view name);

// An answer split into its parts. With a head, Head is the text before the first "</sv>".
struct TQuarnelAnswerParts {
  bool HasHead = false;
  std::string Head;
  std::string Payload;
  std::string Pulse;
  std::string Pages;
};
// Head first, then the pulse and the pages blocks out of what follows it.
TQuarnelAnswerParts SplitQuarnelAnswer(std::string answer);

// The href of a redirect head (the head with its "</sv>"): the first element has
// error="true", type="redirect" and a non-empty href; empty otherwise.
std::string QuarnelRedirectTarget(std::string_view head);
// A host name or address with an optional ":port": what a redirect may name as the server.
bool IsQuarnelServerName(std::string_view server);

// Redirects met by worker-thread copies, waiting for the main thread.
class TQuarnelRedirectHandOff {
public:
  struct TRedirect {
    std::string ConnectionName;
    std::string FromServer;
    std::string ToServer;
  };
  void Post(TRedirect redirect);
  std::vector<TRedirect> Take();

private:
  std::mutex FLock;
  std::vector<TRedirect> FPending;
};

// ---- The session -------------------------------------------------------------------------------

class TQuarnelServer {
public:
  // The session XML carries sessionId (empty for a session made before start-up has one).
  explicit TQuarnelServer(std::string sessionId = {});
  ~TQuarnelServer();
  TQuarnelServer(const TQuarnelServer&) = delete;
  TQuarnelServer& operator=(const TQuarnelServer&) = delete;

  // Reads the connection element and loads the password time-out node (requesting it from the
  // service when the element has none and the session has a user id).
  void LoadConnection(const TXMLNode& connection);
  void CopyFrom(const TQuarnelServer& source, TQuarnelServerCopyMode mode = TQuarnelServerCopyMode::cmSameThread);

  // The reply text; see SendRequest below.
  std::string SendRequest(const std::string& request, bool useGet = false);
  // useGet asks for GET; it is honoured only under the native encryption and while AllowGet is
  // set (a plain envelope always goes by POST). skipPasswordCheck suppresses the password
  // time-out check; url replaces the endpoint address when not empty.
  void SendRequest(const std::string& request, bool useGet, std::string& reply,
                   bool skipPasswordCheck = false, const std::string& url = {});
  // SendRequest of "<qn:update ...>fragment</qn:update>" by POST.
  void SendUpdate(const std::string& fragment, std::string& reply);
  // SendUpdate, then the first item stored, which comes back inside the update's answer (an
  // answer of another kind as it is).
  TXMLNode SendUpdateForItem(const std::string& fragment);

  // The root (returnRoot) or the root's first child (nothing when it has none); error answers
  // raise, offer the upgrade or run OnPasswordExpired.
  TXMLNode ParseReply(const std::string& reply, bool returnRoot = false);
  // The same over the fast reader: positioned on the root (returnRoot), or a reader over the
  // root's first child positioned on its first node; nullptr when the root has no content.
  std::unique_ptr<TFastXMLReader> ParseReplyFast(const std::string& reply, bool returnRoot = false);
  // An answer that is to take the place of a stored element must be that kind of element (the
  // same local name and namespace); anything else raises SErrorInvalidXML, before it is stored.
  void CheckAnswerKind(const TXMLNode& answer, const TXMLNode& stored) const;

  // The transport's error handler: raises SErrorHTTPTransport with the status and message.
  [[noreturn]] void HandleTransportError(THTTPTransport& transport, int code, const std::string& message);

  // Applies the redirects that worker-thread copies of this session met (main thread only).
  // SendRequest calls it first; the shell may call it when idle.
  void ApplyPendingRedirects();

  // The envelope text of a request as it would be sent now (before any enciphering).
  std::string BuildEnvelope(const std::string& request) const;
  // The endpoint address of the encryption kind with Server as host.
  std::string EndpointUrl() const;

  // ---- The shell ----
  // Not owned; nullptr means the null UI. Copies for worker threads always get the null UI.
  void SetUI(IQuarnelServerUI* ui) { FUI = ui; }
  IQuarnelServerUI& UI() const { return FUI ? *FUI : NullQuarnelServerUI(); }
  bool IsWorkerCopy() const { return FWorkerCopy; }

  // ---- Connection ----
  const std::string& ConnectionName() const { return FConnectionName; }
  void SetConnectionName(std::string value) { FConnectionName = std::move(value); }
  const std::string& Server() const { return FServer; }
  void SetServer(std::string value) { FServer = std::move(value); }
  const std::string& Subdomain() const { return FSubdomain; }
  void SetSubdomain(std::string value) { FSubdomain = std::move(value); }
  const std::string& UserName() const { return FUserName; }
  void SetUserName(std::string value) { FUserName = std::move(value); }
  // Enciphered, exactly as stored in the connection element; never deciphered here.
  const std::string& Password() const { return FPassword; }
  void SetPassword(std::string value) { FPassword = std::move(value); }

  uint8_t TransportKind() const { return FTransportKind; }
  // When different: stores the kind and replaces the transport by one of that kind that takes
  // over the old one's settings and handlers.
  void SetTransportKind(uint8_t kind);
  // 1 Native; any other value SSL.
  uint8_t EncryptionKind() const { return FEncryptionKind; }
  void SetEncryptionKind(uint8_t kind) { FEncryptionKind = kind; }

  const std::string& CompanyId() const { return FCompanyId; }
  void SetCompanyId(std::string value);
  const std::string& UserId() const { return FUserId; }
  void SetUserId(std::string value);
  const std::string& SubdomainId() const { return FSubdomainId; }
  void SetSubdomainId(std::string value);
  const std::string& RootCompanyId() const { return FRootCompanyId; }
  void SetRootCompanyId(std::string value) { FRootCompanyId = std::move(value); }
  const std::string& RootUserId() const { return FRootUserId; }
  void SetRootUserId(std::string value) { FRootUserId = std::move(value); }
  const std::string& RootSubdomain() const { return FRootSubdomain; }
  void SetRootSubdomain(std::string value) { FRootSubdomain = std::move(value); }
  const std::string& RootSubdomainId() const { return FRootSubdomainId; }
  void SetRootSubdomainId(std::string value) { FRootSubdomainId = std::move(value); }

  int32_t SubdomainAccess() const { return FSubdomainAccess; }
  // Also sets AccessFlags from bits 0 to 5.
  void SetSubdomainAccess(int32_t value);
  const TQuarnelAccessFlags& AccessFlags() const { return FAccessFlags; }
  bool HasAccessFlag(int bit) const { return bit >= 0 && bit < 6 && FAccessFlags.test(static_cast<size_t>(bit)); }
  Extended SubdomainVersion() const { return FSubdomainVersion; }
  void SetSubdomainVersion(Extended value) { FSubdomainVersion = value; }

  // ---- What the envelope carries besides the connection (filled by the start-up hub) ----
  // The program's file version, four dotted numbers; empty until the main window sets it.
  const std::string& Version() const { return FVersion; }
  void SetVersion(std::string value) { FVersion = std::move(value); }
  const std::string& Cobrand() const { return FCobrand; }
  void SetCobrand(std::string value) { FCobrand = std::move(value); }
  // Empty: the current language of the translation manager at the time of each request.
  const std::string& LanguageId() const { return FLanguageId; }
  void SetLanguageId(std::string value) { FLanguageId = std::move(value); }
  // The language the next envelope carries.
  std::string EffectiveLanguageId() const;
  const std::string& SessionId() const { return FSessionId; }
  // Also writes sessionid on the session XML.
  void SetSessionId(std::string value);

  // ---- Proxy (the transport's settings) ----
  std::string ProxyServer() const { return FTransport->ProxyServer(); }
  void SetProxyServer(std::string value) { FTransport->SetProxyServer(std::move(value)); }
  int ProxyPort() const { return FTransport->ProxyPort(); }
  void SetProxyPort(int value) { FTransport->SetProxyPort(value); }
  std::string ProxyUserName() const { return FTransport->ProxyUserName(); }
  void SetProxyUserName(std::string value) { FTransport->SetProxyUserName(std::move(value)); }
  std::string ProxyPassword() const { return FTransport->ProxyPassword(); }
  void SetProxyPassword(std::string value) { FTransport->SetProxyPassword(std::move(value)); }

  // ---- Exchange state ----
  bool AllowGet() const { return FAllowGet; }
  void SetAllowGet(bool value) { FAllowGet = value; }
  bool BusyCursor() const { return FBusyCursor; }
  void SetBusyCursor(bool value) { FBusyCursor = value; }
  int BusyCount() const { return FBusyCount.load(); }
  bool IsBusy() const { return FBusyCount.load() > 0; }
  TDateTime GetLastActivityTime() const { return FTransport->LastActivity(); }

  const TQuarnelServerTransmitEvent& OnTransmittingData() const { return FOnTransmittingData; }
  void SetOnTransmittingData(TQuarnelServerTransmitEvent handler) { FOnTransmittingData = std::move(handler); }
  const TQuarnelServerTransmitEvent& OnTransmittedData() const { return FOnTransmittedData; }
  void SetOnTransmittedData(TQuarnelServerTransmitEvent handler) { FOnTransmittedData = std::move(handler); }
  const TQuarnelPasswordExpiredEvent& OnPasswordExpired() const { return FOnPasswordExpired; }
  void SetOnPasswordExpired(TQuarnelPasswordExpiredEvent handler) { FOnPasswordExpired = std::move(handler); }
  bool PasswordChanged() const { return FPasswordChanged; }

  // One exchange with the service, as the session's own requests and the downloads and uploads
  // have it: the busy count, the process-wide counter and the busy cursor go up and the
  // transmitting handler sees data; Finish brings them down and hands the reply to the
  // transmitted handler. Without Finish the counters and cursor still come down (no handler).
  class TExchangeScope {
  public:
    TExchangeScope(TQuarnelServer& server, const std::string& data);
    ~TExchangeScope();
    TExchangeScope(const TExchangeScope&) = delete;
    TExchangeScope& operator=(const TExchangeScope&) = delete;

    // Counters and cursor down ahead of Finish (for clean-up that is no longer the exchange).
    void CountersDown();
    void Finish(const std::string& reply);

  private:
    TQuarnelServer& FServer;
    bool FCursorChanged = false;
    bool FDown = false;
    bool FFinished = false;
  };

  const TXMLNode& SessionXml() const { return FSessionXml; }
  const TXMLNode& PasswordTimeoutNode() const { return FPasswordTimeoutNode; }
  void SetPasswordTimeoutNode(TXMLNode node) { FPasswordTimeoutNode = std::move(node); }

  THTTPTransport& Transport() const { return *FTransport; }
  // Replaces the transport (tests give a fake one); it takes over the old one's settings and
  // gets the session's error handler.
  void SetTransport(std::unique_ptr<THTTPTransport> transport);

  // The password time-out check that SendRequest runs first (public for the login dialog and
  // tests).
  void CheckPasswordTimeout();

private:
  void CreateTransport();
  void InstallTransport(std::unique_ptr<THTTPTransport> transport);
  // Steps from the envelope to the deciphered answer, the redirect loop included; the parts
  // of the final answer. Failures carry the cannot-communicate message.
  TQuarnelAnswerParts ExchangeAndSplit(const std::string& request, bool useGet, const std::string& url);
  std::string Exchange(const std::string& url, const std::string& data, bool& useGet);
  void FollowRedirect(const std::string& server);
  void RecordRedirectOnConnectionNode(const std::string& connectionName, const std::string& server);
  std::string ReplyErrorText(const std::string& text) const;
  std::string TranslatedText(const char* ns, const char* literal) const;
  std::string Text(const char* literal) const;
  std::string PasswordText(const char* literal) const;

  IQuarnelServerUI* FUI = nullptr;
  bool FWorkerCopy = false;
  // Copies for workers: the session's texts, translated on the main thread when copied.
  std::shared_ptr<const std::map<std::string, std::string>> FWorkerTexts;
  std::shared_ptr<TQuarnelRedirectHandOff> FRedirects;

  std::string FConnectionName;
  std::string FServer;
  std::string FSubdomain;
  std::string FUserName;
  std::string FPassword;
  uint8_t FTransportKind = 2;
  uint8_t FEncryptionKind = QuarnelEncryptionNative;
  std::string FCompanyId;
  std::string FUserId;
  std::string FSubdomainId;
  std::string FRootCompanyId;
  std::string FRootUserId;
  std::string FRootSubdomain;
  std::string FRootSubdomainId;
  int32_t FSubdomainAccess = 0;
  TQuarnelAccessFlags FAccessFlags;
  Extended FSubdomainVersion = 0;

  std::string FVersion;
  std::string FCobrand;
  std::string FLanguageId;
  std::string FSessionId;

  bool FAllowGet = true;
  bool FBusyCursor = true;
  std::atomic<int> FBusyCount{0};
  TQuarnelServerTransmitEvent FOnTransmittingData;
  TQuarnelServerTransmitEvent FOnTransmittedData;
  TQuarnelPasswordExpiredEvent FOnPasswordExpired;
  bool FPasswordChanged = false;

  TXMLDocument FSessionDocument;
  TXMLNode FSessionXml;
  TXMLNode FPasswordTimeoutNode;
  std::unique_ptr<THTTPTransport> FTransport;
};
