#pragma once
// "Submit a Proxy Bid": a bid entered for an attendee of a running Dutch auction, stored by the
// service and submitted when its interval opens. One window for the whole run; each Setup
// brings a new live event.

#include <memory>

#include "client/liveauction/LiveEventCommands.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class TAction;
class TActionList;
class TButton;
class TComboBox;
class TFloatSpinEdit;

class TFormDutchProxyBidProperties : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormDutchProxyBidProperties(QWidget* owner = nullptr);

  // Takes the live event (none: an empty one), fills the lists and shows the window in front.
  void Setup(std::unique_ptr<TQVLiveEvent> liveEvent);
  TMediatorQVDutchProxyBidProperties* Mediator() const { return FMediator.get(); }
  TQVLiveEventAttendee* GetSelectedBidder() const;

  void ComboBoxBidderChange();
  void ComboBoxLotNameChange();
  void ActionSaveBidExecute();

  TComboBox* ComboBoxBidder;
  TComboBox* ComboBoxLotName;
  TFloatSpinEdit* EditBidAmount;
  TActionList* ActionList;
  TAction* ActionSaveBid;
  TAction* ActionClose;
  TAction* ActionHelp;
  TButton* ButtonSaveBid;
  TButton* ButtonClose;
  TButton* ButtonHelp;

private:
  void FillLots();
  std::unique_ptr<TMediatorQVDutchProxyBidProperties> FMediator;
  // The bidder entries, sorted by company; no attendee for the placeholder.
  std::vector<TQVLiveEventAttendee*> FBidderEntries;
};
