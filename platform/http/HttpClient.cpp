/*
 * Runs HTTP exchanges over libcurl and holds the process-wide limits they fall back on. Perform
 * sets up a kept easy handle from the request, drives it through a kept multi handle, and lets the
 * callbacks fill the response through a TExchange on its stack. Between network polls it gives the
 * thread's installed wait a chance to cancel. Exceptions from callbacks are stored and rethrown
 * after libcurl has returned. The limits are atomics, while the CA path and the wait each have a
 * mutex, so other threads may change them; the URL helpers at the end keep no state.
 */
#include "platform/http/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {
std::atomic<int64_t> GRequestsSent{0};
}  // namespace

namespace {

std::mutex GCAFileLock;
std::string GCAFile;
std::atomic<int64_t> GMaxAnswerBytes{KDefaultHttpMaxAnswerBytes};
std::atomic<long> GLowSpeedBytes{KDefaultHttpLowSpeedBytes};
std::atomic<long> GLowSpeedSeconds{KDefaultHttpLowSpeedSeconds};
std::atomic<long> GTimeoutMs{KDefaultHttpTimeoutMs};

// Guards the three wait variables below. It is not recursive, so it must not be held while Poll
// runs, because Poll may start an exchange that takes it again.
std::mutex GWaitLock;
IHttpWait* GWait = nullptr;
std::thread::id GWaitThread;
// Set while the installed wait's Poll runs: an exchange it starts runs without the wait.
bool GInWait = false;

// The wait of the calling thread, unless it is busy polling already.
IHttpWait* CurrentWait() {
  std::lock_guard<std::mutex> guard(GWaitLock);
  if (!GWait || GWaitThread != std::this_thread::get_id() || GInWait) return nullptr;
  return GWait;
}

// If the initialisation throws, call_once does not count it as done, so the next exchange tries
// again.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      throw std::runtime_error("libcurl could not be initialised");
    }
  });
}

const char HexDigits[] = "0123456789ABCDEF";

// Takes an unsigned char because a negative char would index outside HexDigits. For a blank, 0x20,
// the high half is 2 and the low half 0, which gives %20.
void AppendEscape(std::string& out, unsigned char c) {
  out += '%';
  out += HexDigits[c >> 4];
  out += HexDigits[c & 15];
}

// Returns -1 for anything that is not a hex digit; for example, 'b' gives 1 + 10 = 11.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Owns the header list. libcurl does not copy it, so it must outlive the transfer that uses it.
struct TSlist {
  curl_slist* List = nullptr;
  ~TSlist() { curl_slist_free_all(List); }
  void Append(const std::string& line) {
    // On failure the old list is left untouched, so List is replaced after the check and the
    // destructor still frees what was built.
    curl_slist* next = curl_slist_append(List, line.c_str());
    if (!next) throw std::bad_alloc();
    List = next;
  }
};

// What the callbacks share during one exchange. Callbacks catch everything and park it here,
// so no exception unwinds through libcurl.
struct TExchange {
  CURL* Handle = nullptr;
  const THttpRequest* Request = nullptr;
  THttpResponse* Response = nullptr;
  std::exception_ptr Failure;
  // Starts at -1, which no real count equals, so the first progress call is reported even when it
  // says 0 of 0.
  int64_t LastReceived = -1;
  int64_t LastTotal = -1;
  size_t BodySent = 0;     // how much of a POST body libcurl has taken
  int64_t MaxAnswerBytes = 0;
  int64_t BodyReceived = 0;
  bool TooLarge = false;    // the body went past MaxAnswerBytes
  bool AnswerSeen = false;  // a status line has come back in this exchange

  // Asks the handle rather than parsing the status line; it gives 0 until a status has arrived.
  int CurrentStatus() const {
    long status = 0;
    curl_easy_getinfo(Handle, CURLINFO_RESPONSE_CODE, &status);
    return static_cast<int>(status);
  }
};

// Counts the piece before storing it, so one that crosses the limit is neither kept nor passed to
// OnData. With a limit of 100, pieces of 60 and 50 bytes make 110: the first is delivered, the
// second ends the transfer. A body of exactly 100 passes.
size_t WriteCallback(char* data, size_t size, size_t count, void* user) {
  auto* exchange = static_cast<TExchange*>(user);
  const size_t bytes = size * count;
  try {
    exchange->BodyReceived += static_cast<int64_t>(bytes);
    if (exchange->BodyReceived > exchange->MaxAnswerBytes) {
      exchange->TooLarge = true;
      return CURL_WRITEFUNC_ERROR;
    }
    if (exchange->Request->OnData) {
      exchange->Request->OnData(exchange->CurrentStatus(), std::string_view(data, bytes));
    } else {
      exchange->Response->Body.append(data, bytes);
    }
    return bytes;
  } catch (...) {
    exchange->Failure = std::current_exception();
    return CURL_WRITEFUNC_ERROR;
  }
}

