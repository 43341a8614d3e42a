#include "client/documents/ZorvaneProcessor.h"

#include <algorithm>
#include <cstring>

#include "GLOBAL/GlobalFastStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/documents/UnitQuarnelEmailUtilities.h"
#include "platform/browser/BrowserUrls.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr const char* KXslNamespace = "http://www.w3.org/1999/XSL/Transform";

// Every LF becomes CR LF, then CR CR LF becomes CR LF.
std::string NormaliseLineBreaks(std::string_view text) {
  std::string result = FastStringReplace(text, "\n", "\r\n");
  return FastStringReplace(result, "\r\r\n", "\r\n");
}

}  // namespace

std::string ZorvaneSelectionNamespaces() {
  return std::string("xmlns:zv=\"") + QuarnelMergeFieldNamespaceURI + "\" xmlns:xsl=\"" + KXslNamespace + "\"";
}

// ---- TZorvane ----------------------------------------------------------------------------------

TZorvane::TZorvane(TZorvaneProcessor& owner, TXMLNode field)
    : FOwner(&owner), FField(std::move(field)), FName(FField.GetAttribute("name")) {}

std::string TZorvane::GetValue() {
  if (FComputed) return FValue;
  std::string value;
  const TXMLNode child = FField.FirstChild();
  const std::string kind = child ? child.NodeName() : std::string();
  if (kind == "zv:value-of") {
    const std::string parameter = child.GetAttribute("parameter");
    if (!parameter.empty()) {
      value = FOwner->GetParameterValue(parameter);
    } else if (const TXMLNode node = FOwner->GetParameterNode(child.GetAttribute("node"))) {
      const TXMLNode selected = node.SelectSingleNode(child.GetAttribute("select"));
      if (selected) value = selected.Text();
    }
  } else if (kind == "zv:transform") {
    PrepareTransform(child);
    if (const TXMLNode node = FOwner->GetParameterNode(child.GetAttribute("node"))) value = TransformNode(node);
  } else {
    value = FField.GetAttribute("value");
  }
  FValue = NormaliseLineBreaks(value);
  FComputed = true;
  return FValue;
}

bool TZorvane::IsMarkup() const {
  const TXMLNode child = FField.FirstChild();
  return child && child.NodeName() == "zv:transform";
}

void TZorvane::PrepareTransform(const TXMLNode& transform) {
  if (!FTemplate) {
    TXMLDocument sheet = TXMLDocument::Create(true);
    const TXMLNode root = sheet.SetDocumentElement(sheet.CreateElement("xsl:stylesheet", KXslNamespace));
    root.SetAttribute("version", "1.0");
    const TXMLNode output = root.AppendChild(sheet.CreateElement("xsl:output", KXslNamespace));
    output.SetAttribute("omit-xml-declaration", "yes");
    sheet.SetSelectionNamespaces(ZorvaneSelectionNamespaces());
    for (TXMLNode c = transform.FirstChild(); c; c = c.NextSibling()) {
      const std::string name = c.NodeName();
      if (name == "xsl:param" || name == "xsl:template") root.AppendChild(sheet.ImportNode(c, true));
    }
    // The sheet comes from service data: it may read no local file.
    FTemplate = TXSLTemplate::Compile(sheet, TXSLPolicy::ServiceData);
    FStylesheet = root;
    FParameterNames.clear();
    for (const TXMLNode& param : FStylesheet.SelectNodes("xsl:param")) FParameterNames.push_back(param.GetAttribute("name"));
  }
  FProcessor = FTemplate.CreateProcessor();
  for (const std::string& name : FParameterNames) {
    const std::string text = FOwner->GetParameterValue(name);
    if (!text.empty())
      FProcessor.AddParameter(name, TXSLValue(text));
    else if (const TXMLNode node = FOwner->GetParameterNode(name))
      FProcessor.AddParameter(name, TXSLValue(node));
    else
      FProcessor.AddParameter(name, TXSLValue(FOwner->EmptyParameterNode()));
  }
}

std::string TZorvane::TransformNode(const TXMLNode& node) {
  return Trim(FProcessor.Transform(node));
}

// ---- TZorvaneProcessor ---------------------------------------------------------------------------

std::string TZorvaneProcessor::Placeholder(std::string_view name) {
  std::string result = "%";
  result += name;
  result += '%';
  return result;
}

void TZorvaneProcessor::LoadFromXML(std::string_view text) {
  Clear();
  TXMLDocument document = TXMLDocument::Create(true);
  LoadXMLIntoDocument(document, text, true);
  document.SetSelectionNamespaces(ZorvaneSelectionNamespaces());
  FDocument = document;
  LoadParameters();
  LoadFields();
}

