// The project attachment commands against the stand-in: what goes up, as an upload or an update.

#include <gtest/gtest.h>

#include <zip.h>

#include <fstream>
#include <map>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/shell/UnitForumCommands.h"
#include "tests/client/core/ConnectionTestSupport.h"
#include "tests/client/core/QnTestSupport.h"
#include "tools/localservice/LocalService.h"
#include "tools/localservice/LocalStore.h"

namespace {

// Drives project attachment, document and archive requests against a local service and checks what
// the service received, kept or handed back. The first fixture looks only at how
// SaveProjectAttachment chooses between an upload and a plain update, so it puts up with a failed
// reply. The second changes a project through SaveProjectAttachment or Update and then looks
// through Project or Attachment, which send a new request on every call, so a check sees the
// service's state and not the client's copy. The service must be running before the session is
// connected, and both belong to one test.
class ProjectAttachmentCommands : public connection_test::TConnectionWorld {};

// All three cases name the same local file, so the filename can't be what decides. A library
// revision id keeps it an update even with updatedfile true, and updatedfile false does the same
// without one; only updatedfile true with no revision id uploads.
TEST_F(ProjectAttachmentCommands, ALibraryAttachmentIsSentAsAnUpdateAndALocalFileIsUploaded) {
  auto service = StartTestService(true);
  TQuarnelServer& server = ConnectGlobalSession(*service);
  const TXMLNode project = LoadXML("<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"101\"/>");
  const std::string file = Root + "terms.txt";
  // The temporary stream is destroyed at the end of this statement, so the text is on disk and the
  // file closed before a case reads it.
  std::ofstream(file) << "terms";
  AllowUploadFile(file);
  struct TCase {
    std::string Extra;
    bool Upload;
  };
  for (const TCase& c : {TCase{"librarydocumentrevisionid=\"9\" updatedfile=\"true\"", false},
                         TCase{"updatedfile=\"false\"", false}, TCase{"updatedfile=\"true\"", true}}) {
    // A TXMLNode refers to a shared element: what SaveProjectAttachment writes into it can be read
    // here afterwards, although the variable is const.
    const TXMLNode attachment = LoadXML("<qn:attachment xmlns:qn=\"quarnel-node-2.2\" attachmentid=\"-1\" name=\"T\" "
                                        "filename=\"" + file + "\" " + c.Extra + "/>");
    // The service keeps counting over sign-in and all three cases, so each case measures growth
    // from its own starting point.
    const size_t before = service->Requests().size();
    // The checks after the catch must hold even when the call throws, so they rely on the
    // attributes being set before the reply is dealt with.
    try {
      SaveProjectAttachment(server, project, attachment);
    } catch (const std::exception&) {
      // The stand-in's answer is not what this test looks at.
    }
    // The attachment came without a project id; it is taken over from the project element.
    EXPECT_EQ(attachment.GetAttribute("internaleventid"), "101");
    // Only an upload names the file the service got.
    EXPECT_EQ(!attachment.GetAttribute("uploadedfilename").empty(), c.Upload) << c.Extra;
    // Growth is enough: the number of requests an upload takes is left open.
    EXPECT_GT(service->Requests().size(), before) << c.Extra;
  }
}

// The sample project 101 on the stand-in, loaded afresh for each look.
class ProjectFilesOnTheService : public connection_test::TConnectionWorld {
protected:
  // The base fixture comes first, then the service, then the session, because a session can only
  // be connected to a service that is already there.
  void SetUp() override {
    connection_test::TConnectionWorld::SetUp();
    Service = StartTestService(false);
    Server = &ConnectGlobalSession(*Service);
  }
  // Takes SetUp back in reverse order, so the service is gone before the base fixture cleans up.
  void TearDown() override {
    Service.reset();
    connection_test::TConnectionWorld::TearDown();
  }
  // Sends a request holding nothing but the id, so all other content comes from the service.
  // EnsureQnSelection readies the document for the qn: paths that Attachment and the tests use on
  // it.
  TXMLNode Project() {
    const TXMLNode project = Server->ParseReply(Server->SendRequest(std::string("<qn:event ") + Qn + " internaleventid=\"101\"/>"));
    EnsureQnSelection(project);
    return project;
  }
  // Loads the whole project again, so two calls give elements of two different documents. When
  // nothing matches, the node is empty and counts as false, which is how the tests show a
  // deletion.
  TXMLNode Attachment(const std::string& id) {
    return Project().SelectSingleNode("qn:eventpackage/qn:attachments/qn:attachment[@attachmentid = \"" + id + "\"]");
  }
  // A refused update surfaces as an exception from one of these two calls; the tests for refusals
  // depend on that.
  TXMLNode Update(const std::string& fragment) {
    std::string reply;
    Server->SendUpdate(fragment, reply);
    return Server->ParseReply(reply);
  }
  // The entries of a zip file: name and content.
  static std::map<std::string, std::string> Unzipped(const std::string& path) {
    // A map makes the comparison independent of the order in which the archive stores its entries.
    std::map<std::string, std::string> entries;
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!archive) {
      // ADD_FAILURE marks the test as failed and carries on; an ASSERT macro can't be used in a
      // function that returns a value.
      ADD_FAILURE() << "not a zip file: " << path;
      return entries;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
      zip_stat_t stat;
      zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
      // stat.size is the uncompressed size, so the buffer fits the whole content that is read into
      // it.
      std::string content(static_cast<size_t>(stat.size), '\0');
      zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
      zip_fread(file, content.data(), stat.size);
      zip_fclose(file);
      // The name belongs to the archive, so it is copied into the map before zip_close.
      entries[stat.name] = content;
    }
    zip_close(archive);
    return entries;
  }

