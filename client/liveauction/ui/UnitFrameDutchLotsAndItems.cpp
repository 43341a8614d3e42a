/*
 * Shows the lots of one live event as a tree with a rendered preview beside it, and lets the user
 * create, edit, delete, cut, paste and reorder them. The root node is the event, its children are
 * the lots, and each lot holds at most one item. Setup comes first: it makes the mediator on which
 * the commands rely, and the actions stay disabled until it exists. A command changes records
 * through the mediator, brings the tree in line and then calls Changed, which tells the wizard.
 * Nodes carry plain pointers to records, so selection and nodes must be cleared before the records
 * behind them are replaced or freed.
 */
#include "client/liveauction/ui/UnitFrameDutchLotsAndItems.h"

#include <QApplication>
#include <QClipboard>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "client/core/qt/QtClipboard.h"
#include "client/liveauction/UnitEventSetupLiveEvent.h"
#include "client/liveauction/ui/UnitDutchDialogParts.h"
#include "client/liveauction/ui/UnitFormDutchItemProperties.h"
#include "client/liveauction/ui/UnitFormDutchLotProperties.h"
#include "client/liveauction/ui/UnitFormLiveEventProperties.h"
#include "client/projects/UnitEventSetupNavigation.h"
#include "client/projects/ui/UnitEventSetupPageCheckHandlers.h"
#include "client/projects/ui/UnitFormEventSetupWizard.h"
#include "client/shell/UnitProcessXMLDisplay.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/ui/UnitTreeView.h"

namespace {

// One factory serves every frame in the process. As a local static it is built on first use, so it
// can be set during start-up whatever order other globals are initialised in.
TFrameBrowserFactory& BrowserFactory() {
  static TFrameBrowserFactory factory;
  return factory;
}

// These are positions in ImageList and must match the order in which the constructor adds the
// icons: computer, folder, file.
constexpr int ImageLiveEvent = 0;
constexpr int ImageLot = 1;
constexpr int ImageItem = 2;

// Wraps a record for a tree node without taking ownership: the deleter does nothing, so clearing
// nodes never frees a record. Taking TQVDataObject* matters too. The pointer is converted to that
// base before its type is lost, which is what makes the cast back in NodeObject correct.
std::shared_ptr<void> NodeData(TQVDataObject* object) { return std::shared_ptr<void>(object, [](void*) {}); }

}  // namespace

// Affects frames that have not shown a preview yet. A frame reads the factory when ShowPreview
// embeds its browser and keeps that browser afterwards.
void SetDutchLotsAndItemsBrowserFactory(TFrameBrowserFactory factory) { BrowserFactory() = std::move(factory); }

TFrameDutchLotsAndItems::TFrameDutchLotsAndItems(QWidget* parent) : TQuarnelFrame(parent) {
  SetName("FrameDutchLotsAndItems");
  // Must exist before Setup, which hands it to the mediator by reference. The mediator and this
  // frame then work on the same clipboard.
  FClipboard = std::make_unique<TQtClipboard>();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  AddDutchHeader(this, layout, "Dutch Lots and Items",
                 "Create and edit the dutch lots for this project.  Within each lot, specify each item: its name, "
                 "quantity, and prices.");
  // The tool bar above the tree and the preview; the preview takes the larger part, so that a
  // lot's amounts and times stay on their lines.
  ToolBar = new TToolBar(this, "ToolBar");
  ToolBar->setWindowTitle("Lots and Items");
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  layout->addWidget(ToolBar);
  Splitter = new QSplitter(Qt::Horizontal, this);
  Splitter->setObjectName("Splitter");
  layout->addWidget(Splitter, 1);
  TreeView = new TTreeView(Splitter, "TreeView");
  TreeView->setHeaderHidden(true);
  TreeView->setDragEnabled(true);
  TreeView->setAcceptDrops(true);
  TreeView->viewport()->setAcceptDrops(true);
  TreeView->setDragDropMode(QAbstractItemView::InternalMove);
  // Qt delivers drag, drop and mouse events of an item view to its viewport, not to the view, so
  // eventFilter has to watch the viewport.
  TreeView->viewport()->installEventFilter(this);
  TreeView->setMinimumWidth(150);
  ImageList = new TImageList(this);
  ImageList->Add(style()->standardIcon(QStyle::SP_ComputerIcon));
  ImageList->Add(style()->standardIcon(QStyle::SP_DirIcon));
  ImageList->Add(style()->standardIcon(QStyle::SP_FileIcon));
  TreeView->SetImages(ImageList);
  PanelPreview = new QWidget(Splitter);
  PanelPreview->setObjectName("PanelPreview");
  PanelPreview->setMinimumWidth(380);
  Splitter->addWidget(TreeView);
  Splitter->addWidget(PanelPreview);
  // Extra width is shared 1 to 3, in line with the starting sizes of 200 and 600, so the preview
  // gains most when the window grows.
  Splitter->setStretchFactor(0, 1);
  Splitter->setStretchFactor(1, 3);
  Splitter->setSizes({200, 600});
  Splitter->setChildrenCollapsible(false);
  // The handlers set below use ActionList and ActionEditProperties, so the actions have to exist
  // before them.
  CreateActions();
  // Every change of selection renders the preview anew and then re-evaluates the actions, since
  // nearly all enabling rules depend on the selected node.
  TreeView->OnChange = [this](TTreeView*, TTreeNode*) {
    SafeCall(this, [this] { ShowPreview(); });
    UpdateActions();
  };
  TreeView->OnDblClick = [this](TTreeView*) {
    if (TreeView->Selected()) ActionEditProperties->Execute();
  };
}

