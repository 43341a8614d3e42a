/*
 * Shows the actions available for the current node as an HTML page in an embedded browser and runs
 * the one chosen there. Definitions are loaded once per language change, then Refresh finds the
 * navigation for the node's name, filters a copy by user type, XPath tests and action state, and
 * renders it through a stylesheet. The way back is a form field in the page, read when a download
 * completes, whose value names the action to run. FNode and FPermissionUserType hold the last
 * request so that the page can be redrawn when an action's state changes.
 */
#include "client/shell/ui/UnitFormNavigation.h"

#include <QMetaObject>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

constexpr const char* KMinAttribute = "minpermissionusertypeid";
constexpr const char* KMaxAttribute = "maxpermissionusertypeid";

// A bound that is not a whole number bounds nothing.
bool OutsideBound(const TXMLNode& element, const char* name, int userType, bool isMinimum) {
  if (!element.HasAttribute(name)) return false;
  int bound;
  if (!TryStrToInt(Trim(element.GetAttribute(name)), bound)) return false;
  // Both bounds are inclusive: with a minimum of 3, user type 2 is outside and 3 is not.
  return isMinimum ? userType < bound : userType > bound;
}

// The node the element's test runs against: what its select (or, directly under a category,
// the category's select) selects in the node's XML, else the node itself.
TXMLNode TestContext(const TXMLNode& element, const TXMLNode& node) {
  std::string select;
  if (element.HasAttribute("select")) {
    select = element.GetAttribute("select");
  } else {
    const TXMLNode parent = element.ParentNode();
    if (parent && parent.NodeType() == NODE_ELEMENT && parent.NodeName() == "nav:category" &&
        parent.HasAttribute("select"))
      select = parent.GetAttribute("select");
    else
      return node;
  }
  return node.SelectSingleNode(select);
}

// An element must pass both bounds and, if it has one, its test, an XPath that passes when it
// selects a node from the context.
bool Allowed(const TXMLNode& element, const TXMLNode& node, int userType) {
  if (OutsideBound(element, KMinAttribute, userType, true)) return false;
  if (OutsideBound(element, KMaxAttribute, userType, false)) return false;
  if (!element.HasAttribute("test")) return true;
  const TXMLNode context = TestContext(element, node);
  // A select that finds nothing fails the test, so the element is hidden rather than tested
  // against the node itself.
  if (!context) return false;
  return static_cast<bool>(context.SelectSingleNode(element.GetAttribute("test")));
}

void RemoveFromParent(const TXMLNode& element) {
  const TXMLNode parent = element.ParentNode();
  if (parent) parent.RemoveChild(element);
}

}  // namespace

TFrameNavigation::TFrameNavigation(QWidget* parent, const TNavigationBrowserFactory& factory) : TQuarnelFrame(parent) {
  SetName("FrameNavigation");
  // The definition supplies the stylesheet and base location for rendering, and the form and field
  // names that WebBrowserDownloadComplete reads back.
  const TXMLNode form = GetXslFormDefinition("navigation");
  FStyleSheetPath = GXslRootFolder + form.GetAttribute("href");
  FBaseLocation = GWebRootFolder + form.GetAttribute("htmlhref");
  FFormName = form.GetAttribute("form");
  FElementName = form.GetAttribute("element");

  WebBrowser = EmbedFrameBrowser(this, factory, FOwnedBrowser);
  if (WebBrowser) {
    WebBrowser->OnDownloadComplete = [this] { WebBrowserDownloadComplete(); };
  }
}

TFrameNavigation::~TFrameNavigation() {
  // The handler captures this, so it is detached before the frame goes away.
  if (WebBrowser) WebBrowser->OnDownloadComplete = nullptr;
}

void TFrameNavigation::Translate() {
  TQuarnelFrame::Translate();
  LoadDefinitions();
  RefreshCurrent();
}

