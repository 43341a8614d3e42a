/*
 * Keeps a template's named queries in step between the sheet "__SQL", which stores them, and the
 * report module, which owns the data sets made from them. Load drops the current data sets and
 * builds them again through Add; EditQuery changes the sheet first and then loads, while
 * DeleteQuery takes one query out of both places. FItems lists only the data sets made here, which
 * is how queries are told apart from the module's other data sets.
 */
#include "reportlib/UnitTemplateDataSets.h"

#include <algorithm>
#include <set>

#include "platform/rtl/SysUtils.h"

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A cell that was never written reads as empty text, so callers need not tell a missing cell from
// a blank one.
std::string CellText(const TSheetWorksheet& sheet, int col, int row) {
  return sheet.CellExists(col, row) ? sheet.RawText(col, row) : std::string();
}

// The first row from the top whose name cell equals the text (the empty text finds the first
// free row).
int FindRow(const TSheetWorksheet& sheet, const std::string& name) {
  for (int row = 0; row < MaxSheetRows; ++row)
    if (CellText(sheet, 0, row) == name) return row;
  throw ETemplateError("The sheet \"__SQL\" has no free row.");
}

// The sheet without the row; the rows below move up.
void DeleteRow(TSheetWorkbook& workbook, int sheetIndex, int deleted) {
  // Builds a new sheet under the same name and puts it in the old one's place. With row 2 deleted,
  // row 1 stays and row 3 becomes row 2. References to the old sheet must not be used afterwards.
  auto& sheets = workbook.SheetList();
  const TSheetWorksheet& old = *sheets[static_cast<size_t>(sheetIndex)];
  auto fresh = std::make_unique<TSheetWorksheet>(workbook, old.Name());
  fresh->SetHidden(old.Hidden());
  for (const auto& [position, cell] : old.Cells()) {
    const int row = position.first;
    if (row == deleted) continue;
    fresh->CellForWrite(position.second, row > deleted ? row - 1 : row) = cell;
  }
  for (const auto& [col, width] : old.ColumnWidths()) fresh->SetColumnWidth(col, width);
  sheets[static_cast<size_t>(sheetIndex)] = std::move(fresh);
}

int SQLSheetIndex(const TSheetWorkbook& workbook) {
  for (int i = 0; i < workbook.SheetCount(); ++i)
    if (workbook.Sheet(i).Name() == STemplateSQLSheet) return i;
  return -1;
}

}  // namespace

TTemplateDataSets::TTemplateDataSets(TSQLiteDataModule* module, TFlexcelDatabaseAdapter* adapter,
                                     TTemplatePrompts& prompts)
    : FModule(module), FAdapter(adapter), FPrompts(prompts) {}

TTemplateDataSets::~TTemplateDataSets() { Clear(); }

TFlexcelDatabaseAdapter& TTemplateDataSets::Adapter() const {
  if (FAdapter == nullptr) throw ETemplateError(STemplateNoAdapter);
  return *FAdapter;
}

// Without a module the list is empty, since Add raises before it appends, so FModule is not
// touched then. The list is emptied last because its pointers are dead once the module has freed
// the data sets.
void TTemplateDataSets::Clear() {
  for (auto& [name, dataSet] : FItems) {
    dataSet->Close();
    FModule->FreeComponent(dataSet);
  }
  FItems.clear();
}

// Ignores case, so "Sales" and "SALES" count as the same query, and Add without reuse refuses the
// second.
TSQLiteDataSet* TTemplateDataSets::Find(const std::string& name) const {
  for (const auto& [itemName, dataSet] : FItems)
    if (SameText(itemName, name)) return dataSet;
  return nullptr;
}

TSQLiteDataSet& TTemplateDataSets::Add(const std::string& name, const std::string& sql, bool reuse) {
  TSQLiteDataSet* dataSet = Find(name);
  if (dataSet != nullptr) {
    if (!reuse) throw ETemplateError(Format(STemplateDataSetExists, {name}));
    dataSet->Close();
    Adapter().SetDataSetSQL(*dataSet, sql);
  } else {
    if (FModule == nullptr) throw ETemplateError("There is no report database.");
    std::unique_ptr<TSQLiteDataSet> made = Adapter().CreateDataSet(name, sql);
    dataSet = made.get();
    // The module takes ownership here and the list keeps a plain pointer. Both happen before Open,
    // so a query whose SQL fails is still listed and a later Clear frees it.
    FModule->InsertComponent(std::move(made));
    FItems.emplace_back(name, dataSet);
  }
  dataSet->Open();
  return *dataSet;
}

