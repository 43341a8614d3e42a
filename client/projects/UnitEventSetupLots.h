#pragma once
// The project wizard's lots-and-items page without widgets: lot groups, lots and items shown as
// a tree whose nodes carry their elements, and every edit the page makes to the project document
// (new nodes, the properties dialogs' answers, deletion with package memberships, cut, copy and
// paste with new identities, moves and drops that keep the groups ordered by end time, import,
// publishing). The page lends its tree view through ILotsTree and its dialogs, questions and
// clipboard through ILotsPageHost; tests lend their own.

#include <string>

#include "client/projects/UnitEventSetupDocument.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UiTypes.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* SCaptionLotGroup = "_CCaptionLotGroup|Lot Group %d %s";
inline constexpr const char* SCannotCreateNewLineItem =
    "_CCannotCreateNewLineItem|A new item cannot be created on this ItemBid lot because bids have already been "
    "placed.  A new item would invalidate the existing bids.  Please either delete the bids before adding this "
    "item, or duplicate the lot, adjust the new lot, and delete the old lot.";
inline constexpr const char* SPromptSwitchToItemBidLot =
    "_CPromptSwitchToItemBidLot|You are attempting to add a second item to a Standard Lot.  In Standard Lots, "
    "bidders will only be able to bid one price: the total for all items in the lot.  If you would like the "
    "bidders to bid on each individual item in this lot, it should instead be an ItemBid Lot.\r\n\r\nWould you "
    "like to convert this lot into an ItemBid Lot?";
inline constexpr const char* SPromptDeleteLotGroup =
    "_CPromptDeleteLotGroup|Are you sure you want to delete the selected lot group?";
inline constexpr const char* SPromptDeleteLot = "_CPromptDeleteLot|Are you sure you want to delete the selected lot?";
inline constexpr const char* SCannotDeleteLineItem =
    "_CCannotDeleteLineItem|An item in this ItemBid lot cannot be deleted because bids have already been placed.  "
    "Deleting this item would invalidate the existing bids.  Please either delete the bids before deleting this "
    "item, or duplicate the lot, adjust the new lot, and delete the old lot.";
inline constexpr const char* SPromptDeleteItem =
    "_CPromptDeleteItem|Are you sure you want to delete the selected item?";
inline constexpr const char* SPromptDeleteLotWithChildren =
    "_CPromptDeleteLotWithChildren|WARNING: All children will be deleted.";
inline constexpr const char* SErrorPaste = "_CErrorPaste|The pasted data is not in the proper format.";
inline constexpr const char* SPromptBeforeUnpublish =
    "_CPromptBeforeUnpublish|By unpublishing the lots, the bidders will no longer see any information about the "
    "lots. All lots will automatically publish when any one lot group opens and can not be unpublished while any "
    "lot group is open. Are you sure you want to unpublish the lots?";
inline constexpr const char* SPromptBeforePublish =
    "_CPromptBeforePublish|Once you publish the lots, all bidders will be able to see the the lots, the live event "
    "screen, and the subsequent activities in the timeline. Are you sure you want to publish the lots?";
inline constexpr const char* SCaptionUnpublishLots = "_KCaptionUnpublishLots|Unpublis&h Lots";
inline constexpr const char* SCaptionPublishLots = "_KCaptionPublishLots|Publis&h Lots";

// Node kinds, carried in the tree node's image index.
enum TLotNodeKind : int {
  lnkLotGroup = 0,
  lnkStandardLot = 1,
  lnkItem = 2,
  lnkPakkorLot = 3,
  lnkLumoraLot = 4,
  lnkItemBidLot = 5,
};
inline bool IsLotKind(int kind) { return kind == 1 || kind == 3 || kind == 4 || kind == 5; }
inline bool IsItemBearingKind(int kind) { return kind == 1 || kind == 5; }
// The kind an element is shown as (a lot by its lottypeid; -1 for other elements).
int LotNodeKindOf(const TXMLNode& element);

