#pragma once
// The transports of the server session: one GET or POST with a user agent, proxy settings and a
// content type, the answer returned as text or into a stream. The three kinds are three
// configurations of the one HTTP client (platform/http), each with its own user agent, proxy
// use, time-outs, accepted statuses and error texts. The multipart body of uploads is built
// here as well.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GLOBAL/Streams.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

class THttpClient;
struct THttpRequest;

QUARNEL_DECLARE_ERROR(EHTTPTransportError, EQuarnelError)

inline constexpr const char* SHTTPServerErrorCode = "The server returned an error code of %d.  Please try again.";
inline constexpr const char* SHTTPRetrieveError = "An error occurred while retrieving the data.";
inline constexpr const char* SUnsupportedOperation = "Unsupported operation.";
inline constexpr const char* SInvalidObjectType = "Invalid Object Type";

// The transport kinds by their number in the session and their names in the connection.
enum class THTTPTransportKind : uint8_t { tkXMLHTTP = 0, tkLegacy = 1, tkAdvancedIE = 2 };
inline constexpr const char* HTTPTransportNameXMLHTTP = "XMLHTTP";
inline constexpr const char* HTTPTransportNameLegacy = "Legacy";
inline constexpr const char* HTTPTransportNameAdvancedIE = "Advanced IE";

class THTTPTransport;
using THTTPTransportProgressEvent = std::function<void(THTTPTransport& sender, int64_t received, int64_t total)>;
using THTTPTransportErrorEvent = std::function<void(THTTPTransport& sender, int status, const std::string& message)>;

class THTTPTransport {
public:
  THTTPTransport();
  virtual ~THTTPTransport();
  THTTPTransport(const THTTPTransport&) = delete;
  THTTPTransport& operator=(const THTTPTransport&) = delete;

  virtual THTTPTransportKind Kind() const = 0;

  const std::string& Url() const { return FUrl; }
  void SetUrl(std::string value) { FUrl = std::move(value); }
  const std::string& PostData() const { return FPostData; }
  void SetPostData(std::string value) { FPostData = std::move(value); }
  const std::string& ProxyServer() const { return FProxyServer; }
  void SetProxyServer(std::string value) { FProxyServer = std::move(value); }
  int ProxyPort() const { return FProxyPort; }
  void SetProxyPort(int value) { FProxyPort = value; }
  const std::string& ProxyUserName() const { return FProxyUserName; }
  void SetProxyUserName(std::string value) { FProxyUserName = std::move(value); }
  const std::string& ProxyPassword() const { return FProxyPassword; }
  void SetProxyPassword(std::string value) { FProxyPassword = std::move(value); }
  const std::string& ContentType() const { return FContentType; }
  void SetContentType(std::string value) { FContentType = std::move(value); }
  const std::string& UserAgentFormat() const { return FUserAgentFormat; }
  const std::string& UserAgentParam() const { return FUserAgentParam; }
  void SetUserAgentParam(std::string value) { FUserAgentParam = std::move(value); }
  int LastStatus() const { return FLastStatus; }
  bool Multipart() const { return FMultipart; }
  void SetMultipart(bool value) { FMultipart = value; }
  const THTTPTransportProgressEvent& OnProgress() const { return FOnProgress; }
  void SetOnProgress(THTTPTransportProgressEvent handler) { FOnProgress = std::move(handler); }
  const THTTPTransportErrorEvent& OnError() const { return FOnError; }
  void SetOnError(THTTPTransportErrorEvent handler) { FOnError = std::move(handler); }
  bool RaiseOnError() const { return FRaiseOnError; }
  void SetRaiseOnError(bool value) { FRaiseOnError = value; }
  // The most bytes of an answer's body taken; 0: the process-wide limit (HttpMaxAnswerBytes).
  int64_t MaxAnswerBytes() const { return FMaxAnswerBytes; }
  void SetMaxAnswerBytes(int64_t value) { FMaxAnswerBytes = value; }
  TDateTime LastActivity() const { return FLastActivity; }
  int64_t Received() const { return FReceived; }
  int64_t Total() const { return FTotal; }

  // The user-agent format with the parameter in place of its %s.
  std::string UserAgent() const;
  // The content type sent with a body: ContentType when set, else the multipart type with the
  // boundary read back from the body, else "application/x-www-form-urlencoded".
  std::string RequestContentType() const;

  // Stores the status, calls OnError, then raises EHTTPTransportError with the message when
  // RaiseOnError is set.
  virtual void HandleError(int status, const std::string& message);
  // Touch, keep both values, call OnProgress.
  virtual void DoProgress(int64_t received, int64_t total);
  virtual void Touch();
  // Touch, progress 0, LastStatus 0.
  virtual void Reset();
  // Address, post data, proxy settings, content type, user-agent parameter, multipart flag,
  // RaiseOnError and both handlers; the user-agent format stays the kind's own.
  virtual void Assign(const THTTPTransport& source);

  // On failure without RaiseOnError the text is empty and the stream holds nothing of the
  // failed answer.
  void GetToStream(TStream& stream);
  std::string GetToString();
  void PostToStream(TStream& stream);
  std::string PostToString();
  // Creates (or replaces) the file and fetches into it.
  void GetToFile(const std::string& path);
  void PostToFile(const std::string& path);

protected:
  // One exchange of the kind: the answer's body into the target when there is one, otherwise
  // returned. Failures go through HandleError.
  virtual std::string Exchange(bool post, TStream* target) = 0;

