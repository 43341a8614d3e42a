#pragma once
// Report-data XML to a SQL database, in one forward pass with the fast XML reader.
//
// The XML declares tables, their columns, value translations, indexes and foreign keys in
// TableDefinitions sections and carries the rows in TableData sections. A conversion hands
// structured statements to a target: the script target renders the readable SQL script
// (GetScript), the database writer (UnitSQLiteDatabaseWriter) fills a database through
// prepared statements with bound values. Every table, column and index name must be a plain
// identifier, so no text of the file is ever read as SQL.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "reportlib/UnitSQLite.h"

class TFastXMLReader;
class TStream;

QUARNEL_DECLARE_ERROR(EXMLToSQLError, EQuarnelError)

inline constexpr const char* SXMLToSQLUnknownFieldType = "Unknown field type \"%s\"";
inline constexpr const char* SXMLToSQLInvalidName =
    "The %s name \"%s\" is not valid: a name starts with a letter or \"_\", goes on with "
    "letters, digits and \"_\", and does not start with \"sqlite_\".";
inline constexpr const char* SXMLToSQLInvalidIndexFields =
    "The index \"%s\" of the table \"%s\" lists \"%s\": an index lists columns of its table, "
    "separated by commas, each optionally followed by ASC or DESC.";

// Type codes of the columns.
inline constexpr uint8_t xtText = 1;
inline constexpr uint8_t xtInteger = 3;
inline constexpr uint8_t xtBoolean = 5;
inline constexpr uint8_t xtFloat = 6;
inline constexpr uint8_t xtDate = 9;
inline constexpr uint8_t xtTime = 10;
inline constexpr uint8_t xtDateTime = 11;

// A letter or "_", then letters, digits and "_" (ASCII); never "sqlite_..." in any case, which
// SQLite keeps for itself.
bool IsValidSQLIdentifier(std::string_view name);

class TXMLToSQLField {
public:
  std::string Name;           // the column
  std::string AttributeName;  // the row attribute holding the value
  uint8_t TypeCode = xtText;
  // Old value to new value, in document order; the first old value equal to the data
  // (without regard to case) applies.
  std::vector<std::pair<std::string, std::string>> Translations;
};

class TXMLToSQLTable {
public:
  std::string Name;      // the table
  std::string NodeName;  // the element name of its rows
  int Ordinal = 0;       // place among the converter's tables
  std::vector<std::unique_ptr<TXMLToSQLField>> Fields;

  // The column of that name (without regard to case, as SQL compares them); -1 when none.
  int FieldIndex(std::string_view name) const;
};

struct TXMLToSQLIndexColumn {
  std::string Column;  // as the table defines it
  std::string Order;   // "", "ASC" or "DESC"
};

struct TXMLToSQLIndex {
  std::string Name;
  const TXMLToSQLTable* Table = nullptr;
  std::string FieldText;  // as written in the file
  std::vector<TXMLToSQLIndexColumn> Columns;
};

// A row of private_ForeignKeys; an empty text is stored as NULL.
struct TXMLToSQLForeignKey {
  std::string TableName;
  std::string FieldName;
  std::string ForeignTableName;
  std::string ForeignFieldName;
};

class TXMLToSQL;

// Where a conversion's statements go, in script order: Start, then tables and their rows in
// document order, then the indexes and foreign-key rows in document order, then Finish.
class TXMLToSQLTarget {
public:
  virtual ~TXMLToSQLTarget() = default;
  virtual void Start(TXMLToSQL& converter) = 0;
  virtual void CreateTable(TXMLToSQL& converter, const TXMLToSQLTable& table) = 0;
  // columns are indexes into table.Fields; values go with them one to one.
  virtual void Insert(TXMLToSQL& converter, const TXMLToSQLTable& table,
                      const std::vector<int>& columns, const std::vector<TSQLiteValue>& values) = 0;
  // Insert for a caller that is done with the row's values: the target may take their memory
  // and leave others in their place, of any number.
  virtual void InsertTaking(TXMLToSQL& converter, const TXMLToSQLTable& table,
                            const std::vector<int>& columns, std::vector<TSQLiteValue>& values) {
    Insert(converter, table, columns, values);
  }
  virtual void CreateIndex(TXMLToSQL& converter, const TXMLToSQLIndex& index) = 0;
  virtual void InsertForeignKey(TXMLToSQL& converter, const TXMLToSQLForeignKey& key) = 0;
  virtual void Finish(TXMLToSQL& converter) = 0;
};

class TXMLToSQL {
public:
  TXMLToSQL();
  virtual ~TXMLToSQL();
  TXMLToSQL(const TXMLToSQL&) = delete;
  TXMLToSQL& operator=(const TXMLToSQL&) = delete;

