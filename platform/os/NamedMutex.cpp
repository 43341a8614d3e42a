#include "platform/os/NamedMutex.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Repeats a system call that a signal interrupted.
template <typename Call>
int NoEintr(Call call) {
  int result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

// A shared lock waits only for a tester's momentary exclusive lock; give up after about a
// second rather than hang on a lock somebody keeps.
bool TakeSharedLock(int fd) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (NoEintr([&] { return flock(fd, LOCK_SH | LOCK_NB); }) == 0) return true;
    if (errno != EWOULDBLOCK) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

int OpenAndLock(const std::string& name) {
  const std::string path = NamedMutexPath(name);
  if (path.empty()) return -1;
  const int fd = NoEintr(
      [&] { return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600); });
  if (fd < 0) return -1;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !TakeSharedLock(fd)) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool EnsurePrivateFolder(const std::string& path) {
  if (path.empty()) return false;
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  // Check through a descriptor of the folder itself, so the entry cannot be swapped between
  // the check and the repair.
  const int fd = NoEintr([&] { return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); });
  if (fd < 0) return false;
  struct stat info {};
  bool ok = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid();
  if (ok && (info.st_mode & 0077) != 0) ok = fchmod(fd, 0700) == 0;
  close(fd);
  return ok;
}

std::string NamedMutexFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return runtime;
  const std::string fallback = "/tmp/quarnel-" + std::to_string(geteuid());
  return EnsurePrivateFolder(fallback) ? fallback : std::string();
}

std::string NamedMutexPath(const std::string& name) {
  if (name.empty()) return {};
  const std::string folder = NamedMutexFolder();
  if (folder.empty()) return {};
  std::string fileName = name;
  for (char& c : fileName) {
    if (c == '/') c = '_';
  }
  std::string path = folder;
  if (path.back() != '/') path += '/';
  return path + fileName + ".lock";
}

TNamedMutex::TNamedMutex(const std::string& name) : FHandle(OpenAndLock(name)) {}

TNamedMutex::~TNamedMutex() { Release(); }

void TNamedMutex::Release() {
  if (FHandle >= 0) {
    close(FHandle);  // closing the only descriptor of the open file drops its lock
    FHandle = -1;
  }
}

bool CreateNamedMutex(const std::string& name) { return OpenAndLock(name) >= 0; }

bool MutexExists(const std::string& name) {
  const std::string path = NamedMutexPath(name);
  if (path.empty()) return false;
  const int fd = NoEintr([&] { return open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK); });
  if (fd < 0) return false;
  bool exists = false;
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    if (NoEintr([&] { return flock(fd, LOCK_EX | LOCK_NB); }) == 0) {
      flock(fd, LOCK_UN);
    } else {
      exists = errno == EWOULDBLOCK;
    }
  }
  close(fd);
  return exists;
}
