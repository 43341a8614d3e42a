/*
 * Joins the lot rules in FLots to a Qt tree view, a preview browser and the edit dialogs. A
 * command travels from an action to FLots, which calls back through the two private interfaces to
 * read or change tree nodes, ask questions and report edits. The action states are then computed
 * again from FLots and FExcelBidding. Drag and drop takes a parallel path through the viewport's
 * event filter. Edits end in SetChanged, where FEntering tells those made while the page is being
 * filled from the user's own.
 */
#include "client/projects/ui/UnitEventSetupLotsPage.h"

#include <QClipboard>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QSplitter>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/projects/UnitEventSetupPageChecks.h"
#include "client/projects/ui/UnitEventSetupPageCheckHandlers.h"
#include "client/projects/ui/UnitFormImportItems.h"
#include "client/projects/ui/UnitFormLotItemProperties.h"
#include "client/shell/ui/UnitQuarnelControlHelpers.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/ui/UnitTreeView.h"

namespace {

// A function-local static is built at its first use, so the factory can be set at any point of
// program start without depending on initialisation order between files.
TFrameBrowserFactory& BrowserFactory() {
  static TFrameBrowserFactory factory;
  return factory;
}

// A TLotNode is the tree node's pointer under another type, so no lookup table is kept. A handle
// is good only as long as its tree node exists; after a delete or a clear it must not be used
// again.
TTreeNode* TreeNodeOf(TLotNode node) { return reinterpret_cast<TTreeNode*>(node); }
TLotNode LotNodeOf(TTreeNode* node) { return reinterpret_cast<TLotNode>(node); }

std::string Text(const char* literal) { return Translate(EventSetupTextNamespace, literal); }

}  // namespace

void SetEventSetupLotsBrowserFactory(TFrameBrowserFactory factory) { BrowserFactory() = std::move(factory); }

TEventSetupLotsPage::TEventSetupLotsPage(TEventSetupDocument& document, QWidget* parent)
    : QWidget(parent), FDocument(document) {
  setObjectName("TabSheetLotsAndItems");
  // FLots receives both interfaces while TreeViewLots and the actions are still unset, so its
  // constructor may store the references but must not call them. The casts work here because the
  // bases are private and the class itself can reach them.
  FLots = std::make_unique<TEventSetupLots>(static_cast<ILotsTree&>(*this), static_cast<ILotsPageHost&>(*this), document);
  FExcelBidding = std::make_unique<TEventSetupExcelBidding>(document);
  // The new state is not needed, since captions are read from the document in ApplyStates. This
  // goes straight to OnChanged and not through SetChanged, so a switch is not counted as an entry
  // edit.
  FExcelBidding->Switched = [this](bool) {
    if (OnChanged) OnChanged();
  };

  // The tool bar stands upright beside the tree: the wizard's page is too narrow for its buttons
  // in a row.
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  ToolbarLots = new TToolBar(this, "ToolbarLots");
  ToolbarLots->setOrientation(Qt::Vertical);
  layout->addWidget(ToolbarLots, 0, Qt::AlignTop);
  SplitterLots = new QSplitter(Qt::Horizontal, this);
  layout->addWidget(SplitterLots, 1);
  TreeViewLots = new TTreeView(SplitterLots, "TreeViewLots");
  TreeViewLots->setHeaderHidden(true);
  TreeViewLots->setDragEnabled(true);
  TreeViewLots->setAcceptDrops(true);
  TreeViewLots->viewport()->setAcceptDrops(true);
  TreeViewLots->setDragDropMode(QAbstractItemView::InternalMove);
  // In a Qt item view the mouse and drag events arrive at the viewport, not at the view itself. A
  // filter on TreeViewLots would miss them.
  TreeViewLots->viewport()->installEventFilter(this);
  PanelPreview = new QWidget(SplitterLots);
  PanelPreview->setObjectName("PanelPreview");
  SplitterLots->addWidget(TreeViewLots);
  SplitterLots->addWidget(PanelPreview);
  PanelPreview->setMinimumWidth(200);
  SplitterLots->setStretchFactor(0, 2);
  SplitterLots->setStretchFactor(1, 3);
  SplitterLots->setSizes({300, 400});
  SplitterLots->setChildrenCollapsible(false);

  CreateActions();
  PopupMenuLots = new TPopupMenu(this, "PopupMenuLots");
  PopupMenuLots->SetLinkSubitems(MenuItemLots);
  TreeViewLots->SetPopupMenu(PopupMenuLots);
  ToolbarLots->AddLink(MenuItemLots);

  // Hooked up after CreateActions because the handler ends in ApplyStates, which uses the action
  // pointers. FLots hears of the selection first, so the states are computed for the new node.
  TreeViewLots->OnChange = [this](TTreeView*, TTreeNode*) {
    FLots->SelectionChanged();
    UpdateActions();
  };
  TreeViewLots->OnDblClick = [this](TTreeView*) {
    if (TreeViewLots->Selected()) ActionLotProperties->Execute();
  };
  UpdateActions();
}