// The preview of a lot group, lot or item (nothing: the empty lot groups) through the wizard
// catalogue's style sheet, with the locale's values filled in; and the folder its pictures and
// links resolve against.
std::string LotsPreviewHTML(const TXMLNode& element);
std::string LotsPreviewBaseFolder();

// A node of the lent tree; each tree casts its own node pointers to and from this type.
struct TLotsTreeNode;
using TLotNode = TLotsTreeNode*;

// What the page needs of a tree. A nil parent is the top level.
class ILotsTree {
public:
  virtual ~ILotsTree() = default;
  virtual int ChildCount(TLotNode parent) const = 0;
  virtual TLotNode Child(TLotNode parent, int index) const = 0;
  virtual TLotNode Parent(TLotNode node) const = 0;
  // A new last child of parent (a new last root without one).
  virtual TLotNode AddChild(TLotNode parent, const std::string& text) = 0;
  // Moves the node with its children just before sibling.
  virtual void MoveBefore(TLotNode node, TLotNode sibling) = 0;
  // Moves the node with its children to the end of parent's children (of the roots without one).
  virtual void MoveLast(TLotNode node, TLotNode parent) = 0;
  virtual void DeleteNode(TLotNode node) = 0;
  virtual void DeleteChildren(TLotNode node) = 0;
  virtual void Clear() = 0;
  virtual int Kind(TLotNode node) const = 0;
  virtual void SetKind(TLotNode node, int kind) = 0;
  virtual TXMLNode Xml(TLotNode node) const = 0;
  // Binds the element (the tree stamps it with its tree-node id).
  virtual void SetXml(TLotNode node, const TXMLNode& element) = 0;
  virtual std::string Caption(TLotNode node) const = 0;
  virtual void SetCaption(TLotNode node, const std::string& text) = 0;
  virtual bool Expanded(TLotNode node) const = 0;
  virtual void Expand(TLotNode node, bool recursive) = 0;
  virtual TLotNode Selected() const = 0;
  virtual void Select(TLotNode node) = 0;
  virtual void BeginUpdate() {}
  virtual void EndUpdate() {}
};

// What the import dialog answered.
struct TLotsImportResult {
  std::string LotGroupsXML;
  std::string LotsXML;
  bool IntoCurrentLot = false;
};

// The page's dialogs, questions and clipboard.
class ILotsPageHost {
public:
  virtual ~ILotsPageHost() = default;
  virtual TModalResult Ask(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) = 0;
  // The properties dialogs; groupXml, lotXml and itemXml are empty for a new element. True on OK
  // with the dialog's XML in result.
  virtual bool EditLotGroup(const std::string& groupXml, const std::string& eventXml, std::string& result) = 0;
  virtual bool EditLot(const std::string& lotXml, const std::string& eventXml, int lotType, std::string& result) = 0;
  // A new item gets the lot's rate; an existing one its quantity lock.
  virtual bool EditItem(const std::string& itemXml, const std::string& eventXml, Extended rate,
                        bool quantityEditable, std::string& result) = 0;
  virtual bool ImportItems(const std::string& currentLotXml, int eventType, bool noLotGroup,
                           TLotsImportResult& result) = 0;
  virtual std::string ClipboardText() = 0;
  virtual void SetClipboardText(const std::string& text) = 0;
  // The lots page is the wizard's active page.
  virtual bool PageActive() const = 0;
  virtual void ShowPreview() = 0;
  virtual void SetChanged() = 0;
};

// Which actions are enabled (and the publish action's caption).
struct TLotsActionStates {
  bool NewLotGroup = true;
  bool NewLot = false;  // also New Standard Lot and New ItemBid Lot
  bool NewPackagedLot = false;
  bool NewItem = false;
  bool ImportItems = true;
  bool Properties = false;
  bool Delete = false;
  bool Cut = false;
  bool Copy = false;
  bool Paste = false;
  bool MoveUp = false;
  bool MoveDown = false;
  bool PublishLots = false;
  bool LotsPublished = true;
  std::string PublishCaption;
};

