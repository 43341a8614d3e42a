/*
 * Holds a tree of elements with attributes, children and text, and turns it into the XML of one
 * package part. GetXML first gathers the namespaces of the whole tree, then writes the root, whose
 * WriteXml passes control down to the children. Children are reordered only when their parent has
 * a rank map and they break it. Elements do not store their own prefix and qualified name: they
 * refer to shared strings that outlive them. An element list takes ownership from a unique_ptr on
 * insertion and deletes the element on removal.
 */
#include "client/contractdocs/UnitDocxObjects.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <stdexcept>
#include <mutex>
#include <set>
#include <typeindex>

#include "platform/os/OsError.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlMarkupLimits.h"

// For example "val" with prefix "w" gives "w:val", while "xml:space" stays as it is. In both cases
// the result ends with the given name, which is what lets TDocxProperty find the name's start by
// subtracting lengths.
std::string MakeQualifiedName(std::string_view name, std::string_view prefix) {
  if (prefix.empty() || name.find(':') != std::string_view::npos) return std::string(name);
  std::string result(prefix);
  result += ':';
  result += name;
  return result;
}

// ---- TDocxProperty ---------------------------------------------------------------------------

TDocxProperty::TDocxProperty(std::string_view name, std::string_view prefix)
    : FQualifiedName(MakeQualifiedName(name, prefix)), FNameStart(FQualifiedName.size() - name.size()) {}

void TDocxProperty::WriteXml(TFastXMLWriter& writer) const {
  if (!FValue.empty()) writer.WriteAttribute(FQualifiedName, FValue);
}

int TDocxProperty::AsInteger() const { return StrToInt(FValue); }

// ---- TDocxPropertyList -----------------------------------------------------------------------

namespace {

// MakeQualifiedName(name, prefix) == qualified, without building the name.
bool QualifiesAs(std::string_view qualified, std::string_view name, std::string_view prefix) {
  if (prefix.empty() || name.find(':') != std::string_view::npos) return qualified == name;
  // The length test comes first: it keeps the index of the colon in range and stops prefix and
  // name from overlapping. "w:val" matches "w" and "val" because 5 == 1 + 1 + 3.
  return qualified.size() == prefix.size() + 1 + name.size() && qualified.starts_with(prefix) &&
         qualified[prefix.size()] == ':' && qualified.ends_with(name);
}

}  // namespace

int TDocxPropertyList::IndexOf(std::string_view name) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (QualifiesAs(FItems[i].GetQualifiedName(), name, FPrefix)) return static_cast<int>(i);
  return -1;
}

// Properties already in the list keep the qualified name they were created with, while lookups use
// the new prefix, so the prefix has to be set before the first attribute.
void TDocxPropertyList::SetPrefix(std::string_view prefix) {
  if (prefix.empty()) {
    FPrefix = {};
    return;
  }
  // FPrefix is only a view, so the text needs an owner that outlives the list. Nodes of a std::set
  // never move, which keeps earlier views valid as prefixes are added; the lock covers lists made
  // on several threads.
  static std::mutex lock;
  static std::set<std::string, std::less<>> prefixes;
  const std::lock_guard<std::mutex> guard(lock);
  auto found = prefixes.find(prefix);
  if (found == prefixes.end()) found = prefixes.emplace(prefix).first;
  FPrefix = *found;
}

TDocxProperty& TDocxPropertyList::GetProperty(std::string_view name) {
  const int index = IndexOf(name);
  if (index >= 0) return FItems[static_cast<size_t>(index)];
  // Most elements have one or two attributes: one allocation for both.
  if (FItems.capacity() == 0) FItems.reserve(2);
  return FItems.emplace_back(name, FPrefix);
}

const TDocxProperty* TDocxPropertyList::FindProperty(std::string_view name) const {
  const int index = IndexOf(name);
  return index < 0 ? nullptr : &FItems[static_cast<size_t>(index)];
}

