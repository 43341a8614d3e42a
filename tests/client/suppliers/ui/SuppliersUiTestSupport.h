#pragma once
// What the supplier windows' tests share: the data objects registered, the stand-in service
// started, the global session on it as Tess Tester (42), and the subdomain information cached
// under the run's own folder.

#include <filesystem>
#include <memory>
#include <string>

#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/schemas/UnitQVSchemaSearch.h"
#include "client/schemas/UnitSchemaDataObjects.h"
#include "client/suppliers/UnitQVCompany.h"
#include "client/suppliers/UnitQVCompanySearch.h"
#include "tests/client/core/ConnectionTestSupport.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/platform/ui/UiTestSupport.h"

class TSuppliersServiceTest : public connection_test::TConnectionWorldOf<UiTest> {
protected:
  static constexpr const char* Qn = "xmlns:qn=\"quarnel-node-2.2\"";

  void SetUp() override {
    TConnectionWorldOf<UiTest>::SetUp();
    FSavedNamespaces = GQVDataObjectXMLNamespaces;
    GQVDataObjectXMLNamespaces = Qn;
    FSavedDataFolder = GApplicationDataFolder;
    GApplicationDataFolder = Root + "user/";
    std::filesystem::create_directories(GApplicationDataFolder + "data");
    RegisterSchemaDataObjects();
    RegisterSchemaSearchDataObjects();
    RegisterCompanySearchDataObjects();
    RegisterCompanyDataObjects();
    Service = StartTestService(false);
    ConnectGlobalSession(*Service);
    GQuarnelServer->SetUserId("42");
  }
  void TearDown() override {
    Rights.reset();
    GApplicationDataFolder = FSavedDataFolder;
    GQVDataObjectXMLNamespaces = FSavedNamespaces;
    TConnectionWorldOf<UiTest>::TearDown();
  }

  int Requests(const std::string& rootName) const {
    int count = 0;
    for (const TLocalServiceRequest& request : Service->Requests()) count += request.RootName == rootName;
    return count;
  }

  // A stand-in whose store both sessions of a test reach, signed in with the installation's
  // permission definitions.
  void StartWithRights() {
    Service = StartTestService(true);
    Reconnect();
    const std::string namespaces = GQVDataObjectXMLNamespaces;
    Rights = std::make_unique<permission_test::TPermissionWorld>();
    GQVDataObjectXMLNamespaces = namespaces;
  }
  // A new session on the same store.
  void Reconnect() {
    ConnectGlobalSession(*Service);
    GQuarnelServer->SetUserId("42");
    GQuarnelServer->SetRootSubdomainId("7");
  }

  std::unique_ptr<TLocalService> Service;
  std::unique_ptr<permission_test::TPermissionWorld> Rights;

private:
  std::string FSavedNamespaces;
  std::string FSavedDataFolder;
};
