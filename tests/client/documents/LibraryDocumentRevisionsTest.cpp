// The revision routines against the stand-in over HTTP: viewing copies in the temporary folder,
// downloads to a chosen file, revisions added from local files, removal, and the upload of new
// revision files that a reload then lists and serves byte for byte.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/documents/UnitLibraryDocumentRevisions.h"
#include "platform/os/Folders.h"
#include "tests/client/core/PermissionTestSupport.h"

namespace {

using Routines = TQVLibraryDocumentRevisionRoutines;

// Binary mode keeps every byte as it is. A file that cannot be opened reads as empty text, so a
// comparison with real content then fails.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The mask covers the write bits of owner, group and others, and none may be set. A missing file
// counts as not read-only.
bool IsReadOnly(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && (info.st_mode & 0222) == 0;
}

// A dialog that must not come.
bool NoDialog(TFileDialogRequest&) {
  ADD_FAILURE() << "a file dialog came";
  return false;
}

class LibraryRevisions : public ::testing::Test {
protected:
  // Names of viewing copies depend on what already lies in the temporary folder, so it is reset
  // before each test and again afterwards.
  void SetUp() override {
    ResetTempFolder(true);
    // mkdtemp writes the final name into its argument, so this must be an array that can be
    // changed and not a pointer to a literal.
    char pattern[] = "/tmp/quarnel-revisions-XXXXXX";
    Folder = std::string(mkdtemp(pattern)) + "/";
    // The cache is shared by the whole process. It is created only if there is none, and OwnCache
    // makes sure TearDown removes only what was created here.
    if (!GQVPermissionsCache) {
      InitializeQVPermissionsCache();
      OwnCache = true;
    }
    // Nothing is really opened: the launcher records the address and reports success. It holds a
    // pointer to this fixture, so TearDown has to take it out before the fixture goes away.
    SetShellOpenLauncher([this](const std::string& address, std::string&) {
      Opened.push_back(address);
      return true;
    });
  }
  void TearDown() override {
    SetShellOpenLauncher({});
    if (OwnCache) FinalizeQVPermissionsCache();
    ResetTempFolder(true);
    std::error_code ignored;
    std::filesystem::remove_all(Folder, ignored);
  }

