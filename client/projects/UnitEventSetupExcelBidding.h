#pragma once
// The spreadsheet-bidding switches of the project wizard's lots page, without widgets: the
// project's bid-cell map (asked of the service once per wizard, then kept in the document),
// enabling through the bid-cell mapper and disabling. The lots page calls these from its
// "Excel Bidding" drop-down.

#include <functional>
#include <string>

#include "platform/xml/XmlDom.h"

class TEventSetupDocument;

inline constexpr const char* SExcelBidMapperMissing =
    "The bid-cell mapper is not part of this program, so spreadsheet bidding cannot be enabled here.";

inline constexpr const char* SCaptionExcelBiddingEnabled = "_CCaptionExcelBiddingEnabled|Excel &Bidding (Enabled)";
inline constexpr const char* SCaptionExcelBiddingDisabled =
    "_CCaptionExcelBiddingDisabled|Excel &Bidding (Disabled)";

// What the mapper dialog returns: false when the user cancelled.
struct TExcelBidMapperResult {
  bool Ok = false;
  std::string ExcelBidCellsXml;
  std::string EventExcelBidFieldsXml;  // empty: no fields
};
using TRunExcelBidMapper =
    std::function<TExcelBidMapperResult(const std::string& eventXml, const std::string& excelBidCellsXml)>;

class TEventSetupExcelBidding {
public:
  explicit TEventSetupExcelBidding(TEventSetupDocument& document);

  // Called after every switch (the wizard's Changed and the drop-down's caption).
  std::function<void(bool enabled)> Switched;

  // The project's map: the one in the document once the wizard attached one, else the service's
  // answer, asked once. Service errors propagate.
  TXMLNode GetExcelBidCells();

  // The drop-down is enabled while the project has an item.
  bool CanSwitch() const;
  bool CanDisable() const;

  // Runs the mapper on the document and the map; on OK the map and the fields go into the
  // document and bidding is on. False when the user cancelled.
  bool Enable(const TRunExcelBidMapper& runMapper);
  // Bidding off; the map and the fields stay for a later Enable.
  void Disable();

private:
  TEventSetupDocument& FDocument;
  TXMLNode FExcelBidCells;
};
