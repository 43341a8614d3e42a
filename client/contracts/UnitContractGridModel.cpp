/*
 * Turns a contract list into grid rows with cached cell texts, visibility, sorting and selection,
 * and sends marks, tags, filter requests and deletions to the service. Refill rebuilds the rows
 * from the list, lets ApplyFilters decide which are visible and then sorts by the marked column.
 * Rows hold plain pointers to contracts that belong to the list. Cell texts are written when first
 * needed and stored by column position, so a change of column order has to mark the rows as not
 * drawn. Changes are reported through optional callbacks.
 */
#include "client/contracts/UnitContractGridModel.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_set>

#include "GLOBAL/GlobalStringUtilities.h"
#include "client/contracts/UnitQVContracts.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/schemas/UnitQVQuickSchemaInstance.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/MainLoop.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Utf8Text.h"

namespace {

// Written as red, green, blue: 0xFFCCCC has full red with the other two lowered, hence light red.
constexpr uint32_t ColorNone = 0xFFFFFF;
constexpr uint32_t ColorToDo = 0xFFFFCC;       // light yellow
constexpr uint32_t ColorImportant = 0xFFCCCC;  // light red

// Cell returns a reference, so the text it gives for a column out of range has to outlive the
// call.
const std::string& Empty() {
  static const std::string empty;
  return empty;
}

int Sign(double value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

// The name as the grid shows it: first and last name, without stray blanks.
std::string PersonName(const std::string& first, const std::string& last) { return Trim(first + " " + last); }

}  // namespace

// Nested grid updates: the counter returns to where it was on every path out.
struct TContractGridModel::TUpdateScope {
  explicit TUpdateScope(TContractGridModel& model) : Model(model) { Model.BeginUpdate(); }
  ~TUpdateScope() { Model.EndUpdate(); }
  TContractGridModel& Model;
};

// Without a loop there are no timers: typed search text then waits for AcceptQuickSearch, and
// filter results do not expire on their own.
TContractGridModel::TContractGridModel(TMainLoop* loop)
    : FGridSettings(TQVGridSettings::Create()),
      FFilters(TQVContractFilters::Create()),
      FEnabledFilters(TQVContractManagementEnabledFilters::Create()) {
  if (loop) {
    FQuickSearchTimer = std::make_unique<TLoopTimer>(*loop);
    FQuickSearchTimer->SetInterval(QuickSearchDelayMs);
    FQuickSearchTimer->OnTimer = [this] {
      // Stopped before the filters run, so that one pause in typing gives one run and not a run at
      // each interval.
      FQuickSearchTimer->SetEnabled(false);
      ApplyFilters();
    };
    FFilterTimer = std::make_unique<TLoopTimer>(*loop);
    FFilterTimer->SetInterval(FilterResultsLifetimeMs);
    FFilterTimer->OnTimer = [this] { ExpireFilterResults(); };
    // Unlike the search timer this one stays on, so results keep expiring at each interval.
    FFilterTimer->SetEnabled(true);
  }
  // Nothing to capture yet: there are no columns whose layout could be kept.
  BuildColumns(false);
}

TContractGridModel::~TContractGridModel() = default;

TQuarnelServer& TContractGridModel::Server() {
  // A session set on the model wins over the global server. With neither, the call throws, so
  // callers need no null check.
  if (Session) return Session();
  if (!GQuarnelServer) throw EQuarnelError("There is no connection to the service.");
  return *GQuarnelServer;
}

std::string TContractGridModel::Text(const char* literal) const { return Translate(SContractGridNamespace, literal); }

void TContractGridModel::Progress(const std::string& literal, int percent) {
  if (OnProgress) OnProgress(Translate(SContractGridNamespace, literal), percent);
}

void TContractGridModel::NotifyRows() {
  if (OnRowsChanged) OnRowsChanged();
}

void TContractGridModel::NotifySelection() {
  if (OnSelectionChanged) OnSelectionChanged();
}

// ---- Inputs -------------------------------------------------------------------------------------

void TContractGridModel::SetFieldDefinitions(TQVSchemaFieldDefinitions* definitions) {
  // Columns point into these definitions, which must therefore live until the columns are built
  // again. The present layout is captured and restored, but the rows are dropped and stay empty
  // until the next Refill.
  FDefinitions = definitions;
  BuildColumns(true);
}

void TContractGridModel::SetContractTypes(TQVContractTypes* types) {
  FTypes = types;
  // Type names are part of the cells, the quick search and the sort keys, so the rows are built
  // again and not just redrawn.
  Refill();
}

void TContractGridModel::LoadGridSettings(TQVGridSettings& settings) {
  // Copied through XML, so the caller keeps its own object. Building with capture here would
  // overwrite the loaded layout with the old one.
  FGridSettings->SetXML(settings.GetXML());
  BuildColumns(false);
}

// Writes the columns in their present order, which lets BuildColumns restore positions as well as
// widths and sorting. The caller owns the result.
std::unique_ptr<TQVGridSettings> TContractGridModel::CaptureGridSettings() {
  std::unique_ptr<TQVGridSettings> settings = TQVGridSettings::Create();
  for (const TContractGridColumn& column : FColumns) {
    TQVGridColumnSettings& item = settings->AddColumn();
    item.GetColumnID().SetAsString(std::to_string(column.Tag));
    item.GetVisible().SetAsBoolean(column.Visible);
    item.GetWidth().SetAsInteger(column.Width);
    item.GetSorted().SetAsBoolean(column.Sorted);
    item.GetSortAscending().SetAsBoolean(column.Ascending);
  }
  return settings;
}

void TContractGridModel::BuildColumns(bool capture) {
  // Must come before the columns are cleared, because the layout is read from them.
  if (capture) FGridSettings = CaptureGridSettings();
  TUpdateScope update(*this);
  // Asked while the rows still exist; after the clear the answer would be no and listeners would
  // keep a selection that is gone.
  const bool hadSelection = HasSelection();
  FRows.clear();
  if (hadSelection) NotifySelection();
  FColumns.clear();
  const auto fixed = [&](int tag, const char* caption, TGridExportKind kind) {
    TContractGridColumn column;
    column.Tag = tag;
    // The glyph column comes with a null caption, which must not reach Text. ColumnMenuCaption
    // supplies a name for it where one is needed.
    column.Caption = tag == cgcGlyph ? std::string() : Text(caption);
    column.Kind = kind;
    FColumns.push_back(column);
  };
  fixed(cgcGlyph, nullptr, TGridExportKind::gekImage);
  fixed(cgcName, SCaptionContractName, TGridExportKind::gekText);
  fixed(cgcDescription, SCaptionContractDescription, TGridExportKind::gekText);
  fixed(cgcType, SCaptionContractType, TGridExportKind::gekText);
  fixed(cgcOwner, SCaptionContractOwner, TGridExportKind::gekText);
  fixed(cgcAssignee, SCaptionContractAssignee, TGridExportKind::gekText);
  fixed(cgcAssignedAt, SCaptionContractAssignedAt, TGridExportKind::gekDateTime);
  fixed(cgcStatus, SCaptionContractStatus, TGridExportKind::gekText);
  if (FDefinitions) {
    TQVSchemaFieldDefinitionList& list = FDefinitions->GetDefinitions();
    for (int i = 0; i < list.Count(); ++i) {
      TQVSchemaFieldDefinition& definition = list.GetItem(i);
      if (definition.GetIsDeleted().GetAsBoolean()) continue;
      // An id that is not a number becomes 0 and is dropped by the next test, like an id of 0 or
      // less.
      const int tag = StrToIntDef(definition.GetSchemaFieldDefinitionID().GetAsString(), 0);
      if (tag <= 0) continue;  // a definition not yet stored has no column
      TContractGridColumn column;
      column.Tag = tag;
      column.Caption = definition.GetDisplayName().GetAsString();
      column.Definition = &definition;
      // Decides how the column is exported; value kinds not named here go out as text.
      switch (TQVQuickSchemaInstance::GetPropertyClassForDefinition(definition)) {
        case TQVQuickValueKind::qvkFloat: column.Kind = TGridExportKind::gekFloat; break;
        case TQVQuickValueKind::qvkInteger: column.Kind = TGridExportKind::gekInteger; break;
        case TQVQuickValueKind::qvkDateTime: column.Kind = TGridExportKind::gekDateTime; break;
        default: column.Kind = TGridExportKind::gekText; break;
      }
      FColumns.push_back(column);
    }
  }
  // The layout: fixed columns visible, then the stored settings in their order.
  for (TContractGridColumn& column : FColumns) {
    column.Visible = column.IsFixed();
    column.Width = column.Tag == cgcGlyph ? GlyphColumnWidth : DefaultContractColumnWidth;
    column.Sorted = false;
    column.Ascending = true;
  }
  TQVGridColumnSettingsList& settings = FGridSettings->GetColumns();
  // The first next columns are already placed, and the search starts behind them. With columns A,
  // B, C, D and stored C, X, B, the steps give C, A, B, D, then skip X, then C, B, A, D. Columns
  // the settings don't name end up last, in the order they were built.
  size_t next = 0;
  for (int i = 0; i < settings.Count(); ++i) {
    TQVGridColumnSettings& item = settings.GetItem(i);
    int tag = 0;
    if (!TryStrToInt(item.GetColumnID().GetAsString(), tag)) continue;
    const auto found = std::find_if(FColumns.begin() + static_cast<std::ptrdiff_t>(next), FColumns.end(),
                                    [&](const TContractGridColumn& c) { return c.Tag == tag; });
    // Settings of a column that is gone, or named twice, are skipped.
    if (found == FColumns.end()) continue;
    // Copied first, because erase invalidates the iterator.
    TContractGridColumn column = *found;
    FColumns.erase(found);
    column.Visible = item.IsVisible();
    // A stored width of zero or less keeps the default set above.
    if (const int width = item.WidthOrZero(); width > 0) column.Width = width;
    column.Sorted = item.IsSorted();
    column.Ascending = item.IsSortAscending();
    FColumns.insert(FColumns.begin() + static_cast<std::ptrdiff_t>(next), column);
    ++next;
  }
  // One sorted column at most: the first the settings name.
  bool sorted = false;
  for (TContractGridColumn& column : FColumns) {
    if (column.Sorted && sorted) column.Sorted = false;
    sorted = sorted || column.Sorted;
  }
  if (OnColumnsChanged) OnColumnsChanged();
  NotifyRows();
}

void TContractGridModel::SetContractList(TQVContractList* list) {
  // The list is kept by pointer and null is allowed, which leaves an empty grid. Its contracts
  // must stay alive as long as the rows point at them.
  FList = list;
  Refill();
}

void TContractGridModel::Refill() {
  // Declared before done, so the 100 percent report goes out while the update is still open, even
  // when a step below throws.
  TUpdateScope update(*this);
  struct TDone {
    TContractGridModel& Model;
    ~TDone() { Model.Progress(SProgressTextRefreshing, 100); }
  } done{*this};
  // The old rows go before anything can paint: their contracts may be gone already.
  const bool hadSelection = HasSelection();
  FRows.clear();
  NotifyRows();
  if (hadSelection) NotifySelection();
  Progress(SProgressTextRefreshing, 0);
  if (FList) {
    const int count = FList->Count();
    FRows.reserve(static_cast<size_t>(count));
    int reported = 0;
    for (int i = 0; i < count; ++i) {
      TQVContract& contract = FList->GetItem(i);
      // Removed contracts are not listed.
      if (contract.GetIsDeleted().GetAsBoolean()) continue;
      TRow row;
      row.Contract = &contract;
      FRows.push_back(std::move(row));
      // Progress is reported when the rounded percentage changes, not for each row. With 1000
      // contracts the first report comes at the fifth, where 0.5 rounds to 1. The value 100 is
      // left to done, so it is sent once.
      const int percent = static_cast<int>(std::lround((i + 1) * 100.0 / count));
      if (percent != reported && percent < 100) Progress(SProgressTextRefreshing, reported = percent);
    }
  }
  // Visibility is settled before the sort, which moves whole rows and so takes it along.
  ApplyFilters();
  ClearSelection();
  for (size_t col = 0; col < FColumns.size(); ++col)
    if (FColumns[col].Sorted) {
      // Puts the new rows into the order the column already shows. BuildColumns and Sort leave at
      // most one column marked, so the first one found is enough.
      Sort(static_cast<int>(col), FColumns[col].Ascending);
      break;
    }
  NotifyRows();
}

// ---- Columns ------------------------------------------------------------------------------------

int TContractGridModel::ColumnByTag(int tag) const {
  for (size_t i = 0; i < FColumns.size(); ++i)
    if (FColumns[i].Tag == tag) return static_cast<int>(i);
  return -1;
}

// The floor of 1 matters when the layout is stored: BuildColumns would ignore a width of 0 and go
// back to the default. No callback is raised.
void TContractGridModel::SetColumnWidth(int col, int width) { FColumns.at(col).Width = std::max(width, 1); }

void TContractGridModel::SetColumnVisible(int col, bool visible) {
  FColumns.at(col).Visible = visible;
  if (OnColumnsChanged) OnColumnsChanged();
  // Quick search looks at visible columns, so this change can alter which rows match. The rebuild
  // also clears the selection.
  Refill();
}

void TContractGridModel::MoveColumn(int from, int to) {
  if (from < 0 || from >= ColumnCount() || to < 0 || to >= ColumnCount() || from == to) return;
  TContractGridColumn column = FColumns[from];
  FColumns.erase(FColumns.begin() + from);
  // The index to is the final position: moving 0 to 2 in A, B, C, D first leaves B, C, D and then
  // gives B, C, A, D.
  FColumns.insert(FColumns.begin() + to, column);
  // Texts cached under the old order would otherwise appear in the wrong columns.
  for (TRow& row : FRows) row.Drawn = false;
  if (OnColumnsChanged) OnColumnsChanged();
  NotifyRows();
}

std::string TContractGridModel::ColumnMenuCaption(int col) const {
  const TContractGridColumn& column = FColumns.at(col);
  return column.Tag == cgcGlyph ? Text(SCaptionContractGlyph) : column.Caption;
}

// ---- Rows and cells -----------------------------------------------------------------------------

int TContractGridModel::VisibleRowCount() const {
  return static_cast<int>(std::count_if(FRows.begin(), FRows.end(), [](const TRow& row) { return row.Visible; }));
}

// Writes the row on first use. A row out of range throws, while a column out of range gives an
// empty text. The reference holds until the row is written again or the rows are rebuilt.
const std::string& TContractGridModel::Cell(int col, int row) {
  TRow& item = FRows.at(row);
  if (!item.Drawn) WriteRow(row, false);
  return col >= 0 && col < static_cast<int>(item.Cells.size()) ? item.Cells[col] : Empty();
}

// Fills all columns, hidden ones too, so showing a cell, quick search and export can share one
// cache. Force is for a contract whose data has changed since the row was drawn.
void TContractGridModel::WriteRow(int row, bool force) {
  TRow& item = FRows.at(row);
  if (item.Drawn && !force) return;
  item.Cells.resize(FColumns.size());
  for (size_t col = 0; col < FColumns.size(); ++col) item.Cells[col] = CellValue(FColumns[col], *item.Contract);
  item.Drawn = true;
}

// An unknown type, or no type list at all, gives an empty text and no error.
std::string TContractGridModel::TypeName(TQVContract& contract) {
  if (!FTypes) return {};
  auto* type = FTypes->GetList().FindByKeyAs<TQVContractType>(contract.GetContractTypeID().GetAsString());
  return type ? type->GetName().GetAsString() : std::string();
}

// Fixed columns have no definition and yield null, so callers test the result before using it.
TQVProperty* TContractGridModel::FieldProperty(const TContractGridColumn& column, TQVContract& contract) {
  if (!column.Definition) return nullptr;
  return contract.GetQuickSchemaInstance().GetValuePropertyForDefinition(*column.Definition);
}

std::string TContractGridModel::CellValue(const TContractGridColumn& column, TQVContract& contract) {
  switch (column.Tag) {
    case cgcGlyph: return {};
    case cgcName: return contract.GetName().GetAsString();
    case cgcDescription: return ContractTextForCell(contract.GetDescription().GetAsString());
    case cgcType: return TypeName(contract);
    case cgcOwner: return PersonName(contract.GetOwnerFirstName().GetAsString(), contract.GetOwnerLastName().GetAsString());
    case cgcAssignee:
      return contract.GetAssigneeID().HasValue()
                 ? PersonName(contract.GetAssigneeFirstName().GetAsString(), contract.GetAssigneeLastName().GetAsString())
                 : contract.GetAssigneeName();
    case cgcAssignedAt: return contract.GetAssignedAt().GetDisplayText();
    case cgcStatus: return contract.GetContractStateID().GetDisplayText();
    default: break;
  }
  TQVProperty* property = FieldProperty(column, contract);
  // A field with just a default still shows it, whereas CellNumber and SortKeyOf ask for a real
  // value and treat such a field as empty.
  if (!property || !(property->HasValue() || property->HasDefault())) return {};
  if (auto* date = dynamic_cast<TQVDateTimeProperty*>(property)) return DateToStr(date->GetAsDateTime());
  const std::string format = column.Definition->GetNumericFieldFormat().GetAsString();
  // The numeric format needs a stored value. Without a format, or with just a default, the value
  // falls through to the display text.
  if (auto* number = dynamic_cast<TQVFloatProperty*>(property); number && !format.empty() && number->HasValue())
    return FormatFloat(format, number->GetAsFloat());
  if (auto* number = dynamic_cast<TQVIntegerProperty*>(property); number && !format.empty() && number->HasValue())
    return FormatFloat(format, number->GetAsInteger());
  if (dynamic_cast<TQVLongTextSchemaFieldDefinition*>(column.Definition))
    return ContractTextForCell(property->GetDisplayText());
  // Option fields store the option's id; the cell names the option.
  if (auto* options = dynamic_cast<TQVOptionSchemaFieldDefinition*>(column.Definition))
    return options->FormatValue(property->GetDisplayText());
  return property->GetDisplayText();
}

// Gives a cell's value as a number where it has one. Among the fixed columns that is the
// assignment time; the others have no field property and return false, as do empty and text
// fields.
bool TContractGridModel::CellNumber(int col, int row, double& value) {
  const TContractGridColumn& column = FColumns.at(col);
  TQVContract& contract = *FRows.at(row).Contract;
  if (column.Tag == cgcAssignedAt) {
    if (!contract.GetAssignedAt().HasValue()) return false;
    value = contract.GetAssignedAt().GetAsDateTime();
    return true;
  }
  TQVProperty* property = FieldProperty(column, contract);
  if (!property || !property->HasValue()) return false;
  if (auto* date = dynamic_cast<TQVDateTimeProperty*>(property)) value = date->GetAsDateTime();
  else if (auto* number = dynamic_cast<TQVFloatProperty*>(property)) value = number->GetAsFloat();
  else if (auto* integer = dynamic_cast<TQVIntegerProperty*>(property)) value = integer->GetAsInteger();
  else return false;
  // NaN and infinity are refused, but value has been overwritten by then, so a caller must test
  // the result first.
  return std::isfinite(value);
}

// One picture stands for two facts, and unread wins: an important contract that is unread shows
// the unread glyph until it is read.
int TContractGridModel::Glyph(int row) {
  TQVContractUserSettings& marks = FRows.at(row).Contract->GetUserSettings();
  if (marks.GetContractUserMarkID().GetMark() != 1) return cgiUnread;
  switch (marks.GetContractUserTagID().GetTag()) {
    case cutImportant: return cgiImportant;
    case cutToDo: return cgiToDo;
    default: return cgiNone;
  }
}

bool TContractGridModel::IsUnread(int row) {
  return FRows.at(row).Contract->GetUserSettings().GetContractUserMarkID().GetMark() != 1;
}

// The tag colours the row whether it is read or not, so an unread contract still shows its tag
// here.
uint32_t TContractGridModel::RowColor(int row) {
  switch (FRows.at(row).Contract->GetUserSettings().GetContractUserTagID().GetTag()) {
    case cutToDo: return ColorToDo;
    case cutImportant: return ColorImportant;
    default: return ColorNone;
  }
}

// Finds hidden rows as well. The index holds until the rows are next sorted, refilled or deleted.
int TContractGridModel::FindRow(const std::string& contractId) const {
  for (size_t i = 0; i < FRows.size(); ++i)
    if (FRows[i].Contract->GetContractID().GetAsString() == contractId) return static_cast<int>(i);
  return -1;
}

// ---- Sorting ------------------------------------------------------------------------------------

TContractGridModel::TSortKey TContractGridModel::SortKeyOf(const TContractGridColumn& column, TQVContract& c,
                                                           TSortKeyBuffer& buffer) {
  // Texts are placed in the shared buffer and the key keeps what the buffer returned, so a key can
  // be compared only with keys from the same buffer.
  TSortKey key;
  const auto text = [&key, &buffer](const std::string& value) {
    key.Kind = TSortKey::skText;
    key.Text = buffer.AddFolded(value);
  };
  switch (column.Tag) {
    case cgcGlyph: {
      TQVContractUserSettings& marks = c.GetUserSettings();
      const int tag = marks.GetContractUserTagID().GetTag();
      // Follows the precedence of Glyph, so unread rows form one group whatever their tag.
      key.Number = marks.GetContractUserMarkID().GetMark() != 1 ? static_cast<int>(cgiUnread)
                   : tag == cutImportant                        ? static_cast<int>(cgiImportant)
                   : tag == cutToDo                             ? static_cast<int>(cgiToDo)
                                                                : 0;
      break;
    }
    case cgcName: text(c.GetName().GetAsString()); break;
    case cgcDescription: text(c.GetDescription().GetAsString()); break;
    case cgcType: text(TypeName(c)); break;
    // Sorted by last name first although the cell shows the first name first, so the order can
    // look different from the visible text.
    case cgcOwner: text(c.GetOwnerLastName().GetAsString() + " " + c.GetOwnerFirstName().GetAsString()); break;
    case cgcAssignee: text(c.GetAssigneeLastName().GetAsString() + " " + c.GetAssigneeFirstName().GetAsString()); break;
    // Sorted by the number of the state, not by the text in the cell.
    case cgcStatus: key.Number = static_cast<int>(c.GetContractStateID().GetState()); break;
    case cgcAssignedAt:
      key.Kind = TSortKey::skTime;
      key.Has = c.GetAssignedAt().HasValue();
      if (key.Has) key.Number = c.GetAssignedAt().GetAsDateTime();
      break;
    default: {
      // A fixed column without a case above is an error and not an empty key.
      if (column.IsFixed()) throw EQuarnelError(Text(SErrorUnknownSortColumn));
      TQVProperty* property = FieldProperty(column, c);
      key.Has = property && property->HasValue();
      if (!key.Has) break;
      if (auto* f = dynamic_cast<TQVFloatProperty*>(property)) {
        key.Number = static_cast<double>(f->GetAsFloat());
      } else if (auto* i = dynamic_cast<TQVIntegerProperty*>(property)) {
        key.Number = static_cast<double>(i->GetAsInteger());
      } else if (auto* d = dynamic_cast<TQVDateTimeProperty*>(property)) {
        key.Kind = TSortKey::skTime;
        key.Number = d->GetAsDateTime();
      } else {
        text(property->GetDisplayText());
      }
      break;
    }
  }
  // Name and id go into the key for whichever column is sorted, because CompareKeys needs them to
  // break ties.
  key.Name = buffer.AddFolded(c.GetName().GetAsString());
  key.Id = buffer.AddExact(c.GetContractID().GetAsString());
  return key;
}

int TContractGridModel::CompareKeys(const TSortKey& a, const TSortKey& b, bool ascending, const TSortKeyBuffer& buffer) {
  int result = 0;
  // A missing value ranks below a present one, so empty cells come first in ascending order and
  // last in descending order. Two missing values go on to the tie-break.
  if (!a.Has || !b.Has) {
    result = (a.Has ? 1 : 0) - (b.Has ? 1 : 0);
  } else if (a.Kind == TSortKey::skText) {
    result = buffer.Compare(a.Text, b.Text);
  } else {
    const double difference = a.Number - b.Number;
    // Times a rounding apart are the same time.
    result = a.Kind == TSortKey::skTime && std::fabs(difference) < 1e-10 ? 0 : difference < 0 ? -1 : difference > 0 ? 1 : 0;
  }
  if (result != 0) return result;
  // Ties by name, then id; in ascending order whichever way the column sorts.
  int tie = buffer.Compare(a.Name, b.Name);
  if (tie == 0) tie = buffer.Compare(a.Id, b.Id);
  // Sort reverses the result for a descending column, and turning the tie round here cancels that.
  // For names A and B the tie is negative, is returned as positive, and Sort's test for greater
  // than zero puts A first, as in ascending order.
  return ascending ? tie : -tie;
}

// The sign for differing values is that of an ascending sort even if the column is descending, so
// a caller sorting downwards has to reverse it as Sort does.
int TContractGridModel::Compare(int col, TQVContract& a, TQVContract& b) {
  const TContractGridColumn& column = FColumns.at(col);
  TSortKeyBuffer buffer;
  const TSortKey x = SortKeyOf(column, a, buffer);
  return CompareKeys(x, SortKeyOf(column, b, buffer), column.Ascending, buffer);
}

void TContractGridModel::Sort(int col, bool ascending) {
  TUpdateScope update(*this);
  struct TDone {
    TContractGridModel& Model;
    ~TDone() { Model.Progress(SProgressTextSort, 100); }
  } done{*this};
  Progress(SProgressTextSort, 0);
  // Clearing the marks first keeps a single sorted column, which Refill and the stored layout
  // count on.
  for (TContractGridColumn& column : FColumns) column.Sorted = false;
  TContractGridColumn& sorted = FColumns.at(col);
  sorted.Sorted = true;
  sorted.Ascending = ascending;
  if (FRows.size() > 1) {
    // Every row's keys in one buffer, taken once.
    TSortKeyBuffer buffer;
    buffer.Reserve(FRows.size() * 32);
    std::vector<TSortKey> keys;
    keys.reserve(FRows.size());
    // Taken before sorting, so texts are folded once per row and not again in each comparison.
    for (const TRow& row : FRows) keys.push_back(SortKeyOf(sorted, *row.Contract, buffer));
    // Positions are sorted in place of rows, so that keys[i] goes on belonging to FRows[i] until
    // the rows are moved.
    std::vector<uint32_t> order(FRows.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
      const int result = CompareKeys(keys[x], keys[y], ascending, buffer);
      // Both tests are strict, so a row does not come before itself, which stable_sort requires.
      return ascending ? result < 0 : result > 0;
    });
    std::vector<TRow> rows;
    rows.reserve(FRows.size());
    for (uint32_t i : order) rows.push_back(std::move(FRows[i]));
    FRows = std::move(rows);
  }
  for (TRow& row : FRows) row.Drawn = false;
  NotifyRows();
}