TFrameDutchLotsAndItems::~TFrameDutchLotsAndItems() {
  // The tree is a child widget and is destroyed after this frame's own members. Without this, a
  // selection change during that teardown could call ShowPreview on a mediator that is already
  // gone.
  TreeView->OnChange = nullptr;
  // The browser is made with the first preview, so a frame that never showed one has nothing to
  // forget.
  if (WebBrowser) ForgetViewFileOf(*WebBrowser);
}

void TFrameDutchLotsAndItems::CreateActions() {
  ActionList = new TActionList(this, "ActionList");
  // Builds an action from two callbacks. After execute has run, all actions are updated, because a
  // command can change what is possible next. The enabled callback runs only when FMediator is
  // set, thanks to the short-circuit in OnUpdate, so the callbacks below may use FMediator without
  // a check of their own.
  const auto add = [this](const char* name, const char* caption, const char* hint, const char* shortCut,
                          std::function<void()> execute, std::function<bool()> enabled) {
    TAction* action = ActionList->AddAction(name, caption);
    action->SetHint(hint);
    if (shortCut[0] != 0) action->SetShortCut(shortCut);
    action->OnExecute = [this, execute](TAction*) {
      SafeCall(this, execute);
      UpdateActions();
    };
    action->OnUpdate = [this, action, enabled](TAction*) { action->SetEnabled(FMediator && enabled()); };
    return action;
  };
  // Allowed on the event and on a lot, but not on an item. The new lot does not depend on which of
  // the two is selected.
  ActionNewDutchLot = add("ActionNewDutchLot", "Create Lot", "Create a new Lot", "", [this] { NewLot(); }, [this] {
    return SelectedNode() != nullptr && (SelectedNode()->Level() == 0 || SelectedLot() != nullptr);
  });
  // A lot takes a single item, so this is disabled once the selected lot has one. NewItem checks
  // the same rule again through the mediator.
  ActionNewDutchBidValue = add(
      "ActionNewDutchBidValue", "Create Item", "Create a new Item", "Ctrl+I",
      [this] {
        if (TQVLiveEventLot* lot = SelectedLot()) NewItem(*lot);
      },
      [this] { return SelectedLot() != nullptr && FMediator->GetLotBidValue(*SelectedLot()) == nullptr; });
  ActionEditProperties = add(
      "ActionEditProperties", "&Edit Properties. . .", "Edit the properties of the selected item", "Alt+Return",
      [this] {
        // The selection is tested from specific to general: a lot, then an item, and what remains
        // is the root, which stands for the live event.
        if (TQVLiveEventLot* lot = SelectedLot())
          EditLotProperties(*lot);
        else if (TQVLiveEventBidValue* item = SelectedItem())
          EditItemProperties(*item);
        else if (SelectedNode() != nullptr)
          EditLiveEventProperties();
      },
      [this] { return SelectedNode() != nullptr; });
  // Shared by Delete, Cut and Copy. It leaves out the root, so the live event itself cannot be
  // removed or copied here.
  const auto lotOrItem = [this] { return SelectedLot() != nullptr || SelectedItem() != nullptr; };
  ActionDelete = add("ActionDelete", "&Delete", "Delete the selected item", "Ctrl+Del", [this] { DeleteSelected(); },
                     lotOrItem);
  ActionCut = add("ActionCut", "&Cut", "Cut the selection to the clipboard", "Ctrl+X", [this] { Cut(); }, lotOrItem);
  ActionCopy = add("ActionCopy", "&Copy", "Copy the selection to the clipboard", "Ctrl+C", [this] { Copy(); },
                   lotOrItem);
  ActionPaste = add("ActionPaste", "&Paste", "Paste from the clipboard", "Ctrl+V", [this] { Paste(); }, [this] {
    return TreeView->hasFocus() && FMediator->CanPaste(NodeObject(SelectedNode()));
  });
  // A lot can move up when another lot stands before it. An item moves between lots instead, so it
  // needs an empty lot somewhere above its own.
  ActionMoveUp = add("ActionMoveUp", "Move &Up", "Move the selected item up", "Ctrl+U", [this] { MoveUp(); }, [this] {
    if (TQVLiveEventLot* lot = SelectedLot()) return SelectedNode()->GetPrevSibling() != nullptr && lot != nullptr;
    return SelectedItem() != nullptr && FreeLotFor(SelectedNode(), true) != nullptr;
  });
  ActionMoveDown = add("ActionMoveDown", "Move &Down", "Move the selected item down", "Ctrl+D", [this] { MoveDown(); },
                       [this] {
                         if (SelectedLot() != nullptr) return SelectedNode()->GetNextSibling() != nullptr;
                         return SelectedItem() != nullptr && FreeLotFor(SelectedNode(), false) != nullptr;
                       });

  // The commands are declared once in this group. The tool bar and the tree's popup menu both link
  // to it, so an entry added here appears in both.
  auto* group = new TMenuItem(this, "MenuItemLotsAndItems");
  group->AddNew("MenuItemNewDutchLot", {}, ActionNewDutchLot);
  group->AddNew("MenuItemNewDutchBidValue", {}, ActionNewDutchBidValue);
  group->AddSeparator();
  group->AddNew("MenuItemEditProperties", {}, ActionEditProperties);
  group->AddNew("MenuItemDelete", {}, ActionDelete);
  group->AddSeparator();
  group->AddNew("MenuItemCut", {}, ActionCut);
  group->AddNew("MenuItemCopy", {}, ActionCopy);
  group->AddNew("MenuItemPaste", {}, ActionPaste);
  group->AddSeparator();
  group->AddNew("MenuItemMoveUp", {}, ActionMoveUp);
  group->AddNew("MenuItemMoveDown", {}, ActionMoveDown);
  ToolBar->AddLink(group);
  PopupMenu = new TPopupMenu(this, "PopupMenu");
  PopupMenu->SetLinkSubitems(group);
  TreeView->SetPopupMenu(PopupMenu);
}

