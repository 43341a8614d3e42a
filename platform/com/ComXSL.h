#pragma once
// An automation object as an extension object of the XSLT processor: prefix:Method(arg, ...) in a
// style sheet calls the object's method of that name. Each argument is converted to the kind the
// method declares, as XPath's string(), number() and boolean() would; a node-list parameter takes
// a node set (its libxml2 nodes are handed over) and refuses any other value. A failing call
// raises the object's error, which ends the transformation with that message.
//
//   TXSLProcessor processor = xslTemplate.CreateProcessor();
//   processor.AddObject(std::make_shared<TComXSLExtensionObject>(CreateComObject(classId)),
//                       "quarnel-extensions-1.0");

#include <string>
#include <vector>

#include "platform/com/ComObj.h"
#include "platform/xml/XmlXslt.h"

class TComXSLExtensionObject : public IXSLExtensionObject {
public:
  explicit TComXSLExtensionObject(TComObject object);
  const TComObject& Object() const noexcept { return FObject; }
  TXSLValue Invoke(const std::string& method, const std::vector<TXSLValue>& arguments) override;

private:
  TComObject FObject;
};

// One argument in the kind a parameter declares; EOleSysError DISP_E_TYPEMISMATCH for a value that
// cannot become a node list.
TComValue ComValueFromXSL(const TXSLValue& value, TComType type);
TXSLValue XSLValueFromCom(const TComValue& value);
