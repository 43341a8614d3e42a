/*
 * Recycles XML documents and compiled style sheets so that repeated loads and transforms need not
 * create them afresh. A document travels from a pool through LoadXML into the in-use list, and
 * ReleaseDocument empties it and puts it back. Removing a template sends its style sheet's
 * document down the same return path. The transforms returning text end in Transform, and those
 * returning XML feed that text to LoadXML, so their results are also handed back through
 * ReleaseDocument.
 */
#include "GLOBAL/UnitMSXMLCache.h"

#include <algorithm>

#include "GLOBAL/GlobalXMLUtilities.h"

std::unique_ptr<TMSXMLCache> GMSXMLCache;

namespace {

// Folds only A to Z, so "Main.XSL" becomes "main.xsl" while other bytes, such as those of accented
// UTF-8 letters, stay as they are.
std::string LowerCaseKey(std::string_view name) {
  std::string key(name);
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return key;
}

}  // namespace

TMSXMLCache::TMSXMLCache(bool poolDocuments, bool cacheTemplates)
    : FPoolDocuments(poolDocuments), FCacheTemplates(cacheTemplates) {}

TMSXMLCache::~TMSXMLCache() { ClearTemplates(); }

TXMLDocument TMSXMLCache::GetDocument(bool freeThreaded) {
  if (!FPoolDocuments) return CreateDOMDocument(freeThreaded);
  std::lock_guard<std::mutex> lock(FDocumentLock);
  auto& pool = freeThreaded ? FFreeFreeThreadedDocuments : FFreeApartmentDocuments;
  if (pool.empty()) return CreateDOMDocument(freeThreaded);
  TXMLDocument document = std::move(pool.front());
  // The moved-from slot has to go, or the next call would be handed it instead of a usable
  // document.
  pool.erase(pool.begin());
  return document;
}

TXMLNode TMSXMLCache::LoadXML(std::string_view xml, bool freeThreaded) {
  TXMLDocument document = GetDocument(freeThreaded);
  // On a parse failure the document is simply dropped, not returned to the pool.
  TXMLNode element = LoadXMLIntoDocument(document, xml, freeThreaded);
  if (FPoolDocuments) {
    // GetDocument has already let go of this non-recursive mutex, and parsing runs outside it, so
    // a long parse does not hold up other threads.
    std::lock_guard<std::mutex> lock(FDocumentLock);
    FDocumentsInUse.push_back(element);
  }
  return element;
}

// The flag picks the pool, so it must match the one given to LoadXML. An element that is not in
// the in-use list is not pooled; its reference is just cleared.
void TMSXMLCache::ReleaseDocument(TXMLNode& element, bool freeThreaded) {
  if (FPoolDocuments && !element.IsEmpty()) {
    std::lock_guard<std::mutex> lock(FDocumentLock);
    auto it = std::find_if(FDocumentsInUse.begin(), FDocumentsInUse.end(),
                           [&](const TXMLNode& n) { return n.IsSameNode(element); });
    if (it != FDocumentsInUse.end()) {
      TXMLDocument document = element.OwnerDocument();
      ClearDocument(document, false);
      FDocumentsInUse.erase(it);
      (freeThreaded ? FFreeFreeThreadedDocuments : FFreeApartmentDocuments)
          .push_back(std::move(document));
    }
  }
  element.Clear();
}

TXSLTemplate TMSXMLCache::GetTemplate(std::string_view name, const TXMLNode& stylesheet) {
  std::string key = LowerCaseKey(name);
  if (!FCacheTemplates) {
    if (stylesheet.IsEmpty()) return {};
    return CreateXSLTemplate(stylesheet);
  }
  // Held through the compilation, so two threads missing on the same name cannot both add an
  // entry.
  std::lock_guard<std::mutex> lock(FTemplateLock);
  // A hit ignores the style sheet passed in; a changed one takes effect only after the old entry
  // is removed.
  for (std::size_t i = 0; i < FTemplateKeys.size(); ++i)
    if (FTemplateKeys[i] == key) return FTemplates[i];
  if (stylesheet.IsEmpty()) return {};
  TXSLTemplate compiled = CreateXSLTemplate(stylesheet);
  FTemplates.push_back(compiled);
  FTemplateKeys.push_back(std::move(key));
  return compiled;
}

// The caller holds the template lock and has checked the index. Both vectors lose the same
// position, which keeps each key beside its template.
void TMSXMLCache::RemoveTemplateLocked(std::size_t index) {
  TXMLNode stylesheet = FTemplates[index].DetachStylesheet();
  ReleaseDocument(stylesheet, true);  // takes the document lock: template lock, then document lock
  FTemplates.erase(FTemplates.begin() + static_cast<std::ptrdiff_t>(index));
  FTemplateKeys.erase(FTemplateKeys.begin() + static_cast<std::ptrdiff_t>(index));
}

// With three templates, 0 to 2 are accepted; removing 0 moves the others down to 0 and 1.
void TMSXMLCache::RemoveTemplate(int index) {
  std::lock_guard<std::mutex> lock(FTemplateLock);
  if (index < 0 || static_cast<std::size_t>(index) >= FTemplates.size())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  RemoveTemplateLocked(static_cast<std::size_t>(index));
}

void TMSXMLCache::ClearTemplates() {
  std::lock_guard<std::mutex> lock(FTemplateLock);
  while (!FTemplates.empty()) RemoveTemplateLocked(0);
}

int TMSXMLCache::TemplateCount() const {
  std::lock_guard<std::mutex> lock(FTemplateLock);
  return static_cast<int>(FTemplates.size());
}

TXSLProcessor TMSXMLCache::CreateProcessor(const TXSLTemplate& xslTemplate) const {
  return xslTemplate.CreateProcessor();
}

std::string TMSXMLCache::Transform(const TXMLNode& input, const TXSLProcessor& processor) const {
  return processor.Transform(input);
}

std::string TMSXMLCache::TransformWithTemplate(const TXMLNode& input,
                                               const TXSLTemplate& xslTemplate) const {
  return Transform(input, CreateProcessor(xslTemplate));
}

std::string TMSXMLCache::TransformToString(const TXMLNode& input,
                                           const TXSLProcessor& processor) const {
  return Transform(input, processor);
}

TXMLNode TMSXMLCache::TransformToXML(const TXMLNode& input, const TXSLProcessor& processor,
                                     bool freeThreaded) {
  return LoadXML(Transform(input, processor), freeThreaded);
}

TXMLNode TMSXMLCache::TransformWithTemplateToXML(const TXMLNode& input,
                                                 const TXSLTemplate& xslTemplate,
                                                 bool freeThreaded) {
  return TransformToXML(input, CreateProcessor(xslTemplate), freeThreaded);
}
