/*
 * Routes single texts and whole objects from the user-interface layer to the client's Translate
 * and TranslateQObject through one hook.
 */
#include "client/shell/ui/UnitFormTranslation.h"

#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/core/qt/QtTranslationTarget.h"
#include "platform/ui/UnitTranslationHook.h"

void InstallFormTranslation() {
  SetUiTranslationHook({[](const std::string& ns, const std::string& literal) { return Translate(ns, literal); },
                        [](QObject* object) { TranslateQObject(object); }});
}