// ---- Selection ----------------------------------------------------------------------------------

bool TContractGridModel::HasSelection() const {
  return std::any_of(FRows.begin(), FRows.end(), [](const TRow& row) { return row.Selected; });
}

// Sets the flag alone: listeners are not told and a hidden row is accepted.
void TContractGridModel::SetRowSelected(int row, bool selected) { FRows.at(row).Selected = selected; }

void TContractGridModel::ClearSelection() {
  bool changed = false;
  for (TRow& row : FRows) {
    changed = changed || row.Selected;
    row.Selected = false;
  }
  // Listeners hear of it only if a row was in fact selected.
  if (changed) NotifySelection();
}

// Without keep, a row of -1 or a hidden row simply clears the selection. Listeners are told in
// each case, even if nothing changed.
void TContractGridModel::SelectRow(int row, bool keep) {
  if (!keep)
    for (TRow& item : FRows) item.Selected = false;
  if (row >= 0 && row < RowCount() && FRows[row].Visible) FRows[row].Selected = true;
  NotifySelection();
}

// An unknown or hidden contract returns false and leaves the present selection alone.
bool TContractGridModel::SelectContract(const std::string& contractId, bool keep) {
  const int row = FindRow(contractId);
  if (row < 0 || !FRows[row].Visible) return false;
  SelectRow(row, keep);
  return true;
}

