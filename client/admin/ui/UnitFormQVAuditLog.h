#pragma once
// "Audit Log": searches the service's audit log and shows the entries, the details of the one
// selected, and offers printing, the workbook export and follow-up searches. A window of its
// own with its own taskbar entry, shown modeless and freed when closed, so several can be open;
// its requests go through a private copy of the session (the mediator's).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/admin/UnitMediatorQVAuditLog.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class IWebBrowser;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QStatusBar;
class QTimeEdit;
class QToolBar;
class TAction;
class TActionList;
class TComboBox;
class TListItem;
class TListView;

inline constexpr int AuditLogHelpContext = 4650;

// The browsers of the details and print panes; the WebEngine browser unless set (tests hand in
// headless ones). An empty function puts the default back.
void SetAuditLogBrowserFactory(TFrameBrowserFactory factory);

class TFormQVAuditLog : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVAuditLog(QWidget* owner = nullptr);
  ~TFormQVAuditLog() override;

  // A new mediator over a copy of search; with runAtOnce the search runs and the log type is
  // fixed. Shows the window modeless; the caller keeps search.
  void ShowSearch(TQVAuditLogSearch& search, bool runAtOnce);
  TMediatorQVAuditLog* Mediator() const { return FMediator.get(); }

  void ActionGetResultsExecute();
  void ActionPrintResultsListExecute();
  void ActionPrintDetailsExecute();
  void ActionExportExecute();
  void ActionLogSelectedParentExecute();
  void ActionLogSelectedComponentExecute();
  void ActionLogSelectedUserExecute();
  void ActionHelpExecute();
  void UpdateActions();
  // The entry of a results item.
  TQVAuditLogEntry* EntryOf(const TListItem* item) const;

  QToolBar* ToolBar;
  TActionList* ActionList;
  TAction* ActionGetResults;
  TAction* ActionPrintResultsList;
  TAction* ActionPrintDetails;
  TAction* ActionExport;
  TAction* ActionLogSelectedParent;
  TAction* ActionLogSelectedComponent;
  TAction* ActionLogSelectedUser;
  TAction* ActionHelp;
  TComboBox* ComboBoxLogType;
  QLineEdit* EditObjectID;
  TListView* ListViewActions;
  QCheckBox* CheckBoxDateAfter;
  QDateEdit* DateTimePickerAfterDate;
  QTimeEdit* DateTimePickerAfterTime;
  QCheckBox* CheckBoxDateBefore;
  QDateEdit* DateTimePickerBeforeDate;
  QTimeEdit* DateTimePickerBeforeTime;
  TListView* ListViewResults;
  QWidget* PanelDetails;
  QWidget* PanelPrint;
  IWebBrowser* WebBrowserDetails = nullptr;
  IWebBrowser* WebBrowserPrint = nullptr;
  QStatusBar* StatusBarResults;
  QLabel* LabelResults;

protected:
  void FormCreate() override;
  void FormClose(TCloseAction& action) override;

private:
  void FillActions();
  void FillResults();
  void ShowDetails();
  void DateRangeChanged(bool after);
  void RunFollowUp(std::unique_ptr<TQVAuditLogSearch> search);
  std::string ListXml() const;

  std::unique_ptr<TMediatorQVAuditLog> FMediator;
  std::vector<TAuditLogResultRow> FRows;
  std::unique_ptr<IWebBrowser> FOwnedDetailsBrowser;
  std::unique_ptr<IWebBrowser> FOwnedPrintBrowser;
  bool FFilling = false;
};
