/*
 * Keeps one replaceable factory in a function-local static, made on first use; setting an empty
 * function takes the picker away again.
 */
#include "client/core/UnitCompanyPickerEntryPoint.h"

#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/Exceptions.h"

namespace {

TCompanyPickerFactory& Factory() {
  static TCompanyPickerFactory factory;
  return factory;
}

}  // namespace

void SetCompanyPickerFactory(TCompanyPickerFactory factory) { Factory() = std::move(factory); }

bool HasCompanyPicker() { return static_cast<bool>(Factory()); }

std::unique_ptr<ICompanyPicker> CreateCompanyPicker() {
  if (!Factory()) throw EQuarnelError(TranslateGlobal(SErrorNoCompanyPicker));
  // The second pair of parentheses calls the factory.
  return Factory()();
}