std::vector<TQVContract*> TContractGridModel::SelectedContracts() {
  std::vector<TQVContract*> selected;
  for (TRow& row : FRows)
    if (row.Selected && row.Visible) selected.push_back(row.Contract);
  return selected;
}

// Null for no selection and also for several, so a caller that needs one contract has one test to
// make.
TQVContract* TContractGridModel::SelectedContract() {
  const std::vector<TQVContract*> selected = SelectedContracts();
  return selected.size() == 1 ? selected.front() : nullptr;
}

// Opening a single selected row marks it as read. With several rows selected nothing is marked, so
// extending a selection does not change the marks.
void TContractGridModel::SelectCell(int row) {
  if (SelectedContracts().size() == 1 && row >= 0 && row < RowCount() && FRows[row].Selected) SetRowRead(row, true);
  NotifySelection();
}

// ---- Marks and tags -----------------------------------------------------------------------------

void TContractGridModel::SetRowRead(int row, bool read) {
  TQVContractUserSettings& marks = FRows.at(row).Contract->GetUserSettings();
  const int mark = read ? 1 : 0;
  if (marks.GetContractUserMarkID().HasValue() && marks.GetContractUserMarkID().GetMark() == mark) return;
  // A missing mark already counts as unread, as in IsUnread, so there is nothing to send.
  if (!marks.GetContractUserMarkID().HasValue() && mark == 0) return;
  // The snapshot lets a failed update put the old marks back before the exception goes on, so the
  // grid does not keep a mark the service refused.
  const std::string before = marks.GetXML();
  marks.GetContractUserMarkID().SetMark(mark);
  try {
    UpdateDataObject(Server(), marks);
  } catch (...) {
    marks.SetXML(before);
    throw;
  }
  WriteRow(row, true);
  if (OnRowChanged) OnRowChanged(row);
}

