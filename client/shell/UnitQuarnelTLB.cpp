#include "client/shell/UnitQuarnelTLB.h"

#include <memory>
#include <utility>

#include "platform/com/ComXSL.h"

IXformix CoXformix::Create() { return CreateComObject(XformixClassID); }

IXformix CreateXformixObject() { return CoXformix::Create(); }

void AddXformixObject(TXSLProcessor& processor) {
  processor.AddObject(std::make_shared<TComXSLExtensionObject>(CreateXformixObject()),
                      QuarnelExtensionsNamespace);
}

std::string TransformWithXformix(TXSLProcessor processor, const TXMLNode& input) {
  AddXformixObject(processor);
  return processor.Transform(input);
}
