#pragma once
// The Wexel factors of a project without widgets: the editor of one factor and the assignment
// of factors to one attendee, per lot or on all lots, over a private copy of the project.
// Factors belong to the project; an assignment (qn:attendeewexel under its factor) links one
// attendee and optionally one lot to it.

#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* WexelFactorPropertiesTextNamespace = "TFormWexelFactorProperties";
inline constexpr const char* AttendeeWexelsTextNamespace = "TFormAttendeeWexels";

inline constexpr const char* SCannotCreateZeroFactor =
    "_CCannotCreateZeroFactor|The Wexel factor must be a value other than zero.  Please adjust the value and try "
    "again.";
inline constexpr const char* SAllLotsPrompt =
    "_CAllLotsPrompt|The selection 'All Standard and ItemBid Lots' can only have Percent Wexels applied";
inline constexpr const char* SAllStandardLotsPrompt =
    "_CAllStandardLotsPrompt|The selection 'All Standard Lots' can only have Nominal Wexels applied";
inline constexpr const char* SPromptDeleteFactor =
    "_CPromptDeleteFactor|Deleting this Wexel factor removes this factor from all bidders.  Are you sure you want "
    "to delete this Wexel factor?";
inline constexpr const char* SCLotDisplayLot = "_CLotDisplayLot|Lot";
inline constexpr const char* SCNoLots = "_CNoLots|(no lots for this attendee)";
inline constexpr const char* SCAllLots = "_CAllLots|All Standard and ItemBid Lots";
inline constexpr const char* SCAllStandardLots = "_CAllStandardLots|All Standard Lots";

QUARNEL_DECLARE_ERROR(EWexelError, EQuarnelError)

// Takes a Wexel dialog's result (qn:eventwexels or qn:wexelformulas as text) into the project:
// in place of its element of that name, or appended when it has none.
void PutWexelElement(const TXMLNode& project, const std::string& elementXml);

// The amount column's text: "+3.25%" for a percent factor of 0.0325, "-5,000.00" for a nominal
// one of -5000.
std::string WexelFactorAmountText(const TXMLNode& factor);

// One factor being edited.
class TWexelFactorEditor {
public:
  // Empty text: a new nominal factor with a new id. Raises on text that is not XML.
  void Load(const std::string& factorXml);
  const std::string& Name() const { return FName; }
  int FactorType() const { return FType; }  // 0 nominal, 1 percent
  // The amount as the edit shows it: percent for a percent factor.
  Extended Amount() const { return FAmount; }
  void SetName(const std::string& name);
  // Switching the type keeps the shown amount as it is.
  void SetFactorType(int type);
  void SetAmount(Extended amount);
  bool Changed() const { return FChanged; }
  bool FinishEnabled() const { return !FName.empty() && FChanged; }
  // Raises EWexelError for an amount of 0.
  void CheckFinish() const;
  std::string GetFactorXML();

private:
  TXMLNode FFactor;
  std::string FName;
  int FType = 0;
  Extended FAmount = 0;
  bool FChanged = false;
};

// A row of the factor list.
struct TWexelFactorRow {
  TXMLNode Factor;
  std::string Caption;
  std::string AmountText;
  Extended Value = 0;  // the factor, for the amount sort
  int State = 0;       // 0 not assigned, 1 assigned, 2 through all lots, 3 not applicable
};

struct TWexelLotEntry {
  std::string Caption;
  TXMLNode Lot;  // empty for the fixed entries
};

// The assignment of factors to one attendee.
class TAttendeeWexels {
public:
  // Raises EWexelError when the project has no such attendee.
  void Load(const std::string& projectXml, const std::string& eventAttendeeId);
  const TXMLNode& Project() const { return FProject; }

  // The lot box; with no lot for the attendee one entry and no choice (-1).
  const std::vector<TWexelLotEntry>& LotEntries() const { return FLots; }
  int LotChoice() const { return FChoice; }
  // Stores the states of the previous choice, then shows those of the new one.
  void ChooseLot(int index);

  const std::vector<TWexelFactorRow>& Rows() const { return FRows; }
  int IndexOfFactor(const TXMLNode& factor) const;
  // A press on a row's state image: 0 and 1 swap; a not-applicable row on a fixed entry
  // raises EWexelError with its message; states 2 and 3 never change. Sets the changed flag
  // unless it raises.
  void PressState(int row);
  // Writes the rows' states of the current choice into the assignments.
  void StoreFactorStates();

  // Column 0 name, 1 amount; the current column reverses, another sorts ascending.
  void SortByColumn(int column);
  int SortColumn() const { return FSortColumn; }
  bool SortAscending() const { return FAscending; }

  std::string FactorXML(int row) const;
  // The editor's result: in place of the row's factor (row >= 0) or a new factor; returns its row.
  int PutFactor(int row, const std::string& factorXml);
  // Marks the factor deleted and drops its row; its assignments stay.
  void DeleteFactor(int row);

  bool Changed() const { return FChanged; }
  void SetChanged(bool value) { FChanged = value; }
  // Stores the current states, then the text of qn:eventwexels (created when missing).
  std::string GetEventWexelsXML();

private:
  void FillFactorList();
  void FillLotBox();
  void ShowFactorStates();
  void Sort();
  void RefillRow(TWexelFactorRow& row) const;
  TXMLNode Container();

  TXMLNode FProject;
  TXMLNode FAttendee;
  std::string FAttendeeId;
  std::vector<TWexelLotEntry> FLots;
  std::vector<TWexelFactorRow> FRows;
  int FChoice = -1;
  int FSortColumn = 0;
  bool FAscending = true;
  bool FChanged = false;
};
