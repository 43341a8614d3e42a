#pragma once
// The embedded browser as the rest of the program sees it. Two implementations exist:
// QtWebEngineBrowser (platform/browser/qt) for the program and HeadlessBrowser for tests; both
// raise the same events in the same order with the same addresses and post data.
//
// Addresses are given and reported in the platform's forms: "about:blank" for a page loaded with
// LoadHTML, "file:///..." for a file of the web root, "https://..." for a page of the service,
// "javascript:..." for a script link. A local path ("/opt/app/web/blank.html") is accepted
// wherever an address is and means the file's address.
//
// Pages talk back through page requests: a click on a link, a form submit (also form.submit()
// from script) and a script navigation. At the moment of the request the browser takes a
// snapshot of the page's fields; the handlers of the events that follow read and write fields
// against that snapshot (writes also reach the page). A request is accepted only from a page this
// browser itself rendered (LoadHTML, about:blank or a web-root file): each rendering has its own
// token and requests carrying another token are dropped. Pages of the service are shown but
// their fields read as absent.
//
// Event order:
// - a document load (LoadHTML, Navigate, or a page request that loads a document):
//   OnDownloadBegin, then once the document is ready OnNavigateComplete, OnTitleChange (when
//   the title changed), OnDownloadComplete, OnDocumentComplete;
// - a page request: OnNewWindow (links with target "_blank" and window.open only; cancel drops
//   the request), OnBeforeNavigate (cancel drops it), then OnDownloadBegin and
//   OnDownloadComplete while the snapshot is the one taken at the request, then, when the
//   address is one that may be loaded and no handler loaded something else meanwhile, the
//   document load above. An address that may not be loaded is refused and the page stays.
// - Navigate: OnBeforeNavigate (cancel drops it), then the document load when the address may
//   be loaded.
// What may be loaded: "about:blank", a file inside the web root, and an address the navigation
// filter accepts. "javascript:" links run their script in the page (after OnBeforeNavigate);
// a same-document "#fragment" link loads nothing.
//
// Reads that wait on the page (EvaluateScript, the markup and text reads, uncached command
// states, text ranges, FindText, printing) wait a bounded time; a page that does not answer in
// that time raises EBrowserTimeout, so that no caller takes an empty text for the page's content.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/Exceptions.h"

QUARNEL_DECLARE_ERROR(EBrowserError, EQuarnelError)
QUARNEL_DECLARE_ERROR(EBrowserTimeout, EBrowserError)

inline constexpr const char* SBrowserPageTimeout = "The page did not answer within %s s.";
inline constexpr const char* SBrowserNoAnswer = "The page gave no answer to the read.";
// SBrowserPageTimeout for a wait of that many milliseconds ("0.3", "5", "12.5" seconds).
std::string BrowserTimeoutMessage(int timeoutMs);

// The document's ready state, with the values of the platform's browser control.
enum class TBrowserReadyState {
  rsUninitialized = 0,
  rsLoading = 1,
  rsLoaded = 2,
  rsInteractive = 3,
  rsComplete = 4,
};

// What SetElementContent replaces.
enum class TElementContent { ecInnerText, ecInnerHTML, ecOuterHTML };

// The browser's own commands whose status the shell shows.
enum class TBrowserCommand { bcFind, bcProperties, bcSaveAs, bcPrint, bcPrintPreview, bcPageSetup, bcCopy };

// Status bits of a browser command, with the values of the platform's command status.
inline constexpr int BrowserCommandSupported = 1;
inline constexpr int BrowserCommandEnabled = 2;
inline constexpr int BrowserCommandLatched = 4;

struct TFindOptions {
  bool MatchCase = false;
  bool Backward = false;
};

// One form of the page, in document order.
struct TBrowserForm {
  std::string Name;  // the name attribute
  std::string Id;    // the id attribute
};

// One input, select or textarea of the page, in document order.
struct TBrowserField {
  std::string Id;     // the id attribute
  std::string Name;   // the name attribute
  std::string Type;   // "text", "hidden", "checkbox", ..., "select-one", "select-multiple", "textarea"
  std::string Value;  // the current value (a select's selected value)
  bool Checked = false;
  int Form = -1;      // index into TBrowserSnapshot::Forms; -1 outside any form
  bool Disabled = false;
};

struct TBrowserSnapshot {
  std::vector<TBrowserForm> Forms;
  std::vector<TBrowserField> Fields;
};

// The state of one editing command of a document in design mode.
struct TEditCommandState {
  bool Supported = false;
  bool Enabled = false;
  bool State = false;             // on (e.g. bold text under the caret)
  std::optional<std::string> Value;  // queryCommandValue; absent when null
};

// Search flags of a text range, with the platform's values.
inline constexpr int TextRangeFindWholeWord = 2;
inline constexpr int TextRangeFindMatchCase = 4;

// An element around a text range.
struct TRangeElement {
  std::string TagName;  // lower case
  std::vector<std::pair<std::string, std::string>> Attributes;  // names in lower case

