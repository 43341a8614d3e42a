/*
 * Keeps the weights that evaluators give to input metrics and subjects as a grid, with evaluators
 * as columns and fields or subjects as rows. The base helper holds the rules for cells, and two
 * derived helpers supply the rows and find, create and list the weight records. A cell without a
 * record, or with one flagged deleted, stands for the default weight, while a live record of 0 is
 * an unchecked cell. The model works on its own copy of the scorecard and calls Setup again when
 * the mode or the default changes or a grid is reset. Setup must come first, because the other
 * methods go through the scorecard pointer it stores.
 */
#include "client/performance/UnitScorecardWeights.h"

#include <cmath>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/performance/UnitScorecardPermissions.h"
#include "client/schemas/UnitQVSchema.h"
#include "platform/rtl/SysUtils.h"

namespace {

// How close a typed number must be to the default to count as the default. An exact comparison
// would fail for a default such as 1/3, which loses digits when it is shown as text and read back.
constexpr double DefaultTolerance = 0.000000001;

template <class T>
T& As(TQVDataObject& record) {
  // A reference cast throws std::bad_cast when the record is of another type, so a helper cannot
  // go on with a record that belongs to the other grid.
  return dynamic_cast<T&>(record);
}

}  // namespace

std::string DefaultCellText() {
  const std::string literal = SKeyDefaultCellValue;
  // Takes the part after the bar of a "key|text" literal. Without a bar, find returns npos, adding
  // 1 wraps to 0, and the whole literal is returned.
  return literal.substr(literal.find('|') + 1);
}

// Tries two number readers in turn, and text that neither accepts gives the fallback. Typing "abc"
// into a cell therefore puts it back to the default instead of raising an error.
double ParseWeightText(const std::string& text, double fallback) {
  Extended value = 0;
  const std::string trimmed = Trim(text);
  if (TryStrToFloat(trimmed, value) || TryStrToFloatDot(trimmed, value)) return static_cast<double>(value);
  return fallback;
}

bool IsScorecardEvaluator(TQVScorecardAttendee& attendee, TQVPermissionRoles& roles) {
  if (attendee.GetIsDeleted().GetAsBoolean()) return false;
  const std::string roleId = attendee.GetPermissions().GetPermissionRoleID().GetAsString();
  // The role must also exist in the given roles. An attendee whose role ID is empty or unknown
  // gets no column, and the permission checks are not reached.
  if (roleId.empty() || roles.FindRole(roleId) == nullptr) return false;
  return HasScorecardAttendeePermission(attendee, PermissionScorecardEvaluateInternal, roles) ||
         HasScorecardAttendeePermission(attendee, PermissionScorecardEvaluateBidder, roles);
}

// ---- TWeightGridHelper ------------------------------------------------------------------------------

TWeightGridHelper::~TWeightGridHelper() = default;

// Keeps the addresses of the scorecard, definitions and roles, so these have to stay alive as long
// as the helper is used. The field definitions may be null.
void TWeightGridHelper::Setup(TQVScorecard& scorecard, double defaultWeight, bool simple,
                              TQVSchemaFieldDefinitions* fieldDefinitions, TQVPermissionRoles& roles) {
  FScorecard = &scorecard;
  FDefaultWeight = defaultWeight;
  FSimple = simple;
  FFieldDefinitions = fieldDefinitions;
  FRoles = &roles;
  Refresh();
}

void TWeightGridHelper::Refresh() {
  // The order matters: BuildRows only appends, so the old rows are cleared first, and FillCells
  // needs the final number of rows and columns.
  BuildColumns();
  FRows.clear();
  FRowCaptions.clear();
  BuildRows();
  FillCells();
}

void TWeightGridHelper::BuildColumns() {
  // Column 0 holds no attendee, so evaluators start at column 1. If the first and third of three
  // attendees are evaluators, the result is null, first, third: a column number is not an index
  // into the attendee list.
  FAttendees.assign(1, nullptr);
  TQVScorecardAttendeeList& attendees = FScorecard->GetAttendees().GetItems();
  for (int i = 0; i < attendees.Count(); ++i)
    if (IsScorecardEvaluator(attendees.GetItem(i), *FRoles)) FAttendees.push_back(&attendees.GetItem(i));
}

std::string TWeightGridHelper::ColumnCaption(int column) {
  TQVScorecardAttendee* attendee = ColumnAttendee(column);
  if (attendee == nullptr) return {};
  return attendee->GetFirstName().GetAsString() + " " + attendee->GetLastName().GetAsString() + " (" +
         attendee->GetUTName().GetAsString() + ")";
}

