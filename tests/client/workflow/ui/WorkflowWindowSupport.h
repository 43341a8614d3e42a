#pragma once
// What the workflow window tests share: the sample project's window opened on a session, a
// second login over the same stand-in, and the pictures saved under WORKFLOW_SCREENSHOT_DIR.

#include <QApplication>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "GLOBAL/GlobalStringUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/workflow/ui/UnitFormWorkflowAdministrator.h"
#include "platform/ui/UnitForms.h"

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

}  // namespace workflow_test
