#include "client/shell/UnitWebBrowserEditor.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/browser/BrowserUrls.h"
#include "platform/rtl/SysUtils.h"

const char* const EditorCommandNames[EditorCommandCount] = {
    "Bold",   "Italic",     "Underline", "RemoveFormat", "JustifyLeft", "JustifyCenter",
    "JustifyRight", "Indent", "Outdent", "InsertUnorderedList", "InsertOrderedList", "Cut",
    "Copy",   "Paste",      "Undo",      "Redo",         "CreateLink",  "Unlink",
    "InsertImage", "FontName", "ForeColor", "FontSize",  "SelectAll",   "Unselect"};

std::string WebBrowserEditorText(const std::string& literal) { return Translate("TWebBrowserEditor", literal); }

namespace {

const char* CommandName(int index) {
  if (index < 0 || index >= EditorCommandCount) throw EListError(Format(SListIndexError, {index}));
  return EditorCommandNames[index];
}

std::string EscapeHtml(const std::string& text, bool attribute) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += attribute ? "&quot;" : "\""; break;
      default: out += c;
    }
  }
  return out;
}

bool HasScheme(const std::string& lowered, const char* scheme) { return lowered.rfind(scheme, 0) == 0; }

// "rgb(r, g, b)", "#rrggbb" or a number, as the platform's colour value.
std::optional<int> ParseColor(const std::string& text) {
  int r = 0, g = 0, b = 0;
  if (std::sscanf(text.c_str(), "rgb(%d, %d, %d)", &r, &g, &b) == 3 ||
      std::sscanf(text.c_str(), "rgba(%d, %d, %d", &r, &g, &b) == 3)
    return r | (g << 8) | (b << 16);
  unsigned int rgb = 0;
  if (text.size() == 7 && text[0] == '#' && std::sscanf(text.c_str() + 1, "%x", &rgb) == 1)
    return int(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (!text.empty() && end != nullptr && *end == '\0') return int(value);
  return std::nullopt;
}

}  // namespace

TWebBrowserEditor::TWebBrowserEditor() = default;

TWebBrowserEditor::~TWebBrowserEditor() {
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
  if (FBrowser != nullptr) FBrowser->OnDocumentComplete = FSavedDocumentComplete;
  FBrowser = browser;
  FSavedDocumentComplete = browser ? browser->OnDocumentComplete : nullptr;
  InstallHandler();
}

void TWebBrowserEditor::InstallHandler() {
  if (FBrowser != nullptr) FBrowser->OnDocumentComplete = [this](const std::string& url) { DocumentComplete(url); };
}

void TWebBrowserEditor::WaitForDocument() {
  if (!Browser().WaitForDocument(FDocumentTimeout))
    throw EWebBrowserEditorError(WebBrowserEditorText(SErrorEditorDocumentTimeout));
}

void TWebBrowserEditor::Navigate(const std::string& url) {
  InstallHandler();
  FLoading = LowerCase(url) != "about:blank";
  Browser().Navigate(url);
  // A refused address loads nothing: no document will complete, so nothing waits for one.
  if (FLoading && !Browser().Busy()) {
    FLoading = false;
    if (FBodyPending) SetBodyHTML(FPendingBody);
  }
}

void TWebBrowserEditor::LoadHTML(const std::string& text) {
  IWebBrowser& browser = Browser();
  if (browser.Busy()) browser.Stop();
  if (!browser.HasDocument()) {
    Navigate("about:blank");
    WaitForDocument();
  }
  browser.LoadHTML(text, "");
}

void TWebBrowserEditor::SetBodyHTML(const std::string& text) {
  FPendingBody = text;
  if (!FLoading) Browser().SetBodyHTML(text);
  FBodyPending = FLoading;
}

std::string TWebBrowserEditor::GetBodyInnerHTML() { return Browser().GetBodyHTML(); }

std::string TWebBrowserEditor::GetHTML() {
  std::string html = GetBodyInnerHTML();
  html = StringReplace(html, "\xE2\x89\xA5", "&gt;=", rfReplaceAll);
  html = StringReplace(html, "\xE2\x89\xA4", "&lt;=", rfReplaceAll);
  return StringReplace(html, "\xE2\x88\x9E", "?", rfReplaceAll);
}

