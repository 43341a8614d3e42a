// The main window as the navigation tree's host, its tree call-backs, the connection services
// (first connection, editing and deleting connections, password changes) and the module frames.

#include <QTimer>
#include <QVBoxLayout>
#include <tuple>

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelConnections.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "client/shell/ui/UnitFormTarvixConnectionWizard.h"
#include "client/shell/ui/UnitFormUserWizard.h"
#include "client/shell/ui/UnitModuleFrames.h"
#include "client/shell/ui/UnitPasswordDialog.h"
#include "client/shell/ui/UnitQuarnelShellUtilitiesUI.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// Most of these texts have the form name|wording and go whole through TranslatedText before use;
// SConnectionErrorFooter has no name part. The number of %s marks must match the arguments of the
// Format call that uses the text: SPromptUpdateServerPassword takes two, the server location and
// then the user name.
const char* const SWaitCaption = "_CWaitCaption|Please Wait";
const char* const SWaitConnecting = "_CWaitConnecting|Connecting to %s. . .";
const char* const SErrorCannotChangeConnectionName =
    "_CErrorCannotChangeConnectionName|Cannot change the connection name because a server connection named "
    "\"%s\" already exists";
const char* const SErrorCannotCreateConnectionName =
    "_CErrorCannotCreateConnectionName|Cannot add a new server connection because the server connection "
    "named \"%s\" already exists.";
const char* const SPromptDeleteConnection =
    "_CPromptDeleteConnection|Are you sure you want to delete the connection \"%s\"?";
const char* const SConnectionErrorFooter = "Click OK to open the Connection Properties.";
const char* const SPromptPasswordExpired =
    "_CPromptPasswordExpired|For security purposes, it is required that you change your password at this "
    "time.  Please enter your current password (for verification), followed by a new password of your "
    "choosing.";
const char* const SErrorIncorrectPassword =
    "_CErrorIncorrectPassword|The password you entered is incorrect. Please try again.";
const char* const SErrorServerPasswordNotChanged =
    "_CErrorServerPasswordNotChanged|One of the server updates reported an error.  All connections not "
    "reporting an error were updated successfully.";
const char* const SErrorLocalPasswordNotSaved =
    "_CErrorLocalPasswordNotSaved|Your local password could not be saved and is unchanged. The password of "
    "these server connections was already changed to the new password: %s";
const char* const SPromptLocalPasswordChanged =
    "_CPromptLocalPasswordChanged|Your local password has been changed.  From now on, you will log into "
    "this application with this new password.";
const char* const SPromptUpdateServerPassword =
    "_CPromptUpdateServerPassword|The following connection has the same password as your current "
    "password:\r\n\r\nServer: %s\r\nUser Name: %s\r\n\r\nWould you like to update this account's password "
    "to the newly specified password?";

// The wait form's "find folder" animation.
constexpr int WaitAnimation = 1;

bool IsConnectionKindOf(const TNavigationNode* node) {
  return node && node->Kind() >= nkConnection && node->Kind() <= nkConnectionFailed;
}

// Gives node the element and a fresh tree-node id, as the tree does when it binds a node.
void AttachElement(TNavigationNode* node, const TXMLNode& element) {
  // One fresh id goes both into the node's data and onto the element as treenodeid, so the two can
  // be matched. Both must get the same value, hence the id is made once up front.
  const std::string id = NewGuidString();
  node->Data().SetXmlNode(element);
  node->Data().SetTreeNodeId(id);
  element.SetAttribute("treenodeid", id);
}

// Looks at direct children only and compares the captions exactly, case included. except leaves
// out the node being renamed, so a connection that keeps its own name does not clash with itself.
TNavigationNode* ChildWithCaption(TNavigationNode* parent, const std::string& caption, const TNavigationNode* except) {
  if (!parent) return nullptr;
  for (int i = 0; i < parent->Count(); ++i) {
    TNavigationNode* child = parent->Child(i);
    if (child != except && child->Caption() == caption) return child;
  }
  return nullptr;
}

// The first qnini:user of the users document whose username is exactly name.
TXMLNode FindLocalUser(const TXMLNode& usersRoot, const std::string& name) {
  // An empty node comes back for an empty root, a missing users element or an unknown name, so
  // callers test the result before reading attributes. The loop passes over text and comment nodes
  // between the users.
  const TXMLNode users = usersRoot ? usersRoot.SelectSingleNode("qnini:users") : TXMLNode();
  if (!users) return {};
  for (TXMLNode child = users.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT && child.NodeName() == "qnini:user" &&
        child.GetAttribute("username") == name)
      return child;
  return {};
}

