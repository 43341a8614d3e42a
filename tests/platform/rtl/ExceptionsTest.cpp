/*
 * Checks that a caught exception can take a new message and that an abort is readable through its
 * base class.
 */
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

TEST(Exceptions, MessageCanBeRewrittenBeforeRaisingAgain) {
  try {
    try {
      throw EConvertError("'x' is not a valid integer value");
    } catch (EQuarnelError& e) {
      e.SetMessage("Row 3: " + e.Message());
      // A bare throw raises the same object, so the derived type and the new message both survive;
      // throwing e would copy only its base part.
      throw;
    }
  } catch (const EConvertError& e) {
    EXPECT_STREQ("Row 3: 'x' is not a valid integer value", e.what());
  }
}

TEST(Exceptions, AbortIsSilentAndStillAQuarnelError) {
  const EAbort abort;
  const EQuarnelError& root = abort;
  EXPECT_EQ("Operation aborted", root.Message());
}
