#pragma once
// The navigation panel of the main window: for the node selected in the tree it lists the
// categories and options (commands) that the installation's navigation definitions give for the
// node's element name, keeping only what the user's permission user type, XPath tests on the
// node's XML and the state of the main window's actions allow. Clicking an option runs the main
// window's action of that name.
//
// The definitions are the output of data/navigation.ini, a style sheet applied to an empty
// nav:document ("loftnine-navigation-1.0"):
//   nav:navigations/nav:navigation[@name = element name]
//     nav:category / nav:option[@action = action name]
//     nav:include[@template, @minpermissionusertypeid, @maxpermissionusertypeid, @select]
//   nav:template[@name] anywhere, whose children an include stands for.
// Any element inside a navigation may carry minpermissionusertypeid, maxpermissionusertypeid
// (whole numbers), test (an XPath that must select something) and select (the XPath of the test's
// context in the node's XML).
//
// The page talks back through a form: an option sets the form element named by the installation
// to its action name and makes a page request; when the download completes the frame reads the
// element, empties it and runs the action.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitQuarnelFrame.h"
#include "platform/xml/XmlDom.h"

class IWebBrowser;
class TActionList;

inline constexpr const char* NavigationNamespaceURI = "loftnine-navigation-1.0";
inline constexpr const char* SMessageNotAvailable = "_CMessageNotAvailable|This action is not available at this time.";

// Puts a browser on the frame; a browser that is a widget becomes the frame's child.
using TNavigationBrowserFactory = TFrameBrowserFactory;

class TFrameNavigation : public TQuarnelFrame {
  Q_OBJECT

public:
  // Reads the "navigation" form of the XSL catalogue; a missing form raises its error. Without a
  // factory the frame shows the program's embedded browser.
  explicit TFrameNavigation(QWidget* parent = nullptr, const TNavigationBrowserFactory& factory = {});
  ~TFrameNavigation() override;

  IWebBrowser* WebBrowser = nullptr;
  // The main window's actions; options naming no action of it are never shown.
  TActionList* ActionList = nullptr;
  void BindNavigationActions(TActionList* actionList) { ActionList = actionList; }

  // Shows the navigation of the node (nothing happens without one) for the user type.
  void Refresh(const TXMLNode& node, int permissionUserType);
  // Refresh with the node and user type kept from the last call.
  void RefreshCurrent();
  // Builds the definitions document from data/navigation.ini; a missing or broken file raises.
  void LoadDefinitions();
  // The frame's texts, then the definitions and the page again.
  void Translate() override;
  // Runs the action of that exact name; one that does not run is reported to the user. An
  // unknown name does nothing.
  void RunAction(const std::string& name);
  // The browser's download-complete handler: the action the page asked for.
  void WebBrowserDownloadComplete();

  // The steps of Refresh, without the browser.
  // The navigation of the element name in the definitions, includes expanded in place (once);
  // nothing when the definitions have none.
  TXMLNode FindNavigation(const std::string& elementName) const;
  // Replaces every nav:include child of the navigation by copies of its template's children.
  void ExpandIncludes(const TXMLNode& navigation) const;
  // A filtered copy of the navigation for the node, the user type and the action list.
  TXMLNode FilterNavigation(const TXMLNode& navigation, const TXMLNode& node, int permissionUserType) const;
  // The HTML of the filtered navigation through the navigation style sheet.
  std::string RenderNavigation(const TXMLNode& filtered) const;

  const TXMLNode& Definitions() const { return FDefinitions; }
  const TXMLNode& CurrentNode() const { return FNode; }
  int PermissionUserType() const { return FPermissionUserType; }
  const std::string& StyleSheetPath() const { return FStyleSheetPath; }
  const std::string& BaseLocation() const { return FBaseLocation; }
  const std::string& FormName() const { return FFormName; }
  const std::string& ElementName() const { return FElementName; }

protected:
  // The first show: texts and definitions at once, the page once the show is over.
  void DoCreate() override;

private:
  std::unique_ptr<IWebBrowser> FOwnedBrowser;
  TXMLNode FDefinitions;  // root element of the definitions document
  TXMLNode FNode;
  int FPermissionUserType = 1;
  std::string FStyleSheetPath;
  std::string FBaseLocation;
  std::string FFormName;
  std::string FElementName;
  bool FInDownloadComplete = false;
  // The options' actions of the shown navigation: a change of whether one may be shown (a live
  // page's pause command once the page has answered) shows the navigation again, once.
  std::vector<QMetaObject::Connection> FActionWatches;
  bool FRefreshQueued = false;
  void WatchActions(const TXMLNode& navigation);
};
