/*
 * Turns an offered download address into a running launcher process and then asks the main window
 * to close. OfferUpgrade drives the sequence: address check, user consent, private folder,
 * download, program check, launcher copy, process start. Each step depends on the one before it,
 * and a failure after the download starts removes the package again. IsRunnableProgram judges the
 * package by its first bytes alone, and PrepareUpdater can also be called by itself because it
 * prepares the folder again.
 */
#include "client/core/UnitQuarnelUpgrade.h"

#include <cerrno>
#include <cstring>
#include <elf.h>
#include <fstream>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "GLOBAL/Streams.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/os/Folders.h"
#include "platform/os/OsError.h"
#include "platform/os/Process.h"
#include "platform/rtl/SysUtils.h"

namespace {

std::string Text(const char* literal) { return Translate(QuarnelServerTextNamespace, literal); }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

constexpr unsigned char OwnElfClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char OwnElfData =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
#if defined(__x86_64__)
constexpr int OwnElfMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr int OwnElfMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr int OwnElfMachine = EM_386;
#elif defined(__arm__)
constexpr int OwnElfMachine = EM_ARM;
#elif defined(__riscv)
constexpr int OwnElfMachine = EM_RISCV;
#elif defined(__powerpc64__)
constexpr int OwnElfMachine = EM_PPC64;
#elif defined(__s390x__)
constexpr int OwnElfMachine = EM_S390;
#else
constexpr int OwnElfMachine = -1;  // not checked
#endif

uint16_t ElfHalf(const unsigned char* p) {
  // Reads a 16-bit header field in this machine's byte order, so the caller must first have
  // matched EI_DATA. On a little-endian machine the bytes 3E 00 give 0x003E, which is EM_X86_64.
  return OwnElfData == ELFDATA2LSB ? static_cast<uint16_t>(p[0] | (p[1] << 8))
                                   : static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// Creates path exclusively with mode 0700 and copies source into it.
void CopyToNewProgram(const std::string& source, const std::string& target) {
  TFileStream input(source, fmOpenRead | fmShareDenyWrite);
  // O_EXCL makes the open fail if anything already has this name, a link included, so callers must
  // remove an old copy first. The mode is set at creation, and the stream then reopens the
  // existing file for writing.
  const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0700);
  if (fd < 0) throw EFCreateError(Format(SFCreateError, {target, std::string(strerror(errno))}));
  close(fd);
  TFileStream output(target, fmOpenWrite);
  if (input.Size() > 0) output.CopyFrom(input, 0);
}

void RemoveFile(const std::string& path) { unlink(path.c_str()); }

}  // namespace

bool IsRunnableProgram(const std::string& path) {
  struct stat info {};
  // stat follows links, so a link to a regular file passes, while folders, devices and missing
  // paths do not.
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  std::ifstream file(path, std::ios::binary);
  unsigned char head[256] = {};
  file.read(reinterpret_cast<char*>(head), sizeof head);
  const auto size = static_cast<size_t>(file.gcount());

  // Twenty bytes is the least that holds both fields read below: the type at offset 16 and the
  // machine at offset 18. These offsets are the same in 32-bit and 64-bit headers.
  if (size >= 20 && std::memcmp(head, ELFMAG, SELFMAG) == 0) {
    if (head[EI_CLASS] != OwnElfClass || head[EI_DATA] != OwnElfData) return false;
    const uint16_t type = ElfHalf(head + 16);
    const uint16_t machine = ElfHalf(head + 18);
    // ET_DYN has to be accepted as well, because position-independent executables carry that type.
    if (type != ET_EXEC && type != ET_DYN) return false;
    return OwnElfMachine < 0 || machine == OwnElfMachine;
  }
  if (size >= 3 && head[0] == '#' && head[1] == '!') {
    size_t i = 2;
    while (i < size && (head[i] == ' ' || head[i] == '\t')) ++i;
    // Only the interpreter path is taken, without its arguments: "#!/usr/bin/env bash" gives i = 2
    // and end = 14, so "/usr/bin/env" is tested and "bash" is not.
    size_t end = i;
    while (end < size && head[end] != ' ' && head[end] != '\t' && head[end] != '\n' && head[end] != '\r') ++end;
    // When the path runs to the end of a full 256-byte buffer it may be cut off. In a shorter file
    // the end of the file simply ends the path.
    if (end == size && size == sizeof head) return false;  // a line too long to be a "#!" line
    const std::string interpreter(reinterpret_cast<const char*>(head + i), end - i);
    return !interpreter.empty() && interpreter[0] == '/' && access(interpreter.c_str(), X_OK) == 0;
  }
  return false;
}

TQuarnelUpgrade::TQuarnelUpgrade(TQuarnelServer& server) : FServer(server) {
  const std::string data = GetSpecialFolder(TSpecialFolder::sfLocalAppData);
  // The trailing "/" matters because file names are appended to this folder directly. Without a
  // data folder the path stays empty and PrepareUpdateFolder refuses it.
  if (!data.empty()) FUpdateFolder = data + "/Quarnel/Bidvane Desktop/updates/";
  FUpdaterSource = GetApplicationFolder() + UpdaterSourceFileName;
  FClientPath = GetApplicationFileName();
}