std::string TDocxPropertyList::ValueOf(std::string_view name) const {
  const TDocxProperty* property = FindProperty(name);
  return property ? property->GetValue() : std::string();
}

void TDocxPropertyList::WriteXml(TFastXMLWriter& writer) const {
  for (const TDocxProperty& item : FItems) item.WriteXml(writer);
}

void TDocxPropertyList::Delete(int index) {
  if (index < 0 || index >= Count()) throw EListError(Format(SListIndexError, {index}));
  FItems.erase(FItems.begin() + index);
}

// ---- TDocxObjectList -------------------------------------------------------------------------

TDocxObjectList::~TDocxObjectList() { Clear(); }

void TDocxObjectList::ThrowIndexError(int index) { throw EListError(Format(SListIndexError, {index})); }

void TDocxObjectList::ThrowOutOfRange() { throw std::out_of_range("TDocxObjectList::Items"); }

void TDocxObjectList::Grow() {
  // Capacity goes 2, 4, 8 and so on. On the first growth Data() is still the inline array, so its
  // two pointers are copied to the heap and delete[] gets a null pointer, which does nothing.
  if (FCount < FCapacity) return;
  const unsigned capacity = FCapacity * 2;
  auto** heap = new TDocxObject*[capacity];
  std::copy(Data(), Data() + FCount, heap);
  delete[] FHeap;
  FHeap = heap;
  FCapacity = capacity;
}

void TDocxObjectList::Add(std::unique_ptr<TDocxObject> element) {
  // Growing comes before release(): if the allocation throws, the unique_ptr still owns the
  // element.
  Grow();
  Data()[FCount++] = element.release();
}

void TDocxObjectList::Insert(int index, std::unique_ptr<TDocxObject> element) {
  // An index equal to Count() is allowed and appends.
  if (index < 0 || index > Count()) ThrowIndexError(index);
  Grow();
  TDocxObject** data = Data();
  // The ranges overlap, so the tail is moved from its end. Inserting at 0 into [a, b] first moves
  // b to slot 2, then a to slot 1, leaving slot 0 free.
  std::copy_backward(data + index, data + FCount, data + FCount + 1);
  data[index] = element.release();
  ++FCount;
}

void TDocxObjectList::Delete(int index) {
  if (index < 0 || index >= Count()) ThrowIndexError(index);
  TDocxObject** data = Data();
  TDocxObject* element = data[index];
  // The gap is closed and the count lowered before the element is destroyed, so its destructor
  // sees a list that no longer holds it.
  std::copy(data + index + 1, data + FCount, data + index);
  --FCount;
  delete element;
}

void TDocxObjectList::Clear() {
  // Detached first: an element's destructor never sees itself in the list.
  TDocxObject** data = Data();
  const unsigned count = FCount;
  FCount = 0;
  for (unsigned i = 0; i < count; ++i) delete data[i];
  delete[] FHeap;
  FHeap = nullptr;
  // Without a heap block Data() falls back to the inline array, so the capacity must return to its
  // size with it; the list can then be filled again.
  FCapacity = kInline;
}

// Destroys the element as well as taking it out, so the caller's pointer is dangling afterwards.
// An element that is not in the list is ignored.
void TDocxObjectList::Remove(const TDocxObject* element) {
  const int index = IndexOf(element);
  if (index >= 0) Delete(index);
}

int TDocxObjectList::IndexOf(const TDocxObject* element) const {
  for (unsigned i = 0; i < FCount; ++i)
    if (Data()[i] == element) return static_cast<int>(i);
  return -1;
}

