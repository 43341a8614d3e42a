/*
 * Splits delimited lines into rows, maps columns to target fields and hands one record per row to
 * a handler. SetRecords keeps the lines, builds the rows, which also sets the column count, and
 * only then guesses a mapping from a header line. The mapping is a field name per column, empty
 * for an ignored one, and is looked up in the field list at each use. ImportRows does not call
 * ValidateMapping, so a caller that wants mapping faults raised must run it first.
 */
#include "client/shell/UnitFrameQVImportData.h"

#include <algorithm>
#include <exception>

#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

std::string TranslateImportText(const std::string& literal) { return Translate(SImportListViewNamespace, literal); }

// With a comma and a double quote, the line "a,b"c,d gives a,bc and d: the comma inside the quotes
// is kept, and the c after the closing quote joins the same value.
std::vector<std::string> SplitLine(std::string_view line, std::string_view delimiter, std::string_view qualifier,
                                   bool trim) {
  std::vector<std::string> values;
  if (line.empty() || delimiter.empty()) return values;
  // An empty text never matches, so an empty qualifier turns quoting off instead of looping
  // without progress. At the end of the line the comparison is against nothing and fails, so it
  // may be tested there.
  auto at = [&](size_t position, std::string_view text) {
    return !text.empty() && line.compare(position, text.size(), text) == 0;
  };
  size_t position = 0;
  const size_t length = line.size();
  while (position < length) {
    std::string value;
    if (at(position, qualifier)) {
      position += qualifier.size();
      while (position < length) {
        if (at(position, qualifier)) {
          position += qualifier.size();
          // A second qualifier right after the first means a literal one: "a""b" yields a"b, while
          // a lone qualifier ends the quoted part.
          if (!at(position, qualifier)) break;
          value.append(qualifier);
          position += qualifier.size();
        } else {
          value.push_back(line[position++]);
        }
      }
    }
    while (position < length && !at(position, delimiter)) value.push_back(line[position++]);
    if (position < length) position += delimiter.size();
    values.push_back(trim ? Trim(value) : std::move(value));
  }
  return values;
}

// ---- Fields ---------------------------------------------------------------------------------------

TFrameQVImportField::TFrameQVImportField(std::string name, std::string caption, bool required)
    : Name(std::move(name)), Caption(std::move(caption)), Required(required) {}

TFrameQVImportField* TFrameQVImportFieldList::AddField(const std::string& name, const std::string& caption,
                                                       bool required) {
  return AddFieldObject(std::make_unique<TFrameQVImportField>(name, caption, required));
}

// The list holds pointers, so a returned field stays valid while more are added, until
// ClearFields. The field must not be null, since the lookups read every entry they pass.
TFrameQVImportField* TFrameQVImportFieldList::AddFieldObject(std::unique_ptr<TFrameQVImportField> field) {
  FFields.push_back(std::move(field));
  return FFields.back().get();
}

TFrameQVImportField* TFrameQVImportFieldList::GetField(int index) const {
  if (index < 0 || index >= Count()) throw EStringListError(Format(SListIndexError, {index}));
  return FFields[static_cast<size_t>(index)].get();
}

int TFrameQVImportFieldList::IndexOfName(std::string_view name) const {
  for (int i = 0; i < Count(); ++i)
    if (AnsiSameText(FFields[static_cast<size_t>(i)]->Name, name)) return i;
  return -1;
}

TFrameQVImportField* TFrameQVImportFieldList::FieldByName(std::string_view name) const {
  const int index = IndexOfName(name);
  return index < 0 ? nullptr : FFields[static_cast<size_t>(index)].get();
}

TFrameQVImportField* TFrameQVImportFieldList::FieldByCaption(std::string_view text) const {
  for (const auto& field : FFields)
    if (AnsiSameText(field->Caption, text)) return field.get();
  return nullptr;
}

// ---- Records --------------------------------------------------------------------------------------

std::string TFrameQVImportRecordField::EffectiveValue() const {
  if (!Value.empty() || Field == nullptr) return Value;
  return Field->DefaultValue;
}

// The record stores the field pointer without owning it, so the field list must outlive the
// record.
TFrameQVImportRecordField& TFrameQVImportRecord::AddFieldValue(const TFrameQVImportField* field,
                                                               const std::string& value) {
  FValues.push_back(std::make_unique<TFrameQVImportRecordField>(field, value));
  return *FValues.back();
}

