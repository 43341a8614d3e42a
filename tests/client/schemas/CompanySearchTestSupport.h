#pragma once
// What the company search tests share: a global session signed in to the stand-in, the
// installation's style sheets, the named XML cache and the schema aid on company profiles.

#include <string>

#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/schemas/UnitCompanySearchService.h"
#include "client/schemas/UnitSchemaUtilities.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/TestPaths.h"

namespace company_search_test {

class TCompanySearchWorld : public permission_test::TSignedInWorld {
public:
  TCompanySearchWorld() : FSavedXslRoot(GXslRootFolder) {
    SetLocalTimeZone("Europe/Berlin");
    GXslRootFolder = SourceDir() + "/xslroot/en/";
    InitializeSchemaUtilities();
    GSchemaAid->SetSchemaType(1);
    ResetCompanySearchUser();
    GQuarnelServer->SetSubdomainId("7");
  }
  ~TCompanySearchWorld() {
    FinalizeSchemaUtilities();
    ResetCompanySearchUser();
    GXslRootFolder = FSavedXslRoot;
    SetLocalTimeZone("");
  }

private:
  std::string FSavedXslRoot;
};

}  // namespace company_search_test
