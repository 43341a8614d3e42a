// The clause editor frame on the headless browser: its private page folders, loading before and
// after the page is ready, what reaches the page, the action states and the keys in read-only
// mode and inside placeholders, the text style box; and the clause text editor's round trip.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QKeyEvent>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "client/contractdocs/UnitContractClauseTextBinding.h"
#include "client/contractdocs/UnitQVTextStyle.h"
#include "client/contractdocs/ui/UnitContractClauseTextEditor.h"
#include "client/contractdocs/ui/UnitFrameTinyMCE.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "platform/os/Folders.h"
#include "platform/ui/UnitActions.h"
#include "tests/client/contractdocs/ClauseTreeTestSupport.h"
#include "tests/client/contractdocs/ui/FakeEditorPage.h"
#include "tests/client/core/DataObjectTestSupport.h"
#include "tests/client/core/PermissionTestSupport.h"

namespace fs = std::filesystem;

namespace {

using namespace contractdocs_ui_test;

// Both folder names are appended directly to GWebRootFolder, so that value has to end in a
// separator. InitializeFiles takes the page folder first and the library folder second; both are
// plain strings, so a swap would still compile.
std::string PageFolder() { return GWebRootFolder + "FrameTinyMCE/contractclause"; }
std::string LibraryFolder() { return GWebRootFolder + "FrameTinyMCE/tiny_mce"; }

// Gives a frame whose files are prepared but which has no page yet. A test still has to attach a
// TFakeEditorPage and set its Ready before the frame's poll can find an editor. InitializeFiles
// must run before any content is set, because SetHTML throws on a frame without it.
std::unique_ptr<TFrameTinyMCE> NewFrame() {
  auto frame = std::make_unique<TFrameTinyMCE>(nullptr, HeadlessFactory());
  frame->InitializeFiles(PageFolder(), LibraryFolder());
  return frame;
}

// A path that cannot be opened reads as an empty string instead of failing. A check that some text
// is absent would then hold for a missing file too, so the test below pairs each such check with
// one for text that must be there.
std::string Read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The order is part of the fixture: Body gets index 0 and Heading1 index 1. The tests rely on it
// for the class names style_0 and style_1, for the combo box's index and for the page's Matches
// list. Body is filled before the second Add, so its reference is not used after the list has
// grown.
TTextStyles TwoStyles() {
  TTextStyles styles;
  TTextStyle& body = styles.Add();
  body.Name = "Body";
  body.FontName = "Arial";
  body.Size = 11;
  body.IsDefault = true;
  styles.Add().Name = "Heading1";
  return styles;
}

TEST(FrameTinyMCE, EachFrameHasItsOwnPageFolderWhichGoesWithIt) {
  const std::string base = GetTempFolder();
  // With number 1 taken, the two frames have to go on to 2 and 3. The exact names expected below
  // hold only while the temp folder has no other leftovers with those numbers.
  fs::create_directories(base + "FrameTinyMCE_1");  // left behind by an earlier run
  // Declared outside the block, so that the paths are still known once both frames are destroyed.
  std::string first, second;
  {
    auto a = NewFrame();
    auto b = NewFrame();
    first = a->TemporaryFolder();
    second = b->TemporaryFolder();
    EXPECT_EQ(first, base + "FrameTinyMCE_2/");
    EXPECT_EQ(second, base + "FrameTinyMCE_3/");
    EXPECT_EQ(a->PageFileName(), first + "FrameTinyMCE.html");
    // The page is read back from disk: the directory placeholder must have been filled in, and the
    // script path must lead into this frame's own folder instead of the shared LibraryFolder.
    const std::string page = Read(a->PageFileName());
    EXPECT_EQ(page.find("%TinyMCEDirectory%"), std::string::npos);
    EXPECT_NE(page.find(first + "tiny_mce/tiny_mce.js"), std::string::npos) << "the library beside the page";
    EXPECT_TRUE(fs::exists(first + "tiny_mce/tiny_mce.js"));
    EXPECT_TRUE(fs::exists(first + "FrameTinyMCE.js"));
    TTextStyles styles = TwoStyles();
    // The font name tries to close its rule and open another. The rule for Heading1 must still be
    // written while the url( part is gone, so the check cannot pass by the style being left out as
    // a whole.
    styles.GetItem(1).FontName = "Arial; } body { background: url(http://x/)";
    a->SetTextStyles(styles);
    const std::string css = Read(first + "custom_content.css");
    EXPECT_NE(css.find(".Heading1 {"), std::string::npos);
    EXPECT_EQ(css.find("url("), std::string::npos) << "a font name from the service ends no rule";
  }
  // Both destructors have run at the end of the block. A frame removes only the folder it made, so
  // the one created at the top is still there and the test has to delete it itself.
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(second));
  EXPECT_TRUE(fs::exists(base + "FrameTinyMCE_1")) << "another's folder stays";
  fs::remove_all(base + "FrameTinyMCE_1");
}