TEventSetupLotsPage::~TEventSetupLotsPage() {
  // The members, FLots among them, are destroyed before the QWidget base deletes the child
  // widgets. A selection change raised while the tree is torn down would otherwise call into a
  // dead FLots.
  TreeViewLots->OnChange = nullptr;
  if (WebBrowserLots) ForgetViewFileOf(*WebBrowserLots);
}

void TEventSetupLotsPage::CreateActions() {
  ActionListLots = new TActionList(this, "ActionListLots");
  // Wraps a command so that the states are refreshed after it has run; if it throws, that refresh
  // is skipped. The update handler of a single action refreshes the whole set, because the states
  // are computed together.
  auto add = [this](const char* name, const char* caption, std::function<void()> execute) {
    TAction* action = ActionListLots->AddAction(name, caption);
    action->OnExecute = [this, execute](TAction*) {
      execute();
      UpdateActions();
    };
    action->OnUpdate = [this](TAction*) { ApplyStates(); };
    return action;
  };
  ActionNewLotGroup = add("ActionNewLotGroup", "New Lot &Group", [this] { FLots->NewLotGroup(); });
  // This entry heads the lot submenu and does the same as the standard lot when it is triggered
  // itself: both pass lot type 1. The other entries pass 2, 3 and 4, the last two through
  // NewPackagedLot.
  ActionNewLot = add("ActionNewLot", "New &Lot. . .", [this] { FLots->NewLot(1); });
  ActionNewStandardLot = add("ActionNewStandardLot", "New &Standard Lot. . .", [this] { FLots->NewLot(1); });
  ActionNewItemBidLot = add("ActionNewItemBidLot", "New &ItemBid Lot. . .", [this] { FLots->NewLot(2); });
  ActionNewPakkorLot = add("ActionNewPakkorLot", "New &Pakkor Lot. . .", [this] { FLots->NewPackagedLot(3); });
  ActionNewLumoraLot = add("ActionNewLumoraLot", "New &Lumora Lot. . .", [this] { FLots->NewPackagedLot(4); });
  ActionNewItem = add("ActionNewItem", "New &Item. . .", [this] { FLots->NewItem(); });
  ActionImportItems = add("ActionImportItems", "I&mport Items. . .", [this] { FLots->ImportItems(); });
  ActionLotProperties = add("ActionLotProperties", "&Edit Properties. . .", [this] { FLots->EditProperties(); });
  ActionLotsDelete = add("ActionLotsDelete", "&Delete", [this] { FLots->Delete(); });
  ActionCut = add("ActionCut", "&Cut", [this] { FLots->Cut(); });
  ActionCopy = add("ActionCopy", "&Copy", [this] { FLots->Copy(); });
  ActionPaste = add("ActionPaste", "&Paste", [this] { FLots->Paste(); });
  ActionLotsMoveUp = add("ActionLotsMoveUp", "Move &Up", [this] { FLots->MoveUp(); });
  ActionLotsMoveDown = add("ActionLotsMoveDown", "Move &Down", [this] { FLots->MoveDown(); });
  // The caption given here is just a starting text; ApplyStates replaces it with the one FLots
  // returns for the current state.
  ActionPublishLots = add("ActionPublishLots", Text(SCaptionUnpublishLots).c_str(), [this] { FLots->PublishLots(); });
  // The handler is empty because this entry only carries the submenu with the two switches. Its
  // caption and enabled state are set in ApplyStates.
  ActionExcelBidding = add("ActionExcelBidding", Text(SCaptionExcelBiddingDisabled).c_str(), [] {});
  ActionEnableExcelBidding = add("ActionEnableExcelBidding", "&Enable Excel Bidding...",
                                 [this] { FExcelBidding->Enable(RunExcelBidMapperDialog); });
  ActionDisableExcelBidding =
      add("ActionDisableExcelBidding", "&Disable Excel Bidding", [this] { FExcelBidding->Disable(); });

  MenuItemLots = new TMenuItem(this, "MenuItemLots");
  MenuItemLots->AddNew("MenuItemNewLotGroup", {}, ActionNewLotGroup);
  TMenuItem* newLot = MenuItemLots->AddNew("MenuItemNewLot", {}, ActionNewLot);
  newLot->AddNew("MenuItemNewStandardLot", {}, ActionNewStandardLot);
  newLot->AddNew("MenuItemNewItemBidLot", {}, ActionNewItemBidLot);
  newLot->AddNew("MenuItemNewPakkorLot", {}, ActionNewPakkorLot);
  newLot->AddNew("MenuItemNewLumoraLot", {}, ActionNewLumoraLot);
  MenuItemLots->AddNew("MenuItemNewItem", {}, ActionNewItem);
  MenuItemLots->AddNew("MenuItemImportItems", {}, ActionImportItems);
  MenuItemLots->AddNew("MenuItemLotProperties", {}, ActionLotProperties);
  MenuItemLots->AddNew("MenuItemLotsDelete", {}, ActionLotsDelete);
  MenuItemLots->AddNew("MenuItemCut", {}, ActionCut);
  MenuItemLots->AddNew("MenuItemCopy", {}, ActionCopy);
  MenuItemLots->AddNew("MenuItemPaste", {}, ActionPaste);
  MenuItemLots->AddNew("MenuItemLotsMoveUp", {}, ActionLotsMoveUp);
  MenuItemLots->AddNew("MenuItemLotsMoveDown", {}, ActionLotsMoveDown);
  MenuItemLots->AddNew("MenuItemPublishLots", {}, ActionPublishLots);
  TMenuItem* excelBidding = MenuItemLots->AddNew("MenuItemExcelBidding", {}, ActionExcelBidding);
  excelBidding->AddNew("MenuItemEnableExcelBidding", {}, ActionEnableExcelBidding);
  excelBidding->AddNew("MenuItemDisableExcelBidding", {}, ActionDisableExcelBidding);
}

