/*
 * Keeps supplier-network search results in memory as columns and rows for a grid to read.
 * SetDefinitions builds the columns from the profile types, and SetCompanies makes one row per
 * company and sorts them. Cell texts are written when CellText first needs a row, while Sort works
 * from the raw values instead of those texts. Columns are remembered by tag, since their indexes
 * can change at each rebuild. Rows and columns point into objects the caller owns, so the company
 * list, schemas, definitions and imported set must outlive their use here.
 */
#include "client/suppliers/UnitSupplierNetworkResults.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <set>

#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/schemas/UnitQVQuickSchemaInstance.h"
#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/suppliers/UnitQVCompany.h"
#include "client/suppliers/UnitQVSupplierNetwork.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Utf8Text.h"

namespace {

// The live fields of the live, visible pages of the live profile types, in list order.
template <class F>
void ForEachNetworkField(TQVSchemas& schemas, F visit) {
  TQVSchemaList& list = schemas.GetList();
  for (int s = 0; s < list.Count(); ++s) {
    TQVSchema& schema = list.GetItem(s);
    if (schema.GetIsDeleted().GetAsBoolean()) continue;
    TQVSchemaPageList& pages = schema.GetPages();
    for (int p = 0; p < pages.Count(); ++p) {
      TQVSchemaPage& page = pages.GetItem(p);
      if (!page.GetIsVisible().GetAsBoolean() || page.GetIsDeleted().GetAsBoolean()) continue;
      TQVSchemaFieldList& fields = page.GetFields();
      for (int f = 0; f < fields.Count(); ++f) {
        TQVSchemaField& field = fields.GetItem(f);
        if (!field.GetIsVisible().GetAsBoolean() || field.GetIsDeleted().GetAsBoolean()) continue;
        // A definition placed on two pages is visited twice. RebuildColumns drops the repeat,
        // while ChooserPages lists the column under both pages.
        visit(page, field);
      }
    }
  }
}

// Gives the value as stored, without the definition's default. A field whose name does not pass
// IsAttributeName reads as empty, so the attribute is not asked for under such a name.
std::string NetworkRawValue(TQVCompany& company, TQVSchemaFieldDefinition& definition) {
  TQVQuickSchemaInstance& quick = company.GetQuickSchemaInstance();
  const std::string name = quick.GetAttributeNameForDefinition(definition);
  if (!TQVQuickSchemaInstance::IsAttributeName(name)) return {};
  return quick.GetStringAttribute(name).GetAsString();
}

// The limit counts bytes and includes the dots: a plain ASCII text of 250 bytes keeps its first
// 197 and ends up exactly 200 long. A text of 200 bytes is returned whole.
std::string NetworkCutCell(std::string text) {
  if (text.size() <= SupplierNetworkCellLimit) return text;
  // Cut on a character boundary so that a UTF-8 sequence is never split.
  size_t end = SupplierNetworkCellLimit - 3;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  // Here end is the first byte left out, so the loop above steps back while that byte continues a
  // character. If byte 197 is the third byte of a character, end becomes 195 and the whole
  // character goes.
  return text.substr(0, end) + "...";
}

// A sort key of one row for one column, its texts in the sort's key buffer.
struct TNetworkSortKey {
  // Kind tells which member holds the column's value: Number, Integer or Text. A key left at
  // skAbsent has no value to compare.
  enum TKind : uint8_t { skAbsent, skFloat, skInteger, skText } Kind = skAbsent;
  double Number = 0;
  long long Integer = 0;
  TSortKeyBuffer::TKey Text;  // folded, whatever the kind
  TSortKeyBuffer::TKey Name;  // folded
  TSortKeyBuffer::TKey Id;
};

// Negative when a comes first in ascending order. An absent value precedes a present one (0 - 1 =
// -1) and two absent ones are equal, so rows without a value lead an ascending column and end a
// descending one.
int NetworkCompareKeys(const TNetworkSortKey& a, const TNetworkSortKey& b, const TSortKeyBuffer& buffer) {
  if (a.Kind == TNetworkSortKey::skAbsent || b.Kind == TNetworkSortKey::skAbsent)
    return (a.Kind == TNetworkSortKey::skAbsent ? 0 : 1) - (b.Kind == TNetworkSortKey::skAbsent ? 0 : 1);
  if (a.Kind != b.Kind) return buffer.Compare(a.Text, b.Text);
  switch (a.Kind) {
    case TNetworkSortKey::skFloat: return a.Number < b.Number ? -1 : a.Number > b.Number ? 1 : 0;
    case TNetworkSortKey::skInteger: return a.Integer < b.Integer ? -1 : a.Integer > b.Integer ? 1 : 0;
    default: return buffer.Compare(a.Text, b.Text);
  }
}

}  // namespace

