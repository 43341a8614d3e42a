// The shared dialogs under the offscreen platform, each run through the scripted prompt: the wait
// form and its nesting, the password prompt, the problems list, the multiple-messages dialog,
// the debug viewer, the module host windows and the about box.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQVSharedDataObjects.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelServerUI.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/shell/ui/UnitFormAbout.h"
#include "client/shell/ui/UnitFormDebugViewer.h"
#include "client/shell/ui/UnitFormQVContractManagement.h"
#include "client/shell/ui/UnitFormQVExceptions.h"
#include "client/shell/ui/UnitFormQVSupplierPerformanceManagement.h"
#include "client/shell/ui/UnitFormWait.h"
#include "client/shell/ui/UnitModuleFrames.h"
#include "client/shell/ui/UnitMultipleMessagesDialog.h"
#include "client/shell/ui/UnitPasswordDialog.h"
#include "client/shell/ui/UnitQuarnelShellUtilitiesUI.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/os/Registry.h"
#include "platform/ui/UnitControls.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps every byte, so the callers can compare CRLF line ends exactly. A file that
// cannot be opened gives an empty string rather than an error, so a missing file shows up as a
// failed text comparison.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A text as a text box holds it.
std::string Lf(const std::string& text) { return StringReplace(text, "\r\n", "\n", rfReplaceAll); }

// Runs the call and returns the message of the std::exception it throws. The result is empty when
// nothing is thrown, so comparing it with an expected message also fails if the call simply
// succeeds. Exceptions of other types pass through.
template <class F>
std::string Failure(F&& call) {
  try {
    call();
  } catch (const std::exception& error) {
    return error.what();
  }
  return {};
}