void TEventSetupLotsPage::ApplyStates() {
  // One computation serves every action of a round of updates.
  if (FUpdateDepth > 0) return;
  // The depth goes from 0 to 1 for the length of this pass. If setting a state or caption below
  // triggers an update handler, that inner call finds 1 and returns, so it can neither recurse nor
  // compute the states again.
  ++FUpdateDepth;
  const TLotsActionStates states = FLots->ActionStates(Now());
  ActionNewLotGroup->SetEnabled(states.NewLotGroup);
  ActionNewLot->SetEnabled(states.NewLot);
  ActionNewStandardLot->SetEnabled(states.NewLot);
  ActionNewItemBidLot->SetEnabled(states.NewLot);
  ActionNewPakkorLot->SetEnabled(states.NewPackagedLot);
  ActionNewLumoraLot->SetEnabled(states.NewPackagedLot);
  ActionNewItem->SetEnabled(states.NewItem);
  ActionImportItems->SetEnabled(states.ImportItems);
  ActionLotProperties->SetEnabled(states.Properties);
  ActionLotsDelete->SetEnabled(states.Delete);
  ActionCut->SetEnabled(states.Cut);
  ActionCopy->SetEnabled(states.Copy);
  ActionPaste->SetEnabled(states.Paste);
  ActionLotsMoveUp->SetEnabled(states.MoveUp);
  ActionLotsMoveDown->SetEnabled(states.MoveDown);
  ActionPublishLots->SetEnabled(states.PublishLots);
  ActionPublishLots->SetCaption(states.PublishCaption);
  // The Excel states come from FExcelBidding and not from the lot states. The heading and the
  // enable entry share one condition, while disabling has its own.
  ActionExcelBidding->SetEnabled(FExcelBidding->CanSwitch());
  ActionExcelBidding->SetCaption(
      Text(FDocument.ExcelBiddingEnabled() ? SCaptionExcelBiddingEnabled : SCaptionExcelBiddingDisabled));
  ActionEnableExcelBidding->SetEnabled(FExcelBidding->CanSwitch());
  ActionDisableExcelBidding->SetEnabled(FExcelBidding->CanDisable());
  --FUpdateDepth;
}

