#pragma once
// The browser for tests: pages are parsed with libxml2's HTML parser (never touching the
// network), fields are read and written in that tree, and clicks, submits and script navigations
// are simulated so that they raise the same events with the same addresses and post data as the
// real browser. There is no script engine: ExecScript and link scripts are recorded, and
// EvaluateScript answers through an evaluator the test sets. Everything happens at once: when
// LoadHTML returns, the document's events have been raised. Only EvaluateScriptLater answers
// later (DeliverScriptAnswers), as its callers expect.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/browser/WebBrowserBase.h"

struct _xmlDoc;
struct _xmlNode;

class HeadlessBrowser : public TWebBrowserBase {
public:
  HeadlessBrowser();
  ~HeadlessBrowser() override;
  HeadlessBrowser(const HeadlessBrowser&) = delete;
  HeadlessBrowser& operator=(const HeadlessBrowser&) = delete;

  void LoadHTML(const std::string& html, const std::string& baseUrl) override;
  void Stop() override {}
  void Refresh() override;
  bool WaitForDocument(int timeoutMs) override;

  void SetElementContent(const std::string& idOrName, TElementContent what, const std::string& value) override;
  void ExecScript(const std::string& script) override;
  std::optional<std::string> EvaluateScript(const std::string& script, const std::string& frameName = {}) override;
  void EvaluateScriptLater(const std::string& script, const std::string& frameName,
                           std::function<void(std::optional<std::string>)> done) override;
  TBrowserSnapshot ReadSnapshot() override;

  std::string GetDocumentHTML() override;
  std::string GetBodyHTML() override;
  void SetBodyHTML(const std::string& html) override;
  std::string GetBodyText() override;

  void SetDesignMode(bool on) override;
  void ExecCommand(const std::string& name, bool showUI, const std::string& value = {}) override;
  TEditCommandState QueryCommand(const std::string& name) override;
  std::unique_ptr<ITextRange> CreateTextRange(TTextRangeSource source) override;
  void ClearSelection() override;
  void Paste() override;
  std::string ClipboardText() override { return FClipboard; }

  bool FindText(const std::string& text, TFindOptions options = {}) override;
  void SelectAll() override;
  void Copy() override;
  int CommandStatus(TBrowserCommand command) override;
  void Print(bool prompt, const std::string& header, const std::string& footer) override;
  void PrintPreview(const std::string& header, const std::string& footer) override;
  void PageSetup() override;
  void SetPrintLayout(const TBrowserPrintLayout& layout) override { FPrintLayout = layout; }
  TBrowserPrintLayout PrintLayout() const override { return FPrintLayout; }
  bool PrintToPdf(const std::string& path, const std::string& header, const std::string& footer) override;
  bool SetFocus() override;

  // Simulated user and page actions. Elements are found by id, or else by name, among all
  // elements; forms by name, or else by id. Each returns false when its element is missing.
  // A click on (or inside) a link follows it; on a submit button submits its form with it as the
  // submitter; on a checkbox or radio button toggles it.
  bool Click(const std::string& idOrName);
  // A click on the first link (an a or area element with an address) whose text, blanks
  // collapsed, is text, as Click on it; false when the page has none.
  bool ClickLink(const std::string& text);
  // There is no script engine, so a link's onclick does nothing unless a test stands in for it:
  // the stand-in gets the script and the link's element before the link is followed, as the
  // page's own handler runs first, and answers false when the script cancels following it. When
  // the stand-in's doings load another document, the click ends there.
  using TClickScript = std::function<bool(const std::string& script, const TRangeElement& link)>;
  void SetClickScript(TClickScript script) { FClickScript = std::move(script); }
  // A form submitted by the page's script (form.submit()) or, with a submitter, by that button.
  bool SubmitForm(const std::string& formNameOrId, const std::string& submitter = {});
  // The page's script sets location.href, or calls window.open, with the address (resolved
  // against the document's base).
  bool ScriptNavigate(const std::string& url);
  bool ScriptOpenWindow(const std::string& url);
  // A right click; true when OnContextMenu handled it.
  bool ContextMenu(int x, int y);
  // The mouse rests on a link.
  void HoverLink(const std::string& url);
  // A request exactly as the real browser's page bridge delivers it (tests of the token rule).
  bool DeliverPageRequest(const TPageRequest& request) { return HandlePageRequest(request); }

  // What pages of the service (addresses the filter lets through) contain; others show empty.
  void SetPageContent(const std::string& url, const std::string& html);
  void SetScriptEvaluator(
      std::function<std::optional<std::string>(const std::string& script, const std::string& frameName)> evaluator);
  void SetCommandState(const std::string& name, const TEditCommandState& state);
  void SetFocusable(bool focusable) { FFocusable = focusable; }
  // The page stops answering (a script of its own that never returns): every read that waits on
  // the page raises EBrowserTimeout, as the real browser's bounded wait does after timeoutMs.
  // Writes still reach the document, as they do once the real page answers again.
  // Reads that do not wait (EvaluateScriptLater) get no answer meanwhile; a page that answers
  // again answers them then, in order, as the real page's queued scripts do.
  void SetUnresponsive(bool unresponsive, int timeoutMs = 5000);
  // The answers of EvaluateScriptLater are evaluated and handed over here, in order; with a main
  // loop installed they are also posted to it, so that its pending work delivers them. How many
  // were handed over.
  int DeliverScriptAnswers();
  // What the clipboard holds: its plain text and, when not empty, the HTML a paste inserts
  // (else the text is pasted as text).
  void SetClipboard(const std::string& text, const std::string& html = {});

