/*
 * Does the shell's supporting work: packing XML, shaping text and file names, building links,
 * fetching user, company and profile nodes, exporting, and opening addresses on the desktop. User
 * and company nodes are looked up under the given node first, requested through the server session
 * when absent, and then kept in the tree. Opening runs from ShellOpen through the address check to
 * LaunchDesktopProgram, which calls an installed launcher or else DefaultLauncher. The launcher is
 * guarded by a mutex, while the session, permissions and stylesheets are reached as globals with
 * no lock taken here.
 */
#include "client/core/UnitQuarnelShellUtilities.h"

#include <cctype>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <utility>

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitModuleEntryPoints.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelCompression.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "platform/os/Process.h"
#include "platform/rtl/MainLoop.h"
#include "platform/rtl/RunFiles.h"
#include "platform/rtl/SysUtils.h"

namespace fs = std::filesystem;

namespace {

// GetChildOrRequest and RequestProfile spell this URI out again inside their request literals, so
// the three places must change together. FindServiceChild ignores elements outside this namespace.
constexpr const char* QuarnelNodeNamespace = "quarnel-node-2.2";

std::string Tr(const char* literal) { return TranslateUtilitiesText(literal); }

// ---- UTF-8 --------------------------------------------------------------------------------------

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Counts the bytes that start a character, so a two-byte "é" adds 1. EllipsizeText measures in
// these units, while LimitFileNameLength measures in bytes.
size_t CodePointCount(std::string_view text) {
  size_t count = 0;
  for (char c : text)
    if (!IsContinuationByte(c)) ++count;
  return count;
}

// The first count characters.
std::string FirstCodePoints(std::string_view text, size_t count) {
  size_t at = 0;
  size_t seen = 0;
  while (at < text.size()) {
    if (!IsContinuationByte(text[at])) {
      // The stop comes at the lead byte of the next character, not right after the last wanted
      // one, so the continuation bytes of the last character are still taken in.
      if (seen == count) break;
      ++seen;
    }
    ++at;
  }
  return std::string(text.substr(0, at));
}

// At most maxBytes bytes, cut before a character that would not fit whole.
std::string CutUtf8(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  // The byte at cut is the first one dropped. While it is a continuation byte the cut would split
  // a character, so it moves back to the lead byte and drops that character whole.
  size_t cut = maxBytes;
  while (cut > 0 && IsContinuationByte(text[cut])) --cut;
  return std::string(text.substr(0, cut));
}

// ---- XML ----------------------------------------------------------------------------------------

// The first child element in the service's namespace with the local name.
TXMLNode FindServiceChild(const TXMLNode& node, std::string_view localName) {
  for (TXMLNode child = node.FirstChild(); child; child = child.NextSibling()) {
    // The match is on local name and namespace URI, never on the prefix, so a reply that binds
    // another prefix to the same URI is found as well.
    if (child.NodeType() != NODE_ELEMENT || child.BaseName() != localName) continue;
    if (child.NamespaceURI() == QuarnelNodeNamespace) return child;
  }
  return {};
}

TXMLNode RequestAnswer(const std::string& request) {
  TQuarnelServer& session = GlobalSession();
  const std::string reply = session.SendRequest(request);
  return session.ParseReply(reply);
}

// Works as a cache in the tree: a child that is already there is returned without a request, and a
// fetched answer is appended under node so that a later call can find it. A null node or an empty
// answer gives a null node.
TXMLNode GetChildOrRequest(const TXMLNode& node, const char* localName) {
  if (!node) return {};
  if (TXMLNode child = FindServiceChild(node, localName)) return child;
  const std::string request =
      Format("<qn:%s xmlns:qn=\"quarnel-node-2.2\" userid=\"%s\" />",
             {localName, QuarnelEscapeAttribute(node.GetAttribute("userid"))});
  const TXMLNode answer = RequestAnswer(request);
  if (!answer) return {};
  return AppendNodeCopy(answer, node);
}

int PermissionOfUserType(const TXMLNode& element) {
  // An absent or garbled type is an error, not a sponsor.
  return StrToInt(element.GetAttribute("permissionusertypeid")) == 0 ? 501 : 502;
}

// Adds the eq prefix (and qn) to a document's selection namespaces for a scope.
class TQuestionnaireNamespaces {
public:
  // Selection namespaces belong to the whole document, so the old value is saved here and put back
  // at the end of the scope. A prefix that is already declared keeps its binding, since add skips
  // it. With a null node FDocument stays empty and the destructor does nothing.
  explicit TQuestionnaireNamespaces(const TXMLNode& node) {
    if (!node) return;
    FDocument = node.OwnerDocument();
    FSaved = FDocument.SelectionNamespaces();
    std::string declarations = FSaved;
    auto add = [&](const std::string& prefix, const std::string& uri) {
      if (declarations.find("xmlns:" + prefix + "=") != std::string::npos) return;
      if (!declarations.empty()) declarations += ' ';
      declarations += "xmlns:" + prefix + "=\"" + uri + "\"";
    };
    add("qn", QuarnelNodeNamespace);
    add("eq", QuestionnaireURI(node));
    FDocument.SetSelectionNamespaces(declarations);
  }
  ~TQuestionnaireNamespaces() {
    if (!FDocument.IsEmpty()) {
      // A destructor must not let an exception out, least of all while another one is unwinding,
      // so a failed restore is swallowed.
      try {
        FDocument.SetSelectionNamespaces(FSaved);
      } catch (...) {
      }
    }
  }
  TQuestionnaireNamespaces(const TQuestionnaireNamespaces&) = delete;
  TQuestionnaireNamespaces& operator=(const TQuestionnaireNamespaces&) = delete;

