// Roads through contract management on the sample subdomain: a field placed on a contract type
// by mouse in the type editor opened from the administration window, and an e-mail written from
// a contract that the stand-in's mailbox receives.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/client/documents/MailTestSupport.h"
#include "tests/driver/UserDriver.h"

namespace {

using user_driver::TUser;

class ContractsRoad : public user_driver::TUserRoad {
protected:
  static void OpenContractManagement(TUser& user) {
    user.Click("Contract Management");
    user.WaitForRow("My Contracts");
  }
  // The type editor on the sample master services agreement.
  static void EditMasterServicesType(TUser& user) {
    OpenContractManagement(user);
    user.ChooseMenu({"File", "Contract Administration..."});
    user.WaitForWindow("Contract Administration");
    user.Click("Contract Types");
    user.ClickRow("Master services agreement");
    user.Click("Edit");
    user.WaitForWindow("Contract Type Editor");
  }
};

// A click into the editor's Available Fields keeps the modal editor on top and taking input: the
// field is chosen there, included in the selected section by the Include button, and kept.
TEST_F(ContractsRoad, AFieldIncludedFromAvailableFieldsByMouseIsKeptOnTheType) {
  Session([](TUser& user) {
    EditMasterServicesType(user);
    // The first click into the list shows the field's details in the editor's browser.
    user.ClickRow("PaymentTerms");
    user.WaitForPageText("Radio Group");
    user.ClickRow("Term and regions");
    user.ClickRow("PaymentTerms");
    user.Click("Include");
    user.Click("Finish");
    user.WaitForWindowGone("Contract Type Editor");
    user.Click("Finish");
    user.WaitForWindowGone("Contract Administration");
  });
  Session([](TUser& user) {
    // The administration window's view of the type lists its fields by their display names.
    OpenContractManagement(user);
    user.ChooseMenu({"File", "Contract Administration..."});
    user.WaitForWindow("Contract Administration");
    user.Click("Contract Types");
    user.ClickRow("Master services agreement");
    user.WaitForPageText("Payment terms");
    user.Click("Cancel");
    user.WaitForWindowGone("Contract Administration");
  });
}

// "E-mail..." on a selected contract writes to its attendees as blind copies; what the composer
// sends reaches them with the subject typed.
TEST_F(ContractsRoad, AContractsEMailReachesItsAttendees) {
  Session([](TUser& user) {
    OpenContractManagement(user);
    user.ExpandRow("All Contracts");
    user.ClickRow("Inbox");
    user.ClickRow("Northwind Packaging - corrugated cartons 2026");
    user.Click("E-mail");
    user.WaitForText("Send an E-mail");
    user.WaitForRow("nora.north@northwind-packaging.example");
    EXPECT_EQ(user.CellText("nora.north@northwind-packaging.example", 0), "BCC:");
    user.TypeInto("Subject:", "Cartons 2026: renewal");
    user.Click("Send");
    user.WaitForText("The e-mail has been sent.");
    user.Click("OK");
    user.WaitForTextGone("Send an E-mail");
  });
  const std::string delivered = StandIn().Mailbox() + "/1.eml";
  ASSERT_TRUE(std::filesystem::exists(delivered));
  EXPECT_FALSE(std::filesystem::exists(StandIn().Mailbox() + "/2.eml")) << "one message";
  mailtest::TReadMail mail = mailtest::ReadMailWithPython(delivered);
  EXPECT_EQ(mail.Defects, 0);
  EXPECT_EQ(mail.Headers["subject"], "Cartons 2026: renewal");
  EXPECT_NE(mail.Headers["bcc"].find("nora.north@northwind-packaging.example"), std::string::npos) << mail.Headers["bcc"];
  EXPECT_NE(mail.Headers["bcc"].find("tess@buyer.example"), std::string::npos) << mail.Headers["bcc"];
}

}  // namespace
