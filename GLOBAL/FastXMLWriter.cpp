/*
 * Builds XML text in memory through a one-node buffer: WriteNode parks a node, WriteAttribute
 * edits the parked node, and Flush turns it into a line of FOutput. WriteNode, WriteRaw and GetXML
 * flush first, so lines come out in the order of the calls. Flush also keeps the depth and the
 * flag that limits namespace declarations to the first element; Clear resets both with the output,
 * while the namespaces and options survive it.
 */
#include "GLOBAL/FastXMLWriter.h"

#include <algorithm>

namespace {

constexpr std::string_view kCRLF = "\r\n";

struct TMarkers {
  std::string_view Start;
  std::string_view End;
};

TMarkers MarkersOf(int type) {
  switch (type) {
    case fxEmptyElement: return {"<", "/>"};
    case fxStartElement: return {"<", ">"};
    case fxEndElement: return {"</", ">"};
    case fxComment: return {"<!--", "-->"};
    case fxProcessingInstruction: return {"<?", "?>"};
    case fxCData: return {"<![CDATA[", "]]>"};
    case fxOther: return {"<", ">"};
    default: return {"", ""};
  }
}

// Makes room for at least extra more bytes. Past a megabyte the text grows fourfold instead of
// twofold: each move of a large text copies it and touches fresh pages, which costs more than
// the address space left unused at the end.
void Reserve(std::string& text, size_t extra) {
  if (text.capacity() - text.size() >= extra) return;
  constexpr size_t kFourfoldFrom = size_t(1) << 20;
  const size_t grown = text.capacity() * (text.capacity() < kFourfoldFrom ? 2 : 4);
  // Growth alone may fall short: with capacity 100, size 90 and extra 500, the 590 wins over 200.
  text.reserve(std::max(text.size() + extra, grown));
}

}  // namespace

TFastXMLWriter::TFastXMLWriter() = default;

TFastXMLWriter::~TFastXMLWriter() = default;

const std::string& TFastXMLWriter::GetXML() {
  Flush();
  return FOutput;
}

void TFastXMLWriter::WriteNode(TFastXMLNodeType type, std::string_view nameOrText) {
  Flush();
  FPendingType = type;
  FPendingText.assign(nameOrText);
  FAttributeCount = 0;
}

void TFastXMLWriter::WriteAttribute(std::string_view name, std::string_view value) {
  if (FPendingType != fxEmptyElement && FPendingType != fxStartElement &&
      FPendingType != fxProcessingInstruction)
    throw EFastXMLError(SFastXMLAttributesOnlyOnStart);
  size_t slot = 0;
  while (slot < FAttributeCount && FAttributes[slot].first != name) ++slot;
  if (slot == FAttributeCount) {
    if (FAttributeCount == FAttributes.size()) FAttributes.emplace_back();
    ++FAttributeCount;
    // A slot past the count may still hold an earlier node's strings, so the name is overwritten
    // here and the value below; their buffers get reused.
    FAttributes[slot].first.assign(name);
  }
  std::string& target = FAttributes[slot].second;
  const size_t firstCR = value.find('\r');
  if (firstCR == std::string_view::npos) {
    target.assign(value);
    return;
  }
  // Copies up to the first CR at once, then goes byte by byte: a, CR LF, b gives "a b", while a CR
  // or LF on its own stays.
  target.assign(value.substr(0, firstCR));
  for (size_t i = firstCR; i < value.size(); ++i) {
    if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n') {
      target += ' ';
      ++i;
    } else {
      target += value[i];
    }
  }
}

void TFastXMLWriter::WriteRaw(std::string_view text) {
  Flush();
  Reserve(FOutput, text.size() + kCRLF.size());
  FOutput += text;
  FOutput += kCRLF;
}

void TFastXMLWriter::Flush() {
  if (FPendingType == kNoNode) return;
  const int type = FPendingType;
  const TMarkers markers = MarkersOf(type);
  // The line as it stands before escaping, to grow the output once for most lines.
  size_t estimate = markers.Start.size() + FPendingText.size() + markers.End.size() + kCRLF.size();
  // The 4 stands for the blank, the equals sign and two quotes. Escapes and namespaces may exceed
  // the estimate; the string then grows by itself.
  for (size_t i = 0; i < FAttributeCount; ++i)
    estimate += FAttributes[i].first.size() + FAttributes[i].second.size() + 4;
  Reserve(FOutput, estimate);
  FOutput += markers.Start;
  switch (type) {
    case fxText: AppendXMLEncoded(FOutput, FPendingText); break;
    default: FOutput += FPendingText; break;
  }
  if (type == fxEmptyElement || type == fxStartElement) {
    if (!FRootWritten && FWriteNamespaces) {
      for (int i = 0; i < FNamespaces.Count(); ++i) {
        FOutput += ' ';
        FOutput += FNamespaces.Strings(i);
      }
    }
    // Set even when namespaces are off, so turning them on after the first element has no effect
    // until Clear.
    FRootWritten = true;
  }
  for (size_t i = 0; i < FAttributeCount; ++i) {
    const auto& [name, value] = FAttributes[i];
    // Tested at flush time, so the option's value at that moment counts for the whole node.
    if (FOmitEmptyAttributes && value.empty()) continue;
    FOutput += ' ';
    FOutput += name;
    FOutput += "=\"";
    AppendXMLEncoded(FOutput, value);
    FOutput += '"';
  }
  FOutput += markers.End;
  FOutput += kCRLF;
  // Depth moves at the flush, so a pending start or end element is not counted yet; an empty
  // element leaves it unchanged.
  if (type == fxStartElement)
    ++FDepth;
  else if (type == fxEndElement)
    --FDepth;
  FPendingType = kNoNode;
  FAttributeCount = 0;
}

void TFastXMLWriter::CopyAttributes(TFastXMLReader& reader) {
  const TStringList& attributes = reader.GetAttributes();
  for (int i = 0; i < attributes.Count(); ++i)
    WriteAttribute(attributes.Names(i), attributes.ValueFromIndex(i));
}

void TFastXMLWriter::Clear() {
  FOutput.clear();
  FPendingType = kNoNode;
  FPendingText.clear();
  FAttributeCount = 0;
  FDepth = 0;
  FRootWritten = false;
}
