// The library as a server: self-registration, creation by class identifier, its dispatch
// interface, and living in a process that has the core's own copy of the same code.

#include <cstdio>
#include <set>
#include <sstream>

#include "XformixTestSupport.h"
#include "client/core/SimpleFormulaParser.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "platform/com/ComObj.h"
#include "platform/com/ComXSL.h"
#include "platform/os/Registry.h"
#include "xsltext/Bidvane_TLB.h"

namespace {

using xformix_test::LibraryPath;
using xformix_test::TRegisteredTest;
using xformix_test::TSettingsStoreTest;

using XformixLibraryTest = TSettingsStoreTest;
using XformixObjectTest = TRegisteredTest;

// Checks the extension library from outside, through the registry, the creation of objects by
// class identifier and the symbols it exports, and then against the core's engine linked into this
// program. The registration tests call Register and Unregister themselves and read the keys back
// with ReadDefault, whose "<missing>" tells an absent key from an empty value. The object tests
// create the object straight away. Those that compute prices use LoadEvent, which builds an event
// with one lot and one formula, and pass its raw nodes to Invoke.
std::string ReadDefault(const std::string& key, const std::string& name = "") {
  TRegistry registry(HKEY_CLASSES_ROOT);
  if (!registry.OpenKeyReadOnly("\\" + key)) return "<missing>";
  return registry.ReadString(name);
}

TEST_F(XformixLibraryTest, RegistersTheClassAndTypeLibraryWithItsAbsolutePathAndUnregisters) {
  ASSERT_EQ(Register(), S_OK);
  const std::string classKey = std::string("CLSID\\") + CLASS_Xformix;
  EXPECT_EQ(ReadDefault(classKey), "Xformix Object");
  EXPECT_EQ(ReadDefault(classKey + "\\InprocServer32"), LibraryPath());
  // The lookup by class identifier must lead to the same file as the raw key above.
  EXPECT_EQ(ComServerFileName(CLASS_Xformix), LibraryPath());
  EXPECT_EQ(ReadDefault(classKey + "\\InprocServer32", "ThreadingModel"), "Apartment");
  EXPECT_EQ(ReadDefault(classKey + "\\TypeLib"), LIBID_Bidvane);
  EXPECT_EQ(ReadDefault(std::string("TypeLib\\") + LIBID_Bidvane + "\\1.0"), "Bidvane XSLT Extensions");
  EXPECT_EQ(ReadDefault(std::string("TypeLib\\") + LIBID_Bidvane + "\\1.0\\409\\linux"), LibraryPath());
  EXPECT_EQ(ReadDefault(std::string("Interface\\") + IID_IXformix), "IXformix");
  // Registering again changes nothing.
  ASSERT_EQ(Register(), S_OK);
  EXPECT_EQ(ComServerFileName(CLASS_Xformix), LibraryPath());

  ASSERT_EQ(Unregister(), S_OK);
  // For an unregistered class the lookup answers an empty name, and the keys themselves must be
  // gone too.
  EXPECT_EQ(ComServerFileName(CLASS_Xformix), "");
  EXPECT_EQ(ReadDefault(classKey), "<missing>");
  EXPECT_EQ(ReadDefault(std::string("TypeLib\\") + LIBID_Bidvane + "\\1.0"), "<missing>");
  EXPECT_EQ(ReadDefault(std::string("Interface\\") + IID_IXformix), "<missing>");
}

TEST_F(XformixLibraryTest, CreationByClassIdentifierNeedsTheRegistration) {
  try {
    CreateComObject(CLASS_Xformix);
    // Reached when creation does not throw; an exception of another type is not caught here and
    // fails the test as well.
    ADD_FAILURE() << "created without registration";
  } catch (const EOleSysError& e) {
    EXPECT_EQ(e.ErrorCode(), REGDB_E_CLASSNOTREG);
    EXPECT_STREQ(e.what(), "Class not registered");
  }
  ASSERT_EQ(Register(), S_OK);
  EXPECT_FALSE(CreateComObject(CLASS_Xformix).IsEmpty());
  // Class identifiers are not case-sensitive.
  EXPECT_FALSE(CreateComObject("{bffc7ff0-2221-4da8-97fb-5c758fe14b13}").IsEmpty());
  ASSERT_EQ(Unregister(), S_OK);
  // The library has already served objects in this process, yet creation must fail again, so a
  // loaded library must not stand in for the registration.
  EXPECT_THROW(CreateComObject(CLASS_Xformix), EOleSysError);
}

TEST_F(XformixObjectTest, AnswersTheDispatchInterfaceOfIXformix) {
  TComObject object = CreateComObject(CLASS_Xformix);
  using T = TComType;
  struct TExpected {
    const char* Name;
    int32_t DispId;
    TComType Result;
    std::vector<TComType> Params;
  };
  // Order matters as well as content, since the loop compares by position. The identifiers do not
  // follow that order: Formula_ViewBidPrice is fifth but has identifier 3, so moving a row and
  // renumbering it are different changes.
  const TExpected expected[] = {
      {"ProcessAttribute", 1, T::ctText, {T::ctNodeList, T::ctText}},
      {"Formula_TransformLotAmount", 2, T::ctDouble, {T::ctDouble, T::ctNodeList, T::ctText, T::ctText, T::ctBoolean}},
      {"Formula_ViewLotPrice", 7, T::ctText, {T::ctNodeList, T::ctNodeList, T::ctText, T::ctText, T::ctBoolean}},
      {"Formula_ViewItemPrice", 8, T::ctText, {T::ctNodeList, T::ctNodeList, T::ctText, T::ctText, T::ctBoolean}},
      {"Formula_ViewBidPrice", 3, T::ctText, {T::ctNodeList, T::ctNodeList, T::ctText}},
      {"ConvertByNodeExchangeRate", 9, T::ctText, {T::ctNodeList, T::ctText}},
  };
  // An assertion that ends the test, because the loop indexes Methods() up to the expected count
  // and would run past a shorter table.
  ASSERT_EQ(object.Methods().size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].Name);
    EXPECT_EQ(object.Methods()[i].Name, expected[i].Name);
    EXPECT_EQ(object.Methods()[i].DispId, expected[i].DispId);
    EXPECT_EQ(object.Methods()[i].Result, expected[i].Result);
    EXPECT_EQ(object.Methods()[i].Params, expected[i].Params);
  }
}

