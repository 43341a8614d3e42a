#pragma once
// What the query window does apart from its widgets: the SQL text with its modified and
// executed flags, running it on the read-only query connection, and the tables and fields it
// offers. The window shows the rows and asks the questions.

#include <string>
#include <vector>

#include "reportlib/UnitSQLite.h"

inline constexpr const char* SQueryBuilderCaption = "Query Builder";
inline constexpr const char* SQueryExecuted = "The query executed successfully.";
inline constexpr const char* SQueryCancelChanges = "Are you sure you want to cancel changes?";

struct TQueryResult {
  std::vector<std::string> Fields;
  std::vector<std::vector<TSQLiteValue>> Rows;
};

class TQueryBuilderSession {
public:
  explicit TQueryBuilderSession(TSQLiteConnection& connection) : FConnection(connection) {}

  // The loaded text does not count as a change.
  void Load(const std::string& sql);
  // The user changed the text.
  void SetSQL(const std::string& sql);
  const std::string& SQL() const { return FSQL; }
  bool Modified() const { return FModified; }
  bool Executed() const { return FExecuted; }

  // Runs the text; its SQL error passes to the caller and the flags stay.
  void Execute();
  const TQueryResult& Result() const { return FResult; }
  // Runs the text when it has not run since its last change; true when the window may close
  // with OK.
  void PrepareSave();
  // Closing another way than "&Save and Close" asks first when the text changed.
  bool CloseAsks() const { return FModified; }

  // Tables of the database without the private ones, and the columns of one.
  std::vector<std::string> TableNames() const;
  std::vector<std::string> FieldNames(const std::string& table) const;

private:
  TSQLiteConnection& FConnection;
  std::string FSQL;
  bool FModified = false;
  bool FExecuted = false;
  TQueryResult FResult;
};
