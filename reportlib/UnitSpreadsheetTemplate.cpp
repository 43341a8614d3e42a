/*
 * Fills a spreadsheet template from the module's data sets, and converts between sheet ranges and
 * their text references. ExecuteExcelTemplate either calls the editor or has
 * RunSpreadsheetTemplate load the workbook and open the data sets. FillSpreadsheetTemplate then
 * turns names such as __Orders__ into nested bands of rows, and for each sheet a TFiller builds a
 * new one, repeating the bands while it steps the data sets. The current record is the shared
 * state: a tag reads whatever record is current when its row is copied.
 */
#include "reportlib/UnitSpreadsheetTemplate.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "platform/rtl/SysUtils.h"

namespace {

// A run of template rows, both ends included and counted from 0, repeated for each record of its
// data set. Children lie wholly within these rows.
struct TBand {
  TSQLiteDataSet* DataSet = nullptr;  // nullptr for "__MAIN__"
  int FirstRow = 0;
  int LastRow = 0;
  std::vector<TBand> Children;
};

bool IsIdentifierChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool ReadsAsWholeNumber(const std::string& text, int64_t& value) {
  size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  // At most 18 digits are taken, and these always fit an int64_t, so strtoll cannot overflow. A
  // sign alone is refused, and value is left untouched on false.
  if (i >= text.size() || text.size() - i > 18) return false;
  for (size_t k = i; k < text.size(); ++k)
    if (text[k] < '0' || text[k] > '9') return false;
  value = std::strtoll(text.c_str(), nullptr, 10);
  return true;
}

// Takes an optional sign, digits and at most one point: "1.", ".5" and "-2.75" pass, while ".",
// "1e5" and "1,5" do not. Whole numbers of more than 18 digits also end up here.
bool ReadsAsDecimal(const std::string& text, double& value) {
  size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  bool digits = false, point = false;
  for (size_t k = i; k < text.size(); ++k) {
    if (text[k] >= '0' && text[k] <= '9') {
      digits = true;
    } else if (text[k] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  if (!digits) return false;
  value = std::strtod(text.c_str(), nullptr);
  return true;
}

// Start is the first "#" and End is one past the field. In "Sum: ##Orders##Total" they are 5 and
// 20.
struct TTag {
  size_t Start = 0, End = 0;
  std::string Set, Field;
};

// "##Set##Field" occurrences in a text.
std::vector<TTag> FindTags(const std::string& text) {
  std::vector<TTag> tags;
  size_t p = 0;
  while ((p = text.find("##", p)) != std::string::npos) {
    size_t q = p + 2;
    while (q < text.size() && IsIdentifierChar(text[q])) ++q;
    if (q == p + 2 || text.compare(q, 2, "##") != 0) {
      p += 2;
      continue;
    }
    size_t r = q + 2;
    while (r < text.size() && IsIdentifierChar(text[r])) ++r;
    if (r == q + 2) {
      // The second "##" may itself open a tag, so the search resumes on it and not behind it.
      // "##A####B##C" thus still yields the set B with the field C.
      p = q;
      continue;
    }
    tags.push_back({p, r, text.substr(p + 2, q - p - 2), text.substr(q + 2, r - q - 2)});
    p = r;
  }
  return tags;
}

// Builds the filled sheet beside the template sheet, which stays unchanged because its rows are
// read again for each record. An object is good for one Run.
class TFiller {
public:
  TFiller(TSheetWorkbook& workbook, int sheetIndex, TSQLiteDataModule& module)
      : FWorkbook(workbook), FIndex(sheetIndex), FModule(module),
        FTemplate(*workbook.SheetList()[static_cast<size_t>(sheetIndex)]) {}

  void Run(TBand& root) {
    FOut = std::make_unique<TSheetWorksheet>(FWorkbook, FTemplate.Name());
    FOut->SetHidden(FTemplate.Hidden());
    FOut->SetVeryHidden(FTemplate.VeryHidden());
    for (const auto& [col, width] : FTemplate.ColumnWidths()) FOut->SetColumnWidth(col, width);
    // A band may reach below the last used row of the sheet, so the larger of the two ends the
    // walk.
    Emit(0, std::max(FTemplate.LastRow(), root.LastRow), root.Children);
    // The template's own breaks stay above every copy of their row.
    for (int row : FTemplate.RowPageBreaks())
      for (int out : FRowCopies[row]) FOut->AddRowPageBreak(out);
    // A merge within one row is repeated on each copy of it: a band row written for 3 records gets
    // 3 merges. A merge over several rows is kept only if its first and last row were each written
    // exactly once, since otherwise the copies do not pair up. A row that was never written has an
    // empty list and gets none.
    for (const TSheetRange& m : FTemplate.Merges()) {
      const auto& firsts = FRowCopies[m.FirstRow];
      const auto& lasts = FRowCopies[m.LastRow];
      if (m.FirstRow == m.LastRow) {
        for (int row : firsts) FOut->Merge(m.FirstCol, row, m.LastCol, row);
      } else if (firsts.size() == 1 && lasts.size() == 1) {
        FOut->Merge(m.FirstCol, firsts[0], m.LastCol, lasts[0]);
      }
    }
    // The template takes the filled sheet's place; FTemplate is gone after this.
    FWorkbook.SheetList()[static_cast<size_t>(FIndex)] = std::move(FOut);
  }

private:
  // Copies the rows in order. Where a band starts, the whole band is run by a recursive call with
  // its children as the bands, and the walk goes on below it. A band whose data set is closed or
  // has no records leaves no rows.
  void Emit(int firstRow, int lastRow, std::vector<TBand>& bands) {
    for (int row = firstRow; row <= lastRow;) {
      auto band = std::find_if(bands.begin(), bands.end(), [&](const TBand& b) { return b.FirstRow == row; });
      if (band == bands.end()) {
        CopyRow(row);
        ++row;
        continue;
      }
      if (band->DataSet == nullptr) {
        Emit(band->FirstRow, band->LastRow, band->Children);
      } else if (band->DataSet->Active()) {
        // Details follow their master, so an inner band over a detail walks only the rows of the
        // outer record: 3 orders with 2 lines each run the inner band 6 times in all. Afterwards
        // the last record stays current, and tags below the band read that one.
        for (band->DataSet->First(); !band->DataSet->Eof(); band->DataSet->Next())
          Emit(band->FirstRow, band->LastRow, band->Children);
      }
      row = band->LastRow + 1;
    }
  }

  void CopyRow(int row) {
    // Cells are ordered by row and then column, so these two bounds enclose exactly this row.
    auto from = FTemplate.Cells().lower_bound({row, 0});
    auto to = FTemplate.Cells().lower_bound({row + 1, 0});
    // Checked before an output row is taken, so a dropped row leaves no gap and its data tags are
    // never looked up.
    for (auto it = from; it != to; ++it)
      if (it->second.Type == sctText && it->second.Text.find(STemplateDeleteRowTag) != std::string::npos)
        return;
    const int out = FNextRow++;
    // Run needs this to carry page breaks and merges over to the copies.
    FRowCopies[row].push_back(out);
    if (FTemplate.RowHeight(row) > 0) FOut->SetRowHeight(out, FTemplate.RowHeight(row));
    for (auto it = from; it != to; ++it) {
      const int col = it->first.second;
      // Copies the whole cell, style included; the steps below replace only what a tag changes.
      FOut->CellForWrite(col, out) = it->second;
      if (it->second.Type != sctText) continue;
      const std::string& text = it->second.Text;
      if (text.find(STemplatePageBreakTag) != std::string::npos) {
        FOut->SetText(col, out, StringReplace(text, STemplatePageBreakTag, "", rfReplaceAll));
        FOut->CellForWrite(col, out).Style = it->second.Style;
        // The next page starts below the tagged row.
        FOut->AddRowPageBreak(out + 1);
        continue;
      }
      const std::vector<TTag> tags = FindTags(text);
      if (tags.empty()) continue;
      // A cell that is nothing but one tag takes the value itself, so a number stays a number.
      // With other text or a second tag around it, the result is always text.
      if (tags.size() == 1 && tags[0].Start == 0 && tags[0].End == text.size()) {
        SetTemplateCellValue(*FOut, col, out, Value(tags[0]));
        continue;
      }
      std::string filled;
      // The end of the last tag handled; the text between two tags is copied as it stands.
      size_t p = 0;
      for (const TTag& tag : tags) {
        filled += text.substr(p, tag.Start - p) + Value(tag).AsString();
        p = tag.End;
      }
      FOut->SetText(col, out, filled + text.substr(p));
      FOut->CellForWrite(col, out).Style = it->second.Style;
    }
  }

  // The reference points at the data set's current record, so use it before the data set moves.
  const TSQLiteValue& Value(const TTag& tag) {
    TSQLiteDataSet* dataSet = FModule.FindDataSet(tag.Set);
    if (dataSet == nullptr)
      throw EReportDataSetError("The template refers to the dataset \"" + tag.Set + "\", which does not exist.");
    return dataSet->FieldByName(tag.Field);
  }

  TSheetWorkbook& FWorkbook;
  int FIndex;
  TSQLiteDataModule& FModule;
  const TSheetWorksheet& FTemplate;
  std::unique_ptr<TSheetWorksheet> FOut;
  int FNextRow = 0;
  // Template row to the output rows made from it, in ascending order because FNextRow only grows.
  std::map<int, std::vector<int>> FRowCopies;
};

// Puts the band into the innermost band that holds its rows.
void Nest(std::vector<TBand>& bands, TBand band) {
  for (TBand& outer : bands) {
    // Equal rows count as held, so of two bands over the same rows the one that comes first in the
    // workbook's names becomes the outer. The stable sort in FillSpreadsheetTemplate keeps that
    // order.
    if (band.FirstRow >= outer.FirstRow && band.LastRow <= outer.LastRow) {
      Nest(outer.Children, std::move(band));
      return;
    }
  }
  bands.push_back(std::move(band));
}

}  // namespace

void SetTemplateCellValue(TSheetWorksheet& sheet, int col, int row, const TSQLiteValue& value) {
  // Read before the value is written and put back at the end, so the cell keeps its format; a cell
  // that does not exist yet gets style 0.
  const int style = sheet.CellExists(col, row) ? sheet.Cell(col, row)->Style : 0;
  switch (value.Kind) {
    case TSQLiteValue::vkInteger: sheet.SetNumber(col, row, static_cast<double>(value.Integer)); break;
    case TSQLiteValue::vkReal: sheet.SetNumber(col, row, value.Real); break;
    case TSQLiteValue::vkNull: sheet.SetText(col, row, ""); break;
    default: {
      int64_t whole = 0;
      double number = 0;
      // Text that reads as a number is stored as one, so "007" becomes 7. Whole numbers are tried
      // first, then decimals, and the rest stays text.
      if (ReadsAsWholeNumber(value.Text, whole)) {
        sheet.SetNumber(col, row, static_cast<double>(whole));
      } else if (ReadsAsDecimal(value.Text, number)) {
        sheet.SetNumber(col, row, number);
      } else {
        sheet.SetText(col, row, value.Text);
      }
    }
  }
  sheet.CellForWrite(col, row).Style = style;
}

void FillSpreadsheetTemplate(TSheetWorkbook& workbook, TSQLiteDataModule& module) {
  std::vector<TSheetDefinedName> kept;
  std::map<int, std::vector<TBand>> sheetBands;
  for (const TSheetDefinedName& name : workbook.DefinedNames()) {
    const std::string& text = name.Name;
    // More than 4 characters means at least one between the underscores, so "____" is an ordinary
    // name. "__Orders__" has 10, and the 6 from position 2 give "Orders".
    const bool band = text.size() > 4 && text.compare(0, 2, "__") == 0 && text.compare(text.size() - 2, 2, "__") == 0;
    if (!band) {
      kept.push_back(name);
      continue;
    }
    const std::string setName = text.substr(2, text.size() - 4);
    TBand b;
    if (!SameText(setName, "MAIN")) {
      b.DataSet = module.FindDataSet(setName);
      if (b.DataSet == nullptr)
        throw EReportDataSetError("The range \"" + text + "\" refers to a dataset that does not exist.");
    }
    b.FirstRow = name.Range.FirstRow;
    b.LastRow = name.Range.LastRow;
    sheetBands[name.Sheet].push_back(std::move(b));
  }
  for (int i = 0; i < workbook.SheetCount(); ++i) {
    // The sheet with the queries is left as it is.
    if (workbook.Sheet(i).Name() == STemplateSQLSheet) continue;
    std::vector<TBand> bands = std::move(sheetBands[i]);
    // Outer bands first, so that the inner ones find them.
    std::stable_sort(bands.begin(), bands.end(), [](const TBand& a, const TBand& b) {
      // Compares heights: a band over rows 2 to 10 (8) goes before one over rows 4 to 5 (1).
      return a.LastRow - a.FirstRow > b.LastRow - b.FirstRow;
    });
    TBand root;
    root.FirstRow = 0;
    // Without bands this stays -1 and the sheet's own last row alone decides how far Run goes.
    root.LastRow = -1;
    for (TBand& band : bands) {
      root.LastRow = std::max(root.LastRow, band.LastRow);
      Nest(root.Children, std::move(band));
    }
    TFiller(workbook, i, module).Run(root);
  }
  // Band names would point at the template's rows, not the filled ones.
  workbook.DefinedNames() = std::move(kept);
}

void RunSpreadsheetTemplate(const std::string& templateFile, const std::string& outputFile,
                            TSQLiteDataModule& module, TTemplateDataSets& dataSets) {
  if (!std::filesystem::exists(templateFile))
    throw EReportDataSetError(Format(STemplateFileMissing, {templateFile}));
  TSheetWorkbook workbook;
  workbook.LoadFromFile(templateFile);
  dataSets.Load(workbook, false);
  // Collected after Load, so data sets that it adds are included.
  std::vector<TSQLiteDataSet*> all;
  for (int i = 0; i < module.ComponentCount(); ++i)
    if (auto* dataSet = dynamic_cast<TSQLiteDataSet*>(&module.Components(i))) all.push_back(dataSet);
  for (TSQLiteDataSet* dataSet : all) dataSet->Close();
  // Masters before their details, which read their master's current record.
  for (TSQLiteDataSet* dataSet : all)
    if (dataSet->Master() == nullptr) dataSet->Open();
  for (TSQLiteDataSet* dataSet : all) dataSet->Open();
  FillSpreadsheetTemplate(workbook, module);
  workbook.SaveToFile(outputFile);
}

namespace {

TBusyCursorFactory& BusyCursorFactory() {
  // Made on first use, so a factory can be set even while other static objects are still being
  // initialized.
  static TBusyCursorFactory factory;
  return factory;
}

}  // namespace

void SetTemplateBusyCursor(TBusyCursorFactory factory) { BusyCursorFactory() = std::move(factory); }

void ExecuteExcelTemplate(const std::string& templateFile, const std::string& outputFile,
                          TSQLiteDataModule* module, bool editMode,
                          const TTemplateEditorFunction& editor) {
  // An empty name passes here, which lets the editor be called without a template. A run with an
  // empty name ends at the same check in RunSpreadsheetTemplate.
  if (!templateFile.empty() && !std::filesystem::exists(templateFile))
    throw EReportDataSetError(Format(STemplateFileMissing, {templateFile}));
  // Released on every way out, the failures included.
  const std::shared_ptr<void> busy = BusyCursorFactory() ? BusyCursorFactory()() : nullptr;
  // Comes before the check of module, so editing works without a report database; the editor may
  // get a null module.
  if (editMode) {
    if (!editor) throw EReportDataSetError(STabularyTemplateEditorMissing);
    editor(templateFile, module);
    return;
  }
  if (module == nullptr) throw EReportDataSetError("There is no report database to run the template on.");
  // A run asks nothing: the template's queries come from its sheet, not from the user.
  TSilentTemplatePrompts prompts;
  TFlexcelSQLiteDatabaseAdapter adapter(*module, nullptr);
  // Declared last and so destroyed first, while the adapter and the prompts it was given still
  // exist.
  TTemplateDataSets dataSets(module, &adapter, prompts);
  RunSpreadsheetTemplate(templateFile, outputFile, *module, dataSets);
}

namespace {

// "$A$1" or "A1" from p on; false when there is none.
bool ParseCell(const std::string& text, size_t& p, int& col, int& row) {
  if (p < text.size() && text[p] == '$') ++p;
  // Letters count in base 26 with A as 1: "AB" gives 1 * 26 + 2 = 28, and 27 once made 0-based
  // below. Three letters and six digits at most keep both numbers far from overflow.
  col = 0;
  const size_t start = p;
  while (p < text.size() && std::isalpha(static_cast<unsigned char>(text[p])) && p - start < 3)
    col = col * 26 + (std::toupper(static_cast<unsigned char>(text[p++])) - 'A' + 1);
  if (p == start) return false;
  if (p < text.size() && text[p] == '$') ++p;
  row = 0;
  const size_t digits = p;
  while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p])) && p - digits < 6)
    row = row * 10 + (text[p++] - '0');
  // Tested while both are still 1-based, so the last row and column of a sheet are accepted.
  if (p == digits || row < 1 || row > MaxSheetRows || col > MaxSheetColumns) return false;
  --col;
  --row;
  return true;
}

}  // namespace