// Releases a window-update lock also when building a frame fails.
class TWindowUpdateLock {
public:
  // The earlier state is kept instead of assuming updates were on. If an outer lock already turned
  // them off, the inner one restores "off" and the window stays frozen until the outer one ends.
  explicit TWindowUpdateLock(QWidget* window) : FWindow(window), FWasEnabled(window->updatesEnabled()) {
    FWindow->setUpdatesEnabled(false);
  }
  ~TWindowUpdateLock() { FWindow->setUpdatesEnabled(FWasEnabled); }
  // A copy would restore the update state a second time, and possibly too early, when it is
  // destroyed.
  TWindowUpdateLock(const TWindowUpdateLock&) = delete;
  TWindowUpdateLock& operator=(const TWindowUpdateLock&) = delete;

private:
  QWidget* FWindow;
  bool FWasEnabled;
};

void FillTabSheet(QWidget* sheet, QWidget* frame) {
  auto* layout = qobject_cast<QVBoxLayout*>(sheet->layout());
  if (!layout) {
    // Made only for the first frame. When ResetModuleFrames deletes a frame, Qt takes it out of
    // the layout, and the next frame for the same sheet goes into the layout already there.
    layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  layout->addWidget(frame);
}

}  // namespace

// ---- Accessors --------------------------------------------------------------------------------

TNavigationNode* TFormTarvixBrowser::TreeRoot() const {
  // Null while the window has no tree frame; EditConnection and DeleteConnection then return false
  // without doing anything.
  return FrameQuarnelTreeView ? FrameQuarnelTreeView->Root() : nullptr;
}

TNavigationNode* TFormTarvixBrowser::SelectedNode() const {
  return FrameQuarnelTreeView ? FrameQuarnelTreeView->Selected() : nullptr;
}

TXMLNode TFormTarvixBrowser::SelectedNodeXml() const {
  TNavigationNode* node = SelectedNode();
  return node ? node->Element() : TXMLNode();
}

TNavigationNode* TFormTarvixBrowser::SelectedConnectionNode() const {
  return TQuarnelNavigationTree::ConnectionNode(SelectedNode());
}

void TFormTarvixBrowser::HookTreeEvents() {
  TFrameQuarnelTreeView* tree = FrameQuarnelTreeView;
  tree->OnTreeViewChanging = [this](TTreeView*, TNavigationNode* node, bool& allow) { TreeViewChanging(node, allow); };
  tree->OnTreeViewChange = [this](TTreeView*, TNavigationNode* node) { TreeViewChange(node); };
  tree->OnTreeViewDblClick = [this](TTreeView*) { TreeViewDblClick(); };
  tree->OnUpdatedTreeNode = [this](TFrameQuarnelTreeView*, TNavigationNode* node) { UpdatedTreeNode(node); };
  tree->OnUpdatingTreeNode = [this](TFrameQuarnelTreeView*, TNavigationNode* node) { UpdatingTreeNode(node); };
  tree->OnTransmittingData = [this](void*, const std::string& data) { QuarnelServerTransmittingData(data); };
  tree->OnTransmittedData = [this](void*, const std::string&) { QuarnelServerTransmittedData(); };
  tree->OnNotice = [this](const std::string& text) { ShowStatusNotice(text); };
  // FPreviousConnectionNode is a plain pointer that later selection changes compare against.
  // Without clearing it here it would dangle, and a new node at the same address could pass for
  // the old connection.
  tree->OnTreeViewDeletion = [this](TTreeView*, TNavigationNode* node) {
    if (node == FPreviousConnectionNode) FPreviousConnectionNode = nullptr;
  };
}

// ---- The tree's host --------------------------------------------------------------------------

TXMLNode TFormTarvixBrowser::ReloadConnections() {
  LoadGlobalSettings();
  TXMLNode connections = GSettingsDocument ? GSettingsDocument.SelectSingleNode(QuarnelConnectionsElement) : TXMLNode();
  // A settings document without a connections element gets an empty one, so the caller has a
  // parent for new connections. It is added in memory only, as nothing is saved here. Without a
  // settings document the result is empty.
  if (!connections && GSettingsDocument)
    connections = GSettingsDocument.OwnerDocument().AppendNewElement(GSettingsDocument, QuarnelConnectionsElement,
                                                                     QuarnelNodeNamespace);
  return connections;
}

