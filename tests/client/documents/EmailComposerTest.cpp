// The e-mail composer's model against the stand-in over HTTP: the sender, the message batch, the
// checks before sending, the recipient list, the attachment limits and downloads, the field set
// and its global fields, templates, the e-mail document, and a sent message read back.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <fstream>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/documents/UnitEmailComposer.h"
#include "client/documents/UnitEmailPreviewPages.h"
#include "platform/mail/MailMessage.h"
#include "platform/os/Folders.h"
#include "platform/rtl/RunFiles.h"
#include "platform/rtl/SysUtils.h"
#include "tests/client/documents/DocumentsPromptScript.h"
#include "tests/client/documents/MailTestSupport.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tools/localservice/LocalStore.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

using permission_test::TSignedInWorld;

// Goes into the root tag of fragments that the tests put together themselves. The qn: prefix must
// be bound inside each such fragment, because it is parsed on its own.
constexpr const char* Qn = "xmlns:qn=\"quarnel-node-2.2\"";

// A project with three attendees: two with accounts, one without.
const char* const Project =
    "<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"12\" name=\"Steel Tender\">"
    "<qn:attendees>"
    "<qn:attendee eventattendeeid=\"1\" userid=\"43\" email=\"bea@bids.example\" firstname=\"Bea\" lastname=\"Bidder\" "
    "isenabled=\"1\"/>"
    "<qn:attendee eventattendeeid=\"2\" userid=\"42\" email=\"tess@buyer.example\" firstname=\"Tess\" lastname=\"Tester\" "
    "isenabled=\"1\" isowner=\"1\"/>"
    "<qn:attendee eventattendeeid=\"3\" email=\"guest@other.example\" firstname=\"Gus\" lastname=\"Guest\" isenabled=\"0\"/>"
    "</qn:attendees>"
    "<qn:eventpackage><qn:attachments>"
    "<qn:attachment attachmentid=\"71\" name=\"Drawing\" filename=\"drawing.pdf\" filesize=\"11\" isprivate=\"0\"/>"
    "<qn:attachment attachmentid=\"72\" name=\"Drawing copy\" filename=\"drawing.pdf\" filesize=\"12\" isprivate=\"0\"/>"
    "<qn:attachment attachmentid=\"73\" name=\"Private\" filename=\"secret.pdf\" isprivate=\"1\"/>"
    "</qn:attachments><qn:documents>"
    "<qn:document eventdocumentid=\"81\" name=\"Terms\" publishtypeid=\"2\" pdfsize=\"9\"/>"
    "<qn:document eventdocumentid=\"82\" name=\"Draft\" publishtypeid=\"1\"/>"
    "</qn:documents></qn:eventpackage></qn:event>";

// Fields: ProjectName (Event), FirstName and Password (Recipient), Copy (AutoBCCMode), Same (AutoBCCMode,
// the same text in both modes).
const char* const FieldSet =
    "<zv:processor xmlns:zv=\"quarnel-mergefield-1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<zv:parameters><zv:parameter name=\"Event\"/><zv:parameter name=\"Recipient\"/><zv:parameter name=\"AutoBCCMode\"/>"
    "</zv:parameters><zv:fields>"
    "<zv:field name=\"ProjectName\" group=\"Project\"><zv:value-of node=\"Event\" select=\"@name\"/></zv:field>"
    "<zv:field name=\"FirstName\" group=\"Recipient\"><zv:value-of node=\"Recipient\" select=\"@firstname\"/></zv:field>"
    "<zv:field name=\"Password\" group=\"Recipient\"><zv:value-of node=\"Recipient\" select=\"@temporarypassword\"/></zv:field>"
    "<zv:field name=\"Copy\" group=\"Mode\"><zv:transform node=\"Event\"><xsl:param name=\"AutoBCCMode\"/>"
    "<xsl:template match=\"/\"><xsl:choose><xsl:when test=\"$AutoBCCMode = '1'\">sender copy</xsl:when>"
    "<xsl:otherwise>recipient copy</xsl:otherwise></xsl:choose></xsl:template></zv:transform></zv:field>"
    "<zv:field name=\"Same\" group=\"Mode\"><zv:transform node=\"Event\"><xsl:param name=\"AutoBCCMode\"/>"
    "<xsl:template match=\"/\">same</xsl:template></zv:transform></zv:field>"
    "</zv:fields></zv:processor>";

// A signed-in user, scripted prompts, the editable texts and one composer at a time. A test queues
// its prompts, calls Open, fills Texts, sets the send types and then builds the batch or sends.
// The composer works on the fixture's Texts, so changes made after Open reach it without a further
// call.
class EmailComposer : public ::testing::Test {
protected:
  explicit EmailComposer(const std::string& user = "42") : World(user) {}

  // The composer goes first, while the signed-in world and Texts still exist. The files made by
  // the test itself are removed later, in the destructor.
  void TearDown() override {
    Composer.reset();

  }

  // May be called several times in one test. Each call gives a new composer with fresh recipients
  // and attachments, while Texts, the store and WizardInputs carry over from the call before. An
  // empty context stands for no project and is passed as an empty node.
  TEmailComposer& Open(const std::string& context = Project, const std::string& fieldXml = FieldSet, int mode = 0) {
    // The new composer is constructed before the assignment destroys the old one, so for a moment
    // both exist. References returned by an earlier Open are invalid from here on.
    Composer = std::make_unique<TEmailComposer>(*GQuarnelServer, Texts);
    // Has to be in place before Prepare, which is where the wizard runs. It records what it was
    // asked. An empty WizardResult plays the user who cancels, any other text is handed back as
    // the answer.
    Composer->Dialogs.RequiredFieldWizard = [this](const std::string& xml, std::string& result) {
      WizardInputs.push_back(xml);
      result = WizardResult;
      return !WizardResult.empty();
    };
    const TXMLNode node = context.empty() ? TXMLNode() : LoadXML(context);
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and this
    // function has to return a reference.
    EXPECT_TRUE(Composer->Prepare(mode, node, 0, TXMLNode(), -1, fieldXml, {}));
    return *Composer;
  }
  // Send types by attendee id; the rest stay unsent.
  void SetTypes(const std::vector<std::pair<std::string, int>>& types) {
    // Goes through SetSendType instead of writing the field, as the composer's own commands would.
    // An id that matches no row has no effect and gives no error, so a mistyped id shows up only
    // as a missing recipient later.
    for (TEmailRecipient& row : Composer->Recipients)
      for (const auto& [id, type] : types)
        if (row.AttendeeID == id) Composer->SetSendType(row, type);
  }
  // Builds the batch and parses it for qn: paths. With preview true, temporary passwords are
  // masked and not reset; with false, a build can change users in the store, so calling it twice
  // is not neutral.
  TXMLNode Batch(bool preview) {
    const TXMLNode batch = LoadXML(Composer->BuildEmailsXML(preview));
    EnsureQnSelection(batch);
    return batch;
  }
  // Creates a file of the given size in the shared temporary folder and notes it for removal. The
  // same name used twice overwrites the first file.
  std::string TempFile(const std::string& name, size_t size) {
    const std::string path = GetTempFolder() + name;
    // The stream is a temporary that closes at the end of the statement, so the full content is on
    // disk before the path is returned.
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
    Files.push_back(path);
    return path;
  }
  // Runs after TearDown, when the composer is gone. Removing a path that no longer exists only
  // returns false, so a test may delete its own file early.
  ~EmailComposer() override {
    for (const std::string& path : Files) std::filesystem::remove(path);
  }

