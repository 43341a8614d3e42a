/*
 * Tests the document data objects: e-mail templates with their field sets, validation messages,
 * and the revisions of library documents. Fields and parameters are edited through a processor
 * object held by the document, written into the document's XML by GetXML, and read back either
 * into a copy or into the processor that fills in placeholders. The validation and revision tests
 * mostly start from short XML texts. The fixture sets the global namespace declarations and
 * registers the classes, which creating an object from its element name depends on.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQVDataParser.h"
#include "client/core/UnitQVUsers.h"
#include "client/documents/UnitDocumentDataObjects.h"
#include "client/documents/UnitQVLibraryDocuments.h"
#include "client/documents/UnitQVZorvaneProcessor.h"
#include "client/documents/ZorvaneProcessor.h"

namespace {

class DocumentObjects : public ::testing::Test {
protected:
  void SetUp() override {
    FSaved = GQVDataObjectXMLNamespaces;
    GQVDataObjectXMLNamespaces = QuarnelDataNamespaceDeclarations;
    // Runs before each test in the same process, so registration has to accept classes that are
    // already registered.
    RegisterDocumentDataObjects();
  }
  void TearDown() override { GQVDataObjectXMLNamespaces = FSaved; }
  std::string FSaved;
};

TEST_F(DocumentObjects, FieldSetRoundTripsThroughEmailDocument) {
  auto document = TQVEmailDocument::Create();
  EXPECT_FALSE(document->GetIsHTML().GetAsBoolean());
  TQVZorvaneProcessor& fields = document->GetFieldProcessor();
  EXPECT_EQ(fields.GetFields().Items().Count(), 0);
  fields.GetFields().AddField("Contract:Name", "Contract", "Contract", "@name");
  // The same field is added twice on purpose: duplicates are kept, and the copy must hold two
  // items.
  fields.GetFields().AddField("Contract:Name", "Contract", "Contract", "@name");
  fields.GetParameters().AddParameter("Mode");
  // Building the XML is what carries the edited fields and parameters into the fieldxml attribute.
  const std::string xml = document->GetXML();
  EXPECT_NE(xml.find("fieldxml="), std::string::npos);

  auto copy = TQVEmailDocument::CreateFromParser(TQVDataObjectFactory::CreateParserFromXML(xml, true));
  TQVZorvaneProcessorFields& copied = copy->GetFieldProcessor().GetFields();
  ASSERT_EQ(copied.Items().Count(), 2);
  EXPECT_EQ(copied.Items().GetItem(1).GetGroup().GetAsString(), "Contract");
  EXPECT_EQ(copied.Items().GetItem(0).GetValueOf().GetSelect().GetAsString(), "@name");
  EXPECT_EQ(copy->GetFieldProcessor().GetParameters().Items().GetItem(0).GetName().GetAsString(), "Mode");

  // The stored set drives the processor.
  TZorvaneProcessor processor;
  // Loads the text stored in the copy, so the fields have passed through both levels of XML before
  // they are used.
  processor.LoadFromXML(copy->GetFieldXML().GetAsString());
  TXMLDocument contract = TXMLDocument::Create();
  contract.LoadXML("<c name=\"Acme\" />");
  processor.SetParameterNode("Contract", contract.DocumentElement());
  // The field's group leads to the Contract node, and its select "@name" reads the attribute
  // there. From <c name="Acme" /> the placeholder becomes "Acme".
  EXPECT_EQ(processor.Process("%Contract:Name%"), "Acme");
}

TEST_F(DocumentObjects, EmptyFieldSetIsWrittenBack) {
  auto document = TQVEmailDocument::Create();
  document->GetFieldProcessor();
  // Called for its side effect, the result being unused: it writes the processor back into the
  // field XML. Having asked for the processor is enough, even with no fields in it.
  document->GetXML();
  EXPECT_NE(document->GetFieldXML().GetAsString().find("zv:processor"), std::string::npos);
}

struct TValidationCase {
  // Root element of the object to create; its tag selects the registered class.
  const char* Xml;
  const char* Message;  // empty: valid
};

// Each case shows which rule speaks first when several are broken. A template lacking both subject
// and body reports the subject. A global field reports application type, then application ID, then
// name. Two current revisions, one of them deleted, report the duplicate and not the deletion. The
// last case also has two current revisions but no received="1", and passes, so revisions are
// checked only when marked as received.
TEST_F(DocumentObjects, ValidationOrder) {
  const TValidationCase cases[] = {
      {"<qn:emailtemplate xmlns:qn=\"quarnel-node-2.2\" />", "Please specify the document's subject."},
      {"<qn:emailtemplate xmlns:qn=\"quarnel-node-2.2\" body=\"b\" />", "Please specify the document's subject."},
      {"<qn:emailtemplate xmlns:qn=\"quarnel-node-2.2\" subject=\"s\" />", "Please specify the document's body."},
      {"<qn:emailtemplate xmlns:qn=\"quarnel-node-2.2\" subject=\"s\" body=\"b\" />", ""},
      {"<qn:emailglobalfield xmlns:qn=\"quarnel-node-2.2\" name=\"n\" applicationid=\"3\" />",
       "Please specify the appliction type."},
      {"<qn:emailglobalfield xmlns:qn=\"quarnel-node-2.2\" applicationtypeid=\"2\" />",
       "Please specify the application ID."},
      {"<qn:emailglobalfield xmlns:qn=\"quarnel-node-2.2\" applicationtypeid=\"2\" applicationid=\"3\" />",
       "Please specify the name."},
      {"<qn:librarydocument xmlns:qn=\"quarnel-node-2.2\" name=\"\"><qn:librarydocumentrevisions received=\"1\" />"
       "</qn:librarydocument>",
       "Please specify a name."},
      {"<qn:librarydocument xmlns:qn=\"quarnel-node-2.2\" name=\"d\"><qn:librarydocumentrevisions received=\"1\">"
       "<qn:librarydocumentrevision iscurrent=\"0\" /></qn:librarydocumentrevisions></qn:librarydocument>",
       "No revision is marked as current."},
      {"<qn:librarydocument xmlns:qn=\"quarnel-node-2.2\" name=\"d\"><qn:librarydocumentrevisions received=\"1\">"
       "<qn:librarydocumentrevision iscurrent=\"1\" /><qn:librarydocumentrevision iscurrent=\"1\" isdeleted=\"1\" />"
       "</qn:librarydocumentrevisions></qn:librarydocument>",
       "Only one revision may be marked as current."},
      {"<qn:librarydocument xmlns:qn=\"quarnel-node-2.2\" name=\"d\"><qn:librarydocumentrevisions received=\"1\">"
       "<qn:librarydocumentrevision iscurrent=\"1\" isdeleted=\"1\" /></qn:librarydocumentrevisions>"
       "</qn:librarydocument>",
       "The current revision may not be deleted."},
      {"<qn:librarydocument xmlns:qn=\"quarnel-node-2.2\" name=\"d\"><qn:librarydocumentrevisions>"
       "<qn:librarydocumentrevision iscurrent=\"1\" /><qn:librarydocumentrevision iscurrent=\"1\" />"
       "</qn:librarydocumentrevisions></qn:librarydocument>",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Xml);
    std::unique_ptr<TQVDataObject> object = CreateRegisteredDataObject(c.Xml);
    // A null object ends the whole test, because the lines below dereference it. A wrong message
    // only fails its own case, and the loop goes on.
    ASSERT_NE(object, nullptr);
    if (*c.Message == 0) {
      EXPECT_TRUE(object->Validate());
    } else {
      // The message matters as well as the throw, so the exception is caught by hand. The expected
      // text need only be contained in it.
      try {
        object->Validate();
        ADD_FAILURE() << "valid";
      } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
      }
    }
  }
}

TEST_F(DocumentObjects, RevisionNumbering) {
  auto document = TQVDataObjectFactory::CreateObjectFromXML<TQVLibraryDocument>(
      "<qn:librarydocument xmlns:qn=\"quarnel-node-2.2\" librarydocumentid=\"7\" name=\"d\" />", true);
  TQVLibraryDocumentRevisions& revisions = document->GetRevisions();
  // The XML has no revisions element, so the list is created on request and takes its document ID
  // from the document.
  EXPECT_EQ(revisions.GetLibraryDocumentID().GetAsString(), "7");
  EXPECT_EQ(revisions.AddRevision().GetRevision().GetAsInteger(), 1);
  revisions.AddRevision();
  TQVLibraryDocumentRevision& five = revisions.AddRevision();
  // Raises the third revision's number to 5 to open a gap in the numbering.
  five.GetRevision().SetAsInteger(5);
  five.GetIsDeleted().SetAsBoolean(true);
  TQVLibraryDocumentRevision& six = revisions.AddRevision();
  // The next number is the highest plus one, not the count plus one, which would give 4. The
  // deleted revision 5 still counts, so its number is not used again.
  EXPECT_EQ(six.GetRevision().GetAsInteger(), 6);
  EXPECT_EQ(six.GetLibraryDocumentID().GetAsString(), "7");
  EXPECT_FALSE(six.GetIsCurrent().GetAsBoolean());
  // New revisions are not current by themselves, so four of them still leave the document without
  // a current one.
  EXPECT_EQ(document->GetCurrentRevision(), nullptr);
  six.GetIsCurrent().SetAsBoolean(true);
  six.GetURL().SetAsString("https://x/y");
  EXPECT_EQ(document->GetCurrentRevisionURL(), "https://x/y");
  EXPECT_NE(document->GetXML().find("qn:librarydocumentrevisions"), std::string::npos);
}

TEST_F(DocumentObjects, RevisionHelpers) {
  // Only the last extension is cut off, and both slash styles separate folders.
  EXPECT_EQ(TQVLibraryDocument::NameFromFileName("C:\\a\\b.report.xls"), "b.report");
  EXPECT_EQ(TQVLibraryDocument::NameFromFileName("readme"), "readme");
  EXPECT_EQ(TQVLibraryDocument::NameFromFileName("/tmp/x/notes.txt"), "notes");
  auto revision = TQVLibraryDocumentRevision::Create();
  // First and last name are joined with a space that stays even when one or both are empty.
  EXPECT_EQ(revision->GetRevisedByName(), " ");
  revision->GetRevisedByLastName().SetAsString("Lee");
  EXPECT_EQ(revision->GetRevisedByName(), " Lee");
  auto user = TQVDataObjectFactory::CreateObjectFromXML<TQVUser>(
      "<qn:user xmlns:qn=\"quarnel-node-2.2\" userid=\"4\" firstname=\"Ann\" lastname=\"Lee\" companyname=\"Co\" />", true);
  // Replaces the last name set above and also fills in the first name and company from the user.
  revision->SetRevisedBy(*user);
  EXPECT_EQ(revision->GetRevisedByName(), "Ann Lee");
  EXPECT_EQ(revision->GetRevisedByCompanyName().GetAsString(), "Co");

  // Starts at -1 so that the 0 below proves the failing call wrote the size itself.
  long long size = -1;
  EXPECT_FALSE(TQVLibraryDocumentRevision::ReadLocalFileSize("/nonexistent/file", size));
  EXPECT_EQ(size, 0);
  const std::string path = ::testing::TempDir() + "revision-size.bin";
  { std::ofstream(path, std::ios::binary) << "12345"; }
  // The stream was a temporary, closed at the end of its statement, so all 5 bytes are on disk
  // when the size is read.
  EXPECT_TRUE(TQVLibraryDocumentRevision::ReadLocalFileSize(path, size));
  EXPECT_EQ(size, 5);
  std::remove(path.c_str());

  auto document = TQVLibraryDocument::Create();
  document->GetLibraryDocumentTypeID().SetEnumValue(128 + 6);
  // 134 goes in and 6 comes back, so the added 128 must not survive as part of the type.
  EXPECT_EQ(document->GetLibraryDocumentTypeID().GetAsInteger(), 6);
}

}  // namespace
