#pragma once
// One report database opened for templates: a SQLite connection, a data set for every user
// table and a detail data set for every master-detail relation recorded in private_ForeignKeys,
// each with its data source, all in one name space that templates address without regard to
// case. Data sets hold their rows and a current record; a detail holds only the rows whose
// column equals its master's current value and follows the master as it moves.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "reportlib/UnitSQLite.h"

QUARNEL_DECLARE_ERROR(EReportComponentError, EQuarnelError)
QUARNEL_DECLARE_ERROR(EReportDataSetError, EQuarnelError)

inline constexpr const char* SReportInvalidComponentName = "'%s' is not a valid component name";
inline constexpr const char* SReportDuplicateComponentName = "A component named %s already exists";
inline constexpr const char* SReportFieldNotFound = "%s: Field '%s' not found";
inline constexpr const char* SReportDataSetClosed = "%s: Cannot perform this operation on a closed dataset";

// A named member of a data module.
class TReportComponent {
public:
  explicit TReportComponent(std::string name) : FName(std::move(name)) {}
  virtual ~TReportComponent() = default;
  TReportComponent(const TReportComponent&) = delete;
  TReportComponent& operator=(const TReportComponent&) = delete;
  const std::string& Name() const { return FName; }

private:
  std::string FName;
};

class TSQLiteDataSet : public TReportComponent {
public:
  TSQLiteDataSet(std::string name, TSQLiteConnection& connection, std::string tableName);
  ~TSQLiteDataSet() override;

  const std::string& TableName() const { return FTableName; }
  // A query data set runs this text instead of reading its table; setting it closes the data
  // set.
  void SetSQL(std::string sql);
  const std::string& SQL() const { return FSQL; }

  // Shows only the rows whose detailField equals the master's masterField in its current
  // record ("detailField=masterField" is the master fields text).
  void SetMaster(TSQLiteDataSet* master, std::string detailField, std::string masterField);
  TSQLiteDataSet* Master() const { return FMaster; }
  std::string MasterFields() const;
  const std::vector<TSQLiteDataSet*>& Details() const { return FDetails; }

  // Reads the rows and stands on the first; raises the SQLite error of a failing query and the
  // field error for a master link to a field that does not exist.
  void Open();
  void Close();
  bool Active() const { return FActive; }

  int FieldCount() const { return static_cast<int>(FFields.size()); }
  const std::string& FieldName(int field) const;
  // Without regard to case; -1 when the data set has no such field.
  int FieldIndex(std::string_view name) const;

  int RecordCount() const { return static_cast<int>(FRows.size()); }
  // 0-based; -1 when there is no record.
  int RecNo() const { return FRecNo; }
  bool Bof() const { return FBof; }
  bool Eof() const { return FEof; }
  void First();
  void Last();
  // Past the last record Eof turns true and the current record stays the last.
  void Next();
  void Prior();
  void MoveTo(int recNo);

  // The value in the current record; a null value when there is none.
  const TSQLiteValue& FieldValue(int field) const;
  const TSQLiteValue& FieldByName(std::string_view name) const;

private:
  void CheckActive() const;
  void Query();
  void CurrentChanged();

  TSQLiteConnection& FConnection;
  std::string FTableName;
  std::string FSQL;
  TSQLiteDataSet* FMaster = nullptr;
  std::string FDetailField;
  std::string FMasterField;
  std::vector<TSQLiteDataSet*> FDetails;
  std::unique_ptr<TSQLiteStatement> FStatement;
  bool FActive = false;
  std::vector<std::string> FFields;
  std::vector<std::vector<TSQLiteValue>> FRows;
  int FRecNo = -1;
  bool FBof = true;
  bool FEof = true;
};

class TSQLiteDataSource : public TReportComponent {
public:
  TSQLiteDataSource(std::string name, TSQLiteDataSet& dataSet)
      : TReportComponent(std::move(name)), FDataSet(&dataSet) {}
  TSQLiteDataSet& DataSet() const { return *FDataSet; }

private:
  TSQLiteDataSet* FDataSet;
};

class TSQLiteDataModule {
public:
  TSQLiteDataModule() = default;
  ~TSQLiteDataModule();
  TSQLiteDataModule(const TSQLiteDataModule&) = delete;
  TSQLiteDataModule& operator=(const TSQLiteDataModule&) = delete;

  // Disconnects, then opens the existing database file.
  void SetDatabaseFile(const std::string& fileName);
  const std::string& DatabaseFile() const { return FConnection.FileName(); }
  TSQLiteConnection& Connection() { return FConnection; }

  // A table data set for every table that is not private, in the order SQLite lists them.
  void LoadTables();
  // With a master, the detail data sets below it; without, below every data set there is. A
  // chain stops before a table that already stands on its master path, so relations that form
  // a cycle end.
  void BuildDetailDataSets(TSQLiteDataSet* master = nullptr);
  void OpenDataSets();
  void CloseDataSets();
  // Closes and frees every data set and its data source.
  void ClearDataSets();
  // The data source named "DataSource" + the data set's name, made when missing.
  TSQLiteDataSource& DataSourceFor(TSQLiteDataSet& dataSet);
  // The first eight characters are exactly "private_".
  static bool IsPrivateTable(std::string_view name);

  const std::vector<TSQLiteDataSet*>& DataSets() const { return FDataSets; }
  // The module's name space, without regard to case.
  TReportComponent* FindComponent(std::string_view name) const;
  TSQLiteDataSet* FindDataSet(std::string_view name) const;
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TReportComponent& Components(int index) const { return *FComponents[static_cast<size_t>(index)]; }
  // Takes a component into the name space: its name must be letters, digits and "_", not
  // starting with a digit, and free.
  TReportComponent& InsertComponent(std::unique_ptr<TReportComponent> component);
  void FreeComponent(TReportComponent* component);

private:
  void BuildDetails(TSQLiteDataSet& master, std::vector<std::string>& path);
  TSQLiteDataSet& AddDataSet(const std::string& name, const std::string& tableName);

  TSQLiteConnection FConnection;
  std::vector<std::unique_ptr<TReportComponent>> FComponents;
  std::vector<TSQLiteDataSet*> FDataSets;
};
