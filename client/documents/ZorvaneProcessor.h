#pragma once
// The merge-field processor: fills the placeholders (%Name%) of a text with values a field set
// (zv:processor) takes from fixed values, text parameters, XPath selections under node
// parameters or XSL transformations of such nodes. Values are computed only for placeholders
// that occur, once per parameter set; the style sheet of a transform field is compiled once.

#include <memory>
#include <string>
#include <unordered_map>
#include <string_view>
#include <vector>

#include "platform/xml/XmlDom.h"
#include "platform/xml/XmlXslt.h"

class TZorvaneProcessor;

// How merged values enter a text: as they are; as HTML (a value is escaped so that it shows as
// typed, its line breaks and "<br />" becoming "<br />"; a transform's output is markup and stays);
// or as one line of plain text (line breaks and "<br />" become blanks, a transform's markup is
// reduced to its text).
enum class TMergeTarget { AsIs, Html, PlainText };

class TZorvane {
public:
  TZorvane(TZorvaneProcessor& owner, TXMLNode field);
  const std::string& Name() const { return FName; }
  const TXMLNode& Field() const { return FField; }
  std::string GetValue();
  void Reset() { FComputed = false; }
  bool Computed() const { return FComputed; }
  // The value is the output of a transformation: markup, not text.
  bool IsMarkup() const;

private:
  void PrepareTransform(const TXMLNode& transform);
  std::string TransformNode(const TXMLNode& node);

  TZorvaneProcessor* FOwner;
  TXMLNode FField;
  std::string FName;
  std::string FValue;
  bool FComputed = false;
  TXMLNode FStylesheet;
  std::vector<std::string> FParameterNames;  // of the sheet's xsl:param elements
  TXSLTemplate FTemplate;
  TXSLProcessor FProcessor;
};

class TZorvaneProcessor {
public:
  TZorvaneProcessor() = default;
  TZorvaneProcessor(const TZorvaneProcessor&) = delete;
  TZorvaneProcessor& operator=(const TZorvaneProcessor&) = delete;

  // Clears everything, then loads the field set; a text that is not well-formed raises the
  // loader's error and leaves the processor empty.
  void LoadFromXML(std::string_view text);
  void SetParameter(std::string_view name, std::string_view value);
  void SetParameterNode(std::string_view name, const TXMLNode& node);
  bool ParameterExists(std::string_view name) const;
  bool FieldExists(std::string_view name) const;
  std::string GetParameterValue(std::string_view name) const;
  TXMLNode GetParameterNode(std::string_view name) const;
  // Case-insensitive.
  bool ContainsField(std::string_view name, std::string_view text) const;
  // Whether a field reading the parameter (by name, exactly) has its placeholder in the text.
  bool IsParameterUsed(std::string_view name, std::string_view text) const;
  std::string Process(std::string_view text, TMergeTarget target = TMergeTarget::AsIs);

  void Clear();
  void ClearFields();
  void ClearParameters();
  void ResetFields();

  static std::string Placeholder(std::string_view name);
  // The element of "<emptyparam />", made on first need.
  TXMLNode EmptyParameterNode();
  const std::vector<std::unique_ptr<TZorvane>>& Fields() const { return FFields; }
  const TXMLDocument& Document() const { return FDocument; }

private:
  struct TParameter {
    std::string Name;
    std::string Value;
    TXMLNode Node;
  };
  int IndexOfParameter(std::string_view name) const;
  void StoreParameter(std::string_view name, std::string_view value, const TXMLNode& node);
  void LoadParameters();
  void LoadFields();
  // Fills the text in one pass when that gives what filling field by field gives; false
  // (out unspecified) when it might not.
  bool ProcessInOnePass(std::string_view text, TMergeTarget target, std::string& out);

  TXMLDocument FDocument;
  std::vector<TParameter> FParameters;
  std::vector<std::unique_ptr<TZorvane>> FFields;
  TXMLDocument FEmptyParameter;
  // The fields by their upper-case names (the first of a name), made on first need.
  std::unordered_map<std::string, size_t> FFieldIndex;
  bool FFieldIndexValid = false;
  bool FNameWithPercent = false;
  size_t FLongestName = 0;
};

// The prefixes every field-set document uses, for XPath selections.
std::string ZorvaneSelectionNamespaces();
