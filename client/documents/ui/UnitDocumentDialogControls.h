#pragma once
// The pieces the attachment and revision windows share: the bold header line, the row of
// Finish, Cancel and Help buttons, and the commands put on a tool bar and a popup menu.

#include <initializer_list>

class QBoxLayout;
class QLabel;
class QWidget;
class TAction;
class TButton;
class TPopupMenu;
class TToolBar;

QLabel* NewHeaderLabel(QWidget* parent, const char* text);

struct TFinishButtonRow {
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;            // nullptr without help
  TButton* ButtonBack = nullptr;  // only from AddBackFinishButtonRow
};
// Finish (the default button) and Cancel, and Help when asked, right-aligned at the end of layout.
// Finish gives the form mrOk unless finishChecks is set (its click handler then decides).
TFinishButtonRow AddFinishButtonRow(QWidget* form, QBoxLayout* layout, bool withHelp, bool finishChecks);
// The same row led by a disabled "< Back" button, for the windows shaped as one-page wizards.
TFinishButtonRow AddBackFinishButtonRow(QWidget* form, QBoxLayout* layout, bool withHelp, bool finishChecks);

// Each action as a button of the tool bar and, when a menu is given, an item of the popup menu
// (ToolButton<name> and MenuItem<name>, the name without its "Action").
void AddActionItems(TToolBar* toolBar, TPopupMenu* menu, std::initializer_list<TAction*> actions);
