#pragma once
// The older import that turns a delimited text or a worksheet into an XML fragment: one row
// element per line, one attribute per mapped column, invalid rows flagged for the owner. The
// preview rows, the column mapping kept by position and the building of the result live here;
// the frame only shows them.

#include <memory>
#include <string>
#include <vector>

#include "platform/xml/XmlDom.h"

inline constexpr const char* SImportFrameNamespace = "TFrameImport";

class TFrameImportField {
public:
  // Shown in column headers and messages.
  std::string Caption;
  // The attribute written into row elements.
  std::string AttributeName;
  // In characters; 0 = no limit.
  int MaxLength = 0;
  bool Required = false;
  bool Numeric = false;
  std::string DefaultValue;
};

class TFrameImportModel {
public:
  TFrameImportModel();
  ~TFrameImportModel();

  // Parses the result template and keeps the row element name; empties the lines.
  void Initialize(const std::string& resultXml, const std::string& rowElementName);

  TFrameImportField* AddField(const std::string& caption, const std::string& attributeName, int maxLength,
                              bool required, bool numeric, const std::string& defaultValue);
  void ClearFields() { FFields.clear(); }
  int FieldCount() const { return static_cast<int>(FFields.size()); }
  TFrameImportField* Field(int index) const;

  std::vector<std::string> Lines;
  std::string FileName;
  int StartRow = 1;
  std::string Delimiter = ",";
  std::string Qualifier = "\"";

  // Rows from the start row on (lines without values are skipped); columns keep the field index
  // their position had; with no row the column count stays.
  void RebuildPreview();
  // A new file keeps the mapping of the columns by position.
  void ResetForNewFile() { FColumnCount = 0; }
  // Every column to "< Ignore >".
  void ResetColumnMapping();

  int ColumnCount() const { return FColumnCount; }
  // -1 for "< Ignore >".
  int ColumnFieldIndex(int column) const;
  void SetColumnFieldIndex(int column, int fieldIndex);
  // The field's caption, or the translated "< Ignore >".
  std::string ColumnCaption(int column) const;
  int RowCount() const { return static_cast<int>(FRows.size()); }
  // Padded with empty texts up to the column count.
  const std::vector<std::string>& Row(int index) const { return FRows.at(static_cast<size_t>(index)); }

  // Raises the translated message of the first fault: a field in two columns, or a required
  // field without a default that no column is mapped to.
  void ValidateMapping() const;
  // A copy of the template filled with one row element per preview row.
  void BuildResult();
  std::string GetResultXml() const;
  TXMLNode Result() const { return FResult; }

private:
  std::string TranslateText(const std::string& literal) const;

  std::vector<std::unique_ptr<TFrameImportField>> FFields;
  std::string FRowElementName;
  TXMLNode FTemplate;
  TXMLNode FResult;
  int FColumnCount = 0;
  std::vector<int> FColumnFields;
  std::vector<std::vector<std::string>> FRows;
};

// The text cut to count characters (code points), never inside a character.
std::string CutToCharacters(const std::string& text, int count);
