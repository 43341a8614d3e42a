#pragma once
// The extra fields a project collects from each uploaded bid workbook (a single value, a run
// along one row or column with a parallel run of identifiers, or a table whose header row and
// column name the fields and identifiers), and the list of the bidders' final uploaded
// workbooks.

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectList.h"
#include "client/core/UnitQVProperties.h"
#include "platform/rtl/Exceptions.h"

inline constexpr const char* SErrorSortOrderRequired = "_CErrorSortOrderRequired|Please specify the sort order.";
inline constexpr const char* SErrorFieldNameRequired = "_CErrorFieldNameRequired|Please specify the field name.";
inline constexpr const char* SErrorIdentifierWorksheetRequired =
    "_CErrorIdentifierWorksheetRequired|An identifier worksheet is required when more than one value cell is "
    "specified.";
inline constexpr const char* SErrorIdentifierStartCellRequired =
    "_CErrorIdentifierStartCellRequired|An identifier start cell is required when more than one value cell is "
    "specified.";
inline constexpr const char* SErrorValueWorksheetRequired =
    "_CErrorValueWorksheetRequired|Please specify the worksheet containing the field values.";
inline constexpr const char* SErrorValueStartCellRequired =
    "_CErrorValueStartCellRequired|Please specify the field value start cell.";
inline constexpr const char* SErrorInvalidCellReference =
    "_CErrorInvalidCellReference|The cell reference \"%s\" is invalid.  Please enter a valid cell reference and "
    "try again.";
inline constexpr const char* SErrorInvalidValueRange =
    "_CErrorInvalidValueRange|The value range must be either a single row or column.  Please try again.";
inline constexpr const char* SErrorInvalidIdentifierRange =
    "_CErrorInvalidIdentifierRange|The identifier range must be either a single row or column.  Please try again.";
inline constexpr const char* SErrorCellCountsDiffer =
    "_CErrorCellCountsDiffer|The number of identifier cells must equal the number of value cells.  The ranges are "
    "currently different sizes.  Please try again.";
inline constexpr const char* SErrorInvalidTableRange =
    "_CErrorInvalidTableRange|The specified range must contain at least two rows and two columns, because header "
    "rows and columns are required.  Please try again.";
inline constexpr const char* SErrorUnknownSelectionType = "Unknown selection type";

QUARNEL_DECLARE_ERROR(EQVExcelBidFieldError, EQuarnelError)

// Field types: how consumers present the collected values.
inline constexpr int ebftDefault = 0;
inline constexpr int ebftNumber = 1;
inline constexpr int ebftDate = 2;
inline constexpr int ebftDateTime = 3;
// Selection types.
inline constexpr int ebstRowOrColumn = 0;
inline constexpr int ebstTable = 1;

// A rectangle of one-based column (Left, Right) and row (Top, Bottom) numbers, not normalised:
// a start after its end gives Right < Left or Bottom < Top.
struct TExcelCellRange {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TExcelCellRange&) const = default;
};

class TQVEventExcelBidFieldTypeProperty : public TQVEnumerationProperty {
public:
  using TQVEnumerationProperty::TQVEnumerationProperty;
};

class TQVEventExcelBidFieldSelectionTypeProperty : public TQVEnumerationProperty {
public:
  using TQVEnumerationProperty::TQVEnumerationProperty;
};

class TQVEventExcelBidField : public TQVDataObject {
  QV_DATA_OBJECT(TQVEventExcelBidField, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return &GetEventExcelBidFieldID(); }
  // True, or raises EQVExcelBidFieldError with the first problem found.
  bool Validate() override;

