/*
 * Keeps a stored number and the text of a line edit in step while the user types, steps with the
 * buttons or arrow keys, or moves the focus. SetValueInternal turns a number into text: it clamps,
 * formats, reads the text back and stores the result. In the other direction TakeText (Enter,
 * leaving) and CommitText (callers) read the text through TypedValue and hand a number to
 * SetValueInternal. The user's own edits run inside Typing, whose flag makes SetValue and
 * CommitText leave the text alone when a handler calls them in the middle of a change.
 */
#include "platform/ui/FloatSpinEdit.h"

#include <algorithm>
#include <memory>

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypedNumbers.h"
#include "platform/ui/ActionUpdatePass.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitNumberSpinBoxes.h"
#include "platform/ui/UnitQuarnelPrompt.h"

// ---- TSpinButton --------------------------------------------------------------------------------

TSpinButton::TSpinButton(QWidget* parent)
    : QWidget(parent), FUp(new QToolButton(this)), FDown(new QToolButton(this)) {
  // Neither the pair nor its two buttons accept the focus, so a click takes it from no other
  // control by itself; Pressed decides where it goes.
  setFocusPolicy(Qt::NoFocus);
  for (QToolButton* button : {FUp, FDown}) {
    button->setFocusPolicy(Qt::NoFocus);
    // Holding a button down repeats its signals, so the value keeps stepping until the button is
    // released.
    button->setAutoRepeat(true);
    button->setAutoRaise(false);
    connect(button, &QToolButton::pressed, this, &TSpinButton::Pressed);
  }
  FUp->setObjectName("UpButton");
  FDown->setObjectName("DownButton");
  FUp->setArrowType(Qt::UpArrow);
  FDown->setArrowType(Qt::DownArrow);
  connect(FUp, &QToolButton::clicked, this, [this] {
    // OnUpClick is looked up at each click, so it may be assigned or replaced after construction,
    // as TFloatSpinEdit does.
    if (OnUpClick) SafeCall(this, OnUpClick);
  });
  connect(FDown, &QToolButton::clicked, this, [this] {
    if (OnDownClick) SafeCall(this, OnDownClick);
  });
  resize(DefaultWidth, DefaultHeight);
}

// Runs on press, before the click steps the value, so the edit normally has the focus and its
// focused format by then. The mouse reason makes focusInEvent deselect instead of selecting all.
void TSpinButton::Pressed() {
  if (FFocusControl && !FFocusControl->hasFocus()) FFocusControl->setFocus(Qt::MouseFocusReason);
}

void TSpinButton::resizeEvent(QResizeEvent*) {
  // An odd height gives its extra pixel to the lower button: 17 splits into 8 and 9.
  const int half = height() / 2;
  FUp->setGeometry(0, 0, width(), half);
  FDown->setGeometry(0, half, width(), height() - half);
}

// ---- TFloatSpinEdit -----------------------------------------------------------------------------

TFloatSpinEdit::TFloatSpinEdit(QWidget* parent, const std::string& name)
    : QLineEdit(parent), FButton(new TSpinButton(this)) {
  setObjectName(QString::fromStdString(name));
  FButton->setObjectName("SpinButton");
  FButton->SetFocusControl(this);
  FButton->OnUpClick = [this] { UpClick(); };
  FButton->OnDownClick = [this] { DownClick(); };
  setText(QStringLiteral("0.0"));
  setMinimumHeight(MinimumHeight());
  UpdateLayout();
}

// The condition groups as (FFocused || static format empty), so the static format is used only
// when it is set and the control is not focused.
const std::string& TFloatSpinEdit::FormatInForce() const {
  return FFocused || FFloatFormatStatic.empty() ? FFloatFormat : FFloatFormatStatic;
}

void TFloatSpinEdit::SetValue(double value) {
  // A handler of the user's typing that shows again the value it just read (or the one the
  // control had) keeps the typed text.
  if (FTyping) {
    double clamped = value;
    // Equal limits switch clamping off. std::clamp requires that the minimum is not above the
    // maximum.
    if (FMinValue != FMaxValue) clamped = std::clamp(clamped, FMinValue, FMaxValue);
    double typed = 0;
    // With limits 0 to 10, FValue 1 and the typed text reading as 3, setting 3 stores it and
    // leaves the text alone; setting 25 clamps to 10, matches neither, and rewrites the text.
    if (clamped == FValue || (TypedValue(typed) && typed == clamped)) {
      FValue = clamped;
      return;
    }
  }
  SetValueInternal(value, false);
}

