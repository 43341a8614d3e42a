// Data objects on the clipboard: the payload of a set, and the round trip through the Qt
// clipboard under the offscreen platform.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <memory>
#include <string>

#include "client/core/UnitQVClipboard.h"
#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQVDataParser.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelCompression.h"
#include "client/core/qt/QtClipboard.h"

namespace {

// Bare data object for the tests. It has no ID property, so whatever ties a clipboard fragment to
// this class must come from its element name.
class TClipLot : public TQVDataObject {
  QV_DATA_OBJECT(TClipLot, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
};
class TClipItem : public TQVDataObject {
  QV_DATA_OBJECT(TClipItem, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
};

}  // namespace

// The element name has to equal the root tag used in kLotXml, because that tag is what leads from
// a clipboard fragment back to this class.
const TQVDataObjectClass TClipLot::ClassInfo = TQVDataObjectClass::Of<TClipLot>("TClipLot").WithElementName("qn:cliplot");
const TQVDataObjectClass TClipItem::ClassInfo =
    TQVDataObjectClass::Of<TClipItem>("TClipItem").WithElementName("qn:clipitem");

namespace {

// Binds the qn prefix to the same URI as the XML constants below, so the prefix means the same
// thing in the global declarations and in the fixtures.
constexpr const char* kNamespaces = "xmlns:qn=\"quarnel-node-2.2\"";
// The escaped ampersand is deliberate data: after the round trip the attribute must read "Steel &
// wire", which shows that the text is neither left escaped nor escaped twice.
constexpr const char* kLotXml =
    "<qn:cliplot xmlns:qn=\"quarnel-node-2.2\" lotid=\"7\" name=\"Steel &amp; wire\"><qn:note>first lot</qn:note></qn:cliplot>";
constexpr const char* kItemXml = "<qn:clipitem xmlns:qn=\"quarnel-node-2.2\" itemid=\"70\" lotid=\"7\"/>";

class DataObjectClipboard : public ::testing::Test {
protected:
  // Runs once, before the first test of the suite. The application, argc and argv are function
  // statics because Qt keeps referring to argc and argv for as long as the application object
  // lives.
  static void SetUpTestSuite() {
    if (QCoreApplication::instance() == nullptr) {
      // The platform plugin is chosen when QGuiApplication is constructed, so the variable must be
      // set before that. A value that is already set wins.
      if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
      static int argc = 1;
      static char name[] = "test_client_core_qt";
      static char* argv[] = {name, nullptr};
      static std::unique_ptr<QGuiApplication> application = std::make_unique<QGuiApplication>(argc, argv);
    }
    RegisterDataObjectClass(TClipLot::ClassInfo);
    RegisterDataObjectClass(TClipItem::ClassInfo);
  }

  void SetUp() override {
    // The clipboard needs a QGuiApplication, and a process can hold one application object only,
    // so a plain QCoreApplication made earlier cannot be replaced here.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
      GTEST_SKIP() << "another test made a QCoreApplication";
    }
    // Payloads are enciphered when built and deciphered when read, so the key must be in place
    // before any test body runs.
    SetPacketKey("ClipboardTestKey-4Fq8Wz");
    FSavedNamespaces = GQVDataObjectXMLNamespaces;
    GQVDataObjectXMLNamespaces = kNamespaces;
    // The clipboard outlives a single test. Clearing it lets the round trip start from HasData()
    // being false.
    QGuiApplication::clipboard()->clear();
  }
  void TearDown() override {
    GQVDataObjectXMLNamespaces = FSavedNamespaces;
    ClearPacketKey();
  }

  static std::unique_ptr<TQVDataObject> Lot() {
    return TQVDataObjectFactory::CreateObjectFromXML(TClipLot::ClassInfo, kLotXml, true);
  }
  static std::unique_ptr<TQVDataObject> Item() {
    return TQVDataObjectFactory::CreateObjectFromXML(TClipItem::ClassInfo, kItemXml, true);
  }
  // Takes the length from the byte array instead of stopping at a zero byte, so a terminating zero
  // in the block would show up as a difference from the payload.
  static std::string ClipboardBlock() {
    const QByteArray bytes = QGuiApplication::clipboard()->mimeData()->data(QVDataObjectClipboardFormat);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
  }

