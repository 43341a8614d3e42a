/*
 * Checks creating the Xformix object through its COM class and calling it from XSLT style sheets,
 * against a fake server library loaded with dlopen. The fixture points XDG_CONFIG_HOME at a new
 * temporary folder for each test, so a registration made in one test is not seen by the next.
 * Tests build a small style sheet with Processor, run it over Input, and then ask the server
 * through CanUnloadNow whether its objects are gone. The library stays loaded between tests, so an
 * object leaked by one test would upset the release checks of later ones.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "client/shell/UnitQuarnelTLB.h"
#include "platform/xml/XmlDom.h"
#include "tests/TestPaths.h"

namespace {

void* FakeServer() {
  // The static makes the load happen once, on the first call, and later calls get the same handle,
  // null included if the load failed.
  static void* handle = dlopen(BuiltPath("fake_xformix_server"), RTLD_NOW | RTLD_LOCAL);
  return handle;
}

template <typename F>
F FakeExport(const char* name) {
  // The cast cannot check the signature, so F has to match what the export really takes and
  // returns.
  return reinterpret_cast<F>(dlsym(FakeServer(), name));
}

// A class registry of its own per test, with the fake server registered unless a test says not.
class XformixObjectTest : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/xformixclient-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    FFolder = pattern;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Kept apart from the value so that TearDown can tell a variable that was unset from one that
    // was set but empty.
    FHadOld = old != nullptr;
    if (FHadOld) FOld = old;
    setenv("XDG_CONFIG_HOME", FFolder.c_str(), 1);
    ASSERT_NE(FakeServer(), nullptr) << dlerror();
  }
  void TearDown() override {
    if (FHadOld)
      setenv("XDG_CONFIG_HOME", FOld.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(FFolder);
  }
  static void Register() { ASSERT_EQ(FakeExport<QDllRegisterServer>(QCOM_DLLREGISTERSERVER)(), S_OK); }
  // S_OK when the server has no live object.
  static HRESULT CanUnloadNow() { return FakeExport<QDllCanUnloadNow>(QCOM_DLLCANUNLOADNOW)(); }

  // P is declared in the sheet, so a body may use $P even when the test adds no parameter. The
  // text output method leaves the result as the bare string, without an XML declaration, and lets
  // the tests compare it whole.
  static TXSLProcessor Processor(const std::string& body) {
    TXMLDocument sheet = TXMLDocument::Create();
    sheet.LoadXML(
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
        "xmlns:qx=\"quarnel-extensions-1.0\"><xsl:output method=\"text\"/><xsl:param name=\"P\"/>"
        "<xsl:template match=\"/\">" + body + "</xsl:template></xsl:stylesheet>");
    return TXSLTemplate::Compile(sheet).CreateProcessor();
  }
  static TXMLDocument Input() {
    TXMLDocument input = TXMLDocument::Create();
    input.LoadXML("<r/>");
    return input;
  }

  std::string FFolder;
  std::string FOld;
  bool FHadOld = false;
};

TEST_F(XformixObjectTest, UnregisteredClassRaisesTheComError) {
  try {
    CreateXformixObject();
    FAIL() << "no error";
  } catch (const EOleSysError& e) {
    EXPECT_EQ(e.ErrorCode(), REGDB_E_CLASSNOTREG);
    EXPECT_STREQ(e.what(), "Class not registered");
  }
  // A transformation that needs the object fails with the same error.
  EXPECT_THROW(TransformWithXformix(Processor("<xsl:value-of select=\"$P\"/>"), Input()), EOleSysError);
}

TEST_F(XformixObjectTest, CreatesTheRegisteredClass) {
  Register();
  IXformix object = CreateXformixObject();
  ASSERT_FALSE(object.IsEmpty());
  EXPECT_NE(object.FindMethod("Echo"), nullptr);
  EXPECT_EQ(std::get<std::string>(object.Invoke("Echo", {std::string("a")})), "echo:a");
  // Gives up the test's reference; while it is held, the server still has a live object.
  object = IXformix();
  EXPECT_EQ(CanUnloadNow(), S_OK);
}

TEST_F(XformixObjectTest, StyleSheetsCallTheObjectUnderTheExtensionNamespace) {
  Register();
  TXSLProcessor processor = Processor("<xsl:value-of select=\"qx:Echo($P)\"/>");
  processor.AddParameter("P", std::string("x"));
  EXPECT_EQ(TransformWithXformix(processor, Input()), "echo:x");
  EXPECT_EQ(CanUnloadNow(), S_OK);  // released once the transformation is done
}

TEST_F(XformixObjectTest, EachTransformationGetsAFreshObject) {
  Register();
  // The comma is literal text between the two results. Both calls in one run reach the same object
  // and count 1, then 2; the second run starts at 1 again although the processor is the same.
  const TXSLProcessor processor = Processor("<xsl:value-of select=\"qx:Calls()\"/>,<xsl:value-of select=\"qx:Calls()\"/>");
  EXPECT_EQ(TransformWithXformix(processor, Input()), "1,2");
  EXPECT_EQ(TransformWithXformix(processor, Input()), "1,2");
}

TEST_F(XformixObjectTest, ObjectIsReleasedWhenTheTransformationFails) {
  Register();
  try {
    TransformWithXformix(Processor("<xsl:value-of select=\"qx:Fail()\"/>"), Input());
    FAIL() << "no error";
  } catch (const EQuarnelError& e) {
    EXPECT_NE(std::string(e.what()).find("fake failure"), std::string::npos) << e.what();
  }
  EXPECT_EQ(CanUnloadNow(), S_OK);
}

TEST_F(XformixObjectTest, AddedObjectGoesWithItsProcessor) {
  Register();
  {
    TXSLProcessor processor = Processor("<xsl:value-of select=\"qx:Echo('y')\"/>");
    AddXformixObject(processor);
    EXPECT_EQ(processor.Transform(Input()), "echo:y");
    // The transformation is over, yet the object lives on with the processor, until the block's
    // end destroys it.
    EXPECT_EQ(CanUnloadNow(), S_FALSE);
  }
  EXPECT_EQ(CanUnloadNow(), S_OK);
}

}  // namespace