// Works like SetRowRead: change, send, and restore on failure. Setting the tag the row already has
// sends nothing.
void TContractGridModel::SetRowTag(int row, int tag) {
  TQVContractUserSettings& marks = FRows.at(row).Contract->GetUserSettings();
  if (marks.GetContractUserTagID().GetTag() == tag) return;
  const std::string before = marks.GetXML();
  marks.GetContractUserTagID().SetTag(tag);
  try {
    UpdateDataObject(Server(), marks);
  } catch (...) {
    marks.SetXML(before);
    throw;
  }
  WriteRow(row, true);
  if (OnRowChanged) OnRowChanged(row);
}

// Rows that need a change are sent one by one. If one fails, the exception ends the loop with the
// earlier rows changed and the later ones untouched.
void TContractGridModel::MarkSelected(bool read) {
  for (int row = 0; row < RowCount(); ++row)
    if (FRows[row].Selected && FRows[row].Visible) SetRowRead(row, read);
}

// Tagging does not sort again, so a grid sorted by glyph keeps its old order until the next sort
// or refill.
void TContractGridModel::TagSelected(int tag) {
  for (int row = 0; row < RowCount(); ++row)
    if (FRows[row].Selected && FRows[row].Visible) SetRowTag(row, tag);
}

// ---- Quick search -------------------------------------------------------------------------------

