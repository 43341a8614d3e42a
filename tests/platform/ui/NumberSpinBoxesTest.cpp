// The spin boxes as number fields: typed keys are kept, Enter on a text that is no number says so
// and leaves it for correcting, leaving shows the old value again and then says so.

#include <QLineEdit>
#include <QTest>

#include <memory>

#include "UiTestSupport.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitNumberSpinBoxes.h"

namespace {

class NumberSpinBoxes : public UiTest {
protected:
  NumberSpinBoxes() : FSettings(MachineFormatSettings()) {}

private:
  TFormatSettingsScope FSettings;
};

template <class Box>
void Retype(Box& box, const char* text) {
  box.selectAll();
  QTest::keyClick(&box, Qt::Key_Backspace);
  QTest::keyClicks(&box, text);
}

TEST_F(NumberSpinBoxes, AWholeNumberBoxKeepsWhatIsTypedAndReportsANonNumber) {
  TSpinEdit box;
  box.setRange(0, 100000);
  box.setValue(5);
  box.show();
  Retype(box, "12x5");
  EXPECT_EQ(box.text().toStdString(), "12x5") << "no key is refused";
  Prompt.ExpectMessageDlg("'12x5' is not a valid integer value", mrOk);
  QTest::keyClick(&box, Qt::Key_Return);
  EXPECT_EQ(box.value(), 5);
  EXPECT_EQ(box.text().toStdString(), "12x5");
  // Leaving shows the old value again; the message follows.
  SendFocus(&box, false);
  EXPECT_EQ(box.value(), 5);
  EXPECT_EQ(box.text().toStdString(), "5");
  Prompt.ExpectMessageDlg("'12x5' is not a valid integer value", mrOk);
  QCoreApplication::processEvents();
  Retype(box, "1,234");
  QTest::keyClick(&box, Qt::Key_Return);
  EXPECT_EQ(box.value(), 1234);
}

TEST_F(NumberSpinBoxes, ADecimalBoxReadsTheLocalesSeparator) {
  TDoubleSpinEdit box;
  box.setRange(-100, 100);
  box.setDecimals(2);
  box.show();
  Retype(box, "-2.5");
  QTest::keyClick(&box, Qt::Key_Return);
  EXPECT_DOUBLE_EQ(box.value(), -2.5);
  EXPECT_EQ(box.text().toStdString(), "-2.50");
  TFormatSettings german = MachineFormatSettings();
  german.DecimalSeparator = ',';
  german.ThousandSeparator = '.';
  TFormatSettingsScope scope(german);
  Retype(box, "3,25");
  QTest::keyClick(&box, Qt::Key_Return);
  EXPECT_DOUBLE_EQ(box.value(), 3.25);
  Retype(box, "3x");
  Prompt.ExpectMessageDlg("'3x' is not a valid floating point value", mrOk);
  QTest::keyClick(&box, Qt::Key_Return);
  EXPECT_DOUBLE_EQ(box.value(), 3.25);
}

}  // namespace
