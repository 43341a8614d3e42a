// A modal form under its real loop and real message boxes: an OK whose check refuses keeps the
// form open with what was typed, and a close question is asked once per close.

#include <QLineEdit>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

#include "RealInputSupport.h"
#include "UiTestSupport.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/QtPrompt.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitDialogButtonRows.h"
#include "platform/ui/UnitForms.h"

namespace {

using real_input::TMessageBoxAnswerer;
using real_input::WaitFor;

class TFormChecked : public TForm {
public:
  TFormChecked() {
    setObjectName("FormChecked");
    auto* layout = new QVBoxLayout(this);
    EditName = new QLineEdit(this);
    EditName->setObjectName("EditName");
    layout->addWidget(EditName);
    AddModalOkCancelRow(this, layout, ButtonOK, ButtonCancel, [this] {
      ++Checks;
      if (EditName->text() == "raise") throw EConvertError("'raise' is not a valid floating point value");
      if (EditName->text() != "bad") return true;
      MessageDlg("The name is not allowed.", TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
      return false;
    });
    resize(300, 120);
  }
  QLineEdit* EditName;
  TButton* ButtonOK = nullptr;
  TButton* ButtonCancel = nullptr;
  int Checks = 0;
  bool AskOnClose = false;
  int CloseQuestions = 0;

protected:
  void FormCloseQuery(bool& canClose) override {
    if (!AskOnClose) return;
    ++CloseQuestions;
    canClose = MessageDlg("Close the window?", TMsgDlgType::mtConfirmation, mbYesNo) == mrYes;
  }
};

class ModalChecks : public UiTest {
protected:
  ModalChecks() : FScope(FQtPrompt) {
    // A loop that would never end is ended with a result no step gives.
    FGuard.setSingleShot(true);
    FGuard.setInterval(30000);
    QObject::connect(&FGuard, &QTimer::timeout, Form.get(), [this] { Form->SetModalResult(mrAbort); });
    FGuard.start();
  }
  std::unique_ptr<TFormChecked> Form = std::make_unique<TFormChecked>();

private:
  TQtPrompt FQtPrompt;
  TQuarnelPromptScope FScope;
  QTimer FGuard;
};

TEST_F(ModalChecks, ARefusedOkKeepsTheFormOpenWithWhatWasTyped) {
  TMessageBoxAnswerer answerer({"OK"});
  bool openAfterMessage = false;
  std::string textAfterMessage;
  QTimer::singleShot(0, Form.get(), [&] {
    QTest::keyClicks(Form->EditName, "bad");
    QTest::mouseClick(Form->ButtonOK, Qt::LeftButton);
    // The message was answered inside the click; the form's loop has had its turns since.
    QTimer::singleShot(50, Form.get(), [&] {
      openAfterMessage = Form->isVisible() && Form->IsModal();
      textAfterMessage = Form->EditName->text().toStdString();
      Form->EditName->clear();
      QTest::keyClicks(Form->EditName, "good");
      QTest::mouseClick(Form->ButtonOK, Qt::LeftButton);
    });
  });
  EXPECT_EQ(Form->ShowModal(), mrOk);
  EXPECT_TRUE(openAfterMessage) << "the refused OK closed the form";
  EXPECT_EQ(textAfterMessage, "bad");
  EXPECT_EQ(answerer.Texts(), std::vector<std::string>{"The name is not allowed."});
  EXPECT_EQ(Form->Checks, 2);
  EXPECT_EQ(Form->EditName->text().toStdString(), "good");
}

// A check that raises (an OK that commits a number field that does not read) is shown and
// keeps the form open too.
TEST_F(ModalChecks, ACheckThatRaisesKeepsTheFormOpen) {
  TMessageBoxAnswerer answerer({"OK"});
  bool openAfterMessage = false;
  QTimer::singleShot(0, Form.get(), [&] {
    QTest::keyClicks(Form->EditName, "raise");
    QTest::mouseClick(Form->ButtonOK, Qt::LeftButton);
    QTimer::singleShot(50, Form.get(), [&] {
      openAfterMessage = Form->isVisible() && Form->IsModal();
      QTest::mouseClick(Form->ButtonCancel, Qt::LeftButton);
    });
  });
  EXPECT_EQ(Form->ShowModal(), mrCancel);
  EXPECT_TRUE(openAfterMessage) << "the raising check closed the form";
  EXPECT_EQ(answerer.Texts(), std::vector<std::string>{"'raise' is not a valid floating point value"});
}

// The save runs before the form closes: one that fails shows its message and leaves the form
// open with what was typed; the next OK saves and closes; Cancel saves nothing.
TEST_F(ModalChecks, AFailedSaveKeepsTheFormOpenUntilASaveSucceeds) {
  std::vector<std::string> saved;
  Form->OnSave = [&] {
    saved.push_back(Form->EditName->text().toStdString());
    if (saved.size() == 1) throw EQuarnelError("Couldn't connect to server");
  };
  TMessageBoxAnswerer answerer({"OK"});
  bool openAfterMessage = false;
  std::string textAfterMessage;
  QTimer::singleShot(0, Form.get(), [&] {
    QTest::keyClicks(Form->EditName, "typed");
    QTest::mouseClick(Form->ButtonOK, Qt::LeftButton);
    QTimer::singleShot(50, Form.get(), [&] {
      openAfterMessage = Form->isVisible() && Form->IsModal();
      textAfterMessage = Form->EditName->text().toStdString();
      QTest::mouseClick(Form->ButtonOK, Qt::LeftButton);
    });
  });
  EXPECT_EQ(Form->ShowModal(), mrOk);
  EXPECT_TRUE(openAfterMessage) << "the failed save closed the form";
  EXPECT_EQ(textAfterMessage, "typed");
  EXPECT_EQ(answerer.Texts(), std::vector<std::string>{"Couldn't connect to server"});
  EXPECT_EQ(saved, (std::vector<std::string>{"typed", "typed"}));

  saved.clear();
  QTimer::singleShot(0, Form.get(), [&] { QTest::mouseClick(Form->ButtonCancel, Qt::LeftButton); });
  EXPECT_EQ(Form->ShowModal(), mrCancel);
  EXPECT_TRUE(saved.empty()) << "Cancel saved";
}

TEST_F(ModalChecks, TheCloseQuestionIsAskedOncePerClose) {
  Form->AskOnClose = true;
  TMessageBoxAnswerer answerer({"No", "Yes"});
  bool openAfterNo = false;
  QTimer::singleShot(0, Form.get(), [&] {
    QTest::keyClicks(Form->EditName, "typed");
    Form->close();
    QTimer::singleShot(50, Form.get(), [&] {
      openAfterNo = Form->isVisible() && Form->IsModal();
      QTest::mouseClick(Form->ButtonCancel, Qt::LeftButton);
    });
  });
  EXPECT_EQ(Form->ShowModal(), mrCancel);
  EXPECT_TRUE(openAfterNo);
  EXPECT_EQ(Form->CloseQuestions, 2) << "one question for the close box, one for Cancel";
  EXPECT_EQ(answerer.Texts(), (std::vector<std::string>{"Close the window?", "Close the window?"}));
  EXPECT_TRUE(answerer.Done());
}

}  // namespace