  // Members are destroyed in reverse order, so World, declared first, outlives the others.
  // Composer must stay below Texts and World, which it uses.
  TSignedInWorld World;
  TScriptedDocumentsPrompt Prompt;
  TEmailComposerTexts Texts;
  std::unique_ptr<TEmailComposer> Composer;
  std::vector<std::string> WizardInputs;
  std::string WizardResult;
  std::vector<std::string> Files;
};

// ---- The sender ------------------------------------------------------------------------------------------

TEST(EmailComposerSender, StoredEnteredCancelledAndInvalidAddresses) {
  // User 42 has a usable address and is not asked, user 44 has none and is. Cancelling makes
  // LoadSender return false, while an unusable entry raises; in both cases the store must keep its
  // empty address.
  const struct {
    const char* Name;
    const char* User;
    bool Asked;
    bool Accept;
    const char* Entry;
    bool Opens;
    bool Raises;
    const char* Stored;  // the address the store then has
  } cases[] = {
      {"valid stored address", "42", false, false, "", true, false, "tess@buyer.example"},
      {"entered address", "44", true, true, "dis@off.example", true, false, "dis@off.example"},
      {"cancelled", "44", true, false, "", false, false, ""},
      {"invalid entry", "44", true, true, "not an address", false, true, ""},
  };
  for (const auto& c : cases) {
    // A world for each case keeps the address saved for user 44 in the second case from reaching
    // the third, which expects the question again.
    TSignedInWorld world(c.User);
    TScriptedDocumentsPrompt prompt;
    if (c.Asked) prompt.ExpectInputQuery("Please enter your e-mail address.", c.Accept, c.Entry);
    TEmailComposerTexts texts;
    TEmailComposer composer(*GQuarnelServer, texts);
    if (c.Raises) {
      EXPECT_THROW(composer.LoadSender(), EEmailComposerError) << c.Name;
    } else {
      EXPECT_EQ(composer.LoadSender(), c.Opens) << c.Name;
    }
    // Catches the opposite mistake too: a prompt that was expected but never shown.
    EXPECT_TRUE(prompt.Done()) << c.Name;
    const TXMLNode user = LoadXML(*world.Service->Store().ObjectXml({"qn:user", c.User}));
    EXPECT_EQ(user.GetAttribute("email"), c.Stored) << c.Name;
    // An update may go out only if an address was entered and accepted. For the entered address
    // both sides are false; for the other three both are true, the invalid one because of Raises.
    EXPECT_EQ(world.RequestsOf("update").empty(), std::string(c.Entry).empty() || c.Raises) << c.Name;
    if (c.Opens) EXPECT_NE(composer.FromCaption().find("<" + std::string(c.Stored) + ">"), std::string::npos) << c.Name;
  }
}

// ---- The batch -------------------------------------------------------------------------------------------

struct TBatchCase {
  // Shown in the failure messages, so that a failing row can be told from the others in the loop.
  const char* Name;
  const char* Subject;
  const char* Body;
  bool AutoBCC;
  // Attendee id and send type: 0 is To, 1 is CC, 2 is BCC. Attendees left out keep type 3, not
  // sent.
  std::vector<std::pair<std::string, int>> Types;
  // Expected: per message "hidepreview:userid:recipient types" and the sensitivity.
  std::vector<std::string> Messages;
  // Compared only for visible messages of a batch with several messages and a field in the body,
  // so its value has no effect in the first three cases.
  const char* SensitiveBody;
};

// A recipient field in the texts splits the batch into one message per ticked row, each addressed
// as To whatever the row's send type was. Without one, a single message carries everybody with
// their own types. If the text depends on AutoBCCMode, the sender's blind copy becomes a message
// of its own with hidepreview 1.
TEST_F(EmailComposer, BatchSingleOrPerRecipientWithTheSendersCopy) {
  // Rows come in the order Bea, Gus, Tess, not by attendee id. In the first case Bea is To, Gus
  // BCC and Tess CC, and the sender's blind copy comes last: to,bcc,cc,bcc. In the second the same
  // order gives user ids 43, none and 42.
  const std::vector<TBatchCase> cases = {
      {"no recipient field: one message", "News", "<p>Hello all</p>", true,
       {{"1", 0}, {"2", 1}, {"3", 2}}, {"-::to,bcc,cc,bcc"}, "0"},
      {"recipient field: one message each", "Hello %FirstName%", "<p>x</p>", false,
       {{"1", 0}, {"2", 1}, {"3", 2}}, {"0:43:to", "0::to", "0:42:to"}, "0"},
      {"recipient field with the sender's blind copy", "Hello %FirstName%", "<p>x</p>", true,
       {{"1", 0}}, {"0:43:to,bcc"}, "0"},
      {"AutoBCCMode field: two copies", "Hello %FirstName%", "<p>%Copy%</p>", true,
       {{"1", 0}, {"2", 2}}, {"0:43:to", "1:43:bcc", "0:42:to", "1:42:bcc"}, "1"},
      {"AutoBCCMode field with one text", "Hello %FirstName%", "<p>%Same%</p>", true, {{"1", 0}},
       {"0:43:to", "1:43:bcc"}, "0"},
  };
  for (const TBatchCase& c : cases) {
    // A new composer for each case, so ticks set for the previous case cannot add messages to this
    // one.
    Open();
    Texts.SetSubject(c.Subject);
    Texts.SetBodyInnerHTML(c.Body);
    Composer->AutoBCC = c.AutoBCC;
    SetTypes(c.Types);
    const TXMLNode batch = Batch(false);
    const TXMLNodeList emails = batch.SelectNodes("qn:email");
    // Must stop the test on a mismatch, since the loop below uses the same index for the expected
    // messages.
    ASSERT_EQ(emails.Count(), static_cast<int>(c.Messages.size())) << c.Name;
    for (int i = 0; i < emails.Count(); ++i) {
      std::string types;
      for (const TXMLNode& r : emails[i].SelectNodes("qn:recipients/qn:recipient"))
        types += (types.empty() ? "" : ",") + r.GetAttribute("type");
      // The dash stands for a missing attribute, which the single message has, and keeps it apart
      // from an attribute that is present but empty.
      const std::string hide = emails[i].HasAttribute("hidepreview") ? emails[i].GetAttribute("hidepreview") : "-";
      EXPECT_EQ(hide + ":" + emails[i].GetAttribute("userid") + ":" + types, c.Messages[i]) << c.Name << " #" << i;
      EXPECT_EQ(emails[i].GetAttribute("internaleventid"), "12") << c.Name;
      // May be empty: a message without the sender's copy has no such recipient. It is therefore
      // used only under hide 1, after the assertion that it exists.
      const TXMLNode bcc = emails[i].SelectSingleNode("qn:recipients/qn:recipient[@type = 'bcc' and @address = 'tess@buyer.example']");
      if (hide == "1") {
        ASSERT_TRUE(bcc) << c.Name;
        // The separate copy goes to the sender alone, so it has to name whom the message was meant
        // for. A space followed by an angle bracket shows that a name stands before the address.
        EXPECT_NE(bcc.GetAttribute("originalrecipient").find(" <"), std::string::npos) << c.Name;
        EXPECT_EQ(emails[i].GetAttribute("sensitivebody"), "0") << c.Name;
      } else if (hide == "0" && c.Messages.size() > 1 && std::string(c.Body).find("%") != std::string::npos) {
        // Reached by the two AutoBCCMode cases only. Copy gives different words in the two modes
        // and expects 1, Same gives equal words and expects 0. The hidden copy itself has 0 in
        // both.
        EXPECT_EQ(emails[i].GetAttribute("sensitivebody"), c.SensitiveBody) << c.Name;
      }
    }
    // Picks out the Copy case by its body. Messages 0 and 1 are both about Bea: the one she gets
    // and the one for the sender, merged with different AutoBCCMode values.
    if (std::string(c.Body) == "<p>%Copy%</p>") {
      EXPECT_NE(emails[0].SelectSingleNode("qn:body").GetAttribute("html").find("recipient copy"), std::string::npos);
      EXPECT_NE(emails[1].SelectSingleNode("qn:body").GetAttribute("html").find("sender copy"), std::string::npos);
      EXPECT_NE(GetNodeText(emails[0], "qn:subject").find("Hello Bea"), std::string::npos);
    }
  }
}

