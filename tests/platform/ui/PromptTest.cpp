/*
 * Checks how questions to the user are asked and answered: the conversion of file filters, the
 * rules for message buttons, prompts answered from a script and the Qt dialogs themselves. Free
 * functions such as ShowMessage and InputQuery reach whichever prompt is installed, so a scripted
 * test first queues its answers, then asks, then reads what the prompt recorded. The Qt message
 * and input boxes block their caller, so a timer that inspects and closes them has to be started
 * before the call. The wait form does not block and is inspected directly after it is shown.
 */
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <vector>

#include "UiTestSupport.h"
#include "platform/rtl/RunFiles.h"
#include "platform/ui/QtPrompt.h"
#include "platform/ui/UnitControls.h"

namespace {

// Filter holds descriptions and masks in turn, separated by bars; Expected holds one Qt name
// filter for each pair, in the same order.
struct FilterCase {
  const char* Filter;
  std::vector<std::string> Expected;
};

// The cases fix the edge rules: "*.*" becomes "*", semicolons become spaces, blanks around masks
// go while their case stays, a closing bar adds no entry, and a description without a mask filters
// by "*". Masks come from the mask part even when the description names others, as with "*.txt"
// against "*.text". The entry at index 1 is also used by the test of the Qt dialog, so its
// position matters.
const FilterCase FilterCases[] = {
    {"Text files (*.txt)|*.txt|All files|*.*", {"Text files (*.txt) (*.txt)", "All files (*)"}},
    {"All Files (*.*)|*.*|Internet Files (*.html,*.xml,*.xslt)|*.html;*.xml;*.xslt|"
     "Text Files (*.txt;*.log)|*.text;*.log",
     {"All Files (*.*) (*)", "Internet Files (*.html,*.xml,*.xslt) (*.html *.xml *.xslt)",
      "Text Files (*.txt;*.log) (*.text *.log)"}},
    {"XML Files (*.xml)|*.xml|", {"XML Files (*.xml) (*.xml)"}},
    {"Images| *.png ; *.JPG ", {"Images (*.png *.JPG)"}},
    {"Odd", {"Odd (*)"}},
    {"", {}},
};

}  // namespace

TEST(FileFilter, ConvertsEveryEntry) {
  for (const FilterCase& c : FilterCases) {
    EXPECT_EQ(QtNameFilters(c.Filter), c.Expected) << c.Filter;
  }
}

// Qt takes the patterns from the last parentheses, so a description with its own parentheses
// still filters by the masks.
TEST(FileFilter, QtReadsThePatternsOfTheMasks) {
  QFileDialog dialog;
  // Qt's own dialog is needed here, because its file system model is a child object that can be
  // found and asked for the active patterns.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  QStringList filters;
  for (const std::string& filter : QtNameFilters(FilterCases[1].Filter))
    filters.append(QString::fromStdString(filter));
  dialog.setNameFilters(filters);
  dialog.selectNameFilter(filters[1]);
  auto* model = dialog.findChild<QFileSystemModel*>();
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->nameFilters(), QStringList({"*.html", "*.xml", "*.xslt"}));
  // The description's "(*.*)" is passed over for the final "(*)", so the model gets "*".
  dialog.selectNameFilter(filters[0]);
  EXPECT_EQ(model->nameFilters(), QStringList({"*"}));
}

// The cancel button is Cancel if the set has it, as in mbYesNoCancel, and No for mbYesNo. With
// neither, as in mbAbortRetryIgnore, the answer is OK, although that set does not contain it.
TEST(MessageDlgButtons, DefaultAndCancelFollowTheOriginalRules) {
  EXPECT_EQ(DefaultMessageDlgButton(mbYesNoCancel), TMsgDlgBtn::mbYes);
  EXPECT_EQ(CancelMessageDlgButton(mbYesNoCancel), TMsgDlgBtn::mbCancel);
  EXPECT_EQ(CancelMessageDlgButton(mbYesNo), TMsgDlgBtn::mbNo);
  EXPECT_EQ(DefaultMessageDlgButton(mbOKCancel), TMsgDlgBtn::mbOK);
  EXPECT_EQ(DefaultMessageDlgButton(mbAbortRetryIgnore), TMsgDlgBtn::mbAbort);
  EXPECT_EQ(CancelMessageDlgButton(mbAbortRetryIgnore), TMsgDlgBtn::mbOK);
  EXPECT_EQ(MessageDlgCaption(TMsgDlgType::mtConfirmation), "Confirm");
  EXPECT_EQ(MessageDlgButtonCaption(TMsgDlgBtn::mbNoToAll), "N&o to All");
}

