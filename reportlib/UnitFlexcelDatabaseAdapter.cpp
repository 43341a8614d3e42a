/*
 * Gives template queries a read-only connection of their own, separate from the module's, and lets
 * a supplied callback edit their text; data sets made here run on that connection, so they must
 * not outlive the adapter.
 */
#include "reportlib/UnitFlexcelDatabaseAdapter.h"

TFlexcelSQLiteDatabaseAdapter::TFlexcelSQLiteDatabaseAdapter(TSQLiteDataModule& module,
                                                             TQueryEditorFunction editor)
    : FModule(module), FEditor(std::move(editor)) {
  FQueries.OpenForQueries(module.DatabaseFile());
}

std::unique_ptr<TSQLiteDataSet> TFlexcelSQLiteDatabaseAdapter::CreateDataSet(
    const std::string& name, const std::string& sql) {
  auto dataSet = std::make_unique<TSQLiteDataSet>(name, FQueries, std::string());
  dataSet->SetSQL(sql);
  return dataSet;
}

void TFlexcelSQLiteDatabaseAdapter::SetDataSetSQL(TSQLiteDataSet& dataSet, const std::string& sql) {
  dataSet.SetSQL(sql);
}

std::string TFlexcelSQLiteDatabaseAdapter::GetDataSetSQL(const TSQLiteDataSet& dataSet) const {
  return dataSet.SQL();
}

bool TFlexcelSQLiteDatabaseAdapter::EditSQL(std::string& sql) {
  if (!FEditor) return false;
  // The callback works on a copy, so a cancelled edit leaves the caller's text as it was.
  std::string edited = sql;
  if (!FEditor(FModule, FQueries, edited)) return false;
  sql = std::move(edited);
  return true;
}
