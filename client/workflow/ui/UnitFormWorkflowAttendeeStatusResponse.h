#pragma once
// "Activity Status": an attendee answers one activity of the project with a status and a
// comment, over TWorkflowActivityResponseEditor. Execute takes the project, the workflow that
// holds the activities and the attendee-status XML; GetAttendeeStatusXML hands the element back
// after Finish.

#include <string>

#include "client/workflow/UnitWorkflowAttendeeStatus.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class TButton;

class TFormWorkflowAttendeeStatusResponse : public TQuarnelForm {
  Q_OBJECT
public:
  explicit TFormWorkflowAttendeeStatusResponse(QWidget* owner = nullptr);
  // Fills the controls without showing the dialog; raises when the activity is not in the workflow.
  void Load(const TXMLNode& projectNode, const TXMLNode& workflow, const std::string& attendeeStatusXml);
  // Load, then shows the dialog modally; true on Finish.
  bool Execute(const TXMLNode& projectNode, const TXMLNode& workflow, const std::string& attendeeStatusXml);
  std::string GetAttendeeStatusXML() const;
  TWorkflowActivityResponseEditor& Editor() { return FEditor; }

  QLabel* LabelTitle;
  QLabel* LabelDescription;
  QLabel* LabelActivityName;
  QComboBox* ComboBoxStatus;
  QPlainTextEdit* MemoComment;
  TButton* ButtonHelp;
  TButton* ButtonBack;
  TButton* ButtonFinish;
  TButton* ButtonCancel;

private:
  TWorkflowActivityResponseEditor FEditor;
  bool FLoading = false;
};
