#include "GLOBAL/FastXMLWriter.h"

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
    FAttributes[slot].first.assign(name);
  }
  std::string& target = FAttributes[slot].second;
  target.clear();
  for (size_t i = 0; i < value.size(); ++i) {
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
  FOutput += text;
  FOutput += kCRLF;
}

void TFastXMLWriter::Flush() {
  if (FPendingType == kNoNode) return;
  const int type = FPendingType;
  const TMarkers markers = MarkersOf(type);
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
    FRootWritten = true;
  }
  for (size_t i = 0; i < FAttributeCount; ++i) {
    const auto& [name, value] = FAttributes[i];
    if (FOmitEmptyAttributes && value.empty()) continue;
    FOutput += ' ';
    FOutput += name;
    FOutput += "=\"";
    AppendXMLEncoded(FOutput, value);
    FOutput += '"';
  }
  FOutput += markers.End;
  FOutput += kCRLF;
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
