// The award of a project: its lazily made collections, totals and savings, the detail of an
// attendee, the checks of each object, documents and their names, and the award saved with its
// project against the stand-in service and read back.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQVUsers.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/projects/UnitQVProject.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/projects/ProjectsTestSupport.h"

namespace {

using namespace projects_test;


// The attributes argument replaces the default text as a whole. It has to begin with a space, and
// a caller who still wants the award's id must repeat it, as the totals test does.
std::unique_ptr<TQVEventAward> Award(const std::string& inner, const std::string& attributes = " eventawardid=\"7\"") {
  return TQVDataObjectFactory::CreateObjectFromXML<TQVEventAward>(
      "<qn:eventaward " + Qn + attributes + ">" + inner + "</qn:eventaward>", true);
}

// An empty amount leaves the attribute out altogether, which is the case of an attendee without an
// amount. The element declares no namespace of its own and is therefore usable only inside the XML
// that Award builds. Its award id is the 7 that Award gives by default.
std::string Detail(const std::string& attendee, const std::string& amount, bool deleted = false,
                   const std::string& id = {}) {
  std::string xml = "<qn:eventawarddetail eventawardid=\"7\" eventattendeeid=\"" + attendee + "\"";
  if (!amount.empty()) xml += " awardamount=\"" + amount + "\"";
  if (deleted) xml += " isdeleted=\"1\"";
  if (!id.empty()) xml += " eventawarddetailid=\"" + id + "\"";
  return xml + "/>";
}

std::string Details(const std::string& inner) { return "<qn:eventawarddetails>" + inner + "</qn:eventawarddetails>"; }

using EventAward = TDataObjectTest;

}  // namespace

TEST_F(EventAward, CollectionsAreMadeOnFirstUseWithTheAwardsId) {
  // The lambdas state the base class as their return type, so that three unrelated getters fit one
  // function type and the reference still points at the award's own collection.
  struct TCase {
    const char* Element;
    std::function<TQVDataObject&(TQVEventAward&)> Get;
  } cases[] = {
      {"qn:eventawarddetails", [](TQVEventAward& a) -> TQVDataObject& { return a.GetDetails(); }},
      {"qn:eventawarddocuments", [](TQVEventAward& a) -> TQVDataObject& { return a.GetDocuments(); }},
      {"qn:eventawardnotes", [](TQVEventAward& a) -> TQVDataObject& { return a.GetNotes(); }},
  };
  for (const TCase& c : cases) {
    // A new award for each row, so that the first child found below can only be the collection
    // this row asked for.
    auto award = Award("");
    TQVDataObject& collection = c.Get(*award);
    // Asking twice must give the same object; a second one over the same XML would let two callers
    // hold different states.
    EXPECT_EQ(&c.Get(*award), &collection) << c.Element;
    // Reading the award's XML shows that the collection's element was added to the award itself
    // and is not just an object in memory.
    const TXMLNode child = LoadXML(award->GetXML()).FirstChild();
    EXPECT_EQ(child.NodeName(), c.Element);
    EXPECT_EQ(child.GetAttribute("eventawardid"), "7") << c.Element;
  }
  // Starting at -1 shows that the total is set to 0 even when the method answers false.
  Extended total = -1;
  EXPECT_FALSE(Award("")->GetDetailsTotal(total));
  EXPECT_EQ(total, 0);

  // The project's award carries the project's id; new items carry the award's id and get an
  // identity only when it is first read.
  auto project = TQVDataObjectFactory::CreateObjectFromXML<TQVProject>("<qn:event " + Qn + " internaleventid=\"101\"/>", true);
  TQVEventAward& award = project->GetAward();
  EXPECT_EQ(award.GetInternalEventID().GetAsString(), "101");
  // The id is set before the collections are first used, since they and their new items take it
  // over from the award.
  award.GetEventAwardID().SetAsString("9");
  TQVEventAwardDetail& detail = award.GetDetails().NewDetail();
  TQVEventAwardDocument& document = award.GetDocuments().NewDocument();
  TQVEventAwardNote& note = award.GetNotes().NewNote();
  EXPECT_EQ(detail.GetEventAwardID().GetAsString(), "9");
  EXPECT_EQ(document.GetEventAwardID().GetAsString(), "9");
  EXPECT_EQ(note.GetEventAwardID().GetAsString(), "9");
  // HasValue must not itself bring the identity into being, so it is asked before anything reads
  // the id's value.
  EXPECT_FALSE(detail.GetEventAwardDetailID().HasValue());
  EXPECT_TRUE(detail.IsNew());
  EXPECT_EQ(award.GetDetails().GetList().Count(), 1);
  // The award, detail, document and note references above belong to objects made before this call,
  // so the next line starts again from the project.
  project->ClearCache();
  EXPECT_EQ(project->GetAward().GetDetails().GetList().Count(), 1) << "built again over the same XML";
}

