#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QGuiApplication>
#include <QToolButton>

#include <memory>

#include <QTest>

#include "UiTestSupport.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/ActionUpdatePass.h"
#include "platform/ui/UnitActions.h"

namespace {

class FloatSpinEditTest : public UiTest {
protected:
  FloatSpinEditTest() : FSettings(MachineFormatSettings()), Edit(std::make_unique<TFloatSpinEdit>(nullptr, "SpinEditPrice")) {
    Edit->resize(120, 24);
    Edit->OnValueChanged = [this](TFloatSpinEdit*) { ++Changes; };
  }

  void Enter() { SendFocus(Edit.get(), true); }
  void Leave() { SendFocus(Edit.get(), false); }
  void Retype(const std::string& text) {
    Edit->selectAll();
    SendKey(Edit.get(), Qt::Key_Backspace, Qt::NoModifier, "\b");
    TypeText(Edit.get(), text);
  }

private:
  TFormatSettingsScope FSettings;

protected:
  std::unique_ptr<TFloatSpinEdit> Edit;
  int Changes = 0;
};

}  // namespace

TEST_F(FloatSpinEditTest, StartsWithTheDocumentedDefaults) {
  EXPECT_EQ(Edit->Text(), "0.0");
  EXPECT_EQ(Edit->Value(), 0);
  EXPECT_EQ(Edit->MinValue(), 0);
  EXPECT_EQ(Edit->MaxValue(), 0);
  EXPECT_EQ(Edit->Increment(), 1.0);
  EXPECT_EQ(Edit->FloatFormat(), "#.0");
  EXPECT_EQ(Edit->FloatFormatStatic(), "");
  EXPECT_TRUE(Edit->EditorEnabled());
  EXPECT_FALSE(Edit->AllowNulls());
  EXPECT_EQ(Edit->Button()->width(), TSpinButton::DefaultWidth);
}

TEST_F(FloatSpinEditTest, EqualLimitsMeanNoLimit) {
  Edit->SetValue(-1234.5);
  EXPECT_EQ(Edit->Value(), -1234.5);
  EXPECT_EQ(Edit->Text(), "-1234.5");
  EXPECT_EQ(Changes, 0);  // SetValue never notifies
}

TEST_F(FloatSpinEditTest, ValuesAreClampedAndStoredAsShown) {
  Edit->SetMinValue(1);
  Edit->SetMaxValue(10);
  Edit->SetValue(25);
  EXPECT_EQ(Edit->Text(), "10.0");
  EXPECT_EQ(Edit->Value(), 10);
  Edit->SetValue(-3);
  EXPECT_EQ(Edit->Value(), 1);
  // Rounded to the format's precision, halves away from zero.
  Edit->SetValue(1.25);
  EXPECT_EQ(Edit->Text(), "1.3");
  EXPECT_DOUBLE_EQ(Edit->Value(), 1.3);
  EXPECT_EQ(Changes, 0);
}

TEST_F(FloatSpinEditTest, DownAtTheLowerLimitKeepsTheValueButNotifies) {
  Edit->SetMinValue(1);
  Edit->SetMaxValue(10);
  Edit->SetValue(1);
  SendKey(Edit.get(), Qt::Key_Down);
  EXPECT_EQ(Edit->Value(), 1);
  EXPECT_EQ(Changes, 1);  // the requested 0 differs from the stored 1
}

TEST_F(FloatSpinEditTest, ButtonsAndArrowKeysStepAndNotify) {
  Edit->SetIncrement(0.5);
  Edit->SetValue(2);
  EXPECT_FALSE(Edit->Modified());
  Edit->Button()->UpButton()->click();
  EXPECT_EQ(Edit->Value(), 2.5);
  EXPECT_TRUE(Edit->Modified());
  SendKey(Edit.get(), Qt::Key_Up);
  EXPECT_EQ(Edit->Value(), 3);
  Edit->Button()->DownButton()->click();
  SendKey(Edit.get(), Qt::Key_Down);
  EXPECT_EQ(Edit->Value(), 2);
  EXPECT_EQ(Changes, 4);
}

