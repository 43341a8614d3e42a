#pragma once
// Cell formulas compiled to BIFF8 tokens (parsed expressions in reverse Polish order).

#include <cstdint>
#include <string>
#include <vector>

// Compiles a formula (without "=") to its token bytes; false with a reason for what .xls
// cannot hold here: unknown functions, references to other sheets or names, syntax errors.
bool CompileXlsFormula(const std::string& formula, std::vector<uint8_t>& tokens, std::string& reason);
