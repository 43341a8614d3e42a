/*
 * Declares three modal forms built on one pattern: input is handed over as XML text, the controls
 * are read back as a values struct through ShownValues, and the result is fetched with the form's
 * Get method after Execute. The lot and lot-group forms take their input as arguments of Execute,
 * or of Load with nothing shown, while the item form takes it through setters called beforehand.
 * Each form owns its model by value and keeps its own changed and loading flags, so no state
 * passes between forms through these members.
 */
#pragma once
// The item, lot and lot-group properties dialogs. Each edits a private copy through its model
// (client/projects/UnitLotItemProperties.h) and returns the element's XML text.

#include <string>

#include "client/projects/UnitLotItemProperties.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

// Only pointers to these classes appear here, so forward declarations are enough. The model header
// has to be included in full, because the models are members by value and the values structs are
// returned by value.
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimeEdit;
class QWidget;
class TAction;
class TActionList;
class TButton;
class TFloatSpinEdit;

inline constexpr int ItemPropertiesHelpContext = 0;
inline constexpr int LotGroupPropertiesHelpContext = 0;

class TFormItemProperties : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormItemProperties(QWidget* owner = nullptr);

  // Also called by bid optimisation, in this order: SetItemXML (or SetExchangeRate for a new
  // item), Execute, GetItemXML.
  void SetItemXML(const std::string& xml);
  // The event travels separately from the item. In the two other forms it is the second argument
  // of Execute and Load.
  void SetEventXML(const std::string& xml);
  void SetExchangeRate(Extended rate);
  void SetQuantityEditable(bool editable);
  bool Execute();
  std::string GetItemXML();

  // The controls as values (amounts as shown).
  TItemValues ShownValues() const;
  bool Changed() const { return FChanged; }
  // Makes the present contents the unchanged state, so Changed then reports later edits only. The
  // lot and lot-group forms offer no such reset.
  void ClearChanged() { FChanged = false; }
  void ActionFinishExecute();
  void ActionFinishUpdate();
  void ActionHelpExecute();

  // The control pointers have no initialiser and hold indeterminate values until the constructor
  // assigns them, so no handler that reads them may run earlier.
  QLabel* LabelTitle;
  QLabel* LabelDescriptionText;
  QLineEdit* EditItemName;
  QLineEdit* EditPartNumber;
  QPlainTextEdit* MemoDescription;
  TFloatSpinEdit* EditWeight;
  TFloatSpinEdit* EditVolume;
  TFloatSpinEdit* EditOriginalPrice;
  TFloatSpinEdit* EditStartPrice;
  QLabel* LabelCeilingPrice;
  TFloatSpinEdit* EditCeilingPrice;
  TFloatSpinEdit* EditQualificationPrice;
  TFloatSpinEdit* EditPricedPer;
  QLineEdit* EditPricedPerUnits;
  TFloatSpinEdit* EditEstimatedUnits;
  TActionList* ActionList;
  TAction* ActionBack;
  TAction* ActionFinish;
  TAction* ActionHelp;
  TButton* ButtonBack;
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  void ShowValues();
  void Changes();

  // As a member, the model is destroyed before the QWidget base deletes the child controls. A
  // handler that runs that late must not reach it.
  TItemProperties FModel;
  bool FChanged = false;
  bool FLoading = false;
};

class TFormLotProperties : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormLotProperties(QWidget* owner = nullptr);

  // lotXml empty for a new lot; true when finished with OK.
  bool Execute(const std::string& lotXml, const std::string& eventXml, int lotType);
  // Not const, unlike ShownValues, so it cannot be called through a const form and may alter the
  // form's state.
  std::string GetLotXML();
  // Execute without showing the form.
  void Load(const std::string& lotXml, const std::string& eventXml, int lotType);

  TLotValues ShownValues() const;
  bool Changed() const { return FChanged; }
  void ActionFinishExecute();
  void ActionFinishUpdate();
  void ActionHelpExecute();
  // The lot's advanced settings in their own dialog.
  void ButtonAdvancedClick();

  QLabel* LabelTitle;
  QLabel* LabelDescriptionText;
  QLineEdit* EditLotName;
  QCheckBox* CheckBoxDoNotOpen;
  QCheckBox* CheckBoxAllowFirstPlaceTies;
  QCheckBox* CheckBoxPerUnitPricing;
  QLabel* LabelMinimumBidDecrements;
  QLabel* LabelMinimumBidDecrement;
  TFloatSpinEdit* EditMinimumBidDecrement;
  // Qt makes radio buttons with the same parent exclusive by default. The bid and bidder pairs are
  // independent choices, so they need separate parents or button groups, or checking one would
  // clear the other pair.
  QRadioButton* RadioButtonMinimumBidDecrementPercent;
  QRadioButton* RadioButtonMinimumBidDecrementNominal;
  QLabel* LabelMinimumBidderDecrement;
  TFloatSpinEdit* EditMinimumBidderDecrement;
  QRadioButton* RadioButtonMinimumBidderDecrementPercent;
  QRadioButton* RadioButtonMinimumBidderDecrementNominal;
  QWidget* PanelPakkorLots;
  QListWidget* ListViewLots;
  QPushButton* ButtonAdvanced;
  TActionList* ActionList;
  TAction* ActionBack;
  TAction* ActionFinish;
  TAction* ActionHelp;
  TButton* ButtonBack;
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  void Changes();

  TLotProperties FModel;
  bool FChanged = false;
  bool FLoading = false;
};

class TFormLotGroupProperties : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormLotGroupProperties(QWidget* owner = nullptr);

  // The same argument order as in the lot form, group before event, again with no help from the
  // compiler if the two are swapped.
  bool Execute(const std::string& groupXml, const std::string& eventXml);
  std::string GetLotGroupXML();
  void Load(const std::string& groupXml, const std::string& eventXml);

  TLotGroupValues ShownValues() const;
  bool Changed() const { return FChanged; }
  void SetStart(TDateTime start);
  void SetEnd(TDateTime end);
  void CheckBoxLockedClick();
  void ActionMoreExecute();
  void ActionFinishExecute();
  void ActionFinishUpdate();
  void ActionHelpExecute();

  QLabel* LabelTitle;
  QLabel* LabelDescriptionText;
  // A start or end is one TDateTime in SetStart and SetEnd but two editors here, so a moment is
  // complete only when both halves are read together.
  QDateEdit* DateTimePickerStartDate;
  QTimeEdit* DateTimePickerStartTime;
  QDateEdit* DateTimePickerEndDate;
  QTimeEdit* DateTimePickerEndTime;
  QCheckBox* CheckBoxLocked;
  // A span is the sum of its two boxes: 2 minutes and 30 seconds stand for 150 seconds. The
  // spotlight and pending spans below are split in the same way.
  QSpinBox* EditAutoExtendMinutes;
  QSpinBox* EditAutoExtendSeconds;
  QRadioButton* RadioButtonWinningBids;
  QRadioButton* RadioButtonAllBids;
  QWidget* PanelMore;
  QLineEdit* EditLotGroupName;
  QSpinBox* EditSpotlightMinutes;
  QSpinBox* EditSpotlightSeconds;
  QSpinBox* EditPendingMinutes;
  QSpinBox* EditPendingSeconds;
  QPushButton* ButtonMore;
  TActionList* ActionList;
  TAction* ActionBack;
  TAction* ActionFinish;
  TAction* ActionHelp;
  TButton* ButtonBack;
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  void ShowTimes(const TLotGroupValues& values);
  void StartMoved();
  void Changes();

  TLotGroupProperties FModel;
  bool FChanged = false;
  bool FLoading = false;
};
