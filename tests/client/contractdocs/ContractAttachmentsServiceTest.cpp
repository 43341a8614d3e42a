// Attachments and document revisions of a contract against the stand-in over HTTPS: the sample
// contract's files download with their bytes, new files and links are uploaded with the contract
// and seen with the same bytes in a new session; a contract's generated document is a sound Word
// file that becomes revision 1.0; temporary folders are gone when their owner goes, also after a
// failed download.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "client/contractdocs/UnitContractDocumentChecklist.h"
#include "client/contractdocs/UnitContractDocumentRevisionRows.h"
#include "client/contractdocs/UnitQVTextStyle.h"
#include "client/contracts/UnitContractAttachments.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/documents/UnitLibraryDocumentRevisions.h"
#include "client/schemas/UnitSchemaDataObjects.h"
#include "platform/os/Folders.h"
#include "tests/client/contractdocs/HtmlToDocxTestSupport.h"
#include "tests/client/contracts/ContractServiceFixture.h"

namespace {

using docx_test::DocxFaults;
using docx_test::PythonDocxFacts;

// Reads in binary mode, so that line ends and zero bytes come back unchanged. A file that cannot
// be opened gives an empty string.
std::string Bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class ContractFilesService : public contract_test::ContractService {
protected:
  // The data object classes are registered before a test reads its first contract. The server that
  // was in place is set aside in FSaved, and a session of this fixture's own takes over.
  void SetUp() override {
    ContractService::SetUp();
    RegisterSchemaDataObjects();
    RegisterContractDocumentDataObjects();
    RegisterTextStyleDataObjects();
    RegisterContractDataObjects();
    Folder = std::filesystem::path(GetTempFolder()) / "contract-files-test";
    std::filesystem::create_directories(Folder);
    FSaved = std::move(GQuarnelServer);
    GQuarnelServer = Session();
    Access.UserId = "42";
    // Everything is permitted here; the test about the missing right makes a TContractAccess of
    // its own.
    Access.HasPermission = [](int) { return true; };
    Access.HasObjectPermission = [](TQVPermissions&, int) { return true; };
  }
  void TearDown() override {
    // The former server returns, and the test's session ends with it, before the base class takes
    // down what it set up.
    GQuarnelServer = std::move(FSaved);
    std::error_code ignored;
    // The overload with an error code is used so that a file that cannot be deleted does not throw
    // out of TearDown.
    std::filesystem::remove_all(Folder, ignored);
    ContractService::TearDown();
  }

  // A file the user picked.
  std::string Picked(const std::string& name, const std::string& content) {
    const std::filesystem::path path = Folder / name;
    // The stream is a temporary, closed at the end of this statement, so the file is complete on
    // disk before it is recorded as chosen.
    std::ofstream(path, std::ios::binary) << content;
    TQVLibraryDocumentRevisionRoutines::RecordChosenFile(path.string());
    return path.string();
  }

  // What is read after this has to come from the service again, which proves that a change was
  // really stored and not just kept in memory.
  void NewSession() { GQuarnelServer = Session(); }

  // Gives the first attachment with that display name, or null. The pointer belongs to the
  // contract and is good only as long as the contract lives.
  static TQVContractDocument* Named(TQVContract& contract, const std::string& name) {
    for (TQVContractDocument* attachment : TContractAttachments::Listed(contract))
      if (TContractAttachments::DisplayName(*attachment) == name) return attachment;
    return nullptr;
  }

  std::filesystem::path Folder;
  TContractAccess Access;
  std::unique_ptr<TQuarnelServer> FSaved;
};

TEST_F(ContractFilesService, AttachmentsAndRevisionsTravelWithTheContractWithTheirBytes) {
  std::unique_ptr<TQVContract> contract = Contract(*GQuarnelServer, "7001");
  ASSERT_NE(Named(*contract, "Carton drawing"), nullptr) ;
  EXPECT_EQ(TContractAttachments::Listed(*contract).size(), 3u);

  // The sample document revisions: a stored one downloads into a folder of its own.
  TContractTempFiles temp;
  TQVContractDocumentRevisionList& stored = TContractDocumentRevisionRules::RevisionsOf(*contract).GetList();
  // Two stored revisions are the starting point; the one added below makes it three in the new
  // session.
  ASSERT_EQ(stored.Count(), 2);
  const std::string sample = TContractDocumentRevisionRules::GetLocalFile(Access, *contract, stored.GetItem(0), temp);
  EXPECT_EQ(std::filesystem::path(sample).filename(), "Northwind cartons MSA.docx");
  EXPECT_EQ(DocxFaults(sample), std::vector<std::string>{});
  const std::vector<std::string> paragraphs = docx_test::PythonScriptLines("docx_text.py", sample);
  ASSERT_FALSE(paragraphs.empty());
  EXPECT_EQ(paragraphs.front(), "Northwind Packaging - corrugated cartons 2026");

  // New: a file (name cut at its first dot), a link, a major revision; a stored link removed.
  const std::string fileBytes = std::string("data\0line two\r\n\xC3\xA9", 18);
  // The content has a zero byte, a CR LF pair and a two-byte character, so cutting at the zero or
  // converting line ends would show. The attachment is later found as "pallet", while the revision
  // keeps the full file name.
  TContractAttachments::AddFileAttachment(*contract, Picked("pallet.pattern.v2.txt", fileBytes));
  TContractAttachments::AddLinkAttachment(*contract, "Tender portal", "https://tenders.buyer.example/7001");
  TContractAttachments::Remove(*contract, *Named(*contract, "Terms and conditions"));
  const std::string revisionBytes = "PK-not-really-a-docx";
  TContractDocumentRevisionRules::AddMajorFromFile(*contract, Picked("Cartons MSA signed.docx", revisionBytes));
  // Both uploads run before the contract itself is saved, and all three before the session is
  // changed.
  TContractDocumentRevisionRules::UploadPendingRevisions(*contract);
  TContractAttachments::UploadPendingFiles(*contract);
  ASSERT_TRUE(UpdateDataObject(*GQuarnelServer, *contract));

  NewSession();
  std::unique_ptr<TQVContract> again = Contract(*GQuarnelServer, "7001");
  EXPECT_EQ(Named(*again, "Terms and conditions"), nullptr);
  TQVContractDocument* link = Named(*again, "Tender portal");
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->GetExternalLinkURL().GetAsString(), "https://tenders.buyer.example/7001");
  TQVContractDocument* file = Named(*again, "pallet");
  ASSERT_NE(file, nullptr);
  TQVLibraryDocumentRevision* current = file->GetLibraryDocument().GetCurrentRevision();
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->GetFileName().GetAsString(), "pallet.pattern.v2.txt");
  // The length given for the content counts the literal's closing zero: 4 + 1 + 8 + 2 + 2
  // characters make 17, and the terminator makes 18.
  EXPECT_EQ(current->GetFileSize().GetAsInteger(), 18);
  const std::filesystem::path downloaded = Folder / "downloaded.txt";
  ASSERT_TRUE(DownloadToFile(*GQuarnelServer, TQVLibraryDocumentRevisionRoutines::DownloadAddress(*current), downloaded.string()));
  EXPECT_EQ(Bytes(downloaded), fileBytes);

  TQVContractDocumentRevisionList& revisions = TContractDocumentRevisionRules::RevisionsOf(*again).GetList();
  ASSERT_EQ(revisions.Count(), 3);
  // Searched by major number, not by position, so the test does not depend on the order in which
  // the service lists revisions.
  TQVContractDocumentRevision* second = nullptr;
  for (int i = 0; i < revisions.Count(); ++i)
    if (revisions.GetItem(i).GetMajorVersionNumber().GetAsInteger() == 2) second = &revisions.GetItem(i);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetMinorVersionNumber().GetAsInteger(), 0);
  EXPECT_EQ(second->GetLibraryDocument().GetName().GetAsString(), "Cartons MSA signed");
  TContractTempFiles againTemp;
  const std::string local = TContractDocumentRevisionRules::GetLocalFile(Access, *again, *second, againTemp);
  EXPECT_EQ(Bytes(local), revisionBytes);
  // The folder is noted before Clear, and it is the folder that is checked, not just the file: an
  // empty one left behind would fail too.
  const std::filesystem::path folder = std::filesystem::path(local).parent_path();
  againTemp.Clear();
  EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
}

