/*
 * Hosts the schema editor web page in an embedded browser below a toolbar with a Close action.
 * Navigate fixes the origin the page may use, and later navigation and close requests are checked
 * against it. The page asks to close by calling window.external.close, which an injected script
 * turns into a title change that the frame recognises by its token. Both ways of closing end in
 * OnClose, so the owner removes the frame.
 */
#include "client/schemas/ui/UnitFrameSchemaEditor.h"

#include <QRandomGenerator>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/shell/ui/UnitHTMLEditorActions.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// window.external answers "close" in any letter case; the call writes the frame's token into
// the title, which the frame reads.
const char kExternalScript[] = R"JS(
(function (token) {
  var external = new Proxy({}, {
    get: function (target, name) {
      if (typeof name === 'string' && name.toLowerCase() === 'close')
        return function () { document.title = token + ':' + Date.now(); };
      return undefined;
    }
  });
  try { window.external = external; } catch (e) {}
  try { Object.defineProperty(window, 'external', {value: external, configurable: true}); } catch (e) {}
})
)JS";

}  // namespace

// Reduces an address to scheme, host and port so that equal servers compare equal: HTTPS with host
// Server and no port gives the same text as https, server and port 443. Invalid addresses, other
// schemes and a missing host give an empty string.
std::string SchemaEditorOrigin(const std::string& address) {
  const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty()) return {};
  const int port = url.port(scheme == "https" ? 443 : 80);
  return (scheme + "://" + url.host().toLower() + ":" + QString::number(port)).toStdString();
}

TFrameSchemaEditor::TFrameSchemaEditor(QWidget* parent, TFrameBrowserFactory browserFactory) : TQuarnelFrame(parent) {
  SetName("FrameSchemaEditor");
  // Random for each frame, so an ordinary page title is not mistaken for a close request.
  FCloseToken = "quarnel-close-" + QString::number(QRandomGenerator::system()->generate64(), 16).toStdString();
  ActionList = new TActionList(this, "ActionList");
  ActionClose = ActionList->AddAction("ActionClose", "&Close", [this](TAction*) { ActionCloseExecute(); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  ToolBar = new TToolBar(this, "ToolBar");
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto* item = new TMenuItem(this);
  item->SetAction(ActionClose);
  ToolBar->AddItem(item);
  layout->addWidget(ToolBar);
  PanelBrowser = new QWidget(this);
  PanelBrowser->setObjectName("PanelBrowser");
  layout->addWidget(PanelBrowser, 1);
  WebBrowser = EmbedFrameBrowser(PanelBrowser, browserFactory, FOwnedBrowser);
  // Page code runs with the masked floating-point control word while pages load.
  WebBrowser->OnDownloadBegin = [this] {
    // The depth counts masking calls not yet undone, so overlapping downloads stay balanced.
    ++FMaskDepth;
    SetFpuExceptionMasking(false);
  };
  WebBrowser->OnDownloadComplete = [this] {
    // A completion without a counted begin must not undo a masking that was never made.
    if (FMaskDepth == 0) return;
    --FMaskDepth;
    SetFpuExceptionMasking(true);
  };
  WebBrowser->OnTitleChange = [this](const std::string& title) {
    // Only the prefix is compared; the time behind the colon makes each title different, so a
    // repeated request still counts as a change.
    if (title.rfind(FCloseToken + ":", 0) == 0) ExternalClose(WebBrowser->LocationURL());
  };
  InstallExternalObject();
}

TFrameSchemaEditor::~TFrameSchemaEditor() {
  if (WebBrowser != nullptr) {
    // The handlers capture this frame, so they are cleared before it goes.
    WebBrowser->OnDownloadBegin = nullptr;
    WebBrowser->OnDownloadComplete = nullptr;
    WebBrowser->OnTitleChange = nullptr;
  }
  // Undoes the masking of downloads still running, whose completion will no longer be heard.
  while (FMaskDepth > 0) {
    --FMaskDepth;
    SetFpuExceptionMasking(true);
  }
}

void TFrameSchemaEditor::InstallExternalObject() {
  auto* view = dynamic_cast<QWebEngineView*>(WebBrowser);
  // Other browsers from the factory get no external object; they close through the action only.
  if (view == nullptr) return;
  QWebEngineScript script;
  script.setName("quarnel-external");
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  // The main world is the one the page's own scripts run in; in an isolated world they would not
  // see the object.
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  // The source is a function expression, called here with the token. The token holds only letters,
  // digits and hyphens, so it needs no escaping in the quotes.
  script.setSourceCode(QString::fromUtf8(kExternalScript) + "('" + QString::fromStdString(FCloseToken) + "');");
  view->page()->scripts().insert(script);
}

void TFrameSchemaEditor::Navigate(const std::string& address, bool closeWithoutConfirmation, const std::string& postData) {
  FCloseWithoutConfirmation = closeWithoutConfirmation;
  const std::string origin = SchemaEditorOrigin(address);
  // Thrown before the origin and filter change, so a page already shown keeps its own.
  if (origin.empty()) throw EQuarnelError(Format(SSchemaEditorAddressRefused, {address}));
  FOrigin = origin;
  // Only the server of the page: its links and posts stay there.
  WebBrowser->SetNavigationFilter([origin](const std::string& url) { return SchemaEditorOrigin(url) == origin; });
  if (!postData.empty())
    NavigateBrowserWithPost(*WebBrowser, address, postData);
  else
    WebBrowser->Navigate(address);
}

void TFrameSchemaEditor::ActionCloseExecute() {
  // Anything but Yes, including dismissing the dialog, keeps the editor open.
  if (!FCloseWithoutConfirmation &&
      MessageDlg(TranslatedText(SCloseConfirm), TMsgDlgType::mtWarning, TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) !=
          mrYes)
    return;
  if (OnClose) OnClose(this);
}

void TFrameSchemaEditor::ExternalClose(const std::string& pageAddress) {
  // The empty check matters because an unusable page address also yields an empty origin, which
  // would otherwise match before the first navigation. No confirmation is asked here, since the
  // page itself requested the close.
  if (FOrigin.empty() || SchemaEditorOrigin(pageAddress) != FOrigin) return;
  if (OnClose) OnClose(this);
}
