#pragma once
// The company and user picker of the supplier-management module, reached from other modules
// (projects, e-mail, contracts, triggers). A caller makes one picker and may keep it for
// several choices. Until the module puts its factory in place there is no picker.

#include <functional>
#include <memory>
#include <string>

inline constexpr const char* SErrorNoCompanyPicker =
    "_CErrorNoCompanyPicker|The company and user picker is not part of this installation.";

// Picker modes.
inline constexpr int cpmBrowse = 0;
inline constexpr int cpmPickUsers = 1;
inline constexpr int cpmPickCompanies = 2;
inline constexpr int cpmPickOneCompany = 3;

class ICompanyPicker {
public:
  virtual ~ICompanyPicker() = default;
  // Shows the picker in the mode; text is the chosen elements (<qn:users>...</qn:users> or
  // <qn:companies>...</qn:companies>), empty when the user cancelled. True on OK.
  virtual bool SelectCompaniesOrUsers(int mode, std::string& text) = 0;
};

using TCompanyPickerFactory = std::function<std::unique_ptr<ICompanyPicker>()>;
void SetCompanyPickerFactory(TCompanyPickerFactory factory);
bool HasCompanyPicker();
// A new picker; raises SErrorNoCompanyPicker (translated) without the module.
std::unique_ptr<ICompanyPicker> CreateCompanyPicker();
