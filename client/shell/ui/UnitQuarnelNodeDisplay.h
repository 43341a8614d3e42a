#pragma once
// The central browser's page for the selected navigation node, and the pages' call-backs.
//
// ShowSelectedNode renders the selected node's XML with the style sheet the XSL catalogue names
// for its element (or shows the raw XML when there is none), post-processes the result, draws
// its charts and writes it into the browser. Report links (kind 53) and dashboards are opened by
// a form post instead; nodes the tree fetches on selection are fetched first.
//
// Pages answer through the hidden form "ActionForm": after every completed download its two
// inputs are read and cleared and ExecutePageAction runs what they name, either an action of the
// main action list (with its Tag set from the data) or a tree target (a node found below a base
// node of the selection, which is then selected).
//
// The main window owns one TQuarnelNodeDisplay and gives it an INodeDisplayHost. It binds the
// browser's handlers with BindBrowser before it creates the link executor, so that the executor
// chains itself in front of WebBrowserDownloadComplete.

#include <memory>
#include <string>

#include "platform/rtl/Exceptions.h"
#include "platform/xml/XmlDom.h"
#include "platform/xml/XmlXslt.h"

class IWebBrowser;
class TActionList;
class TGraphXMLReader;
class TNavigationNode;
class TProcessXMLDisplay;
class TQuarnelNavigationTree;

// Raised by OpenForumAttachment while this build has no library documents.
QUARNEL_DECLARE_ERROR(EForumAttachmentNotAvailable, EQuarnelError)

inline constexpr const char* NodeDisplayTextNamespace = "TFormTarvixBrowser";
inline constexpr const char* SErrorForumAttachmentNotAvailable =
    "_CErrorForumAttachmentNotAvailable|Opening forum attachments is not available in this version.";
inline constexpr const char* TopNavigationXml = "<qn:topnavigation xmlns:qn=\"quarnel-node-2.2\" />";
// The action the "openpendingtriggers" tree target runs after selecting its node.
inline constexpr const char* EventTriggersActionName = "ActionEventTriggers";

// The main window's state that the display reads and writes.
struct TNodeDisplayFlags {
  bool QuestionnaireDialogRunning = false;  // a questionnaire dialog is open
  bool DocumentComplete = false;            // the browser finished its last document
  bool InDownloadComplete = false;          // WebBrowserDownloadComplete is running
  bool DownloadMasking = false;             // floating-point exceptions are masked for a download
  bool ForceFullRedisplay = false;          // a live-event node was just selected
  bool LivePageComplete = false;            // the selected live event's own page has completed
};

// What the display needs of the main window.
class INodeDisplayHost {
public:
  virtual ~INodeDisplayHost() = default;

  virtual TQuarnelNavigationTree& NavigationTree() = 0;
  virtual IWebBrowser& CentralBrowser() = 0;
  // The list page actions are looked up in (by name, without regard to case).
  virtual TActionList& MainActionList() = 0;
  virtual TNodeDisplayFlags& DisplayFlags() = 0;
  // The XML of the chart settings object, requested once by the window; failures raise.
  virtual std::string GetFusionChartsInfoXml() = 0;

  // The heartbeat panel.
  virtual bool PulseViewVisible() { return false; }
  virtual void RefreshPulseView(const TXMLNode& /*nodeXml*/) {}

  // The live-event view of the main window (nothing until it exists).
  virtual void StartLiveEventView(TNavigationNode& /*node*/) {}
  virtual void FocusBidAmount() {}
  // The bid form of a live-event page after a completed download.
  virtual void HandleLiveEventBidForm(TNavigationNode& /*node*/) {}

  // After "openpendingtriggers" selected its node: runs EventTriggersActionName of the main list.
  virtual void ExecuteEventTriggersAction();
};

class TQuarnelNodeDisplay {
public:
  // Creates the post-processor over GLocaleDefinitions and the graph renderer.
  explicit TQuarnelNodeDisplay(INodeDisplayHost& host);
  virtual ~TQuarnelNodeDisplay();
  TQuarnelNodeDisplay(const TQuarnelNodeDisplay&) = delete;
  TQuarnelNodeDisplay& operator=(const TQuarnelNodeDisplay&) = delete;

  // The page of the selected node. Failures of the style sheet, the transformation and the
  // requests it makes reach the caller.
  void ShowSelectedNode();
  // A report link: a form post of qn:url/qn:postdata (values URL-encoded) to the text of
  // qn:url's first child.
  static void NavigateToNodeUrl(IWebBrowser& browser, const TXMLNode& nodeXml);
  // The body posted to a dashboard: postData, the user name and password only for an https
  // url, then the locale's date and time format.
  static std::string DashboardPostData(const std::string& url, const std::string& postData,
                                       const std::string& userName, const std::string& plainPassword,
                                       const std::string& dateTimeFormat);

  // The qn:topnavigation element with one qn:navigation (position, text) per node from the
  // selection up to the root; one document, refilled on every call.
  TXMLNode BuildTopNavigation();

  // Sets the browser's document-complete, download-begin and download-complete handlers.
  void BindBrowser(IWebBrowser& browser);
  void WebBrowserDocumentComplete(const std::string& url);
  void WebBrowserDownloadBegin();
  void WebBrowserDownloadComplete();
  // Reads and clears the central browser's action form and runs what it asks for.
  void ReadActionForm();
  // name: "loaded", an action name ("Action..."), or a tree target; data: the action's Tag, or
  // name=value pairs of which "context" is read. A tree target that finds no node raises
  // EPageActionRefused with the translated "not available" text.
  void ExecutePageAction(const std::string& name, const std::string& data);
  // Library documents do not exist in this build: raises EForumAttachmentNotAvailable.
  void OpenForumAttachment(int attachmentId, bool view);

  TProcessXMLDisplay& PostProcessor() { return *FPostProcessor; }
  TGraphXMLReader& GraphReader() { return *FGraphReader; }

protected:
  // A fresh XSLT extension object for one transformation (the library's object).
  virtual std::shared_ptr<IXSLExtensionObject> CreateExtensionObject();
  // Runs the processor on the input (an element below the input document's root).
  virtual std::string TransformInput(const TXSLProcessor& processor, const TXMLNode& input);

private:
  void ShowDashboard(TNavigationNode& node);
  void ExecuteTreeTarget(const std::string& name, const std::string& data);

  INodeDisplayHost& FHost;
  std::unique_ptr<TProcessXMLDisplay> FPostProcessor;
  std::unique_ptr<TGraphXMLReader> FGraphReader;
  TXMLNode FTopNavigation;
};