// Hands out the body from where the last call stopped. A 10-byte body read through a 4-byte buffer
// goes as 4, 4 and 2 bytes; a further call would return 0, the end of the data.
size_t ReadCallback(char* buffer, size_t size, size_t count, void* user) {
  auto* exchange = static_cast<TExchange*>(user);
  const std::string& body = exchange->Request->Body;
  const size_t bytes = std::min(size * count, body.size() - exchange->BodySent);
  std::memcpy(buffer, body.data() + exchange->BodySent, bytes);
  exchange->BodySent += bytes;
  return bytes;
}

// libcurl rewinds a POST body in two cases: to send it again after an answer that asks for it
// (a proxy's or server's authentication challenge), and to re-send it on its own over a fresh
// connection when a reused one died without a word. The second may repeat an update the server
// has already carried out, so it is refused: the caller gets the transport's error instead.
int SeekCallback(void* user, curl_off_t offset, int origin) {
  auto* exchange = static_cast<TExchange*>(user);
  // Only a rewind to the very start is supported, since BodySent is simply set back to 0.
  if (offset != 0 || origin != SEEK_SET || !exchange->AnswerSeen) return CURL_SEEKFUNC_FAIL;
  exchange->BodySent = 0;
  return CURL_SEEKFUNC_OK;
}

// libcurl calls this once for each header line, and the data is not null-terminated, hence the
// view with a length. When one exchange brings several status lines, the last one stays in
// StatusLine.
size_t HeaderCallback(char* data, size_t size, size_t count, void* user) {
  auto* exchange = static_cast<TExchange*>(user);
  const size_t bytes = size * count;
  try {
    std::string_view line(data, bytes);
    if (line.substr(0, 5) == "HTTP/") {
      exchange->AnswerSeen = true;
      while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
      exchange->Response->StatusLine.assign(line);
    }
    return bytes;
  } catch (...) {
    exchange->Failure = std::current_exception();
    // A count other than the one received makes libcurl abort the transfer.
    return 0;
  }
}

int ProgressCallback(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
  auto* exchange = static_cast<TExchange*>(user);
  try {
    // libcurl calls this regularly even when nothing moves, so repeated pairs of numbers are
    // filtered out here.
    if (exchange->Request->OnProgress &&
        (dlnow != exchange->LastReceived || dltotal != exchange->LastTotal)) {
      exchange->LastReceived = dlnow;
      exchange->LastTotal = dltotal;
      exchange->Request->OnProgress(dlnow, dltotal);
    }
    return 0;
  } catch (...) {
    exchange->Failure = std::current_exception();
    return 1;  // aborts the transfer
  }
}

// curl_easy_setopt is variadic and does not convert its argument, so T must be exactly the type
// the option expects: long, curl_off_t or a pointer. That is why call sites write 1L or cast.
template <typename T>
void SetOption(CURL* handle, CURLoption option, T value) {
  const CURLcode code = curl_easy_setopt(handle, option, value);
  if (code != CURLE_OK) {
    throw std::runtime_error(std::string("libcurl option refused: ") + curl_easy_strerror(code));
  }
}

}  // namespace

THttpClient::THttpClient() = default;

THttpClient::~THttpClient() { CloseConnections(); }

// Both pointers are cleared, so calling this twice is harmless and the next Perform creates new
// handles.
void THttpClient::CloseConnections() {
  if (FMulti) {
    curl_multi_cleanup(FMulti);
    FMulti = nullptr;
  }
  if (FHandle) {
    curl_easy_cleanup(FHandle);
    FHandle = nullptr;
  }
}