TEST_F(XformixObjectTest, TheLibraryCanUnloadOnceItsObjectsAreReleased) {
  {
    // The inner block ends the object's life before the second check. Another object of this
    // library still alive in the process would keep the answer at S_FALSE.
    TComObject object = CreateComObject(CLASS_Xformix);
    EXPECT_EQ(CanUnloadNow(), S_FALSE);
  }
  EXPECT_EQ(CanUnloadNow(), S_OK);
}

// ---- Next to the core's copy ------------------------------------------------------------------

std::set<std::string> ExportedSymbols(const std::string& path) {
  std::set<std::string> names;
  // Reads the dynamic symbol table, which is what the loader sees, and leaves out symbols the
  // library merely imports.
  FILE* pipe = popen(("nm -D --defined-only '" + path + "'").c_str(), "r");
  if (pipe == nullptr) return names;
  char line[2048];
  while (fgets(line, sizeof(line), pipe) != nullptr) {
    std::istringstream fields(line);
    std::string address, kind, name;
    // Lines without all three fields are skipped. If nm cannot run, the set stays empty and the
    // comparison with the expected names fails.
    if (fields >> address >> kind >> name) names.insert(name);
  }
  pclose(pipe);
  return names;
}

// The program and the library hold the same code. If the library exported its copy too, the loader
// could bind the library's calls to the program's functions, and the two would share state.
// Comparing whole sets catches an extra export as well as a missing one.
TEST_F(XformixObjectTest, ExportsOnlyTheFactoryAndRegistrationFunctions) {
  EXPECT_EQ(ExportedSymbols(LibraryPath()),
            (std::set<std::string>{"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer", "DllUnregisterServer"}));
  // This test program does export the core's functions to the loader.
  EXPECT_NE(dlsym(RTLD_DEFAULT, "_Z13FloatToXmlStrB5cxx11e"), nullptr);
}

