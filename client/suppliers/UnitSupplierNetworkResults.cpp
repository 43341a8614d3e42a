#include "client/suppliers/UnitSupplierNetworkResults.h"

#include <algorithm>
#include <exception>
#include <set>

#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/schemas/UnitQVQuickSchemaInstance.h"
#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/suppliers/UnitQVCompany.h"
#include "client/suppliers/UnitQVSupplierNetwork.h"
#include "platform/rtl/SysUtils.h"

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
        visit(page, field);
      }
    }
  }
}

std::string NetworkRawValue(TQVCompany& company, TQVSchemaFieldDefinition& definition) {
  TQVQuickSchemaInstance& quick = company.GetQuickSchemaInstance();
  const std::string name = quick.GetAttributeNameForDefinition(definition);
  if (!TQVQuickSchemaInstance::IsAttributeName(name)) return {};
  return quick.GetStringAttribute(name).GetAsString();
}

std::string NetworkCutCell(std::string text) {
  if (text.size() <= SupplierNetworkCellLimit) return text;
  // Cut on a character boundary so that a UTF-8 sequence is never split.
  size_t end = SupplierNetworkCellLimit - 3;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end) + "...";
}

// A sort key of one row for one column.
struct TNetworkSortKey {
  enum TKind { skAbsent, skFloat, skInteger, skText } Kind = skAbsent;
  double Number = 0;
  long long Integer = 0;
  std::string Text;
};

int NetworkCompareKeys(const TNetworkSortKey& a, const TNetworkSortKey& b) {
  if (a.Kind == TNetworkSortKey::skAbsent || b.Kind == TNetworkSortKey::skAbsent)
    return (a.Kind == TNetworkSortKey::skAbsent ? 0 : 1) - (b.Kind == TNetworkSortKey::skAbsent ? 0 : 1);
  if (a.Kind != b.Kind) return AnsiCompareText(a.Text, b.Text);
  switch (a.Kind) {
    case TNetworkSortKey::skFloat: return a.Number < b.Number ? -1 : a.Number > b.Number ? 1 : 0;
    case TNetworkSortKey::skInteger: return a.Integer < b.Integer ? -1 : a.Integer > b.Integer ? 1 : 0;
    default: return AnsiCompareText(a.Text, b.Text);
  }
}

}  // namespace

TSupplierNetworkResultsModel::TSupplierNetworkResultsModel() { RebuildColumns(); }
TSupplierNetworkResultsModel::~TSupplierNetworkResultsModel() = default;

void TSupplierNetworkResultsModel::SetDefinitions(TQVSchemaFieldDefinitions* definitions, TQVSchemas* schemas,
                                                  TQVSupplierNetworkImportedCompanies* imported) {
  FDefinitions = definitions;
  FSchemas = schemas;
  SetImportedCompanies(imported);
  RebuildColumns();
  for (auto& row : FRows) row->Filled = false;
}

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
    if (!definition || definition->GetIsDeleted().GetAsBoolean() || placed.count(id)) return;
    int tag = 0;
    if (!TryStrToInt(id, tag)) return;
    placed.insert(id);
    FColumns.push_back({tag, definition->GetFieldName().GetAsString(), definition, true});
  });
}

int TSupplierNetworkResultsModel::ColumnByTag(int tag) const {
  for (size_t i = 0; i < FColumns.size(); ++i)
    if (FColumns[i].Tag == tag) return static_cast<int>(i);
  return -1;
}

void TSupplierNetworkResultsModel::SetColumnVisible(int index, bool visible) {
  FColumns.at(static_cast<size_t>(index)).Visible = visible;
}

int TSupplierNetworkResultsModel::StateFor(TQVCompany& company) {
  return FImported && FImported->Contains(company.GetCompanyID().GetAsString()) ? snsImported : snsUnticked;
}

void TSupplierNetworkResultsModel::SetImportedCompanies(TQVSupplierNetworkImportedCompanies* imported) {
  FImported = imported;
  for (auto& row : FRows) {
    const int state = StateFor(*row->Company);
    // A ticked row stays ticked unless it was imported meanwhile.
    if (state == snsImported || row->State == snsImported) row->State = state;
  }
}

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
  Sort(sorted >= 0 ? sorted : ColumnByTag(sncName), FSortAscending);
}

