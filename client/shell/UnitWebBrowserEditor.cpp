/*
 * Runs an HTML editor on top of a browser object that the caller supplies and keeps. Attaching
 * takes over the browser's document-complete callback; while a page loads, a new body is held back
 * and handed over when that callback arrives, together with the wanted design mode. Editing
 * commands are sent by name from an index, and their state is read back the same way. Addresses
 * typed for links and those in pasted HTML go through one scheme rule, IsAllowedLinkAddress.
 * Actions raise when no browser is attached, while the state queries answer with a fallback value.
 */
#include "client/shell/UnitWebBrowserEditor.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/browser/BrowserUrls.h"
#include "platform/rtl/SysUtils.h"

// A command's index is its position here, counted from 0: Bold is 0, CreateLink 16 and Unselect
// 23. The ec constants must follow the same order, or a button would run its neighbour's command.
const char* const EditorCommandNames[EditorCommandCount] = {
    "Bold",   "Italic",     "Underline", "RemoveFormat", "JustifyLeft", "JustifyCenter",
    "JustifyRight", "Indent", "Outdent", "InsertUnorderedList", "InsertOrderedList", "Cut",
    "Copy",   "Paste",      "Undo",      "Redo",         "CreateLink",  "Unlink",
    "InsertImage", "FontName", "ForeColor", "FontSize",  "SelectAll",   "Unselect"};

std::string WebBrowserEditorText(const std::string& literal) { return Translate("TWebBrowserEditor", literal); }

namespace {

// Raises on a bad index, unlike the state queries, which test the range themselves and return a
// fallback.
const char* CommandName(int index) {
  if (index < 0 || index >= EditorCommandCount) throw EListError(Format(SListIndexError, {index}));
  return EditorCommandNames[index];
}

// Searching backwards from position 0 can match just at the start, so this is a prefix test. The
// caller lowers the text first.
bool HasScheme(const std::string& lowered, const char* scheme) { return lowered.rfind(scheme, 0) == 0; }

// "rgb(r, g, b)", "#rrggbb" or a number, as the platform's colour value.
std::optional<int> ParseColor(const std::string& text) {
  // Red goes into the lowest byte and blue into the third. Both "rgb(255, 128, 0)" and "#ff8000"
  // give 255 + 128 * 256 = 33023. A blank in the sscanf pattern also matches no blank, so
  // "rgb(255,128,0)" is read too.
  int r = 0, g = 0, b = 0;
  if (std::sscanf(text.c_str(), "rgb(%d, %d, %d)", &r, &g, &b) == 3 ||
      std::sscanf(text.c_str(), "rgba(%d, %d, %d", &r, &g, &b) == 3)
    return r | (g << 8) | (b << 16);
  unsigned int rgb = 0;
  // The hex form has red in the highest byte, so red and blue change places while green stays.
  if (text.size() == 7 && text[0] == '#' && std::sscanf(text.c_str() + 1, "%x", &rgb) == 1)
    return int(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  // The whole text must be a number: "12px" stops at "p" and gives no colour.
  if (!text.empty() && end != nullptr && *end == '\0') return int(value);
  return std::nullopt;
}

}  // namespace

namespace {

// Numeric references and the few named ones that can spell a scheme, decoded.
std::string DecodeReferences(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    const size_t semi = text.find(';', i);
    const std::string_view name = semi == std::string_view::npos ? std::string_view() : text.substr(i + 1, semi - i - 1);
    // -1 means "not a reference we decode". The "&" is then copied as plain text and scanning goes
    // on with the character after it.
    long code = -1;
    if (name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      const std::string digits(name.substr(hex ? 2 : 1));
      char* end = nullptr;
      // For "&#x6A;" the digits are "6A", read in base 16 as 106, which is "j"; "&#106;" gives the
      // same in base 10.
      code = digits.empty() ? -1 : std::strtol(digits.c_str(), &end, hex ? 16 : 10);
      // end stays null when there were no digits and points at the leftover when some character
      // did not fit; either way the reference is not decoded.
      if (end == nullptr || *end != '\0') code = -1;
    } else {
      const std::string lowered = LowerCase(std::string(name));
      if (lowered == "amp") code = '&';
      else if (lowered == "colon") code = ':';
      else if (lowered == "tab") code = '\t';
      else if (lowered == "newline") code = '\n';
      else if (lowered == "quot") code = '"';
      else if (lowered == "apos") code = '\'';
      else if (lowered == "lt") code = '<';
      else if (lowered == "gt") code = '>';
    }
    if (code < 0) {
      out += text[i];
      continue;
    }
    // Only the ASCII range can take part in a scheme; anything else stands for itself.
    out += code < 0x80 ? static_cast<char>(code) : '?';
    // Leaves i on the semicolon; the loop's own step then passes it.
    i = semi;
  }
  return out;
}

// Attributes whose value is treated as an address. Entries must be lower case, because the names
// compared with them have been lowered.
const char* const UrlAttributes[] = {"href",     "src",      "action", "formaction", "background", "cite",
                                     "data",     "poster",   "lowsrc", "dynsrc",     "longdesc",   "usemap",
                                     "codebase", "classid",  "icon",   "manifest",   "profile",    "ping",
                                     "xlink:href", "srcset", "archive"};

bool IsUrlAttribute(const std::string& lowered) {
  for (const char* name : UrlAttributes)
    if (lowered == name) return true;
  return false;
}

// srcset and archive hold several addresses: each must pass.
bool AttributeAllowed(const std::string& name, const std::string& value) {
  // A browser decodes references before it reads an address, so the rule has to see the decoded
  // text: "java&#115;cript:" is tested as "javascript:".
  const std::string decoded = DecodeReferences(value);
  if (name != "srcset" && name != "archive") return IsAllowedLinkAddress(decoded);
  size_t start = 0;
  // The last piece sets start to size + 1, which ends the loop. An empty value yields one empty
  // candidate and passes.
  while (start <= decoded.size()) {
    size_t end = decoded.find(name == "srcset" ? ',' : ' ', start);
    if (end == std::string::npos) end = decoded.size();
    std::string candidate = Trim(decoded.substr(start, end - start));
    // Cuts off the size or density that follows an address in srcset: "a.png 1x, b.png 2x" tests
    // "a.png" and "b.png".
    candidate = candidate.substr(0, candidate.find(' '));
    if (!candidate.empty() && !IsAllowedLinkAddress(candidate)) return false;
    start = end + 1;
  }
  return true;
}

bool IsDroppedElement(const std::string& lowered) {
  return lowered == "iframe" || lowered == "object" || lowered == "embed" || lowered == "script";
}

// The colon keeps prefixed names such as "wb:pastedata" in one piece. The cast is needed because
// isalnum is undefined for negative char values.
bool IsTagNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == ':' || c == '-' || c == '_'; }

