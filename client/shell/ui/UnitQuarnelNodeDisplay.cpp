/*
 * Turns the selected navigation node into a page in the central browser and carries out the
 * actions that page sends back. ShowSelectedNode gathers the node's XML, runs it through a style
 * sheet, post-processes the text and loads it. BindBrowser routes the browser's events here: a
 * finished download is searched for an action form, which may run a main action or select another
 * tree node. The display flags belong to the host and tie the two halves together, recording load
 * progress, exception masking and whether a download handler is already running.
 */
#include "client/shell/ui/UnitQuarnelNodeDisplay.h"

#include "client/shell/UnitForumCommands.h"

#include <cmath>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "GLOBAL/UnitMSXMLCache.h"
#include "client/shell/UnitPageActionForm.h"
#include "client/shell/UnitProcessXMLDisplay.h"
#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataParser.h"
#include "client/core/UnitQVUsers.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/shell/UnitQuarnelNavigation.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "client/shell/UnitQuarnelTLB.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/shell/ui/UnitGraphXMLReader.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/com/ComXSL.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UiTypes.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

constexpr const char* UtcTimeFormat = "yyyy-mm-dd\"T\"hh:nn:ss";

std::string NotAvailableText() { return Translate(NodeDisplayTextNamespace, SPromptActionNotAvailable); }

// The installed engine counts as the 5.5 one whose pages must go through a file.
bool IsBrowserVersion55() { return std::lround(GBrowserVersion * 10) == 55; }

bool IsKind(const TNavigationNode* node, std::initializer_list<int> kinds) {
  if (!node) return false;
  for (int kind : kinds)
    if (node->Kind() == kind) return true;
  return false;
}

}  // namespace

void INodeDisplayHost::ExecuteEventTriggersAction() {
  // Nothing happens when the host's action list has no such action.
  if (TAction* action = MainActionList().FindAction(EventTriggersActionName, false)) action->Execute();
}

TQuarnelNodeDisplay::TQuarnelNodeDisplay(INodeDisplayHost& host)
    : FHost(host),
      FPostProcessor(std::make_unique<TProcessXMLDisplay>(GLocaleDefinitions)),
      FGraphReader(std::make_unique<TGraphXMLReader>()) {}

TQuarnelNodeDisplay::~TQuarnelNodeDisplay() = default;

std::shared_ptr<IXSLExtensionObject> TQuarnelNodeDisplay::CreateExtensionObject() {
  return std::make_shared<TComXSLExtensionObject>(CreateXformixObject());
}

std::string TQuarnelNodeDisplay::TransformInput(const TXSLProcessor& processor, const TXMLNode& input) {
  // ShowSelectedNode also takes its processor from the cache when there is one, so both steps
  // follow the same route.
  return GMSXMLCache ? GMSXMLCache->Transform(input, processor) : processor.Transform(input);
}

// ---- Showing the selected node ------------------------------------------------------------------

void TQuarnelNodeDisplay::NavigateToNodeUrl(IWebBrowser& browser, const TXMLNode& nodeXml) {
  std::string url;
  std::string postData;
  // Only the first child node is read, because the post data sits inside the same url element and
  // the element's whole text would include it.
  if (const TXMLNode first = nodeXml.SelectSingleNode("qn:url/node()")) url = first.Text();
  if (const TXMLNode post = nodeXml.SelectSingleNode("qn:url/qn:postdata")) postData = post.Text();
  NavigateBrowserWithPost(browser, url, UrlEncodeQueryValues(postData));
}

std::string TQuarnelNodeDisplay::DashboardPostData(const std::string& url, const std::string& postData,
                                                   const std::string& userName,
                                                   const std::string& plainPassword,
                                                   const std::string& dateTimeFormat) {
  // For an https address, "a=1" becomes "a=1&username=...&password=...&localedateformat=..."; for
  // any other address the two middle fields are left out entirely.
  std::string body = postData;
  // The credentials never travel over a plain connection.
  if (IsHttpsAddress(url))
    body += "&username=" + FormUrlEncode(userName) + "&password=" + FormUrlEncode(plainPassword);
  body += "&localedateformat=" + FormUrlEncode(dateTimeFormat);
  return body;
}

