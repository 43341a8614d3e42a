/*
 * Gets or posts to one URL through interchangeable transports, and builds multipart bodies as a
 * stream. A get or post resets the counters and calls Exchange, where each kind describes its
 * behaviour in a TExchangeStyle and hands it with a client to the shared Run. Run builds the
 * request, passes accepted data to the target stream or a string, and sends failures through
 * HandleError, which returns normally unless raising is on. The multipart stream holds no
 * assembled body: it works out its pieces from the field list at each read.
 */
#include "client/core/UnitHTTPTransport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "client/core/UnitQuarnelRequestCancel.h"
#include "platform/http/HttpClient.h"

// ---- THTTPTransport -------------------------------------------------------------------------

THTTPTransport::THTTPTransport() : FLastActivity(Now()) {}

THTTPTransport::~THTTPTransport() = default;

// Replaces only the first "%s", as plain text, so percent signs in the parameter have no effect. A
// format without "%s" is sent unchanged.
std::string THTTPTransport::UserAgent() const {
  std::string agent = FUserAgentFormat;
  const size_t at = agent.find("%s");
  if (at != std::string::npos) agent.replace(at, 2, FUserAgentParam);
  return agent;
}

// An explicit content type wins over the multipart flag, and the form encoding is the last resort.
std::string THTTPTransport::RequestContentType() const {
  if (!FContentType.empty()) return FContentType;
  if (FMultipart) {
    std::string boundary;
    // The boundary is read back from the first line of the body, so the header matches the data.
    // The two leading dashes belong to the delimiter: "--abc" before the CR gives "abc".
    if (FPostData.compare(0, 2, "--") == 0) {
      const size_t cr = FPostData.find('\r', 2);
      boundary = FPostData.substr(2, cr == std::string::npos ? std::string::npos : cr - 2);
    }
    return "multipart/form-data; boundary=" + boundary;
  }
  return "application/x-www-form-urlencoded";
}

// The status is stored before the handler runs, so the handler can read it from the transport.
// When raising is off this returns, and the failed exchange gives its caller an empty string.
void THTTPTransport::HandleError(int status, const std::string& message) {
  FLastStatus = status;
  if (FOnError) FOnError(*this, status, message);
  if (FRaiseOnError) throw EHTTPTransportError(message);
}

// Time and counts are updated first, so the handler sees current values.
void THTTPTransport::DoProgress(int64_t received, int64_t total) {
  Touch();
  FReceived = received;
  FTotal = total;
  if (FOnProgress) FOnProgress(*this, received, total);
}

void THTTPTransport::Touch() { FLastActivity = Now(); }

void THTTPTransport::Reset() {
  Touch();
  FReceived = 0;
  FTotal = 0;
  FLastStatus = 0;
}

// Copies settings and handlers only. The counters, last status and activity time stay with this
// object, and so does the user agent format, which each kind sets for itself.
void THTTPTransport::Assign(const THTTPTransport& source) {
  FUrl = source.FUrl;
  FPostData = source.FPostData;
  FProxyServer = source.FProxyServer;
  FProxyPort = source.FProxyPort;
  FProxyUserName = source.FProxyUserName;
  FProxyPassword = source.FProxyPassword;
  FContentType = source.FContentType;
  FUserAgentParam = source.FUserAgentParam;
  FMultipart = source.FMultipart;
  FRaiseOnError = source.FRaiseOnError;
  FMaxAnswerBytes = source.FMaxAnswerBytes;
  FOnProgress = source.FOnProgress;
  FOnError = source.FOnError;
}

void THTTPTransport::GetToStream(TStream& stream) {
  Reset();
  Exchange(false, &stream);
}

std::string THTTPTransport::GetToString() {
  Reset();
  return Exchange(false, nullptr);
}

void THTTPTransport::PostToStream(TStream& stream) {
  Reset();
  Exchange(true, &stream);
}

std::string THTTPTransport::PostToString() {
  Reset();
  return Exchange(true, nullptr);
}

void THTTPTransport::GetToFile(const std::string& path) {
  // The file stream lives inside the try block, so unwinding closes it before the handler removes
  // the file; Windows may refuse to delete an open one.
  try {
    TFileStream file(path, fmCreate);
    GetToStream(file);
  } catch (...) {
    // No half-fetched file is left behind.
    std::remove(path.c_str());
    throw;
  }
}

void THTTPTransport::PostToFile(const std::string& path) {
  try {
    TFileStream file(path, fmCreate);
    PostToStream(file);
  } catch (...) {
    std::remove(path.c_str());
    throw;
  }
}