// The three fixed columns exist from the start, so the name column can be found before any
// definitions are set.
TSupplierNetworkResultsModel::TSupplierNetworkResultsModel() { RebuildColumns(); }
TSupplierNetworkResultsModel::~TSupplierNetworkResultsModel() = default;

void TSupplierNetworkResultsModel::SetDefinitions(TQVSchemaFieldDefinitions* definitions, TQVSchemas* schemas,
                                                  TQVSupplierNetworkImportedCompanies* imported) {
  FDefinitions = definitions;
  FSchemas = schemas;
  SetImportedCompanies(imported);
  RebuildColumns();
  // CellText notices a changed column count but not different columns of the same count, so the
  // rows are marked unwritten here.
  for (auto& row : FRows) row->Filled = false;
}

// Starts over with the tick, image and name columns at indexes 0 to 2, so field columns begin at
// 3. All columns come back visible, and indexes held from before may mean another column.
void TSupplierNetworkResultsModel::RebuildColumns() {
  FColumns.clear();
  FColumns.push_back({sncTick, {}, nullptr, true});
  FColumns.push_back({sncImage, {}, nullptr, true});
  FColumns.push_back({sncName, Translate(SSupplierNetworkResultsNamespace, SCaptionCompanyName), nullptr, true});
  if (!FSchemas || !FDefinitions) return;
  std::set<std::string> placed;
  ForEachNetworkField(*FSchemas, [&](TQVSchemaPage&, TQVSchemaField& field) {
    const std::string id = field.GetSchemaFieldDefinitionID().GetAsString();
    TQVSchemaFieldDefinition* definition = FDefinitions->FindByID(id);
    // The first place a definition appears decides its column's position; later places are
    // skipped.
    if (!definition || definition->GetIsDeleted().GetAsBoolean() || placed.count(id)) return;
    int tag = 0;
    // The id doubles as the column's integer tag, so a definition whose id is not a number gets no
    // column.
    if (!TryStrToInt(id, tag)) return;
    placed.insert(id);
    FColumns.push_back({tag, definition->GetFieldName().GetAsString(), definition, true});
  });
}

// Gives -1 when no column has the tag, as can happen to the sorted column after a rebuild.
int TSupplierNetworkResultsModel::ColumnByTag(int tag) const {
  for (size_t i = 0; i < FColumns.size(); ++i)
    if (FColumns[i].Tag == tag) return static_cast<int>(i);
  return -1;
}

void TSupplierNetworkResultsModel::SetColumnVisible(int index, bool visible) {
  FColumns.at(static_cast<size_t>(index)).Visible = visible;
}

// Companies are matched by their id. With no imported set, every row counts as unticked.
int TSupplierNetworkResultsModel::StateFor(TQVCompany& company) {
  return FImported && FImported->Contains(company.GetCompanyID().GetAsString()) ? snsImported : snsUnticked;
}

// A row that is no longer in the imported set becomes unticked and can be ticked again. Rows that
// are imported neither before nor after keep their tick.
void TSupplierNetworkResultsModel::SetImportedCompanies(TQVSupplierNetworkImportedCompanies* imported) {
  FImported = imported;
  for (auto& row : FRows) {
    const int state = StateFor(*row->Company);
    // A ticked row stays ticked unless it was imported meanwhile.
    if (state == snsImported || row->State == snsImported) row->State = state;
  }
}

// Ticks and written cells of the former rows are lost, as all rows are made anew. A null list
// leaves the grid empty. Each row points at its list item, so the list must not drop items while
// the rows are in use.
void TSupplierNetworkResultsModel::SetCompanies(TQVCompanyList* list) {
  FList = list;
  FRows.clear();
  if (FList) {
    FRows.reserve(static_cast<size_t>(FList->Count()));
    for (int i = 0; i < FList->Count(); ++i) {
      auto row = std::make_unique<TCompanyGridRowHelper>();
      row->Company = &FList->GetItem(i);
      row->State = StateFor(*row->Company);
      FRows.push_back(std::move(row));
    }
  }
  const int sorted = SortColumn();
  // If the sorted column went away in a rebuild, the name column takes over with the same
  // direction.
  Sort(sorted >= 0 ? sorted : ColumnByTag(sncName), FSortAscending);
}