// The tag at text[at] ("<" included) up to and including its ">", with refused URL attributes
// left out; end receives the position after the tag.
std::string CleanTag(std::string_view text, size_t at, size_t& end) {
  // Attributes are copied as source text together with the blanks before them, so a kept one is
  // unchanged and a refused one leaves no gap: <a href="javascript:x" id="b"> becomes <a id="b">.
  size_t i = at + 1;
  if (i < text.size() && text[i] == '/') ++i;
  while (i < text.size() && IsTagNameChar(text[i])) ++i;
  std::string out(text.substr(at, i - at));
  while (i < text.size() && text[i] != '>') {
    const size_t gap = i;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i < text.size() && (text[i] == '>' )) {
      out += text.substr(gap, i - gap);
      break;
    }
    // A slash separates attributes and is copied, so "<br/>" keeps its form and SanitizePastedHtml
    // can look for a slash before the ">".
    if (i < text.size() && text[i] == '/') {
      out += text.substr(gap, i + 1 - gap);
      ++i;
      continue;
    }
    const size_t nameStart = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '=' && text[i] != '>' &&
           text[i] != '/')
      ++i;
    const std::string name = LowerCase(std::string(text.substr(nameStart, i - nameStart)));
    if (i == nameStart) {  // a stray character: keep it and go on
      out += text.substr(gap, i + 1 - gap);
      ++i;
      continue;
    }
    std::string value;
    // j looks ahead for "=" past blanks. If there is none, i stays at the end of the name and the
    // blanks belong to the next attribute.
    size_t j = i;
    while (j < text.size() && std::isspace(static_cast<unsigned char>(text[j]))) ++j;
    if (j < text.size() && text[j] == '=') {
      ++j;
      while (j < text.size() && std::isspace(static_cast<unsigned char>(text[j]))) ++j;
      // A quoted value is taken up to its matching quote, so the ">" in title="a > b" does not end
      // the tag. Without a closing quote the value takes the rest of the text.
      if (j < text.size() && (text[j] == '"' || text[j] == '\'')) {
        const char quote = text[j];
        const size_t close = text.find(quote, j + 1);
        const size_t stop = close == std::string_view::npos ? text.size() : close;
        value = std::string(text.substr(j + 1, stop - j - 1));
        j = close == std::string_view::npos ? text.size() : close + 1;
      } else {
        const size_t valueStart = j;
        while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j])) && text[j] != '>') ++j;
        value = std::string(text.substr(valueStart, j - valueStart));
      }
      i = j;
    }
    if (!IsUrlAttribute(name) || AttributeAllowed(name, value)) out += text.substr(gap, i - gap);
  }
  // A tag cut off by the end of the text gets no ">" added.
  if (i < text.size()) {
    out += '>';
    ++i;
  }
  // May be one past the length when the text ends in blanks inside a tag, so callers must test the
  // position with "<" and not for equality.
  end = i;
  return out;
}