TEST_F(EmailComposer, BatchDetailsUserIdSubjectReceiptAndBody) {
  Open();
  // Holds both kinds of line break. A CR LF pair must become one space, not two, as a subject has
  // to stay on one line.
  Texts.SetSubject("Line one\r\nline two\nthree");
  Texts.SetBodyInnerHTML("<p>About %ProjectName%</p>");
  Composer->ReadReceipt = true;
  // Only Bea is ticked and no recipient field is used, so there is one message. Its user id still
  // stays empty, because the length of the whole list decides and not the number of ticked rows.
  SetTypes({{"1", 0}});
  TXMLNode email = Batch(false).SelectSingleNode("qn:email");
  EXPECT_EQ(GetNodeText(email, "qn:subject"), "Line one line two three");
  EXPECT_EQ(email.GetAttribute("userid"), "") << "three rows in the list: no user id";
  EXPECT_EQ(email.SelectSingleNode("qn:readreceipt").GetAttribute("address"), "tess@buyer.example");
  const std::string html = email.SelectSingleNode("qn:body").GetAttribute("html");
  EXPECT_NE(html.find("<body style="), std::string::npos);
  EXPECT_NE(html.find("<div id=\"main\""), std::string::npos);
  EXPECT_NE(html.find("About Steel Tender"), std::string::npos);
  // The body node carries the message twice, as HTML in an attribute and as plain text in its
  // content. Fields have to be merged in both.
  EXPECT_NE(email.SelectSingleNode("qn:body").Text().find("About Steel Tender"), std::string::npos);
  EXPECT_EQ(email.SelectSingleNode("qn:from").GetAttribute("name"), "Buyer Ltd (Tess Tester)");

  // A list of exactly one row gives its user id to the single message.
  Open(std::string("<qn:event ") + Qn + " internaleventid=\"12\"><qn:attendees><qn:attendee eventattendeeid=\"1\" userid=\"43\" "
       "email=\"bea@bids.example\"/></qn:attendees></qn:event>");
  Texts.SetSubject("One");
  Texts.SetBodyInnerHTML("<p>x</p>");
  SetTypes({{"1", 0}});
  email = Batch(false).SelectSingleNode("qn:email");
  EXPECT_EQ(email.GetAttribute("userid"), "43");
}

// Follows one temporary password through preview and sending. The preview shows asterisks and
// leaves the user alone. Sending first has a new password stored, then puts its deciphered form in
// that user's message, so the password in the mail is the one now valid.
TEST_F(EmailComposer, PreviewMasksTemporaryPasswordsAndSendingResetsAndDeciphersThem) {
  // Gives a temporary password to user 43 alone. Tess is ticked as well but has none, which is
  // what makes one reset the right count below.
  World.Service->Store().ApplyUpdate(LoadXML(std::string("<qn:user ") + Qn + " userid=\"43\" temporarypassword=\"" +
                                             EncryptString("OldOne") + "\"/>"),
                                     "42");
  Open();
  Texts.SetSubject("Welcome %FirstName%");
  Texts.SetBodyInnerHTML("<p>Your password: %Password%</p>");
  SetTypes({{"1", 0}, {"2", 0}});

  // Drops the requests made while opening, so the counts and the final loop cover only the two
  // batches.
  World.Service->ClearRequests();
  TXMLNode batch = Batch(true);
  const std::string preview = batch.SelectSingleNode("qn:email[@userid = '43']/qn:body").GetAttribute("html");
  EXPECT_NE(preview.find("Your password: ********"), std::string::npos) << preview;
  EXPECT_TRUE(World.RequestsOf("updatedataobject").empty()) << "no reset in a preview";

  batch = Batch(false);
  ASSERT_EQ(World.RequestsOf("updatedataobject").size(), 1u) << "only the user with a temporary password";
  const TXMLNode stored = LoadXML(*World.Service->Store().ObjectXml({"qn:user", "43"}));
  // The new password is not known beforehand, so it is read from the store and deciphered to learn
  // what the message must contain.
  const std::string sent = DecryptString(stored.GetAttribute("temporarypassword"));
  EXPECT_EQ(sent.rfind("Tmp", 0), 0u);
  const std::string html = batch.SelectSingleNode("qn:email[@userid = '43']/qn:body").GetAttribute("html");
  EXPECT_NE(html.find("Your password: " + sent), std::string::npos);
  // The value seeded at the start must be gone: text merged before the reset would still show it.
  EXPECT_EQ(html.find("OldOne"), std::string::npos);
  for (const TLocalServiceRequest& request : World.Service->Requests())
    EXPECT_EQ(request.RequestXml.find(sent), std::string::npos) << "the deciphered password never goes to the service";
}

// ---- Checks before sending -------------------------------------------------------------------------------

