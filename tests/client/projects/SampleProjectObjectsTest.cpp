// The stand-in's sample projects as the program's data objects read them: every project it keeps,
// its award and its sealed state, the library's documents and the users, asked for on the
// data-object road and read through every getter of the objects the answer makes. An element no object stands for, or an attribute no property
// of its object reads (or whose text its property cannot take), is what the program would
// silently drop: each is a finding.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQVPermissions.h"
#include "client/core/UnitQVUsers.h"
#include "client/documents/UnitDocumentDataObjects.h"
#include "client/documents/UnitQVLibraryDocuments.h"
#include "client/projects/UnitQVEventAward.h"
#include "client/projects/UnitQVItem.h"
#include "client/projects/UnitQVLot.h"
#include "client/projects/UnitQVProject.h"
#include "tests/client/core/CoreTestSupport.h"
#include "tests/client/core/DataObjectReadCheck.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/projects/ProjectsTestSupport.h"
#include "tools/localservice/LocalService.h"
#include "tools/localservice/LocalStore.h"

namespace {

using data_object_read::Read;
using data_object_read::TReadObjects;

void Read(TQVLibraryDocument& document, TReadObjects& read) {
  read.Add(document);
  document.GetLibraryDocumentID(), document.GetName(), document.GetOwnerUserID();
}

// Everything the library document's objects read: the document and its revisions.
void ReadWhole(TQVLibraryDocument& document, TReadObjects& read) {
  Read(document, read);
  document.GetLibraryDocumentTypeID(), document.GetDescription(), document.GetIsDeleted();
  TQVLibraryDocumentRevisions& revisions = document.GetRevisions();
  read.Add(revisions);
  revisions.GetLibraryDocumentID(), revisions.GetReceived();
  for (int i = 0; i < revisions.GetList().Count(); ++i) {
    TQVLibraryDocumentRevision& r = revisions.GetList().GetItem(i);
    read.Add(r);
    r.GetLibraryDocumentRevisionID(), r.GetLibraryDocumentID(), r.GetRevision(), r.GetFileName(), r.GetFileSize();
    r.GetIsCurrent(), r.GetIsDeleted(), r.GetNotes(), r.GetURL(), r.GetUploadedFileName(), r.GetRevisionDateTime();
    r.GetRevisedByUserID(), r.GetRevisedByFirstName(), r.GetRevisedByLastName(), r.GetRevisedByCompanyName();
  }
}

void Read(TQVEventAward& award, TReadObjects& read) {
  read.Add(award);
  award.GetEventAwardID(), award.GetInternalEventID(), award.GetAwardDate(), award.GetCostAvoidance();
  award.GetTotalAward();
  TQVEventAwardDetails& details = award.GetDetails();
  read.Add(details);
  details.GetEventAwardID();
  for (int i = 0; i < details.GetList().Count(); ++i) {
    TQVEventAwardDetail& d = details.GetList().GetItem(i);
    read.Add(d);
    d.GetEventAwardDetailID(), d.GetEventAwardID(), d.GetEventAttendeeID(), d.GetAwardAmount(), d.GetComment();
    d.GetIsDeleted();
  }
  TQVEventAwardDocuments& documents = award.GetDocuments();
  read.Add(documents);
  documents.GetEventAwardID();
  for (int i = 0; i < documents.GetList().Count(); ++i) {
    TQVEventAwardDocument& d = documents.GetList().GetItem(i);
    read.Add(d);
    d.GetEventAwardDocumentID(), d.GetEventAwardID(), d.GetExternalLinkText(), d.GetExternalLinkURL();
    d.GetIsDeleted(), d.GetLibraryDocumentID();
    if (TQVLibraryDocument* library = d.GetInternalDocument()) Read(*library, read);
  }
  TQVEventAwardNotes& notes = award.GetNotes();
  read.Add(notes);
  notes.GetEventAwardID();
  for (int i = 0; i < notes.GetList().Count(); ++i) {
    auto& n = dynamic_cast<TQVEventAwardNote&>(notes.GetList().GetItem(i));
    read.Add(n);
    n.GetEventAwardNoteID(), n.GetEventAwardID(), n.GetCompanyName(), n.GetFirstName(), n.GetLastName();
    n.GetNotes(), n.GetNoteTime(), n.GetUserID(), n.GetIsDeleted();
  }
}

void Read(TQVProject& project, TReadObjects& read) {
  read.Add(project);
  project.GetInternalEventID(), project.GetOriginalValue(), project.GetProjectedSavings();
  project.GetImplementedSavings();
  TQVLots& lots = project.GetLots();
  read.Add(lots);
  lots.GetInternalEventID();
  for (int l = 0; l < lots.GetList().Count(); ++l) {
    TQVLot& lot = lots.GetList().GetItem(l);
    read.Add(lot);
    lot.GetInternalLotID(), lot.GetInternalEventID(), lot.GetLotID(), lot.GetName(), lot.GetCurrencyID();
    lot.GetCanOpen();
    TQVItems& items = lot.GetItems();
    read.Add(items);
    items.GetInternalLotID();
    for (int i = 0; i < items.GetList().Count(); ++i) {
      TQVItem& item = items.GetList().GetItem(i);
      read.Add(item);
      item.GetInternalItemID(), item.GetBOItemGroupItemID(), item.GetDescription(), item.GetDestination();
      item.GetName(), item.GetOriginalPrice(), item.GetPartNumber(), item.GetPricedPerUnits();
      item.GetQuantity(), item.GetVolume(), item.GetWeight();
    }
  }
  TQVEventAttendees& attendees = project.GetAttendees();
  read.Add(attendees);
  attendees.GetInternalEventID();
  for (int i = 0; i < attendees.GetList().Count(); ++i) {
    TQVEventAttendee& attendee = attendees.GetList().GetItem(i);
    read.Add(attendee);
    attendee.GetEventAttendeeID(), attendee.GetCompanyName(), attendee.GetFirstName(), attendee.GetLastName();
    Read(attendee.GetPermissions(), read);
  }
  TQVEventSettings& settings = project.GetSettings();
  read.Add(settings);
  settings.GetApplicationID(), settings.GetApplicationTypeID();
  for (int i = 0; i < settings.GetList().Count(); ++i) {
    TQVEventSetting& setting = settings.GetList().GetItem(i);
    read.Add(setting);
    setting.GetInternalEventSettingID(), setting.GetApplicationID(), setting.GetApplicationTypeID();
    setting.GetSettingValue(), setting.GetEventSettingTypeID(), setting.GetName();
  }
  Read(project.GetAward(), read);
}

class SampleProjectObjects : public projects_test::TDataObjectTest {
protected:
  void SetUp() override {
    TDataObjectTest::SetUp();
    RegisterProjectDataObjects();
    World = std::make_unique<permission_test::TSignedInWorld>();
  }
  void TearDown() override {
    World.reset();
    TDataObjectTest::TearDown();
  }
  // The projects the sample tree lists.
  std::vector<std::string> ListedProjects() {
    std::vector<std::string> ids;
    const TXMLNode current = GQuarnelServer->ParseReply(
        GQuarnelServer->SendRequest("<qn:currentevents xmlns:qn=\"quarnel-node-2.2\"/>"));
    for (const TXMLNode& event : ChildElements(current))
      if (event.NodeName() == "qn:event") ids.push_back(event.GetAttribute("internaleventid"));
    return ids;
  }
  static TXMLNode Element(const TQVDataObject& object) {
    return dynamic_cast<const TQVDataParserMSXML&>(object.Parser()).GetNode();
  }
  template <class T>
  std::unique_ptr<T> Requested(const std::string& projectId) {
    auto object = T::Create();
    object->GetInternalEventID().SetAsString(projectId);
    EXPECT_TRUE(RequestDataObject(*GQuarnelServer, *object)) << projectId;
    return object;
  }

