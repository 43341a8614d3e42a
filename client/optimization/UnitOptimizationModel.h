#pragma once
// The optimisation vocabulary (namespace "quarnel-optimization-1.0", prefix op) in one place:
// names, the readers' defaults, the change flags and update documents, the request texts and
// object templates, and the packing of a freight sheet's spreadsheet map. The module edits DOM
// elements directly; no data objects.

#include <string>

#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* OptimizationNamespaceURI = "quarnel-optimization-1.0";
inline constexpr const char* OptimizationSelectionNamespaces =
    "xmlns:op='quarnel-optimization-1.0' xmlns:qn='quarnel-node-2.2'";
// Readers that present data skip what is flagged deleted.
inline constexpr const char* NotDeleted = "not(@deleted)";

namespace op {
inline constexpr const char* Event = "op:event";
inline constexpr const char* Items = "op:items";
inline constexpr const char* Item = "op:item";
inline constexpr const char* ItemGroups = "op:itemgroups";
inline constexpr const char* ItemGroup = "op:itemgroup";
inline constexpr const char* ItemGroupItem = "op:itemgroupitem";
inline constexpr const char* Attendees = "op:attendees";
inline constexpr const char* Attendee = "op:attendee";
inline constexpr const char* Bids = "op:bids";
inline constexpr const char* Bid = "op:bid";
inline constexpr const char* BidItem = "op:biditem";
inline constexpr const char* FreightSheets = "op:freightsheets";
inline constexpr const char* FreightSheet = "op:freightsheet";
inline constexpr const char* FreightBrackets = "op:freightbrackets";
inline constexpr const char* FreightBracket = "op:freightbracket";
inline constexpr const char* ExcelMap = "op:excelmap";
inline constexpr const char* FreightBids = "op:freightbids";
inline constexpr const char* FreightBid = "op:freightbid";
inline constexpr const char* FreightSelection = "op:freightselection";
inline constexpr const char* CustomFields = "op:customfields";
inline constexpr const char* CustomField = "op:customfield";
inline constexpr const char* Data = "op:data";
inline constexpr const char* SolverOptions = "op:solveroptions";
inline constexpr const char* SolverOptionsRequest = "op:SolverOptions";
inline constexpr const char* Currency = "op:currency";
inline constexpr const char* Scenario = "op:scenario";
inline constexpr const char* Constraints = "op:constraints";
inline constexpr const char* Constraint = "op:constraint";
inline constexpr const char* Solution = "op:solution";
inline constexpr const char* Award = "op:award";
}  // namespace op

// ---- Readers' defaults ------------------------------------------------------------------------

// A number attribute; absent, empty or not a number gives the default.
Extended ReadNumber(const TXMLNode& element, const char* name, Extended defaultValue);
int ReadInteger(const TXMLNode& element, const char* name, int defaultValue);

// `pricedper` of an item or freight sheet (1); `weight` and `volume` of an item (0).
Extended ReadPricedPer(const TXMLNode& element);
Extended ReadWeight(const TXMLNode& item);
Extended ReadVolume(const TXMLNode& item);

struct TOptimizationSolverOptions {
  Extended IntegralityTolerance = 0.00001;
  int AggressiveCuts = 0;
  int Probing = 1;
};
// From `op:solveroptions` (an empty node gives the defaults).
TOptimizationSolverOptions ReadSolverOptions(const TXMLNode& options);

// `constrainttypeid` (absent: 1, allocation).
int ReadConstraintType(const TXMLNode& constraint);
// `shipmentcount` of `op:scenario` (1).
Extended ReadShipmentCount(const TXMLNode& scenario);
// `freightselectiontypeid`: the dialogs read an absent value as 1, the model builder as 0.
int ReadFreightSelectionType(const TXMLNode& scenario, int absentValue);
// An allocation constraint's `tolerance` (5) and `units` ("units" unless "money").
Extended ReadAllocationTolerance(const TXMLNode& constraint);
std::string ReadAllocationUnits(const TXMLNode& constraint);
// A discount factor's `discountunits` ("percent" unless "money"), `minimumunits` ("units"
// unless "money") and `discountamount` (0).
std::string ReadDiscountUnits(const TXMLNode& factor);
std::string ReadMinimumUnits(const TXMLNode& factor);
Extended ReadDiscountAmount(const TXMLNode& factor);
// A bidder of the model: `isqualifiedbidder` is "1".
bool IsQualifiedBidder(const TXMLNode& attendee);

// ---- Change flags and update documents --------------------------------------------------------

bool IsFlaggedChanged(const TXMLNode& element);

// The setup's update: a copy of op:event with all its attributes whose only children are
// op:items, op:itemgroups and op:freightsheets, each with only the flagged elements (item
// groups whole).
TXMLNode BuildSetupUpdate(const TXMLNode& event);
// The custom-field list's update: a copy of op:event whose only child is op:customfields with
// the fields that changed or hold changed rows, each with only its flagged data rows.
TXMLNode BuildCustomFieldsUpdate(const TXMLNode& event);
// Bid management's update: a copy of op:bids with only the flagged op:bid elements, then a copy
// of op:freightbids filtered the same way, as XML text.
std::string BuildBidsUpdateXml(const TXMLNode& event);

// ---- Requests and templates -------------------------------------------------------------------

std::string ModelRequestXml(const std::string& internalEventId, bool forceUpdate, bool updateBidsOnly);
std::string ScenarioListingRequestXml(const std::string& internalEventId);
// The order update with the whole listing element as its child.
std::string ScenarioOrderRequestXml(const TXMLNode& listing);
// A new options element (no stored one) is sent as op:SolverOptions with internaleventid, a
// stored one as itself; both with the three options and modified="true".
std::string SolverOptionsRequestXml(const TXMLNode& stored, const std::string& internalEventId,
                                    const TOptimizationSolverOptions& options);

std::string NewItemXml(const std::string& itemId, int number);
std::string NewItemGroupXml(const std::string& itemGroupId, int number);
std::string NewConstraintXml(int constraintTypeId, const std::string& constraintId);
std::string NewAttributeXml(const std::string& attributeId);
std::string NewAdjustmentXml(const std::string& adjustmentId);
std::string NewAllocationXml(const std::string& allocationId);
std::string NewCustomFieldXml(const std::string& customFieldId);
std::string NewFreightOverridesXml();
std::string NewFactorXml();

// ---- Scenarios on the wire ----------------------------------------------------------------------

inline constexpr const char* SErrorNoScenarioData = "_CErrorNoScenarioData|This scenario is no longer available.  Please try again.";

// A scenario as the service answers it (its model and result as XML texts in the attributes
// scenarioxml and solutionxml, or inside the qn:update of a save) as the client keeps it: a new
// qn:scenario element with the other attributes, the two texts parsed into its op:scenario and
// op:solution children, then the answer's own children. Raises SErrorNoScenarioData (translated
// in the namespace) when the answer is no scenario, and the parser's error when a text is no XML.
TXMLNode UnpackScenarioAnswer(TXMLNode answer, const std::string& translationNamespace);

// ---- Freight sheet maps -----------------------------------------------------------------------

// For the service: the sheet's op:excelmap child travels packed as CDATA.
void PackFreightSheetMap(const TXMLNode& freightSheet);
// From the service: every CDATA child becomes the element it packs, and a map in
// `excelmapxml` becomes the child op:excelmap (the attribute goes). Answers the map, if any.
TXMLNode UnpackFreightSheetMap(const TXMLNode& freightSheet);
