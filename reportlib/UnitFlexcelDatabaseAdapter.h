#pragma once
// How the spreadsheet template editor makes and edits query data sets. Template queries arrive
// with templates from the document library, so the SQLite adapter runs them on a connection of
// its own that may only read the report database.

#include <functional>
#include <memory>
#include <string>

#include "platform/rtl/Exceptions.h"
#include "reportlib/UnitSQLiteDataModule.h"

class TFlexcelDatabaseAdapter {
public:
  virtual ~TFlexcelDatabaseAdapter() = default;
  // A new, closed data set that runs the SQL on the report database; the caller owns it.
  virtual std::unique_ptr<TSQLiteDataSet> CreateDataSet(const std::string& name,
                                                        const std::string& sql) = 0;
  virtual void SetDataSetSQL(TSQLiteDataSet& dataSet, const std::string& sql) = 0;
  virtual std::string GetDataSetSQL(const TSQLiteDataSet& dataSet) const = 0;
  // Lets the user edit the SQL; true when accepted (sql then holds the new text).
  virtual bool EditSQL(std::string& sql) = 0;
};

// Shows the query window over the module with the read-only connection; true when the user
// chose "&Save and Close" (sql then holds the window's text).
using TQueryEditorFunction =
    std::function<bool(TSQLiteDataModule& module, TSQLiteConnection& queries, std::string& sql)>;

class TFlexcelSQLiteDatabaseAdapter : public TFlexcelDatabaseAdapter {
public:
  // Opens the read-only connection on the module's database file.
  TFlexcelSQLiteDatabaseAdapter(TSQLiteDataModule& module, TQueryEditorFunction editor);

  std::unique_ptr<TSQLiteDataSet> CreateDataSet(const std::string& name,
                                                const std::string& sql) override;
  void SetDataSetSQL(TSQLiteDataSet& dataSet, const std::string& sql) override;
  std::string GetDataSetSQL(const TSQLiteDataSet& dataSet) const override;
  bool EditSQL(std::string& sql) override;

  TSQLiteDataModule& Module() const { return FModule; }
  TSQLiteConnection& QueryConnection() { return FQueries; }

private:
  TSQLiteDataModule& FModule;
  TQueryEditorFunction FEditor;
  TSQLiteConnection FQueries;
};