TEST_F(EventAward, DetailsTotalAndSavings) {
  // Award holds extra attributes for the award element and Details the XML of its details. A
  // Savings of -1 stands for the starting value left alone, unlike the total, which becomes 0 when
  // there is none.
  struct TCase {
    const char* Name;
    std::string Award;
    std::string Details;
    bool HasTotal;
    double Total;
    double Original;
    bool HasSavings;
    double Savings;
  } cases[] = {
      {"one deleted", "", Detail("1", "100") + Detail("2", "50", true), true, 100, 1000, true, 900},
      {"without amounts", "", Detail("1", "") + Detail("2", ""), false, 0, 1000, false, -1},
      {"totalaward wins", " totalaward=\"800\"", Detail("1", "300") + Detail("2", "400"), true, 700, 1000, true, 200},
      {"details when no totalaward", "", Detail("1", "300") + Detail("2", "400"), true, 700, 1000, true, 300},
      {"neither", "", "", false, 0, 1000, false, -1},
      {"decimals", "", Detail("1", "0.1") + Detail("2", "0.2"), true, 0.3, 1, true, 0.7},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto award = Award(Details(c.Details), " eventawardid=\"7\"" + c.Award);
    // In the first row only 100 counts, as the 50 is deleted, and 1000 - 100 gives 900. With
    // totalaward 800 the details still add up to 700, but the savings are 1000 - 800 = 200: the
    // award's own figure goes before the sum.
    Extended total = -1;
    EXPECT_EQ(award->GetDetailsTotal(total), c.HasTotal);
    // A tolerance is needed because 0.1 and 0.2 have no exact binary form.
    EXPECT_NEAR(total, c.Total, 1e-12);
    Extended savings = -1;
    EXPECT_EQ(award->GetSavings(c.Original, savings), c.HasSavings);
    EXPECT_NEAR(savings, c.Savings, 1e-12) << "unchanged when there is nothing to compare";
  }

  // A project without originalvalue whose lots are priced in other currencies: the items' value
  // (in the project's currency) against the award.
  auto project = TQVDataObjectFactory::CreateObjectFromXML<TQVProject>(
      "<qn:event " + Qn + " internaleventid=\"101\"><qn:eventsettings><qn:eventsetting name=\"currencyid\" "
      "settingvalue=\"1\"/></qn:eventsettings><qn:lots><qn:lot currencyid=\"2\"><qn:items><qn:item originalprice=\"10\" "
      "quantity=\"50\"/></qn:items></qn:lot><qn:lot currencyid=\"1\"><qn:items><qn:item originalprice=\"5\" "
      "quantity=\"100\"/></qn:items></qn:lot></qn:lots><qn:eventaward eventawardid=\"7\">" +
          Details(Detail("1", "600")) + "</qn:eventaward></qn:event>",
      true);
  EXPECT_TRUE(project->HasForeignCurrencyLots());
  EXPECT_FALSE(project->GetOriginalValue().HasValue());
  Extended original = 0;
  // The items come to 10 x 50 + 5 x 100 = 1000, with the first lot's price taken as it stands
  // despite its other currency. Less the award of 600 this leaves 400.
  ASSERT_TRUE(project->GetItemsOriginalValue(original));
  Extended savings = 0;
  ASSERT_TRUE(project->GetAward().GetSavings(original, savings));
  EXPECT_DOUBLE_EQ(savings, 400);
}