bool TEventSetupLotsPage::ValidateLotsPageChecks(bool forward) {
  if (!forward) return true;
  // The hooks refer to FExcelBidding and to this page, so they are made afresh for this check and
  // dropped when it returns.
  TLotsPageCheckHooks hooks = ProgramLotsPageCheckHooks(*FExcelBidding);
  // Times filled in here are an edit like any other: the wizard enables Finish and Cancel asks.
  hooks.LotGroupReplaced = [this](const TXMLNode&, const TXMLNode&) {
    // The refill comes first: EnterLotsPage has cleared FEntering by the time it returns, so the
    // SetChanged that follows counts as a user's edit and not as one made by entering the page.
    EnterLotsPage();
    SetChanged();
  };
  return ValidateLotsPage(FDocument, hooks);
}

void TEventSetupLotsPage::UpdateActions() { ApplyStates(); }

void TEventSetupLotsPage::EnterLotsPage() {
  // Raised before FLots fills the tree, so that a SetChanged called from there is noted in
  // FEntryEdit. That flag is cleared first, or an edit from an earlier entry that was not
  // collected would be reported again.
  FEntering = true;
  FEntryEdit = false;
  // The destructor lowers FEntering on every way out, including an exception from the fill. If it
  // stayed true, later edits by the user would be taken for entry edits.
  struct TEntryEnd {
    bool& Flag;
    ~TEntryEnd() { Flag = false; }
  } entryEnd{FEntering};
  FLots->EnterLotsPage();
  UpdateActions();
}

// Reading also clears the flag: after an entry that made an edit the first call returns true and a
// second one false, until another entry makes an edit.
bool TEventSetupLotsPage::TakeEntryEdit() {
  const bool edit = FEntryEdit;
  FEntryEdit = false;
  return edit;
}

bool TEventSetupLotsPage::TreeViewLotsDragOver(TTreeNode* target) {
  // The selected node stands for the one being dragged. A null target means the cursor is over
  // empty space, which is refused before FLots is asked.
  return target && FLots->CanDropLotNode(LotNodeOf(TreeViewLots->Selected()), LotNodeOf(target));
}

void TEventSetupLotsPage::TreeViewLotsDragDrop(TTreeNode* target) {
  // The rule is tested again at the drop, since this method is public and can be called without a
  // drag-over before it.
  if (!TreeViewLotsDragOver(target)) return;
  FLots->DropLotNode(LotNodeOf(TreeViewLots->Selected()), LotNodeOf(target));
  UpdateActions();
}

bool TEventSetupLotsPage::eventFilter(QObject* watched, QEvent* event) {
  // Returning true below keeps an event from the viewport, so the tree's own drag code does not
  // run for it. Events that leave the switch by break go on to the view as usual.
  if (watched != TreeViewLots->viewport()) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // One cast serves both cases because Qt's drag-enter event is derived from the drag-move
      // event.
      auto* drag = static_cast<QDragMoveEvent*>(event);
      TTreeNode* target = TTreeView::NodeOf(TreeViewLots->itemAt(drag->position().toPoint()));
      // The source test keeps out drags from other widgets and programs; for a drag from another
      // program Qt gives a null source.
      if (drag->source() == TreeViewLots && TreeViewLotsDragOver(target)) {
        drag->setDropAction(Qt::MoveAction);
        drag->accept();
      } else {
        drag->ignore();
      }
      return true;
    }
    // A drop from elsewhere is ignored but still reported as handled, so the view's own drop code
    // cannot insert it behind the rules' back.
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      if (drop->source() != TreeViewLots) {
        drop->ignore();
        return true;
      }
      TTreeNode* target = TTreeView::NodeOf(TreeViewLots->itemAt(drop->position().toPoint()));
      // The page moves the node itself; the view must not move it a second time.
      drop->setDropAction(Qt::IgnoreAction);
      drop->accept();
      SafeCall(this, [this, target] { TreeViewLotsDragDrop(target); });
      return true;
    }
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // The press is not consumed: after the selection has moved, the tree still receives it. A
      // right click on empty space leaves the selection as it was.
      if (mouse->button() == Qt::RightButton) {
        // The pop-up menu works on the node under the cursor.
        if (TTreeNode* node = TTreeView::NodeOf(TreeViewLots->itemAt(mouse->position().toPoint())))
          TreeViewLots->SetSelected(node);
      }
      break;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

