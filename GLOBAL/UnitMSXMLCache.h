#pragma once
// The process-wide pool of emptied DOM documents (one pool per threading model) and cache of
// compiled XSL templates keyed by lower-cased style-sheet name. Two locks: the document lock
// guards the in-use list and both pools, the template lock guards the template lists; when both
// are needed the template lock is taken first.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xml/XmlDom.h"
#include "platform/xml/XmlXslt.h"

class TMSXMLCache {
public:
  TMSXMLCache(bool poolDocuments, bool cacheTemplates);
  ~TMSXMLCache();
  TMSXMLCache(const TMSXMLCache&) = delete;
  TMSXMLCache& operator=(const TMSXMLCache&) = delete;

  TXMLDocument GetDocument(bool freeThreaded);
  // A pooled document parsed from the text; its document element is recorded as in use.
  TXMLNode LoadXML(std::string_view xml, bool freeThreaded);
  // Hands a document obtained from LoadXML back (by its document element); the caller's
  // reference is always cleared.
  void ReleaseDocument(TXMLNode& element, bool freeThreaded);

  // The template cached under the lower-cased name; on a miss the given style sheet (if any) is
  // compiled and cached. Nothing on a miss without a style sheet.
  TXSLTemplate GetTemplate(std::string_view name, const TXMLNode& stylesheet = TXMLNode());
  void RemoveTemplate(int index);
  void ClearTemplates();
  int TemplateCount() const;

  TXSLProcessor CreateProcessor(const TXSLTemplate& xslTemplate) const;
  // The output of the processor on the input, as UTF-8 text.
  std::string Transform(const TXMLNode& input, const TXSLProcessor& processor) const;
  std::string TransformWithTemplate(const TXMLNode& input, const TXSLTemplate& xslTemplate) const;
  std::string TransformToString(const TXMLNode& input, const TXSLProcessor& processor) const;
  TXMLNode TransformToXML(const TXMLNode& input, const TXSLProcessor& processor, bool freeThreaded);
  TXMLNode TransformWithTemplateToXML(const TXMLNode& input, const TXSLTemplate& xslTemplate,
                                      bool freeThreaded);

private:
  void RemoveTemplateLocked(std::size_t index);

  bool FPoolDocuments;
  bool FCacheTemplates;
  std::vector<TXMLNode> FDocumentsInUse;
  std::vector<TXMLDocument> FFreeApartmentDocuments;
  std::vector<TXMLDocument> FFreeFreeThreadedDocuments;
  std::vector<TXSLTemplate> FTemplates;
  std::vector<std::string> FTemplateKeys;
  mutable std::mutex FDocumentLock;
  mutable std::mutex FTemplateLock;
};

// The one cache of the program; the start-up hub creates it and frees it at the end.
extern std::unique_ptr<TMSXMLCache> GMSXMLCache;
