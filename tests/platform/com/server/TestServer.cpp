// A small automation server for the tests of platform/com: one class whose methods echo, add,
// look at nodes and fail in the ways a server can fail.

#include <libxml/tree.h>

#include "platform/com/ComServ.h"

namespace {

// Carries the one piece of state an object keeps between calls. CountCall is its only user, so
// each object counts separately.
class TTestObject : public TAutoObject {
public:
  int Calls = 0;
};

// Counts before returning, so the first call on an object gives 1. The cast is unchecked: it holds
// because the factory in Server() makes TTestObject and nothing else.
TComResult CountCall(TAutoObject& object) { return static_cast<double>(++static_cast<TTestObject&>(object).Calls); }

// Each row gives name, number, result type, argument types and body. A body reads its arguments by
// position, so the indexes and getters it uses must agree with the types in its row.
std::vector<TAutoMethod> Methods() {
  using T = TComType;
  return {
      {"Echo", 1, T::ctText, {T::ctText}, [](TAutoObject&, const TComArguments& a) -> TComResult { return a.Text(0); }},
      {"Add", 2, T::ctDouble, {T::ctDouble, T::ctDouble},
       [](TAutoObject&, const TComArguments& a) -> TComResult { return a.Double(0) + a.Double(1); }},
      {"Negate", 3, T::ctBoolean, {T::ctBoolean},
       [](TAutoObject&, const TComArguments& a) -> TComResult { return !a.Boolean(0); }},
      {"CountNodes", 4, T::ctDouble, {T::ctNodeList},
       [](TAutoObject&, const TComArguments& a) -> TComResult { return static_cast<double>(a.NodeCount(0)); }},
      {"FirstName", 5, T::ctText, {T::ctNodeList},
       [](TAutoObject&, const TComArguments& a) -> TComResult {
         // No node, or a node without a name, gives empty text. libxml2 names are unsigned
         // characters, hence the cast.
         xmlNodePtr node = a.FirstNode(0);
         return node != nullptr && node->name != nullptr ? std::string(reinterpret_cast<const char*>(node->name))
                                                         : std::string();
       }},
      {"Fail", 6, T::ctText, {T::ctText},
       [](TAutoObject&, const TComArguments& a) -> TComResult { throw EQuarnelError(a.Text(0)); }},
      {"FailWithCode", 7, T::ctText, {},
       [](TAutoObject&, const TComArguments&) -> TComResult { throw EOleSysError("Bad argument here", E_INVALIDARG); }},
      {"FailOddly", 8, T::ctText, {}, [](TAutoObject&, const TComArguments&) -> TComResult { throw 42; }},
      {"Calls", 9, T::ctDouble, {}, [](TAutoObject& o, const TComArguments&) { return CountCall(o); }},
  };
}

// The local static is built on the first call and shared by later ones, so the method table and
// factory exist once per loaded library.
TComServer& Server() {
  static TComServer server(
      TTypeLibraryInfo{"{5D1C8A3E-0B6F-4E7A-9C21-3F4B5A6D7E80}", "ComTestLibrary", "Test library", 1, 0, 0x409},
      {TAutoClass{"{0F4E2D9A-7C3B-4B1A-8E6D-5A4C3B2A1908}", "Test Object", "{2A3B4C5D-6E7F-4081-9213-A4B5C6D7E8F9}",
                  "ITestObject", "Apartment", Methods(), [] { return std::make_unique<TTestObject>(); }}},
      reinterpret_cast<const void*>(&Server));
  return server;
}

}  // namespace

QUARNEL_COM_SERVER_EXPORTS(Server)
