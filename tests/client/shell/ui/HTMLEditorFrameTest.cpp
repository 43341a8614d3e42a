/*
 * Runs the HTML editor frame, its modal prompt and its key handling against a HeadlessBrowser, so
 * the tests set command states, selections and clipboard themselves. Dialogs are answered from a
 * script: a test queues the expected input box, form or message first, triggers the action, and
 * then asks the prompt whether the script was used up. Frame tests share one fixture that builds a
 * fresh frame and browser for each test. The prompt and key tests build their own objects, the
 * latter without a frame.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>

#include "client/shell/ui/UnitFormHTMLEditorPrompt.h"
#include "client/shell/ui/UnitFormSpelling.h"
#include "client/shell/ui/UnitFrameHTMLEditor.h"
#include "client/shell/ui/UnitHTMLEditorActions.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitQuarnelPrompt.h"

using ::testing::HasSubstr;

namespace {

// The factory ignores the parent widget it is handed. Passing it to a frame is what makes the
// casts from Browser() to HeadlessBrowser valid in these tests; with another factory those
// unchecked casts would be wrong.
TFrameBrowserFactory Headless() {
  return [](QWidget*) { return std::make_unique<HeadlessBrowser>(); };
}

class HTMLEditorFrameTest : public ::testing::Test {
protected:
  void SetUp() override {
    Host = std::make_unique<QWidget>();
    Frame = CreateFrame<TFrameHTMLEditor>(Host.get(), Headless());
    Browser = static_cast<HeadlessBrowser*>(Frame->Browser());
  }
  TScriptedQuarnelPrompt Prompt;
  // Members are destroyed in reverse order, so Host and its widgets go first, then the scope, and
  // Prompt last. Moving Host above these two would tear the frame down after the scripted prompt
  // had gone.
  TQuarnelPromptScope Scope{Prompt};
  std::unique_ptr<QWidget> Host;
  // Frame and Browser are plain pointers that the fixture does not delete; they must not be used
  // after Host is gone.
  TFrameHTMLEditor* Frame = nullptr;
  HeadlessBrowser* Browser = nullptr;
};

TEST_F(HTMLEditorFrameTest, StartsReadOnlyOnTheDefaultPageAndCommandsNeedEditing) {
  EXPECT_THAT(Browser->GetDocumentHTML(), HasSubstr("font-family: Verdana, Tahoma, Arial, Helvetica; font-size: 10pt"));
  EXPECT_FALSE(Frame->Editor().IsDesignMode());
  THTMLEditorActions& actions = Frame->Actions();
  // The second flag drives Enabled and the third Checked: Italic differs from Bold in the third
  // alone and ends up enabled but unchecked, while Underline differs from Italic in the second
  // alone and ends up disabled.
  Browser->SetCommandState("Bold", {true, true, true, {}});
  Browser->SetCommandState("Italic", {true, true, false, {}});
  Browser->SetCommandState("Underline", {true, false, false, {}});
  Frame->ActionList->UpdateActions();
  // Bold's own state would allow it; being read-only overrides that.
  EXPECT_FALSE(actions.ActionBold->Enabled());
  EXPECT_FALSE(actions.ActionHyperlink->Enabled());

  Frame->SetReadOnly(false);
  Frame->ActionList->UpdateActions();
  EXPECT_TRUE(actions.ActionBold->Enabled());
  EXPECT_TRUE(actions.ActionBold->Checked());
  EXPECT_TRUE(actions.ActionItalic->Enabled());
  EXPECT_FALSE(actions.ActionItalic->Checked());
  EXPECT_FALSE(actions.ActionUnderline->Enabled());
  EXPECT_TRUE(actions.ActionHyperlink->Enabled());  // follows Bold
  EXPECT_TRUE(actions.ActionIncreaseSize->Enabled());
  EXPECT_FALSE(actions.ActionPaste->Enabled());      // no state for Paste: unsupported
  EXPECT_TRUE(Frame->ActionSpellCheck->Enabled());

  // A new document keeps design mode; an empty text is the default page.
  Frame->SetHTML("<html><body><p>whole</p></body></html>");
  EXPECT_TRUE(Frame->Editor().IsDesignMode());
  EXPECT_EQ(Frame->GetHTML(), "<p>whole</p>");
  Frame->SetHTML("");
  EXPECT_THAT(Browser->GetDocumentHTML(), HasSubstr("Verdana"));
  // The default page counts as empty text, so its styling does not leak into what the caller reads
  // back.
  EXPECT_EQ(Frame->GetHTML(), "");
  EXPECT_EQ(TFrameHTMLEditor::WrapHTML("<b>x</b>").find("<b>x</b></body>") != std::string::npos, true);
}

TEST_F(HTMLEditorFrameTest, HyperlinkAndPasteTextOnlyActions) {
  Frame->SetReadOnly(false);
  Browser->SetCommandState("Bold", {true, true, false, {}});
  Browser->SetCommandState("Paste", {true, true, false, {}});
  Frame->SetHTML(TFrameHTMLEditor::WrapHTML("<p>one two</p>"));
  auto range = Browser->CreateTextRange(TTextRangeSource::trBody);
  range->FindText("two", 100000, 0);
  range->Select();
  Prompt.ExpectInputQuery("URL of the link", true, "www.example.com");
  EXPECT_TRUE(Frame->Actions().ActionHyperlink->Execute());
  EXPECT_EQ(Frame->GetHTML(), "<p>one <a href=\"http://www.example.com\" target=\"_blank\">two</a></p>");
  ASSERT_FALSE(Prompt.Calls.empty());
  EXPECT_EQ(Prompt.Calls[0].Caption, "External URL");

  // The link has changed the document, so a new range is taken from the body before searching
  // again.
  range = Browser->CreateTextRange(TTextRangeSource::trBody);
  range->FindText("one", 100000, 0);
  range->Select();
  // The first argument is the plain text, the second the HTML. The paste takes the plain one and
  // escapes its angle brackets, so the tags show up as literal characters.
  Browser->SetClipboard("<i>1</i>", "<i>rich</i>");
  EXPECT_TRUE(Frame->Actions().ActionPasteTextOnly->Execute());
  EXPECT_THAT(Frame->GetHTML(), HasSubstr("<p>&lt;i&gt;1&lt;/i&gt; <a"));
  EXPECT_TRUE(Browser->Focused());
  EXPECT_TRUE(Prompt.Done());
}

TEST_F(HTMLEditorFrameTest, TemplateFieldsAreNotReportedAndTheEndIsShown) {
  Frame->SetHTML(TFrameHTMLEditor::WrapHTML("<p>Dear %Fristname%, Fristname</p>"));
  std::vector<std::string> asked;
  // The word occurs twice in the page, but the one between percent signs is a template field and
  // is skipped, so a single modal call is scripted and one word is collected.
  Prompt.ExpectModal("TFormSpelling", [&](IModalForm&) {
    TFormSpelling* dialog = Frame->SpellingDialog();
    asked.push_back(dialog->EditWord->text().toStdString());
    EXPECT_GT(dialog->ListSuggestions->count(), 0);
    dialog->ButtonIgnore->Click();
    return mrNone;
  });
  Prompt.ExpectMessageDlg("Spell check is complete.", mrOk);
  Frame->ActionCheckSpellingExecute();
  EXPECT_EQ(asked, (std::vector<std::string>{"Fristname"}));
  EXPECT_TRUE(Prompt.Done());

  // Cancelled: no closing message.
  Prompt.ExpectModal("TFormSpelling", [&](IModalForm&) {
    Frame->SpellingDialog()->ButtonCancel->Click();
    return mrNone;
  });
  // No message box is scripted for this run, so a closing message would turn up in
  // Prompt.Unexpected.
  Frame->ActionCheckSpellingExecute();
  EXPECT_TRUE(Prompt.Done());
  EXPECT_TRUE(Prompt.Unexpected.empty());
}

TEST(HTMLEditorPromptTest, ReturnsTheEditedBodyOnOKOnly) {
  TScriptedQuarnelPrompt prompt;
  TQuarnelPromptScope scope(prompt);
  auto form = CreateForm<TFormHTMLEditorPrompt>(nullptr, Headless());
  EXPECT_EQ(form->Caption(), "Editor");
  auto* browser = static_cast<HeadlessBrowser*>(form->FrameHTMLEditor->Browser());
  prompt.ExpectModal("TFormHTMLEditorPrompt", [&](IModalForm&) {
    EXPECT_TRUE(browser->IsDesignMode());
    browser->SetBodyHTML("<p>edited</p>");
    form->ButtonOK->Click();
    // The handler returns mrNone because the button click has already set the outcome: Execute
    // gives true after OK and false after Cancel.
    return mrNone;
  });
  // The second argument is the read-only flag: false puts the browser in design mode, true leaves
  // it out.
  EXPECT_TRUE(form->Execute(TFrameHTMLEditor::WrapHTML("<p>before</p>"), false));
  EXPECT_EQ(form->GetHTML(), "<p>edited</p>");

  prompt.ExpectModal("TFormHTMLEditorPrompt", [&](IModalForm&) {
    EXPECT_FALSE(browser->IsDesignMode());
    form->ButtonCancel->Click();
    return mrNone;
  });
  EXPECT_FALSE(form->Execute("<html><body><p>read only</p></body></html>", true));
  EXPECT_TRUE(prompt.Done());
}

}  // namespace

namespace {

TEST(HTMLEditorKeysTest, PasteKeysAndTabLeaveTheBrowserAndOtherKeysGoOn) {
  // Declared first and so destroyed last: the stack objects below that are given it go before it,
  // and a QWidget deletes the children still attached, which is what frees view and inner.
  QWidget owner;
  TActionList list(&owner);
  HeadlessBrowser browser;
  TWebBrowserEditor editor;
  editor.AttachBrowser(&browser);
  THTMLEditorActions actions(&owner, &list, editor, {});
  auto* view = new QWidget(&owner);
  std::vector<bool> tabs;
  actions.InstallKeys(view, [&](bool backwards) { tabs.push_back(backwards); });
  auto* inner = new QWidget(view);  // the input widget a browser makes later
  TPopupMenu menu(&owner);
  actions.ReplaceContextMenu(&menu);

  browser.LoadHTML("<html><body><p>one</p></body></html>", "");
  auto range = browser.CreateTextRange(TTextRangeSource::trBody);
  range->FindText("one", 100000, 0);
  range->Select();
  browser.SetCommandState("Paste", {true, true, false, {}});
  browser.SetClipboard("two", "");
  auto send = [&](QWidget* target, int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
    return press.isAccepted();
  };
  // This goes to inner, which did not exist when InstallKeys ran, so the keys must also be caught
  // on children added later. Ctrl+T replaces the selected "one" with the clipboard text.
  send(inner, Qt::Key_T, Qt::ControlModifier);
  EXPECT_EQ(browser.GetBodyHTML(), "<p>two</p>");
  send(inner, Qt::Key_Tab, Qt::NoModifier);
  send(view, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(tabs, (std::vector<bool>{false, true}));
  // A plain letter is not one of the handled keys, so the body stays as the paste left it.
  send(inner, Qt::Key_A, Qt::NoModifier);
  EXPECT_EQ(browser.GetBodyHTML(), "<p>two</p>");
  EXPECT_TRUE(browser.ContextMenu(5, 5));
  menu.hide();
}

}  // namespace