std::string THTTPTransport::Run(THttpClient& client, const TExchangeStyle& style, bool post, TStream* target) {
  THttpRequest request;
  request.Method = post ? THttpMethod::hmPost : THttpMethod::hmGet;
  request.Url = FUrl;
  request.UserAgent = UserAgent();
  if (post) {
    request.Body = FPostData;
    request.Headers.push_back("Content-Type: " + RequestContentType());
  }
  if (style.NoCacheHeaders) {
    request.Headers.push_back("Pragma: no-cache");
    request.Headers.push_back("Cache-Control: no-cache");
  }
  // A kind that ignores the proxy settings leaves the choice to the system. For the others an
  // empty server name means no proxy at all, not the system's.
  if (!style.UseProxySettings) {
    request.ProxyMode = THttpProxyMode::pmSystem;
  } else if (FProxyServer.empty()) {
    request.ProxyMode = THttpProxyMode::pmNone;
  } else {
    request.ProxyMode = THttpProxyMode::pmExplicit;
    request.Proxy.Server = FProxyServer;
    request.Proxy.Port = FProxyPort;
    request.Proxy.UserName = FProxyUserName;
    request.Proxy.Password = FProxyPassword;
  }
  request.ConnectTimeoutMs = style.ConnectTimeoutMs;
  request.FreshConnection = style.FreshConnection;
  request.MaxAnswerBytes = FMaxAnswerBytes;

  // Only an accepted answer reaches the target; the body of a failed one is dropped.
  int64_t answered = 0;
  std::string body;
  // Bytes are counted even when the status is refused, so a refused answer with a body is reported
  // by its status and not as empty. The callbacks refer to locals of Run and must not outlive it.
  request.OnData = [&](int status, std::string_view data) {
    answered += static_cast<int64_t>(data.size());
    if (!style.Accepts(status)) return;
    if (target) target->WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    else body.append(data);
  };
  request.OnProgress = [&](int64_t received, int64_t total) {
    DoProgress(received, style.TotalUnknown ? -1 : total);
  };

  const THttpResponse response = client.Perform(request);
  // Cancelling is kept apart from errors: it raises even when FRaiseOnError is off, and the error
  // handler is not called.
  if (response.Cancelled) throw EHTTPTransportCancelled(SHTTPExchangeCancelled);
  const int componentStatus = response.Status;
  // Returns an empty string so that each failure can end Run in one statement. Without
  // ReportComponentStatus the handler receives FLastStatus, still the 0 that Reset stored.
  const auto fail = [&](const std::string& message) -> std::string {
    HandleError(style.ReportComponentStatus ? componentStatus : FLastStatus, message);
    return {};
  };

  // The order of these checks decides the message when several apply: an incomplete exchange
  // first, then an empty answer, then a refused status.
  if (!response.Completed) return fail(response.Error);
  if (style.ReportComponentStatus) FLastStatus = componentStatus;
  if (style.FailOnEmptyAnswer && answered == 0) return fail(SHTTPRetrieveError);
  if (!style.Accepts(componentStatus)) {
    // The legacy component reports the answer's status line.
    if (!style.ReportComponentStatus) {
      // An answer without a status line gets one made from its code, such as "HTTP/1.1 404".
      return fail(response.StatusLine.empty() ? Format("HTTP/1.1 %d", {componentStatus}) : response.StatusLine);
    }
    return fail(Format(SHTTPServerErrorCode, {componentStatus}));
  }
  // Empty when there is a target, because the data has already gone into it.
  return body;
}

// ---- The three kinds ------------------------------------------------------------------------

TIndyHTTPTransport::TIndyHTTPTransport() : FClient(std::make_unique<THttpClient>()) {
  SetUserAgentFormat("Mozilla/3.0 (compatible; Kv9 Indy %s)");
}

TIndyHTTPTransport::~TIndyHTTPTransport() = default;

std::string TIndyHTTPTransport::Exchange(bool post, TStream* target) {
  TExchangeStyle style;
  // FLastStatus therefore stays 0 whatever the answer; a refused status shows only in the message.
  style.ReportComponentStatus = false;
  style.Accepts = [](int status) { return status >= 200 && status <= 299; };
  return Run(*FClient, style, post, target);
}

TAdvancedIEHTTPTransport::TAdvancedIEHTTPTransport() {
  SetUserAgentFormat("Mozilla/4.0 (compatible; Kv9 Advanced IE %s)");
}

TAdvancedIEHTTPTransport::~TAdvancedIEHTTPTransport() = default;

std::string TAdvancedIEHTTPTransport::Exchange(bool post, TStream* target) {
  THttpClient client;  // made anew for every exchange
  TExchangeStyle style;
  style.FreshConnection = true;
  style.ConnectTimeoutMs = 15000;
  style.NoCacheHeaders = true;
  style.TotalUnknown = true;
  // A 400 counts as accepted, so its body reaches the caller as a normal result. Status 0 passes
  // too, but an exchange that did not complete still fails in Run.
  style.Accepts = [](int status) { return status == 0 || status == 200 || status == 400; };
  return Run(client, style, post, target);
}

