#pragma once
// "Attendee Status": the administrator sets one attendee's status in one activity, with the
// status time and notes, over TWorkflowAttendeeStatusEditor. Execute takes the attendee-status
// XML, the project and the activity; GetAttendeeStatusXML hands the element back after Finish.
// Nothing is sent from here: the caller puts the element (or the service's answer) in place.

#include <string>

#include "client/workflow/UnitWorkflowAttendeeStatus.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class TDateTimePicker;
class TButton;

class TFormWorkflowAttendeeStatus : public TQuarnelForm {
  Q_OBJECT
public:
  explicit TFormWorkflowAttendeeStatus(QWidget* owner = nullptr);
  // Fills the controls without showing the dialog.
  void Load(const std::string& attendeeStatusXml, const TXMLNode& projectNode, const TXMLNode& activity);
  // Load, then shows the dialog modally; true on Finish.
  bool Execute(const std::string& attendeeStatusXml, const TXMLNode& projectNode, const TXMLNode& activity);
  // The element with the chosen status, time (UTC) and notes.
  std::string GetAttendeeStatusXML() const;
  TWorkflowAttendeeStatusEditor& Editor() { return FEditor; }

  QLabel* LabelTitle;
  QLabel* LabelDescription;
  QLabel* LabelActivityName;
  QLabel* LabelAttendeeName;
  QComboBox* ComboBoxStatus;
  TDateTimePicker* DatePickerStatus;
  TDateTimePicker* TimePickerStatus;
  QPlainTextEdit* MemoNotes;
  TButton* ButtonHelp;
  TButton* ButtonBack;
  TButton* ButtonFinish;
  TButton* ButtonCancel;

private:
  void ShowTime();
  void UpdateControls();
  TWorkflowAttendeeStatusEditor FEditor;
  bool FLoading = false;
};
