/*
 * Runs an HTTP or HTTPS server on the loopback address that stands in for the service a client
 * talks to, with answers a test can steer. Requests on the envelope road run through
 * HandleRequest: a queued fault is taken, the envelope is deciphered and parsed, the password
 * compared, then Answer picks a set answer, a module's handler or a fixture file. Tests push
 * heads, faults, answers and a clock from their own thread while server threads consume them, so
 * that state sits behind one mutex in TImpl. The constructor opens and seeds the store, Start
 * binds and listens, and Stop must finish before the state is destroyed.
 */
#include "tools/localservice/LocalService.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelCompression.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQVDataParser.h"
#include "platform/http/HttpClient.h"
#include "tools/localservice/LocalStore.h"
#include "tools/localservice/TestCertificate.h"
#include "tools/localservice/handlers/Handlers.h"

#ifndef QUARNEL_LOCALSERVICE_DATA
// The fallback is a relative path, so it resolves only when the process runs from the directory
// that holds tools; a build that defines the macro is free of that.
#define QUARNEL_LOCALSERVICE_DATA "tools/localservice/data"
#endif

namespace {

// Value is read according to Fault: milliseconds to wait for lsfDelay, milliseconds per byte for
// lsfTrickle, a nesting depth for lsfDeepNesting, and a byte count for lsfHugeText and
// lsfManyElements. The other faults ignore it.
struct TFaultEntry {
  TLocalServiceFault Fault;
  int Value;
};

// The faults that shape the answer after the request was handled, rather than replace it.
bool ShapesAnswer(TLocalServiceFault fault) {
  switch (fault) {
    case TLocalServiceFault::lsfMalformedXml: case TLocalServiceFault::lsfDeepNesting:
    case TLocalServiceFault::lsfHugeText: case TLocalServiceFault::lsfManyElements:
    case TLocalServiceFault::lsfWrongElement: case TLocalServiceFault::lsfTrickle:
    case TLocalServiceFault::lsfCutAnswer:
      return true;
    // What lands here is left to the switch in ApplyFault. A new fault named in neither place is
    // taken from the queue and has no effect.
    default:
      return false;
  }
}

// Escapes in one pass, so an ampersand produced by an escape is not escaped again. A double quote
// is replaced only when attribute is true, because only there would it end the value.
std::string XmlEscape(std::string_view text, bool attribute) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"':
        if (attribute) {
          out += "&quot;";
          break;
        }
        // In element text a quote is an ordinary character and is copied by the default case.
        [[fallthrough]];
      default: out += c;
    }
  }
  return out;
}

// The status heads at a time: the service's own answers carry its clock's.
std::string NormalHeadAt(std::string_view time) { return "<sv td=\"" + std::string(time) + "\">"; }

// The sv element is left open with the message as its text; whoever sends the head appends the
// closing tag. The message is escaped here, so callers pass it plain.
std::string ErrorHeadAt(std::string_view time, std::string_view text) {
  return "<sv td=\"" + std::string(time) + "\" error=\"true\" type=\"error\">" + XmlEscape(text, false);
}

// Reads the machine's clock and knows nothing of a clock set with SetClock. The heads a test
// builds through TLocalService use it, while HandleRequest stamps its own heads from Now.
std::string ServerTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  // The reentrant form fills a local structure, so server threads and test threads can format
  // times at once.
  gmtime_r(&now, &utc);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &utc);
  return buffer;
}

// found tells a missing file from an empty one, since both return an empty string. Binary mode
// keeps the bytes as they are in the file.
std::string ReadWholeFile(const std::string& path, bool& found) {
  std::ifstream in(path, std::ios::binary);
  found = static_cast<bool>(in);
  if (!found) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// These are the four white space characters of XML. The test does not depend on the locale, unlike
// isspace.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The result points into the caller's text and is valid only as long as that text is. Blank input
// gives an empty view.
std::string_view TrimView(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A fixture as it goes on the wire: no XML declaration, no surrounding blanks.
std::string FixturePayload(std::string_view text) {
  // The blanks go first because the checks below look only at position 0. Each removal trims again
  // for the same reason, so a declaration, a blank line and two comments in a row are all passed
  // over.
  text = TrimView(text);
  if (text.substr(0, 5) == "<?xml") {
    const size_t end = text.find("?>");
    // A declaration that never ends leaves nothing of the text, so the fixture counts as empty.
    text = end == std::string_view::npos ? std::string_view() : TrimView(text.substr(end + 2));
  }
  // Comments that describe a fixture are not part of the answer: the client takes the first
  // node of an answer as its data.
  while (text.substr(0, 4) == "<!--") {
    // Only comments before the first element are dropped. The loop ends at the first text that is
    // not a comment, so comments further in stay part of the answer.
    const size_t end = text.find("-->");
    text = end == std::string_view::npos ? std::string_view() : TrimView(text.substr(end + 3));
  }
  return std::string(text);
}

// Cuts the first block from open through close out of text and returns it.
std::string CutBlock(std::string& text, std::string_view open, std::string_view close) {
  // If either marker is missing, text stays untouched and the result is empty. Example: with open
  // X and close Y, the text abXcYd has start 2 and end 4, so the block is the 4 + 1 - 2 = 3
  // characters XcY and abd remains. Callers pass open without its closing bracket, so that a start
  // tag with attributes matches too.
  const size_t start = text.find(open);
  if (start == std::string::npos) return {};
  const size_t end = text.find(close, start);
  if (end == std::string::npos) return {};
  std::string block = text.substr(start, end + close.size() - start);
  text.erase(start, block.size());
  return block;
}

// The envelope is read by hand: the start tag's name="value" pairs, their entities and character
// references decoded, then everything up to the last "</cl>" as it stands.
bool ParseEnvelope(std::string_view envelope, std::map<std::string, std::string>& attributes,
                   std::string& content) {
  // On a false result the attributes read so far stay in the map, so the log can still show them;
  // content is not written in that case.
  envelope = TrimView(envelope);
  if (envelope.substr(0, 3) != "<cl") return false;
  size_t i = 3;
  while (i < envelope.size()) {
    while (i < envelope.size() && IsBlank(envelope[i])) ++i;
    // The text ended inside the start tag.
    if (i >= envelope.size()) return false;
    if (envelope[i] == '>') {
      ++i;
      break;
    }
    // A self-closed envelope is valid and carries an empty request. Whatever follows it is
    // ignored.
    if (envelope.substr(i, 2) == "/>") {
      content.clear();
      return true;
    }
    // A name runs up to an equals sign, a blank or the closing bracket. Blanks around the equals
    // sign are accepted.
    const size_t nameStart = i;
    while (i < envelope.size() && envelope[i] != '=' && !IsBlank(envelope[i]) && envelope[i] != '>') ++i;
    const std::string name(envelope.substr(nameStart, i - nameStart));
    while (i < envelope.size() && IsBlank(envelope[i])) ++i;
    if (i >= envelope.size() || envelope[i] != '=' || name.empty()) return false;
    ++i;
    while (i < envelope.size() && IsBlank(envelope[i])) ++i;
    if (i >= envelope.size() || (envelope[i] != '"' && envelope[i] != '\'')) return false;
    // The value ends at the same kind of quote that opened it, so the other kind may stand inside
    // it.
    const char quote = envelope[i++];
    const size_t valueEnd = envelope.find(quote, i);
    if (valueEnd == std::string_view::npos) return false;
    // Entities are decoded after the closing quote has been found, so an encoded quote cannot end
    // the value early. When a name comes twice, the later value wins.
    attributes[name] = XMLDecode(envelope.substr(i, valueEnd - i));
    i = valueEnd + 1;
  }
  // Searching from the end lets the request itself contain the closing text. The comparison with i
  // refuses a match that lies inside the start tag's attributes, and also an envelope that stops
  // right after an attribute value, where i has reached the end.
  const size_t close = envelope.rfind("</cl>");
  if (close == std::string_view::npos || close < i) return false;
  content.assign(envelope.substr(i, close - i));
  return true;
}

// The local name of the first element of a request text.
std::string RootLocalName(std::string_view xml) {
  // Steps over declarations, comments and other markup that precede the first element. After each
  // of them i stands on its terminator, and the next search for an opening bracket goes on from
  // there. A text without an element, or with an unfinished declaration, gives an empty name.
  size_t i = 0;
  while (true) {
    i = xml.find('<', i);
    if (i == std::string_view::npos) return {};
    if (xml.substr(i, 2) == "<?") {
      i = xml.find("?>", i);
    } else if (xml.substr(i, 4) == "<!--") {
      i = xml.find("-->", i);
    } else if (xml.substr(i, 2) == "<!") {
      i = xml.find('>', i);
    } else {
      break;
    }
    if (i == std::string_view::npos) return {};
  }
  // The name ends at a blank, a slash or the closing bracket, which covers start tags with
  // attributes and self-closed ones.
  size_t end = i + 1;
  while (end < xml.size() && !IsBlank(xml[end]) && xml[end] != '/' && xml[end] != '>') ++end;
  std::string name(xml.substr(i + 1, end - i - 1));
  // The prefix is dropped, so an element written as qn:get gives get whatever prefix the client
  // chose. This is the key for Answers, Handlers and the fixture files.
  const size_t colon = name.find(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

// The open descriptors of the process.
std::vector<int> OpenDescriptors() {
  // Relies on the proc file system of Linux. With the error code overload a folder that cannot be
  // opened gives an empty list instead of an exception. The list can name descriptors already
  // closed again, such as the one the iteration itself used, so users must accept failing calls on
  // them.
  std::vector<int> descriptors;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const std::string name = entry.path().filename().string();
    if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) {
      descriptors.push_back(std::atoi(name.c_str()));
    }
  }
  return descriptors;
}

// The local and peer ports of a connected IPv4 socket; false for anything else.
bool SocketPorts(int fd, int& localPort, int& peerPort) {
  // The storage type has room for an address of any family, so the family can be checked after the
  // call. Descriptors that are no sockets fail in getsockname, and listening sockets fail in
  // getpeername because they have no peer.
  sockaddr_storage local{};
  sockaddr_storage peer{};
  socklen_t localLength = sizeof local;
  socklen_t peerLength = sizeof peer;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0) return false;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) return false;
  if (local.ss_family != AF_INET || peer.ss_family != AF_INET) return false;
  // Ports are stored in network byte order and must be converted before they are compared with the
  // library's numbers.
  localPort = ntohs(reinterpret_cast<const sockaddr_in*>(&local)->sin_port);
  peerPort = ntohs(reinterpret_cast<const sockaddr_in*>(&peer)->sin_port);
  return true;
}

