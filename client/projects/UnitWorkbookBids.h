#pragma once
// A bidder's filled-in bid workbook read through the project's bid cell map (qn:excelbidcells)
// into the qn:submitbids request that stores its numbers as that bidder's bids.

#include <string>

#include "platform/rtl/Exceptions.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* SErrorNotInvited = "_CErrorNotInvited|This user is not invited to this project";
inline constexpr const char* SErrorUndefinedItemBidCell =
    "_CErrorUndefinedItemBidCell|There is no cell defined for Lot %s, Item %s.  This is an error with the "
    "spreadsheet.  Please contact your project administrator.";
inline constexpr const char* SErrorInvalidItemBid =
    "_CErrorInvalidItemBid|The value for cell \"%s\" is not a valid number.  Each item in this lot must have a "
    "value for the bid to be valid.  If you do not wish to bid on this lot, please remove all values from all "
    "items in this lot and try again.";

QUARNEL_DECLARE_ERROR(EWorkbookBidError, EQuarnelError)

// The qn:submitbids request of the bidder with that user id (the project element, the root of the
// bid cell map), or empty text when no mapped cell holds a number. Raises EWorkbookBidError for a
// user who is no attendee (before the file is read) and for a partly filled ItemBid lot; the
// workbook's read errors pass through.
void BuildSubmitBidsFromWorkbook(const std::string& fileName, const TXMLNode& eventNode,
                                 const TXMLNode& excelBidCellsNode, const std::string& userId, std::string& xml);