  bool ConvertDates() const { return FConvertDates; }
  void SetConvertDates(bool value) { FConvertDates = value; }
  // The separator that float values are read with; starts as the user's.
  char DecimalSeparator() const { return FDecimalSeparator; }
  void SetDecimalSeparator(char value) { FDecimalSeparator = value; }
  const std::string& XMLText() const { return FXMLText; }
  void SetXMLText(std::string text) { FXMLText = std::move(text); }
  // Reads the XML from the stream (not owned; from its start) instead of the text, in chunks,
  // so that a large file is never held in memory whole. nullptr goes back to the text.
  void SetXMLStream(TStream* stream) { FXMLStream = stream; }

  // The day number of an ISO date-time text, from UTC into the local zone (with the daylight
  // rule of that date) when dates are converted; 0 when the text cannot be read.
  virtual TDateTime ConvertDateTime(std::string_view text);
  virtual std::string BuildInsert(const TXMLToSQLTable& table, const std::vector<int>& columns,
                                  const std::vector<TSQLiteValue>& values);
  // Raises EXMLToSQLError "Unknown field type" for any word outside the known ones.
  virtual uint8_t FieldTypeCode(std::string_view word);
  virtual std::string ColumnType(uint8_t code) = 0;
  // The value stored for a text of the file: an EConvertError names a value that is not a
  // number of its column's kind.
  TSQLiteValue ConvertValue(uint8_t code, std::string_view text);
  // The same into a value that is reused row after row, so that its text keeps its memory.
  virtual void ConvertValueInto(uint8_t code, std::string_view text, TSQLiteValue& value);
  // ConvertValue written as an SQL literal, for the script.
  virtual std::string FormatValue(uint8_t code, std::string_view text);
  virtual std::string BuildCreateTable(const TXMLToSQLTable& table);
  virtual std::string BuildCreateIndex(const TXMLToSQLIndex& index);
  virtual std::string BuildForeignKeyInsert(const TXMLToSQLForeignKey& key);
  virtual std::string ScriptHeader();
  virtual std::string ScriptFooter();
  // Renders the script lines of the XML text.
  virtual void Convert();

  // One pass over the XML text into the target.
  void ConvertInto(TXMLToSQLTarget& target);
  // Appends a non-empty statement to the script lines.
  void AddStatement(std::string statement);
  // The script lines, each followed by CR LF.
  std::string GetScript() const;
  // "NULL" for the empty text, otherwise the text in single quotes with inner ones doubled.
  static std::string QuoteText(std::string_view text);

  const std::vector<std::unique_ptr<TXMLToSQLTable>>& Tables() const { return FTables; }

private:
  // A table's row attributes: each distinct attribute name once, with the fields it fills.
  struct TRowAttributes {
    std::vector<std::string_view> Names;        // into the fields' AttributeName
    std::vector<std::vector<int>> Fields;       // by name
    std::vector<int> NameAt;                    // by attribute position: the name found there last
  };

  struct TDeferred {
    bool IsIndex = false;
    TXMLToSQLIndex Index;
    TXMLToSQLForeignKey Key;
  };

  void ReadDefinitions(TXMLToSQLTarget& target);
  void ReadTable(TXMLToSQLTarget& target, bool empty);
  void ReadField(TXMLToSQLTable& table, bool empty);
  void ReadData(TXMLToSQLTarget& target);
  void InsertRow(TXMLToSQLTarget& target);
  const TXMLToSQLTable* FindRowTable(std::string_view nodeName);
  void AddRowAttributes(const TXMLToSQLTable& table);
  void CheckName(const char* kind, const std::string& name) const;
  void ParseIndexColumns(TXMLToSQLIndex& index) const;

  std::unique_ptr<TFastXMLReader> FReader;
  std::vector<std::string> FLines;
  std::vector<TDeferred> FDeferred;
  std::vector<std::unique_ptr<TXMLToSQLTable>> FTables;
  std::unordered_map<std::string, TXMLToSQLTable*> FTablesByNodeName;  // lower-case keys
  bool FConvertDates = false;
  char FDecimalSeparator;
  TFormatSettings FFloatSettings;
  std::string FXMLText;
  TStream* FXMLStream = nullptr;

  // The last row element name looked up and its table, and the row being read.
  std::string FLastRowName;
  const TXMLToSQLTable* FLastRowTable = nullptr;
  std::vector<int> FRowColumns;
  std::vector<TSQLiteValue> FRowValues;  // with the columns; the memory kept between rows
  std::vector<std::pair<std::string_view, std::string_view>> FRawAttributes;  // the row's, as they stand
  std::vector<std::string_view> FRawValues;                                   // by field
  std::vector<TRowAttributes> FRowAttributes;                                 // by table ordinal
  std::string FDecoded;                                                       // a value with an entity
};

class TXMLToSQLite : public TXMLToSQL {
public:
  // Codes 2 to 5 INTEGER, 6 and 9 to 11 REAL, everything else TEXT.
  std::string ColumnType(uint8_t code) override;
};
