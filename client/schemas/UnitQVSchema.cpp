#include "client/schemas/UnitQVSchema.h"

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitModuleEntryPoints.h"
#include "platform/rtl/SysUtils.h"

const TQVDataObjectClass TQVSchema::ClassInfo =
    TQVDataObjectClass::Of<TQVSchema>("TQVSchema").WithElementName("qn:schema");

namespace {

bool Flag(const TXMLNode& element, const char* name, bool defaultValue) {
  if (!element.HasAttribute(name)) return defaultValue;
  const std::string value = element.GetAttribute(name);
  return value == "1" || SameText(value, "true");
}

bool Shown(const TXMLNode& element) { return Flag(element, "isvisible", true) && !Flag(element, "isdeleted", false); }

}  // namespace

bool TQVSchema::HasVisibleFields() const {
  const TXMLNode schema = LoadXML(GetXML());
  for (TXMLNode page = schema.FirstChild(); page; page = page.NextSibling()) {
    if (page.NodeType() != NODE_ELEMENT || page.BaseName() != "schemapage" || !Shown(page)) continue;
    for (TXMLNode field = page.FirstChild(); field; field = field.NextSibling())
      if (field.NodeType() == NODE_ELEMENT && field.BaseName() == "schemafield" && Shown(field)) return true;
  }
  return false;
}

void InstallSchemaEntryPoints() {
  SetSchemaEntryPoints([] { return std::unique_ptr<TQVDataObject>(TQVSchema::Create()); },
                       [](const TQVDataObject& schema) {
                         const auto* typed = dynamic_cast<const TQVSchema*>(&schema);
                         return typed && typed->HasVisibleFields();
                       });
}