TEST(FrameTinyMCE, LoadingWaitsForTheEditorAndTheContentIsCleaned) {
  // Built without NewFrame, so InitializeFiles never runs and SetHTML has to throw. FAIL() returns
  // from the test after recording the failure, so the catch below sees only the frame's own
  // exception.
  TFrameTinyMCE unprepared(nullptr, HeadlessFactory());
  try {
    unprepared.SetHTML("<p>x</p>");
    FAIL();
  } catch (const EFrameTinyMCEError& e) {
    EXPECT_STREQ(e.what(), SErrorNoTemporaryDirectory);
  }
  auto frame = NewFrame();
  TFakeEditorPage page;
  // The page is attached but its Ready is still false, so the first poll finds a browser without
  // an editor in it.
  page.Attach(*frame);
  frame->SetTextStyles(TwoStyles());
  int loaded = 0;
  frame->OnEditorLoaded = [&](TFrameTinyMCE*) { ++loaded; };
  // The onclick attribute, the script element with its content and the iframe have to go, while
  // the text, the double quotes and the line break stay. The quotes and the break are in the
  // sample because they must also survive the trip to the page unchanged.
  frame->SetHTML("<p onclick=\"steal()\">Hello <script>alert(1)</script>\"world\"\r\n</p><iframe src=\"x\"></iframe>");
  EXPECT_FALSE(frame->PageReady());
  EXPECT_EQ(frame->GetHTML(), "<p>Hello \"world\"\r\n</p>") << "no editor yet: the text it is to show";
  // The timer's handler is called directly, so that each poll happens at a known point of the test
  // instead of after a real interval.
  frame->TimerActionsTimer();
  EXPECT_FALSE(frame->PageReady()) << "the page's editor is not there yet";
  page.Ready = true;
  frame->TimerActionsTimer();
  ASSERT_TRUE(frame->PageReady());
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(page.Content(), "<p>Hello \"world\"\r\n</p>");
  EXPECT_EQ(frame->GetHTML(), "<p>Hello \"world\"\r\n</p>");
  // Styles set before the editor exists are held back and registered once it is there, in list
  // order. The second argument is built from the index, not from the name, so Heading1 at index 1
  // becomes style_1.
  EXPECT_EQ(page.CallsOf("RegisterCustomStyle"),
            (std::vector<std::string>{"RegisterCustomStyle(\"Body\", \"style_0\")", "RegisterCustomStyle(\"Heading1\", \"style_1\")"}));
  // Later content goes straight to the page.
  frame->SetHTML("<p>Next</p>");
  EXPECT_EQ(page.Content(), "<p>Next</p>");
  // One more poll with the editor still there leaves the count at 1: the event marks the change to
  // ready and is not repeated while the page stays ready.
  frame->TimerActionsTimer();
  EXPECT_EQ(loaded, 1);
}

