#pragma once
// What the document properties dialog edits: the qn:document element of a project document, its
// template (name and id), name, title and description. The dialog binds its boxes to this.

#include <functional>
#include <string>

#include "platform/xml/XmlDom.h"

inline constexpr const char* DocumentPropertiesNamespace = "UnitFormDocumentProperties";
inline constexpr const char* SDefaultTitle = "_CDefaultTitle|REQUEST FOR QUOTATION";
inline constexpr const char* SPromptInvalidChars =
    "_CPromptInvalidChars|The following characters are not permitted in the document name";
// The characters a document name may not hold, in the order the message lists them.
inline constexpr const char* InvalidDocumentNameChars = "\\/:*?\"<>|";

class TDocumentProperties {
public:
  // Asks the service for a template element: the request text in, the answer element out.
  using TTemplateRequest = std::function<TXMLNode(const std::string& request)>;

  explicit TDocumentProperties(TTemplateRequest request);

  // Parses the element (empty: a new qn:document); the template name is templatename, else the
  // name of the template eventdocumenttemplateid names, else empty. newtemplate becomes "false".
  void LoadDocumentXML(const std::string& documentXml);
  // Writes the values into the element (an empty value removes its attribute) and returns its XML.
  std::string GetDocumentXML();
  // The template the library picker chose (the current revision's applicationid): asked for,
  // then newtemplate="true", its id, its name and its title (the default title without one).
  void ChooseTemplate(const TXMLNode& libraryDocument);

  bool CanFinish() const { return !TemplateName.empty() && !Name.empty(); }
  // Raises the invalid-characters message when the name holds one of them.
  void CheckName() const;
  static bool HasInvalidNameChar(const std::string& name);
  static std::string InvalidCharsMessage();
  static std::string DefaultTitle();

  const TXMLNode& Document() const { return FDocument; }
  const std::string& TemplateID() const { return FTemplateID; }

  std::string Name;
  std::string Title;
  std::string Description;  // line breaks as LF
  std::string TemplateName;

private:
  TTemplateRequest FRequest;
  TXMLNode FDocument;
  std::string FTemplateID;
};
