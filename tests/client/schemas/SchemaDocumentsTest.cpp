// Attachment answers of schema instances (current revision, next number, validation), quick
// instances (Assign per field type, names, attachments, the completion status) and reviews.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "SchemaTestSupport.h"
#include "client/core/UnitQVDateTime.h"
#include "client/schemas/UnitQVQuickSchemaInstance.h"
#include "client/schemas/UnitQVSchemaInstance.h"
#include "client/schemas/UnitQVSchemaInstanceDocuments.h"
#include "client/schemas/UnitQVSchemaInstanceReviews.h"
#include "platform/rtl/SysUtils.h"

using namespace schema_test;

namespace {

// GoogleTest builds a new fixture object for each test, so the namespace scope is set up before
// the test body runs and released after it. The XML literals in this fixture's tests use the qn:
// prefix without declaring it, so new fixtures for such documents should derive from this one, as
// QuickInstances does.
class SchemaDocuments : public ::testing::Test {
protected:
  TNamespaceScope Namespaces;
};

// One revision entry: its id, the library revision's number and flags.
std::string Revision(const std::string& id, int number, bool current = false, bool deleted = false) {
  // The id goes on both the wrapper and the library revision inside it, but the number and the
  // flags sit on the inner element alone. A flag that is off is left out rather than written as 0.
  // Revision("5", 2) gives file2.pdf and a url ending in /5, texts the attachment test below
  // compares literally.
  return "<qn:schemainstancedocumentrevision librarydocumentrevisionid=\"" + id +
         "\"><qn:librarydocumentrevision librarydocumentrevisionid=\"" + id + "\" revision=\"" + IntToStr(number) +
         "\" filename=\"file" + IntToStr(number) + ".pdf\" url=\"https://files.example/" + id + "\"" +
         (current ? " iscurrent=\"1\"" : "") + (deleted ? " isdeleted=\"1\"" : "") +
         "/></qn:schemainstancedocumentrevision>";
}

// The ids are fixed: document 70, instance 7, field definition 11, library document 300. The extra
// text is spliced into the start tag straight after a closing quote, so it has to begin with a
// space. The revisions follow the library document in the order given, which matters for the case
// of equal ids.
std::string Document(const std::string& revisions, const std::string& extra = {}) {
  return "<qn:schemainstancedocument schemadocumentid=\"70\" schemainstanceid=\"7\" schemafielddefinitionid=\"11\" "
         "librarydocumentid=\"300\"" + extra + "><qn:librarydocument librarydocumentid=\"300\" name=\"Licence\"/>" +
         revisions + "</qn:schemainstancedocument>";
}

// The library revision number of the revision shown; -1 for none.
int ShownNumber(TQVSchemaInstanceDocument& document) {
  // A null pointer is the normal answer when no revision qualifies. The number is read through the
  // library revision, so the tables below expect revision numbers, not ids.
  TQVSchemaInstanceDocumentRevision* current = document.GetCurrentRevision();
  return current == nullptr ? -1 : current->GetLibraryDocumentRevision().GetRevision().GetAsInteger();
}

// The table fixes an order of precedence. An entry flagged iscurrent wins, whatever its id and
// even when deleted. Without one, a revision added on the client is taken, and otherwise the
// undeleted entry with the greatest id above 0, the first of them on a tie.
TEST_F(SchemaDocuments, CurrentRevision) {
  struct TCase {
    const char* Name;
    std::string Revisions;
    // Calls AddRevision before the lookup. The new revision is numbered one above the greatest
    // present, so with 1 and 2 in the document the expected answer is 3.
    bool AddOnClient;
    int Expected;  // library revision number, -1 none
  };
  // Ids and numbers differ on purpose, so that a mix-up shows. In the first case ids 3 and 5 carry
  // numbers 1 and 2: id 5 is the greater, so 2 is expected. In the iscurrent case the flag on id 3
  // outweighs id 5, so the answer is 1.
  const std::vector<TCase> cases = {
      {"greatest id when none is current", Revision("3", 1) + Revision("5", 2), false, 2},
      {"a deleted one is passed over", Revision("3", 1) + Revision("5", 2, false, true), false, 1},
      {"one added on the client comes first", Revision("3", 1) + Revision("5", 2), true, 3},
      {"only a deleted, uncurrent one: none", Revision("5", 1, false, true), false, -1},
      {"an iscurrent one wins over a greater id", Revision("3", 1, true) + Revision("5", 2), false, 1},
      {"iscurrent wins even when deleted", Revision("5", 2) + Revision("3", 1, true, true), false, 1},
      {"equal ids: the first", Revision("5", 1) + Revision("5", 2), false, 1},
      {"ids of 0 do not qualify", Revision("0", 1), false, -1},
      {"no revisions", "", false, -1},
  };
  for (const TCase& c : cases) {
    auto document = Make<TQVSchemaInstanceDocument>(Document(c.Revisions));
    if (c.AddOnClient) document->AddRevision();
    EXPECT_EQ(ShownNumber(*document), c.Expected) << c.Name;
  }
}

// The next number is the greatest existing one plus one, not the count plus one: 1 and 4 lead to
// 5, not 3. Deleted revisions take part as well, so the number of a deleted revision is not handed
// out a second time.
TEST_F(SchemaDocuments, NextRevisionNumberCountsDeletedOnes) {
  struct TCase {
    const char* Name;
    std::string Revisions;
    int Expected;
  };
  const std::vector<TCase> cases = {
      {"none", "", 1},
      {"1 and 4", Revision("3", 1) + Revision("5", 4), 5},
      {"4 deleted", Revision("3", 1) + Revision("5", 4, false, true), 5},
      {"out of order", Revision("5", 4) + Revision("3", 1), 5},
  };
  for (const TCase& c : cases) {
    auto document = Make<TQVSchemaInstanceDocument>(Document(c.Revisions));
    TQVSchemaInstanceDocumentRevision& added = document->AddRevision();
    // The library revision is reached through the new wrapper, and AddRevision must have filled
    // it: number, library document id 300 and a revision id are all expected without any further
    // call.
    TQVLibraryDocumentRevision& library = added.GetLibraryDocumentRevision();
    EXPECT_EQ(library.GetRevision().GetAsInteger(), c.Expected) << c.Name;
    EXPECT_EQ(library.GetLibraryDocumentID().GetText(), "300") << c.Name;
    EXPECT_TRUE(added.IsNew()) << c.Name;
    // The id is generated at run time, so the two texts are compared with each other instead of
    // with a literal.
    EXPECT_EQ(library.GetLibraryDocumentRevisionID().GetText(), added.GetLibraryDocumentRevisionID().GetText())
        << "one temporary id on both elements";
    // Comparing addresses proves two things at once: the new revision is appended at the end, and
    // the reference returned is the object the list holds, not a copy. Edits made through it
    // therefore reach the document.
    EXPECT_EQ(&document->GetRevisions().GetItem(document->GetRevisions().Count() - 1), &added) << c.Name;
  }
}

TEST_F(SchemaDocuments, WrappersCarryTheIdsAndAreKept) {
  // Both inner elements are left out here: the document has no library document and the revision
  // entry no library revision. The getters have to create them and pass on the outer ids, 300 and
  // 12.
  auto document = Make<TQVSchemaInstanceDocument>(
      "<qn:schemainstancedocument librarydocumentid=\"300\"><qn:schemainstancedocumentrevision "
      "librarydocumentrevisionid=\"12\"/></qn:schemainstancedocument>");
  TQVLibraryDocument& library = document->GetLibraryDocument();
  EXPECT_EQ(library.GetLibraryDocumentID().GetText(), "300") << "made when missing, with the document's id";
  // A second call must return the same object. If the getter built a new wrapper per call, a
  // reference kept by a caller, like the one above, would no longer be the one later callers work
  // on.
  EXPECT_EQ(&document->GetLibraryDocument(), &library);
  TQVSchemaInstanceDocumentRevision& revision = document->GetRevisions().GetItem(0);
  EXPECT_EQ(revision.GetLibraryDocumentRevision().GetLibraryDocumentRevisionID().GetText(), "12");
  EXPECT_EQ(&revision.GetLibraryDocumentRevision(), &revision.GetLibraryDocumentRevision());
}

TEST_F(SchemaDocuments, InstanceAddsDocumentsWithItsId) {
  // The instance starts without any id. A document needs its instance's id to refer to, so
  // AddDocument has to give the instance one before it can fill in the document.
  auto instance = Make<TQVSchemaInstance>("<qn:schemainstance/>");
  TQVSchemaInstanceDocument& document = instance->AddDocument();
  const std::string id = instance->GetSchemaInstanceID().GetText();
  EXPECT_TRUE(instance->GetSchemaInstanceID().IsTemporaryID()) << "a new instance gets a temporary id first";
  EXPECT_EQ(document.GetSchemaInstanceID().GetText(), id);
  EXPECT_EQ(instance->GetDocuments().Count(), 1);
  // The key change has to reach the children as well as the instance. Otherwise the document would
  // go on referring to a temporary id that its instance no longer has.
  instance->ChangeKeyValue(instance->GetSchemaInstanceID(), "81");
  EXPECT_EQ(document.GetSchemaInstanceID().GetText(), "81") << "the service's id replaces the temporary one";
}

// Validate returns true when the element passes and throws when it does not, so failing cases are
// run inside MessageOf, which hands back the exception's text for comparison. The same table type
// serves documents and revisions; a null Expected marks a case that must pass.
TEST_F(SchemaDocuments, ValidationMessages) {
  struct TCase {
    const char* Name;
    std::string Xml;
    const char* Expected;  // nullptr: passes
  };
  // Each failing case leaves out one thing and supplies what the others test. The third has an
  // instance and a field but no library document at all: the document's check goes on to the
  // library document, which has no name, and reports that one's message.
  const std::vector<TCase> documents = {
      {"no instance",
       "<qn:schemainstancedocument schemafielddefinitionid=\"11\"><qn:librarydocument name=\"L\"/>"
       "</qn:schemainstancedocument>",
       "No schema instance has been specified for this attachment."},
      {"no field",
       "<qn:schemainstancedocument schemainstanceid=\"7\"><qn:librarydocument name=\"L\"/></qn:schemainstancedocument>",
       "Please specify the profile field for this attachment."},
      {"the library document's own check",
       "<qn:schemainstancedocument schemainstanceid=\"7\" schemafielddefinitionid=\"11\"/>", "Please specify a name."},
      {"complete", Document(Revision("3", 1, true)), nullptr},
  };
  for (const TCase& c : documents) {
    auto document = Make<TQVSchemaInstanceDocument>(c.Xml);
    if (c.Expected == nullptr) {
      EXPECT_TRUE(document->Validate()) << c.Name;
    } else {
      EXPECT_EQ(MessageOf([&] { document->Validate(); }), c.Expected) << c.Name;
    }
  }
  // Only a pair of dates can fail, and only when the effective one is later. In the first case it
  // is one second later, 00:00:00 on 2 May against 23:59:59 on 1 May. Equal dates pass, and so
  // does either date alone.
  const std::vector<TCase> revisions = {
      {"effective after expiration",
       "<qn:schemainstancedocumentrevision effectivetime=\"2026-05-02T00:00:00\" expirationtime=\"2026-05-01T23:59:59\"/>",
       "The effective date must be before the expiration date."},
      {"equal dates", "<qn:schemainstancedocumentrevision effectivetime=\"2026-05-02T00:00:00\" "
                      "expirationtime=\"2026-05-02T00:00:00\"/>", nullptr},
      {"effective only", "<qn:schemainstancedocumentrevision effectivetime=\"2026-05-02T00:00:00\"/>", nullptr},
      {"expiration only", "<qn:schemainstancedocumentrevision expirationtime=\"2026-05-02T00:00:00\"/>", nullptr},
      {"in order", "<qn:schemainstancedocumentrevision effectivetime=\"2026-05-01T00:00:00\" "
                   "expirationtime=\"2026-05-02T00:00:00\"/>", nullptr},
  };
  for (const TCase& c : revisions) {
    auto revision = Make<TQVSchemaInstanceDocumentRevision>(c.Xml);
    if (c.Expected == nullptr) {
      EXPECT_TRUE(revision->Validate()) << c.Name;
    } else {
      EXPECT_EQ(MessageOf([&] { revision->Validate(); }), c.Expected) << c.Name;
    }
  }
}

// ---- Quick instances --------------------------------------------------------------------------------

const char* DefinitionsXml =
    "<qn:schemafielddefinitions>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"1\" schemafieldtypeid=\"0\" fieldname=\"Short\"/>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"2\" schemafieldtypeid=\"1\" fieldname=\"Long\"/>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"3\" schemafieldtypeid=\"2\" fieldname=\"Bit\"/>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"4\" schemafieldtypeid=\"3\" fieldname=\"Radio\">"
    "<qn:schemafielddefinitionoption schemafielddefinitionoptionid=\"41\" optionvalue=\"Red\"/></qn:schemafielddefinition>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"44\" schemafieldtypeid=\"4\" fieldname=\"Drop\">"
    "<qn:schemafielddefinitionoption schemafielddefinitionoptionid=\"441\" optionvalue=\"Blue\"/></qn:schemafielddefinition>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"5\" schemafieldtypeid=\"5\" fieldname=\"Int\"/>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"6\" schemafieldtypeid=\"6\" fieldname=\"Dec\"/>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"7\" schemafieldtypeid=\"7\" fieldname=\"When\"/>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"9\" schemafieldtypeid=\"9\" fieldname=\"List\">"
    "<qn:schemafielddefinitionoption schemafielddefinitionoptionid=\"91\" optionvalue=\"A\"/>"
    "<qn:schemafielddefinitionoption schemafielddefinitionoptionid=\"92\" optionvalue=\"B\"/></qn:schemafielddefinition>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"11\" schemafieldtypeid=\"11\" fieldname=\"Files\"/>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"12\" schemafieldtypeid=\"12\" fieldname=\"Seq\"/>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"42\" schemafieldtypeid=\"0\" fieldname=\"Colour\"/>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"60\" schemafieldtypeid=\"6\" fieldname=\"Rewritten\"/>"
    "</qn:schemafielddefinitions>";

// Deriving from SchemaDocuments brings in the namespace scope. Base members are constructed before
// SetUp runs and destroyed after the members of this class, so the scope covers the whole life of
// the definitions parsed here.
class QuickInstances : public SchemaDocuments {
protected:
  // The definitions are parsed afresh before each test, so a test may change them without
  // affecting another.
  void SetUp() override { Definitions = Make<TQVSchemaFieldDefinitions>(DefinitionsXml); }