// Restores the previous flag instead of clearing it, so a nested change does not end the outer one
// early, and does so on an exception too. Otherwise later programmatic calls would be taken for
// typing.
template <class F>
void TFloatSpinEdit::Typing(F&& change) {
  const bool outer = FTyping;
  FTyping = true;
  try {
    change();
  } catch (...) {
    FTyping = outer;
    throw;
  }
  FTyping = outer;
}

void TFloatSpinEdit::SetValueInternal(double x, bool notify) {
  // QLineEdit::setText clears the modified flag, so it is saved here and put back below.
  const bool wasModified = isModified();
  // Must be worked out before the fields are overwritten. It compares the requested x, not the
  // clamped one: at a maximum of 10, a step from 10 to 11 stores 10 again and still notifies.
  const bool changed = x != FValue || IsNull() != FRecordedNull || FTypedValueStored;
  FTypedValueStored = false;
  double clamped = x;
  if (FMinValue != FMaxValue) clamped = std::clamp(clamped, FMinValue, FMaxValue);
  const std::string shown = FormatFloat(FormatInForce(), clamped);
  setText(QString::fromStdString(shown));
  // The stored value is the shown one, rounded to the format's precision. A text that does not
  // read back (a format with thousands separators) keeps the value as clamped.
  double readBack = 0;
  FValue = TryStrToFloat(shown, readBack) ? readBack : clamped;
  FRecordedNull = IsNull();
  setModified(wasModified);
  // Comes last, so that a handler reading the control finds value, text and flags already settled.
  if (notify && changed) NotifyValueChanged();
}

void TFloatSpinEdit::NotifyValueChanged() {
  if (OnValueChanged) OnValueChanged(this);
}

bool TFloatSpinEdit::TypedValue(double& value) const { return TryTypedTextToFloat(Text(), value); }

bool TFloatSpinEdit::TakeText(bool leaving) {
  // An allowed empty text notifies each time it is taken and leaves FValue at the last number.
  if (FAllowNulls && IsNull()) {
    NotifyValueChanged();
    return true;
  }
  double value = 0;
  if (TypedValue(value)) {
    SetValueInternal(value, true);
    return true;
  }
  if (IsNull()) {
    SetValueInternal(FValue, false);  // nothing typed: the value stays and is shown again
    return true;
  }
  FRejectPending = true;
  if (!leaving) {
    ReportRejectedText();
    return false;
  }
  QPointer<TFloatSpinEdit> self(this);
  QMetaObject::invokeMethod(this, [self] {
    // Gone, hidden with its dialog, corrected or reported by an OK meanwhile: nothing to say.
    double value = 0;
    if (!self || !self->FRejectPending || !self->isVisible() || self->TypedValue(value)) return;
    self->ReportRejectedText();
  }, Qt::QueuedConnection);
  return false;
}

void TFloatSpinEdit::ReportRejectedText() {
  // Cleared before the message opens: the box runs its own event loop, where a report queued by
  // leaving could otherwise show a second message.
  FRejectPending = false;
  SafeCall(this, [this] { MessageDlg(NamedFieldError(*this, TypedFloatError(Text())), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK}); });
}

void TFloatSpinEdit::SetNull(bool flag) {
  // The recorded state, not the current text, tells the format setters whether there is a number
  // to show again.
  FRecordedNull = flag;
  if (flag) {
    // FValue is not touched, so Value still returns the last number while IsNull is true.
    clear();
  } else if (text().isEmpty()) {
    SetValueInternal(FMinValue, false);
  }
}