// A plain TEST without the UiTest fixture, so no scripted prompt stands in and the calls reach the
// default one. A question needs an answer and must raise; showing and hiding the wait form must
// simply return.
TEST(Prompt, WithoutAnInstalledPromptEveryQuestionRaises) {
  EXPECT_THROW(ShowMessage("Hello"), EPromptError);
  EXPECT_THROW(MessageDlg("Delete?", TMsgDlgType::mtConfirmation, mbYesNo), EPromptError);
  // The wait form is no question.
  QuarnelPrompt().ShowWait("Please Wait", "Working", 1, false);
  QuarnelPrompt().HideWait();
}

class ScriptedPromptTest : public UiTest {};

TEST_F(ScriptedPromptTest, AnswersInOrderAndRecordsEveryPrompt) {
  // Answers are used up in the order they are queued. The text given needs to be only a part of
  // the prompt's text: "delete the connection" matches the longer question below, and "Name"
  // matches "Name:". ExpectMessage without a text takes "Done".
  Prompt.ExpectMessageDlg("delete the connection", mrYes)
      .ExpectInputQuery("Name", true, "Anna")
      .ExpectFileName("/tmp/export.csv", 2)
      .ExpectColor(clRed)
      .ExpectMessage();

  EXPECT_EQ(MessageDlg("Do you want to delete the connection \"Main\"?",
                       TMsgDlgType::mtConfirmation, mbYesNo),
            mrYes);
  // Starts with another name than the scripted one, so the check proves that the answer was
  // written back.
  std::string name = "Bob";
  EXPECT_TRUE(InputQuery("User", "Name:", name));
  EXPECT_EQ(name, "Anna");
  TFileDialogRequest request;
  request.Save = true;
  request.Title = "Export";
  request.Filter = "XML Files (*.xml)|*.xml|CSV Files (*.csv)|*.csv";
  EXPECT_TRUE(QuarnelPrompt().PromptForFileName(request));
  EXPECT_EQ(request.FileName, "/tmp/export.csv");
  EXPECT_EQ(request.FilterIndex, 2);
  TColor color = clBlack;
  EXPECT_TRUE(QuarnelPrompt().PromptForColor(color));
  EXPECT_EQ(color, clRed);
  ShowMessage("Done");

  // Calls keeps one entry for each prompt in the order asked, so index 2 is the file dialog and
  // index 4 the final message.
  ASSERT_EQ(Prompt.Calls.size(), 5u);
  EXPECT_EQ(Prompt.Calls[0].Type, TMsgDlgType::mtConfirmation);
  EXPECT_EQ(Prompt.Calls[0].Buttons, mbYesNo);
  EXPECT_EQ(Prompt.Calls[1].Caption, "User");
  EXPECT_EQ(Prompt.Calls[2].Filter, request.Filter);
  EXPECT_TRUE(Prompt.Calls[2].Save);
  EXPECT_EQ(Prompt.Calls[4].Text, "Done");
}

// The file name and the colour are passed in and out through the same variable, so a cancel must
// leave the caller's value untouched. InputBox has no such result and returns its default instead.
TEST_F(ScriptedPromptTest, CancelledAnswersLeaveTheValues) {
  Prompt.ExpectInputQuery("", false).ExpectFileNameCancel().ExpectColorCancel();
  EXPECT_EQ(InputBox("Caption", "Prompt", "default"), "default");
  TFileDialogRequest request;
  request.FileName = "suggested.xml";
  EXPECT_FALSE(QuarnelPrompt().PromptForFileName(request));
  EXPECT_EQ(request.FileName, "suggested.xml");
  TColor color = clBlue;
  EXPECT_FALSE(QuarnelPrompt().PromptForColor(color));
  EXPECT_EQ(color, clBlue);
}

