// The program as a user starts it: one saved connection with its password, so the main window
// connects at once and shows the connection's page.

#include <gtest/gtest.h>

#include "tests/program/ProgramRun.h"
#include "tools/localservice/LocalService.h"

namespace {

bool IsConnectionPage(const TProgramPage& page) {
  return page.Title.find(TProgramRun::ConnectionName) != std::string::npos;
}

}  // namespace

TEST(ProgramTest, ConnectsWithTheSavedPasswordAndShowsTheConnectionPage) {
  TProgramRun run;
  run.Start();
  TProgramPage page;
  ASSERT_TRUE(run.WaitForPage(IsConnectionPage, 60000, &page)) << run.Output();

  bool connected = false;
  for (const TLocalServiceRequest& request : run.Service().Requests())
    if (request.RootName == "connection" && request.PasswordAccepted) connected = true;
  EXPECT_TRUE(connected);
  run.Stop();
}