std::string TSupplierNetworkResultsModel::FieldCellText(TQVCompany& company, TQVSchemaFieldDefinition& definition) {
  std::string raw = NetworkRawValue(company, definition);
  if (raw.empty()) raw = definition.GetDefaultValue().GetAsString();
  if (raw.empty()) return {};
  const int type = definition.GetSchemaFieldTypeID().GetAsInteger();
  std::string text;
  if (type == sftLongText) {
    text = StringReplace(raw, "<br />", " ", rfReplaceAll | rfIgnoreCase);
  } else if ((type == sftNumeric || type == sftInteger) && definition.GetNumericFieldFormat().GetAsString().empty()) {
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
  if (!helper.Filled || helper.Cells.size() != FColumns.size()) FillRow(helper);
  return helper.Cells.at(static_cast<size_t>(column));
}

bool TSupplierNetworkResultsModel::Toggle(int row) {
  TCompanyGridRowHelper& helper = Row(row);
  if (!helper.CanChange()) return false;
  helper.State = helper.State == snsTicked ? snsUnticked : snsTicked;
  return true;
}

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

std::unique_ptr<TQVCompanies> TSupplierNetworkResultsModel::GetCheckedCompanies() {
  std::unique_ptr<TQVCompanies> result = TQVCompanies::Create();
  for (auto& row : FRows)
    if (row->State == snsTicked) result->AddCompany().SetXML(row->Company->GetXML());
  return result;
}

void TSupplierNetworkResultsModel::Sort(int column, bool ascending) {
  if (column < 0 || column >= ColumnCount()) return;
  FSortTag = FColumns[static_cast<size_t>(column)].Tag;
  FSortAscending = ascending;
  const TSupplierNetworkColumn& sorted = FColumns[static_cast<size_t>(column)];
  // Keys are read once per row, then the rows are sorted by them.
  struct TEntry {
    std::unique_ptr<TCompanyGridRowHelper> Row;
    TNetworkSortKey Key;
    std::string Name;
    std::string Id;
  };
  std::vector<TEntry> entries;
  entries.reserve(FRows.size());
  TQVQuickValueKind kind = TQVQuickValueKind::qvkString;
  if (sorted.Definition) kind = TQVQuickSchemaInstance::GetPropertyClassForDefinition(*sorted.Definition);
  for (auto& row : FRows) {
    TEntry entry;
    entry.Name = row->Company->GetName().GetAsString();
    entry.Id = row->Company->GetCompanyID().GetAsString();
    if (sorted.Tag == sncTick) {
      entry.Key.Kind = TNetworkSortKey::skInteger;
      entry.Key.Integer = row->State;
    } else if (sorted.Tag == sncName) {
      entry.Key.Kind = TNetworkSortKey::skText;
      entry.Key.Text = entry.Name;
    } else if (sorted.Definition) {
      const std::string raw = NetworkRawValue(*row->Company, *sorted.Definition);
      if (!raw.empty()) {
        entry.Key.Text = raw;
        entry.Key.Kind = TNetworkSortKey::skText;
        if (kind == TQVQuickValueKind::qvkFloat) {
          Extended value = 0;
          if (TryStrToFloatDot(raw, value)) {
            entry.Key.Kind = TNetworkSortKey::skFloat;
            entry.Key.Number = static_cast<double>(value);
          }
        } else if (kind == TQVQuickValueKind::qvkInteger) {
          int64_t value = 0;
          if (TryStrToInt64(raw, value)) {
            entry.Key.Kind = TNetworkSortKey::skInteger;
            entry.Key.Integer = value;
          }
        }
      }
    }
    entry.Row = std::move(row);
    entries.push_back(std::move(entry));
  }
  std::stable_sort(entries.begin(), entries.end(), [ascending](const TEntry& a, const TEntry& b) {
    const int result = NetworkCompareKeys(a.Key, b.Key);
    if (result != 0) return ascending ? result < 0 : result > 0;
    // Equal rows: by name, then by id, ascending whichever way the column runs.
    int tie = AnsiCompareText(a.Name, b.Name);
    if (tie == 0) tie = a.Id.compare(b.Id);
    return tie < 0;
  });
  for (size_t i = 0; i < entries.size(); ++i) FRows[i] = std::move(entries[i].Row);
}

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
    if (current != &page) {
      current = &page;
      pages.push_back({page.GetName().GetAsString(), {}});
    }
    pages.back().Columns.push_back(column);
  });
  return pages;
}