void TContractGridModel::SetQuickSearchText(const std::string& text) {
  FQuickSearchText = text;
  // With no timer the text is just kept, and takes effect at the next ApplyFilters.
  if (!FQuickSearchTimer) return;
  // Every keystroke starts the wait again.
  FQuickSearchTimer->SetEnabled(false);
  FQuickSearchTimer->SetEnabled(true);
}

void TContractGridModel::AcceptQuickSearch() {
  // Ends the wait, so the timer does not run the same search a second time.
  if (FQuickSearchTimer) FQuickSearchTimer->SetEnabled(false);
  ApplyFilters();
}

bool TContractGridModel::QuickSearchPending() const { return FQuickSearchTimer && FQuickSearchTimer->Enabled(); }

bool TContractGridModel::MatchesQuickSearch(int row) {
  if (FQuickSearchText.empty()) return true;
  const std::string wanted = AnsiUpperCase(FQuickSearchText);
  // The search compares with the formatted text of the cells, so they must be written first. Case
  // is ignored and the text may stand anywhere in a visible column.
  WriteRow(row, false);
  const TRow& item = FRows[row];
  for (size_t col = 0; col < FColumns.size(); ++col)
    if (FColumns[col].Visible && AnsiUpperCase(item.Cells[col]).find(wanted) != std::string::npos) return true;
  return false;
}