TEST_F(EmailComposer, TheThreeChecksBeforeSending) {
  // Each row lists the prompts it expects, in order, with the answer to give. An empty list means
  // that no question may be asked. Cancel refuses quietly with false, while having no usable
  // recipient raises.
  const struct {
    const char* Name;
    bool Context;
    const char* Subject;
    std::vector<std::pair<std::string, int>> Types;
    bool AddInvalid;
    std::vector<std::pair<std::string, TModalResult>> Prompts;
    int Result;  // 1 passes, 0 refuses, -1 raises
  } cases[] = {
      {"nothing ticked", true, "Hi", {}, false, {}, -1},
      {"only an invalid address ticked", true, "Hi", {}, true, {}, -1},
      {"invalid one among valid, cancelled", true, "Hi", {{"1", 0}}, true,
       {{"do not have a valid e-mail address", mrCancel}}, 0},
      {"invalid one among valid, continued", true, "Hi", {{"1", 0}}, true,
       {{"do not have a valid e-mail address", mrOk}}, 1},
      {"recipient field, row without account, cancelled", true, "Hi %FirstName%", {{"1", 0}, {"3", 1}}, false,
       {{"guest@other.example", mrCancel}}, 0},
      {"no recipient field: no account question", true, "Hi", {{"1", 0}, {"3", 1}}, false, {}, 1},
      {"project field without a project, cancelled", false, "About %ProjectName%", {}, false,
       {{"no project was specified", mrCancel}}, 0},
  };
  for (const auto& c : cases) {
    Open(c.Context ? Project : "");
    Texts.SetSubject(c.Subject);
    Texts.SetBodyInnerHTML("<p>x</p>");
    SetTypes(c.Types);
    // Without a project there are no attendee rows. One recipient is added so that the check for
    // ticked recipients passes and the question about the missing project is reached.
    if (!c.Context) {
      TXMLNode node = LoadXML(std::string("<qn:recipient ") + Qn + " address=\"sam@other.example\"/>");
      Composer->AddRecipient(node, false);
    }
    // The row is put straight into the list, because AddRecipient refuses an entry like this one.
    // It gets type To before being copied in, so it counts as ticked.
    if (c.AddInvalid) {
      TEmailRecipient row;
      row.Name = "Broken Address";
      row.Address = "broken@";
      Composer->SetSendType(row, 0);
      Composer->Recipients.push_back(row);
    }
    for (const auto& [text, answer] : c.Prompts) Prompt.ExpectMessageDlg(text, answer);
    if (c.Result < 0) {
      EXPECT_THROW(Composer->CheckBeforeSending(), EEmailComposerError) << c.Name;
    } else {
      EXPECT_EQ(Composer->CheckBeforeSending(), c.Result == 1) << c.Name;
    }
    EXPECT_TRUE(Prompt.Done()) << c.Name;
    // The case name takes part in the test here: only names that begin with \"invalid one\" get
    // this check, so renaming such a case drops it without a failure. The line break after the
    // name shows that the prompt lists one name per line.
    if (!c.Prompts.empty() && std::string(c.Name).find("invalid one") == 0)
      EXPECT_NE(Prompt.Calls.back().Text.find("Broken Address\r\n"), std::string::npos);
  }
}

// ---- Recipients -----------------------------------------------------------------------------------------

TEST_F(EmailComposer, PreparedRecipientsMergeIntoTheAttendeeRows) {
  Open();
  ASSERT_EQ(Composer->Recipients.size(), 3u);
  for (const TEmailRecipient& row : Composer->Recipients) EXPECT_FALSE(row.Checked) << row.Name;
  // One recipient for each path: a match by attendee id despite another address, a match by
  // address despite other case, a new one with an account, one marked as not selected, and one
  // with an unknown type.
  const TXMLNode email = LoadXML(
      std::string("<qn:email ") + Qn + "><qn:recipients>"
      "<qn:recipient eventattendeeid=\"1\" type=\"cc\" address=\"other@bids.example\"/>"
      "<qn:recipient address=\"TESS@buyer.example\" type=\"to\"/>"
      "<qn:recipient address=\"new@else.example\" userid=\"77\" type=\"bcc\"/>"
      "<qn:recipient address=\"off@else.example\" type=\"to\" isselected=\"0\"/>"
      "<qn:recipient address=\"odd@else.example\" type=\"forward\"/>"
      "</qn:recipients></qn:email>");
  EnsureQnSelection(email);
  Composer->MergeRecipients(email);
  // The pointers lead into the Recipients vector and are good only until it grows. The additions
  // further down could move the rows, so the map must not be used after them.
  std::map<std::string, const TEmailRecipient*> byAddress;
  for (const TEmailRecipient& row : Composer->Recipients) byAddress[row.Address] = &row;
  // Two of the five match existing rows and three are new: 3 + 3 = 6. Bea is looked up under her
  // own address below, which shows that the merge did not replace it with the one from the
  // message.
  ASSERT_EQ(Composer->Recipients.size(), 6u);
  EXPECT_EQ(byAddress.at("bea@bids.example")->SendType, 1) << "matched by attendee id";
  EXPECT_EQ(byAddress.at("tess@buyer.example")->SendType, 0) << "matched by address in other case";
  EXPECT_EQ(byAddress.at("new@else.example")->UserID, "77");
  EXPECT_EQ(byAddress.at("new@else.example")->SendType, 2);
  EXPECT_FALSE(byAddress.at("off@else.example")->Checked);
  EXPECT_EQ(byAddress.at("off@else.example")->SendType, 3) << "not selected: not sent";
  EXPECT_EQ(byAddress.at("odd@else.example")->SendType, 3) << "unknown type: not sent";

  // A bad entry raises and a cancelled question returns -1. Neither may leave a row behind, so the
  // count is still 6.
  Prompt.ExpectInputQuery("Enter the e-mail address", true, "bad address");
  EXPECT_THROW(Composer->AddRecipient(TXMLNode(), true), EEmailComposerError);
  Prompt.ExpectInputQuery("Enter the e-mail address", false);
  EXPECT_EQ(Composer->AddRecipient(TXMLNode(), true), -1);
  EXPECT_EQ(Composer->Recipients.size(), 6u);
}

TEST_F(EmailComposer, SendTypeCommandsAndSorting) {
  Open();
  // Looks the row up anew on each call, because sorting and adding move rows within the vector. A
  // reference kept across ClickColumn could mean another person.
  auto find = [&](const std::string& id) -> TEmailRecipient& {
    for (TEmailRecipient& row : Composer->Recipients)
      if (row.AttendeeID == id) return row;
    throw std::runtime_error("no row " + id);
  };
  // Ticking an unsent row gives BCC and unticking returns it to 3, not sent.
  Composer->ToggleChecked(0);
  EXPECT_EQ(Composer->Recipients[0].SendType, 2) << "the first click makes it BCC";
  Composer->ToggleChecked(0);
  EXPECT_EQ(Composer->Recipients[0].SendType, 3);
  // Leaves Gus out of the selection, so the loop below can show that the command changes selected
  // rows only.
  for (TEmailRecipient& row : Composer->Recipients) row.Selected = row.AttendeeID != "3";
  // Starting from 3, not sent, five calls give To, CC, BCC, not sent and To again. The loop ends
  // on 0, which the sort by send type at the end of this test relies on.
  const int cycle[] = {0, 1, 2, 3, 0};
  for (int expected : cycle) {
    Composer->CycleSelectedSendType();
    EXPECT_EQ(find("1").SendType, expected);
    EXPECT_EQ(find("2").SendType, expected);
    EXPECT_EQ(find("3").SendType, 3);
  }
  Composer->SelectAllBidders();  // no attendee holds the bidder permissions here
  for (const TEmailRecipient& row : Composer->Recipients) EXPECT_FALSE(row.Selected);

  // By access: enabled attendees, then disabled ones, then rows added by hand; empty numbers count as 0.
  Composer->AddRecipient(LoadXML(std::string("<qn:recipient ") + Qn + " address=\"hand@else.example\" access=\"Aaa\"/>"), false);
  // Inside the enabled group the number decides: Tess has none and counts as 0, Bea has 1, so Tess
  // comes first. The row added by hand has the access text Aaa and still comes last, since the
  // group outranks the text.
  find("1").UserType = "1";
  find("2").UserType = "";
  Composer->ClickColumn(3);
  std::vector<std::string> order;
  for (const TEmailRecipient& row : Composer->Recipients) order.push_back(row.Address);
  EXPECT_EQ(order, (std::vector<std::string>{"tess@buyer.example", "bea@bids.example", "guest@other.example",
                                            "hand@else.example"}));
  Composer->ClickColumn(3);
  EXPECT_EQ(Composer->Recipients.front().Address, "hand@else.example") << "the second click flips";
  Composer->ClickColumn(0);
  // Clicking column 0 sorts by send type, which the composer reports as column 6, so the clicked
  // column and the sort column are not always the same number.
  EXPECT_EQ(Composer->SortColumn(), 6);
  std::vector<int> types;
  for (const TEmailRecipient& row : Composer->Recipients) types.push_back(row.SendType);
  // Tess and Bea have 0 from the cycle above, Gus has 3, and the row added by hand has 2: added
  // without a type, it became BCC.
  EXPECT_EQ(types, (std::vector<int>{0, 0, 2, 3})) << "To, then BCC, then not sent";
}