void TQuarnelNodeDisplay::ShowDashboard(TNavigationNode& node) {
  const TXMLNode element = node.Element().SelectSingleNode("qn:dashboardurl");
  std::string url;
  std::string postData;
  if (element) {
    const auto dashboard = TQVDataObjectFactory::CreateObjectFromXML<TQVDashboardURL>(element.Xml(), false);
    url = dashboard->GetURL().GetAsString();
    postData = dashboard->GetPostData().GetAsString();
  }
  if (url.empty()) return;  // nothing to open
  std::string userName;
  std::string password;
  // The password is decrypted only when the address allows it to be sent. Without a server object
  // both values stay empty.
  if (GQuarnelServer && IsHttpsAddress(url)) {
    userName = GQuarnelServer->UserName();
    password = DecryptString(GQuarnelServer->Password());
  }
  // The page gets the user's own formats joined by a space: "dd.mm.yyyy" and "hh:nn:ss" become
  // "dd.mm.yyyy hh:nn:ss".
  const TFormatSettings& settings = FormatSettings();
  NavigateBrowserWithPost(FHost.CentralBrowser(), url,
                          DashboardPostData(url, postData, userName, password,
                                            settings.ShortDateFormat + " " + settings.LongTimeFormat));
}

TXMLNode TQuarnelNodeDisplay::BuildTopNavigation() {
  // The document is made once and reused, so its old entries are removed first. The returned node
  // shows the current path only until the next call.
  if (!FTopNavigation) {
    FTopNavigation = LoadXML(TopNavigationXml);
    SetDocumentSelectionNamespaces(FTopNavigation.OwnerDocument(), GQVDataObjectXMLNamespaces);
  }
  while (const TXMLNode child = FTopNavigation.FirstChild()) FTopNavigation.RemoveChild(child);
  int position = 0;
  // Positions count upwards from the selected node: with root, connection and event, and the event
  // selected, the event gets 0, the connection 1 and the root 2.
  for (TNavigationNode* node = FHost.NavigationTree().Selected(); node; node = node->Parent()) {
    const TXMLNode navigation = AppendElement(FTopNavigation, "qn:navigation");
    navigation.SetAttribute("position", IntToStr(position++));
    navigation.SetAttribute("text", node->Caption());
  }
  return FTopNavigation;
}

