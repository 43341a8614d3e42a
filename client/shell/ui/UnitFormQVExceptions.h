#pragma once
// The problems the service reported for an update: its message above, one line per further
// datum below, and OK.

#include <string>

#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QLabel;
class QPlainTextEdit;
class TButton;
class TPanel;
class TQVException;

class TFormQVExceptions : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVExceptions(QWidget* owner = nullptr);

  // Caption, the exception's message, one memo line per qn:string value of its exception data;
  // shown modally.
  TModalResult Execute(const std::string& caption, TQVException& exception);

  TPanel* PanelTop;
  QLabel* LabelExceptionMessage;
  QLabel* ImageWarning;
  QPlainTextEdit* MemoExceptionData;
  TPanel* PanelBottom;
  TButton* ButtonFinish;
};
