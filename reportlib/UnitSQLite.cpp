/*
 * Wraps SQLite connections and prepared statements and turns its error codes into exceptions. A
 * connection opens either for ordinary reading and writing or for queries only, and the second
 * mode installs Authorize, which SQLite calls while it compiles a statement. Authorize leaves the
 * reason for a refusal in FRefusal, and the statement constructor, which cleared it beforehand,
 * puts it into the error text. The constructor then makes further checks that the authoriser
 * cannot make. After that a statement is bound, stepped, read column by column and reset before it
 * is used again.
 */
#include "reportlib/UnitSQLite.h"

#include <sqlite3.h>

#include "platform/rtl/SysUtils.h"

std::string TSQLiteValue::AsString() const {
  switch (Kind) {
    case vkInteger: return IntToStr(Integer);
    case vkReal: return FloatToStrDot(Real);
    case vkText:
    case vkBlob: return Text;
    case vkNull: break;
  }
  return {};
}

std::string QuoteIdentifier(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 2);
  out += '"';
  for (char c : name) {
    // An inner quote is written twice: a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

// ---- TSQLiteConnection -----------------------------------------------------------------------

TSQLiteConnection::~TSQLiteConnection() { Close(); }

void TSQLiteConnection::Open(const std::string& fileName, bool create, bool oneThread) {
  Close();
  // Without the create flag a missing file is an error instead of a new empty database.
  int flags = SQLITE_OPEN_READWRITE;
  if (create) flags |= SQLITE_OPEN_CREATE;
  if (oneThread) flags |= SQLITE_OPEN_NOMUTEX;
  sqlite3* handle = nullptr;
  const int code = sqlite3_open_v2(fileName.c_str(), &handle, flags, nullptr);
  if (code != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails. The message belongs to that
    // handle, so it is copied before the close; without a handle the text comes from the code
    // alone.
    std::string message = handle != nullptr ? sqlite3_errmsg(handle) : sqlite3_errstr(code);
    sqlite3_close(handle);
    throw ESQLiteError(message + ": " + fileName);
  }
  // Plain result codes, without the extended detail in their upper bits.
  sqlite3_extended_result_codes(handle, 0);
  FHandle = handle;
  FFileName = fileName;
}

namespace {

// Table-returning pragmas that only describe the schema; every other pragma is refused, since
// many of them change settings or the file.
bool IsDescribingPragma(std::string_view name) {
  static const char* const names[] = {"table_info", "table_xinfo", "index_list", "index_info",
                                      "index_xinfo", "foreign_key_list", "table_list"};
  for (const char* allowed : names)
    if (SameText(name, allowed)) return true;
  return false;
}

const char* ActionName(int action) {
  switch (action) {
    case SQLITE_ATTACH: return "ATTACH";
    case SQLITE_DETACH: return "DETACH";
    case SQLITE_INSERT: return "INSERT";
    case SQLITE_UPDATE: return "UPDATE";
    case SQLITE_DELETE: return "DELETE";
    case SQLITE_PRAGMA: return "PRAGMA";
    case SQLITE_TRANSACTION: return "a transaction";
    case SQLITE_SAVEPOINT: return "SAVEPOINT";
    case SQLITE_ALTER_TABLE: return "ALTER TABLE";
    case SQLITE_REINDEX: return "REINDEX";
    case SQLITE_ANALYZE: return "ANALYZE";
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_VTABLE: return "a virtual table";
    default: break;
  }
  // Creating or dropping tables, indexes, views and triggers ends up here, along with any action
  // not named above.
  return "a schema change";
}

}  // namespace

// SQLite calls this for each action it meets while compiling a statement. Actions not listed as
// reading are denied, so an action code added by a newer SQLite is refused too. Denying makes the
// prepare fail as a whole.
int TSQLiteConnection::Authorize(void* self, int action, const char* a, const char*,
                                 const char*, const char*) {
  auto* connection = static_cast<TSQLiteConnection*>(self);
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
      return SQLITE_OK;
    case SQLITE_PRAGMA:
      if (a != nullptr && IsDescribingPragma(a)) return SQLITE_OK;
      break;
    default:
      break;
  }
  // The first refusal is kept, so the message names what was met first and not a later
  // consequence.
  if (connection->FRefusal.empty()) connection->FRefusal = ActionName(action);
  return SQLITE_DENY;
}

