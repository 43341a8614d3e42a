#pragma once
// The program's check of e-mail addresses typed by the user: one address, or a list separated
// by ";" or ",". The rules are deliberately narrow (letters, digits and ' - . _ @ only), so an
// address that passes is one the service accepts.

#include <string>
#include <string_view>

// False for an empty text. Every character is a letter A-Z or a-z, a digit, "'", "-", ".", "_"
// or "@"; the text does not end with "."; exactly one "@", neither first nor last; the last "."
// comes after the "@".
bool IsValidEmailAddress(std::string_view text);

// Every ";" counts as ",", every "," ends a line; the lines are trimmed. True only when there is
// at least one line and every line (an empty one included) is a valid address. A single trailing
// separator adds no line; two separators in a row add an empty line, which fails. Raises nothing.
bool IsValidEmailAddressList(std::string_view text);

// The text before the first "," or ";", trimmed; the whole text trimmed without either.
std::string FirstAddressOf(std::string_view text);
