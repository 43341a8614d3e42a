#pragma once
// What the main window's exports and custom reports call in this module: the project's custom
// reports (TEventCustomReports), the fields of its final spreadsheet bids and its project-field
// objects. The program puts them in place at start.

#include <memory>
#include <string>

#include "client/shell/UnitProjectExports.h"

// A report builder over TEventCustomReports; reportLibrary names the report library when not at
// its place in the program folder (a test's build of it).
std::unique_ptr<IProjectReportBuilder> CreateEventCustomReportsBuilder(const std::string& reportLibrary = {});

// The three project-field objects requested on the global session and handed over as the
// elements they wrap; the objects themselves are freed before this returns.
TProjectFieldDocuments RequestProjectFieldDocuments(const std::string& schemaInstanceId,
                                                   const std::string& projectSchemaId);

void InstallProjectExportEntryPoints(const std::string& reportLibrary = {});
