#pragma once
// What the preliminary-bid grid decides without its widgets: the attendees offered, the rows of
// the attendee shown (one per lot, one per item of an ItemBid lot), the texts of the cells, and
// what typing into or clearing a bid cell does to the project document. Amounts are shown in
// the lot's currency (multiplied by its exchange rate) and stored in wire form (divided again);
// a package bid's percentage is shown and stored as typed.

#include <functional>
#include <string>
#include <vector>

#include "client/projects/UnitBidProperties.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* AttendeeBidsTextNamespace = "UnitFormAttendeeBids";
inline constexpr const char* SGridCellName = "_CGridCellName|Lot";
inline constexpr const char* SGridCellStartPrice = "_CGridCellStartPrice|Start Price";
inline constexpr const char* SGridCellBidAmount = "_CGridCellBidAmount|Bid Amount";
inline constexpr const char* SLotCaptionLot = "_CLotCaptionLot|Lot";
inline constexpr const char* SItemCaptionItem = "_CItemCaptionItem|Item";
inline constexpr const char* SSealedBidCaption = "_CSealedBidCaption|Sealed Bids";
inline constexpr const char* SSealedBidDescription =
    "_CSealedBidDescription|With this wizard, you can quickly enter attendees' sealed bids.  Select the attendee, "
    "and enter the bids for each lot.";
inline constexpr const char* SPreliminaryBidCaption = "_CPreliminaryBidCaption|Preliminary Bids";
inline constexpr const char* SPreliminaryBidDescription =
    "_CPreliminaryBidDescription|With this wizard, you can quickly enter attendees' preliminary bids.  Select the "
    "attendee, and enter the bids for each lot.";
inline constexpr const char* SErrorInvalidItemBids =
    "_CErrorInvalidItemBids|The bids cannot yet be saved, because there are ItemBid lots that have partial bids "
    "(some of the items have a bid, while others do not).  ItemBids must contain real bids for each item in the "
    "lot.  Please either fill in bids for each line item in the lot, or remove all line item bids from the lot.";
inline constexpr const char* SErrorNonNumeric = "_CErrorNonNumeric|Please enter a numeric value for the bid.";

inline constexpr int PreliminaryBidsHelpContext = 4210;
inline constexpr int SealedBidsHelpContext = 4300;

QUARNEL_DECLARE_ERROR(EAttendeeBidsError, EQuarnelError)

// Grid positions: row 0 is the header, column 0 the name, 1 the start price, 2 the bid.
inline constexpr int AttendeeBidsNameCol = 0;
inline constexpr int AttendeeBidsStartPriceCol = 1;
inline constexpr int AttendeeBidsBidCol = 2;

struct TAttendeeBidRow {
  TXMLNode Lot;   // empty on the placeholder row
  TXMLNode Item;  // set on item rows
  std::string Name;
  std::string StartPrice;
  std::string Bid;
};

class TAttendeeBids {
public:
  using TClock = std::function<TDateTime()>;

  // nowUTC: the clock new bids are dated by (the system's when empty).
  explicit TAttendeeBids(TClock nowUTC = {});

  void LoadEvent(const std::string& eventXml);
  const TXMLNode& Event() const { return FEvent; }
  // The changed project document; empty without one.
  std::string GetEventXML() const;

  bool IsSealedBid() const;
  std::string Caption() const;
  std::string Description() const;
  int HelpContext() const;

  const std::vector<TBidChoice>& Attendees() const { return FAttendees; }
  int AttendeeIndex() const { return FAttendeeIndex; }
  const std::string& AttendeeID() const { return FAttendeeID; }
  // Commits the cell being edited and checks the attendee shown so far, then shows the chosen
  // one (-1: none). On an error the attendee shown stays and the error is raised.
  void ChooseAttendee(int index);

  // Grid rows including the header row.
  int RowCount() const { return static_cast<int>(FRows.size()) + 1; }
  const std::vector<TAttendeeBidRow>& Rows() const { return FRows; }
  std::string CellText(int col, int row) const;
  int Col() const { return FCol; }
  int Row() const { return FRow; }
  bool Editing() const { return FEditing; }
  bool Updating() const { return FUpdating; }
  const std::string& EditStartText() const { return FEditStartText; }
  // Drawn as editable: bid cells of item rows and of lot rows other than ItemBid lots.
  bool IsCellEditable(int col, int row) const;
  // The current cell may take a typed value now.
  bool CellEditable() const;
  // Only backspace, "-", digits and the user's decimal separator, on an editable cell.
  bool AcceptsKey(char key) const;

  // The text typed into a cell; without effect where typing is not allowed.
  void SetEditText(int col, int row, const std::string& text);
  // Leaves the current cell for another: stores or clears the current cell's bid, then makes
  // the new cell current. A value that is no number raises and the current cell stays.
  void SelectCell(int col, int row);
  void CommitCurrentCell();
  // Commits and checks before the form closes with Finish.
  void Finish();
  void CheckItemBidsComplete() const;

  // The attendee's current bid on the lot, or nothing.
  TXMLNode GetCurrentBid(const TXMLNode& lot) const;

  std::string Translate(const char* literal) const;

private:
  void ShowAttendee(int index);
  void FillGrid();
  void FillBidCells();
  void ShowBidInCell(int row, const TXMLNode& bid);
  void PrepareCellForEdit(int row);
  bool CanEditCell(int col, int row) const;
  void CommitCellValue(Extended x);
  void ClearCellBid();
  void DeleteBid(const TXMLNode& bid);
  void RecomputeLotBid(const TXMLNode& lot, TXMLNode& bid);
  int FindLotRow(int row) const;
  TXMLNode RowBid(int row) const;
  TXMLNode NewBid(const TXMLNode& lot) const;
  std::string NewBidDateTime(const TXMLNode& lot) const;
  std::string EditValueText(const TXMLNode& lot, const TXMLNode& bid) const;
  TAttendeeBidRow* CurrentRow();
  const TAttendeeBidRow* RowAt(int row) const;
  TXMLNode Attendee() const;

  TClock FNowUTC;
  TXMLNode FEvent;
  std::vector<TBidChoice> FAttendees;
  std::vector<TAttendeeBidRow> FRows;
  int FAttendeeIndex = -1;
  std::string FAttendeeID;
  int FCol = AttendeeBidsBidCol;
  int FRow = 1;
  bool FEditing = false;
  bool FUpdating = false;
  std::string FEditStartText;
};