  // Owned by the fixture and released in TearDown.
  std::unique_ptr<TLocalService> Service;
  // Not owned: the address of the session object that ConnectGlobalSession returns by reference.
  TQuarnelServer* Server = nullptr;
};

// Takes one attachment through its whole life. The sample project starts with three attachments,
// so the count goes from 3 to 4 and back to 3.
TEST_F(ProjectFilesOnTheService, AnAttachmentAddedEditedPublishedAndDeletedIsSeenOnTheNextLoad) {
  const std::string file = Root + "Bid terms.txt";
  std::ofstream(file) << "bid terms";
  AllowUploadFile(file);
  const TXMLNode project = Project();
  const TXMLNode added = SaveProjectAttachment(
      *Server, project,
      LoadXML(std::string("<qn:attachment ") + Qn + " attachmentid=\"-1\" name=\"Bid terms\" isprivate=\"0\" filename=\"" +
              file + "\" updatedfile=\"true\"/>"));
  ASSERT_EQ(added.NodeName(), "qn:attachments") << "the answer is the project's new list";
  // The answer is a document of its own and needs the prefix set up before the path below can find
  // anything.
  EnsureQnSelection(added);
  const TXMLNode listed = added.SelectSingleNode("qn:attachment[@name = \"Bid terms\"]");
  ASSERT_TRUE(listed) << added.Xml();
  // The element was sent with -1 as a new one; the later steps use the id under which the service
  // lists it.
  const std::string id = listed.GetAttribute("attachmentid");
  ASSERT_TRUE(IsIntegerText(id));
  EXPECT_EQ(added.SelectNodes("qn:attachment").Length(), 4);

  TXMLNode stored = Attachment(id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored.GetAttribute("filename"), "Bid terms.txt") << "the service keeps the name, not the client's path";
  EXPECT_EQ(stored.GetAttribute("ispublished"), "0");
  // storedfile is the key into the service's file store. A missing file becomes an empty text and
  // fails the comparison instead of throwing.
  EXPECT_EQ(Service->Store().File(stored.GetAttribute("storedfile")).value_or(""), "bid terms");
  // updatedfile only tells how to handle the request and must not be kept with the attachment.
  EXPECT_FALSE(stored.HasAttribute("updatedfile"));

  // The same command with the real id edits in place; with updatedfile false and no filename, no
  // file goes up.
  SaveProjectAttachment(*Server, project,
                        LoadXML(std::string("<qn:attachment ") + Qn + " attachmentid=\"" + id +
                                "\" name=\"Bid terms 2027\" isprivate=\"1\" updatedfile=\"false\"/>"));
  stored = Attachment(id);
  EXPECT_EQ(stored.GetAttribute("name"), "Bid terms 2027");
  EXPECT_EQ(stored.GetAttribute("isprivate"), "1");
  EXPECT_EQ(stored.GetAttribute("filename"), "Bid terms.txt") << "an edit without a file keeps the file";

  // One request carries a flag for each attachment, so publishing one and withdrawing another are
  // checked together.
  const TXMLNode published =
      Update(std::string("<qn:publishattachments ") + Qn + "><qn:attachments><qn:attachment attachmentid=\"" + id +
             "\" ispublished=\"1\"/><qn:attachment attachmentid=\"1\" ispublished=\"0\"/></qn:attachments>"
             "</qn:publishattachments>");
  ASSERT_TRUE(published);
  EXPECT_EQ(published.FirstChild().NodeName(), "qn:attachments") << "the list is the answer's first child";
  EXPECT_EQ(Attachment(id).GetAttribute("ispublished"), "1");
  EXPECT_EQ(Attachment("1").GetAttribute("ispublished"), "0");

  Update(std::string("<qn:deleteattachment ") + Qn + " internaleventid=\"101\" attachmentid=\"" + id + "\"/>");
  EXPECT_FALSE(Attachment(id));
  EXPECT_EQ(Project().SelectNodes("qn:eventpackage/qn:attachments/qn:attachment").Length(), 3);
  EXPECT_EQ(Project().SelectNodes("qn:eventpackage/qn:documents/qn:document").Length(), 3) << "the documents stay";
}

