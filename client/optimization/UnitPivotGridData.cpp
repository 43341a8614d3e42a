/*
 * Turns an XML list of typed fields and records into a pivot table and writes that table out.
 * LoadFromText fills the fields, the records (one value per field, at the field's index) and
 * FOrder, the display order of the fields, which MoveField rearranges along with a field's area.
 * Layout works from these afresh on each call: it drops filtered records, ranks the values, adds
 * up the sums and lays out a rectangle of cells. The Excel, HTML and XML exports each start from a
 * Layout and differ in how they write its cells. Values are matched by the text ValueText gives
 * them, so filters, headings and FieldValues agree on which values are the same.
 */
#include "client/optimization/UnitPivotGridData.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sheet/Workbook.h"
#include "platform/xml/XmlDom.h"

namespace {

std::string Text(const char* literal) { return Translate(PivotGridNamespace, literal); }

// Case is ignored. An unknown or missing type gives None, which later steps treat as text, except
// that the field's size limit is not applied to it.
TPivotFieldKind KindOfName(const std::string& name) {
  const std::string lower = AnsiLowerCase(name);
  if (lower == "integer") return TPivotFieldKind::Integer;
  if (lower == "string") return TPivotFieldKind::String;
  if (lower == "float") return TPivotFieldKind::Float;
  if (lower == "boolean") return TPivotFieldKind::Boolean;
  if (lower == "datetime") return TPivotFieldKind::DateTime;
  return TPivotFieldKind::None;
}

// Names the kind in the message for an invalid value; None falls under "string".
const char* KindName(TPivotFieldKind kind) {
  switch (kind) {
    case TPivotFieldKind::Integer: return "integer";
    case TPivotFieldKind::Float: return "float";
    case TPivotFieldKind::Boolean: return "boolean";
    case TPivotFieldKind::DateTime: return "datetime";
    default: return "string";
  }
}

// Booleans count as numbers, so false sorts before true and a sum gives the number of trues.
// DateTime does not: it is compared as text and counted instead of summed.
bool IsNumeric(TPivotFieldKind kind) {
  return kind == TPivotFieldKind::Integer || kind == TPivotFieldKind::Float || kind == TPivotFieldKind::Boolean;
}

// The first element of that name, in document order, that holds an element.
TXMLNode FirstWithContent(const TXMLNode& node, const std::string& name) {
  for (TXMLNode child = node.FirstChild(); child; child = child.NextSibling()) {
    if (child.NodeType() != NODE_ELEMENT) continue;
    if (child.NodeName() == name) {
      for (TXMLNode inner = child.FirstChild(); inner; inner = inner.NextSibling())
        if (inner.NodeType() == NODE_ELEMENT) return child;
    }
    // Descending before moving on to the next sibling is what gives document order. The start node
    // itself is not tested, so LoadFromText checks the root separately.
    if (const TXMLNode found = FirstWithContent(child, name)) return found;
  }
  return {};
}

// A null node gives an empty list, so a document without the wanted list loads as having no
// entries.
std::vector<TXMLNode> ChildrenNamed(const TXMLNode& node, const char* name) {
  std::vector<TXMLNode> children;
  for (TXMLNode child = node ? node.FirstChild() : TXMLNode(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT && child.NodeName() == name) children.push_back(child);
  return children;
}

// Answers false when the text does not fit the kind. By then Null is already cleared and Text set,
// so the caller must discard the value; LoadFromText raises an error.
bool ReadValue(TPivotFieldKind kind, const std::string& text, TPivotValue& value) {
  value.Null = false;
  value.Text = text;
  switch (kind) {
    case TPivotFieldKind::Integer: {
      int64_t number = 0;
      if (!TryStrToInt64(Trim(text), number)) return false;
      value.Number = static_cast<double>(number);
      // The text is rewritten from the number, so surrounding blanks are gone from it.
      value.Text = std::to_string(number);
      return true;
    }
    case TPivotFieldKind::Float: {
      double number = 0;
      TFormatSettings dot = FormatSettings();
      // The data always uses a dot, whatever the user's regional settings say.
      dot.DecimalSeparator = '.';
      // Infinity and NaN are refused: one of them would spoil every sum it enters, and NaN has no
      // place in a sort order.
      if (!TryStrToFloat(Trim(text), number, dot) || !std::isfinite(number)) return false;
      value.Number = number;
      return true;
    }
    case TPivotFieldKind::Boolean: {
      const std::string lower = AnsiLowerCase(Trim(text));
      if (lower == "true" || lower == "1") value.Number = 1;
      else if (lower == "false" || lower == "0") value.Number = 0;
      else return false;
      // "1" and "true" get the same text and so share one heading and one filter entry.
      value.Text = value.Number != 0 ? "True" : "False";
      return true;
    }
    // Strings, date-times and fields of kind None are taken as written, without a check.
    default:
      return true;
  }
}

// Texts with their runs of digits compared as numbers: "4. Coil" before "10. Tube".
bool NaturalLess(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const bool da = a[i] >= '0' && a[i] <= '9';
    const bool db = b[j] >= '0' && b[j] <= '9';
    // Both texts are at a run of digits. The runs are compared as a whole, by length and then by
    // digits, so no number is built that could overflow.
    if (da && db) {
      size_t ei = i, ej = j;
      while (ei < a.size() && a[ei] >= '0' && a[ei] <= '9') ++ei;
      while (ej < b.size() && b[ej] >= '0' && b[ej] <= '9') ++ej;
      // Leading zeros are skipped, but the last digit stays, so "000" is compared as "0".
      size_t si = i, sj = j;
      while (si + 1 < ei && a[si] == '0') ++si;
      while (sj + 1 < ej && b[sj] == '0') ++sj;
      // Without leading zeros the shorter run is the smaller number: "4" has one digit and "10"
      // two, so "4" comes first.
      if (ei - si != ej - sj) return ei - si < ej - sj;
      const int order = a.compare(si, ei - si, b, sj, ej - sj);
      if (order != 0) return order < 0;
      // Equal numbers, such as "007" and "7", decide nothing; the comparison goes on behind both
      // runs.
      i = ei;
      j = ej;
      continue;
    }
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    ++i;
    ++j;
  }
  // One text has run out, and the one with less left comes first. Equal remainders answer false,
  // as a sort's comparison must for equivalent texts.
  return a.size() - i < b.size() - j;
}

}  // namespace