  // What happened.
  struct TLoadRecord {
    std::string Url;
    std::string PostData;
    std::string Headers;
  };
  struct TCommandRecord {
    std::string Name;
    bool ShowUI = false;
    std::string Value;
  };
  enum class TPrintKind { pkPrint, pkPreview, pkPageSetup, pkPdf };
  struct TPrintRecord {
    TPrintKind Kind = TPrintKind::pkPrint;
    bool Prompt = false;
    std::string Header;
    std::string Footer;
    std::string Path;
    TBrowserPrintLayout Layout;
  };
  const std::vector<std::string>& Scripts() const { return FScripts; }
  const std::vector<TLoadRecord>& Loads() const { return FLoads; }
  const std::vector<std::string>& RefusedNavigations() const { return FRefused; }
  const std::vector<TCommandRecord>& Commands() const { return FCommands; }
  const std::vector<TPrintRecord>& PrintJobs() const { return FPrintJobs; }
  const std::string& SelectionText() const { return FSelection; }
  const std::string& ClipboardText() const { return FClipboard; }
  bool Focused() const { return FFocused; }
  // The text of the range last scrolled into view.
  const std::string& ScrolledText() const { return FScrolledText; }
  // The base address relative references of the shown document resolve against.
  const std::string& DocumentBase() const { return FDocumentBase; }

protected:
  void StartLoad(const TTarget& target, const std::string& postData, const std::string& headers) override;
  void RunLinkScript(const std::string& script, std::function<void()> done) override;
  void PushFieldWrite(const TFieldWrite& write) override;
  void NavigationRefused(const std::string& url) override { FRefused.push_back(url); }

private:
  friend class THeadlessTextRange;
  struct TDocDeleter {
    void operator()(_xmlDoc* doc) const;
  };

  void ShowDocument(const std::string& html, const std::string& location, bool ownPage,
                    const std::string& baseAddress);
  void Parse(const std::string& html);
  void Rescan();
  TBrowserSnapshot DomSnapshot();
  _xmlNode* Body() const;
  std::string BodyText() const;
  // Raises EBrowserTimeout while the page does not answer.
  void Answer() const;
  _xmlNode* FindElement(const std::string& idOrName) const;
  _xmlNode* FindFormElement(const std::string& nameOrId) const;
  int FormIndexOf(_xmlNode* control) const;
  TPageRequest NewRequest(TPageRequestKind kind, const std::string& url);
  bool ClickNode(_xmlNode* node);
  bool SubmitFormNode(_xmlNode* form, _xmlNode* submitter);
  TFormPairs FormPairs(_xmlNode* form, _xmlNode* submitter) const;

  std::unique_ptr<_xmlDoc, TDocDeleter> FDoc;
  std::string FSource;      // the shown document's text, for Refresh
  std::string FSourceBase;  // the base address it was given
  std::string FDocumentBase;
  std::vector<_xmlNode*> FForms;     // in document order
  std::vector<_xmlNode*> FControls;  // parallel to the snapshot's fields

  std::map<std::string, std::string> FPageContent;
  std::function<std::optional<std::string>(const std::string&, const std::string&)> FEvaluator;
  std::map<std::string, TEditCommandState> FCommandStates;  // by lower-case name
  bool FFocusable = true;
  bool FUnresponsive = false;
  int FUnresponsiveTimeout = 5000;
  struct TLaterRead {
    std::string Script;
    std::string Frame;
    std::function<void(std::optional<std::string>)> Done;
  };
  std::vector<TLaterRead> FHeldReads;   // asked while the page did not answer
  std::vector<TLaterRead> FLaterReads;  // to be answered
  std::shared_ptr<bool> FLife = std::make_shared<bool>(true);
  void PostScriptAnswers();
  TClickScript FClickScript;

  // Text ranges: byte offsets into the body's text. Every live range is listed so that a change
  // made through one moves the others; a new document invalidates them (FRangeGeneration).
  struct TTextSegment {
    _xmlNode* Node = nullptr;
    size_t Start = 0;
    size_t Length = 0;
  };
  std::string FlatText(std::vector<TTextSegment>* segments) const;
  void InvalidateRanges();
  void ReplaceText(size_t start, size_t end, const std::string& content, bool asHTML, size_t& newEnd,
                   bool follows);
  void SelectOffsets(size_t start, size_t end, bool follows);
  std::vector<class THeadlessTextRange*> FRanges;
  uint64_t FRangeGeneration = 1;
  size_t FSelStart = 0;
  size_t FSelEnd = 0;
  bool FSelFollows = true;
  std::string FClipboardHTML;
  std::string FScrolledText;

  std::vector<std::string> FScripts;
  std::vector<TLoadRecord> FLoads;
  std::vector<std::string> FRefused;
  std::vector<TCommandRecord> FCommands;
  std::vector<TPrintRecord> FPrintJobs;
  TBrowserPrintLayout FPrintLayout;
  std::string FSelection;
  std::string FClipboard;
  bool FFocused = false;
};
