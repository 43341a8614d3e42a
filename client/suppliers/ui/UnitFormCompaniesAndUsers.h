#pragma once
// The company and user picker: the companies-and-users workspace in a selection mode, in a modal
// window that gives back the chosen users or companies as XML text.

#include <string>

#include "client/core/UnitCompanyPickerEntryPoint.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class TFrameCompaniesAndUsers;

inline constexpr const char* SCaptionCompaniesAndUsers = "Companies and Users";

class TFormCompaniesAndUsers : public TQuarnelForm, public ICompanyPicker {
  Q_OBJECT

public:
  explicit TFormCompaniesAndUsers(QWidget* owner = nullptr);
  ~TFormCompaniesAndUsers() override;

  // Initializes the workspace in the mode and shows the form modally; text is the selection on
  // OK, else empty.
  bool SelectCompaniesOrUsers(int mode, std::string& text) override;

  TFrameCompaniesAndUsers* Frame = nullptr;
};

// Puts the picker's factory in place (the start-up hub calls it).
void InstallCompanyPicker();
