/*
 * Writes conversion calls to SQLite and builds finished database files from XML.
 * CreateSQLiteDatabaseFromXMLFile opens a temporary file beside the target, and ConvertOverlapped
 * runs the converter on a worker thread that records its calls in a bounded queue, while the
 * calling thread replays them in order into the writer. The writer buffers rows until a group is
 * full, so a statement of another kind first writes the rows still waiting. The temporary file
 * takes the target's name only after the commit and the close.
 */
#include "reportlib/UnitSQLiteDatabaseWriter.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include "GLOBAL/Streams.h"
#include "platform/rtl/SysUtils.h"

TSQLiteDatabaseWriter::TSQLiteDatabaseWriter(TSQLiteConnection& connection)
    : FConnection(connection) {}

TSQLiteDatabaseWriter::~TSQLiteDatabaseWriter() = default;

void TSQLiteDatabaseWriter::Start(TXMLToSQL& converter) {
  WritePending();
  const std::string header = converter.ScriptHeader();
  if (!header.empty()) FConnection.Execute(header.c_str());
}

void TSQLiteDatabaseWriter::CreateTable(TXMLToSQL& converter, const TXMLToSQLTable& table) {
  // Buffered rows go out first, so the database sees rows and definitions in the order the
  // converter gave them.
  WritePending();
  // Built only from checked identifiers and the converter's own type words.
  const std::string sql = converter.BuildCreateTable(table);
  if (!sql.empty()) FConnection.Execute(sql.c_str());
}

namespace {

// INSERT INTO "table" ("a", "b") VALUES (?1, ?2), (?3, ?4), ... for rows rows.
std::string InsertSQL(const TXMLToSQLTable& table, const std::vector<int>& columns, size_t rows) {
  std::string sql = "INSERT INTO " + QuoteIdentifier(table.Name) + " (";
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) sql += ", ";
    sql += QuoteIdentifier(table.Fields[static_cast<size_t>(columns[i])]->Name);
  }
  sql += ") VALUES ";
  // Numbered on through all rows: with 3 columns the second row starts at ?4. That matches values
  // laid out row after row and bound from 1.
  size_t parameter = 0;
  for (size_t row = 0; row < rows; ++row) {
    sql += row > 0 ? ", (" : "(";
    for (size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) sql += ", ";
      sql += "?" + std::to_string(++parameter);
    }
    sql += ")";
  }
  return sql;
}

}  // namespace

// Looks the column list up in the table's map and prepares its statements on first use.
// FPending.Inserts may point at the result because map entries keep their address, both when
// others are added and when the growing vector moves the map.
TSQLiteDatabaseWriter::TInserts& TSQLiteDatabaseWriter::InsertStatements(
    const TXMLToSQLTable& table, const std::vector<int>& columns) {
  if (FInserts.size() <= static_cast<size_t>(table.Ordinal))
    FInserts.resize(static_cast<size_t>(table.Ordinal) + 1);
  TTableInserts& inserts = FInserts[static_cast<size_t>(table.Ordinal)];
  // Rows of one table nearly always fill the same columns.
  if (inserts.Last != nullptr && *inserts.LastColumns == columns) return *inserts.Last;
  auto it = inserts.Statements.find(columns);
  if (it == inserts.Statements.end()) {
    TInserts made;
    made.One = std::make_unique<TSQLiteStatement>(FConnection, InsertSQL(table, columns, 1));
    // Passing -1 reads the limit without changing it. With a limit of 999, 40 columns give 999 /
    // 40 = 24 rows a group and 10 columns give the full 32; more columns than the limit give 0,
    // raised to 1. The division needs at least one column, which Insert ensures.
    const int limit = sqlite3_limit(FConnection.Handle(), SQLITE_LIMIT_VARIABLE_NUMBER, -1);
    made.GroupRows = std::max<size_t>(
        1, std::min(RowsPerStatement, static_cast<size_t>(std::max(limit, 1)) / columns.size()));
    if (made.GroupRows > 1) {
      try {
        made.Group = std::make_unique<TSQLiteStatement>(FConnection,
                                                        InsertSQL(table, columns, made.GroupRows));
      } catch (const ESQLiteError&) {
        made.GroupRows = 1;  // a statement this long is refused: row by row, as the one-row insert did
      }
    }
    it = inserts.Statements.emplace(columns, std::move(made)).first;
    // Points at the map's own key, which lives as long as the entry; the caller's vector may not.
    it->second.Columns = &it->first;
  }
  inserts.LastColumns = &it->first;
  inserts.Last = &it->second;
  return *inserts.Last;
}