void TFloatSpinEdit::CommitText() {
  // Unlike TakeText, an allowed empty text returns here without a notification.
  if (FAllowNulls && IsNull()) return;
  double value = 0;
  const bool number = TypedValue(value);
  if (FTyping || ActionUpdateRunning()) {
    // Mid-typing, or read by an action's update handler while the user may be typing: the text
    // stays as typed; a number is the value from now on.
    if (number) {
      if (FMinValue != FMaxValue) value = std::clamp(value, FMinValue, FMaxValue);
      // FValue is about to equal the text, so a later take would see no change. If 25 is typed
      // over 7 and stored here, Enter passes 25 again and only this flag makes SetValueInternal
      // notify. It stays set until that call.
      FTypedValueStored = FTypedValueStored || value != FValue;
      FValue = value;
    }
    return;
  }
  if (number) {
    SetValueInternal(value, true);
    return;
  }
  if (IsNull()) {
    SetValueInternal(FValue, false);
    return;
  }
  FRejectPending = false;  // the raise is the message
  throw EConvertError(NamedFieldError(*this, TypedFloatError(Text())));
}

void TFloatSpinEdit::SetFloatFormat(const std::string& format) {
  std::string withoutCommas = format;
  // For example "#,##0.0" becomes "###0.0", so the focused text carries no thousands separators.
  withoutCommas.erase(std::remove(withoutCommas.begin(), withoutCommas.end(), ','),
                      withoutCommas.end());
  FFloatFormat = withoutCommas;
  // A recorded null stays empty; showing the value again would fill the text with a number.
  if (!FRecordedNull) SetValueInternal(FValue, false);
}

void TFloatSpinEdit::SetFloatFormatStatic(const std::string& format) {
  FFloatFormatStatic = format;
  if (!FRecordedNull) SetValueInternal(FValue, false);
}

void TFloatSpinEdit::SetEditorEnabled(bool value) {
  FEditorEnabled = value;
  setAcceptDrops(value);
}

// Steps from the stored value, not from the text, and clamps through SetValueInternal. Only
// read-only blocks it; a disabled editor does not.
void TFloatSpinEdit::UpClick() {
  if (isReadOnly()) {
    MessageBeep();
    return;
  }
  SetValueInternal(FValue + FIncrement, true);
  // SetValueInternal puts the old modified flag back, so the step marks the change afterwards,
  // when OnValueChanged has already run.
  setModified(true);
}

void TFloatSpinEdit::DownClick() {
  if (isReadOnly()) {
    MessageBeep();
    return;
  }
  SetValueInternal(FValue - FIncrement, true);
  setModified(true);
}

// With the editor disabled, control characters such as 9 and 27 still pass, while 8 and 65 are
// refused.
bool TFloatSpinEdit::IsValidChar(char32_t key) const {
  if (key == 13) return false;
  return FEditorEnabled || (key < 32 && key != 8);
}

void TFloatSpinEdit::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const bool arrowKey = event->modifiers() == Qt::NoModifier ||
                        event->modifiers() == Qt::KeypadModifier;
  if (arrowKey && key == Qt::Key_Up) {
    SafeCall(this, [this] { UpClick(); });
    QLineEdit::keyPressEvent(event);
    return;
  }
  if (arrowKey && key == Qt::Key_Down) {
    SafeCall(this, [this] { DownClick(); });
    QLineEdit::keyPressEvent(event);
    return;
  }
  // Handled before the character check, because Ctrl+V can arrive as control character 22, which
  // IsValidChar accepts even with the editor disabled.
  if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)) {
    if (CanChangeText()) Typing([&] { QLineEdit::keyPressEvent(event); });
    return;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    // A text that is no number stays for correcting; the Enter goes no further (no OK).
    bool taken = false;
    // If TakeText throws, taken stays false and the Enter stops here as well.
    SafeCall(this, [&] { taken = TakeText(false); });
    if (!taken) {
      selectAll();
      event->accept();
      return;
    }
  }
  // The character the key types, as the original key-press sees it.
  char32_t character = 0;
  if (key == Qt::Key_Backspace) character = 8;
  else if (key == Qt::Key_Return || key == Qt::Key_Enter) character = 13;
  else if (key == Qt::Key_Escape) character = 27;
  else if (!event->text().isEmpty()) character = event->text().toUcs4().value(0);
  // Keys without text, such as Left or Home, leave character at 0 and skip the check.
  if (character != 0 && !IsValidChar(character)) {
    MessageBeep();
    return;
  }
  Typing([&] { QLineEdit::keyPressEvent(event); });
}

