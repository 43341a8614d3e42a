#pragma once
// The company import of the supplier-management module as the project setup wizard runs it:
// bidder companies with their users read from a file and uploaded without asking about
// duplicates. Until the module puts its routine in place there is none.

#include <functional>
#include <string>

inline constexpr const char* SErrorNoCompanyImport =
    "_CErrorNoCompanyImport|The company import is not part of this installation.";

// Runs the import; true when it finished, with the users to use as a <qn:users> element (the
// created users and the existing users of the duplicates) in usersXml.
using TCompanyImportForProject = std::function<bool(std::string& usersXml)>;
void SetCompanyImportForProject(TCompanyImportForProject routine);
bool HasCompanyImportForProject();
// Raises SErrorNoCompanyImport (translated) without the module.
bool ImportCompaniesForProject(std::string& usersXml);