THttpResponse THttpClient::Perform(const THttpRequest& request) {
  GlobalInit();
  // Refuses a nested call on the same client, for example from OnData or Poll, before the reset
  // below could wipe the options of the running exchange.
  if (FPerforming) throw std::logic_error("an HTTP client runs one exchange at a time");
  if (!FMulti) {
    FMulti = curl_multi_init();
    if (!FMulti) throw std::runtime_error("libcurl could not create a handle");
  }
  if (!FHandle) {
    FHandle = curl_easy_init();
    if (!FHandle) throw std::runtime_error("libcurl could not create a handle");
  } else {
    // Keeps the handle's connections and caches, forgets the options.
    curl_easy_reset(FHandle);
  }

  THttpResponse response;
  TExchange exchange;
  exchange.Handle = FHandle;
  exchange.Request = &request;
  exchange.Response = &response;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  TSlist headers;
  // On every way out the handle forgets the pointers into this frame.
  struct TDetach {
    CURL* Handle;
    ~TDetach() {
      curl_easy_setopt(Handle, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));
      curl_easy_setopt(Handle, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
      curl_easy_setopt(Handle, CURLOPT_READDATA, static_cast<void*>(nullptr));
      curl_easy_setopt(Handle, CURLOPT_SEEKDATA, static_cast<void*>(nullptr));
    }
  } detach{FHandle};

  const std::string url = CanonicalHttpUrl(request.Url);
  SetOption(FHandle, CURLOPT_URL, url.c_str());
  // Any other scheme, such as file:, makes the transfer fail.
  SetOption(FHandle, CURLOPT_PROTOCOLS_STR, "http,https");
  SetOption(FHandle, CURLOPT_FOLLOWLOCATION, 0L);
  SetOption(FHandle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  // Keeps libcurl from using signals for its timeouts, which is unsuitable in a process with
  // several threads.
  SetOption(FHandle, CURLOPT_NOSIGNAL, 1L);
  SetOption(FHandle, CURLOPT_ERRORBUFFER, errorBuffer);

  // Verification is not optional. An extra CA file joins the system's store: libcurl keeps its
  // built-in CA folder when only the file is replaced.
  SetOption(FHandle, CURLOPT_SSL_VERIFYPEER, 1L);
  SetOption(FHandle, CURLOPT_SSL_VERIFYHOST, 2L);
  // The request's own file replaces the process-wide one; the two are not combined.
  const std::string caFile = request.CAFile.empty() ? HttpCAFile() : request.CAFile;
  if (!caFile.empty()) SetOption(FHandle, CURLOPT_CAINFO, caFile.c_str());

  if (!request.UserAgent.empty()) SetOption(FHandle, CURLOPT_USERAGENT, request.UserAgent.c_str());

  if (request.Method == THttpMethod::hmPost) {
    SetOption(FHandle, CURLOPT_POST, 1L);
    // Announces the length up front, because the read callback itself does not tell libcurl how
    // much will come.
    SetOption(FHandle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.Body.size()));
    // The body is read through a call-back, so that libcurl cannot re-send it unasked.
    SetOption(FHandle, CURLOPT_READFUNCTION, &ReadCallback);
    SetOption(FHandle, CURLOPT_READDATA, &exchange);
    SetOption(FHandle, CURLOPT_SEEKFUNCTION, &SeekCallback);
    SetOption(FHandle, CURLOPT_SEEKDATA, &exchange);
  } else {
    SetOption(FHandle, CURLOPT_HTTPGET, 1L);
  }

  for (const std::string& line : request.Headers) headers.Append(line);
  // The body goes at once instead of after a "100 Continue" round.
  headers.Append("Expect:");
  SetOption(FHandle, CURLOPT_HTTPHEADER, headers.List);

  switch (request.ProxyMode) {
    // With no proxy option set, libcurl looks at the proxy environment variables itself.
    case THttpProxyMode::pmSystem:
      break;
    case THttpProxyMode::pmNone:
      // An empty name switches proxies off, including those from the environment; leaving the
      // option unset would not.
      SetOption(FHandle, CURLOPT_PROXY, "");
      break;
    case THttpProxyMode::pmExplicit:
      SetOption(FHandle, CURLOPT_PROXY, request.Proxy.Server.c_str());
      if (request.Proxy.Port > 0) SetOption(FHandle, CURLOPT_PROXYPORT, static_cast<long>(request.Proxy.Port));
      if (!request.Proxy.UserName.empty() || !request.Proxy.Password.empty()) {
        SetOption(FHandle, CURLOPT_PROXYUSERNAME, request.Proxy.UserName.c_str());
        SetOption(FHandle, CURLOPT_PROXYPASSWORD, request.Proxy.Password.c_str());
        // Lets libcurl pick a method from those the proxy offers. This can take a challenge first,
        // after which the POST body is rewound through SeekCallback.
        SetOption(FHandle, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_ANY));
      }
      break;
  }

  if (request.ConnectTimeoutMs > 0) SetOption(FHandle, CURLOPT_CONNECTTIMEOUT_MS, request.ConnectTimeoutMs);
  SetOption(FHandle, CURLOPT_TIMEOUT_MS, request.TimeoutMs > 0 ? request.TimeoutMs : HttpTimeoutMs());
  SetOption(FHandle, CURLOPT_LOW_SPEED_LIMIT, request.LowSpeedBytes > 0 ? request.LowSpeedBytes : HttpLowSpeedBytes());
  SetOption(FHandle, CURLOPT_LOW_SPEED_TIME,
            request.LowSpeedSeconds > 0 ? request.LowSpeedSeconds : HttpLowSpeedSeconds());
  // The first option prevents taking over a kept connection, the second prevents this one from
  // being kept.
  if (request.FreshConnection) {
    SetOption(FHandle, CURLOPT_FRESH_CONNECT, 1L);
    SetOption(FHandle, CURLOPT_FORBID_REUSE, 1L);
  }

  exchange.MaxAnswerBytes = request.MaxAnswerBytes > 0 ? request.MaxAnswerBytes : HttpMaxAnswerBytes();
  // Lets libcurl reject an answer by its announced length before the body is read; WriteCallback
  // counts the bytes for answers that announce none.
  SetOption(FHandle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(exchange.MaxAnswerBytes));
  SetOption(FHandle, CURLOPT_WRITEFUNCTION, &WriteCallback);
  SetOption(FHandle, CURLOPT_WRITEDATA, &exchange);
  SetOption(FHandle, CURLOPT_HEADERFUNCTION, &HeaderCallback);
  SetOption(FHandle, CURLOPT_HEADERDATA, &exchange);
  SetOption(FHandle, CURLOPT_XFERINFOFUNCTION, &ProgressCallback);
  SetOption(FHandle, CURLOPT_XFERINFODATA, &exchange);
  // Progress reporting is off by default, and ProgressCallback would not be called without this.
  SetOption(FHandle, CURLOPT_NOPROGRESS, 0L);

  ++GRequestsSent;
  // The transfer is polled rather than run in one call, so that a waiting thread comes back to
  // its wait between polls, outside every libcurl call-back.
  IHttpWait* wait = CurrentWait();
  CURLcode code = CURLE_OK;
  bool cancelled = false;
  {
    FPerforming = true;
    if (curl_multi_add_handle(FMulti, FHandle) != CURLM_OK) {
      FPerforming = false;
      throw std::runtime_error("libcurl could not start the exchange");
    }
    // Runs on every way out of the block, including an exception from Begin or Poll. The handle
    // must leave the multi handle before it can be added again, and FPerforming is cleared last,
    // so the client still counts as busy during End.
    struct TRemove {
      THttpClient* Client;
      IHttpWait* Wait;
      CURLM* Multi;
      CURL* Handle;
      ~TRemove() {
        curl_multi_remove_handle(Multi, Handle);
        if (Wait) Wait->End();
        Client->FPerforming = false;
      }
    } remove{this, wait, FMulti, FHandle};
    if (wait) wait->Begin();
    for (;;) {
      int running = 0;
      // Does whatever work is possible without blocking; the waiting happens in curl_multi_poll at
      // the end of the loop.
      const CURLMcode polled = curl_multi_perform(FMulti, &running);
      if (polled != CURLM_OK) {
        // A failure of the multi handle has no transfer result of its own, so it is reported under
        // a general code with its text in the error buffer.
        code = CURLE_FAILED_INIT;
        std::snprintf(errorBuffer, sizeof errorBuffer, "%s", curl_multi_strerror(polled));
        break;
      }
      if (running == 0) {
        int left = 0;
        // The result of the transfer comes through the message queue; curl_multi_perform tells
        // only that nothing is running any more.
        while (CURLMsg* message = curl_multi_info_read(FMulti, &left)) {
          if (message->msg == CURLMSG_DONE && message->easy_handle == FHandle) code = message->data.result;
        }
        break;
      }
      if (wait) {
        bool stop = false;
        {
          // Clears the flag by destructor, so that a throwing Poll does not leave the wait
          // disabled for later exchanges.
          struct TInWait {
            TInWait() {
              std::lock_guard<std::mutex> guard(GWaitLock);
              GInWait = true;
            }
            ~TInWait() {
              std::lock_guard<std::mutex> guard(GWaitLock);
              GInWait = false;
            }
          } inWait;
          stop = wait->Poll();
        }
        if (stop) {
          cancelled = true;
          break;
        }
      }
      // Returns early on network activity. With a wait the pause is at most 50 ms, so that Poll is
      // called often enough; without one there is nothing to check and it may last a second.
      curl_multi_poll(FMulti, nullptr, 0, wait ? 50 : 1000, nullptr);
    }
  }

  // Comes first because a callback that failed also makes libcurl report an error, which would
  // hide the real cause.
  if (exchange.Failure) std::rethrow_exception(exchange.Failure);
  if (cancelled) {
    response.Cancelled = true;
    response.Status = exchange.CurrentStatus();
    response.Error = "The exchange was cancelled.";
    return response;
  }

  response.Status = exchange.CurrentStatus();
  response.CurlCode = static_cast<int>(code);
  response.Completed = code == CURLE_OK;
  // Both ways of passing the limit, by counted bytes or by announced length, end in the same
  // message in place of libcurl's own.
  if (exchange.TooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    response.Completed = false;
    response.Error = HttpAnswerTooLargeError(exchange.MaxAnswerBytes);
  } else if (!response.Completed) {
    // The buffer holds the more specific text, but libcurl does not fill it for every error.
    response.Error = errorBuffer[0] ? std::string(errorBuffer) : std::string(curl_easy_strerror(code));
  }
  return response;
}

