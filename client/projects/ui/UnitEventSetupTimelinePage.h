#pragma once
// The project wizard's timeline page: the list of dated steps and the editors of the selected
// one over TEventSetupTimeline, installed into the wizard's timeline tab.

#include <QWidget>

#include "client/projects/UnitEventSetupTimeline.h"

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class TDateTimePicker;
class TFormEventSetupWizard;

inline constexpr const char* SCaptionTimelineHeader = "Timeline Settings";
inline constexpr const char* SCaptionTimelineText =
    "Specify the checklist of steps a bidder must take to qualify and participate in the project.  This timeline "
    "will be presented in the RFQ.";

class TEventSetupTimelinePage : public QWidget {
  Q_OBJECT

public:
  TEventSetupTimelinePage(TFormEventSetupWizard& wizard, QWidget* parent);

  TEventSetupTimeline& Model() { return FModel; }

  // The page's entry hook and its check on leaving.
  void LoadTimeline();
  bool ValidateTimeline();

  void ActionNewTimelineEntryExecute();
  void ActionApplyTimelineEntryExecute();
  void ActionDeleteTimelineEntryExecute();
  void UpdateActions();
  void ListViewTimelineSelectItem();
  void EditTimelineEntryNameChange();
  void CheckBoxTimelineTimeClick();
  void ComboBoxTimelineEntryNameClick();

  QTreeWidget* ListViewTimeline;
  QComboBox* ComboBoxTimelineEntryName;
  QComboBox* ComboBoxTimelineDatePrefix;
  TDateTimePicker* DateTimePickerTimelineDate;
  QCheckBox* CheckBoxTimelineTime;
  TDateTimePicker* DateTimePickerTimelineTime;
  QPlainTextEdit* MemoTimelineEntryDescription;
  QPushButton* ButtonNewTimelineEntry;
  QPushButton* ButtonApplyTimelineEntry;
  QPushButton* ButtonDeleteTimelineEntry;

private:
  void FillList();
  void ShowEntry();
  void SetEditing(bool enabled);
  TTimelineEditorValues EditorValues() const;

  TFormEventSetupWizard& FWizard;
  TEventSetupTimeline FModel;
  bool FFilling = false;
};

// Creates the page in the wizard's timeline tab and installs its hooks.
TEventSetupTimelinePage* InstallEventSetupTimelinePage(TFormEventSetupWizard& wizard);
