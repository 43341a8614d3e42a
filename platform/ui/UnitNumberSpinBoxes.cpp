/*
 * Integer and floating-point spin boxes that parse typed text themselves and tell the user, naming
 * the field, when it is no number. validate() lets unreadable text stand while it is typed, and
 * valueFromText() converts it or falls back to the current value. The key and focus handlers read
 * the raw text before the base class gets the event, because the base class may replace it. Enter
 * reports at once and is consumed, while leaving the box queues the message.
 */
#include "platform/ui/UnitNumberSpinBoxes.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include <cmath>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypedNumbers.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// The text without the box's prefix and suffix.
std::string CleanText(const QString& prefix, const QString& suffix, QString text) {
  // With prefix "~" and suffix " mm", "~12 mm" gives "12"; an affix the user has deleted is simply
  // not cut.
  if (!prefix.isEmpty() && text.startsWith(prefix)) text.remove(0, prefix.size());
  if (!suffix.isEmpty() && text.endsWith(suffix)) text.chop(suffix.size());
  return text.toStdString();
}

void ShowConversionError(const std::string& message) {
  SafeCall(nullptr, [&] { MessageDlg(message, TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK}); });
}

bool IsEnter(const QKeyEvent* event) { return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter; }

// Enter on a text that is no number: the message, the text stays, and the Enter goes no further.
template <class Box>
bool RefuseEnter(Box& box, QKeyEvent* event, bool number, const std::string& error) {
  // False tells the caller to pass the key on to the base class.
  if (!IsEnter(event) || number) return false;
  ShowConversionError(error);
  box.selectAll();
  event->accept();
  return true;
}

// Leaving with a text that is no number: the box shows its value again; the message follows
// the focus change.
void ReportAfterLeaving(QAbstractSpinBox& box, const std::string& error) {
  // The call is queued, so the box may be destroyed before it runs; a modal message inside the
  // focus event would also disturb the focus change under way.
  QPointer<QAbstractSpinBox> guarded(&box);
  QMetaObject::invokeMethod(&box, [guarded, error] {
    if (guarded) ShowConversionError(error);
  }, Qt::QueuedConnection);
}

// Switching windows or opening a popup, such as the context menu, raises no message; the user is
// expected back in the box.
bool LeavesTheControl(const QFocusEvent* event) {
  return event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
}

}  // namespace

// Puts the field's caption before the message, taken from the label whose buddy is the field, else
// from its accessible name. The message comes back unchanged when neither gives a name.
std::string NamedFieldError(const QWidget& field, const std::string& message) {
  QString name;
  if (const QWidget* window = field.window())
    for (const QLabel* label : window->findChildren<QLabel*>())
      if (label->buddy() == &field) {
        name = label->text();
        break;
      }
  if (name.isEmpty()) name = field.accessibleName();
  name.remove('&');
  name = name.trimmed();
  // The star goes before the colon, with a trim after each cut: "&Width: *" becomes "Width: *",
  // "Width:", then "Width", and the result reads "Width: " plus the message.
  if (name.endsWith(QLatin1Char('*'))) name.chop(1);
  name = name.trimmed();
  if (name.endsWith(QLatin1Char(':'))) name.chop(1);
  name = name.trimmed();
  return name.isEmpty() ? message : name.toStdString() + ": " + message;
}

// ---- TSpinEdit ----------------------------------------------------------------------------------

// The value changes when the text is taken, not on every key.
TSpinEdit::TSpinEdit(QWidget* parent) : QSpinBox(parent) { setKeyboardTracking(false); }

QValidator::State TSpinEdit::validate(QString& input, int&) const {
  int value = 0;
  const std::string clean = CleanText(prefix(), suffix(), input);
  if (!specialValueText().isEmpty() && input == specialValueText()) return QValidator::Acceptable;
  // Intermediate rather than Invalid, since Qt refuses keystrokes that make the text Invalid and a
  // half-typed number could not be entered. The range is not checked here.
  return TryTypedTextToInt(clean, value) ? QValidator::Acceptable : QValidator::Intermediate;
}

