// Contracts and contract types without a service: the owner among the parties, the custom-field
// values' link, and the document template made by its registered class.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/schemas/UnitQVSchemaInstance.h"
#include "tests/client/core/DataObjectTestSupport.h"
#include "tests/client/core/PermissionTestSupport.h"

namespace {

using Contract = dataobject_test::TDataObjectTest;

// Wraps the given markup in a contract with the fixed ID 5. The text is concatenated unescaped, so
// callers must pass well-formed qn: elements; an empty string leaves a contract whose parties
// element has no children.
std::unique_ptr<TQVContract> MakeContract(const std::string& parties) {
  return TQVDataObjectFactory::CreateObjectFromXML<TQVContract>(
      permission_test::WithQn("<qn:contract contractid=\"5\"><qn:contractparties contractid=\"5\">" + parties +
                              "</qn:contractparties></qn:contract>"),
      true);
}

std::string Party(const std::string& id, bool deleted, const std::string& attendees) {
  return "<qn:contractparty contractpartyid=\"" + id + "\" isdeleted=\"" + (deleted ? "1" : "0") + "\">" + attendees +
         "</qn:contractparty>";
}

// Builds one attendee to be concatenated into the attendees argument of Party; the order of
// concatenation is the document order that the owner cases depend on.
std::string Attendee(const std::string& id, bool owner, bool deleted = false) {
  return "<qn:contractpartyattendee contractpartyattendeeid=\"" + id + "\" isowner=\"" + (owner ? "1" : "0") +
         "\" isdeleted=\"" + (deleted ? "1" : "0") + "\"/>";
}

// Owner rules by example: with a1 and a2 both owners in p1, the first, a2 style match wins inside
// a party, while across parties the later one wins. In the third case p1 offers a1, p2 offers a2
// and p3 has no owner, so a2 is expected: a party without an owner does not cancel an earlier
// find. A deleted flag on either the attendee or its party rules the owner out.
TEST_F(Contract, TheOwnerIsTheLastPartysFirstLiveOwner) {
  struct TCase {
    const char* Name;
    std::string Parties;
    const char* Owner;
  } cases[] = {
      {"none", Party("p1", false, Attendee("a1", false)), ""},
      {"first owner of a party", Party("p1", false, Attendee("a1", false) + Attendee("a2", true) + Attendee("a3", true)),
       "a2"},
      {"last party with one wins", Party("p1", false, Attendee("a1", true)) + Party("p2", false, Attendee("a2", true)) +
                                       Party("p3", false, Attendee("a3", false)),
       "a2"},
      {"deleted owner or party", Party("p1", false, Attendee("a1", true, true)) + Party("p2", true, Attendee("a2", true)),
       ""},
  };
  for (const TCase& c : cases) {
    auto contract = MakeContract(c.Parties);
    TQVContractPartyAttendee* owner = contract->GetOwner();
    // A null owner is mapped to an empty string, so the cases expecting "" cover contracts without
    // a live owner.
    EXPECT_EQ(owner ? owner->GetContractPartyAttendeeID().GetAsString() : "", c.Owner) << c.Name;
  }
}

TEST_F(Contract, TheSchemaInstanceIsLinkedBothWays) {
  auto linked = TQVDataObjectFactory::CreateObjectFromXML<TQVContract>(
      permission_test::WithQn("<qn:contract contractid=\"5\" schemainstanceid=\"77\"/>"), true);
  EXPECT_EQ(linked->GetSchemaInstance().GetSchemaInstanceID().GetAsString(), "77");
  auto fresh = MakeContract("");
  // GetSchemaInstance comes before the contract's own ID is read, because this contract's XML
  // carries no schemainstanceid to compare with.
  const std::string id = fresh->GetSchemaInstance().GetSchemaInstanceID().GetAsString();
  // Without this check, two empty IDs would satisfy the comparison below.
  EXPECT_FALSE(id.empty());
  EXPECT_EQ(fresh->GetSchemaInstanceID().GetAsString(), id);
}

TEST_F(Contract, TheDocumentTemplateNeedsItsRegisteredClass) {
  auto type = TQVDataObjectFactory::CreateObjectFromXML<TQVContractType>(
      permission_test::WithQn("<qn:contracttype contracttypeid=\"9\"><qn:contractdocumenttemplate "
                              "contractdocumenttemplateid=\"3\"/></qn:contracttype>"),
      true);
  // A negative index means the class is not registered in this test binary, so each run checks
  // just one of the two outcomes.
  if (QVDataObjectRegistry().IndexOf("qn:contractdocumenttemplate") < 0) {
    EXPECT_THROW(type->GetDocumentTemplate(), EQVContractError);
  } else {
    EXPECT_EQ(type->GetDocumentTemplate().ElementName(), "qn:contractdocumenttemplate");
  }
}

}  // namespace
