#pragma once
// The report library's error box.

#include <string>

// A modal message box with the error icon and one OK button when the calling process runs a
// Qt application and calls from its thread; otherwise the message goes to standard error.
// Never raises.
void ShowTabularyError(const std::string& message) noexcept;
