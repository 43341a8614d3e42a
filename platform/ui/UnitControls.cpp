/*
 * Implements the colour helpers, the widget subclasses and the layout helpers that the forms build
 * on. Colours travel as TColor values: the chosen one is kept in a dynamic property on the widget,
 * while the palette gets its resolved QColor. Buttons and combo boxes pass user actions to their
 * handlers through SafeCall, and a button also hands its modal result to the nearest TForm above
 * it. The animation needs no media files: a timer advances a frame counter and paintEvent draws
 * the scene from it.
 */
#include "platform/ui/UnitControls.h"

#include <cmath>

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>

#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitQuarnelApplication.h"

namespace {

// Holds the TColor exactly as it was set, so that ControlColor can give back a system colour as
// such and not as the RGB value it resolved to.
constexpr const char* ColorProperty = "quarnelColor";

// Edits, lists and trees show their colour in the field; everything else in the background.
bool IsFieldControl(const QWidget* control) {
  // The casts also match subclasses, so a TComboBox counts as a field through QComboBox.
  return qobject_cast<const QLineEdit*>(control) || qobject_cast<const QAbstractSpinBox*>(control) ||
         qobject_cast<const QTextEdit*>(control) || qobject_cast<const QPlainTextEdit*>(control) ||
         qobject_cast<const QAbstractItemView*>(control) ||
         qobject_cast<const QComboBox*>(control);
}

// The low byte of a system colour is its index. The palette is read on each call, but a colour
// already put into a control's palette does not follow later changes. Indexes above 24 fall back
// to the window background.
QColor SystemColor(TColor color) {
  const QPalette palette = QApplication::palette();
  switch (color & 0xFF) {
    case 0: return palette.color(QPalette::Mid);                  // scroll bar
    case 1: return palette.color(QPalette::Dark);                 // desktop
    case 2: return palette.color(QPalette::Highlight);            // active caption
    case 3: return palette.color(QPalette::Inactive, QPalette::Highlight);
    case 4: return palette.color(QPalette::Window);               // menu
    case 5: return palette.color(QPalette::Base);                 // window
    case 6: return palette.color(QPalette::Shadow);               // window frame
    case 7: return palette.color(QPalette::WindowText);           // menu text
    case 8: return palette.color(QPalette::Text);                 // window text
    case 9: return palette.color(QPalette::HighlightedText);      // caption text
    case 10:
    case 11: return palette.color(QPalette::Window);              // borders
    case 12: return palette.color(QPalette::Dark);                // application work space
    case 13: return palette.color(QPalette::Highlight);
    case 14: return palette.color(QPalette::HighlightedText);
    case 15: return palette.color(QPalette::Button);              // button face
    case 16: return palette.color(QPalette::Dark);                // button shadow
    case 17: return palette.color(QPalette::Disabled, QPalette::Text);
    case 18: return palette.color(QPalette::ButtonText);
    case 19: return palette.color(QPalette::Inactive, QPalette::HighlightedText);
    case 20: return palette.color(QPalette::Light);               // button highlight
    case 21: return palette.color(QPalette::Shadow);
    case 22: return palette.color(QPalette::Midlight);
    case 23: return palette.color(QPalette::ToolTipText);
    case 24: return palette.color(QPalette::ToolTipBase);
    default: return palette.color(QPalette::Window);
  }
}

}  // namespace