// Closes the connection a request came on, so the client sees it dropped without an answer.
// The server keeps the descriptor; only its connection goes down.
void DropConnection(const httplib::Request& request) {
  for (int fd : OpenDescriptors()) {
    int localPort = 0;
    int peerPort = 0;
    // Both ports are compared because the client may live in this same process. Its end of the
    // connection has the two ports the other way round, so only the server's end matches.
    if (SocketPorts(fd, localPort, peerPort) && localPort == request.local_port && peerPort == request.remote_port) {
      // The descriptor is shut down but not closed: the library closes it later, and by then the
      // number could already belong to another file.
      shutdown(fd, SHUT_RDWR);
      return;
    }
  }
}

// Shuts down every connection accepted on the port (the sockets whose own port it is).
void CloseAcceptedConnections(int port) {
  for (int fd : OpenDescriptors()) {
    int localPort = 0;
    int peerPort = 0;
    // Only the socket's own port is compared. A client's end in this process has the port as its
    // peer port and is left alone.
    if (SocketPorts(fd, localPort, peerPort) && localPort == port) shutdown(fd, SHUT_RDWR);
  }
}

// Both kinds of separator count, since a client may send a Windows path: in C:\docs\plan.xls the
// last separator is at 7 and plan.xls is returned. An empty result means the name cannot be used;
// a name that ends in a separator gives one too.
std::string BaseFileName(std::string_view name) {
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name = name.substr(slash + 1);
  // A NUL inside the name would cut the path short when it is passed on as a C string, so such a
  // name is refused along with the two folder names.
  if (name == "." || name == ".." || name.find('\0') != std::string_view::npos) return {};
  return std::string(name);
}

// mkdtemp creates the folder for the current user alone and replaces the six X characters in
// place, which is why it needs a writable copy with its own terminator. An empty TMPDIR counts as
// unset.
std::string MakePrivateTempFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/quarnel-uploads-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) throw ELocalServiceError("cannot create the upload folder");
  return buffer.data();
}

// O_NOFOLLOW makes the open fail when the name is a symbolic link, so an upload is not written
// through one to another place. An existing regular file is emptied first, so a second upload of
// the same name replaces the first.
bool WriteFileNoFollow(const std::string& path, const std::string& data) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t written = 0;
  while (written < data.size()) {
    // write may take only part of the data. The loop goes on from what was taken, and starts the
    // call again when a signal interrupted it.
    const ssize_t n = write(fd, data.data() + written, data.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      close(fd);
      return false;
    }
    written += static_cast<size_t>(n);
  }
  // Some file systems report a failed write only at close, so its result decides too.
  return close(fd) == 0;
}

}  // namespace

std::string DefaultLocalServiceDataFolder() { return QUARNEL_LOCALSERVICE_DATA; }

std::string LocalServiceTestPacketKey(const std::string& dataFolder) {
  bool found = false;
  std::string key = ReadWholeFile(dataFolder + "/packet.key", found);
  if (!found) throw ELocalServiceError("cannot read " + dataFolder + "/packet.key");
  // Only the first line counts. An editor's line end at the end of the file must not become part
  // of the key.
  const size_t end = key.find_first_of("\r\n");
  if (end != std::string::npos) key.resize(end);
  return key;
}

// A missing attribute and an empty one look the same to the caller.
std::string TLocalServiceRequest::Attribute(const std::string& name) const {
  const auto found = EnvelopeAttributes.find(name);
  return found == EnvelopeAttributes.end() ? std::string() : found->second;
}

// The state shared between the test's thread and the server's threads. Options, Store and the
// handler tables are filled before Start and not replaced afterwards, so they are read without
// Lock.
struct TLocalService::TImpl {
  std::unique_ptr<httplib::Server> Server;
  // Guards Heads, Faults, Answers, Clock and Log. It cannot be taken twice by one thread, so code
  // that holds it must not call Now, Fixture, NextHead, NextFault or Record.
  mutable std::mutex Lock;
  // Used first in, first out, one for each request that gets past the envelope and password
  // checks. Each text must leave its sv element open.
  std::deque<std::string> Heads;
  // Used first in, first out by the envelope, upload and download roads alike, so the next request
  // on any of them takes the next fault.
  std::deque<TFaultEntry> Faults;
  // Keyed by the local name of the request's root element. An entry serves every matching request
  // until it is replaced or the service is reset.
  std::map<std::string, std::string> Answers;
  std::function<TDateTime()> Clock;
  // The sample clock's shift is fixed once per store; later requests need not look again.
  std::atomic<bool> SampleClockFixed{false};
  // Holds the requests of the envelope, upload and download roads in the order they were finished,
  // not in the order they arrived. The portal, scorecard, editor, live-event and control pages
  // leave no entry.
  std::vector<TLocalServiceRequest> Log;
  TLocalServiceOptions Options;
  // Empty until Start chooses the folder; the constructor does not set it.
  std::string UploadFolder;
  std::unique_ptr<TLocalStore> Store;
  // The named handlers by request kind, then the "*" ones, in the table's order.
  // Per request kind, in module order: one that does not take a request passes it on.
  std::map<std::string, std::vector<TRequestHandler>> Handlers;
  std::vector<TRequestHandler> AnyHandlers;