void TWebBrowserEditor::SaveToFile(const std::string& fileName) {
  std::string html = Browser().GetDocumentHTML();
  if (html.empty()) html = Browser().GetBodyHTML();
  std::string lines;
  size_t start = 0;
  while (start < html.size()) {
    size_t end = html.find('\n', start);
    std::string line = html.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines += line + "\r\n";
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  if (!out) throw EInOutError(Format(SFCreateError, {fileName, std::string(std::strerror(errno))}));
  out << lines;
  out.close();
  if (!out) throw EInOutError(Format(SFCreateError, {fileName, std::string(std::strerror(errno))}));
}

void TWebBrowserEditor::SetDesignMode(bool on) {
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
      if (value.empty()) continue;
      std::string lowered = LowerCase(link ? EnsureUrlScheme(value) : value);
      bool allowed = link ? !HasScheme(lowered, "javascript:") && !HasScheme(lowered, "file:")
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
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
  ExecCommandWithValue(ecForeColor, text);
}

int TWebBrowserEditor::GetCommandState(int index) const {
  if (FBrowser == nullptr || index < 0 || index >= EditorCommandCount) return CommandStateUnsupported;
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
  return value.value_or(0);
}

int TWebBrowserEditor::GetForeColor() const { return QueryCommandValueAsInteger(ecForeColor); }

void TWebBrowserEditor::ShowFindDialog() {
  if (!Prompt().InputQuery(WebBrowserEditorText(SCaptionFind), WebBrowserEditorText(SPromptFind), FLastFind)) return;
  if (FLastFind.empty()) return;
  if (!Browser().FindText(FLastFind)) Prompt().ShowInformation(WebBrowserEditorText(SMessageFindNotFound));
}

void TWebBrowserEditor::ShowProperties() {
  Prompt().ShowInformation(
      Format(WebBrowserEditorText(SMessageProperties), {Browser().LocationName(), Browser().LocationURL()}));
}

bool TWebBrowserEditor::SaveAs() {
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
  if ((status & ~BrowserCommandSupported) == BrowserCommandEnabled) return CommandStateEnabled;
  return CommandStateLatched;
}

void TWebBrowserEditor::CopyToWord() { ExportBrowserToWord(Browser()); }

void TWebBrowserEditor::SetFocus() {
  if (FBrowser == nullptr) return;
  try {
    FBrowser->SetFocus();
  } catch (...) {
  }
}

void TWebBrowserEditor::PasteWithMarker() {
  auto range = Browser().CreateTextRange(TTextRangeSource::trSelection);
  if (!range) return;
  range->PasteHTML("<wb:pastedata>&#160;</wb:pastedata>");
  range->MoveStart(-1);
  range->Select();
  ExecCommand(ecPaste);
}

void TWebBrowserEditor::PasteTextOnly() {
  auto range = Browser().CreateTextRange(TTextRangeSource::trSelection);
  if (range) range->SetText(Browser().ClipboardText());
}

bool TWebBrowserEditor::InsertHyperlink(const THyperlinkTexts& texts) {
  std::string url;
  for (;;) {
    if (!Prompt().InputQuery(texts.UrlTitle, texts.UrlPrompt, url)) return false;
    url = Trim(url);
    if (url.empty()) continue;
    url = EnsureUrlScheme(url);
    std::string lowered = LowerCase(url);
    if (!HasScheme(lowered, "javascript:") && !HasScheme(lowered, "file:")) break;
    Prompt().ShowInformation(WebBrowserEditorText(SErrorLinkScheme));
  }
  auto range = Browser().CreateTextRange(TTextRangeSource::trSelection);
  if (!range) return false;
  std::string text = range->Text();
  while (text.empty())
    if (!Prompt().InputQuery(texts.TextTitle, texts.TextPrompt, text)) return false;
  range->PasteHTML("<a href=\"" + EscapeHtml(url, true) + "\" target=\"_blank\">" + EscapeHtml(text, false) + "</a>");
  return true;
}

std::string TWebBrowserEditor::WrapPasteData(const std::string& html, const std::string& tagName) {
  static const std::string kOpenMarker = "<wb:pastedata>";
  static const std::string kCloseMarker = "</wb:pastedata>";
  const std::string open = "<" + tagName + "><![CDATA[";
  const std::string close = "]]></" + tagName + ">";
  std::string text = html;
  int depth = 0;
  for (;;) {
    size_t a = text.find(kOpenMarker);
    size_t b = text.find(kCloseMarker);
    if (a != std::string::npos && (b == std::string::npos || a < b)) {
      text.erase(a, kOpenMarker.size());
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
  return text;
}

std::optional<std::string> TWebBrowserEditor::LocalFileOf(const std::string& address) {
  if (!address.empty() && address[0] == '/') return address;
  if (HasScheme(LowerCase(address), "file:")) return FileUrlToPath(address);
  return std::nullopt;
}

void TWebBrowserEditor::DocumentComplete(const std::string& url) {
  FLoading = false;
  if (FBodyPending) SetBodyHTML(FPendingBody);
  if (FBrowser != nullptr && IsDesignMode() != FWantedDesignMode) SetDesignMode(FWantedDesignMode);
  if (FSavedDocumentComplete) FSavedDocumentComplete(url);
}
