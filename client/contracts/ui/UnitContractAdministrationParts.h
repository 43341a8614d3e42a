#pragma once
// Pieces the contract administration windows share: the white header with a title and a
// sentence, and the wizard-style button row (a disabled "< Back", Finish, Cancel, Help).

#include <string>

class QHBoxLayout;
class QPushButton;
class QWidget;

QWidget* CreateAdministrationHeader(QWidget* parent, const std::string& title, const std::string& text);

struct TAdministrationButtons {
  QHBoxLayout* Layout = nullptr;
  QPushButton* Back = nullptr;
  QPushButton* Finish = nullptr;
  QPushButton* Cancel = nullptr;
  QPushButton* Help = nullptr;
};
TAdministrationButtons CreateAdministrationButtons(QWidget* parent);
