#pragma once
// "Bid Management": the project's bidders, each bidder's bids in "Item Bid Properties" and the
// spreadsheet bid maps in the spreadsheet bidding window; over TBidOptimizationBidManagement.

#include <memory>
#include <string>

#include "client/optimization/UnitBidOptimizationBidManagement.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QTreeWidget;
class TAction;
class TActionList;
class TButton;
class TQVBidOptimizationExcelMaps;

class TFormBidOptimizationBidManagement : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormBidOptimizationBidManagement(QWidget* owner = nullptr);
  ~TFormBidOptimizationBidManagement() override;

  // Parses the model, loads the project's maps from the service and fills the list; true on
  // Finish. A failed map request raises before the window shows.
  bool Execute(const std::string& modelXml);
  void Load(const std::string& modelXml);
  std::string GetBidsUpdateXml() const { return FManagement.GetBidsUpdateXml(); }
  std::string GetFreightBidsUpdateXml() const { return FManagement.GetFreightBidsUpdateXml(); }
  TBidOptimizationBidManagement& Management() { return FManagement; }
  TQVBidOptimizationExcelMaps& Maps() { return *FMaps; }
  // The eventattendeeid of the one selected bidder, or empty.
  std::string SelectedBidder() const;

  void ActionEditItemBidExecute();
  void ActionExcelBiddingExecute();
  void ActionFinishExecute();
  void ActionFinishUpdate();
  void ActionHelpExecute();

  QTreeWidget* ListViewAttendees;
  TActionList* ActionList;
  TAction* ActionEditItemBid;
  TAction* ActionExcelBidding;
  TAction* ActionBack;
  TAction* ActionFinish;
  TAction* ActionHelp;
  TButton* ButtonBack;
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  void FillList();
  void UpdateActions();

  TBidOptimizationBidManagement FManagement;
  std::unique_ptr<TQVBidOptimizationExcelMaps> FMaps;
};