// ---- Attachments -----------------------------------------------------------------------------------------

TEST_F(EmailComposer, AttachmentLimits) {
  // The limit includes its own value: 5 * 1024 * 1024 = 5242880 bytes still fit. It also applies
  // to the total, so 3145728 twice makes 6291456 and the second file is refused while the first
  // stays attached.
  const struct {
    const char* Name;
    std::vector<int64_t> Sizes;
    size_t Attached;
    const char* Message;
  } cases[] = {
      {"exactly 5 MB", {5242880}, 1, ""},
      {"one byte more", {5242881}, 0, "larger than the maximum attachment size of 5 MB"},
      {"two of 3 MB", {3145728, 3145728}, 1, "would exceed the maximum size of 5 MB"},
  };
  for (const auto& c : cases) {
    Open();
    std::string message;
    try {
      // The sizes are passed in as numbers and the test creates no files. The first refusal leaves
      // the loop, and the count afterwards shows what had been accepted until then.
      for (size_t i = 0; i < c.Sizes.size(); ++i)
        Composer->AddAttachment("file" + std::to_string(i), "/data/file" + std::to_string(i) + ".bin", {}, c.Sizes[i], "-1", 0);
    } catch (const EEmailComposerError& error) {
      message = error.what();
    }
    EXPECT_EQ(Composer->Attachments.size(), c.Attached) << c.Name;
    if (*c.Message) EXPECT_NE(message.find(c.Message), std::string::npos) << c.Name << ": " << message;
    else EXPECT_EQ(message, "") << c.Name;
  }
}

// Two different server files share the name drawing.pdf. The test follows them from the menus
// through adding and removing, preview and sending, to the clean-up of the local copies.
TEST_F(EmailComposer, ProjectFilesMenusAndOneDownloadForPreviewAndSend) {
  World.Service->Store().PutFile("drawing-a.pdf", "first body", "42");
  World.Service->Store().PutFile("drawing-b.pdf", "second body!", "42");
  std::string project = Project;
  const std::string base = "http://" + World.Service->Host() + "/quarnelisapi/attachments/download.asp?file=";
  // The links need the host of the running service, so they can only be added here. Both
  // attachments have the same filename, so the file size is part of the search text to tell them
  // apart.
  project = StringReplace(project, "filename=\"drawing.pdf\" filesize=\"11\"",
                          "filename=\"drawing.pdf\" filesize=\"11\" href=\"" + base + "drawing-a.pdf\"", rfNone);
  project = StringReplace(project, "filename=\"drawing.pdf\" filesize=\"12\"",
                          "filename=\"drawing.pdf\" filesize=\"12\" href=\"" + base + "drawing-b.pdf\"", rfNone);
  Open(project);
  ASSERT_EQ(Composer->ProjectAttachmentEntries.size(), 2u) << "the private attachment is not offered";
  ASSERT_EQ(Composer->ProjectDocumentEntries.size(), 2u);
  EXPECT_EQ(Composer->ProjectDocumentEntries[1].Caption, "Draft (not published)");
  // An unpublished document is listed with a note but cannot be chosen, whereas a private
  // attachment is left out of its menu altogether.
  EXPECT_FALSE(Composer->ProjectDocumentEntries[1].Enabled);

  // Adding a project file disables its menu entry, so it cannot be attached twice. Removing it,
  // once confirmed, enables the entry again.
  Composer->AddProjectAttachment(71);
  EXPECT_FALSE(Composer->ProjectAttachmentEntries[0].Enabled);
  Prompt.ExpectMessageDlg("Are you sure you want to remove \"Drawing\"?", mrOk);
  EXPECT_TRUE(Composer->RemoveAttachment(0));
  EXPECT_TRUE(Composer->ProjectAttachmentEntries[0].Enabled) << "removed: offered again";
  Composer->AddProjectAttachment(71);
  Composer->AddProjectAttachment(72);

  Texts.SetSubject("Files");
  Texts.SetBodyInnerHTML("<p>See the drawings</p>");
  SetTypes({{"1", 0}});
  // Cleared so that only downloads made by the two builds below are counted.
  World.Service->ClearRequests();
  // The result is not needed. This preview makes the downloads that the following build for
  // sending has to reuse; fetching again would give four instead of two.
  Composer->BuildEmailsXML(true);
  const TXMLNode batch = Batch(false);
  int downloads = 0;
  for (const TLocalServiceRequest& request : World.Service->Requests()) downloads += request.Path == LocalServiceDownloadPath;
  EXPECT_EQ(downloads, 2) << "each server file once across preview and send";
  const TXMLNodeList files = batch.SelectNodes("qn:email/qn:attachments/qn:attachment");
  ASSERT_EQ(files.Count(), 2);
  EXPECT_NE(files[0].GetAttribute("filename"), files[1].GetAttribute("filename")) << "same name, separate files";
  // A set, so the check does not depend on the order of the files. Two different contents also
  // prove that one download did not overwrite the other.
  std::set<std::string> contents;
  for (const TXMLNode& file : files) {
    EXPECT_EQ(file.GetAttribute("name"), "drawing.pdf");
    std::ifstream in(file.GetAttribute("filename"));
    contents.insert(std::string(std::istreambuf_iterator<char>(in), {}));
  }
  EXPECT_EQ(contents, (std::set<std::string>{"first body", "second body!"}));
  // Copied before the composer is destroyed, as the list of paths goes with it.
  const std::vector<std::string> downloaded = Composer->TemporaryFiles();
  std::set<std::string> folders;
  for (const std::string& path : downloaded) folders.insert(std::filesystem::path(path).parent_path().string());
  // Both files keep the name drawing.pdf, so they cannot share a folder.
  ASSERT_EQ(folders.size(), 2u) << "the second file went into a folder of its own";
  // Destroying the composer is what deletes its downloads. TearDown calls reset again later, which
  // does nothing on an empty pointer.
  Composer.reset();
  for (const std::string& path : downloaded) EXPECT_FALSE(std::filesystem::exists(path)) << path;
  // Appending a name and taking the parent gives the temporary folder without a trailing
  // separator, in the form that parent_path gave for the downloads. The shared folder must
  // survive, so it is left out of the check below.
  const std::filesystem::path shared = std::filesystem::path(GetTempFolder() + "/x").lexically_normal().parent_path();
  for (const std::string& folder : folders)
    if (std::filesystem::path(folder).lexically_normal() != shared)
      EXPECT_FALSE(std::filesystem::exists(folder)) << "the download subfolder " << folder << " stays";
}

