#pragma once
// "Event Properties" of a Dutch live event: two pages without tabs, the name, type and
// direction, then ("Times") the start, the lot buffer, where the auction starts and whether
// automatic proxy bids are accepted. Both pages write each change into the live event at once;
// the caller works on a copy and keeps it only after OK. A new live event cannot leave the
// dialog without a valid setup.

#include <memory>
#include <string>

#include "client/liveauction/UnitMediatorQVLiveEventProperties.h"
#include "client/projects/UnitEventSetupNavigation.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/ui/UnitQuarnelFrame.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QRadioButton;
class QStackedWidget;
class QTimeEdit;
class TAction;
class TActionList;
class TButton;
class TFloatSpinEdit;

inline constexpr int LiveEventPropertiesHelpContext = 10370;
inline constexpr int LiveEventTimesHelpContext = 10371;
inline constexpr const char* SFormCaptionEventProperties = "_CFormCaptionEventProperties|Event Properties";
inline constexpr const char* SFormCaptionEventPropertiesTimes =
    "_CFormCaptionEventPropertiesTimes|Event Properties - Times";
inline constexpr const char* SChooseADate = "_CChooseADate|'Choose a date'";
inline constexpr const char* SIndexAndIntervalBlank = "_CIndexAndIntervalBlank| ";

// The "Times" page.
class TFrameDutchLiveEventProperties : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameDutchLiveEventProperties(QWidget* parent = nullptr);
  ~TFrameDutchLiveEventProperties() override;

  void Setup(TQVLiveEvent& liveEvent);
  bool Validate(std::string& message);

  bool StartTimeChosen() const { return FStartTimeChosen; }
  bool AutomaticBidsStartChosen() const { return FAutomaticBidsStartChosen; }
  TMediatorQVDutchLiveEventProperties* Mediator() const { return FMediator.get(); }

  QDateEdit* DateTimePickerStartTimeDate;
  QTimeEdit* DateTimePickerStartTimeTime;
  TFloatSpinEdit* EditLotBufferMinutes;
  TFloatSpinEdit* EditLotBufferSeconds;
  QComboBox* ComboBoxStartAtLot;
  QComboBox* ComboBoxInterval;
  QRadioButton* RadioButtonDoNotAccept;
  QRadioButton* RadioButtonAccept;
  QDateEdit* DateTimePickerAutomaticBidsStartTimeDate;
  QTimeEdit* DateTimePickerAutomaticBidsStartTimeTime;
  QCheckBox* CheckBoxLocked;
  TActionList* ActionList;
  TAction* ActionLocked;
  TAction* ActionAccept;
  TAction* ActionDoNotAccept;

  void ChooseAutomaticBids(bool accept);
  void StartTimeDateChange();
  void StartTimeTimeChange();
  void AutomaticBidsDateChange();
  void AutomaticBidsTimeChange();

private:
  void Fill();
  void FillAutomaticBids();
  void FillIntervals();
  void ApplyLock();

  std::unique_ptr<TMediatorQVDutchLiveEventProperties> FMediator;
  bool FStartTimeChosen = false;
  bool FAutomaticBidsStartChosen = false;
  bool FFilling = false;
};

class TFormLiveEventProperties : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormLiveEventProperties(QWidget* owner = nullptr);
  ~TFormLiveEventProperties() override;

  // Mode 0 opens the first page, 1 the times page; true when the dialog closed with OK.
  bool Execute(int mode, TQVLiveEvent& liveEvent);
  // Execute without the modal loop.
  void Load(int mode, TQVLiveEvent& liveEvent);

  int ActivePage() const;
  void ActionNextExecute();
  void ActionBackExecute();
  TMediatorQVLiveEventProperties* Mediator() const { return FMediator.get(); }

  QStackedWidget* PageControl;
  QLineEdit* EditEventName;
  QComboBox* ComboBoxEventType;
  QComboBox* ComboBoxDirection;
  TFrameDutchLiveEventProperties* FrameDutchLiveEventProperties;
  TActionList* ActionList;
  TAction* ActionBack;
  TAction* ActionNext;
  TAction* ActionHelp;
  TButton* ButtonBack;
  TButton* ButtonNext;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

protected:
  void FormCloseQuery(bool& canClose) override;

private:
  void ShowPage(int page);
  // The validation of the page; a failure is shown.
  bool ValidatePage(int page);
  void ShowError(const std::string& message);

  std::unique_ptr<TMediatorQVLiveEventProperties> FMediator;
  int FMode = 0;
  bool FFilling = false;
};
