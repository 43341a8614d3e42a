#pragma once
// "Session Properties": one session's name, performance and evaluation periods and the portal
// setting, edited on the dialog's own copy of the session.

#include <memory>
#include <string>

#include "client/performance/UnitQVScorecardSessions.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class TDateTimePicker;

class TFormQVScorecardSessionProperties : public TQuarnelForm {
  Q_OBJECT
public:
  explicit TFormQVScorecardSessionProperties(QWidget* owner = nullptr);
  ~TFormQVScorecardSessionProperties() override;

  // A copy of the session (a new one without), shown modally; true after OK.
  bool Execute(TQVScorecardSession* session);
  // What Execute does before the dialog shows.
  void Load(TQVScorecardSession* session);
  TQVScorecardSession& GetSession() { return *FSession; }
  // The controls into the copy, then its checks; false with the message shown.
  bool StoreAndValidate();
  bool Changed() const { return FChanged; }

  QLineEdit* EditName;
  TDateTimePicker* EditAssessmentPeriodStartDate;
  TDateTimePicker* EditAssessmentPeriodEndDate;
  TDateTimePicker* EditEvaluationPeriodStartDate;
  TDateTimePicker* EditEvaluationPeriodStartTime;
  TDateTimePicker* EditEvaluationPeriodEndDate;
  TDateTimePicker* EditEvaluationPeriodEndTime;
  QCheckBox* CheckBoxShowReportsInPortal;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;

protected:
  void FormCloseQuery(bool& canClose) override;

private:
  void EditNameChange();
  std::unique_ptr<TQVScorecardSession> FSession;
  bool FChanged = false;
  bool FLoading = false;
};