// Hidden stands for both an empty and an unknown name; a caller that has to tell them apart must
// look at the name itself, as LoadFromText does.
TPivotArea PivotAreaOfName(const std::string& name) {
  const std::string lower = AnsiLowerCase(name);
  if (lower == "row") return TPivotArea::Row;
  if (lower == "column") return TPivotArea::Column;
  if (lower == "data") return TPivotArea::Data;
  if (lower == "filter") return TPivotArea::Filter;
  return TPivotArea::Hidden;
}

// Hidden gives an empty name, which PivotAreaOfName reads back as Hidden.
const char* PivotAreaName(TPivotArea area) {
  switch (area) {
    case TPivotArea::Row: return "row";
    case TPivotArea::Column: return "column";
    case TPivotArea::Data: return "data";
    case TPivotArea::Filter: return "filter";
    default: return "";
  }
}

// The old content is cleared first and the new one is built in local lists that are moved in at
// the end. When the XML or a value is refused, the grid is therefore empty, not half filled.
void TPivotGridData::LoadFromText(const std::string& text) {
  FFields.clear();
  FOrder.clear();
  FRecords.clear();
  const TXMLNode root = LoadXML(text);
  // The root itself may be the list.
  const auto find = [&](const char* name) {
    if (root.NodeName() == name) return root;
    return FirstWithContent(root, name);
  };
  std::vector<TPivotField> fields;
  for (const TXMLNode& element : ChildrenNamed(find("pv:fields"), "pv:field")) {
    TPivotField field;
    field.Name = element.GetAttribute("name");
    field.DisplayName = element.GetAttribute("displayname");
    if (field.DisplayName.empty()) field.DisplayName = field.Name;
    field.Format = element.GetAttribute("format");
    field.Kind = KindOfName(element.GetAttribute("type"));
    field.Size = StrToIntDef(element.GetAttribute("size"), 0);
    field.Area = PivotAreaOfName(element.GetAttribute("area"));
    // Another non-empty area starts in the rows, as the grid's default area.
    if (field.Area == TPivotArea::Hidden && !element.GetAttribute("area").empty()) field.Area = TPivotArea::Row;
    fields.push_back(std::move(field));
  }
  std::vector<std::vector<TPivotValue>> records;
  for (const TXMLNode& element : ChildrenNamed(find("pv:records"), "pv:record")) {
    // One slot per field, so a field's index also finds its value in the record. An absent
    // attribute leaves its slot as constructed.
    std::vector<TPivotValue> record(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
      if (!element.HasAttribute(fields[i].Name)) continue;
      const std::string value = element.GetAttribute(fields[i].Name);
      // For text fields an empty attribute is a value of its own; for the other kinds it is
      // handled like an absent one, since "" is no number or boolean.
      if (value.empty() && fields[i].Kind != TPivotFieldKind::String && fields[i].Kind != TPivotFieldKind::None) continue;
      if (!ReadValue(fields[i].Kind, value, record[i]))
        throw EPivotGridError(Format(Text(SPivotInvalidValue), {value, KindName(fields[i].Kind), fields[i].Name}));
      // A size of 0 means no limit. With size 3 "Steel" becomes "Ste", and texts that agree in the
      // kept part then fall under one heading.
      if (fields[i].Kind == TPivotFieldKind::String && fields[i].Size > 0 &&
          static_cast<int>(record[i].Text.size()) > fields[i].Size)
        record[i].Text = record[i].Text.substr(0, static_cast<size_t>(fields[i].Size));
    }
    records.push_back(std::move(record));
  }
  FFields = std::move(fields);
  FRecords = std::move(records);
  // From here on FOrder holds each field index exactly once; MoveField depends on that.
  for (size_t i = 0; i < FFields.size(); ++i) FOrder.push_back(static_cast<int>(i));
}