void TSQLiteConnection::OpenForQueries(const std::string& fileName) {
  Close();
  sqlite3* handle = nullptr;
  const int code = sqlite3_open_v2(fileName.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr);
  if (code != SQLITE_OK) {
    std::string message = handle != nullptr ? sqlite3_errmsg(handle) : sqlite3_errstr(code);
    sqlite3_close(handle);
    throw ESQLiteError(message + ": " + fileName);
  }
  sqlite3_extended_result_codes(handle, 0);
  // These settings go in before the handle is published in FHandle, so no statement can be
  // prepared without them. Defensive mode blocks SQL that could corrupt the file, and an untrusted
  // schema keeps views and triggers from calling functions not marked as harmless.
  sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_limit(handle, SQLITE_LIMIT_ATTACHED, 0);
  // SQLite keeps this pointer for the life of the handle, so the object must stay at its address;
  // the deleted copy operations see to that.
  sqlite3_set_authorizer(handle, &TSQLiteConnection::Authorize, this);
  FHandle = handle;
  FFileName = fileName;
  FQueriesOnly = true;
}

void TSQLiteConnection::Close() {
  if (FHandle == nullptr) return;
  // Statements are owned by their users and finalised before this; close_v2 copes either way.
  sqlite3_close_v2(FHandle);
  FHandle = nullptr;
  // Cleared so that a later Open on the same object does not treat its statements as queries only.
  FQueriesOnly = false;
}

void TSQLiteConnection::Execute(const char* sql) {
  if (FHandle == nullptr) throw ESQLiteError("The database is not open.");
  char* error = nullptr;
  if (sqlite3_exec(FHandle, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    // The message is copied before sqlite3_free releases it.
    std::string message = error != nullptr ? error : LastError();
    sqlite3_free(error);
    throw ESQLiteError(message);
  }
}

std::string TSQLiteConnection::LastError() const {
  return FHandle != nullptr ? sqlite3_errmsg(FHandle) : "The database is not open.";
}

void TSQLiteConnection::Check(int code) const {
  // The text comes from the connection's latest error, so a code must be checked before another
  // call is made on the same connection.
  if (code != SQLITE_OK && code != SQLITE_ROW && code != SQLITE_DONE) throw ESQLiteError(LastError());
}

// ---- TSQLiteStatement ------------------------------------------------------------------------

TSQLiteStatement::TSQLiteStatement(TSQLiteConnection& connection, std::string_view sql)
    : FConnection(connection) {
  if (!connection.Connected()) throw ESQLiteError("The database is not open.");
  // A reason left by an earlier statement would otherwise be blamed for a plain syntax error in
  // this one.
  connection.FRefusal.clear();
  const char* tail = nullptr;
  const int code = sqlite3_prepare_v2(connection.Handle(), sql.data(), static_cast<int>(sql.size()),
                                      &FHandle, &tail);
  if (code != SQLITE_OK) {
    // A constructor that throws gets no destructor call, so the failure paths release the handle
    // themselves.
    sqlite3_finalize(FHandle);
    FHandle = nullptr;
    if (connection.QueriesOnly() && !connection.FRefusal.empty())
      throw ESQLiteError(Format(SSQLiteReadOnlyRefused, {connection.FRefusal}));
    throw ESQLiteError(connection.LastError());
  }
  // SQLite accepts text that holds just blanks or comments and returns no statement for it.
  if (FHandle == nullptr) throw ESQLiteError("The statement is empty.");
  if (connection.QueriesOnly()) {
    // VACUUM INTO writes another file without asking the authoriser; a second statement after
    // the first would never run, so it is refused rather than silently dropped.
    std::string refused;
    if (!sqlite3_stmt_readonly(FHandle)) {
      refused = "a statement that writes";
    } else if (tail != nullptr && tail < sql.data() + sql.size()) {
      sqlite3_stmt* next = nullptr;
      // The rest is compiled to see whether it holds a statement. "SELECT 1; " leaves a blank,
      // which compiles to nothing and passes; "SELECT 1; SELECT 2" yields a second handle and is
      // refused, as is a rest that does not compile.
      const int nextCode = sqlite3_prepare_v2(connection.Handle(), tail,
                                              static_cast<int>(sql.data() + sql.size() - tail),
                                              &next, nullptr);
      if (nextCode != SQLITE_OK || next != nullptr) refused = "more than one statement";
      sqlite3_finalize(next);
    }
    if (!refused.empty()) {
      sqlite3_finalize(FHandle);
      FHandle = nullptr;
      throw ESQLiteError(Format(SSQLiteReadOnlyRefused, {refused}));
    }
  }
}

TSQLiteStatement::~TSQLiteStatement() { sqlite3_finalize(FHandle); }

void TSQLiteStatement::BindNull(int index) { FConnection.Check(sqlite3_bind_null(FHandle, index)); }

void TSQLiteStatement::BindInteger(int index, int64_t value) {
  FConnection.Check(sqlite3_bind_int64(FHandle, index, value));
}

void TSQLiteStatement::BindReal(int index, double value) {
  FConnection.Check(sqlite3_bind_double(FHandle, index, value));
}

void TSQLiteStatement::BindText(int index, std::string_view value) {
  FConnection.Check(sqlite3_bind_text64(FHandle, index, value.data(), value.size(), SQLITE_STATIC,
                                        SQLITE_UTF8));
}

void TSQLiteStatement::Bind(int index, const TSQLiteValue& value) {
  switch (value.Kind) {
    case TSQLiteValue::vkNull: BindNull(index); break;
    case TSQLiteValue::vkInteger: BindInteger(index, value.Integer); break;
    case TSQLiteValue::vkReal: BindReal(index, value.Real); break;
    case TSQLiteValue::vkText: BindText(index, value.Text); break;
    case TSQLiteValue::vkBlob:
      FConnection.Check(sqlite3_bind_blob64(FHandle, index, value.Text.data(), value.Text.size(),
                                            SQLITE_STATIC));
      break;
  }
}

void TSQLiteStatement::BindAll(int first, const TSQLiteValue* values, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const TSQLiteValue& value = values[i];
    // With first = 2 and count = 3 the values go to parameters 2, 3 and 4.
    const int index = first + static_cast<int>(i);
    int code;
    switch (value.Kind) {
      case TSQLiteValue::vkInteger: code = sqlite3_bind_int64(FHandle, index, value.Integer); break;
      case TSQLiteValue::vkReal: code = sqlite3_bind_double(FHandle, index, value.Real); break;
      case TSQLiteValue::vkText:
        code = sqlite3_bind_text64(FHandle, index, value.Text.data(), value.Text.size(), SQLITE_STATIC,
                                   SQLITE_UTF8);
        break;
      // NULLs and blobs take the general path, which checks its own result code; the continue
      // skips the check below.
      default: Bind(index, value); continue;
    }
    if (code != SQLITE_OK) FConnection.Check(code);
  }
}