// The sheet name is always quoted and its own quotes doubled: columns 0 to 2 and rows 4 to 9 of a
// sheet named Q1's give ='Q1''s'!$A$5:$C$10. A single cell has no second part.
std::string RangeReference(const TSheetWorkbook& workbook, const TSheetDefinedName& name) {
  const std::string sheet = name.Sheet >= 0 && name.Sheet < workbook.SheetCount() ? workbook.Sheet(name.Sheet).Name() : "#REF!";
  std::string quoted = "'" + StringReplace(sheet, "'", "''", rfReplaceAll) + "'";
  auto cell = [](int col, int row) { return "$" + SheetColumnName(col) + "$" + std::to_string(row + 1); };
  std::string text = "=" + quoted + "!" + cell(name.Range.FirstCol, name.Range.FirstRow);
  if (name.Range.FirstCol != name.Range.LastCol || name.Range.FirstRow != name.Range.LastRow)
    text += ":" + cell(name.Range.LastCol, name.Range.LastRow);
  return text;
}

// Reads what RangeReference writes, and also forms without "=", "$" or quotes. Nothing in name
// changes unless the whole text is valid.
bool ParseRangeReference(const TSheetWorkbook& workbook, const std::string& reference,
                         TSheetDefinedName& name) {
  std::string text = Trim(reference);
  if (!text.empty() && text[0] == '=') text.erase(0, 1);
  // The last "!" is the separator, since a quoted sheet name may contain one and a cell never
  // does.
  const size_t bang = text.rfind('!');
  if (bang == std::string::npos) return false;
  std::string sheet = text.substr(0, bang);
  if (sheet.size() >= 2 && sheet.front() == '\'' && sheet.back() == '\'')
    sheet = StringReplace(sheet.substr(1, sheet.size() - 2), "''", "'", rfReplaceAll);
  int index = -1;
  for (int i = 0; i < workbook.SheetCount(); ++i)
    if (SameText(workbook.Sheet(i).Name(), sheet)) index = i;
  if (index < 0) return false;
  size_t p = bang + 1;
  int firstCol, firstRow, lastCol, lastRow;
  if (!ParseCell(text, p, firstCol, firstRow)) return false;
  lastCol = firstCol;
  lastRow = firstRow;
  if (p < text.size() && text[p] == ':') {
    ++p;
    if (!ParseCell(text, p, lastCol, lastRow)) return false;
  }
  // Anything left over, such as a second range after a comma or a seventh row digit, makes the
  // reference invalid.
  if (p != text.size()) return false;
  name.Sheet = index;
  // The corners may come in any order: C10:A5 is stored as A5:C10.
  name.Range = {std::min(firstCol, lastCol), std::min(firstRow, lastRow), std::max(firstCol, lastCol),
                std::max(firstRow, lastRow)};
  return true;
}

// Offers names in the form FillSpreadsheetTemplate takes for bands; without a module only the main
// one remains.
std::vector<std::string> RangeNameSuggestions(const TSQLiteDataModule* module) {
  std::vector<std::string> names{"__MAIN__"};
  if (module == nullptr) return names;
  for (int i = 0; i < module->ComponentCount(); ++i)
    if (auto* dataSet = dynamic_cast<const TSQLiteDataSet*>(&module->Components(i)))
      names.push_back("__" + dataSet->Name() + "__");
  return names;
}

// Returns the message to show, or an empty text when both are filled in. It does not check that
// the reference can be parsed; ParseRangeReference does that.
std::string CheckRangeDialog(const std::string& name, const std::string& reference) {
  if (Trim(name).empty()) return STemplateRangeNoName;
  if (Trim(reference).empty()) return STemplateRangeNoReference;
  return {};
}