bool TFormTarvixBrowser::PromptPassword(const std::string& prompt, std::string& password, int& saveState) {
  auto dialog = CreateForm<TPasswordDialog>(this);
  return dialog->ExecutePrompt(prompt, password, saveState);
}

void TFormTarvixBrowser::ShowWarning(const std::string& text) {
  MessageDlg(text, TMsgDlgType::mtWarning, TMsgDlgButtons{TMsgDlgBtn::mbOK});
}

void TFormTarvixBrowser::ConnectionError(TNavigationNode& node, const std::exception& error, bool& handled) {
  TreeConnectionError(&node, handled, error);
}

int TFormTarvixBrowser::CurrentPermissionUserType() { return GPermissionUserType; }

std::string TFormTarvixBrowser::ProgramVersion() { return GVersion; }

// ---- Tree call-backs --------------------------------------------------------------------------

void TFormTarvixBrowser::TreeViewChanging(TNavigationNode* node, bool& allow) {
  // The selection has not moved yet: selected is the node being left and node the one being
  // entered. The connection being left is recorded here because TreeViewChange, which runs after
  // the move, can no longer find it.
  TNavigationNode* selected = SelectedNode();
  FPreviousConnectionNode = TQuarnelNavigationTree::ConnectionOrSubdomainNode(selected);
  // allow is already false while the tree has a request in progress (unless the tree itself
  // moves the selection).
  // Only a change that happens leaves the live event: a refused one keeps it running.
  if (allow && TQuarnelNavigationTree::IsLiveEventNode(selected)) {
    StopLiveEvent();
    // isHidden asks whether the panel itself was hidden. isVisible would also be false when just a
    // parent of the panel is not on screen, and the bids would then stay uncleared.
    if (!PanelItemBidView->isHidden()) Call(Hooks.ClearItemBids);
  } else if (allow && TQuarnelNavigationTree::IsLiveEvent2Node(selected)) {
    StopLiveEvent();
  }
  // This is where the layout is saved on a change of connection: ResetModuleFrames(false) deletes
  // the contract management frame soon afterwards without saving it.
  if (allow && TQuarnelNavigationTree::ConnectionOrSubdomainNode(node) != FPreviousConnectionNode)
    SaveContractManagementSettings();
}

void TFormTarvixBrowser::TreeViewChange(TNavigationNode* node) {
  // Has to come before ResetModuleFrames, which sets FPreviousConnectionNode to the current
  // connection and so makes this comparison equal.
  if (TQuarnelNavigationTree::ConnectionOrSubdomainNode(node) != FPreviousConnectionNode)
    ClearProjectSchemaCache();
  // Comes before ResetModuleFrames because the visibility of the module tabs is read from the
  // command states there.
  UpdateCommandStates();
  WatchLivePage(TQuarnelNavigationTree::IsLiveEvent2Node(node));
  ResetModuleFrames(false);
  if (TQuarnelNavigationTree::IsLiveEventNode(node)) FDisplayFlags.ForceFullRedisplay = true;
  // Until its own page has completed, the page shown is not the live event's.
  FDisplayFlags.LivePageComplete = false;
  Call(Hooks.FreeBidDialogs);
  // Nodes fetched on selection show once their data came (UpdatedTreeNode).
  if (!TQuarnelNavigationTree::RefreshesOnSelect(node)) ShowSelectedNode();
  UpdateNavigation();
  SetupEventSearchPanel();
  UpdateSecurityStatus();
}

void TFormTarvixBrowser::WatchLivePage(bool shown) {
  // The timer is made the first time a live page shows and is kept from then on; leaving the page
  // only stops it. It is a child of the window, so Qt deletes it along with the window.
  if (!FLivePageWatch) {
    if (!shown) return;
    FLivePageWatch = new QTimer(this);
    FLivePageWatch->setInterval(1000);
    connect(FLivePageWatch, &QTimer::timeout, this, [this] {
      // Asks only: the page's answer updates the commands when it comes.
      SafeCall(this, [this] { AskLiveEventPauseState(); });
    });
  }
  // Another page: what the one before still owes is no answer for this one.
  FLivePageReads.Reset();
  // Starting a timer that already runs restarts its interval, so going straight from one live page
  // to another gives the new page a full second before it is first asked.
  if (shown)
    FLivePageWatch->start();
  else
    FLivePageWatch->stop();
}

