#pragma once
// The program's debug log: diagnostic text that no user sees, such as the terminal output of
// helper programs and libraries. It goes to standard error when QUARNEL_DEBUG_LOG is set in the
// environment, and to a sink a test installs.

#include <functional>
#include <string_view>

void DebugLog(std::string_view text);
// Whether text given to DebugLog goes anywhere: a caller may skip work that only feeds the log.
bool DebugLogRead();
// Replaces where the text goes (nothing: back to the default); returns the previous sink.
using TDebugLogSink = std::function<void(std::string_view)>;
TDebugLogSink SetDebugLogSink(TDebugLogSink sink);
