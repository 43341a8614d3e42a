/*
 * Builds the EOSError message from the system's text for the number; the overload without
 * arguments takes errno first.
 */
#include "platform/os/OsError.h"

#include <cerrno>
#include <system_error>

#include "platform/rtl/SysUtils.h"

void RaiseLastOSError(int errorCode) {
  if (errorCode == 0) throw EOSError(SUnkOSError, 0);
  throw EOSError(Format(SOSError, {errorCode, std::generic_category().message(errorCode)}), errorCode);
}

void RaiseLastOSError() { RaiseLastOSError(errno); }