void TSQLiteDatabaseWriter::Insert(TXMLToSQL&, const TXMLToSQLTable& table,
                                   const std::vector<int>& columns,
                                   const std::vector<TSQLiteValue>& values) {
  if (columns.empty()) return;
  TInserts& inserts = InsertStatements(table, columns);
  // Only one statement's rows wait at a time. Writing the old ones first keeps the rows in order
  // of arrival and lets the whole buffer be read with one row width.
  if (FPending.Rows > 0 && FPending.Inserts != &inserts) WritePending();
  if (inserts.GroupRows == 1) {
    inserts.One->BindAll(1, values.data(), values.size());
    inserts.One->Execute();
    return;
  }
  FPending.Inserts = &inserts;
  // With 3 columns the third row starts at value 6. The buffer grows but never shrinks, so it can
  // hold old values past the live ones; FPending.Rows tells how much counts.
  const size_t first = FPending.Rows * values.size();
  if (FPending.Values.size() < first + values.size()) FPending.Values.resize(first + values.size());
  std::copy(values.begin(), values.end(), FPending.Values.begin() + static_cast<std::ptrdiff_t>(first));
  if (++FPending.Rows < inserts.GroupRows) return;
  TSQLiteStatement& group = *inserts.Group;
  const size_t count = FPending.Rows * values.size();
  // Reset before the statement runs, so that a group that fails is not written a second time by a
  // later WritePending.
  FPending.Rows = 0;
  group.BindAll(1, FPending.Values.data(), count);
  group.Execute();
}

// Writes an unfinished group through the one-row statement, since the group statement has a fixed
// number of parameters. Of 70 rows in groups of 32, Insert writes two groups and the last 6 go out
// here.
void TSQLiteDatabaseWriter::WritePending() {
  if (FPending.Rows == 0) return;
  const size_t rows = FPending.Rows;
  FPending.Rows = 0;
  TSQLiteStatement& one = *FPending.Inserts->One;
  const size_t width = FPending.Inserts->Columns->size();
  for (size_t row = 0; row < rows; ++row) {
    one.BindAll(1, FPending.Values.data() + row * width, width);
    one.Execute();
  }
}

void TSQLiteDatabaseWriter::CreateIndex(TXMLToSQL& converter, const TXMLToSQLIndex& index) {
  WritePending();
  // The name and the columns were checked when the table's definition ended.
  const std::string sql = converter.BuildCreateIndex(index);
  FConnection.Execute(sql.c_str());
}

void TSQLiteDatabaseWriter::InsertForeignKey(TXMLToSQL&, const TXMLToSQLForeignKey& key) {
  WritePending();
  // Prepared at the first key and then reused; SQLite refuses to prepare an insert into a table
  // that does not exist yet.
  if (!FForeignKeyInsert)
    FForeignKeyInsert = std::make_unique<TSQLiteStatement>(
        FConnection,
        "INSERT INTO private_ForeignKeys (tablename, fieldname, foreigntablename, "
        "foreignfieldname) VALUES (?1, ?2, ?3, ?4)");
  const std::string* texts[4] = {&key.TableName, &key.FieldName, &key.ForeignTableName,
                                 &key.ForeignFieldName};
  // An empty name is stored as NULL, not as empty text. SQLite counts parameters from 1, hence i +
  // 1.
  for (int i = 0; i < 4; ++i) {
    if (texts[i]->empty())
      FForeignKeyInsert->BindNull(i + 1);
    else
      FForeignKeyInsert->BindText(i + 1, *texts[i]);
  }
  FForeignKeyInsert->Execute();
}