// The comparison is exact, including case; the first of several equal names wins, and an unknown
// name gives -1.
int TPivotGridData::FieldIndex(const std::string& name) const {
  for (size_t i = 0; i < FFields.size(); ++i)
    if (FFields[i].Name == name) return static_cast<int>(i);
  return -1;
}

// One FOrder serves all areas: the fields of an area come out in the relative order they have
// there.
std::vector<int> TPivotGridData::AreaFields(TPivotArea area) const {
  std::vector<int> fields;
  for (int index : FOrder)
    if (FFields[static_cast<size_t>(index)].Area == area) fields.push_back(index);
  return fields;
}

// Position counts among the other fields of the target area. With rows A, B, C, moving A to
// position 1 leaves B, C as the others and puts A before C: B, A, C. An index out of range is
// ignored.
void TPivotGridData::MoveField(int field, TPivotArea area, int position) {
  if (field < 0 || field >= static_cast<int>(FFields.size())) return;
  // The field must leave FOrder before AreaFields is asked below, or it would be counted among the
  // others when it stays in its area.
  FOrder.erase(std::find(FOrder.begin(), FOrder.end(), field));
  FFields[static_cast<size_t>(field)].Area = area;
  const std::vector<int> others = AreaFields(area);
  if (position < 0 || position >= static_cast<int>(others.size())) {
    // The end of FOrder is also the end of any area, so a negative or too large position makes the
    // field the last of its area.
    FOrder.push_back(field);
  } else {
    FOrder.insert(std::find(FOrder.begin(), FOrder.end(), others[static_cast<size_t>(position)]), field);
  }
}

// Empty values sort before all others. Numeric kinds compare by number, the rest by text with
// digit runs read as numbers.
bool TPivotGridData::Less(const TPivotField& field, const TPivotValue& a, const TPivotValue& b) const {
  if (a.Null != b.Null) return a.Null;
  if (IsNumeric(field.Kind)) return a.Number < b.Number;
  return NaturalLess(a.Text, b.Text);
}

