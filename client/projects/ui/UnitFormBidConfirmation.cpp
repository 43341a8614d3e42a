/*
 * Renders a bid, or the service's answer to one, as an HTML page and shows it in an embedded
 * browser inside a modal dialog. Data flows one way: node and project go through the cached style
 * sheet into the browser. Control comes back through the page, whose "ActionName" field is read
 * after each completed load and matched against the dialog's own actions, which set the modal
 * result. The project must be stored before rendering, since the page is built from it.
 */
#include "client/projects/ui/UnitFormBidConfirmation.h"

#include <QGuiApplication>
#include <QScreen>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "platform/browser/IWebBrowser.h"
#include "client/shell/UnitProcessXMLDisplay.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"

namespace {

TFrameBrowserFactory& ConfirmationBrowserFactory() {
  static TFrameBrowserFactory factory;
  return factory;
}

}  // namespace

// Takes effect only for forms built afterwards, because the constructor reads the factory once
// when it embeds its browser.
void SetBidConfirmationBrowserFactory(TFrameBrowserFactory factory) {
  ConfirmationBrowserFactory() = std::move(factory);
}

std::string BidConfirmationStylesheetPath() { return GXslRootFolder + "default/bidrequest.xsl"; }

std::string BidConfirmationBaseFolder() { return GWebRootFolder + "default/"; }

std::string BuildBidConfirmationPage(const TXMLNode& node, const TXMLNode& event) {
  const TXMLNode root = LoadXML("<root thinclient=\"false\" />");
  AppendNodeCopy(node, root, true);
  TXSLProcessor processor = GetStylesheet(BidConfirmationStylesheetPath()).CreateProcessor();
  processor.AddParameter("event", TXSLValue(event));
  // Times in the user's format, as on every other page.
  TProcessXMLDisplay display(GLocaleDefinitions);
  return display.ProcessText(processor.Transform(root), false);
}

TFormBidConfirmation::TFormBidConfirmation(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormBidConfirmation");
  SetCaption("Bid Confirmation");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  SetWidth(480);
  SetHeight(300);

  ActionList = new TActionList(this, "ActionList");
  ActionOK = ActionList->AddAction("ActionOK", "OK", [this](TAction*) { ActionOKExecute(); });
  ActionCancel = ActionList->AddAction("ActionCancel", "Cancel", [this](TAction*) { ActionCancelExecute(); });

  WebBrowser = EmbedFrameBrowser(this, ConfirmationBrowserFactory(), FBrowser);
  WebBrowser->OnDownloadComplete = [this] { WebBrowserDownloadComplete(); };
}

// The handler captures this form, so it is detached first; a load that completes during teardown
// would otherwise call into a half-destroyed object.
TFormBidConfirmation::~TFormBidConfirmation() {
  if (WebBrowser) {
    WebBrowser->OnDownloadComplete = nullptr;
    ForgetViewFileOf(*WebBrowser);
  }
}

// Reads FEventNode, so both callers assign it before they call this.
void TFormBidConfirmation::Render(const TXMLNode& node) {
  ShowHtmlInBrowser(*WebBrowser, BuildBidConfirmationPage(node, FEventNode), BidConfirmationBaseFolder(), false);
}

bool TFormBidConfirmation::Confirm(const TXMLNode& bid, const TXMLNode& event) {
  FBidNode = bid;
  FEventNode = event;
  Render(bid);
  return ShowModal() == mrOk;
}

// Shares the page and its buttons with Confirm, but drops the modal result: an answer is only
// read, and there is nothing left to decide.
void TFormBidConfirmation::ShowBid(const TXMLNode& answer, const TXMLNode& event) {
  FEventNode = event;
  Render(answer);
  ShowModal();
}

void TFormBidConfirmation::ActionOKExecute() { SetModalResult(mrOk); }

void TFormBidConfirmation::ActionCancelExecute() { SetModalResult(mrCancel); }

// Runs after every load, including the first one, where a missing or empty field means that no
// button has been pressed yet.
void TFormBidConfirmation::WebBrowserDownloadComplete() {
  if (!WebBrowser->HasDocument()) return;
  const std::optional<std::string> name = WebBrowser->GetElementValue("ActionName");
  if (!name || name->empty()) return;
  // Only the dialog's own actions: a page cannot reach anything else by naming it.
  if (TAction* action = ActionList->FindAction(*name, true)) action->Execute();
}

void TFormBidConfirmation::FormShow() {
  WebBrowser->WaitForDocument(5000);
  // Only the window's height follows the page: one that does not answer keeps the default.
  std::optional<std::string> height;
  try {
    height = WebBrowser->EvaluateScript("(function () { var e = document.getElementById('Main'); "
                                        "return e ? String(e.offsetHeight) : null; })()");
  } catch (const EBrowserTimeout&) {
  }
  int pixels = 0;
  // A page 250 pixels high gives a client height of 250 and one of 620 is capped at 400; a missing
  // element, a non-number or 0 changes nothing.
  if (height && TryStrToInt(*height, pixels) && pixels > 0)
    SetClientHeight(std::min(pixels, BidConfirmationMaxClientHeight));
  // Centring comes last because it uses the final height. The screen's own origin is added, as it
  // need not be at 0,0.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    move(area.x() + (area.width() - Width()) / 2, area.y() + (area.height() - Height()) / 2);
  }
}
