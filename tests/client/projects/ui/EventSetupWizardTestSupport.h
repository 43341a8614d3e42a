#pragma once
// What the project wizard's window tests share.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/projects/ui/UnitFormEventSetupWizard.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/schemas/UnitQVSchemaInstance.h"
#include "tests/TestPaths.h"

namespace event_setup_test {

// The sample subdomain's project schema requires a cost centre (definition 401); the inspector
// shows what the instance holds when its page is entered, so a value set before passes its check.
inline void FillRequiredProjectField(TFormEventSetupWizard& form) {
  TQVSchemaInstance* instance = form.GetProjectFieldsInstance();
  if (!instance || instance->FindValueByDefinitionID("401")) return;
  TQVSchemaFieldDefinition* definition = form.GetProjectFieldDefinitions()->FindByID("401");
  ASSERT_TRUE(definition);
  dynamic_cast<TQVStringProperty&>(*instance->AddValue(*definition).GetValueProperty()).SetAsString("CC-100");
}

// The program's permission table in place of the test world's small one: the wizard asks for
// project and subdomain permissions that table lacks. The locale definitions come along: the
// classification page names the savings currency from them.
inline void UseProgramPermissionTable() {
  for (const char* name : {"permissions.ini", "locale.ini"}) {
    std::ifstream table(SourceDir() + "/data/" + name, std::ios::binary);
    std::ofstream(GDataFolder + name, std::ios::binary) << table.rdbuf();
  }
  FinalizeQuarnelPermissions();
  InitializeQuarnelPermissions();
}

}  // namespace event_setup_test
