#pragma once
// Data objects: a thin typed view over exactly one XML element. The element is the data; the
// object adds typed attribute access (properties), child objects and lists, validation,
// permission requirements and the request and update texts the session sends.
//
// Every data-object class has a class descriptor (TQVDataObjectClass): its name, its parent's
// descriptor, its element name, how to build an object of it, and the class-level operations
// (permission constants, list class) that a class reference answers without an object. A class
// is declared like this:
//
//   // header
//   class TQVUser : public TQVDataObject {
//     QV_DATA_OBJECT(TQVUser, TQVDataObject)
//   public:
//     TQVIDProperty* GetIDProperty() override { return &GetUserID(); }
//     TQVIDProperty& GetUserID() { return GetPropertyNoDefault<TQVIDProperty>("userid"); }
//     TQVBooleanProperty& GetIsEnabled() { return GetProperty<TQVBooleanProperty>("isenabled", true); }
//   };
//   // source
//   const TQVDataObjectClass TQVUser::ClassInfo =
//       TQVDataObjectClass::Of<TQVUser>("TQVUser").WithElementName("qn:user");
//
// and registered by its module's RegisterXxxDataObjects() (see UnitQVDataObjectRegistry.h). A
// class that must copy keys from the parent into a new child overrides InitNewChild.
// Objects are made through the class: TQVUser::Create() (stand-alone), TQVUser::CreateChild(
// parent), TQVDataObjectFactory::CreateObjectFromXML<TQVUser>(xml, true), or with a descriptor
// known only at run time: cls.CreateFromParser(parser).

#include <array>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/UnitQVDataParser.h"
#include "client/core/UnitQVProperties.h"
#include "platform/rtl/Exceptions.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* SInvalidDataForObject = "Invalid data for object";
inline constexpr const char* SCannotCreateFromDifferentClass = "Cannot create object from a different class.";
inline constexpr const char* SCannotReplaceFromDifferentClass =
    "Cannot replace object data from a different class.";
inline constexpr const char* SCannotCreateNewObjectForParserType =
    "Cannot create new object based on parser type";
inline constexpr const char* SCannotSearchForParserType = "Cannot search based on parser type";
inline constexpr const char* SParserTypeNotSupportedFromName =
    "This parser type is not supported when creating parsers from name.";
inline constexpr const char* SDataObjectWithoutParser = "The data object's parser has been freed";
inline constexpr const char* SNamespaceNotDefined =
    "The namespace \"%s\" is not defined within GQVDataObjectXMLNamespaces.";

// Permission numbers a user needs (see the permission model).
using TPermissionConsts = std::vector<int>;

class TQVDataObject;
class TQVDataObjectClass;
class TQVDataObjectListClass;
class TQVDataObjectListParser;

// The root of the framework: translates literals in the namespace of the object's class.
class TQVObject {
public:
  virtual ~TQVObject() = default;
  virtual std::string_view ClassName() const = 0;
  // "_" + letter + key + "|" + default text, in the current language.
  virtual std::string Translate(const std::string& literal) const;
};

// Handed by a class descriptor to the constructor it calls; nothing else can make one, so
// objects exist only through their class.
class TQVDataObjectConstruction {
private:
  friend class TQVDataObjectClass;
  friend class TQVDataObject;
  TQVDataObjectConstruction(std::unique_ptr<TQVDataParser>& parser, const TQVDataObjectClass& cls)
      : FParser(parser), FClass(cls) {}
  std::unique_ptr<TQVDataParser>& FParser;
  const TQVDataObjectClass& FClass;
};

// The class-level side of a data-object class. Descriptors are constants defined next to
// their class; what a class does not set it inherits from its parent's descriptor.
class TQVDataObjectClass {
public:
  using TMakeFunction = std::unique_ptr<TQVDataObject> (*)(const TQVDataObjectConstruction&);
  // A class-level permission operation; self is the class it is asked of.
  using TPermissionFunction = TPermissionConsts (*)(const TQVDataObjectClass& self);

  enum TPermissionSlot : int {
    psObjectView,
    psObjectEdit,
    psObjectCreate,
    psObjectDelete,
    psView,
    psEdit,
    psCreate,
    psDelete,
    psCount
  };

  constexpr TQVDataObjectClass(const char* className, const TQVDataObjectClass* parent, TMakeFunction make)
      : FClassName(className), FParent(parent), FMake(make) {}

