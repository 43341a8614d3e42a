/*
 * Declares two modal dialogs that follow the same course: Execute passes its trigger and the
 * attendees through Load and then shows the window, which SaveAndValidate keeps open while the
 * input fails. Each dialog works through an editor object held in FEditor, and Template() hands
 * out that editor's template, not the pointer given to Execute. The attendees come along with the
 * trigger because the sender is picked from those whose role allows editing the scorecard.
 */
#pragma once
// "Reminder Properties" and "Notification Properties": one reminder or notification of a
// scorecard edited on a stand-alone copy; the caller takes Template() after OK.

#include <memory>
#include <string>

#include "client/performance/UnitScorecardTriggerEditing.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class TQVPermissionRoles;

// The attendees of the list whose role grants "edit scorecard": the possible senders.
std::vector<TQVScorecardAttendee*> ScorecardTriggerSenders(TQVScorecardAttendeeList& attendees,
                                                           TQVPermissionRoles* roles);
// The signed-in user, unless a child subdomain is viewed.
std::string DefaultTriggerSender();

class TFormQVScorecardReminderProperties : public TQuarnelForm {
  Q_OBJECT
public:
  explicit TFormQVScorecardReminderProperties(QWidget* owner = nullptr, TQVPermissionRoles* roles = nullptr);
  ~TFormQVScorecardReminderProperties() override;

  bool Execute(TQVScheduledTriggerTemplate* reminder, TQVScorecardAttendeeList& attendees);
  // What Execute does before the window shows.
  void Load(TQVScheduledTriggerTemplate* reminder, TQVScorecardAttendeeList& attendees);
  // Returns a reference into the object that FEditor owns, so FEditor must be set, and the
  // reference must not be kept once the form is destroyed or FEditor is replaced.
  TQVScheduledTriggerTemplate& Template() { return FEditor->Template(); }
  TScorecardReminderEditor& Editor() { return *FEditor; }
  bool Modified() const { return FModified; }
  // Saves and validates; false (with the message shown) keeps the dialog open.
  bool SaveAndValidate();
  void EditEmail();
  TReminderValues Values() const;

  QDoubleSpinBox* EditTimeSpan;
  QComboBox* ComboBoxTimeType;
  QComboBox* ComboBoxEvent;
  QLineEdit* EditEmailDocument;
  QPushButton* ButtonEmailDocument;
  QComboBox* ComboBoxFromAttendee;
  QCheckBox* CheckBoxViewReports;
  QCheckBox* CheckBoxEditScorecard;
  QCheckBox* CheckBoxEvaluateBidder;
  QCheckBox* CheckBoxNotStartedBidder;
  QCheckBox* CheckBoxNotSubmittedBidder;
  QCheckBox* CheckBoxSubmittedBidder;
  QCheckBox* CheckBoxEvaluateInternal;
  QCheckBox* CheckBoxNotStartedInternal;
  QCheckBox* CheckBoxNotSubmittedInternal;
  QCheckBox* CheckBoxSubmittedInternal;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;

protected:
  void FormCloseQuery(bool& canClose) override;

private:
  void ControlChange();
  void GroupClick(QCheckBox* group);

  std::unique_ptr<TScorecardReminderEditor> FEditor;
  // Raw pointers: the vector frees none of the attendees, so the attendees have to outlive its use
  // here.
  std::vector<TQVScorecardAttendee*> FSenders;
  TQVPermissionRoles* FRoles;
  bool FModified = false;
  bool FLoading = false;
};

// Runs like the reminder form but on a change trigger, so it has a status to choose in place of a
// time span and an event. It offers no accessor for its editor.
class TFormQVScorecardNotificationProperties : public TQuarnelForm {
  Q_OBJECT
public:
  explicit TFormQVScorecardNotificationProperties(QWidget* owner = nullptr, TQVPermissionRoles* roles = nullptr);
  ~TFormQVScorecardNotificationProperties() override;

  bool Execute(TQVChangeTriggerTemplate* notification, TQVScorecardAttendeeList& attendees);
  void Load(TQVChangeTriggerTemplate* notification, TQVScorecardAttendeeList& attendees);
  // The same lifetime rule as in the reminder form: copy the template out while the form still
  // exists.
  TQVChangeTriggerTemplate& Template() { return FEditor->Template(); }
  bool Modified() const { return FModified; }
  bool SaveAndValidate();
  void EditEmail();
  TNotificationValues Values() const;

  QComboBox* ComboBoxStatus;
  QLineEdit* EditEmailDocument;
  QPushButton* ButtonEmailDocument;
  QComboBox* ComboBoxFromAttendee;
  QCheckBox* CheckBoxCreator;
  QCheckBox* CheckBoxExecutor;
  QCheckBox* CheckBoxEditScorecard;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;

protected:
  void FormCloseQuery(bool& canClose) override;

private:
  void ControlChange();

  std::unique_ptr<TScorecardNotificationEditor> FEditor;
  std::vector<TQVScorecardAttendee*> FSenders;
  TQVPermissionRoles* FRoles;
  bool FModified = false;
  bool FLoading = false;
};
