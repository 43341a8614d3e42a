// The whole sourcing cycle in one run: each step is a function of its own file, walked in order by
// one buyer, then seen again after a new login.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWebEngineView>
#include <QThread>
#include <QWidget>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "platform/http/HttpClient.h"
#include "tests/app/RoadTestSupport.h"
#include "tests/scenario/ScenarioCycle.h"
#include "tools/localservice/LocalService.h"
#include "tools/localservice/TestCertificate.h"

namespace scenario_cycle {

void Shot(TScenarioCycle& cycle, QWidget& window, const std::string& name) {
  if (cycle.ShotFolder.empty()) return;
  window.show();
  for (int i = 0; i < 10; ++i) {
    QApplication::processEvents();
    QThread::msleep(50);
  }
  // A window with a browser in it: under Xvfb only the screen's picture shows what the browser
  // painted, grab() shows its first paint.
  QPixmap picture = window.grab();
  if (QGuiApplication::platformName() == "xcb" && window.screen() && window.findChild<QWebEngineView*>()) {
    for (int i = 0; i < 20; ++i) {
      QApplication::processEvents();
      QThread::msleep(50);
    }
    picture = window.screen()->grabWindow(window.winId());
  }
  picture.save(QString::fromStdString(cycle.ShotFolder + "/" + name + ".png"));
}

namespace {

class SourcingCycle : public road_test::TRoad {
protected:
  void SetUp() override {
    TRoad::SetUp();
    FCertificate = MakeTestCertificate();
    FCAFile = HttpCAFile();
    SetHttpCAFile(FCertificate.CertFile);
    TLocalServiceOptions options;
    options.CertFile = FCertificate.CertFile;
    options.KeyFile = FCertificate.KeyFile;
    Service = StartTestService(true, options);
    TXMLNode answer = LoadXML(
        road_test::NavigationConnectionAnswer(road_test::SaveDemoConnection(Service->Host(), "Local", "SSL")));
    answer.SetAttribute("permissionusertypeid", "0");
    Service->SetAnswer("connection", answer.Xml());
    Cycle.Prompt = &Prompt;
    Cycle.OpenWindow = [this]() -> TFormTarvixBrowser& { return OpenWindow(); };
    Cycle.Window = [this]() { return Window.get(); };
    Cycle.Close = [this]() { Close(); };
    Cycle.Command = [this](const char* name) -> TAction& { return Command(name); };
    Cycle.Service = Service.get();
    if (const char* folder = std::getenv("SCENARIO_SHOTS")) {
      Cycle.ShotFolder = folder;
      std::filesystem::create_directories(Cycle.ShotFolder);
    }
  }
  void TearDown() override {
    TRoad::TearDown();
    Service.reset();
    SetHttpCAFile(FCAFile);
    std::filesystem::remove_all(FCertificate.Folder);
  }

  std::unique_ptr<TLocalService> Service;
  TTestCertificate FCertificate;
  std::string FCAFile;
  TScenarioCycle Cycle;
};

TEST_F(SourcingCycle, ABuyerWalksTheWholeCycleAndASecondSessionSeesItAll) {
  RunSourcingSteps(Cycle);
  if (HasFatalFailure()) return;
  RunContractSteps(Cycle);
  if (HasFatalFailure()) return;
  RunScorecardSteps(Cycle);
  if (HasFatalFailure()) return;
  Close();
  CheckSourcingInSecondSession(Cycle);
  CheckContractsAndScorecardsInSecondSession(Cycle);
}

}  // namespace
}  // namespace scenario_cycle