TEST_F(FloatSpinEditTest, AReadOnlyControlBeepsInsteadOfStepping) {
  Edit->SetValue(5);
  Edit->SetReadOnly(true);
  Edit->UpClick();
  Edit->Button()->DownButton()->click();
  EXPECT_EQ(Edit->Value(), 5);
  EXPECT_EQ(Beeps, 2);
  EXPECT_EQ(Changes, 0);
}

TEST_F(FloatSpinEditTest, TypedTextStaysAsTypedUntilItIsTaken) {
  Edit->SetValue(4);
  Enter();
  Retype("12x5");
  EXPECT_EQ(Edit->Text(), "12x5") << "nothing typed is dropped";
  EXPECT_EQ(Beeps, 0);
  EXPECT_EQ(Edit->Value(), 4);
  // An OK that commits stops at the text, which stays for correcting.
  try {
    Edit->CommitText();
    ADD_FAILURE() << "12x5 was taken";
  } catch (const EConvertError& error) {
    EXPECT_STREQ(error.what(), "'12x5' is not a valid floating point value");
  }
  EXPECT_EQ(Edit->Text(), "12x5");
  EXPECT_EQ(Edit->Value(), 4);
  EXPECT_EQ(Changes, 0);
  Retype("-3.5e1");
  EXPECT_EQ(Edit->Value(), 4) << "typing changes the text, not the value";
  Edit->CommitText();
  EXPECT_EQ(Edit->Value(), -35);
  EXPECT_EQ(Changes, 1);
}

