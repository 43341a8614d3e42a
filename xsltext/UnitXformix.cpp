/*
 * Carries out the calls that style sheets make on the extension object, and describes that object
 * to COM. A formula call starts a new call on FNodes, swaps the caller's nodes for copies, reads
 * the ids as whole numbers and leaves the arithmetic to one transformer shared by the object's
 * calls. BeginCall has to come before the imports, since it drops the previous call's copies and
 * makes kept ones be checked again. Reading an attribute and converting by exchange rate bypass
 * FNodes and copy just the element with its attributes. The method table at the end unpacks the
 * automation arguments by position and forwards them.
 */
#include "xsltext/UnitXformix.h"

#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "platform/rtl/SysUtils.h"
#include "xsltext/Bidvane_TLB.h"

namespace {

// An empty copy raises with the parameter's name, so the message also appears for a node that
// cannot be imported, such as a detached attribute. With subtree the copy is kept for later calls,
// which suits the event; without it a node outside the copies brings its whole tree, so its
// ancestors stay reachable.
TXMLNode RequireNode(TForeignNodes& nodes, _xmlNode* raw, const char* parameter, bool subtree) {
  TXMLNode node = subtree ? nodes.ImportSubtree(raw) : nodes.Import(raw);
  if (node.IsEmpty()) throw EOleError(Format(SXformixEmptyNodeList, {parameter}));
  return node;
}

}  // namespace

// Built by the first formula call that gets this far and reused afterwards.
TXformixFormulaTransformer& TXformix::Transformer() {
  if (FTransformer == nullptr) FTransformer = std::make_unique<TXformixFormulaTransformer>(true);
  return *FTransformer;
}

// Without a node the copy is empty and the result is "". Kept event copies are not touched.
std::string TXformix::ProcessAttribute(_xmlNode* xml, const std::string& attributeName) {
  return GetAttribute(TForeignNodes::ImportAttributes(xml), attributeName);
}

// Both ids are parsed before any node is copied, so a malformed id raises without that work. The
// result is narrowed from Extended to double, the type the method table declares.
double TXformix::Formula_TransformLotAmount(double amount, _xmlNode* eventXML, const std::string& eventAttendeeID,
                                            const std::string& internalLotID, bool /*inverse*/) {
  const int lotId = StrToInt(internalLotID);
  const int attendeeId = StrToInt(eventAttendeeID);
  FNodes.BeginCall();
  const TXMLNode event = RequireNode(FNodes, eventXML, "AEventXML", true);
  return static_cast<double>(Transformer().TransformLotAmount(event, attendeeId, lotId, amount));
}

// Everything sits inside the try, so a bad id, an empty node list or a failed calculation yields
// "NaN" for this lot instead of failing the call. The item and bid versions let the exception
// through.
std::string TXformix::Formula_ViewLotPrice(_xmlNode* eventXML, _xmlNode* lotXML, const std::string& attributeName,
                                           const std::string& eventAttendeeID, bool total) {
  try {
    FNodes.BeginCall();
    const TXMLNode event = RequireNode(FNodes, eventXML, "AEventXML", true);
    // The event is imported first so that a lot inside it is found in the event's copy by
    // position, with no second copy of the tree.
    const TXMLNode lot = RequireNode(FNodes, lotXML, "ALotXML", false);
    const int attendeeId = StrToInt(eventAttendeeID);
    return FloatToXmlStr(Transformer().ItemAmountForView(event, lot, total, attendeeId, attributeName, TXMLNode()));
  } catch (...) {
    return SXformixNaN;
  }
}

std::string TXformix::Formula_ViewItemPrice(_xmlNode* eventXML, _xmlNode* itemXML, const std::string& attributeName,
                                            const std::string& eventAttendeeID, bool total) {
  FNodes.BeginCall();
  const TXMLNode event = RequireNode(FNodes, eventXML, "AEventXML", true);
  const TXMLNode item = RequireNode(FNodes, itemXML, "AItemXML", false);
  const int attendeeId = StrToInt(eventAttendeeID);
  return FloatToXmlStr(Transformer().ItemPriceForView(event, item, total, attendeeId, attributeName));
}

std::string TXformix::Formula_ViewBidPrice(_xmlNode* eventXML, _xmlNode* bidXML, const std::string& eventAttendeeID) {
  FNodes.BeginCall();
  const TXMLNode event = RequireNode(FNodes, eventXML, "AEventXML", true);
  const TXMLNode bid = RequireNode(FNodes, bidXML, "ABidXML", false);
  // Parsed ahead of the branches, so a malformed attendee id raises even where the bid amount is
  // returned as it stands.
  const int attendeeId = StrToInt(eventAttendeeID);
  TXformixFormulaTransformer& transformer = Transformer();
  // Item bids are handled before the wexelformulasenabled test and so reach the transformer
  // whatever that attribute says. The item is looked up in the event by id, compared as text: "07"
  // does not match "7".
  if (bid.NodeName() == "qn:itembid") {
    const TXMLNode item = SelectNode(event, "qn:lotgroups/qn:lotgroup/qn:lot/qn:items/qn:item[@internalitemid = " +
                                                XPathStringLiteral(GetAttribute(bid, "internalitemid")) + "]");
    return FloatToXmlStr(transformer.TransformItemBidAmount(event, item, attendeeId, bid));
  }
  // Without formulas there is nothing to take back: the bidder sees the amount of the bid.
  if (GetAttribute(event, "wexelformulasenabled") != "1")
    return FloatToXmlStr(XmlStrToFloat(GetAttribute(bid, "bidamount")));
  // The bid goes along as the last argument, where Formula_ViewLotPrice passes an empty node.
  const TXMLNode lot = SelectNode(event, "qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = " +
                                             XPathStringLiteral(GetAttribute(bid, "internallotid")) + "]");
  return FloatToXmlStr(transformer.ItemAmountForView(event, lot, false, attendeeId, "", bid));
}

