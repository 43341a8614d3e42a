#pragma once
// The pivot grid's data: the pivot document (pv:fields with their kinds, captions, formats and
// starting areas; pv:records with one attribute per field value) read into a typed table, and
// the pivot of that table by the fields placed in its row, column and data areas: one cell per
// row and column value, holding the sums of the data fields (the count of values for a data
// field that is not a number), with grand totals. The pivot is laid out as one grid of texts
// that the window shows, prints and exports alike.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"

QUARNEL_DECLARE_ERROR(EPivotGridError, EQuarnelError)

inline constexpr const char* PivotGridNamespace = "TFramePivotGrid";
inline constexpr const char* SPivotGrandTotal = "_CCaptionGrandTotal|Grand Total";
inline constexpr const char* SPivotInvalidValue = "_CErrorInvalidValue|'%s' is not a valid %s value for the field '%s'.";

enum class TPivotFieldKind { None, Integer, String, Float, Boolean, DateTime };
enum class TPivotArea { Hidden, Row, Column, Data, Filter };

struct TPivotField {
  std::string Name;
  std::string DisplayName;  // the name when the document gives none
  std::string Format;       // display format of numbers, as the document gives it
  TPivotFieldKind Kind = TPivotFieldKind::None;
  int Size = 0;
  TPivotArea Area = TPivotArea::Hidden;
  // Values left out of the pivot (by their text).
  std::set<std::string> Excluded;
};

struct TPivotValue {
  bool Null = true;
  std::string Text;   // as the record gave it (booleans "True"/"False")
  double Number = 0;  // integers, floats and booleans
};

// The area names of the document ("row", "column", "data", "filter"; others hidden).
TPivotArea PivotAreaOfName(const std::string& name);
const char* PivotAreaName(TPivotArea area);

struct TPivotCell {
  std::string Text;
  bool Header = false;
  bool Total = false;
  bool IsNumber = false;
  double Number = 0;
};

struct TPivotLayout {
  int HeaderRows = 0;
  int HeaderColumns = 0;
  std::vector<std::vector<TPivotCell>> Cells;  // rows of equal length
  int RowCount() const { return static_cast<int>(Cells.size()); }
  int ColumnCount() const { return Cells.empty() ? 0 : static_cast<int>(Cells.front().size()); }
};

class TPivotGridData {
public:
  // Reads a pivot document; the table and fields it had before go. A value its field's kind
  // cannot take raises EPivotGridError (and leaves an empty table).
  void LoadFromText(const std::string& text);

  std::vector<TPivotField>& Fields() { return FFields; }
  const std::vector<TPivotField>& Fields() const { return FFields; }
  int FieldIndex(const std::string& name) const;
  const std::vector<std::vector<TPivotValue>>& Records() const { return FRecords; }

  // The fields of an area in their order there.
  std::vector<int> AreaFields(TPivotArea area) const;
  // Moves a field into an area at a position among that area's fields (-1 at the end).
  void MoveField(int field, TPivotArea area, int position = -1);
  // The distinct value texts of a field, sorted as the pivot sorts them.
  std::vector<std::string> FieldValues(int field) const;

  // The pivot of the records that no field's filter excludes.
  TPivotLayout Layout() const;

  // The layout as files: a workbook (".xlsx" or ".xls" by the name), an HTML table, or XML.
  // An existing file is replaced.
  void ExportToExcel(const std::string& fileName, const std::string& title) const;
  // The layout as an HTML page (the HTML export's text, and what is printed).
  std::string HtmlText(const std::string& title) const;
  void ExportToHTML(const std::string& fileName, const std::string& title) const;
  void ExportToXML(const std::string& fileName, const std::string& title) const;

private:
  std::string FormatNumber(const TPivotField& field, double value) const;
  std::string ValueText(const TPivotField& field, const TPivotValue& value) const;
  bool Less(const TPivotField& field, const TPivotValue& a, const TPivotValue& b) const;

  std::vector<TPivotField> FFields;
  std::vector<int> FOrder;  // field positions in display order within their areas
  std::vector<std::vector<TPivotValue>> FRecords;
};