  std::unique_ptr<permission_test::TSignedInWorld> World;
};

TEST_F(SampleProjectObjects, EveryListedProjectReadsWholeThroughItsDataObjects) {
  const std::vector<std::string> ids = ListedProjects();
  EXPECT_EQ(ids, (std::vector<std::string>{"101", "102", "610", "620", "630", "640"}))
      << "the bid project, the Dutch auction and the live auction are listed";
  for (const std::string& id : ids) {
    SCOPED_TRACE("project " + id);
    auto project = Requested<TQVProject>(id);
    ASSERT_EQ(project->GetInternalEventID().GetAsString(), id);
    TReadObjects read(Element(*project));
    Read(*project, read);
    EXPECT_EQ(read.Dropped(), std::vector<std::string>{});

    // The attendees are the project's own, each with the rights its role gives.
    TQVEventAttendeeList& attendees = project->GetAttendees().GetList();
    const TXMLNode node = GQuarnelServer->ParseReply(
        GQuarnelServer->SendRequest("<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"" + id + "\"/>"));
    EnsureQnSelection(node);
    EXPECT_EQ(attendees.Count(), static_cast<int>(node.SelectNodes("qn:attendees/qn:attendee").Length()));
    for (int i = 0; i < attendees.Count(); ++i)
      EXPECT_TRUE(attendees.GetItem(i).GetPermissions().GetPermissionRoleID().HasValue())
          << attendees.GetItem(i).GetDisplayName(true) << " carries no rights";

    auto award = Requested<TQVEventAward>(id);
    TReadObjects awardRead(Element(*award));
    Read(*award, awardRead);
    EXPECT_EQ(awardRead.Dropped(), std::vector<std::string>{});

    auto state = Requested<TQVProjectSealedBidState>(id);
    TReadObjects stateRead(Element(*state));
    stateRead.Add(*state);
    state->GetInternalEventID(), state->GetUnsealedDateTime();
    EXPECT_EQ(stateRead.Dropped(), std::vector<std::string>{});
  }
}

// What the sample's library documents carry beside their data objects' fields, and who reads it.
const std::map<std::string, std::string> LibraryDocumentsRawFields = [] {
  const std::string window = "the library window reads it from the document's element";
  std::map<std::string, std::string> fields;
  for (const char* name : {"librarydocumentfolderid", "librarydocumentrootid", "linkdocumentid",
                           "librarydocumentfiletypesetid", "filename", "firstname", "lastname", "revisiondatetime",
                           "userpermissions", "received"})
    fields["qn:librarydocument/@" + std::string(name) + ": not read"] = window;
  const std::string rights = "the permissions page reads the item's rights from its element";
  for (const char* name : {"hascustompermissions", "subdomainadminpermissions", "eventadminpermissions",
                           "ownerfirstname", "ownerlastname"})
    fields["qn:librarydocument/@" + std::string(name) + ": not read"] = rights;
  fields["qn:librarydocument/qn:attendees: no data object reads this element"] = rights;
  const std::string revision = "qn:librarydocument/qn:librarydocumentrevisions/qn:librarydocumentrevision/@";
  fields[revision + "href: not read"] = "the library window downloads the revision's file from it";
  fields[revision + "applicationid: not read"] = "a template revision names its template object for the library window";
  return fields;
}();

// The sample's library documents and users as the program's data objects read them. What no
// getter reads is either read from the element by the window named beside it, or a finding.
// (The supplier database's companies are checked with the supplier windows' tests; the surveys,
// which have no data objects, with the survey module's.)
TEST_F(SampleProjectObjects, TheLibraryAndTheUsersReadWholeThroughTheirDataObjects) {
  RegisterDocumentDataObjects();
  RegisterUserDataObjects();
  const auto ids = [](const std::string& file, const std::string& xpath, const char* key) {
    const TXMLNode root = LoadXML(ReadFile(DefaultLocalServiceDataFolder() + "/answers/" + file));
    EnsureQnSelection(root);
    std::vector<std::string> found;
    for (const TXMLNode& element : root.SelectNodes(xpath)) found.push_back(element.GetAttribute(key));
    return found;
  };
  std::set<std::string> findings;
  const auto take = [&](const TReadObjects& read) {
    for (const std::string& finding : read.Dropped()) findings.insert(finding);
  };
  for (const std::string& id : ids("library.xml", "//qn:librarydocument", "librarydocumentid")) {
    auto document = TQVLibraryDocument::Create();
    document->GetLibraryDocumentID().SetAsString(id);
    EXPECT_TRUE(RequestDataObject(*GQuarnelServer, *document)) << "document " << id;
    TReadObjects read(Element(*document));
    ReadWhole(*document, read);
    take(read);
  }
  for (const std::string& id : ids("users.xml", "qn:user", "userid")) {
    auto user = TQVUser::Create();
    user->GetUserID().SetAsString(id);
    EXPECT_TRUE(RequestDataObject(*GQuarnelServer, *user)) << "user " << id;
    TReadObjects read(Element(*user));
    Read(*user, read);
    take(read);
  }
  for (const std::string& finding : findings)
    EXPECT_EQ(LibraryDocumentsRawFields.count(finding), 1u) << finding;
  // Each entry of the list is still sent: the list names only what is there.
  for (const auto& [field, reader] : LibraryDocumentsRawFields) EXPECT_EQ(findings.count(field), 1u) << field;
}

// The bid project in the data objects' names: its lots with their items, its attendees and the
// settings the award reads (currency and digits), the award listing its bidders.
TEST_F(SampleProjectObjects, TheBidProjectsObjectCarriesLotsAttendeesAndSettings) {
  auto project = Requested<TQVProject>("610");
  EXPECT_EQ(project->GetLots().GetList().Count(), 7);
  EXPECT_EQ(project->GetLots().GetList().GetItem(1).GetItems().GetList().Count(), 2);
  EXPECT_EQ(project->GetAttendees().GetList().Count(), 5);
  EXPECT_EQ(project->GetAttendees().GetList().GetItem(0).GetDisplayName(true), "Nora North (Northwind Packaging)");
  TQVEventSetting* currency = project->GetSettings().FindByName("currencyid");
  ASSERT_NE(currency, nullptr);
  EXPECT_EQ(currency->GetSettingValue().GetAsString(), "1");
  EXPECT_EQ(currency->GetEventSettingTypeID().GetAsInteger(), 16);
  EXPECT_FALSE(project->IsNew());
  EXPECT_FALSE(currency->IsNew());
}

// The sample's users (users.xml) and its supplier database, to check the people other sample
// objects name against.
class TSampleUsers {
public:
  TSampleUsers()
      : Users(LoadXML(ReadFile(DefaultLocalServiceDataFolder() + "/answers/users.xml"))),
        Directory(LoadXML(ReadFile(DefaultLocalServiceDataFolder() + "/answers/companydirectory.xml"))) {
    EnsureQnSelection(Users);
    EnsureQnSelection(Directory);
  }
  // The user of the id, checked to be the person named; where the supplier database holds the
  // same user, it is the same person there. Nothing when the sample has no such user.
  TXMLNode Expect(const std::string& id, const std::string& first, const std::string& last,
                  const std::string& company) const {
    const std::string literal = XPathStringLiteral(id);
    const TXMLNode user = Users.SelectSingleNode("qn:user[@userid = " + literal + "]");
    EXPECT_TRUE(user) << first << " " << last << " (" << company << ") is no user of the sample";
    if (!user) return user;
    EXPECT_EQ(user.GetAttribute("firstname"), first);
    EXPECT_EQ(user.GetAttribute("lastname"), last);
    EXPECT_EQ(user.GetAttribute("companyname"), company);
    if (const TXMLNode listed = Directory.SelectSingleNode("//qn:user[@userid = " + literal + "]")) {
      EXPECT_EQ(listed.GetAttribute("firstname"), user.GetAttribute("firstname"));
      EXPECT_EQ(listed.GetAttribute("lastname"), user.GetAttribute("lastname"));
      EXPECT_EQ(listed.GetAttribute("companyname"), user.GetAttribute("companyname"));
    }
    return user;
  }