// newIndex is the element's final position. With [a, b, c, d], Move(0, 2) shifts b and c left and
// gives [b, c, a, d]; Move(3, 1) shifts b and c right and gives [a, d, b, c]. Ownership and count
// do not change.
void TDocxObjectList::Move(int currentIndex, int newIndex) {
  if (currentIndex == newIndex) return;
  if (currentIndex < 0 || currentIndex >= Count()) ThrowIndexError(currentIndex);
  if (newIndex < 0 || newIndex >= Count()) ThrowIndexError(newIndex);
  TDocxObject** data = Data();
  TDocxObject* element = data[currentIndex];
  if (currentIndex < newIndex)
    std::copy(data + currentIndex + 1, data + newIndex + 1, data + currentIndex);
  else
    std::copy_backward(data + newIndex, data + currentIndex, data + currentIndex + 1);
  data[newIndex] = element;
}

void TDocxObjectList::WriteXml(TFastXMLWriter& writer) const {
  for (unsigned i = 0; i < FCount; ++i)
    if (Data()[i]->IsWritten()) Data()[i]->WriteXml(writer);
}

// ---- TDocxObject -----------------------------------------------------------------------------

void TDocxObject::WriteOrdered(TFastXMLWriter& writer, const std::vector<TDocxObject*>& elements) const {
  if (FChildOrder == nullptr) {
    for (TDocxObject* element : elements)
      if (element->IsWritten()) element->WriteXml(writer);
    return;
  }
  const auto rank = [this](const TDocxObject* element) {
    const auto found = FChildOrder->find(element->QualifiedName());
    // A name without a rank gets the largest int, which puts it behind the ranked children.
    return found != FChildOrder->end() ? found->second : std::numeric_limits<int>::max();
  };
  // Mostly in order already: sort only when needed, keeping the order of equal ranks.
  bool ordered = true;
  for (size_t i = 1; i < elements.size() && ordered; ++i) ordered = rank(elements[i - 1]) <= rank(elements[i]);
  if (ordered) {
    for (TDocxObject* element : elements)
      if (element->IsWritten()) element->WriteXml(writer);
    return;
  }
  // Ranks are looked up once per element here, not in every comparison. The sort must be stable:
  // ranks 2, max, 1, max become 1, 2, max, max with both unranked elements still in the order they
  // were given.
  std::vector<std::pair<int, TDocxObject*>> ranked;
  ranked.reserve(elements.size());
  for (TDocxObject* element : elements) ranked.emplace_back(rank(element), element);
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [ignored, element] : ranked)
    if (element->IsWritten()) element->WriteXml(writer);
}

void TDocxObject::WriteXml(TFastXMLWriter& writer) {
  const bool hasContent = FChildren.Count() > 0 || !FText.empty();
  // The start and end tags use this same string, which belongs to the class and not to the
  // element.
  const std::string& name = QualifiedName();
  writer.WriteNode(hasContent ? fxStartElement : fxEmptyElement, name);
  FProperties.WriteXml(writer);
  if (!hasContent) return;
  // Children are mostly added in their order already: they are gathered for sorting only when
  // they are not.
  bool ordered = true;
  if (FChildOrder != nullptr && FChildren.Count() > 1) {
    // Starts below rank 0, so a first child with rank 0 passes. Ranks 0, 3, 3 count as ordered,
    // while 3, 0 ends the loop and sends the children through WriteOrdered.
    int last = -1;
    for (int i = 0; i < FChildren.Count() && ordered; ++i) {
      const auto found = FChildOrder->find(FChildren.Items(i)->QualifiedName());
      const int rank = found != FChildOrder->end() ? found->second : std::numeric_limits<int>::max();
      ordered = rank >= last;
      last = rank;
    }
  }
  if (ordered) {
    FChildren.WriteXml(writer);
  } else {
    std::vector<TDocxObject*> children;
    children.reserve(static_cast<size_t>(FChildren.Count()));
    for (int i = 0; i < FChildren.Count(); ++i) children.push_back(FChildren.Items(i));
    WriteOrdered(writer, children);
  }
  if (!FText.empty()) writer.WriteNode(fxText, FText);
  writer.WriteNode(fxEndElement, name);
}

