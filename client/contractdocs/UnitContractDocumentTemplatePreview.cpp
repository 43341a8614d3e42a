/*
 * Prepares what a trial preview of a contract document needs: a free file to write to, a made-up
 * contract type for clauses previewed on their own, and a default choice of variations. The static
 * methods share no state and work on the path or objects passed in. FillClauseModeContractType
 * goes from the selection's clauses through their rules to the field ids in each rule's search,
 * and turns these into one schema page whose fields CountShownFields can count. CreatePreviewFile
 * comes before the content is written, SetReadOnly after it.
 */
#include "client/contractdocs/UnitContractDocumentTemplatePreview.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/contractdocs/UnitContractDocumentChecklist.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/core/UnitQVProperties.h"
#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "platform/rtl/SysUtils.h"
#include "GLOBAL/FastXMLReader.h"
#include "platform/rtl/Exceptions.h"
#include "platform/xml/XmlDom.h"

namespace {

// Custom-field definition ids of a search, clauses of a group before its sub-groups.
void CollectFieldIds(const TXMLNode& group, std::vector<std::string>& ids) {
  // Groups are put off until the whole level is read, so children A, a group holding B, and C give
  // the ids A, C, B.
  std::vector<TXMLNode> groups;
  for (TXMLNode child = group.FirstChild(); child; child = child.NextSibling()) {
    if (child.NodeType() != NODE_ELEMENT) continue;
    const std::string id = child.GetAttribute("schemafielddefinitionid");
    if (!id.empty()) ids.push_back(id);
    // Only a child with elements of its own counts as a group; text or comments inside it do not.
    bool hasElements = false;
    for (TXMLNode inner = child.FirstChild(); inner && !hasElements; inner = inner.NextSibling())
      hasElements = inner.NodeType() == NODE_ELEMENT;
    if (hasElements) groups.push_back(child);
  }
  for (const TXMLNode& sub : groups) CollectFieldIds(sub, ids);
}

}  // namespace

std::string TContractDocumentTemplatePreview::CreatePreviewFile(const std::string& folder) {
  for (int n = 1;; ++n) {
    const std::string name = folder + Format(SPreviewFileNameFormat, {n});
    struct stat info {};
    if (lstat(name.c_str(), &info) == 0) {
      chmod(name.c_str(), S_IRUSR | S_IWUSR);
      unlink(name.c_str());
    }
    // O_EXCL makes the call fail when the name still exists, for example because the old file
    // could not be deleted; the loop then tries the next number.
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd >= 0) {
      close(fd);
      return name;
    }
    // Other errors, such as a missing folder, would come back for every number, so they end the
    // loop here.
    if (errno != EEXIST) throw EInOutError(name + ": " + std::strerror(errno));
  }
}

void TContractDocumentTemplatePreview::FillClauseModeContractType(TQVContractType& contractType,
                                                                 TContractDocumentVariationSelection& selection,
                                                                 TQVSchemaFieldDefinitions* fieldDefinitions,
                                                                 const std::string& pageName) {
  // The three ids tie the XML below together: the type and its page name the schema, and each
  // field names the page.
  const std::string typeId = NewTemporaryID();
  const std::string schemaId = NewTemporaryID();
  const std::string pageId = NewTemporaryID();
  std::vector<std::string> ids;
  TContractClauseVariationSelectionList& clauses = selection.GetClauseSelections();
  for (int i = 0; i < clauses.Count(); ++i) {
    TQVContractClause* clause = clauses.GetItem(i).Clause();
    if (!clause) continue;
    TQVContractClauseRuleList& rules = clause->GetRules().GetList();
    for (int r = 0; r < rules.Count(); ++r) {
      TQVContractClauseRule& rule = rules.GetItem(r);
      if (!rule.GetSearchData().HasValue()) continue;
      try {
        CollectFieldIds(LoadXML(rule.GetSearchData().GetAsString()), ids);
      } catch (const std::exception&) {
        // A condition that does not read asks for no fields.
      }
    }
  }
  std::string fields;
  std::set<std::string> placed;
  int row = 0;
  for (const std::string& id : ids) {
    // The insert stands last, so an id counts as placed only once its definition is found. With
    // ids 7, 9, 7 and no definition for 9, one field results, in row 1. Without definitions the
    // page stays empty.
    if (!fieldDefinitions || !fieldDefinitions->FindByID(id) || !placed.insert(id).second) continue;
    fields += "<qn:schemafield schemafieldid=\"" + NewTemporaryID() + "\" schemapageid=\"" + pageId +
              "\" schemafielddefinitionid=\"" + XMLEncode(id) + "\" rownumber=\"" + std::to_string(++row) + "\"/>";
  }
  contractType.SetXML(std::string("<qn:contracttype ") + QnNamespaceDeclaration + " contracttypeid=\"" + typeId +
                      "\" schemaid=\"" + schemaId + "\" received=\"1\"><qn:schema schemaid=\"" + schemaId +
                      "\" schematypeid=\"0\" received=\"1\"><qn:schemapage schemapageid=\"" + pageId + "\" schemaid=\"" +
                      schemaId + "\" name=\"" + XMLEncode(pageName) + "\">" + fields +
                      "</qn:schemapage></qn:schema></qn:contracttype>");
}

int TContractDocumentTemplatePreview::CountShownFields(TQVContractType& contractType) {
  int count = 0;
  TQVSchemaPageList& pages = contractType.GetSchema().GetPages();
  for (int p = 0; p < pages.Count(); ++p) {
    TQVSchemaPage& page = pages.GetItem(p);
    if (!page.IsShown()) continue;
    for (int f = 0; f < page.GetFields().Count(); ++f)
      if (page.GetFields().GetItem(f).IsShown()) ++count;
  }
  return count;
}

// The leading :: is needed: without it the call would find this method again and recurse without
// end.
void TContractDocumentTemplatePreview::ChooseFirstVariations(TContractDocumentVariationSelection& selection) {
  ::ChooseFirstVariations(selection);
}

// Replaces the 0600 mode given by CreatePreviewFile, which makes the file writable again before
// deleting it on a later run.
void TContractDocumentTemplatePreview::SetReadOnly(const std::string& fileName) {
  chmod(fileName.c_str(), S_IRUSR | S_IRGRP | S_IROTH);
}