TEST_F(ProjectFilesOnTheService, RefusedAttachmentChangesLeaveTheProjectAsItWas) {
  // Each fragment must be refused as a whole. The last one pairs the valid attachment 2 with the
  // unknown 77, so publishing 2 before failing on 77 would show below.
  const std::string cases[] = {
      // A file that never came up.
      std::string("<qn:attachment ") + Qn + " internaleventid=\"101\" attachmentid=\"-1\" name=\"X\" updatedfile=\"true\" "
      "uploadedfilename=\"never.txt\"/>",
      // Another project's attachment, through this one.
      std::string("<qn:attachment ") + Qn + " internaleventid=\"102\" attachmentid=\"1\" name=\"X\"/>",
      std::string("<qn:deleteattachment ") + Qn + " internaleventid=\"102\" attachmentid=\"1\"/>",
      std::string("<qn:deleteattachment ") + Qn + " internaleventid=\"101\" attachmentid=\"77\"/>",
      std::string("<qn:publishattachments ") + Qn + "><qn:attachments><qn:attachment attachmentid=\"2\" "
      "ispublished=\"1\"/><qn:attachment attachmentid=\"77\" ispublished=\"1\"/></qn:attachments></qn:publishattachments>",
  };
  for (const std::string& fragment : cases) {
    EXPECT_THROW(Update(fragment), std::exception) << fragment;
    // The second fragment tries to rename attachment 1 to X by way of project 102; the old name
    // shows that it did not get through.
    EXPECT_EQ(Attachment("1").GetAttribute("name"), "Published") << fragment;
    EXPECT_EQ(Attachment("2").GetAttribute("ispublished"), "0") << fragment;
    EXPECT_EQ(Project().SelectNodes("qn:eventpackage/qn:attachments/qn:attachment").Length(), 3) << fragment;
  }
}