// Every early return up to the input check leaves the current page in place or hands the work to
// another call. After that the page is always built anew from a fresh input document, so changes
// made for display do not reach the tree's XML.
void TQuarnelNodeDisplay::ShowSelectedNode() {
  TNodeDisplayFlags& flags = FHost.DisplayFlags();
  if (IsBrowserVersion55() && flags.QuestionnaireDialogRunning) return;
  TQuarnelNavigationTree& tree = FHost.NavigationTree();
  TNavigationNode* node = tree.Selected();
  if (!node || !node->Element()) return;
  const TXMLNode nodeXml = node->Element();
  const int kind = node->Kind();

  // This kind is a page of its own on a server, so it needs neither input document nor style
  // sheet.
  if (kind == nkLiveEvent2Report) {
    NavigateToNodeUrl(FHost.CentralBrowser(), nodeXml);
    return;
  }
  if (tree.ShowsDashboard(node)) {
    ShowDashboard(*node);
    return;
  }
  if (TQuarnelNavigationTree::RefreshesOnSelect(node) && nodeXml.GetAttribute("received") == "false") {
    // The tree's updated-node call-back shows the node again once its data is in.
    tree.RefreshNode(node, false, false);
    return;
  }

  // The input and the style sheet.
  TNavigationNode* project = TQuarnelNavigationTree::OwnerProjectNode(node);
  TXMLNode data = nodeXml;
  std::string baseAddress;
  std::string styleSheetHref;
  bool haveStyleSheet = false;
  // A report combines three sources: the data of its owning project, the style sheet named in its
  // own href, and the base address of its parent element.
  if (kind == nkReport) {
    if (project) {
      const TNavigationNode* folder = project->Parent();
      // Projects under current events are fetched again for each report; those under historical
      // events only if their attendees were already received. In other cases the XML at hand is
      // used.
      const bool refetch =
          folder && (folder->Kind() == nkCurrentEvents ||
                     (folder->Kind() == nkHistoricalEvents &&
                      project->Element().SelectSingleNode("qn:attendees[@received = \"true\"]")));
      if (refetch) {
        TXMLNode reply;
        tree.LoadNodeData(project, true, reply, false);
        if (!reply) return;  // nothing came back (e.g. the password prompt was cancelled)
        data = reply;
      } else {
        data = project->Element();
      }
    }
    styleSheetHref = nodeXml.GetAttribute("href");
    // Without a style sheet the input XML itself becomes the page.
    haveStyleSheet = !styleSheetHref.empty();
    baseAddress = GetAttribute(nodeXml.ParentNode(), "href");
  } else if (GXslDefinitions) {
    const TXMLNode theme =
        GXslDefinitions.SelectSingleNode("qnxsl:theme[@name=" + XPathStringLiteral(GThemeName) + "]");
    if (theme) {
      baseAddress = theme.GetAttribute("href");
      // Other nodes choose their sheet by element name within the current theme. The base address
      // is taken from the theme even when it has no sheet for this element.
      const TXMLNode sheet =
          theme.SelectSingleNode("qnxsl:stylesheet[@node=" + XPathStringLiteral(nodeXml.NodeName()) + "]");
      if (sheet) {
        styleSheetHref = sheet.GetAttribute("href");
        haveStyleSheet = true;
      }
    }
  }

  // The input document: the session's root element with a copy of the data under it.
  const std::string rootXml = GQuarnelServer && GQuarnelServer->SessionXml()
                                  ? GQuarnelServer->SessionXml().Xml()
                                  : std::string("<root thinclient=\"false\"/>");
  // Parsed from text each time, so the attributes set below do not end up in the session's own
  // XML.
  const TXMLNode root = LoadXML(rootXml);
  SetDocumentSelectionNamespaces(root.OwnerDocument(), GQVDataObjectXMLNamespaces);
  TXMLNode input;
  // Reports start from the project data chosen above, so their owner level is not used.
  const int ownerLevel = kind == nkReport ? 0 : node->Data().OwnerLevel();
  // An owner level of n means the data is found by path from the n-th ancestor. With level 2, own
  // path "qn:b" and parent path "qn:a", the loop ends at the grandparent with "qn:a/qn:b". The
  // whole ancestor is copied, so the style sheet can also look at what surrounds the input.
  if (ownerLevel >= 1) {
    std::vector<std::string> paths;
    TNavigationNode* owner = node;
    for (int level = 0; level < ownerLevel && owner; ++level) {
      paths.insert(paths.begin(), owner->Data().DataPath());
      owner = owner->Parent();
    }
    // The tree has fewer ancestors than the level asks for, or the one reached has no XML.
    if (!owner || !owner->Element()) return;
    std::string path;
    for (const std::string& part : paths) path += (path.empty() ? "" : "/") + part;
    // A node of another document is appended as a deep copy.
    const TXMLNode copy = root.AppendChild(owner->Element());
    input = copy.SelectSingleNode(path);
  } else {
    input = root.AppendChild(data);
  }
  if (!input) return;  // the page stays as it is

  std::string postData;
  // The post data is taken out of the copy and reaches the style sheet as a parameter instead. A
  // nkLiveEvent2 node keeps it in its input.
  if (kind != nkLiveEvent2) {
    if (const TXMLNode post = input.SelectSingleNode("qn:url/qn:postdata")) {
      postData = post.Text();
      post.ParentNode().RemoveChild(post);
    }
  }

  // The attribute is removed explicitly because the root comes from the session XML and might
  // already carry it.
  if (GAdministratorView)
    root.SetAttribute("issuperuser", "true");
  else
    root.RemoveAttribute("issuperuser");
  const std::string now = FormatDateTime(UtcTimeFormat, NowUTC());
  root.SetAttribute("currenttime", now);

  std::string page;
  if (haveStyleSheet) {
    // The two parts are joined without a separator, so the folder or the href has to supply it.
    const TXSLTemplate xslTemplate = GetStylesheet(GXslRootFolder + styleSheetHref);
    TXSLProcessor processor =
        GMSXMLCache ? GMSXMLCache->CreateProcessor(xslTemplate) : xslTemplate.CreateProcessor();
    processor.AddParameter("TopNavigation", BuildTopNavigation());
    processor.AddParameter("Now", now);
    processor.AddParameter("PermissionUserTypeID", GPermissionUserType);
    if (kind == nkConnectionConnected || kind == nkSubdomain)
      processor.AddParameter("GraphImagesPath", GraphImagesFolder(GApplicationDataFolder));
    if (kind == nkEventAward) {
      const TXMLNode charts = LoadXML(FHost.GetFusionChartsInfoXml());
      processor.AddParameter("GFusionChartsInfo", charts.OwnerDocument());
      if (project) processor.AddParameter("GEvent", project->Element());
    }
    if (!postData.empty()) processor.AddParameter("PostData", postData);
    if (GQuarnelPermissions) {
      if (const TXMLNode roles = GQuarnelPermissions->GetRoles()) processor.AddParameter("GPermissionsXML", roles);
    }
    if (kind == nkSubdomainClasses || kind == nkSubdomainClass || kind == nkSubdomainCategory) {
      const TXMLNode info = GetSubdomainInfo();
      if (info) {
        if (!info.OwnerDocument().IsEmpty())
          SetDocumentSelectionNamespaces(info.OwnerDocument(), GQVDataObjectXMLNamespaces);
        if (const TXMLNode classes = info.SelectSingleNode("qn:subdomainclasses"))
          processor.AddParameter("SubdomainClasses", classes);
      }
    }
    // The processor holds the only reference to the object: it goes with the processor, also
    // when the transformation raises.
    processor.AddObject(CreateExtensionObject(), QuarnelExtensionsNamespace);
    page = TransformInput(processor, input);
  } else {
    page = input.Xml();
  }

  // Set for every page, empty if there is no project, so the project of the page shown before does
  // not linger.
  FPostProcessor->SetContextDocument(project ? project->Element() : TXMLNode());
  page = FPostProcessor->ProcessWideText(page, false);

  // The previous page's graph files go before new ones are rendered, and they go even when no data
  // folder is set.
  FGraphReader->DeleteGeneratedFiles();
  if (!GApplicationDataFolder.empty()) {
    FGraphReader->LoadFromString(page);
    FGraphReader->RenderGraphs(GraphImagesFolder(GApplicationDataFolder));
  }

  // Cleared before loading, because the load's own call-backs set them again; clearing afterwards
  // could wipe out a completion that had already arrived.
  flags.DocumentComplete = false;
  flags.LivePageComplete = false;
  // For the 5.5 engine the file is used only while a download handler is running, that is when a
  // page action led to this display.
  const bool throughFile = kind == nkCompanyProfile || kind == nkLiveEvent2 || kind == nkEventAward ||
                           (IsBrowserVersion55() && flags.InDownloadComplete);
  ShowHtmlInBrowser(FHost.CentralBrowser(), page, ExtractFilePath(GWebRootFolder) + baseAddress, throughFile);

  // The pulse view gets the node's own XML, not the data fetched for a report.
  if (FHost.PulseViewVisible()) FHost.RefreshPulseView(nodeXml);
}

