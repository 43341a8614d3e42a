#pragma once
// Pieces the clause rule, variation and library windows share: the white header with its title
// and text, and the action list a page's links may run.

#include <memory>

class QLabel;
class QVBoxLayout;
class QWidget;
class TActionList;
class TFunctionWebBrowserActionList;

// A white panel with the bold title above the wrapped text, added to the layout; returns the text.
QLabel* AddClauseWindowHeader(QWidget* parent, QVBoxLayout* layout, const char* title, const char* text);
// The actions of the list by name, for a link executor.
std::unique_ptr<TFunctionWebBrowserActionList> ClauseWindowLinkActions(TActionList* list);
