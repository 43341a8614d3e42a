#pragma once
// What the supplier tests share to write fragments and read the program's texts: Qn, and a
// translatable literal's text as the program shows it without a translation.

#include <string>

#include "tests/client/core/QnTestSupport.h"

inline std::string Text(const char* literal) {
  const std::string text = literal;
  return text.substr(text.find('|') + 1);
}