TEST_F(ContractFilesService, AFailedDownloadLeavesNoFolderBehind) {
  std::unique_ptr<TQVContract> contract = Contract(*GQuarnelServer, "7001");
  TQVContractDocumentRevision& revision = TContractDocumentRevisionRules::RevisionsOf(*contract).GetList().GetItem(0);
  // Points the revision at a file the service does not have. The change stays in this contract
  // object, which is not saved.
  revision.GetLibraryDocumentRevision().Parser().SetAttribute("href", Service->Host() + "/quarnelisapi/attachments/download.asp?file=missing.docx");
  const std::filesystem::path temp = GetTempFolder();
  // Counts the folders directly under the temporary folder and ignores plain files. The fixture's
  // own folder is in both counts and so cancels out.
  const auto folders = [&] {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(temp)) count += entry.is_directory() ? 1 : 0;
    return count;
  };
  const size_t before = folders();
  {
    // The inner block ends the owner's life before the folders are counted again, so its clean-up
    // is part of what is tested.
    TContractTempFiles files;
    EXPECT_THROW(TContractDocumentRevisionRules::GetLocalFile(Access, *contract, revision, files), std::exception);
  }
  EXPECT_EQ(folders(), before);
  // Without the right to view, nothing is made at all.
  TContractAccess none;
  none.HasPermission = [](int) { return false; };
  TContractTempFiles files;
  // Expects the program's own error type, where the failed download accepts any standard
  // exception. The empty list afterwards shows that the refusal came before a folder was made.
  EXPECT_THROW(TContractDocumentRevisionRules::GetLocalFile(none, *contract, revision, files), EQuarnelError);
  EXPECT_TRUE(files.Remembered().empty());
}