TEST(FrameTinyMCE, ScriptCallsQuoteTheirArguments) {
  EXPECT_EQ(TFrameTinyMCE::ScriptCall("F", {}), "F()");
  EXPECT_EQ(TFrameTinyMCE::ScriptCall("InsertContractField", {"Amount", "Amount \"due\""}),
            "InsertContractField(\"Amount\", \"Amount \\\"due\\\"\")");
  // The backslash is doubled, CR and LF become their two-character escapes, and the less-than sign
  // of the closing script tag becomes \x3C, because an HTML parser ends an inline script at that
  // tag even inside a string.
  EXPECT_EQ(TFrameTinyMCE::ScriptStringLiteral("a\\b\r\nc</script>"), "\"a\\\\b\\r\\nc\\x3C/script>\"");
  // The bytes E2 80 A8 are U+2028 in UTF-8, a line separator that older JavaScript engines do not
  // accept inside a string literal, so it has to be written as an escape.
  EXPECT_EQ(TFrameTinyMCE::ScriptStringLiteral("x\xE2\x80\xA8y"), "\"x\\u2028y\"");
  // The round trip mixes what needs escaping, with U+2029 among it, and an accented letter of two
  // UTF-8 bytes. DecodeLiteral must give back the very same bytes.
  const std::string text = "back\\slash \"quote\" \r\n <tag> \xE2\x80\xA9 \xC3\xA9";
  EXPECT_EQ(DecodeLiteral(TFrameTinyMCE::ScriptStringLiteral(text)), text);
}

TEST(FrameTinyMCE, ActionsFollowTheEditorReadOnlyModeAndPlaceholders) {
  auto frame = NewFrame();
  TFakeEditorPage page;
  page.Attach(*frame);
  frame->SetTextStyles(TwoStyles());
  frame->SetHTML("<p>x</p>");
  // Starts as true, so that the later check for false cannot pass on the initial value; the
  // handler has to have been called in read-only mode.
  bool lastEditable = true;
  frame->OnUpdateActions = [&](TFrameTinyMCE*, bool, bool editable) { lastEditable = editable; };
  frame->TimerActionsTimer();
  EXPECT_FALSE(frame->ActionBold->Enabled()) << "no editor";
  page.Ready = true;
  frame->TimerActionsTimer();
  EXPECT_TRUE(frame->ActionBold->Enabled());
  EXPECT_TRUE(frame->ActionBold->Checked());
  EXPECT_FALSE(frame->ActionItalic->Checked());
  EXPECT_FALSE(frame->ActionCopy->Enabled()) << "nothing selected";
  EXPECT_FALSE(frame->ActionInsertRowAfter->Enabled()) << "not in a table";
  page.InTable = true;
  // A collapsed selection is a bare caret with nothing to copy. Setting this to false is what
  // enables ActionCopy, while InTable enables the row action.
  page.Collapsed = false;
  frame->TimerActionsTimer();
  EXPECT_TRUE(frame->ActionInsertRowAfter->Enabled());
  EXPECT_TRUE(frame->ActionCopy->Enabled());
  EXPECT_EQ(frame->ComboBoxTextStyle->currentIndex(), 0) << "no style matches: the default one";
  // Matches holds one answer for each style, in list order. With none true the box shows the
  // default style's index 0, with both true it shows -1 because no single style fits, and with
  // only the second true it shows 1.
  page.Matches = {true, true};
  frame->TimerActionsTimer();
  EXPECT_EQ(frame->ComboBoxTextStyle->currentIndex(), -1) << "two styles match: none";
  page.Matches = {false, true};
  frame->TimerActionsTimer();
  EXPECT_EQ(frame->ComboBoxTextStyle->currentIndex(), 1);

  // The page still reports a table and a selection, so it is read-only mode alone that disables
  // the listed actions.
  frame->SetReadOnly(true);
  frame->TimerActionsTimer();
  EXPECT_FALSE(lastEditable);
  for (TAction* action : {frame->ActionBold, frame->ActionInsertRowAfter, frame->ActionUndo, frame->ActionRedo,
                          frame->ActionPaste})
    EXPECT_FALSE(action->Enabled()) << action->Name();
  EXPECT_TRUE(frame->ActionCopy->Enabled()) << "copy follows the selection";
  // Taken after the poll, so that the comparison below covers just the three keys. A result of
  // true from TranslateAccelerator means the key is used up, and here that has to happen without a
  // script being run. Of the three flags the second one is Ctrl.
  const size_t scripts = page.Browser->Scripts().size();
  EXPECT_TRUE(frame->TranslateAccelerator(Qt::Key_Backspace, false, false, false));
  EXPECT_TRUE(frame->TranslateAccelerator(Qt::Key_C, false, true, false)) << "Ctrl+C is swallowed too";
  EXPECT_TRUE(frame->TranslateAccelerator(Qt::Key_A, false, false, false));
  EXPECT_EQ(page.Browser->Scripts().size(), scripts) << "nothing reaches the page";

  // Read-only mode has to be off again first, otherwise it and not the placeholder would explain
  // the disabled action and the swallowed letter.
  frame->SetReadOnly(false);
  page.NonEditable = true;
  frame->TimerActionsTimer();
  EXPECT_FALSE(frame->ActionBold->Enabled()) << "the caret in a placeholder";
  EXPECT_TRUE(frame->TranslateAccelerator(Qt::Key_X, false, false, false)) << "letters are swallowed";
  EXPECT_FALSE(frame->TranslateAccelerator(Qt::Key_Home, false, false, false)) << "Home still moves the caret";
  // Backspace gives true like a swallowed letter, yet it is acted on: the page is told to delete
  // the placeholder. The check looks at the last script, so nothing else may be run between the
  // key and the check.
  EXPECT_TRUE(frame->TranslateAccelerator(Qt::Key_Backspace, false, false, false));
  EXPECT_NE(page.Browser->Scripts().back().find("DeleteSelectedNonEditableContent()"), std::string::npos);
  page.NonEditable = false;
  frame->TimerActionsTimer();
  EXPECT_FALSE(frame->TranslateAccelerator(Qt::Key_X, false, false, false)) << "typing reaches the page";
  // Ctrl+B is used up by the frame and comes out as an editor command, whereas the plain X before
  // it gives false and is left to the page.
  EXPECT_TRUE(frame->TranslateAccelerator(Qt::Key_B, false, true, false));
  EXPECT_NE(page.Browser->Scripts().back().find("execCommand(\"Bold\")"), std::string::npos);
}

