/*
 * Builds small widget groups that several dialogs share and gives them fixed object names.
 * AddBackFinishButtonRow builds on AddFinishButtonRow and then changes the row it has just
 * appended, so the two depend on the same item order.
 */
#include "client/documents/ui/UnitDocumentDialogControls.h"

#include <QBoxLayout>
#include <QLabel>

#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitMenus.h"

QLabel* NewHeaderLabel(QWidget* parent, const char* text) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setObjectName("LabelHeader");
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  return label;
}

TFinishButtonRow AddFinishButtonRow(QWidget* form, QBoxLayout* layout, bool withHelp, bool finishChecks) {
  // The braces null the pointers, so without help ButtonHelp stays nullptr and the loop below
  // skips it.
  TFinishButtonRow row{};
  row.ButtonFinish = new TButton(form, "ButtonFinish", "Finish");
  if (!finishChecks) row.ButtonFinish->SetModalResult(mrOk);
  row.ButtonFinish->SetDefault(true);
  row.ButtonCancel = new TButton(form, "ButtonCancel", "Cancel");
  row.ButtonCancel->SetModalResult(mrCancel);
  row.ButtonCancel->SetCancel(true);
  if (withHelp) row.ButtonHelp = new TButton(form, "ButtonHelp", "Help");
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  for (TButton* button : {row.ButtonFinish, row.ButtonCancel, row.ButtonHelp})
    if (button) buttons->addWidget(button);
  layout->addLayout(buttons);
  return row;
}

TFinishButtonRow AddBackFinishButtonRow(QWidget* form, QBoxLayout* layout, bool withHelp, bool finishChecks) {
  // Made first so that it comes first in the tab order too.
  auto* back = new TButton(form, "ButtonBack", "< Back");
  back->setEnabled(false);
  TFinishButtonRow row = AddFinishButtonRow(form, layout, withHelp, finishChecks);
  // The row is the last item of layout and its stretch has index 0, so index 1 puts Back before
  // Finish and keeps the row right-aligned.
  static_cast<QHBoxLayout*>(layout->itemAt(layout->count() - 1)->layout())->insertWidget(1, back);
  row.ButtonBack = back;
  return row;
}

void AddActionItems(TToolBar* toolBar, TPopupMenu* menu, std::initializer_list<TAction*> actions) {
  for (TAction* action : actions) {
    // Six characters are cut: ActionRename gives ToolButtonRename and MenuItemRename. A name
    // without the prefix is used whole.
    const std::string name = action->Name().rfind("Action", 0) == 0 ? action->Name().substr(6) : action->Name();
    if (toolBar) {
      auto* tool = new TMenuItem(toolBar, "ToolButton" + name);
      tool->SetAction(action);
      toolBar->AddItem(tool);
    }
    if (menu) {
      auto* item = new TMenuItem(menu, "MenuItem" + name);
      item->SetAction(action);
      menu->Add(item);
    }
  }
}
