#pragma once
// What the Document and Attachments tabs of a contract share: the white header with its title
// and description, the lock strip and tool bar below it, and the state check of an edit command
// while the tab is locked.

#include <string>

#include <QToolButton>

class QAction;
class QLabel;
class QToolBar;
class QVBoxLayout;
class QWidget;
class TFrameQVContractPropertiesLocked;
class TQVContract;

struct TContractTabHeader {
  QLabel* Title = nullptr;
  QLabel* Description = nullptr;
};

// The header on top of the layout; the labels are named LabelTitle and LabelDescriptionTitle.
TContractTabHeader AddContractTabHeader(QWidget* owner, QVBoxLayout* layout, const char* title, const char* description);

struct TContractTabTop {
  TContractTabHeader Header;
  TFrameQVContractPropertiesLocked* Locked = nullptr;
  QToolBar* ToolBar = nullptr;
};

// The header, the lock strip and the text-only "ToolBar" in layout; the tool bar's first command
// is addAction, whose button opens its menu the given way. The tab adds its other commands.
TContractTabTop AddContractTabTop(QWidget* owner, QVBoxLayout* layout, const char* title, const char* description,
                                  QAction* addAction, QToolButton::ToolButtonPopupMode popupMode);

// While locked the contract's state must let the signed-in user edit the area, else the state
// message is raised.
void CheckContractTabEditable(TQVContract& contract, bool locked, int area);