void TSQLiteDatabaseWriter::Finish(TXMLToSQL& converter) {
  // The last group is rarely full, and nothing after this would write it.
  WritePending();
  const std::string footer = converter.ScriptFooter();
  if (!footer.empty()) FConnection.Execute(footer.c_str());
}

// ---- Overlapped conversion -------------------------------------------------------------------

namespace {

// One call of the target, recorded on the worker. Tables, indexes and keys stay where the
// converter keeps them for the whole conversion; rows are copied, or taken where the converter
// is done with them.
struct TRecordedStep {
  enum TKind : uint8_t { rsStart, rsCreateTable, rsInsert, rsCreateIndex, rsForeignKey, rsFinish };
  TKind Kind = rsStart;
  // These point into the converter, which must outlive the replay. A refilled step keeps what its
  // last use left in the members its Kind does not need, so read only those that Replay reads for
  // that Kind.
  const TXMLToSQLTable* Table = nullptr;
  const TXMLToSQLIndex* Index = nullptr;
  const TXMLToSQLForeignKey* Key = nullptr;
  std::vector<int> Columns;
  std::vector<TSQLiteValue> Values;
};

struct TStopped {};  // unwinds the worker once the writing side has failed

// Steps travel in batches; a replayed batch goes back to the worker, which refills its steps
// in place, so rows are copied into memory that is already there.
struct TStepBatch {
  std::vector<TRecordedStep> Steps;
  // Only the first Count steps are valid; Steps may be longer and hold leftovers of an earlier
  // use.
  size_t Count = 0;
};

// Passes full batches to the calling thread through FFull and used ones back through FFree. FMutex
// guards these two, the error and the flags, while FFilling belongs to the worker and is filled
// without the lock. Both sides wait on the same condition variable, so each wait tests its own
// predicate.
class TStepQueue : public TXMLToSQLTarget {
public:
  static constexpr size_t BatchSize = 2048;
  // Flush waits while this many batches are full, so a slow writer holds the worker back at about
  // 8 * 2048 = 16384 queued steps.
  static constexpr size_t MaxBatches = 8;

  // ---- the worker's side: a target that records
  void Start(TXMLToSQL&) override { Add().Kind = TRecordedStep::rsStart; }
  void CreateTable(TXMLToSQL&, const TXMLToSQLTable& table) override {
    TRecordedStep& step = Add();
    step.Kind = TRecordedStep::rsCreateTable;
    step.Table = &table;
  }
  void Insert(TXMLToSQL&, const TXMLToSQLTable& table, const std::vector<int>& columns,
              const std::vector<TSQLiteValue>& values) override {
    TRecordedStep& step = Add();
    step.Kind = TRecordedStep::rsInsert;
    step.Table = &table;
    step.Columns = columns;
    step.Values = values;
  }
  // The row's values travel as they are; the caller gets the memory of a step already replayed.
  void InsertTaking(TXMLToSQL&, const TXMLToSQLTable& table, const std::vector<int>& columns,
                    std::vector<TSQLiteValue>& values) override {
    TRecordedStep& step = Add();
    step.Kind = TRecordedStep::rsInsert;
    step.Table = &table;
    step.Columns = columns;
    // What the caller gets back may still hold an older row's values.
    step.Values.swap(values);
  }
  void CreateIndex(TXMLToSQL&, const TXMLToSQLIndex& index) override {
    TRecordedStep& step = Add();
    step.Kind = TRecordedStep::rsCreateIndex;
    step.Index = &index;
  }
  void InsertForeignKey(TXMLToSQL&, const TXMLToSQLForeignKey& key) override {
    TRecordedStep& step = Add();
    step.Kind = TRecordedStep::rsForeignKey;
    step.Key = &key;
  }
  void Finish(TXMLToSQL&) override {
    Add().Kind = TRecordedStep::rsFinish;
    Flush();
  }