  void OpenStore();
  void SeedStore();
  // The stand-in's clock (UTC): the one a test set, else the machine's.
  TDateTime Now();
  // Both of these return false and leave the argument as it was when their queue is empty.
  bool NextFault(TFaultEntry& entry);
  bool NextHead(std::string& head);
  // The answer set for the root name, else its fixture file (fromFile true), else default.xml.
  std::string Fixture(const std::string& rootName, bool* fromFile = nullptr);
  // The fixture file of the root name; empty when there is none.
  std::string FixtureFile(const std::string& rootName);
  // The answer to an accepted request: a set answer, its handler's, else its fixture. A refusal
  // comes back in error.
  std::string Answer(const TLocalServiceRequest& record, const std::string& userId, std::string& error);
  void Record(TLocalServiceRequest record);
  void Begin(const httplib::Request& request, TLocalServiceRequest& record);

  // Runs a fault; true when the request is finished with it.
  bool ApplyFault(const httplib::Request& request, httplib::Response& response,
                  TLocalServiceRequest& record, std::optional<TFaultEntry>& shaping);
  // native selects the enciphered road: the request data is deciphered, and the payload compressed
  // and then enciphered. Otherwise both travel as plain text.
  void HandleRequest(const httplib::Request& request, httplib::Response& response, bool native);
  void HandleUpload(const httplib::Request& request, httplib::Response& response);
  void HandleDownload(const httplib::Request& request, httplib::Response& response);
  void HandleControl(const httplib::Request& request, httplib::Response& response);
};

void TLocalService::TImpl::OpenStore() {
  try {
    Store = std::make_unique<TLocalStore>(Options.StateFile);
  } catch (const ELocalStoreError& error) {
    // The store's own exception type is translated, so that callers of the constructor need to
    // catch only ELocalServiceError for it.
    throw ELocalServiceError(error.what());
  }
  for (const TServiceModule& module : ServiceModules()) {
    // The kinds of all modules are registered before the first seed object is stored, whichever
    // module that object belongs to.
    for (const auto& [element, key] : module.Kinds) Store->RegisterKind(element, key);
    for (const auto& [type, element] : module.LockKinds) Store->RegisterLockKind(type, element);
    for (const std::string& element : module.FlaggedDeletions) Store->RegisterFlaggedDeletion(element);
    for (const auto& [rootName, handler] : module.Requests) {
      // Handlers for any request are kept apart so that Answer can put them after the ones
      // registered for a name.
      if (rootName == "*") AnyHandlers.push_back(handler);
      else Handlers[rootName].push_back(handler);
    }
  }
  SeedStore();
}

// The fixtures of each module's seed list and the logins of users.txt, each part once, all in
// one transaction.
void TLocalService::TImpl::SeedStore() {
  Store->Transaction([&] {
    for (const TServiceModule& module : ServiceModules()) {
      // The mark is per module, so a module added later is still seeded into an existing store. A
      // fixture added to a module that already has its mark is not picked up.
      if (Store->IsSeeded(std::string("module ") + module.Name)) continue;
      Store->MarkSeeded(std::string("module ") + module.Name);
      for (const std::string& name : module.SeedFixtures) {
        const std::string text = FixtureFile(name);
        // A listed fixture without a file, or with an empty one, is skipped and not an error.
        if (text.empty()) continue;
        try {
          Store->PutObject(LoadXML(text));
        } catch (const std::exception& error) {
          // The message names the file that failed, and the exception leaves the transaction's
          // function, so the constructor fails too.
          throw ELocalServiceError("cannot seed the store from " + name + ".xml: " + error.what());
        }
      }
    }
    // This leaves only the transaction's function; the module marks set above still count.
    if (Store->IsSeeded("logins")) return;
    Store->MarkSeeded("logins");
    bool found = false;
    // Without a users.txt the text is empty, the loop does nothing, and the logins are still
    // marked as seeded.
    const std::string text = ReadWholeFile(Options.DataFolder + "/users.txt", found);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
      // Files with Windows line ends are accepted; the leftover carriage return would otherwise
      // become part of the password.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line[0] == '#') continue;
      // A line is an optional numeric id and colon, a name, an equals sign and a password. The
      // first equals sign divides, so the password may contain more: 7:guest=x=y gives id 7, name
      // guest and password x=y. Lines without one are skipped.
      const size_t equals = line.find('=');
      if (equals == std::string::npos) continue;
      std::string name = line.substr(0, equals);
      std::string userId;
      const size_t colon = name.find(':');
      // The first character that is no digit must be the colon itself, and something must precede
      // it. So ab:guest stays whole as a name, and the id is empty.
      if (colon != std::string::npos && colon > 0 &&
          name.find_first_not_of("0123456789") == colon) {
        userId = name.substr(0, colon);
        name = name.substr(colon + 1);
      }
      Store->PutLogin({name, line.substr(equals + 1), userId}, false);
    }
  });
}

TDateTime TLocalService::TImpl::Now() {
  // The function is copied under the lock and called after its release. A test's clock may call
  // back into the service, which would deadlock if the lock were still held.
  std::function<TDateTime()> clock;
  {
    std::lock_guard<std::mutex> guard(Lock);
    clock = Clock;
  }
  return clock ? clock() : NowUTC();
}

bool TLocalService::TImpl::NextFault(TFaultEntry& entry) {
  std::lock_guard<std::mutex> guard(Lock);
  if (Faults.empty()) return false;
  entry = Faults.front();
  Faults.pop_front();
  return true;
}

bool TLocalService::TImpl::NextHead(std::string& head) {
  std::lock_guard<std::mutex> guard(Lock);
  if (Heads.empty()) return false;
  head = std::move(Heads.front());
  Heads.pop_front();
  return true;
}

std::string TLocalService::TImpl::Fixture(const std::string& rootName, bool* fromFile) {
  if (fromFile) *fromFile = false;
  {
    std::lock_guard<std::mutex> guard(Lock);
    const auto set = Answers.find(rootName);
    // A set answer is returned as it is, without a look at the files. The lock ends with this
    // block, so files are read without it.
    if (set != Answers.end()) return set->second;
  }
  std::string text = FixtureFile(rootName);
  if (fromFile) *fromFile = !text.empty();
  // The fallback does not change fromFile, which is true only when the name has a file of its own.
  if (text.empty()) text = FixtureFile("default");
  return text;
}

std::string TLocalService::TImpl::FixtureFile(const std::string& rootName) {
  bool found = false;
  std::string text;
  // The root name comes out of a request, so a name with a separator or a dot is treated as having
  // no fixture. This keeps the path inside the answers folder.
  if (!rootName.empty() && rootName.find_first_of("/\\.") == std::string::npos) {
    text = ReadWholeFile(Options.DataFolder + "/answers/" + rootName + ".xml", found);
  }
  return found ? FixturePayload(text) : std::string();
}

