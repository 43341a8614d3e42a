/*
 * Builds a .docx package in memory and saves it as one zip file or as loose files in a folder. The
 * constructor registers the document, numbering and styles parts; headers, footers and pictures
 * added later put their own entries in the same content type list and document relationships, so
 * additions must be finished before saving. GetArchive takes the XML of Parts(), appends the
 * pictures and returns the zip bytes, which SaveToFile writes beside the target and renames into
 * place. SaveToFolder writes the same parts without the zip step. Failures surface as exceptions.
 */
#include "client/contractdocs/UnitDocxFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "platform/os/Folders.h"
#include "platform/os/OsError.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr const char* kWordprocessingMLContentType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.";
constexpr const char* kRelationshipTypes =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// The prefix already ends in a dot, so "styles" gives "...wordprocessingml.styles+xml".
std::string WordContentType(const char* kind) {
  return std::string(kWordprocessingMLContentType) + kind + "+xml";
}

std::string RelationshipType(const char* name) { return std::string(kRelationshipTypes) + name; }

// Returns the extension without its dot, or an empty string when there is none. A dot before the
// last separator belongs to a folder: "a.b/c" has no extension, while "_rels/.rels" gives "rels".
std::string Extension(const std::string& fileName) {
  const size_t slash = fileName.find_last_of("/\\");
  const size_t dot = fileName.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return fileName.substr(dot + 1);
}

[[noreturn]] void RaiseZipError(zip_error_t& error) {
  // The text from zip_error_strerror belongs to the error object, so it is copied before
  // zip_error_fini releases it.
  const std::string message = std::string("Cannot write the document archive: ") +
                              zip_error_strerror(&error);
  zip_error_fini(&error);
  throw EDocxError(message);
}

[[noreturn]] void RaiseCannotBeModified(const std::string& fileName) {
  throw EDocxError(Format(SDocxFileCannotBeModified, {fileName}));
}

// Takes the error number as an argument because building the message could change errno.
[[noreturn]] void RaiseCannotCreate(const std::string& fileName, int error) {
  throw EOSError(Format(SFCreateError, {fileName, std::strerror(error)}), error);
}

// A name of its own beside the target, created exclusively; -1 with errno on a failure.
int CreateSiblingFile(const std::string& fileName, std::string& siblingName) {
  // The new file goes in the target's own folder, since rename cannot move a file across file
  // systems. "contract.docx" with the random value 2A gives ".contract.docx.0000002A.tmp".
  const std::filesystem::path target(fileName);
  std::random_device device;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08X.tmp", static_cast<unsigned>(device()));
    siblingName = (target.parent_path() / ("." + target.filename().string() + suffix)).string();
    const int fd = ::open(siblingName.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    // Only a name collision is worth another try; success and every other error go straight back
    // to the caller.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// 0 or the error number.
int WriteAll(int fd, const std::string& content) {
  size_t written = 0;
  // write may accept only part of the data, so the loop resumes from the count written so far.
  while (written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0 && errno == EINTR) continue;
    // A zero return sets no errno; it is reported as EIO, because retrying could loop forever.
    if (n <= 0) return n < 0 ? errno : EIO;
    written += static_cast<size_t>(n);
  }
  // The data is flushed to the device before the caller renames the file, so the final name should
  // not end up on unwritten content.
  return ::fsync(fd) == 0 ? 0 : errno;
}

}  // namespace

// "word\header1.xml" becomes "/word/header1.xml". A name that already starts with "/" gets no
// second one, and an empty name becomes "/".
std::string DocxPartName(const std::string& fileName) {
  std::string name = fileName;
  for (char& c : name)
    if (c == '\\') c = '/';
  if (name.empty() || name[0] != '/') name.insert(name.begin(), '/');
  return name;
}

// ---- Content types ------------------------------------------------------------------------------

void TDocxContentTypes::Initialize() {
  // The relationship parts rely on this default alone; they are never passed to AddFile and get no
  // override.
  AddDefault("rels", "application/vnd.openxmlformats-package.relationships+xml");
  AddDefault("xml", "application/xml");
}

TDocxContentTypesDefault* TDocxContentTypes::AddDefault(const std::string& extension,
                                                        const std::string& contentType) {
  auto* item = AddChild<TDocxContentTypesDefault>();
  item->SetAttribute("Extension", extension);
  item->SetAttribute("ContentType", contentType);
  return item;
}

TDocxContentTypesOverride* TDocxContentTypes::AddOverride(const std::string& partName,
                                                          const std::string& contentType) {
  auto* item = AddChild<TDocxContentTypesOverride>();
  item->SetAttribute("PartName", partName);
  item->SetAttribute("ContentType", contentType);
  return item;
}