void TFrameDutchLotsAndItems::UpdateActions() { ActionList->UpdateActions(); }

// The single way out to the owner. Commands call it last, when records and tree agree again, and
// it does nothing when no handler is set.
void TFrameDutchLotsAndItems::Changed() {
  if (OnChanged) OnChanged();
}

// ---- Set-up and validation -----------------------------------------------------------------

void TFrameDutchLotsAndItems::Setup(TQVLiveEvent& liveEvent, const std::string& eventXml) {
  // Nodes still point at the records shown before, and clearing the selection can run ShowPreview.
  // Both steps therefore come before the old mediator goes.
  TreeView->SetSelected(nullptr);
  TreeView->ClearNodes();
  FMediator.reset();
  FMediator = std::make_unique<TMediatorQVDutchLotsAndItems>(liveEvent, eventXml, *FClipboard);
  const TXMLNode wizard =
      GXslDefinitions ? SelectNode(GXslDefinitions, "qnxsl:wizards/qnxsl:wizard[@name=\"dutchliveevent\"]") : TXMLNode();
  // Either value may be empty. ShowPreview then falls back to wizards/dutchliveevent.xsl for the
  // style sheet and to default/ for the base folder.
  FPreviewStyleSheet = GetAttribute(wizard, "href");
  FPreviewBase = GetAttribute(wizard, "htmlhref");
  RefreshTree();
  // A new event opens its properties dialog at once. Only an accepted dialog sets
  // FPropertiesEdited, so after a cancel the dialog opens again at the next Setup.
  if (liveEvent.IsNew() && !FPropertiesEdited) EditLiveEventProperties();
}

bool TFrameDutchLotsAndItems::Validate(std::string& message) {
  // Without a mediator the page was never set up, so there is nothing to check and the wizard may
  // go on.
  if (!FMediator) return true;
  return FMediator->Validate(message);
}

// ---- Tree ----------------------------------------------------------------------------------

TQVDataObject* TFrameDutchLotsAndItems::NodeObject(const TTreeNode* node) const {
  return node ? static_cast<TQVDataObject*>(node->Data()) : nullptr;
}

TTreeNode* TFrameDutchLotsAndItems::SelectedNode() const { return TreeView->Selected(); }

// Null when nothing is selected as well as when the selection is the event or an item, because
// dynamic_cast passes a null pointer through. SelectedItem works the same way, so callers can use
// both to tell the kinds of node apart.
TQVLiveEventLot* TFrameDutchLotsAndItems::SelectedLot() const {
  return dynamic_cast<TQVLiveEventLot*>(NodeObject(SelectedNode()));
}

TQVLiveEventBidValue* TFrameDutchLotsAndItems::SelectedItem() const {
  return dynamic_cast<TQVLiveEventBidValue*>(NodeObject(SelectedNode()));
}

TQVLiveEventLot* TFrameDutchLotsAndItems::LotOfItemNode(TTreeNode* node) const {
  return node && node->Parent() ? dynamic_cast<TQVLiveEventLot*>(NodeObject(node->Parent())) : nullptr;
}

// Compares the pointer first and then asks IsSameNode, so a record can also be found through
// another object that stands for the same node. The object is dereferenced, so it must still be
// alive. The first match in tree order wins.
TTreeNode* TFrameDutchLotsAndItems::FindNode(TQVDataObject* object) const {
  if (object == nullptr) return nullptr;
  for (int i = 0; i < TreeView->NodeCount(); ++i) {
    TTreeNode* node = TreeView->Node(i);
    TQVDataObject* shown = NodeObject(node);
    if (shown != nullptr && (shown == object || shown->IsSameNode(*object))) return node;
  }
  return nullptr;
}

