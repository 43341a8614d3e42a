#pragma once
// What a call raises, as text: the one ErrorOf() of the tests, apart from CoreTestSupport.h's other
// helpers so that a header can share it without bringing its MessageOf() and file helpers along
// (the liveauction tests have a MessageOf() of their own).

#include <exception>
#include <string>
#include <utility>

// The message of whatever standard exception the call raises; "" when it raises nothing.
template <class F>
std::string ErrorOf(F&& call) {
  try {
    std::forward<F>(call)();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}
