#pragma once
// What the workflow's small dialogs share: the one-page wizard's button row and the multi-line
// boxes, which break lines with LF while the elements keep CR LF.

#include <string>

class QBoxLayout;
class QString;
class QWidget;
class TButton;

// "Help" (opening the help context), "< Back" (disabled), "Finish" (default, OK) and "Cancel".
void AddFinishButtons(QWidget* dialog, QBoxLayout* layout, int helpContext, TButton*& help, TButton*& back,
                      TButton*& finish, TButton*& cancel);

std::string MemoTextWithCrLf(const QString& text);
QString MemoTextWithoutCr(const std::string& text);
