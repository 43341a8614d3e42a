/*
 * Runs the HTML editor against a headless browser, with a scripted prompt in place of its dialogs.
 * The fixture connects the three and loads an empty page, so its tests begin with a document in
 * place. A test then typically sets a body, selects text or places a caret, calls the editor, and
 * compares the browser's body, its command log or the questions and messages the prompt kept. The
 * tests outside the fixture call static or free functions, except the one with a browser that gets
 * no document, which builds its own editor because the fixture's load could not succeed there.
 * Temporary files carry the process id in their names, so parallel runs do not meet.
 */
#include "client/shell/UnitWebBrowserEditor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/browser/HeadlessBrowser.h"
#include "platform/rtl/Exceptions.h"
#include "tests/platform/browser/ExpectTimeout.h"

namespace fs = std::filesystem;

namespace {

// Answers the editor's questions from a queue (nothing: Cancel) and keeps its messages.
class TScriptedEditorPrompt : public IWebBrowserEditorPrompt {
public:
  // Used up from the front, one entry per question. A nullopt entry cancels that question only;
  // once the queue is empty each further question is cancelled, which ends an editor loop that
  // would otherwise ask again.
  std::deque<std::optional<std::string>> Answers;
  std::vector<std::string> Asked;
  std::vector<std::string> Messages;
  // Unset means the save dialog is cancelled. It is not used up, so the same file answers each
  // later request.
  std::optional<std::string> SaveFile;

  // The question is recorded before the queue is looked at, so cancelled questions count in Asked
  // too. On Cancel the value keeps what the editor put in.
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override {
    Asked.push_back(caption + ": " + prompt);
    if (Answers.empty()) return false;
    auto answer = Answers.front();
    Answers.pop_front();
    if (answer) value = *answer;
    return answer.has_value();
  }
  // Records the name the editor offers before overwriting it, which lets a test check the
  // suggestion as well as the result.
  bool PromptForSaveFile(std::string& fileName) override {
    Asked.push_back("save " + fileName);
    if (!SaveFile) return false;
    fileName = *SaveFile;
    return true;
  }
  void ShowInformation(const std::string& text) override { Messages.push_back(text); }
};

class WebBrowserEditorTest : public ::testing::Test {
protected:
  // The browser has to be attached before LoadHTML, which needs it to hold the page.
  void SetUp() override {
    Editor.AttachBrowser(&Browser);
    Editor.SetPrompt(&Prompt);
    Editor.LoadHTML("<html><head></head><body></body></html>");
  }
  void Show(const std::string& body) { Editor.SetBodyHTML(body); }
  // ASSERT_TRUE leaves only this helper: a text that is not found fails the test, but the caller
  // still goes on with the selection it had before.
  void SelectText(const std::string& text) {
    auto range = Browser.CreateTextRange(TTextRangeSource::trBody);
    ASSERT_TRUE(range->FindText(text, 100000, 0)) << text;
    range->Select();
  }
  // Collapsing to the start turns the found range into a caret directly in front of the text.
  void PlaceCaretBefore(const std::string& text) {
    auto range = Browser.CreateTextRange(TTextRangeSource::trBody);
    ASSERT_TRUE(range->FindText(text, 100000, 0)) << text;
    range->Collapse(true);
    range->Select();
  }

