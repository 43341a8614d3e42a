#pragma once
// The closing rows of the dialogs beyond AddOkCancelRow (UnitControls.h): the same row with Help,
// and the row of TButtons that a modal form's result follows.

#include <functional>

class QBoxLayout;
class QHBoxLayout;
class QPushButton;
class QWidget;
class TButton;
class TForm;

// AddOkCancelRow with "Help" (ButtonHelp) after Cancel; returns the row.
QHBoxLayout* AddOkCancelHelpRow(QWidget* dialog, QBoxLayout* layout, QPushButton*& ok, QPushButton*& cancel,
                                QPushButton*& help);

// The row of TButtons on a modal form, right-aligned at the foot of layout: "OK" (the default,
// ButtonOK) gives mrOk, "Cancel" (ButtonCancel, and Escape) mrCancel. With check, an OK that check
// refuses leaves the form open (check shows its own message). Returns the row.
QHBoxLayout* AddModalOkCancelRow(TForm* form, QBoxLayout* layout, TButton*& ok, TButton*& cancel,
                                 std::function<bool()> check = {});
