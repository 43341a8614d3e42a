/*
 * Turns e-mail XML or a hand-filled TMailMessage into mail text and reads it back to check
 * structure, headers and encoding. BuildMailMessage fills the message, ToText or SaveToFile writes
 * it, and ParseMailMessage or a Python reader takes it apart again. Attachments depend on a
 * register of chosen files that outlives a single message, so a path must be registered before the
 * build and is taken out afterwards. The last test covers the helpers that compose the XML.
 */
#include "client/documents/UnitQuarnelEmailMessages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "platform/os/Folders.h"
#include "tests/client/documents/MailTestSupport.h"

namespace {

// The wrapper gives each mail two sender addresses and a subject with a line break followed by
// what looks like a Bcc header. An XML parser hands on CR LF in element text as one LF, which is
// why a single blank is expected in its place.
TXMLNode Email(const std::string& inner) {
  return LoadXML("<qn:email xmlns:qn=\"quarnel-node-2.2\"><qn:from name=\"Me\" address=\"me@x.com; other@x.com\" />"
                 "<qn:subject>Hi\r\nBcc: evil@x.com</qn:subject>" + inner + "</qn:email>");
}

TEST(BuildMailMessage, HtmlWithoutAttachmentsIsAlternative) {
  TMailMessage message;
  // The recipients mix both separators, comma for cc and semicolon for bcc, and the only "to"
  // entry has an address that is not valid.
  BuildMailMessage(message, Email("<qn:body html=\"&lt;p&gt;H&lt;/p&gt;\" text=\"a&lt;BR /&gt;b\" />"
                                  "<qn:recipients><qn:recipient type=\"cc\" name=\"Ann\" address=\"a@x.com, b@x.com\" />"
                                  "<qn:recipient type=\"bcc\" name=\"Hid\" address=\"c@x.com;d@x.com\" />"
                                  "<qn:recipient type=\"to\" address=\"bad address\" /></qn:recipients>"));
  const TParsedMail parsed = ParseMailMessage(message.ToText());
  EXPECT_EQ(parsed.ContentType, "multipart/alternative");
  ASSERT_EQ(parsed.Parts.size(), 2u);
  EXPECT_EQ(parsed.Parts[0].ContentType, "text/plain");
  // Once the entities are decoded the text attribute is "a<BR />b"; the break tag becomes CR LF in
  // the plain part.
  EXPECT_NE(parsed.Parts[0].Content.find("a\r\nb"), std::string::npos);
  EXPECT_EQ(parsed.Parts[1].ContentType, "text/html");
  ASSERT_EQ(parsed.CC.size(), 2u);
  // A recipient with several addresses is split into one entry for each, and the second one
  // carries the name too.
  EXPECT_NE(parsed.CC[1].find("Ann"), std::string::npos);
  // An invalid address is left out without an exception, so this mail has no To entry.
  EXPECT_TRUE(parsed.To.empty());
  // Both hidden addresses must share one header, hence the count as well as the two searches.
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
  // A path in the XML is not enough to attach a file: as long as it is not registered the build
  // throws.
  EXPECT_THROW(BuildMailMessage(message, Email(inner + "<qn:recipients><qn:recipient type=\"to\" address=\"t@x.com\" />"
                                                       "</qn:recipients>")),
               EMailError);
  RegisterAttachmentFile(path);
  // The same message object is filled again and again, so each build has to replace the parts of
  // the one before it.
  BuildMailMessage(message, Email(inner + "<qn:recipients><qn:recipient type=\"to\" address=\"t@x.com\" /></qn:recipients>"));
  TParsedMail parsed = ParseMailMessage(message.ToText());
  EXPECT_EQ(parsed.ContentType, "multipart/mixed");
  // Two body parts and one attachment make three. The attachment comes last and shows the name
  // from the XML, not that of the file on disk.
  ASSERT_EQ(parsed.Parts.size(), 3u);
  EXPECT_EQ(parsed.Parts[2].FileName, "a.txt");
  // No recipient: no attachments, no Bcc header.
  BuildMailMessage(message, Email(inner));
  parsed = ParseMailMessage(message.ToText());
  // The file is still registered here, so the missing recipient alone is what drops the
  // attachment.
  EXPECT_EQ(parsed.Parts.size(), 2u);
  UnregisterAttachmentFile(path);
  std::remove(path.c_str());
}

TEST(MailMessage, SavedExclusivelyWithCrLf) {
  TMailMessage message;
  message.From = {"Me", "me@x.com"};
  message.Body = "line1\nline2";
  const std::string path = ::testing::TempDir() + "exclusive.mail";
  // A file left by an earlier run would make the first save throw, because SaveToFile does not
  // overwrite.
  std::remove(path.c_str());
  message.SaveToFile(path);
  EXPECT_THROW(message.SaveToFile(path), EMailError);
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("line1\r\nline2"), std::string::npos);
  std::remove(path.c_str());
}

