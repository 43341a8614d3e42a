#pragma once
// The record import behind the import list view: the target fields, the records built from the
// rows of a delimited text, the column mapping with its automatic guess from a header line and
// its checks, and the import loop that hands each record to its owner. No widget here: the list
// view frame shows this model.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The namespace every text of the import list view is translated in.
inline constexpr const char* SImportListViewNamespace = "TFrameQVImportListView";

inline constexpr const char* SErrorStartIndexOutOfBounds =
    "_CErrorStartIndexOutOfBounds|Please specify a start index no less than zero and no more than the record "
    "count.";
inline constexpr const char* SCaptionIgnore = "_CCaptionIgnore|< Ignore >";
inline constexpr const char* SErrorFieldAlreadySpecified =
    "_CErrorFieldAlreadySpecified|The field \"%s\" has been specified more than once.  All fields can only be "
    "specified once.  Please correct the error and try again.";
inline constexpr const char* SErrorMissingRequiredFields =
    "_CErrorMissingRequiredFields|The importation must specify the \"%s\" field.  Select the field type by "
    "clicking on the column header of each field.";
inline constexpr const char* SErrorNoItemsToImport =
    "_CErrorNoItemsToImport|There are no records to import.  Please adjust the settings and try again.";
inline constexpr const char* SPromptValidatingRecords = "_CPromptValidatingRecords|Validating Records";
inline constexpr const char* STextValidatingRecords =
    "_CTextValidatingRecords|Please wait while the records are validated...";
inline constexpr const char* SErrorNoValueForRequiredField =
    "_CErrorNoValueForRequiredField|No value is specified for the required field \"%s\".";
inline constexpr const char* SDefaultErrorMessage = "_CDefaultErrorMessage|No additional information provided.";
inline constexpr const char* SFormatErrorMessage = "_CFormatErrorMessage|Record #%d: %s";
inline constexpr const char* SCaptionConfirmation = "_CCaptionConfirmation|Invalid Records";
inline constexpr const char* SPromptConfirmation =
    "_CPromptConfirmation|There are %d records that cannot be imported.  Detailed information about each record "
    "is available below.";
inline constexpr const char* SPromptPostConfirmation =
    "_CPromptPostConfirmation|Would you like to import the remaining %d records?";
inline constexpr const char* SCaptionNoValidRecords = "_CCaptionNoValidRecords|Invalid Records";
inline constexpr const char* SPromptNoValidRecords =
    "_CPromptNoValidRecords|There are %d records that cannot be imported.  Detailed information about each "
    "record is available below.";
inline constexpr const char* SPromptPostNoValidRecords =
    "_CPromptPostNoValidRecords|No records can be imported.  Please correct the importation and try again.";

// A text of the import list view in the current language.
std::string TranslateImportText(const std::string& literal);

// The values of a delimited line, left to right. A value that starts with the qualifier is
// quoted: a doubled qualifier inside stands for one, a single one ends the quoting (what follows
// up to the next delimiter still belongs to the value). A delimiter at the very end adds no empty
// value; an empty line or an empty delimiter gives none. The list view trims every value of
// blanks and control characters; the older import frame keeps them (trim false).
std::vector<std::string> SplitLine(std::string_view line, std::string_view delimiter, std::string_view qualifier,
                                   bool trim = true);

// A target field of the import.
class TFrameQVImportField {
public:
  TFrameQVImportField() = default;
  TFrameQVImportField(std::string name, std::string caption, bool required);
  virtual ~TFrameQVImportField() = default;

  // The key written into records.
  std::string Name;
  // Shown in menus and messages.
  std::string Caption;
  bool Required = false;
  std::string DefaultValue;
};

// The fields, owned, keyed by name without regard to case.
class TFrameQVImportFieldList {
public:
  // The new field, without a default.
  TFrameQVImportField* AddField(const std::string& name, const std::string& caption, bool required);
  TFrameQVImportField* AddFieldObject(std::unique_ptr<TFrameQVImportField> field);
  int Count() const { return static_cast<int>(FFields.size()); }
  TFrameQVImportField* GetField(int index) const;
  int IndexOfName(std::string_view name) const;
  TFrameQVImportField* FieldByName(std::string_view name) const;
  // The first field whose caption equals the text, without regard to case.
  TFrameQVImportField* FieldByCaption(std::string_view text) const;
  void ClearFields() { FFields.clear(); }

private:
  std::vector<std::unique_ptr<TFrameQVImportField>> FFields;
};

