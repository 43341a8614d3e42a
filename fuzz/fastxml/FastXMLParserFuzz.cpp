// The lazy node tree over arbitrary text: walking it (children parsed on first use), reading
// each node's XML with and without keeping the position, seeking, and editing nodes in place
// (SetXML, BeginUpdate/EndUpdate, removing a child) must fail only with the XML errors.
//
// Input: one byte that picks the edits, then the text.
// Seeds: fuzz/fastxml/parser-seeds.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "GLOBAL/FastXMLParser.h"
#include "fuzz/FuzzSupport.h"

namespace {

void Walk(TFastXMLParser& parser, TFastXMLParserNode* node, int depth, std::uint8_t edits, int& budget) {
  if (!node || depth > 32 || --budget < 0) return;
  (void)node->GetXMLKeepPosition();
  (void)node->GetEmptyElementXML();
  (void)parser.SeekNode(node);
  TFastXMLParserChildNodes& children = node->GetChildNodes();
  for (int i = 0; i < children.Count(); ++i) Walk(parser, children.Items(i), depth + 1, edits, budget);
  if ((edits & 1) && children.Count() > 1) {
    // Removed nodes must not outlive the parser they came from; this one goes at once.
    std::unique_ptr<TFastXMLParserNode> removed = children.Remove(children.Items(0));
    if (removed) (void)removed->GetXML();
  }
  if ((edits & 2) && depth == 1) node->SetXML("<qn:replaced a=\"1\">t</qn:replaced>");
  if ((edits & 4) && depth == 0) {
    node->BeginUpdate((edits & 8) != 0, (edits & 16) != 0);
    node->EndUpdate();
  }
  (void)node->GetXML((edits & 32) != 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t edits = data[0];
  TFastXMLParser parser;
  if (edits & 64) parser.DefaultAttributes().Add("xmlns:qn=\"quarnel-node-2.2\"");
  try {
    parser.LoadFromString(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    int budget = 2000;
    Walk(parser, parser.Root(), 0, edits, budget);
    if (parser.Root()) (void)parser.Root()->GetXML();
  } catch (const EQuarnelError&) {
  }
  return 0;
}
