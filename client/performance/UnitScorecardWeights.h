#pragma once
// The evaluator weights of a scorecard as two grids without widgets: one row per input metric
// (or subject), one column per evaluator. A cell without a live weight record uses the grid's
// default weight; returning a cell to the default flags its record as deleted (the record and
// its number stay) and a later explicit value revives the same record.

#include <memory>
#include <string>
#include <vector>

#include "client/core/UnitQVPermissions.h"
#include "client/performance/UnitQVScorecard.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"

inline constexpr const char* SKeyDefaultCellValue = "_KDefaultCellValue|<default>";
inline constexpr const char* SPromptDisableAdvancedModeInputMetrics =
    "_CPromptDisableAdvancedModeInputMetrics|Turning off Advanced Weighting will reset all weights to an \"on\" or "
    "\"off\" setting.  Are you sure you want to continue?";
inline constexpr const char* SPromptDisableAdvancedModeSubjects =
    "_CPromptDisableAdvancedModeSubjects|Turning off Advanced Weighting will reset all weights to an \"on\" or \"off\" "
    "setting.  Are you sure you want to continue?";
inline constexpr const char* SPromptResetInputMetrics =
    "_CPromptResetInputMetrics|This will reset all cells to their default value, removing all changes.  Are you sure "
    "you want to continue?";
inline constexpr const char* SPromptResetSubjects =
    "_CPromptResetSubjects|This will reset all cells to their default value, removing all changes.  Are you sure you "
    "want to continue?";

// The text a cell without a live record shows (not translated).
std::string DefaultCellText();
// Text as a number; the fallback when it does not parse.
double ParseWeightText(const std::string& text, double fallback);
// An attendee that is not deleted and holds 1804 or 1901.
bool IsScorecardEvaluator(TQVScorecardAttendee& attendee, TQVPermissionRoles& roles);

class TWeightGridHelper {
public:
  virtual ~TWeightGridHelper();

  // Stores the settings and fills the grid.
  void Setup(TQVScorecard& scorecard, double defaultWeight, bool simple, TQVSchemaFieldDefinitions* fieldDefinitions,
             TQVPermissionRoles& roles);
  void Refresh();

  // Column 0 is the title column (no attendee); row objects in row order.
  int ColumnCount() const { return static_cast<int>(FAttendees.size()); }
  int RowCount() const { return static_cast<int>(FRows.size()); }
  TQVScorecardAttendee* ColumnAttendee(int column) const { return FAttendees.at(column); }
  std::string ColumnCaption(int column);
  TQVDataObject* RowObject(int row) const { return FRows.at(row); }
  const std::string& RowCaption(int row) const { return FRowCaptions.at(row); }
  TQVDataObject* CellRecord(int column, int row) const { return FCells.at(row).at(column); }

  bool IsSimple() const { return FSimple; }
  double DefaultWeight() const { return FDefaultWeight; }
  bool IsLive(TQVDataObject* record);
  double EffectiveWeight(int column, int row);
  // Simple mode: unchecked only for a live record of weight 0.
  bool CellChecked(int column, int row);
  // Advanced mode: the live weight, else the default text.
  std::string CellText(int column, int row);
  // The text an editor starts from: the default weight instead of the default text.
  std::string BeforeEdit(int column, int row);
  void AfterEditChecked(int column, int row, bool checked);
  void AfterEditText(int column, int row, const std::string& text);

  // A live record of this grid whose weight is neither 0 nor the default (exact comparisons).
  bool HasExplicitWeights(double defaultWeight);
  // Every record flagged deleted.
  void ResetAll();
  // Records whose weight is not 0 flagged deleted.
  void ResetNonZero();
  // Every record of this grid, live or not.
  virtual std::vector<TQVDataObject*> Records() = 0;

protected:
  virtual void BuildRows() = 0;
  virtual TQVFloatProperty& WeightProperty(TQVDataObject& record) = 0;
  virtual TQVBooleanProperty& DeletedProperty(TQVDataObject& record) = 0;
  virtual TQVDataObject& CreateWeight(int column, int row) = 0;
  virtual TQVDataObject* FindWeight(int column, int row) = 0;

  void BuildColumns();
  void FillCells();
  void AddRow(TQVDataObject& object, const std::string& caption);

  TQVScorecard* FScorecard = nullptr;
  TQVSchemaFieldDefinitions* FFieldDefinitions = nullptr;
  TQVPermissionRoles* FRoles = nullptr;

private:
  TQVDataObject& RecordForEdit(int column, int row);

  double FDefaultWeight = 1.0;
  bool FSimple = true;
  std::vector<TQVScorecardAttendee*> FAttendees;
  std::vector<TQVDataObject*> FRows;
  std::vector<std::string> FRowCaptions;
  std::vector<std::vector<TQVDataObject*>> FCells;
};

class TWeightGridHelperInputMetrics : public TWeightGridHelper {
public:
  std::vector<TQVDataObject*> Records() override;

protected:
  void BuildRows() override;
  TQVFloatProperty& WeightProperty(TQVDataObject& record) override;
  TQVBooleanProperty& DeletedProperty(TQVDataObject& record) override;
  TQVDataObject& CreateWeight(int column, int row) override;
  TQVDataObject* FindWeight(int column, int row) override;
};

class TWeightGridHelperSubjects : public TWeightGridHelper {
public:
  std::vector<TQVDataObject*> Records() override;

protected:
  void BuildRows() override;
  TQVFloatProperty& WeightProperty(TQVDataObject& record) override;
  TQVBooleanProperty& DeletedProperty(TQVDataObject& record) override;
  TQVDataObject& CreateWeight(int column, int row) override;
  TQVDataObject* FindWeight(int column, int row) override;
};

// The form's model: the private copy and its two grids.
class TScorecardWeightsModel {
public:
  TScorecardWeightsModel(TQVScorecard* scorecard, TQVSchemaFieldDefinitions* fieldDefinitions,
                         TQVPermissionRoles& roles);
  ~TScorecardWeightsModel();

  TQVScorecard& Scorecard() { return *FCopy; }
  TWeightGridHelper& Grid(int index) {
    if (index == 0) return *FInputMetrics;
    return *FSubjects;
  }
  bool IsAdvanced(int index) const { return FAdvanced[index]; }
  double DefaultWeight(int index);
  // Loads both grids; the modes follow the explicit weights found.
  void Load();
  // Rebuilds the grid in the mode (after the caller confirmed a switch back to simple, the
  // non-zero weights are dropped first).
  void SetAdvanced(int index, bool advanced);
  // Turning the mode off needs a confirmation when explicit weights would be lost.
  bool NeedsConfirmationToSimplify(int index);
  void Reset(int index);
  void SetDefaultWeight(int index, double value);

private:
  void Rebuild(int index);

  std::unique_ptr<TQVScorecard> FCopy;
  TQVSchemaFieldDefinitions* FFieldDefinitions;
  TQVPermissionRoles* FRoles;
  std::unique_ptr<TWeightGridHelperInputMetrics> FInputMetrics;
  std::unique_ptr<TWeightGridHelperSubjects> FSubjects;
  bool FAdvanced[2] = {false, false};
};
