#pragma once
// Qt's spin boxes as this program's number fields, with the behaviour of TFloatSpinEdit: no
// character the user types is refused, the text is read in the locale's format
// (TryTypedTextToInt, TryTypedTextToFloat), and a text that is no number keeps the old value and
// says so: Enter shows the conversion message and leaves the text for correcting; leaving shows
// the old value again and then the message. The value changes when the text is taken, not on
// every key.

#include <QDoubleSpinBox>
#include <QSpinBox>

#include <string>

// A number field's conversion message with the field's name in front ("Start Price: 'lots' is
// not a valid floating point value"): the caption of the label that names the field, else its
// accessible name; without either the message as it is. Every number field reports through it.
std::string NamedFieldError(const QWidget& field, const std::string& message);

class TSpinEdit : public QSpinBox {
  Q_OBJECT

public:
  explicit TSpinEdit(QWidget* parent = nullptr);

protected:
  QValidator::State validate(QString& input, int& pos) const override;
  int valueFromText(const QString& text) const override;
  QString textFromValue(int value) const override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
};

class TDoubleSpinEdit : public QDoubleSpinBox {
  Q_OBJECT

public:
  explicit TDoubleSpinEdit(QWidget* parent = nullptr);

protected:
  QValidator::State validate(QString& input, int& pos) const override;
  double valueFromText(const QString& text) const override;
  QString textFromValue(double value) const override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
};