// The field's own format wins. Otherwise integers show no decimals and other numbers up to ten,
// without trailing zeros: 2.50 becomes "2.5".
std::string TPivotGridData::FormatNumber(const TPivotField& field, double value) const {
  if (!field.Format.empty()) return FormatFloat(field.Format, value);
  if (field.Kind == TPivotFieldKind::Integer) return FormatFloat("0", value);
  return FormatFloat("0.##########", value);
}

std::string TPivotGridData::ValueText(const TPivotField& field, const TPivotValue& value) const {
  if (value.Null) return {};
  if (field.Kind == TPivotFieldKind::Integer || field.Kind == TPivotFieldKind::Float) return FormatNumber(field, value.Number);
  return value.Text;
}

// Goes through all records whatever the filters exclude, so an excluded value stays in the list. A
// field index out of range raises std::out_of_range.
std::vector<std::string> TPivotGridData::FieldValues(int field) const {
  std::vector<TPivotValue> values;
  const TPivotField& f = FFields.at(static_cast<size_t>(field));
  for (const auto& record : FRecords) values.push_back(record[static_cast<size_t>(field)]);
  // Sorting the values before turning them into texts puts 2 before 10; dropping repeats
  // afterwards keeps that order.
  std::stable_sort(values.begin(), values.end(), [&](const TPivotValue& a, const TPivotValue& b) { return Less(f, a, b); });
  std::vector<std::string> texts;
  for (const TPivotValue& value : values) {
    const std::string text = ValueText(f, value);
    if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(text);
  }
  return texts;
}