  // The editor holds pointers to the browser and the prompt. Members are destroyed in reverse
  // order, so it must stay declared after both.
  HeadlessBrowser Browser;
  TScriptedEditorPrompt Prompt;
  TWebBrowserEditor Editor;
};

TEST_F(WebBrowserEditorTest, GetHTMLWritesTheThreeSignsAndKeepsEveryOtherCharacter) {
  // U+2265 becomes an escaped greater-than sign plus an equals sign, U+2264 the same with
  // less-than, and U+221E a question mark. Accented letters, CJK and the euro sign must come back
  // byte for byte. The literal in front of the b is split because a hex escape swallows every hex
  // digit that follows, and b is one.
  const std::pair<const char*, const char*> cases[] = {
      {"<p>\xE2\x89\xA5 5</p>", "<p>&gt;= 5</p>"},
      {"<p>a\xE2\x89\xA4" "b</p>", "<p>a&lt;=b</p>"},
      {"<p>0 - \xE2\x88\x9E</p>", "<p>0 - ?</p>"},
      {"<p>\xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xE2\x82\xAC</p>", "<p>\xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xE2\x82\xAC</p>"},
  };
  for (const auto& [body, expected] : cases) {
    Show(body);
    EXPECT_EQ(Editor.GetHTML(), expected) << body;
  }
}

TEST_F(WebBrowserEditorTest, ABodySetWhileANavigationRunsIsAppliedWhenTheDocumentCompletes) {
  fs::path root = fs::temp_directory_path() / ("editor-nav-" + std::to_string(::getpid()));
  fs::create_directories(root);
  std::ofstream(root / "page.html") << "<html><body><p>from the file</p></body></html>";
  // The page lies below the web root and loads; the address refused further down lies outside this
  // folder.
  Browser.SetWebRootFolder(root.string());
  std::string heldDuringLoad;
  // Runs inside Navigate, while the page is still on its way. The editor has to hold this body,
  // give it back when read, and put it over the file's own paragraph once the document completes.
  Browser.OnDownloadBegin = [&] {
    Editor.SetBodyHTML("<p>set during the navigation</p>");
    heldDuringLoad = Editor.GetBodyInnerHTML();
  };
  Editor.Navigate((root / "page.html").string());
  // The handler refers to locals of this test and would also set its body again during the next
  // navigation.
  Browser.OnDownloadBegin = nullptr;
  EXPECT_EQ(heldDuringLoad, "<p>set during the navigation</p>") << "the editor's text, not the page on its way";
  EXPECT_EQ(Browser.GetBodyHTML(), "<p>set during the navigation</p>");
  // Once the document is there, a body goes in at once.
  Editor.SetBodyHTML("<p>now</p>");
  EXPECT_EQ(Browser.GetBodyHTML(), "<p>now</p>");
  // An address the browser refuses leaves no body waiting for a document that never comes.
  Editor.Navigate("/etc/hostname");
  Editor.SetBodyHTML("<p>after a refused address</p>");
  EXPECT_EQ(Browser.GetBodyHTML(), "<p>after a refused address</p>");
  fs::remove_all(root);
}

TEST_F(WebBrowserEditorTest, DesignModeIsKeptAcrossDocumentsAndTheBrowsersHandlerStillRuns) {
  HeadlessBrowser browser;
  std::vector<std::string> completed;
  // Set before the editor is attached, so the editor finds a handler in place and has to pass
  // completions on to it.
  browser.OnDocumentComplete = [&](const std::string& url) { completed.push_back(url); };
  {
    // The inner scope destroys the editor while the browser lives on, which is what makes the
    // handing back of the handler visible below.
    TWebBrowserEditor editor;
    editor.AttachBrowser(&browser);
    editor.LoadHTML("<html><body>one</body></html>");
    EXPECT_FALSE(editor.IsDesignMode());
    editor.SetDesignMode(true);
    EXPECT_TRUE(editor.IsDesignMode());
    editor.LoadHTML("<html><body>two</body></html>");
    EXPECT_TRUE(browser.IsDesignMode());
    // A navigation replaces the document just as LoadHTML does, so the mode has to be applied
    // again on this way too.
    editor.Navigate("about:blank");
    EXPECT_TRUE(browser.IsDesignMode());
    editor.SetDesignMode(false);
    editor.LoadHTML("<html><body>three</body></html>");
    EXPECT_FALSE(browser.IsDesignMode());
  }
  EXPECT_EQ(completed.size(), 5u);  // about:blank of the first load, three loads and one navigation
  // The editor gave the handler back.
  browser.LoadHTML("<html><body>four</body></html>", "");
  // Exactly one more than before: 5 would mean the handler was lost with the editor, 7 that it ran
  // twice for one document.
  EXPECT_EQ(completed.size(), 6u);
}

TEST_F(WebBrowserEditorTest, CommandStatesComeFromTheBrowsersStates) {
  struct TCase {
    TEditCommandState State;
    int Expected;
  };
  // Each row sets one more flag than the row before and moves the answer one step, from
  // unsupported through disabled and enabled to latched.
  const TCase cases[] = {
      {{false, false, false, {}}, CommandStateUnsupported},
      {{true, false, false, {}}, CommandStateDisabled},
      {{true, true, false, {}}, CommandStateEnabled},
      {{true, true, true, {}}, CommandStateLatched},
  };
  for (const auto& c : cases) {
    Browser.SetCommandState("Italic", c.State);
    EXPECT_EQ(Editor.GetCommandState(ecItalic), c.Expected);
  }
  // Valid commands run from 0 to EditorCommandCount - 1. Asking for the state just outside that
  // range gives unsupported, whereas executing such a command raises.
  EXPECT_EQ(Editor.GetCommandState(-1), CommandStateUnsupported);
  EXPECT_EQ(Editor.GetCommandState(EditorCommandCount), CommandStateUnsupported);
  EXPECT_THROW(Editor.ExecCommand(EditorCommandCount), EListError);

  Browser.SetCommandState("ForeColor", {true, true, false, "rgb(255, 0, 16)"});
  Browser.SetCommandState("FontSize", {true, true, false, "4"});
  Browser.SetCommandState("FontName", {true, true, false, std::nullopt});
  // The colour number holds blue in the high byte and red in the low one: red 255, green 0, blue
  // 16 give 0x10, 0x00, 0xFF. Setting the same number must turn the order round again and send
  // #ff0010.
  EXPECT_EQ(Editor.GetForeColor(), 0x1000FF);
  EXPECT_EQ(Editor.GetFontSize(), 4);
  // A command state without a value reads as an empty name.
  EXPECT_EQ(Editor.GetFontName(), "");
  Editor.SetForeColor(0x1000FF);
  EXPECT_EQ(Browser.Commands().back().Value, "#ff0010");
  EXPECT_EQ(Editor.GetBrowserCommandState(bcEditorPrint), CommandStateEnabled);
  EXPECT_EQ(Editor.GetBrowserCommandState(bcEditorProperties), CommandStateEnabled);
  EXPECT_EQ(Editor.GetBrowserCommandState(6), CommandStateUnsupported);
}

TEST(WrapPasteDataTest, MarkersBecomeOneCDataSectionPerOutermostPair) {
  // In the nested row, 1, an inner pair around 2, and 3 end up as the single section 123, since
  // CDATA sections cannot nest. Pairs side by side stay two sections. A marker without its partner
  // is dropped and its text stays outside any section.
  const std::pair<const char*, const char*> cases[] = {
      {"<p>no markers</p>", "<p>no markers</p>"},
      {"<p>a<wb:pastedata><b>x</b></wb:pastedata>b</p>", "<p>a<bp:cdata><![CDATA[<b>x</b>]]></bp:cdata>b</p>"},
      {"<wb:pastedata>1<wb:pastedata>2</wb:pastedata>3</wb:pastedata>", "<bp:cdata><![CDATA[123]]></bp:cdata>"},
      {"<wb:pastedata>1</wb:pastedata><wb:pastedata>2</wb:pastedata>",
       "<bp:cdata><![CDATA[1]]></bp:cdata><bp:cdata><![CDATA[2]]></bp:cdata>"},
      {"x<wb:pastedata>open only", "xopen only"},
      {"</wb:pastedata>stray<wb:pastedata>y</wb:pastedata>", "stray<bp:cdata><![CDATA[y]]></bp:cdata>"},
  };
  for (const auto& [html, expected] : cases) EXPECT_EQ(TWebBrowserEditor::WrapPasteData(html, "bp:cdata"), expected) << html;
}

// The one address rule of the link prompts and of pasted HTML.
TEST(LinkAddressRule, WebMailAndFtpAddressesAndRelativeOnesPass) {
  // Schemes are compared without regard to case. Browsers drop tabs and line breaks inside an
  // address and control characters or spaces in front of it, so the rule has to see through them
  // as well. The colon in /docs/a?x=1:2 follows a slash and therefore starts no scheme.
  const std::pair<const char*, bool> cases[] = {
      {"http://a.example/x", true},   {"HTTPS://a.example", true},     {"mailto:zoe@x.example", true},
      {"ftp://files.example/a", true}, {"page.htm#top", true},           {"/docs/a?x=1:2", true},
      {"#anchor", true},              {"javascript:alert(1)", false},  {" JaVaScRiPt:alert(1)", false},
      {"java\tscript:alert(1)", false}, {"java\nscript:x", false},     {"\x01javascript:x", false},
      {"vbscript:x", false},          {"data:text/html,<b>x</b>", false}, {"file:///etc/passwd", false},
      {"about:blank", false},
  };
  for (const auto& [address, allowed] : cases) EXPECT_EQ(IsAllowedLinkAddress(address), allowed) << address;
}

TEST(PastedHtml, RefusedAddressesAndEmbeddingElementsGo) {
  // A refused address takes its whole attribute along but leaves the element; in srcset one
  // refused candidate is enough. Character references are decoded before the check: number 106 is
  // the letter j and hex 09 a tab. Embedding elements and scripts go together with their content.
  // With nested objects the inner end tag does not close the outer one, so the word fallback goes
  // too and only c is left.
  const std::pair<const char*, const char*> cases[] = {
      {"<p><a href=\"https://a.example/\">ok</a> <a href=\"mailto:z@x.example\">m</a></p>",
       "<p><a href=\"https://a.example/\">ok</a> <a href=\"mailto:z@x.example\">m</a></p>"},
      {"<a href=\"javascript:alert(1)\" title=\"t\">x</a>", "<a title=\"t\">x</a>"},
      {"<a HREF='&#106;avascript:alert(1)'>x</a>", "<a>x</a>"},
      {"<a href=\"java&#x09;script:x\">x</a><a href=\"javascript&colon;x\">y</a>", "<a>x</a><a>y</a>"},
      {"<img src=data:image/png;base64,AAAA alt=\"i\"><img src=\"https://img.example/a.png\">",
       "<img alt=\"i\"><img src=\"https://img.example/a.png\">"},
      {"<form action=\"vbscript:x\"><button formaction=\"javascript:y\">b</button></form>", "<form><button>b</button></form>"},
      {"<img srcset=\"a.png 1x, javascript:x 2x\" src=\"a.png\">", "<img src=\"a.png\">"},
      {"<p>a<iframe src=\"https://evil.example\"><p>inside</p></iframe>b</p>", "<p>ab</p>"},
      {"<object data=\"x.swf\"><object><embed src=\"y\"></object>fallback</object>c", "c"},
      {"<embed src=\"https://x.example/a.swf\">d<EMBED/>e", "de"},
      {"<script>alert('<b>')</script>f", "f"},
      {"<p>1 < 2 &amp; 3 > 2</p><!-- <iframe> -->", "<p>1 < 2 &amp; 3 > 2</p><!-- <iframe> -->"},
  };
  // Rows with nothing to refuse must come back unchanged to the byte, including a bare less-than
  // sign and a comment that mentions an iframe.
  for (const auto& [html, expected] : cases) EXPECT_EQ(SanitizePastedHtml(html), expected) << html;
  // Only what was pasted is cleaned; the page's own markup stays as it is.
  EXPECT_EQ(TWebBrowserEditor::WrapPasteData("<a href=\"javascript:own()\">o</a><wb:pastedata><a href=\"javascript:x\">p</a>"
                                             "<iframe src=\"https://e.example\"></iframe></wb:pastedata>",
                                             "bp:cdata"),
            "<a href=\"javascript:own()\">o</a><bp:cdata><![CDATA[<a>p</a>]]></bp:cdata>");
}

TEST_F(WebBrowserEditorTest, PasteKeepsTheClipboardInsideMarkersAndPasteTextOnlyPastesText) {
  Show("<p>ab</p>");
  PlaceCaretBefore("b");
  // The first argument is the clipboard's plain text, the second its HTML. PasteWithMarker takes
  // the HTML, PasteTextOnly further down the text.
  Browser.SetClipboard("x", "<b>x</b>");
  Editor.PasteWithMarker();
  EXPECT_EQ(Browser.GetBodyHTML(), "<p>a<wb:pastedata><b>x</b></wb:pastedata>b</p>");
  // A second paste into the first one's content nests the markers: one section.
  PlaceCaretBefore("x");
  Browser.SetClipboard("y", "<i>y</i>");
  Editor.PasteWithMarker();
  EXPECT_EQ(TWebBrowserEditor::WrapPasteData(Browser.GetBodyHTML(), "bp:cdata"),
            "<p>a<bp:cdata><![CDATA[<b><i>y</i>x</b>]]></bp:cdata>b</p>");

  Show("<p>one two</p>");
  SelectText("two");
  Browser.SetClipboard("<b>plain</b>", "<i>rich</i>");
  Editor.PasteTextOnly();
  // The text replaces the selected word, and its angle brackets are escaped so that they show as
  // characters instead of making the word bold.
  EXPECT_EQ(Browser.GetBodyHTML(), "<p>one &lt;b&gt;plain&lt;/b&gt;</p>");
}

TEST_F(WebBrowserEditorTest, Hyperlinks) {
  const THyperlinkTexts texts{"External URL", "Enter the URL", "Enter Link Text", "Please enter the text of the link:"};
  struct TCase {
    const char* Name;
    const char* Select;  // nullptr: a caret before "two"
    std::vector<std::optional<std::string>> Answers;
    const char* Expected;
    size_t Questions;
  };
  const TCase cases[] = {
      {"selection", "two", {"example.com/a?b=1&c=\"2\""},
       "<p>one <a href=\"http://example.com/a?b=1&amp;c=%222%22\" target=\"_blank\">two</a></p>", 1},
      {"no selection", nullptr, {"", "https://x.example", "", "Site <1>"},
       "<p>one <a href=\"https://x.example\" target=\"_blank\">Site &lt;1&gt;</a>two</p>", 4},
      {"address cancelled", "two", {std::nullopt}, "<p>one two</p>", 1},
      {"text cancelled", nullptr, {"x.example", std::nullopt}, "<p>one two</p>", 2},
      {"script refused", "two", {"javascript:alert(1)", "x.example"},
       "<p>one <a href=\"http://x.example\" target=\"_blank\">two</a></p>", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Show("<p>one two</p>");
    if (c.Select)
      SelectText(c.Select);
    else
      PlaceCaretBefore("two");
    // The fixture's prompt is shared by all rows, so the count has to start from zero for each.
    Prompt.Asked.clear();
    Prompt.Answers.assign(c.Answers.begin(), c.Answers.end());
    Editor.InsertHyperlink(texts);
    EXPECT_EQ(Browser.GetBodyHTML(), c.Expected);
    EXPECT_EQ(Prompt.Asked.size(), c.Questions);
    // An answer left over would mean the editor stopped asking too early.
    EXPECT_TRUE(Prompt.Answers.empty());
  }
}

TEST_F(WebBrowserEditorTest, LinkAndImageCommandsAskForAnAddressAndImagesMustBeWebAddresses) {
  Prompt.Answers = {"x.example"};
  Editor.ExecCommand(ecCreateLink);
  EXPECT_EQ(Browser.Commands().back().Name, "CreateLink");
  EXPECT_EQ(Browser.Commands().back().Value, "http://x.example");
  // The editor has already asked for the address itself, so the browser must not show a dialog of
  // its own.
  EXPECT_FALSE(Browser.Commands().back().ShowUI);

  // The first two answers are refused with a message each and the third goes through, hence two
  // messages. The path /home/user/a.png would pass the link rule as a relative address; images
  // need a full web address.
  Prompt.Answers = {"file:///etc/passwd", "/home/user/a.png", "https://img.example/a.png"};
  Editor.ExecCommand(ecInsertImage);
  EXPECT_EQ(Prompt.Messages.size(), 2u);
  EXPECT_EQ(Browser.Commands().back().Value, "https://img.example/a.png");

  size_t before = Browser.Commands().size();
  Prompt.Answers = {std::nullopt};
  Editor.ExecCommand(ecInsertImage);
  // A cancelled question sends no command at all, not even one with an empty value.
  EXPECT_EQ(Browser.Commands().size(), before);
  Editor.ExecCommand(ecBold);
  EXPECT_EQ(Browser.Commands().back().Name, "Bold");
  EXPECT_TRUE(Browser.Commands().back().ShowUI);
}

TEST_F(WebBrowserEditorTest, SaveWritesLinesAndSaveAsOnTheBlankPageAsksForAFile) {
  fs::path file = fs::temp_directory_path() / ("editor-save-" + std::to_string(::getpid()) + ".htm");
  Show("<p>one</p>\n<p>two</p>");
  // No SaveFile is set yet, so the dialog counts as cancelled and SaveAs reports that nothing was
  // saved.
  EXPECT_FALSE(Editor.SaveAs());
  ASSERT_EQ(Prompt.Asked.size(), 1u);
  EXPECT_EQ(Prompt.Asked[0], "save ");  // about:blank is no file to start from
  Prompt.SaveFile = file.string();
  EXPECT_TRUE(Editor.SaveAs());
  // Binary mode keeps the line ends as written: the body's single line feed must have become a
  // carriage return and line feed, and the file must end with such a pair.
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_THAT(text.str(), ::testing::HasSubstr("<p>one</p>\r\n<p>two</p>"));
  EXPECT_EQ(text.str().substr(text.str().size() - 2), "\r\n");
  fs::remove(file);
  EXPECT_THROW(Editor.SaveToFile("/nonexistent-folder/x.htm"), EInOutError);

  // Only local addresses give a file name. The file scheme is cut off and percent escapes are
  // decoded, so %20 becomes a space.
  const std::pair<const char*, std::optional<std::string>> addresses[] = {
      {"about:blank", std::nullopt}, {"https://x.example/a.htm", std::nullopt},
      {"/tmp/a.htm", "/tmp/a.htm"}, {"file:///tmp/a%20b.htm", "/tmp/a b.htm"}};
  for (const auto& [address, expected] : addresses) EXPECT_EQ(TWebBrowserEditor::LocalFileOf(address), expected) << address;
}

// A browser that never gets a document.
class TStuckBrowser : public HeadlessBrowser {
public:
  bool HasDocument() const override { return false; }
  // Gives up at once instead of using the time it is given.
  bool WaitForDocument(int) override { return false; }
};

TEST(WebBrowserEditorWaitTest, ADocumentThatNeverComesIsAnErrorNotAHang) {
  TStuckBrowser browser;
  TWebBrowserEditor editor;
  editor.AttachBrowser(&browser);
  // Kept small so that any waiting the editor does by itself ends soon.
  editor.SetDocumentTimeout(50);
  try {
    editor.LoadHTML("<html><body>x</body></html>");
    // Reached only if LoadHTML returns. An exception of another type is not caught here and fails
    // the test as well.
    FAIL() << "no error";
  } catch (const EWebBrowserEditorError& error) {
    EXPECT_STREQ(error.what(), "The editor's page could not be loaded.");
  }
}

// A page that stops answering: every read raises the browser's timeout instead of giving an
// empty text, and a save leaves the file as it was.
TEST_F(WebBrowserEditorTest, ReadsOfAPageThatDoesNotAnswerRaiseAndTheSaveKeepsTheFile) {
  Show("<p>typed by the user</p>");
  const fs::path file = fs::temp_directory_path() / ("editor-stuck-" + std::to_string(::getpid()) + ".htm");
  // The temporary stream is closed at the end of this statement, so the old content is on disk
  // before the save is tried.
  std::ofstream(file, std::ios::binary) << "stored";
  Browser.SetUnresponsive(true);
  const std::pair<const char*, std::function<void()>> reads[] = {
      {"GetBodyInnerHTML", [&] { Editor.GetBodyInnerHTML(); }},
      {"GetHTML", [&] { Editor.GetHTML(); }},
      {"SaveToFile", [&] { Editor.SaveToFile(file.string()); }},
  };
  for (const auto& [name, read] : reads) ExpectTimeout(name, read, "The page did not answer within 5 s.");
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // Had the save opened the file for output before reading the page, the file would be empty now.
  EXPECT_EQ(text.str(), "stored");
  fs::remove(file);
  Browser.SetUnresponsive(false);
  EXPECT_EQ(Editor.GetBodyInnerHTML(), "<p>typed by the user</p>") << "the text stays in the editor";
}

TEST_F(WebBrowserEditorTest, FindAndPropertiesUseTheEditorsOwnDialogs) {
  Show("<p>Offer list</p>");
  // The first search finds its text and stays silent; the second does not and gives the one
  // message.
  Prompt.Answers = {"list", "missing"};
  Editor.ShowFindDialog();
  EXPECT_TRUE(Prompt.Messages.empty());
  Editor.ShowFindDialog();
  ASSERT_EQ(Prompt.Messages.size(), 1u);
  EXPECT_EQ(Prompt.Messages[0], "The text was not found.");
  Editor.ShowProperties();
  // The title is empty because the fixture's page has an empty head.
  EXPECT_EQ(Prompt.Messages[1], "Title: \r\nAddress: about:blank");
}

}  // namespace
