#include "reportlib/UnitSQLiteDatabaseWriter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "GLOBAL/Streams.h"
#include "platform/rtl/SysUtils.h"

TSQLiteDatabaseWriter::TSQLiteDatabaseWriter(TSQLiteConnection& connection)
    : FConnection(connection) {}

TSQLiteDatabaseWriter::~TSQLiteDatabaseWriter() = default;

void TSQLiteDatabaseWriter::Start(TXMLToSQL& converter) {
  const std::string header = converter.ScriptHeader();
  if (!header.empty()) FConnection.Execute(header.c_str());
}

void TSQLiteDatabaseWriter::CreateTable(TXMLToSQL& converter, const TXMLToSQLTable& table) {
  // Built only from checked identifiers and the converter's own type words.
  const std::string sql = converter.BuildCreateTable(table);
  if (!sql.empty()) FConnection.Execute(sql.c_str());
}

TSQLiteStatement& TSQLiteDatabaseWriter::InsertStatement(const TXMLToSQLTable& table,
                                                         const std::vector<int>& columns) {
  if (FInserts.size() <= static_cast<size_t>(table.Ordinal))
    FInserts.resize(static_cast<size_t>(table.Ordinal) + 1);
  TTableInserts& inserts = FInserts[static_cast<size_t>(table.Ordinal)];
  // Rows of one table nearly always fill the same columns.
  if (inserts.Last != nullptr && *inserts.LastColumns == columns) return *inserts.Last;
  auto it = inserts.Statements.find(columns);
  if (it == inserts.Statements.end()) {
    std::string names;
    std::string parameters;
    for (size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) {
        names += ", ";
        parameters += ", ";
      }
      names += QuoteIdentifier(table.Fields[static_cast<size_t>(columns[i])]->Name);
      parameters += "?" + std::to_string(i + 1);
    }
    const std::string sql =
        "INSERT INTO " + QuoteIdentifier(table.Name) + " (" + names + ") VALUES (" + parameters + ")";
    it = inserts.Statements.emplace(columns, std::make_unique<TSQLiteStatement>(FConnection, sql)).first;
  }
  inserts.LastColumns = &it->first;
  inserts.Last = it->second.get();
  return *inserts.Last;
}

void TSQLiteDatabaseWriter::Insert(TXMLToSQL&, const TXMLToSQLTable& table,
                                   const std::vector<int>& columns,
                                   const std::vector<TSQLiteValue>& values) {
  if (columns.empty()) return;
  TSQLiteStatement& statement = InsertStatement(table, columns);
  for (size_t i = 0; i < values.size(); ++i) statement.Bind(static_cast<int>(i + 1), values[i]);
  statement.Execute();
}

void TSQLiteDatabaseWriter::CreateIndex(TXMLToSQL& converter, const TXMLToSQLIndex& index) {
  // The name and the columns were checked when the table's definition ended.
  const std::string sql = converter.BuildCreateIndex(index);
  FConnection.Execute(sql.c_str());
}

void TSQLiteDatabaseWriter::InsertForeignKey(TXMLToSQL&, const TXMLToSQLForeignKey& key) {
  if (!FForeignKeyInsert)
    FForeignKeyInsert = std::make_unique<TSQLiteStatement>(
        FConnection,
        "INSERT INTO private_ForeignKeys (tablename, fieldname, foreigntablename, "
        "foreignfieldname) VALUES (?1, ?2, ?3, ?4)");
  const std::string* texts[4] = {&key.TableName, &key.FieldName, &key.ForeignTableName,
                                 &key.ForeignFieldName};
  for (int i = 0; i < 4; ++i) {
    if (texts[i]->empty())
      FForeignKeyInsert->BindNull(i + 1);
    else
      FForeignKeyInsert->BindText(i + 1, *texts[i]);
  }
  FForeignKeyInsert->Execute();
}

void TSQLiteDatabaseWriter::Finish(TXMLToSQL& converter) {
  const std::string footer = converter.ScriptFooter();
  if (!footer.empty()) FConnection.Execute(footer.c_str());
}

// ---- Database files --------------------------------------------------------------------------

namespace {

std::string ReadWholeFile(const std::string& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  std::string text(static_cast<size_t>(stream.Size()), '\0');
  if (!text.empty()) stream.ReadBuffer(text.data(), static_cast<int64_t>(text.size()));
  return text;
}

// The new database file: created exclusively beside the target so that the rename stays on
// one file system.
class TNewDatabaseFile {
public:
  explicit TNewDatabaseFile(const std::string& target) {
    std::string pattern = target + ".new-XXXXXX";
    FDescriptor = mkstemp(pattern.data());
    if (FDescriptor < 0)
      throw EInOutError(Format(SFCreateError, {target, std::string(std::strerror(errno))}));
    FFileName = pattern;
    // Permissions as a newly created database file would get them.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(FDescriptor, 0666 & ~mask);
  }
  ~TNewDatabaseFile() {
    if (FDescriptor >= 0) close(FDescriptor);
    if (!FKept) unlink(FFileName.c_str());
  }
  TNewDatabaseFile(const TNewDatabaseFile&) = delete;
  TNewDatabaseFile& operator=(const TNewDatabaseFile&) = delete;

  const std::string& FileName() const { return FFileName; }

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
  converter.SetXMLText(ReadWholeFile(xmlFile));

  TNewDatabaseFile file(databaseFile);
  {
    TSQLiteConnection connection;
    connection.Open(file.FileName(), true);
    connection.Execute(SQLiteReportWriteSettings);
    connection.Execute("BEGIN");
    {
      TSQLiteDatabaseWriter writer(connection);
      converter.ConvertInto(writer);
    }
    connection.Execute("COMMIT");
    connection.Close();
  }
  file.ReplaceTarget(databaseFile);
}