  // The attribute's value; absent when the element has no such attribute.
  std::optional<std::string> Attribute(const std::string& name) const {
    for (const auto& [key, value] : Attributes)
      if (key == name) return value;
    return std::nullopt;
  }
};

// A stretch of the shown document's text between two points, as the platform's text ranges.
// Positions count characters of the body's text (text nodes in document order). A range follows
// changes made through any range of its browser; it becomes invalid when the document is
// replaced, and then does nothing.
class ITextRange {
public:
  virtual ~ITextRange() = default;
  virtual bool IsValid() = 0;
  // Searches forward from the range's start, over at most count characters; on success the range
  // is the occurrence, else it stays. Flags: TextRangeFindWholeWord, TextRangeFindMatchCase.
  virtual bool FindText(const std::string& text, int count, int flags) = 0;
  // The document's selection becomes this range.
  virtual void Select() = 0;
  virtual void Collapse(bool toStart) = 0;
  virtual void ScrollIntoView() = 0;
  // Move the start or the end by count characters (negative: backwards), within the body; the
  // other end follows when it would be passed. The number of characters moved.
  virtual int MoveStart(int count) = 0;
  virtual int MoveEnd(int count) = 0;
  virtual bool IsEmpty() = 0;
  virtual std::string Text() = 0;
  // Replaces the range's content by the text, or by the parsed HTML; the range is collapsed
  // after what was inserted.
  virtual void SetText(const std::string& text) = 0;
  virtual void PasteHTML(const std::string& html) = 0;
  // The innermost element holding the whole range, then its ancestors up to the document element.
  virtual std::vector<TRangeElement> Ancestors() = 0;
};

enum class TTextRangeSource { trSelection, trBody };

// What prints, previews and PDF prints put on the paper: the margins in inches (0.75, the
// platform's default, unless set) and the orientation. The paper size stays the browser's own.
struct TBrowserPrintLayout {
  double MarginLeft = 0.75;
  double MarginTop = 0.75;
  double MarginRight = 0.75;
  double MarginBottom = 0.75;
  bool Landscape = false;
  bool operator==(const TBrowserPrintLayout&) const = default;
};

class IWebBrowser {
public:
  virtual ~IWebBrowser() = default;

  // Events. Handlers may be replaced and chained (save the old one, call it from the new one).
  std::function<void(const std::string& url, const std::string& postData, bool& cancel)> OnBeforeNavigate;
  std::function<void(const std::string& url)> OnNavigateComplete;
  std::function<void(const std::string& url)> OnDocumentComplete;
  // The fields of the complete document changed: the user typed or clicked in the page, or a
  // field write reached it. Not raised while a document loads.
  std::function<void()> OnFieldsChange;
  std::function<void()> OnDownloadBegin;
  std::function<void()> OnDownloadComplete;
  std::function<void(const std::string& url, bool& cancel)> OnNewWindow;
  std::function<void(const std::string& title)> OnTitleChange;
  std::function<void(const std::string& text)> OnStatusText;
  // Screen position of a right click; set handled to keep the browser's own menu closed.
  std::function<void(int x, int y, bool& handled)> OnContextMenu;

  // Settings. The web root is served to pages with every file in it; further folders serve only
  // images (charts written at run time). The filter decides which other addresses (the service's
  // pages) may be loaded; without one, none may.
  virtual void SetWebRootFolder(const std::string& folder) = 0;
  virtual void AddServedFolder(const std::string& folder) = 0;
  virtual void SetNavigationFilter(std::function<bool(const std::string& url)> filter) = 0;

  // Documents.
  // Shows html; relative addresses in it resolve against its base element, or against baseUrl
  // (a folder path or an address) when it has none. Starts a new rendering.
  virtual void LoadHTML(const std::string& html, const std::string& baseUrl) = 0;
  // headers: "Name: value" lines separated by CR LF; postData non-empty sends a POST.
  virtual void Navigate(const std::string& url, const std::string& postData = {},
                        const std::string& headers = {}) = 0;
  virtual void Stop() = 0;
  virtual void Refresh() = 0;
  virtual std::string LocationURL() const = 0;
  virtual std::string LocationName() const = 0;  // the document's title
  virtual bool Busy() const = 0;
  virtual bool HasDocument() const = 0;
  virtual TBrowserReadyState ReadyState() const = 0;
  // Processes events until the document is interactive or complete; false on timeout (no raise:
  // callers decide what a page that is not there yet means).
  virtual bool WaitForDocument(int timeoutMs) = 0;
  // The token of the current rendering; empty while no page of this browser's own is shown.
  virtual std::string RenderingToken() const = 0;