  // The URI the document gives the eq prefix, else the program's own.
  static std::string QuestionnaireURI(const TXMLNode& node) {
    TXMLNode element = node.NodeType() == NODE_DOCUMENT ? node.OwnerDocument().DocumentElement() : node;
    // Climbs from the node towards the root and takes the URI of the nearest element that itself
    // uses the eq prefix; an xmlns:eq declaration on an element with another prefix is not looked
    // at. The walk ends at the document node, which is not an element.
    for (; element && element.NodeType() == NODE_ELEMENT; element = element.ParentNode())
      if (element.Prefix() == "eq" && !element.NamespaceURI().empty()) return element.NamespaceURI();
    return QuarnelQuestionnaireNamespaceURI;
  }

private:
  TXMLDocument FDocument;
  std::string FSaved;
};

TXMLNode RootElementOf(const TXMLNode& node) {
  if (node && node.NodeType() == NODE_DOCUMENT) return node.OwnerDocument().DocumentElement();
  return node;
}

// ---- Opening ------------------------------------------------------------------------------------

struct TShellOpenState {
  std::mutex Lock;
  TShellOpenLauncher Launcher;
};

TShellOpenState& ShellOpenState() {
  static TShellOpenState files;
  return files;
}

// The resolved absolute path; "" when it cannot be resolved.
std::string ResolvedPath(const std::string& path) {
  if (path.empty()) return {};
  std::error_code error;
  // weakly_canonical accepts a path whose last parts do not exist yet, so a missing file alone
  // does not give "".
  fs::path resolved = fs::weakly_canonical(fs::absolute(fs::path(path), error), error);
  if (error) return {};
  return resolved.string();
}

std::string PercentDecoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // An escape is decoded only when two hex digits follow the percent sign. "a%20b" becomes "a
    // b", while "50%" and "a%2" pass through unchanged.
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The local file an address names ("/path" or "file:///path"); "" for anything else.
std::string LocalFileOfAddress(const std::string& address) {
  if (!address.empty() && address[0] == '/') return address;
  if (SameText(address.substr(0, 7), "file://")) {
    std::string rest = address.substr(7);
    if (SameText(rest.substr(0, 9), "localhost")) rest = rest.substr(9);
    if (!rest.empty() && rest[0] == '/') return PercentDecoded(rest);
  }
  return {};
}

std::string SchemeOf(const std::string& address) {
  const size_t colon = address.find(':');
  if (colon == std::string::npos) return {};
  return LowerCase(address.substr(0, colon));
}

// How long xdg-open is watched for a failure; a program it started keeps it running.
constexpr int OpenerWatchTickMs = 250;
// 240 ticks of 250 ms make 60 seconds. After that the process is detached and a later failure goes
// unreported.
constexpr int OpenerWatchTicks = 240;

bool DefaultLauncher(const std::string& address, std::string& error) {
  auto process = std::make_shared<TProcess>();
  if (!process->Start({"xdg-open", address}, true)) {
    error = Format(Tr(SErrorNoDesktopOpener), {process->Error()});
    return false;
  }
  // Without a main loop there is no timer to poll with, so the process is let go at once and true
  // means no more than that xdg-open was started.
  TMainLoop* loop = InstalledMainLoop();
  if (!loop) {
    process->Detach();
    return true;
  }
  // xdg-open searches for a program before it gives up, so its failure comes later.
  auto timer = std::make_shared<int>(0);
  // The callback needs the timer's id to stop it, but the id is known only after StartTimer
  // returns. A shared integer lets the callback read the value assigned later, and the captured
  // process pointer keeps the process object alive between ticks.
  auto ticks = std::make_shared<int>(0);
  *timer = loop->StartTimer(OpenerWatchTickMs, [loop, process, timer, ticks, address] {
    if (process->WaitFor(0)) {
      loop->StopTimer(*timer);
      // DefaultLauncher has long since returned true, so a failure found here can reach the user
      // only through the session's UI. Without a session it is dropped.
      if (process->ExitStatus() != 0 && GQuarnelServer)
        GQuarnelServer->UI().ShowMessage(
            Format(Tr(SErrorOpenFailed), {address, Format(Tr(SErrorNoDesktopProgram), {IntToStr(process->ExitStatus())})}),
            TQuarnelMessageKind::mkError);
    } else if (++*ticks >= OpenerWatchTicks) {
      loop->StopTimer(*timer);
      process->Detach();
    }
  });
  return true;
}

}  // namespace