// There is one slot for the whole process: installing from another thread replaces the earlier
// wait and its thread.
void InstallHttpWait(IHttpWait* wait) {
  std::lock_guard<std::mutex> guard(GWaitLock);
  GWait = wait;
  GWaitThread = std::this_thread::get_id();
}

// Unlike CurrentWait, this also returns the wait while its Poll is running.
IHttpWait* InstalledHttpWait() {
  std::lock_guard<std::mutex> guard(GWaitLock);
  return GWaitThread == std::this_thread::get_id() ? GWait : nullptr;
}

void SetHttpLowSpeedLimit(long bytesPerSecond, long seconds) {
  GLowSpeedBytes = bytesPerSecond > 0 ? bytesPerSecond : KDefaultHttpLowSpeedBytes;
  GLowSpeedSeconds = seconds > 0 ? seconds : KDefaultHttpLowSpeedSeconds;
}

void SetHttpTimeoutMs(long timeoutMs) { GTimeoutMs = timeoutMs > 0 ? timeoutMs : KDefaultHttpTimeoutMs; }
long HttpLowSpeedBytes() { return GLowSpeedBytes; }
long HttpLowSpeedSeconds() { return GLowSpeedSeconds; }
long HttpTimeoutMs() { return GTimeoutMs; }

void SetHttpCAFile(std::string path) {
  std::lock_guard<std::mutex> lock(GCAFileLock);
  GCAFile = std::move(path);
}

