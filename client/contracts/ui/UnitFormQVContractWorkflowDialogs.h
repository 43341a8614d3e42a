#pragma once
// The small dialogs of the contract view's workflow links: a multi-line note prompt, the reject
// prompt, the override of the state, and the assign dialog with its supplier variant.

#include <memory>
#include <string>

#include "client/contracts/UnitContractWorkflowActions.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class ICompanyPicker;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TQVContract;

class TFormInputQueryMemo : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormInputQueryMemo(QWidget* owner = nullptr);

  QLabel* LabelPrompt;
  QPlainTextEdit* Memo;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;
};

// The memo dialog with caption, prompt and value; on OK value takes the text.
bool InputQueryMemo(const std::string& caption, const std::string& prompt, std::string& value);

class TFormQVContractRejectPrompt : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVContractRejectPrompt(QWidget* owner = nullptr);

  bool Execute() { return ShowModal() == mrOk; }
  std::string RejectNotes() const;
  std::string RevisionFile() const;
  void ButtonOKClick();
  void ButtonSelectFileClick();

  QPlainTextEdit* EditNotes;
  QLineEdit* EditNewRevision;
  QPushButton* ButtonSelectFile;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;
};

class TFormQVContractOverrideState : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVContractOverrideState(QWidget* owner = nullptr);

  // Raises without the right to override; true on OK.
  bool Execute(TQVContract& contract);
  // Fills the dialog without showing it.
  void Open(TQVContract& contract);
  int NewState() const;
  std::string OverrideNotes() const;
  void ButtonOKClick();

  // Whether the signed-in user holds a permission; by default the permission cache.
  std::function<bool(int permission)> HasPermission;

  QLabel* LabelOldStatusValue;
  QComboBox* ComboBoxNewStatus;
  QPlainTextEdit* EditNotes;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;

private:
  int FState = 0;
};

class TFormQVContractAssign : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVContractAssign(QWidget* owner = nullptr);
  ~TFormQVContractAssign() override;

  bool Execute(TQVContract& contract);
  bool ExecuteInMode(TQVContract& contract, bool supplier);
  // Fills the dialog without showing it.
  void Open(TQVContract& contract, bool supplier);
  void CollectCandidates(TQVContract& contract, bool supplier, TContractAssignCandidates& list);
  std::string SelectedUserID() const;
  std::string AssignNote() const;
  void ComboBoxAssigneeChange();
  void ButtonOKClick();
  TContractAssignCandidates& Candidates() { return FCandidates; }

  QLabel* LabelCurrentAssigneeValue;
  QComboBox* ComboBoxAssignee;
  QPlainTextEdit* EditNotes;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;

protected:
  virtual const char* NotAssignableMessage() const { return SErrorCannotBeAssigned; }
  void SetTexts(const char* caption, const char* header, const char* text);

private:
  void FillCombo(const std::string& selectUserId);
  void PrepareCandidates(TContractAssignCandidates& list);

  TQVContract* FContract = nullptr;
  bool FSupplier = false;
  TContractAssignCandidates FCandidates;
  int FPreviousIndex = 0;
  std::unique_ptr<ICompanyPicker> FPicker;
  QLabel* FHeader = nullptr;
  QLabel* FHeaderText = nullptr;
  bool FFilling = false;
};

class TFormQVContractAssignToSupplier : public TFormQVContractAssign {
  Q_OBJECT

public:
  explicit TFormQVContractAssignToSupplier(QWidget* owner = nullptr);

protected:
  const char* NotAssignableMessage() const override { return SErrorSupplierCannotBeAssigned; }
};