// Reads the name with the same character set as CleanTag, so both agree on where it ends. A "<"
// with no name after it gives an empty string.
std::string TagName(std::string_view text, size_t at, bool& closing) {
  size_t i = at + 1;
  closing = i < text.size() && text[i] == '/';
  if (closing) ++i;
  const size_t start = i;
  while (i < text.size() && IsTagNameChar(text[i])) ++i;
  return LowerCase(std::string(text.substr(start, i - start)));
}

}  // namespace

bool IsAllowedLinkAddress(std::string_view address) {
  // A browser skips leading and trailing blanks and controls, and tabs and line breaks inside.
  std::string text;
  // The stripped copy serves this test alone; the caller goes on with the address as it was given.
  for (const char c : address)
    if (static_cast<unsigned char>(c) > 0x20 && c != 0x7F) text += c;
  const size_t colon = text.find(':');
  const size_t stop = text.find_first_of("/?#");
  // A colon after "/", "?" or "#" belongs to the path or query, so there is no scheme:
  // "page?t=10:30" has its colon at 9 but the "?" at 4 and passes as relative. An empty address
  // passes too.
  if (colon == std::string::npos || (stop != std::string::npos && stop < colon)) return true;
  const std::string scheme = LowerCase(text.substr(0, colon));
  // Anything else before the first colon is refused, even a host with a port: "localhost:8080"
  // reads as the scheme "localhost".
  return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "ftp";
}

std::string SanitizePastedHtml(std::string_view html) {
  std::string out;
  out.reserve(html.size());
  size_t i = 0;
  while (i < html.size()) {
    const size_t lt = html.find('<', i);
    if (lt == std::string_view::npos) {
      out += html.substr(i);
      break;
    }
    out += html.substr(i, lt - i);
    if (html.compare(lt, 4, "<!--") == 0) {
      const size_t end = html.find("-->", lt + 4);
      const size_t stop = end == std::string_view::npos ? html.size() : end + 3;
      out += html.substr(lt, stop - lt);
      i = stop;
      continue;
    }
    // A "<" that no letter or slash follows is text, as in "a < b", and is copied alone so that
    // scanning resumes right after it.
    if (lt + 1 >= html.size() || !(std::isalpha(static_cast<unsigned char>(html[lt + 1])) || html[lt + 1] == '/')) {
      out += '<';
      i = lt + 1;
      continue;
    }
    bool closing = false;
    const std::string name = TagName(html, lt, closing);
    size_t end = lt;
    const std::string tag = CleanTag(html, lt, end);
    if (!IsDroppedElement(name)) {
      out += tag;
      i = end;
      continue;
    }
    i = end;
    // An end tag met here has no opening one before it, and embed has no content, so just the tag
    // itself is left out.
    if (closing || name == "embed" || (tag.size() > 1 && tag[tag.size() - 2] == '/')) continue;
    // The element's content goes with it, up to its own end tag (nested ones counted).
    int depth = 1;
    // With "<object><object></object>x</object>y" the depth runs 1, 2, 1, 0 and copying resumes at
    // "y". If the end tag is absent, the rest of the text is dropped.
    while (depth > 0 && i < html.size()) {
      const size_t next = html.find('<', i);
      if (next == std::string_view::npos) {
        i = html.size();
        break;
      }
      bool nextClosing = false;
      const std::string nextName = TagName(html, next, nextClosing);
      size_t nextEnd = next;
      // Called for the end position alone, so that a ">" inside a quoted value is passed over here
      // as well; the returned text is not used.
      CleanTag(html, next, nextEnd);
      if (nextName == name) depth += nextClosing ? -1 : 1;
      i = std::max(nextEnd, next + 1);
    }
  }
  return out;
}

