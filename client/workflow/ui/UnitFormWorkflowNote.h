#pragma once
// "Project Note": one workflow note written for an activity or an attendee, over
// TWorkflowNoteEditor. Execute takes the note's XML text (empty for a new one), the project and
// the workflow; GetNoteXml hands the note back after Finish.

#include <string>

#include "client/workflow/UnitWorkflowNotes.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QRadioButton;
class TButton;

class TFormWorkflowNote : public TQuarnelForm {
  Q_OBJECT
public:
  explicit TFormWorkflowNote(QWidget* owner = nullptr);
  // Fills the lists and loads the note without showing the dialog.
  void Load(const std::string& noteXml, const TXMLNode& project, const TXMLNode& workflow);
  // Load, then shows the dialog modally; true on Finish.
  bool Execute(const std::string& noteXml, const TXMLNode& project, const TXMLNode& workflow);
  // The note as the dialog wrote it: the signed-in user of the global session and the time now.
  std::string GetNoteXml() const;
  TWorkflowNoteEditor& Editor() { return FEditor; }
  void UpdateControls();

  QLabel* LabelTitle;
  QLabel* LabelDescription;
  QRadioButton* RadioButtonActivity;
  QComboBox* ComboBoxActivities;
  QRadioButton* RadioButtonAttendee;
  QComboBox* ComboBoxAttendees;
  QPlainTextEdit* MemoNotes;
  TButton* ButtonHelp;
  TButton* ButtonBack;
  TButton* ButtonFinish;
  TButton* ButtonCancel;

private:
  TWorkflowNoteEditor FEditor;
  bool FUpdating = false;
};
