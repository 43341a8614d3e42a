#include "client/performance/UnitPostHTMLForm.h"

#include <utility>

#include "GLOBAL/FastXMLWriter.h"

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
  for (std::string& value : FValues) value.assign(value.size(), '\0');
  FNames.clear();
  FValues.clear();
}
