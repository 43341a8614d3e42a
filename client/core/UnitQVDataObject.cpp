/*
 * Builds data objects over XML elements and answers class-level questions by walking a chain of
 * class descriptors. The factory makes or finds a parser for an element, CreateFromParser hands it
 * to the class's make function, and the element name is checked before the object reaches the
 * caller. From then on the object's data methods forward to its parser. Code that swaps the
 * element's content must clear the cached children afterwards, and after FreeParser both Parser
 * and Properties raise.
 */
#include "client/core/UnitQVDataObject.h"

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectList.h"
#include "client/core/UnitQuarnelTranslationManager.h"

namespace {

// The element of a parser of type 0 or 1; nullptr for any other parser.
const TQVDataParserMSXML* KnownParser(const TQVDataParser& parser) {
  // The type is tested before the cast. Both known types go through the same cast, so callers need
  // not tell them apart, and each caller turns nullptr into its own message.
  const int type = parser.GetParserType();
  if (type != ptMSXML && type != ptFreeThreadedMSXML) return nullptr;
  return AsMSXMLParser(parser);
}

std::unique_ptr<TQVDataParser> CreateMSXMLParser(const TXMLNode& node) {
  return std::make_unique<TQVDataParserMSXML>(node);
}

std::unique_ptr<TQVDataParser> CreateFreeThreadedMSXMLParser(const TXMLNode& node) {
  return std::make_unique<TQVDataParserFreeThreadedMSXML>(node);
}

}  // namespace

// ---- TQVObject ------------------------------------------------------------------------------------

std::string TQVObject::Translate(const std::string& literal) const {
  // The leading :: is needed because this member hides the global function of the same name.
  return ::Translate(std::string(ClassName()), literal);
}

// ---- TQVDataObjectClass ---------------------------------------------------------------------------

bool TQVDataObjectClass::InheritsFrom(const TQVDataObjectClass& other) const noexcept {
  // Descriptors are compared by address, so only the ClassInfo objects themselves count, not
  // copies of them. The walk begins at this class, so a class inherits from itself.
  for (const TQVDataObjectClass* cls = this; cls != nullptr; cls = cls->FParent)
    if (cls == &other) return true;
  return false;
}

// The nearest descriptor that sets a name wins, so a subclass without its own name shares its
// ancestor's element. ListClass and ListElementName are resolved the same way, each on its own: a
// class may take one from itself and the other from an ancestor.
std::string_view TQVDataObjectClass::ElementName() const {
  for (const TQVDataObjectClass* cls = this; cls != nullptr; cls = cls->FParent)
    if (cls->FElementName != nullptr) return cls->FElementName;
  throw EAbstractError(SAbstractError);
}

const TQVDataObjectListClass& TQVDataObjectClass::ListClass() const {
  for (const TQVDataObjectClass* cls = this; cls != nullptr; cls = cls->FParent)
    if (cls->FListClass != nullptr) return *cls->FListClass;
  throw EAbstractError(SAbstractError);
}

std::string_view TQVDataObjectClass::ListElementName() const {
  for (const TQVDataObjectClass* cls = this; cls != nullptr; cls = cls->FParent)
    if (cls->FListElementName != nullptr) return cls->FListElementName;
  throw EAbstractError(SAbstractError);
}

// The function found is called with the class that was asked, not the ancestor that set it, so an
// inherited function can still answer for the subclass.
TPermissionConsts TQVDataObjectClass::Permissions(TPermissionSlot slot) const {
  for (const TQVDataObjectClass* cls = this; cls != nullptr; cls = cls->FParent)
    if (TPermissionFunction function = cls->FPermissions[static_cast<size_t>(slot)]) return function(*this);
  // Reached only when no class in the chain sets the delete slot. If a parent sets psObjectDelete
  // and its child sets only psObjectEdit, the child's delete still uses the parent's function; the
  // edit answer is used only when neither sets delete.
  if (slot == psObjectDelete) return Permissions(psObjectEdit);
  if (slot == psDelete) return Permissions(psEdit);
  return {};
}

