#pragma once
// What the import dialog decides without its controls: the schemas offered as sources, the rows
// of a source page with their states, and the result document the tree editor merges.

#include <string>
#include <vector>

#include "platform/xml/XmlDom.h"

// Row states (the state image).
inline constexpr int isNotChosen = 0;
inline constexpr int isChosen = 1;
inline constexpr int isAlreadyPresent = 2;

struct TSchemaImportRow {
  TXMLNode Field;       // the source qn:schemafield
  TXMLNode Definition;  // its embedded definition
  int State = isNotChosen;
};

// The schemas of the subdomain that are not deleted and are not the target (a target without
// a schemaid excludes nothing); ids compared as integers.
std::vector<TXMLNode> SchemaImportCandidates(const TXMLNode& schemasAnswer, const std::string& subdomainId,
                                             const std::string& targetSchemaId);
// The source page with that schemapageid.
TXMLNode SchemaImportPage(const TXMLNode& source, const std::string& pageId);
// One row per field of the page whose embedded definition is not deleted; state 2 when the
// target already places that definition.
std::vector<TSchemaImportRow> SchemaImportRows(const TXMLNode& sourcePage, const TXMLNode& target);
// Chosen rows 0 or 1 (state 2 stays).
void SetImportRowState(TSchemaImportRow& row, int state);
void ToggleImportRow(TSchemaImportRow& row);
bool AnyImportRowChosen(const std::vector<TSchemaImportRow>& rows);
// "<result/>", empty after a cancel; otherwise destnewpage, schemaid, schemapage and include
// with the page's attributes and a deep copy of each chosen field, whose definition first gets
// the subdomain id.
TXMLNode SchemaImportResult(bool ok, bool newPage, const TXMLNode& source, const TXMLNode& sourcePage,
                            const std::vector<TSchemaImportRow>& rows, const std::string& subdomainId);
