#pragma once
// The stand-in over HTTPS for the contract tests: a login makes a new session over the same store.

#include <memory>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/contracts/UnitQVContract.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelServer.h"
#include "platform/http/HttpClient.h"
#include "tests/client/core/DataObjectTestSupport.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tools/localservice/LocalService.h"
#include "tools/localservice/TestCertificate.h"

namespace contract_test {

class ContractService : public dataobject_test::TDataObjectTest {
protected:
  void SetUp() override {
    TDataObjectTest::SetUp();
    SetPacketKey(LocalServiceTestPacketKey());
    SetHttpCAFile(SharedTestCertificate().CertFile);
    Service = StartTestService(true);
  }
  void TearDown() override {
    Service.reset();
    SetHttpCAFile("");
    TDataObjectTest::TearDown();
  }

  // A login over HTTPS, a new session each time; the store stays.
  std::unique_ptr<TQuarnelServer> Session(const std::string& userName = "tester", const std::string& password = "secret") {
    auto server = std::make_unique<TQuarnelServer>("contract-session");
    server->SetUI(&UI);
    Connections.push_back(LoadXML("<qn:connection xmlns:qn=\"quarnel-node-2.2\" name=\"Local\" server=\"" + Service->Host() +
                                  "\" username=\"" + userName + "\" password=\"" + EncryptString(password) +
                                  "\" subdomain=\"acme\" transport=\"XMLHTTP\" encryption=\"SSL\"/>"));
    server->LoadConnection(Connections.back());
    server->SetRootSubdomain("acme");
    server->SetRootSubdomainId("7");
    return server;
  }

  // A new contract of that type and name, owned by the sample buyer (user 42 of company 420).
  static std::unique_ptr<TQVContract> NewOwnedContract(const std::string& typeId, const std::string& name) {
    auto contract = TQVContract::Create();
    contract->GetContractTypeID().SetAsString(typeId);
    contract->GetName().SetAsString(name);
    TQVContractParty& own = contract->GetParties().AddParty();
    own.GetCompanyID().SetAsString("420");
    own.GetPermissionUserTypeID().SetAsInteger(cputInternal);
    TQVContractPartyAttendee& owner = own.AddAttendee();
    owner.GetUserID().SetAsString("42");
    owner.GetIsOwner().SetAsBoolean(true);
    return contract;
  }

  std::unique_ptr<TQVContract> Contract(TQuarnelServer& server, const std::string& id) {
    auto contract = TQVDataObjectFactory::CreateObjectFromXML<TQVContract>(
        permission_test::WithQn("<qn:contract contractid=\"" + id + "\"/>"), true);
    RequestDataObject(server, *contract);
    return contract;
  }

  size_t RequestsFor(const std::string& element) const {
    size_t count = 0;
    for (const TLocalServiceRequest& request : Service->Requests())
      if (request.RootName == "requestdataobject" && request.RequestXml.find(element) != std::string::npos) ++count;
    return count;
  }

  std::unique_ptr<TLocalService> Service;
  TScriptedQuarnelServerUI UI;
  std::vector<TXMLNode> Connections;
};

// The service's own text of the error a failing call raises (the session frames it); empty when
// the call succeeds.
template <class F>
std::string ErrorOf(F&& call) {
  try {
    call();
    return {};
  } catch (const std::exception& error) {
    std::string text = error.what();
    const size_t start = text.find("\r\n\r\n");
    if (start != std::string::npos) text = text.substr(start + 4);
    const size_t end = text.rfind("\r\n\r\n");
    if (end != std::string::npos) text = text.substr(0, end);
    return text;
  }
}

}  // namespace contract_test