void TTemplateDataSets::TestQuery(const std::string& sql) {
  // This data set never enters the module or the list; it is destroyed on return, or when Open
  // raises for bad SQL.
  std::unique_ptr<TSQLiteDataSet> dataSet = Adapter().CreateDataSet("TestQuery", sql);
  dataSet->Open();
  dataSet->Close();
}

void TTemplateDataSets::Load(TSheetWorkbook& workbook, bool editing) {
  if (FModule == nullptr) return;
  // The old data sets must go first, because Add without reuse would raise on their names.
  Clear();
  if (editing) {
    const TSheetWorksheet& sheet = SQLSheet(workbook);
    for (int row = 0; row < MaxSheetRows; ++row) {
      const std::string name = CellText(sheet, 0, row);
      if (name.empty()) break;
      Add(name, CellText(sheet, 1, row), false);
    }
    return;
  }
  for (int i = 0; i < workbook.SheetCount(); ++i) {
    const TSheetWorksheet& sheet = workbook.Sheet(i);
    if (sheet.Name() != STemplateSQLSheet) continue;
    // The set gives each row number once and in ascending order, so queries are added from top to
    // bottom even when empty rows lie between them.
    std::set<int> rows;
    for (const auto& [position, cell] : sheet.Cells()) rows.insert(position.first);
    for (int row : rows) {
      const std::string name = CellText(sheet, 0, row);
      if (name.empty()) continue;
      Add(name, CellText(sheet, 1, row), false);
    }
  }
}

TSheetWorksheet& TTemplateDataSets::SQLSheet(TSheetWorkbook& workbook) {
  const int index = SQLSheetIndex(workbook);
  if (index >= 0) return workbook.Sheet(index);
  TSheetWorksheet& sheet = workbook.AddSheet(STemplateSQLSheet);
  sheet.SetHidden(true);
  return sheet;
}

// Rules are tried in order: "2Sales" fails on its first letter, "Sales_2" on its characters, and
// "Sales2" goes on to the uniqueness check. The empty test comes first so that name[0] is a real
// character.
std::string TTemplateDataSets::CheckName(const std::string& name, const std::string& formerName) const {
  if (name.empty()) return STemplateNameEmpty;
  if (!IsLetter(name[0])) return STemplateNameFirstLetter;
  if (!std::all_of(name.begin(), name.end(), [](char c) { return IsLetter(c) || IsDigit(c); }))
    return STemplateNameCharacters;
  // Looks through the whole module, so a query cannot take the name of a table either.
  if (name != formerName && FModule != nullptr && FModule->FindComponent(name) != nullptr)
    return STemplateNameNotUnique;
  return {};
}

bool TTemplateDataSets::EditQuery(TSheetWorkbook& workbook, std::string& name, std::string& sql) {
  const std::string formerName = name;
  std::string newName = name;
  for (;;) {
    if (!FPrompts.InputText(STemplateNameCaption, STemplateNamePrompt, newName)) return false;
    const std::string message = CheckName(newName, formerName);
    if (message.empty()) break;
    FPrompts.ShowError(message);
  }
  // Line breaks become spaces before the SQL is shown: "SELECT A", CR LF, "FROM T" is offered as
  // "SELECT A FROM T".
  std::string newSQL = Trim(StringReplace(sql, "\r\n", " ", rfReplaceAll));
  if (!Adapter().EditSQL(newSQL)) return false;
  // Runs before the sheet is touched, so SQL that fails leaves the stored query as it was.
  TestQuery(newSQL);

  TSheetWorksheet& sheet = SQLSheet(workbook);
  // A new query comes with an empty former name, which finds the first free row: with rows 0 and 1
  // taken, row 2.
  const int row = FindRow(sheet, formerName);
  sheet.SetText(0, row, newName);
  sheet.SetText(1, row, newSQL);
  name = newName;
  sql = newSQL;
  // Every data set is made anew here, so pointers taken earlier from Find or Items are no longer
  // valid.
  Load(workbook, true);
  return true;
}

