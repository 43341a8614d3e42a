#pragma once
// The error of a failing system call, with the system's error number.

#include <string>

#include "platform/rtl/Exceptions.h"

inline constexpr const char* SOSError = "System Error.  Code: %d.\r\n%s";
inline constexpr const char* SUnkOSError = "A call to an OS function failed";

class EOSError : public EQuarnelError {
public:
  EOSError(std::string message, int errorCode)
      : EQuarnelError(std::move(message)), FErrorCode(errorCode) {}
  int ErrorCode() const noexcept { return FErrorCode; }

private:
  int FErrorCode;
};

// Raises EOSError for an errno value ("System Error.  Code: 13.\r\nPermission denied");
// errorCode 0 raises the text for an unknown failure.
[[noreturn]] void RaiseLastOSError(int errorCode);
// The same for the current errno.
[[noreturn]] void RaiseLastOSError();
