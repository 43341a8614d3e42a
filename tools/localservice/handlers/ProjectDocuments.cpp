// Project documents and document templates: one document with its content, templates with or
// without theirs, their updates (the content comes packed in a CDATA child and goes back in the
// templatexml attribute), publishing with the uploaded "rfq.html" and unpublishing. Documents
// are the objects module's qn:document objects; a content is kept as a stored file of its own
// so that the project's answers do not carry it. The seed holds a template using every content
// part, a document made from it, and a document lock held by another user.

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

constexpr const char* ProjectDocumentElement = "qn:document";
constexpr const char* DocumentTemplateElement = "qn:documenttemplate";
constexpr const char* PublishElement = "qn:publishdocument";
constexpr const char* DocumentsSeedPart = "project documents";
constexpr int DocumentLockType = 2;

std::string ContentFileName(const std::string& element, const std::string& id) {
  return "content-" + std::string(element == ProjectDocumentElement ? "document-" : "template-") + id + ".xml";
}

// The element without templatexml and without content children: what the store keeps.
TXMLNode Attributes(const TXMLNode& element) {
  const TXMLNode copy = LoadXML(std::string("<") + element.NodeName() + " " + QnDeclaration + "/>");
  for (const TXMLNode& attribute : element.Attributes()) {
    const std::string name = attribute.NodeName();
    if (name == "templatexml" || name.rfind("xmlns", 0) == 0) continue;
    copy.SetAttribute(name, attribute.NodeValue());
  }
  return copy;
}

// The seed: qn:documenttemplate and qn:document elements whose first element child is the
// content, and qn:documentlock elements (eventdocumentid, userid).
void EnsureDocumentsSeeded(TServiceCall& call) {
  if (call.Store.IsSeeded(DocumentsSeedPart)) return;
  const std::string fixture = call.Fixture("projectdocuments");
  if (fixture.empty()) return;
  const TXMLNode seed = LoadXML(fixture);
  call.Store.Transaction([&] {
    for (const TXMLNode& item : ChildElements(seed)) {
      const std::string name = item.NodeName();
      if (name == "qn:documentlock") {
        call.Store.Lock("grant", DocumentLockType, item.GetAttribute("eventdocumentid"), "seeded-lock",
                        item.GetAttribute("userid"));
        continue;
      }
      if (name != ProjectDocumentElement && name != DocumentTemplateElement) continue;
      const std::vector<TXMLNode> content = ChildElements(item);
      const TXMLNode stored = Attributes(item);
      const std::string id = stored.GetAttribute(call.Store.KeyAttribute(name));
      if (name == DocumentTemplateElement)
        call.Store.PutObject(stored);
      else
        call.Store.ApplyUpdate(stored, {});
      if (!content.empty()) call.Store.PutFile(ContentFileName(name, id), content.front().Xml(), "42");
    }
    call.Store.MarkSeeded(DocumentsSeedPart);
  });
}

// The stored element with its content in templatexml (when asked for and there is one).
std::string ElementWithContent(TServiceCall& call, const std::string& element, const std::string& id,
                               bool withContent) {
  const std::optional<std::string> xml = call.Store.ObjectXml({element, id});
  if (!xml) return {};
  const TXMLNode answer = LoadXML(*xml);
  if (withContent)
    if (const std::optional<std::string> content = call.Store.File(ContentFileName(element, id)))
      answer.SetAttribute("templatexml", *content);
  return answer.Xml();
}

// <qn:getdocument eventdocumentid/>: the document with its content; none: an answer without one.
TServiceAnswer GetDocument(TServiceCall& call) {
  EnsureDocumentsSeeded(call);
  const std::string id = ParseRequest(call).GetAttribute("eventdocumentid");
  if (!IsIntegerText(id)) throw ELocalServiceRefusal("The document request names no eventdocumentid.");
  return {true, ElementWithContent(call, ProjectDocumentElement, id, true), {}};
}

// <qn:documenttemplate eventdocumenttemplateid includetemplate/>: the template, its content
// only with includetemplate="true"; an empty answer when there is no such template.
TServiceAnswer DocumentTemplate(TServiceCall& call) {
  EnsureDocumentsSeeded(call);
  const TXMLNode request = ParseRequest(call);
  const std::string id = request.GetAttribute("eventdocumenttemplateid");
  if (!IsIntegerText(id)) throw ELocalServiceRefusal("The template request names no eventdocumenttemplateid.");
  const std::string answer =
      ElementWithContent(call, DocumentTemplateElement, id, request.GetAttribute("includetemplate") == "true");
  return {true, answer, {}};
}

