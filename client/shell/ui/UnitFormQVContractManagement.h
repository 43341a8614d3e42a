#pragma once
// The contract-management frame in a window of its own, maximised and modal. Leaving asks the
// frame to save the user's settings; when that fails the user chooses whether to leave anyway.

#include <string>

#include "platform/ui/UnitQuarnelBrowserClasses.h"

class TFrameQVContractManagement;

inline constexpr const char* SErrorSavingSettings =
    "_CErrorSavingSettings|An error occurred while attempting to save your settings.  Your "
    "settings could not be saved.  Would you like to continue exiting Contract Management?";

class TFormQVContractManagement : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVContractManagement(QWidget* owner = nullptr);

  // The dashboard, maximised and modal.
  TModalResult Execute();
  // The contract list with the entry the text names selected (a contract saved-search id).
  TModalResult ExecuteForContract(const std::string& text);

  // The window's texts and the frame's.
  void Translate() override;

  TFrameQVContractManagement* FrameContractManagement;

protected:
  void FormCloseQuery(bool& canClose) override;

private:
  TModalResult ShowMaximisedModal();
};