// Rebuilds all nodes from the mediator and tries to keep the selection. A caller that has freed or
// replaced records must clear the selection first, or the pointer remembered here would dangle by
// the time FindNode uses it.
void TFrameDutchLotsAndItems::RefreshTree() {
  if (!FMediator) return;
  TQVDataObject* remembered = NodeObject(SelectedNode());
  // The node it points at is about to be destroyed. A rebuild therefore ends a pending cut.
  FCutNode = nullptr;
  TQVLiveEvent& liveEvent = FMediator->LiveEvent();
  // The handler is taken off while nodes are cleared and added, so half-built states do not each
  // render a preview. It is put back before the final selection, so that one does.
  const auto onChange = std::move(TreeView->OnChange);
  TreeView->OnChange = nullptr;
  TreeView->ClearNodes();
  TTreeNode* root = TreeView->AddChild(nullptr, liveEvent.GetName().GetAsString());
  root->SetData(NodeData(&liveEvent));
  root->SetImageIndex(ImageLiveEvent);
  root->SetSelectedIndex(ImageLiveEvent);
  for (TQVLiveEventLot* lot : FMediator->LiveLots()) {
    TTreeNode* lotNode = TreeView->AddChild(root, lot->GetDisplayName().GetAsString());
    lotNode->SetData(NodeData(lot));
    lotNode->SetImageIndex(ImageLot);
    lotNode->SetSelectedIndex(ImageLot);
    // A lot without an item gets no child node. FreeLotFor and TreeViewDragOver rely on this and
    // read a child count of 0 as an empty lot.
    if (TQVLiveEventBidValue* item = FMediator->GetLotBidValue(*lot)) {
      TTreeNode* itemNode = TreeView->AddChild(lotNode, item->GetDisplayName().GetAsString());
      itemNode->SetData(NodeData(item));
      itemNode->SetImageIndex(ImageItem);
      itemNode->SetSelectedIndex(ImageItem);
    }
  }
  root->Expand(true);
  TreeView->OnChange = onChange;
  TTreeNode* found = FindNode(remembered);
  // When the remembered record is gone or nothing was selected, the root is chosen, so the tree
  // does not end up without a selection.
  TreeView->SetSelected(found ? found : root);
  if (TTreeNode* selected = SelectedNode()) TreeView->scrollToItem(selected);
  UpdateActions();
}

// Refreshes the texts of a node and everything below it without rebuilding, which keeps nodes and
// selection. The event's own node matches neither cast and keeps its text; RefreshTree sets that
// one.
void TFrameDutchLotsAndItems::UpdateCaptions(TTreeNode* node) {
  if (node == nullptr) return;
  if (auto* lot = dynamic_cast<TQVLiveEventLot*>(NodeObject(node))) node->SetText(lot->GetDisplayName().GetAsString());
  if (auto* item = dynamic_cast<TQVLiveEventBidValue*>(NodeObject(node)))
    node->SetText(item->GetDisplayName().GetAsString());
  for (int i = 0; i < node->Count(); ++i) UpdateCaptions(node->Item(i));
}

void TFrameDutchLotsAndItems::SortLots() {
  // The lot nodes follow the lot indexes; the nodes themselves, and a cut mark, stay.
  TTreeNode* root = TreeView->GetFirstNode();
  if (root == nullptr) return;
  TTreeNode* selected = SelectedNode();
  std::vector<TTreeNode*> nodes;
  for (int i = 0; i < root->Count(); ++i) nodes.push_back(root->Item(i));
  // The sort is stable, so lots with equal indexes keep their present order.
  std::stable_sort(nodes.begin(), nodes.end(), [this](TTreeNode* a, TTreeNode* b) {
    auto* la = dynamic_cast<TQVLiveEventLot*>(NodeObject(a));
    auto* lb = dynamic_cast<TQVLiveEventLot*>(NodeObject(b));
    return la && lb && la->GetLotIndex().GetAsInteger() < lb->GetLotIndex().GetAsInteger();
  });
  // Each node is moved to the end of the root in sorted order, so after the last move the children
  // stand in that order. With indexes 2, 1, 3 the nodes are appended as 1, then 2, then 3.
  for (TTreeNode* node : nodes) node->MoveTo(root, TNodeAttachMode::naAddChild);
  root->Expand(true);
  if (selected) TreeView->SetSelected(selected);
}

// Turns the selected record into a page in three steps: XML from the mediator, an XSL
// transformation, then the locale texts. All three that can throw after the XML is fetched lie
// inside the try block, so a failure there becomes the page itself.
void TFrameDutchLotsAndItems::ShowPreview() {
  if (!FMediator) return;
  TQVDataObject* object = NodeObject(SelectedNode());
  const std::string xml = object ? FMediator->GetPreviewXML(*object) : std::string();
  std::string html;
  try {
    const TXMLNode node = xml.empty() ? TXMLNode() : LoadXML(xml);
    const std::string sheet = GXslRootFolder + (FPreviewStyleSheet.empty() ? "wizards/dutchliveevent.xsl"
                                                                            : FPreviewStyleSheet);
    // With no selected object the XML is empty and the node is null, which gives a blank page
    // instead of a transformation.
    html = node ? GetStylesheet(sheet).CreateProcessor().Transform(node) : std::string("<html><body></body></html>");
    TProcessXMLDisplay display(GLocaleDefinitions);
    html = display.ProcessText(html, false);
  } catch (const std::exception& error) {
    // A broken style sheet must not stop the editing; the preview says what went wrong.
    html = "<html><body><p>" + XMLEncode(error.what()) + "</p></body></html>";
  }
  // Kept before the browser is looked at, so the last preview is available even when no browser
  // could be embedded.
  FPreviewHTML = html;
  // The browser comes with the first preview: a wizard that never shows this page needs none.
  if (!WebBrowser) WebBrowser = EmbedFrameBrowser(PanelPreview, BrowserFactory(), FBrowser);
  if (!WebBrowser) return;
  ShowHtmlInBrowser(*WebBrowser, html, GWebRootFolder + (FPreviewBase.empty() ? "default/" : FPreviewBase), false);
}

