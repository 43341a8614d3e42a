#pragma once
// The fonts installed on the screen, sorted, as the style windows offer them; tests put a list of
// their own in place.

#include <functional>
#include <string>
#include <vector>

std::vector<std::string> ScreenFontNames();
void SetScreenFontNames(std::function<std::vector<std::string>()> source);