TEST_F(ScriptedPromptTest, WhatTheUserPicksInAFileDialogGoesOnTheRunsRecord) {
  // The record is shared beyond this test, so it is cleared before the picks and again at the end.
  ClearRunFiles();
  Prompt.ExpectFileName("/tmp/picked/offer.pdf")
      .ExpectFiles({"/tmp/picked/a.doc", "/tmp/picked/b.doc"})
      .ExpectFileNameCancel();
  TFileDialogRequest single;
  ASSERT_TRUE(QuarnelPrompt().PromptForFileName(single));
  TFileDialogRequest several;
  several.AllowMultiSelect = true;
  ASSERT_TRUE(QuarnelPrompt().PromptForFileName(several));
  TFileDialogRequest cancelled;
  cancelled.FileName = "/tmp/picked/suggested.xml";
  EXPECT_FALSE(QuarnelPrompt().PromptForFileName(cancelled));

  // The last path spells a.doc by way of "x/..", so the lookup has to compare normalized paths
  // rather than the text as picked.
  for (const char* path : {"/tmp/picked/offer.pdf", "/tmp/picked/a.doc", "/tmp/picked/b.doc", "/tmp/picked/x/../a.doc"})
    EXPECT_TRUE(IsRunFile(path)) << path;
  EXPECT_FALSE(IsRunFile("/tmp/picked/suggested.xml")) << "a cancelled dialog picked nothing";
  EXPECT_FALSE(IsWrittenFile("/tmp/picked/offer.pdf")) << "picked is not written";
  ClearRunFiles();
}

TEST_F(ScriptedPromptTest, AnUnexpectedPromptIsReportedAndCancelled) {
  std::vector<std::string> problems;
  // With a handler set, a mismatch is reported and the prompt counts as cancelled; without one it
  // raises, so the handler must be in place before the first wrong prompt.
  Prompt.OnUnexpected = [&](const std::string& problem) { problems.push_back(problem); };
  Prompt.ExpectMessageDlg("Save changes?", mrYes);

  // Another kind than the one expected, then another text.
  std::string value;
  // A mismatch does not use up the queued answer. "Save changes?" stays waiting through the wrong
  // kind here and the wrong text next, and then answers the third call with mrYes.
  EXPECT_FALSE(InputQuery("Caption", "Password:", value));
  EXPECT_EQ(MessageDlg("Delete everything?", TMsgDlgType::mtWarning, mbYesNo), mrCancel);
  EXPECT_EQ(MessageDlg("Save changes?", TMsgDlgType::mtConfirmation, mbYesNo), mrYes);
  // Nothing expected any more.
  ShowMessage("Extra");

  ASSERT_EQ(problems.size(), 3u);
  EXPECT_NE(problems[0].find("Unexpected InputQuery \"Password:\""), std::string::npos);
  EXPECT_NE(problems[1].find("expected MessageDlg \"Save changes?\""), std::string::npos);
  EXPECT_NE(problems[2].find("no prompt was expected"), std::string::npos);
  // The prompt keeps its own list of the problems too, with the same texts in the same order as
  // the handler received them.
  EXPECT_EQ(Prompt.Unexpected, problems);
}

// Installs its own prompt without a handler. The prompt is declared before the scope, so it
// outlives its installation. The problem is recorded even though the call raises.
TEST(ScriptedPrompt, RaisesOnAnUnexpectedPromptWithoutAHandler) {
  TScriptedQuarnelPrompt prompt;
  TQuarnelPromptScope scope(prompt);
  EXPECT_THROW(ShowMessage("Nobody asked"), EUnexpectedPrompt);
  EXPECT_EQ(prompt.Unexpected.size(), 1u);
}

TEST_F(ScriptedPromptTest, KeepsTheStateOfTheWaitForm) {
  QuarnelPrompt().ShowWait("Please Wait", "Connecting to Main. . .", 1, true);
  QuarnelPrompt().SetWaitProgressMax(10);
  QuarnelPrompt().SetWaitProgressPosition(4);
  EXPECT_TRUE(Prompt.WaitVisible);
  EXPECT_EQ(Prompt.WaitText, "Connecting to Main. . .");
  EXPECT_EQ(Prompt.WaitAnimation, 1);
  EXPECT_EQ(Prompt.WaitProgressPosition, 4);
  QuarnelPrompt().HideWait();
  EXPECT_FALSE(Prompt.WaitVisible);
  // A log entry joins the call's name and arguments with bars: the caption, the text, animation 1,
  // and the progress flag true written as 1.
  EXPECT_EQ(Prompt.WaitLog.front(), "ShowWait Please Wait|Connecting to Main. . .|1|1");
  // Wait form calls go to the state and the log, not to Calls, so they never shift the indexes of
  // real questions.
  EXPECT_TRUE(Prompt.Calls.empty());
}