TEST_F(ContractFilesService, TheGeneratedDocumentIsASoundWordFileAndBecomesRevisionOne) {
  // Makes each rule condition count as not met, so the clauses do not depend on a real evaluator.
  // It is set globally, hence the reset at the end of the test.
  SetContractRuleConditionEvaluator([](const std::string&, TQVContract&, TQVSchemaFieldDefinitions*) { return false; });
  std::unique_ptr<TQVContract> contract = Contract(*GQuarnelServer, "9302");
  auto type = TQVDataObjectFactory::CreateObjectFromXML<TQVContractType>(
      permission_test::WithQn("<qn:contracttype contracttypeid=\"9201\"/>"), true);
  auto definitions = TQVDataObjectFactory::CreateObjectFromXML<TQVSchemaFieldDefinitions>(
      permission_test::WithQn("<qn:schemafielddefinitions/>"), true);
  TQVContractDocumentTemplate& documentTemplate = TContractDocumentRevisionRules::PrepareTemplate(*type);
  // Selection and checklist are handed the contract, type and definitions by pointer or reference.
  // Those are declared first and so are destroyed last.
  TContractDocumentVariationSelection selection(contract.get(), &documentTemplate, definitions.get());
  TContractDocumentChecklist checklist(*contract, *type, selection, definitions.get());
  checklist.Initialize();
  // A clause still needs its variation: no rows, no preview.
  ASSERT_FALSE(checklist.IsComplete());
  EXPECT_TRUE(checklist.ValidationRows().empty());
  EXPECT_FALSE(checklist.CanPreview());
  EXPECT_THROW(checklist.WritePreview(), EQuarnelError);
  ASSERT_TRUE(ChooseFirstVariations(selection));
  // The choices were made in the selection after the checklist was first initialized, so it is
  // initialized again to work with them.
  checklist.Initialize();
  // The first error is read only if there is one; calling front() on an empty list would be
  // undefined.
  ASSERT_TRUE(checklist.CanPreview()) << (checklist.Validation().Errors.empty() ? "" : checklist.Validation().Errors.front());
  // A revision can be saved only once a preview exists: false here, true after WritePreview, and
  // false again after DiscardPreview in the next test.
  EXPECT_FALSE(checklist.CanSaveRevision());
  const std::string first = checklist.WritePreview();
  const std::string path = checklist.WritePreview();
  EXPECT_FALSE(std::filesystem::exists(first)) << "a second preview replaces the first";
  EXPECT_TRUE(checklist.CanSaveRevision());
  EXPECT_EQ(std::filesystem::path(path).filename(), "Coil supply 2027.docx");
  // The preview is write-protected: masking its permissions with the owner's write bit must leave
  // nothing.
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::owner_write, std::filesystem::perms::none);
  EXPECT_EQ(DocxFaults(path), std::vector<std::string>{});
  std::string text;
  // Joined into one text so that a failed search can print the whole document.
  for (const std::string& line : PythonDocxFacts(path)) text += line + "\n";
  EXPECT_NE(text.find("Invoices are payable within thirty days of receipt."), std::string::npos) << text;

  // Saved as the first major revision, uploaded with the contract and seen again.
  TContractTempFiles temp;
  // Hands the preview to temp, whose Clear below removes the file together with its folder.
  temp.Remember(path);
  TQVContractDocumentRevision& revision = TContractDocumentRevisionRules::AddMajorFromFile(*contract, path);
  EXPECT_EQ(TContractDocumentRevisionRows::RevisionText(revision), "1.0");
  TContractDocumentRevisionRules::UploadPendingRevisions(*contract);
  ASSERT_TRUE(UpdateDataObject(*GQuarnelServer, *contract));
  // Has to be read before Clear deletes the file, as these bytes are compared with the download in
  // the new session.
  const std::string bytes = Bytes(path);
  temp.Clear();
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(path).parent_path()));

  NewSession();
  std::unique_ptr<TQVContract> again = Contract(*GQuarnelServer, "9302");
  TQVContractDocumentRevisionList& revisions = TContractDocumentRevisionRules::RevisionsOf(*again).GetList();
  ASSERT_EQ(revisions.Count(), 1);
  EXPECT_EQ(TContractDocumentRevisionRows::RevisionText(revisions.GetItem(0)), "1.0");
  TContractTempFiles againTemp;
  EXPECT_EQ(Bytes(TContractDocumentRevisionRules::GetLocalFile(Access, *again, revisions.GetItem(0), againTemp)), bytes);
  SetContractRuleConditionEvaluator(nullptr);
}

