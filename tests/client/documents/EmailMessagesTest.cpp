#include "client/documents/UnitQuarnelEmailMessages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "GLOBAL/GlobalXMLUtilities.h"

namespace {

TXMLNode Email(const std::string& inner) {
  return LoadXML("<qn:email xmlns:qn=\"quarnel-node-2.2\"><qn:from name=\"Me\" address=\"me@x.com; other@x.com\" />"
                 "<qn:subject>Hi\r\nBcc: evil@x.com</qn:subject>" + inner + "</qn:email>");
}

TEST(BuildMailMessage, HtmlWithoutAttachmentsIsAlternative) {
  TMailMessage message;
  BuildMailMessage(message, Email("<qn:body html=\"&lt;p&gt;H&lt;/p&gt;\" text=\"a&lt;BR /&gt;b\" />"
                                  "<qn:recipients><qn:recipient type=\"cc\" name=\"Ann\" address=\"a@x.com, b@x.com\" />"
                                  "<qn:recipient type=\"bcc\" name=\"Hid\" address=\"c@x.com;d@x.com\" />"
                                  "<qn:recipient type=\"to\" address=\"bad address\" /></qn:recipients>"));
  const TParsedMail parsed = ParseMailMessage(message.ToText());
  EXPECT_EQ(parsed.ContentType, "multipart/alternative");
  ASSERT_EQ(parsed.Parts.size(), 2u);
  EXPECT_EQ(parsed.Parts[0].ContentType, "text/plain");
  EXPECT_NE(parsed.Parts[0].Content.find("a\r\nb"), std::string::npos);
  EXPECT_EQ(parsed.Parts[1].ContentType, "text/html");
  ASSERT_EQ(parsed.CC.size(), 2u);
  EXPECT_NE(parsed.CC[1].find("Ann"), std::string::npos);
  EXPECT_TRUE(parsed.To.empty());
  int bccHeaders = 0;
  for (const auto& [name, value] : parsed.Headers) {
    if (name == "Bcc") {
      ++bccHeaders;
      EXPECT_NE(value.find("c@x.com"), std::string::npos);
      EXPECT_NE(value.find("d@x.com"), std::string::npos);
    }
  }
  EXPECT_EQ(bccHeaders, 1);
  // The line break in the subject became a blank: no header of its own.
  EXPECT_EQ(parsed.Subject, "Hi Bcc: evil@x.com");
}

TEST(BuildMailMessage, AttachmentsOnlyFromChosenFilesAndOnlyWithRecipients) {
  const std::string path = ::testing::TempDir() + "mail-attachment.txt";
  { std::ofstream(path) << "data"; }
  const std::string inner = "<qn:body html=\"h\" /><qn:attachments><qn:attachment filename=\"" + path +
                            "\" name=\"a.txt\" /></qn:attachments>";
  TMailMessage message;
  EXPECT_THROW(BuildMailMessage(message, Email(inner + "<qn:recipients><qn:recipient type=\"to\" address=\"t@x.com\" />"
                                                       "</qn:recipients>")),
               EMailError);
  RegisterAttachmentFile(path);
  BuildMailMessage(message, Email(inner + "<qn:recipients><qn:recipient type=\"to\" address=\"t@x.com\" /></qn:recipients>"));
  TParsedMail parsed = ParseMailMessage(message.ToText());
  EXPECT_EQ(parsed.ContentType, "multipart/mixed");
  ASSERT_EQ(parsed.Parts.size(), 3u);
  EXPECT_EQ(parsed.Parts[2].FileName, "a.txt");
  // No recipient: no attachments, no Bcc header.
  BuildMailMessage(message, Email(inner));
  parsed = ParseMailMessage(message.ToText());
  EXPECT_EQ(parsed.Parts.size(), 2u);
  UnregisterAttachmentFile(path);
  std::remove(path.c_str());
}

TEST(MailMessage, SavedExclusivelyWithCrLf) {
  TMailMessage message;
  message.From = {"Me", "me@x.com"};
  message.Body = "line1\nline2";
  const std::string path = ::testing::TempDir() + "exclusive.mail";
  std::remove(path.c_str());
  message.SaveToFile(path);
  EXPECT_THROW(message.SaveToFile(path), EMailError);
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("line1\r\nline2"), std::string::npos);
  std::remove(path.c_str());
}

TEST(EmailXML, Helpers) {
  const TXMLNode email = NewEmailXML(3, "S", "", "<b>h</b>");
  AddEmailRecipient(email, 1, "", "a@x.com");
  AddEmailDataField(email, "Contract", "<c name=\"n\" />");
  EXPECT_EQ(GetNodeText(email, "qn:recipients/qn:recipient/@type"), "cc");
  EXPECT_EQ(GetNodeText(email, "qn:datafields/qn:datafield[@name='Contract']/c/@name"), "n");
  EXPECT_EQ(GetNodeText(email, "qn:body/@html"), "<b>h</b>");
  EXPECT_EQ(RecipientTypeIndex("bcc"), 2);
  EXPECT_EQ(RecipientTypeIndex(""), 3);
  EXPECT_EQ(RecipientTypeIndex("TO"), 4);
}

}  // namespace