// ---- XML packing --------------------------------------------------------------------------------

void AppendPackedCData(const TXMLNode& element, const std::string& text) {
  // Compresses first and encrypts second; UnpackNodeXml undoes the two in the opposite order.
  // Order and flags must match on both sides, or packed nodes can no longer be read.
  const std::string packed = EncryptText(CompressString(text, true), true);
  element.AppendChild(element.OwnerDocument().CreateCDATASection(packed));
}

TXMLNode UnpackNodeXml(const TXMLNode& node) {
  const std::string xml = ExpandString(DecryptText(node.Text(), true), true);
  const TXMLNode parsed = LoadXML(xml, false);
  const TXMLNode parent = node.ParentNode();
  if (!parent) throw EXMLError("The packed node has no parent.");
  // The parsed tree belongs to another document and has to be imported before it can be inserted.
  // Inserting before the packed node and only then removing it keeps the position among the
  // siblings. Afterwards node is detached, so callers go on with the returned one.
  const TXMLNode inserted = parent.InsertBefore(parent.OwnerDocument().ImportNode(parsed, true), node);
  parent.RemoveChild(node);
  return inserted;
}

TXMLNode AppendXmlFromAttribute(const TXMLNode& element, const std::string& attributeName, bool remove) {
  const std::string value = GetAttribute(element, attributeName);
  if (value.empty()) return {};
  const TXMLNode parsed = LoadXML(value);
  const TXMLNode child = AppendNodeCopy(parsed, element);
  // The attribute goes only after its text was parsed and appended, so an exception on the way
  // leaves the data in place.
  if (remove) element.RemoveAttribute(attributeName);
  return child;
}

// ---- Text and file names --------------------------------------------------------------------------

std::string TextBeforeSlash(std::string_view text) {
  // Only the first slash splits: "a/b/c" gives "a" here and "b/c" in TextAfterSlash. Without a
  // slash the whole text counts as before and nothing as after.
  const size_t slash = text.find('/');
  return std::string(slash == std::string_view::npos ? text : text.substr(0, slash));
}