// Works in four steps: filter the records, rank the values of the row and column fields, add each
// record to its sums, then write header lines, one line per row key and the grand total line.
TPivotLayout TPivotGridData::Layout() const {
  const std::vector<int> rows = AreaFields(TPivotArea::Row);
  const std::vector<int> cols = AreaFields(TPivotArea::Column);
  const std::vector<int> data = AreaFields(TPivotArea::Data);

  // The records no filter leaves out.
  std::vector<const std::vector<TPivotValue>*> kept;
  for (const auto& record : FRecords) {
    bool keep = true;
    // Filters apply to every field with excluded values, whatever its area, and a single excluded
    // value drops the record.
    for (size_t i = 0; i < FFields.size() && keep; ++i)
      if (!FFields[i].Excluded.empty()) keep = FFields[i].Excluded.count(ValueText(FFields[i], record[i])) == 0;
    if (keep) kept.push_back(&record);
  }

  // Each field's values by rank: keys of ranks sort as the values do.
  std::map<int, std::vector<const TPivotValue*>> distinct;
  // The position of a value in its field's sorted list. The lists are built from the same kept
  // records that are looked up later, so -1 does not occur for them.
  const auto rankOf = [&](int field, const TPivotValue& value) {
    auto& list = distinct[field];
    const TPivotField& f = FFields[static_cast<size_t>(field)];
    const std::string text = ValueText(f, value);
    for (size_t i = 0; i < list.size(); ++i)
      if (ValueText(f, *list[i]) == text) return static_cast<int>(i);
    return -1;
  };
  // Merely naming the entry creates an empty list, which makes the loop below visit exactly the
  // row and column fields.
  for (int field : rows) distinct[field];
  for (int field : cols) distinct[field];
  for (auto& [field, list] : distinct) {
    const TPivotField& f = FFields[static_cast<size_t>(field)];
    for (const auto* record : kept) {
      const TPivotValue& value = (*record)[static_cast<size_t>(field)];
      const std::string text = ValueText(f, value);
      bool seen = false;
      for (const TPivotValue* other : list) seen = seen || ValueText(f, *other) == text;
      // The list points into FRecords, which does not change while Layout runs.
      if (!seen) list.push_back(&value);
    }
    // Once sorted, the index is the rank: the values 10, 2, 10 give the list 2, 10 and the ranks
    // 1, 0, 1.
    std::stable_sort(list.begin(), list.end(),
                     [&](const TPivotValue* a, const TPivotValue* b) { return Less(f, *a, *b); });
  }

  using TKey = std::vector<int>;
  struct TSums {
    std::vector<double> Values;
    std::vector<int> Counts;  // values that were not empty
  };
  const size_t dataCount = data.size();
  // Maps and sets of rank vectors iterate in lexicographic order, first field first, which is the
  // order the table is shown in.
  std::map<std::pair<TKey, TKey>, TSums> cells;
  std::map<TKey, TSums> rowTotals, colTotals;
  TSums grand;
  std::set<TKey> rowKeys, colKeys;
  const auto add = [&](TSums& sums, const std::vector<TPivotValue>& record) {
    // An entry the map has just created is sized on first use. The grand total stays unsized when
    // no record is kept, which sumText checks for.
    if (sums.Values.empty()) {
      sums.Values.assign(dataCount, 0);
      sums.Counts.assign(dataCount, 0);
    }
    for (size_t d = 0; d < dataCount; ++d) {
      const TPivotField& f = FFields[static_cast<size_t>(data[d])];
      const TPivotValue& value = record[static_cast<size_t>(data[d])];
      if (value.Null) continue;
      // A field that is not numeric contributes 1 per value, so its cells show how many values
      // there are.
      sums.Values[d] += IsNumeric(f.Kind) ? value.Number : 1;
      ++sums.Counts[d];
    }
  };
  for (const auto* record : kept) {
    TKey rk, ck;
    for (int field : rows) rk.push_back(rankOf(field, (*record)[static_cast<size_t>(field)]));
    for (int field : cols) ck.push_back(rankOf(field, (*record)[static_cast<size_t>(field)]));
    rowKeys.insert(rk);
    colKeys.insert(ck);
    // Each record goes into four sums: its cell, its row, its column and the grand total. The
    // totals come from the records, not from adding up cells.
    add(cells[{rk, ck}], *record);
    add(rowTotals[rk], *record);
    add(colTotals[ck], *record);
    add(grand, *record);
  }

  // A cell nothing contributed to stays blank. The count is what tells this from a true zero: 5
  // and -5 show 0, while no values show nothing.
  const auto sumText = [&](const TSums* sums, size_t d, TPivotCell& cell) {
    if (!sums || d >= dataCount || sums->Counts.empty() || sums->Counts[d] == 0) return;
    const TPivotField& f = FFields[static_cast<size_t>(data[d])];
    cell.IsNumber = true;
    cell.Number = sums->Values[d];
    // Booleans and counted fields show a whole number, ignoring the field's format, which is meant
    // for single values.
    cell.Text = IsNumeric(f.Kind) && f.Kind != TPivotFieldKind::Boolean ? FormatNumber(f, cell.Number)
                                                                         : FormatFloat("0", cell.Number);
  };
  const auto valueText = [&](int field, int rank) {
    const TPivotField& f = FFields[static_cast<size_t>(field)];
    return ValueText(f, *distinct[field][static_cast<size_t>(rank)]);
  };

  TPivotLayout layout;
  // At least one header column, even without row fields, so the grand total caption has a cell to
  // stand in.
  layout.HeaderColumns = std::max<int>(1, static_cast<int>(rows.size()));
  layout.HeaderRows = cols.empty() ? 1 : static_cast<int>(cols.size()) + 1;
  // Without data fields each key still gets one column, so the headings show although the cells
  // stay blank.
  const size_t perKey = std::max<size_t>(1, dataCount);
  // The columns: each column key with each data field, then the totals.
  struct TColumn {
    // Points into colKeys, which must not change once the columns are built.
    const TKey* Key;  // nullptr: the totals
    size_t Data;
  };
  std::vector<TColumn> columns;
  if (!cols.empty())
    for (const TKey& key : colKeys)
      for (size_t d = 0; d < perKey; ++d) columns.push_back({&key, d});
  // The total columns are always added. With 2 row fields, 3 column keys and 2 data fields there
  // are 3 * 2 + 2 = 8 columns, and the width is 2 + 8 = 10.
  for (size_t d = 0; d < perKey; ++d) columns.push_back({nullptr, d});
  const int width = layout.HeaderColumns + static_cast<int>(columns.size());
  // The reference is for filling the new row right away; adding the next row may move the earlier
  // ones.
  const auto newRow = [&]() -> std::vector<TPivotCell>& {
    layout.Cells.emplace_back(static_cast<size_t>(width));
    return layout.Cells.back();
  };
  const std::string grandTotal = Text(SPivotGrandTotal);

  for (int h = 0; h < layout.HeaderRows; ++h) {
    std::vector<TPivotCell>& line = newRow();
    for (auto& cell : line) cell.Header = true;
    // The last header line names the row and data fields. Each line above it belongs to one column
    // field, whose name stands in the last header column.
    const bool captions = h == layout.HeaderRows - 1;
    if (captions)
      for (size_t r = 0; r < rows.size(); ++r) line[r].Text = FFields[static_cast<size_t>(rows[r])].DisplayName;
    else
      line[static_cast<size_t>(layout.HeaderColumns - 1)].Text = FFields[static_cast<size_t>(cols[static_cast<size_t>(h)])].DisplayName;
    for (size_t c = 0; c < columns.size(); ++c) {
      TPivotCell& cell = line[static_cast<size_t>(layout.HeaderColumns) + c];
      const TColumn& column = columns[c];
      if (captions) {
        if (dataCount > 0) cell.Text = FFields[static_cast<size_t>(data[column.Data])].DisplayName;
        if (!column.Key) cell.Total = true;
        continue;
      }
      if (!column.Key) {
        if (h == 0 && column.Data == 0) cell.Text = grandTotal;
        cell.Total = true;
        continue;
      }
      // A value shows at the first column of its run.
      const TKey& key = *column.Key;
      // A run ends when this level or any level above it changes, so the key is compared up to and
      // including level h. Keys (0,1) and (1,1) both show their second value, because the first
      // one differs.
      const bool first = c == 0 || !columns[c - 1].Key ||
                         !std::equal(key.begin(), key.begin() + h + 1, columns[c - 1].Key->begin());
      if (first && column.Data == 0) cell.Text = valueText(cols[static_cast<size_t>(h)], key[static_cast<size_t>(h)]);
    }
  }

  // Fills one line's figures; a null row key means the grand total line.
  const auto fill = [&](std::vector<TPivotCell>& line, const TKey* rk) {
    for (size_t c = 0; c < columns.size(); ++c) {
      const TColumn& column = columns[c];
      TPivotCell& cell = line[static_cast<size_t>(layout.HeaderColumns) + c];
      const TSums* sums = nullptr;
      if (rk && column.Key) {
        // Looked up with find, since a row and a column key need not occur together in any record;
        // such a cell stays blank.
        const auto found = cells.find({*rk, *column.Key});
        if (found != cells.end()) sums = &found->second;
      } else if (rk) {
        const auto found = rowTotals.find(*rk);
        if (found != rowTotals.end()) sums = &found->second;
      } else if (column.Key) {
        const auto found = colTotals.find(*column.Key);
        if (found != colTotals.end()) sums = &found->second;
      } else {
        sums = &grand;
      }
      // Without column fields the one column is the values themselves.
      cell.Total = !rk || (!column.Key && !cols.empty());
      sumText(sums, column.Data, cell);
    }
  };
  // Without row fields there is just the empty key, and its figures are those of the grand total
  // line below, so no separate line is written.
  if (!rows.empty()) {
    const TKey* previous = nullptr;
    for (const TKey& rk : rowKeys) {
      std::vector<TPivotCell>& line = newRow();
      for (size_t r = 0; r < rows.size(); ++r) {
        line[r].Header = true;
        // As in the header, a value shows at the start of its run: the keys (0,0), (0,1), (1,0)
        // show the first field's value on the first and third line.
        const bool first = !previous || !std::equal(rk.begin(), rk.begin() + static_cast<long>(r) + 1, previous->begin());
        if (first) line[r].Text = valueText(rows[r], rk[r]);
      }
      fill(line, &rk);
      previous = &rk;
    }
  }
  std::vector<TPivotCell>& totals = newRow();
  for (int c = 0; c < layout.HeaderColumns; ++c) {
    totals[static_cast<size_t>(c)].Header = true;
    totals[static_cast<size_t>(c)].Total = true;
  }
  totals[0].Text = grandTotal;
  fill(totals, nullptr);
  return layout;
}

