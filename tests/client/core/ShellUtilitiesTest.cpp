// The shell's shared routines without windows: text and file-name rules, packing, the user and
// company look-ups with their editors, questionnaire attachments, the profile wizard, the export
// text and what may be opened with the desktop's programs.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "PermissionTestSupport.h"
#include "QuarnelServerTestSupport.h"
#include "client/core/UnitModuleEntryPoints.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "platform/os/Folders.h"
#include "platform/rtl/MainLoop.h"
#include "platform/rtl/SysUtils.h"

namespace fs = std::filesystem;
using namespace quarnel_server_test;

namespace {

// Turns a thrown std::exception into its message so that a test can compare the wording. An empty
// result means that nothing was thrown.
template <class F>
std::string Failure(F&& call) {
  try {
    call();
  } catch (const std::exception& error) {
    return error.what();
  }
  return {};
}

// A folder of the test's own, removed afterwards; data files in it are plain XML meanwhile.
class TTestFolder {
public:
  // The old flag is saved in the initializer list, before the body overwrites it. The process id
  // and the name in the path keep parallel runs and different tests apart; leftovers under the
  // same path are removed first.
  explicit TTestFolder(const std::string& name) : FSavedDebugXml(GDebugXml) {
    GDebugXml = true;
    FPath = fs::temp_directory_path() / ("shell-utilities-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(FPath);
    fs::create_directories(FPath);
  }
  ~TTestFolder() {
    GDebugXml = FSavedDebugXml;
    std::error_code ignored;
    // The form with an error code is used because an exception leaving a destructor would end the
    // program.
    fs::remove_all(FPath, ignored);
  }
  // A trailing slash in the name is kept, so Path("xsl/") can serve as a root to which relative
  // names are simply appended.
  std::string Path(const std::string& name = {}) const { return (FPath / name).string(); }
  // Missing folders are created on the way, which lets callers write "xsl/to.xsl" at once. The
  // stream is a temporary, so the file is closed when the statement ends and can be read right
  // after.
  void Write(const std::string& name, const std::string& text) const {
    fs::create_directories((FPath / name).parent_path());
    std::ofstream(FPath / name, std::ios::binary) << text;
  }

private:
  bool FSavedDebugXml;
  fs::path FPath;
};

// The global session over a scripted transport.
class TGlobalSession {
public:
  // Moves whatever session exists aside and puts a signed-in one for user 42 in its place. The
  // session is given pointers to UI and, through Fake, shares its transport with the test, so this
  // object must outlive every call made over it.
  TGlobalSession() {
    SetPacketKey(TestPacketKey);
    FSaved = std::move(GQuarnelServer);
    GQuarnelServer = std::make_unique<TQuarnelServer>("shell-utilities");
    GQuarnelServer->SetUI(&UI);
    GQuarnelServer->SetTransportKind(0);
    auto transport = std::make_unique<TFakeTransport>();
    Fake = transport.get();
    GQuarnelServer->SetTransport(std::move(transport));
    GQuarnelServer->SetServer("h1.example");
    GQuarnelServer->SetUserName("tester");
    GQuarnelServer->SetPassword(EncryptString("secret"));
    GQuarnelServer->SetEncryptionKind(QuarnelEncryptionSSL);
    GQuarnelServer->SetUserId("42");
  }
  // The assignment destroys the test's session here in the body, before the members are destroyed,
  // so UI still exists while the session goes.
  ~TGlobalSession() { GQuarnelServer = std::move(FSaved); }

  // Answers are queued, so they have to be added before the call that is to receive them and in
  // the order of the calls.
  void AnswerWith(const std::string& payload) { Fake->Answers.push_back(Answer(WireAnswer(Head(), payload, false))); }
  // The request element of a call.
  TXMLNode Request(size_t call) const { return CallEnvelope(Fake->Calls.at(call), false).FirstChild(); }