TEST_F(EventAward, TheDetailOfAnAttendee) {
  // Attendee 5 has a deleted detail ahead of a live one, so both the order of the search and the
  // treatment of deleted details can be seen.
  auto award = Award(Details(Detail("5", "1", true, "d1") + Detail("6", "2", false, "d2") + Detail("5", "3", false, "d3")));
  TQVEventAwardDetails& details = award->GetDetails();
  // The first match in document order wins. With deleted details included that is d1 for attendee
  // 5; without them the search goes on to d3.
  struct TCase {
    int Attendee;
    bool IncludeDeleted;
    const char* Expected;  // the detail's id, "" for none
  } cases[] = {
      {5, false, "d3"}, {5, true, "d1"}, {6, false, "d2"}, {7, true, ""},
  };
  for (const TCase& c : cases) {
    TQVEventAwardDetail* found = details.FindByAttendee(c.Attendee, c.IncludeDeleted);
    EXPECT_EQ(found ? found->GetEventAwardDetailID().GetAsString() : std::string(), c.Expected)
        << c.Attendee << " " << c.IncludeDeleted;
  }
  EXPECT_TRUE(award->HasDetailForAttendee(5));
  EXPECT_FALSE(Award(Details(Detail("5", "1", true)))->HasDetailForAttendee(5)) << "only a deleted detail";
  // An attendee id that is no number is not skipped as a mismatch: the conversion error reaches
  // the caller.
  EXPECT_EQ(ErrorOf([] { Award(Details(Detail("x", "1")))->GetDetails().FindByAttendee(5, false); }),
            "'x' is not a valid integer value");
}

TEST_F(EventAward, ChecksInTheirOrder) {
  // Each row builds its object inside the function, so ErrorOf also catches an error raised while
  // building. The award checks its own project first and then its details, including the one
  // marked as deleted. A detail asks for its award before its attendee.
  struct TCase {
    const char* Name;
    std::function<void()> Validate;
    const char* Error;
  } cases[] = {
      {"award without project", [] { Award("", "")->Validate(); }, "Please specify an internal event ID."},
      {"award's detail", [] { Award(Details("<qn:eventawarddetail eventattendeeid=\"1\" isdeleted=\"1\"/>"), " internaleventid=\"1\"")->Validate(); },
       "Please specify an event award ID."},
      {"award passes", [] { Award(Details(Detail("1", "5")), " internaleventid=\"1\"")->Validate(); }, ""},
      {"detail without award", [] { Award(Details("<qn:eventawarddetail/>"))->GetDetails().GetList().GetItem(0).Validate(); },
       "Please specify an event award ID."},
      {"detail without attendee",
       [] { Award(Details("<qn:eventawarddetail eventawardid=\"7\"/>"))->GetDetails().GetList().GetItem(0).Validate(); },
       "Please specify an attendee."},
  };
  for (const TCase& c : cases) EXPECT_EQ(ErrorOf(c.Validate), c.Error) << c.Name;

  // Either external field, the text as well as the address, clashes with a library document. For a
  // link the text alone does not suffice, since nothing could be opened; the address has to be
  // there.
  struct TDocument {
    const char* Attributes;
    const char* Error;
  } documents[] = {
      {"librarydocumentid=\"3\" externallinkurl=\"https://x\"", SErrorDocumentInternalAndExternal},
      {"librarydocumentid=\"3\" externallinktext=\"Quote\"", SErrorDocumentInternalAndExternal},
      {"externallinktext=\"Quote\"", SErrorDocumentNotDefined},
      {"", SErrorDocumentNotDefined},
      {"librarydocumentid=\"3\"", ""},
      {"externallinkurl=\"https://x\" externallinktext=\"Quote\"", ""},
  };
  for (const TDocument& d : documents) {
    auto document = TQVDataObjectFactory::CreateObjectFromXML<TQVEventAwardDocument>(
        "<qn:eventawarddocument " + Qn + " " + d.Attributes + "/>", true);
    // The constants are texts to be translated for the class. An empty one means that no error is
    // expected and must not go through the translation.
    const std::string expected = *d.Error ? Translate("TQVEventAwardDocument", d.Error) : std::string();
    EXPECT_EQ(ErrorOf([&] { document->Validate(); }), expected) << d.Attributes;
  }

  // A new note: the award, then the submitter, then the text.
  auto award = Award("");
  // A note made by the award already has the award's id, so its first complaint is the submitter.
  // The check for the award itself needs a note created outside any award.
  TQVEventAwardNote& note = award->GetNotes().NewNote();
  auto bare = TQVDataObjectFactory::CreateObjectFromXML<TQVEventAwardNote>("<qn:eventawardnote " + Qn + "/>", true);
  EXPECT_EQ(ErrorOf([&] { bare->Validate(); }), "Please specify an event award ID.");
  EXPECT_EQ(ErrorOf([&] { note.Validate(); }), "Please specify a submitter for this note.");
  auto user = TQVDataObjectFactory::CreateObjectFromXML<TQVUser>(
      "<qn:user " + Qn + " userid=\"42\" firstname=\"Tess\" lastname=\"Tester\" companyname=\"Buyer Ltd\"/>", true);
  // One call fills the user's id, both names and the company, as the comparison at the end shows.
  // Validation then moves on to the contents.
  note.SetSubmitter(*user);
  EXPECT_EQ(ErrorOf([&] { note.Validate(); }), "Please specify the contents of the note.");
  note.GetNotes().SetAsString("Signed.<br />Filed.");
  EXPECT_EQ(ErrorOf([&] { note.Validate(); }), "");
  EXPECT_EQ(note.GetUserID().GetAsString() + "|" + note.GetFirstName().GetAsString() + "|" +
                note.GetLastName().GetAsString() + "|" + note.GetCompanyName().GetAsString(),
            "42|Tess|Tester|Buyer Ltd");
}

