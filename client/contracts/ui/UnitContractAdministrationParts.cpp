/*
 * Builds two groups of widgets for a window to share: a header panel with fixed colours and a row
 * of four buttons. Neither function connects a signal or places its result in the window, so both
 * are left to the caller.
 */
#include "client/contracts/ui/UnitContractAdministrationParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QWidget* CreateAdministrationHeader(QWidget* parent, const std::string& title, const std::string& text) {
  auto* header = new QWidget(parent);
  header->setObjectName("PanelHeader");
  // A plain child widget does not paint its Window colour without this, so the white set below
  // would not show.
  header->setAutoFillBackground(true);
  QPalette palette = header->palette();
  palette.setColor(QPalette::Window, Qt::white);
  palette.setColor(QPalette::WindowText, Qt::black);
  header->setPalette(palette);
  auto* layout = new QVBoxLayout(header);
  auto* caption = new QLabel(QString::fromStdString(title), header);
  caption->setObjectName("LabelTitle");
  QFont font = caption->font();
  font.setBold(true);
  // Relative to the inherited size: a 10 point font gives a 13 point title.
  font.setPointSizeF(font.pointSizeF() * 1.3);
  caption->setFont(font);
  layout->addWidget(caption);
  if (!text.empty()) {
    auto* description = new QLabel(QString::fromStdString(text), header);
    description->setObjectName("LabelDescription");
    description->setWordWrap(true);
    layout->addWidget(description);
  }
  return header;
}

// The buttons belong to parent from the start, but the layout has no owner until the caller adds
// it to another layout or sets it on a widget.
TAdministrationButtons CreateAdministrationButtons(QWidget* parent) {
  TAdministrationButtons buttons;
  buttons.Layout = new QHBoxLayout();
  buttons.Back = new QPushButton("< Back", parent);
  buttons.Back->setObjectName("ButtonBack");
  buttons.Back->setEnabled(false);
  buttons.Finish = new QPushButton("Finish", parent);
  buttons.Finish->setObjectName("ButtonFinish");
  buttons.Finish->setDefault(true);
  buttons.Cancel = new QPushButton("Cancel", parent);
  buttons.Cancel->setObjectName("ButtonCancel");
  buttons.Help = new QPushButton("Help", parent);
  buttons.Help->setObjectName("ButtonHelp");
  // The stretch takes the spare width before the buttons, which keeps them together at the end of
  // the row.
  buttons.Layout->addStretch(1);
  for (QPushButton* button : {buttons.Back, buttons.Finish, buttons.Cancel, buttons.Help}) buttons.Layout->addWidget(button);
  return buttons;
}
