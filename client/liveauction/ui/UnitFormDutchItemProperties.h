#pragma once
// "Item Properties" of a Dutch lot's single item: binds its fields to the item mediator, which
// writes each change into the bid value at once (the caller keeps or drops its copy).

#include <memory>
#include <string>

#include "client/liveauction/UnitMediatorQVDutchItemProperties.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TAction;
class TActionList;
class TButton;
class TFloatSpinEdit;

inline constexpr int DutchItemPropertiesHelpContext = 4131;

class TFormDutchItemProperties : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormDutchItemProperties(QWidget* owner = nullptr);
  ~TFormDutchItemProperties() override;

  // True when the dialog closed with OK.
  bool Execute(TQVLiveEvent& liveEvent, TQVLiveEventBidValue& bidValue, const std::string& exchangeRateText);
  // Execute without the modal loop: the mediator made and the controls filled.
  void Load(TQVLiveEvent& liveEvent, TQVLiveEventBidValue& bidValue, const std::string& exchangeRateText);

  void ActionFinishExecute();
  void ActionFinishUpdate();
  TMediatorQVDutchItemProperties* Mediator() const { return FMediator.get(); }

  QLineEdit* EditItemName;
  QLineEdit* EditPartNumber;
  QPlainTextEdit* MemoDescription;
  TFloatSpinEdit* EditPricedPer;
  QLineEdit* EditUnitSuffix;
  TFloatSpinEdit* EditEstimatedUnits;
  TFloatSpinEdit* EditOriginalPrice;
  TFloatSpinEdit* EditStartPrice;
  TFloatSpinEdit* EditCeilingPrice;
  TFloatSpinEdit* EditQualificationPrice;
  TFloatSpinEdit* EditWeight;
  TFloatSpinEdit* EditVolume;
  TActionList* ActionList;
  TAction* ActionFinish;
  TAction* ActionHelp;
  TButton* ButtonOK;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  void Fill();

  std::unique_ptr<TMediatorQVDutchItemProperties> FMediator;
  double FExchangeRate = 1;
  bool FFilling = false;
};
