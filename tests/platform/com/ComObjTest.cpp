/*
 * Tests the automation server built as the library com_test_server, through its exported functions
 * and through the client side that creates and calls its objects. Registration writes the
 * library's path under the class identifier, creation follows that path to load the library, and
 * the object then answers calls by name. Because of that chain, a test that needs an object
 * registers the server first. The fixture supplies the private settings store and the shortcuts to
 * the exports. The last tests put the same object behind an XSLT processor and check how XPath
 * values become arguments and how failures come back out.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "platform/com/ComObj.h"
#include "platform/com/ComServ.h"
#include "platform/com/ComXSL.h"
#include "platform/os/Registry.h"
#include "platform/xml/XmlDom.h"
#include "platform/xml/XmlXslt.h"
#include "tests/platform/com/ComTestSupport.h"
#include "tests/TestPaths.h"

namespace {

// These must be the identifiers the server itself registers, since the registry paths checked
// below are built from them.
constexpr const char* KClassID = "{0F4E2D9A-7C3B-4B1A-8E6D-5A4C3B2A1908}";
constexpr const char* KLibraryID = "{5D1C8A3E-0B6F-4E7A-9C21-3F4B5A6D7E80}";
constexpr const char* KInterfaceID = "{2A3B4C5D-6E7F-4081-9213-A4B5C6D7E8F9}";

// The static makes the load happen once per process, and nothing closes the handle, so the library
// stays loaded across the tests. RTLD_LOCAL keeps its symbols from resolving references of
// libraries loaded later. A failed load stays null, which SetUp checks.
void* ServerHandle() {
  static void* handle = dlopen(BuiltPath("com_test_server"), RTLD_NOW | RTLD_LOCAL);
  return handle;
}

// The cast checks nothing: F has to be the exact function pointer type of the export named.
template <typename F>
F ServerExport(const char* name) {
  return reinterpret_cast<F>(dlsym(ServerHandle(), name));
}

// Resolves links and dots so that the text can be compared with the path the server registers;
// canonical throws if the file does not exist.
std::string ServerPath() { return std::filesystem::canonical(BuiltPath("com_test_server")).string(); }

// Every test works in a settings store of its own.
class ComTest : public com_test::TPrivateSettingsStoreTest {
protected:
  void SetUp() override {
    TPrivateSettingsStoreTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this test
    // the set-up would go on without a usable store.
    if (HasFatalFailure()) return;
    ASSERT_NE(ServerHandle(), nullptr) << dlerror();
  }
  static HRESULT Register() { return ServerExport<QDllRegisterServer>(QCOM_DLLREGISTERSERVER)(); }
  static HRESULT Unregister() { return ServerExport<QDllUnregisterServer>(QCOM_DLLUNREGISTERSERVER)(); }
  // Asks the copy of the library loaded in this process, the same one whose objects
  // CreateComObject makes; the unload test depends on that.
  static HRESULT CanUnloadNow() { return ServerExport<QDllCanUnloadNow>(QCOM_DLLCANUNLOADNOW)(); }

  // Points the test class at any path without the server's help, creating the key if needed. The
  // ASSERT needs a void function, and its failure leaves only this helper, not the calling test.
  static void RegisterPath(const std::string& path) {
    TRegistry registry(HKEY_CLASSES_ROOT);
    ASSERT_TRUE(registry.OpenKey("\\" + ComClassKey(KClassID) + "\\InprocServer32", true));
    registry.WriteString("", path);
  }

  // Turns the exception of a failed creation into its code and text. On success the new object is
  // dropped at once and message keeps whatever the previous call left in it, so check the code
  // first.
  static HRESULT CreateError(const std::string& classId, std::string& message) {
    try {
      CreateComObject(classId);
    } catch (const EOleSysError& e) {
      message = e.what();
      return e.ErrorCode();
    }
    return S_OK;
  }
};

TEST_F(ComTest, RegisterWritesTheClassWithTheLibrarysAbsolutePathAndUnregisterRemovesIt) {
  EXPECT_EQ(ComServerFileName(KClassID), "");
  ASSERT_EQ(Register(), S_OK);
  EXPECT_EQ(ComServerFileName(KClassID), ServerPath());
  // Class identifiers are compared without regard to case, as the registry does.
  EXPECT_EQ(ComServerFileName("{0f4e2d9a-7c3b-4b1a-8e6d-5a4c3b2a1908}"), ServerPath());

  TRegistry registry(HKEY_CLASSES_ROOT);
  ASSERT_TRUE(registry.OpenKeyReadOnly("\\CLSID\\" + std::string(KClassID)));
  EXPECT_EQ(registry.ReadString(""), "Test Object");
  ASSERT_TRUE(registry.OpenKeyReadOnly("\\CLSID\\" + std::string(KClassID) + "\\InprocServer32"));
  EXPECT_EQ(registry.ReadString("ThreadingModel"), "Apartment");
  ASSERT_TRUE(registry.OpenKeyReadOnly("\\CLSID\\" + std::string(KClassID) + "\\TypeLib"));
  EXPECT_EQ(registry.ReadString(""), KLibraryID);
  ASSERT_TRUE(registry.OpenKeyReadOnly("\\TypeLib\\" + std::string(KLibraryID) + "\\1.0"));
  EXPECT_EQ(registry.ReadString(""), "Test library");
  ASSERT_TRUE(registry.OpenKeyReadOnly("\\TypeLib\\" + std::string(KLibraryID) + "\\1.0\\409\\linux"));
  EXPECT_EQ(registry.ReadString(""), ServerPath());
  ASSERT_TRUE(registry.OpenKeyReadOnly("\\Interface\\" + std::string(KInterfaceID)));
  EXPECT_EQ(registry.ReadString(""), "ITestObject");
  // The key still open is the Interface one that Unregister is about to remove. The later checks
  // give paths from the root and need no open key.
  registry.CloseKey();

  // The store of HKEY_CLASSES_ROOT is the user's Software\Classes.
  TRegistry user(HKEY_CURRENT_USER);
  EXPECT_TRUE(user.KeyExists("\\Software\\Classes\\CLSID\\" + std::string(KClassID) + "\\InprocServer32"));

  ASSERT_EQ(Unregister(), S_OK);
  EXPECT_EQ(ComServerFileName(KClassID), "");
  EXPECT_FALSE(registry.KeyExists("\\CLSID\\" + std::string(KClassID)));
  EXPECT_FALSE(registry.KeyExists("\\TypeLib\\" + std::string(KLibraryID)));
  EXPECT_FALSE(registry.KeyExists("\\Interface\\" + std::string(KInterfaceID)));
  // Unregistering what is not registered is no failure.
  EXPECT_EQ(Unregister(), S_OK);
}

TEST_F(ComTest, TheRegistrationToolCallsTheLibrarysOwnFunctions) {
  const std::string tool = std::string("'") + BuiltPath("quarnel-regsvr") + "' ";
  ASSERT_EQ(std::system((tool + "'" + BuiltPath("com_test_server") + "' >/dev/null").c_str()), 0);
  // The tool ran as a process of its own, so finding the path here also shows that it wrote to the
  // store this test reads.
  EXPECT_EQ(ComServerFileName(KClassID), ServerPath());
  ASSERT_EQ(std::system((tool + "-u '" + BuiltPath("com_test_server") + "' >/dev/null").c_str()), 0);
  EXPECT_EQ(ComServerFileName(KClassID), "");
  // std::system gives 0 only if the command ended with 0; a missing library and a missing argument
  // must both give something else.
  EXPECT_NE(std::system((tool + "'" + FFolder + "/missing.so' 2>/dev/null").c_str()), 0);
  EXPECT_NE(std::system((tool + " 2>/dev/null").c_str()), 0);
}

TEST_F(ComTest, CreationFailsWithTheCodeOfWhatIsMissing) {
  std::string message;
  EXPECT_EQ(CreateError(KClassID, message), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(message, "Class not registered");

  // A path that is not absolute is never handed to the loader's search.
  RegisterPath("libm.so.6");
  // The loader could find this bare name by its own search, so a "not registered" answer shows
  // that the path was turned down before any load.
  EXPECT_EQ(CreateError(KClassID, message), REGDB_E_CLASSNOTREG);

  RegisterPath(FFolder + "/missing.so");
  EXPECT_EQ(CreateError(KClassID, message), HRESULT_MOD_NOT_FOUND);
  EXPECT_EQ(message, "The specified module could not be found.");

  // A library that loads but is no automation server.
  Dl_info info{};
  // Finds the file of a library that is certainly loadable, the one holding cos, without writing a
  // system path into the test. The inner cast picks the double overload, as the name alone is
  // ambiguous.
  ASSERT_NE(dladdr(reinterpret_cast<void*>(static_cast<double (*)(double)>(&std::cos)), &info), 0);
  RegisterPath(std::filesystem::canonical(info.dli_fname).string());
  EXPECT_EQ(CreateError(KClassID, message), CO_E_ERRORINDLL);
  EXPECT_EQ(message, "Error in the DLL");

  // The server is registered under another class than the one asked for.
  ASSERT_EQ(Register(), S_OK);
  TRegistry registry(HKEY_CLASSES_ROOT);
  const std::string other = "{11111111-2222-3333-4444-555555555555}";
  ASSERT_TRUE(registry.OpenKey("\\" + ComClassKey(other) + "\\InprocServer32", true));
  registry.WriteString("", ServerPath());
  // The path is good and the library has its exports, so this creation gets furthest: it is the
  // server that refuses the class.
  EXPECT_EQ(CreateError(other, message), CLASS_E_CLASSNOTAVAILABLE);
}

TEST_F(ComTest, ObjectsAnswerCallsByNameWithTypedArguments) {
  ASSERT_EQ(Register(), S_OK);
  TComObject object = CreateComObject(KClassID);
  ASSERT_FALSE(object.IsEmpty());
  ASSERT_EQ(object.Methods().size(), 9u);
  EXPECT_EQ(object.Methods()[1].Name, "Add");
  EXPECT_EQ(object.Methods()[1].DispId, 2);
  EXPECT_EQ(object.Methods()[1].Params, (std::vector<TComType>{TComType::ctDouble, TComType::ctDouble}));

  // std::get throws if the result holds another type, so these lines check the kind of each result
  // as well as its value. The changed case in "echo" and "ADD" shows that method names are matched
  // without regard to case.
  EXPECT_EQ(std::get<std::string>(object.Invoke("Echo", {std::string("h\xc3\xa9llo")})), "h\xc3\xa9llo");
  EXPECT_EQ(std::get<std::string>(object.Invoke("echo", {std::string()})), "");
  EXPECT_EQ(std::get<double>(object.Invoke("ADD", {1.5, 2.25})), 3.75);
  EXPECT_EQ(std::get<bool>(object.Invoke("Negate", {true})), false);

  TXMLDocument doc = TXMLDocument::Create();
  doc.LoadXML("<a><b/><c/></a>");
  // The list takes the raw nodes of b and c, so doc has to outlive the calls that use it.
  TComNodes nodes{doc.DocumentElement().FirstChild().Raw(), doc.DocumentElement().LastChild().Raw()};
  EXPECT_EQ(std::get<double>(object.Invoke("CountNodes", {nodes})), 2.0);
  EXPECT_EQ(std::get<std::string>(object.Invoke("FirstName", {nodes})), "b");
  EXPECT_EQ(std::get<std::string>(object.Invoke("FirstName", {TComNodes{}})), "");

  // One object keeps its state between calls; another object has its own.
  EXPECT_EQ(std::get<double>(object.Invoke("Calls", {})), 1.0);
  // The count covers calls of this method alone: it began at 1 although seven other calls had gone
  // before.
  EXPECT_EQ(std::get<double>(object.Invoke("Calls", {})), 2.0);
  TComObject second = CreateComObject(KClassID);
  EXPECT_EQ(std::get<double>(second.Invoke("Calls", {})), 1.0);
}

TEST_F(ComTest, CallsThatDoNotFitOrFailRaiseTheirCodeAndMessage) {
  ASSERT_EQ(Register(), S_OK);
  TComObject object = CreateComObject(KClassID);
  struct TCase {
    const char* Method;
    std::vector<TComValue> Arguments;
    HRESULT Code;
    const char* Message;
  };
  // Direct calls convert nothing: Add with 1.0 and the text "2" has the right count but fails on
  // the type, while a style sheet may pass '2.5' to the same method.
  const TCase cases[] = {
      {"Missing", {}, DISP_E_UNKNOWNNAME, "Unknown name."},
      {"Add", {1.0}, DISP_E_BADPARAMCOUNT, "Invalid number of parameters."},
      {"Add", {1.0, std::string("2")}, DISP_E_TYPEMISMATCH, "Type mismatch."},
      {"Fail", {std::string("The amount is not a number.")}, E_UNEXPECTED, "The amount is not a number."},
      {"FailWithCode", {}, E_INVALIDARG, "Bad argument here"},
      {"FailOddly", {}, E_UNEXPECTED, "Catastrophic failure"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Method);
    try {
      object.Invoke(c.Method, c.Arguments);
      // Reached only if the call did not throw. It is not fatal, so the remaining cases still run.
      ADD_FAILURE() << "no failure";
    } catch (const EOleSysError& e) {
      EXPECT_EQ(e.ErrorCode(), c.Code);
      EXPECT_STREQ(e.what(), c.Message);
    }
  }
  // The object still answers after its failures.
  EXPECT_EQ(std::get<std::string>(object.Invoke("Echo", {std::string("x")})), "x");
}

TEST_F(ComTest, TheLibraryCanUnloadOnlyWithoutLiveObjects) {
  ASSERT_EQ(Register(), S_OK);
  // Also relies on earlier tests in this process having released their objects, because they share
  // the loaded library.
  EXPECT_EQ(CanUnloadNow(), S_OK);
  {
    TComObject object = CreateComObject(KClassID);
    TComObject copy = object;
    EXPECT_EQ(CanUnloadNow(), S_FALSE);
    // Lets go of one of two references; copy still holds the object, so the library must stay
    // until the block ends.
    object = TComObject();
    EXPECT_EQ(CanUnloadNow(), S_FALSE);
  }
  EXPECT_EQ(CanUnloadNow(), S_OK);
}

TEST_F(ComTest, TheServerExportsOnlyItsFourFunctions) {
  // Its copy of the platform code stays inside it: nothing else is in its dynamic symbol table.
  FILE* pipe = popen(("nm -D --defined-only '" + ServerPath() + "'").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> names;
  char line[1024];
  while (fgets(line, sizeof(line), pipe) != nullptr) {
    std::istringstream fields(line);
    std::string address, kind, name;
    // A defined symbol is printed as address, kind and name; a line with fewer fields is skipped.
    if (fields >> address >> kind >> name) names.insert(name);
  }
  // popen succeeds even if nm cannot run, so that failure shows only in this exit status.
  ASSERT_EQ(pclose(pipe), 0);
  EXPECT_EQ(names, (std::set<std::string>{QCOM_DLLCANUNLOADNOW, QCOM_DLLGETCLASSOBJECT, QCOM_DLLREGISTERSERVER,
                                          QCOM_DLLUNREGISTERSERVER}));
}

// ---- As an XSLT extension object -----------------------------------------------------------

std::string TransformWith(const TComObject& object, const std::string& body) {
  TXMLDocument sheet = TXMLDocument::Create();
  sheet.LoadXML(
      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
      "xmlns:t=\"urn:test-object\" exclude-result-prefixes=\"t\">"
      "<xsl:output method=\"text\"/>"
      "<xsl:template match=\"/\">" +
      body + "</xsl:template></xsl:stylesheet>");
  TXMLDocument input = TXMLDocument::Create();
  // The expected outputs below rest on this input: n is 7, the first b has text and the second is
  // empty.
  input.LoadXML("<a n=\"7\"><b k=\"x\">text of b</b><b k=\"y\"/></a>");
  TXSLProcessor processor = TXSLTemplate::Compile(sheet).CreateProcessor();
  // The address must equal the one bound to the prefix t in the sheet, as that is how t:Echo finds
  // the object.
  processor.AddObject(std::make_shared<TComXSLExtensionObject>(object), "urn:test-object");
  return processor.Transform(input);
}

TEST_F(ComTest, StyleSheetsCallMethodsWithXPathValuesConvertedToTheDeclaredKinds) {
  ASSERT_EQ(Register(), S_OK);
  TComObject object = CreateComObject(KClassID);
  struct TCase {
    const char* Expression;
    const char* Output;
  };
  const TCase cases[] = {
      {"t:Echo(/a/b)", "text of b"},           // string() of a node set: its first node
      {"t:Echo(/a/@n + 1)", "8"},              // string() of a number
      {"t:Echo(1 = 1)", "true"},               // string() of a boolean
      {"t:Add(/a/@n, '2.5')", "9.5"},          // number() of a node set and of a text
      {"t:Add('x', 1)", "NaN"},                // number() of a text that is no number
      {"t:Add(true(), 1)", "2"},
      {"t:Negate('')", "true"},                // boolean() of an empty text
      {"t:Negate(/a/missing)", "true"},        // of an empty node set
      {"t:Negate(0)", "true"},
      {"t:Negate(/a/b)", "false"},
      {"t:CountNodes(/a/b)", "2"},
      {"t:FirstName(/a/b/@k)", "k"},
      {"t:CountNodes(/a/missing)", "0"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Expression);
    // The expression lands inside a double-quoted attribute, so its own text literals use single
    // quotes.
    EXPECT_EQ(TransformWith(object, std::string("<xsl:value-of select=\"") + c.Expression + "\"/>"), c.Output);
  }
}

TEST_F(ComTest, AFailingCallEndsTheTransformationWithTheObjectsMessage) {
  ASSERT_EQ(Register(), S_OK);
  TComObject object = CreateComObject(KClassID);
  struct TCase {
    const char* Expression;
    HRESULT Code;
    const char* Message;
  };
  // Text can become a number or a boolean but never a node set, hence the type mismatch for
  // CountNodes. The codes and messages are those of a direct Invoke, so the transformation must
  // pass the exception on unchanged.
  const TCase cases[] = {
      {"t:Fail('Formula failed')", E_UNEXPECTED, "Formula failed"},
      {"t:CountNodes('not a node set')", DISP_E_TYPEMISMATCH, "Type mismatch."},
      {"t:Add(1)", DISP_E_BADPARAMCOUNT, "Invalid number of parameters."},
      {"t:Nothing()", DISP_E_UNKNOWNNAME, "Unknown name."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Expression);
    try {
      TransformWith(object, std::string("<xsl:value-of select=\"") + c.Expression + "\"/>");
      ADD_FAILURE() << "no failure";
    } catch (const EOleSysError& e) {
      EXPECT_EQ(e.ErrorCode(), c.Code);
      EXPECT_STREQ(e.what(), c.Message);
    }
  }
}

}  // namespace
