#pragma once
// The element model of the Word writer: every XML part of a .docx package is a tree of small
// element objects, one class per XML element, that write themselves through TFastXMLWriter.
// Defaults are made in Initialize, which runs right after construction (New), so an element is
// always made through New, AddChild or FindChild.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "GLOBAL/FastXMLWriter.h"
#include "platform/rtl/Exceptions.h"

QUARNEL_DECLARE_ERROR(EDocxError, EQuarnelError)

inline constexpr const char* SDocxNoRelationshipType =
    "No relationship type has been defined for this file. Please override "
    "GetRelationshipType().";

// The name itself when the prefix is empty or the name already holds ":", else prefix:name.
std::string MakeQualifiedName(std::string_view name, std::string_view prefix);

// One attribute, kept by value inside its element's list.
class TDocxProperty {
public:
  TDocxProperty(std::string_view name, std::string_view prefix);

  const std::string& GetQualifiedName() const { return FQualifiedName; }
  // An attribute with an empty value is never written.
  void WriteXml(TFastXMLWriter& writer) const;

  // The name as given (without the prefix the list added).
  std::string_view Name() const { return std::string_view(FQualifiedName).substr(FNameStart); }
  const std::string& GetValue() const { return FValue; }
  void SetValue(std::string value) { FValue = std::move(value); }
  void SetInteger(long long value) { FValue = std::to_string(value); }
  void SetByte(int value) { FValue = std::to_string(value & 0xFF); }
  // EConvertError when the value is not a decimal integer.
  int AsInteger() const;

private:
  std::string FQualifiedName;
  size_t FNameStart = 0;
  std::string FValue;
};

// Attributes in the order in which they were first touched. A reference from GetProperty holds
// until the next property is added.
class TDocxPropertyList {
public:
  explicit TDocxPropertyList(std::string_view prefix = {}) { SetPrefix(prefix); }

  std::string_view Prefix() const { return FPrefix; }
  void SetPrefix(std::string_view prefix);
  // A prefix that lives as long as the program (New passes its class's).
  void SetStaticPrefix(const std::string& prefix) { FPrefix = prefix; }
  std::string QualifyName(std::string_view name) const { return MakeQualifiedName(name, FPrefix); }
  // The property of that name, created (empty) when missing.
  TDocxProperty& GetProperty(std::string_view name);
  // nullptr when missing.
  const TDocxProperty* FindProperty(std::string_view name) const;
  // The value, empty when the property is missing; does not create it.
  std::string ValueOf(std::string_view name) const;
  void WriteXml(TFastXMLWriter& writer) const;
  void Clear() { FItems.clear(); }
  void Delete(int index);
  int Count() const { return static_cast<int>(FItems.size()); }
  const TDocxProperty& Items(int index) const { return FItems.at(static_cast<size_t>(index)); }

private:
  int IndexOf(std::string_view name) const;

  // Kept once for the program: every element of a family shares one prefix text.
  std::string_view FPrefix;
  std::vector<TDocxProperty> FItems;
};

class TDocxObject;

// The sequence a schema gives the children of one element: the rank of each child's qualified
// name. Children whose name has no rank (content such as paragraphs and runs) come after the
// ranked ones, in the order they were added.
using TDocxChildOrder = std::unordered_map<std::string_view, int>;

// Owns its elements. Up to two are held inside the list itself (most elements have one or two
// children), more in one block on the heap.
class TDocxObjectList {
public:
  TDocxObjectList() = default;
  ~TDocxObjectList();
  TDocxObjectList(const TDocxObjectList&) = delete;
  TDocxObjectList& operator=(const TDocxObjectList&) = delete;

  void Add(std::unique_ptr<TDocxObject> element);
  void Insert(int index, std::unique_ptr<TDocxObject> element);
  void Delete(int index);
  void Remove(const TDocxObject* element);
  void Clear();
  int Count() const { return static_cast<int>(FCount); }
  TDocxObject* Items(int index) const {
    if (index < 0 || static_cast<unsigned>(index) >= FCount) ThrowOutOfRange();
    return Data()[index];
  }
  int IndexOf(const TDocxObject* element) const;
  void Move(int currentIndex, int newIndex);
  // The elements that will be written, in order.
  void WriteXml(TFastXMLWriter& writer) const;

  // Elements of that class or a descendant.
  template <class T>
  int CountOf() const {
    int count = 0;
    for (unsigned i = 0; i < FCount; ++i)
      if (dynamic_cast<const T*>(Data()[i])) ++count;
    return count;
  }
  template <class T>
  T* FindFirst() const {
    for (unsigned i = 0; i < FCount; ++i)
      if (auto* found = dynamic_cast<T*>(Data()[i])) return found;
    return nullptr;
  }

private:
  static constexpr unsigned kInline = 2;
  [[noreturn]] static void ThrowIndexError(int index);
  [[noreturn]] static void ThrowOutOfRange();
  TDocxObject* const* Data() const { return FHeap ? FHeap : FInline; }
  TDocxObject** Data() { return FHeap ? FHeap : FInline; }
  // Room for one more.
  void Grow();

  TDocxObject* FInline[kInline] = {};
  TDocxObject** FHeap = nullptr;
  unsigned FCount = 0;
  unsigned FCapacity = kInline;
};

class TDocxObject {
public:
  virtual ~TDocxObject() = default;
  TDocxObject(const TDocxObject&) = delete;
  TDocxObject& operator=(const TDocxObject&) = delete;

