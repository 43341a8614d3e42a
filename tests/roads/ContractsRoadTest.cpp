// Roads through contract management on the sample subdomain: a field placed on a contract type
// by mouse in the type editor opened from the administration window, an e-mail written from a
// contract with merge fields that the stand-in's mailbox receives filled in, an e-mail trigger of
// a type written with its e-mail, execution time and recipients, and agreements imported from a
// workbook with the attachment files its rows name.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/client/documents/MailTestSupport.h"
#include "tests/driver/UserDriver.h"
#include "tests/roads/RoadReaders.h"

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
// sends reaches them with the contract's fields merged into the subject and body typed.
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
    user.TypeInto("Subject:", "Renewal of %Contract:Name%");
    user.ClickIntoPageEditor();
    user.Type("Type: %Contract:Type%.");
    user.WaitForPageFieldText("Type: %Contract:Type%.");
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
  EXPECT_EQ(mail.Headers["subject"], "Renewal of Northwind Packaging - corrugated cartons 2026");
  std::string text;
  for (const mailtest::TReadPart& part : mail.Parts) text += part.Content;
  EXPECT_NE(text.find("Type: Master services agreement."), std::string::npos) << text;
  EXPECT_NE(mail.Headers["bcc"].find("nora.north@northwind-packaging.example"), std::string::npos) << mail.Headers["bcc"];
  EXPECT_NE(mail.Headers["bcc"].find("tess@buyer.example"), std::string::npos) << mail.Headers["bcc"];
}

// The non-disclosure agreement's Triggers window: a new e-mail trigger whose e-mail is written in
// the composer, sent two months before the expiry date to the owner and two typed addresses (a
// text that is no address refused and asked again); the administration saves it on closing, and
// the next session's Triggers window lists it with its time, recipients and e-mail.
TEST_F(ContractsRoad, AnEMailTriggerOfATypeIsSavedWithItsTimeAndRecipients) {
  const std::string subject = "NDA %Contract:Name% expires on %Custom:ExpiryDate%";
  const std::string addresses = "legal@buyer.example; counsel@buyer.example";
  const auto openTriggers = [](TUser& user) {
    OpenContractManagement(user);
    user.ChooseMenu({"File", "Contract Administration..."});
    user.WaitForWindow("Contract Administration");
    user.Click("Contract Types");
    user.ClickRow("Non-disclosure agreement");
    user.Click("Edit");
    user.WaitForWindow("Contract Type Editor");
    user.Click("Triggers...");
    user.WaitForWindow("Triggers");
    user.WaitForRow("Set label as \"To-Do\"");
  };
  Session([&](TUser& user) {
    openTriggers(user);
    user.ChooseMenu({"New Trigger", "Send an E-mail..."});
    user.WaitForWindow("Contract Trigger: Send E-mail");
    user.Click("...");
    user.WaitForWindow("E-mail Document");
    user.TypeInto("Subject:", subject);
    user.ClickIntoPageEditor();
    user.Type("Please review the agreement with %ExternalParty:CompanyName%.");
    user.WaitForPageFieldText("Please review the agreement with %ExternalParty:CompanyName%.");
    user.Click("Save");
    user.WaitForWindowGone("E-mail Document");
    EXPECT_EQ(user.FieldText("E-mail Document:"), subject);
    // Two months before the expiry date.
    user.Click("Add Execution Time");
    user.ClickCell(0, 2);
    user.Press("Ctrl+A");
    user.Type("2");
    user.ClickCell(0, 3);
    user.ChooseListItem("month(s)");
    // A new time counts "before" its field.
    user.Click("Contract Owner");
    EXPECT_TRUE(user.IsChecked("Contract Owner"));
    user.Click("Individual Attendees");
    user.Click("Add Recipient...");
    user.WaitForText("Enter the e-mail address of the new recipient");
    user.Type("legal@buyer");
    user.Press("Return");
    user.WaitForText("The value \"legal@buyer\" is not a valid e-mail address.");
    user.Click("OK");
    user.WaitForText("Enter the e-mail address of the new recipient");
    user.Press("Ctrl+A");
    user.Type(addresses);
    user.Press("Return");
    user.WaitForRow(addresses);
    user.Click("OK");
    user.WaitForWindowGone("Contract Trigger: Send E-mail");
    user.WaitForRow("Send an e-mail");
    user.Click("OK");
    user.WaitForWindowGone("Triggers");
    user.Click("Finish");
    user.WaitForWindowGone("Contract Type Editor");
    user.CloseWindow("Contract Administration");
    user.WaitForText("Would you like to save your changes?");
    user.Click("Yes");
    user.WaitForWindowGone("Contract Administration");
  });
  Session([&](TUser& user) {
    openTriggers(user);
    user.ClickRow("Send an e-mail");
    user.WaitForPageText("2 month(s) before");
    user.WaitForPageText("Expiry date");
    user.WaitForPageText(addresses);
    EXPECT_TRUE(user.RowShown("Set label as \"To-Do\""));
    user.DoubleClickRow("Send an e-mail");
    user.WaitForWindow("Contract Trigger: Send E-mail");
    EXPECT_EQ(user.FieldText("E-mail Document:"), subject);
    EXPECT_TRUE(user.IsChecked("Contract Owner"));
    user.Click("Cancel");
    user.WaitForWindowGone("Contract Trigger: Send E-mail");
    user.Click("Cancel");
    user.WaitForWindowGone("Triggers");
    user.Click("Cancel");
    user.WaitForWindowGone("Contract Type Editor");
    user.Click("Cancel");
    user.WaitForWindowGone("Contract Administration");
  });
}

