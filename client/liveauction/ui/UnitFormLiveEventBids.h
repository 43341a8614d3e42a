#pragma once
// "Bid Management" of a live event: every bid the service holds, corrected by hand (a new bid
// for a bidder, another bidder, lot, time or amount, deletions) in one management object that
// Finish sends whole. A refused Finish leaves the window open with every change.

#include <memory>

#include "client/liveauction/LiveEventCommands.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QDateEdit;
class QTimeEdit;
class TAction;
class TActionList;
class TButton;
class TComboBox;
class TFloatSpinEdit;
class TListItem;
class TListView;

inline constexpr int LiveEventBidsHelpContext = 4200;
inline constexpr int LiveEventBidPropertiesHelpContext = 4203;
inline constexpr const char* SPromptDeleteLiveEventBid =
    "_CPromptDeleteBid|Are you sure you want to delete the selected bid(s)?";

// One bid's bidder, lot, time and amount; every change goes into the bid at once.
class TFormLiveEventBidProperties : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormLiveEventBidProperties(QWidget* owner = nullptr);

  bool Execute(TQVLiveEvent& liveEvent, TQVLiveEventBid& bid);
  // What Execute does before the dialog shows.
  void Load(TQVLiveEvent& liveEvent, TQVLiveEventBid& bid);
  void ComboBoxBidderChange();
  void ComboBoxLotChange();
  void DateTimeChange();
  void ActionSubmitBidUpdate();

  TComboBox* ComboBoxBidder;
  TComboBox* ComboBoxLot;
  QDateEdit* DateTimePickerDate;
  QTimeEdit* DateTimePickerTime;
  TFloatSpinEdit* EditBidAmount;
  TActionList* ActionList;
  TAction* ActionSubmitBid;
  TAction* ActionClose;
  TAction* ActionHelp;
  TButton* ButtonBack;
  TButton* ButtonSubmitBid;
  TButton* ButtonClose;
  TButton* ButtonHelp;

private:
  void FillLots(TQVLiveEventAttendee* attendee);
  void ShowBid();
  std::unique_ptr<TMediatorQVLiveEventBidProperties> FMediator;
  std::vector<TLiveEventChoice> FBidders;
  std::vector<TLiveEventChoice> FLots;
  std::vector<TQVLiveEventAttendee*> FNonBidders;
};

class TFormLiveEventBids : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormLiveEventBids(QWidget* owner = nullptr);

  // Loads the bids (the service's errors pass through before the window shows); true after Finish.
  bool Execute(TQuarnelServer& server, TQVLiveEvent& liveEvent);
  void Load(TQuarnelServer& server, TQVLiveEvent& liveEvent);
  TMediatorQVLiveEventBids& Mediator() { return *FMediator; }

  // The bid dialog on a bid; true when submitted. Tests replace it.
  std::function<bool(TQVLiveEvent& liveEvent, TQVLiveEventBid& bid)> EditBid;

  void ActionCreateNewBidExecute();
  void ActionBidPropertiesExecute();
  void ActionDeleteBidExecute();
  void ActionFinishExecute();
  void ActionHelpExecute();
  // Sorting by a column: a second click on the same key turns the direction.
  void SortByColumn(int column);

  TListView* ListView;
  TActionList* ActionList;
  TAction* ActionCreateNewBid;
  TAction* ActionBidProperties;
  TAction* ActionDeleteBid;
  TAction* ActionFinish;
  TAction* ActionHelp;
  TButton* ButtonCreateNewBid;
  TButton* ButtonBidProperties;
  TButton* ButtonDeleteBid;
  TButton* ButtonBack;
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  void FillList();
  void UpdateRow(TListItem* row);
  void Sort();
  TQVLiveEvent* FLiveEvent = nullptr;
  std::unique_ptr<TMediatorQVLiveEventBids> FMediator;
  int FSortKey = 4;
  bool FDescending = false;
};