TEST_F(FloatSpinEditTest, EnterTakesTheTypedValue) {
  Enter();
  Retype("7");
  SendKey(Edit.get(), Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_EQ(Edit->Value(), 7);
  EXPECT_EQ(Edit->Text(), "7.0");
  EXPECT_EQ(Changes, 1);
  // Unchanged: nothing to tell.
  SendKey(Edit.get(), Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_EQ(Changes, 1);
}

TEST_F(FloatSpinEditTest, LeavingWithANonNumberKeepsTheValueAndSaysSoOnce) {
  Edit->SetMinValue(2);
  Edit->SetMaxValue(50);
  Edit->SetValue(5);
  Edit->show();
  Enter();
  Retype("-");
  Leave();
  EXPECT_EQ(Edit->Value(), 5);
  EXPECT_EQ(Edit->Text(), "-");
  EXPECT_EQ(Changes, 0);
  // The message comes after the focus change, once.
  Prompt.ExpectMessageDlg("'-' is not a valid floating point value", mrOk);
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  // An OK right after leaving raises in place of the message still to come.
  Enter();
  Leave();
  EXPECT_THROW(Edit->CommitText(), EConvertError);
  QCoreApplication::processEvents();
  // Without nulls an empty text shows the value again.
  Edit->clear();
  Leave();
  EXPECT_EQ(Edit->Text(), "5.0");
  EXPECT_FALSE(Edit->IsNull());
  EXPECT_EQ(Changes, 0);
}

TEST_F(FloatSpinEditTest, WithNullsAnEmptyTextStaysEmpty) {
  Edit->SetAllowNulls(true);
  Edit->SetValue(4);
  Enter();
  Edit->clear();
  Leave();
  EXPECT_EQ(Edit->Text(), "");
  EXPECT_TRUE(Edit->IsNull());
  EXPECT_EQ(Changes, 1);
  // An empty text is not replaced on entering either, and Enter only notifies.
  Enter();
  EXPECT_EQ(Edit->Text(), "");
  SendKey(Edit.get(), Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_EQ(Changes, 2);
  // A text that is no number stays, with the value it had, and is reported.
  Retype("+");
  Prompt.ExpectMessageDlg("'+' is not a valid floating point value", mrOk);
  SendKey(Edit.get(), Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_EQ(Edit->Text(), "+");
  EXPECT_EQ(Changes, 2);
  Edit->clear();
  Edit->SetNull(false);
  EXPECT_EQ(Edit->Text(), ".0");
}

TEST_F(FloatSpinEditTest, FocusedAndUnfocusedFormats) {
  Edit->SetFloatFormat("#,##0.00");
  EXPECT_EQ(Edit->FloatFormat(), "###0.00");
  Edit->SetFloatFormatStatic("#,##0.00");
  Edit->SetValue(1234.5);
  EXPECT_EQ(Edit->Text(), "1,234.50");
  EXPECT_EQ(Edit->Value(), 1234.5);
  Enter();
  EXPECT_EQ(Edit->Text(), "1234.50");
  EXPECT_EQ(Edit->selectedText().toStdString(), "1234.50");  // entered by the keyboard
  Leave();
  EXPECT_EQ(Edit->Text(), "1,234.50");
  EXPECT_EQ(Changes, 0);
  // The shown text does not read back, so the stored value is the clamped one.
  Edit->SetMinValue(0);
  Edit->SetMaxValue(1000);
  Edit->SetValue(5000);
  EXPECT_EQ(Edit->Text(), "1,000.00");
  EXPECT_EQ(Edit->Value(), 1000);
}

TEST_F(FloatSpinEditTest, AMouseClickDoesNotSelectTheText) {
  Edit->SetValue(3);
  SendFocus(Edit.get(), true, Qt::MouseFocusReason);
  EXPECT_TRUE(Edit->selectedText().isEmpty());
  Leave();
  Edit->SetAutoSelect(false);
  Enter();
  EXPECT_TRUE(Edit->selectedText().isEmpty());
}

TEST_F(FloatSpinEditTest, AnotherWindowTakingTheFocusIsNoLeaving) {
  Edit->SetValue(3);
  Enter();
  Retype("9");
  SendFocus(Edit.get(), false, Qt::ActiveWindowFocusReason);
  EXPECT_EQ(Edit->Text(), "9");
  EXPECT_EQ(Changes, 0);
}

TEST_F(FloatSpinEditTest, WithTheEditorDisabledOnlyTheButtonsChangeTheValue) {
  Edit->SetEditorEnabled(false);
  Edit->SetValue(1);
  Enter();
  Edit->setCursorPosition(Edit->text().size());
  TypeText(Edit.get(), "5");
  SendKey(Edit.get(), Qt::Key_Backspace, Qt::NoModifier, "\b");
  EXPECT_EQ(Edit->Text(), "1.0");
  EXPECT_EQ(Beeps, 2);
  QGuiApplication::clipboard()->setText("42");
  SendKey(Edit.get(), Qt::Key_V, Qt::ControlModifier, "\x16");
  EXPECT_EQ(Edit->Text(), "1.0");
  Edit->selectAll();
  SendKey(Edit.get(), Qt::Key_X, Qt::ControlModifier, "\x18");
  EXPECT_EQ(Edit->Text(), "1.0");
  Edit->Button()->UpButton()->click();
  EXPECT_EQ(Edit->Value(), 2);

  // With the editor enabled, pasting reaches the edit.
  Edit->SetEditorEnabled(true);
  Edit->selectAll();
  SendKey(Edit.get(), Qt::Key_V, Qt::ControlModifier, "\x16");
  EXPECT_EQ(Edit->Text(), "42");
}

TEST_F(FloatSpinEditTest, EveryCharacterButEnterMayBeTyped) {
  for (char32_t c : {U'0', U'9', U'+', U'-', U',', U'.', U'a', U' ', U'e', U'ä', char32_t(8), char32_t(27), char32_t(3)})
    EXPECT_TRUE(Edit->IsValidChar(c)) << int(c);
  EXPECT_FALSE(Edit->IsValidChar(char32_t(13)));
  Edit->SetEditorEnabled(false);
  EXPECT_FALSE(Edit->IsValidChar(U'5'));
  EXPECT_FALSE(Edit->IsValidChar(char32_t(8)));
  EXPECT_TRUE(Edit->IsValidChar(char32_t(3)));  // copy still works
}

// Texts typed key by key and taken with Enter: the value they read as in the locale, or the
// conversion message with the old value and the text kept.
TEST_F(FloatSpinEditTest, TypedTextsAreReadInTheLocaleOrReported) {
  struct TCase {
    const char* Typed;
    bool German;
    double Value;     // when it reads as a number
    bool Reported;
  };
  const TCase cases[] = {
      {"3.2", false, 3.2, false},      {"-2.5", false, -2.5, false},   {"1,234.5", false, 1234.5, false},
      {" 7 ", false, 7, false},        {"1e3", false, 1000, false},    {"+.5", false, 0.5, false},
      {"12x5", false, 0, true},        {"-", false, 0, true},          {"1,2", false, 0, true},
      {"3.2.1", false, 0, true},       {"1,234,5", false, 0, true},    {"e5", false, 0, true},
      {"1.234,5", true, 1234.5, false}, {"-2,5", true, -2.5, false},   {"3.2", true, 0, true},
  };
  for (const TCase& c : cases) {
    TFormatSettings settings = MachineFormatSettings();
    if (c.German) {
      settings.DecimalSeparator = ',';
      settings.ThousandSeparator = '.';
    }
    TFormatSettingsScope scope(settings);
    Edit->SetFloatFormat("0.####");
    Edit->SetValue(9);
    Edit->selectAll();
    QTest::keyClick(Edit.get(), Qt::Key_Backspace);
    QTest::keyClicks(Edit.get(), c.Typed);
    EXPECT_EQ(Edit->Text(), c.Typed) << c.Typed;
    if (c.Reported) Prompt.ExpectMessageDlg(std::string("'") + c.Typed + "' is not a valid floating point value", mrOk);
    QTest::keyClick(Edit.get(), Qt::Key_Return);
    EXPECT_EQ(Edit->Value(), c.Reported ? 9 : c.Value) << c.Typed;
    if (c.Reported) EXPECT_EQ(Edit->Text(), c.Typed) << "the text stays for correcting";
  }
  // Nothing typed: the value stays and shows again, without a message.
  Edit->clear();
  QTest::keyClick(Edit.get(), Qt::Key_Return);
  EXPECT_EQ(Edit->Value(), 9);
  EXPECT_EQ(Edit->Text(), "9");
}

TEST_F(FloatSpinEditTest, TheTextIsWrittenWithTheLocalesSeparator) {
  TFormatSettings german = MachineFormatSettings();
  german.DecimalSeparator = ',';
  german.ThousandSeparator = '.';
  TFormatSettingsScope scope(german);
  Edit->SetValue(2.5);
  EXPECT_EQ(Edit->Text(), "2,5");
  EXPECT_EQ(Edit->Value(), 2.5);
}

// A handler of each key that reads the value, as dialogs do to keep their model up to date,
// leaves the typed text alone: "3." is no "3", "-" no minimum.
TEST_F(FloatSpinEditTest, AHandlerOfEachKeyThatReadsTheValueLeavesTheTextAsTyped) {
  Edit->SetFloatFormat("###0.########");
  Edit->SetMinValue(-100);
  Edit->SetMaxValue(100);
  std::vector<double> read;
  QObject::connect(Edit.get(), &QLineEdit::textEdited, Edit.get(), [&] {
    Edit->CommitText();
    read.push_back(Edit->Value());
    Edit->SetValue(Edit->Value());  // and shows the model again
  });
  Edit->clear();
  QTest::keyClicks(Edit.get(), "-2.5");
  EXPECT_EQ(Edit->Text(), "-2.5");
  EXPECT_EQ(read, (std::vector<double>{0, -2, -2, -2.5}));
  Leave();
  EXPECT_EQ(Edit->Value(), -2.5);
  EXPECT_EQ(Changes, 1);
}

// An action's update handler that reads the value (an OK enabled by what is typed) runs while the
// user types: it takes a number as the value but leaves the text as typed, out of the limits or no
// number at all; leaving the field takes the text.
TEST_F(FloatSpinEditTest, AnActionsUpdateHandlerThatReadsTheValueLeavesTheTextAsTyped) {
  Edit->SetFloatFormat("#0.######");
  Edit->SetMinValue(0);
  Edit->SetMaxValue(100);
  Edit->SetValue(30);
  TActionList list(nullptr);
  TAction ok(&list, "ActionOK");
  std::vector<double> read;
  ok.OnUpdate = [&](TAction* action) {
    Edit->CommitText();
    read.push_back(Edit->Value());
    action->SetEnabled(Edit->Value() > 0);
  };
  Enter();
  struct TCase {
    const char* Typed;
    double Read;
  };
  for (const TCase& c : {TCase{"-2.5", 0}, TCase{"12.", 12}, TCase{"150", 100}, TCase{"many", 100}, TCase{"32.5", 32.5}}) {
    Retype(c.Typed);
    EXPECT_NO_THROW(ok.Update()) << c.Typed;
    EXPECT_EQ(Edit->Text(), c.Typed);
    EXPECT_EQ(read.back(), c.Read) << c.Typed;
  }
  EXPECT_FALSE(ActionUpdateRunning());
  Leave();
  EXPECT_EQ(Edit->Text(), "32.5");
  EXPECT_EQ(Edit->Value(), 32.5);
  // Outside an update handler an OK's commit still takes the text.
  Enter();
  Retype("-2.5");
  Edit->CommitText();
  EXPECT_EQ(Edit->Text(), "0");
}

TEST_F(FloatSpinEditTest, TheButtonsSitAtTheRightEdgeAndTheTextStopsBeforeThem) {
  Edit->show();
  Edit->resize(100, 10);  // raised to the minimum height
  EXPECT_GE(Edit->height(), Edit->MinimumHeight());
  const int text = Edit->fontMetrics().height();
  const int system = QFontMetrics(QApplication::font()).height();
  EXPECT_EQ(Edit->MinimumHeight(), text + std::min(system, text) / 4 + 6);
  Edit->resize(100, 30);
  const QRect button = Edit->Button()->geometry();
  EXPECT_LE(button.right(), Edit->width() - 1);
  EXPECT_GE(button.right(), Edit->width() - 4);
  EXPECT_EQ(Edit->textMargins().right(), TSpinButton::DefaultWidth + 2);
  EXPECT_EQ(Edit->Button()->focusPolicy(), Qt::NoFocus);
}

// A text that is no number is reported with the field it was typed into: the caption of the
// field's label, else its accessible name; a field without either keeps the plain message.
TEST(NumberFieldErrors, TheMessageNamesTheFieldByItsLabel) {
  QWidget window;
  auto* label = new QLabel("&Start Price:", &window);
  auto* priced = new TFloatSpinEdit(&window, "SpinEditStartPrice");
  label->setBuddy(priced);
  auto* quantity = new TFloatSpinEdit(&window, "SpinEditQuantity");
  quantity->setAccessibleName("Quantity");
  auto* unnamed = new TFloatSpinEdit(&window, "SpinEditOther");
  struct TCase {
    TFloatSpinEdit* Field;
    const char* Message;
  };
  for (const TCase& c : {TCase{priced, "Start Price: 'lots' is not a valid floating point value"},
                         TCase{quantity, "Quantity: 'lots' is not a valid floating point value"},
                         TCase{unnamed, "'lots' is not a valid floating point value"}}) {
    c.Field->setText("lots");
    try {
      c.Field->CommitText();
      ADD_FAILURE() << c.Message;
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
  }
}