  TScriptedQuarnelServerUI UI;
  TFakeTransport* Fake = nullptr;

private:
  std::unique_ptr<TQuarnelServer> FSaved;
};

// Parses the text and makes the qn prefix known to selections on its document, so that code under
// test can select by names such as qn:user.
TXMLNode Qn(const std::string& xml) {
  const TXMLNode node = LoadXML(xml);
  SetDocumentSelectionNamespaces(node.OwnerDocument(), "xmlns:qn=\"quarnel-node-2.2\"");
  return node;
}

// ---- Text rules -----------------------------------------------------------------------------------

TEST(ShellTextRules, ColumnLettersCountInBijectiveBase26) {
  // There is no digit for zero, so Z is followed by AA. ZZ is 26 * 26 + 26 = 702, AAA comes next
  // at 703, and ZZZ is 17576 + 676 + 26 = 18278. Zero and negative numbers have no letters and
  // give an empty text.
  const std::pair<int, const char*> cases[] = {{1, "A"},   {26, "Z"},   {27, "AA"},  {52, "AZ"},     {53, "BA"},
                                               {702, "ZZ"}, {703, "AAA"}, {18278, "ZZZ"}, {0, ""}, {-4, ""}};
  for (const auto& [n, letters] : cases) EXPECT_EQ(ColumnLetters(n), letters) << n;
  EXPECT_EQ(ColumnLetters(28, false), "ab");
}

TEST(ShellTextRules, SlashesBreaksAndEllipses) {
  // Only the first slash divides the text: whatever follows it, further slashes included, is the
  // second part. Without a slash the whole text counts as the first part.
  EXPECT_EQ(TextBeforeSlash("Supplier/Gold/1"), "Supplier");
  EXPECT_EQ(TextAfterSlash("Supplier/Gold/1"), "Gold/1");
  EXPECT_EQ(TextBeforeSlash("plain"), "plain");
  EXPECT_EQ(TextAfterSlash("plain"), "");
  EXPECT_EQ(SlashesToBackslashes("a/b/c"), "a\\b\\c");

  EXPECT_EQ(ReplaceWithBr("one\r\nTwo##three", "##"), "one\r\nTwo<br />three");
  EXPECT_EQ(ReplaceWithBr("aXbxc", "x"), "a<br />b<br />c") << "ignoring case";
  EXPECT_EQ(ReplaceBr("a<BR />b<br />c", "\n"), "a\nb\nc");

  EXPECT_EQ(EllipsizeText("0123456789", 10), "0123456789");
  // The three dots count towards the limit: ten characters cut to nine keep six of their own.
  EXPECT_EQ(EllipsizeText("0123456789", 9), "012345...");
  // Characters, not bytes: five two-byte letters fit in five.
  EXPECT_EQ(EllipsizeText("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 5), "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
  // One letter and three dots make four characters, although the result has five bytes.
  EXPECT_EQ(EllipsizeText("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 4), "\xC3\xA9...");
}

TEST(ShellTextRules, EnsureUrlSchemeKeepsKnownSchemesOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"www.example.com", "http://www.example.com"},
      {"  https://example.com/a  ", "https://example.com/a"},
      {"MAILTO:someone@example.com", "MAILTO:someone@example.com"},
      {"javascript:void(0)", "javascript:void(0)"},
      {"file:///tmp/a.txt", "file:///tmp/a.txt"},
      // A drive letter is no scheme; the text goes as it was given.
      {"C:\\Temp\\a.txt", "http://C:\\Temp\\a.txt"},
      {" host:8080 ", "http:// host:8080 "},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(EnsureUrlScheme(text), expected) << text;
}

TEST(ShellTextRules, SafeFileNamesStayInTheirFolder) {
  // Characters that file names may not hold become underscores, control characters vanish, and
  // pairs of dots are taken out. "../../etc/passwd" loses both pairs and its three slashes turn
  // into underscores, giving "__etc_passwd". A name of which nothing usable is left becomes a
  // single underscore, so the result is never empty.
  const std::pair<std::string, std::string> cases[] = {
      {"report: final?.pdf", "report_ final_.pdf"},
      {"a\"b*c<d>e|f\\g/h.txt", "a_b_c_d_e_f_g_h.txt"},
      {"tab\there\x01.doc", "tabhere.doc"},
      {"../../etc/passwd", "__etc_passwd"},
      {"..", "_"},
      {"...", "_"},
      {"", "_"},
      {"v1..2.txt", "v12.txt"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(MakeSafeFileName(name), expected) << name;
  EXPECT_EQ(SanitizeFileName("a:b"), "a_b");

  // The 304 bytes are shortened in the stem, not at the end: 251 letters stay and the extension
  // keeps its 4 bytes.
  const std::string longName = std::string(300, 'x') + ".pdf";
  const std::string limited = LimitFileNameLength(longName);
  EXPECT_EQ(limited.size(), 255u);
  EXPECT_EQ(limited.substr(251), ".pdf");

  // Lengths count bytes and cut between characters.
  std::string wide;
  // The stem has 600 bytes. Beside ".txt" there is room for 251, which is 83 whole characters (249
  // bytes) and two bytes over; those two must stay unused.
  for (int i = 0; i < 200; ++i) wide += "\xE2\x82\xAC";  // three bytes each
  const std::string cut = MakeSafeFileName(wide + ".txt");
  EXPECT_LE(cut.size(), 255u);
  EXPECT_EQ(cut.substr(cut.size() - 4), ".txt");
  EXPECT_EQ((cut.size() - 4) % 3, 0u) << "no character is cut in half";
  EXPECT_EQ(LimitFileNameLength("short.txt"), "short.txt");
}

TEST(ShellTextRules, PlainTextOfHtml) {
  const std::string html =
      "<p>One</p><p>Two&nbsp;&nbsp;three &amp; <b>bo</b>ld</p><ul><li>a</li><li>b</li></ul>after<br>next"
      "<script>ignored()</script>";
  // Blocks are set apart by an empty line and list items start with an asterisk. Inline tags do
  // not split a word ("bold"), a run of non-breaking spaces shrinks to one blank, and the script's
  // content is dropped.
  EXPECT_EQ(HtmlToPlainText(html), "One\r\n\r\nTwo three & bold\r\n\r\n* a\r\n* b\r\nafter\r\nnext");
  EXPECT_EQ(HtmlToSingleLine(html), "One Two three & bold * a * b after next");
  EXPECT_EQ(HtmlToSingleLine("  <div>x</div>\n\n<div>y</div>  "), "x y");
}

// The single line is made in place from the plain text: with the plain text handed over as it
// is, it must be what the straightforward form (line ends to blanks, runs of blanks to one,
// Trim) makes of it, for line ends and blanks at either end, control characters and tabs.
TEST(ShellTextRules, SingleLineOfEveryPlainText) {
  // The slow but obvious form that the real function is measured against. CR LF is replaced before
  // a lone LF, since otherwise the CR of each pair would stay behind in the text.
  const auto reference = [](const std::string& plain) {
    std::string text = StringReplace(plain, "\r\n", " ", rfReplaceAll);
    text = StringReplace(text, "\n", " ", rfReplaceAll);
    while (text.find("  ") != std::string::npos) text = StringReplace(text, "  ", " ", rfReplaceAll);
    return Trim(text);
  };
  // With this converter in place, the sample texts reach the joining step unchanged, and the test
  // does not depend on how HTML is turned into text.
  SetHtmlToPlainText([](std::string_view text) { return std::string(text); });
  const std::string plains[] = {
      "", " ", "\r\n", "\r\n\r\n", "a", " a ", "a\r\nb", "a\r\n\r\nb", "a\nb", "a\rb", "a\r\r\nb",
      "\r\n  a  \r\n", "a \r\n b", "\ta\t", "a\t\tb", std::string("\x01a\x1F", 3), "  \x01 a", "a \x7F",
      "* one\r\n* two\r\n", "x\r", "\ny\n", "\xC2\xA0z\xC2\xA0", "tr\xC3\xA8s  bien",
  };
  for (const std::string& plain : plains) EXPECT_EQ(HtmlToSingleLine(plain), reference(plain)) << plain;
  // The converter is shared by the whole process; the empty function removes the replacement again
  // for the tests that follow.
  SetHtmlToPlainText({});
}

TEST(ShellTextRules, GuidsUsersAndAttachmentLinks) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    // The expected form is 36 characters in upper case without braces. Position 14 is the first
    // digit of the third group, which holds the version.
    const std::string guid = NewGuidString();
    ASSERT_EQ(guid.size(), 36u);
    EXPECT_EQ(guid[8], '-');
    EXPECT_EQ(guid[14], '4') << "random GUIDs are version 4";
    EXPECT_EQ(guid.find_first_of("{}abcdef"), std::string::npos);
    seen.insert(guid);
  }
  EXPECT_EQ(seen.size(), 50u);

  EXPECT_EQ(FormatUserDisplayName("Acme", "Ann", "Lee"), "Acme (Ann Lee)");
  EXPECT_EQ(GetUserDisplayName(LoadXML("<u companyname=\"Acme\" firstname=\"Ann\" lastname=\"Lee\"/>")),
            "Acme (Ann Lee)");

  const TXMLNode attachment = LoadXML(
      "<a linkbaseurl=\"https://s.example/files\" attachmentid=\"9\" fileid=\"77\" internaleventid=\"5\"/>");
  // The link is built from the base address, the attachment id as the last path step, and the two
  // ids as parameters. When the user is not to be included, userid is -1.
  EXPECT_EQ(GetAttachmentLinkUrl(attachment, false),
            "https://s.example/files/9?fileid=77&internaleventid=5&userid=-1");
  {
    TGlobalSession session;
    EXPECT_EQ(GetAttachmentLinkUrl(attachment, true),
              "https://s.example/files/9?fileid=77&internaleventid=5&userid=42");
  }
  // A link that the attachment already carries is returned as it is, with nothing added, even
  // though the user was asked for.
  EXPECT_EQ(GetAttachmentLinkUrl(LoadXML("<a href=\"https://x.example/f\" attachmentid=\"9\"/>"), true),
            "https://x.example/f");
}

// ---- Packing ------------------------------------------------------------------------------------

TEST(ShellPacking, PackedCDataUnpacksInPlace) {
  SetPacketKey(TestPacketKey);
  // The neighbours on both sides show whether unpacking puts the content exactly where the packed
  // text was.
  const TXMLNode root = LoadXML("<r><before/><packed/><after/></r>");
  const TXMLNode packed = root.SelectSingleNode("packed");
  const std::string inner = "<item name=\"x &amp; y\">" + std::string(200, 'z') + "</item>";
  AppendPackedCData(packed, inner);
  const TXMLNode cdata = packed.FirstChild();
  ASSERT_TRUE(cdata);
  EXPECT_EQ(cdata.NodeType(), NODE_CDATA_SECTION);
  // The text is compressed first and encrypted second, so unpacking has to decrypt before it
  // expands. The same packet key must be set for both directions.
  EXPECT_EQ(cdata.NodeValue(), EncryptText(CompressString(inner, true), true));

  // The section node is replaced by the element parsed from it; use the returned node from here
  // on, not cdata.
  const TXMLNode unpacked = UnpackNodeXml(cdata);
  EXPECT_EQ(unpacked.NodeName(), "item");
  EXPECT_EQ(unpacked.GetAttribute("name"), "x & y");
  EXPECT_EQ(root.Xml(), "<r><before/><packed>" + inner + "</packed><after/></r>");

  const TXMLNode element = LoadXML("<r><p/></r>").SelectSingleNode("p");
  AppendPackedCData(element, "<q/>");
  EXPECT_EQ(UnpackNodeXml(element).NodeName(), "q") << "an element holding the packed text";
}

TEST(ShellPacking, XmlFromAnAttribute) {
  // The parser resolves the entities, so the attribute's value is the plain text of a child
  // element with its own attribute.
  const TXMLNode element = LoadXML("<r data=\"&lt;child a=&quot;1&quot;/&gt;\" empty=\"\"/>");
  // An empty or missing attribute yields an empty node and leaves the element without a new child.
  EXPECT_FALSE(AppendXmlFromAttribute(element, "empty", true));
  EXPECT_FALSE(AppendXmlFromAttribute(element, "missing", true));
  const TXMLNode kept = AppendXmlFromAttribute(element, "data", false);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept.ParentNode(), element);
  EXPECT_TRUE(element.HasAttribute("data"));
  // Each successful call appends another child, so there are two in the end. The last argument
  // decides whether the source attribute is removed afterwards.
  AppendXmlFromAttribute(element, "data", true);
  EXPECT_FALSE(element.HasAttribute("data"));
  EXPECT_EQ(element.ChildNodes().Length(), 2);
}

// ---- Questionnaire attachments ------------------------------------------------------------------

TEST(QuestionAttachments, RepeatedNamesGetTheirCount) {
  const TXMLNode root = LoadXML(
      "<eq:attachments xmlns:eq=\"quarnel-questionnaire-1.0\"><eq:attachment filename=\"a.pdf\"/>"
      "<eq:attachment filename=\"A.PDF\"/><eq:attachment filename=\"a.pdf\"/><eq:attachment filename=\"b.pdf\"/>"
      "<eq:attachment filename=\"notes\"/><eq:attachment filename=\"notes\"/></eq:attachments>");
  // Names are compared without regard to case, and the last of several equal ones keeps its name.
  // The one before it gets _2 and the one before that _3, placed in front of the extension or, as
  // with "notes", at the end.
  MakeAttachmentFileNamesUnique(root.OwnerDocument().DocumentElement());
  std::vector<std::string> names;
  for (const TXMLNode& attachment : root.ChildNodes()) names.push_back(attachment.GetAttribute("filename"));
  EXPECT_EQ(names, (std::vector<std::string>{"a_3.pdf", "A_2.PDF", "a.pdf", "b.pdf", "notes_2", "notes"}));
}

TEST(QuestionAttachments, SelectedPartsCollectTheirAttachmentsFromEveryResponse) {
  const std::string eq = "xmlns:eq=\"quarnel-questionnaire-1.0\"";
  // Question 2 is not selected, and cell 4 is reached through its selected table. The last
  // question's id contains XPath syntax: pasted into an expression it would select further
  // elements, while taken as a plain value it matches no answer.
  const TXMLNode questionnaire = LoadXML(
      "<eq:questionnaire " + eq +
      "><eq:sections><eq:section>"
      "<eq:question questionid=\"1\" selected=\"1\"/><eq:question questionid=\"2\"/>"
      "<eq:table questionid=\"3\" selected=\"1\"><eq:cells><eq:cell questionid=\"4\"/></eq:cells></eq:table>"
      "<eq:question questionid=\"1] | //*[1\" selected=\"1\"/>"
      "</eq:section></eq:sections></eq:questionnaire>");
  // Builds one bidder's answers. The who value tells the responses apart in the result, and the
  // nested note is there to show that children are not copied.
  auto response = [&](const std::string& who) {
    return LoadXML("<eq:response " + eq + "><eq:answer questionid=\"1\"><eq:attachment filename=\"a.pdf\" who=\"" +
                   who + "\"><eq:note/></eq:attachment></eq:answer><eq:answer questionid=\"2\"><eq:attachment "
                   "filename=\"skipped.pdf\"/></eq:answer><eq:answer questionid=\"4\"><eq:attachment filename=\"cell-" +
                   who + ".xls\"/></eq:answer></eq:response>");
  };
  // Documents whose own selection namespaces do not know eq.
  const std::vector<TXMLNode> responses{response("x").OwnerDocument(),
                                        response("y").OwnerDocument()};
  const TXMLNode result = LoadXML(CollectQuestionAttachments(questionnaire, responses));
  EXPECT_EQ(result.NodeName(), "eq:attachments");
  std::vector<std::string> names;
  for (const TXMLNode& attachment : result.ChildNodes()) {
    names.push_back(attachment.GetAttribute("filename"));
    EXPECT_FALSE(attachment.HasChildNodes()) << "shallow copies";
  }
  // The responses are gone through in order, x before y. Both bring an "a.pdf", so the renaming
  // applies to the merged list: the earlier one becomes "a_2.pdf" and the later one keeps its
  // name.
  EXPECT_EQ(names, (std::vector<std::string>{"a_2.pdf", "cell-x.xls", "a.pdf", "cell-y.xls"}));
  EXPECT_EQ(questionnaire.OwnerDocument().SelectionNamespaces(), "") << "the caller's document is left as it was";
}

// ---- Users and companies ----------------------------------------------------------------------

TEST(ShellUsers, TheUserIsAskedForOnceAndKept) {
  TGlobalSession session;
  // The id contains a quotation mark followed by what looks like another attribute. If the request
  // were put together as text without escaping, it would gain an attribute x.
  const TXMLNode attendee = Qn("<qn:attendee xmlns:qn=\"quarnel-node-2.2\" userid=\"7&quot; x=&quot;1\"/>");
  session.AnswerWith("<qn:user xmlns:qn=\"quarnel-node-2.2\" userid=\"7\" firstname=\"Ann\"/>");
  const TXMLNode user = GetUserNode(attendee);
  ASSERT_TRUE(user);
  EXPECT_EQ(user.GetAttribute("firstname"), "Ann");
  // The answer is hung below the attendee, and it is this child that lets the second call do
  // without a request.
  EXPECT_EQ(user.ParentNode(), attendee);
  ASSERT_EQ(session.Fake->Calls.size(), 1u);
  const TXMLNode request = session.Request(0);
  EXPECT_EQ(request.NodeName(), "qn:user");
  EXPECT_EQ(request.GetAttribute("userid"), "7\" x=\"1") << "the id stays one attribute value";
  EXPECT_FALSE(request.HasAttribute("x"));

  EXPECT_EQ(GetUserNode(attendee), user);
  EXPECT_EQ(session.Fake->Calls.size(), 1u) << "the second call does not ask again";

  // The company is a separate look-up: the stored user does not answer it, so a second request
  // goes out.
  session.AnswerWith("<qn:company xmlns:qn=\"quarnel-node-2.2\" companyid=\"3\"/>");
  EXPECT_EQ(GetCompanyNode(attendee).GetAttribute("companyid"), "3");
  EXPECT_EQ(session.Request(1).NodeName(), "qn:company");
}

class AuthorizedCopyTest : public ::testing::Test {
protected:
  // Role 1 is given wide masks and role 2 a single bit in its first mask and none in the second.
  // CurrentUserRole then decides which of the two the signed-in user 42 has.
  void SetUp() override {
    World.Service->SetAnswer("permissionroles",
                             permission_test::RolesXml({{1, 0, 0, {{4, 0x3FF, 0x3FF}, {0, 0xFF, 0xFF}}},
                                                        {2, 0, 0, {{4, permission_test::Bits({1}), 0}}}}));
  }
  // The editors are held outside the fixture, and some of them refer to local variables of a test,
  // so they must not stay installed after it.
  void TearDown() override {
    SetCompanyPropertiesEditor({});
    SetUserPropertiesEditor({});
  }
  // Sets the answer that later permission requests will receive. Permissions that are already
  // loaded are not touched by this; a test that changes the role midway has to drop them first.
  void CurrentUserRole(int roleId) {
    World.Service->SetAnswer("permissions", permission_test::PermissionsXml(7, 0, roleId, 42));
  }

  permission_test::TSignedInWorld World;
};

TEST_F(AuthorizedCopyTest, CompaniesNeedThePermissionOfTheirUserType) {
  CurrentUserRole(2);  // 502: bidder companies only
  const TXMLNode holder = Qn(
      "<qn:x xmlns:qn=\"quarnel-node-2.2\"><qn:company companyid=\"3\" permissionusertypeid=\"0\" name=\"Old\"/></qn:x>");
  // Counts how often the editor opens, to show that the refusal comes before it and not after the
  // user has typed something.
  int edits = 0;
  SetCompanyPropertiesEditor([&](const TXMLNode& company) {
    ++edits;
    EXPECT_EQ(company.GetAttribute("companyid"), "3");
    return LoadXML("<qn:company xmlns:qn=\"quarnel-node-2.2\" companyid=\"3\" permissionusertypeid=\"1\" name=\"New\"/>");
  });
  EXPECT_EQ(Failure([&] { GetAuthorizedCompanyCopy(holder); }),
            "You are not authorized to view or edit this company.");
  EXPECT_EQ(edits, 0);

  // The type on the company itself decides: the same role that was refused for type 0 is let
  // through for type 1.
  holder.FirstChild().SetAttribute("permissionusertypeid", "1");
  const TXMLNode copy = GetAuthorizedCompanyCopy(holder);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy.GetAttribute("name"), "New");
  EXPECT_EQ(holder.ChildNodes().Length(), 1);
  EXPECT_EQ(holder.FirstChild(), copy) << "the saved company takes the old one's place";

  // An empty node from the editor means that the user gave up; the result is then empty too and
  // the holder keeps the company it had.
  SetCompanyPropertiesEditor([](const TXMLNode&) { return TXMLNode(); });
  EXPECT_FALSE(GetAuthorizedCompanyCopy(holder)) << "cancelled";
  EXPECT_EQ(holder.FirstChild(), copy);
}

TEST_F(AuthorizedCopyTest, UsersNeedThePermissionAndTheRightToGrantTheirs) {
  // The user element carries the user's own permissions, because they are part of the decision and
  // not just the type.
  const std::string user = "<qn:user userid=\"50\" permissionusertypeid=\"0\">" +
                           permission_test::PermissionsXml(7, 0, 2, 50, {}, false, false) + "</qn:user>";
  const TXMLNode holder = Qn("<qn:x xmlns:qn=\"quarnel-node-2.2\">" + user + "</qn:x>");
  SetUserPropertiesEditor([](const TXMLNode&) {
    return LoadXML("<qn:user xmlns:qn=\"quarnel-node-2.2\" userid=\"50\" firstname=\"Saved\"/>");
  });
  CurrentUserRole(1);
  // Role 1 passes both checks, so the editor runs and what it saved is returned.
  const TXMLNode copy = GetAuthorizedUserCopy(holder);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy.GetAttribute("firstname"), "Saved");

  // Role 2 may see bidder users but grants nothing.
  GQuarnelPermissions->GetConnectionPermissions().Root().ForgetObjectPermissions(0, 7);
  // Comes after the loaded permissions were dropped, so that the answer for role 2 is fetched and
  // the one for role 1 is not used again.
  CurrentUserRole(2);
  const TXMLNode bidder = Qn("<qn:x xmlns:qn=\"quarnel-node-2.2\"><qn:user userid=\"51\" permissionusertypeid=\"1\">" +
                             permission_test::PermissionsXml(7, 0, 2, 51, {}, false, false) + "</qn:user></qn:x>");
  EXPECT_EQ(Failure([&] { GetAuthorizedUserCopy(bidder); }), "You are not authorized to view or edit this user.");
}

TEST_F(AuthorizedCopyTest, MissingOrGarbledUserTypeIsAConversionErrorNotASponsor) {
  CurrentUserRole(1);
  // Both editors return their argument, so a check that let the node through would raise nothing
  // and the comparison with the message would fail. Role 1 may edit users of type 0, so quietly
  // reading a bad value as 0 would go unnoticed without this.
  SetUserPropertiesEditor([](const TXMLNode& user) { return user; });
  SetCompanyPropertiesEditor([](const TXMLNode& company) { return company; });
  // The first case leaves the attribute out altogether; it reads as an empty text, which is why
  // the message quotes nothing.
  const struct {
    const char* Attribute;
    const char* Message;
  } cases[] = {{"", "'' is not a valid integer value"}, {" permissionusertypeid=\"x\"", "'x' is not a valid integer value"}};
  for (const auto& c : cases) {
    const TXMLNode user = Qn(std::string("<qn:x xmlns:qn=\"quarnel-node-2.2\"><qn:user userid=\"52\"") + c.Attribute +
                             ">" + permission_test::PermissionsXml(7, 0, 2, 52, {}, false, false) + "</qn:user></qn:x>");
    EXPECT_EQ(Failure([&] { GetAuthorizedUserCopy(user); }), c.Message) << c.Attribute;
    const TXMLNode company = Qn(std::string("<qn:x xmlns:qn=\"quarnel-node-2.2\"><qn:company companyid=\"4\"") +
                                c.Attribute + "/></qn:x>");
    EXPECT_EQ(Failure([&] { GetAuthorizedCompanyCopy(company); }), c.Message) << c.Attribute;
  }
}

// ---- Export and profiles ------------------------------------------------------------------------

TEST(ShellExport, TextIsTheNodeOrItsTransformation) {
  TTestFolder folder("export");
  // The sheet prints the attribute of the exported node, a semicolon, and an attribute of the
  // permissions parameter. That parameter defaults to an empty node set, so without permissions
  // the part after the semicolon is simply empty.
  folder.Write("export.xsl",
               "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
               "<xsl:output method=\"text\"/><xsl:param name=\"GPermissionsXML\" select=\"/..\"/>"
               "<xsl:template match=\"/\"><xsl:value-of select=\"r/@a\"/>;<xsl:value-of "
               "select=\"$GPermissionsXML/@n\"/></xsl:template></xsl:stylesheet>");
  const TXMLNode node = LoadXML("<r a=\"1\"/>");
  // Without a stylesheet the result is the XML of the node itself.
  EXPECT_EQ(ExportXmlText(node, "", TXMLNode()), "<r a=\"1\"/>");
  EXPECT_EQ(ExportXmlText(node, folder.Path("export.xsl"), LoadXML("<p n=\"5\"/>")), "1;5");
  EXPECT_EQ(ExportXmlText(node, folder.Path("export.xsl"), TXMLNode()), "1;");
  EXPECT_EQ(ExportFilter(0), "XML Files (*.xml)|*.xml|All Files (*.*)|*.*");
  EXPECT_EQ(ExportFilter(1), "CSV Files (*.csv)|*.csv|All Files (*.*)|*.*");
  EXPECT_EQ(ExportDefaultExt(1), "csv");
}

// A wizard without a window. It notes what it was set up with and answers at once; whether it
// counts as finished is decided when it is made.
class FakeProfileWizard : public IProfileWizard {
public:
  // Belongs to the test, not to the wizard: the wizard is handed over to the code under test, so
  // the test has no other way to see afterwards what happened.
  struct TRecord {
    std::string HtmlPage, FormName, Stylesheet, WizardXml;
    int Runs = 0;
  };
  FakeProfileWizard(TRecord& record, bool finish) : FRecord(record), FFinish(finish) {}
  void SetHtmlPage(const std::string& path) override { FRecord.HtmlPage = path; }
  void SetFormName(const std::string& name) override { FRecord.FormName = name; }
  void SetStylesheet(const std::string& path) override { FRecord.Stylesheet = path; }
  // The result is changed even when the wizard reports a cancel. A caller that took over the
  // result without looking at the return value would therefore be caught by the changed profile.
  bool Execute(const std::string& wizardXml) override {
    ++FRecord.Runs;
    FRecord.WizardXml = wizardXml;
    FResult = LoadXML(wizardXml);
    FResult.SetAttribute("answered", "yes");
    return FFinish;
  }
  TXMLNode ResultDocument() const override { return FResult; }

private:
  TRecord& FRecord;
  bool FFinish;
  TXMLNode FResult;
};

TEST(ShellProfiles, TheWizardRunsBetweenTheCataloguesTwoSheets) {
  TTestFolder folder("profiles");
  // Roots and catalogue are global, so they are kept here and put back at the end of the test. The
  // checks in between are EXPECT checks, which do not leave the function early.
  const std::string savedXsl = GXslRootFolder, savedWeb = GWebRootFolder;
  const TXMLNode savedDefinitions = GXslDefinitions;
  // The slash at the end matters, because the catalogue's relative names are appended to the roots
  // directly.
  GXslRootFolder = folder.Path("xsl/");
  GWebRootFolder = folder.Path("web/");
  // The entry is found by the name of the profile's element. It names the page and form, the sheet
  // the wizard displays with, and the two sheets that convert the profile into wizard data and
  // back.
  GXslDefinitions = Qn(
      "<qnxsl:definitions xmlns:qnxsl=\"quarnel-2.2-xsl\"><qnxsl:wizards><qnxsl:wizard node=\"qn:profile\" "
      "htmlhref=\"wizard/profile.html\" form=\"ProfileForm\" href=\"wizard/page.xsl\" converttowizard=\"to.xsl\" "
      "converttoprofile=\"back.xsl\"/></qnxsl:wizards></qnxsl:definitions>");
  SetDocumentSelectionNamespaces(GXslDefinitions.OwnerDocument(), "xmlns:qnxsl=\"quarnel-2.2-xsl\"");
  const std::string sheet = "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">";
  // The two sheets pass the id through under different names: id 12 becomes from="12" for the
  // wizard and returns as id="12". The added "answered" can reach the profile only if the wizard's
  // result went through the second sheet.
  folder.Write("xsl/to.xsl", sheet + "<xsl:template match=\"/\"><wizard from=\"{*/@id}\"/></xsl:template></xsl:stylesheet>");
  folder.Write("xsl/back.xsl", sheet + "<xsl:template match=\"/\"><profile id=\"{*/@from}\" answered=\"{*/@answered}\"/>"
                                       "</xsl:template></xsl:stylesheet>");

  FakeProfileWizard::TRecord record;
  bool finish = true;
  // The factory refers to finish itself, so changing the variable later affects the next wizard
  // made.
  SetProfileWizardFactory([&] { return std::make_unique<FakeProfileWizard>(record, finish); });
  std::string profile = "<qn:profile xmlns:qn=\"quarnel-node-2.2\" id=\"12\"/>";
  EXPECT_TRUE(RunProfileWizard(profile));
  EXPECT_EQ(record.HtmlPage, GWebRootFolder + "wizard/profile.html");
  EXPECT_EQ(record.FormName, "ProfileForm");
  EXPECT_EQ(record.Stylesheet, GXslRootFolder + "wizard/page.xsl");
  // The element is searched for within the text, so anything the transformation writes around it
  // makes no difference.
  EXPECT_NE(record.WizardXml.find("<wizard from=\"12\"/>"), std::string::npos) << record.WizardXml;
  EXPECT_NE(profile.find("<profile id=\"12\" answered=\"yes\"/>"), std::string::npos) << profile;

  finish = false;
  const std::string before = "<qn:profile xmlns:qn=\"quarnel-node-2.2\" id=\"13\"/>";
  profile = before;
  EXPECT_FALSE(RunProfileWizard(profile));
  EXPECT_EQ(profile, before) << "a cancelled wizard leaves the profile";

  // With no factory installed, running the wizard is an error with its own message, which is not
  // the same as a cancelled run.
  SetProfileWizardFactory({});
  EXPECT_EQ(Failure([&] { RunProfileWizard(profile); }), "The profile wizard is not part of this installation.");
  EXPECT_FALSE(ProfilesNeedRefresh());

  GXslRootFolder = savedXsl;
  GWebRootFolder = savedWeb;
  GXslDefinitions = savedDefinitions;
}

TEST(ShellProfiles, RequestProfileAsksTheService) {
  TGlobalSession session;
  session.AnswerWith("<qn:profile xmlns:qn=\"quarnel-node-2.2\" profileid=\"4\"/>");
  // The arguments are the profile, the company and the user in that order; three different numbers
  // reveal any mix-up between them.
  EXPECT_EQ(RequestProfile(4, "3", "9").GetAttribute("profileid"), "4");
  const TXMLNode request = session.Request(0);
  EXPECT_EQ(request.NodeName(), "qn:profile");
  EXPECT_EQ(request.GetAttribute("profileid"), "4");
  EXPECT_EQ(request.GetAttribute("companyid"), "3");
  EXPECT_EQ(request.GetAttribute("userid"), "9");
}

// ---- Opening --------------------------------------------------------------------------------------

class ShellOpenTest : public ::testing::Test {
protected:
  // The launcher reports failure by returning false and filling in the error text. Here an empty
  // LauncherError stands for success, so a test makes the launch fail just by setting the text.
  void SetUp() override {
    SetShellOpenLauncher([this](const std::string& address, std::string& error) {
      Opened.push_back(address);
      error = LauncherError;
      return LauncherError.empty();
    });
  }
  void TearDown() override {
    SetShellOpenLauncher({});
    ForgetClientWrittenFiles();
  }
  std::vector<std::string> Opened;
  std::string LauncherError;
};

TEST_F(ShellOpenTest, OnlyWebAndMailAddressesAndOwnFilesAreOpened) {
  TTestFolder folder("open");
  folder.Write("own.txt", "mine");
  folder.Write("other.txt", "not mine");
  // Only this file is entered as the client's own. Its neighbour in the same folder is not, which
  // shows that the file counts and not the folder.
  RegisterClientWrittenFile(folder.Path("own.txt"));

  // The scheme may be in either case, and an own file may be given as a path or as a file address.
  const std::string allowed[] = {"http://example.com/a?b=1", "HTTPS://example.com", "mailto:someone@example.com",
                                 folder.Path("own.txt"), "file://" + folder.Path("own.txt")};
  for (const std::string& address : allowed) {
    EXPECT_TRUE(IsOpenableAddress(address)) << address;
    EXPECT_NO_THROW(ShellOpen(address)) << address;
  }
  EXPECT_EQ(Opened.back(), fs::weakly_canonical(folder.Path("own.txt")).string());

  // Among these, the path through "own.txt/.." ends at the folder and not at the own file,
  // "http:evil" lacks the two slashes, "-h" would look like an option to the opener, and one
  // address contains a line break.
  const std::string refused[] = {"",
                                 "javascript:alert(1)",
                                 "ftp://example.com/f",
                                 "file:///etc/passwd",
                                 "/etc/passwd",
                                 folder.Path("other.txt"),
                                 folder.Path("sub/../own.txt/.."),
                                 "http:evil",
                                 "-h",
                                 "http://example.com/\nsecond",
                                 "smb://server/share"};
  EXPECT_EQ(Failure([] { ShellOpen("javascript:alert(1)"); }),
            "The address \"javascript:alert(1)\" is not opened: only web pages (http, https), e-mail addresses "
            "(mailto) and files this program wrote itself are opened with the desktop's programs.");
  const size_t before = Opened.size();
  for (const std::string& address : refused) {
    EXPECT_FALSE(IsOpenableAddress(address)) << address;
    EXPECT_THROW(ShellOpen(address), EShellOpenError) << address;
  }
  EXPECT_EQ(Opened.size(), before) << "nothing refused reaches the desktop";

  // A file the client wrote and that was then replaced by a link elsewhere is not its file.
  fs::remove(folder.Path("own.txt"));
  // The path is still registered, but it now leads to another file. The answer therefore depends
  // on where the path ends up, not on its spelling alone.
  fs::create_symlink("/etc/hostname", folder.Path("own.txt"));
  EXPECT_FALSE(IsOpenableAddress(folder.Path("own.txt")));
}

TEST_F(ShellOpenTest, ALauncherThatCannotStartRaises) {
  // The reason given by the launcher is repeated at the end of the message, after the address.
  LauncherError = "No such file or directory";
  EXPECT_EQ(Failure([] { ShellOpen("https://example.com"); }),
            "\"https://example.com\" could not be opened with the desktop's program: No such file or directory");
}

// The desktop's opener itself: xdg-open found in PATH, watched from the main loop for a failure
// that comes after it started (no program for that kind of file).
TEST(DesktopOpener, AMissingOrFailingOpenerNamesTheWrittenFile) {
  TTestFolder folder("opener");
  // Creates the folder that is about to be the whole search path; as long as it holds no xdg-open,
  // no opener can be found.
  folder.Write("bin/.keep", "");
  folder.Write("export.docx", "document");
  const std::string file = folder.Path("export.docx");
  RegisterClientWrittenFile(file);
  const std::string target = fs::weakly_canonical(file).string();
  // The value is copied into a string straight away, because the pointer from getenv need not
  // survive the setenv that follows.
  const char* path = std::getenv("PATH");
  const std::string savedPath = path ? path : "";
  ::setenv("PATH", folder.Path("bin").c_str(), 1);
  // Restores the variable in its destructor, so that this also happens when an ASSERT ends the
  // test early.
  struct TPathBack {
    std::string Saved;
    ~TPathBack() { ::setenv("PATH", Saved.c_str(), 1); }
  } pathBack{savedPath};
  // Time in this loop moves only when Advance is called, so the test decides when the opener is
  // looked at.
  TManualLoop loop;
  TMainLoop* savedLoop = InstalledMainLoop();
  InstallMainLoop(&loop);
  // Declared after the loop and therefore destroyed before it, so the installed pointer never
  // refers to a loop that is gone.
  struct TLoopBack {
    TMainLoop* Saved;
    ~TLoopBack() { InstallMainLoop(Saved); }
  } loopBack{savedLoop};

  // No opener at all: the open fails at once and says which file and what is missing.
  {
    TGlobalSession session;
    const std::string message = Failure([&] { ShellOpen(file); });
    EXPECT_NE(message.find("\"" + target + "\""), std::string::npos) << message;
    EXPECT_NE(message.find("xdg-utils"), std::string::npos) << message;
  }

  const std::string opener = folder.Path("bin/xdg-open");
  // Told says whether the user is to see a message: yes when the opener ends with code 3, no when
  // it ends with 0.
  struct TCase {
    int Exit;
    bool Told;
  };
  for (const TCase& c : {TCase{3, true}, TCase{0, false}}) {
    TGlobalSession session;
    // The pause makes the opener end after the call that started it has returned, which is the
    // situation being tested. The sleep program is named by its full path because the search path
    // holds nothing but the test's folder. The script then records its argument and ends with the
    // case's code.
    std::ofstream(opener) << "#!/bin/sh\n/bin/sleep 0.3\nprintf '%s' \"$1\" > \"" << folder.Path("opened") << "\"\nexit "
                          << c.Exit << "\n";
    fs::permissions(opener, fs::perms::owner_all);
    // Removes what the previous case recorded, so that the file can only come from this one.
    fs::remove(folder.Path("opened"));
    std::string error;
    // Both ways of opening reach the same opener.
    EXPECT_NO_THROW(ShellOpen(file)) << c.Exit;
    // This is the second start of the same opener, so a failing one has to be reported twice.
    EXPECT_TRUE(OpenWithDefaultProgram(file, error)) << error;
    const auto done = [&] { return c.Told ? session.UI.CountCalls("ShowMessage") >= 2 : fs::exists(folder.Path("opened")); };
    // The opener is a real process and needs real time, while the loop needs Advance to notice
    // that it ended, so each turn does both. With 400 turns of 50 ms the wait ends after about 20
    // seconds if nothing happens.
    for (int i = 0; i < 400 && !done(); ++i) {
      loop.Advance(250);
      ::usleep(50000);
    }
    // Long enough for the opener to have ended and been seen.
    for (int i = 0; i < 20; ++i) {
      // Twenty more turns, about a second, also give a surplus message the chance to appear before
      // the messages are counted.
      loop.Advance(250);
      ::usleep(50000);
    }
    std::ifstream opened(folder.Path("opened"));
    std::string openedTarget;
    std::getline(opened, openedTarget);
    EXPECT_EQ(openedTarget, target);
    if (c.Told) {
      // An ASSERT, because the next lines read the last call and there must be one.
      ASSERT_EQ(session.UI.CountCalls("ShowMessage"), 2);
      EXPECT_NE(session.UI.Calls.back().find("\"" + target + "\""), std::string::npos) << session.UI.Calls.back();
      EXPECT_NE(session.UI.Calls.back().find("no program"), std::string::npos) << session.UI.Calls.back();
    } else {
      // An opener that ended well must not cause a message, neither for the first start nor for
      // the second.
      EXPECT_EQ(session.UI.CountCalls("ShowMessage"), 0);
    }
  }
}

}  // namespace
