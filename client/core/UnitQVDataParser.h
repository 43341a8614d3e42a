#pragma once
// A data object's access to its one XML element: typed attribute reads and writes, the
// element's XML, the modified flag, replacing and comparing elements. Parser types travel in
// requests ("parsertype"): 0 for apartment-threaded documents, 1 for free-threaded ones. Both
// sit on the same DOM; the type only says which kind of document a parsed text goes into.

#include <memory>
#include <string>
#include <string_view>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

// The namespace declarations of every element prefix the client uses, as attribute text
// (xmlns:qn="..." xmlns:nav="..."). Set at start-up; every document a parser is created over
// gets it as its XPath selection namespaces.
extern std::string GQVDataObjectXMLNamespaces;

// Raised by the deep comparison of elements.
QUARNEL_DECLARE_ERROR(ERootNodeMismatchException, EQuarnelError)
QUARNEL_DECLARE_ERROR(EChildNodeMismatchException, EQuarnelError)

inline constexpr int ptMSXML = 0;
inline constexpr int ptFreeThreadedMSXML = 1;

inline constexpr const char* SParserTypeNotSupported = "Parser type not supported";
inline constexpr const char* SCannotCreateFromParserType = "Cannot create from specified parser type";
inline constexpr const char* SIncompatibleParsers = "Incompatible parsers cannot be compared.";
inline constexpr const char* SNodeNameMismatch = "Expected <%s> but was <%s> for the node name";
inline constexpr const char* SAttributeNotInActual = "%s attribute was not found in actual";
inline constexpr const char* SAttributeNotInExpected = "%s attribute was not found in expected";
inline constexpr const char* SAttributeMismatch = "Expected <%s> but was <%s> for %s attribute";
inline constexpr const char* SChildNodeLengthMismatch =
    "Child node length mismatch. Expected <%s> but was <%s>";
inline constexpr const char* SChildNodeNotFound = "Expected <%s> but not found in <%s>";

// The abstract parser.
class TQVDataParser {
public:
  TQVDataParser() = default;
  virtual ~TQVDataParser() = default;
  TQVDataParser(const TQVDataParser&) = delete;
  TQVDataParser& operator=(const TQVDataParser&) = delete;

  // Qualified element name, e.g. "qn:user"; empty for a parser over no element.
  virtual std::string GetNodeName() const = 0;
  virtual int GetParserType() const = 0;

  // An absent attribute reads as empty; with useDefault an empty value reads as the default.
  virtual std::string GetAttribute(std::string_view name, bool useDefault = false,
                                   std::string_view defaultValue = {}) const = 0;
  // Conversion errors for text that is not a number; without useDefault an empty attribute is
  // such text.
  virtual int GetAttributeAsInteger(std::string_view name, bool useDefault, int defaultValue) const = 0;
  // "." in the text is the decimal separator whatever the locale.
  virtual double GetAttributeAsFloat(std::string_view name, bool useDefault, double defaultValue) const = 0;
  // The stored UTC value; unreadable text, and an empty one without useDefault, read as 0.
  virtual TDateTime GetAttributeAsDateTime(std::string_view name, bool useDefault,
                                           TDateTime defaultValue) const = 0;
  virtual bool GetAttributeAsBoolean(std::string_view name, bool useDefault, bool defaultValue) const = 0;

  // Writes only a changed text (an empty one removes the attribute) and then sets the
  // element's modified flag.
  virtual void SetAttribute(std::string_view name, std::string_view value) = 0;
  virtual void SetAttributeAsInteger(std::string_view name, int value) = 0;
  // 15 significant digits with "." ("1.5", "1E20").
  virtual void SetAttributeAsFloat(std::string_view name, double value) = 0;
  // "yyyy-mm-ddThh:nn:ss", no conversion.
  virtual void SetAttributeAsDateTime(std::string_view name, TDateTime value) = 0;
  // "1" or "0".
  virtual void SetAttributeAsBoolean(std::string_view name, bool value) = 0;

  virtual std::string GetRequestXML() const = 0;
  virtual std::string GetUpdateXML() const = 0;
  virtual std::string GetXML() const = 0;
  // modified="1" on the element; absent means not modified.
  virtual bool IsModified() const = 0;
  // Writes modified="1" or modified="0" unconditionally.
  virtual void SetModified(bool modified) = 0;
  // Replaces the element by the parsed text: a stand-alone element is swapped for the new
  // document's element, an element inside a document is replaced in place.
  virtual void SetXML(std::string_view xml) = 0;
  // Takes over the other parser's element (generically: through its XML text).
  virtual void Assign(const TQVDataParser& other);
  // Every attribute of that name holding exactly oldValue, anywhere in the element's
  // document, gets newValue. Sets no modified flag.
  virtual void ReplaceAttributeValues(std::string_view name, std::string_view oldValue,
                                      std::string_view newValue) = 0;
  virtual bool IsSameNode(const TQVDataParser& other) const = 0;
  // Takes the element out of its parent; the parser keeps working on it.
  virtual void Detach() = 0;