// ---- Browser call-backs ---------------------------------------------------------------------------

void TQuarnelNodeDisplay::BindBrowser(IWebBrowser& browser) {
  // The call-backs capture this object, so it has to outlive the browser's use of them, or they
  // must be replaced first.
  browser.OnDocumentComplete = [this](const std::string& url) { WebBrowserDocumentComplete(url); };
  browser.OnDownloadBegin = [this] { WebBrowserDownloadBegin(); };
  browser.OnDownloadComplete = [this] { WebBrowserDownloadComplete(); };
}

// Also called when the page itself reports "loaded", which is why the address may be empty and is
// not used. DocumentComplete is set even with nothing selected; a live event with a connection
// error starts no live view.
void TQuarnelNodeDisplay::WebBrowserDocumentComplete(const std::string& /*url*/) {
  FHost.DisplayFlags().DocumentComplete = true;
  TNavigationNode* node = FHost.NavigationTree().Selected();
  if (TQuarnelNavigationTree::IsLiveEventNode(node) && node->Element() &&
      node->Element().GetAttribute("connectionerror") != "true") {
    FHost.DisplayFlags().LivePageComplete = true;
    FHost.StartLiveEventView(*node);
    FHost.FocusBidAmount();
  } else if (TQuarnelNavigationTree::IsLiveEvent2Node(node)) {
    FHost.StartLiveEventView(*node);
  }
}