TWebBrowserEditor::TWebBrowserEditor() = default;

TWebBrowserEditor::~TWebBrowserEditor() {
  // The installed callback holds this object's address, so it must be gone before the object is.
  // The browser must therefore outlive the editor or be detached first with
  // AttachBrowser(nullptr).
  if (FBrowser != nullptr) FBrowser->OnDocumentComplete = FSavedDocumentComplete;
}

IWebBrowser& TWebBrowserEditor::Browser() const {
  if (FBrowser == nullptr) throw EWebBrowserEditorError("The editor has no browser.");
  return *FBrowser;
}

IWebBrowserEditorPrompt& TWebBrowserEditor::Prompt() const {
  if (FPrompt == nullptr) throw EWebBrowserEditorError("The editor has no prompt.");
  return *FPrompt;
}

void TWebBrowserEditor::AttachBrowser(IWebBrowser* browser) {
  // The old browser gets its callback back before the saved one is overwritten. This also makes
  // attaching the same browser twice work: what is saved next is the caller's callback and not the
  // editor's own.
  if (FBrowser != nullptr) FBrowser->OnDocumentComplete = FSavedDocumentComplete;
  FBrowser = browser;
  FSavedDocumentComplete = browser ? browser->OnDocumentComplete : nullptr;
  InstallHandler();
}

void TWebBrowserEditor::InstallHandler() {
  // Replaces whatever callback is set at the moment. DocumentComplete passes the event on to the
  // one saved by AttachBrowser, not to one set later.
  if (FBrowser != nullptr) FBrowser->OnDocumentComplete = [this](const std::string& url) { DocumentComplete(url); };
}

void TWebBrowserEditor::WaitForDocument() {
  if (!Browser().WaitForDocument(FDocumentTimeout))
    throw EWebBrowserEditorError(WebBrowserEditorText(SErrorEditorDocumentTimeout));
}

void TWebBrowserEditor::Navigate(const std::string& url) {
  InstallHandler();
  // Set before the browser is told to navigate, so a completion that arrives during the call
  // clears it. A blank page does not count as loading, so a body set after it goes straight to the
  // browser.
  FLoading = LowerCase(url) != "about:blank";
  Browser().Navigate(url);
  // A refused address loads nothing: no document will complete, so nothing waits for one.
  if (FLoading && !Browser().Busy()) {
    // Must come before SetBodyHTML, which would otherwise just put the body aside again.
    FLoading = false;
    if (FBodyPending) SetBodyHTML(FPendingBody);
  }
}

void TWebBrowserEditor::LoadHTML(const std::string& text) {
  IWebBrowser& browser = Browser();
  if (browser.Busy()) browser.Stop();
  // The text needs a document to go into, so a browser without one first loads the blank page and
  // waits for it; a timeout raises.
  if (!browser.HasDocument()) {
    Navigate("about:blank");
    WaitForDocument();
  }
  browser.LoadHTML(text, "");
}

void TWebBrowserEditor::SetBodyHTML(const std::string& text) {
  // While a page loads the text is just kept, and a later call replaces it, so the last body wins.
  // The pending flag changes last: if the browser raises, a body that was waiting still counts as
  // waiting.
  FPendingBody = text;
  if (!FLoading) Browser().SetBodyHTML(text);
  FBodyPending = FLoading;
}

std::string TWebBrowserEditor::GetBodyInnerHTML() {
  // A body waiting for its document is the text the editor holds; the page has not got it yet.
  if (FBodyPending) return FPendingBody;
  return Browser().GetBodyHTML();
}

