// The supplier database's companies as the program's data objects read them: each company the
// sample keeps, asked for as the companies workspace asks for a company row, read through every
// getter of the company, its users with their rights, and its triggers. An element no object
// stands for, or an attribute no property of its object reads, is what the program would
// silently drop: each is a finding, unless a window reads it from the element (listed with it).

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/suppliers/UnitQVCompany.h"
#include "tests/client/core/CoreTestSupport.h"
#include "tests/client/core/DataObjectReadCheck.h"
#include "tests/client/suppliers/ui/SuppliersUiTestSupport.h"
#include "tools/localservice/LocalService.h"

namespace {

using data_object_read::Read;
using data_object_read::TReadObjects;

void Read(TQVCompanyTrigger& trigger, TReadObjects& read) {
  read.Add(trigger);
  trigger.GetCompanyTriggerID(), trigger.GetCompanyID(), trigger.GetCompanyProfileTriggerID(), trigger.GetSchemaID();
  trigger.GetCompanyTriggerTypeID(), trigger.GetCompletionStatusID(), trigger.GetReviewStatusID();
  trigger.GetEmailDocumentID(), trigger.GetCompanyActorTypeID(), trigger.GetIsEnabled(), trigger.GetIsDeleted();
  trigger.GetReceived();
  if (auto* change = dynamic_cast<TQVCompanyFieldChangeTrigger*>(&trigger)) change->GetSchemaFieldDefinitionID();
}

void Read(TQVCompany& company, TReadObjects& read) {
  read.Add(company);
  company.GetCompanyID(), company.GetName(), company.GetPermissionUserTypeID(), company.GetIsEnabled();
  company.GetKeywords(), company.GetSchemaInstanceID(), company.GetSchemaInstanceReviewID();
  company.GetSupplierNetworkCompanyID(), company.GetReceived();
  TQVUsers& users = company.GetUsers();
  read.Add(users);
  users.GetCompanyID();
  for (int i = 0; i < users.GetUserList().Count(); ++i) Read(users.GetUserList().GetItem(i), read);
  TQVCompanyTriggers& triggers = company.GetTriggers();
  read.Add(triggers);
  triggers.GetCompanyID(), triggers.GetReceived();
  for (int i = 0; i < triggers.GetList().Count(); ++i) Read(triggers.GetList().GetItem(i), read);
}

// What the sample's companies carry beside their data objects' fields, and who reads it.
const std::map<std::string, std::string> CompanyRawFields = {
    {"qn:company/@received: \"true\" is no value of its kind",
     "the companies workspace asks for a row until its element says received=\"true\"; the object's flag is never read"},
    {"qn:company/qn:companytriggers/@received: \"true\" is no value of its kind",
     "the triggers page reads the flag as text (\"true\" or \"1\"), never as the set's boolean"},
    {"qn:company/qn:users/qn:user/@username: not read", "the user wizard reads the user name from the user's element"},
    {"qn:company/qn:companytriggers/qn:companytrigger/@bitvalue: not read",
     "the fields-to-change wizard reads a field-change trigger's value attributes from its element"},
};

class SampleCompanyObjects : public TSuppliersServiceTest {};

TEST_F(SampleCompanyObjects, EveryCompanyOfTheSupplierDatabaseReadsWholeThroughItsDataObjects) {
  const TXMLNode directory = LoadXML(ReadFile(DefaultLocalServiceDataFolder() + "/answers/companydirectory.xml"));
  EnsureQnSelection(directory);
  const TXMLNodeList listed = directory.SelectNodes("qn:company");
  ASSERT_GT(listed.Length(), 0u);
  std::set<std::string> findings;
  int withUsers = 0, withTriggers = 0;
  for (const TXMLNode& entry : listed) {
    const std::string id = entry.GetAttribute("companyid");
    SCOPED_TRACE("company " + id);
    const TXMLNode reply = GQuarnelServer->ParseReply(
        GQuarnelServer->SendRequest(std::string("<qn:company ") + Qn + " companyid=\"" + id + "\"/>"));
    ASSERT_TRUE(reply);
    auto company = TQVDataObjectFactory::CreateObjectFromXML<TQVCompany>(reply.Xml(), true);
    ASSERT_EQ(company->GetCompanyID().GetAsString(), id);
    TReadObjects read(dynamic_cast<const TQVDataParserMSXML&>(company->Parser()).GetNode());
    Read(*company, read);
    for (const std::string& finding : read.Dropped()) findings.insert(finding);
    withUsers += company->GetUsers().GetUserList().Count() > 0;
    withTriggers += company->GetTriggers().GetList().Count() > 0;
  }
  for (const std::string& finding : findings) EXPECT_EQ(CompanyRawFields.count(finding), 1u) << finding;
  // Each entry of the list is still sent: the list names only what is there.
  for (const auto& [field, reader] : CompanyRawFields) EXPECT_EQ(findings.count(field), 1u) << field;
  EXPECT_GT(withUsers, 0) << "the companies' users were read";
  EXPECT_GT(withTriggers, 0) << "a company's triggers were read";
}

}  // namespace
