// Attachment answers and reviews against the stand-in service: requested, changed, saved and
// requested again over HTTPS, with the ids the service gives.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SchemaTestSupport.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/schemas/UnitQVQuickSchemaInstance.h"
#include "client/schemas/UnitQVSchemaInstance.h"
#include "client/schemas/UnitQVSchemaInstanceReviews.h"
#include "platform/rtl/SysUtils.h"
#include "tests/client/core/ConnectionTestSupport.h"

using namespace schema_test;

namespace {

// Gives each test its own running service and a session connected to it, so whatever one test
// saves can't show up in another. The tests save through the session and then request the data
// again into new objects.
class SchemaDocumentsService : public connection_test::TConnectionWorld {
protected:
  // The base class prepares the connection world first, and the service has to run before a
  // session can connect to it.
  void SetUp() override {
    connection_test::TConnectionWorld::SetUp();
    Service = StartTestService(true);
    Session = &ConnectGlobalSession(*Service);
  }

  TNamespaceScope Namespaces;
  std::unique_ptr<TLocalService> Service;
  // Refers to the session that ConnectGlobalSession gives back; the fixture doesn't own it.
  TQuarnelServer* Session = nullptr;
};

// Review id, then each value's review id, field and status text.
std::vector<std::string> Rows(TQVSchemaInstanceReviews& reviews) {
  std::vector<std::string> rows;
  TQVSchemaInstanceReviewList& list = reviews.GetList();
  for (int i = 0; i < list.Count(); ++i) {
    TQVSchemaInstanceReview& review = list.GetItem(i);
    std::string row = review.GetSchemaInstanceReviewID().GetText() + " of " + review.GetSchemaInstanceID().GetText() + ":";
    TQVSchemaInstanceReviewValueList& values = review.GetReviewValues();
    for (int v = 0; v < values.Count(); ++v) {
      TQVSchemaInstanceReviewValue& value = values.GetItem(v);
      // The review id is repeated for each value, so a value still pointing at another review
      // shows in the row, as in 9151/9002=Verified inside review 9151.
      row += " " + value.GetSchemaInstanceReviewID().GetText() + "/" + value.GetSchemaFieldDefinitionID().GetText() +
             "=" + value.GetReviewStatusID().GetDisplayText();
    }
    rows.push_back(row);
  }
  return rows;
}

// Follows one review from its temporary id to the service's id, and checks that its values move to
// the new id along with it.
TEST_F(SchemaDocumentsService, ANewReviewIsSavedWithTheServicesIdAndShownAgain) {
  auto reviews = TQVSchemaInstanceReviews::Create();
  ASSERT_TRUE(RequestDataObject(*Session, *reviews));
  EXPECT_EQ(Rows(*reviews), (std::vector<std::string>{"9151 of 9101: 9151/9002=Verified 9151/9003=Unverified"}));

  TQVSchemaInstanceReview& review = reviews->AddReview();
  review.GetSchemaInstanceID().SetAsString("9101");
  review.GetRevisionID().SetAsInteger(2);
  review.GetReviewedByUserID().SetAsString("42");
  // Half a day is added, so the review time is noon on 1 March 2026.
  review.GetReviewDateTime().SetAsUTCDateTime(EncodeDate(2026, 3, 1) + 0.5);
  TQVSchemaInstanceReviewValue& rejected = review.AddReviewValue();
  rejected.GetSchemaFieldDefinitionID().SetAsString("9002");
  rejected.GetReviewStatusID().SetValue(srsRejected);
  TQVSchemaInstanceReviewValue& verified = review.AddReviewValue();
  verified.GetSchemaFieldDefinitionID().SetAsString("9003");
  verified.GetReviewStatusID().SetValue(srsVerified);
  // Copied as text before the update, because the update replaces the id in the review itself.
  const std::string temporary = review.GetSchemaInstanceReviewID().GetText();
  ASSERT_TRUE(review.GetSchemaInstanceReviewID().IsTemporaryID());

  ASSERT_TRUE(UpdateDataObject(*Session, *reviews));
  // The whole XML is searched, so a temporary id left in one of the review's values is found as
  // well.
  EXPECT_EQ(reviews->GetXML().find(temporary), std::string::npos) << "no temporary id is left: " << reviews->GetXML();
  const std::vector<std::string> rows = Rows(*reviews);
  // The new review is read at index 1 below, which needs two rows.
  ASSERT_EQ(rows.size(), 2u);
  const std::string newId = reviews->GetList().GetItem(1).GetSchemaInstanceReviewID().GetText();
  int number = 0;
  // The service picks the number, so the test only asks that the id is an integer.
  EXPECT_TRUE(TryStrToInt(newId, number)) << newId;
  EXPECT_EQ(rows[1], newId + " of 9101: " + newId + "/9002=Rejected " + newId + "/9003=Verified");

  auto again = TQVSchemaInstanceReviews::Create();
  ASSERT_TRUE(RequestDataObject(*Session, *again));
  // Requested into a new object, so the rows come from what the service kept and not from the
  // changed client copy.
  EXPECT_EQ(Rows(*again), rows) << "the next request shows it";
  EXPECT_EQ(again->GetList().GetItem(1).GetRevisionID().GetAsInteger(), 2);
  EXPECT_EQ(again->GetList().GetItem(1).GetReviewedByUserID().GetText(), "42");
}

// The flat instance's definitions of the seeded profile: safe names, two values, three attachment fields.
const char* ProfileDefinitionsXml =
    "<qn:schemafielddefinitions>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"9002\" schemafieldtypeid=\"0\" fieldname=\"Certification\"/>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"9003\" schemafieldtypeid=\"5\" fieldname=\"Employees\"/>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"9011\" schemafieldtypeid=\"11\" fieldname=\"Certificates\"/>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"9012\" schemafieldtypeid=\"11\" fieldname=\"Insurance\"/>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"9013\" schemafieldtypeid=\"11\" fieldname=\"SafetySheets\"/>"
    "</qn:schemafielddefinitions>";

// A document may have no current revision, and that shows as none instead of an id.
std::string ShownRevision(TQVSchemaInstanceDocument& document) {
  TQVSchemaInstanceDocumentRevision* current = document.GetCurrentRevision();
  return current == nullptr ? "none" : current->GetLibraryDocumentRevisionID().GetText();
}

// Gives one entry per document in list order, deleted documents included, so the positions can be
// used as indexes into the document list.
std::vector<std::string> Shown(TQVSchemaInstance& instance) {
  std::vector<std::string> shown;
  TQVSchemaInstanceDocumentList& documents = instance.GetDocuments();
  for (int i = 0; i < documents.Count(); ++i) shown.push_back(ShownRevision(documents.GetItem(i)));
  return shown;
}

// Covers two steps on one seeded instance: copying its values and files into the flat form, and
// then adding a revision to one attachment and reading it back after saving.
TEST_F(SchemaDocumentsService, AttachmentsAreFlattenedAndANewRevisionIsSaved) {
  auto instance = Make<TQVSchemaInstance>("<qn:schemainstance schemainstanceid=\"9101\"/>");
  ASSERT_TRUE(RequestDataObject(*Session, *instance));
  // Current; only a deleted one; two uncurrent ones; a deleted document; the insurance certificate.
  EXPECT_EQ(Shown(*instance), (std::vector<std::string>{"9142", "none", "9145", "9146", "9723"}));

  auto definitions = Make<TQVSchemaFieldDefinitions>(ProfileDefinitionsXml);
  auto quick = Make<TQVQuickSchemaInstance>("<qn:quickschemainstance schemainstanceid=\"9101\" hassafefieldnames=\"1\"/>");
  // The definitions supply the field types and names for the copy. With hassafefieldnames set,
  // attributes are named after the definition's id, so the certification is found under
  // Field_9002.
  quick->Assign(*instance, *definitions);
  EXPECT_EQ(quick->Parser().GetAttribute("Field_9002"), "ISO 9001:2015");
  EXPECT_EQ(quick->Parser().GetAttribute("Field_9003"), "240");
  std::vector<std::string> files;
  for (int i = 0; i < quick->GetDocuments().Count(); ++i) {
    TQVQuickSchemaInstanceDocument& file = quick->GetDocuments().GetItem(i);
    files.push_back(file.GetFieldName().GetText() + " " + file.GetFileName().GetText() + " " +
                    file.GetLibraryDocumentRevisionID().GetText() + " " + file.GetURL().GetText());
  }
  // Three of the five documents appear. The one without a current revision and the deleted one are
  // left out, and the insurance certificate belongs to no attachment field, so its entry starts
  // with an empty field name.
  EXPECT_EQ(files, (std::vector<std::string>{"Field_9011 iso9001-2025.pdf 9142 https://files.example/library/9142",
                                             "Field_9013 sds-coatings-rev2.pdf 9145 https://files.example/library/9145",
                                             " insurance-2027.pdf 9723 https://files.example/library/9723"}));

  // Index 2 is the document shown as 9145 above, which already has two revisions.
  TQVSchemaInstanceDocument& sheets = instance->GetDocuments().GetItem(2);
  TQVSchemaInstanceDocumentRevision& added = sheets.AddRevision();
  added.GetEffectiveTime().SetAsUTCDateTime(EncodeDate(2026, 4, 1));
  added.GetExpirationTime().SetAsUTCDateTime(EncodeDate(2027, 4, 1));
  added.GetLibraryDocumentRevision().GetFileName().SetAsString("sds-coatings-rev3.pdf");
  // The new revision has no id from the service yet, but it is still preferred to the saved ones.
  EXPECT_EQ(sheets.GetCurrentRevision(), &added) << "shown before it is saved";
  ASSERT_TRUE(added.Validate());
  ASSERT_TRUE(UpdateDataObject(*Session, *instance));

  auto again = Make<TQVSchemaInstance>("<qn:schemainstance schemainstanceid=\"9101\"/>");
  ASSERT_TRUE(RequestDataObject(*Session, *again));
  TQVSchemaInstanceDocument& saved = again->GetDocuments().GetItem(2);
  // The two seeded revisions and the new one; the new one is read at index 2 below.
  ASSERT_EQ(saved.GetRevisions().Count(), 3);
  TQVSchemaInstanceDocumentRevision& revision = saved.GetRevisions().GetItem(2);
  const std::string id = revision.GetLibraryDocumentRevisionID().GetText();
  int number = 0;
  ASSERT_TRUE(TryStrToInt(id, number)) << again->GetXML();
  // The exact id is up to the service; the test asks only that it lies above the seeded 9146.
  EXPECT_GT(number, 9146);
  TQVLibraryDocumentRevision& library = revision.GetLibraryDocumentRevision();
  // The attachment's revision and the library revision nested in it both store the id, and saving
  // has to set the two alike.
  EXPECT_EQ(library.GetLibraryDocumentRevisionID().GetText(), id) << "the same id on both elements";
  // The test set just a file name and two times, so the library document's id and the revision
  // number 3 were filled in without its help.
  EXPECT_EQ(library.GetLibraryDocumentID().GetText(), "9133");
  EXPECT_EQ(library.GetRevision().GetAsInteger(), 3);
  EXPECT_EQ(library.GetFileName().GetText(), "sds-coatings-rev3.pdf");
  EXPECT_EQ(ShownRevision(saved), id) << "the greatest id is shown once saved";
  // Saving the sheets must leave the first document's shown revision as it was.
  EXPECT_EQ(Shown(*again)[0], "9142");
}

}  // namespace
