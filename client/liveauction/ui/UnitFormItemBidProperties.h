#pragma once
// "ItemBid Properties": the bid of an ItemBid lot entered item by item in the item-bids panel,
// for the bid properties window. Finish is offered while the panel holds a lot total.

#include <memory>
#include <string>

#include "client/projects/UnitItemBidDialogEntryPoint.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QLabel;
class TAction;
class TActionList;
class TButton;
class TFrameItemBidProperties;

inline constexpr int ItemBidPropertiesHelpContext = 4203;

class TFormItemBidProperties : public TQuarnelForm, public IItemBidDialog {
  Q_OBJECT

public:
  explicit TFormItemBidProperties(QWidget* owner = nullptr, const TFrameBrowserFactory& browser = {});
  ~TFormItemBidProperties() override;

  bool Execute(const TXMLNode& project, int lotId, bool proxyMode, bool maySubmit, const std::string& bidXml) override;
  std::string GetCompletedBid() override;
  std::string GetBidRequest() override;

  TFrameItemBidProperties* FrameItemBidProperties = nullptr;
  QLabel* LabelTitle = nullptr;
  QLabel* LabelDescriptionTitle = nullptr;
  TActionList* ActionList = nullptr;
  TAction* ActionFinish = nullptr;
  TAction* ActionCancel = nullptr;
  TAction* ActionHelp = nullptr;
  TButton* ButtonFinish = nullptr;
  TButton* ButtonCancel = nullptr;
  TButton* ButtonHelp = nullptr;

  void Translate() override;
};

// The program's item-bid dialog for the bid properties window.
void InstallItemBidDialog();
