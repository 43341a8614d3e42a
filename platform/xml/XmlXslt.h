#pragma once
// XSLT 1.0 over libxslt: compiled templates and processors with parameters and extension
// objects. Output is always UTF-8 text; an XML declaration or HTML meta element in the output
// names UTF-8 whatever xsl:output declares. Transformations may read local files through
// document() but may not write files, create folders or reach the network. Style sheets that
// arrive inside service data compile under the stricter policy: no document() of local files and
// no xsl:include or xsl:import either.

#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/xml/XmlDom.h"

// A value handed to or returned by an extension function, or given as a parameter.
class TXSLValue {
public:
  using TData = std::variant<std::monostate, bool, double, std::string, TXMLNodeList>;

  TXSLValue() = default;
  TXSLValue(const char* text) : FData(std::string(text != nullptr ? text : "")) {}
  TXSLValue(std::string text) : FData(std::move(text)) {}
  TXSLValue(std::string_view text) : FData(std::string(text)) {}
  TXSLValue(double number) : FData(number) {}
  TXSLValue(int number) : FData(static_cast<double>(number)) {}
  TXSLValue(bool flag) : FData(flag) {}
  TXSLValue(TXMLNodeList nodes) : FData(std::move(nodes)) {}
  TXSLValue(const TXMLNode& node) : FData(SingleNode(node)) {}

  bool IsEmpty() const { return std::holds_alternative<std::monostate>(FData); }
  bool IsString() const { return std::holds_alternative<std::string>(FData); }
  bool IsNumber() const { return std::holds_alternative<double>(FData); }
  bool IsBoolean() const { return std::holds_alternative<bool>(FData); }
  bool IsNodeSet() const { return std::holds_alternative<TXMLNodeList>(FData); }

  // XPath conversions: string() of a node set is the text of its first node; a number of a
  // non-numeric text is NaN.
  std::string AsString() const;
  double AsNumber() const;
  bool AsBoolean() const;
  // The nodes of a node set; empty for other values.
  const TXMLNodeList& AsNodeSet() const;

  const TData& Data() const { return FData; }

private:
  static TXMLNodeList SingleNode(const TXMLNode& node) {
    TXMLNodeList list;
    if (!node.IsEmpty()) list.Add(node);
    return list;
  }
  TData FData;
};

// An object whose methods a style sheet calls as extension functions of one namespace URI:
// prefix:Method(arg, ...) becomes Invoke("Method", {arg, ...}). Node-set arguments arrive as node
// lists. An exception thrown here ends the transformation and is raised again by Transform.
class IXSLExtensionObject {
public:
  virtual ~IXSLExtensionObject() = default;
  virtual TXSLValue Invoke(const std::string& method, const std::vector<TXSLValue>& arguments) = 0;
};

namespace xmlxslt_detail {
struct TTemplateData;
}

class TXSLProcessor;

enum class TXSLPolicy { Installation, ServiceData };

// A compiled style sheet (shared-owned; one template serves any number of processors and
// threads). Compiled from a copy of the style sheet; the template also keeps the node it was
// given (document or element) as its stylesheet until DetachStylesheet.
class TXSLTemplate {
public:
  TXSLTemplate() = default;
  // stylesheet: a document or an xsl:stylesheet / xsl:transform element. Compile errors raise
  // EXMLError with libxslt's message.
  static TXSLTemplate Compile(const TXMLNode& stylesheet, TXSLPolicy policy = TXSLPolicy::Installation);

  bool IsEmpty() const { return FData == nullptr; }
  explicit operator bool() const { return FData != nullptr; }
  bool IsSame(const TXSLTemplate& other) const { return FData == other.FData; }
  friend bool operator==(const TXSLTemplate& a, const TXSLTemplate& b) { return a.IsSame(b); }

  TXMLNode Stylesheet() const;
  // Gives up the template's reference to its stylesheet node and returns it. The compiled form
  // is not affected.
  TXMLNode DetachStylesheet();
  TXSLProcessor CreateProcessor() const;

private:
  std::shared_ptr<xmlxslt_detail::TTemplateData> FData;
};

// One configuration of a transformation: parameters, extension objects and a start mode.
class TXSLProcessor {
public:
  TXSLProcessor() = default;
  bool IsEmpty() const { return FTemplate == nullptr; }

  // A top-level xsl:param value; adding a name again replaces the value. A node or node list
  // is passed as a node set.
  void AddParameter(std::string_view name, TXSLValue value, std::string_view namespaceURI = {});
  void AddObject(std::shared_ptr<IXSLExtensionObject> object, std::string_view namespaceURI);
  void SetStartMode(std::string_view mode, std::string_view namespaceURI = {});

  // Runs the transformation on input (a document or any node of one) and returns the output as
  // UTF-8 text. An element inside a document is the context node of the transformation, which
  // runs over the whole document: templates are applied to it (not to the document node), and
  // absolute paths reach its ancestors and their other children. A detached node, or one under
  // a sheet that is a literal result element, is transformed as the document element of a copy
  // of its subtree.
  std::string Transform(const TXMLNode& input) const;

private:
  friend class TXSLTemplate;
  struct TParameter {
    std::string Name;
    std::string NamespaceURI;
    TXSLValue Value;
  };
  struct TObject {
    std::string NamespaceURI;
    std::shared_ptr<IXSLExtensionObject> Object;
  };
  std::shared_ptr<xmlxslt_detail::TTemplateData> FTemplate;
  std::vector<TParameter> FParameters;
  std::vector<TObject> FObjects;
  std::string FStartMode;
  std::string FStartModeURI;
};

using IXSLTemplate = TXSLTemplate;
using IXSLProcessor = TXSLProcessor;
