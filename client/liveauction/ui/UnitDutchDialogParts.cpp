/*
 * Builds the widgets that the Dutch dialogs have in common and sets them into the caller's
 * layouts. Qt's parent ownership frees them, so callers keep the returned pointers only to adjust
 * them.
 */
#include "client/liveauction/ui/UnitDutchDialogParts.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/ui/FloatSpinEdit.h"

QLabel* AddDutchHeader(QWidget* form, QVBoxLayout* layout, const std::string& title, const std::string& text) {
  auto* panel = new QWidget(form);
  panel->setObjectName("PanelHeader");
  // Without this Qt would not paint the panel's own background, and the white set below would not
  // show.
  panel->setAutoFillBackground(true);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, Qt::white);
  panel->setPalette(palette);
  auto* inner = new QVBoxLayout(panel);
  auto* label = new QLabel(QString::fromStdString(title), panel);
  label->setObjectName("LabelTitle");
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  auto* description = new QLabel(QString::fromStdString(text), panel);
  description->setObjectName("LabelDescriptionText");
  description->setWordWrap(true);
  inner->addWidget(label);
  inner->addWidget(description);
  layout->addWidget(panel);
  return label;
}

QLabel* AddDutchRow(QGridLayout* grid, int row, int column, const char* name, const std::string& caption,
                    QWidget* control) {
  // The label shares the control's parent, so the control must already have one. As its buddy, the
  // control gets the focus from the "&" shortcut in the caption.
  auto* label = new QLabel(QString::fromStdString(caption), control->parentWidget());
  label->setObjectName(name);
  label->setBuddy(control);
  grid->addWidget(label, row, column);
  grid->addWidget(control, row, column + 1);
  return label;
}

TFloatSpinEdit* NewDutchNumberEdit(QWidget* parent, const char* name, const char* format, double minimum,
                                   double maximum, bool allowEmpty) {
  auto* edit = new TFloatSpinEdit(parent, name);
  edit->setObjectName(name);
  edit->SetAllowNulls(allowEmpty);
  edit->SetMinValue(minimum);
  edit->SetMaxValue(maximum);
  edit->SetIncrement(1);
  edit->SetFloatFormat(format);
  return edit;
}

double DutchEditValue(TFloatSpinEdit* edit) {
  // Typed text is committed first, otherwise Value could still be that of an earlier entry.
  edit->CommitText();
  return edit->IsNull() ? 0.0 : edit->Value();
}