  TQVIDProperty& GetEventExcelBidFieldID() { return GetPropertyNoDefault<TQVIDProperty>("eventexcelbidfieldid"); }
  TQVForeignIDProperty& GetInternalEventID() { return GetPropertyNoDefault<TQVForeignIDProperty>("internaleventid"); }
  TQVStringProperty& GetFieldName() { return GetPropertyNoDefault<TQVStringProperty>("fieldname"); }
  TQVEventExcelBidFieldTypeProperty& GetFieldTypeID() {
    return GetProperty<TQVEventExcelBidFieldTypeProperty>("eventexcelbidfieldtypeid", ebftDefault);
  }
  TQVEventExcelBidFieldSelectionTypeProperty& GetSelectionTypeID() {
    return GetProperty<TQVEventExcelBidFieldSelectionTypeProperty>("eventexcelbidfieldselectiontypeid",
                                                                   ebstRowOrColumn);
  }
  TQVStringProperty& GetIdentifierWorksheet() { return GetPropertyNoDefault<TQVStringProperty>("identifierworksheet"); }
  TQVStringProperty& GetIdentifierStartCell() { return GetPropertyNoDefault<TQVStringProperty>("identifierstartcell"); }
  TQVStringProperty& GetIdentifierEndCell() { return GetPropertyNoDefault<TQVStringProperty>("identifierendcell"); }
  TQVStringProperty& GetValueWorksheet() { return GetPropertyNoDefault<TQVStringProperty>("valueworksheet"); }
  TQVStringProperty& GetValueStartCell() { return GetPropertyNoDefault<TQVStringProperty>("valuestartcell"); }
  TQVStringProperty& GetValueEndCell() { return GetPropertyNoDefault<TQVStringProperty>("valueendcell"); }
  TQVBooleanProperty& GetIsInverted() { return GetProperty<TQVBooleanProperty>("isinverted", false); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
  TQVIntegerProperty& GetSortOrder() { return GetPropertyNoDefault<TQVIntegerProperty>("sortorder"); }

  // All zero when identifierstartcell is empty.
  TExcelCellRange GetIdentifierRange();
  TExcelCellRange GetValueRange();
  // "start:end", the start alone, or empty.
  std::string GetIdentifierRangeText();
  std::string GetValueRangeText();
  bool IsSingleValueCell();
  // The next cell after (column, row) within the range: along the row, then down the last
  // column. False at the end or for a position outside the range (the outputs keep the input).
  static bool NextCellInRange(const TExcelCellRange& range, int column, int row, int& newColumn, int& newRow);
};

class TQVEventExcelBidFieldList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVEventExcelBidFieldList, TQVDataObjectList)
public:
  TQVEventExcelBidField& GetItem(int index) override { return ItemAs<TQVEventExcelBidField>(index); }
};

class TQVEventExcelBidFields : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVEventExcelBidFields, TQVDataObjectListParent)
public:
  TQVForeignIDProperty& GetInternalEventID() { return GetPropertyNoDefault<TQVForeignIDProperty>("internaleventid"); }
  TQVEventExcelBidFieldList& GetList() { return GetItemsAs<TQVEventExcelBidFieldList>(); }
  // A new field of this project, numbered after the highest sort order so far.
  TQVEventExcelBidField& AddField();
};

class TQVExcelBid : public TQVDataObject {
  QV_DATA_OBJECT(TQVExcelBid, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return &GetExcelBidID(); }

  TQVIDProperty& GetExcelBidID() { return GetPropertyNoDefault<TQVIDProperty>("excelbidid"); }
  TQVForeignIDProperty& GetEventAttendeeID() { return GetPropertyNoDefault<TQVForeignIDProperty>("eventattendeeid"); }
  TQVStringProperty& GetFileName() { return GetPropertyNoDefault<TQVStringProperty>("filename"); }
  TQVStringProperty& GetURL() { return GetPropertyNoDefault<TQVStringProperty>("url"); }
};

class TQVExcelBidList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVExcelBidList, TQVDataObjectList)
public:
  TQVExcelBid& GetItem(int index) override { return ItemAs<TQVExcelBid>(index); }
};

class TQVFinalExcelBids : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVFinalExcelBids, TQVDataObjectListParent)
public:
  TQVForeignIDProperty& GetInternalEventID() { return GetPropertyNoDefault<TQVForeignIDProperty>("internaleventid"); }
  TQVExcelBidList& GetList() { return GetItemsAs<TQVExcelBidList>(); }
};

// The four element classes, entered into the registry by RegisterProjectDataObjects.
void RegisterEventExcelBidFieldDataObjects();
