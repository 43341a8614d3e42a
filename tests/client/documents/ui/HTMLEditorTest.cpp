/*
 * Exercises the HTML editor form and its derived form on a headless browser, with file, message
 * and modal dialogs answered by a scripted prompt. The tests set the body, execute the form's
 * actions as a menu would, and check the saved file, the HTML and the modal outcome. The same Save
 * action behaves in three ways: it asks for a name on the blank page, writes in place for an
 * opened file, and closes with OK when the form runs as a prompt. The last test covers which words
 * the spelling check passes over, first as a plain rule on ancestor lists and then through the
 * real dialog.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QLineEdit>

#include <filesystem>
#include <fstream>

#include "client/documents/ui/UnitFormQuarnelHTMLEditor.h"
#include "client/shell/ui/UnitFormSpelling.h"
#include "client/shell/ui/UnitHTMLEditorActions.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

TFrameBrowserFactory Headless() {
  return [](QWidget*) { return std::make_unique<HeadlessBrowser>(); };
}

// Browser is a plain pointer to an object the form owns, so it is valid only while Form lives. The
// cast holds because the factory passed in creates a HeadlessBrowser.
class HTMLEditorTest : public ::testing::Test {
protected:
  void SetUp() override {
    Form = CreateForm<TFormHTMLEditor>(nullptr, Headless());
    Browser = static_cast<HeadlessBrowser*>(Form->Browser());
  }
  TScriptedQuarnelPrompt Prompt;
  TQuarnelPromptScope Scope{Prompt};
  std::unique_ptr<TFormHTMLEditor> Form;
  HeadlessBrowser* Browser = nullptr;
};

TEST_F(HTMLEditorTest, OpensTheBlankPageAndSaveThereAsksForAFile) {
  EXPECT_EQ(Form->FileName(), "about:blank");
  EXPECT_EQ(Form->Caption(), "Editor -- about:blank");
  Form->SetBodyHTML("<p>text</p>");
  // Save on the blank page must not write a file called "about:blank": it is Save As.
  Prompt.ExpectFileNameCancel();
  Form->ActionSave->Execute();
  EXPECT_FALSE(fs::exists("about:blank"));
  // The process id in the name keeps test runs going on at the same time from sharing a file.
  fs::path file = fs::temp_directory_path() / ("html-editor-" + std::to_string(::getpid()) + ".htm");
  Prompt.ExpectFileName(file.string());
  Form->ActionSave->Execute();
  ASSERT_TRUE(fs::exists(file));
  EXPECT_TRUE(Prompt.Done());
  EXPECT_TRUE(Prompt.Calls.back().Save);

  // A local file is saved in place (pages of the browser come from its web root).
  Browser->SetWebRootFolder(file.parent_path().string());
  Form->Open(file.string());
  EXPECT_EQ(Form->Caption(), "Editor -- " + file.string());
  Form->SetBodyHTML("<p>changed</p>");
  // No file name is queued here, so this save has to go to the opened path without asking.
  Form->ActionSave->Execute();
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_THAT(text, HasSubstr("<p>changed</p>"));
  EXPECT_TRUE(Prompt.Done());
  fs::remove(file);
}

// In prompt mode Save writes no file: it ends the dialog so that Execute returns true, and the
// edited body stays readable in the form. Exit ends it with false.
TEST_F(HTMLEditorTest, PromptModeSavesByClosingWithOK) {
  Prompt.ExpectModal("TFormHTMLEditor", [&](IModalForm&) {
    EXPECT_TRUE(Form->PromptMode());
    Form->SetBodyHTML("<p>edited</p>");
    Form->ActionSave->Execute();
    return mrNone;
  });
  EXPECT_TRUE(Form->Execute());
  EXPECT_EQ(Form->GetBodyHTML(), "<p>edited</p>");
  Prompt.ExpectModal("TFormHTMLEditor", [&](IModalForm&) {
    Form->ActionExit->Execute();
    return mrNone;
  });
  EXPECT_FALSE(Form->Execute());
  EXPECT_TRUE(Prompt.Done());
}

TEST_F(HTMLEditorTest, HelpContentsOnlyWithTheCallersEventAndPasteKeepsMarkers) {
  Form->ActionList->UpdateActions();
  EXPECT_FALSE(Form->ActionHelpContents->Enabled());
  int help = 0;
  // The action is enabled only while this event is set. Execute succeeds right after the
  // assignment, with no UpdateActions call in between.
  Form->OnHelpContents = [&] { ++help; };
  EXPECT_TRUE(Form->ActionHelpContents->Execute());
  EXPECT_EQ(help, 1);
  EXPECT_FALSE(Form->ActionFind->Visible());

  Form->SetBodyHTML("<p>ab</p>");
  // Collapsing the found "b" to its start puts the caret between "a" and "b", which is where the
  // pasted text must appear.
  auto range = Browser->CreateTextRange(TTextRangeSource::trBody);
  range->FindText("b", 100000, 0);
  range->Collapse(true);
  range->Select();
  Browser->SetCommandState("Paste", {true, true, false, {}});
  Browser->SetClipboard("x", "<b>x</b>");
  EXPECT_TRUE(Form->EditActions().ActionPaste->Execute());
  // The paste leaves markers in the body, and WrapPasteData turns what they enclose into a CDATA
  // section under the given tag. The HTML form of the clipboard is used here, not the plain "x".
  EXPECT_EQ(TFormHTMLEditor::WrapPasteData(Form->GetBodyHTML(), "bp:cdata"),
            "<p>a<bp:cdata><![CDATA[<b>x</b>]]></bp:cdata>b</p>");
  EXPECT_THROW(Form->ActionExportToWord->Execute(), EQuarnelError);
}

// Ancestors are listed from the innermost element outwards. A word is checked only if some
// ancestor has the class "edit", in either letter case, and none has "field", even when the field
// lies outside the edit element as in the last case.
TEST(QuarnelHTMLEditorTest, OnlyWordsInsideEditAndOutsideFieldAreChecked) {
  auto element = [](const char* tag, const char* className) {
    TRangeElement e;
    e.TagName = tag;
    if (*className) e.Attributes.emplace_back("class", className);
    return e;
  };
  struct TCase {
    std::vector<TRangeElement> Ancestors;
    bool Ignored;
  };
  const TCase cases[] = {
      {{element("span", "field"), element("div", "edit"), element("body", "")}, true},
      {{element("p", ""), element("body", "")}, true},
      {{element("b", ""), element("div", "EDIT"), element("body", "")}, false},
      {{element("div", "edit"), element("td", "field"), element("body", "")}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(TFormQuarnelHTMLEditor::IgnoreOutsideEditFields(c.Ancestors), c.Ignored);

  TScriptedQuarnelPrompt prompt;
  TQuarnelPromptScope scope(prompt);
  auto form = CreateForm<TFormQuarnelHTMLEditor>(nullptr, Headless());
  // The misspelling occurs three times, but only the first lies inside "edit" and outside "field",
  // so the dialog must come up once.
  form->SetBodyHTML("<div class=\"edit\">wrold <span class=\"field\">wrold</span></div><p>wrold</p>");
  int asked = 0;
  prompt.ExpectModal("TFormSpelling", [&](IModalForm&) {
    ++asked;
    form->SpellingDialog()->ButtonIgnore->Click();
    return mrNone;
  });
  prompt.ExpectMessageDlg("complete", mrOk);
  EXPECT_TRUE(form->CheckSpelling(true));
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(prompt.Done());

  prompt.ExpectModal("TFormQuarnelHTMLEditor", [&](IModalForm&) {
    EXPECT_EQ(form->ActionSave->Caption(), "Save Changes and Exit");
    EXPECT_EQ(form->ActionExit->Caption(), "Exit without Saving Changes");
    return mrCancel;
  });
  EXPECT_FALSE(form->Execute());
}

}  // namespace
