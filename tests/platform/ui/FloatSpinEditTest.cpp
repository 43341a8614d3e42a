#include <QClipboard>
#include <QGuiApplication>
#include <QToolButton>

#include <memory>

#include "UiTestSupport.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/FloatSpinEdit.h"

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

TEST_F(FloatSpinEditTest, LettersAreRefusedOneByOneWithABeep) {
  Enter();
  Retype("12x");
  EXPECT_EQ(Edit->Text(), "12");
  EXPECT_EQ(Beeps, 1);
  Retype("-3.5e");
  EXPECT_EQ(Edit->Text(), "-3.5");
  EXPECT_EQ(Beeps, 2);
  // Typing changes the text, not the value, until it is taken.
  EXPECT_EQ(Edit->Value(), 0);
  Edit->CommitText();
  EXPECT_EQ(Edit->Value(), -3.5);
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

TEST_F(FloatSpinEditTest, LeavingTakesTheTextAndANonNumberBecomesTheMinimum) {
  Edit->SetMinValue(2);
  Edit->SetMaxValue(50);
  Edit->SetValue(5);
  Enter();
  Retype("-");
  Leave();
  EXPECT_EQ(Edit->Value(), 2);
  EXPECT_EQ(Edit->Text(), "2.0");
  EXPECT_EQ(Changes, 1);
  // Without nulls an empty text shows the minimum.
  Enter();
  Edit->clear();
  Leave();
  EXPECT_EQ(Edit->Text(), "2.0");
  EXPECT_FALSE(Edit->IsNull());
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
  // A text that is no number empties the control.
  Retype("+");
  Leave();
  EXPECT_TRUE(Edit->IsNull());
  EXPECT_EQ(Changes, 3);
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

TEST_F(FloatSpinEditTest, ValidCharactersFollowTheDecimalSeparator) {
  TFormatSettings german = MachineFormatSettings();
  german.DecimalSeparator = ',';
  german.ThousandSeparator = '.';
  TFormatSettingsScope scope(german);
  EXPECT_TRUE(Edit->IsValidChar(U','));
  EXPECT_FALSE(Edit->IsValidChar(U'.'));
  for (char32_t c : {U'0', U'9', U'+', U'-', char32_t(8), char32_t(27), char32_t(3)})
    EXPECT_TRUE(Edit->IsValidChar(c)) << int(c);
  for (char32_t c : {U'a', U' ', U'e', char32_t(13), U'ä'}) EXPECT_FALSE(Edit->IsValidChar(c)) << int(c);
  Edit->SetEditorEnabled(false);
  EXPECT_FALSE(Edit->IsValidChar(U'5'));
  EXPECT_FALSE(Edit->IsValidChar(char32_t(8)));
  EXPECT_TRUE(Edit->IsValidChar(char32_t(3)));  // copy still works
  // The text is written and read with the locale's separator.
  Edit->SetValue(2.5);
  EXPECT_EQ(Edit->Text(), "2,5");
  EXPECT_EQ(Edit->Value(), 2.5);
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
