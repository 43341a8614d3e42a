/*
 * Keeps element names, classes and selectors in three lists and turns a parsed element into the
 * class that represents it. The free functions feed one shared registry, and
 * CreateRegisteredDataObject asks the registry it is given which class to create before loading
 * the XML into the new object.
 */
#include "client/core/UnitQVDataObjectRegistry.h"

const TQVDataObjectClass& TQVDataObjectClassFactory::SelectClass(const TQVDataParser&) const {
  throw EAbstractError(SAbstractError);
}

void TQVDataObjectRegistry::RegisterWithSelector(const TQVDataObjectClass& cls,
                                                 const TQVDataObjectClassFactory* selector) {
  const std::string name(cls.ElementName());
  if (FElementNames.IndexOf(name) >= 0) return;
  // The three lists grow together, so one index addresses the same entry in each; plain classes
  // store a null selector.
  FElementNames.Add(name);
  FClasses.push_back(&cls);
  FSelectors.push_back(selector);
}

const TQVDataObjectClass& TQVDataObjectRegistry::GetClassForParser(const TQVDataParser& parser) const {
  const std::string name = parser.GetNodeName();
  const int index = IndexOf(name);
  if (index < 0) throw EQuarnelError(Format(SClassNotInRegistry, {name}));
  // A selector overrides the stored class, which then serves just to supply the element name.
  if (const TQVDataObjectClassFactory* selector = FSelectors[static_cast<size_t>(index)])
    return selector->SelectClass(parser);
  return *FClasses[static_cast<size_t>(index)];
}

int TQVDataObjectRegistry::IndexOf(std::string_view elementName) const {
  return FElementNames.IndexOf(std::string(elementName));
}

TQVDataObjectRegistry& QVDataObjectRegistry() {
  static TQVDataObjectRegistry registry;
  return registry;
}

void RegisterDataObjectClass(const TQVDataObjectClass& cls) { QVDataObjectRegistry().Register(cls); }

void RegisterDataObjectClassSelector(const TQVDataObjectClass& cls, const TQVDataObjectClassFactory& selector) {
  QVDataObjectRegistry().RegisterWithSelector(cls, &selector);
}

std::unique_ptr<TQVDataObject> CreateRegisteredDataObject(std::string_view xml,
                                                          const TQVDataObjectRegistry& registry) {
  // This parser serves the class lookup; the object parses the text again itself.
  TQVDataParserFreeThreadedMSXML probe;
  probe.SetXML(xml);
  const TQVDataObjectClass& cls = registry.GetClassForParser(probe);
  std::unique_ptr<TQVDataObject> object = cls.Create();
  object->SetXML(xml);
  return object;
}