void TPivotGridData::ExportToExcel(const std::string& fileName, const std::string& title) const {
  const TPivotLayout layout = Layout();
  TSheetWorkbook workbook;
  TSheetWorksheet& sheet = workbook.Sheet(0);
  sheet.SetName("Pivot Grid");
  int top = 0;
  if (!title.empty()) {
    sheet.SetText(0, 0, title);
    // The title takes the first row and a blank row follows, so the table starts at row index 2.
    top = 2;
  }
  for (int r = 0; r < layout.RowCount(); ++r)
    for (int c = 0; c < layout.ColumnCount(); ++c) {
      const TPivotCell& cell = layout.Cells[static_cast<size_t>(r)][static_cast<size_t>(c)];
      // The sum itself is written, not its formatted text, so the sheet can calculate with it and
      // no decimals are lost to the field's format.
      if (cell.IsNumber)
        sheet.SetNumber(c, top + r, cell.Number);
      else if (!cell.Text.empty())
        sheet.SetText(c, top + r, cell.Text);
    }
  for (int c = 0; c < layout.ColumnCount(); ++c) sheet.SetColumnWidth(c, c < layout.HeaderColumns ? 24 * 256 : 14 * 256);
  std::error_code ignored;
  // A file that cannot be removed raises nothing here; the save goes ahead regardless.
  std::filesystem::remove(fileName, ignored);
  workbook.SaveToFile(fileName);
}

