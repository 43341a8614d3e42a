/*
 * Finds the folders of the user, program and run, and cleans, chooses and creates file names in
 * them. The run's temporary folder is the one shared state: a mutex guards its cached path, and
 * the temporary file functions start from GetTempFolder. Names from callers go through
 * SafeFileName before they are joined to that folder. WriteNewFileContent reports failures as
 * error numbers, which lets ReserveUniqueTempFile try another name, while other callers turn them
 * into exceptions.
 */
#include "platform/os/Folders.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/OsError.h"
#include "platform/rtl/SysUtils.h"

namespace fs = std::filesystem;

namespace {

std::mutex GTempFolderLock;
std::string GTempFolder;  // with trailing "/", empty until first use

bool IsAbsoluteVariable(const char* value) { return value != nullptr && value[0] == '/'; }

// Prefers an absolute HOME, then the password entry of the effective user; empty when neither
// gives an absolute path.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (IsAbsoluteVariable(home)) return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* result = nullptr;
  // getpwuid_r also returns 0 when the user has no entry, so result is tested too. pw_dir points
  // into buffer and is copied by the return.
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
      IsAbsoluteVariable(result->pw_dir))
    return result->pw_dir;
  return {};
}

// An unset, empty or relative variable falls back to the folder under home. Trailing slashes go,
// so "/data//" gives "/data", but "/" stays.
std::string XdgFolder(const char* variable, const char* homeRelative) {
  const char* value = std::getenv(variable);
  std::string folder;
  if (IsAbsoluteVariable(value)) {
    folder = value;
  } else {
    std::string home = HomeFolder();
    if (home.empty()) return {};
    folder = home + "/" + homeRelative;
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Cuts a UTF-8 text to at most maxBytes without splitting a character.
std::string CutUtf8(const std::string& s, size_t maxBytes) {
  if (s.size() <= maxBytes) return s;
  // Steps back while the first byte cut off is a continuation byte. With maxBytes 4, "abcé" has 5
  // bytes and byte 4 is the second half of "é", so end drops to 3 and "abc" remains.
  size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  return s.substr(0, end);
}

}  // namespace

std::string AddTrailingBackslash(const std::string& path) {
  if (!path.empty() && IsSeparator(path.back())) return path;
  return path + "/";
}

std::string GetTempFolder() {
  std::lock_guard<std::mutex> guard(GTempFolderLock);
  if (!GTempFolder.empty()) {
    struct stat st {};
    // The cached folder is checked again on each call. lstat does not follow links, so a link in
    // its place, or a folder of another user, leads to a new folder.
    if (lstat(GTempFolder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid())
      return GTempFolder;
  }
  std::string base = "/tmp";
  const char* tmpdir = std::getenv("TMPDIR");
  if (IsAbsoluteVariable(tmpdir)) {
    struct stat st {};
    if (stat(tmpdir, &st) == 0 && S_ISDIR(st.st_mode)) base = tmpdir;
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  // A base of "/" is dropped here so that the path does not start with two slashes.
  std::string pattern = (base == "/" ? std::string() : base) + "/quarnel-XXXXXX";
  // mkdtemp replaces the X characters in place, so it needs a writable, NUL-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) RaiseLastOSError();  // mkdtemp makes it 0700
  GTempFolder = std::string(buffer.data()) + "/";
  return GTempFolder;
}

void ResetTempFolder(bool removeFolder) {
  std::lock_guard<std::mutex> guard(GTempFolderLock);
  if (removeFolder && !GTempFolder.empty()) {
    std::error_code ec;
    // Errors of the removal are ignored; the path is forgotten either way, and the next
    // GetTempFolder makes a new folder.
    fs::remove_all(GTempFolder, ec);
  }
  GTempFolder.clear();
}

std::string GetApplicationFileName() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.string();
}

std::string GetApplicationFolder() {
  std::string exe = GetApplicationFileName();
  if (exe.empty()) return {};
  return fs::path(exe).parent_path().string() + "/";
}

std::string GetSpecialFolder(TSpecialFolder folder) {
  switch (folder) {
    case TSpecialFolder::sfAppData:
    case TSpecialFolder::sfLocalAppData:
      return XdgFolder("XDG_DATA_HOME", ".local/share");
    case TSpecialFolder::sfConfig:
      return XdgFolder("XDG_CONFIG_HOME", ".config");
  }
  return {};
}

// Splits at the slashes and keeps a stack of segments. "a\..\..\b/" becomes "../b/": the first
// ".." removes "a", the second finds nothing and stays. In "/../x" it is dropped, giving "/x".
std::string NormalizePath(const std::string& path) {
  if (path.empty()) return {};
  std::string text = path;
  for (char& c : text)
    if (c == '\\') c = '/';
  const bool absolute = text.front() == '/';
  const bool trailing = text.back() == '/';

  std::vector<std::string> segments;
  size_t start = 0;
  // The bound is inclusive so that a start just past a final slash still runs; its empty segment
  // is skipped and the next start ends the loop.
  while (start <= text.size()) {
    size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    std::string segment = text.substr(start, end - start);
    start = end + 1;
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      if (!segments.empty() && segments.back() != "..")
        segments.pop_back();
      else if (!absolute)
        segments.push_back(segment);  // nothing to climb out of in a relative path
      continue;
    }
    segments.push_back(segment);
  }

  std::string result = absolute ? "/" : "";
  for (size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) result += '/';
    result += segments[i];
  }
  // An empty result gets no slash: "a/../" gives "", since "/" would turn a relative path into the
  // root.
  if (trailing && !result.empty() && result.back() != '/') result += '/';
  return result;
}

