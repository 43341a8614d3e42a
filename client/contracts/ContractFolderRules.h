#pragma once
// What a contract folder's name may hold, in plain C++ with nothing to link, so that the stand-in
// service checks names by this very rule.

#include <string_view>

// Blanks, hyphens, underscores, digits and ASCII letters only.
inline bool IsValidContractFolderName(std::string_view name) {
  for (const char c : name)
    if (!(c == ' ' || c == '-' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
      return false;
  return true;
}
