// Sending a batch of e-mails to the stand-in over HTTP: each message goes up as a file, is named
// by a qn:sendmail request, reads back as sent, and its local file is gone on every way out.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/documents/UnitQuarnelEmailMessages.h"
#include "platform/os/Folders.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

using permission_test::TSignedInWorld;

// Two messages of one event, kept in this order because the tests index the sent mails by it. The
// first has its body twice, as html and as text, and a to and a bcc recipient; the second has
// plain element content and only a cc recipient. The HTML is escaped once for the attribute, so
// the parser hands the mail builder real markup.
const char* const Batch =
    "<qn:emails xmlns:qn=\"quarnel-node-2.2\">"
    "<qn:email internaleventid=\"12\" userid=\"42\" sensitivebody=\"1\"><qn:from name=\"Buyer\" address=\"buyer@acme.example\"/>"
    "<qn:subject>Award notice</qn:subject><qn:body html=\"&lt;p&gt;You won&lt;/p&gt;\" text=\"You won\"/>"
    "<qn:recipients><qn:recipient type=\"to\" name=\"Zoe Supplier\" address=\"zoe@supplier.example\"/>"
    "<qn:recipient type=\"bcc\" address=\"audit@acme.example\"/></qn:recipients></qn:email>"
    "<qn:email internaleventid=\"12\" userid=\"42\"><qn:from address=\"buyer@acme.example\"/>"
    "<qn:subject>Regret notice</qn:subject><qn:body>Thank you for bidding.</qn:body>"
    "<qn:recipients><qn:recipient type=\"cc\" address=\"sam@other.example\"/></qn:recipients></qn:email>"
    "</qn:emails>";

// Lists the .mail files directly in the folder, without going into subfolders. With the error_code
// overload a folder that cannot be opened gives an end iterator, so the answer is then an empty
// list and no exception.
std::vector<std::string> MailFilesIn(const std::string& folder) {
  std::vector<std::string> found;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
    if (entry.path().extension() == ".mail") found.push_back(entry.path().string());
  return found;
}

class SendEmailsService : public ::testing::Test {
protected:
  // googletest builds a new fixture object for each test, so each one starts with its own
  // signed-in world and sent mail does not carry over.
  TSignedInWorld World;
};

TEST_F(SendEmailsService, EachMessageArrivesParsesAndLeavesNoFile) {
  ASSERT_TRUE(SendEmails(*GQuarnelServer, Batch));
  const std::vector<TSentMail> sent = SentMails(World.Service->Store());
  // Has to stop the test on a wrong count, because sent[0] and sent[1] are indexed below.
  ASSERT_EQ(sent.size(), 2u);

  const TXMLNode first = LoadXML(sent[0].RequestXml);
  EXPECT_EQ(first.GetAttribute("internaleventid"), "12");
  EXPECT_EQ(first.GetAttribute("userid"), "42");
  EXPECT_EQ(first.GetAttribute("sensitivebody"), "1");
  // The batch sets no sensitivesubject at all, so this checks the value written for an absent
  // flag.
  EXPECT_EQ(first.GetAttribute("sensitivesubject"), "0");
  EXPECT_EQ(first.GetAttribute("filename").find('/'), std::string::npos) << "no local path goes out";
  TParsedMail award = ParseMailMessage(sent[0].Message);
  EXPECT_EQ(award.Subject, "Award notice");
  // Having both html and text makes the mail multipart/alternative. The second message has one
  // body and so, further down, exactly one part.
  EXPECT_EQ(award.ContentType, "multipart/alternative");
  ASSERT_EQ(award.To.size(), 1u);
  EXPECT_NE(award.To[0].find("zoe@supplier.example"), std::string::npos);
  int bcc = 0;
  // Adds 1 for each Bcc header that holds the address, so the check for 1 catches a missing copy
  // as well as a doubled one.
  for (const auto& [name, value] : award.Headers) bcc += name == "Bcc" && value.find("audit@acme.example") != std::string::npos;
  EXPECT_EQ(bcc, 1);
  EXPECT_NE(sent[0].Message.find("\r\n"), std::string::npos) << "sent with CR LF as written";

  TParsedMail regret = ParseMailMessage(sent[1].Message);
  EXPECT_EQ(regret.Subject, "Regret notice");
  ASSERT_EQ(regret.CC.size(), 1u);
  ASSERT_EQ(regret.Parts.size(), 1u);
  EXPECT_NE(regret.Parts[0].Content.find("Thank you for bidding."), std::string::npos);

  // The names that went up are the files the client made: none of them is left.
  int uploads = 0;
  for (const TLocalServiceRequest& request : World.Service->Requests()) {
    if (request.Path != LocalServiceUploadPath) continue;
    ++uploads;
    EXPECT_FALSE(std::filesystem::exists(GetTempFolder() + request.UploadFileName)) << request.UploadFileName;
  }
  // Without this count the loop would also pass when nothing had been uploaded.
  EXPECT_EQ(uploads, 2);
  EXPECT_TRUE(MailFilesIn(GetTempFolder()).empty());
}

TEST_F(SendEmailsService, AFailedUploadOrRefusedRequestLeavesNoFileAndRaises) {
  // The two rows fail at different stages, the upload of the file and the qn:sendmail request that
  // names it, and both must end in the same clean-up.
  const struct {
    const char* Name;
    bool UploadFault;  // else the service refuses the qn:sendmail request
  } cases[] = {{"upload answered with 500", true}, {"request refused", false}};
  for (const auto& failure : cases) {
    if (failure.UploadFault) World.Service->PushFault(TLocalServiceFault::lsfStatus500);
    else World.Service->PushStatusHead(TLocalService::ErrorHead("The mail service is not available."));
    EXPECT_ANY_THROW(SendEmails(*GQuarnelServer, Batch)) << failure.Name;
    EXPECT_TRUE(MailFilesIn(GetTempFolder()).empty()) << failure.Name;
    // The failure hits the first message, and the second must not go out after it: the whole batch
    // stops.
    EXPECT_TRUE(SentMails(World.Service->Store()).empty()) << failure.Name;
    World.Service->Reset();
  }
}

TEST_F(SendEmailsService, TheServiceRefusesAMessageThatWasNotUploaded) {
  std::string reply;
  // Sent by hand with no upload before it. The refusal travels in the reply, so SendUpdate itself
  // returns and only ParseReply raises.
  GQuarnelServer->SendUpdate("<qn:sendmail xmlns:qn=\"quarnel-node-2.2\" uploadedfilename=\"missing.mail\"/>", reply);
  EXPECT_ANY_THROW(GQuarnelServer->ParseReply(reply, true));
  EXPECT_TRUE(SentMails(World.Service->Store()).empty());
}

}  // namespace