  // The worker's last call, whatever the outcome. Steps recorded before an error are still handed
  // over, so the target sees them before the error is raised; after Stop both the steps and the
  // error are dropped.
  void ProducerDone(std::exception_ptr error) {
    std::lock_guard<std::mutex> lock(FMutex);
    if (!FStopped) {
      if (FFilling.Count > 0) FFull.push_back(std::move(FFilling));
      FError = error;
    }
    FDone = true;
    FChanged.notify_all();
  }

  // ---- the calling thread's side
  // The next batch; false when the worker has finished and everything is taken.
  bool Take(TStepBatch& batch) {
    std::unique_lock<std::mutex> lock(FMutex);
    // The caller's previous batch is returned for refilling. On the first call it is empty and
    // there is nothing to return.
    if (!batch.Steps.empty()) {
      FFree.push_back(std::move(batch));
      batch = {};
    }
    FChanged.wait(lock, [this] { return !FFull.empty() || FDone; });
    // The error is looked at only once FFull is empty, which keeps it behind the steps recorded
    // before it.
    if (FFull.empty()) {
      if (FError) std::rethrow_exception(FError);
      return false;
    }
    batch = std::move(FFull.front());
    FFull.pop_front();
    FChanged.notify_all();
    return true;
  }
  // Wakes a worker that waits for room in Flush. A worker busy recording goes on until its next
  // Flush and is unwound there.
  void Stop() {
    std::lock_guard<std::mutex> lock(FMutex);
    FStopped = true;
    FFull.clear();
    FChanged.notify_all();
  }

private:
  // The step may carry an earlier use's contents, so the caller must set Kind and each member that
  // kind reads.
  TRecordedStep& Add() {
    if (FFilling.Count >= BatchSize) Flush();
    if (FFilling.Count == FFilling.Steps.size()) FFilling.Steps.emplace_back();
    return FFilling.Steps[FFilling.Count++];
  }
  void Flush() {
    std::unique_lock<std::mutex> lock(FMutex);
    FChanged.wait(lock, [this] { return FFull.size() < MaxBatches || FStopped; });
    // Leaves through the converter's own code up to the worker's function in ConvertOverlapped,
    // which swallows it.
    if (FStopped) throw TStopped();
    if (FFilling.Count > 0) FFull.push_back(std::move(FFilling));
    if (!FFree.empty()) {
      FFilling = std::move(FFree.back());
      FFree.pop_back();
    } else {
      FFilling = {};
      FFilling.Steps.reserve(BatchSize);
    }
    // A returned batch still has the Count of its last use.
    FFilling.Count = 0;
    FChanged.notify_all();
  }

  TStepBatch FFilling;  // the worker's own
  std::mutex FMutex;
  std::condition_variable FChanged;
  std::deque<TStepBatch> FFull;
  std::vector<TStepBatch> FFree;
  std::exception_ptr FError;
  bool FDone = false;
  bool FStopped = false;
};

void Replay(TXMLToSQL& converter, TXMLToSQLTarget& target, const TRecordedStep& step) {
  switch (step.Kind) {
    case TRecordedStep::rsStart: target.Start(converter); break;
    case TRecordedStep::rsCreateTable: target.CreateTable(converter, *step.Table); break;
    case TRecordedStep::rsInsert: target.Insert(converter, *step.Table, step.Columns, step.Values); break;
    case TRecordedStep::rsCreateIndex: target.CreateIndex(converter, *step.Index); break;
    case TRecordedStep::rsForeignKey: target.InsertForeignKey(converter, *step.Key); break;
    case TRecordedStep::rsFinish: target.Finish(converter); break;
  }
}

}  // namespace

