#pragma once
// The edit-lock dialog: the lock's message with Take Ownership, Read-Only and Cancel. The
// program installs it as the locks' dialog at start (InstallQuarnelUserLockUI).

#include <string>

#include "client/core/UnitQuarnelUserLocks.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QLabel;
class TButton;

class TFormQuarnelUserLock : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQuarnelUserLock(QWidget* owner = nullptr);

  // The lock's decision on a "grant" answer, with this dialog asking when a choice is needed:
  // 0 granted, 1 take ownership, 2 read-only, 3 cancel.
  int Execute(TQuarnelUserLock& lock, const TXMLNode& answer);
  // Shows the message with the captions; the button chosen, 3 when closed any other way.
  int ShowChoice(const std::string& message, const std::string& takeOwnershipCaption,
                 const std::string& readOnlyCaption, const std::string& cancelCaption);

  QLabel* LabelErrorMessage;
  TButton* ButtonTakeOwnership;
  TButton* ButtonReadOnly;
  TButton* ButtonCancel;

private:
  void ButtonTakeOwnershipClick(TButton* sender);
  void ButtonReadOnlyClick(TButton* sender);
  void ButtonCancelClick(TButton* sender);

  int FChoice = lcCancel;
};

// The locks' dialog of the program: a new TFormQuarnelUserLock for every question.
class TShellQuarnelUserLockUI : public IQuarnelUserLockUI {
public:
  int ChooseLockAction(const std::string& message, const std::string& takeOwnershipCaption,
                       const std::string& readOnlyCaption, const std::string& cancelCaption) override;
};

// Makes the shell's dialog the one the locks use.
void InstallQuarnelUserLockUI();
