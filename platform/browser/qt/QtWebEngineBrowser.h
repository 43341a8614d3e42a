#pragma once
// The program's browser over QtWebEngine.
//
// Pages of our own are served on the "qv" scheme, each browser under its own host "b<n>":
// qv://b<n>/.view/<k>.html?qvt=<token> is the page of the current LoadHTML (from memory), and
// qv://b<n>/<path> a file of the web root (or an image of a further served folder), so that a
// page's absolute paths work as they are. Nothing else of the file system is reachable from a page, and file: addresses are
// blocked for every request. Callers never see these addresses: LocationURL and the events give
// "about:blank" and "file:///<path>".
//
// An injected script in its own script world (page scripts cannot reach it or the channel) turns
// clicks on links, form submits and form.submit() into page requests carrying the rendering's
// token and a snapshot of the fields, sent over QWebChannel; script navigations of our pages are
// refused, a snapshot is fetched and the navigation becomes a page request too. Pages of the
// service (accepted by the navigation filter) get no script and no channel.
//
// Events are raised from queued calls of the event loop, never from inside QtWebEngine's own
// call-backs; an exception a handler throws reaches the application object's notify. While a
// read waits for the page (EvaluateScript, GetBodyHTML, FindText ...) no event is raised.
// Writes to a document that is still loading are kept until it can be read.

#include <QJsonValue>
#include <QPageLayout>
#include <QPointer>
#include <QUrl>
#include <QWebEngineView>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "platform/browser/WebBrowserBase.h"

class QContextMenuEvent;
class QEventLoop;
class QWebChannel;
class QWebEngineUrlRequestJob;
class QWebEngineLoadingInfo;
class QWebEngineNewWindowRequest;
class QPagedPaintDevice;
class QPainter;

// Registers the "qv" scheme; call once before the QApplication exists.
void RegisterBrowserUrlScheme();

class QtWebEngineBrowser : public QWebEngineView, public TWebBrowserBase {
  Q_OBJECT

public:
  explicit QtWebEngineBrowser(QWidget* parent = nullptr);
  ~QtWebEngineBrowser() override;

  void LoadHTML(const std::string& html, const std::string& baseUrl) override;
  void Stop() override;
  void Refresh() override;
  bool Busy() const override;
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
  // The clipboard's HTML (else its text) goes over the selection through the page, without
  // scripts or event handler attributes.
  void Paste() override;
  std::string ClipboardText() override;

  // For the text ranges: not for callers. The operation's result as JSON; absent on failure.
  std::optional<QJsonValue> RangeOp(const QString& op, int id, const QJsonValue& a = {}, const QJsonValue& b = {});
  void FreeRange(int id);
  uint64_t RangeGeneration() const { return LoadGeneration(); }

  bool FindText(const std::string& text, TFindOptions options = {}) override;
  void SelectAll() override;
  void Copy() override;
  int CommandStatus(TBrowserCommand command) override;
  void Print(bool prompt, const std::string& header, const std::string& footer) override;
  void PrintPreview(const std::string& header, const std::string& footer) override;
  void PageSetup() override;
  void SetPrintLayout(const TBrowserPrintLayout& layout) override;
  TBrowserPrintLayout PrintLayout() const override;
  bool PrintToPdf(const std::string& path, const std::string& header, const std::string& footer) override;
  bool SetFocus() override;

  // How long a read waits for the page (milliseconds; the default unless set). A read that gets
  // no answer in that time raises EBrowserTimeout.
  void SetScriptTimeout(int milliseconds) { FScriptTimeout = milliseconds; }
  // The wait of browsers made from now on (5000 unless set); test programs on a loaded machine
  // give a generous one, since their waits end as soon as the page answers.
  static void SetDefaultScriptTimeout(int milliseconds);
  // Paper and margins for printing (A4 with 19.05 mm margins unless changed by PageSetup).
  void SetPageLayout(const QPageLayout& layout) { FPageLayout = layout; }
  QPageLayout PageLayout() const { return FPageLayout; }