std::string TextAfterSlash(std::string_view text) {
  const size_t slash = text.find('/');
  return slash == std::string_view::npos ? std::string() : std::string(text.substr(slash + 1));
}

// Numbers columns from 1 as a spreadsheet does, in base 26 without a zero digit, which is why 1 is
// subtracted before each division. For 28, 27 % 26 = 1 gives "B" and 27 / 26 = 1 remains; that
// gives "A", so the result is "AB". Zero and negative numbers give an empty text.
std::string ColumnLetters(int n, bool upperCase) {
  std::string letters;
  const char first = upperCase ? 'A' : 'a';
  while (n > 0) {
    const int digit = (n - 1) % 26;
    letters.insert(letters.begin(), static_cast<char>(first + digit));
    n = (n - 1) / 26;
  }
  return letters;
}

std::string ReplaceWithBr(std::string_view text, std::string_view pattern) {
  if (pattern.empty()) return std::string(text);
  return StringReplace(text, pattern, "<br />", rfReplaceAll | rfIgnoreCase);
}

std::string ReplaceBr(std::string_view text, std::string_view replacement) {
  return StringReplace(text, "<br />", replacement, rfReplaceAll | rfIgnoreCase);
}

std::string EllipsizeText(std::string_view text, int n) {
  if (n < 0) n = 0;
  if (CodePointCount(text) <= static_cast<size_t>(n)) return std::string(text);
  // The three dots count towards n: a text of 12 characters with n = 8 keeps 5 and adds the dots.
  // For n of 3 or less nothing of a longer text is kept and the result is just the dots.
  return FirstCodePoints(text, n > 3 ? static_cast<size_t>(n - 3) : 0) + "...";
}

std::string SanitizeFileName(std::string_view text) {
  std::string name;
  name.reserve(text.size());
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) continue;
    switch (c) {
      case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|':
        name += '_';
        break;
      default:
        name += c;
    }
  }
  // The search starts over after each removal because the dots around a removed pair can form a
  // new one: "a....b" becomes "a..b" and then "ab".
  for (size_t at = name.find(".."); at != std::string::npos; at = name.find("..")) name.erase(at, 2);
  if (name.empty() || name == ".") return "_";
  return name;
}

std::string LimitFileNameLength(std::string_view name) {
  constexpr size_t maxLength = 255;
  if (name.size() <= maxLength) return std::string(name);
  const std::string ext = ExtractFileExt(name);
  if (ext.size() >= maxLength) return CutUtf8(name, maxLength);
  // Only the stem is shortened, so the extension survives. A 300-byte name ending in ".pdf" has a
  // stem of 296 bytes, cut to at most 251, which with the 4 bytes of the extension stays within
  // 255.
  return CutUtf8(name.substr(0, name.size() - ext.size()), maxLength - ext.size()) + ext;
}

std::string MakeSafeFileName(std::string_view name) { return LimitFileNameLength(SanitizeFileName(name)); }

std::string SlashesToBackslashes(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c == '/') c = '\\';
  return result;
}

std::string HtmlToSingleLine(std::string_view html) {
  std::string text = HtmlToPlainText(html);
  // One pass in place: CR LF and LF become blanks, a run of blanks one blank, the ends trimmed
  // of blanks and control characters as Trim does.
  const size_t size = text.size();
  size_t out = 0;
  for (size_t i = 0; i < size; ++i) {
    char c = text[i];
    if (c == '\r' && i + 1 < size && text[i + 1] == '\n') {
      c = ' ';
      ++i;
    } else if (c == '\n') {
      c = ' ';
    }
    // Compares with the last character written, not the last one read, so a blank made from a line
    // break merges with its neighbours: "a", blank, CR LF, blank, "b" becomes "a b". Writing in
    // place works because out never runs ahead of i.
    if (c == ' ' && out > 0 && text[out - 1] == ' ') continue;
    text[out++] = c;
  }
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (out > 0 && blank(text[out - 1])) --out;
  size_t first = 0;
  while (first < out && blank(text[first])) ++first;
  text.resize(out);
  if (first > 0) text.erase(0, first);
  return text;
}