// Both vectors grow together, so a row number fits the object as well as its caption.
void TWeightGridHelper::AddRow(TQVDataObject& object, const std::string& caption) {
  FRows.push_back(&object);
  FRowCaptions.push_back(caption);
}

void TWeightGridHelper::FillCells() {
  // The cells are cached pointers, null where no record exists. Column 0 stays null throughout, as
  // the loop below starts at 1.
  FCells.assign(FRows.size(), std::vector<TQVDataObject*>(FAttendees.size(), nullptr));
  for (int row = 0; row < RowCount(); ++row)
    for (int column = 1; column < ColumnCount(); ++column) FCells[row][column] = FindWeight(column, row);
}

bool TWeightGridHelper::IsLive(TQVDataObject* record) {
  // The null test has to come first, because DeletedProperty needs a record to look into.
  return record != nullptr && !DeletedProperty(*record).GetAsBoolean();
}

double TWeightGridHelper::EffectiveWeight(int column, int row) {
  TQVDataObject* record = CellRecord(column, row);
  // With a default of 10, a live record of 25 gives 25; once that record is flagged deleted, the
  // cell gives 10 again.
  return IsLive(record) ? WeightProperty(*record).GetAsFloat() : FDefaultWeight;
}

bool TWeightGridHelper::CellChecked(int column, int row) {
  TQVDataObject* record = CellRecord(column, row);
  // Only a live weight of exactly 0 unchecks a cell. A cell without a record counts as checked,
  // since the default applies to it.
  return !(IsLive(record) && WeightProperty(*record).GetAsFloat() == 0);
}

std::string TWeightGridHelper::CellText(int column, int row) {
  TQVDataObject* record = CellRecord(column, row);
  return IsLive(record) ? FloatToStr(WeightProperty(*record).GetAsFloat()) : DefaultCellText();
}

std::string TWeightGridHelper::BeforeEdit(int column, int row) {
  if (column < 1) return {};
  TQVDataObject* record = CellRecord(column, row);
  // A default cell shows a word, but its editor opens with the number. Confirming that number
  // unchanged reads as the default again, so no record is made.
  return IsLive(record) ? CellText(column, row) : FloatToStr(FDefaultWeight);
}

// Creates a record at the first edit that needs one and puts it into the cell, so the next edit
// finds it instead of adding a second. A record flagged deleted is handed out again, and the
// callers clear the flag.
TQVDataObject& TWeightGridHelper::RecordForEdit(int column, int row) {
  TQVDataObject* record = CellRecord(column, row);
  if (record == nullptr) {
    record = &CreateWeight(column, row);
    FCells[row][column] = record;
  }
  return *record;
}

void TWeightGridHelper::AfterEditChecked(int column, int row, bool checked) {
  TQVDataObject* record = CellRecord(column, row);
  if (checked) {
    // Checking a cell returns it to the default, not to the weight it had before it was unchecked;
    // that weight was overwritten with 0.
    if (record != nullptr) DeletedProperty(*record).SetAsBoolean(true);
    return;
  }
  TQVDataObject& edited = RecordForEdit(column, row);
  WeightProperty(edited).SetAsFloat(0);
  DeletedProperty(edited).SetAsBoolean(false);
}

// With a default of 1, "2.5" stores a live 2.5, "1" flags an existing record deleted, and "0"
// stores a live 0, which shows as unchecked.
void TWeightGridHelper::AfterEditText(int column, int row, const std::string& text) {
  const double value = ParseWeightText(text, FDefaultWeight);
  if (std::fabs(value - FDefaultWeight) <= DefaultTolerance) {
    // A cell that already has no record needs nothing here; creating one just to flag it would be
    // pointless.
    if (TQVDataObject* record = CellRecord(column, row)) DeletedProperty(*record).SetAsBoolean(true);
    return;
  }
  TQVDataObject& edited = RecordForEdit(column, row);
  WeightProperty(edited).SetAsFloat(value);
  // The record may have been flagged by an earlier return to the default, so the flag is cleared
  // along with storing the value.
  DeletedProperty(edited).SetAsBoolean(false);
}

bool TWeightGridHelper::HasExplicitWeights(double defaultWeight) {
  for (TQVDataObject* record : Records()) {
    if (!IsLive(record)) continue;
    const double weight = WeightProperty(*record).GetAsFloat();
    // Zeros do not count, because an unchecked cell is possible without individual weights. With a
    // default of 1, the weights 0 and 1 give false, and a 2 gives true.
    if (weight != 0 && weight != defaultWeight) return true;
  }
  return false;
}

void TWeightGridHelper::ResetAll() {
  // Covers every listed record, including those without a cell in the grid, for example of an
  // attendee who is no longer an evaluator. Zeros go too, so unchecked cells become checked.
  for (TQVDataObject* record : Records()) DeletedProperty(*record).SetAsBoolean(true);
}