// The construction object carries the parser by reference, and the TQVDataObject constructor moves
// it out. The name check waits until FMake has returned because CheckElementName is virtual: by
// then an override in the final class is the one that runs.
std::unique_ptr<TQVDataObject> TQVDataObjectClass::CreateFromParser(std::unique_ptr<TQVDataParser> parser) const {
  if (parser == nullptr) throw EQuarnelError(SInvalidDataForObject);
  // The object owns the parser from here on; when the check fails both go.
  std::unique_ptr<TQVDataObject> object = FMake(TQVDataObjectConstruction(parser, *this));
  object->CheckElementName();
  return object;
}

std::unique_ptr<TQVDataObject> TQVDataObjectClass::Create() const {
  return CreateFromParser(TQVDataObjectFactory::CreateParserFromName(ElementName(), ptFreeThreadedMSXML));
}

std::unique_ptr<TQVDataObject> TQVDataObjectClass::CreateCopy(const TQVDataObject& source) const {
  // The descriptor must be the same one; a source of a subclass is refused too, although it
  // inherits from this class.
  if (&source.ClassType() != this) throw EQuarnelError(SCannotCreateFromDifferentClass);
  return CreateFromParser(TQVDataObjectFactory::CloneParser(source.Parser()));
}

std::unique_ptr<TQVDataObject> TQVDataObjectClass::CreateChild(TQVDataObject& parent) const {
  return CreateChildAt(parent, ElementName());
}

std::unique_ptr<TQVDataObject> TQVDataObjectClass::CreateChildAt(TQVDataObject& parent,
                                                                 std::string_view xpath) const {
  // The name check in CreateFromParser also covers the node found here, so an xpath leading to an
  // element of another name raises instead of giving a mistyped object.
  return CreateFromParser(TQVDataObjectFactory::FindParser(parent.Parser(), xpath));
}

std::unique_ptr<TQVDataObject> TQVDataObjectClass::CreateNewChild(TQVDataObject& parent) const {
  return CreateNewChildAt(parent, {});
}

std::unique_ptr<TQVDataObject> TQVDataObjectClass::CreateNewChildAt(TQVDataObject& parent,
                                                                    std::string_view xpath) const {
  const std::string_view elementName = ElementName();
  std::unique_ptr<TQVDataObject> object =
      CreateFromParser(TQVDataObjectFactory::CreateChildParser(parent.Parser(), xpath, elementName));
  // Runs last, when the object is complete and its name checked, so an override can use the
  // properties of both the child and the parent.
  object->InitNewChild(parent);
  return object;
}

// ---- TQVDataObject --------------------------------------------------------------------------------

const TQVDataObjectClass TQVDataObject::ClassInfo = TQVDataObjectClass::Of<TQVDataObject>("TQVDataObject");

// FParser is declared before FProperties and so is initialized first, which the dereference in the
// last initializer needs. Swapping the two fields would dereference an empty pointer. The parser
// must not be null; CreateFromParser checks that.
TQVDataObject::TQVDataObject(const TQVDataObjectConstruction& construction)
    : FClass(&construction.FClass),
      FParser(std::move(construction.FParser)),
      FProperties(std::make_unique<TQVProperties>(*FParser)) {}

TQVDataObject::~TQVDataObject() = default;

// A class without a key has to override this to return nullptr. Otherwise IsNew raises here
// instead of answering false.
TQVIDProperty* TQVDataObject::GetIDProperty() { throw EAbstractError(SAbstractError); }

void TQVDataObject::CheckElementName() const {
  if (Parser().GetNodeName() != ElementName()) throw EQuarnelError(SInvalidDataForObject);
}

std::string TQVDataObject::GetRequestXML() const { return Parser().GetRequestXML(); }
std::string TQVDataObject::GetUpdateXML() const { return Parser().GetUpdateXML(); }
bool TQVDataObject::IsModified() const { return Parser().IsModified(); }
void TQVDataObject::SetModified(bool modified) { Parser().SetModified(modified); }
std::string TQVDataObject::GetXML() const { return Parser().GetXML(); }