void TFrameNavigation::DoCreate() {
  // Calls the base version, since this class's own Translate would refresh at once instead of
  // through the queue below.
  TQuarnelFrame::Translate();
  LoadDefinitions();
  // Showing the page waits for the browser in an event loop of its own; run inside the window's
  // show it let the browser replace widgets the show was still walking (a crash when a window that
  // connected while hidden was shown).
  QMetaObject::invokeMethod(this, [this] { RefreshCurrent(); }, Qt::QueuedConnection);
}

// Runs navigation.ini as an XSLT stylesheet over an empty nav:document element; the output becomes
// the definitions. Loading again discards the includes expanded so far.
void TFrameNavigation::LoadDefinitions() {
  const TXSLTemplate sheet = GetStylesheet(GDataFolder + "navigation.ini");
  const TXMLNode document =
      LoadDataXml(std::string("<nav:document xmlns:nav=\"") + NavigationNamespaceURI + "\" />");
  FDefinitions = LoadDataXml(sheet.CreateProcessor().Transform(document));
}

void TFrameNavigation::RefreshCurrent() { Refresh(FNode, FPermissionUserType); }

TXMLNode TFrameNavigation::FindNavigation(const std::string& elementName) const {
  if (!FDefinitions) return {};
  const TXMLNode navigation = FDefinitions.SelectSingleNode(
      "/nav:navigations/nav:navigation[@name = " + XPathStringLiteral(elementName) + "]");
  if (navigation) ExpandIncludes(navigation);
  return navigation;
}

// Replaces each include by copies of its template's children, directly in FDefinitions, so a later
// lookup finds the work done. An include naming an unknown template is just removed.
void TFrameNavigation::ExpandIncludes(const TXMLNode& navigation) const {
  for (const TXMLNode& include : navigation.SelectNodes("nav:include")) {
    const TXMLNode templ =
        navigation.SelectSingleNode("//nav:template[(@name = " + XPathStringLiteral(include.GetAttribute("template")) + ")]");
    if (templ) {
      for (const TXMLNode& child : templ.ChildNodes()) {
        const TXMLNode copy = child.CloneNode(true);
        if (copy.NodeType() == NODE_ELEMENT) {
          // The include's bounds override those of the copied element: a minimum of 2 in the
          // template becomes 4 if the include says 4. A bound the include lacks stays as the
          // template has it, whereas select is always taken from the include, or dropped.
          for (const char* bound : {KMinAttribute, KMaxAttribute})
            if (include.HasAttribute(bound)) copy.SetAttribute(bound, include.GetAttribute(bound));
          if (include.HasAttribute("select"))
            copy.SetAttribute("select", include.GetAttribute("select"));
          else
            copy.RemoveAttribute("select");
        }
        // Inserting before the include keeps the template's order; the include itself goes after
        // the last copy.
        navigation.InsertBefore(copy, include);
      }
    }
    navigation.RemoveChild(include);
  }
}

TXMLNode TFrameNavigation::FilterNavigation(const TXMLNode& navigation, const TXMLNode& node,
                                            int permissionUserType) const {
  // The node's own document may have been parsed without the prefixes the tests use.
  if (node.OwnerDocument().SelectionNamespaces().empty())
    node.OwnerDocument().SetSelectionNamespaces(QuarnelDataNamespaceDeclarations);

  // Works on a copy because the definitions are used again for other nodes and user types.
  const TXMLNode filtered = navigation.CloneNode(true);
  for (const TXMLNode& element :
       filtered.SelectNodes(".//*[@minpermissionusertypeid or @maxpermissionusertypeid or @test]")) {
    // Document order: an element removed with its ancestor is already out of the copy.
    if (!element.ParentNode()) continue;
    if (!Allowed(element, node, permissionUserType)) RemoveFromParent(element);
  }
  // An option also needs an action that exists, is visible and is enabled; without an action list
  // no option remains.
  for (const TXMLNode& option : filtered.SelectNodes("nav:category/nav:option")) {
    TAction* action = ActionList ? ActionList->FindAction(option.GetAttribute("action"), true) : nullptr;
    if (action == nullptr || !action->Visible() || !action->Enabled()) RemoveFromParent(option);
  }
  // Comes last, because the passes above may have taken a category's final option.
  for (const TXMLNode& category : filtered.SelectNodes("nav:category[not(nav:option)]")) RemoveFromParent(category);
  return filtered;
}

