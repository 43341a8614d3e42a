#pragma once
// "Lot Properties" of a Dutch lot: name, price range and step, the interval length and the
// closing kind, with the preview of every bid interval and the estimates of start, end and
// length. Every change goes into the objects given at once; the caller decides whether they stay.

#include <memory>
#include <string>

#include "client/liveauction/UnitMediatorQVDutchLotProperties.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QWidget;
class TAction;
class TActionList;
class TButton;
class TFloatSpinEdit;

inline constexpr int DutchLotPropertiesHelpContext = 10372;
inline constexpr const char* SCaptionHidePreview = "_CCaptionHide|<< &Hide Preview";
inline constexpr const char* SCaptionShowPreview = "_CCaptionShow|&Show Preview >>";

class TFormDutchLotProperties : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormDutchLotProperties(QWidget* owner = nullptr);
  ~TFormDutchLotProperties() override;

  // item may be none: a temporary one serves the dialog and is removed when it closes.
  bool Execute(TQVLiveEventLot& lot, TQVLiveEventBidValue* item, const TXMLNode& projectElement,
               TQVLiveEvent& liveEvent, TQVLiveEventBidWindow& window);
  // Execute's first half, without the modal loop; Close frees the mediator again.
  void Load(TQVLiveEventLot& lot, TQVLiveEventBidValue* item, const TXMLNode& projectElement, TQVLiveEvent& liveEvent,
            TQVLiveEventBidWindow& window);
  void Unload();

  void ActionOKExecute();
  void ActionOKUpdate();
  void ActionPreviewExecute();
  void ButtonAdvancedClick();
  TMediatorQVDutchLotProperties* Mediator() const { return FMediator.get(); }
  bool PreviewShown() const { return FPreviewShown; }

  QLineEdit* EditLotName;
  TFloatSpinEdit* EditMinimumPrice;
  TFloatSpinEdit* EditMaximumPrice;
  TFloatSpinEdit* EditBidInterval;
  TFloatSpinEdit* EditTimeIntervalMin;
  TFloatSpinEdit* EditTimeIntervalSec;
  QComboBox* ComboBoxCloseType;
  QLabel* LabelIntervalCount;
  QLabel* LabelEstimatedLength;
  QLabel* LabelEstimatedStart;
  QLabel* LabelEstimatedEnd;
  QWidget* PanelPreview;
  QTreeWidget* ListViewIntervals;
  TActionList* ActionList;
  TAction* ActionOK;
  TAction* ActionHelp;
  TAction* ActionAdvanced;
  TAction* ActionPreview;
  TButton* ButtonOK;
  TButton* ButtonCancel;
  TButton* ButtonHelp;
  TButton* ButtonAdvanced;
  TButton* ButtonPreview;

private:
  void Fill();
  void Refresh();
  void ApplyPreviewState();

  std::unique_ptr<TMediatorQVDutchLotProperties> FMediator;
  bool FPreviewShown = false;
  bool FFilling = false;
};
