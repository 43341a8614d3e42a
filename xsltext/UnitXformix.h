#pragma once
// The XSLT extension object: style sheets call its methods in the namespace
// "quarnel-extensions-1.0" to read an attribute and to show lot, item and bid amounts as the
// bidder sees them under the Wexel formulas. Node-list arguments arrive as the caller's libxml2
// nodes (only the first of each list is used); ids arrive as text and are read as whole numbers.
// Amount texts are written with "." as decimal separator.

#include <memory>
#include <string>

#include "platform/com/ComServ.h"
#include "xsltext/UnitForeignNodes.h"
#include "xsltext/UnitXformixFormulaTransformer.h"

// The text of a node-list argument that holds no node.
inline constexpr const char* SXformixEmptyNodeList = "The node list %s is empty.";
inline constexpr const char* SXformixNaN = "NaN";

class TXformix : public TAutoObject {
public:
  TXformix() = default;

  // The attribute of the node; "" without a node or attribute. Text is UTF-8 throughout.
  std::string ProcessAttribute(_xmlNode* xml, const std::string& attributeName);
  // The amount through the attendee's lot formula (always the inverse direction; inverse is not
  // read); unchanged without a formula.
  double Formula_TransformLotAmount(double amount, _xmlNode* eventXML, const std::string& eventAttendeeID,
                                    const std::string& internalLotID, bool inverse);
  // The lot's amount for display; "NaN" for any failure.
  std::string Formula_ViewLotPrice(_xmlNode* eventXML, _xmlNode* lotXML, const std::string& attributeName,
                                   const std::string& eventAttendeeID, bool total);
  // The item's price for display; failures raise.
  std::string Formula_ViewItemPrice(_xmlNode* eventXML, _xmlNode* itemXML, const std::string& attributeName,
                                    const std::string& eventAttendeeID, bool total);
  // An item bid's Wexel amount, or the amount a lot bid shows to the bidder.
  std::string Formula_ViewBidPrice(_xmlNode* eventXML, _xmlNode* bidXML, const std::string& eventAttendeeID);
  // A project-currency amount in the node's (a lot's) currency: times its exchangerate, rounded
  // to 8 decimals, as the client's own lists show it; "" for an empty amount, and an amount that
  // is no number fails the call.
  std::string ConvertByNodeExchangeRate(_xmlNode* xml, const std::string& amount);

private:
  TXformixFormulaTransformer& Transformer();
  std::unique_ptr<TXformixFormulaTransformer> FTransformer;
  // The copies of the caller's nodes; the event's are kept from call to call.
  TForeignNodes FNodes;
};

// The automation class Xformix with the dispatch interface IXformix.
TAutoClass XformixClass();
// The type library Bidvane.
TTypeLibraryInfo BidvaneTypeLibrary();
