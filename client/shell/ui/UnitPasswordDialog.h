#pragma once
// The password prompt: a masked edit and, unless saving is not offered, a "Save Password" box.
// Save states: 0 not saved, 1 saved, 2 saving not offered.

#include <string>

#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class TButton;

class TPasswordDialog : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TPasswordDialog(QWidget* owner = nullptr);

  // Each returns true on OK with the entry in password (and the new save state).
  bool ExecuteNoSave(std::string& password);
  bool ExecutePromptNoSave(const std::string& prompt, std::string& password);
  bool Execute(std::string& password, int& saveState);
  bool ExecutePrompt(const std::string& prompt, std::string& password, int& saveState);

  QLabel* LabelPassword;
  QLineEdit* EditPassword;
  QCheckBox* CheckBoxSavePassword;
  TButton* ButtonOK;
  TButton* ButtonCancel;

protected:
  void FormShow() override;
};
