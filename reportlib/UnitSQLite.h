#pragma once
// A thin layer over the system's SQLite 3: a connection, a prepared statement and a typed
// value. Every failure raises ESQLiteError with SQLite's own message; nothing here formats a
// value into SQL text (values are always bound).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/Exceptions.h"

struct sqlite3;
struct sqlite3_stmt;
class TSQLiteConnection;

QUARNEL_DECLARE_ERROR(ESQLiteError, EQuarnelError)

// One value of a row or a parameter.
struct TSQLiteValue {
  enum TKind : uint8_t { vkNull, vkInteger, vkReal, vkText, vkBlob };
  TKind Kind = vkNull;
  int64_t Integer = 0;
  double Real = 0;
  std::string Text;  // the text, or the bytes of a blob

  static TSQLiteValue FromInteger(int64_t value) {
    TSQLiteValue v;
    v.Kind = vkInteger;
    v.Integer = value;
    return v;
  }
  static TSQLiteValue FromReal(double value) {
    TSQLiteValue v;
    v.Kind = vkReal;
    v.Real = value;
    return v;
  }
  static TSQLiteValue FromText(std::string value) {
    TSQLiteValue v;
    v.Kind = vkText;
    v.Text = std::move(value);
    return v;
  }
  bool IsNull() const { return Kind == vkNull; }
  // Integers in decimal, reals in the general form with "." (15 significant digits), text and
  // blobs as they are, NULL as the empty text.
  std::string AsString() const;
};

// The name in double quotes with every inner double quote doubled: an identifier that SQLite
// reads back exactly, whatever it holds.
std::string QuoteIdentifier(std::string_view name);

class TSQLiteStatement;

class TSQLiteConnection {
public:
  TSQLiteConnection() = default;
  ~TSQLiteConnection();
  TSQLiteConnection(const TSQLiteConnection&) = delete;
  TSQLiteConnection& operator=(const TSQLiteConnection&) = delete;

  // Opens an existing database file for reading and writing, or with create a new one. With
  // oneThread the connection goes without SQLite's own locks: only one thread may use it and
  // its statements.
  void Open(const std::string& fileName, bool create, bool oneThread = false);
  // Opens an existing database file for queries that come from outside the program (template
  // queries): read-only, extensions off, no attached databases, and an authoriser that lets
  // statements only read. Anything else fails with a clear error when it is prepared.
  void OpenForQueries(const std::string& fileName);
  bool QueriesOnly() const { return FQueriesOnly; }
  // Why the authoriser refused the statement being prepared; empty when it did not.
  const std::string& Refusal() const { return FRefusal; }
  void Close();
  bool Connected() const { return FHandle != nullptr; }
  const std::string& FileName() const { return FFileName; }

  // Runs SQL text of the program's own (no outside values in it).
  void Execute(const char* sql);
  sqlite3* Handle() const { return FHandle; }
  // The connection's last error message.
  std::string LastError() const;
  // Raises ESQLiteError with the connection's message when code is not a success code.
  void Check(int code) const;

private:
  friend class TSQLiteStatement;
  static int Authorize(void* self, int action, const char* a, const char* b, const char* c,
                       const char* d);

  sqlite3* FHandle = nullptr;
  std::string FFileName;
  bool FQueriesOnly = false;
  std::string FRefusal;
};

inline constexpr const char* SSQLiteReadOnlyRefused =
    "Only queries that read the report database are allowed here (%s is not).";

class TSQLiteStatement {
public:
  TSQLiteStatement(TSQLiteConnection& connection, std::string_view sql);
  ~TSQLiteStatement();
  TSQLiteStatement(const TSQLiteStatement&) = delete;
  TSQLiteStatement& operator=(const TSQLiteStatement&) = delete;

  // Parameters count from 1. Text is bound without copying: it must stay alive until the
  // statement has been stepped and reset.
  void BindNull(int index);
  void BindInteger(int index, int64_t value);
  void BindReal(int index, double value);
  void BindText(int index, std::string_view value);
  void Bind(int index, const TSQLiteValue& value);
  // Bind(first + i, values[i]) for each of the count values, in one call.
  void BindAll(int first, const TSQLiteValue* values, size_t count);
  // Clears the bindings too.
  void Reset();
  // True while a row is available; false when the statement is done.
  bool Step();
  // Steps to the end and resets, for statements that return no rows.
  void Execute();

  int ColumnCount() const;
  std::string ColumnName(int column) const;
  TSQLiteValue Column(int column) const;
  std::string ColumnText(int column) const;

private:
  TSQLiteConnection& FConnection;
  sqlite3_stmt* FHandle = nullptr;
};