  TXMLNode Users;
  TXMLNode Directory;
};

// Whoever a sample project names as its attendee is a user of the sample subdomain, under the
// same name, company and address; where the supplier database holds the same
// user, it is the same person there.
TEST_F(SampleProjectObjects, EveryProjectsAttendeesAreUsersOfTheSample) {
  const TSampleUsers sample;
  for (const std::string& projectId : ListedProjects()) {
    auto project = Requested<TQVProject>(projectId);
    const TXMLNode tree = GQuarnelServer->ParseReply(GQuarnelServer->SendRequest(
        "<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"" + projectId + "\"/>"));
    EnsureQnSelection(tree);
    TQVEventAttendeeList& attendees = project->GetAttendees().GetList();
    ASSERT_GT(attendees.Count(), 0) << "project " << projectId;
    for (int i = 0; i < attendees.Count(); ++i) {
      TQVEventAttendee& attendee = attendees.GetItem(i);
      const std::string id = attendee.GetPermissions().GetUserID().GetAsString();
      SCOPED_TRACE("project " + projectId + ", user " + id);
      const TXMLNode user = sample.Expect(id, attendee.GetFirstName().GetAsString(), attendee.GetLastName().GetAsString(),
                                          attendee.GetCompanyName().GetAsString());
      if (!user) continue;
      // The address is the tree's (the composer's); the data object reads none. An enabled user
      // can be written to.
      if (user.GetAttribute("isenabled") == "1") EXPECT_NE(user.GetAttribute("email"), "");
      EXPECT_EQ(tree.SelectSingleNode("qn:attendees/qn:attendee[@userid = " + XPathStringLiteral(id) + "]")
                    .GetAttribute("email"),
                user.GetAttribute("email"));
    }
  }
}

// The people of the sample's live event and of the optimisation model are its users too.
TEST_F(SampleProjectObjects, TheLiveEventsAndTheOptimisationModelsPeopleAreUsersOfTheSample) {
  const TSampleUsers sample;
  struct TCase {
    const char* File;
    const char* People;
  };
  const TCase cases[] = {
      {"liveevent2.xml", "//qn:liveeventattendee"},
      {"opevent.xml", "//*[local-name() = 'attendee']"},
  };
  for (const TCase& c : cases) {
    const TXMLNode root = LoadXML(ReadFile(DefaultLocalServiceDataFolder() + "/answers/" + c.File));
    EnsureQnSelection(root);
    const TXMLNodeList people = root.SelectNodes(c.People);
    ASSERT_GT(people.Length(), 0u) << c.File;
    for (const TXMLNode& person : people) {
      const std::string id = person.GetAttribute("userid");
      SCOPED_TRACE(std::string(c.File) + ", user " + id);
      sample.Expect(id, person.GetAttribute("firstname"), person.GetAttribute("lastname"),
                    person.GetAttribute("companyname"));
      // The rights it carries are that user's.
      for (const TXMLNode& rights : person.SelectNodes("qn:permissions"))
        EXPECT_EQ(rights.GetAttribute("userid"), id);
    }
  }
}

// A setting and an award written through the data object are the project's after a new request,
// and the project the tree reads keeps its own names.
TEST_F(SampleProjectObjects, WhatTheObjectSendsIsStoredInTheTreesNames) {
  auto project = Requested<TQVProject>("610");
  project->GetSettings().AddSetting("contractlength").GetSettingValue().SetAsString("18");
  project->GetImplementedSavings().SetAsFloat(1250.5);
  TQVEventAwardDetail& detail = project->GetAward().GetDetails().NewDetail();
  detail.GetEventAttendeeID().SetAsString("71");
  detail.GetAwardAmount().SetAsFloat(200);
  ASSERT_TRUE(UpdateDataObject(*GQuarnelServer, *project));
  EXPECT_FALSE(project->GetAward().GetEventAwardID().IsTemporaryID());

  auto again = Requested<TQVProject>("610");
  ASSERT_NE(again->GetSettings().FindByName("contractlength"), nullptr);
  EXPECT_EQ(again->GetSettings().FindByName("contractlength")->GetSettingValue().GetAsString(), "18");
  EXPECT_DOUBLE_EQ(again->GetImplementedSavings().GetAsFloat(), 1250.5);
  ASSERT_NE(again->GetAward().GetDetails().FindByAttendee(71, false), nullptr);

  const TXMLNode node = GQuarnelServer->ParseReply(
      GQuarnelServer->SendRequest("<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"610\"/>"));
  EnsureQnSelection(node);
  EXPECT_EQ(node.GetAttribute("contractlength"), "18");
  EXPECT_TRUE(node.SelectSingleNode("qn:eventsettings").IsEmpty());
  EXPECT_TRUE(node.SelectSingleNode("qn:eventattendees").IsEmpty());
  EXPECT_TRUE(node.SelectSingleNode("qn:lots").IsEmpty());
  EXPECT_EQ(node.SelectNodes("qn:attendees/qn:attendee").Length(), 5u);

}

}  // namespace
