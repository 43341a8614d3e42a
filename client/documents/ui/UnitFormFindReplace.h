#pragma once
// The find-and-replace dialog over the HTML document of a browser. Its state (TFindReplaceEngine)
// lasts from Reset to the end of the caller's pass over its parts; see FindReplaceInParts.

#include "client/documents/UnitFindReplace.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class TButton;

class TFormFindReplace : public TQuarnelForm, public IFindReplaceDialog {
  Q_OBJECT

public:
  explicit TFormFindReplace(QWidget* owner = nullptr);

  void Reset() { FState.Reset(); }
  // With a preset find text one step runs at once, and the dialog shows only when it succeeded;
  // otherwise the dialog shows until a step fails, Replace All ends or the user cancels.
  void Execute(IWebBrowser& browser) override;
  TFindReplaceEngine& State() override { return FState; }

  void ButtonFindNextClick();
  void ButtonReplaceClick();
  void ButtonReplaceAllClick();
  void ButtonCancelClick();
  // The three action buttons follow the find text.
  void EditFindChange();

  QLabel* LabelFind;
  QLineEdit* EditFind;
  QLabel* LabelReplace;
  QLineEdit* EditReplace;
  TButton* ButtonFindNext;
  TButton* ButtonReplace;
  TButton* ButtonReplaceAll;
  TButton* ButtonCancel;
  QCheckBox* CheckBoxWholeWord;
  QCheckBox* CheckBoxMatchCase;

protected:
  void FormShow() override;

private:
  // A step of the current mode; a failed step closes the dialog.
  bool RunStep();

  TFindReplaceEngine FState;
};

// The start-up window (FormFindReplace) as this class; nullptr before the long-lived forms exist.
TFormFindReplace* FindReplaceForm();
// Makes the long-lived forms create this dialog (app/main.cpp).
void InstallFindReplaceForm();