// One refused character rejects the whole committed string, so no part of it is inserted.
void TFloatSpinEdit::inputMethodEvent(QInputMethodEvent* event) {
  for (char32_t character : event->commitString().toUcs4()) {
    if (!IsValidChar(character)) {
      MessageBeep();
      event->ignore();
      return;
    }
  }
  Typing([&] { QLineEdit::inputMethodEvent(event); });
}

void TFloatSpinEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) {
    if (FFocused) return;  // back from another window or a menu: never left the control
  }
  // Set before the value is shown again, so that FormatInForce already picks the focused format.
  FFocused = true;
  // A text left behind as no number stays for correcting.
  double typed = 0;
  if (!(FAllowNulls && IsNull()) && (IsNull() || TypedValue(typed))) SetValueInternal(FValue, false);
  if (FAutoSelect && event->reason() != Qt::MouseFocusReason) {
    selectAll();
  } else {
    deselect();
  }
}

void TFloatSpinEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // Another window or a menu taking the focus does not leave the control.
  if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
    return;
  // Cleared before TakeText, so a number that is taken is shown in the static format.
  FFocused = false;
  SafeCall(this, [this] { TakeText(true); });
}

int TFloatSpinEdit::MinimumHeight() const {
  const int textHeight = fontMetrics().height();
  const int systemHeight = QFontMetrics(QApplication::font()).height();
  const int borderHeight = 1;
  // With both fonts 16 pixels high this gives 16 + 4 + 4 + 2 = 26.
  return textHeight + std::min(systemHeight, textHeight) / 4 + 4 * borderHeight + 2;
}

void TFloatSpinEdit::UpdateLayout() {
  // Qt measures from the outer edge, frame included; the text never runs under the buttons.
  const int frame = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) : 0;
  const int buttonWidth = TSpinButton::DefaultWidth;
  // At width 100 and frame 2 the buttons start at 83 and end at 98. The height stays at least 1
  // even when the control is lower than its two frames.
  FButton->setGeometry(width() - frame - buttonWidth, frame, buttonWidth,
                       std::max(1, height() - 2 * frame));
  setTextMargins(0, 0, buttonWidth + 2, 0);
}

void TFloatSpinEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  UpdateLayout();
}

void TFloatSpinEdit::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  // Both changes can alter the text height or the frame width, which the minimum height and the
  // button position depend on.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    setMinimumHeight(MinimumHeight());
    UpdateLayout();
  }
}

void TFloatSpinEdit::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu();
  if (!CanChangeText()) {
    for (QAction* action : menu->actions()) {
      // The object names are fixed by Qt, unlike the captions, which are translated.
      const QString name = action->objectName();
      if (name == QLatin1String("edit-paste") || name == QLatin1String("edit-cut") ||
          name == QLatin1String("edit-delete"))
        action->setEnabled(false);
    }
  }
  // What the menu pastes, cuts or deletes is the user's typing.
  const std::unique_ptr<QMenu> owned(menu);
  // exec returns only after the menu has closed, so the chosen action runs while the typing flag
  // is still set.
  Typing([&] { menu->exec(event->globalPos()); });
}

void TFloatSpinEdit::mouseReleaseEvent(QMouseEvent* event) {
  // The middle button pastes the selection on this platform.
  if (event->button() == Qt::MiddleButton && !CanChangeText()) {
    event->accept();
    return;
  }
  Typing([&] { QLineEdit::mouseReleaseEvent(event); });
}

void TFloatSpinEdit::dragEnterEvent(QDragEnterEvent* event) {
  if (!CanChangeText()) {
    event->ignore();
    return;
  }
  QLineEdit::dragEnterEvent(event);
}

void TFloatSpinEdit::dropEvent(QDropEvent* event) {
  // Checked again at the drop, since the control may have become read-only after the drag entered.
  if (!CanChangeText()) {
    event->ignore();
    return;
  }
  Typing([&] { QLineEdit::dropEvent(event); });
}
