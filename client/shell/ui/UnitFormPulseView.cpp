/*
 * Turns a pulse document into the panel's page, or sends the panel's browser to a heartbeat
 * address. Both Update overloads end in one path: the root is copied into FPulseXml, and its name
 * chooses between OpenHeartbeatUrl and Render. Render loads the page template when needed, runs
 * the style sheet over the copy and lets the display write the output into that page. The copy,
 * the template's token and the heartbeat address are kept between calls.
 */
#include "client/shell/ui/UnitFormPulseView.h"


#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/shell/UnitProcessXMLDisplay.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "platform/browser/BrowserUrls.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

bool IsWebAddress(const std::string& url) {
  const std::string lower = LowerCase(url);
  return lower.rfind("https://", 0) == 0 || lower.rfind("http://", 0) == 0;
}

}  // namespace

TFramePulseView::TFramePulseView(QWidget* parent, const TPulseViewBrowserFactory& factory) : TQuarnelFrame(parent) {
  SetName("FramePulseView");
  const TXMLNode form = GetXslFormDefinition("pulse");
  FStyleSheetPath = GXslRootFolder + form.GetAttribute("href");
  FTemplatePath = GWebRootFolder + form.GetAttribute("html");
  FTemplateFolder = ExtractFilePath(FTemplatePath);
  FTemplateText = ReadDataFile(FTemplatePath, false);
  FDisplay = std::make_unique<TProcessXMLDisplayWebBrowser>(GLocaleDefinitions);

  WebBrowser = EmbedFrameBrowser(this, factory, FOwnedBrowser);
  if (WebBrowser) {
    // The only page from outside this panel shows is the heartbeat page the service named last.
    WebBrowser->SetNavigationFilter([this](const std::string& url) {
      return !FHeartbeatUrl.empty() && url == FHeartbeatUrl && IsWebAddress(url);
    });
  }
}

TFramePulseView::~TFramePulseView() = default;

void TFramePulseView::Translate() {
  TQuarnelFrame::Translate();
  RenderCurrent();
}

void TFramePulseView::RenderCurrent() {
  // The kept copy has the same root name as itself, so this asks for no reload and the template
  // stays while its token still matches.
  if (FPulseXml) Update(FPulseXml);
}

void TFramePulseView::Update(const std::string& pulseXmlText) {
  if (Trim(pulseXmlText).empty()) return;
  Update(LoadDataXml(pulseXmlText));
}

void TFramePulseView::Update(const TXMLNode& pulseXml) {
  if (!pulseXml) return;
  const TXMLNode root = pulseXml.NodeType() == NODE_DOCUMENT ? pulseXml.FirstChild() : pulseXml;
  if (!root) return;
  // Must be worked out before the next statement replaces the old copy, whose root name it
  // compares.
  const bool reload = !FPulseXml || root.NodeName() != FPulseXml.NodeName();
  // A copy of our own: the caller's document goes on changing.
  FPulseXml = LoadDataXml(root.Xml());
  if (FPulseXml.NodeName() == "qn:liveevent2")
    OpenHeartbeatUrl();
  else
    Render(reload);
}

std::string TFramePulseView::Transform() const {
  TXSLProcessor processor = GetStylesheet(FStyleSheetPath).CreateProcessor();
  if (GQuarnelPermissions) {
    const TXMLNode roles = GQuarnelPermissions->GetRoles();
    if (roles) processor.AddParameter("GPermissionsXML", roles);
  }
  return processor.Transform(FPulseXml);
}

void TFramePulseView::Render(bool reload) {
  // The flag struct below clears FRendering on every way out, also when EAbort leaves; otherwise
  // no later call would render.
  if (FRendering || WebBrowser == nullptr) return;
  struct TFlag {
    bool& Value;
    explicit TFlag(bool& value) : Value(value) { Value = true; }
    ~TFlag() { Value = false; }
  } flag(FRendering);

  FPulseXml.SetAttribute("workingdirectory", FTemplateFolder);
  // A differing token means the browser holds another page, for example the heartbeat page, with
  // none of the template's elements to update.
  if (reload || !WebBrowser->HasDocument() || FTemplateToken.empty() ||
      WebBrowser->RenderingToken() != FTemplateToken) {
    WebBrowser->LoadHTML(FTemplateText, FTemplateFolder);
    FTemplateToken = WebBrowser->RenderingToken();
  }
  std::string output;
  try {
    output = Transform();
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
    // What the sheet produced, for whoever looks after the installation's sheets.
    try {
      // The transform runs a second time here; if it fails again nothing more is shown, since the
      // error has been reported already.
      ShowMessage(IndentXMLText(Transform()));
    } catch (const std::exception&) {
    }
    return;
  }
  FDisplay->UpdateBrowser(output, *WebBrowser, true);
}

void TFramePulseView::OpenHeartbeatUrl() {
  if (WebBrowser == nullptr) return;
  const TXMLNode url = FPulseXml.SelectSingleNode("qn:heartbeatview/qn:url");
  if (!url) return;
  // The post data is removed from a clone, so the clone's text is the address alone while
  // FPulseXml keeps the post for the next call.
  const TXMLNode copy = url.CloneNode(true);
  std::string postData;
  if (const TXMLNode post = copy.SelectSingleNode("qn:postdata")) {
    postData = UrlEncodeQueryValues(post.Text());
    copy.RemoveChild(post);
  }
  // Stored before navigating, because the navigation filter lets through only an address equal to
  // this one.
  FHeartbeatUrl = NormalizeBrowserAddress(Trim(copy.Text()));
  NavigateBrowserWithPost(*WebBrowser, FHeartbeatUrl, postData);
}
