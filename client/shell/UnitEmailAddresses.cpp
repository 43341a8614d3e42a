/*
 * Checks single addresses and lists separated by semicolons or commas, and cuts the first entry
 * out of a list. The list check splits and trims, then applies the single check to each entry.
 */
#include "client/shell/UnitEmailAddresses.h"

#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"

namespace {

bool IsAddressCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '\'' ||
         c == '-' || c == '.' || c == '_' || c == '@';
}

}  // namespace

bool IsValidEmailAddress(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!IsAddressCharacter(c)) return false;
  if (text.back() == '.') return false;
  const size_t at = text.find('@');
  if (at == std::string_view::npos || text.find('@', at + 1) != std::string_view::npos) return false;
  if (at == 0 || at == text.size() - 1) return false;
  const size_t lastDot = text.rfind('.');
  return lastDot != std::string_view::npos && lastDot > at;
}

bool IsValidEmailAddressList(std::string_view text) {
  // The lines of a text list: a trailing line break adds no line.
  std::vector<std::string> lines;
  std::string line;
  bool pending = false;
  for (char c : text) {
    if (c == ';' || c == ',') {
      lines.push_back(Trim(line));
      line.clear();
      pending = false;
    } else {
      line += c;
      pending = true;
    }
  }
  if (pending) lines.push_back(Trim(line));
  if (lines.empty()) return false;
  for (const std::string& address : lines)
    if (!IsValidEmailAddress(address)) return false;
  return true;
}

// Does no validity check; text starting with a separator gives an empty string.
std::string FirstAddressOf(std::string_view text) {
  const size_t separator = text.find_first_of(",;");
  return Trim(separator == std::string_view::npos ? text : text.substr(0, separator));
}