std::string TWebBrowserEditor::GetHTML() {
  std::string html = GetBodyInnerHTML();
  // Two special characters become the escaped forms of ">=" and "<=", and a third becomes "?". The
  // result can thus differ from GetBodyInnerHTML, and the change cannot be undone from the text.
  html = StringReplace(html, "\xE2\x89\xA5", "&gt;=", rfReplaceAll);
  html = StringReplace(html, "\xE2\x89\xA4", "&lt;=", rfReplaceAll);
  return StringReplace(html, "\xE2\x88\x9E", "?", rfReplaceAll);
}

void TWebBrowserEditor::SaveToFile(const std::string& fileName) {
  std::string html = Browser().GetDocumentHTML();
  // Falls back to the body when the browser gives no text for the whole document.
  if (html.empty()) html = Browser().GetBodyHTML();
  std::string lines;
  size_t start = 0;
  while (start < html.size()) {
    size_t end = html.find('\n', start);
    std::string line = html.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Dropping a trailing carriage return first gives each line exactly one CR LF, whether the
    // source used LF or CR LF: "a\nb" is written as "a\r\nb\r\n". Binary mode below keeps the
    // stream from translating these again.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines += line + "\r\n";
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  if (!out) throw EInOutError(Format(SFCreateError, {fileName, std::string(std::strerror(errno))}));
  out << lines;
  out.close();
  // Closing flushes the buffer, so a write failure such as a full disk may not show until here.
  if (!out) throw EInOutError(Format(SFCreateError, {fileName, std::string(std::strerror(errno))}));
}

void TWebBrowserEditor::SetDesignMode(bool on) {
  // Remembered before the browser is asked, so DocumentComplete can apply it again to the next
  // document.
  FWantedDesignMode = on;
  Browser().SetDesignMode(on);
}

bool TWebBrowserEditor::IsDesignMode() const { return FBrowser != nullptr && FBrowser->IsDesignMode(); }

void TWebBrowserEditor::ExecCommand(int index) {
  const char* name = CommandName(index);
  if (index == ecCreateLink || index == ecInsertImage) {
    bool link = index == ecCreateLink;
    std::string value = link ? "http://" : "https://";
    for (;;) {
      if (!Prompt().InputQuery(WebBrowserEditorText(link ? SCaptionCreateLink : SCaptionInsertImage),
                               WebBrowserEditorText(link ? SPromptCreateLink : SPromptInsertImage), value))
        return;
      value = Trim(value);
      // Empty input asks again; cancelling is the way out. A refused address stays in value, so
      // the next prompt offers it for correction.
      if (value.empty()) continue;
      const std::string lowered = LowerCase(value);
      const bool allowed = link ? IsAllowedLinkAddress(EnsureUrlScheme(value))
                                : HasScheme(lowered, "http://") || HasScheme(lowered, "https://");
      if (allowed) break;
      Prompt().ShowInformation(WebBrowserEditorText(link ? SErrorLinkScheme : SErrorImageAddress));
    }
    Browser().ExecCommand(name, false, link ? EnsureUrlScheme(value) : value);
    return;
  }
  Browser().ExecCommand(name, true);
}

void TWebBrowserEditor::ExecCommandWithValue(int index, const std::string& value) {
  Browser().ExecCommand(CommandName(index), false, value);
}

void TWebBrowserEditor::SetForeColor(int color) {
  // Room for "#", six hex digits and the terminating zero. The lowest byte is red, the reverse of
  // ParseColor: 33023 gives "#ff8000".
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
  ExecCommandWithValue(ecForeColor, text);
}

int TWebBrowserEditor::GetCommandState(int index) const {
  if (FBrowser == nullptr || index < 0 || index >= EditorCommandCount) return CommandStateUnsupported;
  // A failing query reads as unsupported, so callers that refresh many buttons need no handler of
  // their own.
  try {
    TEditCommandState state = FBrowser->QueryCommand(EditorCommandNames[index]);
    if (!state.Supported) return CommandStateUnsupported;
    if (!state.Enabled) return CommandStateDisabled;
    return state.State ? CommandStateLatched : CommandStateEnabled;
  } catch (...) {
    return CommandStateUnsupported;
  }
}

std::optional<std::string> TWebBrowserEditor::QueryCommandValue(int index) const {
  if (FBrowser == nullptr || index < 0 || index >= EditorCommandCount) return std::nullopt;
  try {
    return FBrowser->QueryCommand(EditorCommandNames[index]).Value;
  } catch (...) {
    return std::nullopt;
  }
}

std::string TWebBrowserEditor::QueryCommandValueAsText(int index) const {
  return QueryCommandValue(index).value_or(std::string());
}

int TWebBrowserEditor::QueryCommandValueAsInteger(int index) const {
  auto value = ParseColor(QueryCommandValueAsText(index));
  // Text that is no colour gives 0, which cannot be told apart from black.
  return value.value_or(0);
}

int TWebBrowserEditor::GetForeColor() const { return QueryCommandValueAsInteger(ecForeColor); }

void TWebBrowserEditor::ShowFindDialog() {
  // FLastFind is both the proposed text and the result, so the next search starts from the
  // previous one.
  if (!Prompt().InputQuery(WebBrowserEditorText(SCaptionFind), WebBrowserEditorText(SPromptFind), FLastFind)) return;
  if (FLastFind.empty()) return;
  if (!Browser().FindText(FLastFind)) Prompt().ShowInformation(WebBrowserEditorText(SMessageFindNotFound));
}

void TWebBrowserEditor::ShowProperties() {
  Prompt().ShowInformation(
      Format(WebBrowserEditorText(SMessageProperties), {Browser().LocationName(), Browser().LocationURL()}));
}

bool TWebBrowserEditor::SaveAs() {
  // Proposes the page's own path when it is a local file and an empty name otherwise. False means
  // the prompt was cancelled; a failed write raises from SaveToFile.
  std::string fileName = LocalFileOf(Browser().LocationURL()).value_or(std::string());
  if (!Prompt().PromptForSaveFile(fileName)) return false;
  SaveToFile(fileName);
  return true;
}

void TWebBrowserEditor::Print(bool prompt) { PrintBrowser(Browser(), prompt); }

void TWebBrowserEditor::PrintPreview() { PrintPreviewBrowser(Browser()); }

void TWebBrowserEditor::PageSetup() { Browser().PageSetup(); }

int TWebBrowserEditor::GetBrowserCommandState(int index) const {
  if (FBrowser == nullptr) return CommandStateUnsupported;
  // Find, properties and save as are the editor's own dialogs.
  if (index == bcEditorFind || index == bcEditorProperties || index == bcEditorSaveAs)
    return FBrowser->HasDocument() ? CommandStateEnabled : CommandStateDisabled;
  // In the order of bcEditorPrint to bcEditorPageSetup, whose values must be consecutive, because
  // the index is reduced by bcEditorPrint to find the entry.
  static const TBrowserCommand kCommands[] = {TBrowserCommand::bcPrint, TBrowserCommand::bcPrintPreview,
                                              TBrowserCommand::bcPageSetup};
  if (index < bcEditorPrint || index > bcEditorPageSetup) return CommandStateUnsupported;
  int status = 0;
  try {
    status = FBrowser->CommandStatus(kCommands[index - bcEditorPrint]);
  } catch (...) {
    return CommandStateUnsupported;
  }
  if (status == 0) return CommandStateUnsupported;
  if (status == BrowserCommandSupported) return CommandStateDisabled;
  // With the supported bit masked out, the enabled bit alone means enabled; any further bit means
  // latched.
  if ((status & ~BrowserCommandSupported) == BrowserCommandEnabled) return CommandStateEnabled;
  return CommandStateLatched;
}

void TWebBrowserEditor::CopyToWord() { ExportBrowserToWord(Browser()); }

void TWebBrowserEditor::SetFocus() {
  if (FBrowser == nullptr) return;
  // Focus is a convenience here, so a browser that refuses it does not disturb the caller.
  try {
    FBrowser->SetFocus();
  } catch (...) {
  }
}

void TWebBrowserEditor::PasteWithMarker() {
  auto range = Browser().CreateTextRange(TTextRangeSource::trSelection);
  if (!range) return;
  range->PasteHTML("<wb:pastedata>&#160;</wb:pastedata>");
  // Stretches the range back over the placeholder character and selects it, so the paste replaces
  // it and lands between the markers that WrapPasteData looks for.
  range->MoveStart(-1);
  range->Select();
  ExecCommand(ecPaste);
}

void TWebBrowserEditor::PasteTextOnly() {
  auto range = Browser().CreateTextRange(TTextRangeSource::trSelection);
  // Set as text and not as HTML, so markup characters from the clipboard show as themselves.
  if (range) range->SetText(Browser().ClipboardText());
}

bool TWebBrowserEditor::InsertHyperlink(const THyperlinkTexts& texts) {
  std::string url;
  for (;;) {
    if (!Prompt().InputQuery(texts.UrlTitle, texts.UrlPrompt, url)) return false;
    url = Trim(url);
    if (url.empty()) continue;
    url = EnsureUrlScheme(url);
    if (IsAllowedLinkAddress(url)) break;
    Prompt().ShowInformation(WebBrowserEditorText(SErrorLinkScheme));
  }
  auto range = Browser().CreateTextRange(TTextRangeSource::trSelection);
  if (!range) return false;
  // Selected text becomes the link's text, without its inner markup; the user is asked for one
  // when nothing is selected.
  std::string text = range->Text();
  while (text.empty())
    if (!Prompt().InputQuery(texts.TextTitle, texts.TextPrompt, text)) return false;
  // Both parts are escaped, since a quote in the address or a "<" in the text would otherwise
  // break the tag.
  range->PasteHTML("<a href=\"" + HtmlEscape(url) + "\" target=\"_blank\">" + HtmlEscape(text) + "</a>");
  return true;
}

std::string TWebBrowserEditor::WrapPasteData(const std::string& html, const std::string& tagName) {
  static const std::string kOpenMarker = "<wb:pastedata>";
  static const std::string kCloseMarker = "</wb:pastedata>";
  const std::string open = "<" + tagName + "><![CDATA[";
  const std::string close = "]]></" + tagName + ">";
  std::string text = html;
  int depth = 0;
  // Takes out the leftmost marker on each round. With tagName "p",
  // "a<wb:pastedata>b</wb:pastedata>c" becomes "a<p><![CDATA[b]]></p>c". Depth makes nested pairs
  // share one section: the outer pair writes its bounds and the inner markers just vanish.
  for (;;) {
    size_t a = text.find(kOpenMarker);
    size_t b = text.find(kCloseMarker);
    if (a != std::string::npos && (b == std::string::npos || a < b)) {
      text.erase(a, kOpenMarker.size());
      // An opening marker with no closing one left in the text is removed without starting a
      // section.
      if (b != std::string::npos) {
        if (depth == 0) text.insert(a, open);
        ++depth;
      }
    } else if (b != std::string::npos) {
      text.erase(b, kCloseMarker.size());
      if (depth == 1) text.insert(b, close);
      // A closing marker without its opening one leaves the depth alone, so later pairs
      // still become sections.
      if (depth > 0) --depth;
    } else {
      break;
    }
  }
  // What was pasted loses what the link rule refuses.
  std::string cleaned;
  size_t from = 0;
  for (;;) {
    const size_t start = text.find(open, from);
    const size_t stop = start == std::string::npos ? std::string::npos : text.find(close, start + open.size());
    if (stop == std::string::npos) break;
    cleaned += text.substr(from, start + open.size() - from);
    cleaned += SanitizePastedHtml(std::string_view(text).substr(start + open.size(), stop - start - open.size()));
    // Continues at the closing bound, not after it, so that it is copied with the text that
    // follows.
    from = stop;
  }
  return cleaned + text.substr(from);
}

// Accepts an absolute path as it is or a "file:" address in any letter case; other addresses have
// no local file.
std::optional<std::string> TWebBrowserEditor::LocalFileOf(const std::string& address) {
  if (!address.empty() && address[0] == '/') return address;
  if (HasScheme(LowerCase(address), "file:")) return FileUrlToPath(address);
  return std::nullopt;
}

void TWebBrowserEditor::DocumentComplete(const std::string& url) {
  // Cleared first, because SetBodyHTML hands the text to the browser only when nothing is loading.
  // The caller's saved callback comes last, so it finds the body and design mode already in place.
  FLoading = false;
  if (FBodyPending) SetBodyHTML(FPendingBody);
  if (FBrowser != nullptr && IsDesignMode() != FWantedDesignMode) SetDesignMode(FWantedDesignMode);
  if (FSavedDocumentComplete) FSavedDocumentComplete(url);
}