void TSQLiteStatement::Reset() {
  sqlite3_reset(FHandle);
  // sqlite3_reset alone keeps the bindings, which may point at text the caller is about to free.
  sqlite3_clear_bindings(FHandle);
}

bool TSQLiteStatement::Step() {
  const int code = sqlite3_step(FHandle);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  // The step's own message, before the reset clears it.
  std::string message = FConnection.LastError();
  // Returns the statement to its start, so it can be stepped again after the error.
  sqlite3_reset(FHandle);
  throw ESQLiteError(message);
}

void TSQLiteStatement::Execute() {
  while (Step()) {
  }
  Reset();
}

int TSQLiteStatement::ColumnCount() const { return sqlite3_column_count(FHandle); }

std::string TSQLiteStatement::ColumnName(int column) const {
  const char* name = sqlite3_column_name(FHandle, column);
  return name != nullptr ? name : "";
}

TSQLiteValue TSQLiteStatement::Column(int column) const {
  TSQLiteValue v;
  // The type is asked first, because reading a column in another form may convert it and leave the
  // reported type undefined.
  switch (sqlite3_column_type(FHandle, column)) {
    case SQLITE_INTEGER:
      v.Kind = TSQLiteValue::vkInteger;
      v.Integer = sqlite3_column_int64(FHandle, column);
      break;
    case SQLITE_FLOAT:
      v.Kind = TSQLiteValue::vkReal;
      v.Real = sqlite3_column_double(FHandle, column);
      break;
    case SQLITE_TEXT:
      v.Kind = TSQLiteValue::vkText;
      v.Text = ColumnText(column);
      break;
    case SQLITE_BLOB: {
      v.Kind = TSQLiteValue::vkBlob;
      const void* data = sqlite3_column_blob(FHandle, column);
      const int size = sqlite3_column_bytes(FHandle, column);
      // A blob of zero length comes back as a null pointer; the value then stays a blob with empty
      // Text and does not turn into NULL.
      if (data != nullptr) v.Text.assign(static_cast<const char*>(data), static_cast<size_t>(size));
      break;
    }
    default: break;
  }
  return v;
}

std::string TSQLiteStatement::ColumnText(int column) const {
  // The text is fetched before its size, since the fetch may convert the value and
  // sqlite3_column_bytes then counts the converted form. Using that size also keeps zero bytes
  // inside the text.
  const unsigned char* text = sqlite3_column_text(FHandle, column);
  if (text == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<size_t>(sqlite3_column_bytes(FHandle, column)));
}