// Cached children were built over the old content, so they go once the new XML is in. The
// properties stay, as they are bound to the parser object, which remains the same one. The element
// name is not checked again here.
void TQVDataObject::SetXML(std::string_view xml) {
  Parser().SetXML(xml);
  ClearCache();
}

bool TQVDataObject::IsNew() {
  TQVIDProperty* key = GetIDProperty();
  if (key == nullptr) return false;
  int value;
  // Only the conversion's success matters, not the number: a key of "17" means an existing object,
  // one of "abc" a new one.
  return !TryStrToInt(key->GetAsString(), value);
}

bool TQVDataObject::IsSameNode(const TQVDataObject& other) const { return Parser().IsSameNode(other.Parser()); }

void TQVDataObject::ChangeKeyValue(TQVStringProperty& keyProperty, std::string_view newValue) {
  // The old key is copied first, because the replacement below may change this very attribute.
  const std::string oldValue = keyProperty.GetAsString();
  // With an empty old key, the replacement would look for blank attributes of this name, which do
  // not identify this object. The key itself is still set below.
  if (!oldValue.empty()) Parser().ReplaceAttributeValues(keyProperty.GetName(), oldValue, newValue);
  keyProperty.SetAsString(newValue);
}

void TQVDataObject::Detach() { Parser().Detach(); }

bool TQVDataObject::Validate() { return true; }

bool TQVDataObject::Compare(const TQVDataObject& expected, const TQVDataObject& actual) {
  return TQVDataParser::Compare(expected.Parser(), actual.Parser());
}

void TQVDataObject::Replace(const TQVDataObject& other) {
  // Checked before anything is assigned, so a refused replacement leaves this object's data and
  // cache as they were.
  if (&other.ClassType() != FClass) throw EQuarnelError(SCannotReplaceFromDifferentClass);
  Parser().Assign(other.Parser());
  ClearCache();
}

// Released from the outside in: cached children first, then the properties, which refer to the
// parser, and the parser last.
void TQVDataObject::FreeParser() {
  ClearCache();
  FProperties.reset();
  FParser.reset();
}

TQVDataParser& TQVDataObject::Parser() const {
  if (FParser == nullptr) throw EQuarnelError(SDataObjectWithoutParser);
  return *FParser;
}

TQVProperties& TQVDataObject::Properties() const {
  if (FProperties == nullptr) throw EQuarnelError(SDataObjectWithoutParser);
  return *FProperties;
}

void TQVDataObject::InitNewChild(TQVDataObject&) {}

// ---- TQVDataObjectFactory -------------------------------------------------------------------------

const TQVDataParserClass& TQVDataObjectFactory::GetParserClass(int parserType) {
  static const TQVDataParserClass classes[] = {
      {"TQVDataParserMSXML", ptMSXML, &CreateMSXMLParser, &TQVDataParserMSXML::CreateCopy},
      {"TQVDataParserFreeThreadedMSXML", ptFreeThreadedMSXML, &CreateFreeThreadedMSXMLParser,
       &TQVDataParserFreeThreadedMSXML::CreateCopy},
  };
  if (parserType != ptMSXML && parserType != ptFreeThreadedMSXML) throw EQuarnelError(SParserTypeNotSupported);
  // The type number is the index into the table, so the rows must stay in the order of the ptMSXML
  // and ptFreeThreadedMSXML values. A new type needs a row here, a wider check above, and a place
  // in KnownParser.
  return classes[parserType];
}

std::unique_ptr<TQVDataParser> TQVDataObjectFactory::CreateParserFromNode(const TXMLNode& node, bool freeThreaded) {
  return GetParserClass(freeThreaded ? ptFreeThreadedMSXML : ptMSXML).Create(node);
}

std::unique_ptr<TQVDataParser> TQVDataObjectFactory::CreateParserFromXML(std::string_view xml, bool freeThreaded) {
  return CreateParserFromNode(LoadXML(xml, freeThreaded), freeThreaded);
}

