/*
 * Assembles a group box with a tool bar above a search grid and returns pointers to the parts for
 * the dialog to work with. The add commands are the grid's own actions, merely shown on the tool
 * bar, while Help is created here.
 */
#include "client/contracts/ui/UnitContractConditionsBox.h"

#include <QGroupBox>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/shell/ui/UnitFrameSearchGrid.h"
#include "platform/ui/UnitActions.h"

TContractConditionsBox AddContractConditionsBox(QWidget* form, QWidget* parent, int helpContext) {
  TContractConditionsBox box;
  box.Box = new QGroupBox("When these conditions are met...", parent);
  box.Box->setObjectName("GroupBoxConditions");
  auto* layout = new QVBoxLayout(box.Box);
  box.ToolBar = new QToolBar(box.Box);
  box.ToolBar->setObjectName("ToolBar");
  box.ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Created before the tool bar is filled, because the bar takes its first two actions from the
  // grid.
  box.FrameSearchGrid = new TFrameSearchGrid(box.Box);
  box.ToolBar->addAction(box.FrameSearchGrid->ActionAddSearchClause);
  box.ToolBar->addAction(box.FrameSearchGrid->ActionAddSearchGroup);
  box.ToolBar->addSeparator();
  box.ActionList = new TActionList(form, "ActionList");
  // helpContext is captured by value, since the action runs after this function has returned.
  box.ActionHelp =
      box.ActionList->AddAction("ActionHelp", "Help", [helpContext](TAction*) { ShowHelpTopic(helpContext); });
  box.ActionHelp->SetShortCut("F1");
  box.ToolBar->addAction(box.ActionHelp);
  layout->addWidget(box.ToolBar);
  // The stretch gives the grid the spare height.
  layout->addWidget(box.FrameSearchGrid, 1);
  return box;
}
