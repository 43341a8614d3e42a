/*
 * Runs the find-and-replace dialog against a headless browser, with a scripted prompt answering in
 * place of a user. A test puts HTML in the browser, queues the dialogs it expects in order, then
 * calls Execute; the queued script clicks the form's real buttons while the dialog counts as open.
 * Results are read back from three places: the browser's HTML and selection, the engine state held
 * by the form, and the prompt's record of calls. Expectations have to be queued before Execute,
 * because the script runs inside that call.
 */
#include "client/documents/ui/UnitFormFindReplace.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>

#include "client/shell/ui/UnitLongLivedForms.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// Members are destroyed in reverse order, so the form goes first, while the browser and the prompt
// it worked with still exist. Scope has to follow Prompt because it is built from it.
class FindReplaceTest : public ::testing::Test {
protected:
  void SetUp() override {
    Browser.LoadHTML("<html><head></head><body></body></html>", "");
    Form = CreateForm<TFormFindReplace>();
    Form->Reset();
  }
  void Show(const std::string& body) { Browser.SetBodyHTML(body); }
  // Presets the boxes before Execute. A non-empty find text makes Execute search before it shows
  // the dialog, which changes how many button presses a script needs.
  void Set(const std::string& find, const std::string& replace, bool wholeWord = false, bool matchCase = false) {
    Form->EditFind->setText(QString::fromStdString(find));
    Form->EditReplace->setText(QString::fromStdString(replace));
    Form->CheckBoxWholeWord->setChecked(wholeWord);
    Form->CheckBoxMatchCase->setChecked(matchCase);
  }
  // Runs the dialog on the browser with the presses of the script; the dialog's result.
  void Run(const std::function<void(TFormFindReplace&)>& presses) {
    // The script returns mrNone, so the outcome comes from the buttons it pressed. It holds the
    // presses by reference and must therefore be used up by the Execute call below, before Run
    // returns.
    Prompt.ExpectModal("TFormFindReplace", [&](IModalForm&) {
      presses(*Form);
      return mrNone;
    });
    Form->Execute(Browser);
  }

  TScriptedQuarnelPrompt Prompt;
  TQuarnelPromptScope Scope{Prompt};
  HeadlessBrowser Browser;
  std::unique_ptr<TFormFindReplace> Form;
};

// Replace alternates between two steps: with nothing selected it finds and selects, with an
// occurrence selected it replaces it and leaves the selection empty. Three presses thus give find,
// replace, find, hence FindCount 2 and ReplaceCount 1.
TEST_F(FindReplaceTest, ReplacePressedThreeTimesSelectsReplacesAndSelectsTheNext) {
  Show("<p>cat dog cat</p>");
  int found = 0;
  Form->State().OnFound = [&] { ++found; };
  std::vector<std::string> seen;
  Run([&](TFormFindReplace& form) {
    form.EditFind->setText("cat");
    form.EditReplace->setText("cow");
    for (int i = 0; i < 3; ++i) {
      form.ButtonReplace->Click();
      // One snapshot per press, as selection, bar, body, so a wrong step shows up at the press
      // where it happened.
      seen.push_back(Browser.SelectionText() + "|" + Browser.GetBodyHTML());
    }
    form.ButtonCancel->Click();
  });
  const std::vector<std::string> expected = {"cat|<p>cat dog cat</p>", "|<p>cow dog cat</p>", "cat|<p>cow dog cat</p>"};
  EXPECT_EQ(seen, expected);
  const TFindReplaceEngine& state = Form->State();
  EXPECT_EQ(state.FindCount, 2);
  EXPECT_EQ(state.ReplaceCount, 1);
  EXPECT_TRUE(state.Replaced);
  EXPECT_TRUE(state.Cancelled);
  EXPECT_EQ(found, 2);
  EXPECT_EQ(Browser.ScrolledText(), "cat");
  EXPECT_TRUE(Prompt.Done());
}

// Of the four occurrences the one under contenteditable="false" is left alone, which gives a
// ReplaceCount of 3. The replacement itself contains the search text, so the search has to go on
// after the inserted "cats"; searching it again would find "cat" without end.
TEST_F(FindReplaceTest, ReplaceAllSkipsProtectedPartsPassesItsOwnTextAndCloses) {
  Show("<p>cat <b>cat</b></p><div contenteditable=\"false\"><span>cat</span></div><p>concat</p>");
  bool closedByItself = false;
  Run([&](TFormFindReplace& form) {
    form.EditFind->setText("cat");
    form.EditReplace->setText("cats");
    form.ButtonReplaceAll->Click();
    // Replace All closes the dialog with mrCancel, yet the state's Cancelled stays false. Callers
    // have to tell the two apart by the state, not by the modal result.
    closedByItself = form.ModalResult() == mrCancel;
  });
  EXPECT_TRUE(closedByItself);
  EXPECT_EQ(Browser.GetBodyHTML(),
            "<p>cats <b>cats</b></p><div contenteditable=\"false\"><span>cat</span></div><p>concats</p>");
  EXPECT_EQ(Form->State().ReplaceCount, 3);
  EXPECT_TRUE(Form->State().ReplaceAllRequested);
  EXPECT_FALSE(Form->State().Cancelled);
}