using ClauseTextEditor = dataobject_test::TDataObjectTest;

TEST_F(ClauseTextEditor, AClauseLoadsAndComesBackAsStored) {
  using namespace clause_tree_test;
  // The reference already reads II., the number of the second clause in the template below, and
  // the placeholder already has its non-editable class. Loading therefore has nothing to change,
  // and the texts can be compared as whole strings.
  const std::string stored =
      "<p>The supplier keeps <span class=\"mceNonEditable mce_ContractField_ContractName\">%ContractName%</span> "
      "private; see <span class=\"mce_ClauseReference_2\">II.</span>.</p><ul><li>one</li></ul>";
  auto documentTemplate = Template({TextClause("1", stored), TextClause("2", "<p>b</p>")});
  TFrameTinyMCE frame(nullptr, HeadlessFactory());
  // Declared after the frame it works on, so that it is destroyed before it.
  TContractClauseTextEditor editor(frame);
  editor.RequestLibrary = [] { return TQVContractClauseLibrary::Create(); };
  TFakeEditorPage page;
  page.Attach(frame);
  editor.Bind(documentTemplate.get(), nullptr, nullptr);
  TQVContractClause& clause = documentTemplate->GetRootClause().GetSubClauses().GetList().GetItem(0).GetClause();
  // The clause is set while the page is not ready. Its text waits in the frame until the poll
  // below finds the editor and hands it over.
  editor.SetClause(&clause);
  EXPECT_TRUE(frame.isEnabled());
  page.Ready = true;
  frame.TimerActionsTimer();
  EXPECT_EQ(page.Content(), stored) << "the reference already carries its number";
  EXPECT_EQ(editor.GetEditorText(), stored);

  // A page that does not answer, or whose editor went away, gives no text: the save fails with
  // the cause and the clause keeps what it had; the poll goes on without an error.
  const auto storedText = [&] { return TContractClauseTextBinding::CurrentVariation(clause).GetClauseText().GetAsString(); };
  // Here the editor is loaded but the browser stays silent. SaveText passes the timeout on to its
  // caller, while the poll has to absorb it and merely switch the actions off.
  page.Browser->SetUnresponsive(true);
  EXPECT_THROW(editor.SaveText(), EBrowserTimeout);
  EXPECT_NO_THROW(frame.TimerActionsTimer());
  EXPECT_FALSE(frame.ActionBold->Enabled()) << "nothing is offered on a page that does not answer";
  // The second failure is a different one: the browser answers again, but there is no editor to
  // give a text. That must not be taken for an empty clause. ADD_FAILURE, unlike FAIL, lets the
  // test go on to the check of the stored text.
  page.Browser->SetUnresponsive(false);
  page.Ready = false;
  try {
    editor.SaveText();
    ADD_FAILURE() << "an empty text was taken";
  } catch (const EFrameTinyMCEError& error) {
    EXPECT_STREQ(error.what(), SErrorEditorNoContent);
  }
  EXPECT_EQ(storedText(), stored);
  page.Ready = true;

  // A clause with two variations loads nothing and stays disabled.
  clause.GetVariations().AddVariation().GetName().SetAsString("second");
  editor.SetClause(&clause);
  EXPECT_FALSE(frame.isEnabled());
  // Read after the second variation was added, so it is the text of whichever variation is current
  // now. SaveText on the disabled editor has to return without an exception and leave that text
  // alone.
  const std::string before = TContractClauseTextBinding::CurrentVariation(clause).GetClauseText().GetAsString();
  editor.SaveText();
  EXPECT_EQ(TContractClauseTextBinding::CurrentVariation(clause).GetClauseText().GetAsString(), before);
}


