/*
 * Keeps the one translation hook in a function-local static, built on first use, so it is ready
 * even for calls made during static initialisation.
 */
#include "platform/ui/UnitTranslationHook.h"

#include <utility>

namespace {

TUiTranslationHook& Hook() {
  static TUiTranslationHook hook;
  return hook;
}

}  // namespace

void SetUiTranslationHook(TUiTranslationHook hook) { Hook() = std::move(hook); }

std::string UiTranslateText(const std::string& ns, const std::string& literal) {
  if (Hook().TranslateText) return Hook().TranslateText(ns, literal);
  // "_a1|Save" gives "Save"; a text without a bar comes back whole.
  const size_t bar = literal.find('|');
  return bar == std::string::npos ? literal : literal.substr(bar + 1);
}

void UiTranslateObject(QObject* object) {
  if (object && Hook().TranslateObject) Hook().TranslateObject(object);
}