TEST_F(EmailComposer, AMissingLocalFileStopsTheBatch) {
  Open();
  const std::string path = TempFile("composer-note.txt", 10);
  Composer->AddLocalFiles({path});
  Texts.SetSubject("Note");
  Texts.SetBodyInnerHTML("<p>x</p>");
  SetTypes({{"1", 0}});
  // Deleted only after it was attached, so the error has to come from building the batch. A
  // preview is enough to raise it.
  std::filesystem::remove(path);
  try {
    Composer->BuildEmailsXML(true);
    // Without this the test would pass silently if no exception came.
    ADD_FAILURE() << "no error";
  } catch (const EEmailComposerError& error) {
    EXPECT_NE(std::string(error.what()).find("does not exist.  Please remove the attachment."), std::string::npos);
  }
}

// ---- Field set, global fields, templates ------------------------------------------------------------------

TEST_F(EmailComposer, FieldSetPrecedenceHighestAndMenu) {
  // The template's own Signature (any case) wins over the global fields; Telephone comes from the
  // user's own field, the later of the two in the answer.
  World.Service->Store().ApplyUpdate(
      LoadXML(std::string("<qn:emailglobalfields ") + Qn + "><qn:emailglobalfield emailglobalfieldid=\"new\" "
              "name=\"telephone\" groupname=\"user\" applicationtypeid=\"2\" applicationid=\"42\" fieldvalue=\"+1 555 0111\"/>"
              "</qn:emailglobalfields>"),
      "42");
  // Two fields whose names differ only in case. Both stay in the set as they are, but the menu
  // lists the name once, with the spelling that comes first.
  const std::string fields =
      "<zv:processor xmlns:zv=\"quarnel-mergefield-1.0\"><zv:fields><zv:field name=\"SIGNATURE\" group=\"Mine\" value=\"Me\"/>"
      "<zv:field name=\"signature\" group=\"mine\" value=\"Me too\"/></zv:fields></zv:processor>";
  // Opened after the store was changed, because the global fields are read while opening.
  Open(Project, fields);
  const TXMLNode set = Composer->FieldSet();
  // XPath 1.0 has no function for lower case, so translate maps the letters of this one word. A
  // count of 2 means that the template's two fields are there and no global Signature was added.
  EXPECT_EQ(set.SelectNodes("zv:fields/zv:field[translate(@name, 'SIGNATURE', 'signature') = 'signature']").Count(), 2);
  EXPECT_FALSE(set.SelectSingleNode("zv:fields/zv:field[@global = 'true' and @name = 'Signature']"));
  Texts.SetSubject("%Telephone% %CompanyAddress%");
  // The stored name is telephone and the text asks for Telephone, so fields are found whatever
  // their case. The address shows that line breaks in a value come out as br tags.
  EXPECT_EQ(Composer->Processor().Process(Texts.Subject()), "+1 555 0111 Buyer Ltd<br />1 Market Street<br />Springfield");
  std::vector<std::string> menu;
  for (const auto& [group, name] : Composer->FieldMenu()) menu.push_back(group + "=" + name);
  EXPECT_EQ(menu, (std::vector<std::string>{"Mine=SIGNATURE", "subdomain=CompanyAddress", "user=telephone"}))
      << "names in other cases are listed once";
  EXPECT_TRUE(WizardInputs.empty()) << "Tess has her own Signature";

  // With no fields from a template the count is three again: Signature is no longer covered by the
  // template and now comes from the global fields.
  Open(Project, "");
  Composer->LoadTemplate(TXMLNode());
  EXPECT_EQ(Composer->FieldMenu().size(), 3u) << "the global fields alone";
}

TEST_F(EmailComposer, TheRequiredFieldWizardRunsAtOpeningAndItsValuesAreStored) {
  // Without her own Signature the required subdomain field asks Tess for one.
  World.Service->Store().ApplyUpdate(
      LoadXML(std::string("<qn:emailglobalfield ") + Qn + " emailglobalfieldid=\"3\" deleted=\"true\"/>"), "42");
  // WizardResult is still empty, so the wizard counts as cancelled. Opening succeeds all the same,
  // and the unanswered field is asked for again at the next opening.
  Open();
  ASSERT_EQ(WizardInputs.size(), 1u);
  EXPECT_EQ(World.RequestsOf("emailglobalfields").size(), 2u) << "the fields are read again after the wizard";
  WizardInputs.clear();
  // The answer names the subdomain's field, id 2, but is marked as new. It has to be stored as a
  // field of Tess's own, and the check further down makes sure that field 2 keeps its text.
  WizardResult = std::string("<qn:emailglobalfields ") + Qn + "><qn:emailglobalfield emailglobalfieldid=\"2\" name=\"Signature\" "
                 "groupname=\"subdomain\" applicationtypeid=\"2\" new=\"true\" fieldvalue=\"Tess&lt;br /&gt;Buyer Ltd\"/>"
                 "</qn:emailglobalfields>";
  Open();
  ASSERT_EQ(WizardInputs.size(), 1u);
  EXPECT_NE(WizardInputs[0].find("name=\"Signature\""), std::string::npos);
  Texts.SetSubject("%Signature%");
  EXPECT_EQ(Composer->Processor().Process(Texts.Subject()), "Tess<br />Buyer Ltd");
  const TXMLNode subdomainField = LoadXML(*World.Service->Store().ObjectXml({"qn:emailglobalfield", "2"}));
  EXPECT_EQ(subdomainField.GetAttribute("fieldvalue"), "The purchasing team") << "the subdomain's field stays";
  // WizardInputs is not cleared before this opening, so a count that is still 1 means the wizard
  // did not run again.
  Open();
  EXPECT_EQ(WizardInputs.size(), 1u) << "answered: no wizard on the next opening";
}

