#pragma once
// A wait for the service that the user cancelled (the wait form's Cancel): the transports raise
// EHTTPTransportCancelled, bypassing HandleError and OnError as it is not the server's failure,
// and nothing of the answer is kept; the session gives it the message of what was not done, by
// the request's kind.

#include "client/core/UnitHTTPTransport.h"

QUARNEL_DECLARE_ERROR(EHTTPTransportCancelled, EHTTPTransportError)

inline constexpr const char* SHTTPExchangeCancelled = "The wait for the server was cancelled.";

// The session's texts (namespace QuarnelServerTextNamespace) for a cancelled read and update.
inline constexpr const char* SRequestCancelled =
    "_CRequestCancelled|The wait for the server was cancelled: the data was not loaded, and nothing "
    "was changed.";
inline constexpr const char* SUpdateCancelled =
    "_CUpdateCancelled|The wait for the server was cancelled before it confirmed the changes, so they "
    "may not have been saved. Nothing was changed here: look at the item again before you save it "
    "again.";