// ---- ILotsTree ----------------------------------------------------------------------------------

int TEventSetupLotsPage::ChildCount(TLotNode parent) const {
  // A null parent stands for the top of the tree, here and in Child, so callers can walk all
  // levels with the same loop.
  return parent ? TreeNodeOf(parent)->Count() : TreeViewLots->TopLevelCount();
}

TLotNode TEventSetupLotsPage::Child(TLotNode parent, int index) const {
  return LotNodeOf(parent ? TreeNodeOf(parent)->Item(index) : TreeViewLots->TopLevelNode(index));
}

// Unlike ChildCount, Child and Xml, this needs a real node; the handle is used without a null
// test.
TLotNode TEventSetupLotsPage::Parent(TLotNode node) const { return LotNodeOf(TreeNodeOf(node)->Parent()); }

TLotNode TEventSetupLotsPage::AddChild(TLotNode parent, const std::string& text) {
  return LotNodeOf(TreeViewLots->AddChild(TreeNodeOf(parent), text));
}

void TEventSetupLotsPage::MoveBefore(TLotNode node, TLotNode sibling) {
  // naInsert places the node in front of the sibling, on the sibling's level, so a move can also
  // change the parent.
  TreeNodeOf(node)->MoveTo(TreeNodeOf(sibling), TNodeAttachMode::naInsert);
}

void TEventSetupLotsPage::MoveLast(TLotNode node, TLotNode parent) {
  TTreeNode* moved = TreeNodeOf(node);
  moved->MoveTo(TreeNodeOf(parent), TNodeAttachMode::naAddChild);
  // The new parent is opened so that the moved node stays in sight. With a null parent the node
  // goes to the top level and there is nothing to open.
  if (parent) TreeNodeOf(parent)->setExpanded(true);
}

void TEventSetupLotsPage::DeleteNode(TLotNode node) { TreeNodeOf(node)->Delete(); }

void TEventSetupLotsPage::DeleteChildren(TLotNode node) { TreeNodeOf(node)->DeleteChildren(); }

void TEventSetupLotsPage::Clear() { TreeViewLots->ClearNodes(); }

int TEventSetupLotsPage::Kind(TLotNode node) const { return GetTreeNodeKind(TreeNodeOf(node)); }

// The kind is set through the node's image; no separate kind value is written here.
void TEventSetupLotsPage::SetKind(TLotNode node, int kind) { SetTreeNodeImage(TreeNodeOf(node), kind); }

// A null node gives an empty element, so the result of Selected can be passed in untested. SetXml
// has no such test and needs a real node.
TXMLNode TEventSetupLotsPage::Xml(TLotNode node) const { return node ? GetTreeNodeXml(TreeNodeOf(node)) : TXMLNode(); }

void TEventSetupLotsPage::SetXml(TLotNode node, const TXMLNode& element) { SetTreeNodeXml(TreeNodeOf(node), element); }

std::string TEventSetupLotsPage::Caption(TLotNode node) const { return TreeNodeOf(node)->Text(); }

void TEventSetupLotsPage::SetCaption(TLotNode node, const std::string& text) {
  SetTreeNodeCaption(TreeNodeOf(node), text);
}

bool TEventSetupLotsPage::Expanded(TLotNode node) const { return TreeNodeOf(node)->Expanded(); }

void TEventSetupLotsPage::Expand(TLotNode node, bool recursive) { TreeNodeOf(node)->Expand(recursive); }

TLotNode TEventSetupLotsPage::Selected() const { return LotNodeOf(TreeViewLots->Selected()); }

void TEventSetupLotsPage::Select(TLotNode node) {
  // A scope object: it has to be made before SetSelected and lasts until the end of the method, so
  // it covers that call.
  const TTreeView::TForcedChange forced(TreeViewLots);
  TreeViewLots->SetSelected(TreeNodeOf(node));
}

// Qt keeps a flag here, not a counter, so the pair does not nest: after two BeginUpdate calls the
// first EndUpdate already turns painting on again.
void TEventSetupLotsPage::BeginUpdate() { TreeViewLots->setUpdatesEnabled(false); }

