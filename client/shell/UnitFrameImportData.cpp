/*
 * Turns lines of delimited text into XML rows. Initialize sets the template and the defaults,
 * RebuildPreview splits the lines into a table of equal-width rows, and each column is then mapped
 * to a field by its index, with -1 for an ignored column. ValidateMapping should pass before
 * BuildResult, which writes the mapped cells as attributes of one element per row into a copy of
 * the template.
 */
#include "client/shell/UnitFrameImportData.h"

#include <algorithm>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/shell/UnitFrameQVImportData.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

// Counts UTF-8 characters and not bytes, so a character is never split: "éa" cut to 1 keeps both
// bytes of "é". A text of count characters or fewer comes back whole; a count of 0 or less gives
// an empty string.
std::string CutToCharacters(const std::string& text, int count) {
  if (count <= 0) return {};
  size_t position = 0;
  int characters = 0;
  while (position < text.size()) {
    if (characters == count) return text.substr(0, position);
    ++position;
    // Continuation bytes belong to the character before them.
    while (position < text.size() && (static_cast<unsigned char>(text[position]) & 0xC0) == 0x80) ++position;
    ++characters;
  }
  return text;
}

TFrameImportModel::TFrameImportModel() = default;
TFrameImportModel::~TFrameImportModel() = default;

std::string TFrameImportModel::TranslateText(const std::string& literal) const {
  return Translate(SImportFrameNamespace, literal);
}

// Clears Lines and sets the first row, delimiter and qualifier to defaults, so the caller fills
// these in afterwards. The result stays empty until BuildResult runs.
void TFrameImportModel::Initialize(const std::string& resultXml, const std::string& rowElementName) {
  FRowElementName = rowElementName;
  FTemplate = LoadXML(resultXml);
  FResult = TXMLNode();
  Lines.clear();
  StartRow = 1;
  Delimiter = ",";
  Qualifier = "\"";
}

// The order of the calls gives the fields their indexes. The returned pointer stays valid as more
// fields are added, because the vector holds pointers and not the fields themselves.
TFrameImportField* TFrameImportModel::AddField(const std::string& caption, const std::string& attributeName,
                                               int maxLength, bool required, bool numeric,
                                               const std::string& defaultValue) {
  auto field = std::make_unique<TFrameImportField>();
  field->Caption = caption;
  field->AttributeName = attributeName;
  field->MaxLength = maxLength;
  field->Required = required;
  field->Numeric = numeric;
  field->DefaultValue = defaultValue;
  FFields.push_back(std::move(field));
  return FFields.back().get();
}

// An index out of range, -1 included, gives nullptr, which the mapping code reads as "ignore this
// column".
TFrameImportField* TFrameImportModel::Field(int index) const {
  if (index < 0 || index >= FieldCount()) return nullptr;
  return FFields[static_cast<size_t>(index)].get();
}

// Must run again after Lines, StartRow or the separators change. StartRow counts from 1: 3 skips
// two lines, and 0 or less starts at the first line. Lines that split into no values are left out.
void TFrameImportModel::RebuildPreview() {
  FRows.clear();
  for (int line = std::max(0, StartRow - 1); line < static_cast<int>(Lines.size()); ++line) {
    std::vector<std::string> values = SplitLine(Lines[static_cast<size_t>(line)], Delimiter, Qualifier, false);
    if (values.empty()) continue;
    FColumnCount = std::max(FColumnCount, static_cast<int>(values.size()));
    FRows.push_back(std::move(values));
  }
  // Columns already mapped keep their field, and new ones start as ignored. Short rows are padded
  // with empty cells: rows of 3 and 5 values both end with at least 5.
  FColumnFields.resize(static_cast<size_t>(FColumnCount), -1);
  for (auto& row : FRows) row.resize(static_cast<size_t>(FColumnCount));
}

void TFrameImportModel::ResetColumnMapping() { std::fill(FColumnFields.begin(), FColumnFields.end(), -1); }

int TFrameImportModel::ColumnFieldIndex(int column) const {
  if (column < 0 || column >= static_cast<int>(FColumnFields.size())) return -1;
  return FColumnFields[static_cast<size_t>(column)];
}

void TFrameImportModel::SetColumnFieldIndex(int column, int fieldIndex) {
  if (column < 0 || column >= static_cast<int>(FColumnFields.size())) return;
  FColumnFields[static_cast<size_t>(column)] = fieldIndex;
}

std::string TFrameImportModel::ColumnCaption(int column) const {
  if (const TFrameImportField* field = Field(ColumnFieldIndex(column))) return field->Caption;
  return TranslateText(SCaptionIgnore);
}

// Throws at the first problem: one field mapped to two columns, or a required field without a
// default that no column supplies. Ignored columns may repeat freely.
void TFrameImportModel::ValidateMapping() const {
  const int columns = static_cast<int>(FColumnFields.size());
  for (int column = 0; column < columns; ++column) {
    const TFrameImportField* field = Field(FColumnFields[static_cast<size_t>(column)]);
    if (field == nullptr) continue;
    for (int other = column + 1; other < columns; ++other)
      if (FColumnFields[static_cast<size_t>(other)] == FColumnFields[static_cast<size_t>(column)])
        throw EQuarnelError(Format(TranslateText(SErrorFieldAlreadySpecified), {field->Caption}));
  }
  for (int index = 0; index < FieldCount(); ++index) {
    const TFrameImportField* field = Field(index);
    if (!field->Required || !field->DefaultValue.empty()) continue;
    if (std::find(FColumnFields.begin(), FColumnFields.end(), index) == FColumnFields.end())
      throw EQuarnelError(Format(TranslateText(SErrorMissingRequiredFields), {field->Caption}));
  }
}

// Starts from a fresh copy of the template, so a second run does not add to the rows of the first.
// A row gets its element even if all its columns are ignored.
void TFrameImportModel::BuildResult() {
  FResult = FTemplate.CloneNode(true);
  for (const std::vector<std::string>& row : FRows) {
    const TXMLNode element = AppendElement(FResult, FRowElementName);
    for (int column = 0; column < static_cast<int>(row.size()); ++column) {
      const TFrameImportField* field = Field(ColumnFieldIndex(column));
      if (field == nullptr) continue;
      std::string text = row[static_cast<size_t>(column)];
      if (text.empty()) {
        // The row is kept but marked invalid; an empty cell of an optional field simply leaves the
        // attribute out.
        if (field->Required) SetAttribute(element, "invalid", "true");
        continue;
      }
      // A MaxLength of 0 means no limit, so it must not reach CutToCharacters, which would return
      // an empty text.
      if (field->MaxLength > 0) text = CutToCharacters(text, field->MaxLength);
      // The text is stored first. A numeric field that parses is then overwritten with its XML
      // form; one that does not keeps the text, and its row is marked invalid.
      SetAttribute(element, field->AttributeName, text);
      if (!field->Numeric) continue;
      Extended value = 0;
      if (TryStrToFloat(text, value, FormatSettings()))
        SetAttribute(element, field->AttributeName, FloatToXmlStr(value));
      else
        SetAttribute(element, "invalid", "true");
    }
  }
  // Rows without a required field's attribute take its default.
  for (const auto& field : FFields) {
    // Defaults of optional fields are never written.
    if (!field->Required) continue;
    for (TXMLNode node = FResult.FirstChild(); node; node = node.NextSibling())
      if (node.NodeName() == FRowElementName && !node.HasAttribute(field->AttributeName))
        SetAttribute(node, field->AttributeName, field->DefaultValue);
  }
}

std::string TFrameImportModel::GetResultXml() const { return FResult ? FResult.Xml() : std::string(); }
