#pragma once
// What the Document and Attachments tabs of a contract share: the white header with its title
// and description, and the state check of an edit command while the tab is locked.

#include <string>

class QLabel;
class QVBoxLayout;
class QWidget;
class TQVContract;

struct TContractTabHeader {
  QLabel* Title = nullptr;
  QLabel* Description = nullptr;
};

// The header on top of the layout; the labels are named LabelTitle and LabelDescriptionTitle.
TContractTabHeader AddContractTabHeader(QWidget* owner, QVBoxLayout* layout, const char* title, const char* description);

// While locked the contract's state must let the signed-in user edit the area, else the state
// message is raised.
void CheckContractTabEditable(TQVContract& contract, bool locked, int area);
