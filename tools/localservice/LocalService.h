#pragma once
// The stand-in for the hosted service: HTTP or HTTPS on 127.0.0.1. It serves the two request
// paths, the upload path and the download path, unwraps the request envelope (plain, or
// natively enciphered with the packet key), checks the password against the logins of its store,
// hands the request to the handler of its kind (handlers/), which answers from the store (see
// LocalStore.h), else answers from fixture XML chosen by the request's root element, and records
// every request. Tests steer the next answers (status heads, faults) and
// read the record, in-process through this class or from outside through /_control/ paths.

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

QUARNEL_DECLARE_ERROR(ELocalServiceError, EQuarnelError)

class TLocalStore;

inline constexpr const char* LocalServiceSslPath = "/quarnelisapi/quarnelisapi.dll/ssl";
inline constexpr const char* LocalServiceNativePath = "/quarnelisapi/quarnelisapi.dll/main";
inline constexpr const char* LocalServiceUploadPath = "/quarnelisapi/attachments/upload.asp";
// GET ?file=NAME gives back the bytes of the upload stored under that base name.
inline constexpr const char* LocalServiceDownloadPath = "/quarnelisapi/attachments/download.asp";
// The portal pages it serves itself: the sign-on form post, the resource library and the help
// (its contents, and each topic as topic_N.htm).
inline constexpr const char* LocalServicePortalSignOnPath = "/portal/signon";
inline constexpr const char* LocalServicePortalLibraryPath = "/portal/library/";
inline constexpr const char* LocalServicePortalHelpPath = "/portal/help/";
// The analytics portal: its sign-on (user name and password checked), its pages per subdomain
// ("%s" in the address the service names) and the page of a refused ticket.
inline constexpr const char* LocalServiceAnalysisSignOnPath = "/analysis/signon";
inline constexpr const char* LocalServiceAnalysisPortalPath = "/analysis/portal/";
inline constexpr const char* LocalServiceAnalysisRefusedPath = "/analysis/refused";

struct TLocalServiceOptions {
  bool Https = false;
  std::string CertFile;  // PEM, with Https
  std::string KeyFile;   // PEM, with Https
  int Port = 0;          // 0: a free port
  // Fixtures: answers/<root element's local name>.xml, answers/default.xml, users.txt.
  std::string DataFolder;
  // The store's database file, seeded from the fixtures when it is new; empty: in memory.
  std::string StateFile;
  // Where uploads are stored; empty: a private temporary folder made at Start and removed by
  // the destructor.
  std::string UploadFolder;
  // A GET whose request target is longer is answered with 414.
  std::size_t MaxGetTargetLength = 2048;
  // A request body (POST or upload) that is longer is answered with 413 and not read.
  std::size_t MaxBodyLength = 64u * 1024u * 1024u;
  // Every envelope must name a user of users.txt whose enciphered password it carries.
  bool CheckPasswords = true;
  // Where each message sent is delivered as a file of its own (1.eml, 2.eml, ...), as the
  // recipients' mail server would hold it; empty: the store keeps it only.
  std::string MailboxFolder;
};

// What the stand-in needs of the client's own start-up, which it does not run: the namespace
// declarations the client's data objects read (set when empty) and the data-object classes the
// handlers read requests and stored objects through. The program calls it first; TLocalService's
// constructor calls it too, so that in-process users cannot miss it. Safe to call again.
void InitializeLocalService();

// The fixture folder of the source tree.
std::string DefaultLocalServiceDataFolder();
// The packet key that the stand-in and the tests share: the first line of packet.key in the
// fixture folder. ELocalServiceError when it cannot be read.
std::string LocalServiceTestPacketKey(const std::string& dataFolder = DefaultLocalServiceDataFolder());

// The hostile answers (deep nesting to lsfWrongElement) come with a normal head, enciphered on
// the native path, on the request paths; the value sizes them (0: the default in brackets).
enum class TLocalServiceFault {
  lsfDelay,           // wait (value: milliseconds), then answer normally
  lsfDropConnection,  // close the connection without an answer
  lsfMalformedXml,    // a normal head followed by broken XML (enciphered on the native path)
  lsfStatus500,       // HTTP 500
  lsfEmptyBody,       // HTTP 200 with an empty body
  lsfDeepNesting,     // elements nested value deep [100 000]
  lsfHugeText,        // one text node of value bytes [20 MB]
  lsfManyElements,    // value bytes of small elements [64 MB]
  lsfWrongElement,    // a well-formed answer of no kind the client asks for: <qn:r><t>A</t></qn:r>
  lsfTrickle,         // the normal answer, a byte every value milliseconds [1000]
  lsfCutAnswer,       // half of the normal answer of an announced length, then the connection closes
};