// A composed HTML body can be one line of thousands of characters; SMTP takes 998 at most. Each
// message carries its Date and Message-ID. Read back by Python's email package and by GMime.
TEST(MailMessage, LongLinesAndEightBitTextAreEncodedAndEveryMessageIsDatedAndIdentified) {
  // This body needs encoding for two reasons: one line of more than 2,600 characters and a letter
  // outside ASCII.
  const std::string longHtml = "<p>" + std::string(2615, 'x') + " J\xC3\xBCrgen</p>";
  const struct {
    const char* Name;
    std::string Html, Text;
  } cases[] = {
      {"long html line", longHtml, "short"},
      {"long text line", "", std::string(1200, 'y')},
      {"plain ascii", "", "Hello"},
  };
  const std::string folder = MakePrivateTempSubfolder("mailencoding-");
  int index = 0;
  for (const auto& c : cases) {
    TMailMessage message;
    message.From = {"Buyer", "buyer@acme.example"};
    message.To = {{"", "zoe@supplier.example"}};
    message.Subject = "Notice";
    // Without HTML the text is the message's single body. Otherwise the plain part goes first and
    // the HTML last, which the checks on the last part rely on.
    if (c.Html.empty()) {
      message.Body = c.Text;
    } else {
      message.ContentType = "multipart/alternative";
      message.Parts = {{"text/plain", c.Text, "", ""}, {"text/html", c.Html, "", ""}};
    }
    const std::string path = folder + std::to_string(index++) + ".mail";
    message.SaveToFile(path);
    mailtest::TReadMail read = mailtest::ReadMailWithPython(path);
    EXPECT_LE(read.MaxLine, 998) << c.Name;
    EXPECT_EQ(read.Defects, 0) << c.Name;
    EXPECT_FALSE(read.Headers["date"].empty()) << c.Name;
    // The domain of the Message-ID is that of the sender's address.
    EXPECT_NE(read.Headers["message-id"].find("@acme.example>"), std::string::npos) << c.Name;
    ASSERT_EQ(read.Parts.size(), c.Html.empty() ? 1u : 2u) << c.Name;
    const std::string& expected = c.Html.empty() ? c.Text : c.Html;
    const mailtest::TReadPart& last = read.Parts.back();
    // Only as much as was expected is compared, so a line break added after the body does no harm.
    EXPECT_EQ(last.Content.substr(0, expected.size()), expected) << c.Name;
    if (expected.size() > 998) EXPECT_TRUE(last.TransferEncoding == "quoted-printable" || last.TransferEncoding == "base64")
        << c.Name << ": " << last.TransferEncoding;

    const TParsedMail parsed = ParseMailMessage(message.ToText());
    bool date = false, id = false;
    for (const auto& [name, value] : parsed.Headers) {
      date = date || (name == "Date" && !value.empty());
      // This parser keeps the header's spelling, so both forms are accepted; the Python reader's
      // headers are looked up in lower case.
      id = id || (name == "Message-Id" || name == "Message-ID");
    }
    EXPECT_TRUE(date && id) << c.Name;
    // GMime hands the part in its declared character set: compared up to the first 8-bit byte.
    const std::string ascii = expected.substr(0, expected.find('\xC3'));
    EXPECT_EQ(parsed.Parts.back().Content.substr(0, ascii.size()), ascii) << c.Name;
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

TEST(EmailXML, Helpers) {
  const TXMLNode email = NewEmailXML(3, "S", "", "<b>h</b>");
  AddEmailRecipient(email, 1, "", "a@x.com");
  // The value is itself XML and becomes a child element, so the path below can step into it.
  AddEmailDataField(email, "Contract", "<c name=\"n\" />");
  EXPECT_EQ(GetNodeText(email, "qn:recipients/qn:recipient/@type"), "cc");
  EXPECT_EQ(GetNodeText(email, "qn:datafields/qn:datafield[@name='Contract']/c/@name"), "n");
  EXPECT_EQ(GetNodeText(email, "qn:body/@html"), "<b>h</b>");
  EXPECT_EQ(RecipientTypeIndex("bcc"), 2);
  EXPECT_EQ(RecipientTypeIndex(""), 3);
  // Type names are matched by exact case: "TO" is not taken for "to" and gets an index of its own,
  // apart from the one for an empty type.
  EXPECT_EQ(RecipientTypeIndex("TO"), 4);
}

}  // namespace
