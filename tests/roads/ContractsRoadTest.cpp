// Roads through contract management on the sample subdomain: a field placed on a contract type
// by mouse in the type editor opened from the administration window.

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
