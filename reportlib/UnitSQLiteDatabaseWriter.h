#pragma once
// Fills a SQLite database from a conversion (UnitXMLToSQL) and makes report database files.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "reportlib/UnitSQLite.h"
#include "reportlib/UnitXMLToSQL.h"

// Runs a conversion's statements on an open connection: the tables from their validated names,
// the rows through prepared INSERTs per table and set of columns with every value bound. Rows
// that follow one another with the same columns go in groups, many in one statement; the last
// group is written by the next statement of another kind, at the latest by Finish. The caller
// owns the transaction.
class TSQLiteDatabaseWriter : public TXMLToSQLTarget {
public:
  explicit TSQLiteDatabaseWriter(TSQLiteConnection& connection);
  ~TSQLiteDatabaseWriter() override;

  void Start(TXMLToSQL& converter) override;
  void CreateTable(TXMLToSQL& converter, const TXMLToSQLTable& table) override;
  void Insert(TXMLToSQL& converter, const TXMLToSQLTable& table, const std::vector<int>& columns,
              const std::vector<TSQLiteValue>& values) override;
  void CreateIndex(TXMLToSQL& converter, const TXMLToSQLIndex& index) override;
  void InsertForeignKey(TXMLToSQL& converter, const TXMLToSQLForeignKey& key) override;
  void Finish(TXMLToSQL& converter) override;

  // Rows in one INSERT at most; fewer when SQLite's limit of parameters asks for it.
  static constexpr size_t RowsPerStatement = 32;

private:
  // The inserts of one table and set of columns: one row, and a group of rows.
  struct TInserts {
    const std::vector<int>* Columns = nullptr;  // the key it is kept under
    std::unique_ptr<TSQLiteStatement> One;
    std::unique_ptr<TSQLiteStatement> Group;
    size_t GroupRows = 1;
  };
  struct TTableInserts {
    std::map<std::vector<int>, TInserts> Statements;
    const std::vector<int>* LastColumns = nullptr;
    TInserts* Last = nullptr;
  };
  // The rows waiting for their group to fill, their values one row after another. The values
  // are copies: the converter reuses its own for the next row.
  struct TPendingRows {
    TInserts* Inserts = nullptr;
    std::vector<TSQLiteValue> Values;
    size_t Rows = 0;
  };
  TInserts& InsertStatements(const TXMLToSQLTable& table, const std::vector<int>& columns);
  void WritePending();

  TSQLiteConnection& FConnection;
  std::vector<TTableInserts> FInserts;  // by table ordinal
  TPendingRows FPending;
  std::unique_ptr<TSQLiteStatement> FForeignKeyInsert;
};

// converter.ConvertInto(target) with the reading on a worker thread: the XML is read and its
// values converted there while the calling thread hands the statements to the target in the
// same order, so reading and writing overlap. An error on either side stops both and is raised
// here, on the calling thread; the worker has ended when this returns.
void ConvertOverlapped(TXMLToSQL& converter, TXMLToSQLTarget& target);

// The settings every report database is written with. The file is new and only renamed into
// place once complete, so it needs neither a journal nor a sync per transaction.
inline constexpr const char* SQLiteReportWriteSettings =
    "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;";

// Reads the report-data XML file and writes its database to a new file beside databaseFile,
// which replaces databaseFile only when the whole conversion has succeeded; on any failure the
// old file stays as it was and the new one is removed. Floats are read with decimalSeparator.
void CreateSQLiteDatabaseFromXMLFile(const std::string& xmlFile, const std::string& databaseFile,
                                     bool convertDates, char decimalSeparator);