TStandardIEHTTPTransport::TStandardIEHTTPTransport() : FClient(std::make_unique<THttpClient>()) {
  SetUserAgentFormat("Mozilla/4.0 (compatible; Kv9 Standard IE %s)");
}

TStandardIEHTTPTransport::~TStandardIEHTTPTransport() = default;

// Replaces the client, so nothing the old one held carries over to the next exchange.
void TStandardIEHTTPTransport::Reset() {
  THTTPTransport::Reset();
  FClient = std::make_unique<THttpClient>();
}

std::string TStandardIEHTTPTransport::Exchange(bool post, TStream* target) {
  TExchangeStyle style;
  style.UseProxySettings = false;
  // For this kind an answer without a body is an error even with status 200.
  style.FailOnEmptyAnswer = true;
  style.Accepts = [](int status) { return status == 200; };
  return Run(*FClient, style, post, target);
}

namespace {
THTTPTransportFactory& TransportFactory() {
  static THTTPTransportFactory factory;
  return factory;
}
}  // namespace

// Setting an empty function brings the built-in kinds back.
void SetHTTPTransportFactory(THTTPTransportFactory factory) { TransportFactory() = std::move(factory); }

std::unique_ptr<THTTPTransport> CreateHTTPTransport(int kind) {
  // An installed factory takes over for every kind number; the switch below is then not reached.
  if (TransportFactory()) return TransportFactory()(kind);
  switch (kind) {
    case 1: return std::make_unique<TIndyHTTPTransport>();
    case 2: return std::make_unique<TAdvancedIEHTTPTransport>();
    default: return std::make_unique<TStandardIEHTTPTransport>();
  }
}

// An unknown name gives the advanced kind and no error.
THTTPTransportKind HTTPTransportKindOfName(const std::string& name) {
  if (name == HTTPTransportNameXMLHTTP) return THTTPTransportKind::tkXMLHTTP;
  if (name == HTTPTransportNameLegacy) return THTTPTransportKind::tkLegacy;
  return THTTPTransportKind::tkAdvancedIE;
}

const char* HTTPTransportName(THTTPTransportKind kind) {
  switch (kind) {
    case THTTPTransportKind::tkXMLHTTP: return HTTPTransportNameXMLHTTP;
    case THTTPTransportKind::tkLegacy: return HTTPTransportNameLegacy;
    // Leaves the switch for the last return, which also covers a value outside the enumeration.
    case THTTPTransportKind::tkAdvancedIE: break;
  }
  return HTTPTransportNameAdvancedIE;
}

// ---- TMultiPartFormDataStream ---------------------------------------------------------------

namespace {

// A name inside a quoted header parameter: quotes and line ends would end the header early, so
// they are written as %22, %0D and %0A, as browsers do.
std::string QuotedHeaderValue(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    if (c == '"') out += "%22";
    else if (c == '\r') out += "%0D";
    else if (c == '\n') out += "%0A";
    else out += c;
  }
  return out;
}

}  // namespace

// A file name turns the part into a file part with its own content type. Both forms end with a
// blank line, which separates the headers from the data.
std::string TFormDataField::Header(const std::string& boundary) const {
  std::string header = "--" + boundary + "\r\n";
  header += "Content-Disposition: form-data; name=\"" + QuotedHeaderValue(FieldName) + "\"";
  if (!FileName.empty()) {
    header += "; filename=\"" + QuotedHeaderValue(FileName) + "\"\r\n";
    header += "Content-Type: " + ContentType + "\r\n\r\n";
  } else {
    header += "\r\n\r\n";
  }
  return header;
}

// FileName alone decides whether this is a file part, so one without Data raises and does not pass
// as empty.
int64_t TFormDataField::DataSize() const {
  if (!FileName.empty()) {
    if (!Data) throw EStreamError(SInvalidObjectType);
    return Data->Size();
  }
  return static_cast<int64_t>(Value.size());
}

int64_t TFormDataField::Size(const std::string& boundary) const {
  // The 2 is the CR LF after the data. This sum must match what Read emits, or the announced size
  // would be wrong.
  return static_cast<int64_t>(Header(boundary).size()) + DataSize() + 2;
}

TMultiPartFormDataStream::TMultiPartFormDataStream() {
  // Made once, because the part headers, the closing line and FContentType must all carry the same
  // boundary.
  FBoundary = "--------" + FormatDateTime("mmddyyhhnnsszzz", Now());
  FContentType = "multipart/form-data; boundary=" + FBoundary;
}

