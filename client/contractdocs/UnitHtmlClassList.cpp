/*
 * Splits an HTML class list into its names, as views into the caller's text, and finds the first
 * name that carries a given prefix.
 */
#include "client/contractdocs/UnitHtmlClassList.h"

namespace {

bool IsClassSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

}  // namespace

// The views point into classes, so they are valid only as long as its text; a blank list gives no
// names.
std::vector<std::string_view> HtmlClassNames(std::string_view classes) {
  std::vector<std::string_view> names;
  size_t at = 0;
  while (at < classes.size()) {
    while (at < classes.size() && IsClassSeparator(classes[at])) ++at;
    size_t end = at;
    while (end < classes.size() && !IsClassSeparator(classes[end])) ++end;
    if (end > at) names.push_back(classes.substr(at, end - at));
    at = end;
  }
  return names;
}

bool HtmlClassAfterPrefix(std::string_view classes, std::string_view prefix, std::string& name) {
  name.clear();
  for (std::string_view candidate : HtmlClassNames(classes))
    if (candidate.size() > prefix.size() && candidate.substr(0, prefix.size()) == prefix) {
      name = std::string(candidate.substr(prefix.size()));
      return true;
    }
  return false;
}
