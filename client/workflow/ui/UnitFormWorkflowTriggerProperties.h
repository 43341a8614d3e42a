#pragma once
// "Trigger Properties": the wizard that defines one workflow trigger (what starts it, what it
// applies to, what it does, who receives it and, for scheduled types, when it fires), over
// TWorkflowTriggerWizard. Execute takes the project, the workflow, the trigger's activity (or
// none), the trigger-type catalogue, the trigger's XML text and whether it is new;
// GetTriggerXml hands the changed element back after Finish. It sends nothing, except for
// fetching a stored e-mail document not received yet.

#include <functional>
#include <string>

#include "client/workflow/UnitWorkflowTriggerWizard.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TButton;

class TFormWorkflowTriggerProperties : public TQuarnelForm {
  Q_OBJECT
public:
  explicit TFormWorkflowTriggerProperties(QWidget* owner = nullptr);
  // Loads the trigger and shows the first page without showing the dialog.
  void Load(const TXMLNode& projectNode, const TXMLNode& workflow, const TXMLNode& activity,
            const TXMLNode& triggerTypes, const std::string& triggerXml, bool isNew);
  // Load, then shows the wizard modally; true when the user finished it.
  bool Execute(const TXMLNode& projectNode, const TXMLNode& workflow, const TXMLNode& activity,
               const TXMLNode& triggerTypes, const std::string& triggerXml, bool isNew);
  // After a true Execute: the choices written into the trigger, as XML text.
  std::string GetTriggerXml();
  TWorkflowTriggerWizard& Wizard() { return FWizard; }
  // The current UTC time the scheduled times are judged by; NowUTC() unless set.
  void SetClock(std::function<TDateTime()> nowUtc);

  // The page shown (0 properties, 1 execution, 2 attendees, 3 time).
  int PageIndex() const;
  // What Next and Back do (Next validates and on the last page finishes).
  void ActionNextExecute();
  void ActionBackExecute();
  // The trigger-time commands of the time page.
  void AddTriggerTime();
  void EditTriggerTime();
  void DeleteTriggerTimes();
  // The "..." button: the trigger's e-mail document in the composer.
  void EditEmailDocument();

  QLabel* LabelTitle;
  QLabel* LabelDescription;
  QStackedWidget* PageControl;
  QWidget* TabsheetTriggerProperties;
  QWidget* TabSheetTriggerExecution;
  QWidget* TabSheetTriggerAttendees;
  QWidget* TabSheetTriggerTime;
  // Trigger Properties.
  QComboBox* ComboBoxTriggerType;
  QLabel* LabelObject;
  QComboBox* ComboBoxObject;
  QLabel* LabelObjectStatus;
  QComboBox* ComboBoxObjectStatus;
  QLineEdit* EditDescription;
  QWidget* PanelExecutionMode;
  QRadioButton* RadioButtonRequireApproval;
  QRadioButton* RadioButtonExecuteImmediately;
  QRadioButton* RadioButtonDoNotExecute;
  // Trigger Execution.
  QRadioButton* RadioButtonChangeStatus;
  QComboBox* ComboBoxNewStatus;
  QRadioButton* RadioButtonSendEmail;
  QLineEdit* EditEmailDocument_;
  TButton* ButtonEmailDocument;
  QCheckBox* CheckBoxSendEmailAutoBCC;
  QCheckBox* CheckBoxSendEmailReadReceipt;
  QRadioButton* RadioButtonSendEmailFromManager;
  QRadioButton* RadioButtonSendEmailFromUserID;
  QComboBox* ComboBoxSendEmailFrom;
  // Trigger Attendees.
  QTreeWidget* ListViewAttendeeGroups;
  QTreeWidget* ListViewAttendees;
  QWidget* PanelStatuses;
  QRadioButton* RadioButtonAttendeeAnyStatus;
  QRadioButton* RadioButtonAttendeeSelectStatus;
  QTreeWidget* ListViewStatuses;
  // Trigger Time.
  QTreeWidget* ListViewTriggerTimes;
  TButton* ButtonAddTime;
  TButton* ButtonEditTime;
  TButton* ButtonDeleteTime;
  // The buttons.
  TButton* ButtonHelp;
  TButton* ButtonBack;
  TButton* ButtonNext;
  TButton* ButtonCancel;

protected:
  // Closing other than through Finish with changes asks first.
  void FormCloseQuery(bool& canClose) override;

private:
  void ShowPage(int page);
  void EnterPage();
  void UpdateButtons();
  void FillPropertiesPage();
  void FillNewStatuses();
  void FillExecutionPage();
  void FillGroups();
  void FillAttendees();
  void FillStatuses();
  void FillTimes();
  void UpdateExecutionControls();
  void UpdateTimeButtons();
  void EditTime(int row);
  std::vector<int> SelectedTimeRows() const;
  bool FFinished = false;
  bool FLoading = false;
  std::function<TDateTime()> FClock;
  TWorkflowTriggerWizard FWizard;
};