  // The descriptor of T, a direct descendant of T::inherited (the root class has no parent).
  template <class T>
  static constexpr TQVDataObjectClass Of(const char* className) {
    if constexpr (requires { typename T::inherited; })
      return TQVDataObjectClass(className, &T::inherited::ClassInfo, &MakeObject<T>);
    else
      return TQVDataObjectClass(className, nullptr, &MakeObject<T>);
  }
  constexpr TQVDataObjectClass WithElementName(const char* elementName) const {
    TQVDataObjectClass result = *this;
    result.FElementName = elementName;
    return result;
  }
  // For list parents: the class of their item list and the XPath of their children.
  constexpr TQVDataObjectClass WithList(const TQVDataObjectListClass& listClass, const char* listElementName) const {
    TQVDataObjectClass result = *this;
    result.FListClass = &listClass;
    result.FListElementName = listElementName;
    return result;
  }
  constexpr TQVDataObjectClass WithPermissions(TPermissionSlot slot, TPermissionFunction function) const {
    TQVDataObjectClass result = *this;
    result.FPermissions[static_cast<size_t>(slot)] = function;
    return result;
  }

  std::string_view ClassName() const noexcept { return FClassName; }
  const TQVDataObjectClass* ClassParent() const noexcept { return FParent; }
  bool InheritsFrom(const TQVDataObjectClass& other) const noexcept;

  // The qualified element name, e.g. "qn:exception"; a class without one raises EAbstractError.
  std::string_view ElementName() const;
  const TQVDataObjectListClass& ListClass() const;
  std::string_view ListElementName() const;

  // Empty unless a class sets them; the delete operations answer the edit ones.
  TPermissionConsts GetObjectViewPermissionConsts() const { return Permissions(psObjectView); }
  TPermissionConsts GetObjectEditPermissionConsts() const { return Permissions(psObjectEdit); }
  TPermissionConsts GetObjectCreatePermissionConsts() const { return Permissions(psObjectCreate); }
  TPermissionConsts GetObjectDeletePermissionConsts() const { return Permissions(psObjectDelete); }
  TPermissionConsts GetViewPermissionConsts() const { return Permissions(psView); }
  TPermissionConsts GetEditPermissionConsts() const { return Permissions(psEdit); }
  TPermissionConsts GetCreatePermissionConsts() const { return Permissions(psCreate); }
  TPermissionConsts GetDeletePermissionConsts() const { return Permissions(psDelete); }

  // The constructors. Each checks the element name; a failure frees the parser.
  std::unique_ptr<TQVDataObject> CreateFromParser(std::unique_ptr<TQVDataParser> parser) const;
  // A new stand-alone object: an empty element of the class in a new free-threaded document.
  std::unique_ptr<TQVDataObject> Create() const;
  // A parser of the source's type over a deep copy of its element (same document, no parent);
  // the source must be of exactly this class.
  std::unique_ptr<TQVDataObject> CreateCopy(const TQVDataObject& source) const;
  // The first element of the class's name under the parent's element, appended when missing.
  std::unique_ptr<TQVDataObject> CreateChild(TQVDataObject& parent) const;
  std::unique_ptr<TQVDataObject> CreateChildAt(TQVDataObject& parent, std::string_view xpath) const;
  // Always a new element of the class's name, appended under the parent's element or under the
  // node the XPath selects (created when missing).
  std::unique_ptr<TQVDataObject> CreateNewChild(TQVDataObject& parent) const;
  std::unique_ptr<TQVDataObject> CreateNewChildAt(TQVDataObject& parent, std::string_view xpath) const;

private:
  template <class T>
  static std::unique_ptr<TQVDataObject> MakeObject(const TQVDataObjectConstruction& construction) {
    return std::make_unique<T>(construction);
  }
  TPermissionConsts Permissions(TPermissionSlot slot) const;

  const char* FClassName;
  const TQVDataObjectClass* FParent;
  TMakeFunction FMake;
  const char* FElementName = nullptr;
  const TQVDataObjectListClass* FListClass = nullptr;
  const char* FListElementName = nullptr;
  std::array<TPermissionFunction, psCount> FPermissions{};
};