// Takes templates through loading, overwriting, refusal, saving under a new library document and
// selection from the library. The parts build on each other: which template is current decides
// whether saving updates one or creates one.
TEST_F(EmailComposer, TemplatesLoadSaveAndSelect) {
  Open(Project, "");
  Composer->LoadTemplateByType(1);
  EXPECT_EQ(Texts.Subject(), "Invitation to %ProjectName%");
  EXPECT_NE(Composer->FormCaption().find(" -- Project Invitation"), std::string::npos);
  EXPECT_TRUE(Composer->SaveTemplateEnabled());
  EXPECT_NE(Composer->TemplateFieldText().find("ProjectName"), std::string::npos);
  EXPECT_TRUE(Composer->UsesParameter("Recipient"));

  Composer->LoadTemplateByID(12);
  EXPECT_FALSE(Composer->SaveTemplateEnabled()) << "type 10";

  // An update goes out with the field set as text only, and the answer is the stored template.
  Composer->LoadTemplateByID(11);
  Texts.SetSubject("Invitation: %ProjectName%");
  Prompt.ExpectMessageDlg("overwrite the existing template", mrOk);
  Composer->SaveTemplate();
  const std::vector<std::string> updates = World.RequestsOf("update");
  ASSERT_FALSE(updates.empty());
  // The field set travels as the value of an attribute. A raw opening tag cannot stand there, so
  // finding one would mean that it went out as nested elements.
  EXPECT_EQ(updates.back().find("<zv:processor"), std::string::npos);
  EXPECT_NE(updates.back().find("fieldxml="), std::string::npos);
  const TXMLNode stored = LoadXML(*World.Service->Store().ObjectXml({"qn:emailtemplate", "11"}));
  EXPECT_EQ(stored.GetAttribute("subject"), "Invitation: %ProjectName%");
  EXPECT_NE(stored.GetAttribute("fieldxml").find("ProjectName"), std::string::npos);

  // Empty subject or a body without text refuses and sends nothing.
  Texts.SetSubject("");
  // Counted beforehand because the successful save above already sent an update. The refused call
  // must not add another.
  const size_t before = World.RequestsOf("update").size();
  EXPECT_THROW(Composer->UpdateTemplate(Composer->TemplateNode()), EEmailComposerError);
  EXPECT_EQ(World.RequestsOf("update").size(), before);

  // Save Template As a new library document: a new template with an empty field set.
  Texts.SetSubject("Fresh");
  Texts.SetBodyInnerHTML("<p>New text %ProjectName%</p>");
  // An empty node leaves no current template, so the save that follows creates one. The texts set
  // after it use no field, and the stored template is expected to have an empty field set.
  Composer->LoadTemplate(TXMLNode());
  Texts.SetSubject("Fresh");
  Texts.SetBodyInnerHTML("<p>New text</p>");
  // Plays the library dialog for saving. The document it returns has no id yet, so the composer
  // has to create it together with the template.
  Composer->Dialogs.LibraryDocument = [](int mode, bool save) {
    EXPECT_EQ(mode, 4);
    EXPECT_TRUE(save);
    return std::string("<qn:librarydocument ") + Qn + " name=\"Fresh Template\" librarydocumentfolderid=\"101\" "
           "librarydocumentrootid=\"1\" librarydocumenttypeid=\"10\"/>";
  };
  Composer->SaveTemplateAs();
  // The two new objects point at each other: the template holds the document's id, and the
  // document's revision holds the template's id as its applicationid. Both directions are checked,
  // since a template is later found through the revision.
  const std::string id = Composer->TemplateNode().GetAttribute("emailtemplateid");
  ASSERT_TRUE(IsIntegerText(id));
  const TXMLNode created = LoadXML(*World.Service->Store().ObjectXml({"qn:emailtemplate", id}));
  EXPECT_EQ(created.GetAttribute("name"), "Fresh Template");
  EXPECT_EQ(created.GetAttribute("fieldxml"), "");
  const std::string documentID = created.GetAttribute("librarydocumentid");
  ASSERT_TRUE(IsIntegerText(documentID));
  const TXMLNode document = LoadXML(*World.Service->Store().ObjectXml({"qn:librarydocument", documentID}));
  EnsureQnSelection(document);
  EXPECT_EQ(GetAttribute(document.SelectSingleNode("qn:librarydocumentrevisions/qn:librarydocumentrevision"), "applicationid"), id);

  // Select Template: a document without a numeric template id is refused clearly.
  const struct {
    const char* ApplicationID;
    bool Loads;
  } choices[] = {{"11", true}, {"", false}, {"abc", false}};
  for (const auto& choice : choices) {
    // Refers to the loop variable, so it may be called only within its own pass; the next pass
    // puts a new function in its place.
    Composer->Dialogs.LibraryDocument = [&](int, bool) {
      return std::string("<qn:librarydocument ") + Qn + " name=\"Chosen\"><qn:librarydocumentrevisions>"
             "<qn:librarydocumentrevision iscurrent=\"1\" applicationid=\"" + choice.ApplicationID + "\"/>"
             "</qn:librarydocumentrevisions></qn:librarydocument>";
    };
    // Empties the current template in every pass. Otherwise template 11 from the first choice
    // would still be loaded, and the check that a refused choice loads nothing could not hold.
    Composer->LoadTemplate(TXMLNode());
    if (choice.Loads) {
      Composer->SelectTemplate();
      EXPECT_EQ(Composer->TemplateNode().GetAttribute("emailtemplateid"), "11");
    } else {
      EXPECT_THROW(Composer->SelectTemplate(), EEmailComposerError) << choice.ApplicationID;
      EXPECT_FALSE(Composer->TemplateNode());
    }
  }
}

TEST_F(EmailComposer, EmailDocumentSaveRulesAndRoundTrip) {
  // A body counts as text only if something is left besides tags and spaces: two paragraphs, one
  // empty and one with a non-breaking space, are refused just like a missing subject.
  const struct {
    const char* Name;
    const char* Subject;
    const char* Body;
    bool Saves;
  } cases[] = {
      {"subject and text", "Reminder", "<p>Please reply</p>", true},
      {"only empty paragraphs", "Reminder", "<p></p><p>&nbsp;</p>", false},
      {"no subject", "", "<p>Text</p>", false},
  };
  for (const auto& c : cases) {
    Open(Project, "", 1);
    Texts.SetSubject(c.Subject);
    Texts.SetBodyInnerHTML(c.Body);
    if (c.Saves) EXPECT_NO_THROW(Composer->CheckSave()) << c.Name;
    else EXPECT_THROW(Composer->CheckSave(), EEmailComposerError) << c.Name;
  }

  // Created directly and not through Open, because PrepareEmailDocument takes the place of Prepare
  // for an e-mail document.
  Composer = std::make_unique<TEmailComposer>(*GQuarnelServer, Texts);
  TXMLNode document;
  // The document goes in empty and is filled by the call. Its new id has 36 characters, the length
  // of a GUID written without braces.
  ASSERT_TRUE(Composer->PrepareEmailDocument(TXMLNode(), document, 18, ""));
  EXPECT_EQ(Composer->Mode(), 1);
  EXPECT_EQ(Texts.Subject(), "Notice for %CompanyName%") << "the type's default template preloads a new document";
  EXPECT_EQ(document.GetAttribute("emaildocumentid").size(), 36u);
  // Writes the texts into the node passed in. The body is stored inside the main wrapper, and the
  // next part depends on that when it reads the same document back.
  Composer->StoreEmailDocument(document);
  EXPECT_EQ(document.GetAttribute("ishtml"), "1");
  EXPECT_EQ(document.GetAttribute("body").rfind("<div id=\"main\"", 0), 0u);
  EXPECT_NE(document.GetAttribute("fieldxml").find("CompanyName"), std::string::npos) << "the template's field set";

  // An existing document: its texts come back unwrapped; the caller's field set survives.
  Composer = std::make_unique<TEmailComposer>(*GQuarnelServer, Texts);
  // The node filled above now plays the existing document. It holds the template's field set, but
  // the one passed by the caller takes precedence and is stored again character for character.
  ASSERT_TRUE(Composer->PrepareEmailDocument(TXMLNode(), document, 18, FieldSet));
  EXPECT_EQ(Texts.BodyInnerHTML(), "<p>Please review your company profile.</p>");
  Composer->StoreEmailDocument(document);
  EXPECT_EQ(document.GetAttribute("fieldxml"), FieldSet);
}