constexpr const char* KQn = "quarnel-node-2.2";

// The formula is pasted into an attribute unescaped, so it must not contain a double quote, an
// ampersand or a less-than sign. It applies to attendee 7 and lot 10, whose price is 100; the
// callers' identifiers and expected amounts rest on these values.
TXMLDocument LoadEvent(const std::string& formula) {
  TXMLDocument doc = TXMLDocument::Create();
  doc.LoadXML(std::string("<qn:event xmlns:qn=\"") + KQn +
              "\" wexelformulasenabled=\"1\"><qn:lotgroups><qn:lotgroup>"
              "<qn:lot internallotid=\"10\" lottypeid=\"1\" price=\"100\"/>"
              "</qn:lotgroup></qn:lotgroups><qn:wexelformulas><qn:formulas>"
              "<qn:formula inverseformula=\"" +
              formula +
              "\"><qn:bidder eventattendeeid=\"7\"><qn:apply internallotid=\"10\"/></qn:bidder></qn:formula>"
              "</qn:formulas></qn:wexelformulas></qn:event>");
  // Needed for the qn: prefix in the callers' SelectSingleNode paths.
  doc.SetSelectionNamespaces(std::string("xmlns:qn=\"") + KQn + "\"");
  return doc;
}

TEST_F(XformixObjectTest, KeepsItsOwnRuntimeStateApartFromTheCores) {
  TComObject object = CreateComObject(CLASS_Xformix);
  TXMLDocument doc = LoadEvent("%BidAmount% 1,5 *");
  const TXMLNode event = doc.DocumentElement();
  const TXMLNode lot = event.SelectSingleNode("qn:lotgroups/qn:lotgroup/qn:lot");
  auto view = [&] {
    return std::get<std::string>(object.Invoke(
        "Formula_ViewLotPrice", {TComNodes{event.Raw()}, TComNodes{lot.Raw()}, std::string("price"), std::string("7"), false}));
  };
  // The process switches its own number format to a decimal comma; the core's engine now reads
  // "1,5", while the library's own runtime still has its own settings and does not.
  TFormatSettings comma = FormatSettings();
  comma.DecimalSeparator = ',';
  TFormatSettingsScope scope(comma);
  TWexelFormulaTransformer core(true);
  // The formula is postfix: 100 times 1.5 gives 150, provided the comma is read as the decimal
  // sign.
  EXPECT_EQ(FloatToXmlStr(core.ItemAmountForView(event, lot, false, 7, "price", TXMLNode())), "150");
  // Called while the comma format is still in force. Shared settings would give "150" here; a
  // number the library cannot read shows up as "NaN", not as an exception.
  EXPECT_EQ(view(), "NaN");
}