// Declares what every data-object class has: its descriptor ClassInfo (to be defined in the
// source file), the constructor its descriptor calls, and typed constructors. Put it first in
// the class body; what follows it is public until another access specifier.
#define QV_DATA_OBJECT(ThisClass, ParentClass)                                                      \
public:                                                                                             \
  using inherited = ParentClass;                                                                    \
  static const TQVDataObjectClass ClassInfo;                                                        \
  explicit ThisClass(const TQVDataObjectConstruction& construction) : ParentClass(construction) {} \
  static std::unique_ptr<ThisClass> Create() { return TQVDataObject::As<ThisClass>(ClassInfo.Create()); } \
  static std::unique_ptr<ThisClass> CreateFromParser(std::unique_ptr<TQVDataParser> parser) {      \
    return TQVDataObject::As<ThisClass>(ClassInfo.CreateFromParser(std::move(parser)));            \
  }                                                                                                 \
  static std::unique_ptr<ThisClass> CreateCopy(const TQVDataObject& source) {                      \
    return TQVDataObject::As<ThisClass>(ClassInfo.CreateCopy(source));                             \
  }                                                                                                 \
  static std::unique_ptr<ThisClass> CreateChild(TQVDataObject& parent) {                           \
    return TQVDataObject::As<ThisClass>(ClassInfo.CreateChild(parent));                            \
  }                                                                                                 \
  static std::unique_ptr<ThisClass> CreateChildAt(TQVDataObject& parent, std::string_view xpath) { \
    return TQVDataObject::As<ThisClass>(ClassInfo.CreateChildAt(parent, xpath));                   \
  }                                                                                                 \
  static std::unique_ptr<ThisClass> CreateNewChild(TQVDataObject& parent) {                        \
    return TQVDataObject::As<ThisClass>(ClassInfo.CreateNewChild(parent));                         \
  }                                                                                                 \
  static std::unique_ptr<ThisClass> CreateNewChildAt(TQVDataObject& parent, std::string_view xpath) { \
    return TQVDataObject::As<ThisClass>(ClassInfo.CreateNewChildAt(parent, xpath));                \
  }

// The base of every data object. It owns its parser and its property cache, not its element:
// the element belongs to its document, which lives while any handle to it exists.
class TQVDataObject : public TQVObject {
public:
  static const TQVDataObjectClass ClassInfo;

  explicit TQVDataObject(const TQVDataObjectConstruction& construction);
  ~TQVDataObject() override;
  TQVDataObject(const TQVDataObject&) = delete;
  TQVDataObject& operator=(const TQVDataObject&) = delete;

  const TQVDataObjectClass& ClassType() const noexcept { return *FClass; }
  std::string_view ClassName() const override { return FClass->ClassName(); }
  bool InheritsFrom(const TQVDataObjectClass& cls) const noexcept { return FClass->InheritsFrom(cls); }
  std::string_view ElementName() const { return FClass->ElementName(); }

  // The key property, or nullptr for objects without a key. Classes that never say raise
  // EAbstractError.
  virtual TQVIDProperty* GetIDProperty();
  // The element's name must equal the class's element name exactly ("Invalid data for object").
  virtual void CheckElementName() const;
  // Frees cached child objects and lists; runs after SetXML and Replace.
  virtual void ClearCache() {}
  virtual std::string GetRequestXML() const;
  virtual std::string GetUpdateXML() const;
  virtual bool IsModified() const;
  virtual void SetModified(bool modified);
  virtual std::string GetXML() const;
  virtual void SetXML(std::string_view xml);
  // False without a key property; otherwise true while the key is not an integer (reading the
  // key of a new object gives it a temporary one).
  virtual bool IsNew();
  virtual bool IsSameNode(const TQVDataObject& other) const;
  // Rewrites the key, and every attribute of the key's name in the document that holds the old
  // key, to newValue.
  virtual void ChangeKeyValue(TQVStringProperty& keyProperty, std::string_view newValue);
  virtual void Detach();
  // True, or raises a translated message for invalid data.
  virtual bool Validate();

  TPermissionConsts GetObjectViewPermissionConsts() const { return FClass->GetObjectViewPermissionConsts(); }
  TPermissionConsts GetObjectEditPermissionConsts() const { return FClass->GetObjectEditPermissionConsts(); }
  TPermissionConsts GetObjectCreatePermissionConsts() const { return FClass->GetObjectCreatePermissionConsts(); }
  TPermissionConsts GetObjectDeletePermissionConsts() const { return FClass->GetObjectDeletePermissionConsts(); }
  TPermissionConsts GetViewPermissionConsts() const { return FClass->GetViewPermissionConsts(); }
  TPermissionConsts GetEditPermissionConsts() const { return FClass->GetEditPermissionConsts(); }
  TPermissionConsts GetCreatePermissionConsts() const { return FClass->GetCreatePermissionConsts(); }
  TPermissionConsts GetDeletePermissionConsts() const { return FClass->GetDeletePermissionConsts(); }
  static TPermissionConsts MakePermissionConsts(std::initializer_list<int> permissions) { return permissions; }
  static TPermissionConsts GetEmptyPermissionConsts() { return {}; }

