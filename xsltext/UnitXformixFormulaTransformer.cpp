/*
 * Computes an item's price for display by sending the stored amount through the item formula and
 * then adding the item's proportional part of what the lot formula changes.
 */
#include "xsltext/UnitXformixFormulaTransformer.h"

namespace {

Extended Amount(const TXMLNode& node, std::string_view attributeName) {
  return XmlStrToFloat(GetAttribute(node, attributeName));
}

}  // namespace

Extended TXformixFormulaTransformer::ItemPriceForView(const TXMLNode& event, const TXMLNode& item, bool total,
                                                      int attendeeId, std::string_view attributeName) {
  if (GetAttribute(event, "wexelformulasenabled") != "1") {
    const Extended amount = Amount(item, attributeName);
    // An amount of 50 priced per 100 with quantity 300 gives 50 / 100 * 300 = 150.
    return total ? FloatDivide(amount, Amount(item, "pricedper")) * Amount(item, "quantity") : amount;
  }
  const Extended stored = Amount(item, attributeName);
  const int itemId = StrToInt(GetAttribute(item, "internalitemid"));
  Extended unit = TransformItemAmountInDirection(event, attendeeId, stored, itemId, true);
  const Extended pricedPer = Amount(item, "pricedper");
  const Extended quantity = Amount(item, "quantity");
  Extended itemTotal = FloatDivide(unit, pricedPer) * quantity;

  const TXMLNode items = item.ParentNode();
  const TXMLNode lot = items.IsEmpty() ? TXMLNode() : items.ParentNode();
  const Extended lotView = ItemAmountForView(event, lot, total, attendeeId, attributeName, TXMLNode());
  const int lotId = StrToInt(GetAttribute(item, "internallotid"));
  const Extended lotTransformed = TransformLotAmountInDirection(event, attendeeId, lotView, lotId, true);
  // With unit 20, pricedper 1, quantity 10 and a lot going from 1000 to 1100, the share is 200 /
  // 1000 = 0.2 and delta 20, so the total becomes 220 and the unit 22. Equal lot amounts skip
  // this, which also avoids dividing by an unchanged zero.
  if (CompareAtDigits(-1, lotView, lotTransformed) != 0) {
    const Extended share = FloatDivide(itemTotal, lotView);
    const Extended delta = share * (lotTransformed - lotView);
    itemTotal += delta;
    unit += FloatDivide(delta * pricedPer, quantity);
  }
  return total ? itemTotal : unit;
}