// ---- Filters ------------------------------------------------------------------------------------

void TContractGridModel::RequestFilterCollection() {
  RequestDataObject(Server(), *FFilters);
  if (OnFiltersChanged) OnFiltersChanged();
}

void TContractGridModel::SetEnabledFilters(TQVContractManagementEnabledFilters& enabled) {
  // The enabled list is copied, so later toggles here do not alter the caller's object.
  FEnabledFilters->SetXML(enabled.GetXML());
  if (OnFiltersChanged) OnFiltersChanged();
  ApplyFilters();
}

TQVContractFilter* TContractGridModel::FindFilter(const std::string& filterId) {
  return FFilters->GetList().FindByKeyAs<TQVContractFilter>(filterId);
}

bool TContractGridModel::IsFilterEnabled(const std::string& filterId) {
  return FEnabledFilters->GetList().FindByKey(filterId) != nullptr;
}

std::vector<TContractGridModel::TFilterItem> TContractGridModel::FilterItems() {
  std::vector<TFilterItem> items;
  TQVContractFilterList& list = FFilters->GetList();
  for (int i = 0; i < list.Count(); ++i) {
    TQVContractFilter& filter = list.GetItem(i);
    if (filter.GetIsDeleted().GetAsBoolean()) continue;
    const std::string id = filter.GetContractFilterID().GetAsString();
    items.push_back({id, filter.GetName().GetAsString(), IsFilterEnabled(id)});
  }
  return items;
}

