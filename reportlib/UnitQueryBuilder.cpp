/*
 * Holds the text of the query window, runs it and lists the tables and columns on offer. Load and
 * SetSQL both clear the executed flag, so PrepareSave runs the text again unless Execute has
 * already succeeded on it.
 */
#include "reportlib/UnitQueryBuilder.h"

#include "reportlib/UnitSQLiteDataModule.h"

void TQueryBuilderSession::Load(const std::string& sql) {
  FSQL = sql;
  FModified = false;
  FExecuted = false;
}

void TQueryBuilderSession::SetSQL(const std::string& sql) {
  FSQL = sql;
  FModified = true;
  FExecuted = false;
}

void TQueryBuilderSession::Execute() {
  // Filled aside and moved into FResult at the end, so a query that fails halfway leaves the
  // previous rows and flags in place.
  TQueryResult result;
  TSQLiteStatement statement(FConnection, FSQL);
  for (int i = 0; i < statement.ColumnCount(); ++i) result.Fields.push_back(statement.ColumnName(i));
  while (statement.Step()) {
    std::vector<TSQLiteValue> row;
    for (int i = 0; i < statement.ColumnCount(); ++i) row.push_back(statement.Column(i));
    result.Rows.push_back(std::move(row));
  }
  FResult = std::move(result);
  FExecuted = true;
}

void TQueryBuilderSession::PrepareSave() {
  // An SQL error leaves here as an exception, which keeps text that does not run from being saved.
  if (!FExecuted) Execute();
}

std::vector<std::string> TQueryBuilderSession::TableNames() const {
  std::vector<std::string> names;
  TSQLiteStatement query(FConnection, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
  while (query.Step()) {
    std::string name = query.ColumnText(0);
    if (!TSQLiteDataModule::IsPrivateTable(name)) names.push_back(std::move(name));
  }
  return names;
}

std::vector<std::string> TQueryBuilderSession::FieldNames(const std::string& table) const {
  std::vector<std::string> names;
  // The pragma form, since the query connection refuses the table-valued pragma functions.
  TSQLiteStatement query(FConnection, "PRAGMA table_info(" + QuoteIdentifier(table) + ")");
  while (query.Step()) names.push_back(query.ColumnText(1));
  return names;
}