// One value of a record.
class TFrameQVImportRecordField {
public:
  TFrameQVImportRecordField(const TFrameQVImportField* field, std::string value)
      : Field(field), Value(std::move(value)) {}
  // Not owned.
  const TFrameQVImportField* Field;
  std::string Value;
  // The value, or the field's default when the value is empty.
  std::string EffectiveValue() const;
  bool HasValue() const { return !EffectiveValue().empty(); }
};

// The field values of one row, keyed by field name without regard to case.
class TFrameQVImportRecord {
public:
  explicit TFrameQVImportRecord(int rowNumber = 0) : RowNumber(rowNumber) {}

  // The row's index in the list view.
  int RowNumber;
  TFrameQVImportRecordField& AddFieldValue(const TFrameQVImportField* field, const std::string& value);
  int Count() const { return static_cast<int>(FValues.size()); }
  const TFrameQVImportRecordField& FieldAt(int index) const;
  const TFrameQVImportRecordField* FindField(std::string_view name) const;
  // The stored value; empty when the field has none.
  std::string GetValue(std::string_view name) const;

private:
  std::vector<std::unique_ptr<TFrameQVImportRecordField>> FValues;
};

// The data of one row: its values, split once from its line when the row is made, and whether
// the row's texts were handed to the list view yet.
struct TImportListItemData {
  std::vector<std::string> Values;
  bool Filled = false;
};

// The outcome of the import loop.
struct TQVImportOutcome {
  int ValidCount = 0;
  int InvalidCount = 0;
  // "Record #n: message" per invalid row.
  std::vector<std::string> Messages;
};

using TImportRecordHandler = std::function<void(TFrameQVImportRecord& record, bool& accept)>;

class TQVImportListModel {
public:
  TQVImportListModel() = default;

  // Copies the lines without the empty ones and rebuilds the rows and the mapping guess.
  void SetRecords(const std::vector<std::string>& lines, int startIndex, const std::string& delimiter,
                  const std::string& qualifier);
  // Keeps the rows, their values and the mapping, adding the skipped lines again or removing
  // rows at the top; returns the number of rows added at the top (negative: removed). Raises the
  // out-of-bounds message outside 0 to the line count.
  int SetStartIndex(int index);
  // One row per line from the start index on; the column count becomes the largest value count.
  void RebuildItems();
  // Mappings that name a field no longer in the field list become "< Ignore >".
  void DropStaleMappings();
  // Maps columns from the header line (the line before the start index, or line 0) when the
  // automatic mapping is on and no column is mapped yet.
  void AutoMapColumns();
  // Raises the translated message of the first fault: a field mapped twice, or a required field
  // that no column is mapped to.
  void ValidateMapping() const;

  // The record of a row: for each field in order, the row's value in the first column mapped to
  // it, or the field's default when none is; only non-empty values are kept.
  std::unique_ptr<TFrameQVImportRecord> BuildRecord(int row) const;
  // Builds and checks every row and hands the valid ones to the handler; progress gets the
  // percentage after each row. Invalid rows are collected, never raised.
  TQVImportOutcome ImportRows(const TImportRecordHandler& handler, const std::function<void(int)>& progress) const;

  const std::vector<std::string>& Lines() const { return FLines; }
  int StartIndex() const { return FStartIndex; }
  const std::string& Delimiter() const { return FDelimiter; }
  const std::string& TextQualifier() const { return FTextQualifier; }
  void SetDelimiter(const std::string& value) { FDelimiter = value; }
  void SetTextQualifier(const std::string& value) { FTextQualifier = value; }

  int ColumnCount() const { return static_cast<int>(FColumnFields.size()); }
  // The field name a column is mapped to; empty for "< Ignore >".
  const std::string& ColumnField(int column) const;
  void SetColumnField(int column, const std::string& fieldName);
  // The field's caption, or the translated "< Ignore >".
  std::string ColumnCaption(int column) const;
  int RowCount() const { return static_cast<int>(FRows.size()); }
  TImportListItemData& Row(int index) { return FRows.at(static_cast<size_t>(index)); }
  const TImportListItemData& Row(int index) const { return FRows.at(static_cast<size_t>(index)); }

  TFrameQVImportFieldList& FieldList() { return FFieldList; }
  const TFrameQVImportFieldList& FieldList() const { return FFieldList; }
  bool AutoMapHeader = true;

private:
  TImportListItemData MakeRow(int lineIndex) const;
  void GrowColumns(size_t count);

  std::vector<std::string> FLines;
  int FStartIndex = 0;
  std::string FDelimiter = ",";
  std::string FTextQualifier = "\"";
  std::vector<std::string> FColumnFields;
  std::deque<TImportListItemData> FRows;
  TFrameQVImportFieldList FFieldList;
};
