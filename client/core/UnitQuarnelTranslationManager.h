#pragma once
// Translation of the client's texts. Every user-visible text is written as one literal
// "_" + letter + key + "|" + English text; the manager looks the whole literal up among the
// translations of the current language and namespace and shows the English part when there is
// none.

#include <string>

// The current language id ("en" until a language is chosen).
extern std::string GCurrentLanguage;

// The text after the first "|", or the whole literal when it has none.
std::string DefaultTextOfLiteral(const std::string& literal);

// The literal's text in the current language and the namespace ns. Without a translation
// manager (early in start-up) the literal's English part.
std::string Translate(const std::string& ns, const std::string& literal);
// The same with the empty namespace.
std::string TranslateGlobal(const std::string& literal);
// The same for another language.
std::string TranslateForLanguage(const std::string& language, const std::string& ns,
                                 const std::string& literal);
