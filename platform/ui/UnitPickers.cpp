/*
 * Qt's date, slider and combo widgets are wrapped here so that values set by code stay silent. The
 * setters raise FSetting around the Qt call, and the lambda connected to Qt's change signal passes
 * it on to OnChange only while the flag is down. Dates cross between TDateTime and QDateTime
 * through the two conversion functions, and the lookup combo compares names trimmed and without
 * regard to case.
 */
#include "platform/ui/UnitPickers.h"

#include "platform/ui/UnitDisplayFormats.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>

#include <cmath>

#include "platform/ui/UnitQuarnelApplication.h"

QDateTime DateTimeToQDateTime(TDateTime value) {
  int year, month, day, hour, minute, second, millisecond;
  DecodeDateTime(value, year, month, day, hour, minute, second, millisecond);
  return QDateTime(QDate(year, month, day), QTime(hour, minute, second, millisecond));
}

TDateTime QDateTimeToDateTime(const QDateTime& value) {
  const QDate date = value.date();
  const QTime time = value.time();
  return EncodeDateTime(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second(),
                        time.msec());
}

TDateTimePicker::TDateTimePicker(QWidget* parent, const std::string& name, TDateTimeKind kind)
    : QDateTimeEdit(parent) {
  if (!name.empty()) setObjectName(QString::fromStdString(name));
  setTimeSpec(Qt::LocalTime);
  SetKind(kind);
  // Starts at noon today. The :: is needed because the member Date() would read the picker's own
  // value.
  SetDateTime(::Date() + EncodeTime(12, 0, 0, 0));
  connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] {
    if (!FSetting && OnChange) SafeCall(this, [this] { OnChange(this); });
  });
}

void TDateTimePicker::SetKind(TDateTimeKind kind) {
  FKind = kind;
  setCalendarPopup(kind == TDateTimeKind::dtkDate);
  // The user's formats, as the lists and pages show dates, not the system locale's.
  setDisplayFormat(kind == TDateTimeKind::dtkDate ? QtShortDateDisplayFormat() : QtLongTimeDisplayFormat());
}

TDateTime TDateTimePicker::DateTime() const { return QDateTimeToDateTime(dateTime()); }

void TDateTimePicker::SetDateTime(TDateTime value) {
  // Qt emits dateTimeChanged inside setDateTime, so the flag need only be up for that one call.
  FSetting = true;
  setDateTime(DateTimeToQDateTime(value));
  FSetting = false;
}

TDateTime CombinePickers(const TDateTimePicker* date, const TDateTimePicker* time) {
  // A date picker at 45000.25 and a time picker at 45100.75 give 45000 + 0.75 = 45000.75.
  return date->Date() + time->Time();
}

void SetPickers(TDateTimePicker* date, TDateTimePicker* time, TDateTime value) {
  date->SetDateTime(value);
  time->SetDateTime(value);
}

TTrackBar::TTrackBar(QWidget* parent, const std::string& name) : QSlider(Qt::Horizontal, parent) {
  if (!name.empty()) setObjectName(QString::fromStdString(name));
  setTickPosition(QSlider::TicksBelow);
  connect(this, &QSlider::valueChanged, this, [this] {
    if (!FSetting && OnChange) SafeCall(this, [this] { OnChange(this); });
  });
}

void TTrackBar::SetPosition(int position) {
  FSetting = true;
  setValue(position);
  FSetting = false;
}

TLookupComboBox::TLookupComboBox(QWidget* parent, const std::string& name) : TComboBox(parent, name) {
  SetStyle(TComboBoxStyle::csDropDown);
  // Without this Qt would add the typed text to the list when Enter is pressed.
  setInsertPolicy(QComboBox::NoInsert);
  // The completer works on the combo's own model, so names added later are completed too.
  auto* completer = new QCompleter(model(), this);
  completer->setCaseSensitivity(Qt::CaseInsensitive);
  completer->setCompletionMode(QCompleter::InlineCompletion);
  setCompleter(completer);
}

int TLookupComboBox::IndexOfName(const std::string& name) const {
  const std::string wanted = Trim(name);
  for (int i = 0; i < count(); ++i)
    if (AnsiSameText(Trim(itemText(i).toStdString()), wanted)) return i;
  return -1;
}

int TLookupComboBox::AddName(const std::string& name) {
  const int index = IndexOfName(name);
  if (index >= 0) return index;
  AddItem(name);
  // This relies on AddItem putting the new line at the end. The name is added as given, blanks
  // included, since IndexOfName trims both sides: " gold" finds "GOLD ".
  return count() - 1;
}

void TLookupComboBox::keyPressEvent(QKeyEvent* event) {
  // With a handler set, Enter stops here: the base class does not see it, and accepting the event
  // keeps it from the parent widgets, such as a dialog that would press its default button.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && OnEnter) {
    SafeCall(this, [this] { OnEnter(this); });
    event->accept();
    return;
  }
  TComboBox::keyPressEvent(event);
}