  // For the scheme handler and the page: not for callers.
  void ServeRequest(QWebEngineUrlRequestJob* job);
  bool AcceptNavigation(const QUrl& url, int type, bool isMainFrame);
  void ReceiveBridgeMessage(const QString& message);

protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  void StartLoad(const TTarget& target, const std::string& postData, const std::string& headers) override;
  void RunLinkScript(const std::string& script, std::function<void()> done) override;
  void PushFieldWrite(const TFieldWrite& write) override;

private:
  struct TSnapshotReply;

  // Events go through this queue: one per event-loop turn, none while a read waits.
  void Post(std::function<void()> call);
  void ScheduleFlush();
  void Flush();
  // Runs a call that may raise from inside a QtWebEngine call-back; an exception is raised
  // again from a queued call.
  void SafeCall(const std::function<void()>& call);
  bool WaitUntil(const std::function<bool()>& done, int timeoutMs, bool holdEvents);
  void Wake();

  void StartView(const std::string& html);
  void LoadPage(const QUrl& url);
  void RunPageScript(const QString& script, unsigned world);
  void FlushDeferredScripts();
  std::optional<QVariant> Evaluate(const QString& script, unsigned world);
  std::string ReadText(const QString& expression);
  void RequestSnapshot(std::function<void(const TSnapshotReply&)> then);
  void PageRequestFromPage(TPageRequestKind kind, const std::string& url);
  void CompleteOnce(const TBrowserSnapshot& snapshot, int64_t ack, const std::string& title, bool designMode,
                    uint64_t generation, const TFieldChanges& changed = {});
  void OnLoadingChanged(const QWebEngineLoadingInfo& info);
  void OnNewWindowRequested(QWebEngineNewWindowRequest& request);

  std::string ToNative(const QString& url) const;
  std::string ToNative(const QUrl& url) const;
  std::string ToPageAddress(const std::string& native) const;
  QUrl LocalUrl(const std::string& path, const std::string& query) const;
  bool IsOwnUrl(const QUrl& url) const;

  std::optional<QByteArray> RenderPdf(const QPageLayout& layout);
  void PaintPages(const QByteArray& pdf, QPainter& painter, QPagedPaintDevice& device, const QPageLayout& layout,
                  const std::string& header, const std::string& footer);

  int FId = 0;
  QString FHost;
  QWebChannel* FChannel = nullptr;
  QObject* FBridge = nullptr;
  int FScriptTimeout = 5000;
  QPageLayout FPageLayout;

  // The current rendering.
  int FViewNumber = 0;
  QByteArray FViewHtml;
  QUrl FCurrentUrl;
  uint64_t FCompletedGeneration = 0;
  // Keys typed into the view while a document replaces the shown one, or before the page has
  // taken an editing mode it was told: held, and delivered in order once the page is complete and
  // has said it is in that mode, so that none is lost to a page that does not take typing yet.
  void WatchInput();
  bool TakesTyping() const;
  void DeliverHeldInput();
  // The mode the page confirms, and the page's confirmation.
  void AwaitDesignMode(bool on);
  void DesignModeReported(bool on);
  QPointer<QWidget> FWatchedInput;
  std::vector<std::unique_ptr<QEvent>> FHeldInput;
  std::optional<bool> FDesignModeAwaited;
  uint64_t FDesignModeRequest = 0;
  bool FDeliveringHeldInput = false;
  int FApprovedLoads = 0;
  std::string FLastHtml;
  std::string FLastBase;
  bool FLastWasView = false;
  TTarget FLastTarget;
  std::string FLastPostData;
  std::string FLastHeaders;
  std::map<std::string, TEditCommandState> FEditStates;  // by lower-case command name

  std::vector<std::pair<QString, unsigned>> FDeferredScripts;
  std::deque<std::function<void()>> FQueue;
  bool FFlushScheduled = false;
  int FHoldDepth = 0;
  std::vector<QEventLoop*> FWaitLoops;
  // Gone when the destructor starts: page call-backs that come while the view goes do nothing.
  std::shared_ptr<bool> FLife = std::make_shared<bool>(true);
};
