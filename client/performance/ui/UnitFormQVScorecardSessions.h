#pragma once
// "Manage Sessions": the sessions of a working copy of a scorecard, added, edited and deleted
// there; on to the evaluation manager of a session. The caller takes the edited sessions after OK.

#include <memory>
#include <string>
#include <vector>

#include "client/performance/UnitScorecardSessionEditing.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QAction;
class QPushButton;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TQVPermissionRoles;

class TFormQVScorecardSessions : public TQuarnelForm {
  Q_OBJECT
public:
  // roles: the scorecard module's roles of the viewed subdomain (nullptr: none known).
  explicit TFormQVScorecardSessions(QWidget* owner = nullptr, TQVPermissionRoles* roles = nullptr);
  ~TFormQVScorecardSessions() override;

  bool Execute(TQVScorecard* scorecard, TQVSchemaFieldDefinitions* definitions, bool openedFromScorecardEditor);
  // What Execute does before the window shows.
  void Load(TQVScorecard* scorecard, TQVSchemaFieldDefinitions* definitions, bool openedFromScorecardEditor);
  TQVScorecard& GetScorecard() { return FModel->WorkingCopy(); }
  TScorecardSessionsModel& Model() { return *FModel; }

  void UpdateActions();
  void EditSession(TQVScorecardSession* session);
  void DeleteSessions();
  void ManageEvaluations();
  // "Reminders and Notifications" for the working copy; both lists sent at once after a change.
  void ManageTriggers();
  std::vector<TQVScorecardSession*> SelectedSessions() const;
  // The rows' sessions in their shown order.
  std::vector<TQVScorecardSession*> RowSessions() const;
  void SortBy(int column, bool ascending);

  QToolBar* Toolbar;
  QTreeWidget* ListView;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;
  QAction* ActionNewSession;
  QAction* ActionEditSession;
  QAction* ActionDeleteSession;
  QAction* ActionManageEvaluations;
  QAction* ActionManageTriggers;
  QAction* ActionHelp;

protected:
  void FormCloseQuery(bool& canClose) override;

private:
  void FillList();
  void RefreshRow(QTreeWidgetItem* item);
  QTreeWidgetItem* AddRow(TQVScorecardSession& session);
  void Run(void (TFormQVScorecardSessions::*command)());

  std::unique_ptr<TScorecardSessionsModel> FModel;
  TQVSchemaFieldDefinitions* FDefinitions = nullptr;
  TQVPermissionRoles* FRoles;
  int FSortColumn = 3;
  bool FAscending = false;
  bool FDestroying = false;
};