void TEventSetupLotsPage::EndUpdate() { TreeViewLots->setUpdatesEnabled(true); }

// ---- ILotsPageHost ------------------------------------------------------------------------------

TModalResult TEventSetupLotsPage::Ask(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
  return MessageDlg(text, type, buttons);
}

bool TEventSetupLotsPage::EditLotGroup(const std::string& groupXml, const std::string& eventXml,
                                       std::string& result) {
  // The dialog is parented to the window that holds the page. As in the other edit methods below,
  // result is written only after the dialog was accepted, so on false the caller's text is
  // untouched.
  TFormLotGroupProperties form(window());
  if (!form.Execute(groupXml, eventXml)) return false;
  result = form.GetLotGroupXML();
  return true;
}

bool TEventSetupLotsPage::EditLot(const std::string& lotXml, const std::string& eventXml, int lotType,
                                  std::string& result) {
  TFormLotProperties form(window());
  if (!form.Execute(lotXml, eventXml, lotType)) return false;
  result = form.GetLotXML();
  return true;
}

bool TEventSetupLotsPage::EditItem(const std::string& itemXml, const std::string& eventXml, Extended rate,
                                   bool quantityEditable, std::string& result) {
  TFormItemProperties form(window());
  // An empty itemXml means a new item: the dialog gets the exchange rate, and quantityEditable is
  // not used. An existing item gets the quantity switch and its own XML, and then rate is not
  // used.
  if (itemXml.empty()) {
    form.SetExchangeRate(rate);
    form.SetEventXML(eventXml);
  } else {
    form.SetEventXML(eventXml);
    form.SetQuantityEditable(quantityEditable);
    form.SetItemXML(itemXml);
  }
  if (!form.Execute()) return false;
  result = form.GetItemXML();
  return true;
}

bool TEventSetupLotsPage::ImportItems(const std::string& currentLotXml, int eventType, bool noLotGroup,
                                      TLotsImportResult& result) {
  TFormImportItems form(window());
  if (!form.Execute(currentLotXml, eventType, noLotGroup)) return false;
  // Groups and lots come back as separate texts, and IntoCurrentLot tells the caller where the
  // items belong. All three are read while the form still exists.
  result.LotGroupsXML = form.GetLotGroupsXML();
  result.LotsXML = form.GetLotsXML();
  result.IntoCurrentLot = form.IsImportIntoCurrentLot();
  return true;
}

std::string TEventSetupLotsPage::ClipboardText() {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  // Without a clipboard the text is empty, which a caller cannot tell from an empty clipboard. The
  // text is converted to UTF-8 here and back from it in SetClipboardText.
  return clipboard ? clipboard->text().toStdString() : std::string();
}

void TEventSetupLotsPage::SetClipboardText(const std::string& text) {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(QString::fromStdString(text));
}

bool TEventSetupLotsPage::PageActive() const { return IsActivePage ? IsActivePage() : isVisible(); }

void TEventSetupLotsPage::ShowPreview() {
  // The browser comes with the first preview: a wizard that never shows this page needs none.
  if (!WebBrowserLots) WebBrowserLots = EmbedFrameBrowser(PanelPreview, BrowserFactory(), FBrowser);
  // Without a browser there is simply no preview. The pointer stays null, so the next call tries
  // to embed one again.
  if (!WebBrowserLots) return;
  std::string html;
  try {
    html = LotsPreviewHTML(GetTreeNodeXml(TreeViewLots->Selected()));
  } catch (const std::exception& error) {
    // A broken style sheet must not stop the editing; the preview says what went wrong.
    html = "<html><body><p>" + XMLEncode(error.what()) + "</p></body></html>";
  }
  // By now html holds either the rendered node or the error page. Showing it in both cases keeps
  // the previous node's preview from staying beside a new selection.
  ShowHtmlInBrowser(*WebBrowserLots, html, LotsPreviewBaseFolder(), false);
}

void TEventSetupLotsPage::SetChanged() {
  // OnChanged is called during an entry too. The extra flag lets the wizard, which keeps its own
  // Changed state across an entry, find out through TakeEntryEdit that this edit has to count.
  if (FEntering) FEntryEdit = true;
  if (OnChanged) OnChanged();
}