std::string ImportedFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A workbook openpyxl writes in the master services agreement's own fields: 25 agreements, two
// naming attachment files and one a file that is not there. Finish lists the files for the buyer
// to confirm, the missing one is its row's error, the 24 others are imported into the shared
// Inbox at once; the next session shows them with their attachments, and the contract page's
// link opens the stored file, the one the row named.
TEST_F(ContractsRoad, AgreementsImportedFromAWorkbookAreSeenWithTheirAttachmentsInTheNextSession) {
  const std::string prefix = "Cold-chain logistics, lane ";
  const std::string workbook = Folder() + "/cold-chain-agreements.xlsx";
  const std::string terms = Folder() + "/lane-terms.pdf";
  const std::string prices = Folder() + "/lane-prices.csv";
  const std::string missing = Folder() + "/lane-13-annex.pdf";
  std::ofstream(terms) << "%PDF-1.4\n% cold-chain terms\n";
  std::ofstream(prices) << "Lane,Rate\nRotterdam-Lyon,1840\n";
  const std::string written = road_readers::RunPython(
      "import datetime, openpyxl, sys\n"
      "book = openpyxl.Workbook()\n"
      "sheet = book.active\n"
      "sheet.title = 'Agreements'\n"
      "sheet.append(['Contract Name', 'Contract Description', 'Attachment File Path', 'ExpiryDate', 'Regions'])\n"
      "for i in range(1, 26):\n"
      "    files = {4: sys.argv[2], 13: sys.argv[4], 18: sys.argv[2] + ' ,  ' + sys.argv[3]}.get(i)\n"
      "    sheet.append([sys.argv[5] + str(i), 'Statement of work %d' % i, files,\n"
      "                  datetime.datetime(2027, 12, 31), 'Europe' if i % 2 else 'North America'])\n"
      "    sheet.cell(sheet.max_row, 4).number_format = 'm/d/yyyy'\n"
      "book.save(sys.argv[1])\n",
      {workbook, terms, prices, missing, prefix});
  ASSERT_EQ(written, "") << "openpyxl writes the workbook";
  const auto showSharedInbox = [&](TUser& user) {
    OpenContractManagement(user);
    user.ExpandRow("All Contracts");
    user.ClickRow("Inbox");
    user.WaitForPageText("All Contracts > Inbox");
  };
  Session([&](TUser& user) {
    showSharedInbox(user);
    EXPECT_FALSE(user.RowShown(prefix + "1"));
    user.ChooseMenu({"Edit", "Import Contracts..."});
    user.WaitForWindow("Import Contracts");
    user.Click("...");
    user.WaitForWindow("Import File");
    user.Type(workbook);
    user.Press("Return");
    user.WaitForWindowGone("Import File");
    user.Choose("Contract Type:", "Master services agreement");
    EXPECT_EQ(user.FieldText("Contract Owner:"), "Tess Tester (Buyer Ltd)") << "the signed-in user owns them";
    user.Click("Next >");
    user.WaitForText("Specify the Parameters for the Importation");
    user.TypeInto("Start Import at Row:", "2");
    user.Press("Tab");
    user.Click("Finish");
    // The files the rows name, for the buyer to confirm.
    user.WaitForWindow("Confirm Attachment Files");
    EXPECT_EQ(user.CellText(terms, 1), "4");
    EXPECT_EQ(user.CellText(missing, 2), "No");
    EXPECT_EQ(user.RowsShowing(terms), 2) << "rows 4 and 18 name it";
    user.Click("Confirm");
    user.WaitForWindowGone("Confirm Attachment Files");
    user.WaitForText("Record #13: The file \"" + missing + "\" does not exist.");
    user.Click("OK");
    user.WaitForWindowGone("Import Contracts");
    // The Inbox shows them at once.
    user.WaitForRow(prefix + "24");
    for (int lane = 1; lane <= 25; ++lane)
      EXPECT_EQ(user.RowsShowing(prefix + std::to_string(lane)), lane == 13 ? 0 : 1) << lane;
  });
  Session([&](TUser& user) {
    showSharedInbox(user);
    user.WaitForRow(prefix + "24");
    for (int lane = 1; lane <= 25; ++lane)
      EXPECT_EQ(user.RowsShowing(prefix + std::to_string(lane)), lane == 13 ? 0 : 1) << lane;
    user.ClickRow(prefix + "5");
    user.WaitForPageText("Statement of work 5");
    user.WaitForPageText("There are no attachments.");
    user.ClickRow(prefix + "18");
    user.WaitForPageText("Statement of work 18");
    user.WaitForPageText("lane-terms");
    user.WaitForPageText("lane-prices");
    // The contract page's link opens the attachment.
    user.ClickRow(prefix + "4");
    user.WaitForPageText("Statement of work 4");
    user.WaitForPageText("lane-terms");
    user.ClickPage("View");
    const std::vector<std::string> opened = OpenedFiles(1);
    ASSERT_EQ(opened.size(), 1u) << "the attachment is opened on the desktop";
    EXPECT_EQ(ImportedFileBytes(opened[0]), ImportedFileBytes(terms)) << "the stored file is the one the row named";
  });
}

}  // namespace
