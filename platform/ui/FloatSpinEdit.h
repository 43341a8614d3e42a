#pragma once
// The numeric entry of the dialogs: a single-line edit with an up/down button pair at its right
// edge holding a floating-point value that the buttons and the arrow keys step, kept within
// limits (equal limits mean none), shown in one format while focused and in another otherwise,
// and optionally empty.
//
// What the user types stays as typed: nothing is dropped or rewritten while keys come in. The
// text is taken (read in the locale's format, TryTypedTextToFloat) on Enter, on leaving the
// control and when a dialog calls CommitText for its OK. A text that is no number keeps the old
// value and the text, and is reported: Enter and leaving show the conversion message, and
// CommitText raises it, so an OK that commits stops there.

#include <functional>
#include <string>

#include <QLineEdit>

class QToolButton;

// The up/down button pair. It never takes the focus: a click focuses its edit instead.
class TSpinButton : public QWidget {
  Q_OBJECT

public:
  explicit TSpinButton(QWidget* parent);

  QWidget* FocusControl() const { return FFocusControl; }
  void SetFocusControl(QWidget* control) { FFocusControl = control; }
  QToolButton* UpButton() const { return FUp; }
  QToolButton* DownButton() const { return FDown; }

  std::function<void()> OnUpClick;
  std::function<void()> OnDownClick;

  static constexpr int DefaultWidth = 15;
  static constexpr int DefaultHeight = 17;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void Pressed();

  QToolButton* FUp;
  QToolButton* FDown;
  QWidget* FFocusControl = nullptr;
};

class TFloatSpinEdit : public QLineEdit {
  Q_OBJECT

public:
  explicit TFloatSpinEdit(QWidget* parent = nullptr, const std::string& name = {});

  // The stored value, not the text being typed; setting it never notifies.
  double Value() const { return FValue; }
  void SetValue(double value);
  double MinValue() const { return FMinValue; }
  void SetMinValue(double value) { FMinValue = value; }
  double MaxValue() const { return FMaxValue; }
  void SetMaxValue(double value) { FMaxValue = value; }
  double Increment() const { return FIncrement; }
  void SetIncrement(double value) { FIncrement = value; }
  // The format while focused; every "," is removed from it.
  const std::string& FloatFormat() const { return FFloatFormat; }
  void SetFloatFormat(const std::string& format);
  // The format while not focused; FloatFormat when empty.
  const std::string& FloatFormatStatic() const { return FFloatFormatStatic; }
  void SetFloatFormatStatic(const std::string& format);
  // False: nothing can be typed, pasted or cut; the buttons still work.
  bool EditorEnabled() const { return FEditorEnabled; }
  void SetEditorEnabled(bool value);
  // True: an empty text stands for no value.
  bool AllowNulls() const { return FAllowNulls; }
  void SetAllowNulls(bool value) { FAllowNulls = value; }
  bool AutoSelect() const { return FAutoSelect; }
  void SetAutoSelect(bool value) { FAutoSelect = value; }
  bool ReadOnly() const { return isReadOnly(); }
  void SetReadOnly(bool value) { setReadOnly(value); }
  bool Modified() const { return isModified(); }
  void SetModified(bool value) { setModified(value); }
  std::string Text() const { return text().toStdString(); }

  bool IsNull() const { return text().isEmpty(); }
  // True empties the text; false with an empty text sets MinValue (without notification).
  void SetNull(bool flag);
  // Takes the typed text as the value (with notification) unless it is an allowed empty text;
  // an empty text without nulls shows the value again. A text that is no number raises
  // EConvertError with the conversion message and keeps the value and the text. Dialogs call it
  // before reading Value while the user may still be typing. Called from a handler of the user's
  // own typing (a key, a paste) or from an action's update handler, it stores a text that reads
  // as a number without rewriting it and leaves any other text alone.
  void CommitText();
  // The value the text reads as, changing nothing; false for a text that is no number.
  bool TypedValue(double& value) const;

  std::function<void(TFloatSpinEdit* sender)> OnValueChanged;

  // Every character but Enter, so that nothing typed is dropped (the text is checked when it is
  // taken); with the editor disabled neither backspace nor any character from 32 up.
  virtual bool IsValidChar(char32_t key) const;
  virtual void UpClick();
  virtual void DownClick();

  TSpinButton* Button() const { return FButton; }
  // The smallest height the control takes.
  int MinimumHeight() const;

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  void SetValueInternal(double x, bool notify);
  // Enter or leaving: takes the text, or reports a text that is no number (later when leaving,
  // so that no message box opens inside the focus change). False when it was no number.
  bool TakeText(bool leaving);
  void ReportRejectedText();
  // Runs a change of the text that the user makes.
  template <class F>
  void Typing(F&& change);
  const std::string& FormatInForce() const;
  bool CanChangeText() const { return FEditorEnabled && !isReadOnly(); }
  void NotifyValueChanged();
  void UpdateLayout();

  TSpinButton* FButton;
  double FValue = 0;
  double FMinValue = 0;
  double FMaxValue = 0;
  double FIncrement = 1.0;
  std::string FFloatFormat = "#.0";
  std::string FFloatFormatStatic;
  bool FEditorEnabled = true;
  bool FAllowNulls = false;
  bool FAutoSelect = true;
  bool FFocused = false;
  bool FRecordedNull = false;
  // A key, paste or drop of the user is changing the text.
  bool FTyping = false;
  // A value stored from the typed text while typing: the next commit notifies.
  bool FTypedValueStored = false;
  // Leaving found a text that is no number; its message is still to come.
  bool FRejectPending = false;
};