void TZorvaneProcessor::LoadParameters() {
  FParameters.clear();
  const TXMLNode root = FDocument.DocumentElement();
  if (!root) return;
  for (const TXMLNode& p : root.SelectNodes("zv:parameters/zv:parameter"))
    SetParameter(p.GetAttribute("name"), p.GetAttribute("value"));
}

void TZorvaneProcessor::LoadFields() {
  FFields.clear();
  FFieldIndexValid = false;
  const TXMLNode root = FDocument.DocumentElement();
  if (!root) return;
  for (const TXMLNode& f : root.SelectNodes("zv:fields/zv:field")) FFields.push_back(std::make_unique<TZorvane>(*this, f));
}

int TZorvaneProcessor::IndexOfParameter(std::string_view name) const {
  for (size_t i = 0; i < FParameters.size(); ++i)
    if (AnsiSameText(FParameters[i].Name, name)) return static_cast<int>(i);
  return -1;
}

void TZorvaneProcessor::StoreParameter(std::string_view name, std::string_view value, const TXMLNode& node) {
  const int index = IndexOfParameter(name);
  if (index >= 0) {
    FParameters[index].Value.assign(value);
    FParameters[index].Node = node;
  } else {
    FParameters.push_back({std::string(name), std::string(value), node});
  }
  ResetFields();
}

void TZorvaneProcessor::SetParameter(std::string_view name, std::string_view value) {
  StoreParameter(name, value, TXMLNode());
}

void TZorvaneProcessor::SetParameterNode(std::string_view name, const TXMLNode& node) {
  StoreParameter(name, "", node);
}

bool TZorvaneProcessor::ParameterExists(std::string_view name) const { return IndexOfParameter(name) >= 0; }

bool TZorvaneProcessor::FieldExists(std::string_view name) const {
  for (const auto& f : FFields)
    if (AnsiSameText(f->Name(), name)) return true;
  return false;
}

std::string TZorvaneProcessor::GetParameterValue(std::string_view name) const {
  const int index = IndexOfParameter(name);
  if (index < 0 || FParameters[index].Node) return {};
  return FParameters[index].Value;
}

TXMLNode TZorvaneProcessor::GetParameterNode(std::string_view name) const {
  const int index = IndexOfParameter(name);
  return index < 0 ? TXMLNode() : FParameters[index].Node;
}

bool TZorvaneProcessor::ContainsField(std::string_view name, std::string_view text) const {
  return FastPos(Placeholder(name), text, false) > 0;
}

bool TZorvaneProcessor::IsParameterUsed(std::string_view name, std::string_view text) const {
  const TXMLNode root = FDocument.DocumentElement();
  if (!root) return false;
  const std::string literal = XPathStringLiteral(name);
  const std::string xpath = "zv:fields/zv:field[zv:value-of/@parameter=" + literal + " or zv:value-of/@node=" +
                            literal + " or zv:transform/@node=" + literal + " or zv:transform/xsl:param/@name=" +
                            literal + "]";
  for (const TXMLNode& field : root.SelectNodes(xpath))
    if (ContainsField(field.GetAttribute("name"), text)) return true;
  return false;
}