TEST_F(ContractFilesService, ACancelledChecklistTakesItsPreviewWithIt) {
  SetContractRuleConditionEvaluator([](const std::string&, TQVContract&, TQVSchemaFieldDefinitions*) { return false; });
  std::unique_ptr<TQVContract> contract = Contract(*GQuarnelServer, "9302");
  auto type = TQVDataObjectFactory::CreateObjectFromXML<TQVContractType>(
      permission_test::WithQn("<qn:contracttype contracttypeid=\"9201\"/>"), true);
  auto definitions = TQVDataObjectFactory::CreateObjectFromXML<TQVSchemaFieldDefinitions>(
      permission_test::WithQn("<qn:schemafielddefinitions/>"), true);
  TQVContractDocumentTemplate& documentTemplate = TContractDocumentRevisionRules::PrepareTemplate(*type);
  TContractDocumentVariationSelection selection(contract.get(), &documentTemplate, definitions.get());
  // The variations are chosen before the checklist exists, so a single Initialize is enough here.
  ChooseFirstVariations(selection);
  TContractDocumentChecklist checklist(*contract, *type, selection, definitions.get());
  checklist.Initialize();
  const std::string path = checklist.WritePreview();
  checklist.DiscardPreview();
  // Checks the preview's folder and not only the file, so discarding must leave nothing on disk.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(path).parent_path()));
  EXPECT_FALSE(checklist.CanSaveRevision());
  SetContractRuleConditionEvaluator(nullptr);

  // A type without a template refuses with the long message.
  auto other = TQVDataObjectFactory::CreateObjectFromXML<TQVContractType>(
      permission_test::WithQn("<qn:contracttype contracttypeid=\"7102\"/>"), true);
  // Written as try and catch because the message matters too. If nothing is thrown, ADD_FAILURE
  // reports it.
  try {
    TContractDocumentRevisionRules::PrepareTemplate(*other);
    ADD_FAILURE() << "a type without a template gave one";
  } catch (const EQuarnelError& error) {
    EXPECT_NE(std::string(error.what()).find("does not have a template associated with it"), std::string::npos) << error.what();
  }
}

}  // namespace
