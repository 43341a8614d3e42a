#pragma once
// "Bid Management": the buyer's list of every bid of a project that is not a Dutch auction.
// Bids are made, edited and deleted in the project document the window holds; only publishing
// (which saves first) and sealing reach the service at once. On Finish the collected
// spreadsheet submissions go up and the caller posts GetChangesXML.

#include <memory>
#include <string>

#include "client/projects/UnitEventBids.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QLabel;
class TAction;
class TActionList;
class TButton;
class TListItem;
class TListView;
class TPopupMenu;
class TToolBar;

class TFormEventBids : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormEventBids(QWidget* owner = nullptr);
  ~TFormEventBids() override;

  // Loads the project, reads the sealed state and the rights and shows the list modally; true
  // when it closes with Finish.
  bool Execute(const std::string& eventXml);
  // Execute without showing the window.
  void Load(const std::string& eventXml);
  std::string GetChangesXML() { return FBids.GetChangesXML(); }
  TEventBids& Bids() { return FBids; }

  // The handlers, public for tests as the user's clicks.
  void ActionCreateNewBidExecute();
  void ActionBidPropertiesExecute();
  void ActionDeleteBidExecute();
  void ActionPreliminaryBidsExecute();
  void ActionUploadExcelBidExecute();
  void ActionPublishBidsExecute();
  void ActionUnsealBidsExecute();
  void ActionResealBidsExecute();
  void ActionFinishExecute();
  void ActionFinishUpdate();
  void ActionHelpExecute();
  void ListViewColumnClick(int column);
  void UpdateActions();
  void FillList();
  // The row's background: light green for an unpublished bid.
  TColor RowColor(int row) const;

  QLabel* LabelTitle;
  QLabel* LabelDescriptionTitle;
  TToolBar* ToolBar;
  TListView* ListView;
  TPopupMenu* PopupMenu;
  TActionList* ActionList;
  TAction* ActionCreateNewBid;
  TAction* ActionBidProperties;
  TAction* ActionDeleteBid;
  TAction* ActionPreliminaryBids;
  TAction* ActionUploadExcelBid;
  TAction* ActionPublishBids;
  TAction* ActionUnsealBids;
  TAction* ActionResealBids;
  TAction* ActionBack;
  TAction* ActionFinish;
  TAction* ActionHelp;
  TButton* ButtonBack;
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

  unsigned char SortKey = bskLot;
  bool SortAscending = true;

private:
  bool EditBid(TListItem* item);
  void ShowRow(TListItem* item, const TBidRow& row);
  void SortList();
  void SetSealed(bool sealed);
  TXMLNode GetExcelBidCells();

  TEventBids FBids;
  TXMLNode FExcelBidCells;
};
