#pragma once
// What the field definition windows share: the white header band with its title and text, and
// a button bound to an action.

#include <string>

class QWidget;
class TAction;
class TButton;

// A header band ("PanelHeader") with a bold title over a line of text.
QWidget* CreateDialogHeader(QWidget* parent, const std::string& title, const std::string& text);
// A button that runs the action and follows its caption and enabled state.
TButton* CreateActionButton(QWidget* parent, const char* name, TAction* action);