TEST_F(XformixObjectTest, ComputesWhatTheCoresCopyComputes) {
  TComObject object = CreateComObject(CLASS_Xformix);
  TXMLDocument doc = LoadEvent("%BidAmount% 2 - 3 /");
  const TXMLNode event = doc.DocumentElement();
  const TXMLNode lot = event.SelectSingleNode("qn:lotgroups/qn:lotgroup/qn:lot");
  TWexelFormulaTransformer core(true);
  // The formula is (amount - 2) / 3, so 2 gives exactly 0, 0 and -7.25 give negative results, and
  // 100 gives 98 / 3, which has no exact binary form.
  for (double amount : {0.0, 2.0, 100.0, -7.25, 1e20}) {
    SCOPED_TRACE(amount);
    const double fromLibrary = std::get<double>(object.Invoke(
        "Formula_TransformLotAmount", {amount, TComNodes{event.Raw()}, std::string("7"), std::string("10"), true}));
    // The core's result is narrowed to the double that the dispatch interface returns, so both
    // sides are rounded alike and can be compared exactly.
    EXPECT_EQ(fromLibrary, static_cast<double>(core.TransformLotAmount(event, 7, 10, amount)));
  }
  EXPECT_EQ(std::get<std::string>(object.Invoke("Formula_ViewLotPrice", {TComNodes{event.Raw()}, TComNodes{lot.Raw()},
                                                                         std::string("price"), std::string("7"), true})),
            FloatToXmlStr(core.ItemAmountForView(event, lot, true, 7, "price", TXMLNode())));
  // The library only read the caller's document.
  EXPECT_EQ(lot.Xml(), "<qn:lot xmlns:qn=\"quarnel-node-2.2\" internallotid=\"10\" lottypeid=\"1\" price=\"100\"/>");
}

// The object keeps its copy of an event from call to call; what the caller changes in between
// (or a new document in place of the old one) is what the next call sees.
TEST_F(XformixObjectTest, LaterCallsSeeTheCallersChangesToTheEvent) {
  TComObject object = CreateComObject(CLASS_Xformix);
  // The nodes are parameters, not captures, so each call names the event and lot it means.
  auto view = [&](const TXMLNode& event, const TXMLNode& lot) {
    return std::get<std::string>(object.Invoke(
        "Formula_ViewLotPrice", {TComNodes{event.Raw()}, TComNodes{lot.Raw()}, std::string("price"), std::string("7"), false}));
  };
  TXMLDocument doc = LoadEvent("%BidAmount% 2 /");
  TXMLNode event = doc.DocumentElement();
  TXMLNode lot = event.SelectSingleNode("qn:lotgroups/qn:lotgroup/qn:lot");
  EXPECT_EQ(view(event, lot), "50");
  lot.SetAttribute("price", "300");
  // The price is now 300, and 300 / 2 is 150; a copy kept from the first call would still give 50.
  EXPECT_EQ(view(event, lot), "150");
  event.SelectSingleNode("qn:wexelformulas/qn:formulas/qn:formula").SetAttribute("inverseformula", "%BidAmount% 3 /");
  // This time the formula changed and the price did not: 300 / 3 is 100.
  EXPECT_EQ(view(event, lot), "100");
  // A structural change: the lot's place among its siblings moves.
  const TXMLNode group = lot.ParentNode();
  // The new lot has no attributes and takes first place, pushing lot 10 to second. A lookup by the
  // old position in the kept copy would land on the empty lot instead of giving 30 / 3.
  group.InsertBefore(doc.CreateElement("qn:lot", "quarnel-node-2.2"), lot);
  lot.SetAttribute("price", "30");
  EXPECT_EQ(view(event, lot), "10");

  // The divisors are 4, 5 and 6, so each new document has its own answer, starting with 25 and 20,
  // and a result left over from the previous document shows.
  for (int round = 0; round < 3; ++round) {
    doc = LoadEvent("%BidAmount% " + std::to_string(round + 4) + " /");
    event = doc.DocumentElement();
    lot = event.SelectSingleNode("qn:lotgroups/qn:lotgroup/qn:lot");
    EXPECT_EQ(view(event, lot), FloatToXmlStr(100.0L / (round + 4)));
  }

  // The caller's own handles and their bookkeeping are untouched: a detached lot that a handle
  // still holds stays usable.
  lot.ParentNode().RemoveChild(lot);
  EXPECT_EQ(lot.GetAttribute("price"), "100");
  // The divisor is still 6 from the last round. The lot is no longer inside the event, but its
  // identifier is still 10, so the event's formula applies to it.
  EXPECT_EQ(view(event, lot), FloatToXmlStr(100.0L / 6));
}

}  // namespace
