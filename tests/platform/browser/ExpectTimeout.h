#pragma once
// A read of a page that does not answer must raise the browser's timeout, never give a text.

#include <gtest/gtest.h>

#include <functional>

#include "platform/browser/IWebBrowser.h"

inline void ExpectTimeout(const char* what, const std::function<void()>& read, const char* message) {
  SCOPED_TRACE(what);
  try {
    read();
    ADD_FAILURE() << "the read gave an answer";
  } catch (const EBrowserTimeout& error) {
    EXPECT_STREQ(error.what(), message);
  }
}
