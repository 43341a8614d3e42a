#pragma once
// Writes XML as lines, one node a line, with escaping. A node is held pending until the next
// node, a raw line or GetXML completes it, so that attributes can be added to it meanwhile.
// Lines are not indented; GetXML ends every line with CR LF.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "GLOBAL/FastXMLReader.h"
#include "platform/rtl/Classes.h"

inline constexpr const char* SFastXMLAttributesOnlyOnStart =
    "Attributes can only be written on start inline, and PI nodes";

class TFastXMLWriter {
public:
  TFastXMLWriter();
  virtual ~TFastXMLWriter();
  TFastXMLWriter(const TFastXMLWriter&) = delete;
  TFastXMLWriter& operator=(const TFastXMLWriter&) = delete;

  // Flushes, then returns every line followed by CR LF. The text stays the writer's: it changes
  // with the next write and goes with Clear (copy it to keep it).
  virtual const std::string& GetXML();
  // Flushes the pending node and starts a new one: an element or processing instruction of the
  // given name, or a text (escaped when flushed). Comments, CDATA sections and other markup
  // get their markers around the text as it stands.
  virtual void WriteNode(TFastXMLNodeType type, std::string_view nameOrText);
  // Adds an attribute to the pending empty or start element or processing instruction, else
  // raises EFastXMLError SFastXMLAttributesOnlyOnStart. A second attribute of the same name
  // replaces the first; CR LF pairs in the value become single spaces.
  virtual void WriteAttribute(std::string_view name, std::string_view value);
  // Flushes, then writes the text as one line unchanged.
  virtual void WriteRaw(std::string_view text);
  // Completes the pending node as one line.
  virtual void Flush();

  // WriteAttribute for every entry of the reader's GetAttributes, in order.
  void CopyAttributes(TFastXMLReader& reader);
  // Drops all output and the pending node; the root counts as not written again.
  void Clear();

  // Declarations written as they stand on the first element (the root) when WriteNamespaces
  // is on.
  TStringList& Namespaces() { return FNamespaces; }
  bool WriteNamespaces() const { return FWriteNamespaces; }
  void SetWriteNamespaces(bool value) { FWriteNamespaces = value; }
  // On (the default): attributes with an empty value are not written.
  bool OmitEmptyAttributes() const { return FOmitEmptyAttributes; }
  void SetOmitEmptyAttributes(bool value) { FOmitEmptyAttributes = value; }
  int Depth() const { return FDepth; }

private:
  static constexpr int kNoNode = -1;

  std::string FOutput;  // the lines so far, each with its CR LF
  TStringList FNamespaces;
  bool FWriteNamespaces = false;
  int FPendingType = kNoNode;
  std::string FPendingText;
  // Attribute slots are reused from node to node; the first FAttributeCount are pending.
  std::vector<std::pair<std::string, std::string>> FAttributes;
  size_t FAttributeCount = 0;
  int FDepth = 0;
  bool FRootWritten = false;
  bool FOmitEmptyAttributes = true;
};
