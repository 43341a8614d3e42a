#pragma once
// "Bid Properties": a bid written in the name of a bidder. Modal for the bid list (Execute), or
// a modeless, always-on-top proxy-bid window (ShowProxyBid) whose Submit hands the bid to
// OnSubmitBid.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/projects/UnitBidProperties.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/xml/XmlDom.h"

class QCheckBox;
class QLabel;
class TAction;
class TActionList;
class TButton;
class TComboBox;
class TDateTimePicker;
class TFloatSpinEdit;
class TFormDorvikBids;
class TPanel;

inline constexpr const char* SItemBidsNotAvailable = "_CItemBidsNotAvailable|not available in this version";
inline constexpr int BidPropertiesHelpContext = 4203;
inline constexpr int ProxyBidHelpContext = 4221;

class TFormBidProperties : public TQuarnelForm {
  Q_OBJECT

public:
  using TSubmitBidEvent = std::function<void(TFormBidProperties* sender, const std::string& bidXml)>;

  explicit TFormBidProperties(QWidget* owner = nullptr);
  ~TFormBidProperties() override;

  // The modal editor; true when closed with Finish (the caller then reads GetBidXML).
  bool Execute(const std::string& eventXml, const std::string& bidXml, int mode);
  // The modeless, always-on-top window, shown without waiting.
  void ShowProxyBid(const std::string& eventXml, const std::string& bidXml, int mode);
  void UpdateEvent(const TXMLNode& event);
  std::string GetEventXML() const;
  std::string GetBidXML();

  TSubmitBidEvent OnSubmitBid;

  // The handlers, public for tests as the user's clicks.
  void ComboBoxBidderChange();
  void ComboBoxLotChange();
  void CheckBoxPreliminaryBidClick();
  void ActionSubmitBidExecute();
  void ActionSubmitBidUpdate();
  void ActionCloseExecute();
  void ActionItemBidsExecute();
  void ActionHelpExecute();
  void ButtonDorvikBidsClick();
  void Translate() override;

  const TBidProperties& Model() const { return *FModel; }

  TComboBox* ComboBoxBidder;
  TComboBox* ComboBoxLot;
  TFloatSpinEdit* EditBidAmount;
  QLabel* LabelCurrency;
  TPanel* PanelBidTime;
  TDateTimePicker* DateTimePickerDate;
  TDateTimePicker* DateTimePickerTime;
  QCheckBox* CheckBoxPreliminaryBid;
  TPanel* PanelBidValues;
  QLabel* LabelStartLowBidTitle;
  QLabel* LabelStartLowBid;
  QLabel* LabelMinBidDecrementTitle;
  QLabel* LabelMinBidDecrement;
  TButton* ButtonItemBids;
  TButton* ButtonDorvikBids;
  TButton* ButtonSubmitBid;
  TButton* ButtonClose;
  TButton* ButtonHelp;
  QLabel* LabelTitle;
  QLabel* LabelDescriptionTitle;
  TActionList* ActionList;
  TAction* ActionSubmitBid;
  TAction* ActionClose;
  TAction* ActionItemBids;
  TAction* ActionHelp;
  // The Dorvik tool window, made on first use and owned by this form.
  TFormDorvikBids* DorvikBidsForm = nullptr;

private:
  void Prepare(const std::string& eventXml, const std::string& bidXml, int mode, bool isModal);
  void SetMode(int mode);
  void FillBidders();
  void FillLots();
  void ShowBid();
  void UpdateBidValues();
  void UpdateItemBidsButton();
  void ReadControls();

  std::unique_ptr<TBidProperties> FModel;
  std::vector<TBidChoice> FBidders;
  std::vector<TBidChoice> FLots;
  bool FShowing = false;
};