// What the user types as the replacement is text, whether replaced once or all at once.
TEST_F(FindReplaceTest, TheReplacementGoesInAsTextNeverAsMarkup) {
  const std::string typed = "<img src=x onerror=alert(1)> & co";
  const std::string shown = "&lt;img src=x onerror=alert(1)&gt; &amp; co";
  for (const bool all : {false, true}) {
    // Each round needs a new form. One kept from the first round would still hold "cat" in its
    // find box, and Execute would then search before the script made its first press.
    Form = CreateForm<TFormFindReplace>();
    Form->Reset();
    Show("<p>cat</p>");
    Run([&](TFormFindReplace& form) {
      form.EditFind->setText("cat");
      form.EditReplace->setText(QString::fromStdString(typed));
      if (all) {
        form.ButtonReplaceAll->Click();
        return;
      }
      // The first press only selects the occurrence; the second one replaces it.
      form.ButtonReplace->Click();
      form.ButtonReplace->Click();
      form.ButtonCancel->Click();
    });
    EXPECT_EQ(Browser.GetBodyHTML(), "<p>" + shown + "</p>") << (all ? "Replace All" : "Replace");
  }
}

// The search does stop at protected text; it is the replacement that is refused. The refusal
// clears the selection, leaves the HTML as it was and does not raise ReplaceCount.
TEST_F(FindReplaceTest, ReplaceOnAProtectedSelectionIsRefusedWithAMessage) {
  Show("<div contenteditable=\"false\"><span>cat</span></div>");
  Set("cat", "dog");
  // The preset text runs the first step, which selects the occurrence, before the dialog shows.
  Prompt.ExpectModal("TFormFindReplace", [&](IModalForm&) {
    EXPECT_EQ(Browser.SelectionText(), "cat");
    Form->ButtonReplace->Click();
    EXPECT_EQ(Browser.SelectionText(), "");
    Form->ButtonCancel->Click();
    return mrNone;
  });
  // Queued after the modal because the message comes up while the modal's script is running.
  Prompt.ExpectMessageDlg("not editable", mrOk);
  Form->Execute(Browser);
  EXPECT_EQ(Browser.GetBodyHTML(), "<div contenteditable=\"false\"><span>cat</span></div>");
  EXPECT_EQ(Form->State().ReplaceCount, 0);
  EXPECT_TRUE(Prompt.Done());
}

