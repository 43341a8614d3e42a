/*
 * Clause trees are put together as text from the inside out and parsed once at the end. Entry
 * writes the markup that Clause and TextClause share, Children joins siblings in the order given,
 * and Template hangs them under a root clause and makes the object. Ids, attributes and inner
 * markup go in unescaped, so callers must pass text that is valid XML.
 */
#pragma once
// Small clause trees as XML: received clauses (no request goes out), sub-clause entries, and a
// template with the default numbering levels.

#include <initializer_list>
#include <memory>
#include <string>

#include "client/contractdocs/UnitQVContractDocumentCreation.h"
#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelCompression.h"
#include "tests/client/core/PermissionTestSupport.h"

namespace clause_tree_test {

struct TNode {
  std::string Xml;
};

inline std::string Children(std::initializer_list<TNode> children) {
  std::string xml;
  for (const TNode& child : children) xml += child.Xml;
  return xml;
}

// A sub-clause entry placing a clause; attributes go onto the clause element.
inline TNode Entry(const std::string& id, const std::string& attributes, std::initializer_list<TNode> children = {},
                   const std::string& inner = {}, bool deleted = false) {
  // Other ids are derived from the one given: id "a" makes the entry "sa", which places clause
  // "a". The deleted mark goes on the entry, not on the clause it places.
  return {"<qn:contractsubclause contractsubclauseid=\"s" + id + "\" subclauseid=\"" + id + "\"" +
          (deleted ? " isdeleted=\"1\"" : "") + "><qn:contractclause contractclauseid=\"" + id +
          "\" received=\"1\" " + attributes + ">" + inner + "<qn:contractsubclauses contractclauseid=\"" + id + "\">" +
          Children(children) + "</qn:contractsubclauses></qn:contractclause></qn:contractsubclause>"};
}

inline TNode Clause(const std::string& id, std::initializer_list<TNode> children = {}) {
  return Entry(id, "contractclausetypeid=\"0\"", children);
}

// A clause with one variation, so that it is included and counted; the text as stored (packed).
inline TNode TextClause(const std::string& id, const std::string& text, std::initializer_list<TNode> children = {},
                        const std::string& attributes = "contractclausetypeid=\"0\"") {
  // The text is compressed first and then encoded, since raw compressed bytes could not stand in
  // an attribute. Clause "a" gets the variation "va".
  return Entry(id, attributes, children,
               "<qn:contractclausevariations><qn:contractclausevariation contractclausevariationid=\"v" + id +
                   "\" sortorder=\"1\" clausetext=\"" + EncodeSixBitText(CompressString(text, true)) + "\"/></qn:contractclausevariations>");
}

inline std::unique_ptr<TQVContractDocumentTemplate> Template(std::initializer_list<TNode> children,
                                                             bool defaultLevels = true) {
  // rootclauseid has to match the id of the clause inside, so "root" is taken and should not be
  // used for a child.
  auto result = TQVDataObjectFactory::CreateObjectFromXML<TQVContractDocumentTemplate>(
      permission_test::WithQn("<qn:contractdocumenttemplate contractdocumenttemplateid=\"1\" rootclauseid=\"root\" "
                              "received=\"1\"><qn:contractclause contractclauseid=\"root\" contractclausetypeid=\"1\" "
                              "received=\"1\"><qn:contractsubclauses contractclauseid=\"root\">" +
                              Children(children) + "</qn:contractsubclauses></qn:contractclause>"
                              "</qn:contractdocumenttemplate>"),
      true);
  // The levels are set on the finished object and are not part of the XML; pass false for a
  // template without them. The caller owns the result.
  if (defaultLevels) result->GetProperties().GetNumberingLevels().SetDefaultLevels();
  return result;
}

}  // namespace clause_tree_test