std::unique_ptr<TQVDataParser> TQVDataObjectFactory::CreateParserFromName(std::string_view elementName,
                                                                          int parserType) {
  if (parserType != ptMSXML && parserType != ptFreeThreadedMSXML)
    throw EQuarnelError(SParserTypeNotSupportedFromName);
  // For "qn:user" with a declaration xmlns:qn="urn:x" this gives <qn:user xmlns:qn="urn:x" />. The
  // declaration has to be in the text, or the prefix would be unbound when the XML is parsed.
  const std::string xml = Format("<%s %s />", {elementName, GetNamespaceDeclaration(elementName)});
  return CreateParserFromXML(xml, parserType == ptFreeThreadedMSXML);
}

std::string TQVDataObjectFactory::GetNamespaceDeclaration(std::string_view elementName) {
  const size_t colon = elementName.find(':');
  if (colon == std::string_view::npos) return {};
  const std::string prefix(elementName.substr(0, colon));
  // The key runs up to the opening quote, so prefix "q" does not match a declaration of "qn".
  const std::string key = "xmlns:" + prefix + "=\"";
  const std::string& declarations = GQVDataObjectXMLNamespaces;
  const size_t start = declarations.find(key);
  if (start == std::string::npos) throw EQuarnelError(Format(SNamespaceNotDefined, {prefix}));
  // The search for the closing quote starts behind the opening one. With xmlns:qn="urn:x" at
  // position 0 the key has 10 characters, the closing quote is at 15, and 15 - 0 + 1 = 16
  // characters are cut out, both quotes included.
  const size_t close = declarations.find('"', start + key.size());
  return declarations.substr(start, close == std::string::npos ? std::string::npos : close - start + 1);
}

std::unique_ptr<TQVDataParser> TQVDataObjectFactory::CloneParser(const TQVDataParser& parser) {
  return GetParserClass(parser.GetParserType()).CreateCopy(parser);
}

std::unique_ptr<TQVDataParser> TQVDataObjectFactory::FindParser(const TQVDataParser& parser,
                                                                std::string_view xpath) {
  const TQVDataParserMSXML* msxml = KnownParser(parser);
  if (msxml == nullptr) throw EQuarnelError(SCannotSearchForParserType);
  // The new parser takes the type of the one it was found from, so a child object has the same
  // parser type as its parent.
  return GetParserClass(parser.GetParserType()).Create(msxml->FindOrCreateNode(xpath));
}

std::unique_ptr<TQVDataParser> TQVDataObjectFactory::CreateChildParser(const TQVDataParser& parser,
                                                                       std::string_view xpath,
                                                                       std::string_view elementName) {
  const TQVDataParserMSXML* msxml = KnownParser(parser);
  if (msxml == nullptr) throw EQuarnelError(SCannotCreateNewObjectForParserType);
  return GetParserClass(parser.GetParserType()).Create(msxml->CreateChildElement(xpath, elementName));
}

std::unique_ptr<TQVDataObjectListParser> TQVDataObjectFactory::CreateListParser(
    const TQVDataParser& parser, std::string_view xpath, const TQVDataObjectClass& itemClass) {
  // Only the check is needed here; the list parser takes the original parser and finds its nodes
  // itself.
  if (KnownParser(parser) == nullptr) throw EQuarnelError(SParserTypeNotSupported);
  return std::make_unique<TQVDataObjectListParserMSXML>(parser, itemClass, xpath);
}

std::unique_ptr<TQVDataObject> TQVDataObjectFactory::CreateObjectFromNode(const TQVDataObjectClass& cls,
                                                                          const TXMLNode& node, bool freeThreaded) {
  return cls.CreateFromParser(CreateParserFromNode(node, freeThreaded));
}

std::unique_ptr<TQVDataObject> TQVDataObjectFactory::CreateObjectFromXML(const TQVDataObjectClass& cls,
                                                                         std::string_view xml, bool freeThreaded) {
  return cls.CreateFromParser(CreateParserFromXML(xml, freeThreaded));
}
