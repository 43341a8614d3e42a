#pragma once
// The logged-on user and the interface font.

#include <functional>
#include <string>

// The name of the user the program runs as; "" when the system knows no name for that user.
// Raises EOSError when the user database cannot be read.
std::string GetLoggedOnUserName();

// The interface font: on the first call the first of "Segoe UI", "Tahoma" and "MS Sans Serif"
// that is installed, else the system's default interface font; later calls return that name.
// Asks fontconfig, so no display is needed.
std::string GetUiFontName();

// The choice behind GetUiFontName, over a font test and a fallback of the caller's.
std::string ChooseUiFontName(const std::function<bool(const std::string&)>& isInstalled,
                             const std::function<std::string()>& systemFont);
// Whether fontconfig lists a font of the family (case and blanks do not matter).
bool IsFontFamilyInstalled(const std::string& family);
// The family fontconfig picks for "sans-serif", the stand-in of the system's icon font.
std::string GetSystemUiFontFamily();
