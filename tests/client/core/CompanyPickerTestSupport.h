#pragma once
// A company and user picker for tests: it hands back the chosen elements it was given, as if the
// user had picked them in the mode the caller asks for (checked to be the expected one).

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "client/core/UnitCompanyPickerEntryPoint.h"

class TFixedCompanyPicker : public ICompanyPicker {
public:
  explicit TFixedCompanyPicker(std::string chosen, int expectedMode = cpmPickUsers)
      : FChosen(std::move(chosen)), FExpectedMode(expectedMode) {}
  bool SelectCompaniesOrUsers(int mode, std::string& text) override {
    EXPECT_EQ(mode, FExpectedMode);
    text = FChosen;
    return !text.empty();
  }

private:
  std::string FChosen;
  int FExpectedMode;
};
