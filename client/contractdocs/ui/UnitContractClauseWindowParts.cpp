/*
 * Builds the white header with title and explanation for a clause window, and connects links in a
 * browser page to the actions of an action list by name.
 */
#include "client/contractdocs/ui/UnitContractClauseWindowParts.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "client/shell/UnitWebBrowserLinkExecutor.h"
#include "platform/ui/UnitActions.h"

QLabel* AddClauseWindowHeader(QWidget* parent, QVBoxLayout* layout, const char* title, const char* text) {
  auto* header = new QWidget(parent);
  header->setObjectName("PanelHeader");
  // A plain child widget does not paint its own background; without this the white set below would
  // not show.
  header->setAutoFillBackground(true);
  QPalette palette = header->palette();
  palette.setColor(QPalette::Window, Qt::white);
  palette.setColor(QPalette::WindowText, Qt::black);
  header->setPalette(palette);
  auto* headerLayout = new QVBoxLayout(header);
  headerLayout->setContentsMargins(16, 10, 16, 10);
  auto* label = new QLabel(QString::fromUtf8(title), header);
  label->setObjectName("LabelHeader");
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  auto* textLabel = new QLabel(QString::fromUtf8(text), header);
  textLabel->setObjectName("LabelHeaderText");
  textLabel->setWordWrap(true);
  headerLayout->addWidget(label);
  headerLayout->addWidget(textLabel);
  layout->addWidget(header);
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  layout->addWidget(line);
  // Returned so that the window can change the explanation later; the widgets belong to parent.
  return textLabel;
}

std::unique_ptr<TFunctionWebBrowserActionList> ClauseWindowLinkActions(TActionList* list) {
  // The returned object keeps the bare list pointer, so the list must outlive it.
  return std::make_unique<TFunctionWebBrowserActionList>([list](const std::string& name) -> std::optional<bool> {
    TAction* action = list->FindAction(name, false);
    // No value means there is no action of that name, which differs from a false returned by
    // Execute.
    if (!action) return std::nullopt;
    return action->Execute();
  });
}
