/*
 * Builds the choices for copying fields from one schema into another, and the result element
 * describing what was chosen. The steps run from candidate schemas to a page of the chosen source,
 * then to rows compared with the target, and finally to the result. Rows hold nodes of the source
 * document, which must therefore stay loaded until the result is built.
 */
#include "client/schemas/UnitSchemaImportTemplate.h"

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/schemas/UnitSchemaLayout.h"

// Keeps undeleted schemas of the given subdomain and leaves out the target, so a schema is not
// offered as its own source.
std::vector<TXMLNode> SchemaImportCandidates(const TXMLNode& schemasAnswer, const std::string& subdomainId,
                                             const std::string& targetSchemaId) {
  std::vector<TXMLNode> candidates;
  for (const TXMLNode& schema : ChildElementsNamed(schemasAnswer, "qn:schema")) {
    if (!SameSchemaId(schema.GetAttribute("subdomainid"), subdomainId)) continue;
    if (!SameSchemaId(schema.GetAttribute("isdeleted"), "0")) continue;
    if (SameSchemaId(schema.GetAttribute("schemaid"), targetSchemaId)) continue;
    candidates.push_back(schema);
  }
  return candidates;
}

// Gives a null node when no page matches; SchemaImportResult accepts that.
TXMLNode SchemaImportPage(const TXMLNode& source, const std::string& pageId) {
  for (const TXMLNode& page : ChildElementsNamed(source, "qn:schemapage"))
    if (SameSchemaId(page.GetAttribute("schemapageid"), pageId)) return page;
  return {};
}

std::vector<TSchemaImportRow> SchemaImportRows(const TXMLNode& sourcePage, const TXMLNode& target) {
  std::vector<TSchemaImportRow> rows;
  for (const TXMLNode& field : ChildElementsNamed(sourcePage, "qn:schemafield")) {
    for (const TXMLNode& definition : ChildElementsNamed(field, "qn:schemafielddefinition")) {
      if (!SameSchemaId(definition.GetAttribute("isdeleted"), "0")) continue;
      TSchemaImportRow row{field, definition, isNotChosen};
      const std::string id = definition.GetAttribute("schemafielddefinitionid");
      // All pages of the target are searched, not only the destination. With source definitions 7
      // and 9 and an undeleted 7 anywhere in the target, row 7 is already present and row 9 not
      // chosen. A definition deleted in the target does not count.
      for (const TXMLNode& page : ChildElementsNamed(target, "qn:schemapage"))
        for (const TXMLNode& placed : ChildElementsNamed(page, "qn:schemafield"))
          for (const TXMLNode& known : ChildElementsNamed(placed, "qn:schemafielddefinition"))
            if (known.GetAttribute("isdeleted") == "0" && SameSchemaId(known.GetAttribute("schemafielddefinitionid"), id))
              row.State = isAlreadyPresent;
      rows.push_back(row);
    }
  }
  return rows;
}

// Already present is final: neither setting nor toggling can make such a row chosen, so it cannot
// reach the result.
void SetImportRowState(TSchemaImportRow& row, int state) {
  if (row.State != isAlreadyPresent) row.State = state;
}

void ToggleImportRow(TSchemaImportRow& row) { SetImportRowState(row, row.State == isChosen ? isNotChosen : isChosen); }

bool AnyImportRowChosen(const std::vector<TSchemaImportRow>& rows) {
  for (const TSchemaImportRow& row : rows)
    if (row.State == isChosen) return true;
  return false;
}

TXMLNode SchemaImportResult(bool ok, bool newPage, const TXMLNode& source, const TXMLNode& sourcePage,
                            const std::vector<TSchemaImportRow>& rows, const std::string& subdomainId) {
  const TXMLNode result = LoadXML("<result xmlns:qn=\"quarnel-node-2.2\" />");
  // A cancelled or incomplete choice gives the bare result element, without attributes or an
  // include child.
  if (!ok || !source || !sourcePage) return result;
  result.SetAttribute("destnewpage", newPage ? "1" : "0");
  result.SetAttribute("schemaid", source.GetAttribute("schemaid"));
  const TXMLNode include = result.AppendChild(result.OwnerDocument().CreateElement("include"));
  result.SetAttribute("schemapage", sourcePage.GetAttribute("schemapageid"));
  // The shallow import takes the page's attributes but none of its fields; only those of chosen
  // rows are added below.
  const TXMLNode page = include.AppendChild(result.OwnerDocument().ImportNode(sourcePage, false));
  for (const TSchemaImportRow& row : rows) {
    if (row.State != isChosen) continue;
    // Must come before the import, because the definition lies inside the field and the deep copy
    // carries the new subdomainid along. The source document is changed as well.
    row.Definition.SetAttribute("subdomainid", subdomainId);
    page.AppendChild(result.OwnerDocument().ImportNode(row.Field, true));
  }
  return result;
}