void TWeightGridHelper::ResetNonZero() {
  // Leaves the zeros alone, so cells that were unchecked stay unchecked when the individual
  // weights are dropped.
  for (TQVDataObject* record : Records())
    if (WeightProperty(*record).GetAsFloat() != 0) DeletedProperty(*record).SetAsBoolean(true);
}

// ---- Input metrics ------------------------------------------------------------------------------------

void TWeightGridHelperInputMetrics::BuildRows() {
  TQVSchemaPageList& pages = FScorecard->GetSchema().GetPages();
  for (int p = 0; p < pages.Count(); ++p) {
    TQVSchemaFieldList& fields = pages.GetItem(p).GetFields();
    for (int f = 0; f < fields.Count(); ++f) {
      TQVSchemaField& field = fields.GetItem(f);
      if (field.GetIsDeleted().GetAsBoolean()) continue;
      TQVSchemaFieldDefinition* definition =
          FFieldDefinitions ? FFieldDefinitions->FindByID(field.GetSchemaFieldDefinitionID().GetAsString()) : nullptr;
      // Statement fields get no row. A field whose definition is not found is kept, with an empty
      // caption.
      if (definition != nullptr && definition->GetSchemaFieldTypeID().GetAsInteger() == sftStatement) continue;
      AddRow(field, definition ? definition->GetFieldName().GetAsString() : std::string());
    }
  }
}

TQVFloatProperty& TWeightGridHelperInputMetrics::WeightProperty(TQVDataObject& record) {
  return As<TQVScorecardFieldWeight>(record).GetWeight();
}

TQVBooleanProperty& TWeightGridHelperInputMetrics::DeletedProperty(TQVDataObject& record) {
  return As<TQVScorecardFieldWeight>(record).GetIsDeleted();
}

// The column must be 1 or higher, because column 0 has no attendee to take the ID from.
TQVDataObject& TWeightGridHelperInputMetrics::CreateWeight(int column, int row) {
  TQVScorecardFieldWeight& weight = FScorecard->GetFieldWeights().AddWeight();
  weight.GetScorecardAttendeeID().SetAsString(ColumnAttendee(column)->GetScorecardAttendeeID().GetAsString());
  weight.GetSchemaFieldID().SetAsString(As<TQVSchemaField>(*RowObject(row)).GetSchemaFieldID().GetAsString());
  // The two IDs are set after the record has joined the list, so the key index is dropped for
  // later lookups by these IDs to find it.
  FScorecard->GetFieldWeights().GetItems().ClearKeyIndex();
  return weight;
}

TQVDataObject* TWeightGridHelperInputMetrics::FindWeight(int column, int row) {
  // Matches by attendee and field ID, not by grid position, so a weight keeps its cell when rows
  // or columns shift.
  return FScorecard->GetFieldWeights().GetItems().FindWeight(
      ColumnAttendee(column)->GetScorecardAttendeeID().GetAsString(),
      As<TQVSchemaField>(*RowObject(row)).GetSchemaFieldID().GetAsString());
}

std::vector<TQVDataObject*> TWeightGridHelperInputMetrics::Records() {
  // Records flagged deleted are not filtered out here, so callers that care have to test the flag
  // themselves.
  std::vector<TQVDataObject*> records;
  TQVScorecardFieldWeightList& list = FScorecard->GetFieldWeights().GetItems();
  for (int i = 0; i < list.Count(); ++i) records.push_back(&list.GetItem(i));
  return records;
}

// ---- Subjects ----------------------------------------------------------------------------------------

void TWeightGridHelperSubjects::BuildRows() {
  TQVScorecardSubjectList& subjects = FScorecard->GetSubjects().GetItems();
  for (int i = 0; i < subjects.Count(); ++i) {
    TQVScorecardSubject& subject = subjects.GetItem(i);
    // A deleted subject gets no row, but its weights are still listed by Records.
    if (!subject.GetIsDeleted().GetAsBoolean()) AddRow(subject, subject.GetName().GetAsString());
  }
}

TQVFloatProperty& TWeightGridHelperSubjects::WeightProperty(TQVDataObject& record) {
  return As<TQVScorecardSubjectWeight>(record).GetWeight();
}

TQVBooleanProperty& TWeightGridHelperSubjects::DeletedProperty(TQVDataObject& record) {
  return As<TQVScorecardSubjectWeight>(record).GetIsDeleted();
}