  // Deep comparison of the elements of expected and actual: true, or a mismatch exception
  // that says what differs. Asks the first parser.
  static bool Compare(const TQVDataParser& expected, const TQVDataParser& actual);

protected:
  virtual bool DoCompare(const TQVDataParser& expected, const TQVDataParser& actual) const;
};

// The parser over a DOM element of an apartment-threaded document (type 0).
class TQVDataParserMSXML : public TQVDataParser {
public:
  // Wraps the node (which may be nothing) and gives its document the selection namespaces.
  explicit TQVDataParserMSXML(TXMLNode node = {});
  // A parser of this class over a deep copy of the source's element (the copy belongs to the
  // source's document and has no parent).
  static std::unique_ptr<TQVDataParser> CreateCopy(const TQVDataParser& source);

  std::string GetNodeName() const override;
  int GetParserType() const override { return ptMSXML; }
  std::string GetAttribute(std::string_view name, bool useDefault = false,
                           std::string_view defaultValue = {}) const override;
  int GetAttributeAsInteger(std::string_view name, bool useDefault, int defaultValue) const override;
  double GetAttributeAsFloat(std::string_view name, bool useDefault, double defaultValue) const override;
  TDateTime GetAttributeAsDateTime(std::string_view name, bool useDefault,
                                   TDateTime defaultValue) const override;
  bool GetAttributeAsBoolean(std::string_view name, bool useDefault, bool defaultValue) const override;
  void SetAttribute(std::string_view name, std::string_view value) override;
  void SetAttributeAsInteger(std::string_view name, int value) override;
  void SetAttributeAsFloat(std::string_view name, double value) override;
  void SetAttributeAsDateTime(std::string_view name, TDateTime value) override;
  void SetAttributeAsBoolean(std::string_view name, bool value) override;
  std::string GetRequestXML() const override;
  std::string GetUpdateXML() const override;
  std::string GetXML() const override;
  bool IsModified() const override;
  void SetModified(bool modified) override;
  void SetXML(std::string_view xml) override;
  void Assign(const TQVDataParser& other) override;
  void ReplaceAttributeValues(std::string_view name, std::string_view oldValue,
                              std::string_view newValue) override;
  bool IsSameNode(const TQVDataParser& other) const override;
  void Detach() override;

  // The XML text as the element of a new document of this parser's kind.
  virtual TXMLNode ParseXML(std::string_view xml) const;
  // Puts newNode in place of the element (see SetXML) and wraps what now stands there.
  virtual void ReplaceNode(const TXMLNode& newNode);
  virtual bool CompareNodes(const TXMLNode& expected, const TXMLNode& actual) const;

  TXMLNodeList SelectNodes(std::string_view xpath) const;
  // The first node the XPath selects under the element, or a new last child element named by
  // the XPath text.
  TXMLNode FindOrCreateNode(std::string_view xpath) const;
  // Appends a new element of that name under the element (empty XPath) or under the node the
  // XPath selects (created when missing).
  TXMLNode CreateChildElement(std::string_view xpath, std::string_view name) const;

  const TXMLNode& GetNode() const noexcept { return FElement; }

protected:
  bool DoCompare(const TQVDataParser& expected, const TQVDataParser& actual) const override;
  void ApplySelectionNamespaces() const;

  TXMLNode FElement;
};

// The parser over an element of a free-threaded document (type 1).
class TQVDataParserFreeThreadedMSXML : public TQVDataParserMSXML {
public:
  explicit TQVDataParserFreeThreadedMSXML(TXMLNode node = {}) : TQVDataParserMSXML(std::move(node)) {}
  static std::unique_ptr<TQVDataParser> CreateCopy(const TQVDataParser& source);

  int GetParserType() const override { return ptFreeThreadedMSXML; }
  TXMLNode ParseXML(std::string_view xml) const override;
};

// The element of a parser of type 0 or 1; nullptr for other parsers.
const TQVDataParserMSXML* AsMSXMLParser(const TQVDataParser& parser) noexcept;