TEST_F(EventAward, DocumentsAndTheirNames) {
  // The first document is a link and the second refers to a library document, so the two kinds lie
  // side by side in one collection.
  auto award = Award("<qn:eventawarddocuments><qn:eventawarddocument eventawarddocumentid=\"1\" externallinktext=\"Letter\" "
                     "externallinkurl=\"https://x\"/><qn:eventawarddocument eventawarddocumentid=\"2\" librarydocumentid=\"5\">"
                     "<qn:librarydocument librarydocumentid=\"5\" name=\"Contract\"/></qn:eventawarddocument>"
                     "</qn:eventawarddocuments>");
  TQVEventAwardDocument& link = award->GetDocuments().GetList().GetItem(0);
  TQVEventAwardDocument& internal = award->GetDocuments().GetList().GetItem(1);
  EXPECT_FALSE(link.IsInternalDocument());
  EXPECT_EQ(link.GetInternalDocument(), nullptr);
  // The addresses are compared because the display name is no copy: for a link it is the link text
  // property itself, so setting one sets the other.
  EXPECT_EQ(&link.GetDisplayNameProperty(), &link.GetExternalLinkText());
  link.GetDisplayNameProperty().SetAsString("Quote");
  EXPECT_EQ(link.GetExternalLinkText().GetAsString(), "Quote");
  EXPECT_EQ(link.GetExternalLinkURL().GetAsString(), "https://x") << "only the text changes";
  // The path leads from the award through its collection to the first document's children. Asking
  // a link for its internal document or its name must leave no empty library element behind, as
  // that would make the link look internal.
  EXPECT_FALSE(SelectNode(LoadXML(award->GetXML()), "*/*[1]/*")) << "a link gets no library document";

  ASSERT_NE(internal.GetInternalDocument(), nullptr);
  EXPECT_EQ(internal.GetDisplayNameProperty().GetAsString(), "Contract");
  // For an internal document the name belongs to the library document, so the change is made there
  // and the reference by id stays as it was.
  internal.GetDisplayNameProperty().SetAsString("Signed contract");
  EXPECT_EQ(internal.GetLibraryDocument().GetName().GetAsString(), "Signed contract");
  EXPECT_EQ(internal.GetLibraryDocumentID().GetAsString(), "5") << "a stored library document keeps its id";

  // A new document becomes internal by getting its library document.
  TQVEventAwardDocument& added = award->GetDocuments().NewDocument();
  // Asked before GetLibraryDocument, because that call creates the library document and thereby
  // changes the answer.
  EXPECT_FALSE(added.IsInternalDocument());
  TQVLibraryDocument& library = added.GetLibraryDocument();
  EXPECT_EQ(library.GetLibraryDocumentTypeID().GetAsInteger(), 15);
  EXPECT_TRUE(added.IsInternalDocument());
  // Both ends carry the same temporary id, which keeps the reference intact until the document is
  // stored.
  EXPECT_EQ(added.GetLibraryDocumentID().GetAsString(), library.GetLibraryDocumentID().GetAsString());
  EXPECT_TRUE(added.GetLibraryDocumentID().IsTemporaryID());
}

