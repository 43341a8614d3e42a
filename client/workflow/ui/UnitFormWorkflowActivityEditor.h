#pragma once
// "Project Activity": one activity of the workflow over five pages with hidden tabs (general
// information, date and time, status levels, attendees, triggers). Back and Next walk the pages
// the caller's mask selects, Next reads "Finish" on the last and runs each page's check as it
// leaves it. Over TWorkflowActivityEditor; the dialogs its pages open are filled in here.

#include <functional>
#include <string>

#include "client/workflow/UnitWorkflowActivityEditor.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class TButton;
class TDateTimePicker;
class TPageControl;
class TTabSheet;

class TFormWorkflowActivityEditor : public TQuarnelForm {
  Q_OBJECT
public:
  explicit TFormWorkflowActivityEditor(QWidget* owner = nullptr);
  // Loads the activity without showing the dialog (arguments as Execute's).
  void Load(const TXMLNode& project, const TXMLNode& workflow, const TXMLNode& catalogue, const std::string& activityXml,
            int mask);
  // Load, then shows the dialog modally; true when it was closed with Finish.
  bool Execute(const TXMLNode& project, const TXMLNode& workflow, const TXMLNode& catalogue,
               const std::string& activityXml, int mask);
  std::string GetActivityXML() const { return FEditor.ActivityXml(); }
  std::string GetWorkflowXML() const { return FEditor.WorkflowXml(); }
  bool TimesAdjusted() const { return FEditor.TimesAdjusted(); }
  void SetOpenedByTimes(bool value) { FOpenedByTimes = value; }
  void SetClock(std::function<TDateTime()> clock) { FClock = std::move(clock); }
  TWorkflowActivityEditor& Editor() { return FEditor; }

  // Fills every control from the editor.
  void UpdateControls();
  void NextExecute();
  void BackExecute();
  // The selected rows of a list, in list order.
  static std::vector<int> SelectedRows(QTreeWidget* list);

  QLabel* LabelTitle;
  QLabel* LabelDescription;
  TPageControl* PageControl;
  TTabSheet* TabSheetGeneral;
  TTabSheet* TabSheetDateTime;
  TTabSheet* TabSheetStatuses;
  TTabSheet* TabSheetAttendees;
  TTabSheet* TabSheetTriggers;
  // General
  QLineEdit* EditName;
  QComboBox* ComboBoxType;
  QComboBox* ComboBoxObject;
  QPlainTextEdit* MemoDescription;
  // Date / Time
  TDateTimePicker* DatePickerStart;
  TDateTimePicker* TimePickerStart;
  TDateTimePicker* DatePickerEnd;
  TDateTimePicker* TimePickerEnd;
  QLabel* LabelDuration;
  QTreeWidget* ListViewDependencies;
  // Status levels
  QRadioButton* RadioButtonAdministrators;
  QRadioButton* RadioButtonAttendees;
  QTreeWidget* ListViewStatuses;
  // Attendees
  QListWidget* CheckListBoxGroups;
  QTreeWidget* ListViewAttendees;
  // Triggers
  QTreeWidget* ListViewTriggers;

  QAction* ActionNext;
  QAction* ActionBack;
  QAction* ActionNewStatusLevel;
  QAction* ActionEditStatusLevel;
  QAction* ActionStatusLevel;
  QAction* ActionStatusLevelColor;
  QAction* ActionDefaultStatus;
  QAction* ActionDeleteStatusLevel;
  QAction* ActionMoveStatusLevelUp;
  QAction* ActionMoveStatusLevelDown;
  QAction* ActionEditAttendee;
  QAction* ActionSetAttendeeStatus;
  QAction* ActionSelectAllAttendees;
  QAction* ActionEmailAttendees;
  QAction* ActionNewTrigger;
  QAction* ActionEditTriggerProperties;
  QAction* ActionDeleteTrigger;
  QMenu* MenuSetStatus;
  QMenu* MenuSelectAll;
  TButton* ButtonHelp;
  TButton* ButtonBack;
  TButton* ButtonNext;
  TButton* ButtonCancel;

protected:
  void FormCloseQuery(bool& canClose) override;

private:
  QAction* AddCommand(const char* name, const char* caption, std::function<void()> run);
  void Run(const std::function<void()>& command);
  void FillGeneral();
  void FillDateTime();
  void FillStatuses();
  void FillAttendees();
  void FillTriggers();
  void FillStatusMenus();
  void UpdateActions();
  TTabSheet* PageSheet(int page) const;

  TWorkflowActivityEditor FEditor;
  std::function<TDateTime()> FClock;
  bool FOpenedByTimes = false;
  bool FFinished = false;
  bool FUpdating = false;
};
