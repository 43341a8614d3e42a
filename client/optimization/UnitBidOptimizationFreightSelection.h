#pragma once
// What the freight selection dialog edits: for one scenario and one carrier at a time, the grid
// of item groups against the brackets of the carrier's freight sheet with the rate the estimate
// uses, and the overrides (a forced bracket or a typed rate per carrier and item group) that the
// user puts in place of the freight selection's own choice. The result is the scenario's
// op:freightoverrides element.

#include <functional>
#include <string>
#include <vector>

#include "platform/xml/XmlDom.h"

inline constexpr const char* BidOptimizationFreightSelectionNamespace = "TFormBidOptimizationFreightSelection";
inline constexpr int BidOptimizationFreightSelectionHelpContext = 2700;
inline constexpr const char* SErrorNoFreightSheets =
    "_CErrorNoFreightSheets|To use this functionality, you must first create at least one freight sheet in the project "
    "setup.";
inline constexpr const char* SErrorInvalidNumber = "_CErrorInvalidNumber|The value \"%s\" is not a valid number.  Please try again.";
inline constexpr const char* SGridColumnEstimate = "_CGridColumnEstimate|Estimate";

enum class TFreightCellState { fcsPlain, fcsEstimateBracket, fcsForcedBracket, fcsComputed, fcsForced, fcsTyped };

struct TFreightSelectionServices {
  // The carriers among the model's attendees, before sorting.
  std::function<TXMLNodeList(const TXMLNode& event)> Carriers;
  // The access bit of an attendee's effective permission set.
  std::function<bool(const TXMLNode& attendee, int permission)> AttendeePermission;
};
TFreightSelectionServices DefaultFreightSelectionServices();

struct TFreightCarrier {
  TXMLNode Attendee;
  std::string EventAttendeeId;
  std::string Caption;
  // Holds permission 1205 (drawn in grey otherwise).
  bool QualifiedBidder = false;
};

struct TFreightCell {
  std::string Text;
  // What the dialog itself put there: a different text was typed by the user.
  std::string OwnText;
  TFreightCellState State = TFreightCellState::fcsPlain;
};

class TBidOptimizationFreightSelection {
public:
  explicit TBidOptimizationFreightSelection(TFreightSelectionServices services = DefaultFreightSelectionServices());

  // Raises SErrorNoFreightSheets for a model without freight sheets; otherwise computes the
  // freight selection without overrides into the event document, takes the overrides (empty:
  // none) and shows the first carrier. Modified is cleared.
  void Load(const std::string& overridesXml, const TXMLNode& event, const TXMLNode& scenario, double shipmentCount,
            int freightSelectionType);
  // The shown carrier's grid stored into the overrides, then their XML.
  std::string GetFreightOverridesXml();

  const std::vector<TFreightCarrier>& Carriers() const { return FCarriers; }
  int CurrentCarrier() const { return FCurrent; }
  // Stores the shown carrier's grid, then shows the carrier of that index.
  void ShowCarrier(int index);

  // The grid in its own coordinates: row 0 and column 0 are captions, columns 1 to
  // BracketCount() the brackets, the last column the estimate.
  int RowCount() const { return static_cast<int>(FRows.size()) + 1; }
  int ColumnCount() const { return static_cast<int>(FBrackets.size()) + 2; }
  int EstimateColumn() const { return static_cast<int>(FBrackets.size()) + 1; }
  std::string CaptionText(int row, int column) const;
  const TFreightCell& Cell(int row, int column) const { return FCells[row - 1][column - 1]; }
  // The cell's number as a currency amount of the project; other texts as they are.
  std::string DisplayText(int row, int column) const;
  static bool CanSelect(int row, int column) { return row > 0 && column > 0; }
  bool CanEdit(int row, int column) const { return row > 0 && column == EstimateColumn(); }
  // What the user types into an estimate cell.
  void SetCellText(int row, int column, const std::string& text);

  // Leaving the cell: a changed estimate text becomes the row's typed rate; then a non-empty
  // estimate must be a number. False with the message when it is not.
  bool LeaveCell(int row, int column, std::string& error);
  // The number check alone, for a carrier change and Finish.
  bool CheckCell(int row, int column, std::string& error) const;

  bool CanUseBracket(int row, int column) const;
  void UseBracket(int row, int column);
  bool CanResetBracket(int row) const;
  void ResetBracket(int row);

  bool Modified = false;
  TXMLNode Overrides() const { return FOverrides; }

private:
  std::string Text(const char* literal) const;
  TXMLNode BracketBidSheet() const;
  // The carrier's rate for the group in the bracket; converted: a fixed load rate spread over
  // the group's freight units. Empty without a bid.
  std::string RateText(int row, const TXMLNode& bracket, bool convert) const;
  TXMLNode FindOverride(int row) const;
  void UnforceRow(int row);
  TFreightCellState BracketIdleState(int row, int column) const;
  void StoreCarrier();

  TFreightSelectionServices FServices;
  TXMLNode FEvent;
  TXMLNode FScenario;
  TXMLNode FOverrides;
  int FFreightSelectionType = 1;
  std::vector<TFreightCarrier> FCarriers;
  int FCurrent = -1;
  TXMLNode FSheet;
  std::vector<TXMLNode> FBrackets;
  std::vector<TXMLNode> FRows;
  // Per row the bracket the freight selection chose for the shown carrier.
  std::vector<std::string> FTransformBrackets;
  std::vector<std::vector<TFreightCell>> FCells;
};