// The Qt wait form paints without a modal loop, so it runs here as it does in the program.
TEST(QtPrompt, ShowsTheBasicWaitFormWithoutBlocking) {
  TQtPrompt prompt;
  // Animation number 4 has to come out as aviCopyFiles, and the final true asks for the progress
  // bar; both are checked below.
  prompt.ShowWait("Please Wait", "Copying", 4, true);
  QWidget* form = nullptr;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->objectName() == "FormWait" && window->isVisible()) form = window;
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(Str(form->windowTitle()), "Please Wait");
  auto* bar = form->findChild<TProgressBar*>("ProgressBar");
  auto* animate = form->findChild<TAnimate*>("Animate");
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(animate, nullptr);
  EXPECT_FALSE(bar->isHidden());
  EXPECT_EQ(animate->CommonAVI(), TCommonAVI::aviCopyFiles);
  EXPECT_TRUE(animate->Active());
  prompt.SetWaitProgressMax(20);
  prompt.SetWaitProgressPosition(5);
  EXPECT_EQ(bar->Position(), 5);
  prompt.SetWaitText("Copying file 2");
  EXPECT_EQ(Str(form->findChild<QLabel*>("LabelText")->text()), "Copying file 2");
  prompt.HideWait();
  // Carries out pending deferred deletions now, since no event loop runs here to do it; the loop
  // after this expects the form to be gone, not merely hidden.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (QWidget* window : QApplication::topLevelWidgets())
    EXPECT_NE(window->objectName(), "FormWait");
}

namespace {

// Calls check with the modal dialog of type T once it shows (the modal loop runs the timer).
template <class T>
void WhenModalShows(std::function<void(T*)> check) {
  // The timer is on the heap because it must outlive this function, which returns before the
  // dialog opens. It polls every 10 ms and ignores modal widgets of another type. The callback has
  // to close the dialog, or the call that opened it does not return.
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, check] {
    auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    // Stopped before the callback so that it runs once only. The timer is inside its own timeout
    // signal here, so it is deleted later rather than at once.
    timer->stop();
    timer->deleteLater();
    check(dialog);
  });
  timer->start();
}

// Names as the service may send them: markup in them is text.
const char* const MarkupNames[] = {
    "Company <b>x</b> & Sons",
    "Scenario <a href=\"https://evil.example/\">click</a>",
    "<font color=red>Big</font><br><img src=x>",
};

}  // namespace

TEST(QtPrompt, MessageBoxesAndInputBoxesShowMarkupOfNamesAsTyped) {
  TQtPrompt prompt;
  for (const char* name : MarkupNames) {
    const std::string text = std::string("Delete the company \"") + name + "\"?";
    // Without this flag the checks inside the callback could be skipped unnoticed if it never ran.
    bool seen = false;
    WhenModalShows<QMessageBox>([&](QMessageBox* box) {
      seen = true;
      // Qt gives the label with a message box's text this object name.
      auto* label = box->findChild<QLabel*>("qt_msgbox_label");
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->textFormat(), Qt::PlainText) << name;
      EXPECT_EQ(Str(label->text()), text);
      EXPECT_TRUE(label->findChildren<QWidget*>().empty());
      // Ends the modal loop, so that MessageDlg below returns; its result does not matter here.
      box->done(0);
    });
    prompt.MessageDlg(text, TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo});
    EXPECT_TRUE(seen) << name;

    seen = false;
    WhenModalShows<QInputDialog>([&](QInputDialog* dialog) {
      seen = true;
      for (QLabel* label : dialog->findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << name;
        EXPECT_EQ(Str(label->text()), name);
      }
      EXPECT_EQ(Str(dialog->textValue()), "old");
      // Rejecting makes InputQuery return false, and the caller's "old" must survive.
      dialog->reject();
    });
    std::string value = "old";
    EXPECT_FALSE(prompt.InputQuery("Rename", name, value));
    EXPECT_EQ(value, "old");
    EXPECT_TRUE(seen) << name;
  }
  prompt.ShowWait("Please Wait", MarkupNames[0], 0, false);
  QLabel* waitLabel = nullptr;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->objectName() == "FormWait" && window->isVisible()) waitLabel = window->findChild<QLabel*>("LabelText");
  ASSERT_NE(waitLabel, nullptr);
  EXPECT_EQ(waitLabel->textFormat(), Qt::PlainText);
  EXPECT_EQ(Str(waitLabel->text()), MarkupNames[0]);
  prompt.HideWait();
  // Removes the hidden form now, so that a later search for FormWait among the top-level windows
  // does not meet it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