class TEventSetupLots {
public:
  TEventSetupLots(ILotsTree& tree, ILotsPageHost& host, TEventSetupDocument& document);

  // Fills the tree from the document (the page was entered); asks for the first lot group in a
  // project without one.
  void EnterLotsPage();

  // The actions. Raised errors leave the document as it was.
  TLotNode NewLotGroup();
  void NewLot(int lotType);
  void NewPackagedLot(int lotType);
  void NewItem();
  void EditProperties();
  void Delete();
  void Cut();
  void Copy();
  void Paste();
  void MoveUp();
  void MoveDown();
  void ImportItems();
  void PublishLots();

  // nowLocal: the local time the publish action compares the lot groups' times with.
  TLotsActionStates ActionStates(TDateTime nowLocal) const;
  // The selection moved: move actions and the preview.
  void SelectionChanged();

  bool CanDropLotNode(TLotNode source, TLotNode target) const;
  void DropLotNode(TLotNode source, TLotNode target);

  void RenumberLots();
  void RefreshLotNode(TLotNode node);
  void RebuildLotNodeChildren(TLotNode node);
  void UpdateLotNodeCaption(TLotNode node);
  void UpdateLotNodeImage(TLotNode node);
  void SyncLotNodeXml(TLotNode node);
  void PlaceLotGroupByEndTime(TLotNode group);
  void UpdateMoveActions();

  bool LotHasItemBids(TLotNode lot) const;
  bool HasItems() const { return FHasItems; }
  bool LotsPublished() const;
  bool MoveUpEnabled() const { return FMoveUp; }
  bool MoveDownEnabled() const { return FMoveDown; }

  // The copy rule: only lot groups, lots, items, and the package members and containers between
  // them travel; everything else (bid history, exclusions, text) is removed below element.
  static void StripLotElement(const TXMLNode& element);
  // The root name of clipboard text ("" when it has none).
  static std::string ClipboardRootName(const std::string& text);

  TLotNode NodeAtLevel(TLotNode node, int level) const;
  int Level(TLotNode node) const;

private:
  TXMLNode Event() const { return FDocument.EventXML(); }
  TXMLNode LotGroups();
  std::string EventText() const;
  TLotNode NextNode(TLotNode node) const;
  TLotNode PrevNode(TLotNode node) const;
  TLotNode NextSibling(TLotNode node) const;
  TLotNode PrevSibling(TLotNode node) const;
  int IndexOf(TLotNode node) const;
  int AbsoluteIndex(TLotNode node) const;
  void MoveFirst(TLotNode node, TLotNode parent);
  void MoveAfter(TLotNode node, TLotNode target);
  std::string EndTime(TLotNode group) const;
  bool LotHasNominalFactor(const TXMLNode& lot) const;
  TLotNode NearestFreeLot(TLotNode item, bool forward) const;
  void MoveNodeUp(TLotNode node);
  void MoveNodeDown(TLotNode node);
  void AfterMove(TLotNode node);
  void RenumberLotNode(TLotNode node, int number);
  TLotNode AddLotNode(TLotNode group, const TXMLNode& lot);
  TLotNode AddItemNode(TLotNode node, const TXMLNode& item);
  TLotNode AddLotGroupNode(const TXMLNode& group);
  void TakeOutOfPackages(const TXMLNode& lot);
  void DeleteSelectedLotNode();
  void RefuseItemChangeOnBids(TLotNode node, const char* message) const;
  void MoveDeletedPackageMembers();
  bool PasteEnabled() const;

  ILotsTree& FTree;
  ILotsPageHost& FHost;
  TEventSetupDocument& FDocument;
  bool FHasItems = false;
  bool FMoveUp = false;
  bool FMoveDown = false;
};