void TContractGridModel::ExecuteMoveFilters(const std::vector<std::string>& filterIds) {
  // RefreshFilters may come with no enabled move filter; the service is then spared an empty
  // request.
  if (filterIds.empty()) return;
  std::unique_ptr<TQVExecuteContractMoveFilters> request = TQVExecuteContractMoveFilters::Create();
  for (const std::string& id : filterIds) request->AddFilter(id);
  RequestDataObject(Server(), *request);
}

void TContractGridModel::ToggleFilter(const std::string& filterId) {
  TQVContractFilter* filter = FindFilter(filterId);
  if (!filter) return;
  const bool checked = !IsFilterEnabled(filterId);
  TQVContractManagementEnabledFilterList& enabled = FEnabledFilters->GetList();
  if (checked) {
    FEnabledFilters->AddFilter().GetContractFilterID().SetAsString(filterId);
  } else {
    while (TQVDataObject* item = enabled.FindByKey(filterId)) enabled.Remove(*item);
  }
  if (OnFiltersChanged) OnFiltersChanged();
  // A move filter acts at the moment it is switched on; switching it off sends nothing and brings
  // no contract back. A hide filter changes the rows both ways, so they are filtered again in
  // either case.
  if (filter->HasMoveToAccessLevel()) {
    if (checked) {
      ExecuteMoveFilters({filterId});
      if (OnMoveFilterExecuted) OnMoveFilterExecuted();
    }
  } else {
    ApplyFilters();
  }
}

void TContractGridModel::ApplyFilters() {
  // The ids the enabled hide filters find.
  std::unordered_set<std::string> hidden;
  TQVContractManagementEnabledFilterList& enabled = FEnabledFilters->GetList();
  std::vector<std::string> ids;
  // Copied because the loop below removes entries from the enabled list.
  for (int i = 0; i < enabled.Count(); ++i) ids.push_back(enabled.GetItem(i).GetContractFilterID().GetText());
  bool pruned = false;
  for (const std::string& id : ids) {
    TQVContractFilter* filter = FindFilter(id);
    if (!filter) {
      // A filter that is gone leaves the enabled list.
      if (TQVDataObject* item = enabled.FindByKey(id)) enabled.Remove(*item);
      pruned = true;
      continue;
    }
    // Comes before the move test and the search, which both read the filter's loaded data.
    if (!filter->GetReceived().GetAsBoolean()) RequestDataObject(Server(), *filter);
    if (filter->HasMoveToAccessLevel()) continue;
    TQVContractSearch& search = filter->GetSearch();
    if (!search.GetReceived().GetAsBoolean()) {
      // Hiding needs nothing but the ids, so the short answer is enough.
      search.GetReturnFullRecords().SetAsBoolean(false);
      RequestDataObject(Server(), search);
    }
    TQVContractList& results = search.Results();
    for (int r = 0; r < results.Count(); ++r) hidden.insert(results.GetItem(r).GetContractID().GetAsString());
  }
  if (pruned && OnFiltersChanged) OnFiltersChanged();
  {
    TUpdateScope update(*this);
    struct TDone {
      TContractGridModel& Model;
      ~TDone() { Model.Progress(SProgressTextApplyingFilters, 100); }
    } done{*this};
    Progress(SProgressTextApplyingFilters, 0);
    const int count = RowCount();
    int reported = 0;
    for (int row = 0; row < count; ++row) {
      TRow& item = FRows[row];
      // The hidden test stands first, so no cells are written for the quick search on rows that a
      // filter hides anyway.
      item.Visible = hidden.count(item.Contract->GetContractID().GetAsString()) == 0 && MatchesQuickSearch(row);
      const int percent = static_cast<int>(std::lround((row + 1) * 100.0 / count));
      if (percent != reported && percent < 100) Progress(SProgressTextApplyingFilters, reported = percent);
    }
    // A row that has just been hidden must not stay selected, so the whole selection goes.
    ClearSelection();
  }
  NotifyRows();
  // Passes the total and the hidden count: 10 rows with 7 visible give 10 and 3.
  if (OnFiltersApplied) OnFiltersApplied(RowCount(), RowCount() - VisibleRowCount());
}

