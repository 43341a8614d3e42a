#pragma once
// What the item import dialog computes, without widgets: reading a workbook sheet or a delimited
// file as text lines, splitting lines into cells, the preview rows, the column mapping checks,
// the row checks, the one-value-per-lot steps, the lot-group times and the result documents.

#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* ImportItemsTextNamespace = "TFormImportItems";

class EItemImportError : public EQuarnelError {
public:
  using EQuarnelError::EQuarnelError;
};

// OK/Cancel warnings asked during Finish; true on OK.
class IItemImportQuestions {
public:
  virtual ~IItemImportQuestions() = default;
  virtual bool ConfirmWarning(const std::string& text) = 0;
};

enum class TItemImportMode { imOneLot, imIndividualLots, imCurrentLot, imLotsAndItems, imOneLotGroup };

// Column field codes.
enum TImportFieldCode {
  ifIgnore = 0,
  ifLotGroupName = 1,
  ifLotGroupStartTime = 2,
  ifLotGroupEndTime = 3,
  ifLotName = 4,
  ifItemName = 5,
  ifPartNumber = 6,
  ifDescription = 7,
  ifWeight = 8,
  ifVolume = 9,
  ifOriginalPrice = 10,
  ifStartPrice = 11,
  ifCeilingPrice = 12,
  ifQualificationPrice = 13,
  ifPricedPer = 14,
  ifPricedPerUnits = 15,
  ifEstimatedUnits = 16,
  ifBidDecrementNominal = 17,
  ifBidDecrementPercent = 18,
  ifBidderDecrementNominal = 19,
  ifBidderDecrementPercent = 20,
  ifAllowFirstPlaceTies = 21,
};
inline constexpr int ImportFieldCount = 22;

// A workbook (.xls, .xlsx) sheet through the spreadsheet utilities, any other file as text
// decoded to UTF-8 (byte-order marks, UTF-16, Windows-1252).
std::vector<std::string> ReadImportFileLines(const std::string& fileName, int sheetIndex);

class TItemImport {
public:
  // currentLotXml: the current lot's element text, empty when none.
  TItemImport(std::string currentLotXml, int eventType, bool noLotGroup);

  // Modes offered by the dialog and the one chosen at start.
  bool CurrentLotModeEnabled() const { return !FCurrentLotXml.empty() && !FNoLotGroup; }
  bool SingleLotModesEnabled() const { return !FNoLotGroup; }
  TItemImportMode InitialMode() const;

  TItemImportMode Mode = TItemImportMode::imOneLot;
  int LotType = 1;  // 1 standard, 2 ItemBid
  std::string Delimiter = ",";
  std::string Qualifier = "\"";
  int StartRow = 1;  // counted from 1

  bool IsForward() const { return FEventType == 2 || FEventType == 3; }
  // The translated caption of a field code, as the column header and in messages.
  std::string FieldCaption(int code) const;
  // Whether the column menu offers the code in the current mode.
  bool FieldOffered(int code) const;

  // New lines; the column count is reset and the preview rebuilt.
  void SetLines(std::vector<std::string> lines);
  const std::vector<std::string>& Lines() const { return FLines; }
  // Splits the lines again (after a delimiter, qualifier or start-row change). Codes of the
  // existing columns are kept by position.
  void RebuildPreview();
  int ColumnCount() const { return FColumnCount; }
  // Rows of the preview, each padded to the column count.
  const std::vector<std::vector<std::string>>& Rows() const { return FRows; }
  int ColumnCode(int column) const;
  void SetColumnCode(int column, int code);

  bool ImportsLotGroups() const;
  // The whole Finish: raises EItemImportError on a refusal, false when a warning was cancelled,
  // true with the results built.
  bool Finish(IItemImportQuestions& questions);
  std::string GetLotsXML() const;
  std::string GetLotGroupsXML() const;
  bool IsImportIntoCurrentLot() const { return Mode == TItemImportMode::imCurrentLot; }

private:
  struct TRow {
    std::vector<std::string> Cells;
    bool Valid = true;
  };
  std::string Tr(const char* literal) const;
  std::string DecrementWord() const;
  int FirstColumnOf(int code) const;
  bool HasCode(int code) const { return FirstColumnOf(code) >= 0; }
  std::string CellOf(const TRow& row, int code) const;
  void CheckMapping() const;
  bool CheckRows(std::vector<TRow>& rows, IItemImportQuestions& questions) const;
  bool OneValuePerLot(std::vector<TRow>& rows, IItemImportQuestions& questions) const;
  void CheckDecrementConflict(const TRow& row) const;
  bool LotGroupTimes(std::vector<TRow>& rows, IItemImportQuestions& questions) const;
  void BuildResult(const std::vector<TRow>& rows);
  void WriteDecrements(const TXMLNode& lot, const TRow& row) const;

  std::string FCurrentLotXml;
  int FEventType = 0;
  bool FNoLotGroup = false;
  std::vector<std::string> FLines;
  std::vector<std::vector<std::string>> FRows;
  std::vector<int> FCodes;
  int FColumnCount = 0;
  TXMLNode FLot;  // the current lot's copy or the new lot
  TXMLNode FLots;
  TXMLNode FLotGroups;
};
