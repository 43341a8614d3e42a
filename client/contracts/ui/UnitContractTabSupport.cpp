/*
 * Builds the upper part of a contract tab and decides whether an edit may go ahead on a locked
 * one. AddContractTabTop puts the header, the lock strip and the tool bar into the caller's layout
 * in that order. The widgets hang under owner in Qt's parent tree, so the returned structs are
 * plain pointers that own nothing. CheckContractTabEditable has to be called before the edit is
 * made, since it objects by raising.
 */
#include "client/contracts/ui/UnitContractTabSupport.h"

#include <QLabel>
#include <QPalette>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractStateMachine.h"
#include "client/core/UnitQVUsers.h"
#include "client/contracts/ui/UnitFrameQVContractPropertiesLocked.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"

TContractTabHeader AddContractTabHeader(QWidget* owner, QVBoxLayout* layout, const char* title, const char* description) {
  auto* header = new QWidget(owner);
  header->setObjectName("PanelHeader");
  // A plain QWidget leaves its background to its parent unless it fills it itself, so the white
  // palette colour would not show without this.
  header->setAutoFillBackground(true);
  QPalette palette = header->palette();
  palette.setColor(QPalette::Window, Qt::white);
  header->setPalette(palette);
  auto* headerLayout = new QVBoxLayout(header);
  TContractTabHeader labels;
  labels.Title = new QLabel(QString::fromUtf8(title), header);
  labels.Title->setObjectName("LabelTitle");
  QFont bold = labels.Title->font();
  bold.setBold(true);
  labels.Title->setFont(bold);
  headerLayout->addWidget(labels.Title);
  labels.Description = new QLabel(QString::fromUtf8(description), header);
  labels.Description->setObjectName("LabelDescriptionTitle");
  labels.Description->setWordWrap(true);
  headerLayout->addWidget(labels.Description);
  layout->addWidget(header);
  return labels;
}

TContractTabTop AddContractTabTop(QWidget* owner, QVBoxLayout* layout, const char* title, const char* description,
                                  QAction* addAction, QToolButton::ToolButtonPopupMode popupMode) {
  TContractTabTop top;
  top.Header = AddContractTabHeader(owner, layout, title, description);
  top.Locked = new TFrameQVContractPropertiesLocked(owner);
  layout->addWidget(top.Locked);
  top.ToolBar = new QToolBar(owner);
  top.ToolBar->setObjectName("ToolBar");
  top.ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  top.ToolBar->addAction(addAction);
  // The popup mode belongs to the button the tool bar makes for the action, so it can be set only
  // after addAction. The cast gives null if the widget is of another kind.
  if (auto* button = qobject_cast<QToolButton*>(top.ToolBar->widgetForAction(addAction)))
    button->setPopupMode(popupMode);
  layout->addWidget(top.ToolBar);
  return top;
}

void CheckContractTabEditable(TQVContract& contract, bool locked, int area) {
  if (!locked) return;
  TQVConnectionPermissionsCache* cache = GQVPermissionsCache ? GQVPermissionsCache->GetSubdomainCache() : nullptr;
  if (cache) {
    TContractWorkflowAccess::CheckContractFeatureEditable(cache->GetCurrentUser(), contract, area);
    return;
  }
  // Without a permission cache there is no signed-in user to ask about; a newly created user
  // stands in, so that the contract's state is still checked.
  std::unique_ptr<TQVUser> nobody = TQVUser::Create();
  TContractWorkflowAccess::CheckContractFeatureEditable(*nobody, contract, area);
}