void TFormTarvixBrowser::TreeViewDblClick() {
  // Only the two profile kinds react, and they go through the action, so a double-click takes the
  // same path as the Properties command.
  TNavigationNode* node = SelectedNode();
  if (node && (node->Kind() == nkProfile || node->Kind() == nkCompanyProfile)) ExecuteAction("ActionProperties");
}

void TFormTarvixBrowser::UpdatedTreeNode(TNavigationNode* node) {
  if (!node) return;
  if (node->Kind() == nkConnection || node->Kind() == nkConnectionConnected) {
    // The updated connection need not be the selected one. It is applied for the checks below, and
    // the selected node's connection is applied again afterwards, on the normal path and on the
    // failing one, so later work does not run against the wrong connection.
    TNavigationNode* selected = SelectedNode();
    try {
      FrameQuarnelTreeView->ApplyNodeConnection(node);
      // Only the first child of each kind is checked, and the loop ends once both were seen. It
      // goes by index and asks for Count() every round because RefreshNode(node) inside it can
      // change the children.
      bool profilesSeen = false;
      bool companyProfilesSeen = false;
      for (int i = 0; i < node->Count() && !(profilesSeen && companyProfilesSeen); ++i) {
        TNavigationNode* child = node->Child(i);
        if (!profilesSeen && child->Kind() == nkProfiles) {
          profilesSeen = true;
          if (FrameQuarnelTreeView->Tree().CheckProfilesUpToDate(child))
            FrameQuarnelTreeView->RefreshNode(node, true, false);
        } else if (!companyProfilesSeen && child->Kind() == nkCompanyProfiles) {
          companyProfilesSeen = true;
          FrameQuarnelTreeView->Tree().CheckCompanyProfilesSubmitted(child);
        }
      }
    } catch (...) {
      // The exception passes on after the selected connection is back in place; the updates of
      // commands, frames and page below are then skipped.
      if (node != selected && selected) FrameQuarnelTreeView->ApplyNodeConnection(selected);
      throw;
    }
    if (node != selected && selected) FrameQuarnelTreeView->ApplyNodeConnection(selected);
  }
  UpdateCommandStates();
  ResetModuleFrames(false);
  // Asked again because the refresh above can move the selection. The page is shown anew only when
  // the selected node is the updated one or lies below it: updating connection A while an event of
  // connection B is selected leaves B's page alone.
  TNavigationNode* selected = SelectedNode();
  if (selected && (selected == node || selected->HasAncestor(node))) {
    ShowSelectedNode();
    SetupEventSearchPanel();
  }
  UpdateNavigation();
}

void TFormTarvixBrowser::UpdatingTreeNode(TNavigationNode* node) {
  // Runs before the node's data is replaced. A live event stops only when its own node or one
  // above it is updated; updates elsewhere in the tree leave it running.
  TNavigationNode* selected = SelectedNode();
  if (node && (TQuarnelNavigationTree::IsLiveEventNode(selected) || TQuarnelNavigationTree::IsLiveEvent2Node(selected)) &&
      (selected == node || selected->HasAncestor(node)))
    StopLiveEvent();
}

// ---- First connection -------------------------------------------------------------------------

void TFormTarvixBrowser::CountTreeNodes(int& count, TNavigationNode*& third) const {
  // The count takes in the root, so 1 means no connections and 2 a single connection without
  // loaded children. third stays null when there are fewer than three nodes.
  count = 0;
  third = nullptr;
  FrameQuarnelTreeView->Tree().ForEachNode([&](TNavigationNode& node) {
    if (++count == 3) third = &node;
  });
}

