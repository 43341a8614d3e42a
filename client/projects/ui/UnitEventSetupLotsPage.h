#pragma once
// The project wizard's lots-and-items page: the tree of lot groups, lots and items
// (TreeViewLots), the preview of the selected node (WebBrowserLots) and one group of actions
// shown on the tool bar and the pop-up menu. The rules are TEventSetupLots'; the page lends it
// the tree view, its dialogs, its questions and the clipboard.

#include <functional>
#include <memory>
#include <string>

#include <QWidget>

#include "client/projects/UnitEventSetupExcelBidding.h"
#include "client/projects/UnitEventSetupLots.h"
#include "client/shell/ui/UnitFrameBrowser.h"

class IWebBrowser;
class QSplitter;
class TAction;
class TActionList;
class TMenuItem;
class TPopupMenu;
class TToolBar;
class TTreeNode;
class TTreeView;

// The preview's browser; the default (none set) is the embedded web engine.
void SetEventSetupLotsBrowserFactory(TFrameBrowserFactory factory);

class TEventSetupLotsPage : public QWidget, private ILotsTree, private ILotsPageHost {
  Q_OBJECT

public:
  explicit TEventSetupLotsPage(TEventSetupDocument& document, QWidget* parent = nullptr);
  ~TEventSetupLotsPage() override;

  // The wizard's Changed flag is set through this after every edit.
  std::function<void()> OnChanged;
  // Whether the lots page is the wizard's active page; without a handler, while it is visible.
  std::function<bool()> IsActivePage;

  // Fills the tree (the page was entered).
  void EnterLotsPage();
  // Whether the last entry made an edit (the first lot group of a project without one): the
  // wizard keeps its Changed flag across an entry, but this edit must count.
  bool TakeEntryEdit();
  // Runs every action's update handler.
  void UpdateActions();
  TEventSetupLots& Lots() { return *FLots; }
  // The project's bid-cell map and the switches, one per wizard (the map is asked for once).
  TEventSetupExcelBidding& ExcelBidding() { return *FExcelBidding; }
  // The page's checks when it is left forward; a group whose times were edited is shown again.
  bool ValidateLotsPageChecks(bool forward);

  // The tree's drag handlers: whether the selected node may be dropped on target, and the drop.
  bool TreeViewLotsDragOver(TTreeNode* target);
  void TreeViewLotsDragDrop(TTreeNode* target);

  TActionList* ActionListLots;
  TAction* ActionNewLotGroup;
  TAction* ActionNewLot;
  TAction* ActionNewStandardLot;
  TAction* ActionNewItemBidLot;
  TAction* ActionNewPakkorLot;
  TAction* ActionNewLumoraLot;
  TAction* ActionNewItem;
  TAction* ActionImportItems;
  TAction* ActionLotProperties;
  TAction* ActionLotsDelete;
  TAction* ActionCut;
  TAction* ActionCopy;
  TAction* ActionPaste;
  TAction* ActionLotsMoveUp;
  TAction* ActionLotsMoveDown;
  TAction* ActionPublishLots;
  // "Excel Bidding": its caption shows the state; the two sub-actions switch it.
  TAction* ActionExcelBidding;
  TAction* ActionEnableExcelBidding;
  TAction* ActionDisableExcelBidding;
  // The action group the tool bar and the pop-up menu both show.
  TMenuItem* MenuItemLots;
  TToolBar* ToolbarLots;
  TPopupMenu* PopupMenuLots;
  QSplitter* SplitterLots;
  TTreeView* TreeViewLots;
  QWidget* PanelPreview;
  // Made with the first preview.
  IWebBrowser* WebBrowserLots = nullptr;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void CreateActions();
  void ApplyStates();

  // ILotsTree
  int ChildCount(TLotNode parent) const override;
  TLotNode Child(TLotNode parent, int index) const override;
  TLotNode Parent(TLotNode node) const override;
  TLotNode AddChild(TLotNode parent, const std::string& text) override;
  void MoveBefore(TLotNode node, TLotNode sibling) override;
  void MoveLast(TLotNode node, TLotNode parent) override;
  void DeleteNode(TLotNode node) override;
  void DeleteChildren(TLotNode node) override;
  void Clear() override;
  int Kind(TLotNode node) const override;
  void SetKind(TLotNode node, int kind) override;
  TXMLNode Xml(TLotNode node) const override;
  void SetXml(TLotNode node, const TXMLNode& element) override;
  std::string Caption(TLotNode node) const override;
  void SetCaption(TLotNode node, const std::string& text) override;
  bool Expanded(TLotNode node) const override;
  void Expand(TLotNode node, bool recursive) override;
  TLotNode Selected() const override;
  void Select(TLotNode node) override;
  void BeginUpdate() override;
  void EndUpdate() override;

  // ILotsPageHost
  TModalResult Ask(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) override;
  bool EditLotGroup(const std::string& groupXml, const std::string& eventXml, std::string& result) override;
  bool EditLot(const std::string& lotXml, const std::string& eventXml, int lotType, std::string& result) override;
  bool EditItem(const std::string& itemXml, const std::string& eventXml, Extended rate, bool quantityEditable,
                std::string& result) override;
  bool ImportItems(const std::string& currentLotXml, int eventType, bool noLotGroup,
                   TLotsImportResult& result) override;
  std::string ClipboardText() override;
  void SetClipboardText(const std::string& text) override;
  bool PageActive() const override;
  void ShowPreview() override;
  void SetChanged() override;

  TEventSetupDocument& FDocument;
  std::unique_ptr<TEventSetupLots> FLots;
  std::unique_ptr<TEventSetupExcelBidding> FExcelBidding;
  std::unique_ptr<IWebBrowser> FBrowser;
  int FUpdateDepth = 0;
  bool FEntering = false;
  bool FEntryEdit = false;
};
