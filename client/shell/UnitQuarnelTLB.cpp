/*
 * Creates the automation object whose methods style sheets call as extension functions and hands
 * it to XSLT processors. TransformWithXformix wraps one whole transformation around a new object,
 * while CreateXformixExtensionObject puts off a missing registration until a function is really
 * called.
 */
#include "client/shell/UnitQuarnelTLB.h"

#include <memory>
#include <utility>

#include "platform/com/ComXSL.h"

IXformix CoXformix::Create() { return CreateComObject(XformixClassID); }

namespace {

// Holds its own copy of the creation error, which outlives the catch block, and throws it at each
// Invoke.
class TUnregisteredExtensionObject : public IXSLExtensionObject {
public:
  explicit TUnregisteredExtensionObject(EOleSysError error) : FError(std::move(error)) {}
  TXSLValue Invoke(const std::string&, const std::vector<TXSLValue>&) override { throw FError; }

private:
  EOleSysError FError;
};

}  // namespace

std::shared_ptr<IXSLExtensionObject> CreateXformixExtensionObject() {
  try {
    return std::make_shared<TComXSLExtensionObject>(CreateXformixObject());
  } catch (const EOleSysError& error) {
    // Only a missing registration is put off; any other creation error goes straight to the
    // caller.
    if (error.ErrorCode() != REGDB_E_CLASSNOTREG) throw;
    return std::make_shared<TUnregisteredExtensionObject>(error);
  }
}

IXformix CreateXformixObject() { return CoXformix::Create(); }

void AddXformixObject(TXSLProcessor& processor) {
  processor.AddObject(std::make_shared<TComXSLExtensionObject>(CreateXformixObject()),
                      QuarnelExtensionsNamespace);
}

// The object is created before the transformation starts, so an unregistered class raises here
// even for a style sheet that calls no extension function.
std::string TransformWithXformix(TXSLProcessor processor, const TXMLNode& input) {
  AddXformixObject(processor);
  return processor.Transform(input);
}