const TFrameQVImportRecordField& TFrameQVImportRecord::FieldAt(int index) const {
  if (index < 0 || index >= Count()) throw EStringListError(Format(SListIndexError, {index}));
  return *FValues[static_cast<size_t>(index)];
}

const TFrameQVImportRecordField* TFrameQVImportRecord::FindField(std::string_view name) const {
  for (const auto& value : FValues)
    if (value->Field != nullptr && AnsiSameText(value->Field->Name, name)) return value.get();
  return nullptr;
}

std::string TFrameQVImportRecord::GetValue(std::string_view name) const {
  const TFrameQVImportRecordField* field = FindField(name);
  return field ? field->Value : std::string();
}

// ---- The model ------------------------------------------------------------------------------------

TImportListItemData TQVImportListModel::MakeRow(int lineIndex) const {
  TImportListItemData row;
  row.Values = SplitLine(FLines[static_cast<size_t>(lineIndex)], FDelimiter, FTextQualifier);
  return row;
}

void TQVImportListModel::GrowColumns(size_t count) {
  if (count > FColumnFields.size()) FColumnFields.resize(count);
}

void TQVImportListModel::SetRecords(const std::vector<std::string>& lines, int startIndex,
                                    const std::string& delimiter, const std::string& qualifier) {
  FLines.clear();
  // Dropped empty lines do not count, so the start index refers to the kept lines and can differ
  // from the line number in the source.
  for (const std::string& line : lines)
    if (!line.empty()) FLines.push_back(line);
  FStartIndex = startIndex;
  FDelimiter = delimiter;
  FTextQualifier = qualifier;
  RebuildItems();
  DropStaleMappings();
  AutoMapColumns();
}

int TQVImportListModel::SetStartIndex(int index) {
  if (index < 0 || index > static_cast<int>(FLines.size()))
    throw EQuarnelError(TranslateImportText(SErrorStartIndexOutOfBounds));
  // The rows shown are the lines from the old start index (clamped) on.
  const int oldFirst = std::clamp(FStartIndex, 0, static_cast<int>(FLines.size()));
  int added = 0;
  if (index < oldFirst) {
    for (int line = oldFirst - 1; line >= index; --line) {
      FRows.push_front(MakeRow(line));
      GrowColumns(FRows.front().Values.size());
      ++added;
    }
  } else {
    for (int line = oldFirst; line < index && !FRows.empty(); ++line) {
      FRows.pop_front();
      --added;
    }
  }
  FStartIndex = index;
  AutoMapColumns();
  return added;
}

// Needed after SetDelimiter or SetTextQualifier, which leave the existing rows split the old way.
// Shrinking the column count discards the mappings of the lost columns, and with no rows all of
// them go.
void TQVImportListModel::RebuildItems() {
  FRows.clear();
  size_t columns = 0;
  for (int line = std::max(0, FStartIndex); line < static_cast<int>(FLines.size()); ++line) {
    FRows.push_back(MakeRow(line));
    columns = std::max(columns, FRows.back().Values.size());
  }
  FColumnFields.resize(columns);
  DropStaleMappings();
}

// Mappings are names, so clearing or changing the field list does not touch them; this brings both
// back in step.
void TQVImportListModel::DropStaleMappings() {
  for (std::string& field : FColumnFields)
    if (!field.empty() && FFieldList.FieldByName(field) == nullptr) field.clear();
}

void TQVImportListModel::AutoMapColumns() {
  if (!AutoMapHeader || FLines.empty()) return;
  for (const std::string& field : FColumnFields)
    if (!field.empty()) return;
  const int headerIndex = FStartIndex > 0 ? FStartIndex - 1 : 0;
  if (headerIndex >= static_cast<int>(FLines.size())) return;
  const std::vector<std::string> header =
      SplitLine(FLines[static_cast<size_t>(headerIndex)], FDelimiter, FTextQualifier);
  // The header may have more cells than any row; the extra ones have no column to map.
  for (size_t column = 0; column < header.size() && column < FColumnFields.size(); ++column)
    if (const TFrameQVImportField* field = FFieldList.FieldByCaption(header[column]))
      FColumnFields[column] = field->Name;
}