TEST_F(EventAward, RegisteredInOrderAndSavedWithItsProject) {
  RegisterProjectDataObjects();
  const char* const elements[] = {"qn:eventaward",         "qn:eventawarddetail",    "qn:eventawarddetails",
                                  "qn:eventawarddocument", "qn:eventawarddocuments", "qn:eventawardnote",
                                  "qn:eventawardnotes"};
  // Starting at -1 obliges the first element to have an index of 0 or more, and each later one
  // must lie beyond the one before it.
  int previous = -1;
  for (const char* element : elements) {
    const int index = QVDataObjectRegistry().IndexOf(element);
    EXPECT_GT(index, previous) << element;
    previous = index;
  }
  EXPECT_EQ(QVDataObjectRegistry().GetClass(QVDataObjectRegistry().IndexOf("qn:eventaward")).ClassName(), "TQVEventAward");

  // The sample project's award, asked for by the project alone.
  permission_test::TSignedInWorld world;
  auto award = TQVEventAward::Create();
  award->GetInternalEventID().SetAsString("102");
  ASSERT_TRUE(RequestDataObject(*GQuarnelServer, *award));
  EXPECT_EQ(award->GetDetails().GetList().Count(), 2);
  EXPECT_TRUE(award->HasDetailForAttendee(503));
  Extended total = 0;
  ASSERT_TRUE(award->GetDetailsTotal(total));
  EXPECT_DOUBLE_EQ(total, 45000);
  EXPECT_EQ(award->GetDocuments().GetList().GetItem(0).GetDisplayNameProperty().GetAsString(), "Award letter");
  EXPECT_EQ(award->GetNotes().GetList().Count(), 1);

  // Changed inside the whole project, sent as one update and read back.
  auto project = TQVProject::Create();
  project->GetInternalEventID().SetAsString("102");
  ASSERT_TRUE(RequestDataObject(*GQuarnelServer, *project));
  // A reference into the project, so the changes below are part of the XML that the one update
  // sends.
  TQVEventAward& saved = project->GetAward();
  saved.GetTotalAward().SetAsFloat(31000.5);
  // The result is used without a test for null: the sample project must hold a live detail for
  // attendee 504.
  saved.GetDetails().FindByAttendee(504, false)->GetIsDeleted().SetAsBoolean(true);
  TQVEventAwardNote& note = saved.GetNotes().NewNote();
  note.GetUserID().SetAsString("42");
  note.GetNotes().SetAsString("Reams withdrew.");
  ASSERT_TRUE(UpdateDataObject(*GQuarnelServer, *project));

  // A new object with nothing but the project's id, so the checks see what the service kept and
  // not what this test set.
  auto reloaded = TQVEventAward::Create();
  reloaded->GetInternalEventID().SetAsString("102");
  ASSERT_TRUE(RequestDataObject(*GQuarnelServer, *reloaded));
  EXPECT_EQ(reloaded->GetTotalAward().GetText(), "31000.5") << "amounts travel with a dot";
  EXPECT_FALSE(reloaded->HasDetailForAttendee(504));
  EXPECT_NE(reloaded->GetDetails().FindByAttendee(504, true), nullptr) << "a stored detail is flagged, not removed";
  ASSERT_EQ(reloaded->GetNotes().GetList().Count(), 2);
  // The sample award has one note, so the new one is at index 1. A cast to a reference throws if
  // the item is of another class.
  TQVEventAwardNote& stored = dynamic_cast<TQVEventAwardNote&>(reloaded->GetNotes().GetList().GetItem(1));
  EXPECT_EQ(stored.GetNotes().GetAsString(), "Reams withdrew.");
  EXPECT_FALSE(stored.GetEventAwardNoteID().IsTemporaryID()) << "the service gave it an id";
  Extended savings = 0;
  // The stored totalaward counts here, not the remaining details: 40000 - 31000.5 = 8999.5.
  ASSERT_TRUE(reloaded->GetSavings(40000, savings));
  EXPECT_DOUBLE_EQ(savings, 8999.5);

  // A project without an award answers an empty one.
  auto none = TQVEventAward::Create();
  none->GetInternalEventID().SetAsString("101");
  ASSERT_TRUE(RequestDataObject(*GQuarnelServer, *none));
  EXPECT_EQ(none->GetDetails().GetList().Count(), 0);
}
