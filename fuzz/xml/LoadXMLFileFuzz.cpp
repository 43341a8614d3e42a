// XML loaded from a file path, where the parser detects the encoding (byte-order marks, the
// declaration's encoding, UTF-16 without either). Whatever loads serialises to XML that loads
// again from a file and from text.
// Seeds: fuzz/xml/loadfile-seeds (fixtures in several encodings).

#include <cstddef>
#include <cstdint>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = FuzzScratchFolder() + "input.xml";
  FuzzWriteFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
  TXMLNode root;
  try {
    root = LoadXMLFile(path);
  } catch (const EXMLError&) {
    return 0;
  }
  const std::string xml = root.Xml();
  try {
    FuzzRequire(LoadXML(xml).Xml() == xml, "our own output loads from text unchanged");
    FuzzWriteFile(path, xml);
    FuzzRequire(LoadXMLFile(path).Xml() == xml, "our own output loads from a file unchanged");
  } catch (const EXMLError&) {
    FuzzRequire(false, "our own output loads");
  }
  return 0;
}
