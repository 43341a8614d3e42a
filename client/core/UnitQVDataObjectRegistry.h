#pragma once
// The process's one map from element name to data-object class. Each module registers its
// classes in a function of its own (RegisterCoreDataObjects(), RegisterProjectDataObjects(),
// ...), which the start-up hub calls in a fixed order before any worker thread exists; when two
// classes share an element name, the first registration wins. Lookups then run on the main
// thread at any time.
//
//   void RegisterUserDataObjects() {
//     RegisterDataObjectClass(TQVUser::ClassInfo);
//     RegisterDataObjectClass(TQVUsers::ClassInfo);
//     RegisterDataObjectClassSelector(TQVCompanyTrigger::ClassInfo, GQVCompanyTriggerFactory);
//   }

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "GLOBAL/FastStringList.h"
#include "client/core/UnitQVDataObject.h"

inline constexpr const char* SClassNotInRegistry = "The data object class \"%s\" is not defined in the registry.";

// Picks the class of one element, e.g. by a type attribute. Selectors are objects that live for
// the whole run (a constant per selector class).
class TQVDataObjectClassFactory {
public:
  virtual ~TQVDataObjectClassFactory() = default;
  // The class to build for the element; the base has none (EAbstractError).
  virtual const TQVDataObjectClass& SelectClass(const TQVDataParser& parser) const;

protected:
  // The attribute read as an integer with default 0, as the type selectors read their types.
  static int SelectorValue(const TQVDataParser& parser, std::string_view attributeName) {
    return parser.GetAttributeAsInteger(attributeName, true, 0);
  }
};

class TQVDataObjectRegistry {
public:
  TQVDataObjectRegistry() = default;
  TQVDataObjectRegistry(const TQVDataObjectRegistry&) = delete;
  TQVDataObjectRegistry& operator=(const TQVDataObjectRegistry&) = delete;

  // Under the class's element name; ignored when the name is registered already.
  void Register(const TQVDataObjectClass& cls) { RegisterWithSelector(cls, nullptr); }
  void RegisterWithSelector(const TQVDataObjectClass& cls, const TQVDataObjectClassFactory* selector);
  // The class for the parser's element: the selector's choice when one is registered.
  const TQVDataObjectClass& GetClassForParser(const TQVDataParser& parser) const;
  // Exact, case-sensitive position of the element name, or -1.
  int IndexOf(std::string_view elementName) const;

  int Count() const noexcept { return static_cast<int>(FClasses.size()); }
  const TQVDataObjectClass& GetClass(int index) const { return *FClasses.at(static_cast<size_t>(index)); }
  const TQVDataObjectClassFactory* GetSelector(int index) const { return FSelectors.at(static_cast<size_t>(index)); }

private:
  TFastStringList FElementNames;
  std::vector<const TQVDataObjectClass*> FClasses;
  std::vector<const TQVDataObjectClassFactory*> FSelectors;
};

// The process's registry.
TQVDataObjectRegistry& QVDataObjectRegistry();
void RegisterDataObjectClass(const TQVDataObjectClass& cls);
void RegisterDataObjectClassSelector(const TQVDataObjectClass& cls, const TQVDataObjectClassFactory& selector);

// An element of unknown class as a stand-alone object of its registered class: the element is
// parsed, its class looked up, and a new object of that class loaded with the XML.
std::unique_ptr<TQVDataObject> CreateRegisteredDataObject(std::string_view xml,
                                                          const TQVDataObjectRegistry& registry = QVDataObjectRegistry());
