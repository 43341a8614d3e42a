// Parses arbitrary text; whatever loads must serialise to XML that loads again, and the node
// handles must survive reading, detaching and copying.
// Seeds: fuzz/xml/loadxml-seeds (the repository's XML fixtures).
#include <cstddef>
#include <cstdint>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  TXMLNode root;
  try {
    root = LoadXML(text);
  } catch (const EXMLError&) {
    return 0;
  }
  std::string xml = root.Xml();
  try {
    TXMLNode again = LoadXML(xml);
    if (again.Xml() != xml) __builtin_trap();
  } catch (const EXMLError&) {
    __builtin_trap();  // our own output must load
  }
  TXMLNodeList all = root.SelectNodes("//node() | //@*");
  TXMLNode copy = AppendNodeCopy(root, root, true);
  for (int i = 0; i < all.Length(); ++i) {
    const TXMLNode& node = all[static_cast<std::size_t>(i)];
    (void)node.Text();
    for (const TXMLNode& attribute : node.Attributes()) (void)GetAttribute(node, attribute.NodeName());
    if (i % 3 == 1) DetachNode(node);
  }
  (void)root.Xml();
  (void)copy.Xml();
  return 0;
}
