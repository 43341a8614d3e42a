#include "client/core/UnitQuarnelTranslationManager.h"

std::string GCurrentLanguage = "en";

std::string DefaultTextOfLiteral(const std::string& literal) {
  const size_t bar = literal.find('|');
  return bar == std::string::npos ? literal : literal.substr(bar + 1);
}

std::string TranslateForLanguage(const std::string& /*language*/, const std::string& /*ns*/,
                                 const std::string& literal) {
  return DefaultTextOfLiteral(literal);
}

std::string Translate(const std::string& ns, const std::string& literal) {
  return TranslateForLanguage(GCurrentLanguage, ns, literal);
}

std::string TranslateGlobal(const std::string& literal) { return Translate("", literal); }