  void SetUserAgentFormat(std::string value) { FUserAgentFormat = std::move(value); }

  // What tells the kinds apart.
  struct TExchangeStyle {
    bool UseProxySettings = true;      // false: the system's proxy
    bool FreshConnection = false;
    long ConnectTimeoutMs = 0;
    bool NoCacheHeaders = false;
    bool FailOnEmptyAnswer = false;
    bool ReportComponentStatus = true;  // false: failures report LastStatus as Reset left it
    bool TotalUnknown = false;          // progress totals are reported as -1
    std::function<bool(int status)> Accepts;
  };
  // The exchange over the given client in the given style.
  std::string Run(THttpClient& client, const TExchangeStyle& style, bool post, TStream* target);
  void SetLastStatus(int value) { FLastStatus = value; }

private:
  std::string FUrl;
  std::string FPostData;
  std::string FProxyServer;
  int FProxyPort = 80;
  std::string FProxyUserName;
  std::string FProxyPassword;
  std::string FContentType;
  std::string FUserAgentFormat = "Mozilla/3.0 (compatible; Kv9 %s)";
  std::string FUserAgentParam;
  int FLastStatus = 200;
  bool FMultipart = false;
  THTTPTransportProgressEvent FOnProgress;
  THTTPTransportErrorEvent FOnError;
  bool FRaiseOnError = true;
  int64_t FMaxAnswerBytes = 0;
  TDateTime FLastActivity = 0;
  int64_t FReceived = 0;
  int64_t FTotal = 0;
};

// "Legacy": one client kept for the transport's life, connections kept alive (the client's limits).
// Every failure reports status 0, and only 2xx answers count.
class TIndyHTTPTransport : public THTTPTransport {
public:
  TIndyHTTPTransport();
  ~TIndyHTTPTransport() override;
  THTTPTransportKind Kind() const override { return THTTPTransportKind::tkLegacy; }

protected:
  std::string Exchange(bool post, TStream* target) override;

private:
  std::unique_ptr<THttpClient> FClient;
};

// "Advanced IE", the default: a new client and connection for every exchange, no caching,
// a connect time-out of 15 s. Statuses 0, 200 and 400 count as answers.
class TAdvancedIEHTTPTransport : public THTTPTransport {
public:
  TAdvancedIEHTTPTransport();
  ~TAdvancedIEHTTPTransport() override;
  THTTPTransportKind Kind() const override { return THTTPTransportKind::tkAdvancedIE; }

protected:
  std::string Exchange(bool post, TStream* target) override;
};

// "XMLHTTP": the client is made anew by Reset; the system's proxy applies; only 200 counts and
// an empty answer fails.
class TStandardIEHTTPTransport : public THTTPTransport {
public:
  TStandardIEHTTPTransport();
  ~TStandardIEHTTPTransport() override;
  THTTPTransportKind Kind() const override { return THTTPTransportKind::tkXMLHTTP; }
  void Reset() override;

protected:
  std::string Exchange(bool post, TStream* target) override;

private:
  std::unique_ptr<THttpClient> FClient;
};

// The transport of a kind number: 1 Legacy, 2 Advanced IE, anything else XMLHTTP.
std::unique_ptr<THTTPTransport> CreateHTTPTransport(int kind);
// Makes the transports CreateHTTPTransport hands out instead (a world without a network, for
// tests and fuzzing); an empty factory restores the real ones.
using THTTPTransportFactory = std::function<std::unique_ptr<THTTPTransport>(int kind)>;
void SetHTTPTransportFactory(THTTPTransportFactory factory);
// The kind of a connection's transport name: "XMLHTTP", "Legacy", anything else Advanced IE.
THTTPTransportKind HTTPTransportKindOfName(const std::string& name);
const char* HTTPTransportName(THTTPTransportKind kind);

// One part of a multipart body: a file (Data) or a value text.
class TFormDataField {
public:
  std::string FieldName;
  std::string FileName;     // empty for a value part
  std::string ContentType;
  std::string Value;        // of a value part
  std::unique_ptr<TStream> Data;  // of a file part, owned

  // The header bytes before the data.
  std::string Header(const std::string& boundary) const;
  int64_t DataSize() const;
  // Header + data + the CR LF after it.
  int64_t Size(const std::string& boundary) const;
};

using TFormDataFields = std::vector<std::unique_ptr<TFormDataField>>;

// A read-only stream over a multipart/form-data body, produced part by part as it is read.
class TMultiPartFormDataStream : public TStream {
public:
  TMultiPartFormDataStream();
  ~TMultiPartFormDataStream() override;

  const std::string& Boundary() const { return FBoundary; }
  const std::string& ContentType() const { return FContentType; }
  const TFormDataFields& Fields() const { return FFields; }

  // Adds a part with the file's bytes (the file stays open, writes denied to others) and
  // returns the new total size. The file's error when it cannot be opened.
  int64_t AddFile(const std::string& fieldName, const std::string& filePath, const std::string& contentType);
  // Adds a part with a value text and returns the new total size.
  int64_t AddFormField(const std::string& fieldName, const std::string& value);

  // The whole body as one text.
  std::string GetAsText();

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;  // "Unsupported operation."
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override;
  void SetSize(int64_t newSize) override;  // "Unsupported operation."

  // "--", the boundary, "--", CR LF.
  std::string ClosingLine() const;

private:
  std::string FBoundary;
  std::string FContentType;
  TFormDataFields FFields;
  int64_t FPosition = 0;
};