void TQuarnelNodeDisplay::WebBrowserDownloadBegin() {
  TNodeDisplayFlags& flags = FHost.DisplayFlags();
  // DownloadMasking records whether a level is open, so each call with false is matched by one
  // with true, either here or in the complete handler.
  if (IsKind(FHost.NavigationTree().Selected(), {nkCompanyProfile, nkLiveEvent2, nkLiveEvent2Report})) {
    // One level of masking per flag: a second begin before the complete enters no second level.
    if (!flags.DownloadMasking) SetFpuExceptionMasking(false);
    flags.DownloadMasking = true;
  } else {
    // Clearing the flag leaves the level it stood for, so the masking never stays on.
    if (flags.DownloadMasking) SetFpuExceptionMasking(true);
    flags.DownloadMasking = false;
  }
}

void TQuarnelNodeDisplay::WebBrowserDownloadComplete() {
  TNodeDisplayFlags& flags = FHost.DisplayFlags();
  // Undone before the re-entry check, so a nested complete that returns early still closes its
  // level.
  if (flags.DownloadMasking) SetFpuExceptionMasking(true);
  flags.DownloadMasking = false;
  // An action can load another page, whose completion arrives while this handler is still running.
  // That nested call must not read the form a second time.
  if (flags.InDownloadComplete) return;
  flags.InDownloadComplete = true;
  // Cleared by a destructor because refused page actions raise; a flag left set would make every
  // later download be ignored.
  struct TClear {
    bool& Flag;
    ~TClear() { Flag = false; }
  } clear{flags.InDownloadComplete};
  if (!FHost.NavigationTree().Selected()) return;
  ReadActionForm();
  // The action may have changed the selection.
  TNavigationNode* node = FHost.NavigationTree().Selected();
  // The live page's own load is no bid; once it has completed, every download is its bid form
  // sent, also before the first poll has answered (a lot picked at once is not lost).
  if (TQuarnelNavigationTree::IsLiveEventNode(node) && (!flags.ForceFullRedisplay || flags.LivePageComplete))
    FHost.HandleLiveEventBidForm(*node);
}

void TQuarnelNodeDisplay::ReadActionForm() {
  // The leading :: is needed because this method hides the free function of the same name. No
  // result means the page holds no action form.
  const std::optional<TPageActionRequest> request = ::ReadActionForm(FHost.CentralBrowser());
  if (request) ExecutePageAction(request->Name, request->Data);
}