std::string TSupplierNetworkResultsModel::FieldCellText(TQVCompany& company, TQVSchemaFieldDefinition& definition) {
  std::string raw = NetworkRawValue(company, definition);
  // The default stands in for display only; Sort reads the stored value, so such a row sorts as
  // having none.
  if (raw.empty()) raw = definition.GetDefaultValue().GetAsString();
  if (raw.empty()) return {};
  const int type = definition.GetSchemaFieldTypeID().GetAsInteger();
  std::string text;
  if (type == sftLongText) {
    // Line breaks arrive as markup in long texts and become blanks to suit a one-line cell.
    text = StringReplace(raw, "<br />", " ", rfReplaceAll | rfIgnoreCase);
  } else if ((type == sftNumeric || type == sftInteger) && definition.GetNumericFieldFormat().GetAsString().empty()) {
    // Without a number format of its own, a number is shown as stored and FormatValue is not
    // called.
    text = raw;
  } else {
    // A value the definition cannot read (a date or number the service wrote badly) is shown as sent.
    try {
      text = definition.FormatValue(raw);
    } catch (const std::exception&) {
      text = raw;
    }
  }
  return NetworkCutCell(std::move(text));
}

// Writes the whole row at once, hidden columns included, so showing a column later needs no
// refill. The tick and image cells stay empty because they have neither the name tag nor a
// definition.
void TSupplierNetworkResultsModel::FillRow(TCompanyGridRowHelper& row) {
  row.Cells.assign(FColumns.size(), std::string());
  for (size_t c = 0; c < FColumns.size(); ++c) {
    const TSupplierNetworkColumn& column = FColumns[c];
    if (column.Tag == sncName) row.Cells[c] = NetworkCutCell(row.Company->GetName().GetAsString());
    else if (column.Definition) row.Cells[c] = FieldCellText(*row.Company, *column.Definition);
  }
  row.Filled = true;
}

std::string TSupplierNetworkResultsModel::CellText(int column, int row) {
  TCompanyGridRowHelper& helper = Row(row);
  // The size check catches rows written for another number of columns. An index outside the
  // columns makes at() throw.
  if (!helper.Filled || helper.Cells.size() != FColumns.size()) FillRow(helper);
  return helper.Cells.at(static_cast<size_t>(column));
}

bool TSupplierNetworkResultsModel::Toggle(int row) {
  TCompanyGridRowHelper& helper = Row(row);
  if (!helper.CanChange()) return false;
  helper.State = helper.State == snsTicked ? snsUnticked : snsTicked;
  return true;
}

// If the first row is imported, nothing changes at all. For an unticked, a ticked and an imported
// row, the first becomes ticked, the second stays ticked and the third stays imported.
void TSupplierNetworkResultsModel::ToggleRows(const std::vector<int>& rows) {
  if (rows.empty()) return;
  const int first = rows.front();
  if (!Toggle(first)) return;
  const int state = Row(first).State;
  for (size_t i = 1; i < rows.size(); ++i)
    if (Row(rows[i]).CanChange()) Row(rows[i]).State = state;
}

void TSupplierNetworkResultsModel::CheckAll() {
  for (auto& row : FRows)
    if (row->CanChange()) row->State = snsTicked;
}

void TSupplierNetworkResultsModel::UncheckAll() {
  for (auto& row : FRows)
    if (row->CanChange()) row->State = snsUnticked;
}

// The order is that of the latest sort. Each company goes over as XML, so the new collection does
// not refer to the grid's rows.
std::unique_ptr<TQVCompanies> TSupplierNetworkResultsModel::GetCheckedCompanies() {
  std::unique_ptr<TQVCompanies> result = TQVCompanies::Create();
  for (auto& row : FRows)
    if (row->State == snsTicked) result->AddCompany().SetXML(row->Company->GetXML());
  return result;
}