  std::string FSavedNamespaces;
};

TEST_F(DataObjectClipboard, PayloadIsTheConcatenationCompressedAndEnciphered) {
  TQVClipboardData data;
  EXPECT_EQ(data.GetText(), "");
  // A null object is refused with -1 and takes no slot: the next Add still returns index 0.
  EXPECT_EQ(data.Add(nullptr), -1);
  auto lot = Lot();
  auto item = Item();
  EXPECT_EQ(data.Add(lot.get()), 0);
  EXPECT_EQ(data.Add(item.get()), 1);
  const std::string payload = data.GetText();
  // The layers come off in reverse order, deciphering first and expanding second. What remains is
  // the XML of both objects back to back, with no separator and no common root element.
  EXPECT_EQ(ExpandString(DecryptText(payload, true), true), lot->GetXML() + item->GetXML());

  TQVClipboardData back;
  back.SetText(payload);
  ASSERT_EQ(back.Count(), 2);
  // Compares addresses, so the lookup must return the registered class object itself and not an
  // equal copy.
  EXPECT_EQ(&back.GetItemClass(0), &TClipLot::ClassInfo);
  EXPECT_EQ(&back.GetItemClass(1), &TClipItem::ClassInfo);
  const auto object = back.CreateObject(0);
  ASSERT_NE(dynamic_cast<TClipLot*>(object.get()), nullptr);
  EXPECT_EQ(object->Parser().GetAttribute("name"), "Steel & wire");
  EXPECT_TRUE(TQVDataObject::Compare(*lot, *object));
}

TEST_F(DataObjectClipboard, UnreadablePayloadsAndUnknownElements) {
  TQVClipboardData data;
  data.SetText("not a payload at all");
  EXPECT_EQ(data.Count(), 0);
  // Cutting three characters off the front damages the enciphered text. As with plain garbage, the
  // expected result is an empty set and no exception.
  data.SetText(EncryptText("<qn:cliplot", true).substr(3));
  EXPECT_EQ(data.Count(), 0);

  // Deciphers, but holds an element no class is registered for, and one that is not XML.
  data.SetText(EncryptText("<qn:unregistered xmlns:qn=\"quarnel-node-2.2\"/>" + std::string(kItemXml), true));
  // This text was enciphered without a compression step, yet it must still split into two
  // fragments. The unregistered element counts as an item, since its class is not looked up while
  // the text is being set.
  ASSERT_EQ(data.Count(), 2);
  try {
    data.GetItemClass(0);
    FAIL() << "no error";
  } catch (const EQuarnelError& error) {
    EXPECT_STREQ(error.what(), "Unknown data object on clipboard");
  }
  EXPECT_THROW(data.CreateObject(0), EQuarnelError);
  // An index past the end, here 5 in a set of 2, raises the same error type as an unknown element.
  EXPECT_THROW(data.GetItemClass(5), EQuarnelError);
  // The unknown element at index 0 does not stop its neighbour from being created.
  EXPECT_NE(data.CreateObject(1), nullptr);
}

TEST_F(DataObjectClipboard, RoundTripThroughTheQtClipboard) {
  TQVDataObjectClipboard clipboard(QtSystemClipboard());
  EXPECT_FALSE(clipboard.HasData());
  EXPECT_FALSE(clipboard.IsOwnData());

  TQVClipboardData data;
  auto lot = Lot();
  auto item = Item();
  data.Add(lot.get());
  data.Add(item.get());
  // The payload is built from the objects at this point and remembered by the clipboard object,
  // which is what LastPayload() is compared with below.
  clipboard.Copy(data);
  EXPECT_TRUE(clipboard.HasData());
  EXPECT_TRUE(clipboard.IsOwnData());
  EXPECT_EQ(ClipboardBlock(), clipboard.LastPayload()) << "exactly the payload, no terminating zero";

  // Another clipboard object of this program sees the data but did not place it.
  TQVDataObjectClipboard other(QtSystemClipboard());
  EXPECT_TRUE(other.HasData());
  EXPECT_FALSE(other.IsOwnData());

  TQVClipboardData pasted;
  // Puts one item in beforehand. If Paste appended, the count afterwards would be 3 and not 2.
  pasted.Add(lot.get());
  other.Paste(pasted);
  ASSERT_EQ(pasted.Count(), 2) << "Paste replaces the set";
  EXPECT_EQ(&pasted.GetItemClass(0), &TClipLot::ClassInfo);
  EXPECT_EQ(&pasted.GetItemClass(1), &TClipItem::ClassInfo);

  // Another program replaces the content.
  QGuiApplication::clipboard()->setText("plain text");
  // setText replaces the whole clipboard content, so the data object format disappears and
  // ownership with it.
  EXPECT_FALSE(clipboard.HasData());
  EXPECT_FALSE(clipboard.IsOwnData());
  // With no block to read, Paste still replaces the set: the two items from before are gone.
  clipboard.Paste(pasted);
  EXPECT_EQ(pasted.Count(), 0);
}

TEST_F(DataObjectClipboard, EmptySetsForeignBlocksAndClearing) {
  TQVDataObjectClipboard clipboard(QtSystemClipboard());
  TQVClipboardData data;
  auto lot = Lot();
  data.Add(lot.get());
  clipboard.Copy(data);
  ASSERT_TRUE(clipboard.HasData());

  // An empty set takes the format off and places nothing.
  clipboard.Copy(TQVClipboardData());
  EXPECT_FALSE(clipboard.HasData());
  EXPECT_FALSE(clipboard.IsOwnData());

  // Other formats stay when the format is taken off.
  auto mime = std::make_unique<QMimeData>();
  mime->setText("kept");
  mime->setData(QVDataObjectClipboardFormat, "junk");
  // setMimeData takes ownership of the object, hence release().
  QGuiApplication::clipboard()->setMimeData(mime.release());
  TQVClipboardData pasted;
  clipboard.Paste(pasted);
  EXPECT_EQ(pasted.Count(), 0) << "a block that does not decipher is an empty set";
  // This clipboard object did not place the current content, yet copying an empty set must still
  // remove the data object format, and that format alone.
  clipboard.Copy(TQVClipboardData());
  EXPECT_FALSE(clipboard.HasData());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");

  clipboard.Copy(data);
  // Data is placed again first, so that the two checks below see ClearClipboard() do the removal.
  clipboard.ClearClipboard();
  EXPECT_FALSE(clipboard.HasData());
  EXPECT_FALSE(clipboard.IsOwnData());
}

}  // namespace