void TQuarnelUpgrade::SetUpdateFolder(std::string folder) {
  // An empty folder is kept empty, without a separator, so that PrepareUpdateFolder still
  // recognises it as unset.
  FUpdateFolder = folder.empty() ? std::string() : AddTrailingBackslash(folder);
}

bool TQuarnelUpgrade::PrepareUpdateFolder() {
  if (FUpdateFolder.empty()) return false;
  // The separator must go before lstat, since a path ending in "/" would be resolved through a
  // link and hide it.
  const std::string folder = ExcludeTrailingPathDelimiter(FUpdateFolder);
  const std::string parent = ExtractFileDir(folder);
  if (!parent.empty() && !DirectoryExists(parent) && !ForceDirectories(parent)) return false;
  // EEXIST is accepted for whatever holds the name; the lstat check that follows decides whether
  // it is a real folder owned by the effective user.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) return false;
  // An existing folder with wider permissions, such as 0755, is narrowed to 0700 rather than
  // refused.
  return (info.st_mode & 0777) == 0700 || chmod(folder.c_str(), 0700) == 0;
}

void TQuarnelUpgrade::Refuse(const std::string& message) {
  FServer.UI().ShowMessage(message, TQuarnelMessageKind::mkError);
}

std::string TQuarnelUpgrade::PrepareUpdater() {
  if (!PrepareUpdateFolder()) throw EQuarnelError(Format(Text(SErrorUpgradeFolder), {FUpdateFolder}));
  const std::string target = FUpdateFolder + UpdaterFileName;
  // The old copy is unlinked, not overwritten, because CopyToNewProgram needs a free name and a
  // launcher still running keeps its own file. ENOENT just means there was no old copy.
  if (unlink(target.c_str()) != 0 && errno != ENOENT) RaiseLastOSError();
  CopyToNewProgram(FUpdaterSource, target);
  return target;
}

bool TQuarnelUpgrade::OfferUpgrade(const std::string& href, bool required) {
  // Only a verified https download may become a program that runs; there is no point in
  // asking about any other.
  if (!StartsWithNoCase(href, "https://")) {
    Refuse(Format(Text(SErrorUpgradeNotSecure), {href}));
    return false;
  }
  if (!FServer.UI().Confirm(Text(required ? SMessageRequiredUpgrade : SMessageOptionalUpgrade))) return false;

  if (!PrepareUpdateFolder()) {
    Refuse(Format(Text(SErrorUpgradeFolder), {FUpdateFolder}));
    return false;
  }
  IQuarnelServerUI& ui = FServer.UI();
  ui.ShowWaitForm(Translate(WaitFormTextNamespace, SMessageDownloadingCaption),
                  Translate(WaitFormTextNamespace, SMessageDownloadingText));
  // Hides the wait form exactly once. The explicit Hide calls take it away before an error box
  // appears or the window closes, and the destructor covers the path where a download exception
  // leaves the method.
  struct TWaitForm {
    IQuarnelServerUI& UI;
    bool Shown = true;
    void Hide() {
      if (Shown) UI.HideWaitForm();
      Shown = false;
    }
    ~TWaitForm() { Hide(); }
  } waitForm{ui};

  const std::string package = FUpdateFolder + UpdatePackageFileName;
  RemoveFile(package);
  try {
    DownloadToFile(FServer, href, package);
  } catch (...) {
    // A partial download must not stay behind; the exception then goes on to the caller without a
    // Refuse message.
    RemoveFile(package);
    throw;
  }
  if (!IsRunnableProgram(package)) {
    RemoveFile(package);
    waitForm.Hide();
    Refuse(Format(Text(SErrorUpgradeNotProgram), {href}));
    return false;
  }
  // IsRunnableProgram does not look at the package's own execute permission, so it is granted
  // here, once the content has passed.
  chmod(package.c_str(), 0700);

  std::string launcher;
  std::string failure;
  TProcess process;
  try {
    launcher = PrepareUpdater();
    // The launcher's path comes first, as the program's own name, then the package. The client
    // path is left out when empty.
    std::vector<std::string> arguments{launcher, package};
    if (!FClientPath.empty()) arguments.push_back(FClientPath);
    if (!process.Start(arguments)) failure = process.Error();
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (!failure.empty()) {
    RemoveFile(package);
    if (!launcher.empty()) RemoveFile(launcher);
    waitForm.Hide();
    // An empty launcher means PrepareUpdater threw before returning a path, so the message names
    // the installed source instead of the copy.
    Refuse(Format(Text(SErrorUpgradeLauncher), {launcher.empty() ? FUpdaterSource : launcher, failure}));
    return false;
  }
  // The launcher outlives us; it waits for the client's mutex to go.
  process.Detach();
  waitForm.Hide();
  if (FOnCloseMainWindow) FOnCloseMainWindow();
  return true;
}