// ---- Commands ------------------------------------------------------------------------------

void TFrameDutchLotsAndItems::NewLot() {
  // Unlike the edit commands, this one puts the lot into the real live event before the dialog
  // runs. Each way out other than OK therefore has to delete it again.
  TQVLiveEvent& liveEvent = FMediator->LiveEvent();
  TQVLiveEventLot& lot = FMediator->CreateLot();
  TQVLiveEventBidWindow* window = FMediator->GetLotBidWindow(lot);
  bool ok = false;
  try {
    auto form = CreateForm<TFormDutchLotProperties>(this);
    ok = form->Execute(lot, nullptr, FMediator->ProjectElement(), liveEvent, *window);
  } catch (...) {
    // A dialog that could not run leaves no half-made lot behind.
    FMediator->DeleteLot(&lot);
    throw;
  }
  if (!ok) {
    FMediator->DeleteLot(&lot);
    return;
  }
  FMediator->SetModified();
  FMediator->ResetPauseState();
  RefreshTree();
  // RefreshTree returns to the earlier selection, so the new lot is selected separately
  // afterwards.
  TreeView->SetSelected(FindNode(&lot));
  Changed();
}

// The item is created and edited in a copy of the live event, so a cancel leaves the real one
// untouched. On OK the whole copy replaces it, and the item is then attached to its lot.
void TFrameDutchLotsAndItems::NewItem(TQVLiveEventLot& lot) {
  FMediator->CheckLotHasNoItem(lot);
  TQVLiveEvent& liveEvent = FMediator->LiveEvent();
  // Both IDs are kept as strings because the replacement further down makes the lot and the
  // created item unusable as references. They are the only link to the records afterwards.
  const std::string lotId = lot.GetLiveEventLotID().GetAsString();
  const std::unique_ptr<TQVLiveEvent> copy = FMediator->CopyLiveEvent(liveEvent);
  TQVLiveEventBidValue& created = FMediator->CreateBidValue(*copy);
  const std::string itemId = created.GetLiveEventBidValueID().GetAsString();
  bool ok = false;
  {
    auto form = CreateForm<TFormDutchItemProperties>(this);
    ok = form->Execute(*copy, created, FMediator->GetExchangeRate());
  }
  if (!ok) return;
  // The live event takes the copy's element: every object shown so far is stale.
  TreeView->SetSelected(nullptr);
  TreeView->ClearNodes();
  FMediator->ReplaceLiveEvent(*copy, liveEvent);
  // Looked up anew in the replaced event. The parameter lot must not be used from here on.
  TQVLiveEventLot* target = liveEvent.GetLots().FindByID(lotId);
  TQVLiveEventBidValue* item = liveEvent.GetBidValues().FindByID(itemId);
  if (target != nullptr && item != nullptr) {
    FMediator->AttachBidValue(*target, *item);
    FMediator->SetBidValueUnit(*item);
  }
  FMediator->SetModified();
  RefreshTree();
  if (item != nullptr) TreeView->SetSelected(FindNode(item));
  Changed();
}

// The dialog edits a copy that replaces the live event as a whole on OK. All records may change
// with it, so the tree is emptied before the replacement and rebuilt after it.
void TFrameDutchLotsAndItems::EditLiveEventProperties() {
  TQVLiveEvent& liveEvent = FMediator->LiveEvent();
  const std::unique_ptr<TQVLiveEvent> copy = FMediator->CopyLiveEvent(liveEvent);
  bool ok = false;
  {
    auto form = CreateForm<TFormLiveEventProperties>(this);
    ok = form->Execute(0, *copy);
  }
  if (!ok) return;
  TreeView->SetSelected(nullptr);
  TreeView->ClearNodes();
  FMediator->ReplaceLiveEvent(*copy, liveEvent);
  RefreshTree();
  ShowPreview();
  // Stops Setup from opening this dialog by itself the next time the page is entered. It is needed
  // only for new events, the only ones for which Setup does so.
  if (liveEvent.IsNew()) FPropertiesEdited = true;
  Changed();
}