int64_t HttpRequestsSent() { return GRequestsSent.load(); }

// Returns a copy made under the lock, so a later SetHttpCAFile cannot change the text a caller is
// using.
std::string HttpCAFile() {
  std::lock_guard<std::mutex> lock(GCAFileLock);
  return GCAFile;
}

void SetHttpMaxAnswerBytes(int64_t bytes) { GMaxAnswerBytes = bytes > 0 ? bytes : KDefaultHttpMaxAnswerBytes; }

int64_t HttpMaxAnswerBytes() { return GMaxAnswerBytes; }

std::string HttpAnswerTooLargeError(int64_t limit) {
  return "The server's answer is larger than the limit of " + std::to_string(limit) + " bytes.";
}

// Leaves "%" alone, so escapes already in the URL are not escaped twice: "/a b%20c" becomes
// "/a%20b%20c".
std::string CanonicalHttpUrl(std::string_view url) {
  std::string out;
  out.reserve(url.size());
  for (char ch : url) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7F) {
      AppendEscape(out, c);
    } else {
      out += ch;
    }
  }
  return out;
}

std::string EscapeHttpQueryText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // "%" must be escaped so that the receiver's decoding restores it: "50%" goes out as "50%25".
    // An unescaped "#" would begin the URL's fragment.
    if (c <= 0x20 || c >= 0x7F || c == '%' || c == '#') {
      AppendEscape(out, c);
    } else {
      out += ch;
    }
  }
  return out;
}

// Decodes in a single pass and does not look at its own output again, so "%2541" becomes "%41" and
// not "A".
std::string UnescapeHttpQueryText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Needs two more characters after the "%", so a cut-off "%4" at the end is copied as it is.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        // For "%2B" this is 2 * 16 + 11 = 43, the plus sign.
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}
