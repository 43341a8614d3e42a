#pragma once
// The query window: the SQL text, the tables and fields of the report database (a double click
// puts the name into the text), the rows of the last run with a navigator, and a status bar.

#include <QDialog>

#include <memory>
#include <string>

#include "reportlib/UnitQueryBuilder.h"
#include "reportlib/UnitSQLiteDataModule.h"

class QLabel;
class QPlainTextEdit;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

class TQueryWindowPrompts {
public:
  virtual ~TQueryWindowPrompts() = default;
  virtual bool Confirm(QWidget* parent, const std::string& message);  // Yes / No
  virtual void Inform(QWidget* parent, const std::string& message);
  virtual void ShowError(QWidget* parent, const std::string& message);
};

class TFormFlexcelSQLiteQueryBuilder : public QDialog {
  Q_OBJECT
public:
  TFormFlexcelSQLiteQueryBuilder(TSQLiteConnection& queries, TQueryWindowPrompts& prompts,
                                 QWidget* parent = nullptr);
  ~TFormFlexcelSQLiteQueryBuilder() override;

  // Loads the tables and the text without counting it as a change.
  void LoadSQL(const std::string& sql);
  // LoadSQL, then modal; true when closed with "&Save and Close".
  bool ExecuteOn(const std::string& sql);
  std::string SQL() const;
  QPlainTextEdit* Memo() const { return FMemo; }
  QTableWidget* Grid() const { return FGrid; }
  QTreeWidget* Tables() const { return FTables; }

  void ExecuteSQLCommand();
  void SaveAndCloseCommand();
  void CancelAndCloseCommand();

protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

private:
  void ShowResult();
  void InsertName(QTreeWidgetItem* item);
  void MoveTo(int row);
  bool RunQuery(bool showMessage);

  TQueryBuilderSession FSession;
  TQueryWindowPrompts& FPrompts;
  QPlainTextEdit* FMemo = nullptr;
  QTreeWidget* FTables = nullptr;
  QTableWidget* FGrid = nullptr;
  QLabel* FStatus = nullptr;
  bool FClosingWithOK = false;
};

// The query editor the SQLite adapter of the template editor uses.
bool EditSQLInQueryBuilder(TSQLiteDataModule& module, TSQLiteConnection& queries, std::string& sql);