// The dialog works on a copy here too, but only the lot, its item, its window and the units
// concerned are carried back. The existing objects stay in place, so the nodes remain valid and
// new captions are enough.
void TFrameDutchLotsAndItems::EditLotProperties(TQVLiveEventLot& lot) {
  TQVLiveEvent& liveEvent = FMediator->LiveEvent();
  TQVLiveEventBidWindow* window = FMediator->GetLotBidWindow(lot);
  if (window == nullptr) return;
  TQVLiveEventBidValue* item = FMediator->GetLotBidValue(lot);
  const std::unique_ptr<TQVLiveEvent> copy = FMediator->CopyLiveEvent(liveEvent);
  // The dialog must be given the copy's own records, so each one is found there by its ID. If the
  // lot or its window has no counterpart, nothing is opened or changed.
  TQVLiveEventLot* copyLot = copy->GetLots().FindByID(lot.GetLiveEventLotID().GetAsString());
  TQVLiveEventBidWindow* copyWindow = copy->GetBidWindows().FindByID(window->GetLiveEventBidWindowID().GetAsString());
  TQVLiveEventBidValue* copyItem =
      item ? copy->GetBidValues().FindByID(item->GetLiveEventBidValueID().GetAsString()) : nullptr;
  if (copyLot == nullptr || copyWindow == nullptr) return;
  bool ok = false;
  {
    auto form = CreateForm<TFormDutchLotProperties>(this);
    ok = form->Execute(*copyLot, copyItem, FMediator->ProjectElement(), *copy, *copyWindow);
  }
  if (!ok) return;
  if (item != nullptr && copyItem != nullptr) {
    // A unit the dialog added (a new currency) comes over; one it dropped is dropped here too.
    const std::string unitId = copyItem->GetLiveEventBidValueUnitID().GetAsString();
    // Example: the item used unit A and the dialog switched it to a new unit B, marking A deleted
    // in the copy. B exists only in the copy, so it is added here, and A is then deleted here as
    // well. If B already exists here, a deleted mark on it is cleared instead.
    TQVLiveEventBidValueUnit* copyUnit = unitId.empty() ? nullptr : copy->GetBidValueUnits().FindByID(unitId);
    TQVLiveEventBidValueUnit* ownUnit = unitId.empty() ? nullptr : liveEvent.GetBidValueUnits().FindByID(unitId);
    if (copyUnit != nullptr && ownUnit == nullptr)
      FMediator->ReplaceBidValueUnit(*copyUnit, liveEvent.AddBidValueUnit());
    else if (copyUnit != nullptr && ownUnit != nullptr && !copyUnit->GetIsDeleted().GetAsBoolean())
      ownUnit->GetIsDeleted().Clear();
    // Reads the unit the item had before the dialog. This has to happen before ReplaceBidValue
    // below, which carries the dialog's values into the item.
    const std::string previousId = item->GetLiveEventBidValueUnitID().GetAsString();
    TQVLiveEventBidValueUnit* previousCopy =
        previousId.empty() ? nullptr : copy->GetBidValueUnits().FindByID(previousId);
    if (previousCopy != nullptr && previousCopy->GetIsDeleted().GetAsBoolean())
      liveEvent.DeleteBidValueUnit(liveEvent.GetBidValueUnits().FindByID(previousId));
  }
  FMediator->ReplaceLot(*copyLot, lot);
  FMediator->ReplaceBidValue(copyItem, item);
  FMediator->ReplaceBidWindow(*copyWindow, *window);
  // The selected node is the lot, and the recursion reaches its item, so both captions follow the
  // edit.
  UpdateCaptions(SelectedNode());
  ShowPreview();
  FMediator->SetModified();
  Changed();
}

void TFrameDutchLotsAndItems::EditItemProperties(TQVLiveEventBidValue& bidValue) {
  TQVLiveEvent& liveEvent = FMediator->LiveEvent();
  const std::unique_ptr<TQVLiveEvent> copy = FMediator->CopyLiveEvent(liveEvent);
  // The dialog gets the copy's item, found by ID. After ReplaceLiveEvent the parameter bidValue is
  // stale and must not be used.
  TQVLiveEventBidValue* copyItem = copy->GetBidValues().FindByID(bidValue.GetLiveEventBidValueID().GetAsString());
  if (copyItem == nullptr) return;
  bool ok = false;
  {
    auto form = CreateForm<TFormDutchItemProperties>(this);
    ok = form->Execute(*copy, *copyItem, FMediator->GetExchangeRate());
  }
  TreeView->SetSelected(nullptr);
  if (ok) {
    TreeView->ClearNodes();
    FMediator->ReplaceLiveEvent(*copy, liveEvent);
  }
  FMediator->SetModified();
  RefreshTree();
  ShowPreview();
  Changed();
}