  // Fields. An element is found by id, or else by name, among the page's inputs, selects and
  // textareas; a form by name, or else by id, and its field likewise by id, or else by name.
  // Reads give the snapshot; absent when there is no such field.
  virtual std::optional<std::string> GetElementValue(const std::string& idOrName) const = 0;
  virtual bool SetElementValue(const std::string& idOrName, const std::string& value) = 0;
  virtual bool HasForm(const std::string& formName) const = 0;
  virtual std::optional<std::string> GetFormFieldValue(const std::string& formName,
                                                       const std::string& fieldName) const = 0;
  virtual bool SetFormFieldValue(const std::string& formName, const std::string& fieldName,
                                 const std::string& value) = 0;
  // A click on an option of the page, as the user's: the radio button or checkbox found by id,
  // or else by name among those whose value is value. A radio button is checked and the others
  // of its group (same name, same form) cleared; a checkbox turns over. The snapshot has it at
  // once and the page gets it as it gets a field write, scripts or not. False when there is no
  // such option (or it is disabled) or the page is not this browser's own.
  virtual bool ClickOption(const std::string& idOrName, const std::string& value) = 0;
  virtual TBrowserSnapshot Snapshot() const = 0;
  // The page's fields as they are now, asked of the page: what a save made from outside the page
  // (a toolbar, a menu) reads, where the snapshot may not have the last keys typed yet. The
  // snapshot becomes this; the snapshot without a document; EBrowserTimeout when the page does
  // not answer.
  virtual TBrowserSnapshot ReadSnapshot() = 0;
  // Replaces the content of the page element with that id, or else that name (any element);
  // a missing element is skipped.
  virtual void SetElementContent(const std::string& idOrName, TElementContent what,
                                 const std::string& value) = 0;

  // Scripts run in the page's own context. ExecScript does not wait; EvaluateScript waits a
  // bounded time and gives the result as text (absent for null, undefined, an error, a missing
  // frame or no document at all); a page that does not answer in time raises EBrowserTimeout.
  // With a frame name the script runs in that frame's window (found by name, without regard to
  // case, depth first).
  virtual void ExecScript(const std::string& script) = 0;
  virtual std::optional<std::string> EvaluateScript(const std::string& script,
                                                    const std::string& frameName = {}) = 0;
  // The script run as EvaluateScript runs it, without waiting: its result, by the same rules,
  // goes to done later on the main thread, never inside this call (a document not yet readable
  // answers absent). A page that never answers never calls done; nor does a browser or page
  // that is gone by then. For reads from timers and idle passes, which may not wait.
  virtual void EvaluateScriptLater(const std::string& script, const std::string& frameName,
                                   std::function<void(std::optional<std::string> result)> done) = 0;

  // The document's markup and text (empty without a document); EBrowserTimeout when the page
  // does not answer.
  virtual std::string GetDocumentHTML() = 0;  // the document element's outer HTML
  virtual std::string GetBodyHTML() = 0;      // the body's inner HTML
  virtual void SetBodyHTML(const std::string& html) = 0;
  virtual std::string GetBodyText() = 0;

  // Editing. Command names are those of the document's execCommand.
  virtual void SetDesignMode(bool on) = 0;
  virtual bool IsDesignMode() const = 0;
  virtual void ExecCommand(const std::string& name, bool showUI, const std::string& value = {}) = 0;
  // From the states the page pushed on its selection changes; a page that cannot be read or does
  // not answer gives the empty state (update handlers ask this) and raises nothing.
  virtual TEditCommandState QueryCommand(const std::string& name) = 0;
  // A range over the selection (collapsed at the caret, or at the body's start when there is no
  // selection) or over the whole body; nullptr without a document. Ranges read the page and
  // raise EBrowserTimeout as the reads above do.
  virtual std::unique_ptr<ITextRange> CreateTextRange(TTextRangeSource source) = 0;
  // Nothing selected any more (the caret at the body's start).
  virtual void ClearSelection() = 0;
  // The clipboard's content replaces the selection.
  virtual void Paste() = 0;
  // The clipboard's plain text.
  virtual std::string ClipboardText() = 0;

  // Browser commands.
  virtual bool FindText(const std::string& text, TFindOptions options = {}) = 0;
  virtual void SelectAll() = 0;
  virtual void Copy() = 0;
  virtual int CommandStatus(TBrowserCommand command) = 0;
  // Header and footer use the platform's codes: &w title, &u address, &p page, &P pages,
  // &d the date in the locale's short form, &b alignment (left&bright, or left&bcenter&bright),
  // && an ampersand.
  virtual void Print(bool prompt, const std::string& header, const std::string& footer) = 0;
  virtual void PrintPreview(const std::string& header, const std::string& footer) = 0;
  virtual void PageSetup() = 0;
  // Margins and orientation of the prints that follow (a page setup by the user may change them).
  virtual void SetPrintLayout(const TBrowserPrintLayout& layout) = 0;
  virtual TBrowserPrintLayout PrintLayout() const = 0;
  virtual bool PrintToPdf(const std::string& path, const std::string& header,
                          const std::string& footer) = 0;
  // Focuses the control and its document's body; false when the control cannot take the focus.
  virtual bool SetFocus() = 0;
};
