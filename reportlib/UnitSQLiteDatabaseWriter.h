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
// the rows through one prepared INSERT per table and set of columns with every value bound.
// The caller owns the transaction.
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

private:
  struct TTableInserts {
    std::map<std::vector<int>, std::unique_ptr<TSQLiteStatement>> Statements;
    const std::vector<int>* LastColumns = nullptr;
    TSQLiteStatement* Last = nullptr;
  };
  TSQLiteStatement& InsertStatement(const TXMLToSQLTable& table, const std::vector<int>& columns);

  TSQLiteConnection& FConnection;
  std::vector<TTableInserts> FInserts;  // by table ordinal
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