  // The only way elements are made: construct, take the family's prefix, then Initialize.
  template <class T>
  static std::unique_ptr<T> New() {
    auto element = std::make_unique<T>();
    TDocxObject* base = element.get();
    // Names and prefixes are fixed per class: the first element of a class works them out.
    static const std::string prefix = base->GetNamespacePrefix();
    base->FProperties.SetStaticPrefix(prefix);
    static const std::string qualifiedName = base->GetQualifiedName();
    base->FQualifiedName = &qualifiedName;
    static const TDocxChildOrder* const order = base->GetChildOrder();
    base->FChildOrder = order;
    base->Initialize();
    return element;
  }

  virtual std::string GetQualifiedName() const { return QualifyName(GetElementName()); }
  // GetQualifiedName as New found it for the class.
  const std::string& QualifiedName() const { return FQualifiedName ? *FQualifiedName : ClassQualifiedName(); }
  std::string QualifyName(std::string_view name) const {
    return MakeQualifiedName(name, GetNamespacePrefix());
  }
  virtual std::string GetElementName() const = 0;
  // Empty: the element declares no namespace of its own.
  virtual std::string GetNamespaceURI() const { return {}; }
  virtual std::string GetNamespacePrefix() const { return {}; }
  virtual bool IsWritten() const { return true; }
  // The schema's sequence of this element's children; nullptr: they are written as added.
  // Asked once per class.
  virtual const TDocxChildOrder* GetChildOrder() const { return nullptr; }
  // Start tag (empty-element tag when there are neither children nor text), the attributes
  // with a value, the children that are written, the text, the end tag. Children that are not
  // written still make the element a start and end tag.
  virtual void WriteXml(TFastXMLWriter& writer);

  TDocxPropertyList& Properties() { return FProperties; }
  const TDocxPropertyList& Properties() const { return FProperties; }
  TDocxObjectList& Children() { return FChildren; }
  const TDocxObjectList& Children() const { return FChildren; }
  const std::string& Text() const { return FText; }
  void SetText(std::string text) { FText = std::move(text); }

  template <class T>
  T* AddChild() {
    auto child = New<T>();
    T* result = child.get();
    FChildren.Add(std::move(child));
    return result;
  }
  // The first child of that class or a descendant; made and appended when create is set.
  template <class T>
  T* FindChild(bool create) {
    if (T* found = FChildren.FindFirst<T>()) return found;
    return create ? AddChild<T>() : nullptr;
  }
  template <class T>
  T* FindChild() const {
    return FChildren.FindFirst<T>();
  }
  // As FindChild(true), but a new child goes first: property elements must precede content.
  template <class T>
  T* FindFirstChild() {
    if (T* found = FChildren.FindFirst<T>()) return found;
    auto child = New<T>();
    T* result = child.get();
    FChildren.Insert(0, std::move(child));
    return result;
  }
  template <class T>
  bool HasChild() const {
    return FChildren.FindFirst<T>() != nullptr;
  }

  // Attribute shorthands on Properties (names are qualified with the family prefix).
  std::string GetAttribute(std::string_view name) const;
  void SetAttribute(std::string_view name, std::string value);

  // Every namespace the tree uses, in order of first use (each element before its children).
  void CollectNamespaces(TStringList& declarations) const;

protected:
  // Writes the elements given (children, or elements written in their place) that are written,
  // in the element's schema order.
  void WriteOrdered(TFastXMLWriter& writer, const std::vector<TDocxObject*>& elements) const;

  TDocxObject() = default;
  virtual void Initialize() {}

private:
  void CollectNamespaces(TStringList& declarations, std::vector<std::string>& declaredPrefixes) const;

  TDocxPropertyList FProperties;
  TDocxObjectList FChildren;
  std::string FText;
  // For an element made outside New: the name kept for its class.
  const std::string& ClassQualifiedName() const;

  mutable const std::string* FQualifiedName = nullptr;
  const TDocxChildOrder* FChildOrder = nullptr;
};

// One XML part of the package.
class TDocxInternalFile {
public:
  virtual ~TDocxInternalFile() = default;
  TDocxInternalFile(const TDocxInternalFile&) = delete;
  TDocxInternalFile& operator=(const TDocxInternalFile&) = delete;

  virtual std::string GetXmlDeclaration() const {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>";
  }
  // The path inside the package, with "/" separators, such as "word/document.xml".
  virtual std::string GetFileName() const = 0;
  virtual std::string GetContentType() const { return "application/xml"; }
  // EDocxError SDocxNoRelationshipType unless the part is related from another.
  virtual std::string GetRelationshipType() const;

  TDocxObject& Root() const { return *FRoot; }
  // The whole part: declaration line, then the root with every namespace declared on it.
  std::string GetXML() const;
  // Writes GetXML to folder/GetFileName, making missing folders; EOSError on a failure.
  void SaveToFolder(const std::string& folder) const;

protected:
  explicit TDocxInternalFile(std::unique_ptr<TDocxObject> root) : FRoot(std::move(root)) {}

private:
  std::unique_ptr<TDocxObject> FRoot;
};

// A part whose root is of one class.
template <class TRoot>
class TDocxInternalFileOf : public TDocxInternalFile {
public:
  TRoot& RootElement() const { return static_cast<TRoot&>(Root()); }

protected:
  TDocxInternalFileOf() : TDocxInternalFile(TDocxObject::New<TRoot>()) {}
};
