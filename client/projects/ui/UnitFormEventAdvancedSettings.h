/*
 * Keeps the dialog's data in FSettings and what the user sees in the public controls. Load copies
 * from the first to the second, ControlValues and WriteState read the controls without changing
 * anything, and ActionOKExecute writes them back. A caller can use Execute, or call Load, set the
 * controls and run ActionOKExecute itself.
 */
#pragma once
// "Advanced Settings": the less common settings of a project, or the same settings for one lot
// of it, on five pages; optionally stored as the user's defaults for new projects. The dialog
// edits private copies of the elements; the caller takes GetEventXML or GetLotXML after OK.

#include <string>

#include "client/projects/UnitEventAdvancedSettings.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class TAction;
class TActionList;
class TButton;
class TComboBox;
class TDateTimePicker;
class TFloatSpinEdit;
class TPageControl;
class TTabSheet;
class TTrackBar;

inline constexpr int EventAdvancedSettingsHelpContext = 2611;
// Format puts the track bar's position in place of %d, so a translation has to keep that mark.
inline constexpr const char* SCaptionRefreshEventSecondsDisplay = "_CCaptionRefreshEventSecondsDisplay|%d sec";
// SetUpControls picks this text for reverse and forward auctions and the next one for other event
// types.
inline constexpr const char* SCaptionEventStartTime = "_CCaptionEventStartTime|Start Time of Event";
inline constexpr const char* SCaptionEventEndTime = "_CCaptionEventEndTime|End Time of Event";

class TFormEventAdvancedSettings : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormEventAdvancedSettings(QWidget* owner = nullptr);
  ~TFormEventAdvancedSettings() override;

  // Mode 0 edits the project (lotXml empty), mode 1 one lot of it; true on OK.
  bool Execute(int mode, const std::string& projectXml, const std::string& lotXml);
  // Execute without showing the dialog.
  void Load(int mode, const std::string& projectXml, const std::string& lotXml);
  // The two getters return what FSettings holds, so edits in the controls don't show up here until
  // ActionOKExecute has written them.
  std::string GetEventXML() const { return FSettings.GetEventXML(); }
  std::string GetLotXML() const { return FSettings.GetLotXML(); }
  // True from the first edit after Load; it isn't reset by OK.
  bool Changed() const { return FChanged; }

  // The values the controls show.
  TAdvancedSettingValues ControlValues() const;
  // Which of the exchange rate, safety net percentage and preliminary due date can be edited now;
  // goes with ControlValues into FSettings.
  TAdvancedSettingsWriteState WriteState() const;

  void ActionOKExecute();
  void ActionOKUpdate();
  void ActionHelpExecute();

  // The control pointers have no initial value; the constructor sets them, and the form owns the
  // widgets through their Qt parents.
  TPageControl* PageControl;
  TTabSheet* TabSheetEventDates;
  TTabSheet* TabSheetTimeSettings;
  TTabSheet* TabSheetLocaleSettings;
  TTabSheet* TabSheetContractTerms;
  TTabSheet* TabSheetContactInformation;

  QRadioButton* RadioButtonNoPreliminaryBids;
  QRadioButton* RadioButtonPreliminaryBids;
  TDateTimePicker* DateTimePickerPreliminaryBidDate;
  TDateTimePicker* DateTimePickerPreliminaryBidTime;
  QRadioButton* RadioButtonForumEndTimeStartTime;
  QRadioButton* RadioButtonForumEndTimeSet;
  TDateTimePicker* DateTimePickerForumEndDate;
  TDateTimePicker* DateTimePickerForumEndTime;
  TDateTimePicker* DateTimePickerCreationDate;
  TDateTimePicker* DateTimePickerCreationTime;
  TDateTimePicker* DateTimePickerPublishDate;
  TDateTimePicker* DateTimePickerPublishTime;
  TDateTimePicker* DateTimePickerCloseDate;
  TDateTimePicker* DateTimePickerCloseTime;

  QRadioButton* RadioButtonWinningBids;
  QRadioButton* RadioButtonAllBids;
  QSpinBox* EditAutoExtendMinutes;
  QSpinBox* EditAutoExtendSeconds;
  QSpinBox* EditSpotlightMinutes;
  QSpinBox* EditSpotlightSeconds;
  QSpinBox* EditPendingMinutes;
  QSpinBox* EditPendingSeconds;
  TTrackBar* TrackBarRefreshEventSeconds;
  QLabel* LabelRefreshEventSeconds;

  TComboBox* ComboBoxTimeZone;
  TComboBox* ComboBoxCurrency;
  QLabel* LabelCurrencyDisabled;
  QSpinBox* EditSignificantDigits;
  TFloatSpinEdit* EditExchangeRate;
  QSpinBox* EditSafetyNetPercent;
  QCheckBox* CheckBoxSafetyNetPercent;

  QSpinBox* EditContractLength;
  QSpinBox* EditDecisionPeriod;
  QSpinBox* EditShipmentDate;
  TComboBox* ComboBoxPaymentTerms;
  QLineEdit* EditDeliveryDestination;

  QLineEdit* EditTechnicalSupportName;
  QLineEdit* EditTechnicalSupportContact;
  QLineEdit* EditAdministratorName;
  QLineEdit* EditAdministratorContact;

  QCheckBox* CheckBoxSaveAsDefault;
  TActionList* ActionList;
  TAction* ActionOK;
  TAction* ActionHelp;
  TButton* ButtonOK;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  void ShowValues(const TAdvancedSettingValues& values);
  void SetUpControls();
  void UpdateDependentStates();
  void MarkChanged();

  // Changed only by Load and by a successful OK, so a cancelled dialog leaves it as loaded.
  TEventAdvancedSettings FSettings;
  // Decides whether OK is enabled.
  bool FChanged = false;
  // True while Load fills the controls; MarkChanged then returns at once.
  bool FLoading = false;
};