void TPivotGridData::ExportToHTML(const std::string& fileName, const std::string& title) const {
  // The text is complete before the old file is removed, so an error while building it leaves that
  // file in place.
  const std::string html = HtmlText(title);
  std::error_code ignored;
  std::filesystem::remove(fileName, ignored);
  WriteFileReplacing(fileName, html, TDataFileAccess::dfaShared);
}

// Titles and cell texts are encoded because they are free text: a "<" in a value would otherwise
// be read as markup.
std::string TPivotGridData::HtmlText(const std::string& title) const {
  const TPivotLayout layout = Layout();
  std::string html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + XMLEncode(title) +
                     "</title><style>table{border-collapse:collapse}td,th{border:1px solid #999;padding:2px 6px}"
                     "td.n{text-align:right}.t{font-weight:bold}</style></head><body>\n";
  if (!title.empty()) html += "<h3>" + XMLEncode(title) + "</h3>\n";
  html += "<table>\n";
  for (const auto& line : layout.Cells) {
    html += "<tr>";
    for (const TPivotCell& cell : line) {
      const char* tag = cell.Header ? "th" : "td";
      // A number in a total line gets both classes, "n t": right-aligned and bold.
      std::string classes = cell.IsNumber ? "n" : "";
      if (cell.Total) classes += classes.empty() ? "t" : " t";
      html += std::string("<") + tag + (classes.empty() ? "" : " class=\"" + classes + "\"") + ">" + XMLEncode(cell.Text) +
              "</" + tag + ">";
    }
    html += "</tr>\n";
  }
  html += "</table>\n</body></html>\n";
  return html;
}

// Header and total lines are written as rows like the others; the header and total attributes,
// present only where they apply, tell them apart.
void TPivotGridData::ExportToXML(const std::string& fileName, const std::string& title) const {
  const TPivotLayout layout = Layout();
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<pivotgrid title=\"" + XMLEncode(title) + "\">\n";
  for (const auto& line : layout.Cells) {
    xml += "  <row>";
    for (const TPivotCell& cell : line) {
      xml += "<cell";
      if (cell.Header) xml += " header=\"1\"";
      if (cell.Total) xml += " total=\"1\"";
      // The value attribute carries the sum as a plain number, because the cell's text may be
      // rounded or decorated by the field's format.
      if (cell.IsNumber) xml += " value=\"" + FloatToStrDot(cell.Number) + "\"";
      xml += ">" + XMLEncode(cell.Text) + "</cell>";
    }
    xml += "</row>\n";
  }
  xml += "</pivotgrid>\n";
  std::error_code ignored;
  std::filesystem::remove(fileName, ignored);
  WriteFileReplacing(fileName, xml, TDataFileAccess::dfaShared);
}