namespace {

std::string OneLine(const std::string& text) {
  std::string line;
  for (const char c : text) {
    const bool blank = c == ' ' || c == '\r' || c == '\n' || c == '\t';
    if (blank && (line.empty() || line.back() == ' ')) continue;
    line += blank ? ' ' : c;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

std::string MergedValue(const TZorvane& field, const std::string& value, TMergeTarget target) {
  switch (target) {
    case TMergeTarget::AsIs:
      return value;
    case TMergeTarget::Html: {
      if (field.IsMarkup()) return value;
      std::string html = HtmlEscape(value);
      FastStringReplace(html, "&lt;br /&gt;", "<br />", html, false);
      FastStringReplace(html, "\r\n", "<br />", html);
      return html;
    }
    case TMergeTarget::PlainText:
      if (field.IsMarkup()) return OneLine(DocumentsHtmlToPlainText(value));
      return OneLine(FastStringReplace(value, "<br />", " ", false));
  }
  return value;
}

}  // namespace

namespace {

// The name as the case-insensitive search compares it.
void FoldInto(std::string& out, std::string_view name) {
  out.resize(name.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
  for (size_t i = 0; i < name.size(); ++i) out[i] = static_cast<char>(UpperCaseByteAt(bytes, i));
}

}  // namespace

// Field by field, each field's placeholders are replaced in the text the earlier fields left.
// One pass gives the same when no value and no name holds "%" (no value makes a placeholder),
// no two placeholders share a "%" (the field order would pick one), and no text that an earlier
// replacement could join between two "%" is a field's name (a placeholder made of a value and
// the text around it).
bool TZorvaneProcessor::ProcessInOnePass(std::string_view text, TMergeTarget target, std::string& out) {
  if (!FFieldIndexValid) {
    FFieldIndex.clear();
    FNameWithPercent = false;
    FLongestName = 0;
    std::string folded;
    for (size_t i = 0; i < FFields.size(); ++i) {
      const std::string& name = FFields[i]->Name();
      if (name.find('%') != std::string::npos) FNameWithPercent = true;
      FLongestName = std::max(FLongestName, name.size());
      FoldInto(folded, name);
      FFieldIndex.emplace(folded, i);
    }
    FFieldIndexValid = true;
  }
  if (FNameWithPercent) return false;

  std::vector<size_t> marks;  // where each "%" stands
  for (const char* p = text.data(); (p = static_cast<const char*>(std::memchr(p, '%', text.data() + text.size() - p)));
       ++p)
    marks.push_back(static_cast<size_t>(p - text.data()));
  if (marks.size() < 2) {
    out.assign(text);
    return true;
  }
  std::string folded;
  // The field whose name stands between marks k and k + 1, or -1.
  auto fieldBetween = [&](size_t k) -> long {
    const size_t length = marks[k + 1] - marks[k] - 1;
    if (length > FLongestName) return -1;
    FoldInto(folded, text.substr(marks[k] + 1, length));
    const auto found = FFieldIndex.find(folded);
    return found == FFieldIndex.end() ? -1 : static_cast<long>(found->second);
  };

  // Each placeholder: its opening mark and field.
  enum : uint8_t { kAlone, kOpening, kClosing };
  std::vector<uint8_t> roles(marks.size(), kAlone);
  std::vector<std::pair<size_t, size_t>> found;
  for (size_t k = 0; k + 1 < marks.size();) {
    const long field = fieldBetween(k);
    if (field < 0) {
      ++k;
      continue;
    }
    if (k + 2 < marks.size() && fieldBetween(k + 1) >= 0) return false;  // a shared "%"
    found.emplace_back(k, static_cast<size_t>(field));
    roles[k] = kOpening;
    roles[k + 1] = kClosing;
    k += 2;
  }
  if (found.empty()) {
    out.assign(text);
    return true;
  }

  std::vector<std::string> values(FFields.size());
  std::vector<bool> have(FFields.size(), false);
  std::vector<const std::string*> byMark(marks.size(), nullptr);
  for (const auto& [k, field] : found) {
    if (!have[field]) {
      values[field] = MergedValue(*FFields[field], FFields[field]->GetValue(), target);
      if (values[field].find('%') != std::string::npos) return false;
      have[field] = true;
    }
    byMark[k] = &values[field];
  }

  // From a "%" that stays while the placeholders after it are filled (a lone one or one that
  // closes a placeholder), across filled placeholders to the next "%" that stays.
  std::string joined;
  for (size_t a = 0; a + 3 < marks.size(); ++a) {
    if (roles[a] == kOpening) continue;
    joined.assign(text.substr(marks[a] + 1, marks[a + 1] - marks[a] - 1));
    for (size_t k = a + 1; k + 2 < marks.size() && roles[k] == kOpening && joined.size() <= FLongestName; k += 2) {
      joined += *byMark[k];
      joined.append(text.substr(marks[k + 1] + 1, marks[k + 2] - marks[k + 1] - 1));
      if (joined.size() > FLongestName) break;
      FoldInto(folded, joined);
      if (FFieldIndex.count(folded) != 0) return false;
    }
  }

  out.clear();
  size_t from = 0;
  for (const auto& [k, field] : found) {
    out.append(text.substr(from, marks[k] - from));
    out += values[field];
    from = marks[k + 1] + 1;
  }
  out.append(text.substr(from));
  return true;
}

std::string TZorvaneProcessor::Process(std::string_view text, TMergeTarget target) {
  std::string result;
  if (ProcessInOnePass(text, target, result)) return result;
  result.assign(text);
  for (const auto& field : FFields) {
    const std::string placeholder = Placeholder(field->Name());
    if (FastPos(placeholder, result, false) == 0) continue;
    FastStringReplace(result, placeholder, MergedValue(*field, field->GetValue(), target), result, false);
  }
  return result;
}

TXMLNode TZorvaneProcessor::EmptyParameterNode() {
  if (!FEmptyParameter) {
    FEmptyParameter = TXMLDocument::Create(true);
    FEmptyParameter.LoadXML("<emptyparam />");
  }
  return FEmptyParameter.DocumentElement();
}

void TZorvaneProcessor::Clear() {
  ClearFields();
  ClearParameters();
  FDocument = TXMLDocument();
}

void TZorvaneProcessor::ClearFields() {
  FFields.clear();
  FFieldIndexValid = false;
}
void TZorvaneProcessor::ClearParameters() { FParameters.clear(); }

void TZorvaneProcessor::ResetFields() {
  for (auto& f : FFields) f->Reset();
}