// An amount of spaces only counts as empty and returns before the node is read.
std::string TXformix::ConvertByNodeExchangeRate(_xmlNode* xml, const std::string& amount) {
  const std::string text = Trim(amount);
  if (text.empty()) return {};
  // The leading :: picks the free function; without it the name would resolve to this method.
  return FloatToXmlStr(::ConvertByNodeExchangeRate(TForeignNodes::ImportAttributes(xml), true, XmlStrToFloat(text)));
}

// ---- The automation class ----------------------------------------------------------------------

namespace {

// The cast is unchecked and relies on the Create function below making nothing but TXformix
// objects.
TXformix& Self(TAutoObject& object) { return static_cast<TXformix&>(object); }

}  // namespace

// In each entry the handler's argument indexes must follow the order of the declared types.
// Formula_TransformLotAmount, for example, takes its amount at 0 and its event at 1, while the
// others start with a node list.
TAutoClass XformixClass() {
  using T = TComType;
  TAutoClass result;
  result.ClassID = CLASS_Xformix;
  result.Description = "Xformix Object";
  result.InterfaceID = IID_IXformix;
  result.InterfaceName = "IXformix";
  // COM runs an apartment-threaded object's calls on the thread of its apartment, which lets
  // FNodes and the transformer go without locks.
  result.ThreadingModel = "Apartment";
  result.Create = [] { return std::make_unique<TXformix>(); };
  result.Methods = {
      {"ProcessAttribute", DISPID_ProcessAttribute, T::ctText, {T::ctNodeList, T::ctText},
       [](TAutoObject& o, const TComArguments& a) -> TComResult {
         return Self(o).ProcessAttribute(a.FirstNode(0), a.Text(1));
       }},
      {"Formula_TransformLotAmount", DISPID_Formula_TransformLotAmount, T::ctDouble,
       {T::ctDouble, T::ctNodeList, T::ctText, T::ctText, T::ctBoolean},
       [](TAutoObject& o, const TComArguments& a) -> TComResult {
         return Self(o).Formula_TransformLotAmount(a.Double(0), a.FirstNode(1), a.Text(2), a.Text(3), a.Boolean(4));
       }},
      {"Formula_ViewLotPrice", DISPID_Formula_ViewLotPrice, T::ctText,
       {T::ctNodeList, T::ctNodeList, T::ctText, T::ctText, T::ctBoolean},
       [](TAutoObject& o, const TComArguments& a) -> TComResult {
         return Self(o).Formula_ViewLotPrice(a.FirstNode(0), a.FirstNode(1), a.Text(2), a.Text(3), a.Boolean(4));
       }},
      {"Formula_ViewItemPrice", DISPID_Formula_ViewItemPrice, T::ctText,
       {T::ctNodeList, T::ctNodeList, T::ctText, T::ctText, T::ctBoolean},
       [](TAutoObject& o, const TComArguments& a) -> TComResult {
         return Self(o).Formula_ViewItemPrice(a.FirstNode(0), a.FirstNode(1), a.Text(2), a.Text(3), a.Boolean(4));
       }},
      {"Formula_ViewBidPrice", DISPID_Formula_ViewBidPrice, T::ctText, {T::ctNodeList, T::ctNodeList, T::ctText},
       [](TAutoObject& o, const TComArguments& a) -> TComResult {
         return Self(o).Formula_ViewBidPrice(a.FirstNode(0), a.FirstNode(1), a.Text(2));
       }},
      {"ConvertByNodeExchangeRate", DISPID_ConvertByNodeExchangeRate, T::ctText, {T::ctNodeList, T::ctText},
       [](TAutoObject& o, const TComArguments& a) -> TComResult {
         return Self(o).ConvertByNodeExchangeRate(a.FirstNode(0), a.Text(1));
       }},
  };
  return result;
}

// COM registers a type library under its id, version and LCID together, so a change to one of them
// registers a separate entry.
TTypeLibraryInfo BidvaneTypeLibrary() {
  TTypeLibraryInfo library;
  library.LibraryID = LIBID_Bidvane;
  library.Name = "Bidvane";
  library.HelpString = "Bidvane XSLT Extensions";
  library.MajorVersion = 1;
  library.MinorVersion = 0;
  library.LCID = 0x409;
  return library;
}
