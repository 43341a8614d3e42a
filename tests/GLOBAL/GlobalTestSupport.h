#pragma once
// Helpers the tests of the shared units have in common.

#include <string>

// The message of the E that f raises; "<no exception>" when it raises none.
template <class E, class F>
std::string MessageOf(F f) {
  try {
    f();
  } catch (const E& e) {
    return e.Message();
  }
  return "<no exception>";
}
