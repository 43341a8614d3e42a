#pragma once
// One HTTP(S) client over libcurl. It sends a GET or POST and returns the answer's status and
// body; it never follows redirects and always verifies the TLS peer and host name. What counts
// as an error beyond "no answer" is the caller's decision.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

typedef void CURL;
typedef void CURLM;

enum class THttpMethod { hmGet, hmPost };

// How the proxy is chosen: the system's (the usual proxy environment variables), none (always
// a direct connection), or the one given.
enum class THttpProxyMode { pmSystem, pmNone, pmExplicit };

struct THttpProxy {
  std::string Server;  // host name or address
  int Port = 0;        // 0: libcurl's default proxy port
  std::string UserName;
  std::string Password;
};

struct THttpRequest {
  THttpMethod Method = THttpMethod::hmGet;
  std::string Url;
  std::vector<std::string> Headers;  // complete lines, "Name: value"
  std::string Body;                  // sent with a POST
  std::string UserAgent;             // empty: no User-Agent header
  THttpProxyMode ProxyMode = THttpProxyMode::pmNone;
  THttpProxy Proxy;                  // with pmExplicit
  long ConnectTimeoutMs = 0;         // 0: libcurl's default
  long TimeoutMs = 0;                // the whole exchange; 0: the process-wide limit
  // The exchange ends when fewer than LowSpeedBytes a second pass for LowSpeedSeconds (a server
  // that trickles or stalls); 0 or less: the process-wide limit.
  long LowSpeedBytes = 0;
  long LowSpeedSeconds = 0;
  // A new connection for this exchange, closed afterwards; otherwise the client keeps its
  // connections open for the next exchange.
  bool FreshConnection = false;
  // A CA certificate file trusted in addition to the system's store; empty: the process-wide
  // setting (SetHttpCAFile).
  std::string CAFile;
  // The most bytes of the answer's body taken; a longer answer is aborted as it arrives (or
  // at once when its announced length is larger). 0: the process-wide limit.
  int64_t MaxAnswerBytes = 0;
  // When set, the answer's body goes here piece by piece (with the answer's status) instead of
  // into THttpResponse::Body.
  std::function<void(int status, std::string_view data)> OnData;
  // Bytes of the answer's body so far and its announced length (0 when unknown). Called only
  // when the count changes.
  std::function<void(int64_t received, int64_t total)> OnProgress;
};

struct THttpResponse {
  bool Completed = false;   // a whole HTTP answer arrived (whatever its status)
  bool Cancelled = false;   // the waiting thread's wait asked to end the exchange (see THttpWait)
  int Status = 0;           // the answer's status; 0 when none arrived
  std::string StatusLine;   // "HTTP/1.1 404 Not Found", without the line end
  std::string Body;         // unless the request had OnData
  std::string Error;        // libcurl's description when not Completed
  int CurlCode = 0;
};

// A client keeps one libcurl handle, and with it open connections, between exchanges. One
// thread at a time. An exception raised by OnData or OnProgress ends the exchange and is raised
// again by Perform once libcurl has returned.
class THttpClient {
public:
  THttpClient();
  ~THttpClient();
  THttpClient(const THttpClient&) = delete;
  THttpClient& operator=(const THttpClient&) = delete;

  THttpResponse Perform(const THttpRequest& request);
  // Closes the kept connections.
  void CloseConnections();

private:
  CURL* FHandle = nullptr;
  // Holds the kept connections between exchanges.
  CURLM* FMulti = nullptr;
  bool FPerforming = false;
};

// What the thread that installed it does while one of its exchanges runs: between polls of the
// network (no libcurl call-back on the stack), at least every 50 ms, Poll is called; true ends
// the exchange at once as cancelled. Exchanges on other threads never call it, nor one that
// starts while Poll runs.
class IHttpWait {
public:
  virtual ~IHttpWait() = default;
  virtual void Begin() = 0;
  virtual bool Poll() = 0;
  virtual void End() = 0;
};
// Installs the wait for the calling thread (nullptr removes it); not owned.
void InstallHttpWait(IHttpWait* wait);
// The installed wait when the calling thread installed it; nullptr otherwise.
IHttpWait* InstalledHttpWait();

// The process-wide time limits (see THttpRequest): an answer slower than 10 bytes a second for
// 60 s ends, and no exchange takes longer than an hour.
inline constexpr long KDefaultHttpLowSpeedBytes = 10;
inline constexpr long KDefaultHttpLowSpeedSeconds = 60;
inline constexpr long KDefaultHttpTimeoutMs = 3600L * 1000;
// Values of 0 or less restore the defaults.
void SetHttpLowSpeedLimit(long bytesPerSecond, long seconds);
void SetHttpTimeoutMs(long timeoutMs);
long HttpLowSpeedBytes();
long HttpLowSpeedSeconds();
long HttpTimeoutMs();

// The process-wide extra CA file (see THttpRequest::CAFile); empty: the system's store only.
void SetHttpCAFile(std::string path);
std::string HttpCAFile();

// The process-wide limit of an answer's body (see THttpRequest::MaxAnswerBytes), far above the
// largest real answer; a value of 0 or less restores the default.
inline constexpr int64_t KDefaultHttpMaxAnswerBytes = int64_t{256} * 1024 * 1024;
void SetHttpMaxAnswerBytes(int64_t bytes);
int64_t HttpMaxAnswerBytes();
// The error of an answer cut off at the limit.
std::string HttpAnswerTooLargeError(int64_t limit);

// How many requests this process has sent (what a program at rest must not raise).
int64_t HttpRequestsSent();

// A URL as it can go on a request line: blanks, control characters and DEL become %XX escapes;
// everything else (also "%") stays as it is.
std::string CanonicalHttpUrl(std::string_view url);

// A text that must arrive unchanged as a query value read literally by the receiver after it
// has decoded %XX escapes: blanks, control characters, bytes from 127 on, "%" and "#" are
// escaped; "+" and "&" stay as they are.
std::string EscapeHttpQueryText(std::string_view text);
// Decodes %XX escapes only ("+" stays a plus); a "%" not followed by two hex digits stays.
std::string UnescapeHttpQueryText(std::string_view text);