std::string TLocalService::TImpl::Answer(const TLocalServiceRequest& record, const std::string& userId,
                                         std::string& error) {
  {
    std::lock_guard<std::mutex> guard(Lock);
    // A set answer goes before the handlers, and they do not run then, so such a request changes
    // nothing in the store.
    const auto set = Answers.find(record.RootName);
    if (set != Answers.end()) return set->second;
  }
  // The list is built for this request: the handlers registered for the name first, then those for
  // any request.
  std::vector<TRequestHandler> handlers;
  const auto named = Handlers.find(record.RootName);
  if (named != Handlers.end()) handlers = named->second;
  handlers.insert(handlers.end(), AnyHandlers.begin(), AnyHandlers.end());
  std::function<TDateTime()> clock;
  {
    std::lock_guard<std::mutex> guard(Lock);
    clock = Clock;
  }
  TServiceCall call{*Store, record, userId, [this](const std::string& rootName) { return FixtureFile(rootName); },
                    clock, Options.MailboxFolder};
  // The shift is fixed before the first handler runs, with the same clock the handlers see. The
  // flag merely saves later calls; two first requests at once may both get here.
  if (!SampleClockFixed) {
    FixSampleClock(*Store, call.Now());
    SampleClockFixed = true;
  }
  for (TRequestHandler handler : handlers) {
    try {
      TServiceAnswer answer = handler(call);
      // The first handler that takes the request ends the loop, so the order of registration
      // decides between several.
      if (!answer.Taken) continue;
      error = answer.Error;
      // An answer with an error loses its payload; HandleRequest puts the error into the head.
      return error.empty() ? answer.Payload : std::string();
    } catch (const ELocalServiceRefusal& refusal) {
      // A refusal is worded for the client and passed on as it stands. Any other exception is a
      // failure of the service and gets an introduction. Neither lets a later handler try.
      error = refusal.what();
      return {};
    } catch (const std::exception& failure) {
      error = std::string("The service could not answer the request: ") + failure.what();
      return {};
    }
  }
  // No handler took the request, so its own fixture file answers, or else default.xml.
  return Fixture(record.RootName);
}

void TLocalService::TImpl::Record(TLocalServiceRequest record) {
  // The record arrives by value and is moved in, so the lock is held only for the append.
  std::lock_guard<std::mutex> guard(Lock);
  Log.push_back(std::move(record));
}

void TLocalService::TImpl::Begin(const httplib::Request& request, TLocalServiceRequest& record) {
  record.Method = request.method;
  record.Path = request.path;
  record.Target = request.target;
  record.Body = request.body;
  // A header that was sent more than once gets an entry for each time.
  for (const auto& header : request.headers) record.Headers.emplace_back(header.first, header.second);
  record.Https = Options.Https;
  record.UserAgent = request.get_header_value("User-Agent");
  record.ContentType = request.get_header_value("Content-Type");
}

bool TLocalService::TImpl::ApplyFault(const httplib::Request& request, httplib::Response& response,
                                      TLocalServiceRequest& record, std::optional<TFaultEntry>& shaping) {
  TFaultEntry fault{};
  // At most one fault is taken per request. On the upload and download roads the shaping faults
  // other than lsfMalformedXml are used up without effect.
  if (!NextFault(fault)) return false;
  if (ShapesAnswer(fault.Fault)) {
    // The request goes on as usual; the caller looks at shaping when it builds the answer.
    shaping = fault;
    return false;
  }
  switch (fault.Fault) {
    case TLocalServiceFault::lsfDelay:
      // Only the thread that serves this request sleeps. Afterwards the request is handled as if
      // there had been no fault.
      std::this_thread::sleep_for(std::chrono::milliseconds(fault.Value));
      return false;
    case TLocalServiceFault::lsfDropConnection:
      DropConnection(request);
      // Status 0 in the log means that the client got no answer. The 500 is for the library, which
      // still finishes the response on a connection that is already down.
      record.Status = 0;
      response.status = 500;
      return true;
    case TLocalServiceFault::lsfStatus500:
      response.status = 500;
      response.set_content("Internal Server Error", "text/plain");
      record.Status = 500;
      return true;
    case TLocalServiceFault::lsfEmptyBody:
      response.status = 200;
      response.set_content("", "text/xml");
      record.Status = 200;
      return true;
    default:
      return false;
  }
}

