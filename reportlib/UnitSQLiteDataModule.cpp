/*
 * Loads tables and queries into memory as data sets with a current record, and links them into
 * master and detail trees. The module owns the components through FComponents, while FDataSets
 * holds plain pointers to the data sets it added. LoadTables makes one data set per public table,
 * BuildDetailDataSets adds details from the stored foreign keys, and OpenDataSets then runs the
 * queries. Moving a master's record runs the queries of its open details again, and so on down the
 * tree. Data sets hold prepared statements, so they are closed before the connection is.
 */
#include "reportlib/UnitSQLiteDataModule.h"

#include <algorithm>

#include "platform/rtl/SysUtils.h"

namespace {

// One shared object, so that FieldValue can return a reference even when there is no current
// record.
const TSQLiteValue& NullValue() {
  static const TSQLiteValue value;
  return value;
}

// An ASCII letter or underscore, then letters, digits or underscores: Orders_2 passes, 2Orders and
// Order-Items do not.
bool IsValidComponentName(std::string_view name) {
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (name.empty() || !letter(name[0])) return false;
  return std::all_of(name.begin(), name.end(),
                     [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

}  // namespace

// ---- TSQLiteDataSet --------------------------------------------------------------------------

TSQLiteDataSet::TSQLiteDataSet(std::string name, TSQLiteConnection& connection,
                               std::string tableName)
    : TReportComponent(std::move(name)), FConnection(connection), FTableName(std::move(tableName)) {}

TSQLiteDataSet::~TSQLiteDataSet() {
  SetMaster(nullptr, {}, {});
  // Details that outlive their master must not keep a pointer to it.
  for (TSQLiteDataSet* detail : FDetails) detail->FMaster = nullptr;
}

// Keeps both ends of the link in step: the set leaves the old master's list before it joins the
// new one. Call it on a closed set, since the statement is dropped because its text depends on the
// link, and Open is what prepares a new one.
void TSQLiteDataSet::SetMaster(TSQLiteDataSet* master, std::string detailField,
                               std::string masterField) {
  if (FMaster != nullptr) {
    auto& siblings = FMaster->FDetails;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  FMaster = master;
  FDetailField = std::move(detailField);
  FMasterField = std::move(masterField);
  if (FMaster != nullptr) FMaster->FDetails.push_back(this);
  FStatement.reset();
}

std::string TSQLiteDataSet::MasterFields() const {
  return FMaster != nullptr ? FDetailField + "=" + FMasterField : std::string();
}

void TSQLiteDataSet::SetSQL(std::string sql) {
  // The old statement and rows belong to the old text; the new one is compiled at the next Open.
  Close();
  FSQL = std::move(sql);
}

void TSQLiteDataSet::Open() {
  if (FActive) return;
  std::string sql = FSQL.empty() ? "SELECT * FROM " + QuoteIdentifier(FTableName) : FSQL;
  // For a detail on table Lines linked by OrderId the text becomes SELECT * FROM "Lines" WHERE
  // "OrderId" = ?1, and Query binds the master's value to ?1.
  if (FMaster != nullptr) sql += " WHERE " + QuoteIdentifier(FDetailField) + " = ?1";
  auto statement = std::make_unique<TSQLiteStatement>(FConnection, sql);
  std::vector<std::string> fields;
  for (int i = 0; i < statement->ColumnCount(); ++i) fields.push_back(statement->ColumnName(i));
  // Stored before the checks below, because FieldIndex searches FFields.
  FFields = std::move(fields);
  if (FMaster != nullptr) {
    // Preparing may not catch a wrong name: SQLite can read an unknown name in double quotes as a
    // string literal, and the detail would just stay empty.
    if (FieldIndex(FDetailField) < 0)
      throw EReportDataSetError(Format(SReportFieldNotFound, {Name(), FDetailField}));
    // A closed master may not have its field list yet, so its field is checked only when it is
    // open.
    if (FMaster->FActive && FMaster->FieldIndex(FMasterField) < 0)
      throw EReportDataSetError(Format(SReportFieldNotFound, {FMaster->Name(), FMasterField}));
  }
  FStatement = std::move(statement);
  // Set before Query, because open details are queried from there and find no rows under an
  // inactive master.
  FActive = true;
  try {
    Query();
  } catch (...) {
    // A failed first query leaves the set closed, not half open.
    Close();
    throw;
  }
}

void TSQLiteDataSet::Close() {
  FActive = false;
  FStatement.reset();
  FRows.clear();
  FRecNo = -1;
  FBof = FEof = true;
}

// Runs the prepared statement and keeps the whole result in memory, so moving about needs no
// further reads of this set. It then stands on the first record, or on -1 with both end flags set
// when there are no rows.
void TSQLiteDataSet::Query() {
  FRows.clear();
  bool run = true;
  if (FMaster != nullptr) {
    // No master record, no detail rows.
    const int masterField = FMaster->FActive ? FMaster->FieldIndex(FMasterField) : -1;
    if (masterField < 0 || FMaster->FRecNo < 0) {
      run = false;
    } else {
      // A NULL master value gives no detail rows, since a comparison with NULL is not true in SQL.
      FStatement->Bind(1, FMaster->FieldValue(masterField));
    }
  }
  if (run) {
    try {
      while (FStatement->Step()) {
        std::vector<TSQLiteValue> row;
        row.reserve(FFields.size());
        for (int i = 0; i < static_cast<int>(FFields.size()); ++i) row.push_back(FStatement->Column(i));
        FRows.push_back(std::move(row));
      }
    } catch (...) {
      FStatement->Reset();
      throw;
    }
    // Ends the read and drops the binding, which may point at text inside the master's rows.
    FStatement->Reset();
  }
  FRecNo = FRows.empty() ? -1 : 0;
  FBof = true;
  FEof = FRows.empty();
  CurrentChanged();
}

void TSQLiteDataSet::CurrentChanged() {
  // Query calls this method again for the detail, so a change at the top reaches grandchildren
  // too.
  for (TSQLiteDataSet* detail : FDetails)
    if (detail->FActive) detail->Query();
}

const std::string& TSQLiteDataSet::FieldName(int field) const {
  if (field < 0 || field >= FieldCount())
    throw EListError(Format(SListIndexError, {field}));
  return FFields[static_cast<size_t>(field)];
}

int TSQLiteDataSet::FieldIndex(std::string_view name) const {
  for (size_t i = 0; i < FFields.size(); ++i)
    if (SameText(FFields[i], name)) return static_cast<int>(i);
  return -1;
}

void TSQLiteDataSet::CheckActive() const {
  if (!FActive) throw EReportDataSetError(Format(SReportDataSetClosed, {Name()}));
}

void TSQLiteDataSet::First() {
  CheckActive();
  MoveTo(0);
  // Set after MoveTo, which clears both flags.
  FBof = true;
}

void TSQLiteDataSet::Last() {
  CheckActive();
  MoveTo(RecordCount() - 1);
  FEof = true;
}

void TSQLiteDataSet::Next() {
  CheckActive();
  if (FRecNo + 1 < RecordCount()) {
    MoveTo(FRecNo + 1);
  } else {
    // The record stays on the last row. With 3 rows, Next at index 2 changes just this flag, so a
    // loop that runs until the end flag visits each row once.
    FEof = true;
  }
}

void TSQLiteDataSet::Prior() {
  CheckActive();
  if (FRecNo > 0) {
    MoveTo(FRecNo - 1);
  } else {
    FBof = true;
  }
}

void TSQLiteDataSet::MoveTo(int recNo) {
  CheckActive();
  // Must come before the clamp: Last on an empty set asks for -1, and the upper bound would be
  // below the lower one.
  if (FRows.empty()) {
    FBof = FEof = true;
    return;
  }
  recNo = std::clamp(recNo, 0, RecordCount() - 1);
  FBof = FEof = false;
  // Staying on the same record spares the details another query.
  if (recNo == FRecNo) return;
  FRecNo = recNo;
  CurrentChanged();
}

const TSQLiteValue& TSQLiteDataSet::FieldValue(int field) const {
  if (field < 0 || field >= FieldCount()) throw EListError(Format(SListIndexError, {field}));
  // The reference returned below points into FRows and is valid until the set is queried again or
  // closed.
  if (FRecNo < 0) return NullValue();
  return FRows[static_cast<size_t>(FRecNo)][static_cast<size_t>(field)];
}

const TSQLiteValue& TSQLiteDataSet::FieldByName(std::string_view name) const {
  const int field = FieldIndex(name);
  if (field < 0) throw EReportDataSetError(Format(SReportFieldNotFound, {Name(), name}));
  return FieldValue(field);
}

// ---- TSQLiteDataModule -----------------------------------------------------------------------

TSQLiteDataModule::~TSQLiteDataModule() {
  ClearDataSets();
  FComponents.clear();
  FConnection.Close();
}

void TSQLiteDataModule::SetDatabaseFile(const std::string& fileName) {
  // Statements on the old connection go first. The data sets themselves remain, closed, and
  // prepare against the new file when reopened.
  CloseDataSets();
  FConnection.Close();
  FConnection.Open(fileName, false);
}

bool TSQLiteDataModule::IsPrivateTable(std::string_view name) {
  return name.substr(0, 8) == "private_";
}

TReportComponent* TSQLiteDataModule::FindComponent(std::string_view name) const {
  for (const auto& component : FComponents)
    if (SameText(component->Name(), name)) return component.get();
  return nullptr;
}

TSQLiteDataSet* TSQLiteDataModule::FindDataSet(std::string_view name) const {
  return dynamic_cast<TSQLiteDataSet*>(FindComponent(name));
}

TReportComponent& TSQLiteDataModule::InsertComponent(std::unique_ptr<TReportComponent> component) {
  if (!IsValidComponentName(component->Name()))
    throw EReportComponentError(Format(SReportInvalidComponentName, {component->Name()}));
  // FindComponent ignores case, so Orders and ORDERS count as the same name.
  if (FindComponent(component->Name()) != nullptr)
    throw EReportComponentError(Format(SReportDuplicateComponentName, {component->Name()}));
  FComponents.push_back(std::move(component));
  return *FComponents.back();
}

void TSQLiteDataModule::FreeComponent(TReportComponent* component) {
  if (component == nullptr) return;
  if (auto* dataSet = dynamic_cast<TSQLiteDataSet*>(component)) {
    // The plain pointer goes before the object it points to is destroyed.
    FDataSets.erase(std::remove(FDataSets.begin(), FDataSets.end(), dataSet), FDataSets.end());
    // A data source never outlives its data set.
    for (size_t i = FComponents.size(); i-- > 0;) {
      // Walking backwards, an erase moves only entries that were already visited.
      auto* source = dynamic_cast<TSQLiteDataSource*>(FComponents[i].get());
      if (source != nullptr && &source->DataSet() == dataSet) FComponents.erase(FComponents.begin() + static_cast<long>(i));
    }
  }
  FComponents.erase(std::remove_if(FComponents.begin(), FComponents.end(),
                                   [component](const auto& c) { return c.get() == component; }),
                    FComponents.end());
}

TSQLiteDataSet& TSQLiteDataModule::AddDataSet(const std::string& name, const std::string& tableName) {
  auto& component = InsertComponent(std::make_unique<TSQLiteDataSet>(name, FConnection, tableName));
  auto& dataSet = static_cast<TSQLiteDataSet&>(component);
  FDataSets.push_back(&dataSet);
  return dataSet;
}

TSQLiteDataSource& TSQLiteDataModule::DataSourceFor(TSQLiteDataSet& dataSet) {
  const std::string name = "DataSource" + dataSet.Name();
  if (TReportComponent* found = FindComponent(name)) {
    auto* source = dynamic_cast<TSQLiteDataSource*>(found);
    // The name may be taken by another kind of component or by the source of a different data set;
    // neither may be handed out.
    if (source == nullptr || &source->DataSet() != &dataSet)
      throw EReportComponentError(Format(SReportDuplicateComponentName, {name}));
    return *source;
  }
  return static_cast<TSQLiteDataSource&>(
      InsertComponent(std::make_unique<TSQLiteDataSource>(name, dataSet)));
}

void TSQLiteDataModule::LoadTables() {
  ClearDataSets();
  std::vector<std::string> names;
  {
    // The names are read to the end and the statement is released before data sets are added.
    TSQLiteStatement query(FConnection, "SELECT name FROM sqlite_master WHERE type = 'table'");
    while (query.Step()) names.push_back(query.ColumnText(0));
  }
  for (const std::string& name : names) {
    if (IsPrivateTable(name)) continue;
    DataSourceFor(AddDataSet(name, name));
  }
}

void TSQLiteDataModule::BuildDetailDataSets(TSQLiteDataSet* master) {
  if (master != nullptr) {
    std::vector<std::string> path{master->TableName()};
    BuildDetails(*master, path);
    return;
  }
  // A copy, because BuildDetails appends new data sets to FDataSets, which could invalidate the
  // loop's iterators.
  const std::vector<TSQLiteDataSet*> masters = FDataSets;
  for (TSQLiteDataSet* dataSet : masters) {
    std::vector<std::string> path{dataSet->TableName()};
    BuildDetails(*dataSet, path);
  }
}

// Adds a detail for each table that refers to the master's table, then does the same for that
// detail. The path holds the table names from the root to here and stops cycles: if Orders has
// detail Lines and Orders also refers to Lines, the walk from Orders makes Orders_Lines and goes
// no further back to Orders.
void TSQLiteDataModule::BuildDetails(TSQLiteDataSet& master, std::vector<std::string>& path) {
  DataSourceFor(master);
  struct TRelation {
    std::string Table, Field, MasterField;
  };
  std::vector<TRelation> relations;
  {
    TSQLiteStatement query(FConnection,
                           "SELECT tablename, fieldname, foreignfieldname FROM private_ForeignKeys "
                           "WHERE foreigntablename = ?1");
    query.BindText(1, master.TableName());
    while (query.Step())
      relations.push_back({query.ColumnText(0), query.ColumnText(1), query.ColumnText(2)});
  }
  for (const TRelation& relation : relations) {
    const bool onPath = std::any_of(path.begin(), path.end(),
                                    [&](const std::string& t) { return SameText(t, relation.Table); });
    if (onPath) continue;
    const std::string name = master.Name() + "_" + relation.Table;
    TSQLiteDataSet* detail = nullptr;
    // A detail built earlier is reused with its link unchanged, but the walk still goes below it.
    if (TReportComponent* found = FindComponent(name)) {
      detail = dynamic_cast<TSQLiteDataSet*>(found);
      if (detail == nullptr) throw EReportComponentError(Format(SReportDuplicateComponentName, {name}));
    } else {
      detail = &AddDataSet(name, relation.Table);
      detail->SetMaster(&master, relation.Field, relation.MasterField);
      DataSourceFor(*detail);
    }
    path.push_back(relation.Table);
    BuildDetails(*detail, path);
    // Sibling branches may use the same table again; only the way down from the root counts.
    path.pop_back();
  }
}

void TSQLiteDataModule::OpenDataSets() {
  // Works in either order: a detail opened before its master starts empty and is filled when the
  // master opens.
  for (TSQLiteDataSet* dataSet : FDataSets) dataSet->Open();
}

void TSQLiteDataModule::CloseDataSets() {
  for (TSQLiteDataSet* dataSet : FDataSets) dataSet->Close();
}

void TSQLiteDataModule::ClearDataSets() {
  // FreeComponent takes the set out of FDataSets, which is what ends the loop below; going from
  // the back frees later additions, such as details, first.
  CloseDataSets();
  while (!FDataSets.empty()) FreeComponent(FDataSets.back());
}