void ConvertOverlapped(TXMLToSQL& converter, TXMLToSQLTarget& target) {
  // Declared before the thread and outliving it: the worker holds a reference, so both ways out
  // below join before the queue goes.
  TStepQueue queue;
  std::thread worker([&converter, &queue] {
    std::exception_ptr error;
    try {
      converter.ConvertInto(queue);
    } catch (const TStopped&) {
    } catch (...) {
      error = std::current_exception();
    }
    queue.ProducerDone(error);
  });
  try {
    TStepBatch batch;
    while (queue.Take(batch))
      for (size_t i = 0; i < batch.Count; ++i) Replay(converter, target, batch.Steps[i]);
  } catch (...) {
    // Must come before the join: a worker waiting in Flush for room would otherwise never end, and
    // neither would the join.
    queue.Stop();
    worker.join();
    throw;
  }
  worker.join();
}

// ---- Database files --------------------------------------------------------------------------

namespace {

// The new database file: created exclusively beside the target so that the rename stays on
// one file system.
class TNewDatabaseFile {
public:
  explicit TNewDatabaseFile(const std::string& target) {
    std::string pattern = target + ".new-XXXXXX";
    // mkstemp writes the chosen name over the X's in place, so pattern holds the real file name
    // afterwards.
    FDescriptor = mkstemp(pattern.data());
    if (FDescriptor < 0)
      throw EInOutError(Format(SFCreateError, {target, std::string(std::strerror(errno))}));
    FFileName = pattern;
    // Permissions as a newly created database file would get them.
    const mode_t mask = umask(0);
    umask(mask);
    // mkstemp gives access to the owner alone. With a mask of 022 this becomes 0666 & ~022 = 0644.
    fchmod(FDescriptor, 0666 & ~mask);
  }
  ~TNewDatabaseFile() {
    if (FDescriptor >= 0) close(FDescriptor);
    if (!FKept) unlink(FFileName.c_str());
  }
  TNewDatabaseFile(const TNewDatabaseFile&) = delete;
  TNewDatabaseFile& operator=(const TNewDatabaseFile&) = delete;

  const std::string& FileName() const { return FFileName; }

  // Call it once the connection is closed. The data is synced before the rename, so the target's
  // name does not come to stand for contents still unwritten. If either step fails, FKept stays
  // false and the destructor removes the new file.
  void ReplaceTarget(const std::string& target) {
    if (fsync(FDescriptor) != 0 || rename(FFileName.c_str(), target.c_str()) != 0)
      throw EInOutError(Format(SFCreateError, {target, std::string(std::strerror(errno))}));
    FKept = true;
  }

private:
  int FDescriptor = -1;
  std::string FFileName;
  bool FKept = false;
};

}  // namespace

void CreateSQLiteDatabaseFromXMLFile(const std::string& xmlFile, const std::string& databaseFile,
                                     bool convertDates, char decimalSeparator) {
  if (databaseFile.empty()) throw EInOutError(Format(SFCreateError, {databaseFile, "No file name."}));
  TXMLToSQLite converter;
  converter.SetConvertDates(convertDates);
  converter.SetDecimalSeparator(decimalSeparator);
  // Read as it stands, in chunks.
  TFileStream xml(xmlFile, fmOpenRead | fmShareDenyWrite);
  converter.SetXMLStream(&xml);

  // Declared outside the connection's block, so on a failure the connection is closed before the
  // file is removed.
  TNewDatabaseFile file(databaseFile);
  {
    TSQLiteConnection connection;
    // Only this thread talks to SQLite; the worker reads the XML.
    connection.Open(file.FileName(), true, true);
    connection.Execute(SQLiteReportWriteSettings);
    // One transaction spans the whole conversion, as the writer starts none itself.
    connection.Execute("BEGIN");
    {
      // The inner block ends the writer, and with it the prepared statements, before their
      // connection is closed.
      TSQLiteDatabaseWriter writer(connection);
      ConvertOverlapped(converter, writer);
    }
    connection.Execute("COMMIT");
    connection.Close();
  }
  file.ReplaceTarget(databaseFile);
}