// The key is the dynamic type, so elements of one class share one entry. Map nodes stay in place,
// which keeps the stored pointer valid when other classes are added. GetQualifiedName runs under
// the lock, so an override must not call QualifiedName().
const std::string& TDocxObject::ClassQualifiedName() const {
  static std::mutex lock;
  static std::map<std::type_index, std::string> names;
  const std::lock_guard<std::mutex> guard(lock);
  FQualifiedName = &names.try_emplace(typeid(*this), GetQualifiedName()).first->second;
  return *FQualifiedName;
}

std::string TDocxObject::GetAttribute(std::string_view name) const {
  return FProperties.ValueOf(name);
}

// Creates the attribute when it is missing. Setting an empty value keeps its place in the list but
// leaves it out of the XML.
void TDocxObject::SetAttribute(std::string_view name, std::string value) {
  FProperties.GetProperty(name).SetValue(std::move(value));
}

void TDocxObject::CollectNamespaces(TStringList& declarations) const {
  std::vector<std::string> declaredPrefixes;
  CollectNamespaces(declarations, declaredPrefixes);
}

// Nearly every element repeats a prefix already declared (the name depends on the prefix
// alone): those skip both their URI and the search of the list.
void TDocxObject::CollectNamespaces(TStringList& declarations, std::vector<std::string>& declaredPrefixes) const {
  std::string prefix = GetNamespacePrefix();
  if (std::find(declaredPrefixes.begin(), declaredPrefixes.end(), prefix) == declaredPrefixes.end()) {
    const std::string uri = GetNamespaceURI();
    // A prefix without a URI is not remembered, so a later element with the same prefix that does
    // have a URI can still declare it.
    if (!uri.empty()) {
      const std::string name = prefix.empty() ? std::string("xmlns") : "xmlns:" + prefix;
      // Entries have the form xmlns:prefix="uri", or xmlns="uri" for an empty prefix. The search
      // also respects declarations the caller's list already held.
      if (declarations.IndexOfName(name) < 0) declarations.Add(name + "=\"" + uri + "\"");
      declaredPrefixes.push_back(std::move(prefix));
    }
  }
  for (int i = 0; i < FChildren.Count(); ++i) FChildren.Items(i)->CollectNamespaces(declarations, declaredPrefixes);
}

// ---- TDocxInternalFile -----------------------------------------------------------------------

std::string TDocxInternalFile::GetRelationshipType() const {
  throw EDocxError(SDocxNoRelationshipType);
}

std::string TDocxInternalFile::GetXML() const {
  TFastXMLWriter writer;
  writer.SetWriteNamespaces(true);
  // This has to happen before the root is written: its start tag goes out first, yet must declare
  // prefixes used only by descendants.
  FRoot->CollectNamespaces(writer.Namespaces());
  writer.WriteRaw(GetXmlDeclaration());
  FRoot->WriteXml(writer);
  // The writer goes right after: its text is taken rather than copied. Control characters or
  // bytes that are no UTF-8 in the HTML's text would make a part Word cannot open.
  std::string xml = std::move(const_cast<std::string&>(writer.GetXML()));
  MakeXMLTextValid(xml);
  return xml;
}

void TDocxInternalFile::SaveToFolder(const std::string& folder) const {
  const std::filesystem::path path = std::filesystem::path(folder) / GetFileName();
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (error) RaiseLastOSError(error.value());
  // The XML is built before the file is opened, so an exception while building it does not
  // truncate an existing file.
  const std::string content = GetXML();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) RaiseLastOSError();
  const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
  // Saved at once because fclose may change errno.
  const int writeError = errno;
  // fclose flushes buffered data, so its failure counts as a failed write too. It is called first
  // in the condition, which closes the file even after a short write; the earlier error is then
  // the one reported.
  if (std::fclose(file) != 0 || !written) RaiseLastOSError(written ? errno : writeError);
}
