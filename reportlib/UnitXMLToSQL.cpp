/*
 * Converts an XML document of table definitions and rows into SQL in one forward pass. ConvertInto
 * moves the shared reader; the section methods it calls each read on to their own end tag, so
 * every level resumes where the inner one stopped. Tables and rows go to the target as they are
 * met, so a table must be defined before its rows, while indexes and foreign keys wait in
 * FDeferred until the document ends. The script target calls back into the converter's Build
 * methods and collects the results through AddStatement. Lookup tables and row buffers hold
 * pointers and views into the tables owned by FTables.
 */
#include "reportlib/UnitXMLToSQL.h"

#include <algorithm>
#include <cstring>

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/Streams.h"
#include "GLOBAL/GlobalStringUtilities.h"
#include "client/core/UnitQVDateTime.h"

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The result is a view into the caller's text and lives no longer than that text. A text of blanks
// alone becomes empty.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Only text is folded, so lower must already be in lower case: "TRUE" matches "true", but nothing
// would match a lower of "True".
bool EqualsAsciiNoCase(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != lower[i]) return false;
  }
  return true;
}

// Folds ASCII letters alone, independent of any locale. The keys of FTablesByNodeName are both
// stored and looked up through it, so the two sides must keep using the same folding.
std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool IsElement(TFastXMLNodeType type) {
  return type == fxStartElement || type == fxEmptyElement || type == fxEndElement;
}

// An empty element has no end tag to read on to. That is why ReadTable and ReadField are told
// which kind they were opened by.
bool IsOpening(TFastXMLNodeType type) { return type == fxStartElement || type == fxEmptyElement; }

// The default index name: the table, "_", and the field text with every character outside
// 0-9, A-Z, a-z and "_" turned into "_".
std::string DerivedIndexName(const std::string& table, std::string_view fieldText) {
  // Table "Orders" with the field text "Id, Name DESC" gives "Orders_Id__Name_DESC": the comma and
  // the blank after it each become one "_". ReadTable still puts the result through CheckName.
  std::string name = table + "_";
  for (char c : fieldText) name += (IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_') ? c : '_';
  return name;
}

// Reads a text that someone else holds, without copying it.
class TTextViewStream : public TStream {
public:
  explicit TTextViewStream(std::string_view text) : FText(text) {}
  int64_t Read(void* buffer, int64_t count) override {
    // Seek may leave the position past the end, which makes the remainder negative; the outer max
    // turns that into a read of 0 bytes. With size 10, position 8 and count 4, 2 bytes are copied.
    const int64_t n = std::max<int64_t>(0, std::min<int64_t>(count, Size() - FPosition));
    if (n > 0) std::memcpy(buffer, FText.data() + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
  }
  int64_t Write(const void*, int64_t) override { throw EWriteError(SWriteError); }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    const int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? FPosition : Size();
    // Only a target before the start is refused. From the end, size 10 and offset -3 give position
    // 7.
    if (base + offset < 0) throw EStreamError(SReadError);
    FPosition = base + offset;
    return FPosition;
  }
  int64_t Size() override { return static_cast<int64_t>(FText.size()); }
  void SetSize(int64_t) override { throw EWriteError(SWriteError); }

private:
  std::string_view FText;
  int64_t FPosition = 0;
};

// Renders the readable script into the converter's lines.
class TXMLToSQLScriptTarget : public TXMLToSQLTarget {
public:
  // Each event is rendered by a virtual method of the converter, so an override in a subclass
  // changes the script without a change here.
  void Start(TXMLToSQL& converter) override { converter.AddStatement(converter.ScriptHeader()); }
  void CreateTable(TXMLToSQL& converter, const TXMLToSQLTable& table) override {
    converter.AddStatement(converter.BuildCreateTable(table));
  }
  void Insert(TXMLToSQL& converter, const TXMLToSQLTable& table, const std::vector<int>& columns,
              const std::vector<TSQLiteValue>& values) override {
    converter.AddStatement(converter.BuildInsert(table, columns, values));
  }
  void CreateIndex(TXMLToSQL& converter, const TXMLToSQLIndex& index) override {
    converter.AddStatement(converter.BuildCreateIndex(index));
  }
  void InsertForeignKey(TXMLToSQL& converter, const TXMLToSQLForeignKey& key) override {
    converter.AddStatement(converter.BuildForeignKeyInsert(key));
  }
  // The base footer is empty and AddStatement drops empty text, so no blank line ends the script
  // unless a subclass supplies a footer.
  void Finish(TXMLToSQL& converter) override { converter.AddStatement(converter.ScriptFooter()); }
};

std::string Literal(const TSQLiteValue& value) {
  switch (value.Kind) {
    case TSQLiteValue::vkInteger: return IntToStr(value.Integer);
    // SQL wants a dot here, whatever separator the XML's numbers were read with.
    case TSQLiteValue::vkReal: return FloatToStrDot(value.Real);
    // QuoteText turns an empty text into NULL, so a text value can also end up as NULL in the
    // script.
    case TSQLiteValue::vkText: return TXMLToSQL::QuoteText(value.Text);
    default: return "NULL";
  }
}

}  // namespace