TEST_F(FindReplaceTest, MatchCaseAndWholeWord) {
  struct TCase {
    const char* Find;
    bool WholeWord;
    bool MatchCase;
    const char* Expected;
  };
  // Expected holds the body before and after. With both options off, "Word" also matches inside
  // "sword", giving "sX X X"; whole word spares "sword", match case spares the other spelling, and
  // both together leave a single match.
  const TCase cases[] = {
      {"Word", false, true, "<p>sword word Word</p>|<p>sword word X</p>"},
      {"Word", false, false, "<p>sword word Word</p>|<p>sX X X</p>"},
      {"word", true, false, "<p>sword word Word</p>|<p>sword X X</p>"},
      {"word", true, true, "<p>sword word Word</p>|<p>sword X Word</p>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Find + std::string(c.WholeWord ? " whole" : "") + (c.MatchCase ? " case" : ""));
    Show("<p>sword word Word</p>");
    Form->Reset();
    Set(c.Find, "X", c.WholeWord, c.MatchCase);
    std::string before = Browser.GetBodyHTML();
    Form->State().Mode = TFindReplaceEngine::fmReplaceAll;
    Form->Execute(Browser);  // a preset Replace All runs without the dialog
    EXPECT_EQ(before + "|" + Browser.GetBodyHTML(), c.Expected);
  }
  // No prompt call at all proves that none of the four runs opened the dialog.
  EXPECT_TRUE(Prompt.Calls.empty());
}

// The count is set to 4 beforehand to show that a search without a hit neither raises nor clears
// it. Counts run on from part to part, so Execute must not reset them.
TEST_F(FindReplaceTest, APresetTextMissingFromThePartReturnsAtOnce) {
  Show("<p>nothing here</p>");
  Set("cat", "");
  Form->State().FindCount = 4;
  Form->Execute(Browser);
  EXPECT_TRUE(Prompt.Calls.empty());
  EXPECT_EQ(Form->State().FindCount, 4);
}

TEST_F(FindReplaceTest, CancelWithNothingFoundAndTheButtonsFollowTheFindText) {
  Show("<p>text</p>");
  Run([&](TFormFindReplace& form) {
    // Blanks and tabs alone count as no search text, while " x " further down is enough to enable
    // the buttons.
    for (const char* text : {"", "   ", "\t"}) {
      form.EditFind->setText(text);
      EXPECT_FALSE(form.ButtonFindNext->isEnabled()) << "'" << text << "'";
      EXPECT_FALSE(form.ButtonReplace->isEnabled());
      EXPECT_FALSE(form.ButtonReplaceAll->isEnabled());
    }
    form.EditFind->setText(" x ");
    EXPECT_TRUE(form.ButtonFindNext->isEnabled());
    EXPECT_TRUE(form.ButtonReplaceAll->isEnabled());
    form.ButtonCancel->Click();
  });
  EXPECT_TRUE(Form->State().Cancelled);
  EXPECT_EQ(Form->State().FindCount, 0);
}

// The callers' protocol over three parts: Find Next through the first two, Replace All in the
// second starts again from the first part, and every part is replaced and written back.
TEST_F(FindReplaceTest, TheCallersProtocolOverThreePartsWithAReplaceAllRestart) {
  std::vector<std::string> parts = {"<p>cat one</p>", "<p>two cat cat</p>", "<p>three cat</p>"};
  Set("", "dog");
  // First part (empty find box, so the dialog shows): the user types the text, Find Next finds
  // the one occurrence, the next Find Next finds no more and closes the dialog.
  Prompt.ExpectModal("TFormFindReplace", [&](IModalForm&) {
    Form->EditFind->setText("cat");
    Form->ButtonFindNext->Click();
    Form->ButtonFindNext->Click();
    return mrNone;
  });
  // Second part: the preset step found the first occurrence; Find Next the second, then Replace All.
  Prompt.ExpectModal("TFormFindReplace", [&](IModalForm&) {
    Form->ButtonFindNext->Click();
    Form->ButtonReplaceAll->Click();
    return mrNone;
  });
  FindReplaceInParts(*Form, Browser, parts);
  const std::vector<std::string> expected = {"<p>dog one</p>", "<p>two dog dog</p>", "<p>three dog</p>"};
  EXPECT_EQ(parts, expected);
  // One occurrence in the first part, two in the second and one in the third make 4. FindCount
  // stays at 3, one from the first part and two from the second, since Replace All does not add to
  // it.
  EXPECT_EQ(Form->State().ReplaceCount, 4);
  EXPECT_EQ(Form->State().FindCount, 3);
  EXPECT_FALSE(Form->State().Cancelled);
  EXPECT_FALSE(Form->State().ReplaceAllRequested);
  EXPECT_TRUE(Prompt.Done());

  // Cancel in the second part stops the pass there.
  parts = {"<p>cat</p>", "<p>cat</p>", "<p>cat</p>"};
  // The box must be empty again, or the first part would be searched before its dialog opened and
  // the script's two presses would no longer fit.
  Form->EditFind->clear();
  Prompt.ExpectModal("TFormFindReplace", [&](IModalForm&) {
    Form->EditFind->setText("cat");
    Form->ButtonFindNext->Click();
    Form->ButtonFindNext->Click();
    return mrNone;
  });
  Prompt.ExpectModal("TFormFindReplace", [&](IModalForm&) {
    Form->ButtonCancel->Click();
    return mrNone;
  });
  FindReplaceInParts(*Form, Browser, parts);
  EXPECT_TRUE(Form->State().Cancelled);
  // One find in the first part and the preset one in the second. The earlier pass ended at 3, so
  // the counts start anew with each pass. No third modal is queued, because the cancel ends the
  // pass before the third part.
  EXPECT_EQ(Form->State().FindCount, 2);
  EXPECT_TRUE(Prompt.Done());
}

TEST(FindReplaceStartUpTest, TheLongLivedFormIsTheDialogOnceInstalled) {
  InstallFindReplaceForm();
  {
    // The form lives only as long as this object: installing registers how to make it, this object
    // creates it, and after the block the accessor gives null again.
    TLongLivedForms forms;
    ASSERT_NE(FindReplaceForm(), nullptr);
    EXPECT_EQ(FindReplaceForm()->Caption(), "Find and Replace");
    EXPECT_FALSE(FindReplaceForm()->isVisible());
  }
  EXPECT_EQ(FindReplaceForm(), nullptr);
  // The factory is global state, so it is taken out again for the tests that follow.
  SetFindReplaceFormFactory(nullptr);
}

}  // namespace
