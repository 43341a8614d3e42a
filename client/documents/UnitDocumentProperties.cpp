/*
 * Keeps the dialog's texts and the document element in step. LoadDocumentXML must run first: it
 * puts the element in FDocument, which GetDocumentXML and ChooseTemplate then change. The public
 * fields are edited freely in between and reach the element only through GetDocumentXML, while
 * templates are looked up through the FRequest callback.
 */
#include "client/documents/UnitDocumentProperties.h"

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/documents/UnitProjectDocument.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr const char* CurrentRevisionPath =
    "qn:librarydocumentrevisions/qn:librarydocumentrevision[@iscurrent = 1]/@applicationid";

// Removing matters for "templatename": LoadDocumentXML tests whether the attribute is present, so
// an empty one left in place would stop the look-up by template id.
void SetOrRemove(const TXMLNode& element, const char* name, const std::string& value) {
  if (value.empty())
    element.RemoveAttribute(name);
  else
    element.SetAttribute(name, value);
}

}  // namespace

TDocumentProperties::TDocumentProperties(TTemplateRequest request) : FRequest(std::move(request)) {}

std::string TDocumentProperties::DefaultTitle() { return Translate(DocumentPropertiesNamespace, SDefaultTitle); }

std::string TDocumentProperties::InvalidCharsMessage() {
  std::string chars;
  for (const char* c = InvalidDocumentNameChars; *c; ++c) {
    if (!chars.empty()) chars += ' ';
    chars += *c;
  }
  // The characters become part of the format string itself, so the list must not gain a '%'
  // without escaping it.
  return Format("%s: \r\n" + chars, {Translate(DocumentPropertiesNamespace, SPromptInvalidChars)});
}

bool TDocumentProperties::HasInvalidNameChar(const std::string& name) {
  return name.find_first_of(InvalidDocumentNameChars) != std::string::npos;
}

void TDocumentProperties::CheckName() const {
  if (HasInvalidNameChar(Name)) throw EQuarnelError(InvalidCharsMessage());
}

void TDocumentProperties::LoadDocumentXML(const std::string& documentXml) {
  const TXMLNode document = LoadXML(documentXml.empty() ? NewDocumentXml("") : documentXml);
  if (documentXml.empty()) document.RemoveAttribute("internaleventid");
  std::string templateName;
  if (document.HasAttribute("templatename")) {
    templateName = document.GetAttribute("templatename");
  } else if (document.HasAttribute("eventdocumenttemplateid")) {
    const TXMLNode answer =
        FRequest(DocumentTemplateRequest(document.GetAttribute("eventdocumenttemplateid"), "false"));
    templateName = answer ? answer.GetAttribute("name") : std::string();
  }
  // The members are set only after the parse and the template request, either of which may raise;
  // until here the earlier document stays loaded.
  FDocument = document;
  TemplateName = templateName;
  Name = document.GetAttribute("name");
  Title = document.GetAttribute("title");
  if (Title.empty()) Title = DefaultTitle();
  Description = ReplaceBr(document.GetAttribute("description"), "\n");
  FTemplateID = document.GetAttribute("eventdocumenttemplateid");
  document.SetAttribute("newtemplate", "false");
}

std::string TDocumentProperties::GetDocumentXML() {
  // Turns CR LF into a single LF, the one break that ReplaceWithBr is told to look for.
  const std::string lines = StringReplace(Description, "\r\n", "\n", rfReplaceAll);
  SetOrRemove(FDocument, "templatename", TemplateName);
  SetOrRemove(FDocument, "name", Name);
  SetOrRemove(FDocument, "title", Title);
  SetOrRemove(FDocument, "description", ReplaceWithBr(lines, "\n"));
  SetOrRemove(FDocument, "eventdocumenttemplateid", FTemplateID);
  return FDocument.Xml();
}

void TDocumentProperties::ChooseTemplate(const TXMLNode& libraryDocument) {
  SetNodeSelectionNamespaces(libraryDocument, "xmlns:qn=\"quarnel-node-2.2\"");
  const TXMLNode id = libraryDocument.SelectSingleNode(CurrentRevisionPath);
  // No id: the conversion error of the platform, as for any text that is not a number.
  const int templateId = StrToInt(id ? id.NodeValue() : std::string());
  const TXMLNode answer = FRequest(DocumentTemplateRequest(std::to_string(templateId), nullptr));
  // Raised before anything is assigned, so a failed choice leaves the previous template in place.
  // Name and Description are not touched in either case.
  if (!answer) throw EQuarnelError("The template does not exist.");
  FDocument.SetAttribute("newtemplate", "true");
  FTemplateID = answer.GetAttribute("eventdocumenttemplateid");
  TemplateName = answer.GetAttribute("name");
  Title = answer.GetAttribute("title");
  if (Title.empty()) Title = DefaultTitle();
}