int TSpinEdit::valueFromText(const QString& text) const {
  int value = 0;
  // Qt shows the special text in place of the minimum, so it converts back to the minimum.
  if (!specialValueText().isEmpty() && text == specialValueText()) return minimum();
  // The local variable hides the value() method, hence this->.
  if (!TryTypedTextToInt(CleanText(prefix(), suffix(), text), value)) return this->value();
  return value;
}

QString TSpinEdit::textFromValue(int value) const { return QString::number(value); }

void TSpinEdit::keyPressEvent(QKeyEvent* event) {
  int value = 0;
  const std::string clean = CleanText(prefix(), suffix(), lineEdit()->text());
  // An empty text is not refused; Enter then goes to the base class.
  if (RefuseEnter(*this, event, clean.empty() || TryTypedTextToInt(clean, value), NamedFieldError(*this, TypedIntegerError(clean)))) return;
  QSpinBox::keyPressEvent(event);
}

void TSpinEdit::focusOutEvent(QFocusEvent* event) {
  int value = 0;
  const std::string clean = CleanText(prefix(), suffix(), lineEdit()->text());
  // The error is built from the text before the base class handles the focus loss and can restore
  // the old value.
  if (LeavesTheControl(event) && !clean.empty() && !TryTypedTextToInt(clean, value))
    ReportAfterLeaving(*this, NamedFieldError(*this, TypedIntegerError(clean)));
  QSpinBox::focusOutEvent(event);
}

// ---- TDoubleSpinEdit ----------------------------------------------------------------------------

TDoubleSpinEdit::TDoubleSpinEdit(QWidget* parent) : QDoubleSpinBox(parent) { setKeyboardTracking(false); }

QValidator::State TDoubleSpinEdit::validate(QString& input, int&) const {
  double value = 0;
  const std::string clean = CleanText(prefix(), suffix(), input);
  if (!specialValueText().isEmpty() && input == specialValueText()) return QValidator::Acceptable;
  return TryTypedTextToFloat(clean, value) ? QValidator::Acceptable : QValidator::Intermediate;
}

double TDoubleSpinEdit::valueFromText(const QString& text) const {
  double value = 0;
  if (!specialValueText().isEmpty() && text == specialValueText()) return minimum();
  // Unreadable text leaves the box at its current value instead of dropping to 0.
  if (!TryTypedTextToFloat(CleanText(prefix(), suffix(), text), value)) return this->value();
  return value;
}

QString TDoubleSpinEdit::textFromValue(double value) const {
  // The box's decimals, as Qt shows them, with the locale's separator.
  std::string mask = "0";
  // Two decimals give the mask "0.00", so 1.5 keeps its trailing zero; with none the mask stays
  // "0" and no separator appears.
  if (decimals() > 0) mask += "." + std::string(static_cast<size_t>(decimals()), '0');
  return QString::fromStdString(FormatFloat(mask, value));
}

void TDoubleSpinEdit::keyPressEvent(QKeyEvent* event) {
  double value = 0;
  const std::string clean = CleanText(prefix(), suffix(), lineEdit()->text());
  if (RefuseEnter(*this, event, clean.empty() || TryTypedTextToFloat(clean, value), NamedFieldError(*this, TypedFloatError(clean)))) return;
  QDoubleSpinBox::keyPressEvent(event);
}

void TDoubleSpinEdit::focusOutEvent(QFocusEvent* event) {
  double value = 0;
  const std::string clean = CleanText(prefix(), suffix(), lineEdit()->text());
  // An empty text is left without a message, as on Enter.
  if (LeavesTheControl(event) && !clean.empty() && !TryTypedTextToFloat(clean, value))
    ReportAfterLeaving(*this, NamedFieldError(*this, TypedFloatError(clean)));
  QDoubleSpinBox::focusOutEvent(event);
}