void TQuarnelNodeDisplay::ExecutePageAction(const std::string& name, const std::string& data) {
  if (name.empty()) return;
  if (name == "loaded") {
    WebBrowserDocumentComplete(std::string());
    return;
  }
  // The prefix is matched with its case: "ActionPrint" goes to the main action list, "event" to
  // the tree. An unknown action is ignored silently, unlike an unknown tree target, which raises.
  if (name.compare(0, 6, "Action") == 0) {
    TAction* action = FHost.MainActionList().FindAction(name, false);
    if (!action) return;
    // Data is passed to the action as its number tag. Without data the tag keeps the value from an
    // earlier call.
    if (!data.empty()) action->SetTag(StrToInt(data));
    if (!action->Execute())
      MessageDlg(NotAvailableText(), TMsgDlgType::mtInformation, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return;
  }
  ExecuteTreeTarget(name, data);
}

// The name picks a base node near the selection, the data becomes a path below that base, and the
// XML node found there leads back to a tree node through its id. A step that finds nothing raises
// EPageActionRefused and the selection stays as it was.
void TQuarnelNodeDisplay::ExecuteTreeTarget(const std::string& name, const std::string& data) {
  TQuarnelNavigationTree& tree = FHost.NavigationTree();
  TNavigationNode* selected = tree.Selected();
  const std::string context = PageActionContext(data);
  TNavigationNode* base = nullptr;
  std::string path = context;
  if (name == "connections") {
    base = tree.Root();
  } else if (name == "connection" || name == "openpendingtriggers") {
    base = TQuarnelNavigationTree::ConnectionOrSubdomainNode(selected);
  } else if (name == "baseconnection") {
    base = TQuarnelNavigationTree::ConnectionNode(selected);
  } else {
    // Outside any project the selected node itself serves as the base.
    base = TQuarnelNavigationTree::OwnerProjectNode(selected);
    if (!base) base = selected;
    // For "event" the context is the complete path from the base; an empty one means the base
    // itself.
    if (name != "event") {
      // The page owns its context, but the element name must not change the expression.
      if (!IsNCName(name)) throw EPageActionRefused(NotAvailableText());
      // The name "lot" with context "@id=3" gives "qn:lot[@id=3]", and without context "qn:lot",
      // whose first match counts.
      path = context.empty() ? Format("qn:%s", {name}) : Format("qn:%s[%s]", {name, context});
    }
  }
  if (!base) throw EPageActionRefused(NotAvailableText());
  // Expanded before the search, so that child nodes made on expansion can be found.
  tree.Expand(base);

  TNavigationNode* target = nullptr;
  if (path.empty()) {
    target = base;
  } else if (base->Element()) {
    TXMLNode found;
    try {
      found = base->Element().SelectSingleNode(path);
    } catch (const EXMLError&) {
      found.Clear();  // an expression the page got wrong finds nothing
    }
    // The id is the link between the two trees; XML that was never bound to a tree node has none
    // and leaves the target unset.
    const std::string id = GetAttribute(found, "treenodeid");
    if (!id.empty()) {
      // The nodes after the base in display order, as long as they lie below it.
      bool after = false;
      bool done = false;
      // The walk is not cut short, so once done is set the remaining visits return at once.
      tree.ForEachNode([&](TNavigationNode& n) {
        if (done) return;
        if (&n == base) {
          after = true;
          return;
        }
        if (!after) return;
        // In display order a node's descendants follow it without a gap, so the first node outside
        // the base ends the search.
        if (!n.HasAncestor(base)) {
          done = true;
          return;
        }
        if (n.Data().TreeNodeId() == id) {
          target = &n;
          done = true;
        }
      });
    }
  }
  if (!target) throw EPageActionRefused(NotAvailableText());
  tree.Expand(target);
  tree.Select(target);
  // Comes after the selection, so the action runs with the target node selected.
  if (name == "openpendingtriggers") FHost.ExecuteEventTriggersAction();
}

void TQuarnelNodeDisplay::OpenForumAttachment(int attachmentId, bool view) {
  TNavigationNode* node = FHost.NavigationTree().Selected();
  const TForumDialogEntryPoints points = GetForumDialogEntryPoints();
  // Opening a document needs an entry point that was registered; an unset one counts as not
  // available.
  if (node && node->Element() && points.OpenLibraryDocument) {
    // The id goes in as an integer, so it cannot change the expression around it.
    const TXMLNode document = node->Element().SelectSingleNode(Format(
        "qn:forumquestion/qn:eventforumquestionattachments/qn:eventforumquestionattachment"
        "[@eventforumquestionattachmentid = \"%d\"]/qn:librarydocument",
        {attachmentId}));
    if (document) {
      points.OpenLibraryDocument(document, view);
      return;
    }
  }
  // Reached in every failing case alike: no selected node, no entry point, or no attachment with
  // this id under the node.
  throw EForumAttachmentNotAvailable(Translate(NodeDisplayTextNamespace, SErrorForumAttachmentNotAvailable));
}