std::string TFrameNavigation::RenderNavigation(const TXMLNode& filtered) const {
  return GetStylesheet(FStyleSheetPath).CreateProcessor().Transform(filtered);
}

void TFrameNavigation::Refresh(const TXMLNode& node, int permissionUserType) {
  // An empty node leaves the previous one in place, which also makes RefreshCurrent harmless
  // before a first node is set.
  if (!node) return;
  FNode = node;
  FPermissionUserType = permissionUserType;
  // The node and user type are stored before this check, so a refresh while hidden is not lost: a
  // later RefreshCurrent draws them.
  if (!isVisible() || WebBrowser == nullptr) return;
  const TXMLNode navigation = FindNavigation(node.NodeName());
  if (!navigation) return;
  // Gets the unfiltered navigation, so that actions whose options are hidden now are watched too
  // and can bring them back.
  WatchActions(navigation);
  const std::string html = RenderNavigation(FilterNavigation(navigation, node, permissionUserType));
  // An engine of version 5.5 only showed pages written from inside its download handler when
  // they came from a file.
  const bool throughFile = FInDownloadComplete && GBrowserVersion == 5.5;
  ShowHtmlInBrowser(*WebBrowser, html, throughFile ? GApplicationDataFolder : FBaseLocation, throughFile);
}

// Drops the watches of the previous navigation and connects to the actions of this one, noting for
// each whether it was usable at this moment.
void TFrameNavigation::WatchActions(const TXMLNode& navigation) {
  for (const QMetaObject::Connection& watch : FActionWatches) disconnect(watch);
  FActionWatches.clear();
  if (!ActionList) return;
  for (const TXMLNode& option : navigation.SelectNodes("nav:category/nav:option")) {
    TAction* action = ActionList->FindAction(option.GetAttribute("action"), true);
    if (action == nullptr) continue;
    const bool shown = action->Visible() && action->Enabled();
    FActionWatches.push_back(connect(action, &QAction::changed, this, [this, action, shown] {
      // Changes that leave usability as it was, such as a new caption, are ignored. If several
      // actions change together, the first queues a refresh and the flag absorbs the rest.
      if ((action->Visible() && action->Enabled()) == shown || FRefreshQueued) return;
      FRefreshQueued = true;
      // Queued so that the refresh, which disconnects these watches, runs after the signal has
      // been delivered.
      QMetaObject::invokeMethod(
          this,
          [this] {
            FRefreshQueued = false;
            RefreshCurrent();
          },
          Qt::QueuedConnection);
    }));
  }
}

void TFrameNavigation::RunAction(const std::string& name) {
  TAction* action = ActionList ? ActionList->FindAction(name, true) : nullptr;
  if (action == nullptr) return;
  if (!action->Execute())
    MessageDlg(TranslatedText(SMessageNotAvailable), TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
}

void TFrameNavigation::WebBrowserDownloadComplete() {
  // Resets the flag on every return path. It is still set while RunAction runs, so a Refresh made
  // directly by the action sees it.
  struct TFlag {
    bool& Value;
    explicit TFlag(bool& value) : Value(value) { Value = true; }
    ~TFlag() { Value = false; }
  } flag(FInDownloadComplete);
  if (WebBrowser == nullptr || !WebBrowser->HasDocument()) return;
  if (!WebBrowser->HasForm(FFormName)) return;
  const std::optional<std::string> value = WebBrowser->GetFormFieldValue(FFormName, FElementName);
  if (!value) return;
  // Cleared before the action runs, so that another completed download of the same page does not
  // run it again.
  WebBrowser->SetFormFieldValue(FFormName, FElementName, "");
  if (!value->empty()) RunAction(*value);
}