void TFrameDutchLotsAndItems::DeleteSelected() {
  TTreeNode* node = SelectedNode();
  // The root stands for the live event and cannot be deleted here.
  if (node == nullptr || node->Level() == 0) return;
  std::string question = TranslatedText(SelectedLot() ? SPromptDeleteDutchLot : SPromptDeleteDutchBidValue);
  // A lot that holds an item adds a second sentence to the question, so the user knows that more
  // than the lot is concerned.
  if (node->Count() > 0) question += "\r\n" + TranslatedText(SPromptDeleteDutchLotWithChildren);
  if (QuarnelPrompt().MessageDlg(question, TMsgDlgType::mtConfirmation,
                                 TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
    return;
  DeleteNode(node);
}

void TFrameDutchLotsAndItems::DeleteNode(TTreeNode* node) {
  // Deletes without asking: DeleteSelected asks beforehand, and Paste uses it to remove the source
  // of a cut. The object is read first because the selection is cleared before the deletion.
  TQVDataObject* object = NodeObject(node);
  // A new record is freed by its deletion: nothing may point at it afterwards.
  TreeView->SetSelected(nullptr);
  if (auto* lot = dynamic_cast<TQVLiveEventLot*>(object))
    FMediator->DeleteLot(lot);
  else if (auto* item = dynamic_cast<TQVLiveEventBidValue*>(object))
    FMediator->DeleteBidValue(item);
  FMediator->SetModified();
  RefreshTree();
  ShowPreview();
  Changed();
}

void TFrameDutchLotsAndItems::Copy() {
  TQVDataObject* object = NodeObject(SelectedNode());
  if (object == nullptr || SelectedNode()->Level() == 0) return;
  FClipboard->ClearFormat(QVDataObjectClipboardFormat);
  FMediator->Copy(*object);
  // Gives a node greyed by an earlier cut its normal colour back. Cut calls this method first, so
  // at most one node is marked at a time.
  if (FCutNode) FCutNode->setForeground(0, TreeView->palette().text());
  FCutNode = nullptr;
}

void TFrameDutchLotsAndItems::Cut() {
  // A cut is a copy plus a mark; the record stays until Paste succeeds. Copy resets the mark, so
  // it has to run before the new one is set.
  Copy();
  FCutNode = SelectedNode();
  if (FCutNode) FCutNode->setForeground(0, TreeView->palette().brush(QPalette::Disabled, QPalette::Text));
}

void TFrameDutchLotsAndItems::Paste() {
  if (!FClipboard->HasFormat(QVDataObjectClipboardFormat)) {
    // Plain text belongs to the control that has the focus.
    const QClipboard* system = QGuiApplication::clipboard();
    if (system && system->mimeData() && system->mimeData()->hasText())
      if (QWidget* focus = QApplication::focusWidget()) QMetaObject::invokeMethod(focus, "paste");
    return;
  }
  // When the mediator refuses the paste, nothing has changed and a pending cut stays marked for
  // another try.
  if (!FMediator->Paste(NodeObject(SelectedNode()))) return;
  FMediator->SetModified();
  // After a cut the source is deleted only now that the paste has worked, which makes it a move.
  // DeleteNode rebuilds the tree itself and RefreshTree resets FCutNode, so pasting again just
  // adds another copy.
  if (FCutNode != nullptr)
    DeleteNode(FCutNode);
  else
    RefreshTree();
  Changed();
}

// Looks from the item's lot in one direction for the nearest lot without an item, skipping full
// ones. With lot 1 empty and lots 2 and 3 full, moving up from lot 3 finds lot 1. Null means there
// is none, which also disables the move action.
TQVLiveEventLot* TFrameDutchLotsAndItems::FreeLotFor(TTreeNode* itemNode, bool up) const {
  TTreeNode* lotNode = itemNode ? itemNode->Parent() : nullptr;
  if (lotNode == nullptr) return nullptr;
  for (TTreeNode* node = up ? lotNode->GetPrevSibling() : lotNode->GetNextSibling(); node != nullptr;
       node = up ? node->GetPrevSibling() : node->GetNextSibling())
    if (node->Count() == 0) return dynamic_cast<TQVLiveEventLot*>(NodeObject(node));
  return nullptr;
}

void TFrameDutchLotsAndItems::MoveUp() {
  TTreeNode* node = SelectedNode();
  if (TQVLiveEventLot* lot = SelectedLot()) {
    // For the first lot there is no previous sibling. NodeObject turns that into null and the move
    // ends quietly.
    auto* other = dynamic_cast<TQVLiveEventLot*>(NodeObject(node->GetPrevSibling()));
    if (other == nullptr) return;
    // The swap changes the lots' positions in the data, and SortLots then moves the existing
    // nodes. Moving an item changes its parent lot, so that branch rebuilds the tree instead.
    FMediator->SwapLots(*lot, *other);
    SortLots();
  } else if (TQVLiveEventBidValue* item = SelectedItem()) {
    TQVLiveEventLot* target = FreeLotFor(node, true);
    if (target == nullptr) return;
    FMediator->MoveBidValue(*item, *target);
    RefreshTree();
  }
  Changed();
}

// Mirrors MoveUp with the next sibling and the search for an empty lot going downwards.
void TFrameDutchLotsAndItems::MoveDown() {
  TTreeNode* node = SelectedNode();
  if (TQVLiveEventLot* lot = SelectedLot()) {
    auto* other = dynamic_cast<TQVLiveEventLot*>(NodeObject(node->GetNextSibling()));
    if (other == nullptr) return;
    FMediator->SwapLots(*lot, *other);
    SortLots();
  } else if (TQVLiveEventBidValue* item = SelectedItem()) {
    TQVLiveEventLot* target = FreeLotFor(node, false);
    if (target == nullptr) return;
    FMediator->MoveBidValue(*item, *target);
    RefreshTree();
  }
  Changed();
}

// The rule for both hovering and dropping. The target must be a lot other than the source. Another
// lot may be dropped on it freely, an item only when it is empty, so an item cannot be dropped on
// its own lot. The root can be neither source nor target.
bool TFrameDutchLotsAndItems::TreeViewDragOver(TTreeNode* source, TTreeNode* target) const {
  if (source == nullptr || target == nullptr || source == target) return false;
  auto* targetLot = dynamic_cast<TQVLiveEventLot*>(NodeObject(target));
  if (targetLot == nullptr) return false;
  if (dynamic_cast<TQVLiveEventLot*>(NodeObject(source)) != nullptr) return true;
  return dynamic_cast<TQVLiveEventBidValue*>(NodeObject(source)) != nullptr && target->Count() == 0;
}

void TFrameDutchLotsAndItems::TreeViewDragDrop(TTreeNode* source, TTreeNode* target) {
  // Checked again at the drop itself. Past this line the target is known to be a lot and the
  // source a lot or an item.
  if (!TreeViewDragOver(source, target)) return;
  auto* targetLot = dynamic_cast<TQVLiveEventLot*>(NodeObject(target));
  if (auto* item = dynamic_cast<TQVLiveEventBidValue*>(NodeObject(source))) {
    FMediator->MoveBidValue(*item, *targetLot);
    RefreshTree();
    Changed();
    return;
  }
  // The lots in tree order, the source taken out and put before the target when it came from
  // below, else after it; then lots and windows are numbered 1, 2, 3 in that order.
  TTreeNode* root = TreeView->GetFirstNode();
  std::vector<TTreeNode*> order;
  for (int i = 0; i < root->Count(); ++i) order.push_back(root->Item(i));
  // Both positions are taken before the source is removed, since the removal shifts the entries
  // behind it.
  const int sourceIndex = source->Index();
  const int targetIndex = target->Index();
  order.erase(order.begin() + sourceIndex);
  const auto at = std::find(order.begin(), order.end(), target);
  // With lots A, B, C, D, dragging D (3) onto B (1) goes before it and gives A, D, B, C. Dragging
  // A (0) onto C (2) goes after it and gives B, C, A, D.
  order.insert(targetIndex < sourceIndex ? at : at + 1, source);
  // Relies on every child of the root being a lot, as RefreshTree builds it. Otherwise the cast
  // would give null and be dereferenced.
  for (size_t i = 0; i < order.size(); ++i)
    FMediator->SetLotIndex(*dynamic_cast<TQVLiveEventLot*>(NodeObject(order[i])), static_cast<int>(i) + 1);
  SortLots();
  Changed();
}

bool TFrameDutchLotsAndItems::eventFilter(QObject* watched, QEvent* event) {
  if (watched != TreeView->viewport()) return TQuarnelFrame::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      TTreeNode* target = TTreeView::NodeOf(TreeView->itemAt(drag->position().toPoint()));
      // Accepts only drags that began in this tree. The selected node counts as the one being
      // dragged. Over empty space the target is null, which TreeViewDragOver refuses.
      if (drag->source() == TreeView && TreeViewDragOver(SelectedNode(), target)) {
        drag->setDropAction(Qt::MoveAction);
        drag->accept();
      } else {
        drag->ignore();
      }
      // Returning true keeps the event from the view, whose own rules would otherwise decide where
      // a drop is allowed.
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      TTreeNode* target = TTreeView::NodeOf(TreeView->itemAt(drop->position().toPoint()));
      // The frame moves the node itself; the view must not move it a second time.
      drop->setDropAction(Qt::IgnoreAction);
      drop->accept();
      if (drop->source() == TreeView)
        SafeCall(this, [this, target] { TreeViewDragDrop(SelectedNode(), target); });
      return true;
    }
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // Selects the node under the pointer before the popup menu is used, so its commands apply to
      // the node clicked. The event is not consumed and goes on to the view.
      if (mouse->button() == Qt::RightButton)
        if (TTreeNode* node = TTreeView::NodeOf(TreeView->itemAt(mouse->position().toPoint())))
          TreeView->SetSelected(node);
      break;
    }
    default:
      break;
  }
  return TQuarnelFrame::eventFilter(watched, event);
}