// The fault of a name as the control request and the command line give it: "delay", "drop",
// "malformed", "500", "empty", "deep", "hugetext", "many", "wrong", "trickle", "cut".
bool LocalServiceFaultOfName(const std::string& name, TLocalServiceFault& fault);
// The payload of a hostile answer (deep nesting to lsfWrongElement); empty for the others.
std::string LocalServiceHostilePayload(TLocalServiceFault fault, int value);

// One request as the service saw it.
struct TLocalServiceRequest {
  std::string Method;
  std::string Path;
  std::string Target;  // the raw request target, query included
  std::string Body;    // the raw body (empty for uploads, see UploadSize)
  std::vector<std::pair<std::string, std::string>> Headers;
  std::string UserAgent;
  std::string ContentType;
  bool Native = false;         // came to the native path
  bool Https = false;          // came over TLS
  std::string Data;            // the raw value after "data="
  std::string Envelope;        // the envelope text (deciphered on the native path)
  std::map<std::string, std::string> EnvelopeAttributes;
  std::string RequestXml;      // the envelope's content
  std::string RootName;        // local name of the request's root element
  bool PasswordAccepted = false;
  std::string UploadFileName;  // the file name the upload was sent with
  std::string StoredFile;      // where the upload was stored
  std::size_t UploadSize = 0;
  int Status = 0;              // HTTP status answered (0 for a dropped connection)
  std::string Answer;          // the answer before enciphering

  std::string Attribute(const std::string& name) const;
};

class TLocalService {
public:
  // Opens the store and seeds it when it is new. Raises ELocalServiceError.
  explicit TLocalService(TLocalServiceOptions options);
  ~TLocalService();
  TLocalService(const TLocalService&) = delete;
  TLocalService& operator=(const TLocalService&) = delete;

  // Binds 127.0.0.1 and serves on a thread of its own. Raises ELocalServiceError.
  void Start();
  void Stop();

  int Port() const { return FPort; }
  // "127.0.0.1:PORT", the host a session is given.
  std::string Host() const;
  // "http://127.0.0.1:PORT" or "https://127.0.0.1:PORT".
  std::string BaseUrl() const;
  std::string UploadFolder() const { return FUploadFolder; }
  const TLocalServiceOptions& Options() const { return FOptions; }

  // Each of the next answers on the request paths gets the next queued head instead of its
  // normal one and no payload. A head is the status element's text without its "</sv>", as
  // made by the helpers below.
  void PushStatusHead(std::string head);
  // Each of the next requests (any of the three paths) meets the next queued fault; value as the
  // fault reads it.
  void PushFault(TLocalServiceFault fault, int value = 0);
  // Answers requests with this root element's local name with this payload instead of the
  // fixture.
  void SetAnswer(const std::string& rootName, std::string payload);
  // Adds a login (or replaces its password) next to those of users.txt.
  void SetUser(const std::string& userName, std::string plainPassword);
  // The clock the handlers read (UTC); empty restores the machine's.
  void SetClock(std::function<TDateTime()> clock);
  // The time in the store of a time written in the sample's live events (and the projects they
  // run): moved by the sample clock's shift, fixed from the clock now if no request fixed it yet.
  TDateTime SampleTime(TDateTime written);
  // The store behind the answers (open from construction on).
  TLocalStore& Store();
  // Forgets queued heads and faults, answers set by SetAnswer and the request record (the
  // store stays).
  void Reset();

  std::vector<TLocalServiceRequest> Requests() const;
  std::size_t RequestCount() const;
  // The last request; ELocalServiceError when there is none.
  TLocalServiceRequest LastRequest() const;
  void ClearRequests();

  // "<sv td=... error="true" type="error">text" and the others of that family.
  static std::string NormalHead();
  static std::string ErrorHead(std::string_view text);
  static std::string RedirectHead(std::string_view href);
  static std::string UpgradeHead(std::string_view updriftHref, std::string_view text);
  static std::string PasswordExpiredHead(std::string_view text);

  struct TImpl;

private:
  TLocalServiceOptions FOptions;
  std::unique_ptr<TImpl> FImpl;
  std::thread FThread;
  int FPort = 0;
  std::string FUploadFolder;
  bool FOwnsUploadFolder = false;
};

// Starts a service for a test: HTTPS with the process's shared test certificate, or HTTP; the
// fixtures of the source tree unless the options name others.
std::unique_ptr<TLocalService> StartTestService(bool https, TLocalServiceOptions options = {});
