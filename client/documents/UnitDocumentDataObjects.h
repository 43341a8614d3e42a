#pragma once
// The documents module's data objects and the namespaces of its vocabularies.

// The merge-field vocabulary (zv) is the one of the program's data files.
#include "client/core/UnitQuarnelDataFiles.h"

// The content vocabulary of project documents (bp).
inline constexpr const char* QuarnelDocumentContentNamespaceURI = "quarnel-document-content-1.0";

// Enters the e-mail documents, templates, global fields and library documents into the
// data-object registry; the hub calls it once at start-up.
void RegisterDocumentDataObjects();