// ---- The wizard's page ---------------------------------------------------------------------

void InstallDutchLotsAndItemsPage(TFormEventSetupWizard& wizard) {
  QWidget* sheet = wizard.TabSheetDutchLotsAndItems;
  // The notice of a build without this page gives way to the page.
  for (QWidget* child : sheet->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) child->hide();
  // The sheet is the parent and owns the frame, so the page is destroyed along with it.
  auto* frame = new TFrameDutchLotsAndItems(sheet);
  wizard.PageLayout(PageDutchLotsAndItems)->insertWidget(0, frame, 1);
  TFormEventSetupWizard* form = &wizard;
  frame->OnChanged = [form] { form->Wizard().SetChanged(); };
  // The first handler fills the page from the wizard's document, the second decides whether the
  // page may be left. They capture plain pointers, so the wizard and the frame must both outlive
  // them.
  wizard.SetPageHandler(PageDutchLotsAndItems,
                        {[form, frame] {
                           TEventSetupDocument& document = form->Document();
                           // The document may not have a live event yet, so one is created the
                           // first time it is needed here. If it turns out to be of another kind,
                           // the page is not set up and Validate lets it pass.
                           if (document.LiveEvent() == nullptr) document.EnsureLiveEvent();
                           auto* live = dynamic_cast<TEventSetupLiveEvent*>(document.LiveEvent());
                           if (live == nullptr) return;
                           frame->Setup(live->Event(), document.EventXML().Xml());
                         },
                         [frame](bool) {
                           // The flag passed in is ignored, so the check runs on every call. A
                           // failed check shows its message and returns false.
                           std::string message;
                           if (frame->Validate(message)) return true;
                           QuarnelPrompt().MessageDlg(message, TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
                           return false;
                         }});
}

void InstallDutchLotsAndItemsEntryPoints() { SetDutchLotsPageInstaller(InstallDutchLotsAndItemsPage); }
