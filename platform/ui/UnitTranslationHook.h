#pragma once
// How forms and frames get their texts translated. This layer sits below the client and knows
// nothing of its translation manager: the start-up installs the manager here. Without a hook a
// literal ("_" + letter + key + "|" + English text) shows its English part and objects are left
// as they are.
//
// A plain header (QtCore only): the client's Qt translation adapter includes it for the owner
// mark that forms and frames carry.

#include <functional>
#include <string>

#include <QObject>
#include <QVariant>

// The dynamic property that marks an owner of components (forms and frames): a frame placed on
// a form translates its own components under its own namespace.
inline constexpr const char* QuarnelTranslationOwnerProperty = "quarnelTranslationOwner";

inline void MarkAsTranslationOwner(QObject* object) {
  if (object) object->setProperty(QuarnelTranslationOwnerProperty, true);
}

inline bool IsTranslationOwner(const QObject* object) {
  return object && object->property(QuarnelTranslationOwnerProperty).toBool();
}

struct TUiTranslationHook {
  // The literal's text in the namespace ns and the current language.
  std::function<std::string(const std::string& ns, const std::string& literal)> TranslateText;
  // Applies the translated page of the object's class to the object.
  std::function<void(QObject* object)> TranslateObject;
};

// Replaces the hook; an empty member falls back to the behaviour without a hook.
void SetUiTranslationHook(TUiTranslationHook hook);

std::string UiTranslateText(const std::string& ns, const std::string& literal);
void UiTranslateObject(QObject* object);
