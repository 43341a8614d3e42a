/*
 * Collects named values, renders them as a page whose form submits itself, and limits a window to
 * one service's addresses. Names and values sit in two parallel lists, so the same index must
 * always refer to the same field in both.
 */
#include "client/performance/UnitPostHTMLForm.h"

#include <utility>

#include "GLOBAL/FastXMLWriter.h"
#include "platform/rtl/SysUtils.h"

TPostHTMLForm::TPostHTMLForm(std::string action) : FAction(std::move(action)) {}

// The values may hold a password: they do not outlive the object.
TPostHTMLForm::~TPostHTMLForm() { Clear(); }

void TPostHTMLForm::SetField(const std::string& name, const std::string& value) {
  const int index = IndexOfField(name);
  if (index >= 0) {
    FValues[static_cast<size_t>(index)] = value;
    return;
  }
  FNames.push_back(name);
  FValues.push_back(value);
}

int TPostHTMLForm::IndexOfField(const std::string& name) const {
  for (size_t i = 0; i < FNames.size(); ++i)
    if (FNames[i] == name) return static_cast<int>(i);
  return -1;
}

std::string TPostHTMLForm::GetHTML() const {
  TFastXMLWriter writer;
  writer.WriteNode(fxStartElement, "html");
  writer.WriteNode(fxStartElement, "body");
  writer.WriteAttribute("onload", "document.getElementById(\"FormPost\").submit()");
  writer.WriteNode(fxStartElement, "form");
  writer.WriteAttribute("id", "FormPost");
  writer.WriteAttribute("method", "POST");
  writer.WriteAttribute("action", FAction);
  for (size_t i = 0; i < FNames.size(); ++i) {
    // A field set to an empty value stays in the lists but is not posted at all.
    if (FValues[i].empty()) continue;
    writer.WriteNode(fxEmptyElement, "input");
    writer.WriteAttribute("type", "hidden");
    writer.WriteAttribute("name", FNames[i]);
    writer.WriteAttribute("value", FValues[i]);
  }
  writer.WriteNode(fxEndElement, "form");
  writer.WriteNode(fxEndElement, "body");
  writer.WriteNode(fxEndElement, "html");
  return writer.GetXML();
}

void TPostHTMLForm::Clear() {
  // Overwrites each text in place first, since clearing the lists alone would leave the characters
  // in released memory.
  for (std::string& value : FValues) value.assign(value.size(), '\0');
  FNames.clear();
  FValues.clear();
}

std::string ServicePageOrigin(const std::string& address) {
  const std::string lower = LowerCase(address);
  size_t start = 0;
  if (lower.rfind("https://", 0) == 0)
    start = 8;
  else if (lower.rfind("http://", 0) == 0)
    start = 7;
  else
    return {};
  // The search starts behind the scheme, whose own slashes would otherwise end the origin at once.
  // A port before the first slash, question mark or hash stays part of the result.
  const size_t end = lower.find_first_of("/?#", start);
  return lower.substr(0, end == std::string::npos ? lower.size() : end);
}

std::function<bool(const std::string& url)> SameServiceOrigin(const std::string& address) {
  const std::string origin = ServicePageOrigin(address);
  // The filter keeps its own copy of the origin and may outlive the address. Without the empty
  // test, two addresses lacking an origin would compare as equal.
  return [origin](const std::string& url) { return !origin.empty() && ServicePageOrigin(url) == origin; };
}