  // The quick instance after Assign of an instance holding the values.
  std::unique_ptr<TQVQuickSchemaInstance> Assigned(const std::string& values, const std::string& quickXml =
                                                                                  "<qn:quickschemainstance/>") {
    // The source instance is local and is destroyed on return, so the tests read the quick
    // instance after its source is gone. What Assign writes must therefore stand on its own. The
    // definitions live on in the fixture, and without a quickXml argument the quick instance uses
    // plain field names.
    auto instance = Make<TQVSchemaInstance>("<qn:schemainstance schemainstanceid=\"7\">" + values + "</qn:schemainstance>");
    auto quick = Make<TQVQuickSchemaInstance>(quickXml);
    quick->Assign(*instance, *Definitions);
    return quick;
  }

  std::unique_ptr<TQVSchemaFieldDefinitions> Definitions;
};

// The definition id and the saved field type are separate arguments because they can disagree: the
// invalid cast test below stores type 5 under a definition of type 6. The rest is appended inside
// the tag and must start with a space.
std::string Value(const std::string& definition, const std::string& type, const std::string& rest = {}) {
  return "<qn:schemainstancevalue schemafielddefinitionid=\"" + definition + "\" schemafieldtypeid=\"" + type + "\"" +
         rest + "/>";
}

// Each case assigns one value to a quick instance whose attribute already reads "old". That way a
// written, a removed and an untouched attribute can be told apart.
TEST_F(QuickInstances, AssignWritesEachFieldByItsDefinitionsType) {
  // With a comma for decimals and a point for thousands, the saved text 1234.5 would be misread or
  // rewritten if the user's format were applied. The decimal case passes only if values are read
  // and written with a point whatever the locale.
  TFormatSettings comma = FormatSettings();
  comma.DecimalSeparator = ',';
  comma.ThousandSeparator = '.';
  const TFormatSettingsScope scope(comma);
  // Berlin is one hour ahead of UTC in early March, so 23:30 on the 4th would turn into 00:30 on
  // the 5th if the date were converted to local time. The case expects the text unchanged.
  SetLocalTimeZone("Europe/Berlin");
  struct TCase {
    const char* Name;
    std::string Values;
    const char* Attribute;
    std::optional<std::string> Expected;  // nullopt: the attribute is removed
  };
  // Choice fields write the option's text, looked up by its id in the definition: 41 gives Red. A
  // check list joins the ticked texts with a comma and a space in the order of the value's
  // entries, so 92 before 91 gives "B, A". A tick flagged deleted does not count, and with no
  // other the list is empty and its attribute goes. A check box at 0 still writes 0.
  const std::vector<TCase> cases = {
      {"short text", Value("1", "0", " shorttextvalue=\"abc\""), "Short", "abc"},
      {"an empty text removes the attribute", Value("1", "0", " shorttextvalue=\"\""), "Short", std::nullopt},
      {"long text", Value("2", "1", " longtextvalue=\"line\""), "Long", "line"},
      {"check box 0 writes 0", Value("3", "2", " bitvalue=\"0\""), "Bit", "0"},
      {"check box 1", Value("3", "2", " bitvalue=\"1\""), "Bit", "1"},
      {"radio group: the option's text", Value("4", "3", " schemafielddefinitionoptionid=\"41\""), "Radio", "Red"},
      {"dropdown box: the option's text", Value("44", "4", " schemafielddefinitionoptionid=\"441\""), "Drop", "Blue"},
      {"integer", Value("5", "5", " integervalue=\"-42\""), "Int", "-42"},
      {"decimal with . under a comma locale", Value("6", "6", " decimalvalue=\"1234.5\""), "Dec", "1234.5"},
      {"date in UTC", Value("7", "7", " datevalue=\"2026-03-04T23:30:00\""), "When", "2026-03-04T23:30:00"},
      {"check list: ticked texts",
       "<qn:schemainstancevalue schemafielddefinitionid=\"9\" schemafieldtypeid=\"9\">"
       "<qn:schemainstanceoptionvalue schemafielddefinitionoptionid=\"92\"/>"
       "<qn:schemainstanceoptionvalue schemafielddefinitionoptionid=\"91\"/></qn:schemainstancevalue>",
       "List", "B, A"},
      {"an empty check list removes",
       "<qn:schemainstancevalue schemafielddefinitionid=\"9\" schemafieldtypeid=\"9\">"
       "<qn:schemainstanceoptionvalue schemafielddefinitionoptionid=\"92\" isdeleted=\"1\"/></qn:schemainstancevalue>",
       "List", std::nullopt},
      {"sequence: raw text", Value("12", "12", " shorttextvalue=\"S-0007\""), "Seq", "S-0007"},
      {"a value without definition leaves attributes alone", Value("404", "0", " shorttextvalue=\"x\""), "Short",
       "old"},
  };
  for (const TCase& c : cases) {
    auto quick = Assigned(c.Values, std::string("<qn:quickschemainstance ") + c.Attribute + "=\"old\"/>");
    const std::string text = quick->Parser().GetAttribute(c.Attribute);
    if (c.Expected) {
      EXPECT_EQ(text, *c.Expected) << c.Name;
    } else {
      // The XML is searched for the name followed by an equals sign, so an attribute left in place
      // with an empty value fails the case too.
      EXPECT_EQ(quick->GetXML().find(std::string(c.Attribute) + "="), std::string::npos) << c.Name << ": " << quick->GetXML();
    }
  }
  // The zone was set by a plain call and not by a scope object, so it has to be reset here or it
  // would carry over into later tests. EXPECT failures do not leave the function, so this line is
  // still reached after a failed case.
  SetLocalTimeZone("");
}

// Three routes must agree on one attribute name: the one Assign writes to, the one reported for a
// definition, and the one its value property reads. With hassafefieldnames the name is Field_ plus
// the definition id, so 42 gives Field_42; without it, it is the field name itself.
TEST_F(QuickInstances, SafeAndPlainNames) {
  struct TCase {
    const char* Name;
    const char* QuickXml;
    const char* Attribute;
  };
  const std::vector<TCase> cases = {
      {"safe names by definition id", "<qn:quickschemainstance hassafefieldnames=\"1\"/>", "Field_42"},
      {"plain names by field name", "<qn:quickschemainstance/>", "Colour"},
  };
  for (const TCase& c : cases) {
    auto quick = Assigned(Value("42", "0", " shorttextvalue=\"Green\""), c.QuickXml);
    EXPECT_EQ(quick->Parser().GetAttribute(c.Attribute), "Green") << c.Name;
    TQVSchemaFieldDefinition& definition = *Definitions->FindByID("42");
    EXPECT_EQ(quick->GetAttributeNameForDefinition(definition), c.Attribute) << c.Name;
    EXPECT_EQ(quick->GetValuePropertyForDefinition(definition)->GetText(), "Green") << c.Name;
  }
  // The static form takes the id, the field name and the flag directly, so a name can be worked
  // out without a quick instance.
  EXPECT_EQ(TQVQuickSchemaInstance::MakeAttributeName("42", "Colour", true), "Field_42");
  EXPECT_EQ(TQVQuickSchemaInstance::MakeAttributeName("42", "Colour", false), "Colour");
}

// The property's class follows the definition's type: 2 gives a boolean, 5 an integer, 6 a float,
// 7 a date and 9 a string. The getter returns a common base, so the casts are what check the
// class.
TEST_F(QuickInstances, ValuePropertiesFollowTheFieldType) {
  auto quick = Assigned(Value("3", "2", " bitvalue=\"1\"") + Value("5", "5", " integervalue=\"8\"") +
                        Value("6", "6", " decimalvalue=\"2.25\"") + Value("7", "7", " datevalue=\"2026-03-04T10:00:00\"") +
                        Value("42", "0", " shorttextvalue=\"Green\""));
  EXPECT_TRUE(dynamic_cast<TQVBooleanProperty*>(quick->GetValuePropertyForDefinition(*Definitions->FindByID("3")))
                  ->GetAsBoolean());
  EXPECT_EQ(dynamic_cast<TQVIntegerProperty*>(quick->GetValuePropertyForDefinition(*Definitions->FindByID("5")))
                ->GetAsInteger(), 8);
  EXPECT_DOUBLE_EQ(dynamic_cast<TQVFloatProperty*>(quick->GetValuePropertyForDefinition(*Definitions->FindByID("6")))
                       ->GetAsFloat(), 2.25);
  EXPECT_NE(dynamic_cast<TQVDateTimeProperty*>(quick->GetValuePropertyForDefinition(*Definitions->FindByID("7"))),
            nullptr);
  // No value was assigned for definition 9, yet a property of the right class is still expected,
  // so callers can ask for a field that is not filled in.
  EXPECT_NE(dynamic_cast<TQVStringProperty*>(quick->GetValuePropertyForDefinition(*Definitions->FindByID("9"))), nullptr);
  // Here the property is fetched by attribute name, without going through a definition.
  EXPECT_EQ(quick->GetStringAttribute("Colour").GetAsString(), "Green");
}

TEST_F(QuickInstances, AValueKeptFromAnEarlierTypeRaisesTheInvalidCast) {
  // Definition 60 was rewritten as numeric after the value was saved as an integer.
  auto instance = Make<TQVSchemaInstance>("<qn:schemainstance>" + Value("1", "0", " shorttextvalue=\"kept\"") +
                                          Value("60", "5", " integervalue=\"7\"") + "</qn:schemainstance>");
  // Made outside the Assigned helper so that it outlives the exception and its contents can be
  // checked afterwards.
  auto quick = Make<TQVQuickSchemaInstance>("<qn:quickschemainstance/>");
  // The values are worked through in order: Short is written first, then the integer value meets
  // the numeric definition and the cast fails. A caller that catches this holds a partly filled
  // quick instance.
  EXPECT_EQ(MessageOf<EInvalidCast>([&] { quick->Assign(*instance, *Definitions); }), "Invalid class typecast");
  EXPECT_EQ(quick->Parser().GetAttribute("Short"), "kept") << "nothing is rolled back";
}

TEST_F(QuickInstances, AttachmentsListOnlyUndeletedDocumentsWithACurrentRevision) {
  // Of the four documents, the first has no flagged revision, so the greater id 5 is listed.
  // Document 301 has just a deleted revision and 302 is itself deleted, although its revision is
  // current; both drop out. Document 303 stays even though its field 404 has no definition, with
  // an empty field name.
  const std::string documents =
      Document(Revision("3", 1) + Revision("5", 2)) +
      "<qn:schemainstancedocument schemafielddefinitionid=\"11\" librarydocumentid=\"301\">"
      "<qn:librarydocument librarydocumentid=\"301\"/>" + Revision("8", 1, false, true) +
      "</qn:schemainstancedocument>"
      "<qn:schemainstancedocument schemafielddefinitionid=\"11\" librarydocumentid=\"302\">"
      "<qn:librarydocument librarydocumentid=\"302\" isdeleted=\"1\"/>" + Revision("9", 1, true) +
      "</qn:schemainstancedocument>"
      "<qn:schemainstancedocument schemafielddefinitionid=\"404\" librarydocumentid=\"303\">"
      "<qn:librarydocument librarydocumentid=\"303\"/>" + Revision("10", 3, true) + "</qn:schemainstancedocument>";
  // Safe names are switched on, so the attachment's field shows as Field_11 and not as Files. The
  // stale entry is there to prove that Assign clears the existing list before filling it.
  auto quick = Assigned(documents,
                        "<qn:quickschemainstance hassafefieldnames=\"1\"><qn:quickschemadocument filename=\"stale.txt\"/>"
                        "</qn:quickschemainstance>");
  struct TRow {
    std::string FieldName, FileName, RevisionId, Url;
    // The defaulted operator compares member by member, which lets the whole row lists be compared
    // in one expression below.
    bool operator==(const TRow&) const = default;
  };
  std::vector<TRow> rows;
  TQVQuickSchemaInstanceDocumentList& list = quick->GetDocuments();
  for (int i = 0; i < list.Count(); ++i) {
    TQVQuickSchemaInstanceDocument& d = list.GetItem(i);
    rows.push_back({d.GetFieldName().GetText(), d.GetFileName().GetText(), d.GetLibraryDocumentRevisionID().GetText(),
                    d.GetURL().GetText()});
  }
  const std::vector<TRow> expected = {
      {"Field_11", "file2.pdf", "5", "https://files.example/5"},
      {"", "file3.pdf", "10", "https://files.example/10"},
  };
  EXPECT_EQ(rows.size(), expected.size()) << quick->GetXML();
  EXPECT_TRUE(rows == expected) << quick->GetXML();
  EXPECT_EQ(quick->GetXML().find("stale.txt"), std::string::npos) << "the old list is replaced";
}

TEST_F(QuickInstances, AFieldNameThatIsNoXMLNameIsLeftOut) {
  struct TCase {
    const char* FieldName;
    bool Written;
  };
  // The first names cannot stand as a plain attribute name: a space, brackets, a leading digit, a
  // colon, nothing at all, a quote. The next four are well-formed but already have a meaning on
  // the element, so a field of that name would overwrite it. Letters outside ASCII are accepted,
  // as are digits, hyphens and points after the first character.
  const std::vector<TCase> cases = {
      {"Bad name", false}, {"Price (EUR)", false}, {"1st", false},  {"a:b", false},   {"", false},
      {"a\"b", false},     {"schemainstanceid", false}, {"xmlns", false}, {"modified", false}, {"deleted", false},
      {"Straße", true},    {"ok_name-2.x", true},
  };
  for (const TCase& c : cases) {
    auto definitions = Make<TQVSchemaFieldDefinitions>(
        std::string("<qn:schemafielddefinitions><qn:schemafielddefinition schemafielddefinitionid=\"1\" "
                    "schemafieldtypeid=\"0\"/></qn:schemafielddefinitions>"));
    // The name is set through the property and not in the literal, so a quote in it needs no
    // escaping there.
    definitions->FindByID("1")->GetFieldName().SetAsString(c.FieldName);
    auto instance = Make<TQVSchemaInstance>("<qn:schemainstance>" + Value("1", "0", " shorttextvalue=\"v\"") +
                                            Value("12", "12", " shorttextvalue=\"s\"") + "</qn:schemainstance>");
    auto quick = Make<TQVQuickSchemaInstance>("<qn:quickschemainstance schemainstanceid=\"7\"/>");
    quick->Assign(*instance, *definitions);
    const std::string xml = quick->GetXML();
    // Parsing the result again shows that no field name has broken the markup.
    EXPECT_NO_THROW(LoadXML(xml)) << c.FieldName << ": " << xml;
    EXPECT_EQ(quick->GetSchemaInstanceID().GetText(), "7") << c.FieldName;
    // The attribute may have any name, so the search is for the value instead. The second value,
    // for definition 12, has no definition in this short list and does not come into it.
    EXPECT_EQ(xml.find("=\"v\"") != std::string::npos, c.Written) << c.FieldName << ": " << xml;
    EXPECT_EQ(quick->Parser().GetAttribute("deleted"), "") << c.FieldName;
    if (c.Written) EXPECT_EQ(quick->Parser().GetAttribute(c.FieldName), "v");
  }
}

// ---- Status texts and reviews -----------------------------------------------------------------------

TEST_F(SchemaDocuments, StatusTextsAreTheLiteralsDefaults) {
  // The same number means different things in the two lists: 0 is Assigned as a completion status
  // and Verified as a review status. An absent number and an unknown one such as 7 both give an
  // empty text, not an error.
  struct TCase {
    const char* Attribute;  // nullptr: absent
    const char* Completion;
    const char* Review;
  };
  const std::vector<TCase> cases = {
      {"0", "Assigned", "Verified"}, {"1", "Saved", "Unverified"}, {"2", "Submitted", "Rejected"},
      {nullptr, "", ""},             {"7", "", ""},
  };
  for (const TCase& c : cases) {
    const std::string attribute = c.Attribute ? std::string(" reviewstatusid=\"") + c.Attribute + "\"" : std::string();
    auto value = Make<TQVSchemaInstanceReviewValue>("<qn:schemainstancereviewvalue" + attribute + "/>");
    EXPECT_EQ(value->GetReviewStatusID().GetDisplayText(), c.Review) << (c.Attribute ? c.Attribute : "absent");
    // The property is fetched before the attribute is written, so its text has to be worked out
    // from the element at the time of the call. The review value merely serves as an element to
    // hang the completion status on.
    auto& status = value->GetPropertyNoDefault<TQVSchemaInstanceCompletionStatusProperty>("completionstatusid");
    value->Parser().SetAttribute("completionstatusid", c.Attribute ? c.Attribute : "");
    EXPECT_EQ(status.GetDisplayText(), c.Completion) << (c.Attribute ? c.Attribute : "absent");
  }
}

TEST_F(SchemaDocuments, AddReviewValueCarriesTheNewReviewsTemporaryId) {
  auto reviews = Make<TQVSchemaInstanceReviews>("<qn:schemainstancereviews/>");
  TQVSchemaInstanceReview& review = reviews->AddReview();
  review.GetSchemaInstanceID().SetAsString("7");
  // This reference is used again after a second value has been added, so adding to the list must
  // leave existing items where they are.
  TQVSchemaInstanceReviewValue& first = review.AddReviewValue();
  first.GetSchemaFieldDefinitionID().SetAsString("1");
  first.GetReviewStatusID().SetValue(srsVerified);
  TQVSchemaInstanceReviewValue& second = review.AddReviewValue();
  EXPECT_TRUE(review.GetSchemaInstanceReviewID().IsTemporaryID());
  EXPECT_EQ(first.GetSchemaInstanceReviewID().GetText(), review.GetSchemaInstanceReviewID().GetText());
  EXPECT_EQ(second.GetSchemaInstanceReviewID().GetText(), review.GetSchemaInstanceReviewID().GetText());
  EXPECT_EQ(review.GetReviewValues().Count(), 2);
  EXPECT_EQ(reviews->GetList().Count(), 1);
  EXPECT_EQ(&reviews->GetList().GetItem(0), &review);

  // The key change must reach both values, or they would go on naming the temporary review id. The
  // status set earlier has to survive it, as the last check shows.
  review.ChangeKeyValue(review.GetSchemaInstanceReviewID(), "501");
  EXPECT_EQ(first.GetSchemaInstanceReviewID().GetText(), "501");
  EXPECT_EQ(second.GetSchemaInstanceReviewID().GetText(), "501");
  EXPECT_EQ(first.GetReviewStatusID().GetDisplayText(), "Verified");
}

}  // namespace
