#pragma once
// "Schedule the Trigger Time": one scheduled time of a workflow trigger, over
// TWorkflowTriggerTime. Execute takes the time's XML (empty for a new one) and the reference time
// (ISO UTC, may be empty); GetTriggerTimeXml hands the element back after OK.

#include <functional>
#include <string>

#include "client/workflow/UnitWorkflowTriggerTime.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QPushButton;
class QRadioButton;

class TFormWorkflowScheduleTriggerTime : public TQuarnelForm {
  Q_OBJECT
public:
  explicit TFormWorkflowScheduleTriggerTime(QWidget* owner = nullptr);
  void Load(const std::string& triggerTimeXml, const std::string& referenceTimeIsoUtc);
  // Load, then shows the dialog modally; true on OK.
  bool Execute(const std::string& triggerTimeXml, const std::string& referenceTimeIsoUtc);
  std::string GetTriggerTimeXml();
  // OK: closes unless the past-time question is answered with Cancel.
  void ButtonOKClick();
  void SetClock(std::function<TDateTime()> nowUtc) { FClock = std::move(nowUtc); }
  TWorkflowTriggerTime& Model() { return FTime; }

  QDoubleSpinBox* EditTimeSpan;
  QComboBox* ComboBoxTimeType;
  QComboBox* ComboBoxIsAfter;
  QRadioButton* RadioButtonExecuteImmediately;
  QRadioButton* RadioButtonRequireApproval;
  QRadioButton* RadioButtonDoNotExecute;
  QCheckBox* CheckBoxExecuted;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;

private:
  void Store();
  TWorkflowTriggerTime FTime;
  std::function<TDateTime()> FClock;
};
