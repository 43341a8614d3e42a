#pragma once
// What the contract roads share: the demo connection answered as an administrator's, and the main
// window's contract tab shown with the first connection picked.

#include <stdexcept>
#include <string>

#include <QTabBar>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/contracts/ui/UnitFrameContractManagement.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "platform/ui/UnitPageControl.h"
#include "tests/app/RoadTestSupport.h"
#include "tools/localservice/LocalService.h"

namespace contract_road {

inline void AnswerConnectionAsAdministrator(TLocalService& service) {
  TXMLNode answer = LoadXML(road_test::NavigationConnectionAnswer(road_test::SaveDemoConnection(service.Host(), "Local")));
  answer.SetAttribute("permissionusertypeid", "0");
  service.SetAnswer("connection", answer.Xml());
}

inline TFrameContractManagement& ShowContractTab(TFormTarvixBrowser& window) {
  window.FrameQuarnelTreeView->SelectNode(window.FrameQuarnelTreeView->Root()->Child(0));
  QTabBar* bar = window.PageControl->TabBar();
  for (int i = 0; i < bar->count(); ++i)
    if (bar->tabText(i).trimmed() == "Contract Management") bar->setCurrentIndex(i);
  auto* tab = dynamic_cast<TFrameContractManagement*>(window.ContractManagementFrame());
  if (!tab) throw std::runtime_error("the contract tab holds no contract frame");
  return *tab;
}

}  // namespace contract_road
