#pragma once
// What a call raises, for the tests of the core units.

#include <exception>
#include <string>
#include <utility>

#include "platform/rtl/Exceptions.h"

// The message of the E that f raises; "" when it raises nothing. Other exceptions pass through.
template <typename E = EQuarnelError, typename F>
std::string MessageOf(F&& f) {
  try {
    std::forward<F>(f)();
  } catch (const E& e) {
    return e.what();
  }
  return "";
}

// The message of whatever standard exception the call raises; "" when it raises nothing.
template <class F>
std::string ErrorOf(F&& call) {
  return MessageOf<std::exception>(std::forward<F>(call));
}