void TSupplierNetworkResultsModel::Sort(int column, bool ascending) {
  // A bad index keeps the former order and sorted column.
  if (column < 0 || column >= ColumnCount()) return;
  // The tag is kept, not the index, so the choice survives a rebuild that moves the column.
  FSortTag = FColumns[static_cast<size_t>(column)].Tag;
  FSortAscending = ascending;
  const TSupplierNetworkColumn& sorted = FColumns[static_cast<size_t>(column)];
  // Keys are read once per row into one buffer, then the rows are sorted by them.
  TSortKeyBuffer buffer;
  buffer.Reserve(FRows.size() * 48);
  std::vector<TNetworkSortKey> keys(FRows.size());
  TQVQuickValueKind kind = TQVQuickValueKind::qvkString;
  // The field's attribute name either way a company's instance names its fields, made once.
  std::string safeName, plainName;
  if (sorted.Definition) {
    kind = TQVQuickSchemaInstance::GetPropertyClassForDefinition(*sorted.Definition);
    const std::string id = sorted.Definition->GetSchemaFieldDefinitionID().GetAsString();
    const std::string field = sorted.Definition->GetFieldName().GetAsString();
    // A company's instance may use either form of the name. Making both here spares building a
    // name for each row, and a cleared name later reads as no value.
    safeName = TQVQuickSchemaInstance::MakeAttributeName(id, field, true);
    plainName = TQVQuickSchemaInstance::MakeAttributeName(id, field, false);
    if (!TQVQuickSchemaInstance::IsAttributeName(safeName)) safeName.clear();
    if (!TQVQuickSchemaInstance::IsAttributeName(plainName)) plainName.clear();
  }
  for (size_t i = 0; i < FRows.size(); ++i) {
    const TCompanyGridRowHelper& row = *FRows[i];
    TNetworkSortKey& key = keys[i];
    key.Name = buffer.AddFolded(row.Company->GetName().GetAsString());
    key.Id = buffer.AddExact(row.Company->GetCompanyID().GetAsString());
    if (sorted.Tag == sncTick) {
      key.Kind = TNetworkSortKey::skInteger;
      // Ascending order gives unticked (1), ticked (2), then imported (4).
      key.Integer = row.State;
    } else if (sorted.Tag == sncName) {
      key.Kind = TNetworkSortKey::skText;
      key.Text = key.Name;
    } else if (sorted.Definition) {
      // As NetworkRawValue reads it.
      TQVQuickSchemaInstance& quick = row.Company->GetQuickSchemaInstance();
      const std::string& name = quick.GetHasSafeFieldNames().GetAsBoolean() ? safeName : plainName;
      const std::string raw = name.empty() ? std::string() : quick.GetStringAttribute(name).GetAsString();
      if (!raw.empty()) {
        key.Text = buffer.AddFolded(raw);
        // The key starts as text and turns into a number only if the whole value parses.
        key.Kind = TNetworkSortKey::skText;
        if (kind == TQVQuickValueKind::qvkFloat) {
          Extended value = 0;
          if (TryStrToFloatDot(raw, value)) {
            key.Kind = TNetworkSortKey::skFloat;
            key.Number = static_cast<double>(value);
          }
        } else if (kind == TQVQuickValueKind::qvkInteger) {
          int64_t value = 0;
          if (TryStrToInt64(raw, value)) {
            key.Kind = TNetworkSortKey::skInteger;
            key.Integer = value;
          }
        }
      }
    }
  }
  // Sorting row numbers leaves keys and rows in place, so keys[x] still belongs to FRows[x] while
  // the comparison runs.
  std::vector<uint32_t> order(FRows.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
    const TNetworkSortKey& a = keys[x];
    const TNetworkSortKey& b = keys[y];
    const int result = NetworkCompareKeys(a, b, buffer);
    // Descending order swaps the test instead of negating it, so equal values are still told apart
    // by the tie-break below.
    if (result != 0) return ascending ? result < 0 : result > 0;
    // Equal rows: by name, then by id, ascending whichever way the column runs.
    int tie = buffer.Compare(a.Name, b.Name);
    if (tie == 0) tie = buffer.Compare(a.Id, b.Id);
    return tie < 0;
  });
  std::vector<std::unique_ptr<TCompanyGridRowHelper>> rows;
  rows.reserve(FRows.size());
  // Only the pointers move, so ticks and written cells travel with their rows.
  for (uint32_t i : order) rows.push_back(std::move(FRows[i]));
  FRows = std::move(rows);
}

// The numbers handed out are indexes into the present columns and go stale at the next
// RebuildColumns.
std::vector<TSupplierNetworkChooserPage> TSupplierNetworkResultsModel::ChooserPages() {
  std::vector<TSupplierNetworkChooserPage> pages;
  if (!FSchemas || !FDefinitions) return pages;
  TQVSchemaPage* current = nullptr;
  ForEachNetworkField(*FSchemas, [&](TQVSchemaPage& page, TQVSchemaField& field) {
    TQVSchemaFieldDefinition* definition = FDefinitions->FindByID(field.GetSchemaFieldDefinitionID().GetAsString());
    if (!definition || definition->GetIsDeleted().GetAsBoolean()) return;
    int tag = 0;
    if (!TryStrToInt(definition->GetSchemaFieldDefinitionID().GetAsString(), tag)) return;
    const int column = ColumnByTag(tag);
    if (column < 0) return;
    // A page is opened at its first usable field, so pages without any do not appear. Comparing
    // addresses is enough because a page's fields are visited in one run.
    if (current != &page) {
      current = &page;
      pages.push_back({page.GetName().GetAsString(), {}});
    }
    pages.back().Columns.push_back(column);
  });
  return pages;
}