void TQVImportListModel::ValidateMapping() const {
  for (size_t column = 0; column < FColumnFields.size(); ++column) {
    const std::string& name = FColumnFields[column];
    if (name.empty()) continue;
    for (size_t other = column + 1; other < FColumnFields.size(); ++other) {
      if (!AnsiSameText(FColumnFields[other], name)) continue;
      const TFrameQVImportField* field = FFieldList.FieldByName(name);
      throw EQuarnelError(
          Format(TranslateImportText(SErrorFieldAlreadySpecified), {field ? field->Caption : name}));
    }
  }
  for (int i = 0; i < FFieldList.Count(); ++i) {
    const TFrameQVImportField* field = FFieldList.GetField(i);
    if (!field->Required) continue;
    // A default value does not excuse a required field here, although BuildRecord would fill it
    // in.
    const bool mapped = std::any_of(FColumnFields.begin(), FColumnFields.end(),
                                    [&](const std::string& name) { return AnsiSameText(name, field->Name); });
    if (!mapped) throw EQuarnelError(Format(TranslateImportText(SErrorMissingRequiredFields), {field->Caption}));
  }
}

const std::string& TQVImportListModel::ColumnField(int column) const {
  static const std::string none;
  if (column < 0 || column >= ColumnCount()) return none;
  return FColumnFields[static_cast<size_t>(column)];
}

void TQVImportListModel::SetColumnField(int column, const std::string& fieldName) {
  if (column < 0 || column >= ColumnCount()) return;
  FColumnFields[static_cast<size_t>(column)] = fieldName;
}

std::string TQVImportListModel::ColumnCaption(int column) const {
  const std::string& name = ColumnField(column);
  if (!name.empty())
    if (const TFrameQVImportField* field = FFieldList.FieldByName(name)) return field->Caption;
  return TranslateImportText(SCaptionIgnore);
}

std::unique_ptr<TFrameQVImportRecord> TQVImportListModel::BuildRecord(int row) const {
  auto record = std::make_unique<TFrameQVImportRecord>(row);
  const std::vector<std::string>& values = Row(row).Values;
  for (int i = 0; i < FFieldList.Count(); ++i) {
    const TFrameQVImportField* field = FFieldList.GetField(i);
    const auto column = std::find_if(FColumnFields.begin(), FColumnFields.end(),
                                     [&](const std::string& name) { return AnsiSameText(name, field->Name); });
    std::string value;
    // The default applies only to a field without a column. A mapped field whose cell is empty or
    // lies beyond a short row gets no entry: with a field on column index 2, the row a,b stores
    // nothing for it.
    if (column == FColumnFields.end()) {
      value = field->DefaultValue;
    } else {
      const auto index = static_cast<size_t>(column - FColumnFields.begin());
      if (index < values.size()) value = values[index];
    }
    if (!value.empty()) record->AddFieldValue(field, value);
  }
  return record;
}

TQVImportOutcome TQVImportListModel::ImportRows(const TImportRecordHandler& handler,
                                                const std::function<void(int)>& progress) const {
  TQVImportOutcome outcome;
  const int count = RowCount();
  for (int row = 0; row < count; ++row) {
    const std::unique_ptr<TFrameQVImportRecord> record = BuildRecord(row);
    std::string message;
    // One bad row must not stop the others: a std::exception raised by the check or the handler
    // becomes that row's message.
    try {
      for (int i = 0; i < FFieldList.Count(); ++i) {
        const TFrameQVImportField* field = FFieldList.GetField(i);
        if (!field->Required) continue;
        const TFrameQVImportRecordField* value = record->FindField(field->Name);
        if (value == nullptr || !value->HasValue())
          throw EQuarnelError(Format(TranslateImportText(SErrorNoValueForRequiredField), {field->Caption}));
      }
      // Preset to true, so a handler rejects a row only by clearing it or raising.
      bool accept = true;
      if (handler) handler(*record, accept);
      if (!accept) message = TranslateImportText(SDefaultErrorMessage);
    } catch (const std::exception& error) {
      message = error.what();
      // A handler that raises with no text still makes the row invalid.
      if (message.empty()) message = TranslateImportText(SDefaultErrorMessage);
    }
    // The message doubles as the validity flag, which is why the rejections above supply a text.
    if (message.empty()) {
      ++outcome.ValidCount;
    } else {
      ++outcome.InvalidCount;
      outcome.Messages.push_back(Format(TranslateImportText(SFormatErrorMessage), {row + 1, message}));
    }
    // The loop body runs only with rows, so count is not 0 here; three rows report 33, 67 and 100.
    // The call lies outside the try block, so an exception from progress ends the import.
    if (progress) progress(static_cast<int>(Round(100.0L * row / count)));
  }
  return outcome;
}