// A scripted prompt, a settings store and a folder of the test's own.
class DialogTest : public UiTest {
protected:
  DialogTest() {
    // The process id keeps test processes that run side by side in separate folders. Ids are
    // reused, so what an earlier process may have left under the same name is removed first.
    FFolder = fs::temp_directory_path() / ("shared-dialogs-" + std::to_string(::getpid()));
    fs::remove_all(FFolder);
    fs::create_directories(FFolder);
    // The value is copied into a string before setenv below, because that call may invalidate the
    // pointer getenv returned. The flag tells an unset variable from an empty one, which the
    // destructor needs to restore the right state.
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    FHadConfig = saved != nullptr;
    if (saved) FSavedConfig = saved;
    setenv("XDG_CONFIG_HOME", (FFolder / "config").c_str(), 1);
    // Stands in for opening a file or address: it records the address in Opened and reports
    // success, so no outside program starts. The lambda holds this, so the destructor has to take
    // it out again before the fixture is gone.
    SetShellOpenLauncher([this](const std::string& address, std::string&) {
      Opened.push_back(address);
      return true;
    });
  }
  ~DialogTest() override {
    SetShellOpenLauncher({});
    // Export and save tests put their paths on the list of files written by the client. Emptying
    // it keeps one test's paths from being known in the next.
    ForgetClientWrittenFiles();
    // Windows that close themselves go at the next deferred delete.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (FHadConfig) {
      setenv("XDG_CONFIG_HOME", FSavedConfig.c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    fs::remove_all(FFolder);
  }
  std::string Path(const std::string& name) const { return (FFolder / name).string(); }

  // Searches the list of live forms for the first one that is a T or derives from it, and returns
  // null when there is none. Tests use it to reach forms that a function under test created
  // itself, and to prove that such a form is gone. The pointer is only borrowed.
  template <class T>
  static T* FindForm() {
    for (TForm* form : TForm::Forms())
      if (auto* found = qobject_cast<T*>(form)) return found;
    return nullptr;
  }

  // Addresses passed to the launcher, in call order. It stays empty as long as nothing was opened.
  std::vector<std::string> Opened;

private:
  fs::path FFolder;
  std::string FSavedConfig;
  bool FHadConfig = false;
};

// ---- Wait form ----------------------------------------------------------------------------------

TEST_F(DialogTest, WaitFormShowsItsTextAnimationAndProgress) {
  auto form = CreateForm<TFormWait>();
  // The fourth argument picks the animation and the last one decides whether the progress bar
  // shows: 4 gives aviCopyFiles here, and 0 further down gives aviNone.
  form->ShowWait("Busy", "Loading the project...", 4, true);
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(form->IsModal());
  EXPECT_EQ(form->Caption(), "Busy");
  EXPECT_EQ(Str(form->LabelText->text()), "Loading the project...");
  EXPECT_TRUE(form->LabelText->wordWrap());
  EXPECT_TRUE(form->ProgressBar->isVisible());
  EXPECT_EQ(form->ProgressBar->Position(), 0);
  EXPECT_EQ(form->Animate->CommonAVI(), TCommonAVI::aviCopyFiles);
  EXPECT_TRUE(form->Animate->Active());
  EXPECT_EQ(form->Animate->x(), (form->ClientWidth() - TAnimate::AnimationWidth) / 2);

  form->SetProgressMin(0);
  form->SetProgressMax(10);
  form->SetProgressPosition(7);
  EXPECT_EQ(form->ProgressBar->Max(), 10);
  EXPECT_EQ(form->ProgressBar->Position(), 7);
  form->SetMessageText("Almost done");
  EXPECT_EQ(Str(form->LabelText->text()), "Almost done");

  // Showing the same form again has to wipe the earlier run: the bar stood at 7 of 10 and must be
  // back at 0 and hidden, and the animation must be gone.
  form->ShowWait("Again", "Text", 0, false);
  EXPECT_FALSE(form->ProgressBar->isVisible());
  EXPECT_EQ(form->ProgressBar->Position(), 0);
  EXPECT_EQ(form->Animate->CommonAVI(), TCommonAVI::aviNone);
}

// Each show adds a level to GWaitFormCount and each hide takes one off; the form disappears only
// when the count reaches 0. Here the count goes 1, 2, then 1 with the form still visible, then 0.
TEST_F(DialogTest, TheSharedWaitFormNestsAndGoesWithTheLastLevel) {
  TSharedWaitForm& wait = ShowWaitForm("Please Wait", "Outer", true, 2);
  ShowWaitForm("Please Wait", "Inner");
  EXPECT_EQ(GWaitFormCount, 2);
  EXPECT_TRUE(Prompt.WaitVisible);
  EXPECT_EQ(Prompt.WaitText, "Inner");
  EXPECT_FALSE(Prompt.WaitProgressVisible) << "every call passes its own arguments";
  // The reference came from the outer call, yet it still drives the form while the inner level is
  // showing. The position is recorded even though the inner call hid the bar.
  wait.SetProgressPosition(3);
  EXPECT_EQ(Prompt.WaitProgressPosition, 3);

  HideWaitForm();
  EXPECT_TRUE(Prompt.WaitVisible);
  HideWaitForm();
  EXPECT_FALSE(Prompt.WaitVisible);
  EXPECT_EQ(GWaitFormCount, 0);
  // The count must stop at 0. If it fell to -1, the next show would only bring it back to 0 and
  // the levels would no longer match the calls.
  HideWaitForm();
  EXPECT_EQ(GWaitFormCount, 0) << "one hide too many changes nothing";

  ShowWaitForm("a", "b");
  ShowWaitForm("a", "c");
  // Two levels are open at this point, and this one call drops both, whatever the depth.
  HideWaitFormCompletely();
  EXPECT_EQ(GWaitFormCount, 0);
  EXPECT_FALSE(Prompt.WaitVisible);
}

TEST_F(DialogTest, TheQtPromptShowsTheShellsWaitForm) {
  TQtPrompt qtPrompt;
  InstallFormWait(qtPrompt);
  // The scope is declared after the prompt it refers to, so it is destroyed first and never
  // outlives it.
  TQuarnelPromptScope scope(qtPrompt);
  ShowWaitForm("Please Wait", "Through the prompt", false, 1);
  TFormWait* form = FindForm<TFormWait>();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(Str(form->LabelText->text()), "Through the prompt");
  EXPECT_EQ(form->Animate->CommonAVI(), TCommonAVI::aviFindFolder);
  HideWaitForm();
  // The last hide takes the form off the form list at once; no deferred delete is sent in between.
  EXPECT_EQ(FindForm<TFormWait>(), nullptr);
}

TEST_F(DialogTest, ExportAsksForAFileAndWritesTheNodesXml) {
  const TXMLNode node = LoadXML("<qn:lots xmlns:qn=\"quarnel-node-2.2\"><qn:lot id=\"1\"/></qn:lots>");
  Prompt.ExpectFileName(Path("lots.csv"));
  // The last argument selects the file filter: 1 offers CSV first, and 0 in the second call offers
  // XML first. It does not change the content, since the CSV file below still holds the node's XML
  // plus a final CRLF.
  EXPECT_TRUE(ExportXmlToFile(node, "", 1));
  const TPromptCall& call = Prompt.Calls.back();
  EXPECT_EQ(call.Kind, TPromptKind::pkFileName);
  EXPECT_TRUE(call.Save);
  EXPECT_EQ(call.Text, "Export");
  EXPECT_EQ(call.Filter, "CSV Files (*.csv)|*.csv|All Files (*.*)|*.*");
  EXPECT_EQ(ReadFile(Path("lots.csv")), node.Xml() + "\r\n");
  EXPECT_TRUE(IsClientWrittenFile(Path("lots.csv")));

  // A cancelled file dialog makes the export return false, but the prompt still logs the call, so
  // its filter can be checked.
  Prompt.ExpectFileNameCancel();
  EXPECT_FALSE(ExportXmlToFile(node, "", 0));
  EXPECT_EQ(Prompt.Calls.back().Filter, "XML Files (*.xml)|*.xml|All Files (*.*)|*.*");
}

// ---- Password dialog ------------------------------------------------------------------------------

TEST_F(DialogTest, PasswordDialogFollowsTheSaveState) {
  // One row holds the state passed in, what the user does with the box, how the box must look, and
  // the state that must come back through the same variable.
  struct TCase {
    int SaveState;
    bool Check;  // what the user leaves the box at
    bool BoxShown;
    bool BoxChecked;
    int Result;
  };
  // Row one starts as saved, so the box is ticked; the user clears it and the state becomes not
  // saved. Row two is the reverse. In row three the box is hidden and disabled, so even though the
  // script ticks it, the state stays not offered.
  const TCase cases[] = {
      {PasswordSaveStateSaved, false, true, true, PasswordSaveStateNotSaved},
      {PasswordSaveStateNotSaved, true, true, false, PasswordSaveStateSaved},
      {PasswordSaveStateNotOffered, true, false, false, PasswordSaveStateNotOffered},
  };
  for (const TCase& c : cases) {
    auto dialog = CreateForm<TPasswordDialog>();
    // The script is queued before Execute and runs inside it, while the dialog is shown.
    // Visibility has to be checked there, because a Qt widget reports itself visible only when its
    // window is too.
    Prompt.ExpectModal("TPasswordDialog", [&](IModalForm&) {
      EXPECT_EQ(Str(dialog->EditPassword->text()), "old");
      EXPECT_EQ(dialog->EditPassword->echoMode(), QLineEdit::Password);
      EXPECT_EQ(dialog->CheckBoxSavePassword->isVisible(), c.BoxShown);
      EXPECT_EQ(dialog->CheckBoxSavePassword->isEnabled(), c.BoxShown);
      EXPECT_EQ(dialog->CheckBoxSavePassword->isChecked(), c.BoxChecked);
      EXPECT_EQ(dialog->focusWidget(), dialog->EditPassword);
      dialog->EditPassword->setText("new");
      dialog->CheckBoxSavePassword->setChecked(c.Check);
      dialog->ButtonOK->click();
      // Returning mrNone leaves the result to the button clicked just above. Scripts that return
      // another value end the dialog with that value, without a click.
      return mrNone;
    });
    std::string password = "old";
    int saveState = c.SaveState;
    EXPECT_TRUE(dialog->Execute(password, saveState));
    EXPECT_EQ(password, "new");
    EXPECT_EQ(saveState, c.Result);
  }
}

TEST_F(DialogTest, PasswordPromptsSetTheLabelAndCancelKeepsThePassword) {
  auto dialog = CreateForm<TPasswordDialog>();
  EXPECT_EQ(dialog->Caption(), "Password Dialog");
  EXPECT_EQ(Str(dialog->LabelPassword->text()), "Please enter your password to continue:");
  Prompt.ExpectModal("TPasswordDialog", [&](IModalForm&) {
    EXPECT_EQ(Str(dialog->LabelPassword->text()), "Your password has timed out");
    EXPECT_FALSE(dialog->CheckBoxSavePassword->isVisible());
    dialog->EditPassword->setText("typed");
    dialog->ButtonCancel->click();
    return mrNone;
  });
  // Execute writes to the caller's variable only when the dialog is accepted. After Cancel the
  // text "typed" is dropped and "kept" remains.
  std::string password = "kept";
  EXPECT_FALSE(dialog->ExecutePromptNoSave("Your password has timed out", password));
  EXPECT_EQ(password, "kept");

  Prompt.ExpectModal("TPasswordDialog", [](IModalForm&) { return mrOk; });
  EXPECT_TRUE(dialog->ExecuteNoSave(password));
}

// ---- Problems dialog ------------------------------------------------------------------------------

TEST_F(DialogTest, ProblemsDialogShowsTheMessageAndOneLinePerDatum) {
  // The namespace declarations are a global shared by the whole test program, so the old value is
  // kept and put back at the end. They are set, and the data classes registered, before the
  // factory parses the XML below.
  const std::string savedNamespaces = GQVDataObjectXMLNamespaces;
  GQVDataObjectXMLNamespaces = QuarnelDataNamespaceDeclarations;
  RegisterSharedDataObjects();
  auto exception = TQVDataObjectFactory::CreateObjectFromXML<TQVException>(
      "<qn:exception xmlns:qn=\"quarnel-node-2.2\" message=\"The bid could not be saved.\"><qn:exceptiondata>"
      "<qn:string value=\"Lot 1 has no price\"/><qn:string value=\"Lot 2 has no quantity\"/></qn:exceptiondata>"
      "</qn:exception>",
      true);
  auto form = CreateForm<TFormQVExceptions>();
  Prompt.ExpectModal("TFormQVExceptions", [&](IModalForm&) {
    EXPECT_EQ(form->Caption(), "Validation");
    EXPECT_EQ(Str(form->LabelExceptionMessage->text()), "The bid could not be saved.");
    // Each string datum becomes a line of its own, with a break between lines and none after the
    // last.
    EXPECT_EQ(Str(form->MemoExceptionData->toPlainText()), "Lot 1 has no price\nLot 2 has no quantity");
    EXPECT_TRUE(form->MemoExceptionData->isReadOnly());
    form->ButtonFinish->click();
    return mrNone;
  });
  EXPECT_EQ(form->Execute("Validation", *exception), mrOk);
  GQVDataObjectXMLNamespaces = savedNamespaces;
}

// ---- Multiple messages --------------------------------------------------------------------------

TEST_F(DialogTest, AnEmptyListShowsOneEmptyMessage) {
  TMultipleMessages messages;
  auto dialog = CreateForm<TFormMultipleMessagesDialog>();
  Prompt.ExpectModal("TFormMultipleMessagesDialog", [&](IModalForm&) {
    EXPECT_EQ(dialog->Caption(), "Message");
    EXPECT_EQ(Str(dialog->MemoMessages->toPlainText()), "");
    EXPECT_FALSE(dialog->ButtonPreviousMessage->isEnabled());
    EXPECT_FALSE(dialog->ButtonNextMessage->isEnabled());
    EXPECT_TRUE(dialog->ButtonOK->isVisible());
    EXPECT_FALSE(dialog->ButtonCancel->isVisible());
    return mrOk;
  });
  EXPECT_EQ(dialog->Execute(messages, "Before", MultipleMessagesButtonOK, "", "After"), mrOk);
  // Execute adds an empty message to the caller's own list when it has none, so the count goes
  // from 0 to 1. The empty title passed above is replaced by "Message".
  EXPECT_EQ(messages.Count(), 1);
  EXPECT_EQ(Str(dialog->LabelPreMessage->text()), "Before");
  EXPECT_EQ(Str(dialog->LabelPostMessage->text()), "After");
}

TEST_F(DialogTest, MessagesArePagedAndCopiedTogether) {
  TMultipleMessages messages;
  EXPECT_EQ(messages.Add("First"), 0);
  EXPECT_EQ(messages.Add("Second"), 1);
  EXPECT_EQ(messages.Add("Third"), 2);
  // Add returned 0, 1 and 2, so 3 is the first index past the end, and the error names the index
  // asked for.
  EXPECT_EQ(Failure([&] { messages.Get(3); }), "List index out of bounds (3)");
  auto dialog = CreateForm<TFormMultipleMessagesDialog>();
  Prompt.ExpectModal("TFormMultipleMessagesDialog", [&](IModalForm&) {
    EXPECT_EQ(dialog->Caption(), "Problems");
    EXPECT_EQ(Str(dialog->MemoMessages->toPlainText()), "First");
    EXPECT_FALSE(dialog->ButtonPreviousMessage->isEnabled());
    EXPECT_TRUE(dialog->ButtonNextMessage->isEnabled());
    // Two clicks go from index 0 to 2, the last message, where Next is disabled and Previous
    // enabled. One step back then shows "Second" at index 1.
    dialog->ButtonNextMessage->click();
    dialog->ButtonNextMessage->click();
    EXPECT_EQ(dialog->MessageIndex(), 2);
    EXPECT_EQ(Str(dialog->MemoMessages->toPlainText()), "Third");
    EXPECT_TRUE(dialog->ButtonPreviousMessage->isEnabled());
    EXPECT_FALSE(dialog->ButtonNextMessage->isEnabled());
    dialog->ButtonPreviousMessage->click();
    EXPECT_EQ(Str(dialog->MemoMessages->toPlainText()), "Second");
    EXPECT_TRUE(dialog->ButtonCopyAll->isEnabled());
    dialog->ButtonCopyAll->click();
    dialog->ButtonNo->click();
    return mrNone;
  });
  EXPECT_EQ(dialog->Execute(messages, "", MultipleMessagesButtonYes | MultipleMessagesButtonNo, "Problems", ""), mrNo);
  // Copy All takes every message in list order, whichever page is showing, and ends each one with
  // CRLF, the last included.
  EXPECT_EQ(Str(QGuiApplication::clipboard()->text()), "First\r\nSecond\r\nThird\r\n");
}

TEST_F(DialogTest, VisibleButtonsAreCentred18PixelsApart) {
  TMultipleMessages messages;
  messages.Add("x");
  auto dialog = CreateForm<TFormMultipleMessagesDialog>();
  Prompt.ExpectModal("TFormMultipleMessagesDialog", [&](IModalForm&) {
    EXPECT_FALSE(dialog->ButtonOK->isVisible());
    EXPECT_FALSE(dialog->ButtonCancel->isVisible());
    // The row is the visible buttons plus an 18 pixel gap, centred in the panel. With buttons 75
    // wide and a panel of 400, the row is 168 wide, Yes starts at 116 and No at 209. Hidden
    // buttons take no room.
    const int total = dialog->ButtonYes->width() + 18 + dialog->ButtonNo->width();
    EXPECT_EQ(dialog->ButtonYes->x(), (dialog->PanelButtons->width() - total) / 2);
    EXPECT_EQ(dialog->ButtonNo->x(), dialog->ButtonYes->x() + dialog->ButtonYes->width() + 18);
    // Again after a resize.
    dialog->resize(dialog->width() + 101, dialog->height());
    EXPECT_EQ(dialog->ButtonYes->x(), (dialog->PanelButtons->width() - total) / 2);
    return mrYes;
  });
  // The mask 6 is 2 + 4, the bits of Yes and No, so OK and Cancel stay hidden. The mask 15 below
  // has all four bits set and shows all four buttons.
  EXPECT_EQ(dialog->Execute(messages, "", 6, "", ""), mrYes);

  // A form narrower than its four buttons is widened to them.
  auto narrow = CreateForm<TFormMultipleMessagesDialog>();
  // The minimum size is lifted first; otherwise Qt would hold the form at it and the resize to 100
  // would not make the form too narrow.
  narrow->setMinimumSize(0, 0);
  narrow->resize(100, narrow->height());
  Prompt.ExpectModal("TFormMultipleMessagesDialog", [&](IModalForm&) {
    // Four buttons have three gaps between them: at 75 pixels each that is 300 + 54 = 354. The
    // form has to grow from 100 to at least this, or the row would start left of the panel's edge.
    const int total = 4 * narrow->ButtonOK->width() + 3 * 18;
    EXPECT_GE(narrow->ClientWidth(), total);
    EXPECT_EQ(narrow->ButtonOK->x(), (narrow->PanelButtons->width() - total) / 2);
    EXPECT_EQ(narrow->ButtonCancel->x() + narrow->ButtonCancel->width(),
              narrow->ButtonOK->x() + total);
    return mrCancel;
  });
  EXPECT_EQ(narrow->Execute(messages, "", 15, "", ""), mrCancel);

  // Number 1 is Yes and 4 is already past the last of the four buttons, so the numbers run from 0
  // to 3. Any dialog serves here, since only the lookup is tested.
  EXPECT_EQ(Failure([&] { narrow->ButtonOfNumber(4); }), "Undefined button");
  EXPECT_EQ(narrow->ButtonOfNumber(1), narrow->ButtonYes);
}

// ---- Debug viewer -------------------------------------------------------------------------------

TEST_F(DialogTest, ViewerOfANodeSuggestsItsNameAndShowsItFormatted) {
  const TXMLNode node = LoadXML("<qn:event xmlns:qn=\"quarnel-node-2.2\"><qn:lot id=\"1\"/></qn:event>");
  Prompt.ExpectModal("TFormDebugViewer", [&](IModalForm& modal) {
    // The viewer is created inside the function under test, so the script can reach it only
    // through its argument. The cast to a reference throws if some other form was shown.
    auto& viewer = dynamic_cast<TFormDebugViewer&>(modal);
    EXPECT_EQ(viewer.Caption(), "Event");
    // With no file name passed, the name comes from the node: the colon in "qn:event" becomes an
    // underscore and ".xml" is added.
    EXPECT_EQ(viewer.SuggestedFileName(), "qn_event.xml");
    EXPECT_EQ(viewer.MemoText(), Lf(IndentXMLText(node.Xml())));
    EXPECT_TRUE(viewer.MemoData->isReadOnly());
    EXPECT_TRUE(viewer.ButtonMakeModeless->isVisible());
    return mrCancel;
  });
  EXPECT_TRUE(ShowXMLNodeInDebugViewer(node, "", "Event"));

  Prompt.ExpectModal("TFormDebugViewer", [&](IModalForm& modal) {
    auto& viewer = dynamic_cast<TFormDebugViewer&>(modal);
    EXPECT_EQ(viewer.Caption(), "Debug Viewer");
    EXPECT_EQ(viewer.MemoText(), "XML Node is not assigned");
    return mrCancel;
  });
  // An unassigned node is not an error: the viewer still opens, with a fixed text and the default
  // caption.
  EXPECT_TRUE(ShowXMLNodeInDebugViewer(TXMLNode()));

  Prompt.ExpectModal("TFormDebugViewer", [&](IModalForm& modal) {
    auto& viewer = dynamic_cast<TFormDebugViewer&>(modal);
    // Both a CRLF pair and a lone CR turn into a single line feed, so the three words give three
    // lines with no blank one between them.
    EXPECT_EQ(viewer.MemoText(), "one\ntwo\nthree") << "line breaks of this platform";
    EXPECT_EQ(viewer.SuggestedFileName(), "log.txt");
    return mrCancel;
  });
  EXPECT_TRUE(ShowTextInDebugViewer("one\r\ntwo\rthree", "log.txt"));
  EXPECT_EQ(FindForm<TFormDebugViewer>(), nullptr) << "a viewer closed by its result is freed";
}

TEST_F(DialogTest, ViewerSavesCopiesAndSwitchesItsMemo) {
  auto viewer = CreateForm<TFormDebugViewer>();
  // With false as the last argument the text is shown exactly as given; it is indented only by the
  // cleanup call that follows.
  viewer->SetData("data.xml", "<a><b>x</b></a>", false);
  EXPECT_EQ(viewer->MemoText(), "<a><b>x</b></a>");

  viewer->CleanupXmlClick();
  EXPECT_EQ(viewer->MemoText(), Lf(IndentXMLText("<a><b>x</b></a>")));

  // Copy: the whole text when nothing is selected, and the selection stays cleared.
  viewer->CopyClick();
  EXPECT_EQ(Str(QGuiApplication::clipboard()->text()), viewer->MemoText());
  EXPECT_FALSE(viewer->MemoData->textCursor().hasSelection());
  QTextCursor cursor = viewer->MemoData->textCursor();
  // The first call sets the anchor at 0, and the second moves only the position to 3, which
  // selects "<a>". textCursor() returns a copy, so the selection takes effect only once the cursor
  // is set back on the memo.
  cursor.setPosition(0);
  cursor.setPosition(3, QTextCursor::KeepAnchor);
  viewer->MemoData->setTextCursor(cursor);
  viewer->CopyClick();
  EXPECT_EQ(Str(QGuiApplication::clipboard()->text()), "<a>");

  // setChecked does not emit the clicked signal, so the handler is called by hand after each
  // change. The same holds for the other two boxes below.
  viewer->CheckWrap->setChecked(true);
  viewer->WrapClick();
  EXPECT_EQ(viewer->MemoData->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_EQ(viewer->MemoData->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  viewer->CheckWrap->setChecked(false);
  viewer->WrapClick();
  EXPECT_EQ(viewer->MemoData->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(viewer->MemoData->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

  viewer->CheckFixed->setChecked(true);
  viewer->FixedClick();
  // A QFont reports the family that was asked for, not the one found on the machine, so this holds
  // even where the font is not installed.
  EXPECT_EQ(Str(viewer->MemoData->font().family()), "Lucida Console");
  EXPECT_GT(viewer->MemoData->tabStopDistance(), 0.0);
  viewer->CheckFixed->setChecked(false);
  viewer->FixedClick();
  EXPECT_EQ(Str(viewer->MemoData->font().family()), "MS Sans Serif");

  viewer->CheckAllowEd->setChecked(true);
  viewer->AllowEditClick();
  EXPECT_FALSE(viewer->MemoData->isReadOnly());

  // Save to File with the suggested name, then Save && Open.
  Prompt.ExpectFileName(Path("saved.xml"));
  viewer->SaveClick();
  ASSERT_GE(Prompt.Calls.size(), 1u);
  EXPECT_TRUE(Prompt.Calls.back().Save);
  EXPECT_EQ(Prompt.Calls.back().Filter, SDebugViewerFilter);
  // The memo holds bare line feeds; the file gets CRLF for each of them and one more at the end.
  EXPECT_EQ(ReadFile(Path("saved.xml")), StringReplace(viewer->MemoText(), "\n", "\r\n", rfReplaceAll) + "\r\n");
  EXPECT_TRUE(Opened.empty());

  Prompt.ExpectFileName(Path("opened.xml"));
  viewer->SaveOpenClick();
  // The launcher receives the resolved path. The expected value is resolved in the same way,
  // because the temporary folder may be reached through a symbolic link.
  EXPECT_EQ(Opened, std::vector<std::string>{fs::weakly_canonical(Path("opened.xml")).string()});

  Prompt.ExpectFileNameCancel();
  viewer->SaveOpenClick();
  EXPECT_EQ(Opened.size(), 1u) << "nothing is opened when the dialog is cancelled";
}

TEST_F(DialogTest, ModelessViewerStaysOpenAndPlacementIsKept) {
  // Making the viewer modeless ends the modal run without closing the form: the function returns
  // true while the viewer stays visible. The place and size set here are what the registry check
  // below expects.
  Prompt.ExpectModal("TFormDebugViewer", [&](IModalForm& modal) {
    auto& viewer = dynamic_cast<TFormDebugViewer&>(modal);
    viewer.move(40, 50);
    viewer.resize(1000, 400);
    viewer.ButtonMakeModeless->click();
    return mrNone;
  });
  EXPECT_TRUE(ShowTextInDebugViewer("kept open", "", "Modeless"));
  TFormDebugViewer* viewer = FindForm<TFormDebugViewer>();
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(viewer->isVisible());
  EXPECT_FALSE(viewer->IsModal());
  EXPECT_FALSE(viewer->ButtonMakeModeless->isVisible());
  EXPECT_EQ(viewer->MemoText(), "kept open");

  // "Close" closes a viewer that is not modal, which frees it and saves its placement.
  viewer->CancelButton->click();
  // The close only schedules the deletion, and no event loop runs here, so the pending deletes are
  // sent by hand. The viewer pointer must not be used after this.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(FindForm<TFormDebugViewer>(), nullptr);
  TRegistry registry(HKEY_CURRENT_USER);
  ASSERT_TRUE(registry.OpenKeyReadOnly("\\Software\\Quarnel\\Forms\\TFormDebugViewer"));
  // The first four numbers are left, top, width and height, as set by move(40, 50) and
  // resize(1000, 400) in the script.
  EXPECT_EQ(registry.ReadString("PosLTWHM"), "40,50,1000,400,0");

  // A new viewer takes its stored place while it is being created, before it is shown. The script
  // below then checks that showing it modally does not move it.
  auto restored = CreateForm<TFormDebugViewer>();
  EXPECT_EQ(restored->x(), 40);
  EXPECT_EQ(restored->y(), 50);
  EXPECT_EQ(restored->width(), 1000);
  EXPECT_EQ(restored->height(), 400);
  Prompt.ExpectModal("TFormDebugViewer", [&](IModalForm&) {
    EXPECT_EQ(restored->x(), 40) << "a restored place is not centred away";
    return mrCancel;
  });
  restored->ShowModal();
}

// ---- Module host windows ------------------------------------------------------------------------

class TRecordingContractFrame : public TFrameQVContractManagement {
public:
  using TFrameQVContractManagement::TFrameQVContractManagement;
  // The overrides only log their name and argument, so a test can check which calls the host
  // window made and in what order.
  void ShowDashboard() override { Calls.push_back("ShowDashboard"); }
  void OpenContractList(const std::string& text) override { Calls.push_back("OpenContractList " + text); }
  void SaveUserSettings() override {
    // The call is logged before the throw, so a failed attempt still counts as a call.
    Calls.push_back("SaveUserSettings");
    if (FailSaving) throw EQuarnelError("the service is gone");
  }
  std::vector<std::string> Calls;
  bool FailSaving = false;
};

// Counts the refreshes in place of doing them, so a test can tell that one happened before the
// window was shown.
class TRecordingPerformanceFrame : public TFrameQVSupplierPerformanceManagement {
public:
  using TFrameQVSupplierPerformanceManagement::TFrameQVSupplierPerformanceManagement;
  void Refresh() override { ++Refreshes; }
  int Refreshes = 0;
};

class HostWindowTest : public DialogTest {
protected:
  // The factories are in place before any test creates a host window, because the window asks for
  // its frame while it is being created. Contract and Performance are null until then, and
  // afterwards point to a frame made with the parent the window passed in.
  HostWindowTest() {
    SetContractManagementFrameFactory([this](QWidget* parent) {
      Contract = new TRecordingContractFrame(parent);
      return Contract;
    });
    SetSupplierPerformanceFrameFactory([this](QWidget* parent) {
      Performance = new TRecordingPerformanceFrame(parent);
      return Performance;
    });
  }
  // Both factories hold this, so they are cleared before the fixture goes. This also lets tests
  // without modules get the plain frames.
  ~HostWindowTest() override {
    SetContractManagementFrameFactory({});
    SetSupplierPerformanceFrameFactory({});
  }
  TRecordingContractFrame* Contract = nullptr;
  TRecordingPerformanceFrame* Performance = nullptr;
};

TEST_F(HostWindowTest, ContractManagementOpensMaximisedAndSavesOnLeaving) {
  auto form = CreateForm<TFormQVContractManagement>();
  EXPECT_EQ(form->Caption(), "Contract Management");
  EXPECT_EQ(form->FrameContractManagement, Contract);
  Prompt.ExpectModal("TFormQVContractManagement", [&](IModalForm&) {
    EXPECT_TRUE(form->isMaximized());
    EXPECT_EQ(Contract->Calls, std::vector<std::string>{"ShowDashboard"});
    return mrCancel;
  });
  EXPECT_EQ(form->Execute(), mrCancel);
  EXPECT_EQ(Contract->Calls, (std::vector<std::string>{"ShowDashboard", "SaveUserSettings"}));

  // The log is emptied so that the second run is compared on its own: opening for a contract lists
  // it by the given text and skips the dashboard.
  Contract->Calls.clear();
  Prompt.ExpectModal("TFormQVContractManagement", [](IModalForm&) { return mrCancel; });
  form->ExecuteForContract("12");
  EXPECT_EQ(Contract->Calls, (std::vector<std::string>{"OpenContractList 12", "SaveUserSettings"}));
}

TEST_F(HostWindowTest, AFailedSaveLeavesOnlyWhenTheUserConfirms) {
  auto form = CreateForm<TFormQVContractManagement>();
  // Can be set only after the form exists, since creating the form is what creates the frame.
  Contract->FailSaving = true;
  Prompt.ExpectModal("TFormQVContractManagement", [](IModalForm&) { return mrCancel; });
  // Answering Cancel to the question after a failed save keeps the user in the window, so Execute
  // gives mrNone instead of the mrCancel the window was closed with. Answering OK in the second
  // run lets mrCancel through.
  Prompt.ExpectMessageDlg("Your settings could not be saved.", mrCancel);
  EXPECT_EQ(form->Execute(), mrNone) << "the window stays";

  Prompt.ExpectModal("TFormQVContractManagement", [](IModalForm&) { return mrCancel; });
  Prompt.ExpectMessageDlg("Would you like to continue exiting Contract Management?", mrOk);
  EXPECT_EQ(form->Execute(), mrCancel);
  EXPECT_EQ(Prompt.Calls.back().Type, TMsgDlgType::mtInformation);
  EXPECT_EQ(Prompt.Calls.back().Buttons, mbOKCancel);
}

TEST_F(HostWindowTest, SupplierPerformanceRefreshesThenShowsMaximised) {
  auto form = CreateForm<TFormQVSupplierPerformanceManagement>();
  EXPECT_EQ(form->Caption(), "Supplier Performance Management");
  Prompt.ExpectModal("TFormQVSupplierPerformanceManagement", [&](IModalForm&) {
    // By the time the window is shown the refresh has already run, and only once.
    EXPECT_EQ(Performance->Refreshes, 1);
    EXPECT_TRUE(form->isMaximized());
    return mrCancel;
  });
  EXPECT_EQ(form->Execute(), mrCancel);
}

TEST_F(DialogTest, WithoutTheModulesThePlainFramesStandIn) {
  auto contract = CreateForm<TFormQVContractManagement>();
  ASSERT_NE(contract->FrameContractManagement, nullptr);
  EXPECT_EQ(contract->FrameContractManagement->Name(), "FrameContractManagement");
  Prompt.ExpectModal("TFormQVContractManagement", [](IModalForm&) { return mrCancel; });
  EXPECT_EQ(contract->Execute(), mrCancel);
}

// ---- About box ----------------------------------------------------------------------------------

TEST_F(DialogTest, AboutBoxRendersItsPageIntoTheBrowser) {
  const std::string savedXsl = GXslRootFolder, savedWeb = GWebRootFolder;
  const bool savedDebugXml = GDebugXml;
  GDebugXml = true;
  // Both roots end in a slash because the page's folder name is appended to them directly: "web/"
  // becomes "web/about/" in the last check.
  GXslRootFolder = Path("xsl/");
  GWebRootFolder = Path("web/");
  fs::create_directories(Path("xsl/about"));
  // The stream is a temporary, so it is closed at the end of this statement and the stylesheet is
  // complete on disk before the form reads it.
  std::ofstream(Path("xsl/about/about.xsl"))
      << "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
         "xmlns:qn=\"quarnel-node-2.2\"><xsl:template match=\"/about\"><html><body><p id=\"letters\">"
         "<qn:process type=\"numbertoletter\">28</qn:process></p></body></html></xsl:template></xsl:stylesheet>";
  HeadlessBrowser browser;
  QWidget* panel = nullptr;
  // Set before the form is created, since the form asks for its browser then. The lambda holds
  // locals of this test by reference, so it is removed again below. The browser is declared before
  // the form and therefore outlives it.
  SetAboutBrowserFactory([&](QWidget* browserPanel) -> IWebBrowser* {
    panel = browserPanel;
    return &browser;
  });
  auto form = CreateForm<TFormAbout>();
  EXPECT_EQ(panel, form->PanelBrowser);
  EXPECT_EQ(form->PanelBrowser->Color(), clWhite);
  Prompt.ExpectModal("TFormAbout", [&](IModalForm&) {
    // The stylesheet asks for 28 as letters. After Z come two-letter names, and 28 = 1 * 26 + 2
    // gives "AB", which shows that the process element was carried out and not just copied to the
    // page.
    EXPECT_NE(browser.GetBodyText().find("AB"), std::string::npos) << browser.GetBodyHTML();
    form->ButtonOK->click();
    return mrNone;
  });
  EXPECT_EQ(form->Execute(), mrOk);
  EXPECT_EQ(AboutPageBaseFolder(), Path("web/about/"));

  SetAboutBrowserFactory({});
  GXslRootFolder = savedXsl;
  GWebRootFolder = savedWeb;
  GDebugXml = savedDebugXml;
}

}  // namespace
