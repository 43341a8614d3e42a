#pragma once
// What the workflow window tests share: the sample project's window opened on a session, a
// second login over the same stand-in, the pictures saved under WORKFLOW_SCREENSHOT_DIR, and the
// fixture that sets up the installation's sheets, the headless browser and a scripted prompt.

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "GLOBAL/GlobalStringUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/workflow/UnitWorkflowDocument.h"
#include "client/workflow/ui/UnitFormWorkflowAdministrator.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/TestPaths.h"
#include "tests/client/core/PermissionTestSupport.h"

namespace workflow_test {

inline void SaveScreenshot(QWidget& window, const char* name) {
  const char* folder = std::getenv("WORKFLOW_SCREENSHOT_DIR");
  if (folder == nullptr || !*folder) return;
  QApplication::processEvents();
  window.grab().save(QString::fromStdString(std::string(folder) + "/" + name));
}

// The window on the sample project 102 at 1400x900, its clock at 16 December 2026 10:00 UTC.
inline std::unique_ptr<TFormWorkflowAdministrator> OpenSampleWindow(TQuarnelServer& session, int mode,
                                                                    TWorkflowPermissionTest rights) {
  auto form = CreateForm<TFormWorkflowAdministrator>(session);
  form->SetClock([] { return ISOToDateTime("2026-12-16T10:00:00"); });
  if (rights) form->SetPermissionTest(std::move(rights));
  form->resize(1400, 900);
  form->Initialize(LoadXML(
      "<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"102\" eventid=\"P-102\" name=\"Paper tender\"/>"),
      mode);
  form->show();
  return form;
}

// A new login with the connection over the same stand-in and store.
inline std::unique_ptr<TQuarnelServer> NewLogin(IQuarnelServerUI& ui, const TXMLNode& connection) {
  auto server = std::make_unique<TQuarnelServer>("second-session");
  server->SetUI(&ui);
  server->LoadConnection(connection);
  return server;
}

// The window tests' world: the sheets and web root of the source tree, the headless browser (the
// real one under WORKFLOW_REAL_BROWSER), the trigger catalogue, local time UTC, a signed-in
// stand-in and a prompt that must be asked exactly as scripted.
class TWorkflowWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetLocalTimeZone("UTC");
    GXslRootFolder = test_paths::SourceDir() + "/xslroot/en/";
    GWebRootFolder = test_paths::SourceDir() + "/webroot/";
    if (!std::getenv("WORKFLOW_REAL_BROWSER"))
      SetWorkflowAdministratorBrowserFactory([](QWidget*) { return std::make_unique<HeadlessBrowser>(); });
    std::filesystem::copy_file(test_paths::SourceDir() + "/data/workflow.ini", GDataFolder + WorkflowCatalogueFile,
                               std::filesystem::copy_options::overwrite_existing);
  }
  void TearDown() override {
    SetWorkflowAdministratorBrowserFactory({});
    GXslRootFolder = FXslRoot;
    GWebRootFolder = FWebRoot;
    SetLocalTimeZone("");
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending() << " prompts were not asked";
    EXPECT_TRUE(Prompt.Unexpected.empty()) << Prompt.Unexpected.front();
  }

  // A new login over the same stand-in and store.
  std::unique_ptr<TQuarnelServer> SecondSession() { return NewLogin(World.UI, World.Connection); }
  static std::string PageText(TFormWorkflowAdministrator& form) { return form.WebBrowser->GetBodyText(); }

  permission_test::TSignedInWorld World;
  TScriptedQuarnelPrompt Prompt;
  TQuarnelPromptScope Scope{Prompt};

private:
  std::string FXslRoot = GXslRootFolder;
  std::string FWebRoot = GWebRootFolder;
};

}  // namespace workflow_test
