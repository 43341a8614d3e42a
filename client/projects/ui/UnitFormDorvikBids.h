#pragma once
// "DorvikBids": a tool window of the bid properties dialog that sets one item's price in all of
// a bidder's item-level bids at once.

#include <string>

#include "client/projects/UnitDorvikBids.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/xml/XmlDom.h"

class TAction;
class TActionList;
class TButton;
class TComboBox;
class TFloatSpinEdit;

class TFormDorvikBids : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormDorvikBids(QWidget* owner = nullptr);

  // Keeps the project; a window not shown yet fills its lists and is shown without waiting.
  void ShowEvent(const TXMLNode& event);

  void ComboBoxBidderChange();
  void ActionPlaceBidUpdate();
  void ActionPlaceBidExecute();

  const TDorvikBids& Tool() const { return FTool; }

  TComboBox* ComboBoxBidder;
  TComboBox* ComboBoxItem;
  TFloatSpinEdit* EditBidAmount;
  TButton* ButtonPlaceBid;
  TButton* ButtonClose;
  TActionList* ActionList;
  TAction* ActionPlaceBid;

private:
  std::string ChosenBidderId() const;
  TDorvikBids FTool;
};
