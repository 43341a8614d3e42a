#pragma once
// The "When these conditions are met..." box of the rule dialogs over contract fields: the
// search grid under a tool bar of its add commands and Help.

class QGroupBox;
class QToolBar;
class QWidget;
class TAction;
class TActionList;
class TFrameSearchGrid;

struct TContractConditionsBox {
  QGroupBox* Box = nullptr;
  QToolBar* ToolBar = nullptr;
  TFrameSearchGrid* FrameSearchGrid = nullptr;
  TActionList* ActionList = nullptr;
  TAction* ActionHelp = nullptr;
};

// The box on parent; the action list (with Help on F1, opening helpContext) belongs to form.
TContractConditionsBox AddContractConditionsBox(QWidget* form, QWidget* parent, int helpContext);