TMultiPartFormDataStream::~TMultiPartFormDataStream() = default;

int64_t TMultiPartFormDataStream::AddFile(const std::string& fieldName, const std::string& filePath,
                                          const std::string& contentType) {
  auto field = std::make_unique<TFormDataField>();
  field->FieldName = fieldName;
  field->FileName = filePath;
  field->ContentType = contentType;
  // The file is opened now and held by the field, so others can read but not write it while the
  // stream exists. A failed open raises before the field joins the list.
  field->Data = std::make_unique<TFileStream>(filePath, fmOpenRead | fmShareDenyWrite);
  FFields.push_back(std::move(field));
  return Size();
}

int64_t TMultiPartFormDataStream::AddFormField(const std::string& fieldName, const std::string& value) {
  auto field = std::make_unique<TFormDataField>();
  field->FieldName = fieldName;
  field->Value = value;
  FFields.push_back(std::move(field));
  // The new total, closing line included, as AddFile returns it.
  return Size();
}

std::string TMultiPartFormDataStream::ClosingLine() const { return "--" + FBoundary + "--\r\n"; }

// Worked out anew at each call; without fields it is the length of the closing line.
int64_t TMultiPartFormDataStream::Size() {
  int64_t size = static_cast<int64_t>(ClosingLine().size());
  for (const auto& field : FFields) size += field->Size(FBoundary);
  return size;
}

int64_t TMultiPartFormDataStream::Read(void* buffer, int64_t count) {
  auto* out = static_cast<char*>(buffer);
  int64_t done = 0;
  // Walks the pieces (header, data, CR LF of each part, then the closing line) and copies the
  // part of each that lies at the position.
  while (done < count) {
    // Each piece passed is subtracted until the offset falls inside one. With a 100-byte header
    // and 10 data bytes, position 105 leaves offset 5 and copying starts at the sixth data byte.
    int64_t offset = FPosition;
    int64_t copied = -1;
    // Either copies from the text and returns true, or moves the offset past it and returns false.
    const auto copyText = [&](const std::string& text) -> bool {
      const auto size = static_cast<int64_t>(text.size());
      if (offset >= size) {
        offset -= size;
        return false;
      }
      // Bounded by the rest of the piece and by the room left in the buffer.
      const int64_t n = std::min(size - offset, count - done);
      std::memcpy(out + done, text.data() + offset, static_cast<size_t>(n));
      copied = n;
      return true;
    };
    bool found = false;
    for (const auto& field : FFields) {
      if (copyText(field->Header(FBoundary))) {
        found = true;
        break;
      }
      const int64_t dataSize = field->DataSize();
      if (offset < dataSize) {
        const int64_t n = std::min(dataSize - offset, count - done);
        if (field->FileName.empty()) {
          std::memcpy(out + done, field->Value.data() + offset, static_cast<size_t>(n));
          copied = n;
        } else {
          // FPosition is the only position relied on, so the file is moved to the offset before
          // each read. A short read is fine: the outer loop goes on from where it ended.
          field->Data->Seek(offset, soBeginning);
          copied = field->Data->Read(out + done, n);
          if (copied <= 0) return done;  // the file shrank under us
        }
        found = true;
        break;
      }
      offset -= dataSize;
      if (copyText("\r\n")) {
        found = true;
        break;
      }
    }
    // The closing line is tried only when no part held the position; beyond it the loop ends with
    // a short count.
    if (!found && !copyText(ClosingLine())) break;  // at the end
    done += copied;
    FPosition += copied;
  }
  return done;
}

// The content changes only through added fields, so writing and resizing raise.
int64_t TMultiPartFormDataStream::Write(const void*, int64_t) { throw EStreamError(SUnsupportedOperation); }

void TMultiPartFormDataStream::SetSize(int64_t) { throw EStreamError(SUnsupportedOperation); }

int64_t TMultiPartFormDataStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t position = offset;
  if (origin == soCurrent) position = FPosition + offset;
  else if (origin == soEnd) position = Size() + offset;
  // Only negative positions are refused. One past the end is kept, and Read then gives 0 bytes.
  if (position < 0) throw EStreamError("Cannot seek before the start of the stream");
  FPosition = position;
  return FPosition;
}

std::string TMultiPartFormDataStream::GetAsText() {
  std::string text(static_cast<size_t>(Size()), '\0');
  Seek(0, soBeginning);
  const int64_t n = Read(text.data(), static_cast<int64_t>(text.size()));
  // Cut to the bytes actually read, which are fewer when a file shrank. The position is left
  // behind the last byte read.
  text.resize(static_cast<size_t>(n));
  return text;
}
