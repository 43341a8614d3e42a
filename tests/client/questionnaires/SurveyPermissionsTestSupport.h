#pragma once
// The survey permissions of a questionnaire-attendee record in tests.

#include <initializer_list>
#include <string>

#include "platform/rtl/SysUtils.h"

namespace survey_test {

// A record's survey permissions: the sample's respondent role for 1301, else the sample's survey
// author role overridden to exactly these permissions.
inline std::string Permissions(std::initializer_list<int> permissions) {
  if (*permissions.begin() == 1301) return "<qn:permissions permissionroleid=\"9\"/>";
  long long mask = 0;
  for (int p : permissions) mask |= 1LL << (p % 100 - 1);
  return "<qn:permissions permissionroleid=\"8\"><qn:permissionset permissionsetid=\"99\" permissionmoduleid=\"2\" "
         "permissionusertypeid=\"0\"><qn:permission permissionsetid=\"99\" permissionsubmoduleid=\"8\" accesspermissions=\"" +
         IntToStr(static_cast<int>(mask)) +
         "\" accesspermissionsmask=\"-1\" grantpermissions=\"0\" grantpermissionsmask=\"0\"/></qn:permissionset></qn:permissions>";
}

}  // namespace survey_test
