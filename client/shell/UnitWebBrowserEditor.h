#pragma once
// HTML editing in a browser switched into design mode: loading and reading the HTML, the editing
// commands by number and their states, the browser's own commands (find, properties, save as,
// printing), and the editor windows' paste, paste-text-only and hyperlink steps. The questions
// these ask the user go through IWebBrowserEditorPrompt, which the windows fill.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/browser/IWebBrowser.h"
#include "platform/rtl/Exceptions.h"

QUARNEL_DECLARE_ERROR(EWebBrowserEditorError, EQuarnelError)

inline constexpr const char* SErrorEditorDocumentTimeout =
    "_CErrorEditorDocumentTimeout|The editor's page could not be loaded.";
inline constexpr const char* SCaptionFind = "_CCaptionFind|Find";
inline constexpr const char* SPromptFind = "_CPromptFind|Find what:";
inline constexpr const char* SMessageFindNotFound = "_CMessageFindNotFound|The text was not found.";
inline constexpr const char* SCaptionCreateLink = "_CCaptionCreateLink|Hyperlink";
inline constexpr const char* SPromptCreateLink = "_CPromptCreateLink|Address of the link:";
inline constexpr const char* SCaptionInsertImage = "_CCaptionInsertImage|Picture";
inline constexpr const char* SPromptInsertImage = "_CPromptInsertImage|Address of the picture (http:// or https://):";
inline constexpr const char* SErrorImageAddress =
    "_CErrorImageAddress|A picture is inserted by its web address (http:// or https://).";
inline constexpr const char* SErrorLinkScheme =
    "_CErrorLinkScheme|A link may lead to a web, e-mail or FTP address only.";
inline constexpr const char* SMessageProperties = "_CMessageProperties|Title: %s\r\nAddress: %s";

// The editing commands by number.
inline constexpr int EditorCommandCount = 24;
extern const char* const EditorCommandNames[EditorCommandCount];
enum TEditorCommand {
  ecBold = 0, ecItalic, ecUnderline, ecRemoveFormat, ecJustifyLeft, ecJustifyCenter, ecJustifyRight,
  ecIndent, ecOutdent, ecInsertUnorderedList, ecInsertOrderedList, ecCut, ecCopy, ecPaste, ecUndo,
  ecRedo, ecCreateLink, ecUnlink, ecInsertImage, ecFontName, ecForeColor, ecFontSize, ecSelectAll,
  ecUnselect
};
// The browser's own commands by number.
enum TEditorBrowserCommand { bcEditorFind = 0, bcEditorProperties, bcEditorSaveAs, bcEditorPrint,
                             bcEditorPrintPreview, bcEditorPageSetup };

// Command states.
inline constexpr int CommandStateUnsupported = 0;
inline constexpr int CommandStateDisabled = 1;
inline constexpr int CommandStateEnabled = 2;
inline constexpr int CommandStateLatched = 3;

// What the editor asks the user.
class IWebBrowserEditorPrompt {
public:
  virtual ~IWebBrowserEditorPrompt() = default;
  // An input box; true on OK with the entry in value.
  virtual bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) = 0;
  // The save dialog for an HTML file; true on OK with the chosen path in fileName.
  virtual bool PromptForSaveFile(std::string& fileName) = 0;
  virtual void ShowInformation(const std::string& text) = 0;
};

// The texts of the hyperlink questions, translated by the window that asks.
struct THyperlinkTexts {
  std::string UrlTitle;
  std::string UrlPrompt;
  std::string TextTitle;
  std::string TextPrompt;
};

// The one rule for addresses a user lets into an edited page (the link prompts and pasted HTML):
// a web, e-mail or FTP address, or a relative one (no scheme). Blanks and control characters a
// browser would skip do not hide a scheme.
bool IsAllowedLinkAddress(std::string_view address);
// Pasted HTML without iframe, object, embed and script elements (with their content) and
// without any URL attribute whose address IsAllowedLinkAddress refuses.
std::string SanitizePastedHtml(std::string_view html);

class TWebBrowserEditor {
public:
  TWebBrowserEditor();
  // Gives the browser its own document-complete handler back.
  ~TWebBrowserEditor();
  TWebBrowserEditor(const TWebBrowserEditor&) = delete;
  TWebBrowserEditor& operator=(const TWebBrowserEditor&) = delete;

