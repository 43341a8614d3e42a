#pragma once
// What the "Import Items" wizard of items and bids computes, without widgets: the source lines of
// a delimited file or a workbook sheet, the preview rows and the kind of each column, the checks
// of the parameters page, the lots that replace those of the project's first lot group, and the
// bid history built from the project as the service stored it.

#include <memory>
#include <string>
#include <vector>

#include "client/projects/UnitItemImport.h"
#include "platform/rtl/Exceptions.h"
#include "platform/xml/XmlDom.h"

class TQuarnelServer;
class TSheetWorkbook;

inline constexpr const char* ImportItemsAndBidsTextNamespace = "TFormImportItemsAndBids";

class EImportItemsAndBidsError : public EQuarnelError {
public:
  using EQuarnelError::EQuarnelError;
};

// Column kinds: the tags of the header menu's items. Bidder items follow the separator, tagged
// with their position in the menu.
enum TImportColumnKind {
  ikIgnore = 0,
  ikLotName = 1,
  ikItemName = 2,
  ikOriginalPrice = 3,
  ikStartPrice = 4,
  ikCeilingPrice = 5,
  ikQualificationPrice = 6,
  ikPricedPer = 7,
  ikPricedPerUnits = 8,
  ikEstimatedUnits = 9,
  ikSeparator = 10,
  ikFirstBidder = 11,
};

struct TImportMenuItem {
  int Tag = 0;
  std::string Caption;          // translated; empty for the separator
  std::string EventAttendeeId;  // bidder items only
  bool IsSeparator() const { return Tag == ikSeparator; }
  bool IsBidder() const { return !EventAttendeeId.empty(); }
};

// Text "converts entirely to a number": "." separator, optional sign and exponent, leading
// blanks allowed, nothing after the number.
bool IsImportNumber(const std::string& text);

class TImportItemsAndBids {
public:
  TImportItemsAndBids();
  ~TImportItemsAndBids();

  // Loads the project and rebuilds the menu with its bidders; raises the no-lot-group error
  // when the project has no qn:lotgroups/qn:lotgroup. Lines are cleared and the parameters
  // return to comma, double quote and row 1.
  void LoadEvent(const std::string& eventXml);

  const std::vector<TImportMenuItem>& MenuItems() const { return FMenu; }
  // The caption of the menu item with the tag (the "< Ignore >" caption for an unknown tag).
  std::string CaptionOfTag(int tag) const;
  const TImportMenuItem* MenuItemOfTag(int tag) const;

  // The file page's check and load: the file must exist; a workbook gives its sheet names and no
  // lines until a sheet is chosen, any other file its text lines. The column count is reset.
  void LoadFile(const std::string& fileName);
  bool IsWorkbook() const { return FIsWorkbook; }
  const std::vector<std::string>& WorksheetNames() const { return FWorksheetNames; }
  // The sheet's rows as double-quoted, comma-separated lines.
  void ChooseWorksheet(int index);
  // New lines (the column count reset and the preview refreshed).
  void SetLines(std::vector<std::string> lines);
  const std::vector<std::string>& Lines() const { return FLines; }

  std::string Delimiter = ",";
  std::string Qualifier = "\"";
  int StartRow = 1;  // counted from 1

  // Splits the lines from the start row on; column kinds are kept by position.
  void RefreshPreview();
  int ColumnCount() const { return FColumnCount; }
  // Each row padded to the column count.
  const std::vector<std::vector<std::string>>& Rows() const { return FRows; }
  int ColumnTag(int column) const;
  void SetColumnTag(int column, int tag);
  // The value of the first column carrying the tag; empty when none does.
  std::string ValueOf(size_t row, int tag) const;

  // Raises the repeated-kind or missing Item Name message.
  void CheckParameters() const;
  // Replaces the lots of the first lot group by one lot per preview row; false when the user
  // cancelled the warning about rows without an item name.
  bool Import(IItemImportQuestions& questions);
  // The whole project document as the import left it.
  std::string GetEventXML() const;
  // The bids of the preview rows for the lots of the project's first lot group, as the service
  // returned it after saving the lots; raises the lot-count mismatch.
  std::string BuildBidHistory(const TXMLNode& eventNode) const;

private:
  std::string Tr(const char* literal) const;
  void BuildMenu();
  void WriteValues(const TXMLNode& element, size_t row) const;

  TXMLNode FEvent;
  std::vector<TImportMenuItem> FMenu;
  std::unique_ptr<TSheetWorkbook> FWorkbook;
  bool FIsWorkbook = false;
  std::vector<std::string> FWorksheetNames;
  std::vector<std::string> FLines;
  std::vector<std::vector<std::string>> FRows;
  std::vector<int> FTags;
  int FColumnCount = 0;
};

// The wizard as the developer command drives it.
class IImportItemsAndBidsDialog {
public:
  virtual ~IImportItemsAndBidsDialog() = default;
  virtual bool Execute(const std::string& eventXml) = 0;
  virtual std::string GetEventXML() const = 0;
  virtual std::string BuildBidHistory(const TXMLNode& eventNode) const = 0;
};

// The project with every item bid, at level 7, its id XML-escaped.
std::string ImportItemsAndBidsEventRequest(const std::string& internalEventId);

// Asks for the project, shows the wizard on it, sends the imported project as an update and then
// the bid history built from the project the service stored. False when the user cancelled.
bool ImportItemsAndBidsIntoProject(TQuarnelServer& session, const std::string& internalEventId,
                                   IImportItemsAndBidsDialog& dialog);