TDocxContentTypesOverride* TDocxContentTypes::AddFile(const TDocxInternalFile& file) {
  const std::string fileName = file.GetFileName();
  const std::string extension = Extension(fileName);
  std::string defaultType;
  // The first default whose extension matches, ignoring case, decides. With no match defaultType
  // stays empty, so a part with a content type of its own gets an override.
  for (int i = 0; i < Children().Count(); ++i) {
    auto* item = dynamic_cast<TDocxContentTypesDefault*>(Children().Items(i));
    if (item && SameText(item->GetAttribute("Extension"), extension)) {
      defaultType = item->GetAttribute("ContentType");
      break;
    }
  }
  const std::string contentType = file.GetContentType();
  // "word/document.xml" finds the default "application/xml", which differs from its own type, so
  // "/word/document.xml" gets an override.
  if (contentType == defaultType) return nullptr;
  return AddOverride(DocxPartName(fileName), contentType);
}

// ---- Relationships ------------------------------------------------------------------------------

void TDocxRelationship::Initialize() {
  Properties().GetProperty("Id");
  Properties().GetProperty("Type");
  Properties().GetProperty("Target");
}

TDocxRelationship* TDocxRelationships::AddRelationship(const std::string& relationshipType,
                                                       const std::string& target) {
  auto* relationship = AddChild<TDocxRelationship>();
  // The count is taken after the child is added and so includes it: the first relationship gets
  // rId1. Removing a relationship would let a later one repeat an id.
  relationship->SetId(Children().CountOf<TDocxRelationship>());
  relationship->SetType(relationshipType);
  relationship->SetTarget(target);
  return relationship;
}

TDocxRelationship* TDocxRelationships::AddFileRelationship(const TDocxInternalFile& file) {
  return AddRelationship(file.GetRelationshipType(), file.GetFileName());
}

// ---- Parts ----------------------------------------------------------------------------------------

std::string TDocxDocumentFile::GetContentType() const { return WordContentType("document.main"); }
std::string TDocxDocumentFile::GetRelationshipType() const {
  return RelationshipType("officeDocument");
}
std::string TDocxNumberingFile::GetContentType() const { return WordContentType("numbering"); }
std::string TDocxNumberingFile::GetRelationshipType() const { return RelationshipType("numbering"); }
std::string TDocxStylesFile::GetContentType() const { return WordContentType("styles"); }
std::string TDocxStylesFile::GetRelationshipType() const { return RelationshipType("styles"); }

// Index must be set before the part is registered, because this name goes into both the override
// and the relationship target. Index 2 gives "word/header2.xml".
std::string TDocxHeaderFile::GetFileName() const {
  return "word/header" + std::to_string(Index) + ".xml";
}
std::string TDocxHeaderFile::GetContentType() const { return WordContentType("header"); }
std::string TDocxHeaderFile::GetRelationshipType() const { return RelationshipType("header"); }

std::string TDocxFooterFile::GetFileName() const {
  return "word/footer" + std::to_string(Index) + ".xml";
}
std::string TDocxFooterFile::GetContentType() const { return WordContentType("footer"); }
std::string TDocxFooterFile::GetRelationshipType() const { return RelationshipType("footer"); }

// ---- The package ----------------------------------------------------------------------------------

TDocxFile::TDocxFile() : HeaderFiles(*this), FooterFiles(*this) {
  RegisterContentTypes();
  RegisterRelationships();
}

void TDocxFile::RegisterContentTypes() {
  TDocxContentTypes& types = ContentTypesFile.ContentTypes();
  types.AddFile(DocumentFile);
  types.AddFile(NumberingFile);
  types.AddFile(StylesFile);
}

void TDocxFile::RegisterRelationships() {
  // The package relationships lead to the main document alone; the other parts are reached from
  // the document's own relationships.
  PackageRelationshipsFile.Relationships().AddFileRelationship(DocumentFile);
  TDocxRelationships& relationships = DocumentRelationshipsFile.Relationships();
  // Numbering takes rId1 and styles rId2, so headers, footers and pictures start at rId3.
  relationships.AddFileRelationship(NumberingFile);
  relationships.AddFileRelationship(StylesFile);
}

const TDocxMediaFile& TDocxFile::AddPngImage(std::string data) {
  // The png default is added with the first picture only, so the extension is declared once
  // however many pictures follow.
  if (FMediaFiles.empty()) ContentTypesFile.ContentTypes().AddDefault("png", "image/png");
  TDocxMediaFile media;
  // The size is read before the push, so the first picture is image1.png.
  media.FileName = "word/media/image" + std::to_string(FMediaFiles.size() + 1) + ".png";
  media.Data = std::move(data);
  media.RelationshipId =
      DocumentRelationshipsFile.Relationships().AddRelationship(RelationshipType("image"), media.FileName)->GetId();
  FMediaFiles.push_back(std::move(media));
  // The reference points into a vector, so it holds only until the next picture is added.
  return FMediaFiles.back();
}

// The pointers are not owned and are valid only while this object lives.
std::vector<const TDocxInternalFile*> TDocxFile::Parts() const {
  std::vector<const TDocxInternalFile*> parts = {&ContentTypesFile, &PackageRelationshipsFile,
                                                 &DocumentRelationshipsFile, &NumberingFile,
                                                 &StylesFile, &DocumentFile};
  for (int i = 0; i < HeaderFiles.Count(); ++i) parts.push_back(&HeaderFiles.Items(i));
  for (int i = 0; i < FooterFiles.Count(); ++i) parts.push_back(&FooterFiles.Items(i));
  return parts;
}

