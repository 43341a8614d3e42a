#pragma once
// "Self-Assessment Attendees": every active user of a scorecard's subject companies, ticked to
// assess their own company. Works on a copy of the scorecard; the caller takes the copy's
// attendee list whole after OK.

#include <memory>

#include "client/performance/UnitScorecardProperties.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QAction;
class QPushButton;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

class TFormQVScorecardSelfAssessmentAttendees : public TQuarnelForm {
  Q_OBJECT
public:
  TFormQVScorecardSelfAssessmentAttendees(QWidget* owner, IScorecardRoleRules& rules);
  ~TFormQVScorecardSelfAssessmentAttendees() override;

  bool Execute(TQVScorecard& scorecard);
  // What Execute does before the window shows: the companies are asked of the session.
  void Load(TQVScorecard& scorecard, TQuarnelServer& session);
  TQVScorecardAttendees& GetAttendees() { return FModel->GetAttendees(); }
  TScorecardSelfAssessmentModel& Model() { return *FModel; }

  void UpdateActions();
  // state 1 unchecked, 2 checked; all rows or the selected ones.
  void SetRowsChecked(bool selectedOnly, int state);

  QToolBar* Toolbar;
  QTreeWidget* ListView;
  QAction* ActionCheck;
  QAction* ActionCheckAll;
  QAction* ActionCheckSelected;
  QAction* ActionUncheck;
  QAction* ActionUncheckAll;
  QAction* ActionUncheckSelected;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;

private:
  void FillList();
  void RefreshRow(QTreeWidgetItem* item);
  void ToggleItem(QTreeWidgetItem* item);
  void SortBy(int column);

  IScorecardRoleRules* FRules;
  std::unique_ptr<TScorecardSelfAssessmentModel> FModel;
  int FSortColumn = 0;
  bool FAscending = true;
  bool FFilling = false;
};