void TLocalService::TImpl::HandleRequest(const httplib::Request& request, httplib::Response& response,
                                         bool native) {
  TLocalServiceRequest record;
  Begin(request, record);
  record.Native = native;

  // Checked before a fault is taken, so an overlong request leaves the queue as it was. The length
  // counts the path and the query together.
  if (request.method == "GET" && request.target.size() > Options.MaxGetTargetLength) {
    response.status = 414;
    response.set_content("Request-URI Too Long", "text/plain");
    record.Status = 414;
    Record(std::move(record));
    return;
  }

  std::optional<TFaultEntry> shaping;
  if (ApplyFault(request, response, record, shaping)) {
    Record(std::move(record));
    return;
  }
  const bool malformed = shaping && shaping->Fault == TLocalServiceFault::lsfMalformedXml;
  // Empty for lsfTrickle and lsfCutAnswer as well, so those send the normal answer and change only
  // the way it is delivered.
  const std::string hostile = shaping ? LocalServiceHostilePayload(shaping->Fault, shaping->Value) : std::string();

  // The value after "data=" is taken literally: "+" and "&" are part of it. A GET target may
  // carry %XX escapes for what cannot stand in a request line.
  std::string failure;
  if (request.method == "GET") {
    const size_t at = request.target.find("?data=");
    // The marker has six characters, so the data starts at at + 6: for /x?data=abc the position is
    // 2 and the data starts at 8. Everything to the end belongs to it, which is why the library's
    // parsed parameters are not used.
    if (at != std::string::npos) record.Data = UnescapeHttpQueryText(request.target.substr(at + 6));
    else failure = "The request carries no data.";
  } else if (request.body.compare(0, 5, "data=") == 0) {
    // A posted body is taken without any unescaping, unlike a GET target.
    record.Data = request.body.substr(5);
  } else {
    failure = "The request carries no data.";
  }

  if (failure.empty()) {
    try {
      // From here on failure guards each step: the first one that fails gives the message, and the
      // later ones are skipped.
      record.Envelope = native ? DecryptText(record.Data, true) : record.Data;
    } catch (const std::exception& error) {
      failure = std::string("The request could not be deciphered: ") + error.what();
    }
  }
  if (failure.empty() && !ParseEnvelope(record.Envelope, record.EnvelopeAttributes, record.RequestXml)) {
    failure = "The request envelope is not valid.";
  }
  std::optional<TStoreLogin> login;
  if (failure.empty()) {
    record.RootName = RootLocalName(record.RequestXml);
    try {
      login = Store->Login(record.Attribute("username"));
      // The stored password is enciphered and compared with the enciphered text of the envelope,
      // so nothing has to be deciphered here. This works only because equal passwords give equal
      // text. An empty password attribute is refused before the comparison.
      record.PasswordAccepted = login && !record.Attribute("password").empty() &&
                                EncryptText(login->Password, true) == record.Attribute("password");
    } catch (const std::exception& error) {
      failure = std::string("The password could not be checked: ") + error.what();
    }
    // With CheckPasswords off the request goes on, but the record still says that the password was
    // not accepted, and Answer gets an empty user id.
    if (failure.empty() && Options.CheckPasswords && !record.PasswordAccepted) {
      failure = "Invalid user name or password.";
    }
  }

  std::string head;
  std::string payload;
  std::string sideBlocks;
  // Taken once, so that a head replaced further down carries the same time as the first.
  const std::string time = UTCText(Now());
  // A failed request does not use up a queued head. When a queued head is used it travels without
  // a payload, and no handler runs.
  if (!failure.empty()) {
    head = ErrorHeadAt(time, failure);
  } else if (!NextHead(head)) {
    head = NormalHeadAt(time);
    // This text and the hostile payloads take the place of the handler's answer. Answer is not
    // called, so the request changes nothing in the store.
    if (malformed) {
      payload = "<qn:broken xmlns:qn=\"quarnel-node-2.2\"><unclosed";
    } else if (!hostile.empty()) {
      payload = hostile;
    } else {
      std::string error;
      // The user id is passed only when the password matched, so a handler sees an empty id for
      // everyone else.
      payload = Answer(record, login && record.PasswordAccepted ? login->UserId : std::string(), error);
      if (!error.empty()) {
        head = ErrorHeadAt(time, error);
        payload.clear();
      }
    }
    // These two blocks are taken out of the payload because they follow it in plain text even on
    // the native road, while the payload is enciphered. Left inside, they would be enciphered with
    // it. The pulse comes first whatever their order was.
    std::string pulse = CutBlock(payload, "<qn:pulse", "</qn:pulse>");
    std::string pages = CutBlock(payload, "<qn:pages", "</qn:pages>");
    payload = std::string(TrimView(payload));
    sideBlocks = pulse + pages;
  }

  // The log keeps the readable answer, before compression and enciphering, so that tests can
  // compare it on both roads.
  record.Answer = head + "</sv>" + payload + sideBlocks;
  std::string wire = payload;
  if (native && !payload.empty()) {
    try {
      // Compression has to come first, since enciphered text hardly shrinks. An empty payload is
      // sent as nothing at all.
      wire = EncryptText(CompressString(payload, true), true);
    } catch (const std::exception& error) {
      // The error head takes the place of the whole answer, side blocks included, so that no
      // half-built answer goes out.
      head = ErrorHeadAt(time, std::string("The answer could not be enciphered: ") + error.what());
      wire.clear();
      sideBlocks.clear();
    }
  }
  // Refusals and errors travel with status 200 as well; the client learns of them from the head.
  response.status = 200;
  const char* contentType = native ? "text/plain" : "text/xml; charset=utf-8";
  // The two providers below run after this method has returned, so the body is shared with them
  // instead of being a local they would outlive.
  auto body = std::make_shared<std::string>(head + "</sv>" + wire + sideBlocks);
  if (shaping && shaping->Fault == TLocalServiceFault::lsfTrickle) {
    // The pause applies to each byte: an answer of 300 bytes with a value of 10 takes about three
    // seconds. Without a positive value it is one second per byte.
    const int pauseMs = shaping->Value > 0 ? shaping->Value : 1000;
    response.set_chunked_content_provider(contentType, [body, pauseMs](size_t offset, httplib::DataSink& sink) {
      if (offset >= body->size()) {
        sink.done();
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
      // The library moves offset on by what was written and calls again, so each call sends
      // exactly one byte.
      return sink.write(body->data() + offset, 1);
    });
  } else if (shaping && shaping->Fault == TLocalServiceFault::lsfCutAnswer) {
    // The whole length is announced; half of it comes, then the connection closes.
    response.set_content_provider(body->size(), contentType, [body](size_t offset, size_t, httplib::DataSink& sink) {
      const size_t half = body->size() / 2;
      // For a body of 101 bytes half is 50: the first call writes 50 bytes, the second finds
      // offset 50 and returns false, which makes the library give up the connection.
      if (offset >= half) return false;
      return sink.write(body->data() + offset, half - offset);
    });
  } else {
    response.set_content(*body, contentType);
  }
  record.Status = 200;
  // The entry is made before the library sends the answer, so a client that has received it finds
  // its request in the log.
  Record(std::move(record));
}

void TLocalService::TImpl::HandleUpload(const httplib::Request& request, httplib::Response& response) {
  TLocalServiceRequest record;
  Begin(request, record);
  std::optional<TFaultEntry> shaping;
  if (ApplyFault(request, response, record, shaping)) {
    Record(std::move(record));
    return;
  }
  const bool malformed = shaping && shaping->Fault == TLocalServiceFault::lsfMalformedXml;

  const httplib::MultipartFormData* file = nullptr;
  // The field named file is preferred. Failing that, the first part counts, whatever its field is
  // called.
  const auto named = request.files.find("file");
  if (named != request.files.end()) file = &named->second;
  else if (!request.files.empty()) file = &request.files.begin()->second;

  std::string failure;
  if (!file) {
    failure = "The upload carries no file.";
  } else {
    record.UploadFileName = file->filename;
    record.UploadSize = file->content.size();
    // Only the base name reaches the file system.
    const std::string base = BaseFileName(file->filename);
    if (base.empty()) {
      failure = "The upload's file name is not valid.";
    } else {
      // The content is kept twice: as a file in the upload folder, for tests that look at the
      // disk, and in the store, from which HandleDownload serves it.
      record.StoredFile = UploadFolder + "/" + base;
      if (!WriteFileNoFollow(record.StoredFile, file->content)) {
        failure = "The upload could not be stored.";
        // StoredFile stays set only when a file was really written.
        record.StoredFile.clear();
      } else {
        try {
          Store->PutFile(base, file->content, {});
        } catch (const std::exception&) {
          failure = "The upload could not be stored.";
        }
      }
    }
  }

  if (!failure.empty()) {
    // An upload reports its failure through the HTTP status, not through a head as the envelope
    // road does.
    response.status = 400;
    response.set_content(failure, "text/plain");
    record.Status = 400;
  } else {
    // The malformed answer comes after the file has been stored, so the fault spoils only the
    // reply. Otherwise an answer set for the name upload goes before the fixture file.
    std::string answer = malformed ? std::string("<qn:broken><unclosed") : Fixture("upload");
    record.Answer = answer;
    response.status = 200;
    response.set_content(answer, "text/xml; charset=utf-8");
    record.Status = 200;
  }
  Record(std::move(record));
}

void TLocalService::TImpl::HandleDownload(const httplib::Request& request, httplib::Response& response) {
  TLocalServiceRequest record;
  Begin(request, record);
  std::optional<TFaultEntry> shaping;
  if (ApplyFault(request, response, record, shaping)) {
    Record(std::move(record));
    return;
  }
  const bool malformed = shaping && shaping->Fault == TLocalServiceFault::lsfMalformedXml;
  // The name is cut down in the same way as on upload, so both roads arrive at the same key in the
  // store. An unusable name is answered like an unknown file.
  const std::string name = BaseFileName(request.get_param_value("file"));
  std::optional<std::string> content;
  if (!name.empty()) content = Store->File(name);
  if (!content) {
    response.status = 404;
    response.set_content("The file is not known to the service.", "text/plain");
  } else {
    response.status = 200;
    response.set_content(malformed ? std::string("<qn:broken><unclosed") : *content, "application/octet-stream");
  }
  record.Status = response.status;
  Record(std::move(record));
}

void TLocalService::TImpl::HandleControl(const httplib::Request& request, httplib::Response& response) {
  // The routes admit only paths that begin with this prefix, so the rest is the command:
  // /_control/head gives head.
  const std::string what = request.path.substr(std::string("/_control/").size());
  response.status = 200;
  if (what == "head" && request.method == "POST") {
    std::lock_guard<std::mutex> guard(Lock);
    // The body becomes a head as it is, so it must leave the sv element open, as with
    // PushStatusHead.
    Heads.push_back(request.body);
  } else if (what == "fault" && request.method == "POST") {
    std::istringstream words(request.body);
    std::string name;
    int delay = 0;
    // The number may be left out. It is 0 then, which makes the faults that need a size or a pause
    // use their defaults: the body trickle alone means one second per byte.
    words >> name >> delay;
    TLocalServiceFault fault;
    if (!LocalServiceFaultOfName(name, fault)) {
      response.status = 400;
      response.set_content("unknown fault", "text/plain");
      return;
    }
    std::lock_guard<std::mutex> guard(Lock);
    Faults.push_back({fault, delay});
  } else if (what == "answer" && request.method == "POST" && request.has_param("root")) {
    std::lock_guard<std::mutex> guard(Lock);
    Answers[request.get_param_value("root")] = FixturePayload(request.body);
  } else if (what == "reset" && request.method == "POST") {
    // Clears the same four things as TLocalService::Reset. The clock, the store and the uploaded
    // files stay.
    std::lock_guard<std::mutex> guard(Lock);
    Heads.clear();
    Faults.clear();
    Answers.clear();
    Log.clear();
  } else if (what == "log" && request.method == "GET") {
    std::lock_guard<std::mutex> guard(Lock);
    std::string text;
    for (const TLocalServiceRequest& entry : Log) {
      text += entry.Method + " " + entry.Path + " " + (entry.RootName.empty() ? "-" : entry.RootName) + " " +
              std::to_string(entry.Status) + "\n";
    }
    response.set_content(text, "text/plain");
    // Returns here because the line at the end would replace the log with ok.
    return;
  } else {
    response.status = 404;
  }
  response.set_content(response.status == 200 ? "ok" : "unknown control", "text/plain");
}

void InitializeLocalService() {
  // The client's start-up hub sets the declarations; a test that runs the client in this process
  // may have set them already.
  if (GQVDataObjectXMLNamespaces.empty()) GQVDataObjectXMLNamespaces = QuarnelDataNamespaceDeclarations;
  RegisterHandlerDataObjects();
}

TLocalService::TLocalService(TLocalServiceOptions options)
    : FOptions(std::move(options)), FImpl(std::make_unique<TImpl>()) {
  InitializeLocalService();
  // The default is filled in before the options are copied, so that the service and its TImpl read
  // the same folder.
  if (FOptions.DataFolder.empty()) FOptions.DataFolder = DefaultLocalServiceDataFolder();
  FImpl->Options = FOptions;
  // Opening and seeding happen here and not in Start, so a test can prepare the store before the
  // first request.
  FImpl->OpenStore();
}

TLocalService::~TLocalService() {
  // The server has to be down first: its threads use FImpl and may still be writing to the upload
  // folder.
  Stop();
  // Only a folder made by Start is removed; one named in the options belongs to the caller. The
  // error is dropped because a destructor must not throw.
  if (FOwnsUploadFolder) {
    std::error_code ignored;
    std::filesystem::remove_all(FUploadFolder, ignored);
  }
}

void TLocalService::Start() {
  if (FImpl->Server) throw ELocalServiceError("the service is already running");
  // A dropped connection must not end the process when the server writes to it.
  signal(SIGPIPE, SIG_IGN);

  // The folder is chosen once. A later Start after a Stop uses the same one, with the files
  // already in it.
  if (FUploadFolder.empty()) {
    if (FOptions.UploadFolder.empty()) {
      FUploadFolder = MakePrivateTempFolder();
      FOwnsUploadFolder = true;
    } else {
      FUploadFolder = FOptions.UploadFolder;
    }
  }
  FImpl->UploadFolder = FUploadFolder;

  std::unique_ptr<httplib::Server> server;
  if (FOptions.Https) {
    auto secure = std::make_unique<httplib::SSLServer>(FOptions.CertFile.c_str(), FOptions.KeyFile.c_str());
    // The library reports a bad certificate or key only through is_valid; without this check the
    // failure would show up later and without the file's name.
    if (!secure->is_valid()) throw ELocalServiceError("the certificate or key cannot be used: " + FOptions.CertFile);
    server = std::move(secure);
  } else {
    server = std::make_unique<httplib::Server>();
  }

  // The handlers keep a plain pointer. It stays good because FImpl lives as long as the service,
  // and the destructor joins the server's thread before FImpl goes.
  TImpl* impl = FImpl.get();
  const auto requestHandler = [impl](const httplib::Request& request, httplib::Response& response) {
    impl->HandleRequest(request, response, request.path == LocalServiceNativePath);
  };
  const std::string requestPattern = "/quarnelisapi/quarnelisapi\\.dll/(ssl|main)";
  server->Get(requestPattern, requestHandler);
  // The body is read here: the library refuses a form-encoded body above 8 KB before a plain
  // handler sees it, and every envelope is posted form-encoded (a whole workflow is larger).
  // Reading stops at MaxBodyLength, which is answered as the library answers it.
  server->Post(requestPattern, [impl](const httplib::Request& request, httplib::Response& response,
                                      const httplib::ContentReader& content) {
    // The request is constant and came without its body, so a copy takes the body piece by piece
    // and is then handled like any other.
    httplib::Request whole = request;
    const bool read = content([&whole](const char* data, size_t length) {
      whole.body.append(data, length);
      return true;
    });
    if (!read) {
      response.status = 413;
      response.set_content("Payload Too Large", "text/plain");
      return;
    }
    impl->HandleRequest(whole, response, request.path == LocalServiceNativePath);
  });
  server->Post("/quarnelisapi/attachments/upload\\.asp",
               [impl](const httplib::Request& request, httplib::Response& response) {
                 impl->HandleUpload(request, response);
               });
  const auto downloadHandler = [impl](const httplib::Request& request, httplib::Response& response) {
    impl->HandleDownload(request, response);
  };
  server->Get("/quarnelisapi/attachments/download\\.asp", downloadHandler);
  server->Post("/quarnelisapi/attachments/download\\.asp", downloadHandler);
  // The portal's sign-on post leads to the page it names when that is this service's library
  // page or one of its help pages; it redirects nowhere else.
  server->Post(LocalServicePortalSignOnPath, [https = FOptions.Https](const httplib::Request& request,
                                                                       httplib::Response& response) {
    const std::string target = request.has_param("SSORedirect") ? request.get_param_value("SSORedirect") : "";
    const std::string origin = std::string(https ? "https://" : "http://") + request.get_header_value("Host");
    const std::string library = origin + LocalServicePortalLibraryPath;
    const std::string help = origin + LocalServicePortalHelpPath;
    // The library page must match exactly, while a help address only has to begin with the help
    // path; rfind with position 0 is a test for a prefix.
    if (target != library && target.rfind(help, 0) != 0) {
      response.status = 404;
      response.set_content("<html><head><title>Not served</title></head><body><p>This page is not served here."
                           "</p></body></html>",
                           "text/html; charset=UTF-8");
      return;
    }
    // 303 makes the browser fetch the target with GET instead of posting the form again.
    response.set_redirect(target, 303);
  });
  server->Get(LocalServicePortalLibraryPath, [](const httplib::Request&, httplib::Response& response) {
    response.set_content("<html><head><meta charset=\"UTF-8\"><title>Resource Library</title></head><body>"
                         "<h1>Resource Library</h1><p>Guides and templates for the sample subdomain.</p>"
                         "</body></html>",
                         "text/html; charset=UTF-8");
  });
  // The help's contents, and its topics by number; any other name under it is not served.
  server->Get(std::string(LocalServicePortalHelpPath) + ".*", [](const httplib::Request& request,
                                                                  httplib::Response& response) {
    const std::string name = request.path.substr(std::string(LocalServicePortalHelpPath).size());
    // Compiled once and shared by the requests. The pattern must match the whole name:
    // topic_12.htm gives topic 12, and topic_x.htm gets the 404. As only digits are captured, they
    // go into the page without escaping.
    static const std::regex topicName("topic_([0-9]{1,9})\\.htm");
    std::smatch topic;
    std::string body;
    if (name.empty()) body = "<p>Contents of the desktop client's help for the sample subdomain.</p>";
    else if (std::regex_match(name, topic, topicName)) body = "<p>Help topic " + topic[1].str() + ".</p>";
    if (body.empty()) {
      response.status = 404;
      response.set_content("<html><head><title>Not served</title></head><body><p>This page is not served here."
                           "</p></body></html>",
                           "text/html; charset=UTF-8");
      return;
    }
    response.set_content("<html><head><meta charset=\"UTF-8\"><title>Bidvane Help</title></head><body>"
                         "<h1>Bidvane Help</h1>" + body + "</body></html>",
                         "text/html; charset=UTF-8");
  });
  // The analytics portal signs on the user whose name and password the post carries and sends
  // the browser on to the portal page it names on this service; anyone else gets the portal's
  // refusal, whose address carries its message.
  server->Post(LocalServiceAnalysisSignOnPath, [impl, https = FOptions.Https](const httplib::Request& request,
                                                                            httplib::Response& response) {
    // A missing field reads as empty, so the checks below need no separate case for it.
    const auto field = [&request](const char* name) {
      return request.has_param(name) ? request.get_param_value(name) : std::string();
    };
    const std::string origin = std::string(https ? "https://" : "http://") + request.get_header_value("Host");
    const std::string target = field("SSORedirect");
    const std::optional<TStoreLogin> login = impl->Store->Login(field("username"));
    // This form carries the plain password, so it is compared directly with the stored one. An
    // empty password is not accepted, even for a login that has none.
    const bool known = login && !field("password").empty() && login->Password == field("password");
    if (!known || field("SSOApp") != "lumivax" || target.rfind(origin + LocalServiceAnalysisPortalPath, 0) != 0) {
      response.set_redirect(origin + LocalServiceAnalysisRefusedPath + "?message=Ticket%20could%20not%20be%20validated",
                            303);
      return;
    }
    response.set_redirect(target, 303);
  });
  server->Get(std::string(LocalServiceAnalysisPortalPath) + ".*", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(
        "<html><head><meta charset=\"UTF-8\"><title>Lumivax</title></head><body>"
        "<p><a id=\"LinkLogout\" href=\"/analysis/Logout.aspx\">Log out</a></p>"
        "<select name=\"docpicker\"><option value=\"-1\">Choose a dashboard</option>"
        "<option value=\"1\">Supplier scorecards 2026</option></select>"
        "<table id=\"MainMain\"><tr><td><span id=\"Tools\" style=\"display: none\">Tools</span></td></tr>"
        "<tr><td><h1>Supplier scorecards 2026</h1><p>Average score by quarter: Q1 78, Q2 82, Q3 85.</p></td></tr>"
        "</table></body></html>",
        "text/html; charset=UTF-8");
  });
  server->Get(LocalServiceAnalysisRefusedPath, [](const httplib::Request&, httplib::Response& response) {
    response.set_content("<html><head><meta charset=\"UTF-8\"><title>Lumivax</title></head><body>"
                         "<p>Ticket could not be validated.</p></body></html>",
                         "text/html; charset=UTF-8");
  });
  // The scorecard evaluation pages: signed in by a post, shown and saved with the store.
  const auto scorecardPages = [impl, https = FOptions.Https](const httplib::Request& request,
                                                               httplib::Response& response) {
    TScorecardPageRequest page;
    page.Method = request.method;
    page.Path = request.path;
    page.Origin = std::string(https ? "https://" : "http://") + request.get_header_value("Host");
    for (const auto& [name, value] : request.params) page.Params.emplace_back(name, value);
    page.Cookie = request.get_header_value("Cookie");
    TScorecardPageAnswer answer;
    try {
      answer = ScorecardPage(*impl->Store, page, impl->Now());
    } catch (const std::exception& error) {
      answer.Status = 400;
      // The message may quote text from the request, so it is escaped before it goes into the
      // page.
      answer.Body = std::string("<html><head><title>Refused</title></head><body><p>") + XMLEncode(error.what()) +
                    "</p></body></html>";
    }
    response.set_header("Cache-Control", "no-store");
    if (!answer.SetCookie.empty()) response.set_header("Set-Cookie", answer.SetCookie);
    if (!answer.Location.empty()) {
      // A page that names a location but leaves the status at 200 gets 303; any other status it
      // chose is kept.
      response.set_redirect(answer.Location, answer.Status == 200 ? 303 : answer.Status);
      return;
    }
    response.status = answer.Status;
    response.set_content(answer.Body, "text/html; charset=UTF-8");
  };
  server->Get(ScorecardPagesPattern, scorecardPages);
  server->Post(ScorecardPagesPattern, scorecardPages);
  // The company profile editor page, with the store and the clock of the envelope road.
  const auto profileEditor = [impl, https = FOptions.Https](const httplib::Request& request,
                                                            httplib::Response& response) {
    // The editor page uses the same kind of call as the envelope handlers, which needs a record.
    // It is filled by hand with what a page request has, and is not added to the log.
    TLocalServiceRequest record;
    record.Method = request.method;
    record.Path = request.path;
    record.Https = https;
    record.Headers = {{"Host", request.get_header_value("Host")}};
    std::function<TDateTime()> clock;
    {
      // Copied under the lock, as in Now, and called later without it.
      std::lock_guard<std::mutex> guard(impl->Lock);
      clock = impl->Clock;
    }
    TServiceCall call{*impl->Store, record, "", [impl](const std::string& rootName) { return impl->FixtureFile(rootName); },
                      clock, impl->Options.MailboxFolder};
    TScorecardPageRequest page;
    page.Method = request.method;
    page.Path = request.path;
    for (const auto& [name, value] : request.params) page.Params.emplace_back(name, value);
    TScorecardPageAnswer answer;
    try {
      answer = ProfileEditorPage(call, page);
    } catch (const std::exception& error) {
      answer.Status = 400;
      answer.Body = std::string("<html><head><title>Refused</title></head><body><p>") + XMLEncode(error.what()) +
                    "</p></body></html>";
    }
    response.set_header("Cache-Control", "no-store");
    if (!answer.Location.empty()) {
      response.set_redirect(answer.Location, 303);
      return;
    }
    response.status = answer.Status;
    response.set_content(answer.Body, "text/html; charset=UTF-8");
  };
  server->Get(ProfileEditorPath, profileEditor);
  server->Post(ProfileEditorPath, profileEditor);
  // The live-event page's script asks this from its own page (another origin): the answer says
  // no more than every attendee's poll carries.
  server->Get(LiveEventStatePath, [impl](const httplib::Request& request, httplib::Response& response) {
    // A request without the parameter is answered like one for an event that is not known: 404
    // with an empty object.
    const std::optional<std::string> state =
        request.has_param("liveeventid") ? LiveEventState(*impl->Store, request.get_param_value("liveeventid"))
                                         : std::nullopt;
    response.set_header("Access-Control-Allow-Origin", "*");
    response.set_header("Cache-Control", "no-store");
    if (!state) {
      response.status = 404;
      response.set_content("{}", "application/json");
      return;
    }
    response.set_content(*state, "application/json");
  });
  server->set_payload_max_length(FOptions.MaxBodyLength);
  const auto controlHandler = [impl](const httplib::Request& request, httplib::Response& response) {
    impl->HandleControl(request, response);
  };
  server->Get("/_control/.*", controlHandler);
  server->Post("/_control/.*", controlHandler);
  // Head and body go in separate writes; Nagle's delay would hold the body of every answer.
  server->set_tcp_nodelay(true);
  // Catches what the handlers above let through, so that an exception costs one request and not
  // the server.
  server->set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
    response.status = 500;
    response.set_content("Internal Server Error", "text/plain");
  });

  if (FOptions.Port == 0) {
    FPort = server->bind_to_any_port("127.0.0.1");
  } else {
    // bind_to_any_port returns the port or a negative number, while bind_to_port returns a bool.
    // Both are brought to one form, so a single check covers them.
    FPort = server->bind_to_port("127.0.0.1", FOptions.Port) ? FOptions.Port : -1;
  }
  if (FPort <= 0) throw ELocalServiceError("cannot listen on 127.0.0.1:" + std::to_string(FOptions.Port));

  // The server is handed over only after the bind succeeded. If anything above throws, Server
  // stays null and Start can be called again.
  FImpl->Server = std::move(server);
  httplib::Server* running = FImpl->Server.get();
  // The port was bound before the thread starts, so FPort and BaseUrl are already settled when
  // Start returns.
  FThread = std::thread([running] { running->listen_after_bind(); });
  // stop() before the accept loop runs would be missed.
  while (!running->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void TLocalService::Stop() {
  // Makes a second Stop, or one without a Start, do nothing; the destructor relies on this.
  if (!FImpl->Server) return;
  FImpl->Server->stop();
  // Idle kept-alive connections would hold the server's workers for their whole time-out.
  CloseAcceptedConnections(FPort);
  // The order matters: stop ends the accept loop, the shutdown above wakes workers that wait on
  // idle connections, and the join waits for them. Only then may the server be destroyed, because
  // the thread uses it through a plain pointer.
  if (FThread.joinable()) FThread.join();
  FImpl->Server.reset();
}

// Meaningful only after Start. When the options ask for port 0, a restart may give a different
// port, so the text should not be kept across one.
std::string TLocalService::Host() const { return "127.0.0.1:" + std::to_string(FPort); }

std::string TLocalService::BaseUrl() const { return (FOptions.Https ? "https://" : "http://") + Host(); }

void TLocalService::PushStatusHead(std::string head) {
  std::lock_guard<std::mutex> guard(FImpl->Lock);
  // The head must leave its sv element open, as the makers further down do, since the closing tag
  // is added when it is sent.
  FImpl->Heads.push_back(std::move(head));
}

void TLocalService::PushFault(TLocalServiceFault fault, int value) {
  std::lock_guard<std::mutex> guard(FImpl->Lock);
  FImpl->Faults.push_back({fault, value});
}

bool LocalServiceFaultOfName(const std::string& name, TLocalServiceFault& fault) {
  // The names a control request may use for a fault. An unknown name returns false and leaves the
  // argument unchanged.
  static const std::pair<const char*, TLocalServiceFault> names[] = {
      {"delay", TLocalServiceFault::lsfDelay},          {"drop", TLocalServiceFault::lsfDropConnection},
      {"malformed", TLocalServiceFault::lsfMalformedXml}, {"500", TLocalServiceFault::lsfStatus500},
      {"empty", TLocalServiceFault::lsfEmptyBody},      {"deep", TLocalServiceFault::lsfDeepNesting},
      {"hugetext", TLocalServiceFault::lsfHugeText},    {"many", TLocalServiceFault::lsfManyElements},
      {"wrong", TLocalServiceFault::lsfWrongElement},   {"trickle", TLocalServiceFault::lsfTrickle},
      {"cut", TLocalServiceFault::lsfCutAnswer},
  };
  for (const auto& [known, value] : names) {
    if (name == known) {
      fault = value;
      return true;
    }
  }
  return false;
}

// Builds payloads that are well-formed but hard on a reader. A value of zero or less selects the
// default size. Faults without a payload of their own give an empty string, which HandleRequest
// takes as a sign to answer normally.
std::string LocalServiceHostilePayload(TLocalServiceFault fault, int value) {
  const std::string open = "<qn:r xmlns:qn=\"quarnel-node-2.2\">";
  const std::string close = "</qn:r>";
  switch (fault) {
    case TLocalServiceFault::lsfDeepNesting: {
      const size_t depth = value > 0 ? static_cast<size_t>(value) : 100000;
      std::string text = open;
      // Each level costs seven characters, three to open and four to close, so a depth of 2 needs
      // 14 besides the root. Reserving them at once avoids repeated copying at large depths.
      text.reserve(open.size() + depth * 7 + close.size());
      for (size_t i = 0; i < depth; ++i) text += "<a>";
      for (size_t i = 0; i < depth; ++i) text += "</a>";
      return text + close;
    }
    case TLocalServiceFault::lsfHugeText: {
      const size_t bytes = value > 0 ? static_cast<size_t>(value) : size_t{20} * 1000 * 1000;
      return open + "<t>" + std::string(bytes, 'A') + "</t>" + close;
    }
    case TLocalServiceFault::lsfManyElements: {
      // The size includes the root's start tag of 34 characters, and the loop stops at the first
      // length that reaches it: for 40 bytes it goes 34, 38, 42, which is two elements. The result
      // can pass the asked size by up to three characters, plus the closing tag.
      const size_t bytes = value > 0 ? static_cast<size_t>(value) : size_t{64} * 1024 * 1024;
      std::string text = open;
      text.reserve(open.size() + bytes + close.size());
      while (text.size() < bytes) text += "<i/>";
      return text + close;
    }
    case TLocalServiceFault::lsfWrongElement:
      // A small, well-formed answer whose element is not the one that was asked for.
      return open + "<t>A</t>" + close;
    default:
      return {};
  }
}

void TLocalService::SetAnswer(const std::string& rootName, std::string payload) {
  std::lock_guard<std::mutex> guard(FImpl->Lock);
  // Replaces an earlier answer for the same name. The text is cleaned like a fixture file, so a
  // test may pass one with a declaration and leading comments.
  FImpl->Answers[rootName] = FixturePayload(payload);
}

void TLocalService::SetClock(std::function<TDateTime()> clock) {
  std::lock_guard<std::mutex> guard(FImpl->Lock);
  // The clock is called from the server's threads, possibly from several at once, so it must allow
  // that. An empty function brings back the machine's clock.
  FImpl->Clock = std::move(clock);
}

void TLocalService::SetUser(const std::string& userName, std::string plainPassword) {
  // The user id is passed empty, unlike a login from users.txt, which can name one.
  FImpl->Store->PutLogin({userName, std::move(plainPassword), {}}, true);
}

// The reference is valid as long as the service is, through Stop and Start as well.
TLocalStore& TLocalService::Store() { return *FImpl->Store; }

void TLocalService::Reset() {
  // All four are cleared under one lock, so no request sees a half-reset service. The clock, the
  // store and its logins stay.
  std::lock_guard<std::mutex> guard(FImpl->Lock);
  FImpl->Heads.clear();
  FImpl->Faults.clear();
  FImpl->Answers.clear();
  FImpl->Log.clear();
}

std::vector<TLocalServiceRequest> TLocalService::Requests() const {
  std::lock_guard<std::mutex> guard(FImpl->Lock);
  // Returns a copy made under the lock, so the caller can walk through it while further requests
  // arrive.
  return FImpl->Log;
}

std::size_t TLocalService::RequestCount() const {
  std::lock_guard<std::mutex> guard(FImpl->Lock);
  return FImpl->Log.size();
}

TLocalServiceRequest TLocalService::LastRequest() const {
  std::lock_guard<std::mutex> guard(FImpl->Lock);
  // An empty log has no last element to return, so the caller gets an exception instead of
  // undefined behaviour.
  if (FImpl->Log.empty()) throw ELocalServiceError("no request has arrived");
  return FImpl->Log.back();
}

void TLocalService::ClearRequests() {
  std::lock_guard<std::mutex> guard(FImpl->Lock);
  FImpl->Log.clear();
}

std::string TLocalService::NormalHead() { return NormalHeadAt(ServerTimeText()); }

std::string TLocalService::ErrorHead(std::string_view text) { return ErrorHeadAt(ServerTimeText(), text); }

TDateTime TLocalService::SampleTime(TDateTime written) {
  // Moves a time as it is written in the fixtures by the store's fixed shift, so a test can
  // compare it with what the service returns. If no request has fixed the shift yet, this call
  // does.
  return written + FixSampleClock(*FImpl->Store, FImpl->Now());
}

std::string TLocalService::RedirectHead(std::string_view href) {
  // The address is escaped as an attribute value, quotes included. The head carries no text and,
  // like the others, leaves its element open.
  return "<sv td=\"" + ServerTimeText() + "\" error=\"true\" type=\"redirect\" href=\"" + XmlEscape(href, true) + "\">";
}

std::string TLocalService::UpgradeHead(std::string_view updriftHref, std::string_view text) {
  return "<sv td=\"" + ServerTimeText() + "\" error=\"true\" type=\"upgrade\" updrifthref=\"" +
         XmlEscape(updriftHref, true) + "\">" + XmlEscape(text, false);
}

std::string TLocalService::PasswordExpiredHead(std::string_view text) {
  return "<sv td=\"" + ServerTimeText() + "\" error=\"true\" type=\"passwordexpired\">" + XmlEscape(text, false);
}

std::unique_ptr<TLocalService> StartTestService(bool https, TLocalServiceOptions options) {
  options.Https = https;
  // The shared certificate steps in only when the caller named none; one given in the options is
  // used with its own key.
  if (https && options.CertFile.empty()) {
    const TTestCertificate& certificate = SharedTestCertificate();
    options.CertFile = certificate.CertFile;
    options.KeyFile = certificate.KeyFile;
  }
  auto service = std::make_unique<TLocalService>(std::move(options));
  // The service is already listening when it is returned, so its address can be used at once. If
  // Start throws, the service is destroyed with the exception.
  service->Start();
  return service;
}