bool TTemplateDataSets::DeleteQuery(TSheetWorkbook& workbook, const std::string& name) {
  auto it = std::find_if(FItems.begin(), FItems.end(),
                         [&](const auto& item) { return SameText(item.first, name); });
  if (it == FItems.end()) return false;
  if (!FPrompts.Confirm(Format(STemplateDeleteQuery, {it->first}))) return false;
  TSQLiteDataSet* dataSet = it->second;
  // Copied because erasing the entry destroys its name, which the row search below still needs.
  const std::string itemName = it->first;
  FItems.erase(it);
  dataSet->Close();
  FModule->FreeComponent(dataSet);
  const int index = SQLSheetIndex(workbook);
  if (index >= 0) {
    const TSheetWorksheet& sheet = workbook.Sheet(index);
    for (int row = 0; row < MaxSheetRows; ++row) {
      if (CellText(sheet, 0, row) != itemName) continue;
      // Rows below must close up, since loading for the editor stops at the first empty name and
      // would miss the queries after a gap.
      DeleteRow(workbook, index, row);
      // The sheet reference belongs to the worksheet just replaced, so the loop may not go round
      // again.
      break;
    }
  }
  return true;
}

std::vector<TFieldTreeNode> TTemplateDataSets::BuildFieldTree() const {
  TFieldTreeNode tables{TFieldTreeNode::fkTables, "Tables", {}};
  if (FModule != nullptr) {
    for (int i = 0; i < FModule->ComponentCount(); ++i) {
      // Tables and queries both appear in the tree; components of other kinds are passed over.
      auto* dataSet = dynamic_cast<TSQLiteDataSet*>(&FModule->Components(i));
      if (dataSet == nullptr) continue;
      TFieldTreeNode node{TFieldTreeNode::fkDataSet, dataSet->Name(), {}};
      for (int f = 0; f < dataSet->FieldCount(); ++f)
        node.Children.push_back({TFieldTreeNode::fkField, dataSet->FieldName(f), {}});
      tables.Children.push_back(std::move(node));
    }
  }
  std::stable_sort(tables.Children.begin(), tables.Children.end(),
                   [](const TFieldTreeNode& a, const TFieldTreeNode& b) {
                     return CompareText(a.Text, b.Text) < 0;
                   });
  TFieldTreeNode extras{TFieldTreeNode::fkExtras, "Extras", {}};
  extras.Children.push_back({TFieldTreeNode::fkExtra, STemplateDeleteRowTag, {}});
  extras.Children.push_back({TFieldTreeNode::fkExtra, STemplatePageBreakTag, {}});
  std::vector<TFieldTreeNode> roots;
  roots.push_back(std::move(tables));
  roots.push_back(std::move(extras));
  return roots;
}

TQueryActions TTemplateDataSets::QueryActions(int selectedKind, const std::string& selectedText) const {
  TQueryActions actions;
  actions.Visible = FAdapter != nullptr;
  actions.NewEnabled = actions.Visible;
  // Find knows only queries from the template, so a selected table can be neither edited nor
  // deleted.
  actions.EditEnabled = actions.Visible && selectedKind == TFieldTreeNode::fkDataSet &&
                        Find(selectedText) != nullptr;
  actions.DeleteEnabled = actions.EditEnabled;
  return actions;
}

std::string TTemplateDataSets::DragText(const TFieldTreeNode& node, const std::string& dataSetName,
                                        bool alt) {
  switch (node.Kind) {
    case TFieldTreeNode::fkField: {
      // Field "Amount" of "Sales" gives "##Sales##Amount"; with alt, "Amount" stands on a line
      // above it.
      const std::string tag = "##" + dataSetName + "##" + node.Text;
      return alt ? node.Text + "\r\n" + tag : tag;
    }
    case TFieldTreeNode::fkExtra: return node.Text;
    default: return {};
  }
}