// A new clause's text starts as a paragraph in the subdomain's default text style, so that what
// is typed carries it; a stored clause without text stays as it was.
TEST_F(ClauseTextEditor, ANewClauseStartsInTheDefaultTextStyle) {
  using namespace clause_tree_test;
  auto documentTemplate = Template({TextClause("1", "")});
  TFrameTinyMCE frame(nullptr, HeadlessFactory());
  TContractClauseTextEditor editor(frame);
  editor.RequestLibrary = [] { return TQVContractClauseLibrary::Create(); };
  // Note stands first and Body carries the default flag, so a paragraph in Body shows that the
  // flag decides and not the position in the list.
  editor.RequestTextStyles = [] {
    return TQVDataObjectFactory::CreateObjectFromXML<TQVTextStyles>(
        permission_test::WithQn("<qn:textstyles><qn:textstyle name=\"Note\" isitalic=\"1\"/><qn:textstyle name=\"Body\" "
                                "fontname=\"Liberation Serif\" size=\"11\" isdefault=\"1\"/></qn:textstyles>"),
        true);
  };
  // Done before a clause is set, so that the default style is known when the new clause's first
  // paragraph is made.
  editor.LoadTextStyles();
  TFakeEditorPage page;
  page.Attach(frame);
  editor.Bind(documentTemplate.get(), nullptr, nullptr);
  // Created on its own instead of taken from the template, so it counts as new, in contrast to the
  // template's clause used further down.
  std::unique_ptr<TQVContractClause> added = TQVContractClause::Create();
  added->GetContractClauseTypeID().SetValue(cctClause);
  editor.SetClause(added.get());
  page.Ready = true;
  frame.TimerActionsTimer();
  EXPECT_NE(page.Content().find("<p class=\"Body\">"), std::string::npos) << page.Content();
  TQVContractClause& stored = documentTemplate->GetRootClause().GetSubClauses().GetList().GetItem(0).GetClause();
  // Guards the contrast: both clauses have no text, and only IsNew tells them apart. If this one
  // counted as new as well, the empty content expected below would be the wrong thing to ask for.
  ASSERT_FALSE(stored.IsNew());
  editor.SetClause(&stored);
  frame.TimerActionsTimer();
  EXPECT_EQ(page.Content(), "");
}

}  // namespace
