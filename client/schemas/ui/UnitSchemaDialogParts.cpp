/*
 * Builds the common pieces of the schema dialogs with Qt layouts: a header band, buttons bound to
 * actions, and the bottom button row. CreateDialogButtons makes its four buttons through
 * CreateActionButton and hands them back so that the caller can adjust them.
 */
#include "client/schemas/ui/UnitSchemaDialogParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelDataFiles.h"
#include "client/shell/ui/UnitWizardButtons.h"
#include "platform/ui/UnitControls.h"

QWidget* CreateDialogHeader(QWidget* parent, const std::string& title, const std::string& text) {
  auto* panel = new TPanel(parent, "PanelHeader");
  panel->SetColor(clWindow);
  // A plain Qt child widget does not fill its own background, so the colour needs this to show.
  panel->setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(10, 6, 10, 6);
  auto* caption = new QLabel(QString::fromStdString(title), panel);
  caption->setObjectName("LabelHeaderTitle");
  // Works on a copy, since font() gives a read-only reference; setFont puts the change into
  // effect.
  QFont bold = caption->font();
  bold.setBold(true);
  caption->setFont(bold);
  auto* body = new QLabel(QString::fromStdString(text), panel);
  body->setObjectName("LabelHeaderText");
  body->setWordWrap(true);
  layout->addWidget(caption);
  layout->addWidget(body);
  return panel;
}

TButton* CreateActionButton(QWidget* parent, const char* name, TAction* action) {
  auto* button = new TButton(parent, name);
  BindButton(button, action);
  return button;
}

TDialogButtons CreateDialogButtons(QWidget* form, QBoxLayout* layout, TAction* ok, TAction* cancel, TAction* help,
                                   TAction* xml) {
  auto* row = new QHBoxLayout();
  row->setContentsMargins(12, 0, 12, 0);
  // Braces evaluate left to right, and Qt's default tab order follows creation, so XML comes last
  // there although it stands leftmost.
  TDialogButtons buttons{CreateActionButton(form, "ButtonOK", ok), CreateActionButton(form, "ButtonCancel", cancel),
                         CreateActionButton(form, "ButtonHelp", help), CreateActionButton(form, "ButtonXML", xml)};
  // A hidden widget takes no room in a Qt layout.
  buttons.XML->setVisible(GDebugXml);
  buttons.OK->SetDefault(true);
  buttons.Cancel->SetCancel(true);
  row->addWidget(buttons.XML);
  row->addStretch(1);
  row->addWidget(buttons.OK);
  row->addWidget(buttons.Cancel);
  row->addWidget(buttons.Help);
  layout->addLayout(row);
  return buttons;
}