std::string SafeFileName(const std::string& name) {
  size_t cut = name.find_last_of("/\\");
  std::string base = cut == std::string::npos ? name : name.substr(cut + 1);
  std::string clean;
  for (char c : base) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) continue;
    clean += c;
  }
  constexpr size_t kMaxName = 255;
  if (clean.size() > kMaxName) {
    // The stem is shortened so that the extension survives: 300 bytes with a 4-byte extension keep
    // at most 251 bytes of stem, 255 in all. An extension over 32 bytes is cut like the rest of
    // the name.
    std::string ext = ExtractFileExt(clean);
    if (ext.size() > 32) ext.clear();
    clean = CutUtf8(clean.substr(0, clean.size() - ext.size()), kMaxName - ext.size()) + ext;
  }
  // Tested last, because dropping control characters can itself leave an empty name, "." or "..".
  if (clean.empty() || clean == "." || clean == "..") return "_";
  return clean;
}

namespace {

// The counter-th candidate for the name in the folder: the name itself, then "stem - n.ext".
std::string TempNameCandidate(const std::string& folder, const std::string& name, int counter) {
  if (counter == 0) return folder + name;
  const std::string ext = ExtractFileExt(name);
  const std::string stem = name.substr(0, name.size() - ext.size());
  return folder + Format("%s - %d%s", {stem, counter, ext});
}

}  // namespace

std::string GetUniqueTempFileName(const std::string& fileName) {
  const std::string folder = GetTempFolder();
  const std::string name = SafeFileName(fileName);
  for (int counter = 0;; ++counter) {
    const std::string result = TempNameCandidate(folder, name, counter);
    struct stat st {};
    // lstat counts a dangling link as a taken name. The name is free at the moment of this check,
    // not reserved.
    if (lstat(result.c_str(), &st) != 0) return result;
  }
}

std::string ReserveUniqueTempFile(const std::string& fileName) {
  const std::string folder = GetTempFolder();
  const std::string name = SafeFileName(fileName);
  for (int counter = 0;; ++counter) {
    const std::string result = TempNameCandidate(folder, name, counter);
    // Exclusive creation tests and takes the name in one step. EEXIST moves on to the next
    // counter; another error is raised, since trying more names could loop forever.
    const int error = WriteNewFileContent(result, {});
    if (error == 0) return result;
    if (error != EEXIST) RaiseLastOSError(error);
  }
}

bool IsFileLocked(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  // A write lock needs a descriptor open for writing, so a file this user may not write counts as
  // locked. O_NONBLOCK keeps the open from waiting on special files.
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return true;
  // An open-file-description lock conflicts with the record locks of other programs (and of
  // this process) and with other descriptions' locks of its own kind. Note that closing any
  // descriptor of the file still drops record locks this process itself holds on it.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  // Length 0 covers everything from the start to the end of the file, however far it grows.
  lock.l_len = 0;
  bool locked = fcntl(fd, F_OFD_SETLK, &lock) != 0;
  if (!locked) {
    // Some programs lock with flock, which is independent of the record locks.
    locked = flock(fd, LOCK_EX | LOCK_NB) != 0;
  }
  close(fd);  // drops both of our own locks
  return locked;
}

int WriteNewFileContent(const std::string& path, std::string_view content) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return errno;
  size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // errno is saved before close and unlink can change it. A write of 0 bytes sets no errno, so
      // it is reported as EIO instead of being repeated endlessly.
      const int error = n < 0 ? errno : EIO;
      ::close(fd);
      ::unlink(path.c_str());
      return error;
    }
    written += static_cast<size_t>(n);
  }
  // close can report a delayed write error, so the file counts as written after it succeeds.
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(path.c_str());
    return error;
  }
  return 0;
}

void WriteNewPrivateFile(const std::string& path, std::string_view content) {
  if (const int error = WriteNewFileContent(path, content)) RaiseLastOSError(error);
}

std::string MakePrivateTempSubfolder(const std::string& prefix) {
  std::string pattern = GetTempFolder() + prefix + "XXXXXX";
  // mkdtemp overwrites the X characters inside the string without changing its length, so pattern
  // then holds the real name.
  if (::mkdtemp(pattern.data()) == nullptr) RaiseLastOSError();
  return pattern + "/";
}