// clNone and clDefault are sorted out first and give an invalid QColor, which QColorToColor turns
// into clNone; clDefault therefore does not survive a round trip. Neither does a system colour,
// which comes back as plain RGB.
QColor ColorToQColor(TColor color) {
  if (color == clNone || color == clDefault) return {};
  if (IsSystemColor(color)) return SystemColor(color);
  return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

TColor QColorToColor(const QColor& color) {
  if (!color.isValid()) return clNone;
  return RGB(color.red(), color.green(), color.blue());
}

TColor ControlColor(const QWidget* control) {
  const QVariant value = control->property(ColorProperty);
  if (value.isValid()) return static_cast<TColor>(value.toInt());
  return IsFieldControl(control) ? clWindow : clBtnFace;
}

// The property is written along with the palette because ControlColor reads only the property. A
// colour set straight through setPalette would go unnoticed there.
void SetControlColor(QWidget* control, TColor color) {
  control->setProperty(ColorProperty, static_cast<int>(color));
  QPalette palette = control->palette();
  const bool field = IsFieldControl(control);
  palette.setColor(field ? QPalette::Base : QPalette::Window, ColorToQColor(color));
  control->setPalette(palette);
  // A plain child widget does not paint its Window colour by itself, so without this the new
  // background could stay invisible. Fields paint their Base colour on their own.
  if (!field) control->setAutoFillBackground(true);
}

TColor ThemePanelColor() {
  // The theme's light panel colour, fixed for the run.
  static const TColor color = RGB(0xE9, 0xEE, 0xF4);
  return color;
}

// ---- TPanel -------------------------------------------------------------------------------------

TPanel::TPanel(QWidget* parent, const std::string& name) : QFrame(parent) {
  setObjectName(QString::fromStdString(name));
}

// ---- TButton ------------------------------------------------------------------------------------

TButton::TButton(QWidget* parent, const std::string& name, const std::string& caption)
    : QPushButton(QString::fromStdString(caption), parent) {
  setObjectName(QString::fromStdString(name));
  // Inside a QDialog push buttons are auto-default, and the focused one would take over Enter from
  // the button chosen with SetDefault.
  setAutoDefault(false);
  // Click passes on whatever OnClick raises, so the signal goes through SafeCall; code that calls
  // Click directly gets the exception itself.
  connect(this, &QPushButton::clicked, this, [this] { SafeCall(this, [this] { Click(); }); });
}

void TButton::SetDefault(bool value) {
  FDefault = value;
  setDefault(value);
}

// The search stops at the nearest TForm among the parents. form stays null when the button has no
// modal result or no such parent, and then only OnClick runs. The result is set before the handler
// so that the handler can still change or withdraw it.
void TButton::Click() {
  TForm* form = nullptr;
  if (FModalResult != mrNone) {
    for (QWidget* owner = parentWidget(); owner; owner = owner->parentWidget()) {
      if ((form = qobject_cast<TForm*>(owner))) {
        form->SetModalResult(FModalResult);
        break;
      }
    }
  }
  if (!OnClick) return;
  // The handler may destroy the form, hence the guarded pointer. After an exception the result is
  // withdrawn only if it is still this button's: mrOk goes back to mrNone, but a different result
  // that the handler set before raising stays.
  QPointer<TForm> guarded(form);
  try {
    OnClick(this);
  } catch (...) {
    // A handler that raises (a check, a number that does not read) keeps the form open.
    if (guarded && guarded->ModalResult() == FModalResult) guarded->SetModalResult(mrNone);
    throw;
  }
}

// ---- TComboBox ----------------------------------------------------------------------------------

TComboBox::TComboBox(QWidget* parent, const std::string& name) : QComboBox(parent) {
  setObjectName(QString::fromStdString(name));
  // Qt emits activated only for a choice made by the user, not for setCurrentIndex, which keeps
  // the setters silent. OnChange is tested when the signal arrives, so it can be assigned at any
  // time.
  connect(this, qOverload<int>(&QComboBox::activated), this, [this](int) {
    if (OnChange) SafeCall(this, [this] { OnChange(this); });
  });
  SetStyle(TComboBoxStyle::csDropDown);
}

void TComboBox::SetStyle(TComboBoxStyle style) {
  FStyle = style;
  setEditable(style == TComboBoxStyle::csDropDown);
  // Only an editable combo box has a line edit. textEdited reports typing but not setEditText, so
  // SetText, SetItems and AddItem raise no OnChange.
  if (QLineEdit* edit = lineEdit()) {
    connect(edit, &QLineEdit::textEdited, this, [this](const QString&) {
      if (OnChange) SafeCall(this, [this] { OnChange(this); });
    });
  }
}

std::vector<std::string> TComboBox::Items() const {
  std::vector<std::string> items;
  for (int i = 0; i < count(); ++i) items.push_back(itemText(i).toStdString());
  return items;
}

void TComboBox::SetItems(const std::vector<std::string>& items) {
  // Saved first because clear() and the index changes below also overwrite the edit field. In the
  // editable style typed text thus survives new lines, even if none of them matches it.
  const QString text = currentText();
  QStringList lines;
  for (const std::string& item : items) lines.append(QString::fromStdString(item));
  clear();
  // Qt chooses the first line by itself when lines are added to an empty combo box; the index
  // reset that follows undoes this.
  addItems(lines);
  // The original control has no line chosen after its lines are replaced.
  setCurrentIndex(-1);
  if (isEditable()) setEditText(text);
}

// Adding the first line would make Qt choose it, so the earlier index is put back. With no line
// chosen that also empties the edit field, and the typed text has to be restored.
void TComboBox::AddItem(const std::string& item) {
  const int index = currentIndex();
  const QString text = currentText();
  addItem(QString::fromStdString(item));
  setCurrentIndex(index);
  if (isEditable() && index < 0) setEditText(text);
}

// An index outside the lines clears the choice instead of keeping the old one.
void TComboBox::SetItemIndex(int index) {
  setCurrentIndex(index >= 0 && index < count() ? index : -1);
}

std::string TComboBox::Text() const { return currentText().toStdString(); }

void TComboBox::SetText(const std::string& text) {
  const QString value = QString::fromStdString(text);
  if (isEditable()) {
    setEditText(value);
  } else {
    // MatchFixedString ignores case, so "yes" finds a line "Yes". Without a match findText gives
    // -1 and no line stays chosen.
    setCurrentIndex(findText(value, Qt::MatchFixedString));
  }
}

QStringList TComboBox::QtItems() const {
  QStringList items;
  for (int i = 0; i < count(); ++i) items.append(itemText(i));
  return items;
}

void TComboBox::SetQtItems(const QStringList& items) {
  if (items.size() == count()) {
    // Same lines in another language: the chosen line stays chosen.
    for (int i = 0; i < count(); ++i) setItemText(i, items[i]);
    return;
  }
  // With a different number of lines the old index may mean another line, so SetItems drops the
  // choice.
  std::vector<std::string> lines;
  for (const QString& item : items) lines.push_back(item.toStdString());
  SetItems(lines);
}

// ---- TProgressBar -------------------------------------------------------------------------------

TProgressBar::TProgressBar(QWidget* parent, const std::string& name) : QProgressBar(parent) {
  setObjectName(QString::fromStdString(name));
  setRange(0, 100);
  // A new QProgressBar stands at -1, before its minimum; this makes Position() start at 0.
  setValue(0);
  setTextVisible(false);
}

// ---- TAnimate -----------------------------------------------------------------------------------

TAnimate::TAnimate(QWidget* parent, const std::string& name)
    : QWidget(parent), FTimer(new QTimer(this)) {
  setObjectName(QString::fromStdString(name));
  // 16 frames of 60 ms make one round of the animation last about a second.
  FTimer->setInterval(60);
  connect(FTimer, &QTimer::timeout, this, &TAnimate::NextFrame);
  setFixedSize(AnimationWidth, AnimationHeight);
  hide();
}

// The timer runs only with both an animation chosen and FActive set, so SetCommonAVI and SetActive
// may be called in either order. A new animation starts at frame 0.
void TAnimate::SetCommonAVI(TCommonAVI value) {
  FCommonAVI = value;
  FFrame = 0;
  setVisible(value != TCommonAVI::aviNone);
  if (value == TCommonAVI::aviNone) FTimer->stop();
  else if (FActive) FTimer->start();
  update();
}

void TAnimate::SetActive(bool value) {
  FActive = value;
  if (value && FCommonAVI != TCommonAVI::aviNone) {
    FTimer->start();
  } else {
    // FFrame is kept, so a stopped animation stays visible on its current frame and goes on from
    // there.
    FTimer->stop();
  }
}

void TAnimate::NextFrame() {
  FFrame = (FFrame + 1) % FrameCount;
  update();
}

// Everything is derived from FFrame, so a repaint at any moment gives the same picture. phase runs
// from 0 to 15/16 and never reaches 1, since the next frame is 0 again.
void TAnimate::paintEvent(QPaintEvent*) {
  if (FCommonAVI == TCommonAVI::aviNone) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QStyle* s = style();
  const int iconSize = 32;
  const int top = (height() - iconSize) / 2;
  const double phase = static_cast<double>(FFrame) / FrameCount;
  // Opacity is set back to full after each icon because it is painter state and would carry over
  // to later drawing.
  auto icon = [&](QStyle::StandardPixmap kind, int left, qreal opacity = 1.0) {
    painter.setOpacity(opacity);
    s->standardIcon(kind).paint(&painter, QRect(left, top, iconSize, iconSize));
    painter.setOpacity(1.0);
  };

  switch (FCommonAVI) {
    case TCommonAVI::aviFindFolder:
    case TCommonAVI::aviFindFile:
    case TCommonAVI::aviFindComputer: {
      const QStyle::StandardPixmap kind = FCommonAVI == TCommonAVI::aviFindFolder
                                              ? QStyle::SP_DirIcon
                                              : FCommonAVI == TCommonAVI::aviFindFile
                                                    ? QStyle::SP_FileIcon
                                                    : QStyle::SP_ComputerIcon;
      const int left = (width() - iconSize) / 2;
      icon(kind, left);
      // A magnifier circling the object.
      const double angle = phase * 2 * M_PI;
      // At frame 4 the angle is a quarter turn: with the icon at 120, 14 the centre is 136, 40,
      // straight below the icon's middle. Screen y grows downwards, so the circling is clockwise.
      const QPointF centre(left + iconSize / 2 + 14 * std::cos(angle),
                           top + iconSize / 2 + 10 * std::sin(angle));
      painter.setPen(QPen(palette().color(QPalette::WindowText), 2));
      painter.setBrush(Qt::NoBrush);
      painter.drawEllipse(centre, 7, 7);
      painter.drawLine(centre + QPointF(5, 5), centre + QPointF(11, 11));
      break;
    }
    default: {
      // Something moving from the left object to the right one.
      const int left = 24;
      const int right = width() - 24 - iconSize;
      const bool toTrash = FCommonAVI == TCommonAVI::aviRecycleFile;
      const bool fromTrash = FCommonAVI == TCommonAVI::aviEmptyRecycle;
      const bool deleting = FCommonAVI == TCommonAVI::aviDeleteFile;
      icon(fromTrash ? QStyle::SP_TrashIcon : QStyle::SP_DirIcon, left);
      // Deleting a file and emptying the bin have no destination, so the right side stays empty
      // and the file fades out on its way.
      if (!deleting && !fromTrash) icon(toTrash ? QStyle::SP_TrashIcon : QStyle::SP_DirIcon, right);
      // At the fixed width of 272, left is 24 and right is 216. At frame 8 the file is halfway, at
      // x 120, and at the top of its arc, 12 pixels above the icons' top edge.
      const int x = left + static_cast<int>((right - left) * phase);
      const int y = top - static_cast<int>(12 * std::sin(phase * M_PI));
      painter.setOpacity(deleting || fromTrash ? 1.0 - phase : 1.0);
      s->standardIcon(QStyle::SP_FileIcon).paint(&painter, QRect(x, y, iconSize / 2 + 8, iconSize / 2 + 8));
      painter.setOpacity(1.0);
      break;
    }
  }
}

// Only creates and places the buttons; no signal is connected, so the caller has to give them
// their effect through ok and cancel. The dialog owns both buttons.
QHBoxLayout* AddOkCancelRow(QWidget* dialog, QBoxLayout* layout, QPushButton*& ok, QPushButton*& cancel) {
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  ok = new QPushButton("OK", dialog);
  ok->setObjectName("ButtonOK");
  ok->setDefault(true);
  cancel = new QPushButton("Cancel", dialog);
  cancel->setObjectName("ButtonCancel");
  row->addWidget(ok);
  row->addWidget(cancel);
  layout->addLayout(row);
  return row;
}

// Both labels are created empty and handed back through the references for the caller to fill.
void AddTitleAndDescription(QWidget* window, QBoxLayout* layout, QLabel*& title, QLabel*& description) {
  title = new QLabel(window);
  title->setObjectName("LabelTitle");
  QFont font = title->font();
  font.setBold(true);
  font.setPointSize(font.pointSize() + 2);
  title->setFont(font);
  description = new QLabel(window);
  description->setObjectName("LabelDescription");
  description->setWordWrap(true);
  layout->addWidget(title);
  layout->addWidget(description);
}

// resizeColumnToContents can also shrink a column, so the old width is restored when it was
// larger: 100 with contents of 60 stays 100, with contents of 140 it becomes 140. A view without a
// model is left alone.
void GrowColumnsToContents(QTreeView* view) {
  const int columns = view->model() ? view->model()->columnCount() : 0;
  for (int column = 0; column < columns; ++column) {
    const int width = view->columnWidth(column);
    view->resizeColumnToContents(column);
    if (view->columnWidth(column) < width) view->setColumnWidth(column, width);
  }
}
