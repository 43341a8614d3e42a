#pragma once
// The Wexel amount transformer of the extension library, with the one operation that only the
// library has: an item's price as the bidder sees it.

#include <string_view>

#include "client/core/UnitQuarnelBrowserMathUtilities.h"

class TXformixFormulaTransformer : public TWexelFormulaTransformer {
public:
  using TWexelFormulaTransformer::TWexelFormulaTransformer;

  // The item's stored amount (attributeName) through the attendee's item formula, plus the item's
  // share, in proportion to its total, of what the lot formula adds to the lot's amount for
  // display; per unit or, with total, for the item's quantity. Both formulas are evaluated in the
  // inverse direction. Without formulas the stored amount itself (made a total through pricedper
  // and quantity). Attributes that are not numbers, ids that are not whole numbers and divisions
  // by zero (pricedper, quantity, a lot amount of 0 that the lot formula changes) raise.
  Extended ItemPriceForView(const TXMLNode& event, const TXMLNode& item, bool total, int attendeeId,
                            std::string_view attributeName);
};
