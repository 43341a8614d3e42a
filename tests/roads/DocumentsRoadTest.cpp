// The documents and custom-field roads as the demo user walks them on the sample subdomain: a
// message composed from a project, previewed and sent (its recipient's copy read back from the
// stand-in's mailbox), a document added to the library from a file, and a project field added in
// the subdomain's schema and offered on a project in the next session.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/client/documents/MailTestSupport.h"
#include "tests/driver/UserDriver.h"
#include "tests/roads/RoadSteps.h"

namespace {

using road_steps::OpenProject;
using user_driver::TUser;

class DocumentsRoad : public user_driver::TUserRoad {
protected:
  static void CloseLibrary(TUser& user) {
    user.ChooseMenu({"File", "Exit"});
    user.WaitForWindowGone("Document Library");
  }
};

TEST_F(DocumentsRoad, AProjectFieldAddedToTheSchemaIsOfferedOnAProjectInTheNextSession) {
  Session([](TUser& user) {
    user.ChooseMenu({"Administration", "Subdomain Options"});
    user.WaitForWindow("Subdomain Options");
    user.Click("Project Fields");
    // A field of the section projects show, appended at its end.
    user.ClickRow("Cost centre");
    user.Click("New Field");
    user.ClickCell("Display Name", 1);
    user.Type("Supplier region");
    user.Press("Return");
    // Leaving the field shows its caption in the tree.
    user.ClickRow("Budget");
    user.WaitForRow("Supplier region");
    user.Click("Finish");
    user.WaitForWindowGone("Subdomain Options");
  });
  Session([](TUser& user) {
    OpenProject(user, "P-101 Steel tender", "P-101");
    user.ChooseMenu({"Action", "Project Fields"});
    user.WaitForWindow("Project Fields Setup");
    user.WaitForRow("Supplier region");
    user.Click("Cancel");
    user.WaitForWindowGone("Project Fields Setup");
  });
}

TEST_F(DocumentsRoad, ADocumentAddedToTheLibraryFromAFileIsSeenInTheNextSession) {
  const std::string file = Folder() + "/flange-datasheet.txt";
  std::ofstream(file, std::ios::binary) << "Flange DN100 PN16\n";
  const std::string downloaded = Folder() + "/downloaded.txt";
  Session([&](TUser& user) {
    user.ChooseMenu({"Administration", "Document Library"});
    user.WaitForWindow("Document Library");
    user.Click("New Attachment");
    user.WaitForWindow("Attachment Detail Wizard");
    user.Click("Upload New Revision");
    user.WaitForWindow("Upload New Revision");
    user.Click("...");
    user.WaitForWindow("Select File");
    // The dialog opens with its file name edit in focus.
    user.WaitForText("File name:");
    user.Type(file);
    user.Press("Return");
    user.WaitForWindowGone("Select File");
    EXPECT_EQ(user.FieldText("File:"), "flange-datasheet.txt");
    user.Click("Finish");
    user.WaitForWindowGone("Upload New Revision");
    user.WaitForRow("flange-datasheet.txt");
    user.Click("Next >");
    user.Click("Finish");
    user.WaitForWindowGone("Attachment Detail Wizard");
    user.WaitForRow("flange-datasheet.txt");
    CloseLibrary(user);
  });
  Session([&](TUser& user) {
    user.ChooseMenu({"Administration", "Document Library"});
    user.WaitForWindow("Document Library");
    user.WaitForRow("flange-datasheet.txt");
    user.ClickRow("flange-datasheet.txt");
    user.Click("Revisions");
    user.WaitForWindow("Attachment Detail Wizard");
    // Its one revision, the uploaded file, by the user who added it.
    user.WaitForRow("Tess Tester");
    EXPECT_EQ(user.CellText("Tess Tester", 0), "1");
    EXPECT_EQ(user.CellText("Tess Tester", 1), "flange-datasheet.txt");
    // Its file comes back down where the user saves it.
    user.ClickRow("Tess Tester");
    user.Click("Download Revision");
    user.WaitForText("Files of type:");
    EXPECT_EQ(user.FieldText("File name:"), "flange-datasheet.txt");
    user.TypeInto("File name:", downloaded);
    user.Press("Return");
    user.WaitForTextGone("Files of type:");
    user.Click("Cancel");
    user.WaitForWindowGone("Attachment Detail Wizard");
    CloseLibrary(user);
  });
  std::ifstream in(downloaded, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "Flange DN100 PN16\n");
}

TEST_F(DocumentsRoad, AMessageComposedInAProjectIsPreviewedAsTypedAndSent) {
  Session([&](TUser& user) {
    OpenProject(user, "P-101 Steel tender", "P-101");
    user.ChooseMenu({"Action", "Send E-mail"});
    user.WaitForText("Send an E-mail");
    user.TypeInto("Subject:", "Clarification for Steel tender & drawings");
    user.Click("Add Recipient...");
    user.WaitForWindow("Add Recipient");
    user.TypeInto("Enter the e-mail address of the new recipient:", "orders@nordwerk.example");
    user.Click("OK");
    user.WaitForWindowGone("Add Recipient");
    // A typed recipient comes in as BCC, selected: the user makes it To.
    user.WaitForRow("orders@nordwerk.example");
    EXPECT_EQ(user.CellText("orders@nordwerk.example", 0), "BCC:");
    user.ChooseMenu({"Send Type", "To:"});
    EXPECT_EQ(user.CellText("orders@nordwerk.example", 0), "To:");
    user.ClickPage("Hello,");
    user.Press("Ctrl+End");
    user.Type("\nThe closing date moves to Friday <script>document.title='ran'</script>");
    user.ChooseMenu({"Add Attachment", "From Document Library..."});
    user.WaitForRow("Company Profile");
    user.ClickRow("Company Profile");
    user.Click("Finish");
    user.WaitForRow("Company Profile");
    user.Click("Preview...");
    // What was typed shows as text: the preview runs nothing of the message.
    user.WaitForPageText("The closing date moves to Friday <script>document.title='ran'</script>");
    user.WaitForWindow("E-mail Preview");
    user.Click("Close");
    user.WaitForWindowGone("E-mail Preview");
    user.Click("Send");
    user.WaitForText("The e-mail has been sent.");
    user.Click("OK");
    user.WaitForTextGone("Send an E-mail");
  });
  // The recipient's copy, read by Python's email package: as typed, with the library document.
  const std::string delivered = StandIn().Mailbox() + "/1.eml";
  ASSERT_TRUE(std::filesystem::exists(delivered));
  EXPECT_FALSE(std::filesystem::exists(StandIn().Mailbox() + "/2.eml")) << "one message";
  mailtest::TReadMail mail = mailtest::ReadMailWithPython(delivered);
  EXPECT_EQ(mail.Defects, 0);
  EXPECT_NE(mail.Headers["to"].find("orders@nordwerk.example"), std::string::npos) << mail.Headers["to"];
  EXPECT_NE(mail.Headers["from"].find("tess@buyer.example"), std::string::npos) << mail.Headers["from"];
  EXPECT_EQ(mail.Headers["subject"], "Clarification for Steel tender & drawings");
  EXPECT_FALSE(mail.Headers["message-id"].empty());
  std::string html, text, attached;
  for (const mailtest::TReadPart& part : mail.Parts) {
    if (!part.FileName.empty()) attached += part.FileName + ";";
    else if (part.Type == "text/html") html += part.Content;
    else text += part.Content;
  }
  EXPECT_NE(html.find("Friday &lt;script&gt;"), std::string::npos) << html;
  EXPECT_EQ(html.find("<script>"), std::string::npos) << "typed markup stays text: " << html;
  EXPECT_NE(text.find("Friday <script>document.title='ran'</script>"), std::string::npos) << text;
  EXPECT_NE(attached.find("profile.pdf"), std::string::npos) << attached;
}

}  // namespace