  // Binds the browser: its document-complete handler is saved and chained behind the editor's.
  void AttachBrowser(IWebBrowser* browser);
  IWebBrowser* GetDocument() const { return FBrowser; }
  void SetPrompt(IWebBrowserEditorPrompt* prompt) { FPrompt = prompt; }
  // How long a wait for a document may take (milliseconds).
  void SetDocumentTimeout(int milliseconds) { FDocumentTimeout = milliseconds; }
  // Raises SErrorEditorDocumentTimeout when no document is there in time.
  void WaitForDocument();

  void Navigate(const std::string& url);
  // Shows the text as the whole document; a browser without a document first gets the blank
  // page (bounded by WaitForDocument).
  void LoadHTML(const std::string& text);
  // A body set while a navigation is under way is applied when the document completes.
  void SetBodyHTML(const std::string& text);
  // The body as the page holds it (the pending body while its document loads); a page that does
  // not answer raises the browser's EBrowserTimeout, never an empty text.
  std::string GetBodyInnerHTML();
  // The body with "≥", "≤" and "∞" written as "&gt;=", "&lt;=" and "?".
  std::string GetHTML();
  // The document's markup (else the body's) as CR LF lines; raises the file error.
  void SaveToFile(const std::string& fileName);

  // A wish kept across documents.
  void SetDesignMode(bool on);
  bool IsDesignMode() const;

  // Runs the command with the browser's dialogs: CreateLink and InsertImage ask for their
  // address. Raises EListError for a number outside the table.
  void ExecCommand(int index);
  void ExecCommandWithValue(int index, const std::string& value);
  void SetFontName(const std::string& name) { ExecCommandWithValue(ecFontName, name); }
  void SetForeColor(int color);
  void SetFontSize(int size) { ExecCommandWithValue(ecFontSize, std::to_string(size)); }
  int GetCommandState(int index) const;
  std::optional<std::string> QueryCommandValue(int index) const;
  std::string QueryCommandValueAsText(int index) const;
  int QueryCommandValueAsInteger(int index) const;
  std::string GetFontName() const { return QueryCommandValueAsText(ecFontName); }
  // The colour as the platform's colour value (blue in the high byte), 0 when unknown.
  int GetForeColor() const;
  int GetFontSize() const { return QueryCommandValueAsInteger(ecFontSize); }

  // The browser's commands.
  void ShowFindDialog();
  void ShowProperties();
  // The save dialog, then SaveToFile; false when cancelled.
  bool SaveAs();
  void Print(bool prompt);
  void PrintPreview();
  void PageSetup();
  int GetBrowserCommandState(int index) const;

  // Copies the page into a word-processor document (raises while that is not available).
  void CopyToWord();
  void SetFocus();

  // The editor windows' steps.
  // The clipboard lands inside a "wb:pastedata" marker element at the selection.
  void PasteWithMarker();
  // The selection becomes the clipboard's plain text.
  void PasteTextOnly();
  // Asks for the address (again while empty) and, when nothing is selected, for the link text;
  // the link replaces the selection. False when cancelled.
  bool InsertHyperlink(const THyperlinkTexts& texts);
  // Paste markers become CDATA sections in an element of the tag name: only the outermost pair of
  // nested markers, inner markers vanish, an unpaired opening marker vanishes. What was pasted
  // is cleaned by SanitizePastedHtml.
  static std::string WrapPasteData(const std::string& html, const std::string& tagName);
  // The path of a local file an address names, else nothing ("about:blank", web addresses).
  static std::optional<std::string> LocalFileOf(const std::string& address);

  // The browser's document-complete event.
  void DocumentComplete(const std::string& url);

private:
  IWebBrowser& Browser() const;
  IWebBrowserEditorPrompt& Prompt() const;
  void InstallHandler();

  IWebBrowser* FBrowser = nullptr;
  bool FLoading = false;
  bool FBodyPending = false;
  std::string FPendingBody;
  std::function<void(const std::string&)> FSavedDocumentComplete;
  bool FWantedDesignMode = false;

  IWebBrowserEditorPrompt* FPrompt = nullptr;
  int FDocumentTimeout = 10000;
  std::string FLastFind;
};

// Translation of the editor's texts (namespace "TWebBrowserEditor").
std::string WebBrowserEditorText(const std::string& literal);