// A document or template update: the packed content child is unpacked and kept as the content;
// a new object gets its id; the answer carries the content back.
std::string UpdateWithContent(TServiceCall& call, const TXMLNode& child) {
  const std::string name = child.NodeName();
  std::string content;
  for (TXMLNode node = child.FirstChild(); node; node = node.NextSibling()) {
    if (node.NodeType() != NODE_CDATA_SECTION) continue;
    try {
      content = UnpackNodeXml(node).Xml();
    } catch (const std::exception&) {
      throw ELocalServiceRefusal("The content of the " + name + " cannot be read.");
    }
    break;
  }
  const TXMLNode stored = Attributes(child);
  const std::string key = stored.GetAttribute(call.Store.KeyAttribute(name));
  if (IsTrueFlag(stored.GetAttribute("deleted"))) {
    call.Store.ApplyUpdate(stored, call.UserId);
    return {};
  }
  if (name == ProjectDocumentElement && !IsIntegerText(key) && stored.GetAttribute("internaleventid").empty())
    throw ELocalServiceRefusal("A new document names no project.");
  const std::vector<TStoreKey> touched = call.Store.ApplyUpdate(stored, call.UserId);
  if (touched.empty()) return {};
  if (!content.empty()) call.Store.PutFile(ContentFileName(name, touched.front().Id), content, call.UserId);
  return ElementWithContent(call, name, touched.front().Id, true);
}

// Publishing: the uploaded copy must be there; the document takes the new state.
std::string PublishDocument(TServiceCall& call, const TXMLNode& child) {
  const std::string id = child.GetAttribute("eventdocumentid");
  if (!IsIntegerText(id) || !call.Store.HasObject({ProjectDocumentElement, id}))
    throw ELocalServiceRefusal("The document to publish does not exist.");
  const std::string type = child.GetAttribute("publishtypeid");
  if (type != "0" && type != "1" && type != "2") throw ELocalServiceRefusal("The publication state is not valid.");
  const TXMLNode change = LoadXML(std::string("<qn:document ") + QnDeclaration + "/>");
  change.SetAttribute("eventdocumentid", id);
  change.SetAttribute("publishtypeid", type);
  if (IsTrueFlag(child.GetAttribute("updatedfile"))) {
    const std::string uploaded = child.GetAttribute("uploadedfilename");
    if (uploaded.empty() || !call.Store.File(uploaded))
      throw ELocalServiceRefusal("The published file was not uploaded.");
    change.SetAttribute("publishedfile", uploaded);
    change.SetAttribute("filename", child.GetAttribute("filename"));
  } else {
    change.SetAttribute("publishedfile", "");
  }
  call.Store.ApplyUpdate(change, call.UserId);
  return ElementWithContent(call, ProjectDocumentElement, id, false);
}

// Updates whose every element is a document, a template or a publish request; others go on.
TServiceAnswer UpdateDocuments(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  const std::vector<TXMLNode> children = ChildElements(request);
  if (children.empty()) return {};
  for (const TXMLNode& child : children) {
    const std::string name = child.NodeName();
    if (name != ProjectDocumentElement && name != DocumentTemplateElement && name != PublishElement) return {};
  }
  EnsureDocumentsSeeded(call);
  std::string objects;
  call.Store.Transaction([&] {
    for (const TXMLNode& child : children)
      objects += child.NodeName() == PublishElement ? PublishDocument(call, child) : UpdateWithContent(call, child);
  });
  std::string answer = std::string("<qn:update ") + QnDeclaration + " status=\"ok\"";
  return {true, objects.empty() ? answer + "/>" : answer + ">" + objects + "</qn:update>", {}};
}

}  // namespace

TServiceModule ProjectDocumentsModule() {
  return {
      "projectdocuments",
      {{DocumentTemplateElement, "eventdocumenttemplateid"}},
      {{DocumentLockType, ProjectDocumentElement}},
      {},
      {
          {"getdocument", GetDocument},
          {"documenttemplate", DocumentTemplate},
          {"update", UpdateDocuments},
      },
  };
}