// Marks the results as not received, which makes the next ApplyFilters ask again. The rows stay as
// they are until then.
void TContractGridModel::ExpireFilterResults() {
  TQVContractFilterList& list = FFilters->GetList();
  for (int i = 0; i < list.Count(); ++i) list.GetItem(i).GetSearch().GetReceived().SetAsBoolean(false);
}

// Moves run before the hide filters are applied again, so the searches asked for anew see the
// contracts after the moves. The moved notice goes out even if no move filter was enabled.
void TContractGridModel::RefreshFilters() {
  if (!FFilters) throw EQuarnelError(SErrorNoContractFilters);
  ExpireFilterResults();
  std::vector<std::string> moves;
  TQVContractFilterList& list = FFilters->GetList();
  for (int i = 0; i < list.Count(); ++i) {
    TQVContractFilter& filter = list.GetItem(i);
    const std::string id = filter.GetContractFilterID().GetAsString();
    if (filter.HasMoveToAccessLevel() && IsFilterEnabled(id)) moves.push_back(id);
  }
  ExecuteMoveFilters(moves);
  if (OnMoveFilterExecuted) OnMoveFilterExecuted();
  ApplyFilters();
}

void TContractGridModel::UpdateFilter(TQVContractFilter& filter) {
  const std::string id = filter.GetContractFilterID().GetAsString();
  TQVContractFilter* own = FindFilter(id);
  if (filter.GetIsDeleted().GetAsBoolean()) {
    // Gone from the menu and from the enabled list at once, not at the next load.
    const bool enabled = IsFilterEnabled(id);
    // The enabled state was read before this removal, because afterwards the answer would be no
    // and the rows would not be filtered again. The loop also takes out an id that is listed
    // twice.
    TQVContractManagementEnabledFilterList& list = FEnabledFilters->GetList();
    while (TQVDataObject* item = list.FindByKey(id)) list.Remove(*item);
    if (own) {
      FFilters->GetList().Remove(*own);
      // Lookups by id must follow the list as it now is, so the index is dropped after each
      // change.
      FFilters->GetList().ClearKeyIndex();
    }
    if (OnFiltersChanged) OnFiltersChanged();
    if (enabled) ApplyFilters();
    return;
  }
  if (!own) {
    own = &FFilters->AddNew();
    FFilters->GetList().ClearKeyIndex();
  }
  own->SetXML(filter.GetXML());
  // The condition may have changed, so results found with the old one must not be used again.
  own->GetSearch().GetReceived().SetAsBoolean(false);
  // Cleared once more, because a new filter has its id only after the XML is set.
  FFilters->GetList().ClearKeyIndex();
  if (OnFiltersChanged) OnFiltersChanged();
  if (IsFilterEnabled(id)) ApplyFilters();
}

// ---- Deleting -----------------------------------------------------------------------------------

std::string TContractGridModel::DeleteSelected(bool confirm) {
  if (!HasSelection()) throw EQuarnelError(Text(SErrorSelectedContractsCannotBeDeleted));
  // Declining returns an empty text before anything is touched. Without a Confirm callback the
  // deletion goes ahead unasked.
  if (confirm && Confirm && !Confirm(Text(SPromptDeleteSelectedContracts))) return {};
  TUpdateScope update(*this);
  std::unique_ptr<TQVUpdateContracts> request = TQVUpdateContracts::Create();
  std::vector<TQVContract*> doomed = SelectedContracts();
  for (TQVContract* contract : doomed) {
    // The deleted flag goes on a copy, so the grid's contracts stay unchanged while the request is
    // built and sent.
    std::unique_ptr<TQVContract> copy = TQVContract::CreateCopy(*contract);
    copy->GetIsDeleted().SetAsBoolean(true);
    request->AddContract().SetXML(copy->GetXML());
  }
  // Taken before the update, so the returned text is the request as it was sent.
  const std::string xml = request->GetXML();
  UpdateDataObject(Server(), *request);
  // Only after the service took it: a failed delete keeps the rows and their contracts as they were.
  for (TQVContract* contract : doomed) contract->GetIsDeleted().SetAsBoolean(true);
  // Uses the same test as SelectedContracts, so the rows removed are those whose contracts were
  // sent.
  FRows.erase(std::remove_if(FRows.begin(), FRows.end(), [](const TRow& row) { return row.Selected && row.Visible; }),
              FRows.end());
  NotifyRows();
  NotifySelection();
  return xml;
}

// ---- Export -------------------------------------------------------------------------------------

void TContractGridModel::ExportSelectedColumns(const std::string& fileName) {
  // Reports 100 percent on leaving even if the export throws, so a progress display is not left
  // hanging.
  struct TDone {
    TContractGridModel& Model;
    ~TDone() { Model.Progress(SProgressTextPopulating, 100); }
  } done{*this};
  Progress(SProgressTextPopulating, 0);
  // Fills the cells of hidden rows too before the model is handed to the exporter. Rows already
  // drawn are not written again.
  for (int row = 0; row < RowCount(); ++row) WriteRow(row, false);
  TNextGridExportToExcel exporter;
  exporter.Export(*this, fileName, Text(SExportToExcelSheetName));
}

// Prepares the rows as ExportSelectedColumns does; the difference lies in the exporter call at the
// end.
void TContractGridModel::ExportAllColumns(const std::string& fileName) {
  struct TDone {
    TContractGridModel& Model;
    ~TDone() { Model.Progress(SProgressTextPopulating, 100); }
  } done{*this};
  Progress(SProgressTextPopulating, 0);
  for (int row = 0; row < RowCount(); ++row) WriteRow(row, false);
  TNextGridExportToExcel exporter;
  exporter.ExportAllColumns(*this, fileName, Text(SExportToExcelSheetName));
}