void TFormTarvixBrowser::AutoConnect() {
  int count = 0;
  TNavigationNode* third = nullptr;
  CountTreeNodes(count, third);
  // With the root alone there is nothing to connect to, so the wizard opens in its welcome mode to
  // create the first connection.
  if (count < 2) {
    EditConnection(nullptr, true);
    return;
  }
  // With three or more nodes there are several connections, or children are already loaded, and
  // nothing is opened automatically.
  if (count != 2) return;
  TNavigationNode* connection = TreeRoot()->Child(0);
  // The wait form stays up to the end of the function, so it also covers the expansion of the
  // third node.
  const TWaitFormScope wait(TranslatedText(SWaitCaption), Format(TranslatedText(SWaitConnecting), {connection->Caption()}),
                            false, WaitAnimation);
  FrameQuarnelTreeView->ExpandNode(connection);
  FrameQuarnelTreeView->SelectNode(connection);
  // The first count is out of date once expanding has fetched children. With root, connection and
  // current events in that order, third is now the current events node, which is opened as well; a
  // third node of another kind stays closed.
  CountTreeNodes(count, third);
  if (third && third->Kind() == nkCurrentEvents) FrameQuarnelTreeView->ExpandNode(third);
}

// ---- Connection services ----------------------------------------------------------------------

bool TFormTarvixBrowser::EditConnection(TNavigationNode* node, bool welcomeMode) {
  // A null node means a new connection, otherwise node is edited. The result is false when there
  // is no tree, the wizard is cancelled or no node could be added; a name already taken by another
  // connection raises EQuarnelError.
  TNavigationNode* root = TreeRoot();
  if (!root) return false;
  std::string connectionXml;
  {
    // The block destroys the wizard before the connection is saved and contacted, so only its XML
    // text is carried on.
    auto wizard = CreateForm<TFormTarvixConnectionWizard>(this);
    wizard->SetConnectionXml(node && node->Element() ? node->Element().Xml() : std::string());
    if (!wizard->Execute(welcomeMode)) return false;
    connectionXml = wizard->GetConnectionXml();
  }
  const TXMLNode edited = LoadConnectionXml(connectionXml);
  const std::string name = edited.GetAttribute("name");
  const TXMLNode rootXml = root->Element();
  const TXMLDocument document = rootXml.OwnerDocument();

  TXMLNode copy;
  if (node) {
    // The name is checked before anything is altered, so a clash leaves the tree and the settings
    // as they were. Names must be unique because FindConnectionByName identifies a connection by
    // nothing else, for instance when passwords are changed.
    if (ChildWithCaption(root, name, node))
      throw EQuarnelError(Format(TranslatedText(SErrorCannotChangeConnectionName), {name}));
    node->SetCaption(name);
    // The edited element belongs to a document of its own and must be imported before it can go
    // below rootXml. Editing copies it with its children; a new connection below takes the element
    // and its attributes only.
    copy = document.ImportNode(edited, true);
    // These ids are not carried over, since the server or the user of the connection may just have
    // been changed.
    copy.RemoveAttribute("userid");
    copy.RemoveAttribute("companyid");
    // From here until AttachElement below, node still refers to the old element, now detached.
    // Work on the new settings has to use copy.
    rootXml.ReplaceChild(copy, node->Element());
  } else {
    if (ChildWithCaption(root, name, nullptr))
      throw EQuarnelError(Format(TranslatedText(SErrorCannotCreateConnectionName), {name}));
    copy = rootXml.AppendChild(document.ImportNode(edited, false));
    node = FrameQuarnelTreeView->AddConnectionNode(copy);
    if (!node) return false;
  }

  node->SetKind(nkConnectionConnected);
  node->SetHasChildrenFlag(true);
  // Saved before the first request, so the entered settings are kept even if connecting fails.
  // AttachElement follows later, which keeps its new treenodeid out of this save.
  SaveConnections();
  AttachElement(node, copy);
  FrameQuarnelTreeView->RefreshNodeCaption(node);
  FrameQuarnelTreeView->ApplyNodeConnection(node);
  FrameQuarnelTreeView->RefreshNode(node, true, false);
  FrameQuarnelTreeView->ExpandNode(node);
  TNavigationNode* selected = SelectedNode();
  // The selection moves only when it lies outside this connection; a user already somewhere below
  // it keeps their place.
  if (!(selected == node || (selected && selected->HasAncestor(node)))) FrameQuarnelTreeView->SelectNode(node);
  return true;
}

