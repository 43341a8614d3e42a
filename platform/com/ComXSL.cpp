/*
 * Lets a style sheet call an automation object by translating values in both directions. Invoke
 * finds the method, checks the argument count, converts each argument to its declared kind, makes
 * the call and converts the result back. A failure at any of these steps leaves as an
 * EOleSysError.
 */
#include "platform/com/ComXSL.h"

#include <utility>

TComXSLExtensionObject::TComXSLExtensionObject(TComObject object) : FObject(std::move(object)) {
  if (FObject.IsEmpty()) throw EOleSysError({}, E_POINTER);
}

TComValue ComValueFromXSL(const TXSLValue& value, TComType type) {
  switch (type) {
    case TComType::ctBoolean: return value.AsBoolean();
    case TComType::ctDouble: return value.AsNumber();
    case TComType::ctText: return value.AsString();
    // No conversion is tried here, so a string or number is refused. Null nodes are dropped, so
    // the list can be shorter than the set; an empty set gives an empty list.
    case TComType::ctNodeList: {
      if (!value.IsNodeSet()) throw EOleSysError({}, DISP_E_TYPEMISMATCH);
      TComNodes nodes;
      for (const TXMLNode& node : value.AsNodeSet())
        if (node.Raw() != nullptr) nodes.push_back(node.Raw());
      return nodes;
    }
    case TComType::ctEmpty: break;
  }
  throw EOleSysError({}, DISP_E_TYPEMISMATCH);
}

TXSLValue XSLValueFromCom(const TComValue& value) {
  if (const auto* b = std::get_if<bool>(&value)) return TXSLValue(*b);
  if (const auto* d = std::get_if<double>(&value)) return TXSLValue(*d);
  if (const auto* s = std::get_if<std::string>(&value)) return TXSLValue(*s);
  // A value of any other kind, such as no result, reaches the style sheet as an empty string.
  return TXSLValue(std::string());
}

TXSLValue TComXSLExtensionObject::Invoke(const std::string& method,
                                         const std::vector<TXSLValue>& arguments) {
  const TComMethod* found = FObject.FindMethod(method);
  if (found == nullptr) throw EOleSysError({}, DISP_E_UNKNOWNNAME);
  if (arguments.size() != found->Params.size()) throw EOleSysError({}, DISP_E_BADPARAMCOUNT);
  std::vector<TComValue> values;
  values.reserve(arguments.size());
  // All arguments are converted before the call, so a mismatch in the last one means the method
  // never runs.
  for (size_t i = 0; i < arguments.size(); ++i)
    values.push_back(ComValueFromXSL(arguments[i], found->Params[i]));
  // The node-set arguments keep their documents alive until the call returns.
  return XSLValueFromCom(FObject.Invoke(*found, values));
}