std::string EnsureUrlScheme(std::string_view text) {
  const std::string trimmed = Trim(text);
  static const char* const schemes[] = {"http", "https", "mailto", "ftp", "about", "javascript", "file"};
  const size_t colon = trimmed.find(':');
  if (colon != std::string::npos) {
    const std::string scheme = LowerCase(trimmed.substr(0, colon));
    for (const char* known : schemes)
      if (scheme == known) return trimmed;
  }
  return "http://" + std::string(text);
}

std::string NewGuidString() {
  // Each thread seeds an engine of its own on first use, so no lock is needed and threads do not
  // share a sequence.
  thread_local std::mt19937_64 engine{[] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
    return std::mt19937_64(seed);
  }()};
  uint64_t high = engine();
  uint64_t low = engine();
  // Sets the marks of a random (version 4) GUID: the third group starts with 4, and the top two
  // bits of low become 10, so the fourth group starts with 8, 9, A or B.
  high = (high & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;
  low = (low & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(36);
  auto put = [&](uint64_t value, int nibbles) {
    for (int shift = (nibbles - 1) * 4; shift >= 0; shift -= 4) text += digits[(value >> shift) & 0xF];
  };
  put(high >> 32, 8);
  text += '-';
  put(high >> 16, 4);
  text += '-';
  put(high, 4);
  text += '-';
  put(low >> 48, 4);
  text += '-';
  put(low, 12);
  return text;
}

std::string FormatUserDisplayName(const std::string& company, const std::string& firstName,
                                  const std::string& lastName) {
  return Format("%s (%s %s)", {company, firstName, lastName});
}

std::string GetUserDisplayName(const TXMLNode& node) {
  return FormatUserDisplayName(GetAttribute(node, "companyname"), GetAttribute(node, "firstname"),
                               GetAttribute(node, "lastname"));
}

std::string GetAttachmentLinkUrl(const TXMLNode& attachment, bool withUserId) {
  const std::string href = GetAttribute(attachment, "href");
  if (!href.empty()) return href;
  // "-1" stands in for the user id both when the caller leaves it out and when there is no
  // session.
  const std::string userId = withUserId && GQuarnelServer ? GQuarnelServer->UserId() : std::string("-1");
  return Format("%s/%s?fileid=%s&internaleventid=%s&userid=%s",
                {GetAttribute(attachment, "linkbaseurl"), GetAttribute(attachment, "attachmentid"),
                 GetAttribute(attachment, "fileid"), GetAttribute(attachment, "internaleventid"), userId});
}

// ---- Users and companies --------------------------------------------------------------------------

TXMLNode GetUserNode(const TXMLNode& node) { return GetChildOrRequest(node, "user"); }

TXMLNode GetCompanyNode(const TXMLNode& node) { return GetChildOrRequest(node, "company"); }

TXMLNode GetAuthorizedCompanyCopy(const TXMLNode& node) {
  const TXMLNode company = GetCompanyNode(node);
  if (!company || !HasSubdomainPermission(PermissionOfUserType(company), pmAccess))
    throw EQuarnelError(Tr(SErrorCannotEditCompany));
  const TXMLNode saved = EditCompanyProperties(company);
  // No saved node means nothing is replaced: the company in the tree stays as it was and the
  // caller gets a null node.
  if (!saved) return {};
  return ReplaceNode(company, saved);
}

TXMLNode GetAuthorizedUserCopy(const TXMLNode& node) {
  const TXMLNode user = GetUserNode(node);
  bool allowed = user && HasSubdomainPermission(PermissionOfUserType(user), pmAccess);
  if (allowed) {
    // Both checks must pass before the editor opens: the right for this kind of user, and the
    // right to grant the permissions the user holds. A missing permissions object counts as a
    // refusal.
    allowed = GQuarnelPermissions != nullptr &&
              GQuarnelPermissions->CanGrantUserPermissions(FindServiceChild(user, "permissions"));
  }
  if (!allowed) throw EQuarnelError(Tr(SErrorNotAuthorized));
  const TXMLNode saved = EditUserProperties(user);
  if (!saved) return {};
  return ReplaceNode(user, saved);
}

// ---- Export ---------------------------------------------------------------------------------------

std::string ExportXmlText(const TXMLNode& node, const std::string& stylesheetPath,
                          const TXMLNode& permissions) {
  // Without a stylesheet the node's own XML is the export, and permissions are then ignored.
  if (stylesheetPath.empty()) return node.Xml();
  TXSLProcessor processor = GetStylesheet(stylesheetPath).CreateProcessor();
  if (permissions) processor.AddParameter("GPermissionsXML", TXSLValue(permissions));
  return processor.Transform(node);
}

std::string ExportFilter(int kind) { return Tr(kind == 1 ? SExportFilterCsv : SExportFilterXml); }

std::string ExportDefaultExt(int kind) { return kind == 1 ? "csv" : "xml"; }

// ---- Questionnaire attachments --------------------------------------------------------------------

std::string CollectQuestionAttachments(const TXMLNode& questionnaireRoot,
                                       const std::vector<TXMLNode>& responses) {
  const std::string uri = TQuestionnaireNamespaces::QuestionnaireURI(questionnaireRoot);
  const TXMLNode root = LoadXML("<eq:attachments xmlns:eq=\"" + QuarnelEscapeAttribute(uri) + "\" />");
  TXMLNodeList parts;
  {
    TQuestionnaireNamespaces namespaces(questionnaireRoot);
    // Questions and tables need the selected attribute, but the cells of a selected table come
    // along without one, since answers may be tied to a cell's own questionid. The eq prefix is
    // needed only while selecting, so the scope ends right after it.
    parts = questionnaireRoot.SelectNodes(
        "eq:sections/eq:section/eq:question[@selected] | eq:sections/eq:section/eq:table[@selected] | "
        "eq:sections/eq:section/eq:table[@selected]/eq:cells/eq:cell");
  }
  for (const TXMLNode& response : responses) {
    if (!response) continue;
    TQuestionnaireNamespaces namespaces(response);
    for (const TXMLNode& part : parts) {
      // The id goes into the expression only as a number.
      const std::string questionId = Trim(part.GetAttribute("questionid"));
      int64_t id = 0;
      if (!TryStrToInt64(questionId, id)) continue;
      const std::string xpath =
          Format("eq:response/eq:answer[@questionid = %s]/eq:attachment", {IntToStr(id)});
      for (const TXMLNode& attachment : response.SelectNodes(xpath)) AppendNodeCopy(attachment, root, false);
    }
  }
  return MakeAttachmentFileNamesUnique(root);
}

std::string MakeAttachmentFileNamesUnique(const TXMLNode& attachments) {
  const TXMLNode root = RootElementOf(attachments);
  std::vector<TXMLNode> list;
  for (TXMLNode child = root.FirstChild(); child; child = child.NextSibling()) {
    if (child.NodeType() == NODE_ELEMENT && child.BaseName() == "attachment" && child.Prefix() == "eq")
      list.push_back(child);
  }
  // Names are compared without case, and each count sees the renames made before it. Three files
  // named "a.txt" become "a_3.txt", "a_2.txt" and "a.txt": the first finds 3 matches, the second
  // 2, and the last only itself.
  for (const TXMLNode& attachment : list) {
    const std::string fileName = attachment.GetAttribute("filename");
    const std::string lower = LowerCase(fileName);
    int count = 0;
    for (const TXMLNode& other : list)
      if (LowerCase(other.GetAttribute("filename")) == lower) ++count;
    if (count <= 1) continue;
    const std::string ext = ExtractFileExt(fileName);
    const std::string stem = ext.empty() ? fileName : StringReplace(fileName, ext, "", rfReplaceAll);
    attachment.SetAttribute("filename", stem + "_" + IntToStr(count) + ext);
  }
  return root.Xml();
}

// ---- Profiles -------------------------------------------------------------------------------------

TXMLNode RequestProfile(int profileId, const std::string& companyId, const std::string& userId) {
  return RequestAnswer(Format(
      "<qn:profile xmlns:qn=\"quarnel-node-2.2\" profileid=\"%d\" companyid=\"%s\" userid=\"%s\" />",
      {profileId, QuarnelEscapeAttribute(companyId), QuarnelEscapeAttribute(userId)}));
}

// One definitions entry, chosen by the profile's element name, supplies the page, the form and
// both conversion stylesheets. The profile is transformed into the wizard's format, edited, and
// transformed back. profileXml is written only after Execute succeeds, so a false result leaves it
// unchanged.
bool RunProfileWizard(std::string& profileXml) {
  ProfileConnectionHook();
  std::unique_ptr<IProfileWizard> wizard = CreateProfileWizard();
  const TXMLNode profile = LoadXML(profileXml);
  // An element name holds no quote, so it cannot leave the literal.
  const TXMLNode entry = SelectNode(
      GXslDefinitions, Format("qnxsl:wizards/qnxsl:wizard[@node = \"%s\"]", {profile.NodeName()}));
  wizard->SetHtmlPage(GWebRootFolder + GetAttribute(entry, "htmlhref"));
  wizard->SetFormName(GetAttribute(entry, "form"));
  wizard->SetStylesheet(GXslRootFolder + GetAttribute(entry, "href"));
  const std::string wizardXml =
      GetStylesheet(GXslRootFolder + GetAttribute(entry, "converttowizard")).CreateProcessor().Transform(profile);
  if (!wizard->Execute(wizardXml)) return false;
  profileXml = GetStylesheet(GXslRootFolder + GetAttribute(entry, "converttoprofile"))
                   .CreateProcessor()
                   .Transform(wizard->ResultDocument());
  return true;
}

void ProfileConnectionHook() {}

bool ProfilesNeedRefresh() { return false; }

// ---- Opening ------------------------------------------------------------------------------------

// The run's record of written files is the one the uploads use as well.
void RegisterClientWrittenFile(const std::string& path) { RecordWrittenFile(path); }

bool IsClientWrittenFile(const std::string& path) { return IsWrittenFile(path); }

void ForgetClientWrittenFiles() { ForgetWrittenFiles(); }

bool IsOpenableAddress(const std::string& address) {
  if (address.empty()) return false;
  for (char c : address)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  const std::string scheme = SchemeOf(address);
  if (scheme == "http" || scheme == "https") return address.size() > scheme.size() + 3 &&
                                                     address.compare(scheme.size(), 3, "://") == 0;
  if (scheme == "mailto") return address.size() > 7;
  const std::string file = LocalFileOfAddress(address);
  // Addresses with other schemes end up here too and are refused, because LocalFileOfAddress gives
  // "" for them. A local file must be in this run's record of written files and still exist.
  return !file.empty() && IsClientWrittenFile(file) && FileExists(file);
}

void ShellOpen(const std::string& address) {
  if (!IsOpenableAddress(address))
    throw EShellOpenError(Format(Tr(SErrorAddressNotOpened), {address}));
  const std::string file = LocalFileOfAddress(address);
  const std::string target = file.empty() ? address : ResolvedPath(file);
  std::string error;
  if (!LaunchDesktopProgram(target, error)) throw EShellOpenError(Format(Tr(SErrorOpenFailed), {target, error}));
}

bool LaunchDesktopProgram(const std::string& target, std::string& error) {
  TShellOpenLauncher launcher;
  {
    // The launcher is copied under the lock and called after its release. The mutex is not
    // recursive, so a launcher that called SetShellOpenLauncher would otherwise deadlock, and a
    // slow one would block other threads.
    std::lock_guard<std::mutex> guard(ShellOpenState().Lock);
    launcher = ShellOpenState().Launcher;
  }
  return launcher ? launcher(target, error) : DefaultLauncher(target, error);
}

void SetShellOpenLauncher(TShellOpenLauncher launcher) {
  std::lock_guard<std::mutex> guard(ShellOpenState().Lock);
  // Storing an empty launcher brings DefaultLauncher back.
  ShellOpenState().Launcher = std::move(launcher);
}
