#pragma once
// What the field definition windows share: the white header band with its title and text, and
// a button bound to an action.

#include <string>

class QBoxLayout;
class QWidget;
class TAction;
class TButton;

// A header band ("PanelHeader") with a bold title over a line of text.
QWidget* CreateDialogHeader(QWidget* parent, const std::string& title, const std::string& text);
// A button that runs the action and follows its caption and enabled state.
TButton* CreateActionButton(QWidget* parent, const char* name, TAction* action);

struct TDialogButtons {
  TButton* OK;
  TButton* Cancel;
  TButton* Help;
  TButton* XML;
};
// The row of a modal editor appended to layout: XML (developer switch only) on the left, OK
// (default), Cancel (cancel) and Help on the right.
TDialogButtons CreateDialogButtons(QWidget* form, QBoxLayout* layout, TAction* ok, TAction* cancel, TAction* help,
                                   TAction* xml);