  // Deep comparison of the two elements (see TQVDataParser::Compare).
  static bool Compare(const TQVDataObject& expected, const TQVDataObject& actual);

  int GetParserType() const { return Parser().GetParserType(); }
  // Takes over the other object's element; the other object must be of exactly this class.
  void Replace(const TQVDataObject& other);
  // Frees the parser and the property cache; the object is unusable afterwards.
  void FreeParser();

  TQVDataParser& Parser() const;
  TQVProperties& Properties() const;
  template <class P>
  P& GetProperty(std::string_view name, TQVVariant defaultValue) {
    return Properties().GetProperty<P>(name, std::move(defaultValue));
  }
  template <class P>
  P& GetPropertyNoDefault(std::string_view name) {
    return Properties().GetPropertyNoDefault<P>(name);
  }

  // The object as T; EInvalidCast when it is not one.
  template <class T>
  static std::unique_ptr<T> As(std::unique_ptr<TQVDataObject> object) {
    if (object == nullptr) return nullptr;
    if (dynamic_cast<T*>(object.get()) == nullptr) throw EInvalidCast(SInvalidCast);
    return std::unique_ptr<T>(static_cast<T*>(object.release()));
  }

protected:
  friend class TQVDataObjectClass;
  // Runs after CreateNewChild and CreateNewChildAt have built the object over its new element:
  // classes copy keys from the parent here.
  virtual void InitNewChild(TQVDataObject& parent);

private:
  const TQVDataObjectClass* FClass;
  std::unique_ptr<TQVDataParser> FParser;
  std::unique_ptr<TQVProperties> FProperties;
};

// How a parser type is made.
struct TQVDataParserClass {
  const char* ClassName;
  int ParserType;
  std::unique_ptr<TQVDataParser> (*Create)(const TXMLNode& node);
  std::unique_ptr<TQVDataParser> (*CreateCopy)(const TQVDataParser& source);
};

// Class-level helpers that make parsers and objects.
class TQVDataObjectFactory {
public:
  // "Parser type not supported" for types other than 0 and 1.
  static const TQVDataParserClass& GetParserClass(int parserType);
  static std::unique_ptr<TQVDataParser> CreateParserFromNode(const TXMLNode& node, bool freeThreaded);
  static std::unique_ptr<TQVDataParser> CreateParserFromXML(std::string_view xml, bool freeThreaded);
  // "<name declaration />" parsed into a new document of that type.
  static std::unique_ptr<TQVDataParser> CreateParserFromName(std::string_view elementName, int parserType);
  // The declaration of the name's prefix cut out of GQVDataObjectXMLNamespaces; empty for a
  // name without a prefix.
  static std::string GetNamespaceDeclaration(std::string_view elementName);
  static std::unique_ptr<TQVDataParser> CloneParser(const TQVDataParser& parser);
  // A parser of the same type over the node the XPath selects under the parser's element
  // (created when missing).
  static std::unique_ptr<TQVDataParser> FindParser(const TQVDataParser& parser, std::string_view xpath);
  // A parser of the same type over a new element of that name, appended under the parser's
  // element or under the node the XPath selects (created when missing).
  static std::unique_ptr<TQVDataParser> CreateChildParser(const TQVDataParser& parser, std::string_view xpath,
                                                          std::string_view elementName);
  // The node list of the XPath under the parser's element (see UnitQVDataObjectList.h).
  static std::unique_ptr<TQVDataObjectListParser> CreateListParser(const TQVDataParser& parser,
                                                                   std::string_view xpath,
                                                                   const TQVDataObjectClass& itemClass);
  static std::unique_ptr<TQVDataObject> CreateObjectFromNode(const TQVDataObjectClass& cls, const TXMLNode& node,
                                                             bool freeThreaded);
  static std::unique_ptr<TQVDataObject> CreateObjectFromXML(const TQVDataObjectClass& cls, std::string_view xml,
                                                            bool freeThreaded);
  template <class T>
  static std::unique_ptr<T> CreateObjectFromNode(const TXMLNode& node, bool freeThreaded) {
    return TQVDataObject::As<T>(CreateObjectFromNode(T::ClassInfo, node, freeThreaded));
  }
  template <class T>
  static std::unique_ptr<T> CreateObjectFromXML(std::string_view xml, bool freeThreaded) {
    return TQVDataObject::As<T>(CreateObjectFromXML(T::ClassInfo, xml, freeThreaded));
  }
};
