#pragma once
// The contract-management windows' older window placement and the developer aid that shows XML
// as a text file.

#include <memory>
#include <string>

#include "client/core/UnitFormPlacement.h"

class QWidget;

inline constexpr const char* SBuildingXmlTextFile = "Building XML text file... Can take a few minutes.";

// SaveRestoreFormPlacementOld of UnitFormPlacement.h for a window.
std::unique_ptr<TQuarnelRegistry> SaveRestoreFormPlacementOld(QWidget* window, const std::string& mode);

// Shows the wait form, writes the XML (re-indented when indent is set) as lines to a text file
// of the XML-decoded name in the private temporary folder and opens it with the desktop's
// program; every wait-form level still open is closed on every way out. Returns the file's path.
std::string ShowXmlAsTextFile(const std::string& name, const std::string& xml, bool indent);