std::string TDocxFile::GetArchive() const {
  const std::vector<const TDocxInternalFile*> parts = Parts();
  // The texts must live until the archive is closed: the entries read them then.
  std::vector<std::string> texts;
  texts.reserve(parts.size());
  for (const TDocxInternalFile* part : parts) texts.push_back(part->GetXML());

  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!buffer) RaiseZipError(error);
  // ZIP_TRUNCATE starts an empty archive over the memory buffer. If opening fails, the buffer
  // still belongs to this method and is freed here.
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  if (!archive) {
    zip_source_free(buffer);
    RaiseZipError(error);
  }
  // Closing or discarding the archive drops its reference to the buffer. This extra one keeps the
  // buffer alive so the finished bytes can be read back.
  zip_source_keep(buffer);
  const auto fail = [&]() {
    // The codes are copied out first, because zip_discard destroys the archive that holds them.
    zip_error_set(&error, zip_error_code_zip(zip_get_error(archive)),
                  zip_error_code_system(zip_get_error(archive)));
    zip_discard(archive);
    zip_source_free(buffer);
    RaiseZipError(error);
  };
  for (size_t i = 0; i < parts.size(); ++i) {
    // Zip entry names have no leading slash, so "/word/styles.xml" is stored as "word/styles.xml".
    const std::string entryName = DocxPartName(parts[i]->GetFileName()).substr(1);
    zip_source_t* data = zip_source_buffer(archive, texts[i].data(), texts[i].size(), 0);
    if (!data) fail();
    const zip_int64_t index = zip_file_add(archive, entryName.c_str(), data, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      // zip_file_add takes over the source only when it succeeds; after a failure it must be freed
      // here.
      zip_source_free(data);
      fail();
    }
    if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) != 0)
      fail();
  }
  // Pictures are compressed already.
  for (const TDocxMediaFile& media : FMediaFiles) {
    zip_source_t* data = zip_source_buffer(archive, media.Data.data(), media.Data.size(), 0);
    if (!data) fail();
    const zip_int64_t index = zip_file_add(archive, media.FileName.c_str(), data, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(data);
      fail();
    }
    if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) != 0) fail();
  }
  // The entries are read, compressed and written to the buffer here. A failed close leaves the
  // archive open, so fail() can still discard it.
  if (zip_close(archive) != 0) fail();

  std::string result;
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_source_stat(buffer, &stat) != 0 || zip_source_open(buffer) != 0) {
    zip_error_set(&error, ZIP_ER_INTERNAL, 0);
    zip_source_free(buffer);
    RaiseZipError(error);
  }
  result.resize(static_cast<size_t>(stat.size));
  const zip_int64_t read = zip_source_read(buffer, result.data(), stat.size);
  zip_source_close(buffer);
  zip_source_free(buffer);
  // A short read counts as an error too, since it would give a truncated document.
  if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size) {
    zip_error_set(&error, ZIP_ER_READ, 0);
    RaiseZipError(error);
  }
  zip_error_fini(&error);
  return result;
}

void TDocxFile::SaveToFile(const std::string& fileName) const {
  struct stat existing {};
  // lstat looks at a symbolic link itself, not its target, and the later rename replaces the link.
  const bool exists = ::lstat(fileName.c_str(), &existing) == 0;
  if (exists && (S_ISDIR(existing.st_mode) || IsFileLocked(fileName)))
    RaiseCannotBeModified(fileName);
  // Built before any file is created, so an exception here leaves nothing on disk.
  const std::string archive = GetArchive();

  std::string siblingName;
  const int fd = CreateSiblingFile(fileName, siblingName);
  if (fd < 0) {
    // Saved at once, before another call can overwrite errno.
    const int error = errno;
    if (exists) RaiseCannotBeModified(fileName);
    RaiseCannotCreate(fileName, error);
  }
  // The replaced document keeps its permissions.
  if (exists && S_ISREG(existing.st_mode)) ::fchmod(fd, existing.st_mode & 07777);
  int error = WriteAll(fd, archive);
  // Closing can report a late write error, but an earlier error takes precedence.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(siblingName.c_str(), fileName.c_str()) != 0) error = errno;
  if (error == 0) return;
  ::unlink(siblingName.c_str());
  if (exists) RaiseCannotBeModified(fileName);
  RaiseCannotCreate(fileName, error);
}

void TDocxFile::SaveToFolder(const std::string& folder) const {
  for (const TDocxInternalFile* part : Parts()) part->SaveToFolder(folder);
  for (const TDocxMediaFile& media : FMediaFiles) {
    const std::filesystem::path path = std::filesystem::path(folder) / media.FileName;
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    // Folders that already exist are not an error, so later pictures pass through here unharmed.
    if (error) RaiseLastOSError(error.value());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) RaiseLastOSError();
    const bool written = std::fwrite(media.Data.data(), 1, media.Data.size(), file) == media.Data.size();
    // Kept because fclose may change errno. fclose also flushes, so its own failure counts even
    // when fwrite took all the bytes.
    const int writeError = errno;
    if (std::fclose(file) != 0 || !written) RaiseLastOSError(written ? errno : writeError);
  }
}