bool TFormTarvixBrowser::DeleteConnection(TNavigationNode* node, bool confirm) {
  TNavigationNode* root = TreeRoot();
  // The root stands for the whole list and cannot be deleted. With confirm false no question is
  // asked, so the caller answers for the user's consent.
  if (!node || !root || node == root) return false;
  if (confirm && MessageDlg(Format(TranslatedText(SPromptDeleteConnection), {node->Caption()}),
                            TMsgDlgType::mtConfirmation, TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) != mrYes)
    return false;
  // Held in a local because the element is still needed while it is unlinked from its parent. It
  // leaves the settings before the tree node goes, and SaveConnections then writes the list
  // without it.
  const TXMLNode element = node->Element();
  if (element && element.ParentNode()) element.ParentNode().RemoveChild(element);
  FrameQuarnelTreeView->DeleteNodeSafely(node);
  FrameQuarnelTreeView->SelectNode(root);
  SaveConnections();
  return true;
}

void TFormTarvixBrowser::TreeConnectionError(TNavigationNode* node, bool& result, const std::exception& error) {
  MessageDlg(std::string(error.what()) + "\r\n\r\n" + TranslatedText(SConnectionErrorFooter), TMsgDlgType::mtError,
             TMsgDlgButtons{TMsgDlgBtn::mbOK});
  // result is set only when a connection is found at or above node; otherwise it keeps the
  // caller's value. It becomes true when the user completes the wizard, and false when they cancel
  // it.
  if (TNavigationNode* connection = TQuarnelNavigationTree::ConnectionNode(node))
    result = EditConnection(connection, false);
}

