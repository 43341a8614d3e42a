#pragma once
// What the spreadsheet-bidding window tests share: the project data objects registered with the
// service vocabulary's prefixes, and a scripted prompt that fails on a prompt nobody expected.

#include <gtest/gtest.h>

#include <QString>

#include <string>

#include "client/projects/UnitQVProject.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/client/projects/ProjectsTestSupport.h"

namespace excelbid_test {

inline std::string Str(const QString& text) { return text.toStdString(); }

class TFormTest : public projects_test::TDataObjectTest {
protected:
  void SetUp() override {
    TDataObjectTest::SetUp();
    RegisterProjectDataObjects();
  }
  void TearDown() override {
    TDataObjectTest::TearDown();
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending() << " prompts were not asked";
    EXPECT_TRUE(Prompt.Unexpected.empty());
  }
  TScriptedQuarnelPrompt Prompt;
  TQuarnelPromptScope Scope{Prompt};
};

}  // namespace excelbid_test
