#pragma once
// Pickers the forms use beside the plain edits: a date or time-of-day picker over TDateTime
// values, a track bar with tick marks, and a combo box that completes a typed name from its list.

#include <functional>
#include <string>

#include <QDateTimeEdit>
#include <QSlider>

#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitControls.h"

enum class TDateTimeKind { dtkDate, dtkTime };

// A date picker shows and edits the date part of its value, a time picker the time of day; the
// other part is kept as set, so a pair of pickers reads back one value.
class TDateTimePicker : public QDateTimeEdit {
  Q_OBJECT

public:
  explicit TDateTimePicker(QWidget* parent = nullptr, const std::string& name = {},
                           TDateTimeKind kind = TDateTimeKind::dtkDate);

  TDateTimeKind Kind() const { return FKind; }
  void SetKind(TDateTimeKind kind);
  // The value in local time (days since 1899-12-30 plus the fraction of the day).
  TDateTime DateTime() const;
  void SetDateTime(TDateTime value);
  TDateTime Date() const { return DateOf(DateTime()); }
  TDateTime Time() const { return TimeOf(DateTime()); }

  // The user changed the value; not raised by the setters.
  std::function<void(TDateTimePicker* sender)> OnChange;

private:
  TDateTimeKind FKind = TDateTimeKind::dtkDate;
  bool FSetting = false;
};

// The date of the first picker with the time of day of the second.
TDateTime CombinePickers(const TDateTimePicker* date, const TDateTimePicker* time);
// Both pickers show the value.
void SetPickers(TDateTimePicker* date, TDateTimePicker* time, TDateTime value);

QDateTime DateTimeToQDateTime(TDateTime value);
TDateTime QDateTimeToDateTime(const QDateTime& value);

class TTrackBar : public QSlider {
  Q_OBJECT

public:
  explicit TTrackBar(QWidget* parent = nullptr, const std::string& name = {});

  int Min() const { return minimum(); }
  int Max() const { return maximum(); }
  void SetMin(int value) { setMinimum(value); }
  void SetMax(int value) { setMaximum(value); }
  int Position() const { return value(); }
  // Does not raise OnChange.
  void SetPosition(int position);
  // A tick mark every so many positions.
  int Frequency() const { return tickInterval(); }
  void SetFrequency(int value) { setTickInterval(value); }

  // The user moved the thumb; not raised by SetPosition.
  std::function<void(TTrackBar* sender)> OnChange;

private:
  bool FSetting = false;
};

// An editable combo box whose typed text is completed from its lines (ignoring case); the text
// may also name something not listed.
class TLookupComboBox : public TComboBox {
  Q_OBJECT

public:
  explicit TLookupComboBox(QWidget* parent = nullptr, const std::string& name = {});

  // The line equal to the name (ignoring case, around blanks trimmed); -1 when none.
  int IndexOfName(const std::string& name) const;
  // Adds the name unless a line already equals it (ignoring case); returns its line.
  int AddName(const std::string& name);

  // Enter was pressed in the edit.
  std::function<void(TLookupComboBox* sender)> OnEnter;

protected:
  void keyPressEvent(QKeyEvent* event) override;
};