TEST_F(ProjectFilesOnTheService, DocumentsDeletedAndAddedAreSeenWithTheProject) {
  const TXMLNode document = Project().SelectSingleNode("qn:eventpackage/qn:documents/qn:document[@eventdocumentid = \"1\"]");
  ASSERT_TRUE(document);
  Update(std::string("<qn:deletedocument ") + Qn + " eventdocumentid=\"1\"/>");
  EXPECT_FALSE(Project().SelectSingleNode("qn:eventpackage/qn:documents/qn:document[@eventdocumentid = \"1\"]"));
  EXPECT_THROW(Update(std::string("<qn:deletedocument ") + Qn + " eventdocumentid=\"1\"/>"), std::exception)
      << "a document deleted already";
  EXPECT_THROW(Update(std::string("<qn:deletedocument ") + Qn + " eventdocumentid=\"2\"/>"), std::exception)
      << "another user edits it";

  // The document editor saves a new document on its own, naming its project.
  Update(std::string("<qn:document ") + Qn + " eventdocumentid=\"new-1\" internaleventid=\"101\" name=\"Delivery plan\" "
         "publishtypeid=\"0\"/>");
  const TXMLNode project = Project();
  EXPECT_TRUE(project.SelectSingleNode("qn:eventpackage/qn:documents/qn:document[@name = \"Delivery plan\"]"))
      << project.SelectSingleNode("qn:eventpackage").Xml();
  // Three documents less the deleted one plus the new one: 3 - 1 + 1 = 3. A deletion undone by the
  // later save would give 4.
  EXPECT_EQ(project.SelectNodes("qn:eventpackage/qn:documents/qn:document").Length(), 3) << "the deleted one stays deleted";
  EXPECT_EQ(project.SelectNodes("qn:eventpackage/qn:attachments/qn:attachment").Length(), 3);
}

TEST_F(ProjectFilesOnTheService, TheArchiveDownloadHoldsTheChosenFiles) {
  struct TCase {
    std::string Chosen;                          // qn:attachment elements of the dialog's list
    std::map<std::string, std::string> Entries;  // what the zip holds
  };
  // In the first case attachment 2 lacks selected and is left out, so three elements give two
  // entries. In the second, entry names come from the request and contents from the ids; the
  // repeated name gets its attachment id in front, as 2-Mill certificates.txt. With nothing
  // selected the download must still open as an archive, with no entries.
  const std::vector<TCase> cases = {
      {"<qn:attachment attachmentid=\"1\" fileid=\"{5B1C0A61-2F0E-4C39-9D4A-1B2C3D4E5F61}\" filename=\"Coil drawing.txt\" "
       "selected=\"true\"/><qn:attachment attachmentid=\"2\" filename=\"Draft terms.txt\"/>"
       "<qn:attachment attachmentid=\"3\" filename=\"Cost model.txt\" selected=\"true\"/>",
       {{"Coil drawing.txt", "Coil drawing: width 1,250 mm, inner diameter 610 mm."},
        {"Cost model.txt", "Cost model: internal figures, not for bidders."}}},
      // A library document's revision (here a forum question's file), and a name twice.
      {"<qn:attachment librarydocumentrevisionid=\"9001\" filename=\"Mill certificates.txt\" selected=\"true\"/>"
       "<qn:attachment attachmentid=\"2\" filename=\"Mill certificates.txt\" selected=\"true\"/>",
       {{"Mill certificates.txt", "Mill certificates: EN 10204 3.1 for both mills."},
        {"2-Mill certificates.txt", "Draft terms: delivery in week 42, payment 30 days net."}}},
      {"<qn:attachment attachmentid=\"1\" filename=\"Coil drawing.txt\"/>", {}},
  };
  int n = 0;
  for (const TCase& c : cases) {
    const std::string request =
        ArchiveRequest("101", LoadXML(std::string("<qn:attachments ") + Qn + ">" + c.Chosen + "</qn:attachments>"),
                       Server->EncryptionKind());
    const TXMLNode answer = Server->ParseReply(Server->SendRequest(request), true);
    // Fatal, because the address of the archive is read from this answer.
    ASSERT_TRUE(answer && answer.FirstChild());
    const std::string zip = Root + "MultipleAttachments" + IntToStr(++n) + ".zip";
    // The archive takes two steps: the answer gives only an address, and the file is fetched from
    // there.
    DownloadToFile(*Server, ArchiveAddress(answer), zip);
    EXPECT_EQ(Unzipped(zip), c.Entries) << c.Chosen;
  }
  // A file of another project or none at all is refused.
  for (const std::string& chosen : {std::string("<qn:attachment attachmentid=\"77\" filename=\"x.txt\" selected=\"true\"/>"),
                                    std::string("<qn:attachment librarydocumentrevisionid=\"4242\" selected=\"true\"/>")})
    EXPECT_THROW(Server->ParseReply(Server->SendRequest(ArchiveRequest(
                     "101", LoadXML(std::string("<qn:attachments ") + Qn + ">" + chosen + "</qn:attachments>"), 0))),
                 std::exception)
        << chosen;
}

}  // namespace
