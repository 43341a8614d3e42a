#pragma once
// The client's view of the XSLT extension library: the creator of its automation object and the
// way a transformation gets one.
//
// The object is found by class identifier in the class registry (platform/com) and reached
// through its one dispatch interface; style sheets call its methods as extension functions of
// the namespace "quarnel-extensions-1.0". Each transformation gets a fresh object, which goes
// with the processor it was added to.

#include <memory>
#include <string>

#include "platform/com/ComObj.h"
#include "platform/xml/XmlXslt.h"

// The coclass Xformix and its dual interface IXformix.
inline constexpr const char* XformixClassID = "{BFFC7FF0-2221-4DA8-97FB-5C758FE14B13}";
inline constexpr const char* XformixInterfaceID = "{1673F38B-C0FD-4F11-A334-F99C4B2468E3}";
// The namespace URI under which style sheets see the object.
inline constexpr const char* QuarnelExtensionsNamespace = "quarnel-extensions-1.0";

// An automation object of this platform has exactly one dispatch interface, so the handle is the
// interface.
using IXformix = TComObject;

class CoXformix {
public:
  // A new in-process object. An unregistered or failing class raises EOleSysError (ComObj.h);
  // nothing here catches it.
  static IXformix Create();
};

// CoXformix::Create.
IXformix CreateXformixObject();

// Adds a fresh object to the processor under QuarnelExtensionsNamespace. The processor holds the
// only reference: the object is released when the processor goes, also when the transformation
// fails.
void AddXformixObject(TXSLProcessor& processor);

// A fresh object, or while the library is not registered (a program run from its build folder) a
// stand-in whose every call raises the registration error: pages that call none of its
// functions still show.
std::shared_ptr<IXSLExtensionObject> CreateXformixExtensionObject();

// One transformation as the pages and exports run it: the processor (with its parameters
// already added) gets a fresh object, transforms the input, and the object is released before
// this returns or raises.
std::string TransformWithXformix(TXSLProcessor processor, const TXMLNode& input);
