/*
 * Keeps the import routine in a function-local static, so it is already constructed when a setter
 * runs during static initialisation.
 */
#include "client/core/UnitCompanyImportEntryPoint.h"

#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/Exceptions.h"

namespace {

TCompanyImportForProject& Routine() {
  static TCompanyImportForProject routine;
  return routine;
}

}  // namespace

void SetCompanyImportForProject(TCompanyImportForProject routine) { Routine() = std::move(routine); }

bool HasCompanyImportForProject() { return static_cast<bool>(Routine()); }

bool ImportCompaniesForProject(std::string& usersXml) {
  // Cleared before the check, so no earlier result remains when this raises.
  usersXml.clear();
  if (!Routine()) throw EQuarnelError(TranslateGlobal(SErrorNoCompanyImport));
  return Routine()(usersXml);
}