  // The object starts with nothing but its id, and the request fills in the rest from the service.
  std::unique_ptr<TQVLibraryDocument> Load(const std::string& id) {
    auto document = TQVDataObjectFactory::CreateObjectFromXML<TQVLibraryDocument>(
        "<qn:librarydocument xmlns:qn=\"quarnel-node-2.2\" librarydocumentid=\"" + id + "\"/>", true);
    RequestDataObject(*GQuarnelServer, *document);
    return document;
  }
  // The pointer leads into the document's own list, so it must not be used after the document is
  // gone. It is null when no revision has the number.
  static TQVLibraryDocumentRevision* Numbered(TQVLibraryDocument& document, int number) {
    TQVLibraryDocumentRevisionList& list = document.GetRevisions().GetList();
    for (int i = 0; i < list.Count(); ++i)
      if (list.GetItem(i).GetRevision().GetAsInteger() == number) return &list.GetItem(i);
    return nullptr;
  }
  // The temporary stream is closed within the statement, so the content is on disk when the path
  // is returned.
  std::string LocalFile(const std::string& name, const std::string& content) {
    const std::string path = Folder + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  // Counts over the whole log, so a test compares the values before and after a step to see
  // whether that step fetched anything.
  size_t Downloads() const {
    size_t count = 0;
    for (const TLocalServiceRequest& request : World.Service->Requests())
      if (request.Path == LocalServiceDownloadPath) ++count;
    return count;
  }
  // A dialog that answers with the path and keeps the request it saw.
  TRevisionFileDialog Answer(const std::string& path, bool ok = true) {
    // Path and answer are captured by value because the function is called after Answer has
    // returned. The request is stored before its FileName is replaced, so Asked keeps the name
    // that the dialog was offered.
    return [this, path, ok](TFileDialogRequest& request) {
      Asked = request;
      request.FileName = ok ? path : std::string();
      return ok;
    };
  }

  permission_test::TSignedInWorld World;
  std::string Folder;
  std::vector<std::string> Opened;
  TFileDialogRequest Asked;
  bool OwnCache = false;
};

TEST_F(LibraryRevisions, ViewingTwiceMakesTwoReadOnlyCopiesAndAServiceNameCannotLeaveTheFolder) {
  auto document = Load("1001");
  TQVLibraryDocumentRevision* current = document->GetCurrentRevision();
  ASSERT_NE(current, nullptr);
  ASSERT_EQ(current->GetFileName().GetAsString(), "pipe-drawing.pdf");
  // The first flag chooses a viewing copy instead of a download to a chosen place, and the second
  // decides whether the file is opened afterwards. Viewing must not ask for a place, hence
  // NoDialog.
  ASSERT_TRUE(Routines::OpenRevision(*current, true, true, NoDialog));
  ASSERT_TRUE(Routines::OpenRevision(*current, true, false, NoDialog));
  const std::string first = GetTempFolder() + "pipe-drawing.pdf";
  // The plain name is taken by the first copy, so the second gets a counter before the extension.
  const std::string second = GetTempFolder() + "pipe-drawing - 1.pdf";
  EXPECT_EQ(Opened, std::vector<std::string>{first}) << "the second was not to be opened";
  for (const std::string& path : {first, second}) {
    EXPECT_EQ(ReadBytes(path), "Revision 2 of Pipe Datasheet\n") << path;
    EXPECT_TRUE(IsReadOnly(path)) << path;
    EXPECT_TRUE(IsClientWrittenFile(path)) << path;
  }

  // A name from the service is a base name in the temporary folder; no extension, no counter
  // suffix after a dot.
  const struct {
    const char* ServiceName;
    const char* Expected;
  } cases[] = {{"../../outside/evil.pdf", "evil.pdf"}, {"README", "README"}, {"README", "README - 1"}};
  for (const auto& c : cases) {
    // Only the name is changed and the address stays, so the same content arrives under each name.
    // The order of the cases matters: the second README finds the first still in the folder and
    // becomes "README - 1".
    current->GetFileName().SetAsString(c.ServiceName);
    Opened.clear();
    ASSERT_TRUE(Routines::OpenRevision(*current, true, true, NoDialog));
    EXPECT_EQ(Opened, std::vector<std::string>{GetTempFolder() + c.Expected}) << c.ServiceName;
  }
}

TEST_F(LibraryRevisions, AViewWhoseDownloadFailsLeavesNoEmptyFile) {
  // The process id keeps the name apart from files of other runs, so a file found afterwards can
  // only come from this call.
  const std::string name = "view-fails-" + IntToStr(static_cast<int>(::getpid())) + ".pdf";
  const std::string address = "http://" + World.Service->Host() + LocalServiceDownloadPath + "?file=no-such-file.pdf";
  EXPECT_ANY_THROW(Routines::OpenRevisionFile(name, address, true, true, NoDialog));
  // A failed download must remove the file it had reserved, or the next view would find an empty
  // one under this name.
  EXPECT_FALSE(std::filesystem::exists(GetTempFolder() + name));
  EXPECT_TRUE(Opened.empty());
}

TEST_F(LibraryRevisions, DownloadAsksWhereAndACancelledDialogFetchesNothing) {
  auto document = Load("1001");
  TQVLibraryDocumentRevision* draft = Numbered(*document, 1);
  ASSERT_NE(draft, nullptr);
  const size_t before = Downloads();
  // Cancelling returns false without an exception. The dialog comes before the download, which is
  // why the count below does not change.
  EXPECT_FALSE(Routines::OpenRevision(*draft, false, true, Answer("", false)));
  EXPECT_TRUE(Asked.Save);
  EXPECT_TRUE(Asked.OverwritePrompt);
  // The dialog proposes the revision's own file name and takes the default extension from it.
  EXPECT_EQ(Asked.FileName, "pipe-datasheet-draft.pdf");
  EXPECT_EQ(Asked.DefaultExt, "pdf");
  EXPECT_EQ(Downloads(), before);
  EXPECT_TRUE(Opened.empty());

  const std::string target = Folder + "saved.pdf";
  EXPECT_TRUE(Routines::OpenRevision(*draft, false, true, Answer(target)));
  EXPECT_EQ(ReadBytes(target), "Revision 1 of Pipe Datasheet\n");
  EXPECT_EQ(Opened, std::vector<std::string>{target});

  // A read-only target is refused before anything is fetched.
  ::chmod(target.c_str(), S_IRUSR);
  const size_t fetched = Downloads();
  EXPECT_THROW(Routines::OpenRevision(*draft, false, false, Answer(target)), EQVDocumentsError);
  EXPECT_EQ(Downloads(), fetched);
}

TEST_F(LibraryRevisions, ARevisionAddedFromAFileIsNumberedNamedCurrentAndOpensItsLocalFile) {
  auto document = Load("1001");
  // A cancelled dialog gives a null pointer, so callers have to check the result before using it.
  EXPECT_EQ(Routines::AddRevisionFromFile(*document, Answer("", false)), nullptr);
  EXPECT_EQ(document->GetRevisions().GetList().Count(), 2) << "a cancelled dialog adds nothing";

  const std::string path = LocalFile("offer.pdf", "twelve bytes");
  TQVLibraryDocumentRevision* added = Routines::AddRevisionFromFile(*document, Answer(path));
  ASSERT_NE(added, nullptr);
  EXPECT_TRUE(Asked.FileMustExist);
  EXPECT_EQ(Asked.Filter, "Any file (*.*)|*.*");
  // The document has revisions 1 and 2, so the new one gets the next number.
  EXPECT_EQ(added->GetRevision().GetAsInteger(), 3);
  EXPECT_EQ(added->GetFileName().GetAsString(), "offer.pdf");
  EXPECT_EQ(added->GetFileSize().GetAsInteger(), 12);
  // Until it is uploaded the revision's URL is the local path, which is how the view further down
  // can open the chosen file without a download.
  EXPECT_EQ(added->GetURL().GetAsString(), path);
  EXPECT_EQ(added->GetRevisedByUserID().GetAsString(), "42");
  EXPECT_TRUE(added->GetRevisionDateTime().HasValue());
  EXPECT_EQ(document->GetCurrentRevision(), added);
  // At most one revision is current: adding one takes the mark from revision 2.
  EXPECT_FALSE(Numbered(*document, 2)->GetIsCurrent().GetAsBoolean());
  // Choosing the file also allows it for upload, so no separate step is needed before the upload.
  EXPECT_TRUE(IsUploadFileAllowed(path));

  // Not uploaded yet: viewing opens the chosen file itself.
  const size_t before = Downloads();
  EXPECT_TRUE(Routines::OpenRevision(*added, true, true, NoDialog));
  EXPECT_EQ(Opened, std::vector<std::string>{path});
  EXPECT_EQ(Downloads(), before);

  // A file that cannot be read still becomes a revision, without a size.
  TQVLibraryDocumentRevision& missing = Routines::AddRevisionFromPath(*document, Folder + "gone.pdf");
  EXPECT_FALSE(missing.GetFileSize().HasValue());
  EXPECT_EQ(missing.GetRevision().GetAsInteger(), 4);
}

TEST_F(LibraryRevisions, TheCurrentRevisionStaysAndAnUnsentOneLeavesNoTrace) {
  auto document = Load("1005");
  ASSERT_EQ(document->GetRevisions().GetList().Count(), 1);
  TQVLibraryDocumentRevision& only = *document->GetCurrentRevision();
  // The message is checked as well as the type, since the same exception class reports other
  // problems too. ADD_FAILURE does not throw, so it cannot end up in the catch.
  try {
    Routines::RemoveRevision(*document, only);
    ADD_FAILURE() << "removed";
  } catch (const EQVDocumentsError& error) {
    EXPECT_NE(std::string(error.what()).find("The current revision cannot be removed."), std::string::npos);
  }
  const std::string path = LocalFile("extra.txt", "x");
  TQVLibraryDocumentRevision& added = Routines::AddRevisionFromPath(*document, path);
  // The mark goes back to the old revision first, because a current revision cannot be removed.
  only.GetIsCurrent().SetAsBoolean(true);
  added.GetIsCurrent().SetAsBoolean(false);
  // True means that the revision is gone from the document altogether: it was never sent, so the
  // service has nothing to delete. A stored one below returns false and stays in the list, marked
  // as deleted.
  EXPECT_TRUE(Routines::RemoveRevision(*document, added));
  EXPECT_EQ(document->GetXML().find("extra.txt"), std::string::npos) << document->GetXML();
  EXPECT_EQ(document->GetRevisions().GetList().Count(), 1);

  auto other = Load("1001");
  TQVLibraryDocumentRevision* stored = Numbered(*other, 1);
  EXPECT_FALSE(Routines::RemoveRevision(*other, *stored));
  EXPECT_TRUE(stored->GetIsDeleted().GetAsBoolean()) << "a stored revision is only marked";

  auto none = TQVDataObjectFactory::CreateObjectFromXML<TQVLibraryDocument>(
      "<qn:librarydocument xmlns:qn=\"quarnel-node-2.2\" librarydocumentid=\"9\" name=\"n\"/>", true);
  // A document without any revision has no current one to open, and this is reported by an
  // exception.
  EXPECT_THROW(Routines::OpenCurrentRevision(*none, true, true, NoDialog), EQVDocumentsError);
}

TEST_F(LibraryRevisions, UploadedRevisionsAreListedAfterAReloadAndDownloadTheSameBytes) {
  auto document = Load("1001");
  std::string bytes = "%PDF-1.4\n";
  // The length is given because the text begins with a zero byte, which would otherwise end it at
  // once. Twelve counts the eleven bytes written and the closing zero.
  bytes += std::string("\0\x01\xff\xfe binary", 12);
  const std::string path = LocalFile("offer 2.pdf", bytes);
  ASSERT_NE(Routines::AddRevisionFromFile(*document, Answer(path)), nullptr);
  // The files go up before the document is saved, so that the update can refer to the uploaded
  // file by the name the upload gave it.
  Routines::UploadNewRevisionFiles(*document);
  TQVLibraryDocumentRevision* added = Numbered(*document, 3);
  ASSERT_NE(added, nullptr);
  EXPECT_FALSE(added->GetUploadedFileName().GetAsString().empty());
  size_t uploads = 0;
  for (const TLocalServiceRequest& request : World.Service->Requests())
    if (request.Path == LocalServiceUploadPath) {
      ++uploads;
      // The size in the request must be that of the file, zero bytes included: 9 for the first
      // line and 12 for the rest make 21.
      EXPECT_EQ(request.UploadSize, bytes.size());
    }
  EXPECT_EQ(uploads, 1u) << "only the new revision goes up";
  ASSERT_TRUE(UpdateDataObject(*GQuarnelServer, *document));

  // A fresh load shows what the service stored. The revision is no longer new there, and the
  // current mark has moved to it from revision 2.
  auto reloaded = Load("1001");
  TQVLibraryDocumentRevision* listed = Numbered(*reloaded, 3);
  ASSERT_NE(listed, nullptr);
  EXPECT_FALSE(listed->IsNew());
  EXPECT_EQ(listed->GetFileName().GetAsString(), "offer 2.pdf");
  EXPECT_TRUE(listed->GetIsCurrent().GetAsBoolean());
  EXPECT_FALSE(Numbered(*reloaded, 2)->GetIsCurrent().GetAsBoolean());
  const std::string copy = Folder + "copy.pdf";
  ASSERT_TRUE(Routines::OpenRevision(*listed, false, false, Answer(copy)));
  // This closes the circle: bytes that are not text must survive upload, storage and download
  // unchanged.
  EXPECT_EQ(ReadBytes(copy), bytes);
  // The older revisions keep their files.
  const std::string older = Folder + "older.pdf";
  ASSERT_TRUE(Routines::OpenRevision(*Numbered(*reloaded, 1), false, false, Answer(older)));
  EXPECT_EQ(ReadBytes(older), "Revision 1 of Pipe Datasheet\n");
}

// Break tags are read in either case and written in one form, and CR LF counts as a single line
// break. Text with plain line feeds therefore comes back unchanged, empty lines included, while CR
// LF comes back as LF.
TEST(LibraryRevisionText, DescriptionLineBreaksRoundTripThroughBr) {
  EXPECT_EQ(Routines::DescriptionToText("one<BR />two<br />three"), "one\ntwo\nthree");
  EXPECT_EQ(Routines::TextToDescription("one\r\ntwo\nthree"), "one<br />two<br />three");
  const std::string text = "a\n\nb";
  EXPECT_EQ(Routines::DescriptionToText(Routines::TextToDescription(text)), text);
}

}  // namespace