TQVDataObject& TWeightGridHelperSubjects::CreateWeight(int column, int row) {
  TQVScorecardSubjectWeight& weight = FScorecard->GetSubjectWeights().AddWeight();
  weight.GetScorecardAttendeeID().SetAsString(ColumnAttendee(column)->GetScorecardAttendeeID().GetAsString());
  weight.GetScorecardSubjectID().SetAsString(
      As<TQVScorecardSubject>(*RowObject(row)).GetScorecardSubjectID().GetAsString());
  // As for the field weights, the index is cleared once both IDs of the new record are in place.
  FScorecard->GetSubjectWeights().GetItems().ClearKeyIndex();
  return weight;
}

TQVDataObject* TWeightGridHelperSubjects::FindWeight(int column, int row) {
  return FScorecard->GetSubjectWeights().GetItems().FindWeight(
      ColumnAttendee(column)->GetScorecardAttendeeID().GetAsString(),
      As<TQVScorecardSubject>(*RowObject(row)).GetScorecardSubjectID().GetAsString());
}

std::vector<TQVDataObject*> TWeightGridHelperSubjects::Records() {
  std::vector<TQVDataObject*> records;
  TQVScorecardSubjectWeightList& list = FScorecard->GetSubjectWeights().GetItems();
  for (int i = 0; i < list.Count(); ++i) records.push_back(&list.GetItem(i));
  return records;
}

// ---- TScorecardWeightsModel ---------------------------------------------------------------------------

TScorecardWeightsModel::TScorecardWeightsModel(TQVScorecard* scorecard, TQVSchemaFieldDefinitions* fieldDefinitions,
                                               TQVPermissionRoles& roles)
    : FFieldDefinitions(fieldDefinitions),
      FRoles(&roles),
      FInputMetrics(std::make_unique<TWeightGridHelperInputMetrics>()),
      FSubjects(std::make_unique<TWeightGridHelperSubjects>()) {
  // The copy goes through XML, so edits do not reach the scorecard that was passed in. A null
  // scorecard gives an empty one, which keeps FCopy usable in the other methods. The grids are not
  // set up until Load.
  FCopy = TQVDataObjectFactory::CreateObjectFromXML<TQVScorecard>(
      scorecard ? scorecard->GetXML() : std::string("<qn:scorecard xmlns:qn=\"quarnel-node-2.2\"/>"), true);
}

TScorecardWeightsModel::~TScorecardWeightsModel() = default;

double TScorecardWeightsModel::DefaultWeight(int index) {
  // Index 0 means the field weights; any other index means the subject weights.
  return index == 0 ? FCopy->GetDefaultFieldWeight().GetAsFloat() : FCopy->GetDefaultSubjectWeight().GetAsFloat();
}

void TScorecardWeightsModel::Rebuild(int index) {
  // The helper keeps its own copy of the default and the mode, so both are passed anew each time.
  Grid(index).Setup(*FCopy, DefaultWeight(index), !FAdvanced[index], FFieldDefinitions, *FRoles);
}

void TScorecardWeightsModel::Load() {
  for (int index = 0; index < 2; ++index) {
    // The records are read before the grid is built: the helper needs the scorecard to list them.
    Rebuild(index);
    // The mode follows from the data: with a default of 1, a stored weight of 3 opens the grid as
    // advanced, while zeros alone leave it simple.
    FAdvanced[index] = Grid(index).HasExplicitWeights(DefaultWeight(index));
    // The first build used the mode from before the check, so the grid is set up again with the
    // new one.
    Rebuild(index);
  }
}

bool TScorecardWeightsModel::NeedsConfirmationToSimplify(int index) {
  // Asks only if something would be lost. Zeros survive the switch, and weights equal to the
  // default look the same afterwards.
  return FAdvanced[index] && Grid(index).HasExplicitWeights(DefaultWeight(index));
}

void TScorecardWeightsModel::SetAdvanced(int index, bool advanced) {
  // Compares with the old mode, so it has to run before the next line overwrites it. Switching to
  // advanced, or setting the same mode again, drops no weights.
  if (FAdvanced[index] && !advanced) Grid(index).ResetNonZero();
  FAdvanced[index] = advanced;
  Rebuild(index);
}

void TScorecardWeightsModel::Reset(int index) {
  // Drops the unchecked zeros as well, unlike the switch to simple mode. The mode itself stays as
  // it was.
  Grid(index).ResetAll();
  Rebuild(index);
}

void TScorecardWeightsModel::SetDefaultWeight(int index, double value) {
  if (index == 0)
    FCopy->GetDefaultFieldWeight().SetAsFloat(value);
  else
    FCopy->GetDefaultSubjectWeight().SetAsFloat(value);
  // Cells without a live record take on the new default, while explicit weights keep their number.
  // After a change from 1 to 2, a stored 2 no longer counts as an explicit weight.
  Rebuild(index);
}