void TFormTarvixBrowser::PromptPasswordExpired(TQuarnelServer& session, bool& result) {
  MessageDlg(TranslatedText(SPromptPasswordExpired), TMsgDlgType::mtInformation, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  TNavigationNode* root = TreeRoot();
  const TXMLNode connection = FindConnectionByName(root ? root->Element() : TXMLNode(), session.ConnectionName());
  // False when the session's connection is not found under the tree's root, as well as when the
  // password was not changed.
  result = connection && ChangePassword(session, connection);
}

bool TFormTarvixBrowser::ChangeLocalPassword() {
  // The order matters: check the current password, collect the new one, prove that the local file
  // can be written, change the servers, and only then store the local password. Cancelling at any
  // prompt leaves the local password as it was.
  std::string entered;
  {
    auto dialog = CreateForm<TPasswordDialog>(this);
    if (!dialog->ExecuteNoSave(entered)) return false;
  }
  const TXMLNode users = LoadGlobalSettingsDocument();
  const TXMLNode user = FindLocalUser(users, GLocalUserName);
  // An unknown local user and a wrong password give the same message. The stored password is
  // deciphered for the comparison, unlike the connection passwords, which are compared in
  // enciphered form.
  if (!user || entered != DecryptString(user.GetAttribute("password")))
    throw EQuarnelError(TranslatedText(SErrorIncorrectPassword));

  std::string newUserXml;
  {
    auto wizard = CreateForm<TFormUserWizard>(this);
    wizard->SetUserXML(user.Xml());
    if (!wizard->Execute()) return false;
    newUserXml = wizard->GetUserXML();
  }
  const TXMLNode newUser = LoadDataXml(newUserXml);
  // Nothing changes on the service unless the local file can be written: the unchanged document
  // is written back first (a failure is told to the user there).
  if (!SaveGlobalSettingsDocument(users)) return false;
  const std::string newPassword = newUser.GetAttribute("password");
  // Remembers who did not have the new password beforehand, so the failure message below names
  // only servers changed in this run. If A has the old password, B already the new one and C
  // another, A and C are listed; once A is updated, only A is reported.
  std::vector<std::string> unchangedBefore;
  for (const TXMLNode& connection : ConnectionElements(GSettingsDocument))
    if (connection.GetAttribute("password") != newPassword) unchangedBefore.push_back(connection.GetAttribute("name"));
  // 0 means cancelled with nothing sent, so the local password stays too. 1 means at least one
  // server failed, yet the local password is still changed after the message. 2 means that all
  // chosen servers were updated or there were none to update.
  switch (UpdateConnectionsWithSamePassword(newUser, entered)) {
    case 0:
      return false;
    case 1:
      MessageDlg(TranslatedText(SErrorServerPasswordNotChanged), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
      break;
    default:
      break;
  }
  user.ParentNode().ReplaceChild(users.OwnerDocument().ImportNode(newUser, true), user);
  if (!SaveGlobalSettingsDocument(users)) {
    // The file failed after all: say which server passwords are new now.
    std::string changed;
    // Each connection is looked up again in the settings as they stand now, and one that has gone
    // is passed over. When no server password changed, the list stays empty and no second message
    // appears.
    for (const std::string& name : unchangedBefore) {
      const TXMLNode connection = FindConnectionByName(GSettingsDocument, name);
      if (!connection || connection.GetAttribute("password") != newPassword) continue;
      changed += (changed.empty() ? "" : ", ") + name;
    }
    if (!changed.empty())
      MessageDlg(Format(TranslatedText(SErrorLocalPasswordNotSaved), {changed}), TMsgDlgType::mtError,
                 TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return false;
  }
  MessageDlg(TranslatedText(SPromptLocalPasswordChanged), TMsgDlgType::mtInformation, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  return true;
}

int TFormTarvixBrowser::UpdateConnectionsWithSamePassword(const TXMLNode& newUser, const std::string& oldPassword) {
  // Connections store their password enciphered, and the old one is found by comparing that text.
  // This relies on EncryptString giving the same text for the same password.
  const std::string oldEnciphered = EncryptString(oldPassword);
  const std::string newEnciphered = newUser.GetAttribute("password");
  const std::string newUserName = newUser.GetAttribute("username");
  // Passwords and names are compared as text, never put into an XPath expression.
  const std::vector<TXMLNode> connections = ConnectionElements(GSettingsDocument);
  const bool single = connections.size() == 1;

  // All questions are asked before the first request is sent. Cancel at the second question
  // therefore returns 0 with no server touched, even if the first was answered Yes; No passes over
  // just that connection.
  std::vector<std::string> taken;
  for (const TXMLNode& connection : connections) {
    if (connection.GetAttribute("password") != oldEnciphered) continue;
    // With a single connection whose user name equals the local user's, the update is taken as
    // wanted and not asked about. With two or more connections every match is asked about,
    // whatever its user name.
    if (!(single && connection.GetAttribute("username") == newUserName)) {
      const TModalResult answer =
          MessageDlg(Format(TranslatedText(SPromptUpdateServerPassword),
                            {ConnectionServerLocation(connection), connection.GetAttribute("username")}),
                     TMsgDlgType::mtConfirmation,
                     TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel});
      if (answer == mrCancel) return 0;
      if (answer != mrYes) continue;
    }
    taken.push_back(connection.GetAttribute("name"));
  }
  if (taken.empty()) return 2;

  // One request serves all chosen connections because they share the old password. Both values are
  // encoded since a quote or an ampersand in a password would break the attribute; the new one is
  // deciphered first, as newUser holds it enciphered.
  const std::string request = "<qn:changepassword oldpassword=\"" + XMLEncode(oldPassword) + "\" newpassword=\"" +
                              XMLEncode(DecryptString(newEnciphered)) + "\" xmlns:qn=\"quarnel-node-2.2\" />";
  bool failed = false;
  {
    // A separate session moves from connection to connection here, so the one the window works
    // with keeps its own.
    std::unique_ptr<TQuarnelServer> session = NewPrivateSession();
    // Saves once when the block is left, whether by its end or by an exception, so passwords
    // already accepted by servers reach the settings. Failures are swallowed because an exception
    // leaving a destructor would end the program.
    struct TSave {
      TFormTarvixBrowser* Window;
      ~TSave() {
        try {
          Window->SaveConnections();
        } catch (...) {
        }
      }
    } save{this};
    for (const std::string& name : taken) {
      const TXMLNode connection = FindConnectionByName(GSettingsDocument, name);
      if (!connection) continue;
      try {
        session->LoadConnection(connection);
        session->ParseReply(session->SendRequest(request));
        // Set only after the reply was parsed without an exception, so the settings keep the old
        // password for a server that refused the change.
        connection.SetAttribute("password", newEnciphered);
      } catch (const EAbort&) {
        // An abort counts as a failure but shows no message of its own. This handler must stand
        // before the general one, which would open a message box. Either way the loop goes on to
        // the next connection.
        failed = true;
      } catch (const std::exception& error) {
        MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
        failed = true;
      }
    }
  }
  return failed ? 1 : 2;
}

// ---- Module frames ----------------------------------------------------------------------------

void TFormTarvixBrowser::SaveContractManagementSettings() {
  if (FContractManagementFrame) FContractManagementFrame->SaveUserSettings();
}

void TFormTarvixBrowser::ResetModuleFrames(bool force) {
  TNavigationNode* current = TQuarnelNavigationTree::ConnectionOrSubdomainNode(SelectedNode());
  if (force || current != FPreviousConnectionNode) {
    // The frames are now the current subdomain's: a later update of one of its nodes keeps them
    // (they hold the user's place and unsaved layout). A forced reset keeps the layout too.
    FPreviousConnectionNode = current;
    if (force) SaveContractManagementSettings();
    // Deleting a frame also takes it off its tab sheet. The pointer must become null at once,
    // because PageControlChange takes null as the sign to build a frame for the new connection.
    delete FContractManagementFrame;
    FContractManagementFrame = nullptr;
    delete FSupplierPerformanceFrame;
    FSupplierPerformanceFrame = nullptr;
    delete FSupplierManagementFrame;
    FSupplierManagementFrame = nullptr;
    // The portal stays; its next showing signs on afresh.
    if (FLumivaxFrame) FLumivaxFrame->Blank();
  }
  // Each row joins a tab, the command whose state decides it and whether its module is built in. A
  // further module needs a row here and a branch in PageControlChange.
  const std::tuple<TTabSheet*, const char*, bool> tabs[] = {
      {TabsheetSupplierManagement, "ActionSupplierManagement", HasSupplierManagementFrame()},
      {TabsheetContractManagement, "ActionContractManagement", HasContractManagementFrame()},
      {TabsheetLumivax, "ActionLumivax", HasLumivaxFrame()},
      {TabsheetSupplierPerformanceManagement, "ActionSupplierPerformanceManagement", HasSupplierPerformanceFrame()},
  };
  // The rules decide the tabs, also for commands this version holds disabled; a tab whose
  // module this build does not have stays hidden rather than showing an empty page.
  for (const auto& [sheet, actionName, built] : tabs) sheet->SetTabVisible(built && FCommandStates.IsEnabled(actionName));
}

void TFormTarvixBrowser::PageControlChange() {
  // Module frames are built when their tab is first shown, so a module the user never opens costs
  // nothing. Later showings only move the focus, until ResetModuleFrames drops the frame.
  TTabSheet* active = PageControl->ActivePage();
  if (active == TabsheetContractManagement) {
    if (!FContractManagementFrame) {
      // Holds back repainting only while the frame is built and filled; the block ends before the
      // focus is set, when painting is allowed again.
      TWindowUpdateLock lock(this);
      FContractManagementFrame = CreateContractManagementFrame(TabsheetContractManagement);
      FillTabSheet(TabsheetContractManagement, FContractManagementFrame);
      FContractManagementFrame->ShowDashboard();
    }
    FContractManagementFrame->FocusTree();
  } else if (active == TabsheetSupplierManagement) {
    if (!FSupplierManagementFrame) {
      TWindowUpdateLock lock(this);
      FSupplierManagementFrame = CreateSupplierManagementFrame(TabsheetSupplierManagement);
      FillTabSheet(TabsheetSupplierManagement, FSupplierManagementFrame);
      FSupplierManagementFrame->ShowDashboard();
    }
    FSupplierManagementFrame->FocusTree();
  } else if (active == TabsheetSupplierPerformanceManagement) {
    if (!FSupplierPerformanceFrame) {
      TWindowUpdateLock lock(this);
      FSupplierPerformanceFrame = CreateSupplierPerformanceFrame(TabsheetSupplierPerformanceManagement);
      FillTabSheet(TabsheetSupplierPerformanceManagement, FSupplierPerformanceFrame);
      FSupplierPerformanceFrame->Refresh();
    }
    FSupplierPerformanceFrame->FocusTree();
  } else if (active == TabsheetLumivax) {
    if (!FLumivaxFrame) {
      TWindowUpdateLock lock(this);
      FLumivaxFrame = CreateLumivaxFrame(TabsheetLumivax);
      FillTabSheet(TabsheetLumivax, FLumivaxFrame);
    }
    try {
      // This frame outlives a change of connection and is merely blanked, so its page and not its
      // pointer tells whether it must be opened. That covers both the first showing and the first
      // one after a reset.
      if (FLumivaxFrame->IsBlank()) FLumivaxFrame->Open();
    } catch (...) {
      // Shown as any failure reaching the loop is; the tab stays on its empty page.
      HandleException(this, std::current_exception());
    }
    FLumivaxFrame->FocusBrowser();
  } else if (active == TabsheetSourcing && PanelTreeView->isVisible()) {
    FrameQuarnelTreeView->setFocus();
  }
}