bool IsValidSQLIdentifier(std::string_view name) {
  // The emptiness test has to come first, because name[0] is read right after it.
  if (name.empty() || !(IsAsciiLetter(name[0]) || name[0] == '_')) return false;
  for (char c : name)
    if (!(IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_')) return false;
  // substr stops at the end of a shorter name, so "sqlite" passes while "SQLite_x" is refused.
  return AsciiLower(name.substr(0, 7)) != "sqlite_";
}

int TXMLToSQLTable::FieldIndex(std::string_view name) const {
  // A linear search in definition order; the first match wins.
  for (size_t i = 0; i < Fields.size(); ++i)
    if (SameText(Fields[i]->Name, name)) return static_cast<int>(i);
  return -1;
}

// ---- TXMLToSQL -------------------------------------------------------------------------------

TXMLToSQL::TXMLToSQL()
    : FReader(std::make_unique<TFastXMLReader>()),
      FDecimalSeparator(FormatSettings().DecimalSeparator) {}

// Defined here because the header only forward-declares TFastXMLReader, and the unique_ptr needs
// the complete type to delete it.
TXMLToSQL::~TXMLToSQL() = default;

TDateTime TXMLToSQL::ConvertDateTime(std::string_view text) {
  const TDateTime value = ISOToDateTime(text);
  // 0 is the reader's answer for a text it cannot read; it stays 0 in any zone.
  if (value == 0 || !FConvertDates) return value;
  return UTCToLocalDateTime(value);
}

uint8_t TXMLToSQL::FieldTypeCode(std::string_view word) {
  const std::string w = AsciiLower(word);
  // rfind with position 0 is a starts-with test, so "varchar(255)" counts as text; "decimal(10,2)"
  // is matched the same way below.
  if (w == "string" || w == "char" || w == "text" || w.rfind("varchar", 0) == 0) return xtText;
  if (w == "integer" || w == "int") return xtInteger;
  if (w == "boolean") return xtBoolean;
  if (w == "float" || w == "double" || w == "extended" || w == "real" || w.rfind("decimal", 0) == 0)
    return xtFloat;
  if (w == "date") return xtDate;
  if (w == "time") return xtTime;
  if (w == "datetime") return xtDateTime;
  // There is no fallback to text: any unlisted word, the empty one included, ends the conversion.
  throw EXMLToSQLError(Format(SXMLToSQLUnknownFieldType, {word}));
}

TSQLiteValue TXMLToSQL::ConvertValue(uint8_t code, std::string_view text) {
  TSQLiteValue value;
  ConvertValueInto(code, text, value);
  return value;
}

void TXMLToSQL::ConvertValueInto(uint8_t code, std::string_view text, TSQLiteValue& value) {
  // Every member set as a fresh value would have it.
  value.Integer = 0;
  value.Real = 0;
  // The groups must stay in step with ColumnType, which declares 2 to 5 as INTEGER and 6 and 9 to
  // 11 as REAL. The base FieldTypeCode returns neither 2 nor 4, but both are handled as integers
  // here too.
  switch (code) {
    case 2:
    case 3:
    case 4:
      value.Integer = StrToInt64(text);
      value.Kind = TSQLiteValue::vkInteger;
      value.Text.clear();
      return;
    case 5:
      // "TRUE" stores 1 and "False" keeps the 0 set above. Anything else must be a whole number,
      // so "1" is accepted and "yes" raises.
      if (EqualsAsciiNoCase(text, "true"))
        value.Integer = 1;
      else if (!EqualsAsciiNoCase(text, "false"))
        value.Integer = StrToInt64(text);
      value.Kind = TSQLiteValue::vkInteger;
      value.Text.clear();
      return;
    case 6:
      // Copied on every call, so a separator set between two conversions takes effect. With ','
      // the text "1,5" is read as 1.5.
      FFloatSettings.DecimalSeparator = FDecimalSeparator;
      value.Real = static_cast<double>(StrToFloat(text, FFloatSettings));
      value.Kind = TSQLiteValue::vkReal;
      value.Text.clear();
      return;
    case 9:
    case 10:
    case 11:
      // With the base ConvertDateTime, a date that cannot be read is stored as 0 and the
      // conversion goes on, unlike a malformed number, which raises.
      value.Real = ConvertDateTime(text);
      value.Kind = TSQLiteValue::vkReal;
      value.Text.clear();
      return;
    default:
      value.Kind = TSQLiteValue::vkText;
      value.Text.assign(text);
      return;
  }
}

std::string TXMLToSQL::FormatValue(uint8_t code, std::string_view text) {
  return Literal(ConvertValue(code, text));
}

std::string TXMLToSQL::QuoteText(std::string_view text) {
  if (text.empty()) return "NULL";
  std::string out = "'";
  for (char c : text) {
    // A quote is written twice, so O'Brien becomes 'O''Brien' and the literal does not end early.
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

std::string TXMLToSQL::BuildCreateTable(const TXMLToSQLTable& table) {
  // A column list may not be empty in SQL, so a table without fields yields no statement;
  // AddStatement then adds no line.
  if (table.Fields.empty()) return {};
  std::string columns;
  for (const auto& field : table.Fields) {
    if (!columns.empty()) columns += ", ";
    columns += QuoteIdentifier(field->Name) + " " + ColumnType(field->TypeCode);
  }
  return "CREATE TABLE " + QuoteIdentifier(table.Name) + " (" + columns + "); ";
}

std::string TXMLToSQL::BuildInsert(const TXMLToSQLTable& table, const std::vector<int>& columns,
                                   const std::vector<TSQLiteValue>& values) {
  if (columns.empty()) return {};
  std::string names;
  std::string literals;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) {
      names += ", ";
      literals += ", ";
    }
    // The field is found through columns[i], but its value is at values[i]. With columns {0, 2},
    // the names come from fields 0 and 2 and the literals from values 0 and 1.
    names += QuoteIdentifier(table.Fields[static_cast<size_t>(columns[i])]->Name);
    literals += Literal(values[i]);
  }
  return "INSERT INTO " + QuoteIdentifier(table.Name) + " (" + names + ") VALUES (" + literals +
         "); ";
}

std::string TXMLToSQL::BuildCreateIndex(const TXMLToSQLIndex& index) {
  std::string columns;
  for (const auto& column : index.Columns) {
    if (!columns.empty()) columns += ", ";
    columns += QuoteIdentifier(column.Column);
    // Appended without quoting: ParseIndexColumns sets Order to nothing but "ASC" or "DESC", or
    // leaves it empty.
    if (!column.Order.empty()) columns += " " + column.Order;
  }
  return "CREATE INDEX " + QuoteIdentifier(index.Name) + " ON " + QuoteIdentifier(index.Table->Name) +
         " (" + columns + "); ";
}

std::string TXMLToSQL::BuildForeignKeyInsert(const TXMLToSQLForeignKey& key) {
  // The four names are stored as text, not used as identifiers, so the foreign table need not be
  // one this document defines.
  return "INSERT INTO private_ForeignKeys (tablename, fieldname, foreigntablename, "
         "foreignfieldname) VALUES (" +
         QuoteText(key.TableName) + ", " + QuoteText(key.FieldName) + ", " +
         QuoteText(key.ForeignTableName) + ", " + QuoteText(key.ForeignFieldName) + "); ";
}

std::string TXMLToSQL::ScriptHeader() {
  // This must be the first statement, since the foreign-key rows at the end of the script are
  // inserted into this table.
  return "CREATE TABLE private_ForeignKeys (tablename varchar(255), fieldname varchar(255), "
         "foreigntablename varchar(255), foreignfieldname varchar(255)); ";
}

std::string TXMLToSQL::ScriptFooter() { return {}; }

void TXMLToSQL::AddStatement(std::string statement) {
  if (!statement.empty()) FLines.push_back(std::move(statement));
}

std::string TXMLToSQL::GetScript() const {
  std::string script;
  for (const std::string& line : FLines) {
    script += line;
    script += "\r\n";
  }
  return script;
}

void TXMLToSQL::Convert() {
  // ConvertInto resets its other state but not the lines; without this a second Convert would
  // append to the previous script.
  FLines.clear();
  TXMLToSQLScriptTarget target;
  ConvertInto(target);
}

void TXMLToSQL::ConvertInto(TXMLToSQLTarget& target) {
  // FDeferred, FTablesByNodeName, FRowAttributes and FLastRowTable all refer to objects owned by
  // FTables, so they are emptied together with it. A leftover FLastRowTable would let FindRowTable
  // return a table that has been freed.
  FDeferred.clear();
  FTables.clear();
  FTablesByNodeName.clear();
  FRowAttributes.clear();
  FLastRowName.clear();
  FLastRowTable = nullptr;

  target.Start(*this);
  TTextViewStream text(FXMLText);
  TStream& stream = FXMLStream != nullptr ? *FXMLStream : text;
  // Rewinds a caller's stream, so converting it a second time reads it whole again.
  stream.SetPosition(0);
  FReader->SetChunkSize(1 << 16);
  FReader->SetStream(&stream);
  // Takes the stream away from the reader on every way out, exceptions included. The reader
  // outlives this call, whereas text is a local; detach is declared after text and is therefore
  // destroyed before it.
  struct TDetach {
    TFastXMLReader& Reader;
    ~TDetach() { Reader.SetStream(nullptr); }
  } detach{*FReader};
  while (FReader->Read()) {
    // An empty section element is passed over, because the section methods would search for an end
    // tag that never comes. Enclosing elements are simply stepped through, so sections may stand
    // at any depth and occur more than once.
    if (FReader->NodeType() != fxStartElement) continue;
    const std::string& name = FReader->GetNodeName();
    if (name == "TableDefinitions")
      ReadDefinitions(target);
    else if (name == "TableData")
      ReadData(target);
  }

  // Reached only once the whole document has been read. An exception on the way leaves out the
  // indexes, the foreign keys and Finish.
  for (const TDeferred& deferred : FDeferred) {
    if (deferred.IsIndex)
      target.CreateIndex(*this, deferred.Index);
    else
      target.InsertForeignKey(*this, deferred.Key);
  }
  target.Finish(*this);
}

void TXMLToSQL::CheckName(const char* kind, const std::string& name) const {
  if (!IsValidSQLIdentifier(name)) throw EXMLToSQLError(Format(SXMLToSQLInvalidName, {kind, name}));
}

void TXMLToSQL::ReadDefinitions(TXMLToSQLTarget& target) {
  while (FReader->Read()) {
    const TFastXMLNodeType type = FReader->NodeType();
    if (!IsElement(type)) continue;
    const std::string& name = FReader->GetNodeName();
    // Tested before the node kind, so the end tag stops the loop here.
    if (name == "TableDefinitions") return;
    if (IsOpening(type) && name == "Table") ReadTable(target, type == fxEmptyElement);
  }
}

void TXMLToSQL::ReadTable(TXMLToSQLTarget& target, bool empty) {
  auto table = std::make_unique<TXMLToSQLTable>();
  // Attributes belong to the current node, so they are taken before the first Read below moves on.
  table->Name = FReader->GetAttribute("name");
  table->NodeName = FReader->GetAttribute("nodename");
  // Without a nodename, rows are elements named like the table itself.
  if (table->NodeName.empty()) table->NodeName = table->Name;
  CheckName("table", table->Name);
  // The place the table is about to take in FTables; it also selects its entry in FRowAttributes.
  table->Ordinal = static_cast<int>(FTables.size());

  // Positions rather than pointers, because FDeferred may move its elements as it grows.
  std::vector<size_t> ownIndexes;
  if (!empty) {
    while (FReader->Read()) {
      const TFastXMLNodeType type = FReader->NodeType();
      if (!IsElement(type)) continue;
      const std::string& name = FReader->GetNodeName();
      if (name == "Table") break;
      // The end tags of Index and ForeignKey arrive here, since those elements are not read to
      // their ends; ReadField consumes its own.
      if (!IsOpening(type)) continue;
      if (name == "Field") {
        ReadField(*table, type == fxEmptyElement);
      } else if (name == "Index") {
        TDeferred deferred;
        deferred.IsIndex = true;
        deferred.Index.FieldText = FReader->GetAttribute("field");
        deferred.Index.Name = FReader->GetAttribute("name");
        if (deferred.Index.Name.empty())
          deferred.Index.Name = DerivedIndexName(table->Name, deferred.Index.FieldText);
        // This address stays valid when the unique_ptr is moved into FTables later, as the table
        // object itself does not move.
        deferred.Index.Table = table.get();
        ownIndexes.push_back(FDeferred.size());
        FDeferred.push_back(std::move(deferred));
      } else if (name == "ForeignKey") {
        TDeferred deferred;
        deferred.Key.TableName = table->Name;
        deferred.Key.FieldName = FReader->GetAttribute("field");
        deferred.Key.ForeignTableName = FReader->GetAttribute("foreigntable");
        deferred.Key.ForeignFieldName = FReader->GetAttribute("foreignfield");
        FDeferred.push_back(std::move(deferred));
      }
    }
  }

  // The columns are all known now, so the indexes can be checked against them.
  for (size_t i : ownIndexes) {
    CheckName("index", FDeferred[i].Index.Name);
    ParseIndexColumns(FDeferred[i].Index);
  }

  TXMLToSQLTable* raw = table.get();
  FTables.push_back(std::move(table));
  // The fields must be complete by now and their attribute names must not change afterwards:
  // FRowAttributes keeps views of them.
  AddRowAttributes(*raw);
  // The first table defined with a row name keeps it.
  FTablesByNodeName.emplace(AsciiLower(raw->NodeName), raw);
  FLastRowName.clear();
  FLastRowTable = nullptr;
  // Comes last, so a table with a refused name, type or index raises before the target hears of
  // it.
  target.CreateTable(*this, *raw);
}

void TXMLToSQL::ReadField(TXMLToSQLTable& table, bool empty) {
  auto field = std::make_unique<TXMLToSQLField>();
  field->Name = FReader->GetAttribute("name");
  CheckName("column", field->Name);
  field->AttributeName = FReader->GetAttribute("nodename");
  // Without a nodename, the value is read from the attribute named like the column.
  if (field->AttributeName.empty()) field->AttributeName = field->Name;
  field->TypeCode = FieldTypeCode(FReader->GetAttribute("type"));
  if (!empty) {
    while (FReader->Read()) {
      const TFastXMLNodeType type = FReader->NodeType();
      if (!IsElement(type)) continue;
      const std::string& name = FReader->GetNodeName();
      if (name == "Field") break;
      if (IsOpening(type) && name == "Translation")
        field->Translations.emplace_back(FReader->GetAttribute("oldvalue"),
                                         FReader->GetAttribute("newvalue"));
    }
  }
  table.Fields.push_back(std::move(field));
}

// Splits the field text at commas and resolves each item against the table. "id, name desc" on a
// table with columns Id and Name gives Id without an order and Name with "DESC".
void TXMLToSQL::ParseIndexColumns(TXMLToSQLIndex& index) const {
  auto refuse = [&index]() {
    return EXMLToSQLError(
        Format(SXMLToSQLInvalidIndexFields, {index.Name, index.Table->Name, index.FieldText}));
  };
  index.Columns.clear();
  std::string_view rest = index.FieldText;
  for (;;) {
    const size_t comma = rest.find(',');
    // For the last item comma is npos, and substr then takes everything that is left.
    std::string_view item = TrimBlanks(rest.substr(0, comma));
    TXMLToSQLIndexColumn column;
    size_t nameEnd = 0;
    while (nameEnd < item.size() && !IsBlank(item[nameEnd])) ++nameEnd;
    const std::string_view name = item.substr(0, nameEnd);
    const std::string_view order = TrimBlanks(item.substr(nameEnd));
    // Everything after the name must be one word, so "Name ASC x" is refused because its order
    // reads "ASC x".
    if (!order.empty()) {
      if (SameText(order, "ASC"))
        column.Order = "ASC";
      else if (SameText(order, "DESC"))
        column.Order = "DESC";
      else
        throw refuse();
    }
    const int field = IsValidSQLIdentifier(name) ? index.Table->FieldIndex(name) : -1;
    // This also catches empty items: an empty field text, a doubled comma or a trailing one all
    // give an empty name.
    if (field < 0) throw refuse();
    // Takes the table's spelling of the name instead of the one in the index.
    column.Column = index.Table->Fields[static_cast<size_t>(field)]->Name;
    index.Columns.push_back(std::move(column));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
}

void TXMLToSQL::ReadData(TXMLToSQLTarget& target) {
  while (FReader->Read()) {
    const TFastXMLNodeType type = FReader->NodeType();
    if (!IsElement(type)) continue;
    if (FReader->NodeNameView() == "TableData") return;
    // Every opening element inside the section is tried as a row, nested ones too; InsertRow skips
    // those whose name belongs to no table.
    if (IsOpening(type)) InsertRow(target);
  }
}

const TXMLToSQLTable* TXMLToSQL::FindRowTable(std::string_view nodeName) {
  // A shortcut for runs of rows of one table. It compares with exact case, so another spelling of
  // the same name goes through the lower-case map below; names that are not found are not
  // remembered.
  if (FLastRowTable != nullptr && nodeName == FLastRowName) return FLastRowTable;
  const auto it = FTablesByNodeName.find(AsciiLower(nodeName));
  if (it == FTablesByNodeName.end()) return nullptr;
  FLastRowName = nodeName;
  FLastRowTable = it->second;
  return FLastRowTable;
}

// Groups fields by the attribute they read. Fields 0, 1 and 2 reading "x", "y" and "x" give Names
// {"x", "y"} and Fields {{0, 2}, {1}}.
void TXMLToSQL::AddRowAttributes(const TXMLToSQLTable& table) {
  if (FRowAttributes.size() <= static_cast<size_t>(table.Ordinal))
    FRowAttributes.resize(static_cast<size_t>(table.Ordinal) + 1);
  TRowAttributes& row = FRowAttributes[static_cast<size_t>(table.Ordinal)];
  row = {};
  for (size_t i = 0; i < table.Fields.size(); ++i) {
    const std::string_view name = table.Fields[i]->AttributeName;
    const size_t at = static_cast<size_t>(std::find(row.Names.begin(), row.Names.end(), name) - row.Names.begin());
    // find returned the end, so the name is new; Names and Fields grow together to keep their
    // indexes equal.
    if (at == row.Names.size()) {
      row.Names.push_back(name);
      row.Fields.emplace_back();
    }
    row.Fields[at].push_back(static_cast<int>(i));
  }
}

void TXMLToSQL::InsertRow(TXMLToSQLTarget& target) {
  const TXMLToSQLTable* table = FindRowTable(FReader->NodeNameView());
  if (table == nullptr) return;
  FRowColumns.clear();
  const size_t fields = table->Fields.size();
  // Each value is converted into the place it takes in the row, into the memory that place
  // kept from the row before (or that the target handed back).
  if (FRowValues.size() < fields) FRowValues.resize(fields);
  // One pass over the row's markup for all fields: each takes the first non-empty value of its
  // attribute, as a search for it would find.
  FRawValues.assign(fields, std::string_view());
  FReader->GetRawAttributes(FRawAttributes);
  TRowAttributes& row = FRowAttributes[static_cast<size_t>(table->Ordinal)];
  // Only grows; -1 marks a position where no name has been found yet.
  if (row.NameAt.size() < FRawAttributes.size()) row.NameAt.resize(FRawAttributes.size(), -1);
  const size_t names = row.Names.size();
  for (size_t k = 0; k < FRawAttributes.size(); ++k) {
    const auto& [name, raw] = FRawAttributes[k];
    // An empty view in FRawValues means "no value yet", so empty attributes are passed over and a
    // later one of the same name can still supply the value.
    if (raw.empty() || name.empty()) continue;
    // Rows of a table nearly always list their attributes in the same order: the name found at
    // this place in the last row is tried first.
    int found = row.NameAt[k];
    // The remembered name is only a guess and is compared before use. With Names {"Id", "Name"}, a
    // row lacking Id has Name at position 0; the guess "Id" fails, the search finds 1, and
    // NameAt[0] becomes 1.
    if (found < 0 || row.Names[static_cast<size_t>(found)] != name) {
      found = -1;
      for (size_t j = 0; j < names; ++j)
        if (row.Names[j] == name) {
          found = static_cast<int>(j);
          break;
        }
      // No field reads this attribute, so it is ignored.
      if (found < 0) continue;
      row.NameAt[k] = found;
    }
    for (const int i : row.Fields[static_cast<size_t>(found)])
      if (FRawValues[static_cast<size_t>(i)].empty()) FRawValues[static_cast<size_t>(i)] = raw;
  }
  for (size_t i = 0; i < fields; ++i) {
    const TXMLToSQLField& field = *table->Fields[i];
    // Read where it stands; only a value with an entity needs a decoded copy (the plain
    // reader's decoding, into memory kept from value to value).
    std::string_view value = FRawValues[i];
    if (value.find('&') != std::string_view::npos) {
      XMLDecodeInto(FDecoded, value);
      // This view holds only until the next value is decoded into FDecoded, so the value has to be
      // converted within this pass of the loop.
      value = FDecoded;
    }
    // Before the emptiness test: an empty old value supplies a value for rows without one.
    for (const auto& [oldValue, newValue] : field.Translations) {
      if (SameText(oldValue, value)) {
        value = newValue;
        // One translation at most is applied: with A to B and B to C, the value A ends as B.
        break;
      }
    }
    // The column is left out of the insert. A translation to an empty text has the same effect.
    if (value.empty()) continue;
    // FRowColumns.size() is the next free place, so values are packed without gaps: if only fields
    // 0 and 2 have values, they land in places 0 and 1.
    ConvertValueInto(field.TypeCode, value, FRowValues[FRowColumns.size()]);
    FRowColumns.push_back(static_cast<int>(i));
  }
  // A row without a single value produces no insert at all.
  if (FRowColumns.empty()) return;
  // Cuts off places left from a wider row, so that values and columns match one to one. The target
  // may change the number again, which is why the size is checked anew for each row.
  FRowValues.resize(FRowColumns.size());
  target.InsertTaking(*this, *table, FRowColumns, FRowValues);
}

// ---- TXMLToSQLite ----------------------------------------------------------------------------

std::string TXMLToSQLite::ColumnType(uint8_t code) {
  // Codes outside both ranges, such as 7 and 8, are TEXT, just as ConvertValueInto stores them as
  // text.
  if (code >= 2 && code <= 5) return "INTEGER";
  if (code == 6 || (code >= 9 && code <= 11)) return "REAL";
  return "TEXT";
}