// Unwrapping undoes wrapping exactly, and recognises the wrapper by its id: a div with another id,
// or a body with no div at all, comes back unchanged.
TEST(EmailBodyWrapper, OnlyTheComposersWrapperIsStripped) {
  EXPECT_EQ(UnwrapEmailBody(WrapEmailBody("<p>a</p>")), "<p>a</p>");
  EXPECT_EQ(UnwrapEmailBody("<div id=\"other\"><p>a</p></div>"), "<div id=\"other\"><p>a</p></div>");
  EXPECT_EQ(UnwrapEmailBody("<p>plain</p>"), "<p>plain</p>");
}

TEST(EmailPreviewPages, HiddenMessagesAreSkippedAndPageNumbersChecked) {
  std::string batch = std::string("<qn:emails ") + Qn + ">";
  // Messages 1 and 3 are hidden, so m0, m2 and m4 become pages 1, 2 and 3. Page numbers count
  // visible messages only, starting at 1.
  const char* hidden[] = {"0", "1", "0", "1", "0"};
  for (int i = 0; i < 5; ++i)
    batch += std::string("<qn:email hidepreview=\"") + hidden[i] + "\"><qn:subject>m" + std::to_string(i) + "</qn:subject></qn:email>";
  batch += "</qn:emails>";
  TEmailPreviewPages pages;
  pages.Load(batch);
  EXPECT_EQ(pages.Count(), 3);
  EXPECT_NE(pages.Page(2).find("m2"), std::string::npos);
  EXPECT_NE(pages.Page(0).find("m0"), std::string::npos) << "below 1 counts as 1";
  EXPECT_NE(pages.Page(3).find("m4"), std::string::npos);
  // 0 is the answer for anything that is not a page from 1 to 3, including numbers with letters
  // after them. Spaces around a valid number are accepted.
  for (const char* entry : {"0", "4", "word", "", "-1", "2x"}) EXPECT_EQ(pages.ParsePageNumber(entry), 0) << entry;
  EXPECT_EQ(pages.ParsePageNumber(" 2 "), 2);
  EXPECT_THROW(pages.Load("<qn:emails"), std::exception);
}

// ---- A message sent and read back ---------------------------------------------------------------------------

TEST_F(EmailComposer, ASentMessageHoldsTheMergedTextsAndTheFiles) {
  // Called with size 0 just to create the file and have it removed later; the next line writes the
  // real text into it.
  const std::string path = TempFile("composer-terms.txt", 0);
  std::ofstream(path) << "terms and conditions";
  RecordChosenFile(path);
  Open();
  Texts.SetSubject("Hello %FirstName%");
  Texts.SetBodyInnerHTML("<p>About %ProjectName%</p>");
  Composer->AddLocalFiles({path});
  SetTypes({{"1", 0}});
  // Cancel here answers the notice that comes after sending. The message has already gone out, so
  // the false result only means that the window stays open, with its attachment still in place.
  Prompt.ExpectMessageDlg("The e-mail has been sent.", mrCancel);
  EXPECT_FALSE(Composer->SendCommand()) << "Cancel keeps the window open";
  EXPECT_EQ(Composer->Attachments.size(), 1u);
  const std::vector<TSentMail> sent = SentMails(World.Service->Store());
  ASSERT_EQ(sent.size(), 1u);
  const TParsedMail mail = ParseMailMessage(sent[0].Message);
  EXPECT_EQ(mail.Subject, "Hello Bea");
  EXPECT_EQ(mail.ContentType, "multipart/mixed");
  // Gathers the text of all parts, as the check is about the merged words being in the message and
  // not about which part holds them.
  std::string all;
  bool file = false;
  for (const TParsedMailPart& part : mail.Parts) {
    all += part.Content;
    file = file || (part.FileName == "composer-terms.txt" && part.Content.find("terms and conditions") != std::string::npos);
  }
  EXPECT_NE(all.find("About Steel Tender"), std::string::npos);
  EXPECT_TRUE(file);
  EXPECT_EQ(LoadXML(sent[0].RequestXml).GetAttribute("userid"), "43");
}

// A merged value shows as typed in the HTML part, stays whole in the plain-text part and makes a
// plain subject, multi-line global fields included; read back by Python's email package.
TEST_F(EmailComposer, MergedValuesAreEscapedInTheHtmlAndPlainInTheSubject) {
  std::string project = Project;
  // Replaces the 12 characters of Steel Tender. The new name is escaped for the XML attribute and
  // reads back with a plain ampersand and angle brackets. The byte escapes are UTF-8; a hex escape
  // takes in every hex digit after it, so a following letter from a to f would need a split
  // literal.
  project.replace(project.find("Steel Tender"), 12, "J\xC3\xBCrgen &amp; S\xC3\xB8n &lt;GmbH&gt;");
  Open(project);
  Texts.SetSubject("Offer for %ProjectName% from %Signature%");
  Texts.SetBodyInnerHTML("<p>%ProjectName%</p><p>%Signature%</p>");
  SetTypes({{"1", 0}});
  Prompt.ExpectMessageDlg("The e-mail has been sent.", mrOk);
  Composer->SendCommand();
  const std::vector<TSentMail> sent = SentMails(World.Service->Store());
  ASSERT_EQ(sent.size(), 1u);
  const std::string path = TempFile("composer-merged.mail", 0);
  std::ofstream(path, std::ios::binary) << sent[0].Message;
  mailtest::TReadMail mail = mailtest::ReadMailWithPython(path);
  const std::string company = "J\xC3\xBCrgen & S\xC3\xB8n <GmbH>";
  // The br tag in the signature becomes a space and the name appears unescaped, since a header
  // line holds neither markup nor line breaks.
  EXPECT_EQ(mail.Headers["subject"], "Offer for " + company + " from Tess Tester Buyer, Buyer Ltd");
  // Stops here if a part is missing, as both are indexed below. Plain text comes before HTML, the
  // order in which mail programs expect alternatives, the richest one last.
  ASSERT_EQ(mail.Parts.size(), 2u);
  EXPECT_EQ(mail.Parts[0].Type, "text/plain");
  EXPECT_NE(mail.Parts[0].Content.find(company), std::string::npos) << mail.Parts[0].Content;
  EXPECT_EQ(mail.Parts[1].Type, "text/html");
  // The same name as in the plain part, but escaped; unescaped, a browser would take the text in
  // angle brackets for a tag and not show it.
  EXPECT_NE(mail.Parts[1].Content.find("J\xC3\xBCrgen &amp; S\xC3\xB8n &lt;GmbH&gt;"), std::string::npos)
      << mail.Parts[1].Content;
  // In the HTML part the signature keeps its br tag as markup, so escaping applies to the project
  // name but must not touch the line breaks of a global field.
  EXPECT_NE(mail.Parts[1].Content.find("Tess Tester<br />Buyer"), std::string::npos) << mail.Parts[1].Content;
}

}  // namespace
