#pragma once
// The project wizard's page of a Dutch auction's lots: the live event as a tree (the event,
// its lots, each lot's single item), the commands that create, edit, delete, cut, copy, paste
// and reorder them, and the preview of the selected node beside the tree. The rules are the
// mediator's; the frame binds the tree, the dialogs and the questions to it.

#include <functional>
#include <memory>
#include <string>

#include "client/liveauction/UnitMediatorQVDutchLotsAndItems.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitQuarnelFrame.h"

class IWebBrowser;
class QSplitter;
class TAction;
class TActionList;
class TFormEventSetupWizard;
class TImageList;
class TMenuItem;
class TPopupMenu;
class TToolBar;
class TTreeNode;
class TTreeView;

inline constexpr const char* SPromptDeleteDutchLot = "_CPromptDeleteLot|Are you sure you want to delete the selected Dutch lot?";
inline constexpr const char* SPromptDeleteDutchBidValue =
    "_CPromptDeleteBidValue|Are you sure you want to delete the selected Dutch bid value?";
inline constexpr const char* SPromptDeleteDutchLotWithChildren =
    "_CPromptDeleteLotWithChildren|WARNING: All children will be deleted.";

// The preview's browser; the default (none set) is the embedded web engine.
void SetDutchLotsAndItemsBrowserFactory(TFrameBrowserFactory factory);

class TFrameDutchLotsAndItems : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameDutchLotsAndItems(QWidget* parent = nullptr);
  ~TFrameDutchLotsAndItems() override;

  // A new mediator over the live event and the project's XML at this moment; a new live event
  // gets its properties dialog once.
  void Setup(TQVLiveEvent& liveEvent, const std::string& eventXml);
  bool Validate(std::string& message);
  // Runs when an edit changed the live event.
  std::function<void()> OnChanged;

  TMediatorQVDutchLotsAndItems* Mediator() const { return FMediator.get(); }
  // The node of the object's element; nullptr for none.
  TTreeNode* FindNode(TQVDataObject* object) const;
  TQVDataObject* NodeObject(const TTreeNode* node) const;
  bool IsCut(const TTreeNode* node) const { return node != nullptr && node == FCutNode; }
  std::string PreviewHTML() const { return FPreviewHTML; }

  void RefreshTree();
  void UpdateActions();
  void NewLot();
  void NewItem(TQVLiveEventLot& lot);
  void EditLiveEventProperties();
  void EditLotProperties(TQVLiveEventLot& lot);
  void EditItemProperties(TQVLiveEventBidValue& bidValue);
  void DeleteSelected();
  void Cut();
  void Copy();
  void Paste();
  void MoveUp();
  void MoveDown();
  bool TreeViewDragOver(TTreeNode* source, TTreeNode* target) const;
  void TreeViewDragDrop(TTreeNode* source, TTreeNode* target);

  TTreeView* TreeView;
  QWidget* PanelPreview;
  IWebBrowser* WebBrowser = nullptr;
  QSplitter* Splitter;
  TToolBar* ToolBar;
  TPopupMenu* PopupMenu;
  TImageList* ImageList;
  TActionList* ActionList;
  TAction* ActionNewDutchLot;
  TAction* ActionNewDutchBidValue;
  TAction* ActionEditProperties;
  TAction* ActionDelete;
  TAction* ActionCut;
  TAction* ActionCopy;
  TAction* ActionPaste;
  TAction* ActionMoveUp;
  TAction* ActionMoveDown;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void CreateActions();
  void ShowPreview();
  void UpdateCaptions(TTreeNode* node);
  void SortLots();
  void DeleteNode(TTreeNode* node);
  void Changed();
  TTreeNode* SelectedNode() const;
  TQVLiveEventLot* SelectedLot() const;
  TQVLiveEventBidValue* SelectedItem() const;
  TQVLiveEventLot* LotOfItemNode(TTreeNode* node) const;
  // The nearest lot without item before (up) or after the item's lot.
  TQVLiveEventLot* FreeLotFor(TTreeNode* itemNode, bool up) const;

  std::unique_ptr<TMediatorQVDutchLotsAndItems> FMediator;
  std::unique_ptr<IQVClipboard> FClipboard;
  std::unique_ptr<IWebBrowser> FBrowser;
  std::string FPreviewBase;
  std::string FPreviewStyleSheet;
  std::string FPreviewHTML;
  bool FPropertiesEdited = false;
  TTreeNode* FCutNode = nullptr;
};

// Puts the frame on the wizard's Dutch lots page: Setup when the page is shown, Validate before
// it is left.
void InstallDutchLotsAndItemsPage(TFormEventSetupWizard& wizard);
// Makes the project wizard of the program install the page (called at start).
void InstallDutchLotsAndItemsEntryPoints();
